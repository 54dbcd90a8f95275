/*
 * Turns the numbers in the box's records into label texts, and label texts back into numbers.
 */
#include "confpages/NetPageText.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace NetPageText {

double SignalPercent(double dSignal) {
    if (std::fabs(dSignal - 99.0) < std::numeric_limits<double>::epsilon()) return 0.0;
    // NaN fails every comparison below, so it is caught here too.
    if (!(dSignal >= 0.0) || dSignal >= 32.0) return 0.0;
    // The added half makes SignalText's truncation round to nearest: 16 gives 51.6 + 0.5 = 52.1,
    // shown as "52%", and 31 gives 100.5, shown as "100%".
    return dSignal * 100.0 / 31.0 + 0.5;
}

QString SignalText(double dSignal) {
    return QStringLiteral("%1%").arg(static_cast<int>(SignalPercent(dSignal)));
}

// Translated at each call, so a label is found again only while the language stays the same.
QStringList ConnectStateNames() {
    return {QCoreApplication::translate("NetPageText", "连接断开"),
            QCoreApplication::translate("NetPageText", "连接正常")};
}

QStringList HotspotStateNames() {
    return {QCoreApplication::translate("NetPageText", "异常状态"),
            QCoreApplication::translate("NetPageText", "正常运行")};
}

int PlainNumber(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace NetPageText
