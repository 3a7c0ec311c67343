// SPDX-License-Identifier: MIT
#include "KeeperRun.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>

int runKeeper(const std::vector<std::string> &arguments)
{
    std::string command = KEEPER_PROGRAM;
    for (const std::string &argument : arguments)
        command += " \"" + argument + "\"";
#ifdef _WIN32
    // cmd takes the outer quotes off a command line that starts with one.
    command = "\"" + command + "\"";
#endif
    const int status = std::system(command.c_str());
#ifdef _WIN32
    return status;
#else
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}
