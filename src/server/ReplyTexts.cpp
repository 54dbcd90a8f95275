#include "ReplyTexts.h"

namespace ReplyTexts {

const CodeText* FindCode(const ReplyRule& rule, int nCode) {
    for (const CodeText& entry : rule.codes) {
        if (!entry.szText) {
            break;
        }
        if (entry.nCode == nCode) {
            return &entry;
        }
    }
    return nullptr;
}

QString Text(const char* szText) {
    return QString::fromUtf8(szText);
}

// clang-format off
const ReplyRule kLoginRule{"登录失败，未知错误", {{
    {0, "登录成功"},
    {1, "登录失败，用户名或密码无效"},
    {2, "登录失败，用户已登录"},
    {11, "登录失败，用户名密码过长"}}}};
const ReplyRule kLogoutRule{"注销失败，未知错误", {}};
const ReplyRule kBeatsRule{"", {{
    {1, "连接超时", CodeLost}}}};

const ReplyRule kUsrAddRule{"新增用户失败，未知错误", {{
    {0, "新增用户成功"},
    {1, "新增用户失败，连接超时", CodeLost},
    {2, "新增用户失败，用户无权限"},
    {3, "新增用户失败，用户名已被使用"},
    {4, "新增用户失败，用户数量过多"}}}};
const ReplyRule kUsrRemoveRule{"删除用户失败，未知错误", {{
    {0, "删除用户成功"},
    {1, "删除用户失败，连接超时", CodeLost},
    {2, "删除用户失败，用户无权限"},
    {3, "删除用户失败，用户名已已被删除", CodeSucRegardless}}}};
const ReplyRule kUsrPasswdRule{"修改用户密码失败，未知错误", {{
    {0, "修改用户密码成功"},
    {1, "修改用户密码失败，连接超时", CodeLost},
    {2, "修改用户密码失败，用户无权限"},
    {3, "修改用户密码失败，用户名不存在"},
    {4, "修改用户密码失败，旧密码错误"},
    {5, "修改用户密码失败，新密码无效"}}}};
const ReplyRule kUsrInfoSetRule{"修改用户备注信息失败，未知错误", {{
    {0, "修改用户备注信息成功"},
    {1, "修改用户备注信息失败，连接超时", CodeLost},
    {2, "修改用户备注信息失败，用户无权限"},
    {3, "修改用户备注信息失败，用户名不存在"}}}};
const ReplyRule kUsrListRule{"拉取用户列表信息失败，未知错误", {{
    {0, "拉取用户列表信息成功"},
    {1, "拉取用户列表信息失败，连接超时", CodeLost},
    {2, "拉取用户列表信息失败，用户不是管理员"}}}};
const ReplyRule kUsrInfoRule{"拉取用户信息失败，未知错误", {{
    {0, "拉取用户信息成功"},
    {1, "拉取用户信息失败，连接超时", CodeLost},
    {2, "拉取用户信息失败，用户无权限"},
    {3, "拉取用户信息失败，用户名不存在"}}}};

const ReplyRule kUsrDeviceListRule{"拉取用户关联的设备列表失败，未知错误", {{
    {0, "拉取用户关联的设备列表成功"},
    {1, "拉取用户关联的设备列表失败，连接超时", CodeLost},
    {2, "拉取用户关联的设备列表失败，用户无权限"},
    {3, "拉取用户关联的设备列表失败，用户不存在"}}}};
const ReplyRule kUsrDeviceSetRule{"设置用户关联的设备列表失败，未知错误", {{
    {0, "设置用户关联的设备列表成功"},
    {1, "设置用户关联的设备列表失败，连接超时", CodeLost},
    {2, "设置用户关联的设备列表失败，用户无权限"},
    {3, "设置用户关联的设备列表失败，用户不存在"}}}};
const ReplyRule kDeviceUsrListRule{"拉取设备关联的用户列表失败，未知错误", {{
    {0, "拉取设备关联的用户列表成功"},
    {1, "拉取设备关联的用户列表失败，连接超时", CodeLost},
    {2, "拉取设备关联的用户列表失败，用户无权限"},
    {3, "拉取设备关联的用户列表失败，设备不存在"}}}};
const ReplyRule kDeviceUsrSetRule{"拉取设备关联的用户列表相关信息失败，未知错误", {{
    {0, "拉取设备关联的用户列表相关信息成功"},
    {1, "拉取设备关联的用户列表相关信息失败，连接超时", CodeLost},
    {2, "拉取设备关联的用户列表相关信息失败，用户无权限"},
    {3, "拉取设备关联的用户列表相关信息失败，设备不存在"}}}};

const ReplyRule kAddDeviceRule{"添加设备失败，未知错误", {{
    {0, "添加设备成功"},
    {1, "添加设备失败，连接超时", CodeLost},
    {2, "添加设备失败，用户无权限"},
    {3, "添加设备失败，不能重复添加"},
    {4, "添加设备失败，该设备已经被其他域添加"}}}};
const ReplyRule kRemoveDeviceRule{"删除设备失败，未知错误", {{
    {0, "删除设备成功"},
    {1, "删除设备失败，连接超时", CodeLost},
    {2, "删除设备失败，用户无权限"},
    {3, "删除设备失败，设备不存在", CodeSucRegardless}}}};
const ReplyRule kSetDeviceRule{"修改设备失败，未知错误", {{
    {0, "修改设备成功"},
    {1, "修改设备失败，连接超时", CodeLost},
    {2, "修改设备失败，用户无权限"},
    {3, "修改设备失败，设备不存在", CodeSucRegardless},
    {4, "修改设备失败，服务器IP地址无效"}}}};
const ReplyRule kDeviceListRule{"拉取设备列表状态相关信息失败，未知错误", {{
    {0, "拉取设备列表状态相关信息成功"},
    {1, "拉取设备列表状态相关信息失败，连接超时", CodeLost}}}};
const ReplyRule kDeviceStatusRule{"拉取设备状态信息失败，未知错误", {{
    {0, "拉取设备状态信息成功"},
    {1, "拉取设备状态信息失败，连接超时", CodeLost},
    {2, "拉取设备状态信息失败，用户无权限"},
    {3, "拉取设备状态信息失败，设备不存在"}}}};
const ReplyRule kDeviceVpnRule{"%1，未知错误", {{
    {0, "设置组网成功"},
    {1, "%1，连接超时", CodeLost},
    {2, "%1，用户无权限"},
    {3, "%1，设备不存在"},
    {4, "%1，设备已占用"},
    {5, "%1，设备不在线"},
    {10, "%1，过多用户在使用设备"}}}};
// clang-format on

const char* const kVpnOnFailed = "设备组网失败";
const char* const kVpnOffFailed = "设备解除组网失败";
const char* const kIncompatibleServer = "服务器版本与当前客户端不兼容";
const char* const kLogoutDone = "注销成功";

}  // namespace ReplyTexts
