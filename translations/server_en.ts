<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ServerClient</name>
    <message>
        <source>VPN服务器已经登录，重新登录前必须退出登录</source>
        <translation>Already signed in to the VPN server: sign out before signing in again</translation>
    </message>
    <message>
        <source>VPN服务器登录成功</source>
        <translation>Signed in to the VPN server</translation>
    </message>
    <message>
        <source>VPN服务器注销成功</source>
        <translation>Signed out of the VPN server</translation>
    </message>
    <message>
        <source>退出登录成功</source>
        <translation>Signed out</translation>
    </message>
</context>
<context>
    <name>ServerProtocol</name>
    <message>
        <source>登录失败，未知错误</source>
        <translation>Sign-in failed: unknown error</translation>
    </message>
    <message>
        <source>登录成功</source>
        <translation>Signed in</translation>
    </message>
    <message>
        <source>登录失败，用户名或密码无效</source>
        <translation>Sign-in failed: invalid user name or password</translation>
    </message>
    <message>
        <source>登录失败，用户已登录</source>
        <translation>Sign-in failed: the user is already signed in</translation>
    </message>
    <message>
        <source>登录失败，用户名密码过长</source>
        <translation>Sign-in failed: user name or password too long</translation>
    </message>
    <message>
        <source>注销失败，未知错误</source>
        <translation>Sign-out failed: unknown error</translation>
    </message>
    <message>
        <source>连接超时</source>
        <translation>Connection timed out</translation>
    </message>
    <message>
        <source>新增用户失败，未知错误</source>
        <translation>Could not add the user: unknown error</translation>
    </message>
    <message>
        <source>新增用户成功</source>
        <translation>User added</translation>
    </message>
    <message>
        <source>新增用户失败，连接超时</source>
        <translation>Could not add the user: connection timed out</translation>
    </message>
    <message>
        <source>新增用户失败，用户无权限</source>
        <translation>Could not add the user: permission denied</translation>
    </message>
    <message>
        <source>新增用户失败，用户名已被使用</source>
        <translation>Could not add the user: the user name is already in use</translation>
    </message>
    <message>
        <source>新增用户失败，用户数量过多</source>
        <translation>Could not add the user: too many users</translation>
    </message>
    <message>
        <source>删除用户失败，未知错误</source>
        <translation>Could not delete the user: unknown error</translation>
    </message>
    <message>
        <source>删除用户成功</source>
        <translation>User deleted</translation>
    </message>
    <message>
        <source>删除用户失败，连接超时</source>
        <translation>Could not delete the user: connection timed out</translation>
    </message>
    <message>
        <source>删除用户失败，用户无权限</source>
        <translation>Could not delete the user: permission denied</translation>
    </message>
    <message>
        <source>删除用户失败，用户名已已被删除</source>
        <translation>Could not delete the user: the user was already deleted</translation>
    </message>
    <message>
        <source>修改用户密码失败，未知错误</source>
        <translation>Could not change the user&apos;s password: unknown error</translation>
    </message>
    <message>
        <source>修改用户密码成功</source>
        <translation>Password changed</translation>
    </message>
    <message>
        <source>修改用户密码失败，连接超时</source>
        <translation>Could not change the user&apos;s password: connection timed out</translation>
    </message>
    <message>
        <source>修改用户密码失败，用户无权限</source>
        <translation>Could not change the user&apos;s password: permission denied</translation>
    </message>
    <message>
        <source>修改用户密码失败，用户名不存在</source>
        <translation>Could not change the user&apos;s password: the user does not exist</translation>
    </message>
    <message>
        <source>修改用户密码失败，旧密码错误</source>
        <translation>Could not change the user&apos;s password: the old password is wrong</translation>
    </message>
    <message>
        <source>修改用户密码失败，新密码无效</source>
        <translation>Could not change the user&apos;s password: the new password is not valid</translation>
    </message>
    <message>
        <source>修改用户备注信息失败，未知错误</source>
        <translation>Could not change the user&apos;s remark: unknown error</translation>
    </message>
    <message>
        <source>修改用户备注信息成功</source>
        <translation>Remark changed</translation>
    </message>
    <message>
        <source>修改用户备注信息失败，连接超时</source>
        <translation>Could not change the user&apos;s remark: connection timed out</translation>
    </message>
    <message>
        <source>修改用户备注信息失败，用户无权限</source>
        <translation>Could not change the user&apos;s remark: permission denied</translation>
    </message>
    <message>
        <source>修改用户备注信息失败，用户名不存在</source>
        <translation>Could not change the user&apos;s remark: the user does not exist</translation>
    </message>
    <message>
        <source>拉取用户列表信息失败，未知错误</source>
        <translation>Could not get the user list: unknown error</translation>
    </message>
    <message>
        <source>拉取用户列表信息成功</source>
        <translation>User list received</translation>
    </message>
    <message>
        <source>拉取用户列表信息失败，连接超时</source>
        <translation>Could not get the user list: connection timed out</translation>
    </message>
    <message>
        <source>拉取用户列表信息失败，用户不是管理员</source>
        <translation>Could not get the user list: the user is not an administrator</translation>
    </message>
    <message>
        <source>拉取用户信息失败，未知错误</source>
        <translation>Could not get the user&apos;s details: unknown error</translation>
    </message>
    <message>
        <source>拉取用户信息成功</source>
        <translation>User details received</translation>
    </message>
    <message>
        <source>拉取用户信息失败，连接超时</source>
        <translation>Could not get the user&apos;s details: connection timed out</translation>
    </message>
    <message>
        <source>拉取用户信息失败，用户无权限</source>
        <translation>Could not get the user&apos;s details: permission denied</translation>
    </message>
    <message>
        <source>拉取用户信息失败，用户名不存在</source>
        <translation>Could not get the user&apos;s details: the user does not exist</translation>
    </message>
    <message>
        <source>拉取用户关联的设备列表失败，未知错误</source>
        <translation>Could not get the boxes associated with the user: unknown error</translation>
    </message>
    <message>
        <source>拉取用户关联的设备列表成功</source>
        <translation>Boxes associated with the user received</translation>
    </message>
    <message>
        <source>拉取用户关联的设备列表失败，连接超时</source>
        <translation>Could not get the boxes associated with the user: connection timed out</translation>
    </message>
    <message>
        <source>拉取用户关联的设备列表失败，用户无权限</source>
        <translation>Could not get the boxes associated with the user: permission denied</translation>
    </message>
    <message>
        <source>拉取用户关联的设备列表失败，用户不存在</source>
        <translation>Could not get the boxes associated with the user: the user does not exist</translation>
    </message>
    <message>
        <source>设置用户关联的设备列表失败，未知错误</source>
        <translation>Could not save the boxes associated with the user: unknown error</translation>
    </message>
    <message>
        <source>设置用户关联的设备列表成功</source>
        <translation>Boxes associated with the user saved</translation>
    </message>
    <message>
        <source>设置用户关联的设备列表失败，连接超时</source>
        <translation>Could not save the boxes associated with the user: connection timed out</translation>
    </message>
    <message>
        <source>设置用户关联的设备列表失败，用户无权限</source>
        <translation>Could not save the boxes associated with the user: permission denied</translation>
    </message>
    <message>
        <source>设置用户关联的设备列表失败，用户不存在</source>
        <translation>Could not save the boxes associated with the user: the user does not exist</translation>
    </message>
    <message>
        <source>拉取设备关联的用户列表失败，未知错误</source>
        <translation>Could not get the users associated with the box: unknown error</translation>
    </message>
    <message>
        <source>拉取设备关联的用户列表成功</source>
        <translation>Users associated with the box received</translation>
    </message>
    <message>
        <source>拉取设备关联的用户列表失败，连接超时</source>
        <translation>Could not get the users associated with the box: connection timed out</translation>
    </message>
    <message>
        <source>拉取设备关联的用户列表失败，用户无权限</source>
        <translation>Could not get the users associated with the box: permission denied</translation>
    </message>
    <message>
        <source>拉取设备关联的用户列表失败，设备不存在</source>
        <translation>Could not get the users associated with the box: the box does not exist</translation>
    </message>
    <message>
        <source>拉取设备关联的用户列表相关信息失败，未知错误</source>
        <translation>Could not save the users associated with the box: unknown error</translation>
    </message>
    <message>
        <source>拉取设备关联的用户列表相关信息成功</source>
        <translation>Users associated with the box saved</translation>
    </message>
    <message>
        <source>拉取设备关联的用户列表相关信息失败，连接超时</source>
        <translation>Could not save the users associated with the box: connection timed out</translation>
    </message>
    <message>
        <source>拉取设备关联的用户列表相关信息失败，用户无权限</source>
        <translation>Could not save the users associated with the box: permission denied</translation>
    </message>
    <message>
        <source>拉取设备关联的用户列表相关信息失败，设备不存在</source>
        <translation>Could not save the users associated with the box: the box does not exist</translation>
    </message>
    <message>
        <source>添加设备失败，未知错误</source>
        <translation>Could not add the box: unknown error</translation>
    </message>
    <message>
        <source>添加设备成功</source>
        <translation>Box added</translation>
    </message>
    <message>
        <source>添加设备失败，连接超时</source>
        <translation>Could not add the box: connection timed out</translation>
    </message>
    <message>
        <source>添加设备失败，用户无权限</source>
        <translation>Could not add the box: permission denied</translation>
    </message>
    <message>
        <source>添加设备失败，不能重复添加</source>
        <translation>Could not add the box: the box was already added</translation>
    </message>
    <message>
        <source>添加设备失败，该设备已经被其他域添加</source>
        <translation>Could not add the box: another domain has already added it</translation>
    </message>
    <message>
        <source>删除设备失败，未知错误</source>
        <translation>Could not delete the box: unknown error</translation>
    </message>
    <message>
        <source>删除设备成功</source>
        <translation>Box deleted</translation>
    </message>
    <message>
        <source>删除设备失败，连接超时</source>
        <translation>Could not delete the box: connection timed out</translation>
    </message>
    <message>
        <source>删除设备失败，用户无权限</source>
        <translation>Could not delete the box: permission denied</translation>
    </message>
    <message>
        <source>删除设备失败，设备不存在</source>
        <translation>Could not delete the box: the box does not exist</translation>
    </message>
    <message>
        <source>修改设备失败，未知错误</source>
        <translation>Could not change the box: unknown error</translation>
    </message>
    <message>
        <source>修改设备成功</source>
        <translation>Box changed</translation>
    </message>
    <message>
        <source>修改设备失败，连接超时</source>
        <translation>Could not change the box: connection timed out</translation>
    </message>
    <message>
        <source>修改设备失败，用户无权限</source>
        <translation>Could not change the box: permission denied</translation>
    </message>
    <message>
        <source>修改设备失败，设备不存在</source>
        <translation>Could not change the box: the box does not exist</translation>
    </message>
    <message>
        <source>修改设备失败，服务器IP地址无效</source>
        <translation>Could not change the box: the server IP address is not valid</translation>
    </message>
    <message>
        <source>拉取设备列表状态相关信息失败，未知错误</source>
        <translation>Could not get the status of the boxes: unknown error</translation>
    </message>
    <message>
        <source>拉取设备列表状态相关信息成功</source>
        <translation>Status of the boxes received</translation>
    </message>
    <message>
        <source>拉取设备列表状态相关信息失败，连接超时</source>
        <translation>Could not get the status of the boxes: connection timed out</translation>
    </message>
    <message>
        <source>拉取设备状态信息失败，未知错误</source>
        <translation>Could not get the box status: unknown error</translation>
    </message>
    <message>
        <source>拉取设备状态信息成功</source>
        <translation>Box status received</translation>
    </message>
    <message>
        <source>拉取设备状态信息失败，连接超时</source>
        <translation>Could not get the box status: connection timed out</translation>
    </message>
    <message>
        <source>拉取设备状态信息失败，用户无权限</source>
        <translation>Could not get the box status: permission denied</translation>
    </message>
    <message>
        <source>拉取设备状态信息失败，设备不存在</source>
        <translation>Could not get the box status: the box does not exist</translation>
    </message>
    <message>
        <source>%1，未知错误</source>
        <translation>%1: unknown error</translation>
    </message>
    <message>
        <source>设置组网成功</source>
        <translation>Networking set</translation>
    </message>
    <message>
        <source>%1，连接超时</source>
        <translation>%1: connection timed out</translation>
    </message>
    <message>
        <source>%1，用户无权限</source>
        <translation>%1: permission denied</translation>
    </message>
    <message>
        <source>%1，设备不存在</source>
        <translation>%1: the box does not exist</translation>
    </message>
    <message>
        <source>%1，设备已占用</source>
        <translation>%1: the box is in use</translation>
    </message>
    <message>
        <source>%1，设备不在线</source>
        <translation>%1: the box is offline</translation>
    </message>
    <message>
        <source>%1，过多用户在使用设备</source>
        <translation>%1: too many users are using the box</translation>
    </message>
    <message>
        <source>设备组网失败</source>
        <translation>Could not connect the box to the VPN</translation>
    </message>
    <message>
        <source>设备解除组网失败</source>
        <translation>Could not disconnect the box from the VPN</translation>
    </message>
    <message>
        <source>服务器版本与当前客户端不兼容</source>
        <translation>The server&apos;s version does not work with this client</translation>
    </message>
    <message>
        <source>注销成功</source>
        <translation>Signed out</translation>
    </message>
    <message>
        <source>登录服务器地址无效：%1</source>
        <translation>Invalid sign-in server address: %1</translation>
    </message>
    <message>
        <source>服务器CA证书文件不存在：%1</source>
        <translation>The server CA certificate file does not exist: %1</translation>
    </message>
    <message>
        <source>服务器CA证书文件无法读取：%1</source>
        <translation>The server CA certificate file cannot be read: %1</translation>
    </message>
    <message>
        <source>服务器CA证书文件中没有证书：%1</source>
        <translation>The server CA certificate file holds no certificate: %1</translation>
    </message>
    <message>
        <source>证书上的名称与服务器地址不符</source>
        <translation>the name on the certificate does not match the server address</translation>
    </message>
    <message>
        <source>证书已过期</source>
        <translation>the certificate has expired</translation>
    </message>
    <message>
        <source>证书尚未生效</source>
        <translation>the certificate is not valid yet</translation>
    </message>
    <message>
        <source>证书已被吊销</source>
        <translation>the certificate has been revoked</translation>
    </message>
    <message>
        <source>证书的签发者不受信任</source>
        <translation>the certificate&apos;s issuer is not trusted</translation>
    </message>
    <message>
        <source>服务器证书无效：%1</source>
        <translation>Invalid server certificate: %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>无法与服务器建立加密连接：%1</source>
        <translation>Could not set up an encrypted connection to the server: %1</translation>
    </message>
</context>
</TS>
