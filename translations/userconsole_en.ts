<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>BoxTableModel</name>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>已占用</source>
        <translation>In use</translation>
    </message>
    <message>
        <source>已联机</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial Number</translation>
    </message>
    <message>
        <source>设备名</source>
        <translation>Box Name</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>备注信息</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>取消收藏（单击或按 %1）</source>
        <translation>Unstar (click or press %1)</translation>
    </message>
    <message>
        <source>收藏（单击或按 %1）</source>
        <translation>Star (click or press %1)</translation>
    </message>
    <message>
        <source>收藏</source>
        <translation>Starred</translation>
    </message>
</context>
<context>
    <name>RemoteNetPanel</name>
    <message>
        <source>远端网络</source>
        <translation>Remote networks</translation>
    </message>
    <message>
        <source>检测</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>隧道地址</source>
        <translation>Tunnel address</translation>
    </message>
    <message>
        <source>服务器地址</source>
        <translation>Server address</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected for</translation>
    </message>
    <message>
        <source>流量</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>主机</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>收 %1 / 发 %2</source>
        <translation>In %1 / out %2</translation>
    </message>
    <message>
        <source>（服务器推送）</source>
        <translation> (pushed by the server)</translation>
    </message>
    <message>
        <source>隧道未路由其他网络</source>
        <translation>The tunnel routes no other network</translation>
    </message>
    <message>
        <source>检测中…</source>
        <translation>Checking…</translation>
    </message>
</context>
<context>
    <name>UserPage</name>
    <message>
        <source>用户控制</source>
        <translation>User Console</translation>
    </message>
    <message>
        <source>添加设备</source>
        <translation>Add Box</translation>
    </message>
    <message>
        <source>编辑设备</source>
        <translation>Edit Box</translation>
    </message>
    <message>
        <source>删除设备</source>
        <translation>Delete Box</translation>
    </message>
    <message>
        <source>联机设备</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>刷新列表</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>断开联机</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>断开链接</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>修改密码</source>
        <translation>Change Password</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Sign Out</translation>
    </message>
    <message>
        <source>拉取设备列表中,请稍后</source>
        <translation>Loading the box list, please wait...</translation>
    </message>
    <message>
        <source>没有选择任何设备</source>
        <translation>No box is selected.</translation>
    </message>
    <message>
        <source>选中的设备不是本机联机的设备</source>
        <translation>The selected box was not connected from this computer.</translation>
    </message>
    <message>
        <source>设备联机中</source>
        <translation>Connecting to the box...</translation>
    </message>
    <message>
        <source>设备联机断开中</source>
        <translation>Disconnecting from the box...</translation>
    </message>
    <message>
        <source>断开联机失败</source>
        <translation>Could not disconnect from the box.</translation>
    </message>
    <message>
        <source>设备“%1”的隧道出错：%2</source>
        <translation>The tunnel to box “%1” failed: %2</translation>
    </message>
    <message>
        <source>隧道错误</source>
        <translation>Tunnel Error</translation>
    </message>
    <message>
        <source>设备添加中，请稍等</source>
        <translation>Adding the box, please wait...</translation>
    </message>
    <message>
        <source>添加设备提示</source>
        <translation>Add Box</translation>
    </message>
    <message>
        <source>请选中要删除的设备</source>
        <translation>Select the box to delete.</translation>
    </message>
    <message>
        <source>删除设备中，请稍等</source>
        <translation>Deleting the box, please wait...</translation>
    </message>
    <message>
        <source>请选中要编辑的设备</source>
        <translation>Select the box to edit.</translation>
    </message>
    <message>
        <source>正在获取设备信息</source>
        <translation>Loading the box details...</translation>
    </message>
    <message>
        <source>保存中，请稍后</source>
        <translation>Saving, please wait...</translation>
    </message>
    <message>
        <source>保存密码中，请稍后</source>
        <translation>Saving the password, please wait...</translation>
    </message>
    <message>
        <source>密码修改了，请重新登录</source>
        <translation>Your password was changed. Please sign in again.</translation>
    </message>
    <message>
        <source>重新登录提示</source>
        <translation>Sign In Again</translation>
    </message>
    <message>
        <source>用户掉线了，是否重连</source>
        <translation>You were signed out. Sign in again?</translation>
    </message>
    <message>
        <source>登录错误</source>
        <translation>Sign-in Error</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>导出诊断信息</source>
        <translation>Export Diagnostics</translation>
    </message>
    <message>
        <source>文本文件 (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>诊断信息无法保存：%1</source>
        <translation>The diagnostics could not be saved: %1</translation>
    </message>
    <message>
        <source>网络冲突</source>
        <translation>Network clash</translation>
    </message>
    <message>
        <source>只看收藏</source>
        <translation>Starred only</translation>
    </message>
</context>
</TS>
