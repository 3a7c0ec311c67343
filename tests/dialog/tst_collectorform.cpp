// SPDX-License-Identifier: MIT
// The dialog built for one collector a maker's server may run (CRASHREPORTER_COLLECTOR; the
// CTest builds it once for each): a scripted server checks the request against that
// collector's documented contract and answers as its documentation shows, and the box and
// standard error then name the report's id. The contracts are written here from each
// collector's documentation, not from the dialog's table. Built once more for this build's
// collector with the opposite CRASHREPORTER_SEND_FILE_NAME, the report part's file name is
// checked at both values.
#include "BuildSettings.h"
#include "DialogLanguage.h"
#include "MessageBoxCloser.h"
#include "QtTestFiles.h"
#include "ReporterArguments.h"
#include "TestFiles.h"
#include "UploadAttempt.h"
#include "WidgetLookup.h"
#include "ZCrashReporter.h"

#include <LocalNetwork.h>
#include <ScriptedHttpServer.h>
#ifndef _WIN32
#include <StandardErrorCapture.h>
#endif

#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

const QString dumpName = QStringLiteral("3f2a9c1e");
// Zero bytes, CR LF and a delimiter look-alike: the dump must arrive untouched.
const char dumpLiteral[] = "MDMP\x93\xa7\0\0\r\n-----------------------------0\xff";
const std::string dumpBytes(dumpLiteral, sizeof dumpLiteral - 1);

const char product[] = "Orvane Studio";
const char version[] = "2.4.1";
const char operatingSystem[] = "Linux 6.1 x86_64";
const char email[] = "jane@example.org";
const char description[] = "Exporting the scene.\nIt closed at 80%.";

using Fields = std::map<std::string, std::string>;

struct Contract
{
    Fields textFields; ///< every text field the collector is to get, with its value
    std::string dumpField;
    std::string attachmentField;  ///< the part of the sidecar's attachment "host.log"
    std::string reply;            ///< the 200 body its documentation shows
    std::string replyContentType; ///< as the collector labels that body
    QString id;                   ///< what the user is to be told; empty: the reply as it came
};

// plain: the project's own receiver (README.md, "The server contract").
// socorro: https://socorro.readthedocs.io/en/latest/spec_crashreport.html
// sentry: https://docs.sentry.io/platforms/native/guides/minidumps/
// bugsplat:
// https://docs.bugsplat.com/introduction/getting-started/integrations/cross-platform/breakpad
//   and, for its JSON reply with a numeric crashId,
//   https://docs.bugsplat.com/introduction/development/web-services/api/import-migrate
// backtrace: https://docs.saucelabs.com/error-reporting/platform-integrations/http-submission/
//   and, for attachments,
//   https://docs.saucelabs.com/error-reporting/project-setup/file-attachments/
// The attachment parts of the others: socorro keeps every file part as a dump of its field's
// name; sentry and bugsplat keep further file parts as attachments whatever their names; plain
// is the receiver's own.
Contract documentedContract()
{
    const std::string folded = std::string(email) + "\n" + description;
    const std::map<std::string, Contract> contracts{
        {"plain",
         {{{"prod", product}, {"ver", version}, {"os", operatingSystem}, {"comments_", folded}},
          "upload_file_minidump",
          "attachment_host.log",
          "{\"id\": \"fc6d8c0c43fc4630ad850ee518f1b9d0\"}",
          "text/plain",
          QString()}},
        {"socorro",
         {{{"ProductName", product},
           {"Version", version},
           {"Email", email},
           {"Comments", description}},
          "upload_file_minidump",
          "upload_file_host.log",
          "CrashID=bp-6fa5b8a1-2f4c-4e1a-9d3b-0c5e7a240918\n",
          "text/plain",
          QStringLiteral("bp-6fa5b8a1-2f4c-4e1a-9d3b-0c5e7a240918")}},
        {"sentry",
         {{{"sentry[tags][product]", product},
           {"sentry[release]", version},
           {"sentry[tags][os]", operatingSystem},
           {"sentry[user][email]", email},
           {"sentry[extra][description]", description}},
          "upload_file_minidump",
          "attachment_host.log",
          "{\"id\":\"fc6d8c0c43fc4630ad850ee518f1b9d0\"}",
          "application/json",
          QStringLiteral("fc6d8c0c43fc4630ad850ee518f1b9d0")}},
        {"bugsplat",
         {{{"prod", product}, {"ver", version}, {"email", email}, {"comments", description}},
          "upload_file_minidump",
          "attachment_host.log",
          "{\"status\": \"success\", \"crashId\": 40213, \"techSupportUrl\": "
          "\"https://orvane.bugsplat.com/browse/support/?stackKeyId=5555\"}",
          "application/json",
          QStringLiteral("40213")}},
        {"backtrace",
         {{{"application", product},
           {"version", version},
           {"os", operatingSystem},
           {"email", email},
           {"description", description}},
          "upload_file_minidump",
          "attachment_host.log",
          "{\"response\": \"ok\", \"_rxid\": \"01000000-5360-8c03-0000-000000000000\"}",
          "application/json",
          QStringLiteral("01000000-5360-8c03-0000-000000000000")}},
    };
    return contracts.at(CRASHREPORTER_COLLECTOR);
}

