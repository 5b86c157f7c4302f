<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>MainWindow</name>
    <message>
        <source>言語(&amp;G)</source>
        <translation>Lan&amp;guage</translation>
    </message>
    <message>
        <source>自動 (ロケールに従う)</source>
        <translation>Automatic (from the locale)</translation>
    </message>
    <message>
        <source>新しい言語は次回の起動から使われます。</source>
        <translation>The new language is used from the next start of VexLora.</translation>
    </message>
</context>
</TS>
