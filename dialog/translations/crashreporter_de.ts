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
    <name>PrivacyLink</name>
    <message>
        <source>Privacy policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
</context>
</TS>
