// SPDX-License-Identifier: MIT
#include "LocalNetwork.h"

#include <cstdlib>
#include <initializer_list>

namespace {

void setVariable(const char *name, const char *value)
{
#ifdef _WIN32
    _putenv_s(name, value ? value : ""); // an empty value removes the variable
#else
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
#endif
}

} // namespace

void bypassProxies()
{
    for (const char *name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        setVariable(name, nullptr);
    setVariable("no_proxy", "127.0.0.1,localhost,::1");
    setVariable("NO_PROXY", "127.0.0.1,localhost,::1");
}

void useProxy(const std::string &url)
{
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
        setVariable(name, url.c_str());
    for (const char *name : {"no_proxy", "NO_PROXY"})
        setVariable(name, nullptr);
}
