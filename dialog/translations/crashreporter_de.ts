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
    <message>
        <source>Details…</source>
        <translation>Details…</translation>
    </message>
    <message>
        <source>Report details</source>
        <translation>Berichtdetails</translation>
    </message>
</context>
<context>
    <name>PrivacyLink</name>
    <message>
        <source>Privacy policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
</context>
<context>
    <name>ReportDetails</name>
    <message>
        <source>Text fields sent:</source>
        <translation>Gesendete Textfelder:</translation>
    </message>
    <message>
        <source>Report file sent:</source>
        <translation>Gesendete Berichtsdatei:</translation>
    </message>
    <message>
        <source>Field: %1</source>
        <translation>Feld: %1</translation>
    </message>
    <message>
        <source>File name: %1</source>
        <translation>Dateiname: %1</translation>
    </message>
    <message>
        <source>Size: %1 bytes</source>
        <translation>Größe: %1 Byte</translation>
    </message>
    <message>
        <source>What the report says:</source>
        <translation>Was der Bericht enthält:</translation>
    </message>
    <message>
        <source>The file is not a minidump.</source>
        <translation>Die Datei ist kein Minidump.</translation>
    </message>
    <message>
        <source>Written: %1</source>
        <translation>Erstellt: %1</translation>
    </message>
    <message>
        <source>Operating system: %1</source>
        <translation>Betriebssystem: %1</translation>
    </message>
    <message>
        <source>Processor: %1</source>
        <translation>Prozessor: %1</translation>
    </message>
    <message>
        <source>Processors: %1</source>
        <translation>Prozessoren: %1</translation>
    </message>
    <message>
        <source>Exception: %1</source>
        <translation>Ausnahme: %1</translation>
    </message>
    <message>
        <source>Address: %1</source>
        <translation>Adresse: %1</translation>
    </message>
    <message>
        <source>Crashing thread: %1</source>
        <translation>Absturz im Thread: %1</translation>
    </message>
    <message>
        <source>Module: %1</source>
        <translation>Modul: %1</translation>
    </message>
    <message>
        <source>Module: %1, version %2</source>
        <translation>Modul: %1, Version %2</translation>
    </message>
    <message>
        <source>Threads: %1</source>
        <translation>Threads: %1</translation>
    </message>
    <message>
        <source>Modules: %1</source>
        <translation>Module: %1</translation>
    </message>
    <message>
        <source>Not read: %1</source>
        <translation>Nicht gelesen: %1</translation>
    </message>
    <message>
        <source>access violation</source>
        <translation>Zugriffsverletzung</translation>
    </message>
    <message>
        <source>in-page error</source>
        <translation>Fehler beim Einlesen einer Seite</translation>
    </message>
    <message>
        <source>invalid handle</source>
        <translation>ungültiges Handle</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>kein Speicher mehr frei</translation>
    </message>
    <message>
        <source>illegal instruction</source>
        <translation>unzulässiger Befehl</translation>
    </message>
    <message>
        <source>noncontinuable exception</source>
        <translation>nicht fortsetzbare Ausnahme</translation>
    </message>
    <message>
        <source>invalid disposition</source>
        <translation>ungültige Ausnahmebehandlung</translation>
    </message>
    <message>
        <source>array bounds exceeded</source>
        <translation>Feldgrenzen überschritten</translation>
    </message>
    <message>
        <source>floating-point denormal operand</source>
        <translation>denormalisierter Gleitkommaoperand</translation>
    </message>
    <message>
        <source>floating-point divide by zero</source>
        <translation>Gleitkommadivision durch null</translation>
    </message>
    <message>
        <source>floating-point inexact result</source>
        <translation>ungenaues Gleitkommaergebnis</translation>
    </message>
    <message>
        <source>floating-point invalid operation</source>
        <translation>ungültige Gleitkommaoperation</translation>
    </message>
    <message>
        <source>floating-point overflow</source>
        <translation>Gleitkommaüberlauf</translation>
    </message>
    <message>
        <source>floating-point stack check</source>
        <translation>Gleitkomma-Stapelfehler</translation>
    </message>
    <message>
        <source>floating-point underflow</source>
        <translation>Gleitkommaunterlauf</translation>
    </message>
    <message>
        <source>integer divide by zero</source>
        <translation>Ganzzahldivision durch null</translation>
    </message>
    <message>
        <source>integer overflow</source>
        <translation>Ganzzahlüberlauf</translation>
    </message>
    <message>
        <source>privileged instruction</source>
        <translation>privilegierter Befehl</translation>
    </message>
    <message>
        <source>stack overflow</source>
        <translation>Stapelüberlauf</translation>
    </message>
    <message>
        <source>DLL not found</source>
        <translation>DLL nicht gefunden</translation>
    </message>
    <message>
        <source>DLL initialization failed</source>
        <translation>DLL-Initialisierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Ctrl+C exit</source>
        <translation>Beenden mit Strg+C</translation>
    </message>
    <message>
        <source>heap corruption</source>
        <translation>beschädigter Heap</translation>
    </message>
    <message>
        <source>fast fail (stack buffer overrun)</source>
        <translation>Schnellabbruch (Stapelpufferüberlauf)</translation>
    </message>
    <message>
        <source>assertion failure</source>
        <translation>fehlgeschlagene Zusicherung</translation>
    </message>
    <message>
        <source>fail-fast exception</source>
        <translation>Schnellabbruch-Ausnahme</translation>
    </message>
    <message>
        <source>datatype misalignment</source>
        <translation>falsch ausgerichteter Datentyp</translation>
    </message>
    <message>
        <source>breakpoint</source>
        <translation>Haltepunkt</translation>
    </message>
    <message>
        <source>single step</source>
        <translation>Einzelschritt</translation>
    </message>
    <message>
        <source>fatal application exit (abort)</source>
        <translation>schwerwiegendes Programmende (abort)</translation>
    </message>
    <message>
        <source>C++ exception</source>
        <translation>C++-Ausnahme</translation>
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
