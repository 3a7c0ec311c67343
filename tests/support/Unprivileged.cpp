// SPDX-License-Identifier: MIT
#include "Unprivileged.h"

#ifdef _WIN32

bool asUnprivilegedUser(const std::string &, const std::function<bool()> &work)
{
    return work();
}

#else

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

constexpr uid_t nobody = 65534;

// False when a file could not be given: the work would then meet a file it may not touch.
bool giveToNobody(const std::string &folder)
{
    bool given = ::lchown(folder.c_str(), nobody, nobody) == 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        given = ::lchown(entry.path().c_str(), nobody, nobody) == 0 && given;
    return given;
}

} // namespace

bool asUnprivilegedUser(const std::string &folder, const std::function<bool()> &work)
{
    const bool root = ::geteuid() == 0;
    if (root && !giveToNobody(folder))
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (root &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(2);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#endif
