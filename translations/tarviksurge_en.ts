<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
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
        <source>Restoring it changes the launch options of %n game(s):</source>
        <translation>
            <numerusform>Restoring it changes the launch options of %n game:</numerusform>
            <numerusform>Restoring it changes the launch options of %n games:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Remove the %n selected backup(s)? They cannot be brought back.</source>
        <translation>
            <numerusform>Remove the %n selected backup? It cannot be brought back.</numerusform>
            <numerusform>Remove the %n selected backups? They cannot be brought back.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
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
        <source>Changes applied to %1 of %n game(s).</source>
        <translation>
            <numerusform>Changes applied to %1 of %n game.</numerusform>
            <numerusform>Changes applied to %1 of %n games.</numerusform>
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
        <source>Copy the settings of %1 to %n other managed game(s)?</source>
        <translation>
            <numerusform>Copy the settings of %1 to %n other managed game?</numerusform>
            <numerusform>Copy the settings of %1 to %n other managed games?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n game(s) with pending changes. Steam must close briefly to apply.</source>
        <translation>
            <numerusform>%n game with pending changes. Steam must close briefly to apply.</numerusform>
            <numerusform>%n games with pending changes. Steam must close briefly to apply.</numerusform>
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
</context>
</TS>
