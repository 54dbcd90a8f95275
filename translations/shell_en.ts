<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Startup</name>
    <message>
        <source>启动失败，请以管理员身份启动</source>
        <translation>Could not start. Please run the client as administrator.</translation>
    </message>
    <message>
        <source>启动失败，不能启动多个实例</source>
        <translation>Could not start: the client is already running.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
</TS>
