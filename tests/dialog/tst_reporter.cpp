// SPDX-License-Identifier: MIT
// ZCrashReporter as the program uses it: filled from the command-line values, enabled by the
// upload flag, closed by Close, Escape or the window system, and deleting the report file
// when it is destroyed.
#include "BuildSettings.h"
#include "MessageBoxCloser.h"
#include "QtTestFiles.h"
#include "ReportPath.h"
#include "ReporterArguments.h"
#include "TestFiles.h"
#include "UploadAttempt.h"
#include "WidgetLookup.h"
#include "ZCrashReporter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// The other arguments keep their defaults, so rows that vary the flag differ in nothing else.
ReporterArguments withUploads(bool allowed)
{
    ReporterArguments arguments;
    arguments.uploadsAllowed = allowed;
    return arguments;
}

} // namespace

class ReporterTest : public QObject
{
    Q_OBJECT

private slots:
    void fillsTheForm()
    {
        const auto reporter = makeReporter({});
        QCOMPARE(child<QLabel>(reporter.get(), "program")->text(), QStringLiteral("Orvane Studio"));
        QCOMPARE(reporter->windowTitle(), QString::fromUtf8(CRASHREPORTER_WINDOW_TITLE));
    }

    // Nothing it would stay in front of or be hidden with: a window of its own on the screen.
    void showsAsAWindowOfItsOwn()
    {
        const auto reporter = makeReporter({});
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        // A widget has no window handle until its platform window exists, so the dialog is shown
        // first and the pointer checked before it is used.
        QWindow *window = reporter->windowHandle();
        QVERIFY(window);
        QVERIFY(window->isTopLevel());
        QCOMPARE(window->transientParent(), nullptr);
        QVERIFY(QGuiApplication::topLevelWindows().contains(window));
    }

