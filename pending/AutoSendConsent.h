// SPDX-License-Identifier: MIT
#pragma once

#include <string>

/// The user's choice that pending reports go without asking (CRASHREPORTER_OFFER_AUTO_SEND):
/// the file "auto-send-consent" beside the pending store's folder, one per user and program.
/// Without the file nothing is sent unasked.
class AutoSendConsent
{
public:
    /// The choice that belongs with the pending store in pendingFolder.
    explicit AutoSendConsent(const std::string &pendingFolder);

    const std::string &path() const { return path_; }
    bool given() const;
    /// Notes the choice, written whole under a temporary name and then renamed, so that a kill
    /// leaves it given or not, never half. False, with the reason in why, when it cannot be.
    [[nodiscard]] bool give(std::string &why) const;
    /// Removes the choice; true when it is gone afterwards (also when it was never given).
    [[nodiscard]] bool forget(std::string &why) const;

private:
    std::string folder_;
    std::string path_;
};
