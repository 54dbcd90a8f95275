<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>DeviceOnlineJob</name>
    <message>
        <source>连接失败</source>
        <translation>Could not connect</translation>
    </message>
    <message>
        <source>连接成功</source>
        <translation>Connected</translation>
    </message>
</context>
<context>
    <name>DeviceWriteJob</name>
    <message>
        <source>网络通讯失败</source>
        <translation>Network communication failed</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Could not save</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved</translation>
    </message>
</context>
<context>
    <name>NetConfPageWriteJob</name>
    <message>
        <source>保存成功</source>
        <translation>Saved</translation>
    </message>
</context>
<context>
    <name>PasswdJob</name>
    <message>
        <source>取消连接</source>
        <translation>Connection cancelled</translation>
    </message>
    <message>
        <source>连接成功</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>密码不正确</source>
        <translation>Wrong password</translation>
    </message>
    <message>
        <source>网络超时</source>
        <translation>Network timed out</translation>
    </message>
</context>
<context>
    <name>VPNRpcObject</name>
    <message>
        <source>连接设备失败</source>
        <translation>Could not connect to the box</translation>
    </message>
    <message>
        <source>服务器IP地址格式错误</source>
        <translation>The server IP address is badly formed</translation>
    </message>
    <message>
        <source>取消连接成功</source>
        <translation>Connection cancelled</translation>
    </message>
    <message>
        <source>密码错误，连接失败</source>
        <translation>Wrong password: could not connect</translation>
    </message>
    <message>
        <source>修改设备服务器IP地址成功</source>
        <translation>The box's server IP address was changed</translation>
    </message>
    <message>
        <source>设备服务器IP地址无效</source>
        <translation>The box's server IP address is not valid</translation>
    </message>
</context>
</TS>
