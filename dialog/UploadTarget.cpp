// SPDX-License-Identifier: MIT
#include "UploadTarget.h"

#include "BuildSettings.h"

UploadTarget UploadTarget::builtIn()
{
    // Fixed by design: the working directory's checkpoint, unlocked (docs/design-choices.md).
    return {CRASHREPORTER_REPORT_URL, u"checkpoint", TransferOptions{}};
}
