// SPDX-License-Identifier: MIT
#include "AutoSendConsent.h"

#include "Platform.h"
#include "StorePlatform.h"

AutoSendConsent::AutoSendConsent(const std::string &pendingFolder)
{
    // Beside the store, not in it: the store's folder holds reports only.
    folder_ = storePlatform::parentFolder(pendingFolder);
    path_ = folder_ + storePlatform::separator + "auto-send-consent";
}

bool AutoSendConsent::given() const
{
    std::uint64_t size = 0;
    return storePlatform::regularFileSize(path_, size);
}

bool AutoSendConsent::give(std::string &why) const
{
    const std::string temporary = path_ + ".tmp-" + std::to_string(platform::processId());
    std::string ignored;
    static_cast<void>(storePlatform::removeFile(temporary, ignored));
    if (!storePlatform::makeFolders(folder_, why) ||
        !storePlatform::writeNewFile(temporary, "send pending reports without asking\n", why))
        return false;
    if (!storePlatform::renameFile(temporary, path_, why)) {
        static_cast<void>(storePlatform::removeFile(temporary, ignored));
        return false;
    }
    storePlatform::flushFolder(folder_);
    return true;
}

bool AutoSendConsent::forget(std::string &why) const
{
    const bool gone = storePlatform::removeFile(path_, why);
    storePlatform::flushFolder(folder_);
    return gone;
}