// One part of a multipart/form-data body (RFC 7578).
struct Part
{
    std::string headers;
    std::string content;
};

// The value of the request head's header name, empty when it has none.
std::string headerValue(const std::string &head, const std::string &name)
{
    const std::string key = "\r\n" + name + ": ";
    const std::size_t at = head.find(key);
    if (at == std::string::npos)
        return std::string();
    const std::size_t start = at + key.size();
    return head.substr(start, head.find("\r\n", start) - start);
}

// The parts between "--boundary" lines, the closing "--boundary--" ending them.
std::vector<Part> formParts(const std::string &body, const std::string &boundary)
{
    std::vector<Part> parts;
    const std::string delimiter = "--" + boundary;
    std::size_t at = body.find(delimiter);
    while (at != std::string::npos && body.compare(at + delimiter.size(), 2, "\r\n") == 0) {
        const std::size_t start = at + delimiter.size() + 2;
        const std::size_t blank = body.find("\r\n\r\n", start);
        const std::size_t next = body.find("\r\n" + delimiter, blank);
        if (blank == std::string::npos || next == std::string::npos)
            break;
        parts.push_back(
            {body.substr(start, blank - start), body.substr(blank + 4, next - blank - 4)});
        at = next + 2;
    }
    return parts;
}

// The quoted parameter of a part's Content-Disposition line.
std::string dispositionParameter(const Part &part, const std::string &parameter);

// A request's form: its text fields, and its file parts by name.
struct Form
{
    Fields textFields;
    std::map<std::string, Part> fileParts;
    bool wellFormed = false; ///< a POST to /submit, a multipart body, no name twice
};

Form formOf(const std::string &request)
{
    Form form;
    const std::size_t blank = request.find("\r\n\r\n");
    if (blank == std::string::npos)
        return form;
    const std::string head = request.substr(0, blank + 2);
    const std::string type = headerValue(head, "Content-Type");
    const std::string boundaryKey = "multipart/form-data; boundary=";
    if (head.rfind("POST /submit HTTP/1.1\r\n", 0) != 0 || type.rfind(boundaryKey, 0) != 0)
        return form;
    form.wellFormed = true;
    for (const Part &part : formParts(request.substr(blank + 4), type.substr(boundaryKey.size()))) {
        const std::string name = dispositionParameter(part, "name");
        const bool unique = part.headers.find("; filename=\"") == std::string::npos
                                ? form.textFields.emplace(name, part.content).second
                                : form.fileParts.emplace(name, part).second;
        form.wellFormed = form.wellFormed && unique &&
                          !form.textFields.count(name) != !form.fileParts.count(name);
    }
    return form;
}

// The quoted parameter of a part's Content-Disposition line.
std::string dispositionParameter(const Part &part, const std::string &parameter)
{
    const std::string key = "; " + parameter + "=\"";
    const std::size_t line = part.headers.find("Content-Disposition: form-data");
    const std::size_t at = part.headers.find(key, line);
    if (line == std::string::npos || at == std::string::npos)
        return std::string();
    const std::size_t start = at + key.size();
    return part.headers.substr(start, part.headers.find('"', start) - start);
}

} // namespace

Q_DECLARE_METATYPE(std::string)

class CollectorFormTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<WorkingDirectory> inWork;

    QString dumpPath() const
    {
        return work->filePath(QStringLiteral("dumps/")) + dumpName + QStringLiteral(".dmp");
    }

    // Fills the form as a user would, presses Upload and returns the one box it brought up.
    MessageBoxCloser::Seen upload(const ScriptedHttpServer &server)
    {
        ReporterArguments arguments;
        arguments.productName = QString::fromUtf8(product);
        arguments.productVersion = QString::fromUtf8(version);
        arguments.operatingSystem = QString::fromUtf8(operatingSystem);
        arguments.dumpDirectory = work->filePath(QStringLiteral("dumps"));
        arguments.dumpName = dumpName;
        arguments.uploadTarget = uploadTargetAt(server.url("/submit"));
        arguments.uploadTarget.transfer.connectTimeoutSeconds = 5;
        arguments.uploadTarget.transfer.stallTimeoutSeconds = 5;
        const auto reporter = makeReporter(arguments);
        child<QLineEdit>(reporter.get(), "lineEditEmail")->setText(QString::fromUtf8(email));
        child<QTextEdit>(reporter.get(), "descriptionTextEdit")
            ->setPlainText(QString::fromUtf8(description));
        MessageBoxCloser closer;
        if (!clickUploadAndWait(reporter.get()))
            qFatal("the upload attempt did not end");
        if (!closer.seen() || closer.boxesSeen() != 1)
            qFatal("Upload showed %d message boxes", closer.boxesSeen());
        return *closer.seen();
    }

    // The form of the one request the server had; not well-formed when it had another number.
    static Form onlyForm(const ScriptedHttpServer &server)
    {
        const std::vector<std::string> requests = server.requests();
        return requests.size() == 1 ? formOf(requests.front()) : Form();
    }

    // The whole path, or with CRASHREPORTER_SEND_FILE_NAME=name the file's own name.
    static void checkFilePart(const Part &part, const QString &path, const std::string &bytes)
    {
        QCOMPARE(
            dispositionParameter(part, "filename"),
            (CRASHREPORTER_SEND_FILE_NAME_ONLY ? QFileInfo(path).fileName() : path).toStdString());
        QVERIFY2(part.headers.find("Content-Type: application/octet-stream") != std::string::npos,
                 part.headers.c_str());
        QVERIFY(part.content == bytes);
    }

    static ScriptedHttpServer::Script answer(const std::string &body, const std::string &type)
    {
        return ScriptedHttpServer::Script(
            ScriptedHttpServer::reply(200, body, "Content-Type: " + type + "\r\n"));
    }

