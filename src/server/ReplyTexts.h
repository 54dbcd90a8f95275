#pragma once

#include <QString>
#include <array>

// The texts the client shows for the management server's replies: per reply, a default text and one text for
// each result code the server documents, with what that code means beyond its text. The parsers pick from
// here; the texts stay apart from them so that wording and codes are found and changed in one place.
namespace ReplyTexts {

enum CodeFlag { CodeNone = 0, CodeLost = 1, CodeSucRegardless = 2 };

struct CodeText {
    int nCode = 0;
    const char* szText = nullptr;  // nullptr ends the table
    int nFlags = CodeNone;
};

struct ReplyRule {
    const char* szDefault = "";
    std::array<CodeText, 8> codes{};
};

// The entry for nCode, or nullptr when the table has none.
const CodeText* FindCode(const ReplyRule& rule, int nCode);

// The text of a table entry as the user sees it, in the interface language; "%1" in it becomes szPrefix's
// text when one is given (the direction of the networking switch).
QString Text(const char* szText, const char* szPrefix = nullptr);
// The text the user sees for result code nCode of a reply: its entry's, or the rule's default when the table
// has none. Tests take the texts they expect from here.
QString ResultText(const ReplyRule& rule, int nCode, const char* szPrefix = nullptr);
// The rule's default text: a reply that did not come, did not read, or has a code the table lacks.
QString DefaultText(const ReplyRule& rule, const char* szPrefix = nullptr);

extern const ReplyRule kLoginRule;
extern const ReplyRule kLogoutRule;
extern const ReplyRule kBeatsRule;

extern const ReplyRule kUsrAddRule;
extern const ReplyRule kUsrRemoveRule;
extern const ReplyRule kUsrPasswdRule;
extern const ReplyRule kUsrInfoSetRule;
extern const ReplyRule kUsrListRule;
extern const ReplyRule kUsrInfoRule;

extern const ReplyRule kUsrDeviceListRule;
extern const ReplyRule kUsrDeviceSetRule;
extern const ReplyRule kDeviceUsrListRule;
extern const ReplyRule kDeviceUsrSetRule;

extern const ReplyRule kAddDeviceRule;
extern const ReplyRule kRemoveDeviceRule;
extern const ReplyRule kSetDeviceRule;
extern const ReplyRule kDeviceListRule;
extern const ReplyRule kDeviceStatusRule;
// "%1" is the direction of the switch: kVpnOnFailed or kVpnOffFailed.
extern const ReplyRule kDeviceVpnRule;
extern const char* const kVpnOnFailed;
extern const char* const kVpnOffFailed;

// A sign-in reply without the keys this client needs.
extern const char* const kIncompatibleServer;
// A sign-out the server accepted, or one whose token it had already dropped.
extern const char* const kLogoutDone;

}  // namespace ReplyTexts
