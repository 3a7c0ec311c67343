// SPDX-License-Identifier: MIT
// Prints the first boundary of a fresh process, for the test that every run draws the same.
#include "FormUpload.h"

#include <cstdio>

int main()
{
    std::printf("%s\n", FormUpload::toUtf8Bytes(FormUpload::newBoundary()).c_str());
    return 0;
}
