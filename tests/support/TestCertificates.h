// SPDX-License-Identifier: MIT
#pragma once

#include <string>

/// A throw-away certificate authority and a server certificate for 127.0.0.1 and localhost
/// signed by it, as PEM files.
struct TestCertificates
{
    std::string caFile;   ///< the authority's certificate: trust this to accept the server
    std::string certFile; ///< the server's certificate
    std::string keyFile;  ///< the server's private key

    /// Generates fresh keys and certificates (valid for two days) into directory with the
    /// openssl command. Throws std::runtime_error when openssl fails.
    static TestCertificates generate(const std::string &directory);
};
