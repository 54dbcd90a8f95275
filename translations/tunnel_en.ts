<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ReachProbe</name>
    <message>
        <source>可达 (%1 ms)</source>
        <translation>Reachable (%1 ms)</translation>
    </message>
    <message>
        <source>端口拒绝连接</source>
        <translation>Port refused the connection</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Timed out</translation>
    </message>
</context>
<context>
    <name>Tunnel</name>
    <message>
        <source>解析地址</source>
        <translation>resolving the address</translation>
    </message>
    <message>
        <source>建立连接</source>
        <translation>connecting</translation>
    </message>
    <message>
        <source>等待服务器</source>
        <translation>waiting for the server</translation>
    </message>
    <message>
        <source>认证</source>
        <translation>authenticating</translation>
    </message>
    <message>
        <source>获取配置</source>
        <translation>getting the configuration</translation>
    </message>
    <message>
        <source>分配地址</source>
        <translation>assigning the address</translation>
    </message>
    <message>
        <source>添加路由</source>
        <translation>adding routes</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1 秒内未能重连（%2）</source>
        <translation>could not reconnect within %1 s (%2)</translation>
    </message>
    <message>
        <source>%1 秒内未能重连</source>
        <translation>could not reconnect within %1 s</translation>
    </message>
    <message>
        <source>%1 秒内未能建立隧道</source>
        <translation>could not set up the tunnel within %1 s</translation>
    </message>
    <message>
        <source>隧道程序被终止（信号 %1）</source>
        <translation>the tunnel program was killed (signal %1)</translation>
    </message>
    <message>
        <source>隧道程序已退出（退出码 %1）</source>
        <translation>the tunnel program exited (exit code %1)</translation>
    </message>
    <message>
        <source>隧道出错</source>
        <translation>tunnel error</translation>
    </message>
    <message>
        <source>隧道启动中…</source>
        <translation>Starting the tunnel…</translation>
    </message>
    <message>
        <source>隧道连接中…</source>
        <translation>Connecting the tunnel…</translation>
    </message>
    <message>
        <source>隧道已建立 · %1 · ↓%2 ↑%3</source>
        <translation>Tunnel connected · %1 · ↓%2 ↑%3</translation>
    </message>
    <message>
        <source>隧道已建立 %1 · %2 · ↓%3 ↑%4</source>
        <translation>Tunnel connected %1 · %2 · ↓%3 ↑%4</translation>
    </message>
    <message>
        <source>隧道重连中…</source>
        <translation>Reconnecting the tunnel…</translation>
    </message>
    <message>
        <source>隧道重连中：%1</source>
        <translation>Reconnecting the tunnel: %1</translation>
    </message>
    <message>
        <source>隧道失败：%1</source>
        <translation>Tunnel failed: %1</translation>
    </message>
    <message>
        <source>无法写入隧道配置</source>
        <translation>The tunnel configuration could not be written</translation>
    </message>
    <message>
        <source>服务器的隧道配置含有不允许的指令“%1”（第 %2 行）</source>
        <translation>The server&apos;s tunnel configuration has a directive that is not allowed: “%1” (line %2)</translation>
    </message>
    <message>
        <source>服务器的隧道配置中“&lt;%1&gt;”没有结尾（第 %2 行）</source>
        <translation>The server&apos;s tunnel configuration does not end “&lt;%1&gt;” (line %2)</translation>
    </message>
    <message>
        <source>服务器的隧道配置第 %1 行无法识别</source>
        <translation>Line %1 of the server&apos;s tunnel configuration cannot be read</translation>
    </message>
    <message>
        <source>找不到隧道程序，请将它放在 %1</source>
        <translation>The tunnel program is missing: put it at %1</translation>
    </message>
    <message>
        <source>全部 IPv6 流量经隧道发往设备</source>
        <translation>All IPv6 traffic goes through the tunnel to the box</translation>
    </message>
    <message>
        <source>全部 IPv4 流量经隧道发往设备</source>
        <translation>All IPv4 traffic goes through the tunnel to the box</translation>
    </message>
    <message>
        <source>与本机网卡 %1 的网络 %2 重叠</source>
        <translation>overlaps network %2 of this PC&apos;s adapter %1</translation>
    </message>
    <message>
        <source>与隧道的另一网络 %1 重叠</source>
        <translation>overlaps the tunnel&apos;s other network %1</translation>
    </message>
    <message>
        <source>该设备的隧道接管全部 IPv6 流量：本机的 IPv6 访问都将发往设备</source>
        <translation>This box&apos;s tunnel takes all IPv6 traffic: every IPv6 connection of this PC goes to the box</translation>
    </message>
    <message>
        <source>该设备的隧道接管全部流量：本机的网络访问都将发往设备</source>
        <translation>This box&apos;s tunnel takes all traffic: every connection of this PC goes to the box</translation>
    </message>
    <message>
        <source>本机网卡 %1 的网络 %2 与设备网络 %3 重叠，访问该网段可能不走隧道</source>
        <translation>Network %2 of this PC&apos;s adapter %1 overlaps the box&apos;s network %3: traffic to it may not go through the tunnel</translation>
    </message>
</context>
<context>
    <name>TunnelWatch</name>
    <message>
        <source>隧道程序无法启动</source>
        <translation>the tunnel program could not be started</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
</context>
</TS>
