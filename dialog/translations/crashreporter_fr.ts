<?xml version="1.0" encoding="utf-8"?>
<!-- SPDX-License-Identifier: MIT -->
<!DOCTYPE TS>
<!-- The support address and the contact page are written in by the build, as in the form. -->
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>Dialog</name>
    <message>
        <source>Orvane crash reporter</source>
        <translation>Rapport de plantage Orvane</translation>
    </message>
    <message>
        <source>Program Name</source>
        <translation>Nom du programme</translation>
    </message>
    <message>
        <source>An unexpected error has occured during sofware execution, and we apologize for that.

To help improve this software, please upload the report file or send it to @CRASHREPORTER_SUPPORT_EMAIL_XML@.
Note: This email is used for crash reports only and messages sent to it will not receive a reply. For support, please use the contact page located at @CRASHREPORTER_WEBSITE_XML@.

The report only contains technical information on the running environment and software internal details. No personal details are included in it.</source>
        <translation>Une erreur inattendue s&apos;est produite pendant l&apos;exécution du logiciel. Nous vous prions de nous en excuser.

Pour nous aider à améliorer ce logiciel, veuillez envoyer le fichier de rapport ou le transmettre par e-mail à @CRASHREPORTER_SUPPORT_EMAIL_XML@.
Remarque : cette adresse sert uniquement à recevoir les rapports de plantage ; les messages qui y sont envoyés ne recevront pas de réponse. Pour obtenir de l&apos;aide, veuillez utiliser la page de contact à l&apos;adresse @CRASHREPORTER_WEBSITE_XML@.

Le rapport contient uniquement des informations techniques sur l&apos;environnement d&apos;exécution et des détails internes du logiciel. Aucune donnée personnelle n&apos;y figure.</translation>
    </message>
    <message>
        <source>Report file:</source>
        <translation>Fichier de rapport :</translation>
    </message>
    <message>
        <source>Path of the crash report file</source>
        <translation>Chemin du fichier de rapport de plantage</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>E-mail :</translation>
    </message>
    <message>
        <source>(Your email is important if we need to contact you)</source>
        <translation>(Votre adresse e-mail est importante si nous devons vous contacter)</translation>
    </message>
    <message>
        <source>Please describe what you were doing in the software when this error occured:</source>
        <translation>Veuillez décrire ce que vous faisiez dans le logiciel lorsque l&apos;erreur s&apos;est produite :</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Envoyer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>ZCrashReporter</name>
    <message>
        <source>Report upload</source>
        <translation>Envoi du rapport</translation>
    </message>
    <message>
        <source>The server seems to be down. Please send the report to @CRASHREPORTER_SUPPORT_EMAIL_XML@.</source>
        <translation>Le serveur semble indisponible. Veuillez envoyer le rapport à @CRASHREPORTER_SUPPORT_EMAIL_XML@.</translation>
    </message>
    <message>
        <source>Thank you. Your report&apos;s id is: %1</source>
        <translation>Merci. L&apos;identifiant de votre rapport est : %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>%1 of %2 sent</source>
        <translation>%1 sur %2 envoyés</translation>
    </message>
    <message>
        <source>Waiting for the server</source>
        <translation>En attente du serveur</translation>
    </message>
    <message>
        <source>Cancelled; the report may already have arrived</source>
        <translation>Annulé ; le rapport est peut-être déjà arrivé</translation>
    </message>
    <message>
        <source>Details…</source>
        <translation>Détails…</translation>
    </message>
    <message>
        <source>Report details</source>
        <translation>Détails du rapport</translation>
    </message>
</context>
<context>
    <name>PrivacyLink</name>
    <message>
        <source>Privacy policy</source>
        <translation>Politique de confidentialité</translation>
    </message>
