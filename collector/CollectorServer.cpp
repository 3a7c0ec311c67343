#include "CollectorServer.h"

#include "JsonText.h"
#include "UtcTime.h"

#include <httplib.h>

#include <chrono>
#include <iostream>

namespace {

const char *const host = "127.0.0.1";
const char *const uploadPath = "/upload.php";
const char *const plainText = "text/plain; charset=utf-8";

void answer(httplib::Response &response, int status, const std::string &text)
{
    response.status = status;
    response.set_content(text, plainText);
}

// The reply for refusals made by the HTTP library itself, which leaves the body empty.
std::string defaultReason(int status)
{
    switch (status) {
    case 400:
        return "The request is malformed.";
    case 404:
        return "Reports go to " + std::string(uploadPath) + ".";
    case 413:
        return "The report is larger than this receiver accepts.";
    case 500:
        return "The receiver failed to handle the request.";
    default:
        return "The request was refused.";
    }
}

std::string logTime()
{
    return formatUtc(std::chrono::system_clock::now(), "%Y-%m-%dT%H:%M:%SZ");
}

std::string quotedField(const IncomingReport &report, const char *name)
{
    const std::string *value = report.field(name);
    return value ? jsonQuoted(*value) : "-";
}

} // namespace

CollectorServer::CollectorServer(Settings settings)
    : settings_(std::move(settings)), store_(settings_.storageDir),
      http_(std::make_unique<httplib::Server>())
{
    // The library's default adds SO_REUSEPORT, which lets a second receiver bind a busy port
    // and take half of the first one's connections. Only allow quick rebinding after a stop.
    http_->set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http_->set_payload_max_length(static_cast<std::size_t>(settings_.maxBodySize));
    http_->Post(uploadPath, [this](const httplib::Request &request, httplib::Response &response,
                                   const httplib::ContentReader &content) {
        handleUpload(request, response, content);
    });
    const auto notAllowed = [](const httplib::Request &, httplib::Response &response) {
        response.set_header("Allow", "POST");
        answer(response, 405, "Reports are sent with POST.");
    };
    http_->Get(uploadPath, notAllowed);
    http_->Put(uploadPath, notAllowed);
    http_->Patch(uploadPath, notAllowed);
    http_->Delete(uploadPath, notAllowed);
    http_->Options(uploadPath, notAllowed);
    http_->set_error_handler([](const httplib::Request &, httplib::Response &response) {
        if (response.body.empty())
            answer(response, response.status, defaultReason(response.status));
    });
    // Reports are logged where they are stored; everything else is logged here, once the
    // answer is known, whether this class or the HTTP library refused the request.
    http_->set_logger([this](const httplib::Request &request, const httplib::Response &response) {
        if (response.status != 200)
            logRefusal(request, response);
    });
}

CollectorServer::~CollectorServer()
{
    stop();
}

bool CollectorServer::start(int port, std::string *error)
{
    if (port_ != 0) {
        if (error)
            *error = "the collector was started before";
        return false;
    }
    if (!store_.prepare(error))
        return false;
    const bool bound =
        port == 0 ? (port = http_->bind_to_any_port(host)) > 0 : http_->bind_to_port(host, port);
    if (!bound) {
        if (error)
            *error = "cannot listen on " + std::string(host) + ":" + std::to_string(port);
        return false;
    }
    port_ = port;
    serving_ = true;
    thread_ = std::thread([this] {
        http_->listen_after_bind();
        serving_ = false;
    });
    // stop() only takes effect once the accept loop runs, so wait for it here; the socket is
    // already listening, so clients can connect meanwhile.
    while (serving_ && !http_->is_running())
        std::this_thread::yield();
    return true;
}

std::filesystem::path CollectorServer::storageDir() const
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(store_.root(), ec);
    return ec ? store_.root() : absolute.lexically_normal();
}

std::string CollectorServer::uploadUrl() const
{
    return "http://" + std::string(host) + ":" + std::to_string(port_) + uploadPath;
}

void CollectorServer::stop()
{
    http_->stop();
    if (thread_.joinable())
        thread_.join();
}

void CollectorServer::handleUpload(const httplib::Request &request, httplib::Response &response,
                                   const httplib::ContentReader &content)
{
    // Bodies that are refused are still read, so that the connection stays usable.
    if (!request.is_multipart_form_data()) {
        content([](const char *, std::size_t) { return true; });
        answer(response, 400, "A crash report must be sent as multipart/form-data.");
        return;
    }
    std::string error;
    const std::unique_ptr<IncomingReport> report = store_.open(&error);
    if (!report) {
        content([](const httplib::MultipartFormData &) { return true; },
                [](const char *, std::size_t) { return true; });
        answer(response, 500, "The report could not be stored: " + error + ".");
        return;
    }
    int status = 400;
    std::string reason = "The multipart/form-data body is malformed.";
    const auto reportFailed = [&] {
        status = report->failedInStore() ? 500 : 400;
        reason = (status == 500 ? "The report could not be stored: " : "Refused: ") +
                 report->failure() + ".";
        return false;
    };
    std::uint64_t received = 0;
    const bool whole = content(
        [&](const httplib::MultipartFormData &part) {
            return report->beginPart(part.name, part.filename) || reportFailed();
        },
        [&](const char *data, std::size_t size) {
            received += size;
            return received <= settings_.maxBodySize &&
                   (report->appendToPart(data, size) || reportFailed());
        });
    // The library refuses a declared Content-Length over the limit before reading the body;
    // the count above catches chunked bodies.
    if (response.status == 413 || received > settings_.maxBodySize) {
        status = 413;
        reason = defaultReason(413);
    }
    const bool stored =
        whole && (report->commit(
                      ReportSender{request.remote_addr, request.get_header_value("User-Agent")}) ||
                  reportFailed());
    if (!stored) {
        answer(response, status, reason);
        return;
    }
    answer(response, 200, "Thank you. Your crash report was received as " + report->id() + ".");
    writeLog(logTime() + " stored " + report->id() + " prod=" + quotedField(*report, "prod") +
             " ver=" + quotedField(*report, "ver") + " dump=" + std::to_string(report->dumpSize()) +
             " bytes");
}

void CollectorServer::logRefusal(const httplib::Request &request, const httplib::Response &response)
{
    writeLog(logTime() + " refused " + std::to_string(response.status) + " " + request.method +
             " " + jsonQuoted(request.path) + " from " + request.remote_addr + ": " +
             jsonQuoted(response.body));
}

void CollectorServer::writeLog(const std::string &line)
{
    const std::lock_guard<std::mutex> lock(logMutex_);
    if (settings_.log)
        settings_.log(line);
    else
        std::cout << line << std::endl;
}
