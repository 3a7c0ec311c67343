#include "DialogLanguage.h"
#include "ZCrashReporter.h"

#include <QApplication>
#include <QString>

#include <cstdio>

namespace {

// The host passes the arguments in the locale's encoding (the ANSI code page on Windows), so
// a dump directory below a folder with accented letters keeps its name. Absent ones are empty.
QString argumentAt(int argc, char *argv[], int position)
{
    return position < argc ? QString::fromLocal8Bit(argv[position]) : QString();
}

} // namespace

/// Exit code 1 with the usage line on standard error when fewer than six arguments remain
/// after Qt has taken its own options (--help among them); otherwise the event loop's value,
/// 0 once the dialog has been closed.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc < 7) {
        // The one clue a maker gets when their crash handler starts the program wrongly.
        std::fprintf(stderr,
                     "usage: %s PRODUCT VERSION OS LANGUAGE DUMP_DIRECTORY DUMP_NAME "
                     "[DESCRIPTION [UPLOAD_FLAG]]\n",
                     argc > 0 ? argv[0] : "crashreporter");
        return 1;
    }

    const QString productName = argumentAt(argc, argv, 1);
    const QString productVersion = argumentAt(argc, argv, 2);
    const QString operatingSystem = argumentAt(argc, argv, 3);
    const QString language = argumentAt(argc, argv, 4);
    const QString dumpDirectory = argumentAt(argc, argv, 5);
    const QString dumpName = argumentAt(argc, argv, 6);
    const QString description = argumentAt(argc, argv, 7);
    const bool uploadsAllowed = argumentAt(argc, argv, 8).toInt(nullptr, 10) != 0;

    const DialogLanguage dialogLanguage(language); // before the form looks its texts up
    ZCrashReporter dialog(productName, productVersion, operatingSystem, language, dumpDirectory,
                          dumpName, description, uploadsAllowed);
    dialog.show();
    return application.exec();
}
