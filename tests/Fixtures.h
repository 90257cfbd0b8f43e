#pragma once

// Small helpers shared by the tests: header bytes built in place, files in a
// temporary folder, names the reader refuses, a recorder for the reader's
// messages and a way to swap single system calls of the file layer for the
// length of one test.

#include "PE_Modul.h"
#include "SystemCalls.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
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

// The kinds of name the reader refuses at the open, each made for real.
enum class Refused {
    Missing,         // no such file
    BrokenLink,      // a symbolic link to nothing
    Directory,       // a folder
    ReadOnly,        // a file with no write bit
    RunningProgram,  // the file of a program that is running
    NamedPipe,       // a FIFO
    Socket,          // a bound Unix socket
    CharacterDevice, // /dev/null
    ThroughAFile,    // a file used as if it were a folder
    LinkLoop,        // two symbolic links to each other
    NameTooLong,     // a last component of 300 characters
};

// A name of one kind, made in `dir` as `name` and kept as it is while the
// object lives: the program runs and the socket stays bound until then.
// Several can share a folder under names of their own; what a kind needs
// besides its name is called after it ("nowhere-" + name for the broken
// link's target, "other-" + name for the loop's second link). The path is
// `name` in `dir` but for three kinds: /dev/null, `name` + "/inner.exe" for
// the path through a file, and `name` padded with "n" to 300 characters for
// the one too long. A fixture that cannot be made ends the test run.
class RefusedName {
public:
    RefusedName(Refused kind, const QTemporaryDir& dir, const QString& name = "refused.exe")
        : path_(dir.filePath(name)) {
        const std::string local = path_.toStdString();
        switch (kind) {
        case Refused::Missing:
            break;
        case Refused::BrokenLink:
            Require(::symlink(dir.filePath("nowhere-" + name).toStdString().c_str(),
                              local.c_str()) == 0);
            break;
        case Refused::Directory:
            Require(QDir(dir.path()).mkdir(name));
            break;
        case Refused::ReadOnly:
            WriteFile(dir, name, MzHeader(0x40, 0x40), 512);
            Require(::chmod(local.c_str(), 0444) == 0);
            break;
        case Refused::RunningProgram:
            Require(QFile::copy("/bin/sleep", path_) && ::chmod(local.c_str(), 0755) == 0);
            program_ = std::make_unique<QProcess>();
            program_->start(path_, {"60"});
            // Returns once the program has been executed: busy from here on.
            Require(program_->waitForStarted());
            // The core keeps its list of running programs for up to a
            // second; one taken earlier in this process would not have it.
            QThread::msleep(1100);
            break;
        case Refused::NamedPipe:
            Require(::mkfifo(local.c_str(), 0644) == 0);
            break;
        case Refused::Socket: {
            socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            Require(socket_ >= 0 && local.size() < sizeof address.sun_path);
            std::memcpy(address.sun_path, local.data(), local.size());
            Require(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
            break;
        }
        case Refused::CharacterDevice:
            path_ = "/dev/null";
            break;
        case Refused::ThroughAFile:
            path_ = QString::fromStdString(WriteFile(dir, name, "MZ")) + "/inner.exe";
            break;
        case Refused::LinkLoop: {
            const std::string other = dir.filePath("other-" + name).toStdString();
            Require(::symlink(other.c_str(), local.c_str()) == 0 &&
                    ::symlink(local.c_str(), other.c_str()) == 0);
            break;
        }
        case Refused::NameTooLong:
            path_ = dir.filePath(name.leftJustified(300, 'n'));
            break;
        }
    }
    ~RefusedName() {
        if (program_) {
            program_->kill();
            program_->waitForFinished();
        }
        if (socket_ >= 0)
            ::close(socket_);
    }
    RefusedName(const RefusedName&) = delete;
    RefusedName& operator=(const RefusedName&) = delete;

    QString path() const { return path_; }
    // As UTF-8, the way the front ends hand it to the core.
    std::string local() const { return path_.toStdString(); }

private:
    void Require(bool made) const {
        if (!made)
            qFatal("cannot make the refused name %s", qPrintable(path_));
    }

    QString path_;
    std::unique_ptr<QProcess> program_;
    int socket_ = -1;
};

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

// A file of an overlay's lower layer, seen through the merged folder, as in
// a container or a live system: any open of it for writing makes the kernel
// copy it whole into the upper layer. Mounting needs root; mounted() says
// whether it worked, and the overlay goes with the fixture.
class OverlayFile {
public:
    OverlayFile(const QTemporaryDir& dir, const QByteArray& bytes, qint64 size) : dir_(dir) {
        for (const char* folder : {"lower", "upper", "work", "merged"})
            Require(QDir(dir.path()).mkdir(folder));
        WriteFile(dir, "lower/a.exe", bytes, size);
        const std::string options = "lowerdir=" + Local("lower") + ",upperdir=" + Local("upper") +
                                    ",workdir=" + Local("work");
        mounted_ = ::mount("overlay", Local("merged").c_str(), "overlay", 0, options.c_str()) == 0;
    }
    ~OverlayFile() {
        if (mounted_)
            ::umount2(Local("merged").c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString path() const { return dir_.filePath("merged/a.exe"); }
    // What the upper layer holds: nothing, unless something wrote.
    QStringList copiedUp() const {
        return QDir(dir_.filePath("upper")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private:
    std::string Local(const char* folder) const { return dir_.filePath(folder).toStdString(); }
    static void Require(bool made) {
        if (!made)
            qFatal("cannot make the overlay fixture");
    }

    const QTemporaryDir& dir_;
    bool mounted_ = false;
};

} // namespace fixtures

Q_DECLARE_METATYPE(fixtures::Refused)
