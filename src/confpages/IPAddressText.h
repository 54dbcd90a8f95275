#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

// Dotted IPv4 texts as the address editor and the network page handle them. No widgets here, so that the
// rules can be tested and fuzzed on their own.
namespace IPAddressText {

// The whole text is a dotted address of four decimal octets of 0..255 (leading zeros allowed, as the octet
// fields accept them).
bool IsDottedAddress(const QString& text);

// The four octet texts for a text the editor accepts: four empty parts for an empty text, the four parts of
// a dotted address; false (parts untouched) for anything else.
bool SplitForFields(const QString& text, QStringList* parts);

// The editor's dotted text of four octet fields: empty when all are empty, an empty field counting as "0".
QString JoinFields(const QStringList& fields);

// Parses a dotted address into its 32 bits, first octet highest. Strict: exactly four parts of one to three
// decimal digits, each at most 255.
bool ParseIPv4(const std::string& text, std::uint32_t* address);

}  // namespace IPAddressText
