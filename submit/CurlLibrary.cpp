// SPDX-License-Identifier: MIT
#include "CurlLibrary.h"

#include "Platform.h"

namespace {

template <typename Function> bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(platform::librarySymbol(library, name));
    return function != nullptr;
}

const CurlLibrary *load()
{
    // Never closed: libcurl keeps process-wide state once initialised.
    void *library = platform::loadLibrary(CRASHREPORTER_CURL_LIBRARY);
    if (!library)
        return nullptr;
    static CurlLibrary curl;
    CURLcode (*globalInit)(long flags) = nullptr;
    const bool complete = resolve(library, "curl_global_init", globalInit) &&
                          resolve(library, "curl_easy_init", curl.easyInit) &&
                          resolve(library, "curl_easy_cleanup", curl.easyCleanup) &&
                          resolve(library, "curl_easy_setopt", curl.easySetopt) &&
                          resolve(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                          resolve(library, "curl_easy_perform", curl.easyPerform) &&
                          resolve(library, "curl_easy_strerror", curl.easyStrerror) &&
                          resolve(library, "curl_slist_append", curl.slistAppend) &&
                          resolve(library, "curl_slist_free_all", curl.slistFreeAll) &&
                          resolve(library, "curl_url", curl.urlNew) &&
                          resolve(library, "curl_url_cleanup", curl.urlCleanup) &&
                          resolve(library, "curl_url_set", curl.urlSet) &&
                          resolve(library, "curl_url_get", curl.urlGet) &&
                          resolve(library, "curl_free", curl.free);
    if (!complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return nullptr;
    return &curl;
}

} // namespace

const CurlLibrary *curlLibrary()
{
    static const CurlLibrary *const loaded = load();
    return loaded;
}
