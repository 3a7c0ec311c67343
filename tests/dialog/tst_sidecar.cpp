// SPDX-License-Identifier: MIT
// A report's sidecar file read into the form: what a host may write there, what makes the
// whole sidecar be ignored, and which attachments are left out, each with its line. Real
// files in a temporary folder; the form is the plain collector's, whose names the rows use.
#include "QtTestFiles.h"
#include "ReportSidecar.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Fields = std::map<std::string, std::string>;

// The attachment bound of these rows, small so that a row can pass it by a byte.
constexpr std::int64_t attachmentBound = 100;

// The form of a plain report before its sidecar is read.
ReportForm ownForm(const QString &dumpPath)
{
    return reportForm(*collectorFormNamed("plain"),
                      {QStringLiteral("Orvane Studio"), QStringLiteral("2.4.1"),
                       QStringLiteral("Linux"), QStringLiteral("jane@example.org"),
                       QStringLiteral("It closed."), dumpPath});
}

// Turns names and values from UTF-16 into UTF-8, so that they compare directly with the byte
// strings written in the rows.
Fields utf8Fields(const FormMap &map)
{
    Fields fields;
    for (const auto &[name, value] : map)
        fields.emplace(QString::fromStdU16String(name).toStdString(),
                       QString::fromStdU16String(value).toStdString());
    return fields;
}

// The fields of after that before does not have.
Fields added(const FormMap &before, const FormMap &after)
{
    // Starts from everything in after and strikes out the pairs that before holds with the same
    // value. A field whose value changed therefore stays in the result and fails the comparison; a
    // field that vanished does not show here, so the test checks the form's own fields separately.
    Fields fields = utf8Fields(after);
    for (const auto &[name, value] : utf8Fields(before))
        if (fields.count(name) && fields.at(name) == value)
            fields.erase(name);
    return fields;
}

// A text of bytes that a JSON string of n bytes in all makes, quotes included.
std::string filler(std::size_t n)
{
    // An x needs no escape in JSON, so n of them take n bytes in the file; the quotes around them
    // are for the caller to count.
    return std::string(n, 'x');
}

} // namespace

// addColumn and QFETCH carry values by their meta type. The declarations have to stand outside any
// namespace, and the alias Fields keeps the comma of the map type out of the macro's argument.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Fields)

class SidecarTest : public QObject
{
    Q_OBJECT

private:
    // Set by init and reset by cleanup around every row, so no row sees files another one wrote.
    // It is still null while the _data function runs, which is why the rows write "@" and not the
    // real folder.
    std::unique_ptr<QTemporaryDir> work;

    QString dumps() const { return work->filePath(QStringLiteral("dumps")); }

private slots:
    void init()
    {
        work = workFolderWithDumps();
        touch(dumps() + QStringLiteral("/crash.dmp"));
        // The files the rows' attachments name, "@" standing for the dump folder.
        QVERIFY(QDir(dumps()).mkpath(QStringLiteral("logs")));
        // A second session.txt in another folder: the two paths differ, but both would give the
        // part name attachment_session.txt.
        QVERIFY(QDir(dumps()).mkpath(QStringLiteral("other")));
        // Exactly at the bound, 100 bytes, and still accepted; large.log below has 101 and is left
        // out.
        writeAll(dumps() + QStringLiteral("/host.log"), QByteArray(attachmentBound, 'l'));
        writeAll(dumps() + QStringLiteral("/large.log"), QByteArray(attachmentBound + 1, 'l'));
        writeAll(dumps() + QStringLiteral("/logs/session.txt"), "s");
        writeAll(dumps() + QStringLiteral("/other/session.txt"), "t");
        writeAll(dumps() + QString::fromUtf8("/\xD0\xB6\xD1\x83\xD1\x80 \xC3\xBC.log"), "u");
    }

    // Qt Test calls this after a failed row too, so the next init starts from nothing.
    void cleanup() { work.reset(); }

