// SPDX-License-Identifier: MIT
// crashcollector: a local receiver for the reports the crash reporter uploads.
#include "CollectorOptions.h"
#include "CollectorServer.h"
#include "OpenFileLimit.h"

#include <csignal>
#include <ctime>
#include <iostream>

namespace {

sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

} // namespace

int main(int argc, char *argv[])
{
    CollectorOptions options;
    std::string error;
    if (!parseCollectorOptions(std::vector<std::string>(argv + 1, argv + argc), options, &error)) {
        std::cerr << "crashcollector: " << error << "\n\n" << collectorUsage();
        return 2;
    }
    if (options.help) {
        std::cout << collectorUsage();
        return 0;
    }

    // The stop signals are blocked before any thread exists, so every thread inherits the mask
    // and they wait for this thread's sigtimedwait() instead of killing the process mid-write.
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Each connection may hold its socket and the file of the part it brings, and the usual
    // default of 1,024 open files would make uploads fail with 500 long before the limit.
    const std::uint64_t wantedFiles = 2 * std::uint64_t{options.server.maxConnections} + 64;
    const std::uint64_t files = raiseOpenFileLimit(wantedFiles);

    CollectorServer server(options.server);
    if (!server.start(options.port, &error)) {
        std::cerr << "crashcollector: " << error << "\n";
        return 1;
    }
    std::cout << "crashcollector: listening on " << server.uploadUrl() << ", storing in "
              << server.storageDir().string() << std::endl;
    // After the line that scripts wait for, which stays the first.
    if (files < wantedFiles)
        std::cerr << "crashcollector: only " << files << " files may be open at once, so with over "
                  << files / 2 << " connections some uploads get 500\n";

    const timespec pollInterval{0, 200 * 1000 * 1000};
    while (server.isServing()) {
        if (sigtimedwait(&signals, nullptr, &pollInterval) > 0)
            break;
    }
    const bool stoppedBySignal = server.isServing();
    // Stops accepting at once; uploads in flight get the stop grace, then are dropped.
    server.stop();
    if (!stoppedBySignal) {
        std::cerr << "crashcollector: the server stopped unexpectedly\n";
        return 1;
    }
    return 0;
}
