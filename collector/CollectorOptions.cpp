// SPDX-License-Identifier: MIT
#include "CollectorOptions.h"

#include "DecimalNumber.h"

#include <algorithm>
#include <limits>

namespace {

[[nodiscard]] bool parseSize(std::string text, std::uint64_t &bytes)
{
    unsigned shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K':
            shift = 10;
            break;
        case 'M':
            shift = 20;
            break;
        case 'G':
            shift = 30;
            break;
        default:
            break;
        }
    }
    if (shift != 0)
        text.pop_back();
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() >> shift;
    if (!parseDecimal(text, bytes, limit) || bytes == 0)
        return false;
    bytes <<= shift;
    return true;
}

bool failWith(std::string *error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

} // namespace

bool parseCollectorOptions(const std::vector<std::string> &arguments, CollectorOptions &options,
                           std::string *error)
{
    static const std::vector<std::string> withValue = {
        "--port",     "--storage",    "--max-size", "--max-field-size", "--request-timeout",
        "--min-rate", "--stop-grace", "--threads"};
    CollectorServer::Settings &server = options.server;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &option = arguments[i];
        if (option == "--help") {
            options.help = true;
            continue;
        }
        if (std::find(withValue.begin(), withValue.end(), option) == withValue.end())
            return failWith(error, "unknown argument '" + option + "'");
        if (i + 1 == arguments.size())
            return failWith(error, option + " needs a value");
        const std::string &value = arguments[++i];
        const std::string wrong = ", not '" + value + "'";
        std::uint64_t number = 0;
        if (option == "--storage") {
            if (value.empty())
                return failWith(error, "--storage needs a folder");
            server.storageDir = value;
        } else if (option == "--port") {
            if (!parseDecimal(value, number, 65535))
                return failWith(error, "--port takes a number from 0 to 65535" + wrong);
            options.port = static_cast<int>(number);
        } else if (option == "--threads") {
            if (!parseDecimal(value, number, 1024) || number == 0)
                return failWith(error, "--threads takes a number from 1 to 1024" + wrong);
            server.servingThreads = static_cast<unsigned>(number);
        } else if (option == "--request-timeout" || option == "--stop-grace") {
            const bool grace = option == "--stop-grace";
            if (!parseDecimal(value, number, 86400) || (number == 0 && !grace))
                return failWith(error, option + " takes whole seconds from " + (grace ? "0" : "1") +
                                           " to 86400" + wrong);
            (grace ? server.stopGrace : server.requestTimeout) = std::chrono::seconds(number);
        } else {
            if (!parseSize(value, number))
                return failWith(
                    error, option + " takes a positive byte count such as 1048576 or 64M" + wrong);
            if (option == "--max-size")
                server.maxBodySize = number;
            else if (option == "--max-field-size")
                server.reportLimits.maxFieldSize = static_cast<std::size_t>(number);
            else
                server.minBytesPerSecond = number;
        }
    }
    return true;
}

std::string collectorUsage()
{
    return "Usage: crashcollector [--port N] [--storage DIR] [--max-size BYTES]\n"
           "                      [--max-field-size BYTES] [--request-timeout SECONDS]\n"
           "                      [--min-rate BYTES] [--stop-grace SECONDS] [--threads N]\n"
           "                      [--help]\n"
           "\n"
           "Receives crash reports POSTed as multipart/form-data, as they are or with\n"
           "Content-Encoding: gzip, to http://127.0.0.1:PORT/upload.php and stores\n"
           "each one in its own folder\n"
           "DIR/<report id>/: the dump as upload_file_minidump.dmp, the text fields as\n"
           "fields/<name>.txt and a summary as report.json (written last). Each report\n"
           "is on disk before it is answered 200.\n"
           "\n"
           "It listens on 127.0.0.1 only. It is a local receiver for development and\n"
           "tests, not meant to face the internet: it has no authentication, no TLS\n"
           "and no rate limit.\n"
           "\n"
           "  --port N          port to listen on (default 8080; 0 picks a free port)\n"
           "  --storage DIR     folder for the reports (default ./reports, created if missing)\n"
           "  --max-size BYTES  largest request body accepted: a larger declared length\n"
           "                    gets 413, a larger chunked body loses its connection;\n"
           "                    a gzip body's decoded bytes count too\n"
           "                    (default 1G; K, M and G suffixes are binary multiples)\n"
           "  --max-field-size BYTES\n"
           "                    largest text part, larger ones get 413 (default 64K)\n"
           "  --request-timeout SECONDS\n"
           "                    time a request may take from its request line, plus one\n"
           "                    second per --min-rate body bytes it has sent; a connection\n"
           "                    silent this long, or waiting this long for a whole request\n"
           "                    head, is closed (default 10)\n"
           "  --min-rate BYTES  the rate that earns a request more time (default 16K)\n"
           "  --stop-grace SECONDS\n"
           "                    on SIGINT or SIGTERM, time left to uploads in flight before\n"
           "                    they are dropped (default 5)\n"
           "  --threads N       threads serving the connections (default: one per\n"
           "                    processor core)\n"
           "  --help            show this text and exit\n"
           "\n"
           "Prints one line when it listens, then one line per report or refused request.\n"
           "SIGINT or SIGTERM stops it (exit code 0). Exit codes: 1 when it cannot start,\n"
           "2 for a wrong command line.\n";
}
