/*
 * Turns the outcome of a write into a flag and a translated text. It tests called first, because
 * result can still be 0 after a failed call.
 */
#include "boxrpc/DeviceWriteJob.h"

#include <QCoreApplication>

bool DeviceWriteOutcome(bool called, int result, QString* strErrMsg) {
    QString text;
    bool bSuc = false;
    if (!called) {
        text = QCoreApplication::translate("DeviceWriteJob", "网络通讯失败");
    } else if (result != 0) {
        text = QCoreApplication::translate("DeviceWriteJob", "保存失败");
    } else {
        text = QCoreApplication::translate("DeviceWriteJob", "保存成功");
        bSuc = true;
    }
    // A caller that needs only the flag may pass null.
    if (strErrMsg) *strErrMsg = text;
    return bSuc;
}
