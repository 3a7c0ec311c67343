// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>

/// The fields of one form: field name to value for text fields, field name to file path for
/// file fields. Keys are unique and iterate in ascending order; std::u16string compares code
/// unit by code unit as unsigned 16-bit numbers, which is the order the parts go on the wire.
using FormMap = std::map<std::u16string, std::u16string>;
