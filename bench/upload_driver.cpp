// SPDX-License-Identifier: MIT
// Sends one crash report the way the dialog's Upload does: the product identity and the
// user's comments as text fields, the minidump as the file field, through the dispatcher.
//   upload_driver URL DUMP_FILE CHECKPOINT_FILE
// Exits 0 when the result is Sent, 1 for any other result, 2 for wrong arguments.
#include "Submission.h"
#include "Utf8Conversion.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL DUMP_FILE CHECKPOINT_FILE\n", argv[0]);
        return 2;
    }
    const FormMap textFields = {
        {u"prod", u"Orvane Studio"},
        {u"ver", u"4.2.1"},
        {u"os", u"Debian GNU/Linux 12"},
        {u"comments_", u"someone@example.com\nThe program stopped while I was exporting."},
    };
    const FormMap fileFields = {{u"upload_file_minidump", utf8ToUtf16(argv[2])}};

    ReportDispatcher dispatcher(utf8ToUtf16(argv[3]));
    std::u16string reply;
    UploadFailure failure;
    const DispatchResult result =
        dispatcher.dispatch(utf8ToUtf16(argv[1]), textFields, fileFields, &reply, &failure);
    if (result != DispatchResult::Sent) {
        std::fprintf(stderr, "upload_driver: dispatch result %d (%s): %s\n",
                     static_cast<int>(result), failureKindName(failure.kind),
                     describeFailure(failure).c_str());
        return 1;
    }
    return 0;
}
