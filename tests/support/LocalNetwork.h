// SPDX-License-Identifier: MIT
#pragma once

#include <string>

/// Removes the proxy variables that libcurl and other clients read from the environment, so
/// that requests to the test servers on 127.0.0.1 never go through a proxy a machine sets.
/// Call it before the first request (for example first thing in main).
void bypassProxies();

/// Sends every request through the proxy at url ("http://127.0.0.1:<port>"), the way the
/// system's proxy settings do, also those to 127.0.0.1. bypassProxies() undoes it.
void useProxy(const std::string &url);
