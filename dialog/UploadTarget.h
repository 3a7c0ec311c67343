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

    /// The report URL fixed when the program was built and the file "checkpoint" in the
    /// working directory, with the default time-outs and the body limit the program was built
    /// with (CRASHREPORTER_MAX_UPLOAD_MIB) and the report's file name as it sends it
    /// (CRASHREPORTER_SEND_FILE_NAME).
    static UploadTarget builtIn();
};
