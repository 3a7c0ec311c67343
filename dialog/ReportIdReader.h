// SPDX-License-Identifier: MIT
#pragma once

#include "CollectorForm.h"

#include <QString>

#include <string>

/// The id the collector gave the stored report, read from its 200 reply as its row says;
/// empty when the row names none or the reply holds none.
QString reportIdInReply(const CollectorForm &collector, const std::u16string &reply);
