<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>LocalConfigDialog</name>
    <message>
        <source>本地配置</source>
        <translation>Local Configuration</translation>
    </message>
    <message>
        <source>网卡：</source>
        <translation>Adapter:</translation>
    </message>
    <message>
        <source>设备IP：</source>
        <translation>Box IP:</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>联机</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>状态：</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>代理</source>
        <translation>Servers</translation>
    </message>
    <message>
        <source>网卡未选择</source>
        <translation>No adapter selected</translation>
    </message>
    <message>
        <source>请重新选择网卡</source>
        <translation>Please select the adapter again</translation>
    </message>
    <message>
        <source>网卡不可用，扫描完成</source>
        <translation>The adapter cannot be used. Scan finished.</translation>
    </message>
    <message>
        <source>扫描中....</source>
        <translation>Scanning...</translation>
    </message>
    <message>
        <source>扫描完毕</source>
        <translation>Scan finished</translation>
    </message>
    <message>
        <source>IP地址不能为空</source>
        <translation>The IP address cannot be empty</translation>
    </message>
    <message>
        <source>设备已连接</source>
        <translation>The box is already connected</translation>
    </message>
    <message>
        <source>设备连接成功</source>
        <translation>Box connected</translation>
    </message>
    <message>
        <source>刷新成功</source>
        <translation>Refreshed</translation>
    </message>
    <message>
        <source>刷新失败</source>
        <translation>Refresh failed</translation>
    </message>
    <message>
        <source>网络地址与PC冲突，请修改PC的IP地址</source>
        <translation>The address conflicts with this PC. Please change the PC&apos;s IP address.</translation>
    </message>
    <message>
        <source>设置参数不正确</source>
        <translation>The settings are not valid</translation>
    </message>
    <message>
        <source>保存中.....</source>
        <translation>Saving...</translation>
    </message>
    <message>
        <source>wifi连接信息加载失败</source>
        <translation>Could not read the Wi-Fi connection</translation>
    </message>
    <message>
        <source>wifi热点信息加载失败</source>
        <translation>Could not read the Wi-Fi hotspot</translation>
    </message>
</context>
<context>
    <name>PasswdInput</name>
    <message>
        <source>输入密码</source>
        <translation>Enter Password</translation>
    </message>
    <message>
        <source>工程密码</source>
        <translation>Project password</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
