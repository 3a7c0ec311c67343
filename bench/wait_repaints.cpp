// SPDX-License-Identifier: MIT
// The window during the wait at Upload, with CRASHREPORTER_UPLOAD_PROGRESS on: for each dump
// in a folder and each rate, the real dialog sends the dump to a receiver on 127.0.0.1 that
// reads at that rate, and the program counts how often the dialog's widgets were painted
// between the press of Upload and the reply box.
//   wait_repaints DUMP_FOLDER RATE_MBIT...
// Prints one line per dump and rate: dump file name, rate in Mbit/s, seconds until the box,
// paints, paints per second.
#include "RateLimitedReceiver.h"
#include "WaitRuns.h"
#include "ZCrashReporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace {

// Counts the paint events of every widget of one window.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *window) : window_(window) { qApp->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && widget && widget->window() == window_)
            ++paints;
        return false;
    }

private:
    QWidget *window_;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    for (const WaitRun &run : waitRuns(argc, argv)) {
        RateLimitedReceiver receiver(run.mbit * 1e6 / 8);
        UploadTarget target = UploadTarget::builtIn();
        target.reportUrl = QString::fromStdString(receiver.url()).toStdU16String();
        target.checkpointPath.clear();
        // The dialog deletes its report when it goes: it gets a copy of the dump.
        const std::filesystem::path copy =
            std::filesystem::temp_directory_path() / "wait_repaints_report.dmp";
        std::filesystem::copy_file(run.dump, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        ZCrashReporter dialog(QStringLiteral("Orvane Studio"), QStringLiteral("4.2.1"),
                              QStringLiteral("Debian GNU/Linux 12"), QStringLiteral("en"),
                              QString::fromStdString(copy.parent_path().string()),
                              QStringLiteral("wait_repaints_report"), QString(), true, target);
        dialog.show();
        QApplication::processEvents();
        const PaintCounter counter(&dialog);
        QElapsedTimer clock;
        double seconds = 0;
        // Waited for in an event loop: processEvents with a time limit returns at once when
        // nothing is queued, and a loop around it would spin a core beside the upload it times.
        QEventLoop waiting;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seconds = clock.elapsed() / 1000.0;
            poll.stop();
            box->accept();
            waiting.quit();
        });
        poll.start(5);
        clock.start();
        dialog.findChild<QPushButton *>(QStringLiteral("uploadButton"))->click();
        if (poll.isActive())
            waiting.exec();
        const int paints = counter.paints;
        std::printf("%s %g %.3f %d %.1f\n", run.dump.filename().c_str(), run.mbit, seconds, paints,
                    seconds > 0 ? paints / seconds : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