</context>
<context>
    <name>ReportDetails</name>
    <message>
        <source>Text fields sent:</source>
        <translation>Champs de texte envoyés :</translation>
    </message>
    <message>
        <source>Report file sent:</source>
        <translation>Fichier de rapport envoyé :</translation>
    </message>
    <message>
        <source>Field: %1</source>
        <translation>Champ : %1</translation>
    </message>
    <message>
        <source>File name: %1</source>
        <translation>Nom du fichier : %1</translation>
    </message>
    <message>
        <source>Size: %1 bytes</source>
        <translation>Taille : %1 octets</translation>
    </message>
    <message>
        <source>What the report says:</source>
        <translation>Ce que dit le rapport :</translation>
    </message>
    <message>
        <source>The file is not a minidump.</source>
        <translation>Le fichier n&apos;est pas un minidump.</translation>
    </message>
    <message>
        <source>Written: %1</source>
        <translation>Écrit : %1</translation>
    </message>
    <message>
        <source>Operating system: %1</source>
        <translation>Système d&apos;exploitation : %1</translation>
    </message>
    <message>
        <source>Processor: %1</source>
        <translation>Processeur : %1</translation>
    </message>
    <message>
        <source>Processors: %1</source>
        <translation>Processeurs : %1</translation>
    </message>
    <message>
        <source>Exception: %1</source>
        <translation>Exception : %1</translation>
    </message>
    <message>
        <source>Address: %1</source>
        <translation>Adresse : %1</translation>
    </message>
    <message>
        <source>Crashing thread: %1</source>
        <translation>Thread de l&apos;erreur : %1</translation>
    </message>
    <message>
        <source>Module: %1</source>
        <translation>Module : %1</translation>
    </message>
    <message>
        <source>Module: %1, version %2</source>
        <translation>Module : %1, version %2</translation>
    </message>
    <message>
        <source>Threads: %1</source>
        <translation>Threads : %1</translation>
    </message>
    <message>
        <source>Modules: %1</source>
        <translation>Modules : %1</translation>
    </message>
    <message>
        <source>Not read: %1</source>
        <translation>Non lu : %1</translation>
    </message>
    <message>
        <source>access violation</source>
        <translation>violation d&apos;accès</translation>
    </message>
    <message>
        <source>in-page error</source>
        <translation>erreur de lecture de page</translation>
    </message>
    <message>
        <source>invalid handle</source>
        <translation>handle non valide</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>mémoire insuffisante</translation>
    </message>
    <message>
        <source>illegal instruction</source>
        <translation>instruction illégale</translation>
    </message>
    <message>
        <source>noncontinuable exception</source>
        <translation>exception non continuable</translation>
    </message>
    <message>
        <source>invalid disposition</source>
        <translation>disposition non valide</translation>
    </message>
    <message>
        <source>array bounds exceeded</source>
        <translation>dépassement des limites d&apos;un tableau</translation>
    </message>
    <message>
        <source>floating-point denormal operand</source>
        <translation>opérande à virgule flottante dénormalisé</translation>
    </message>
    <message>
        <source>floating-point divide by zero</source>
        <translation>division à virgule flottante par zéro</translation>
    </message>
    <message>
        <source>floating-point inexact result</source>
        <translation>résultat à virgule flottante inexact</translation>
    </message>
    <message>
        <source>floating-point invalid operation</source>
        <translation>opération à virgule flottante non valide</translation>
    </message>
    <message>
        <source>floating-point overflow</source>
        <translation>dépassement de capacité à virgule flottante</translation>
    </message>
    <message>
        <source>floating-point stack check</source>
        <translation>erreur de pile à virgule flottante</translation>
    </message>
    <message>
        <source>floating-point underflow</source>
        <translation>soupassement à virgule flottante</translation>
    </message>
    <message>
        <source>integer divide by zero</source>
        <translation>division entière par zéro</translation>
    </message>
    <message>
        <source>integer overflow</source>
        <translation>dépassement de capacité d&apos;entier</translation>
    </message>
    <message>
        <source>privileged instruction</source>
        <translation>instruction privilégiée</translation>
    </message>
    <message>
        <source>stack overflow</source>
        <translation>dépassement de pile</translation>
    </message>
    <message>
        <source>DLL not found</source>
        <translation>DLL introuvable</translation>
    </message>
    <message>
        <source>DLL initialization failed</source>
        <translation>échec de l&apos;initialisation d&apos;une DLL</translation>
    </message>
    <message>
        <source>Ctrl+C exit</source>
        <translation>arrêt par Ctrl+C</translation>
    </message>
    <message>
        <source>heap corruption</source>
        <translation>corruption du tas</translation>
    </message>
    <message>
        <source>fast fail (stack buffer overrun)</source>
        <translation>arrêt immédiat (dépassement de tampon de pile)</translation>
    </message>
    <message>
        <source>assertion failure</source>
        <translation>échec d&apos;assertion</translation>
    </message>
    <message>
        <source>fail-fast exception</source>
        <translation>exception d&apos;arrêt immédiat</translation>
    </message>
    <message>
        <source>datatype misalignment</source>
        <translation>mauvais alignement de type de données</translation>
    </message>
    <message>
        <source>breakpoint</source>
        <translation>point d&apos;arrêt</translation>
    </message>
    <message>
        <source>single step</source>
        <translation>pas à pas</translation>
    </message>
    <message>
        <source>fatal application exit (abort)</source>
        <translation>arrêt fatal de l&apos;application (abort)</translation>
    </message>
    <message>
        <source>C++ exception</source>
        <translation>exception C++</translation>
    </message>
</context>
<context>
    <name>PendingReportsWindow</name>
    <message>
        <source>These crash reports could not be sent when they were made. Send them now?</source>
        <translation>Ces rapports de plantage n&apos;ont pas pu être envoyés au moment où ils ont été faits. Les envoyer maintenant ?</translation>
    </message>
    <message>
        <source>Pending crash reports</source>
        <translation>Rapports de plantage en attente</translation>
    </message>
    <message>
        <source>When</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Produit</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Not before</source>
        <translation>Pas avant</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Always send pending reports without asking</source>
        <translation>Toujours envoyer les rapports en attente sans demander</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Delete the selected report</source>
        <translation>Supprimer le rapport sélectionné</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Envoyer</translation>
    </message>
    <message>
        <source>Send the pending reports</source>
        <translation>Envoyer les rapports en attente</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>Pas maintenant</translation>
    </message>
    <message>
        <source>Not now: keep the reports for later</source>
        <translation>Pas maintenant : garder les rapports pour plus tard</translation>
    </message>
    <message>
        <source>Not sent: not before %1</source>
        <translation>Non envoyé : pas avant %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Sending…</source>
        <translation>Envoi…</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Envoyé</translation>
    </message>
    <message>
        <source>Not sent; kept for later, not before %1</source>
        <translation>Non envoyé ; gardé pour plus tard, pas avant %1</translation>
    </message>
    <message>
        <source>Not sent; kept for later</source>
        <translation>Non envoyé ; gardé pour plus tard</translation>
    </message>
    <message>
        <source>Refused by the server; removed</source>
        <translation>Refusé par le serveur ; supprimé</translation>
    </message>
    <message>
        <source>Not sent after %1 attempts; removed</source>
        <translation>Non envoyé après %1 tentatives ; supprimé</translation>
    </message>
    <message>
        <source>Could not be deleted</source>
        <translation>N&apos;a pas pu être supprimé</translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation>Supprimé</translation>
    </message>
</context>
</TS>
