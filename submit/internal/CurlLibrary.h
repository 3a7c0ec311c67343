// SPDX-License-Identifier: MIT
#pragma once

#include <curl/curl.h>

/// The libcurl functions the submission code calls, loaded from the shared library the first
/// time an upload needs them instead of when the program starts. The reporter shows its
/// dialog first and often never uploads, and libcurl brings some thirty libraries (TLS,
/// Kerberos, LDAP, SSH, ...) whose loading and relocation would otherwise slow every start.
struct CurlLibrary
{
    CURL *(*easyInit)();
    void (*easyCleanup)(CURL *handle);
    CURLcode (*easySetopt)(CURL *handle, CURLoption option, ...);
    CURLcode (*easyGetinfo)(CURL *handle, CURLINFO info, ...);
    CURLcode (*easyPerform)(CURL *handle);
    const char *(*easyStrerror)(CURLcode code);
    curl_slist *(*slistAppend)(curl_slist *list, const char *line);
    void (*slistFreeAll)(curl_slist *list);
    CURLU *(*urlNew)();
    void (*urlCleanup)(CURLU *url);
    CURLUcode (*urlSet)(CURLU *url, CURLUPart part, const char *content, unsigned int flags);
    CURLUcode (*urlGet)(const CURLU *url, CURLUPart part, char **content, unsigned int flags);
    void (*free)(void *pointer);
};

/// libcurl, loaded and set up (curl_global_init) once per process, on the first call; the
/// loading is thread-safe and the library stays loaded until exit. nullptr when the library
/// cannot be loaded, lacks one of the functions or fails to initialise; later calls then
/// give nullptr again without retrying.
const CurlLibrary *curlLibrary();
