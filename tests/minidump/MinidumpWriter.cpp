// SPDX-License-Identifier: MIT
#include "MinidumpWriter.h"

namespace {

constexpr std::size_t headerBytes = 32;
constexpr std::uint32_t fixedFileInfoSignature = 0xFEEF04BD;

std::string zeros(std::size_t count)
{
    return std::string(count, '\0');
}

} // namespace

void patch32(std::string &bytes, std::uint64_t offset, std::uint32_t value)
{
    bytes.replace(offset, 4, littleEndian(value));
}

std::string systemInfo(std::uint16_t architecture, std::uint8_t processors, std::uint32_t major,
                       std::uint32_t minor, std::uint32_t build, std::uint32_t platformId,
                       std::uint32_t csdVersionRva)
{
    // ProcessorArchitecture, ProcessorLevel, ProcessorRevision, NumberOfProcessors,
    // ProductType, versions, PlatformId, CSDVersionRva, SuiteMask and Reserved2, then the
    // 24 bytes of CPU_INFORMATION.
    return littleEndian(architecture) + littleEndian<std::uint16_t>(6) +
           littleEndian<std::uint16_t>(0x9E0A) + littleEndian(processors) +
           littleEndian<std::uint8_t>(1) + littleEndian(major) + littleEndian(minor) +
           littleEndian(build) + littleEndian(platformId) + littleEndian(csdVersionRva) +
           littleEndian<std::uint32_t>(0x100) + zeros(24);
}

std::string exceptionStream(std::uint32_t threadId, std::uint32_t code, std::uint64_t address)
{
    // ThreadId, alignment; MINIDUMP_EXCEPTION: ExceptionCode, ExceptionFlags, ExceptionRecord,
    // ExceptionAddress, NumberParameters, alignment, 15 ExceptionInformation; ThreadContext.
    return littleEndian(threadId) + zeros(4) + littleEndian(code) + littleEndian<std::uint32_t>(1) +
           zeros(8) + littleEndian(address) + zeros(4 + 4 + 15 * 8) + zeros(8);
}

std::string threadList(std::uint32_t count, std::uint32_t firstId)
{
    std::string bytes = littleEndian(count);
    for (std::uint32_t i = 0; i < count; ++i)
        bytes +=
            littleEndian(firstId + i) + zeros(44); // ThreadId, then the rest of MINIDUMP_THREAD
    return bytes;
}

std::string moduleList(const std::vector<WrittenModule> &modules)
{
    std::string bytes = littleEndian(static_cast<std::uint32_t>(modules.size()));
    for (const WrittenModule &module : modules) {
        // BaseOfImage, SizeOfImage, CheckSum, TimeDateStamp, ModuleNameRva.
        bytes += littleEndian(module.base) + littleEndian(module.size) + zeros(8) +
                 littleEndian(module.nameRva);
        // VS_FIXEDFILEINFO: dwSignature, dwStrucVersion, dwFileVersionMS, dwFileVersionLS and
        // nine more fields.
        if (module.version == 0)
            bytes += zeros(52);
        else
            bytes += littleEndian(fixedFileInfoSignature) + littleEndian<std::uint32_t>(0x10000) +
                     littleEndian(static_cast<std::uint32_t>(module.version >> 32)) +
                     littleEndian(static_cast<std::uint32_t>(module.version)) + zeros(36);
        bytes += zeros(8 + 8 + 8 + 8); // CvRecord, MiscRecord, Reserved0, Reserved1
    }
    return bytes;
}

MinidumpWriter::MinidumpWriter() : bytes_(headerBytes, '\0') {}

std::uint32_t MinidumpWriter::append(const std::string &bytes)
{
    bytes_.resize((bytes_.size() + 3) / 4 * 4, '\0');
    const auto rva = static_cast<std::uint32_t>(bytes_.size());
    bytes_ += bytes;
    return rva;
}

std::uint32_t MinidumpWriter::appendString(const std::u16string &text)
{
    std::string bytes = littleEndian(static_cast<std::uint32_t>(2 * text.size()));
    for (const char16_t unit : text)
        bytes += littleEndian(static_cast<std::uint16_t>(unit));
    return append(bytes + zeros(2)); // and the terminating NUL the length leaves out
}

std::uint32_t MinidumpWriter::addStream(std::uint32_t type, const std::string &bytes)
{
    const std::uint32_t rva = append(bytes);
    directory_ += littleEndian(type) + littleEndian(static_cast<std::uint32_t>(bytes.size())) +
                  littleEndian(rva);
    ++streams_;
    return rva;
}

std::uint32_t MinidumpWriter::directoryRva() const
{
    return static_cast<std::uint32_t>((bytes_.size() + 3) / 4 * 4);
}

std::string MinidumpWriter::finish(std::uint32_t timeDateStamp) const
{
    std::string dump = bytes_;
    dump.resize(directoryRva(), '\0');
    dump += directory_;
    // Signature "MDMP", Version (MINIDUMP_VERSION in the low word), NumberOfStreams,
    // StreamDirectoryRva, CheckSum, TimeDateStamp, Flags.
    dump.replace(0, headerBytes,
                 "MDMP" + littleEndian<std::uint32_t>(0xA793) + littleEndian(streams_) +
                     littleEndian(directoryRva()) + zeros(4) + littleEndian(timeDateStamp) +
                     zeros(8));
    return dump;
}
