<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AppFrmWnd</name>
    <message>
        <source>本地配置</source>
        <translation>Local configuration</translation>
    </message>
</context>
<context>
    <name>AppLogin</name>
    <message>
        <source>登录</source>
        <translation>Sign In</translation>
    </message>
    <message>
        <source>记住密码</source>
        <translation>Remember password</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>请输入密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>用户名不能为空</source>
        <translation>Enter your user name.</translation>
    </message>
    <message>
        <source>用户名太长</source>
        <translation>The user name is too long.</translation>
    </message>
    <message>
        <source>用户密码不能为空</source>
        <translation>Enter your password.</translation>
    </message>
    <message>
        <source>用户密码太长</source>
        <translation>The password is too long.</translation>
    </message>
    <message>
        <source>登录服务器未指定</source>
        <translation>No server is set for signing in.</translation>
    </message>
    <message>
        <source>登录失败</source>
        <translation>Sign-in Failed</translation>
    </message>
    <message>
        <source>服务器连接中...</source>
        <translation>Connecting to the server...</translation>
    </message>
    <message>
        <source>登录失败，请检查网络是否正常</source>
        <translation>Could not sign in. Please check the network.</translation>
    </message>
    <message>
        <source>登录错误</source>
        <translation>Sign-in Error</translation>
    </message>
</context>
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
<context>
    <name>TrayIcon</name>
    <message>
        <source>显示窗口</source>
        <translation>Show Window</translation>
    </message>
    <message>
        <source>断开联机</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>TrayState</name>
    <message>
        <source>隧道已重新连接</source>
        <translation>Tunnel reconnected</translation>
    </message>
    <message>
        <source>隧道已建立</source>
        <translation>Tunnel connected</translation>
    </message>
    <message>
        <source>隧道连接中断，正在重连</source>
        <translation>Tunnel connection lost, reconnecting</translation>
    </message>
    <message>
        <source>登录已失效，请重新登录</source>
        <translation>Signed out by the server, please sign in again</translation>
    </message>
    <message>
        <source>未登录</source>
        <translation>Not signed in</translation>
    </message>
    <message>
        <source>已登录</source>
        <translation>Signed in</translation>
    </message>
</context>
</TS>
