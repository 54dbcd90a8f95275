#pragma once

#include <QString>
#include <QStringList>
#include <string>

// Texts and conversions shared by the configuration pages.
namespace NetPageText {

// The box reports signal on a 0..31 scale, 99 meaning unknown; anything outside the scale reads as no signal.
double SignalPercent(double dSignal);
// The percent as the labels show it: truncated, with a "%" sign.
QString SignalText(double dSignal);

// Index = nState of the Wi-Fi client and 4G records.
QStringList ConnectStateNames();
// Index = nState of the hotspot record.
QStringList HotspotStateNames();

// A label's text as a decimal integer; 0 for anything that is not a plain number (such as "48%").
int PlainNumber(const QString& text);

inline QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}
inline std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace NetPageText
