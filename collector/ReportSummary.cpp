// SPDX-License-Identifier: MIT
#include "ReportSummary.h"

#include "ClientText.h"
#include "UtcTime.h"

#include <nlohmann/json.hpp>

std::string summaryJson(const ReportSummary &summary)
{
    // Ordered, so that the file reads in the order a person looks for things.
    nlohmann::ordered_json json;
    json["id"] = summary.id;
    json["received"] = formatUtc(summary.received, "%Y-%m-%dT%H:%M:%SZ");
    json["senderAddress"] = utf8Text(summary.sender.address);
    json["userAgent"] = utf8Text(summary.sender.userAgent);
    json["contentEncoding"] =
        summary.sender.contentEncoding.empty() ? "identity" : summary.sender.contentEncoding;
    json["fields"] = nlohmann::ordered_json::object();
    for (const auto &[name, value] : summary.fields)
        json["fields"][name] = utf8Text(value);
    json["dump"] = {{"file", summary.dumpFile},
                    {"size", summary.dumpSize},
                    {"clientFilename", utf8Text(summary.dumpClientFilename)}};
    json["otherParts"] = nlohmann::ordered_json::array();
    for (const ReportSummary::OtherPart &part : summary.otherParts) {
        nlohmann::ordered_json entry = {{"name", utf8Text(part.name)}};
        if (part.isFile)
            entry["clientFilename"] = utf8Text(part.clientFilename);
        else
            entry["value"] = utf8Text(part.value);
        entry["size"] = part.size;
        if (part.isFile)
            entry["file"] = part.file;
        json["otherParts"].push_back(std::move(entry));
    }
    return json.dump(2) + "\n";
}
