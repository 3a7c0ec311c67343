// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// What the store keeps beside a report's dump: the form as it was to be sent, so that a
/// later run sends the user's words and the crashed product's identity, not its own, and the
/// history of the attempts. Every text is UTF-8; times are UTC seconds (UtcTime.h).
struct PendingRecord
{
    /// The form's own text fields, names and values exactly as they were to go out, in the
    /// order sent; a host's annotations are not among them but in the report's companion
    /// (PendingStore::companionPath), read again when the report is sent.
    std::vector<std::pair<std::string, std::string>> textFields;
    std::string fileFieldName; ///< the name of the dump's form part
    std::string fileName;      ///< the file name its part carried (the dump's path at the time)
    std::int64_t firstAttempt = 0;
    std::int64_t lastAttempt = 0;
    int attempts = 0;
    std::string lastFailure;    ///< failureKindName of the last attempt's failure
    int lastStatus = 0;         ///< the server's status of that failure; 0 for none
    std::int64_t notBefore = 0; ///< no attempt before this time; 0 for none

    bool operator==(const PendingRecord &other) const;
};

/// The record as a small UTF-8 text: a version line, then one "key=value" line a field. Each
/// byte below 0x20, 0x7F, '\' and '=' in a name or value is written as \xHH, so any value
/// (line ends, tabs, '=' of its own) goes on one line and reads back the same.
std::string formatRecord(const PendingRecord &record);

/// Reads what formatRecord writes. False, with record unspecified, for another version, a
/// line that is not "key=value", an unknown key, a bad escape or number, or a field missing.
[[nodiscard]] bool parseRecord(std::string_view text, PendingRecord &record);
