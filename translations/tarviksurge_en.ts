<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>ApplyFlow</name>
    <message numerus="yes">
        <source>Changes applied to %1 of %n game(s).</source>
        <translation>
            <numerusform>Changes applied to %1 of %n game.</numerusform>
            <numerusform>Changes applied to %1 of %n games.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Waiting for Steam to close…
Giving up in %n second(s).</source>
        <translation>
            <numerusform>Waiting for Steam to close…
Giving up in %n second.</numerusform>
            <numerusform>Waiting for Steam to close…
Giving up in %n seconds.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>tarviksurge-gamescope was not found on PATH, so %n game(s) whose launch line Apply writes will not start until it is installed.</source>
        <translation>
            <numerusform>tarviksurge-gamescope was not found on PATH, so %n game whose launch line Apply writes will not start until it is installed.</numerusform>
            <numerusform>tarviksurge-gamescope was not found on PATH, so %n games whose launch lines Apply writes will not start until it is installed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 does not accept %2, so %n game(s) whose launch line Apply writes will not start with it.</source>
        <extracomment>%1 is &quot;This tarviksurge-gamescope&quot; with its version when known, %2 a list of options.</extracomment>
        <translation>
            <numerusform>%1 does not accept %2, so %n game whose launch line Apply writes will not start with it.</numerusform>
            <numerusform>%1 does not accept %2, so %n games whose launch lines Apply writes will not start with it.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Apply the changes to %n game(s) before closing?</source>
        <translation>
            <numerusform>Apply the changes to %n game before closing?</numerusform>
            <numerusform>Apply the changes to %n games before closing?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The launch options of %n game(s) change to those in the backup.</source>
        <translation>
            <numerusform>The launch options of %n game change to those in the backup.</numerusform>
            <numerusform>The launch options of %n games change to those in the backup.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Restore the launch options of %n game(s) from the backup of %1?</source>
        <translation>
            <numerusform>Restore the launch options of %n game from the backup of %1?</numerusform>
            <numerusform>Restore the launch options of %n games from the backup of %1?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>… and %n game(s) of %1</source>
        <extracomment>One other account&apos;s edits in the question on closing: %1 is the account&apos;s name.</extracomment>
        <translation>
            <numerusform>… and %n game of %1</numerusform>
            <numerusform>… and %n games of %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The changes to %n game(s) of %1 are not applied.</source>
        <translation>
            <numerusform>The changes to %n game of %1 are not applied.</numerusform>
            <numerusform>The changes to %n games of %1 are not applied.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Changes applied to the account shown; other accounts still have changes to %n game(s) that are not applied.</source>
        <translation>
            <numerusform>Changes applied to the account shown; other accounts still have changes to %n game that are not applied.</numerusform>
            <numerusform>Changes applied to the account shown; other accounts still have changes to %n games that are not applied.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The launch line of %n game(s) cannot carry their own options, so Apply would write it without any:</source>
        <translation>
            <numerusform>The launch line of %n game cannot carry its own options, so Apply would write it without any:</numerusform>
            <numerusform>The launch lines of %n games cannot carry their own options, so Apply would write them without any:</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BackupsDialog</name>
    <message numerus="yes">
        <source>%n game(s) differ</source>
        <translation>
            <numerusform>%n game differs</numerusform>
            <numerusform>%n games differ</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>… and %n more</source>
        <translation>
            <numerusform>… and %n more</numerusform>
            <numerusform>… and %n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n backup(s) selected.</source>
        <translation>
            <numerusform>%n backup selected.</numerusform>
            <numerusform>%n backups selected.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Remove the %n selected backup(s)? They cannot be brought back.</source>
        <translation>
            <numerusform>Remove the %n selected backup? It cannot be brought back.</numerusform>
            <numerusform>Remove the %n selected backups? They cannot be brought back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Each time TarvikSurge applies changes, it first copies Steam&apos;s launch options file. It keeps the oldest copy and the %n newest, and removes the others:</source>
        <translation>
            <numerusform>Each time TarvikSurge applies changes, it first copies Steam&apos;s launch options file. It keeps the oldest copy and the %n newest, and removes the others:</numerusform>
            <numerusform>Each time TarvikSurge applies changes, it first copies Steam&apos;s launch options file. It keeps the oldest copy and the %n newest, and removes the others:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The launch options of %n game(s) differ from the current file. Restore puts back those of the games checked below and leaves everything else in Steam&apos;s file as it is.</source>
        <translation>
            <numerusform>The launch options of %n game differ from the current file. Restore puts back those of the games checked below and leaves everything else in Steam&apos;s file as it is.</numerusform>
            <numerusform>The launch options of %n games differ from the current file. Restore puts back those of the games checked below and leaves everything else in Steam&apos;s file as it is.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GameListPane</name>
    <message numerus="yes">
        <source>No installed games were found in %n Steam libraries.

Install a game in Steam, then press Refresh.</source>
        <translation>
            <numerusform>No installed games were found in %n Steam library.

Install a game in Steam, then press Refresh.</numerusform>
            <numerusform>No installed games were found in %n Steam libraries.

Install a game in Steam, then press Refresh.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Copy the settings of %1 to %n other managed game(s)?</source>
        <translation>
            <numerusform>Copy the settings of %1 to %n other managed game?</numerusform>
            <numerusform>Copy the settings of %1 to %n other managed games?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GameSettingsPane</name>
    <message numerus="yes">
        <source>A profile called %1 exists already, and %n game(s) follow it. Replace its settings with these?</source>
        <translation>
            <numerusform>A profile called %1 exists already, and %n game follows it. Replace its settings with these?</numerusform>
            <numerusform>A profile called %1 exists already, and %n games follow it. Replace its settings with these?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ProfileEditDialog</name>
    <message numerus="yes">
        <source>%n game(s) follow this profile; each one&apos;s launch line changes with it.</source>
        <translation>
            <numerusform>%n game follows this profile; its launch line changes with it.</numerusform>
            <numerusform>%n games follow this profile; each one&apos;s launch line changes with it.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ProfilesDialog</name>
    <message numerus="yes">
        <source>%n game(s) follow %1. Delete it? They keep its settings as their own.</source>
        <translation>
            <numerusform>%n game follows %1. Delete it? It keeps its settings as its own.</numerusform>
            <numerusform>%n games follow %1. Delete it? They keep its settings as their own.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SelectionBar</name>
    <message numerus="yes">
        <source>%n game(s) selected</source>
        <translation>
            <numerusform>%n game selected</numerusform>
            <numerusform>%n games selected</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message numerus="yes">
        <source>%n game(s) with pending changes. Steam must close briefly to apply.</source>
        <translation>
            <numerusform>%n game with pending changes. Steam must close briefly to apply.</numerusform>
            <numerusform>%n games with pending changes. Steam must close briefly to apply.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n game(s) with pending changes.</source>
        <translation>
            <numerusform>%n game with pending changes.</numerusform>
            <numerusform>%n games with pending changes.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Discard the changes to %n game(s) that are not applied yet? Their check marks and settings go back to what Steam and TarvikSurge hold now.</source>
        <translation>
            <numerusform>Discard the changes to %n game that are not applied yet? Its check mark and settings go back to what Steam and TarvikSurge hold now.</numerusform>
            <numerusform>Discard the changes to %n games that are not applied yet? Their check marks and settings go back to what Steam and TarvikSurge hold now.</numerusform>
        </translation>
    </message>
</context>
</TS>