    void readsIntoTheForm_data()
    {
        QTest::addColumn<std::string>("sidecar"); // empty: no sidecar file
        QTest::addColumn<Fields>("textFields");   // those added
        QTest::addColumn<Fields>("fileFields");   // those added, "@" for the dump folder
        QTest::addColumn<std::string>("line");    // what is said; empty for nothing
        const std::string ignored = "the sidecar @/crash.extra is ignored: ";
        // Its JSON text: 64 KiB in all with the braces, the key and its quotes and colon.
        const std::string fullSidecar = "{\"k\":\"" + filler(sidecarMaxBytes - 8) + "\"}";
        // clang-format off
        QTest::newRow("no sidecar")              << std::string()                                       << Fields{}                                       << Fields{} << std::string();
        QTest::newRow("annotations")             << std::string("{\"build\": \"4711\", \"channel\": \"beta\"}") << Fields{{"build", "4711"}, {"channel", "beta"}} << Fields{} << std::string();
        QTest::newRow("escapes and UTF-8")       << std::string("{\"session\": \"a\\\"b\\\\c\\nd \\u00e9\\u20ac\"}") << Fields{{"session", "a\"b\\c\nd \xC3\xA9\xE2\x82\xAC"}} << Fields{} << std::string();
        QTest::newRow("empty object")            << std::string("{}")                                   << Fields{}                                       << Fields{} << std::string();
        QTest::newRow("duplicate: the last")     << std::string("{\"build\": \"1\", \"build\": \"2\"}")     << Fields{{"build", "2"}}                          << Fields{} << std::string();
        // The braces, the key, the colon and the quotes take 8 bytes, so 65528 x's bring the file
        // to 65536, the largest size that is read.
        QTest::newRow("64 KiB in all")           << fullSidecar                                         << Fields{{"k", filler(sidecarMaxBytes - 8)}}     << Fields{} << std::string();
        // The added blank after the closing brace is still valid JSON, so size alone can be the
        // reason for the refusal.
        QTest::newRow("one byte over 64 KiB")    << fullSidecar + " "                                   << Fields{} << Fields{} << ignored + "it is larger than 65536 bytes";
        QTest::newRow("bad JSON")                << std::string("{\"build\": \"4711\",")                 << Fields{} << Fields{} << ignored + "it is no JSON";
        QTest::newRow("not an object")           << std::string("[\"build\", \"4711\"]")                 << Fields{} << Fields{} << ignored + "it holds no JSON object";
        // One bad value discards the whole sidecar: build is a proper string, yet it is not added
        // either.
        QTest::newRow("number value")            << std::string("{\"build\": \"1\", \"count\": 3}")       << Fields{} << Fields{} << ignored + "the value of \"count\" is no string";
        QTest::newRow("object value")            << std::string("{\"user\": {\"id\": \"7\"}}")            << Fields{} << Fields{} << ignored + "the value of \"user\" is no string";
        QTest::newRow("attachments as a list")   << std::string("{\"attachments\": [\"host.log\"]}")    << Fields{} << Fields{} << ignored + "the value of \"attachments\" is no string";
        QTest::newRow("name with a quote")       << std::string("{\"build\": \"1\", \"a\\\"b\": \"2\"}")      << Fields{} << Fields{} << ignored + "\"a\"b\" is no field name";
        // The line feed is reported as the four characters \x0A, which keeps the message on one
        // line.
        QTest::newRow("name with a line feed")   << std::string("{\"a\\nb\": \"2\"}")                    << Fields{} << Fields{} << ignored + "\"a\\x0Ab\" is no field name";
        QTest::newRow("non-ASCII name")          << std::string("{\"caf\\u00e9\": \"2\"}")               << Fields{} << Fields{} << ignored + "\"caf\xC3\xA9\" is no field name";
        QTest::newRow("empty name")              << std::string("{\"\": \"2\"}")                        << Fields{} << Fields{} << ignored + "\"\" is no field name";
        QTest::newRow("the form's own field")    << std::string("{\"build\": \"1\", \"prod\": \"Other\"}")  << Fields{} << Fields{} << ignored + "\"prod\" is a field the form has already";
        QTest::newRow("the dump's field")        << std::string("{\"upload_file_minidump\": \"x\"}")    << Fields{} << Fields{} << ignored + "\"upload_file_minidump\" is a field the form has already";
        QTest::newRow("attachment")              << std::string("{\"build\": \"1\", \"attachments\": \"@/host.log\"}") << Fields{{"build", "1"}} << Fields{{"attachment_host.log", "@/host.log"}} << std::string();
        // Paths are separated by line ends, with or without a carriage return, and empty lines are
        // skipped. Relative paths start at the dump folder, and the part takes only the file name:
        // logs/session.txt becomes attachment_session.txt.
        QTest::newRow("relative attachments")    << std::string("{\"attachments\": \"host.log\\r\\nlogs/session.txt\\n\\n\"}") << Fields{} << Fields{{"attachment_host.log", "@/host.log"}, {"attachment_session.txt", "@/logs/session.txt"}} << std::string();
        // One underscore replaces each character, not each byte: three Cyrillic letters, a blank
        // and a u with umlaut make five, after the one that ends the prefix. The path itself keeps
        // its real name.
        QTest::newRow("non-ASCII attachment")    << std::string("{\"attachments\": \"\xD0\xB6\xD1\x83\xD1\x80 \xC3\xBC.log\"}") << Fields{} << Fields{{"attachment______.log", "@/\xD0\xB6\xD1\x83\xD1\x80 \xC3\xBC.log"}} << std::string();
        // Unlike a bad field, a bad attachment costs only itself: build and host.log are still
        // added.
        QTest::newRow("missing attachment")      << std::string("{\"build\": \"1\", \"attachments\": \"gone.log\\nhost.log\"}") << Fields{{"build", "1"}} << Fields{{"attachment_host.log", "@/host.log"}} << std::string("the attachment @/gone.log is no file; it is left out");
        QTest::newRow("folder as attachment")    << std::string("{\"attachments\": \"logs\"}")          << Fields{} << Fields{} << std::string("the attachment @/logs is no file; it is left out");
        QTest::newRow("too large attachment")    << std::string("{\"attachments\": \"large.log\\nhost.log\"}") << Fields{} << Fields{{"attachment_host.log", "@/host.log"}} << std::string("the attachment @/large.log (101 bytes) is larger than the 100 bytes an attachment may have; it is left out");
        // The first file listed keeps the part name.
        QTest::newRow("same file name twice")    << std::string("{\"attachments\": \"logs/session.txt\\nother/session.txt\"}") << Fields{} << Fields{{"attachment_session.txt", "@/logs/session.txt"}} << std::string("the attachment @/other/session.txt would be a second part attachment_session.txt; it is left out");
        // Text fields and files share one set of part names, so a text field of the sidecar can
        // take the name an attachment would get.
        QTest::newRow("part named as a field")   << std::string("{\"attachment_host.log\": \"t\", \"attachments\": \"host.log\"}") << Fields{{"attachment_host.log", "t"}} << Fields{} << std::string("would be a second part attachment_host.log; it is left out");
        // clang-format on
    }
    // Reads one row's sidecar into a copy of the plain form, then compares what was added, what
    // stayed and what was said.
    void readsIntoTheForm()
    {
        QFETCH(std::string, sidecar);
        QFETCH(Fields, textFields);
        QFETCH(Fields, fileFields);
        QFETCH(std::string, line);
        const std::string folder = dumps().toStdString();
        const auto atFolder = [&](std::string text) {
            // The search goes on behind the inserted folder, so an "@" in the folder's own path is
            // not replaced again, which could otherwise loop without end.
            for (std::size_t at = text.find('@'); at != std::string::npos;
                 at = text.find('@', at + folder.size()))
                text.replace(at, 1, folder);
            return text;
        };
        const QString sidecarPath = reportSidecarPath(dumps(), QStringLiteral("crash"));
        // The "@" is replaced in the sidecar as well, which gives the attachment row an absolute
        // path.
        if (!sidecar.empty())
            writeAll(sidecarPath, QByteArray::fromStdString(atFolder(sidecar)));
        const ReportForm before = ownForm(dumps() + QStringLiteral("/crash.dmp"));
        ReportForm form = before;
        std::vector<std::string> said;
        addSidecar(*collectorFormNamed("plain"), sidecarPath, dumps(), attachmentBound, form,
                   [&](const std::string &text) { said.push_back(text); });

        QCOMPARE(added(before.textFields, form.textFields), textFields);
        Fields files;
        for (const auto &[name, path] : fileFields)
            files.emplace(name, atFolder(path));
        QCOMPARE(added(before.fileFields, form.fileFields), files);
        // The form's own fields stay as they were, whatever the sidecar holds.
        for (const auto &[name, value] : before.textFields)
            QVERIFY(form.textFields.at(name) == value);
        QCOMPARE(form.fileFields.at(u"upload_file_minidump"),
                 before.fileFields.at(u"upload_file_minidump"));
        if (line.empty()) {
            // Success must be silent, not merely free of the expected message.
            QCOMPARE(said, std::vector<std::string>());
        } else {
            // A failed comparison returns from the test, so said[0] below is reached only when it
            // exists.
            QCOMPARE(said.size(), std::size_t(1));
            // Only a part of the message has to match, so a row may leave out its beginning, as
            // the last one does with the path.
            QVERIFY2(said[0].find(atFolder(line)) != std::string::npos, said[0].c_str());
        }
    }
};

QTEST_MAIN(SidecarTest)
#include "tst_sidecar.moc"
