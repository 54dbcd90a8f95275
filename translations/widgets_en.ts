<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ErrMsgBox</name>
    <message>
        <source>登录失败</source>
        <translation>Sign-in Failed</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>FilterBar</name>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>%1 / %2</source>
        <comment>rows shown / rows in all</comment>
        <translation>%1 of %2</translation>
    </message>
</context>
</TS>
