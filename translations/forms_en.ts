<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>BoxAddDlg</name>
    <message>
        <source>设备添加</source>
        <translation>Add Box</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>设备名：</source>
        <translation>Box name:</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>备   注：</source>
        <translation>Comment:</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>设备名不能为空</source>
        <translation>Enter a box name.</translation>
    </message>
    <message>
        <source>设备名称太长</source>
        <translation>The box name is too long.</translation>
    </message>
    <message>
        <source>序列号不能为空</source>
        <translation>Enter a serial number.</translation>
    </message>
    <message>
        <source>序列号非法</source>
        <translation>The serial number may hold only letters and digits.</translation>
    </message>
    <message>
        <source>注释不能太长</source>
        <translation>The comment is too long.</translation>
    </message>
</context>
<context>
    <name>BoxDeleteDlg</name>
    <message>
        <source>设备删除</source>
        <translation>Delete Box</translation>
    </message>
    <message>
        <source>确定要删除设备：%1?</source>
        <translation>Delete the box “%1”?</translation>
    </message>
    <message>
        <source>删除后将同时解除与该设备关联的用户</source>
        <translation>Its associations with users are removed too.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>BoxEditDlg</name>
    <message>
        <source>设备编辑</source>
        <translation>Edit Box</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>设备名：</source>
        <translation>Box name:</translation>
    </message>
    <message>
        <source>服务器：</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>备   注：</source>
        <translation>Comment:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>设备名不能为空</source>
        <translation>Enter a box name.</translation>
    </message>
    <message>
        <source>设备名过长</source>
        <translation>The box name is too long.</translation>
    </message>
    <message>
        <source>VPN服务器IP地址不能为空</source>
        <translation>Enter the VPN server address.</translation>
    </message>
    <message>
        <source>设备注释过长</source>
        <translation>The comment is too long.</translation>
    </message>
</context>
<context>
    <name>LostSignIn</name>
    <message>
        <source>用户离线</source>
        <translation>Signed Out</translation>
    </message>
</context>
<context>
    <name>PasswdModifyDlg</name>
    <message>
        <source>修改密码</source>
        <translation>Change Password</translation>
    </message>
    <message>
        <source>旧密码：</source>
        <translation>Old password:</translation>
    </message>
    <message>
        <source>新密码：</source>
        <translation>New password:</translation>
    </message>
    <message>
        <source>再次确认：</source>
        <translation>Confirm:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>修改%1密码</source>
        <translation>Change Password of %1</translation>
    </message>
    <message>
        <source>密码长度超过20个字节</source>
        <translation>The password is longer than 20 characters.</translation>
    </message>
    <message>
        <source>密码长度不能少于8个字节</source>
        <translation>The password must have at least 8 characters.</translation>
    </message>
    <message>
        <source>旧密码不能为空</source>
        <translation>Enter the old password.</translation>
    </message>
    <message>
        <source>新密码不能为空</source>
        <translation>Enter a new password.</translation>
    </message>
    <message>
        <source>确认密码不能为空</source>
        <translation>Enter the new password again.</translation>
    </message>
    <message>
        <source>确认密码与新密码不一致</source>
        <translation>The two new passwords differ.</translation>
    </message>
</context>
</TS>
