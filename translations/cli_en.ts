<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Cli</name>
    <message>
        <source>客户端或另一个 tarvo 正在运行</source>
        <translation>The client or another tarvo is running</translation>
    </message>
    <message>
        <source>登录服务器未指定：请用 --server 指定</source>
        <translation>No management server set: give one with --server</translation>
    </message>
    <message>
        <source>用户名未指定：请用 --user 指定</source>
        <translation>No user name set: give one with --user</translation>
    </message>
    <message>
        <source>%1 的密码: </source>
        <translation>Password for %1: </translation>
    </message>
    <message>
        <source>没有输入密码</source>
        <translation>No password was typed</translation>
    </message>
    <message>
        <source>没有密码：请先在客户端记住密码，或设置环境变量 TARVO_PASSWORD，或在终端中运行</source>
        <translation>No password: remember it in the client, set TARVO_PASSWORD, or run in a terminal</translation>
    </message>
    <message>
        <source>登录已失效</source>
        <translation>The sign-in was lost</translation>
    </message>
    <message>
        <source>登录失败</source>
        <translation>Sign-in failed</translation>
    </message>
    <message>
        <source>序列号: %1
名称: %2
状态: %3
IP: %4
备注: %5
</source>
        <translation>SN: %1
Name: %2
State: %3
IP: %4
Comment: %5
</translation>
    </message>
    <message>
        <source>没有设备 %1</source>
        <translation>No box %1</translation>
    </message>
    <message>
        <source>序列号	名称	状态	IP	备注</source>
        <translation>SN	Name	State	IP	Comment</translation>
    </message>
    <message>
        <source>设备 %1 已联机</source>
        <translation>Box %1 connected</translation>
    </message>
    <message>
        <source>断开联机失败</source>
        <translation>Disconnect failed</translation>
    </message>
    <message>
        <source>设备 %1 已断开</source>
        <translation>Box %1 disconnected</translation>
    </message>
    <message>
        <source>诊断信息无法保存：%1</source>
        <translation>The diagnostics could not be saved: %1</translation>
    </message>
</context>
<context>
    <name>CliParser</name>
    <message>
        <source>选项 %1 缺少参数</source>
        <translation>Option %1 needs a value</translation>
    </message>
    <message>
        <source>无法识别的时长“%1”（例如 90s、15m、1h30m）</source>
        <translation>Unknown duration &quot;%1&quot; (for example 90s, 15m, 1h30m)</translation>
    </message>
    <message>
        <source>密码不能作为参数给出：请用记住的密码、环境变量 TARVO_PASSWORD 或终端输入</source>
        <translation>A password is never an argument: use the remembered one, TARVO_PASSWORD or the terminal</translation>
    </message>
    <message>
        <source>未知选项 %1</source>
        <translation>Unknown option %1</translation>
    </message>
    <message>
        <source>缺少命令</source>
        <translation>No command given</translation>
    </message>
    <message>
        <source>命令 %1 需要设备序列号</source>
        <translation>Command %1 needs a box SN</translation>
    </message>
    <message>
        <source>多余的参数 %1</source>
        <translation>Unexpected argument %1</translation>
    </message>
    <message>
        <source>选项 --for 只用于 connect</source>
        <translation>Option --for is for connect only</translation>
    </message>
    <message>
        <source>未知命令 %1</source>
        <translation>Unknown command %1</translation>
    </message>
    <message>
        <source>用 tarvo --help 查看用法</source>
        <translation>See tarvo --help for the usage</translation>
    </message>
    <message>
        <source>用法: tarvo [选项] 命令</source>
        <translation>Usage: tarvo [options] command</translation>
    </message>
    <message>
        <source>命令:</source>
        <translation>Commands:</translation>
    </message>
    <message>
        <source>列出用户的设备及其状态</source>
        <translation>list the user's boxes and their state</translation>
    </message>
    <message>
        <source>显示一台设备的状态</source>
        <translation>show one box's state</translation>
    </message>
    <message>
        <source>联机设备并保持隧道，直到 Ctrl+C、SIGTERM 或 --for 到时，然后断开并退出登录</source>
        <translation>connect the box and keep the tunnel until Ctrl+C, SIGTERM or --for, then disconnect and sign out</translation>
    </message>
    <message>
        <source>断开设备的联机</source>
        <translation>disconnect the box</translation>
    </message>
    <message>
        <source>输出诊断信息（-o 文件 写入文件）</source>
        <translation>print the diagnostic report (-o FILE writes it to a file)</translation>
    </message>
    <message>
        <source>显示版本</source>
        <translation>show the versions</translation>
    </message>
    <message>
        <source>选项:</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>管理服务器地址（默认为客户端的设置）</source>
        <translation>management server (default: the client's setting)</translation>
    </message>
    <message>
        <source>信任的 CA 证书文件（PEM）</source>
        <translation>trusted CA certificates (PEM)</translation>
    </message>
    <message>
        <source>用户名（默认为记住的用户）</source>
        <translation>user name (default: the remembered user)</translation>
    </message>
    <message>
        <source>以 JSON 输出</source>
        <translation>print JSON</translation>
    </message>
    <message>
        <source>connect 的时长，例如 90s、15m、1h30m</source>
        <translation>how long connect stays, e.g. 90s, 15m, 1h30m</translation>
    </message>
    <message>
        <source>report 写入的文件</source>
        <translation>the file report writes</translation>
    </message>
    <message>
        <source>显示本帮助</source>
        <translation>show this help</translation>
    </message>
    <message>
        <source>密码来自记住的密码、环境变量 TARVO_PASSWORD，或在终端中输入（不回显）；不接受命令行参数。</source>
        <translation>The password comes from the remembered one, the environment variable TARVO_PASSWORD, or is typed in a terminal (not shown); never from an argument.</translation>
    </message>
    <message>
        <source>退出码: 0 完成，1 其他错误（如客户端正在运行），2 用法错误，3 登录被拒绝，</source>
        <translation>Exit codes: 0 done, 1 other error (e.g. the client is running), 2 usage error, 3 sign-in refused,</translation>
    </message>
    <message>
        <source>4 服务器无法连接或其证书被拒绝，5 服务器拒绝设备操作，6 隧道失败</source>
        <translation>4 server unreachable or its certificate refused, 5 box operation refused by the server, 6 tunnel failed</translation>
    </message>
</context>
</TS>
