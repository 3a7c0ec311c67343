// SPDX-License-Identifier: MIT
#include "WaitingPipe.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>
#include <random>
#include <stdexcept>

#ifdef _WIN32

// The directory is unused here, and path_ gets a name such as \\.\pipe\submit-test-123-x for the
// name x.
WaitingPipe::WaitingPipe(const TemporaryDirectory &, const std::string &name)
{
    // Named pipes live in a namespace of their own; a random part keeps parallel tests apart.
    std::random_device entropy;
    path_ = "\\\\.\\pipe\\submit-test-" + std::to_string(entropy()) + "-" + name;
    const std::wstring wide = std::filesystem::u8path(path_).wstring();
    // Inbound means data flows only from client to server; one instance is allowed.
    const HANDLE pipe = CreateNamedPipeW(wide.c_str(), PIPE_ACCESS_INBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot make the named pipe " + path_);
    handle_ = reinterpret_cast<std::intptr_t>(pipe);
}

WaitingPipe::~WaitingPipe()
{
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Asks about the server handle held here, not about the name.
bool WaitingPipe::stillAPipe() const
{
    return GetFileType(reinterpret_cast<HANDLE>(handle_)) == FILE_TYPE_PIPE;
}

#else

// mkfifo fails if the name is already taken, so name must be new in dir.
WaitingPipe::WaitingPipe(const TemporaryDirectory &dir, const std::string &name)
    : path_(dir.file(name))
{
    if (::mkfifo(path_.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the FIFO " + path_);
}

// Removes nothing: the FIFO goes when the temporary directory is deleted.
WaitingPipe::~WaitingPipe() = default;

bool WaitingPipe::stillAPipe() const
{
    // A path that no longer exists gives the type not_found, hence false, not an exception.
    return std::filesystem::status(path_).type() == std::filesystem::file_type::fifo;
}

#endif
