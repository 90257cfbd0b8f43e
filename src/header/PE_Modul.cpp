#include "PE_Modul.h"

#include "FileLayer.h"

namespace mz {

namespace {

std::uint16_t Word(const unsigned char* bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t DoubleWord(const unsigned char* bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(Word(bytes, offset)) |
           (static_cast<std::uint32_t>(Word(bytes, offset + 2)) << 16);
}

} // namespace

void DecodeDosHeader(const unsigned char* bytes, std::size_t size, IMAGE_DOS_HEADER& header) {
    unsigned char buffer[kDosHeaderSize] = {};
    for (std::size_t i = 0; i < size && i < kDosHeaderSize; ++i)
        buffer[i] = bytes[i];

    std::uint16_t* const words[] = {
        &header.e_magic,   &header.e_cblp,     &header.e_cp,       &header.e_crlc,
        &header.e_cparhdr, &header.e_minalloc, &header.e_maxalloc, &header.e_ss,
        &header.e_sp,      &header.e_csum,     &header.e_ip,       &header.e_cs,
        &header.e_lfarlc,  &header.e_ovno,     &header.e_res[0],   &header.e_res[1],
        &header.e_res[2],  &header.e_res[3],   &header.e_oemid,    &header.e_oeminfo,
        &header.e_res2[0], &header.e_res2[1],  &header.e_res2[2],  &header.e_res2[3],
        &header.e_res2[4], &header.e_res2[5],  &header.e_res2[6],  &header.e_res2[7],
        &header.e_res2[8], &header.e_res2[9],
    };
    std::size_t offset = 0;
    for (std::uint16_t* word : words) {
        *word = Word(buffer, offset);
        offset += 2;
    }
    // Two's complement pattern to signed without implementation-defined casts.
    const std::uint32_t lfanew = DoubleWord(buffer, offset);
    header.e_lfanew = lfanew <= 0x7FFFFFFFu ? static_cast<std::int32_t>(lfanew)
                                            : -static_cast<std::int32_t>(~lfanew) - 1;
}

bool ReadDosHeader(const std::string& path, IMAGE_DOS_HEADER& header) {
    Cause cause;
    struct stat status {};
    const int fd = OpenForReading(path, cause, status);
    if (fd < 0) {
        ShowMessage(MakeRefusal(Stage::Open, cause, "ReadDosHeader.Ошибка открытия файла " + path));
        return false;
    }
    unsigned char buffer[kDosHeaderSize] = {};
    const ssize_t got = ReadOnce(fd, buffer, sizeof buffer);
    const int error = errno;
    const bool ok = got >= 0;
    if (ok)
        DecodeDosHeader(buffer, static_cast<std::size_t>(got), header);
    CloseFile(fd);
    if (!ok)
        ShowMessage(
            MakeRefusal(Stage::Read, Cause{error}, "ReadDosHeader.Ошибка чтения файла " + path));
    return ok;
}

} // namespace mz
