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
</context>
<context>
    <name>PrivacyLink</name>
    <message>
        <source>Privacy policy</source>
        <translation>Politique de confidentialité</translation>
    </message>
</context>
</TS>
