#pragma once

#include <string>
#include <string_view>

/// Returns bytes as a quoted JSON string. Valid UTF-8 is kept as it is; quotation marks,
/// backslashes, control characters and DEL are escaped, so the result is always one line; each
/// byte that is not part of a valid UTF-8 sequence becomes \ufffd. Never fails.
std::string jsonQuoted(std::string_view bytes);
