// SPDX-License-Identifier: MIT
// The dialog's form built by Ui_Dialog on a bare QDialog: the widget tree, the settings of
// each widget and the texts, with and without a translator in the way.
#include "BuildSettings.h"
#include "ui_ZCrashReporter.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTranslator>

namespace {

// Compares the form that setupUi() builds with expectations written out here, down to each text
// and layout item. Every test function, and every data row of one, begins with a newly built
// dialog, so no change to a widget reaches the next. Helpers turn layouts, spacers and size
// policies into strings, so that one comparison covers a whole tree and a failure prints both
// sides. Two tests build a further form of their own, because they need a condition in place
// before setupUi() runs: a name already given, or a translator already installed.
const char *const introduction =
    "An unexpected error has occured during sofware execution, and we apologize for that.\n"
    "\n"
    "To help improve this software, please upload the report file or send it "
    "to " CRASHREPORTER_SUPPORT_EMAIL ".\n"
    "Note: This email is used for crash reports only and messages sent to it will not receive a "
    "reply. For support, please use the contact page located at " CRASHREPORTER_WEBSITE ".\n"
    "\n"
    "The report only contains technical information on the running environment and software "
    "internal details. No personal details are included in it.";

// The rich text Designer writes for an empty text edit; the source text of the lookup.
const char *const initialDescription =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
    "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
    "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
    "p, li { white-space: pre-wrap; }\n"
    "</style></head><body style=\" font-family:'MS Shell Dlg 2'; font-size:8.25pt; "
    "font-weight:400; font-style:normal;\">\n"
    "<p style=\"-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; "
    "margin-right:0px; -qt-block-indent:0; text-indent:0px;\"><br /></p></body></html>";

// Records every lookup and answers with a marked text, so a test sees both which texts went
// through the lookup and that the widgets show its answer.
class RecordingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        lookups.append(QStringList{QString::fromUtf8(context), QString::fromUtf8(sourceText),
                                   disambiguation ? QString::fromUtf8(disambiguation)
                                                  : QStringLiteral("<none>"),
                                   QString::number(n)});
        return QStringLiteral("[tr]") + QString::fromUtf8(sourceText);
    }
    // A QTranslator with no catalogue loaded reports itself empty. This one answers from code, so
    // it has to say otherwise to count as a working translator when installed.
    bool isEmpty() const override { return false; }

    // One entry a lookup, in the order of the calls: context, source text, disambiguation, count.
    // It is mutable because translate() is const.
    mutable QList<QStringList> lookups;
};

// The policies are printed as the numbers of their enum values, so an expected string has to be
// built from the same numbers.
QString describeSpacer(const QSpacerItem *spacer)
{
    const QSizePolicy policy = spacer->sizePolicy();
    return QStringLiteral("spacer %1x%2 h%3 v%4")
        .arg(spacer->sizeHint().width())
        .arg(spacer->sizeHint().height())
        .arg(policy.horizontalPolicy())
        .arg(policy.verticalPolicy());
}

// Policies and stretches of a size policy (its height-for-width flag follows word wrap).
QString policies(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical,
                 int horizontalStretch = 0, int verticalStretch = 0)
{
    // With the stretches defaulting to 0, an expectation that names only policies also demands
    // that the widget has no stretch: Preferred and Expanding give "h5/0 v7/0".
    return QStringLiteral("h%1/%2 v%3/%4")
        .arg(horizontal)
        .arg(horizontalStretch)
        .arg(vertical)
        .arg(verticalStretch);
}
// Sends the widget's own values through the overload above, so that expected and actual text share
// one format.
QString policies(const QWidget *widget)
{
    const QSizePolicy policy = widget->sizePolicy();
    return policies(policy.horizontalPolicy(), policy.verticalPolicy(), policy.horizontalStretch(),
                    policy.verticalStretch());
}

// One line for a layout and everything in it, in layout order.
QString describe(QLayoutItem *item)
{
    // A layout item is a widget, a spacer or a layout, so what passes the first two tests is taken
    // as a layout.
    if (QWidget *widget = item->widget())
        return QStringLiteral("%1:%2").arg(widget->metaObject()->className(), widget->objectName());
    if (QSpacerItem *spacer = item->spacerItem())
        return describeSpacer(spacer);
    QLayout *layout = item->layout();
    QStringList children;
    // Nested layouts come back through this function, so their parentheses nest within the
    // parent's, as in QHBoxLayout:horizontalLayout_2(QLabel:label_2, QLineEdit:lineEdit).
    for (int i = 0; i < layout->count(); ++i)
        children << describe(layout->itemAt(i));
    // One arg() call fills all three places at once, so a percent sign inside the children's text
    // would not be taken for a placeholder.
    return QStringLiteral("%1:%2(%3)")
        .arg(layout->metaObject()->className(), layout->objectName(), children.join(", "));
}

} // namespace

