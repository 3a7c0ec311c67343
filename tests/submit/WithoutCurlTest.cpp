// SPDX-License-Identifier: MIT
// A machine without a loadable libcurl: every upload fails like an unreachable server, as
// no-http-client, and nothing crashes. No URL was split, so standard output gets no error
// number.
#include "TextHelpers.h"

#include <FormUpload.h>
#include <ReportDispatcher.h>
#include <TestFiles.h>

#include <gtest/gtest.h>

TEST(WithoutCurl, UploadFailsAsNoHttpClientAndPrintsNoErrorNumber)
{
    TemporaryDirectory dir;
    writeFile(dir.file("r.dmp"), "MDMP");
    const FormMap files{{u"upload_file_minidump", u16(dir.file("r.dmp"))}};
    std::u16string reply = u"untouched";
    int status = -1;
    UploadFailure failure;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(FormUpload::postForm(u"http://127.0.0.1:9/upload.php", {{u"prod", u"Demo"}}, files,
                                      &reply, &status, {}, &failure));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reply, u"untouched");
    EXPECT_EQ(failure.kind, FailureKind::NoHttpClient);
}

TEST(WithoutCurl, DispatchFailsAndCountsNothing)
{
    TemporaryDirectory dir;
    writeFile(dir.file("r.dmp"), "MDMP");
    ReportDispatcher dispatcher(u16(dir.file("checkpoint")));
    testing::internal::CaptureStdout();
    EXPECT_EQ(dispatcher.dispatch(u"http://127.0.0.1:9/upload.php", {{u"prod", u"Demo"}},
                                  {{u"upload_file_minidump", u16(dir.file("r.dmp"))}}, nullptr),
              DispatchResult::Failed);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dispatcher.tallyCount(), 0);
}
