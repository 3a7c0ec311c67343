// SPDX-License-Identifier: MIT
#include "Platform.h"

#include <gtest/gtest.h>

namespace {

#ifdef _WIN32
// Checks that a library the system provides loads and gives up a function known to be in it, while
// an unknown function or library yields nullptr; the names differ because each must exist on its
// platform.
constexpr const char *systemLibrary = "kernel32.dll";
constexpr const char *systemFunction = "GetCurrentProcessId";
#else
constexpr const char *systemLibrary = "libc.so.6";
constexpr const char *systemFunction = "getpid";
#endif

TEST(Platform, LoadsALibraryAndFindsItsFunctions)
{
    void *library = platform::loadLibrary(systemLibrary);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(platform::librarySymbol(library, systemFunction), nullptr);
    EXPECT_EQ(platform::librarySymbol(library, "no_such_function_anywhere"), nullptr);
    EXPECT_EQ(platform::loadLibrary("no-such-library-anywhere.so.0"), nullptr);
}

} // namespace
