// SPDX-License-Identifier: MIT
#pragma once

// Hand-made minidumps in Microsoft's documented layouts, for the reader's tests and benchmark:
// each part is appended where the caller can find it again (to break it), and the directory
// goes last, so every RVA is known when the part that names it is written.
#include <cstdint>
#include <string>
#include <vector>

/// Stream types of MINIDUMP_STREAM_TYPE.
enum StreamType : std::uint32_t
{
    ThreadListStream = 3,
    ModuleListStream = 4,
    ExceptionStream = 6,
    SystemInfoStream = 7,
};

/// One MINIDUMP_MODULE; version 0 writes a zeroed VS_FIXEDFILEINFO, as for a module without
/// version resource.
struct WrittenModule
{
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    std::uint32_t nameRva = 0;
    std::uint64_t version = 0; ///< dwFileVersionMS in the high half, dwFileVersionLS in the low
};

/// Little-endian bytes of value, as wide as its type.
template <typename Number> std::string littleEndian(Number value)
{
    std::string bytes;
    for (std::size_t i = 0; i < sizeof(Number); ++i)
        bytes.push_back(static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i) & 0xFF));
    return bytes;
}

/// Writes value little endian over the bytes at offset.
void patch32(std::string &bytes, std::uint64_t offset, std::uint32_t value);

/// MINIDUMP_SYSTEM_INFO.
std::string systemInfo(std::uint16_t architecture, std::uint8_t processors, std::uint32_t major,
                       std::uint32_t minor, std::uint32_t build, std::uint32_t platformId,
                       std::uint32_t csdVersionRva);
/// MINIDUMP_EXCEPTION_STREAM, with no parameters and no thread context.
std::string exceptionStream(std::uint32_t threadId, std::uint32_t code, std::uint64_t address);
/// MINIDUMP_THREAD_LIST with threads numbered from firstId.
std::string threadList(std::uint32_t count, std::uint32_t firstId);
/// MINIDUMP_MODULE_LIST.
std::string moduleList(const std::vector<WrittenModule> &modules);

class MinidumpWriter
{
public:
    MinidumpWriter();

    /// Appends bytes at the next 4-byte boundary; returns their RVA.
    std::uint32_t append(const std::string &bytes);
    /// Appends a MINIDUMP_STRING of text; returns its RVA.
    std::uint32_t appendString(const std::u16string &text);
    /// Appends bytes as a stream of the type and lists it in the directory; returns its RVA.
    std::uint32_t addStream(std::uint32_t type, const std::string &bytes);

    /// The dump: header (with timeDateStamp), what was appended, then the directory.
    std::string finish(std::uint32_t timeDateStamp) const;
    /// Where finish puts the directory.
    std::uint32_t directoryRva() const;

private:
    std::string bytes_;
    std::string directory_;
    std::uint32_t streams_ = 0;
};
