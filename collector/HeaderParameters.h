// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// A header value of the form  type *( ";" name "=" value ), as Content-Type and
/// Content-Disposition are written.
struct HeaderParameters
{
    std::string type;                                            ///< lowercase
    std::vector<std::pair<std::string, std::string>> parameters; ///< names lowercase

    /// The value of the parameter named name (lowercase), or nullptr when it is absent.
    const std::string *find(std::string_view name) const;
};

/// Parses a header value. Each parameter value is a token or a quoted string. A quoted string
/// runs to the first quote that is followed by the end or by "; name=" (blanks aside), and
/// backslashes in it are kept: clients send Windows paths and quotes inside file names that
/// way. Returns nullopt when the value is not of that form or names a parameter
/// twice.
[[nodiscard]] std::optional<HeaderParameters> parseHeaderParameters(std::string_view value);

/// text without the spaces and tabs at its ends.
std::string_view trimmedBlanks(std::string_view text);

/// True when boundary is one that RFC 2046 allows: 1 to 70 of its characters, not ending in
/// a space.
bool isValidBoundary(std::string_view boundary);
