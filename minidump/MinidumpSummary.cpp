// SPDX-License-Identifier: MIT
// The summary read from the layouts Microsoft documents for dbghelp's minidumps (MINIDUMP_HEADER
// and the streams its directory points to), all little endian, an RVA being an offset from the
// start of the file. The file is untrusted: every offset and size is checked against the file's
// size before it is read, in 64-bit arithmetic that cannot wrap, and each list is read in
// bounded pieces, never the whole file.
#include "MinidumpSummary.h"

#include "DumpFile.h"
#include "MinidumpNames.h"
#include "Utf8Conversion.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t minidumpSignature = 0x504D444D; // "MDMP"
constexpr std::uint32_t fixedFileInfoSignature = 0xFEEF04BD;

// Stream types of MINIDUMP_STREAM_TYPE.
constexpr std::uint32_t threadListStream = 3;
constexpr std::uint32_t moduleListStream = 4;
constexpr std::uint32_t exceptionStream = 6;
constexpr std::uint32_t systemInfoStream = 7;

// Sizes of the documented structures.
constexpr std::uint64_t headerBytes = 32;           // MINIDUMP_HEADER
constexpr std::uint64_t directoryEntryBytes = 12;   // MINIDUMP_DIRECTORY
constexpr std::uint64_t systemInfoBytes = 56;       // MINIDUMP_SYSTEM_INFO
constexpr std::uint64_t exceptionStreamBytes = 168; // MINIDUMP_EXCEPTION_STREAM
constexpr std::uint64_t threadBytes = 48;           // MINIDUMP_THREAD
constexpr std::uint64_t moduleBytes = 108;          // MINIDUMP_MODULE, packed to 4 bytes
constexpr std::uint64_t listCountBytes = 4;         // the count before a list's entries

// A writer's directory holds a few dozen streams and a process a few thousand modules; a
// count beyond this is looked at no further, so that a hostile one costs no more than it.
constexpr std::uint64_t maxEntriesRead = 65536;
// Entries are read this many at a time.
constexpr std::uint64_t entriesPerRead = 256;
// Longer than any Windows path (32,767 UTF-16 units) or Linux one (4,096 bytes).
constexpr std::uint32_t maxStringBytes = 65536;

std::uint16_t le16(const unsigned char *at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t le32(const unsigned char *at)
{
    return static_cast<std::uint32_t>(le16(at)) | static_cast<std::uint32_t>(le16(at + 2)) << 16;
}

std::uint64_t le64(const unsigned char *at)
{
    return static_cast<std::uint64_t>(le32(at)) | static_cast<std::uint64_t>(le32(at + 4)) << 32;
}

/// Whether size bytes at offset lie within limit bytes, without an addition that could wrap.
bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t limit)
{
    return size <= limit && offset <= limit - size;
}

bool overlaps(std::uint64_t a, std::uint64_t aSize, std::uint64_t b, std::uint64_t bSize)
{
    return aSize > 0 && bSize > 0 && a < b + bSize && b < a + aSize;
}

std::string number(std::uint64_t value)
{
    return std::to_string(value);
}

/// A MINIDUMP_LOCATION_DESCRIPTOR.
struct Location
{
    std::uint32_t size = 0;
    std::uint32_t rva = 0;
};

class SummaryReader
{
public:
    SummaryReader(DumpFile &file, MinidumpSummary &summary) : file_(file), summary_(summary) {}

    void read()
    {
        if (!readHeader())
            return;
        readDirectory();
        readSystemInfo();
        readException();
        readThreadCount();
        readModules();
        if (summary_.hasException)
            summary_.exceptionName = exceptionName(summary_.platformId, summary_.exceptionCode);
    }

    void fail(const std::string &sentence)
    {
        if (!summary_.problem.empty())
            summary_.problem += ' ';
        summary_.problem += sentence;
    }

private:
    /// The bytes at offset, when they lie within the file and the system gives them all.
    bool readBytes(std::uint64_t offset, std::uint64_t size, std::vector<unsigned char> &bytes,
                   const std::string &what)
    {
        if (!fits(offset, size, file_.size())) {
            fail(what + " (" + number(size) + " bytes at offset " + number(offset) +
                 ") runs past the end of the file.");
            return false;
        }
        bytes.resize(size);
        if (!file_.readAt(offset, bytes.data(), bytes.size())) {
            fail(what + " could not be read from the file.");
            return false;
        }
        return true;
    }

