/*
 * Turns the result of a write into success or failure plus a user text, telling a call that did
 * not get through from one the box answered with a non-zero result.
 */
#include "DeviceWriteMsg.h"

bool DeviceWriteOutcome(bool called, int result, QString* strErrMsg) {
    QString text;
    bool bSuc = false;
    if (!called) {
        text = QStringLiteral("网络通讯失败");
    } else if (result != 0) {
        text = QStringLiteral("保存失败");
    } else {
        text = QStringLiteral("保存成功");
        bSuc = true;
    }
    // The text is set on success too; callers that don't need it may pass null.
    if (strErrMsg) *strErrMsg = text;
    return bSuc;
}
