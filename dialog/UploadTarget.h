// SPDX-License-Identifier: MIT
#pragma once

#include <TransferOptions.h>

#include <string>

/// Where the dialog sends its report and where it keeps the daily tally. The program always
/// uses builtIn(); tests point a dialog at a receiver of their own on a free port.
struct UploadTarget
{
    std::u16string reportUrl;
    std::u16string checkpointPath; ///< relative paths are taken from the working directory
    TransferOptions transfer;
    /// Most reports sent per UTC day as the checkpoint counts them; -1 for no limit.
    int dailyLimit = -1;

    /// The report URL fixed when the program was built and the file "checkpoint" in the
    /// working directory, with the default time-outs, the body and daily limits the program
    /// was built with (CRASHREPORTER_MAX_UPLOAD_MIB, CRASHREPORTER_DAILY_UPLOAD_LIMIT) and the
    /// report's file name as it sends it (CRASHREPORTER_SEND_FILE_NAME).
    static UploadTarget builtIn();
};
