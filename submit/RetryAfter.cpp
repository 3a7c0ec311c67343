// SPDX-License-Identifier: MIT
#include "RetryAfter.h"

#include "DecimalNumber.h"
#include "UtcTime.h"

bool readRetryAfter(std::string_view value, RetryAfter &read)
{
    read = {};
    if (parseDecimal(value, read.delaySeconds))
        return true;
    read.isDate = parseHttpDate(value, read.date);
    return read.isDate;
}
