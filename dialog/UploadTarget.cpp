// SPDX-License-Identifier: MIT
#include "UploadTarget.h"

#include "BuildSettings.h"

UploadTarget UploadTarget::builtIn()
{
    return {CRASHREPORTER_REPORT_URL, u"checkpoint", TransferOptions{}};
}
