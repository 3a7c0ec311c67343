#pragma once

#include <string>

/// How one HTTP exchange is carried out. The defaults are what the program uses; tests shorten
/// the time-outs and trust their own certificate authority.
struct TransferOptions
{
    /// CA bundle file used to verify the server instead of libcurl's default bundle file
    /// (the default certificate directory still applies). Empty: libcurl's defaults. Tests only.
    std::string caFile;
    /// Longest wait for the connection (TCP and TLS handshake), in seconds.
    long connectTimeoutSeconds = 60;
    /// Longest time without a single byte moving in either direction once connected, in
    /// seconds (noticed within about a second more); then the exchange fails instead of
    /// waiting for a dead server forever. 0 or less: no limit.
    long stallTimeoutSeconds = 60;
};
