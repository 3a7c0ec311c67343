// SPDX-License-Identifier: MIT
#pragma once

#include "CollectorForm.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

/// The most bytes a sidecar file may hold; a larger one is ignored as a whole.
constexpr std::int64_t sidecarMaxBytes = 64 * 1024;
/// The sidecar's key whose value names the attachments, one path a line.
constexpr char16_t sidecarAttachmentsKey[] = u"attachments";

/// The sidecar of a report: dumpDirectory + "/" + dumpName + ".extra", joined as the report
/// file's path is. Never fails.
QString reportSidecarPath(const QString &dumpDirectory, const QString &dumpName);

/// Adds what the sidecar file at sidecarPath holds to form, after the form's own fields: each
/// key of its JSON object but sidecarAttachmentsKey becomes a text field with its value, and
/// each path that key lists (a relative one taken from dumpDirectory) becomes a file part
/// named the collector's attachment prefix and the file's name. A sidecar that is not there
/// adds nothing. One that is larger than sidecarMaxBytes, no JSON object of string values, or
/// has a key that is not printable ASCII without '"' or is a field the form has already adds
/// nothing, and say gets one line why. An attachment that is missing, no regular file, larger
/// than maxAttachmentBytes or of a part name the form has already is left out with a line.
void addSidecar(const CollectorForm &collector, const QString &sidecarPath,
                const QString &dumpDirectory, std::int64_t maxAttachmentBytes, ReportForm &form,
                const std::function<void(const std::string &)> &say);
