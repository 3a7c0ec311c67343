// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

/// Runs work in a child process that file modes bind: as the user "nobody" when the test runs
/// as root (root reads and writes whatever the modes say), else as the test's own user. As
/// root, folder and everything in it is first given to "nobody", so that the child owns what
/// the test set up. True when the child ran and work returned true. On Windows work runs in
/// this process: the read-only attribute, which is what the tests set, binds every user.
bool asUnprivilegedUser(const std::string &folder, const std::function<bool()> &work);
