// SPDX-License-Identifier: MIT
#pragma once

#include <PendingStore.h>

#include <string>

/// The program's own pending store: the user's folder for CRASHREPORTER_PROGRAM_NAME (empty
/// when no folder is known) and the bounds the build sets.
std::string programPendingFolder();
StoreOptions programStoreOptions();
