<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A partial German translation for tst_translations: one plain and one counted text; every other
     text is left to the English file. -->
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>StatusLine</name>
    <message>
        <source>No pending changes.</source>
        <translation>Keine ausstehenden Änderungen.</translation>
    </message>
</context>
<context>
    <name>BackupsDialog</name>
    <message numerus="yes">
        <source>%n game(s) differ</source>
        <translation>
            <numerusform>%n Spiel weicht ab</numerusform>
            <numerusform>%n Spiele weichen ab</numerusform>
        </translation>
    </message>
</context>
</TS>
