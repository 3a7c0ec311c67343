# SPDX-License-Identifier: MIT
"""Reads the parts of a minidump that the example host's tests look at, from the layouts that
Microsoft documents for dbghelp (MINIDUMP_HEADER and what it points to). All fields are little
endian; an RVA is an offset from the start of the file."""
import struct

SIGNATURE = 0x504D444D  # "MDMP"
VERSION = 0xA793  # MINIDUMP_VERSION, the version's low word

THREAD_LIST_STREAM = 3
MODULE_LIST_STREAM = 4
EXCEPTION_STREAM = 6
SYSTEM_INFO_STREAM = 7

FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class FormatError(Exception):
    pass


class Minidump:
    def __init__(self, data):
        self.data = data
        # MINIDUMP_HEADER: Signature, Version, NumberOfStreams, StreamDirectoryRva, CheckSum,
        # TimeDateStamp, Flags.
        (self.signature, self.version, count, directory, _, _, _) = self._unpack("<IIIIIIQ", 0)
        if self.signature != SIGNATURE:
            raise FormatError(f"signature {self.signature:#x}, not MDMP")
        # MINIDUMP_DIRECTORY: StreamType, then the stream's MINIDUMP_LOCATION_DESCRIPTOR
        # (DataSize, Rva).
        self.streams = {}
        for i in range(count):
            kind, size, rva = self._unpack("<III", directory + 12 * i)
            self.streams.setdefault(kind, (rva, size))

    def _unpack(self, layout, offset):
        end = offset + struct.calcsize(layout)
        if offset < 0 or end > len(self.data):
            raise FormatError(f"{layout} at {offset} runs past the end ({len(self.data)} bytes)")
        return struct.unpack_from(layout, self.data, offset)

    def _stream(self, kind):
        if kind not in self.streams:
            raise FormatError(f"no stream of type {kind}")
        return self.streams[kind][0]

    def string(self, rva):
        """A MINIDUMP_STRING: its length in bytes, then that many bytes of UTF-16LE."""
        (length,) = self._unpack("<I", rva)
        if rva + 4 + length > len(self.data):
            raise FormatError(f"the string at {rva} runs past the end")
        return self.data[rva + 4 : rva + 4 + length].decode("utf-16-le")

    def exception(self):
        """From MINIDUMP_EXCEPTION_STREAM: ThreadId, then its MINIDUMP_EXCEPTION's
        ExceptionCode and ExceptionAddress."""
        rva = self._stream(EXCEPTION_STREAM)
        # ThreadId, alignment; ExceptionCode, ExceptionFlags, ExceptionRecord, ExceptionAddress.
        thread, _, code, _, _, address = self._unpack("<IIIIQQ", rva)
        return {"thread": thread, "code": code, "address": address}

    def modules(self):
        """From MINIDUMP_MODULE_LIST: each MINIDUMP_MODULE's name, BaseOfImage, SizeOfImage
        and file version ("a.b.c.d", or None when the module has none). A MINIDUMP_MODULE is
        108 bytes: BaseOfImage, SizeOfImage, CheckSum, TimeDateStamp, ModuleNameRva, then
        VS_FIXEDFILEINFO (dwSignature, dwStrucVersion, dwFileVersionMS, dwFileVersionLS, ...)
        and the rest."""
        rva = self._stream(MODULE_LIST_STREAM)
        (count,) = self._unpack("<I", rva)
        modules = []
        for i in range(count):
            entry = rva + 4 + 108 * i
            base, size, _, _, name, signature, _, high, low = self._unpack("<QIIIIIIII", entry)
            version = None
            if signature == FIXED_FILE_INFO_SIGNATURE:
                version = f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"
            modules.append({"name": self.string(name), "base": base, "size": size,
                            "version": version})
        return modules

    def system_info(self):
        """From MINIDUMP_SYSTEM_INFO: ProcessorArchitecture, NumberOfProcessors, the version
        numbers and PlatformId."""
        rva = self._stream(SYSTEM_INFO_STREAM)
        architecture, _, _, processors, _, major, minor, build, platform = self._unpack(
            "<HHHBBIIII", rva)
        return {"architecture": architecture, "processors": processors,
                "version": f"{major}.{minor}.{build}", "platform": platform}

    def thread_ids(self):
        """From MINIDUMP_THREAD_LIST: each 48-byte MINIDUMP_THREAD's ThreadId."""
        rva = self._stream(THREAD_LIST_STREAM)
        (count,) = self._unpack("<I", rva)
        return [self._unpack("<I", rva + 4 + 48 * i)[0] for i in range(count)]
