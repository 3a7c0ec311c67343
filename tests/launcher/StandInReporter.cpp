// SPDX-License-Identifier: MIT
// Stands in for the reporter where only the start matters. Its description argument (the
// seventh) says how it ends: "sleep" sleeps 20 seconds, "signal N" dies by signal N, anything
// else exits with code 7 at once. Started for a request ("--send-pending PRODUCT ..."), it
// exits with 0 as the program does, and its product argument says how it ends instead. On Linux it
// first writes what it received into its working directory: "received-arguments" and
// "received-environment" (each entry ended by a zero byte) and "received-process" (lines "ignored
// HEX" and "blocked HEX" with the ignored and the blocked signals, then one line "fd N TARGET" for
// each open descriptor).
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#ifdef __linux__
#include <filesystem>
#include <string>

extern char **environ;

namespace {

void record(int argc, char **argv)
{
    {
        std::ofstream arguments("received-arguments", std::ios::binary);
        for (int i = 1; i < argc; ++i)
            arguments << argv[i] << '\0';
        std::ofstream environment("received-environment", std::ios::binary);
        for (char **entry = environ; *entry; ++entry)
            environment << *entry << '\0';
    }

    std::ofstream process("received-process");
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0)
            process << "ignored " << line.substr(line.find_first_not_of(" \t", 7)) << '\n';
        if (line.rfind("SigBlk:", 0) == 0)
            process << "blocked " << line.substr(line.find_first_not_of(" \t", 7)) << '\n';
    }
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code unreadable;
        const std::filesystem::path target = std::filesystem::read_symlink(entry, unreadable);
        process << "fd " << entry.path().filename().string() << ' ' << target.string() << '\n';
    }
}

} // namespace
#endif

int main(int argc, char **argv)
{
#ifdef __linux__
    record(argc, argv);
#endif
    const bool request = argc > 2 && std::strncmp(argv[1], "--", 2) == 0;
    const char *ending = request ? argv[2] : argc > 7 ? argv[7] : "";
    if (std::strcmp(ending, "sleep") == 0)
        std::this_thread::sleep_for(std::chrono::seconds(20));
    if (std::strncmp(ending, "signal ", 7) == 0) {
        const int signal = std::atoi(ending + 7);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return request ? 0 : 7;
}
