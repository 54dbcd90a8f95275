<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>FourGPage</name>
    <message>
        <source>启用</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>网卡状态：</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>信号强度：</source>
        <translation>Signal:</translation>
    </message>
    <message>
        <source>连接时长：</source>
        <translation>Connected for:</translation>
    </message>
</context>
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
    <message>
        <source>网络SSID：</source>
        <translation>SSID:</translation>
    </message>
    <message>
        <source>密    码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>缺省</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>网卡状态：</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>连接个数：</source>
        <translation>Clients:</translation>
    </message>
    <message>
        <source>本机地址：</source>
        <translation>Local address:</translation>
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
<context>
    <name>NetworkPage</name>
    <message>
        <source>网卡：</source>
        <translation>Adapter:</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>网络设置</source>
        <translation>Addressing</translation>
    </message>
    <message>
        <source>静态IP</source>
        <translation>Static IP</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>IP：</source>
        <translation>IP:</translation>
    </message>
    <message>
        <source>掩码：</source>
        <translation>Mask:</translation>
    </message>
    <message>
        <source>网关：</source>
        <translation>Gateway:</translation>
    </message>
    <message>
        <source>DNS：</source>
        <translation>DNS:</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>ServerAddressPage</name>
    <message>
        <source>本地服务器</source>
        <translation>This PC&apos;s Server</translation>
    </message>
    <message>
        <source>旧服务器：</source>
        <translation>Current server:</translation>
    </message>
    <message>
        <source>新服务器：</source>
        <translation>New server:</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>设备服务器</source>
        <translation>The Box&apos;s Server</translation>
    </message>
    <message>
        <source>获取盒子VPN服务器IP成功</source>
        <translation>Box VPN server read</translation>
    </message>
    <message>
        <source>刷新失败</source>
        <translation>Refresh failed</translation>
    </message>
    <message>
        <source>请先连接设备</source>
        <translation>Connect to a box first</translation>
    </message>
    <message>
        <source>服务器IP地址不能为空</source>
        <translation>The server IP address cannot be empty</translation>
    </message>
</context>
<context>
    <name>SystemInfoPage</name>
    <message>
        <source>应用信息</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <source>本系统唯一序列号：</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>本系统IP地址：</source>
        <translation>IP addresses:</translation>
    </message>
    <message>
        <source>产品配置：</source>
        <translation>Product configuration:</translation>
    </message>
    <message>
        <source>产品编号：</source>
        <translation>Product number:</translation>
    </message>
    <message>
        <source>系统信息</source>
        <translation>System</translation>
    </message>
    <message>
        <source>系统版本：</source>
        <translation>System version:</translation>
    </message>
    <message>
        <source>系统类型：</source>
        <translation>System type:</translation>
    </message>
    <message>
        <source>发布时间：</source>
        <translation>Release date:</translation>
    </message>
    <message>
        <source>构建版本：</source>
        <translation>Build version:</translation>
    </message>
    <message>
        <source>存储信息</source>
        <translation>Storage</translation>
    </message>
    <message>
        <source>物理存储空间：</source>
        <translation>Total storage:</translation>
    </message>
    <message>
        <source>已用存储空间：</source>
        <translation>Used storage:</translation>
    </message>
    <message>
        <source>可用存储空间：</source>
        <translation>Free storage:</translation>
    </message>
    <message>
        <source>可用内存空间：</source>
        <translation>Free memory:</translation>
    </message>
    <message>
        <source>刷新成功</source>
        <translation>Refreshed</translation>
    </message>
    <message>
        <source>刷新失败</source>
        <translation>Refresh failed</translation>
    </message>
</context>
<context>
    <name>WifiClientPage</name>
    <message>
        <source>网络SSID：</source>
        <translation>SSID:</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>密    码：  </source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>网络状态：</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>信号强度：</source>
        <translation>Signal:</translation>
    </message>
    <message>
        <source>连接时长：</source>
        <translation>Connected for:</translation>
    </message>
</context>
<context>
    <name>WifiPage</name>
    <message>
        <source>启用</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Wifi</source>
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <source>Wifi热点</source>
        <translation>Wi-Fi hotspot</translation>
    </message>
</context>
</TS>
