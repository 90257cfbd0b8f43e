<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <location filename="../OpenDialog.cpp" line="34"/>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>Папка</translation>
    </message>
    <message>
        <location filename="../OpenDialog.cpp" line="35"/>
        <source>Drive</source>
        <translation>Диск</translation>
    </message>
    <message>
        <location filename="../OpenDialog.cpp" line="36"/>
        <source>Shortcut</source>
        <comment>All other platforms</comment>
        <translation>Ссылка</translation>
    </message>
    <message>
        <location filename="../OpenDialog.cpp" line="37"/>
        <source>Unknown</source>
        <translation>Неизвестный</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <location filename="../OpenDialog.cpp" line="38"/>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>TOpenDialog</name>
    <message numerus="yes">
        <location filename="../OpenDialog.cpp" line="98"/>
        <source>%Ln byte(s)</source>
        <translation>
            <numerusform>%Ln байт</numerusform>
            <numerusform>%Ln байта</numerusform>
            <numerusform>%Ln байт</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../OpenDialog.cpp" line="88"/>
        <source>%1 KiB</source>
        <translation>%1 КиБ</translation>
    </message>
    <message>
        <location filename="../OpenDialog.cpp" line="88"/>
        <source>%1 MiB</source>
        <translation>%1 МиБ</translation>
    </message>
    <message>
        <location filename="../OpenDialog.cpp" line="89"/>
        <source>%1 GiB</source>
        <translation>%1 ГиБ</translation>
    </message>
    <message>
        <location filename="../OpenDialog.cpp" line="89"/>
        <source>%1 TiB</source>
        <translation>%1 ТиБ</translation>
    </message>
    <message>
        <location filename="../OpenDialog.cpp" line="90"/>
        <source>%1 PiB</source>
        <translation>%1 ПиБ</translation>
    </message>
    <message>
        <location filename="../OpenDialog.cpp" line="90"/>
        <source>%1 EiB</source>
        <translation>%1 ЭиБ</translation>
    </message>
</context>
</TS>