class FormTest : public QObject
{
    Q_OBJECT

private slots:
    // Resetting deletes the previous dialog with its widgets, which leaves the pointers in ui
    // dangling until setupUi() fills them again, so the two steps belong together.
    void init()
    {
        dialog.reset(new QDialog);
        ui.setupUi(dialog.get());
    }

    // The form calls its dialog "Dialog" only if the host has not named it; a name given earlier
    // must survive setupUi().
    void objectNameSetOnlyWhenEmpty_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("unnamed") << QString() << QStringLiteral("Dialog");
        QTest::newRow("named") << QStringLiteral("hostDialog") << QStringLiteral("hostDialog");
    }
    void objectNameSetOnlyWhenEmpty()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        // The member dialog cannot serve here, since init() has already run setupUi() on it and so
        // named it.
        QDialog bare;
        bare.setObjectName(before);
        Ui_Dialog form;
        form.setupUi(&bare);
        QCOMPARE(bare.objectName(), after);
    }

    // A moved, renamed, added or missing layout item changes the one string that is compared.
    void widgetTreeInLayoutOrder()
    {
        // Expanding is 7 and Minimum is 1, so the two spacers read "spacer 0x34 h1 v7" and "spacer
        // 0x0 h7 v1".
        const QString h = QString::number(QSizePolicy::Expanding);
        const QString m = QString::number(QSizePolicy::Minimum);
        const QString expected =
            "QVBoxLayout:verticalLayout(QLabel:program, QLabel:label, spacer 0x34 h" + m + " v" +
            h +
            ", QHBoxLayout:horizontalLayout_2(QLabel:label_2, QLineEdit:lineEdit), "
            "QHBoxLayout:horizontalLayout_3(QLabel:label_4, QLineEdit:lineEditEmail, "
            "QLabel:label_5), QLabel:label_3, QTextEdit:descriptionTextEdit, "
            "QHBoxLayout:horizontalLayout(QPushButton:uploadButton, spacer 0x0 h" +
            h + " v" + m + ", QPushButton:pushButtonClose))";
        QCOMPARE(dialog->layout(), ui.verticalLayout);
        QCOMPARE(describe(ui.verticalLayout), expected);
        // Only direct children are looked at, since a deeper search would also find the widgets
        // QTextEdit makes inside itself.
        for (QWidget *widget :
             dialog->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(!widget->objectName().isEmpty(), widget->metaObject()->className());
        // The expected string names six labels, two line edits, a text edit and two buttons, 11 in
        // all. A widget created but never put in a layout would not show in describe(), but would
        // raise this count.
        QCOMPARE(dialog->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 11);
    }

    void layoutSpacingAndMargins()
    {
        QCOMPARE(ui.verticalLayout->contentsMargins(), QMargins(11, 11, 11, 11));
        // The casts give the list one element type; the vertical and horizontal layout pointers
        // differ, and the loop could not deduce a common one.
        for (QBoxLayout *layout : {static_cast<QBoxLayout *>(ui.verticalLayout),
                                   static_cast<QBoxLayout *>(ui.horizontalLayout_2),
                                   static_cast<QBoxLayout *>(ui.horizontalLayout_3),
                                   static_cast<QBoxLayout *>(ui.horizontalLayout)}) {
            QCOMPARE(layout->spacing(), 6);
            for (int i = 0; i < layout->count(); ++i)
                QCOMPARE(layout->stretch(i), 0);
        }
        // The dialog is not shown in this test, so this is the size the form asked for and not one
        // a window manager chose.
        QCOMPARE(dialog->size(), QSize(487, 364));
        // These limits are what a QWidget starts with: the form adds none of its own.
        QCOMPARE(dialog->minimumSize(), QSize(0, 0));
        QCOMPARE(dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    void texts_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("program")            << "program"         << "Program Name";
        // Qt Test turns a const char * streamed into a row into a QString, which matches the
        // column's type.
        QTest::newRow("introduction")       << "label"           << introduction;
        QTest::newRow("report file")        << "label_2"         << "Report file:";
        QTest::newRow("email")              << "label_4"         << "Email:";
        QTest::newRow("email note")         << "label_5"         << "(Your email is important if we need to contact you)";
        QTest::newRow("description prompt") << "label_3"         << "Please describe what you were doing in the software when this error occured:";
        QTest::newRow("upload")             << "uploadButton"    << "Upload";
        QTest::newRow("close")              << "pushButtonClose" << "Close";
        // clang-format on
    }
    // Labels and buttons share no base class with a text() method, but both have a "text"
    // property, so one lookup through QObject serves all rows. A widget without that property
    // would yield an empty string and fail the comparison.
    void texts()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, text);
        QObject *widget = dialog->findChild<QObject *>(objectName);
        QVERIFY(widget);
        QCOMPARE(widget->property("text").toString(), text);
    }

    void everyTextButThePlaceholderIsLookedUpInOrder()
    {
        RecordingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        translator.lookups.clear(); // installing made Qt look up its own layout direction
        QDialog translated;
        Ui_Dialog form;
        form.setupUi(&translated);
        QCoreApplication::removeTranslator(&translator);

        const QStringList sources{CRASHREPORTER_WINDOW_TITLE,
                                  "Program Name",
                                  introduction,
                                  "Report file:",
                                  "Path of the crash report file",
                                  "Email:",
                                  "(Your email is important if we need to contact you)",
                                  "(Your email is important if we need to contact you)",
                                  "Please describe what you were doing in the software when "
                                  "this error occured:",
                                  initialDescription,
                                  "Upload",
                                  "Close"};
        QCOMPARE(translator.lookups.size(), sources.size());
        for (int i = 0; i < sources.size(); ++i)
            QCOMPARE(translator.lookups.at(i),
                     (QStringList{"Dialog", sources.at(i), "<none>", "-1"}));
        QCOMPARE(translated.windowTitle(),
                 QStringLiteral("[tr]") + QString::fromUtf8(CRASHREPORTER_WINDOW_TITLE));
        QCOMPARE(form.label->text(), QStringLiteral("[tr]") + introduction);
        QCOMPARE(form.lineEditEmail->placeholderText(), QString());
    }

    void titleAndInitialDescription()
    {
        QCOMPARE(dialog->windowTitle(), QString::fromUtf8(CRASHREPORTER_WINDOW_TITLE));
        QTextDocument *document = ui.descriptionTextEdit->document();
        QCOMPARE(document->blockCount(), 1);
        QCOMPARE(document->toPlainText(), QString());
        const QTextCharFormat format = document->firstBlock().charFormat();
        QCOMPARE(format.fontPointSize(), 8.25);
        QCOMPARE(format.fontFamily(), QStringLiteral("MS Shell Dlg 2"));
    }

    void headingAndIntroductionLayout()
    {
        QCOMPARE(policies(ui.program), policies(QSizePolicy::Preferred, QSizePolicy::Preferred));
        QCOMPARE(ui.program->font().pointSize(), 14);
        QVERIFY(!ui.program->font().underline());
        // Family and weight are compared with the application's default font and not with fixed
        // values, so the check holds whatever fonts the machine has and shows that the form
        // changes the size alone.
        QCOMPARE(ui.program->font().family(), QFont().family());
        QCOMPARE(ui.program->font().bold(), QFont().bold());
        QCOMPARE(ui.program->alignment(), Qt::AlignCenter);
        QCOMPARE(policies(ui.label), policies(QSizePolicy::Preferred, QSizePolicy::Expanding));
        QVERIFY(ui.label->wordWrap());
    }

    void lineEdits()
    {
        QVERIFY(ui.lineEdit->isReadOnly());
        QVERIFY(ui.lineEdit->text().isEmpty());
        QVERIFY(!ui.lineEditEmail->isReadOnly());
        QVERIFY(ui.lineEditEmail->text().isEmpty());
        QVERIFY(ui.lineEditEmail->placeholderText().isEmpty());
    }

    // Group and role travel as int and are cast back to the palette's enums in the test. The note
    // is red in active and inactive windows alike and turns grey only when disabled.
    void emailNotePalette_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("role");
        QTest::addColumn<QColor>("colour");
        const QColor red(255, 0, 0, 255);
        const QColor grey(120, 120, 120, 255);
        // clang-format off
        QTest::newRow("active window text")   << int(QPalette::Active)   << int(QPalette::WindowText) << red;
        QTest::newRow("active text")          << int(QPalette::Active)   << int(QPalette::Text)       << red;
        QTest::newRow("inactive window text") << int(QPalette::Inactive) << int(QPalette::WindowText) << red;
        QTest::newRow("inactive text")        << int(QPalette::Inactive) << int(QPalette::Text)       << red;
        QTest::newRow("disabled window text") << int(QPalette::Disabled) << int(QPalette::WindowText) << grey;
        QTest::newRow("disabled text")        << int(QPalette::Disabled) << int(QPalette::Text)       << grey;
        // clang-format on
    }
    void emailNotePalette()
    {
        QFETCH(int, group);
        QFETCH(int, role);
        QFETCH(QColor, colour);
        const QBrush brush =
            ui.label_5->palette().brush(QPalette::ColorGroup(group), QPalette::ColorRole(role));
        // A brush has a style besides its colour, and the right colour under another style would
        // not paint as a plain fill.
        QCOMPARE(brush.style(), Qt::SolidPattern);
        QCOMPARE(brush.color(), colour);
        // Roles the form does not set keep the default palette's colours.
        QCOMPARE(ui.label_5->palette().color(QPalette::ColorGroup(group), QPalette::Button),
                 QPalette().color(QPalette::ColorGroup(group), QPalette::Button));
    }

    // What a screen reader announces for each box: the name from the label tied to it, which
    // it also reports as the box's label, and the description.
    void boxesNamedByTheirLabels_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        // clang-format off
        QTest::newRow("report file") << "lineEdit"            << "label_2" << "Path of the crash report file";
        QTest::newRow("email")       << "lineEditEmail"       << "label_4" << "(Your email is important if we need to contact you)";
        QTest::newRow("description") << "descriptionTextEdit" << "label_3" << QString();
        // clang-format on
    }
    // The tie is the label's buddy: Qt takes the box's accessible name from the text of the label
    // that points to it. Changing a label's buddy therefore changes what is announced, though
    // nothing on screen moves.
    void boxesNamedByTheirLabels()
    {
        QFETCH(QString, box);
        QFETCH(QString, label);
        QFETCH(QString, description);
        auto *boxWidget = dialog->findChild<QWidget *>(box);
        auto *labelWidget = dialog->findChild<QLabel *>(label);
        // Checked first, as everything below dereferences both pointers.
        QVERIFY(boxWidget && labelWidget);
        QCOMPARE(labelWidget->buddy(), boxWidget);
        QAccessibleInterface *boxInterface = QAccessible::queryAccessibleInterface(boxWidget);
        QAccessibleInterface *labelInterface = QAccessible::queryAccessibleInterface(labelWidget);
        QCOMPARE(boxInterface->text(QAccessible::Name), labelWidget->text());
        QCOMPARE(boxInterface->text(QAccessible::Description), description);
        const auto labels = boxInterface->relations(QAccessible::Label);
        // Exactly one label may claim the box; a second tied to it would show up here.
        QCOMPARE(labels.size(), 1);
        // Qt keeps one accessible interface for each object, so equal pointers mean the same label
        // widget.
        QCOMPARE(labels.first().first, labelInterface);
        // Without a mnemonic in its text the tie gives the label no shortcut to show.
        QVERIFY(!labelWidget->text().contains(QLatin1Char('&')));
    }

    // Tab leaves the description box instead of typing a tab character into it.
    void tabWalksTheFormInReadingOrder()
    {
        QVERIFY(ui.descriptionTextEdit->tabChangesFocus());
        // The Tab order expected: report path, e-mail, description, Upload, Close. The read-only
        // path box is still a stop, so its text can be reached and copied by keyboard.
        const QList<QWidget *> order{ui.lineEdit, ui.lineEditEmail, ui.descriptionTextEdit,
                                     ui.uploadButton, ui.pushButtonClose};
        QList<QWidget *> walked;
        QWidget *widget = ui.lineEdit;
        // The focus chain is a ring through all widgets of the window, labels included. The walk
        // starts at lineEdit and ends on coming back to it; the condition stands at the end
        // because it would already be false at the start.
        do {
            // The policy is a set of bits: StrongFocus contains TabFocus and passes, while
            // ClickFocus or NoFocus does not, which filters out the widgets Tab skips.
            if (widget->focusPolicy() & Qt::TabFocus)
                walked << widget;
            widget = widget->nextInFocusChain();
        } while (widget != ui.lineEdit);
        QCOMPARE(walked, order);
    }

    // In a QDialog, Enter pressed in a line edit triggers the default button, so it starts the
    // upload and does not close the window.
    void uploadIsTheDefaultButton()
    {
        QVERIFY(ui.uploadButton->isDefault());
        QVERIFY(!ui.pushButtonClose->isDefault());
    }

private:
    // Owns the widgets and layouts, which Qt deletes along with their parent.
    std::unique_ptr<QDialog> dialog;
    // Holds plain pointers into dialog and owns nothing; they are good until the next init().
    Ui_Dialog ui;
};

// Supplies a main() that creates the application object before any test runs, without which no
// widget can be constructed.
QTEST_MAIN(FormTest)
#include "tst_form.moc"
