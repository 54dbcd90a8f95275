<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AdminPage</name>
    <message>
        <source>管理员控制</source>
        <translation>Administration</translation>
    </message>
    <message>
        <source>用户管理</source>
        <translation>Users</translation>
    </message>
    <message>
        <source>设备管理</source>
        <translation>Boxes</translation>
    </message>
    <message>
        <source>添加用户</source>
        <translation>Add User</translation>
    </message>
    <message>
        <source>编辑用户</source>
        <translation>Edit User</translation>
    </message>
    <message>
        <source>删除用户</source>
        <translation>Delete User</translation>
    </message>
    <message>
        <source>关联设备</source>
        <translation>Associate Boxes</translation>
    </message>
    <message>
        <source>刷新列表</source>
        <translation>Refresh</translation>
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
        <source>关联用户</source>
        <translation>Associate Users</translation>
    </message>
    <message>
        <source>请选中要关联设备的用户</source>
        <translation>Select the user whose boxes to associate.</translation>
    </message>
    <message>
        <source>正在设备列表，请稍等</source>
        <translation>Loading the boxes, please wait</translation>
    </message>
    <message>
        <source>没有可以关联的设备</source>
        <translation>There are no boxes to associate.</translation>
    </message>
    <message>
        <source>正在保存中，请稍等</source>
        <translation>Saving, please wait</translation>
    </message>
    <message>
        <source>请选中要关联用户的设备</source>
        <translation>Select the box whose users to associate.</translation>
    </message>
    <message>
        <source>拉取用户关联列表中，请稍等</source>
        <translation>Loading the associated users, please wait</translation>
    </message>
    <message>
        <source>保存中，请稍等</source>
        <translation>Saving, please wait</translation>
    </message>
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
        <source>联机</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>更新列表中，请稍后</source>
        <translation>Updating the list, please wait</translation>
    </message>
    <message>
        <source>设备添加中，请稍等</source>
        <translation>Adding the box, please wait</translation>
    </message>
    <message>
        <source>请选中要编辑的设备</source>
        <translation>Select the box to edit.</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>The box does not exist.</translation>
    </message>
    <message>
        <source>保存中，请稍后</source>
        <translation>Saving, please wait</translation>
    </message>
    <message>
        <source>请选中要删除的设备</source>
        <translation>Select the box to delete.</translation>
    </message>
    <message>
        <source>删除设备中，请稍等</source>
        <translation>Deleting the box, please wait</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User Name</translation>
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
        <source>序列号</source>
        <translation>Serial Number</translation>
    </message>
    <message>
        <source>设备名</source>
        <translation>Box Name</translation>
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
        <source>是否重新连接?</source>
        <translation>Sign in again?</translation>
    </message>
    <message>
        <source>登录失败是否重新连接?</source>
        <translation>Sign-in Failed. Try Again?</translation>
    </message>
    <message>
        <source>保存密码中，请稍后</source>
        <translation>Saving the password, please wait</translation>
    </message>
    <message>
        <source>密码修改了，请重新登录</source>
        <translation>The password was changed. Please sign in again.</translation>
    </message>
    <message>
        <source>重新登录提示</source>
        <translation>Sign In Again</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>拉取用户列表中，请稍等</source>
        <translation>Loading the users, please wait</translation>
    </message>
    <message>
        <source>新增用户失败，用户过多</source>
        <translation>Cannot add the user: there are too many users.</translation>
    </message>
    <message>
        <source>新增用户名失败，用户名不能为admin</source>
        <translation>Cannot add the user: the user name cannot be admin.</translation>
    </message>
    <message>
        <source>新增用户失败，用户名冲突</source>
        <translation>Cannot add the user: the user name is taken.</translation>
    </message>
    <message>
        <source>正在注册用户，请稍等</source>
        <translation>Adding the user, please wait</translation>
    </message>
    <message>
        <source>请选中要编辑用户</source>
        <translation>Select the user to edit.</translation>
    </message>
    <message>
        <source>获取用户信息失败</source>
        <translation>Could not get the user&apos;s details.</translation>
    </message>
    <message>
        <source>请选中要删除的用户</source>
        <translation>Select the user to delete.</translation>
    </message>
    <message>
        <source>正在删除用户，请稍等</source>
        <translation>Deleting the user, please wait</translation>
    </message>
    <message>
        <source>更用户新列表中，请稍等</source>
        <translation>Updating the users, please wait</translation>
    </message>
</context>
<context>
    <name>BoxAssociateDlg</name>
    <message>
        <source>设备关联</source>
        <translation>Box Associations</translation>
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
        <source>是否绑定</source>
        <translation>Bound</translation>
    </message>
    <message>
        <source>设备名</source>
        <translation>Box Name</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial Number</translation>
    </message>
</context>
<context>
    <name>UserAssociateDlg</name>
    <message>
        <source>用户关联</source>
        <translation>User Associations</translation>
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
        <source>是否绑定</source>
        <translation>Bound</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User Name</translation>
    </message>
    <message>
        <source>备注信息</source>
        <translation>Comment</translation>
    </message>
</context>
<context>
    <name>UserDeleteDlg</name>
    <message>
        <source>用户删除</source>
        <translation>Delete User</translation>
    </message>
    <message>
        <source>确定要删除用户：%1？</source>
        <translation>Delete the user %1?</translation>
    </message>
    <message>
        <source>删除将同时解除用户下的设备列表</source>
        <translation>Deleting the user also removes the user&apos;s box associations.</translation>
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
    <name>UserInfoDlg</name>
    <message>
        <source>用户编辑</source>
        <translation>User Details</translation>
    </message>
    <message>
        <source>用户：</source>
        <translation>User:</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>备注：</source>
        <translation>Comment:</translation>
    </message>
    <message>
        <source>权限：</source>
        <translation>Box rights:</translation>
    </message>
    <message>
        <source>允许添加设备</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>允许删除设备</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>允许编辑设备</source>
        <translation>Edit</translation>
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
        <source>添加用户</source>
        <translation>Add User</translation>
    </message>
    <message>
        <source>编辑用户</source>
        <translation>Edit User</translation>
    </message>
    <message>
        <source>用户名称不能为空</source>
        <translation>The user name cannot be empty.</translation>
    </message>
    <message>
        <source>用户名太长</source>
        <translation>The user name is too long.</translation>
    </message>
    <message>
        <source>用户密码不能为空</source>
        <translation>The password cannot be empty.</translation>
    </message>
    <message>
        <source>用户密码太短</source>
        <translation>The password is too short.</translation>
    </message>
    <message>
        <source>用户密码太长</source>
        <translation>The password is too long.</translation>
    </message>
    <message>
        <source>用户密码只能为字母和数字</source>
        <translation>The password may hold only letters and digits.</translation>
    </message>
    <message>
        <source>用户备注太长</source>
        <translation>The comment is too long.</translation>
    </message>
</context>
</TS>
