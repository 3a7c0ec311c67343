// SPDX-License-Identifier: MIT
// Dispatches the crash report form twice through one ReportDispatcher, as the upload action
// builds it, so a test can read the requests on the wire. Arguments: URL, report file path,
// checkpoint file path. Prints each DispatchResult (2 is Sent) and the reply, or the failure's
// kind and description when it was not sent, one per line; exits with 0 when both were sent.
#include "ReportDispatcher.h"
#include "Utf8Conversion.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL REPORT_FILE CHECKPOINT_FILE\n", argv[0]);
        return 2;
    }
    const FormMap text{{u"prod", u"Demo"},
                       {u"ver", u"1.0.0.101"},
                       {u"os", u"Windows 10"},
                       {u"comments_", u"user@example.com\nIt crashed on save \u00e9 \u65e5\u672c"}};
    const FormMap files{{u"upload_file_minidump", utf8ToUtf16(argv[2])}};
    ReportDispatcher dispatcher(utf8ToUtf16(argv[3]));
    bool sent = true;
    for (int run = 0; run < 2; ++run) {
        std::u16string reply;
        UploadFailure failure;
        const DispatchResult result =
            dispatcher.dispatch(utf8ToUtf16(argv[1]), text, files, &reply, &failure);
        const std::string said =
            result == DispatchResult::Sent
                ? utf16ToUtf8(reply)
                : std::string(failureKindName(failure.kind)) + ": " + describeFailure(failure);
        std::printf("%d %s\n", static_cast<int>(result), said.c_str());
        sent = sent && result == DispatchResult::Sent;
    }
    return sent ? 0 : 1;
}
