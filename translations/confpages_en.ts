<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>HotspotPage</name>
    <message>
        <source>%1 个</source>
        <translation>%1 connected</translation>
    </message>
    <message>
        <source>%1  个</source>
        <translation>%1 connected</translation>
    </message>
</context>
<context>
    <name>NetPageText</name>
    <message>
        <source>连接断开</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>连接正常</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>异常状态</source>
        <translation>Not running</translation>
    </message>
    <message>
        <source>正常运行</source>
        <translation>Running</translation>
    </message>
</context>
</TS>
