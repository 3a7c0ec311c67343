// SPDX-License-Identifier: MIT
#include "TestCertificates.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// Supplies the options common to both certificates: a new P-256 key, stored unencrypted, and a
// self-made certificate instead of a request. The output is discarded, so the exception carries
// the command for rerunning by hand.
void runOpenssl(const std::string &arguments)
{
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
                                " -nodes -days 2 " +
                                arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("openssl failed: " + command);
}

} // namespace

TestCertificates TestCertificates::generate(const std::string &directory)
{
    TestCertificates files{directory + "/ca.pem", directory + "/server.pem",
                           directory + "/server.key"};
    // Needed only to sign the server certificate; it stays in the directory but is not among the
    // returned paths.
    const std::string caKey = directory + "/ca.key";
    // The authority must come first, as the second command reads its certificate and key.
    runOpenssl("-keyout '" + caKey + "' -out '" + files.caFile +
               "' -subj '/CN=Throw-away test CA'"
               " -addext basicConstraints=critical,CA:TRUE"
               " -addext keyUsage=critical,keyCertSign,cRLSign");
    runOpenssl("-keyout '" + files.keyFile + "' -out '" + files.certFile +
               "' -subj /CN=127.0.0.1 -CA '" + files.caFile + "' -CAkey '" + caKey +
               "' -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
               " -addext basicConstraints=critical,CA:FALSE");
    return files;
}
