// SPDX-License-Identifier: MIT
#pragma once

// Everything a caller needs to send a crash report: the form maps, the encoder and HTTP
// upload with its options and progress, the dispatcher with its daily tally, and the result
// and failure reason it hands back. With Utf8Conversion.h and HexEscape.h these are the
// library's public headers; those in internal/ are its own.
#include "DispatchResult.h"
#include "FormMap.h"
#include "FormUpload.h"
#include "ReportDispatcher.h"
#include "TransferOptions.h"
#include "UploadFailure.h"
#include "UploadProgress.h"