    bool readHeader()
    {
        if (file_.size() < headerBytes) {
            fail("The file is " + number(file_.size()) +
                 " bytes long, shorter than a minidump's header.");
            return false;
        }
        std::vector<unsigned char> header;
        if (!readBytes(0, headerBytes, header, "The header"))
            return false;
        if (le32(&header[0]) != minidumpSignature) {
            fail("The file does not start with a minidump's signature \"MDMP\".");
            return false;
        }
        summary_.isMinidump = true;
        summary_.streamCount = le32(&header[8]);
        directoryRva_ = le32(&header[12]);
        summary_.timeDateStamp = le32(&header[20]);
        return true;
    }

    void readDirectory()
    {
        if (directoryRva_ < headerBytes) {
            fail("The stream directory at offset " + number(directoryRva_) +
                 " overlaps the header.");
            return;
        }
        const std::uint64_t room = directoryRva_ <= file_.size() ? file_.size() - directoryRva_ : 0;
        std::uint64_t count = summary_.streamCount;
        if (count > room / directoryEntryBytes) {
            fail("The stream directory (" + number(count) + " entries at offset " +
                 number(directoryRva_) + ") runs past the end of the file.");
            count = room / directoryEntryBytes;
        }
        if (count > maxEntriesRead) {
            fail("Only the first " + number(maxEntriesRead) + " of the " + number(count) +
                 " streams were looked at.");
            count = maxEntriesRead;
        }
        directoryBytes_ = count * directoryEntryBytes;
        std::vector<unsigned char> entries;
        for (std::uint64_t first = 0; first < count; first += entriesPerRead) {
            const std::uint64_t piece = std::min(entriesPerRead, count - first);
            if (!readBytes(directoryRva_ + first * directoryEntryBytes, piece * directoryEntryBytes,
                           entries, "The stream directory"))
                return;
            for (std::uint64_t i = 0; i < piece; ++i)
                note(&entries[i * directoryEntryBytes]);
        }
    }

    /// Keeps the first location of each stream type the summary reads.
    void note(const unsigned char *entry)
    {
        std::optional<Location> *slot = nullptr;
        switch (le32(entry)) {
        case threadListStream:
            slot = &threadList_;
            break;
        case moduleListStream:
            slot = &moduleList_;
            break;
        case exceptionStream:
            slot = &exception_;
            break;
        case systemInfoStream:
            slot = &systemInfo_;
            break;
        default:
            return;
        }
        if (!*slot)
            *slot = Location{le32(entry + 4), le32(entry + 8)};
    }

    /// The stream's first size bytes, when it holds them and lies apart from the header and
    /// the directory (which no writer puts a stream into).
    bool readStream(const Location &stream, std::uint64_t size, std::vector<unsigned char> &bytes,
                    const std::string &what)
    {
        if (!fits(stream.rva, stream.size, file_.size())) {
            fail(what + " (" + number(stream.size) + " bytes at offset " + number(stream.rva) +
                 ") runs past the end of the file.");
            return false;
        }
        if (stream.size < size) {
            fail(what + " is " + number(stream.size) + " bytes long, shorter than its " +
                 number(size) + " bytes.");
            return false;
        }
        if (overlaps(stream.rva, stream.size, 0, headerBytes) ||
            overlaps(stream.rva, stream.size, directoryRva_, directoryBytes_)) {
            fail(what + " overlaps the header or the stream directory.");
            return false;
        }
        return readBytes(stream.rva, size, bytes, what);
    }

