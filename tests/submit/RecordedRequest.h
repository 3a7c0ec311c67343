// SPDX-License-Identifier: MIT
#pragma once

#include "FormUpload.h"
#include "ScriptedHttpServer.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

/// The head of a recorded request (up to the blank line) and its body.
struct RecordedRequest
{
    std::string head;
    std::string body;

    explicit RecordedRequest(const std::string &bytes)
    {
        const std::size_t blank = bytes.find("\r\n\r\n");
        head = bytes.substr(0, blank + 2);
        body = blank == std::string::npos ? "" : bytes.substr(blank + 4);
    }
    /// Every header line whose name is name (case-insensitive), whole.
    std::vector<std::string> lines(const std::string &name) const
    {
        std::vector<std::string> found;
        const std::regex line("(^|\r\n)(" + name + ":[^\r]*)", std::regex::icase);
        for (auto it = std::sregex_iterator(head.begin(), head.end(), line);
             it != std::sregex_iterator(); ++it)
            found.push_back((*it)[2]);
        return found;
    }
};

/// Posts the form to server's "/upload.php", which answers 200 "thanks", with the boundary that
/// srand(5) gives; boundary becomes that boundary. The one request the server recorded.
inline RecordedRequest postFormWithKnownBoundary(const ScriptedHttpServer &server,
                                                 const FormMap &text, const FormMap &files,
                                                 std::u16string &boundary)
{
    std::srand(5);
    boundary = FormUpload::newBoundary();
    std::srand(5);
    std::u16string reply;
    int status = -1;
    EXPECT_TRUE(FormUpload::postForm(u16(server.url("/upload.php")), text, files, &reply, &status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(reply, u"thanks");
    const std::vector<std::string> requests = server.requests();
    EXPECT_EQ(requests.size(), 1u);
    return RecordedRequest(requests.empty() ? std::string() : requests.front());
}