    // Decoded only once the window is drawn, which takes the decoding out of the start-up;
    // under X the window manager then reads it from the window's _NET_WM_ICON.
    void windowIconComesAfterTheFirstPaint()
    {
        const QImage image(QStringLiteral(":/window-icon.png"));
        QCOMPARE(image.size(), QSize(128, 128));
        QVERIFY(image.hasAlphaChannel());
        const auto reporter = makeReporter({});
        QVERIFY(reporter->windowIcon().isNull());
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        QTRY_VERIFY(!reporter->windowHandle()->icon().isNull());
        QCOMPARE(reporter->windowIcon().availableSizes(), QList<QSize>{QSize(128, 128)});
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        // xprop draws each image of the property under its size; the property reaches the
        // server once Qt's connection is flushed, from the event loop.
        const auto property = [&reporter] {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"),
                        {QStringLiteral("-id"), QString::number(reporter->winId()),
                         QStringLiteral("_NET_WM_ICON")});
            xprop.waitForFinished(10000);
            return xprop.readAllStandardOutput();
        };
        QTRY_VERIFY(property().startsWith("_NET_WM_ICON(CARDINAL) = \tIcon (128 x 128):\n"));
    }

    // Also run with a large font DPI, where the introduction wraps to many more lines.
    void startSizeFitsTheIntroduction()
    {
        const auto reporter = makeReporter({});
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        const QLabel *introduction = child<QLabel>(reporter.get(), "label");
        // The height the wrapped text needs at the width the label really got. It is asked only
        // after the window is exposed, when the layout has given the label its final size.
        const int textHeight = introduction->heightForWidth(introduction->width());
        const int available = reporter->screen()->availableGeometry().height();
        QVERIFY(reporter->width() >= 487); // the form's own width
        QVERIFY(reporter->height() <= available);
        // Three outcomes are told apart. A label shorter than its text is accepted only if the
        // dialog already uses the full available height; a dialog taller than 364 must give the
        // label exactly the text's height; at 364 or less with the text fitting, spare room in the
        // label is fine and nothing more is checked.
        if (introduction->height() < textHeight) {
            // Cut only where the screen is too small for the text, and then by as little as
            // the screen allows.
            QCOMPARE(reporter->height(), available);
        } else if (reporter->height() > 364) {
            // Taller than the form's own height only for the text's sake: no blank band.
            QCOMPARE(introduction->height(), textHeight);
        }
    }

    void enabledStatesFollowTheUploadFlag_data()
    {
        QTest::addColumn<bool>("uploadsAllowed");
        QTest::newRow("uploads off") << false;
        QTest::newRow("uploads on") << true;
    }
    void enabledStatesFollowTheUploadFlag()
    {
        QFETCH(bool, uploadsAllowed);
        const auto reporter = makeReporter(withUploads(uploadsAllowed));
        // isEnabled also reports a disabled parent, so these checks cover what the user can really
        // operate. The upload flag decides the first three widgets; the description and Close stay
        // usable with either value.
        QCOMPARE(child<QWidget>(reporter.get(), "uploadButton")->isEnabled(), uploadsAllowed);
        QCOMPARE(child<QWidget>(reporter.get(), "lineEdit")->isEnabled(), uploadsAllowed);
        QCOMPARE(child<QWidget>(reporter.get(), "lineEditEmail")->isEnabled(), uploadsAllowed);
        QVERIFY(child<QWidget>(reporter.get(), "descriptionTextEdit")->isEnabled());
        QVERIFY(child<QWidget>(reporter.get(), "pushButtonClose")->isEnabled());
    }

    // The first key typed must not be lost on the read-only report path.
    void focusStartsWhereTheFirstKeyIsWanted_data()
    {
        QTest::addColumn<bool>("uploadsAllowed");
        QTest::addColumn<QString>("focused");
        // Qt Test stores a string literal as a QString, which is why the column has to be declared
        // as QString and not as a character pointer.
        QTest::newRow("uploads on") << true << "lineEditEmail";
        QTest::newRow("uploads off") << false << "pushButtonClose";
    }
    void focusStartsWhereTheFirstKeyIsWanted()
    {
        QFETCH(bool, uploadsAllowed);
        QFETCH(QString, focused);
        const auto reporter = makeReporter(withUploads(uploadsAllowed));
        reporter->show();
        // Exposure is not enough here: the application has a focus widget only once the window is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(reporter.get()));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        if (uploadsAllowed) {
            // The keys go to whichever widget has the focus instead of to the e-mail field by
            // name, so the text arrives in the field only if the focus really started there.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("jean@exemple.fr"));
            QCOMPARE(child<QLineEdit>(reporter.get(), "lineEditEmail")->text(),
                     QStringLiteral("jean@exemple.fr"));
        }
    }

    // The form's red where it reads as well as on the light grey it was chosen for; the
    // palette's own text colour in a high-contrast theme and where the red would fade.
    void hintReadableOnTheWindowColour_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("hint");
        const QColor red(255, 0, 0);
        // clang-format off
        QTest::newRow("light grey")          << QColor(0xef, 0xef, 0xef) << QColor(Qt::black)  << red;
        QTest::newRow("dark grey")           << QColor(0x35, 0x35, 0x35) << QColor(Qt::white)  << red;
        QTest::newRow("high contrast black") << QColor(Qt::black)        << QColor(Qt::yellow) << QColor(Qt::yellow);
        QTest::newRow("high contrast white") << QColor(Qt::white)        << QColor(Qt::black)  << QColor(Qt::black);
        QTest::newRow("mid grey, red fades") << QColor(0x80, 0x80, 0x80) << QColor(Qt::black)  << QColor(Qt::black);
        QTest::newRow("pink, red fades")     << QColor(0xff, 0x80, 0x80) << QColor(Qt::black)  << QColor(Qt::black);
        // 2.6:1 by the formula; 4.1:1 if its flare terms were left out.
        QTest::newRow("grey 40, red fades")  << QColor(0x40, 0x40, 0x40) << QColor(Qt::white)  << QColor(Qt::white);
        // clang-format on
    }
    void hintReadableOnTheWindowColour()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(QColor, hint);
        const QPalette before = QApplication::palette();
        QPalette theme = before;
        theme.setColor(QPalette::Window, window);
        theme.setColor(QPalette::WindowText, text);
        QApplication::setPalette(theme);
        QList<QColor> shown;
        {
            const auto reporter = makeReporter({});
            const QLabel *note = child<QLabel>(reporter.get(), "label_5");
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                shown << note->palette().color(group, QPalette::WindowText);
        }
        QApplication::setPalette(before);
        QCOMPARE(shown, (QList<QColor>{hint, hint}));
    }

    void reportPath_data()
    {
        // path is what reportFilePath returns, shown is what the read-only field displays. They
        // differ as soon as the directory or the name is empty: the function still joins the
        // parts, while the field stays blank.
        QTest::addColumn<QString>("dumpDirectory");
        QTest::addColumn<QString>("dumpName");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("slashes")              << "C:/reports"               << "abc" << "C:/reports/abc.dmp"               << "C:/reports/abc.dmp";
        // The join adds a slash whatever the directory ends in and cleans nothing up: a directory
        // ending in a backslash gives "\/abc.dmp", and "/tmp/" gives "/tmp//abc.dmp".
        QTest::newRow("backslash at the end") << "C:\\Users\\me\\reports\\" << "abc" << "C:\\Users\\me\\reports\\/abc.dmp" << "C:\\Users\\me\\reports\\/abc.dmp";
        QTest::newRow("slash at the end")     << "/tmp/"                    << "abc" << "/tmp//abc.dmp"                    << "/tmp//abc.dmp";
        QTest::newRow("empty directory")      << ""                         << "abc" << "/abc.dmp"                         << "";
        QTest::newRow("empty name")           << "C:/reports"               << ""    << "C:/reports/.dmp"                  << "";
        QTest::newRow("both empty")           << ""                         << ""    << "/.dmp"                            << "";
        // clang-format on
    }
    void reportPath()
    {
        QFETCH(QString, dumpDirectory);
        QFETCH(QString, dumpName);
        QFETCH(QString, path);
        QFETCH(QString, shown);
        // The function is checked by itself first, so a wrong join is reported apart from a wrong
        // display.
        QCOMPARE(reportFilePath(dumpDirectory, dumpName), path);

        ReporterArguments arguments;
        arguments.dumpDirectory = dumpDirectory;
        arguments.dumpName = dumpName;
        const auto reporter = makeReporter(arguments);
        const auto *lineEdit = child<QLineEdit>(reporter.get(), "lineEdit");
        QCOMPARE(lineEdit->text(), shown);
        QVERIFY(lineEdit->isReadOnly());
    }

    void description_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("plainText");
        QTest::addColumn<bool>("firstWordBold");
        // clang-format off
        QTest::newRow("empty")                   << ""                                      << ""                                      << false;
        // Read as HTML, this text would lose its line breaks, so it must come back character for
        // character, the "<3" included.
        QTest::newRow("plain, with line breaks") << "it crashed\nwhen saving\n\n<3 the app" << "it crashed\nwhen saving\n\n<3 the app" << false;
        QTest::newRow("rich text")               << "<b>Saving</b> a <i>large</i> file"     << "Saving a large file"                   << true;
        // clang-format on
    }
    void description()
    {
        QFETCH(QString, description);
        QFETCH(QString, plainText);
        QFETCH(bool, firstWordBold);
        ReporterArguments arguments;
        arguments.description = description;
        const auto reporter = makeReporter(arguments);
        QTextDocument *document =
            child<QTextEdit>(reporter.get(), "descriptionTextEdit")->document();
        QCOMPARE(document->toPlainText(), plainText);
        QTextCursor cursor(document);
        // A cursor reports the format of the character before it, so it has to step over the first
        // one to read that character's weight. In the empty document it cannot move and the format
        // is not bold.
        cursor.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(cursor.charFormat().fontWeight() == QFont::Bold, firstWordBold);
        // The form's own document, written in an 8.25 pt font, is gone in every case.
        QVERIFY(document->firstBlock().charFormat().fontPointSize() != 8.25);
    }

    void closingRejectsAndEndsTheEventLoop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << "button";
        QTest::newRow("Escape on the dialog") << "escape";
        QTest::newRow("Escape in the e-mail field") << "escape in email";
        QTest::newRow("Return on the focused Close button") << "return on close";
        QTest::newRow("close request from the window system") << "window system";
    }
    void closingRejectsAndEndsTheEventLoop()
    {
        QFETCH(QString, how);
        const auto reporter = makeReporter({});
        ZCrashReporter *dialog = reporter.get();
        // The keys are the strings of the "how" column. A row without an entry here makes at()
        // throw below instead of passing with nothing done.
        const std::map<QString, std::function<void()>> closers{
            {"button",
             [dialog] {
                 QTest::mouseClick(child<QPushButton>(dialog, "pushButtonClose"), Qt::LeftButton);
             }},
            {"escape", [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); }},
            {"escape in email",
             [dialog] {
                 QTest::keyClick(child<QWidget>(dialog, "lineEditEmail"), Qt::Key_Escape);
             }},
            {"return on close",
             [dialog] {
                 auto *close = child<QPushButton>(dialog, "pushButtonClose");
                 close->setFocus();
                 QTest::keyClick(close, Qt::Key_Return);
             }},
            // What the window manager's close control leads to: the platform window's close
            // request, delivered as the window system's close event.
            {"window system", [dialog] { dialog->windowHandle()->close(); }},
        };
        // A fresh dialog's result already equals Rejected, so a value that is neither Rejected nor
        // Accepted is planted to prove that closing sets it.
        dialog->setResult(42);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        // Without the watchdog a dialog that fails to close would leave exec() running forever.
        // After ten seconds the loop is ended with 99, and the flag lets the first check below
        // name the cause.
        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(99);
        });
        watchdog.start(10000);
        // Upload would fail on the missing report and say so in a box.
        const MessageBoxCloser closer;
        // Upload must not be pressed by accident, for instance by a Return meant for Close.
        QSignalSpy uploads(child<QPushButton>(dialog, "uploadButton"), &QPushButton::clicked);
        // The closer is queued, not called, so that it runs inside exec(). Closed earlier, the
        // dialog could not end a loop that had not yet started.
        QTimer::singleShot(0, dialog, closers.at(how));
        const int exitCode = QApplication::exec();

        QVERIFY2(!timedOut, "the dialog did not end the event loop");
        QCOMPARE(exitCode, 0);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(uploads.count(), 0);
        QCOMPARE(closer.boxesSeen(), 0);
    }

    void enterInTheEmailFieldPressesUpload_data()
    {
        QTest::addColumn<bool>("uploadsAllowed");
        QTest::addColumn<int>("clicks");
        QTest::newRow("uploads on") << true << 1;
        QTest::newRow("uploads off") << false << 0;
    }
    void enterInTheEmailFieldPressesUpload()
    {
        QFETCH(bool, uploadsAllowed);
        QFETCH(int, clicks);
        const auto reporter = makeReporter(withUploads(uploadsAllowed));
        reporter->show();
        QVERIFY(QTest::qWaitForWindowExposed(reporter.get()));
        QSignalSpy clicked(child<QPushButton>(reporter.get(), "uploadButton"),
                           &QPushButton::clicked);
        // The dump does not exist, so the upload fails before any connection is made and
        // ends in the warning box, which the closer answers.
        const MessageBoxCloser closer;
        QWidget *email = child<QWidget>(reporter.get(), "lineEditEmail");
        QVERIFY(pressUploadAndWait(reporter.get(),
                                   [email] { QTest::keyClick(email, Qt::Key_Return); }));
        QCOMPARE(clicked.count(), clicks);
        QCOMPARE(closer.boxesSeen(), clicks);
        // With uploads refused the focus waits on Close, which the key reaches instead.
        QCOMPARE(reporter->isVisible(), uploadsAllowed);
    }

    void reportFileRemovedOnDestruction_data()
    {
        QTest::addColumn<QString>("dumpDirectory"); // relative to a fresh working directory
        QTest::addColumn<QString>("dumpName");
        QTest::addColumn<bool>("uploadsAllowed");
        QTest::addColumn<bool>("closeFirst");
        // The file expected to vanish, relative to the working directory. Empty means that no such
        // file is created, and then only the neighbours are checked.
        QTest::addColumn<QString>("removed");
        // clang-format off
        QTest::newRow("closed without an upload")                 << "reports" << "abc"  << true  << true  << "reports/abc.dmp";
        QTest::newRow("uploads disabled")                         << "reports" << "abc"  << false << true  << "reports/abc.dmp";
        QTest::newRow("never shown")                              << "reports" << "abc"  << true  << false << "reports/abc.dmp";
        // With no directory the file is looked for in the working directory, as "abc.dmp", unlike
        // the "/abc.dmp" that reportPath() expects from reportFilePath for the same values.
        QTest::newRow("empty directory is the working directory") << ""        << "abc"  << true  << true  << "abc.dmp";
        QTest::newRow("empty name removes .dmp")                  << "reports" << ""     << true  << true  << "reports/.dmp";
        QTest::newRow("missing file")                             << "reports" << "gone" << true  << true  << "";
        // clang-format on
    }
    void reportFileRemovedOnDestruction()
    {
        QFETCH(QString, dumpDirectory);
        QFETCH(QString, dumpName);
        QFETCH(bool, uploadsAllowed);
        QFETCH(bool, closeFirst);
        QFETCH(QString, removed);

        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        // Declared after the temporary folder and therefore destroyed before it, so the folder is
        // no longer in use as the working directory when it is deleted.
        const WorkingDirectory inside(temporary.path().toStdString());
        QVERIFY(QDir().mkdir(QStringLiteral("reports")));
        // Neighbours that share most of the name must survive.
        const QStringList kept{"abc.dmp.bak", "reports/abc", "reports/abc.dmp.1", "reports/x.dmp"};
        for (const QString &path : kept)
            touch(path);
        if (!removed.isEmpty())
            touch(removed);

        ReporterArguments arguments;
        arguments.dumpDirectory = dumpDirectory;
        arguments.dumpName = dumpName;
        arguments.uploadsAllowed = uploadsAllowed;
        auto reporter = makeReporter(arguments);
        // In the "never shown" row the dialog goes straight from construction to destruction, and
        // the file must be removed all the same.
        if (closeFirst) {
            reporter->show();
            child<QPushButton>(reporter.get(), "pushButtonClose")->click();
            QVERIFY(!reporter->isVisible());
        }
        if (!removed.isEmpty())
            QVERIFY2(QFile::exists(removed), "closing alone must not remove the report file");
        // Destroys the dialog here, between the check that the file is still there and the check
        // that it is gone.
        reporter.reset();

        if (!removed.isEmpty())
            QVERIFY(!QFile::exists(removed));
        for (const QString &path : kept)
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    void relativeDirectoryIsTakenFromTheWorkingDirectory()
    {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        QVERIFY(QDir(temporary.path()).mkpath(QStringLiteral("a/b")));
        touch(temporary.filePath(QStringLiteral("a/b/abc.dmp")));
        // From inside "a" the directory "b" means a/b. The file is created and checked by its
        // absolute path, so those steps do not depend on the working directory under test.
        const WorkingDirectory inside(temporary.filePath(QStringLiteral("a")).toStdString());
        ReporterArguments arguments;
        arguments.dumpDirectory = QStringLiteral("b");
        // Built and destroyed on the spot. Only the directory is set, so the "abc" in the file's
        // name has to match the default dump name.
        makeReporter(arguments).reset();
        QVERIFY(!QFile::exists(temporary.filePath(QStringLiteral("a/b/abc.dmp"))));
    }
};

// Supplies main() with the QApplication that widgets need. The include after it is required
// because a class with Q_OBJECT is defined in this source file itself.
QTEST_MAIN(ReporterTest)
#include "tst_reporter.moc"
