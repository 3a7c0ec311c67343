// SPDX-License-Identifier: MIT
// The wait at Upload: the time from the press until the reply, for each dump in a folder, sent
// through ReportDispatcher::dispatch to a receiver on 127.0.0.1 that reads the request at a
// fixed rate, as an uplink of that speed would take it. Built twice, with and without the
// gzip upload; scripts/bench-wait.sh runs both and puts them side by side.
//   wait_benchmark DUMP_FOLDER RATE_MBIT...
// Prints one line per dump and rate: dump file name, rate in Mbit/s, seconds until the reply,
// bytes the receiver read (head and body).
#include "RateLimitedReceiver.h"
#include "Submission.h"
#include "Utf8Conversion.h"
#include "WaitRuns.h"

#include <chrono>
#include <cstdio>

using Clock = std::chrono::steady_clock;

int main(int argc, char *argv[])
{
    const FormMap textFields = {
        {u"prod", u"Orvane Studio"},
        {u"ver", u"4.2.1"},
        {u"os", u"Debian GNU/Linux 12"},
        {u"comments_", u"someone@example.com\nThe program stopped while I was exporting."},
    };
    for (const WaitRun &run : waitRuns(argc, argv)) {
        RateLimitedReceiver receiver(run.mbit * 1e6 / 8);
        const FormMap fileFields = {{u"upload_file_minidump", utf8ToUtf16(run.dump.string())}};
        ReportDispatcher dispatcher(u"");
        std::u16string reply;
        UploadFailure failure;
        const Clock::time_point pressed = Clock::now();
        const DispatchResult result = dispatcher.dispatch(utf8ToUtf16(receiver.url()), textFields,
                                                          fileFields, &reply, &failure);
        const double seconds = std::chrono::duration<double>(Clock::now() - pressed).count();
        if (result != DispatchResult::Sent) {
            std::fprintf(stderr, "wait_benchmark: %s at %g Mbit/s: %s\n",
                         run.dump.filename().c_str(), run.mbit, describeFailure(failure).c_str());
            return 1;
        }
        std::printf("%s %g %.3f %zu\n", run.dump.filename().c_str(), run.mbit, seconds,
                    receiver.bytesRead());
        std::fflush(stdout);
    }
    return 0;
}
