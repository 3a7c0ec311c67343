// SPDX-License-Identifier: MIT
#include "UploadTarget.h"

#include "BuildSettings.h"

UploadTarget UploadTarget::builtIn()
{
    // Fixed by design: the working directory's checkpoint, unlocked (docs/design-choices.md).
    TransferOptions transfer;
    transfer.bodyLimitBytes = CRASHREPORTER_MAX_UPLOAD_BYTES;
    transfer.sentFileName =
        CRASHREPORTER_SEND_FILE_NAME_ONLY ? SentFileName::Name : SentFileName::Path;
    return {CRASHREPORTER_REPORT_URL, u"checkpoint", transfer, CRASHREPORTER_DAILY_UPLOADS};
}