private slots:
    void initTestCase() { bypassProxies(); }

    void init()
    {
        work = workFolderWithDumps();
        writeAll(dumpPath(), QByteArray::fromStdString(dumpBytes));
        inWork = std::make_unique<WorkingDirectory>(work->path().toStdString());
    }

    void cleanup()
    {
        inWork.reset();
        work.reset();
    }

    void sendsTheFormItsCollectorDocuments()
    {
        const Contract contract = documentedContract();
        ScriptedHttpServer server(answer(contract.reply, contract.replyContentType));
        QCOMPARE(upload(server).icon, QMessageBox::Information);

        const Form form = onlyForm(server);
        QVERIFY(form.wellFormed);
        QCOMPARE(form.fileParts.size(), std::size_t(1));
        QVERIFY(form.fileParts.count(contract.dumpField));
        checkFilePart(form.fileParts.at(contract.dumpField), dumpPath(), dumpBytes);
        QCOMPARE(form.textFields, contract.textFields);
    }

    // The host's sidecar beside the dump: its annotation as a field after the form's own, its
    // attachment as a file part named as the collector takes attachments.
    void sendsTheHostsAnnotationsAndAttachment()
    {
        const Contract contract = documentedContract();
        const QString log = work->filePath(QStringLiteral("host.log"));
        const std::string logBytes = "12:00:01 export started\r\n\0binary\xff";
        writeAll(log, QByteArray::fromStdString(logBytes));
        writeAll(work->filePath(QStringLiteral("dumps/")) + dumpName + QStringLiteral(".extra"),
                 QByteArray("{\"build_id\": \"4711-beta\", \"attachments\": \"") + log.toUtf8() +
                     "\"}");
        ScriptedHttpServer server(answer(contract.reply, contract.replyContentType));
        QCOMPARE(upload(server).icon, QMessageBox::Information);

        const Form form = onlyForm(server);
        QVERIFY(form.wellFormed);
        Fields textFields = contract.textFields;
        textFields.emplace("build_id", "4711-beta");
        QCOMPARE(form.textFields, textFields);
        QCOMPARE(form.fileParts.size(), std::size_t(2));
        QVERIFY(form.fileParts.count(contract.dumpField));
        checkFilePart(form.fileParts.at(contract.dumpField), dumpPath(), dumpBytes);
        QVERIFY2(form.fileParts.count(contract.attachmentField), contract.attachmentField.c_str());
        checkFilePart(form.fileParts.at(contract.attachmentField), log, logBytes);
    }

    // CRASHREPORTER_MAX_ATTACHMENT_KIB: a file of that size goes, one byte more is left out.
    void attachmentsUpToTheBuildsLimit()
    {
        const Contract contract = documentedContract();
        const QString fits = work->filePath(QStringLiteral("host.log"));
        const QString over = work->filePath(QStringLiteral("over.log"));
        const std::string bytes(CRASHREPORTER_MAX_ATTACHMENT_BYTES, 'l');
        writeAll(fits, QByteArray::fromStdString(bytes));
        writeAll(over, QByteArray::fromStdString(bytes + "l"));
        writeAll(work->filePath(QStringLiteral("dumps/")) + dumpName + QStringLiteral(".extra"),
                 QByteArray("{\"attachments\": \"") + over.toUtf8() + "\\n" + fits.toUtf8() +
                     "\"}");
        ScriptedHttpServer server(answer(contract.reply, contract.replyContentType));
        QCOMPARE(upload(server).icon, QMessageBox::Information);
        const Form form = onlyForm(server);
        QVERIFY(form.wellFormed);
        QCOMPARE(form.fileParts.size(), std::size_t(2));
        QVERIFY2(form.fileParts.count(contract.attachmentField), contract.attachmentField.c_str());
        checkFilePart(form.fileParts.at(contract.attachmentField), fits, bytes);
    }

    // As the documentation shows it, the id; a reply that holds none, as it came.
    void showsTheReportId_data()
    {
        const Contract contract = documentedContract();
        QTest::addColumn<std::string>("reply");
        QTest::addColumn<std::string>("contentType");
        QTest::addColumn<QString>("id");
        // clang-format off
        QTest::newRow("documented reply")      << contract.reply                     << contract.replyContentType << contract.id;
        QTest::newRow("plain text, no id")     << std::string("stored\n")            << std::string("text/plain") << QString();
        QTest::newRow("JSON without the id")   << std::string("{\"status\": \"ok\"}") << std::string("application/json") << QString();
        // clang-format on
    }
    void showsTheReportId()
    {
        QFETCH(std::string, reply);
        QFETCH(std::string, contentType);
        QFETCH(QString, id);
        ScriptedHttpServer server(answer(reply, contentType));
#ifndef _WIN32
        auto standardError = std::make_unique<StandardErrorCapture>();
#endif
        const MessageBoxCloser::Seen box = upload(server);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Report upload"));
        QVERIFY(box.okIsTheDefaultButton);
        QVERIFY(box.textSelectable);
        QCOMPARE(box.text, id.isEmpty() ? QString::fromStdString(reply)
                                        : QStringLiteral("Thank you. Your report's id is: ") + id);
#ifndef _WIN32
        const std::string errors = standardError->text();
        standardError.reset();
        const std::string idLine = "crashreporter: report id: " + id.toStdString() + "\n";
        if (id.isEmpty())
            QVERIFY2(errors.find("report id") == std::string::npos, errors.c_str());
        else
            QVERIFY2(errors.find(idLine) != std::string::npos, errors.c_str());
#endif
    }

    // The catalogues the build holds say the same in the user's language.
    void theIdBoxSpeaksTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("German") << "de"
                                << QStringLiteral("Vielen Dank. Die Kennung Ihres "
                                                  "Berichts lautet: ");
        QTest::newRow("French") << "fr"
                                << QStringLiteral("Merci. L'identifiant de votre rapport "
                                                  "est\u00a0: ");
    }
    void theIdBoxSpeaksTheUsersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, prefix);
        const Contract contract = documentedContract();
        if (contract.id.isEmpty())
            QSKIP("this collector's replies name no report");
        const DialogLanguage dialogLanguage(language);
        if (dialogLanguage.catalogue() != language)
            QSKIP("this build holds no catalogue for the language");
        ScriptedHttpServer server(answer(contract.reply, contract.replyContentType));
        QCOMPARE(upload(server).text, prefix + contract.id);
    }
};

QTEST_MAIN(CollectorFormTest)
#include "tst_collectorform.moc"
