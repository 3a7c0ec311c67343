// SPDX-License-Identifier: MIT
#include "LocalNetwork.h"

#include <gtest/gtest.h>

// Calls bypassProxies before any test runs, then returns GoogleTest's result.
int main(int argc, char **argv)
{
    bypassProxies();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
