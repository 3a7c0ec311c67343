// SPDX-License-Identifier: MIT
// The real crash dialog from process start to its first paint: built and shown as the
// crashreporter program does, then the event loop ends at the first paint.
//   startup_real DUMP_DIRECTORY
// The dialog removes its report file when it goes, so DUMP_DIRECTORY should be a scratch one.
#include "FirstPaintQuit.h"
#include "ZCrashReporter.h"

#include <QApplication>
#include <QString>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 1;
    ZCrashReporter dialog(QStringLiteral("Orvane Studio"), QStringLiteral("4.2.1"),
                          QStringLiteral("Debian GNU/Linux 12"), QStringLiteral("en"),
                          QString::fromLocal8Bit(argv[1]), QStringLiteral("3f2a9c1e"),
                          QStringLiteral("The program stopped while I was exporting."), true);
    const FirstPaintQuit quitAtFirstPaint(&dialog);
    dialog.show();
    return application.exec();
}
