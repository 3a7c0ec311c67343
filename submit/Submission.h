#pragma once

// Everything a caller needs to send a crash report: the form maps, the encoder and HTTP
// upload, the dispatcher with its daily tally, and the result it hands back.
#include "DispatchResult.h"
#include "FormMap.h"
#include "FormUpload.h"
#include "ReportDispatcher.h"
