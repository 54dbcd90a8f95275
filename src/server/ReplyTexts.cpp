/*
 * Turns a result code into the text the user reads. The rules are constant tables of untranslated
 * source literals, and FindCode picks an entry from one by its number. ResultText and DefaultText
 * choose a literal, then both hand it to Text, which translates it at the time of the call. A
 * change of interface language therefore needs no change to the tables. FindCode returns the whole
 * entry, so a caller that needs the flags can read them beside the text.
 */
#include "server/ReplyTexts.h"

#include <QCoreApplication>

namespace ReplyTexts {

// Linear search, first match wins, so a code listed twice would answer with its earlier entry. The
// pointer leads into the rule itself and stays valid as long as the rule does.
const CodeText* FindCode(const ReplyRule& rule, int nCode) {
    for (const CodeText& entry : rule.codes) {
        // Has to come before the code comparison: unused slots of the array hold nCode 0 and a
        // null text. For code 0 in kBeatsRule the first entry (1) does not match and the second
        // slot ends the search; without this test that filler slot would be returned as a match
        // for 0.
        if (!entry.szText) {
            break;
        }
        if (entry.nCode == nCode) {
            return &entry;
        }
    }
    return nullptr;
}

// szText must not be null, since its first character is read at once. A literal without a
// translation comes back from translate() as it is written in the table.
QString Text(const char* szText, const char* szPrefix) {
    // A reply without a default text (the heartbeat) has none in any language.
    if (!*szText) return QString::fromUtf8(szText);
    // The template is looked up with "%1" still in it, because the translations are keyed by the
    // exact source literal; filling it in first would make the lookup miss. The prefix is
    // translated by its own call and inserted afterwards. Code 3 of kDeviceVpnRule with
    // kVpnOffFailed gives "设备解除组网失败，设备不存在". A text without "%1", such as the one for code 0,
    // passes through unchanged; without a prefix the "%1" stays visible.
    QString text = QCoreApplication::translate("ServerProtocol", szText);
    if (szPrefix) text.replace(QLatin1String("%1"), Text(szPrefix));
    return text;
}

// For kUsrAddRule, code 3 gives the text about a name in use, while code 9 has no entry and gives
// the default.
QString ResultText(const ReplyRule& rule, int nCode, const char* szPrefix) {
    const CodeText* entry = FindCode(rule, nCode);
    return Text(entry ? entry->szText : rule.szDefault, szPrefix);
}

// Needs no code, so it also serves when no result code could be read.
QString DefaultText(const ReplyRule& rule, const char* szPrefix) {
    return Text(rule.szDefault, szPrefix);
}

// clang-format off
const ReplyRule kLoginRule{QT_TRANSLATE_NOOP("ServerProtocol", "登录失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "登录成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "登录失败，用户名或密码无效")},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "登录失败，用户已登录")},
    {11, QT_TRANSLATE_NOOP("ServerProtocol", "登录失败，用户名密码过长")}}}};
// An empty table: FindCode stops at the first slot for any code, so ResultText gives the default
// even for 0. Callers have to judge success by the code, not by the text.
const ReplyRule kLogoutRule{QT_TRANSLATE_NOOP("ServerProtocol", "注销失败，未知错误"), {}};
// The one listed code carries CodeLost. An entry that leaves its third value out, as most of those
// below do, gets CodeNone.
const ReplyRule kBeatsRule{"", {{
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "连接超时"), CodeLost}}}};

// Numbers have a meaning only within their own table: 3 is a name already taken here, a user
// already deleted in kUsrRemoveRule and an unknown user in kUsrPasswdRule. Entries cannot be moved
// between rules by number.
const ReplyRule kUsrAddRule{QT_TRANSLATE_NOOP("ServerProtocol", "新增用户失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "新增用户成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "新增用户失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "新增用户失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "新增用户失败，用户名已被使用")},
    {4, QT_TRANSLATE_NOOP("ServerProtocol", "新增用户失败，用户数量过多")}}}};
// Code 3 is worded as a failure but flagged CodeSucRegardless, so a caller that looks at the text
// or at a nonzero code alone misses that meaning.
const ReplyRule kUsrRemoveRule{QT_TRANSLATE_NOOP("ServerProtocol", "删除用户失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "删除用户成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "删除用户失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "删除用户失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "删除用户失败，用户名已已被删除"), CodeSucRegardless}}}};
const ReplyRule kUsrPasswdRule{QT_TRANSLATE_NOOP("ServerProtocol", "修改用户密码失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "修改用户密码成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "修改用户密码失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "修改用户密码失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "修改用户密码失败，用户名不存在")},
    {4, QT_TRANSLATE_NOOP("ServerProtocol", "修改用户密码失败，旧密码错误")},
    {5, QT_TRANSLATE_NOOP("ServerProtocol", "修改用户密码失败，新密码无效")}}}};
