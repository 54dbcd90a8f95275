<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>BoxConnectSequence</name>
    <message>
        <source>客户端掉线</source>
        <translation>Connection lost</translation>
    </message>
    <message>
        <source>连接的设备SN无效</source>
        <translation>The box&apos;s serial number is not valid</translation>
    </message>
    <message>
        <source>设备组网成功</source>
        <translation>Box connected to the VPN</translation>
    </message>
</context>
<context>
    <name>BoxLink</name>
    <message>
        <source>正在联机设备，请稍后再试</source>
        <translation>A box is being connected; please try again shortly.</translation>
    </message>
    <message>
        <source>正在断开设备，请稍后再试</source>
        <translation>This box is being disconnected; please try again shortly.</translation>
    </message>
    <message>
        <source>请先断开已联机的设备</source>
        <translation>Disconnect the connected box first</translation>
    </message>
    <message>
        <source>设备组网失败，服务器给出的VPN参数无效</source>
        <translation>Could not connect the box to the VPN: the server gave invalid VPN settings</translation>
    </message>
</context>
<context>
    <name>BoxReleaseSequence</name>
    <message>
        <source>客户端掉线了</source>
        <translation>Connection lost</translation>
    </message>
    <message>
        <source>设备关闭VPN成功</source>
        <translation>The box&apos;s VPN is off</translation>
    </message>
    <message>
        <source>拉取设备列表失败</source>
        <translation>Could not get the box list</translation>
    </message>
    <message>
        <source>拉取设备列表成功</source>
        <translation>Box list received</translation>
    </message>
    <message>
        <source>设备SN不存在</source>
        <translation>No box has this serial number</translation>
    </message>
    <message>
        <source>拉取设备信息失败</source>
        <translation>Could not get the box details</translation>
    </message>
    <message>
        <source>设备断开联机成功</source>
        <translation>Box disconnected</translation>
    </message>
</context>
<context>
    <name>ServerSequence</name>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>位置错误</source>
        <translation>Unknown error</translation>
    </message>
</context>
</TS>
