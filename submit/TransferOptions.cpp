// SPDX-License-Identifier: MIT
#include "TransferOptions.h"

std::uint64_t builtInBodyLimitBytes()
{
#ifdef CRASHREPORTER_MAX_UPLOAD_MIB
    return std::uint64_t{CRASHREPORTER_MAX_UPLOAD_MIB} * 1024 * 1024;
#else
    return 0;
#endif
}