const ReplyRule kUsrInfoSetRule{QT_TRANSLATE_NOOP("ServerProtocol", "修改用户备注信息失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "修改用户备注信息成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "修改用户备注信息失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "修改用户备注信息失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "修改用户备注信息失败，用户名不存在")}}}};
// Code 2 is about not being an administrator, unlike the general lack of permission under the same
// number in the neighbouring tables.
const ReplyRule kUsrListRule{QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户列表信息失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户列表信息成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户列表信息失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户列表信息失败，用户不是管理员")}}}};
const ReplyRule kUsrInfoRule{QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户信息失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户信息成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户信息失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户信息失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户信息失败，用户名不存在")}}}};

const ReplyRule kUsrDeviceListRule{QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户关联的设备列表失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户关联的设备列表成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户关联的设备列表失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户关联的设备列表失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "拉取用户关联的设备列表失败，用户不存在")}}}};
const ReplyRule kUsrDeviceSetRule{QT_TRANSLATE_NOOP("ServerProtocol", "设置用户关联的设备列表失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "设置用户关联的设备列表成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "设置用户关联的设备列表失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "设置用户关联的设备列表失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "设置用户关联的设备列表失败，用户不存在")}}}};
// Code 3 speaks of a missing device here and of a missing user in the two rules above, following
// what the request was keyed by.
const ReplyRule kDeviceUsrListRule{QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备关联的用户列表失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备关联的用户列表成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备关联的用户列表失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备关联的用户列表失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备关联的用户列表失败，设备不存在")}}}};
const ReplyRule kDeviceUsrSetRule{QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备关联的用户列表相关信息失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备关联的用户列表相关信息成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备关联的用户列表相关信息失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备关联的用户列表相关信息失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备关联的用户列表相关信息失败，设备不存在")}}}};

const ReplyRule kAddDeviceRule{QT_TRANSLATE_NOOP("ServerProtocol", "添加设备失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "添加设备成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "添加设备失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "添加设备失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "添加设备失败，不能重复添加")},
    {4, QT_TRANSLATE_NOOP("ServerProtocol", "添加设备失败，该设备已经被其他域添加")}}}};
const ReplyRule kRemoveDeviceRule{QT_TRANSLATE_NOOP("ServerProtocol", "删除设备失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "删除设备成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "删除设备失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "删除设备失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "删除设备失败，设备不存在"), CodeSucRegardless}}}};
// Six slots of eight are in use counting the default's absence from the array: five entries, three
// left. A ninth entry would not compile until the array in ReplyRule grows.
const ReplyRule kSetDeviceRule{QT_TRANSLATE_NOOP("ServerProtocol", "修改设备失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "修改设备成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "修改设备失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "修改设备失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "修改设备失败，设备不存在"), CodeSucRegardless},
    {4, QT_TRANSLATE_NOOP("ServerProtocol", "修改设备失败，服务器IP地址无效")}}}};
// Has no entry for a lack of permission, so a 2 would show the default text.
const ReplyRule kDeviceListRule{QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备列表状态相关信息失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备列表状态相关信息成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备列表状态相关信息失败，连接超时"), CodeLost}}}};
const ReplyRule kDeviceStatusRule{QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备状态信息失败，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备状态信息成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备状态信息失败，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备状态信息失败，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "拉取设备状态信息失败，设备不存在")}}}};
// Codes may have gaps, as the search compares numbers and does not index by them: 6 to 9 find
// nothing and give the default with its prefix filled in.
const ReplyRule kDeviceVpnRule{QT_TRANSLATE_NOOP("ServerProtocol", "%1，未知错误"), {{
    {0, QT_TRANSLATE_NOOP("ServerProtocol", "设置组网成功")},
    {1, QT_TRANSLATE_NOOP("ServerProtocol", "%1，连接超时"), CodeLost},
    {2, QT_TRANSLATE_NOOP("ServerProtocol", "%1，用户无权限")},
    {3, QT_TRANSLATE_NOOP("ServerProtocol", "%1，设备不存在")},
    {4, QT_TRANSLATE_NOOP("ServerProtocol", "%1，设备已占用")},
    {5, QT_TRANSLATE_NOOP("ServerProtocol", "%1，设备不在线")},
    {10, QT_TRANSLATE_NOOP("ServerProtocol", "%1，过多用户在使用设备")}}}};
// clang-format on

const char* const kVpnOnFailed = QT_TRANSLATE_NOOP("ServerProtocol", "设备组网失败");
// Only marked for translation here; it reaches the user translated when it goes through Text, as
// szPrefix does.
const char* const kVpnOffFailed = QT_TRANSLATE_NOOP("ServerProtocol", "设备解除组网失败");
const char* const kIncompatibleServer = QT_TRANSLATE_NOOP("ServerProtocol", "服务器版本与当前客户端不兼容");
const char* const kLogoutDone = QT_TRANSLATE_NOOP("ServerProtocol", "注销成功");

}  // namespace ReplyTexts
