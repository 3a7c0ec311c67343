// SPDX-License-Identifier: MIT
// A host that links every function of the launcher and nothing else, so that the glibc
// versions its dynamic symbols need are the launcher's: glibc_floor.sh reads them. It is
// never run.
#include "crashreporter_launcher.h"

int main(int argc, char **argv)
{
    crashreporter_launch_setup setup = {};
    setup.reporter_path = argc > 1 ? argv[1] : "";
    setup.working_directory = ".";
    setup.arguments = argv + 1;
    setup.argument_count = argc > 1 ? static_cast<size_t>(argc - 1) : 0;
    crashreporter_launcher *launcher = nullptr;
    if (crashreporter_launcher_prepare(&setup, &launcher) != CRASHREPORTER_LAUNCH_OK)
        return 1;
    int exitCode = 0;
    if (crashreporter_launcher_start_dump(launcher, "dumps", "crash") == CRASHREPORTER_LAUNCH_OK &&
        crashreporter_launcher_process_id(launcher) > 0)
        crashreporter_launcher_wait(launcher, &exitCode);
    const int error = crashreporter_launcher_os_error(launcher);
    const char *text = crashreporter_launch_status_text(crashreporter_launcher_start(launcher));
    crashreporter_launcher_free(launcher);
    return exitCode + error + text[0];
}