    /// A MINIDUMP_STRING: its length in bytes, then that many bytes of UTF-16LE. An RVA of 0
    /// names no string; text stays as it is when none can be read.
    void readString(std::uint32_t rva, std::string &text, const std::string &what)
    {
        if (rva == 0)
            return;
        std::vector<unsigned char> bytes;
        if (!readBytes(rva, 4, bytes, what))
            return;
        const std::uint32_t length = le32(&bytes[0]);
        if (length % 2 != 0) {
            fail(what + " at offset " + number(rva) + " has an odd length of " + number(length) +
                 " bytes.");
            return;
        }
        if (length > maxStringBytes) {
            fail(what + " at offset " + number(rva) + " is " + number(length) +
                 " bytes long, longer than any path.");
            return;
        }
        if (!readBytes(std::uint64_t{rva} + 4, length, bytes, what))
            return;
        std::u16string units(length / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = le16(&bytes[2 * i]);
        text = utf16ToUtf8UpToNul(units);
    }

    void readSystemInfo()
    {
        std::vector<unsigned char> info;
        if (!systemInfo_ ||
            !readStream(*systemInfo_, systemInfoBytes, info, "The system information stream"))
            return;
        summary_.processorArchitecture = le16(&info[0]);
        summary_.processorName = processorName(summary_.processorArchitecture);
        summary_.processorCount = info[6];
        summary_.majorVersion = le32(&info[8]);
        summary_.minorVersion = le32(&info[12]);
        summary_.buildNumber = le32(&info[16]);
        summary_.platformId = le32(&info[20]);
        summary_.platformName = platformName(summary_.platformId);
        summary_.hasSystemInfo = true;
        readString(le32(&info[24]), summary_.servicePack, "The service pack string");
    }

    void readException()
    {
        std::vector<unsigned char> stream;
        if (!exception_ ||
            !readStream(*exception_, exceptionStreamBytes, stream, "The exception stream"))
            return;
        // ThreadId, alignment, then MINIDUMP_EXCEPTION: ExceptionCode, ExceptionFlags,
        // ExceptionRecord, ExceptionAddress.
        summary_.crashingThreadId = le32(&stream[0]);
        summary_.exceptionCode = le32(&stream[8]);
        summary_.exceptionAddress = le64(&stream[24]);
        summary_.hasException = true;
    }

    /// The count at the start of a list stream, when the stream holds that many entries.
    std::optional<std::uint32_t> listCount(const Location &stream, std::uint64_t entryBytes,
                                           const std::string &what)
    {
        std::vector<unsigned char> bytes;
        if (!readStream(stream, listCountBytes, bytes, what))
            return std::nullopt;
        const std::uint32_t count = le32(&bytes[0]);
        if (count > (stream.size - listCountBytes) / entryBytes) {
            fail(what + " counts " + number(count) + " entries, more than its " +
                 number(stream.size) + " bytes hold.");
            return std::nullopt;
        }
        return count;
    }

    void readThreadCount()
    {
        if (!threadList_)
            return;
        if (const auto count = listCount(*threadList_, threadBytes, "The thread list")) {
            summary_.threadCount = *count;
            summary_.hasThreadCount = true;
        }
    }

    void readModules()
    {
        if (!moduleList_)
            return;
        const auto count = listCount(*moduleList_, moduleBytes, "The module list");
        if (!count)
            return;
        summary_.moduleCount = *count;
        summary_.hasModuleCount = true;
        if (summary_.hasException)
            findCrashingModule(*count);
    }

    void findCrashingModule(std::uint64_t count)
    {
        if (count > maxEntriesRead) {
            fail("Only the first " + number(maxEntriesRead) + " of the " + number(count) +
                 " modules were searched for the crash address.");
            count = maxEntriesRead;
        }
        const std::uint64_t address = summary_.exceptionAddress;
        const std::uint64_t entriesAt = std::uint64_t{moduleList_->rva} + listCountBytes;
        std::vector<unsigned char> entries;
        for (std::uint64_t first = 0; first < count; first += entriesPerRead) {
            const std::uint64_t piece = std::min(entriesPerRead, count - first);
            if (!readBytes(entriesAt + first * moduleBytes, piece * moduleBytes, entries,
                           "The module list"))
                return;
            for (std::uint64_t i = 0; i < piece; ++i) {
                const unsigned char *module = &entries[i * moduleBytes];
                // BaseOfImage, SizeOfImage: the range holds the address when the distance from
                // the base is within the size, which cannot wrap as base + size could.
                const std::uint64_t base = le64(module);
                if (address >= base && address - base < le32(module + 8)) {
                    takeCrashingModule(module);
                    return;
                }
            }
        }
    }

    void takeCrashingModule(const unsigned char *module)
    {
        summary_.hasCrashingModule = true;
        MinidumpModule &found = summary_.crashingModule;
        readString(le32(module + 20), found.fileName, "The crashing module's name");
        // VS_FIXEDFILEINFO: dwSignature, dwStrucVersion, dwFileVersionMS, dwFileVersionLS. A
        // module without version resource has the structure zeroed.
        const unsigned char *version = module + 24;
        if (le32(version) != fixedFileInfoSignature)
            return;
        const std::uint32_t high = le32(version + 8);
        const std::uint32_t low = le32(version + 12);
        found.version = number(high >> 16) + "." + number(high & 0xFFFF) + "." + number(low >> 16) +
                        "." + number(low & 0xFFFF);
    }

    DumpFile &file_;
    MinidumpSummary &summary_;
    std::uint64_t directoryRva_ = 0;
    std::uint64_t directoryBytes_ = 0;
    std::optional<Location> systemInfo_;
    std::optional<Location> exception_;
    std::optional<Location> threadList_;
    std::optional<Location> moduleList_;
};

} // namespace

MinidumpSummary summarizeMinidump(const std::string &utf8Path)
{
    MinidumpSummary summary;
    DumpFile file;
    std::string why;
    SummaryReader reader(file, summary);
    if (!file.open(utf8Path, why)) {
        reader.fail("The file could not be opened: " + why + ".");
        return summary;
    }
    summary.fileBytes = file.size();
    reader.read();
    return summary;
}
