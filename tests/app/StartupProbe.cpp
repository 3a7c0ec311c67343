// SPDX-License-Identifier: MIT
// Preloaded into the real crashreporter by the start-up tests. From inside the running event
// loop it writes the crash dialog's state as one JSON line on standard error and then closes
// the dialog with its Close button; with CRASHREPORTER_PROBE_CLOSE=upload it first presses
// Upload and answers the message box it brings (the other ways to close are the dialog's
// own, tested in process). The program itself is unchanged and reads nothing for it.
// The lines go to the file CRASHREPORTER_PROBE_REPORT names, when set: a test that starts the
// program through the launcher keeps the program's standard error as the host's.
#include "UploadAttempt.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace {

void report(const QJsonObject &line)
{
    const QByteArray file = qgetenv("CRASHREPORTER_PROBE_REPORT");
    FILE *out = file.isEmpty() ? stderr : std::fopen(file.constData(), "a");
    if (!out)
        return;
    std::fprintf(out, "crashreporter-probe: %s\n",
                 QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(out);
    if (out != stderr)
        std::fclose(out);
}

// What the process was started with besides its arguments: where the descriptors it holds
// lead, whether it leads its own session, and which signals it blocks (hex, as the kernel
// shows them).
QJsonObject processState()
{
    QJsonObject descriptors; // number: target
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System))
        descriptors.insert(fd, QFile::symLinkTarget(fds.filePath(fd)));
    QString blocked;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigBlk:"))
                blocked = QString::fromLatin1(line.mid(7).trimmed());
        }
    }
    return QJsonObject{{"workingDirectory", QDir::currentPath()},
                       {"sessionLeader", ::getsid(0) == ::getpid()},
                       {"blockedSignals", blocked},
                       {"descriptors", descriptors}};
}

QWidget *findReporter()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "ZCrashReporter") == 0)
            return widget;
    }
    return nullptr;
}

QJsonObject stateOf(QWidget *dialog)
{
    const auto text = [dialog](const char *name) -> QJsonValue {
        if (auto *label = dialog->findChild<QLabel *>(QLatin1String(name)))
            return label->text();
        if (auto *lineEdit = dialog->findChild<QLineEdit *>(QLatin1String(name)))
            return lineEdit->text();
        if (auto *textEdit = dialog->findChild<QTextEdit *>(QLatin1String(name)))
            return textEdit->toPlainText();
        return QJsonValue::Null;
    };
    // The form's fixed texts, as the language chosen at start shows them.
    QJsonObject texts;
    for (const char *name : {"label", "label_2", "label_4", "label_5", "label_3"}) {
        if (auto *label = dialog->findChild<QLabel *>(QLatin1String(name)))
            texts.insert(QLatin1String(name), label->text());
    }
    for (const char *name : {"uploadButton", "pushButtonClose", "detailsButton"}) {
        if (auto *button = dialog->findChild<QPushButton *>(QLatin1String(name)))
            texts.insert(QLatin1String(name), button->text());
    }
    // A link's text is its markup; its name is what the user reads.
    if (auto *link = dialog->findChild<QLabel *>(QStringLiteral("privacyLink")))
        texts.insert(QStringLiteral("privacyLink"), link->accessibleName());
    QJsonObject enabled;
    for (const char *name :
         {"uploadButton", "lineEdit", "lineEditEmail", "descriptionTextEdit", "pushButtonClose"}) {
        if (auto *widget = dialog->findChild<QWidget *>(QLatin1String(name)))
            enabled.insert(QLatin1String(name), widget->isEnabled());
    }
    return QJsonObject{
        {"dialog", true},
        {"visible", dialog->isVisible()},
        {"title", dialog->windowTitle()},
        {"iconNull", dialog->windowIcon().isNull()},
        {"program", text("program")},
        {"lineEdit", text("lineEdit")},
        {"description", text("descriptionTextEdit")},
        {"enabled", enabled},
        {"texts", texts},
        {"arguments", QJsonArray::fromStringList(QCoreApplication::arguments())},
        {"process", processState()},
    };
}

// Presses Upload and waits for the attempt's end; the box it brings is answered from the
// box's own event loop.
void upload(QWidget *dialog)
{
    auto *answer = new QTimer(dialog);
    QObject::connect(answer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            report(QJsonObject{{"box", box->text()}, {"boxTitle", box->windowTitle()}});
            box->defaultButton()->click();
        }
    });
    answer->start(20);
    // The test then misses the box; this says why.
    if (!clickUploadAndWait(dialog))
        std::fprintf(stderr, "startup probe: the upload attempt did not end\n");
    answer->stop();
}

void closeReporter(QWidget *dialog)
{
    const QByteArray how = qgetenv("CRASHREPORTER_PROBE_CLOSE");
    if (how == "upload")
        upload(dialog);
    if (auto *button = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonClose")))
        button->click();
}

void reportAndClose(QWidget *dialog)
{
    report(stateOf(dialog));
    closeReporter(dialog);
}

// The dialog takes its window icon once it is first drawn, so the state is read when the icon
// has come, or after 10 s without one, which the state then shows.
class IconWait : public QObject
{
public:
    explicit IconWait(QWidget *dialog_) : QObject(dialog_), dialog(dialog_)
    {
        dialog->installEventFilter(this);
        QTimer::singleShot(10000, this, &IconWait::finish);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == dialog && event->type() == QEvent::WindowIconChange)
            finish();
        return QObject::eventFilter(watched, event);
    }

private:
    void finish()
    {
        dialog->removeEventFilter(this);
        // Out of the icon's change, which is still being made.
        QTimer::singleShot(0, dialog, [dialog = dialog] { reportAndClose(dialog); });
        deleteLater();
    }

    QWidget *dialog;
};

void inspectAndClose()
{
    QWidget *dialog = findReporter();
    if (!dialog) {
        report(QJsonObject{{"dialog", false}});
        QCoreApplication::exit(99); // never leave a test waiting on a window it cannot see
        return;
    }
    if (dialog->windowIcon().isNull())
        new IconWait(dialog);
    else
        reportAndClose(dialog);
}

// Runs from the QApplication constructor; the timer fires once main has entered exec().
void install()
{
    report(QJsonObject{{"loaded", true}});
    QTimer::singleShot(0, inspectAndClose);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
