/*
 * Converts between dotted IPv4 text, the editor's four octet texts and a 32-bit number.
 * SplitForFields and JoinFields serve the editor and accept an empty address; ParseIPv4 serves
 * calculations and refuses one.
 */
#include "confpages/IPAddressText.h"

#include <QRegularExpression>

namespace IPAddressText {

bool IsDottedAddress(const QString& text) {
    // Anchored, because an unanchored match would also accept an address inside a longer text.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b")));
    return pattern.match(text).hasMatch();
}

bool SplitForFields(const QString& text, QStringList* parts) {
    if (text.isEmpty()) {
        *parts = QStringList{QString(), QString(), QString(), QString()};
        return true;
    }
    if (!IsDottedAddress(text)) return false;
    const QStringList split = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // The pattern already guarantees four parts; anything else clears the fields.
    *parts = split.size() == 4 ? split : QStringList{QString(), QString(), QString(), QString()};
    return true;
}

QString JoinFields(const QStringList& fields) {
    bool allEmpty = true;
    for (const QString& field : fields) allEmpty = allEmpty && field.isEmpty();
    if (allEmpty) return QString();
    QStringList parts;
    for (const QString& field : fields) parts << (field.isEmpty() ? QStringLiteral("0") : field);
    return parts.join(QLatin1Char('.'));
}

bool ParseIPv4(const std::string& text, std::uint32_t* address) {
    std::uint32_t result = 0;
    int parts = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t digits = 0;
        unsigned value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Stopping at the fourth digit keeps value at 999 or less, so it cannot overflow
            // however long the text is.
            if (++digits > 3) return false;
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
        }
        if (digits == 0 || value > 255) return false;
        result = result << 8 | value;
        if (++parts == 4) break;
        if (pos >= text.size() || text[pos] != '.') return false;
        ++pos;
    }
    // Refuses anything after the fourth octet; the output is written only past this point, so a
    // failed parse leaves it untouched.
    if (pos != text.size()) return false;
    *address = result;
    return true;
}

}  // namespace IPAddressText
