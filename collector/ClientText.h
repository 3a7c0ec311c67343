// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

/// Bytes a client sent, as UTF-8 text: well-formed sequences stay as they are and each
/// ill-formed one (a maximal subpart, as Unicode recommends) becomes one U+FFFD, by the same
/// rule the submission library decodes with. Zero bytes are kept. Never fails.
std::string utf8Text(std::string_view bytes);

/// Bytes a client sent, as one quoted JSON string of printable ASCII for a log line: the text
/// of utf8Text() with quotes, backslashes, control characters, DEL and every character beyond
/// ASCII escaped, so that nothing a client sends can drive a terminal or start a line of its
/// own. Never fails.
std::string logQuoted(std::string_view bytes);
