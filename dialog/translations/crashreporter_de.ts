<?xml version="1.0" encoding="utf-8"?>
<!-- SPDX-License-Identifier: MIT -->
<!DOCTYPE TS>
<!-- The support address and the contact page are written in by the build, as in the form. -->
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>Dialog</name>
    <message>
        <source>Orvane crash reporter</source>
        <translation>Orvane-Absturzmelder</translation>
    </message>
    <message>
        <source>Program Name</source>
        <translation>Programmname</translation>
    </message>
    <message>
        <source>An unexpected error has occured during sofware execution, and we apologize for that.

To help improve this software, please upload the report file or send it to @CRASHREPORTER_SUPPORT_EMAIL_XML@.
Note: This email is used for crash reports only and messages sent to it will not receive a reply. For support, please use the contact page located at @CRASHREPORTER_WEBSITE_XML@.

The report only contains technical information on the running environment and software internal details. No personal details are included in it.</source>
        <translation>Bei der Ausführung der Software ist ein unerwarteter Fehler aufgetreten. Wir bitten dafür um Entschuldigung.

Bitte helfen Sie uns, die Software zu verbessern, indem Sie die Berichtsdatei hochladen oder an @CRASHREPORTER_SUPPORT_EMAIL_XML@ senden.
Hinweis: Diese E-Mail-Adresse dient nur dem Empfang von Absturzberichten; Nachrichten an sie werden nicht beantwortet. Für Supportanfragen nutzen Sie bitte die Kontaktseite unter @CRASHREPORTER_WEBSITE_XML@.

Der Bericht enthält nur technische Angaben zur Laufzeitumgebung und interne Details der Software. Persönliche Daten sind darin nicht enthalten.</translation>
    </message>
    <message>
        <source>Report file:</source>
        <translation>Berichtsdatei:</translation>
    </message>
    <message>
        <source>Path of the crash report file</source>
        <translation>Pfad der Absturzberichtsdatei</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>E-Mail:</translation>
    </message>
    <message>
        <source>(Your email is important if we need to contact you)</source>
        <translation>(Ihre E-Mail-Adresse ist wichtig, falls wir Sie kontaktieren müssen)</translation>
    </message>
    <message>
        <source>Please describe what you were doing in the software when this error occured:</source>
        <translation>Bitte beschreiben Sie, was Sie in der Software gerade getan haben, als der Fehler auftrat:</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Hochladen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>ZCrashReporter</name>
    <message>
        <source>Report upload</source>
        <translation>Hochladen des Berichts</translation>
    </message>
    <message>
        <source>The server seems to be down. Please send the report to @CRASHREPORTER_SUPPORT_EMAIL_XML@.</source>
        <translation>Der Server scheint nicht erreichbar zu sein. Bitte senden Sie den Bericht an @CRASHREPORTER_SUPPORT_EMAIL_XML@.</translation>
    </message>
    <message>
        <source>Thank you. Your report&apos;s id is: %1</source>
        <translation>Vielen Dank. Die Kennung Ihres Berichts lautet: %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>%1 of %2 sent</source>
        <translation>%1 von %2 gesendet</translation>
    </message>
    <message>
        <source>Waiting for the server</source>
        <translation>Warten auf den Server</translation>
    </message>
    <message>
        <source>Cancelled; the report may already have arrived</source>
        <translation>Abgebrochen; der Bericht ist womöglich schon angekommen</translation>
    </message>
</context>
<context>
    <name>PendingReportsWindow</name>
    <message>
        <source>These crash reports could not be sent when they were made. Send them now?</source>
        <translation>Diese Absturzberichte konnten nicht gesendet werden, als sie entstanden. Jetzt senden?</translation>
    </message>
    <message>
        <source>Pending crash reports</source>
        <translation>Ausstehende Absturzberichte</translation>
    </message>
    <message>
        <source>When</source>
        <translation>Wann</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Produkt</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Not before</source>
        <translation>Nicht vor</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Always send pending reports without asking</source>
        <translation>Ausstehende Berichte immer ohne Nachfrage senden</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete the selected report</source>
        <translation>Den ausgewählten Bericht löschen</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Send the pending reports</source>
        <translation>Die ausstehenden Berichte senden</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>Nicht jetzt</translation>
    </message>
    <message>
        <source>Not now: keep the reports for later</source>
        <translation>Nicht jetzt: die Berichte für später aufheben</translation>
    </message>
    <message>
        <source>Not sent: not before %1</source>
        <translation>Nicht gesendet: nicht vor %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Sending…</source>
        <translation>Wird gesendet…</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Not sent; kept for later, not before %1</source>
        <translation>Nicht gesendet; für später aufgehoben, nicht vor %1</translation>
    </message>
    <message>
        <source>Not sent; kept for later</source>
        <translation>Nicht gesendet; für später aufgehoben</translation>
    </message>
    <message>
        <source>Refused by the server; removed</source>
        <translation>Vom Server abgelehnt; entfernt</translation>
    </message>
    <message>
        <source>Not sent after %1 attempts; removed</source>
        <translation>Nach %1 Versuchen nicht gesendet; entfernt</translation>
    </message>
    <message>
        <source>Could not be deleted</source>
        <translation>Konnte nicht gelöscht werden</translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation>Gelöscht</translation>
    </message>
</context>
</TS>
