#include "CollectorServer.h"

#include "ClientText.h"
#include "HeaderParameters.h"
#include "MultipartReader.h"
#include "PacedHttpServer.h"
#include "RequestFraming.h"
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
    case 408:
        return "The request did not arrive in time.";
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
    return value ? logQuoted(*value) : "-";
}

void refuseMethod(httplib::Response &response)
{
    response.set_header("Allow", "POST");
    answer(response, 405, "Reports are sent with POST.");
}

std::string malformedBody(const std::string &detail)
{
    return "The multipart/form-data body is malformed: " + detail + ".";
}

// The reply to an upload that failed in the report (what was sent, a limit, or the disk).
void answerFailure(httplib::Response &response, const IncomingReport &report)
{
    switch (report.fault()) {
    case IncomingReport::Fault::Store:
        answer(response, 500, "The report could not be stored: " + report.failure() + ".");
        break;
    case IncomingReport::Fault::TooLarge:
        answer(response, 413, "Refused: " + report.failure() + ".");
        break;
    case IncomingReport::Fault::Sender:
    case IncomingReport::Fault::None:
        answer(response, 400, "Refused: " + report.failure() + ".");
        break;
    }
}

} // namespace

CollectorServer::CollectorServer(Settings settings)
    : settings_(std::move(settings)), store_(settings_.storageDir, settings_.reportLimits),
      http_(std::make_unique<PacedHttpServer>(settings_.pacing, settings_.workers))
{
    // The library's default adds SO_REUSEPORT, which lets a second receiver bind a busy port
    // and take half of the first one's connections. Only allow quick rebinding after a stop.
    http_->set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http_->set_payload_max_length(static_cast<std::size_t>(settings_.maxBodySize));
    // Framing is checked before any route reads a byte of the body.
    http_->set_pre_routing_handler(
        [](const httplib::Request &request, httplib::Response &response) {
            const RequestFraming framing = requestFraming(request.headers);
            if (framing.kind != RequestFraming::Kind::Invalid)
                return httplib::Server::HandlerResponse::Unhandled;
            answer(response, 400, "The request is malformed: " + framing.error + ".");
            return httplib::Server::HandlerResponse::Handled;
        });
    http_->Post(uploadPath, [this](const httplib::Request &request, httplib::Response &response,
                                   const httplib::ContentReader &content) {
        handleUpload(request, response, content);
    });
    // Every route that may get a body takes it as a stream it never reads, so that a refused
    // body is not held in memory; the connection ends after the refusal.
    const auto notAllowed = [](const httplib::Request &, httplib::Response &response,
                               const httplib::ContentReader &) { refuseMethod(response); };
    const auto elsewhere = [](const httplib::Request &, httplib::Response &response,
                              const httplib::ContentReader &) { response.status = 404; };
    http_->Post(".*", elsewhere);
    http_->Put(uploadPath, notAllowed);
    http_->Put(".*", elsewhere);
    http_->Patch(uploadPath, notAllowed);
    http_->Patch(".*", elsewhere);
    http_->Delete(uploadPath, notAllowed);
    http_->Delete(".*", elsewhere);
    const auto notAllowedWithoutBody = [](const httplib::Request &, httplib::Response &response) {
        refuseMethod(response);
    };
    http_->Get(uploadPath, notAllowedWithoutBody);
    http_->Options(uploadPath, notAllowedWithoutBody);
    http_->setRefusalHandler([](const httplib::Request &, httplib::Response &response) {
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
    const int bound = http_->bind(host, port);
    if (bound < 0) {
        if (error)
            *error = "cannot listen on " + std::string(host) + ":" + std::to_string(port);
        return false;
    }
    port_ = bound;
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
    http_->stopServing(settings_.stopGrace);
    if (thread_.joinable())
        thread_.join();
}

void CollectorServer::handleUpload(const httplib::Request &request, httplib::Response &response,
                                   const httplib::ContentReader &content)
{
    // A refusal before the body is read leaves it unread; the connection then ends.
    const auto contentType =
        parseHeaderParameters(request.get_header_value(PacedHttpServer::contentTypeHeader));
    if (!contentType || contentType->type != "multipart/form-data") {
        answer(response, 400, "A crash report must be sent as multipart/form-data.");
        return;
    }
    const std::string *boundary = contentType->find("boundary");
    if (!boundary || !isValidBoundary(*boundary)) {
        answer(response, 400, malformedBody("the Content-Type names no valid boundary"));
        return;
    }
    const RequestFraming framing = requestFraming(request.headers);
    if (framing.kind == RequestFraming::Kind::Length && framing.length > settings_.maxBodySize) {
        answer(response, 413, defaultReason(413));
        return;
    }
    std::string error;
    const std::unique_ptr<IncomingReport> report = store_.open(&error);
    if (!report) {
        answer(response, 500, "The report could not be stored: " + error + ".");
        return;
    }
    MultipartReader reader(
        *boundary,
        {[&](const PartHeader &part) {
             return report->beginPart(part.name, part.isFile, part.filename);
         },
         [&](const char *data, std::size_t size) { return report->appendToPart(data, size); },
         [&] { return report->endPart(); }});
    // The limit counts the body as it arrives: headers, delimiters and parts alike.
    std::uint64_t received = 0;
    const bool whole = framing.kind == RequestFraming::Kind::NoBody ||
                       content([&](const char *data, std::size_t size) {
                           received += size;
                           return received <= settings_.maxBodySize && reader.feed(data, size);
                       });
    if (received > settings_.maxBodySize) {
        answer(response, 413, defaultReason(413));
    } else if (!reader.error().empty()) {
        answer(response, 400, malformedBody(reader.error()));
    } else if (report->fault() != IncomingReport::Fault::None) {
        answerFailure(response, *report);
    } else if (!whole) {
        // A body cut off by its deadline becomes 408 on its way out.
        answer(response, 400, "The request body broke off before its end.");
    } else if (!reader.finish()) {
        answer(response, 400, malformedBody(reader.error()));
    } else if (!report->commit(
                   ReportSender{request.remote_addr, request.get_header_value("User-Agent")})) {
        answerFailure(response, *report);
    } else {
        answer(response, 200, "Thank you. Your crash report was received as " + report->id() + ".");
        writeLog(logTime() + " stored " + report->id() + " prod=" + quotedField(*report, "prod") +
                 " ver=" + quotedField(*report, "ver") +
                 " dump=" + std::to_string(report->dumpSize()) + " bytes");
    }
}

void CollectorServer::logRefusal(const httplib::Request &request, const httplib::Response &response)
{
    writeLog(logTime() + " refused " + std::to_string(response.status) + " " +
             logQuoted(request.method) + " " + logQuoted(request.path) + " from " +
             (request.remote_addr.empty() ? "-" : request.remote_addr) + ": " +
             logQuoted(response.body));
}

void CollectorServer::writeLog(const std::string &line)
{
    const std::lock_guard<std::mutex> lock(logMutex_);
    if (settings_.log)
        settings_.log(line);
    else
        std::cout << line << std::endl;
}
