#pragma once

// Small helpers shared by the tests: header bytes built in place, files in a
// temporary folder, a recorder for the reader's messages and a way to swap
// single system calls of the file layer for the length of one test.

#include "PE_Modul.h"
#include "SystemCalls.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// Offsets in the 64-byte header.
enum : int { kMagic = 0, kLfarlc = 24, kLfanew = 60 };

inline void Put16(QByteArray& bytes, int offset, std::uint16_t value) {
    if (bytes.size() < offset + 2)
        bytes.resize(offset + 2, '\0');
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

inline void Put32(QByteArray& bytes, int offset, std::uint32_t value) {
    Put16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// A 64-byte header with the MZ signature and the two offsets the verdict reads.
inline QByteArray MzHeader(std::uint16_t lfarlc, std::uint32_t lfanew) {
    QByteArray bytes(64, '\0');
    Put16(bytes, kMagic, 0x5A4D);
    Put16(bytes, kLfarlc, lfarlc);
    Put32(bytes, kLfanew, lfanew);
    return bytes;
}

// Writes `bytes` to `name` in `dir`, padded with zeros to `size` when that is
// larger. Returns the path as UTF-8, the way the front ends hand it over.
inline std::string WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes,
                             qint64 size = -1) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    if (size > bytes.size() && !file.resize(size))
        qFatal("cannot size fixture %s", qPrintable(path));
    file.close();
    return path.toStdString();
}

// Collects what the core would show in message boxes: each box's main text,
// and the whole refusal behind it.
class MessageRecorder {
public:
    MessageRecorder()
        : saved_(mz::SetMessageHook([this](const mz::Refusal& refusal) {
              messages.push_back(refusal.message);
              refusals.push_back(refusal);
          })) {}
    ~MessageRecorder() { mz::SetMessageHook(saved_); }
    std::vector<std::string> messages;
    std::vector<mz::Refusal> refusals;

private:
    mz::MessageHook saved_;
};

// Restores the real system calls when the test leaves its scope.
class SystemCallsGuard {
public:
    SystemCallsGuard() : saved_(mz::Sys()) {}
    ~SystemCallsGuard() { mz::Sys() = saved_; }

private:
    mz::SystemCalls saved_;
};

} // namespace fixtures
