#pragma once
// Stored form of the FTP password: enciphered with the 18-letter key, then written as
// hexadecimal text. The key is a setting: TARVIK_KENNWORT_SCHLUESSEL, when set and not empty,
// replaces the built-in value. Beyond the key's last letter the key starts over.
#include <QByteArray>
#include <QString>

namespace tarvik {

inline constexpr char KennwortSchluesselStandard[] = "QxWmTrAzKbLuNoVeHs";

// The key in effect (environment variable or built-in value).
QByteArray KennwortSchluessel();

// Direction 1 enciphers ((t + k) mod 256), any other deciphers ((t - k) mod 256). An empty text
// or key gives the text unchanged.
QByteArray TextChiffrieren(const QByteArray& text, const QByteArray& schluessel, int richtung);
// Two capital hexadecimal digits per byte.
QString TextNachHex(const QByteArray& text);
// Pairs of digits "0"-"9", "A"-"F" to bytes; an odd last character is ignored, any other
// character counts as digit 0.
QByteArray HexNachText(const QString& hex);

// Plain password to the stored value and back, with the key in effect. A password that code
// page 1252 can hold is stored in the Windows form, byte for byte; any other one as its UTF-8
// bytes, enciphered the same way, behind the mark "UTF8:" (never a hex digit pair, so the two
// forms cannot be confused). The reader decides by the mark alone, never by the bytes.
QString KennwortVerschluesseln(const QString& kennwort);
QString KennwortEntschluesseln(const QString& gespeichert);

} // namespace tarvik
