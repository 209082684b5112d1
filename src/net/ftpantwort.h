#pragma once
// A server's reply on the control connection, read line by line: the code of its first line,
// continuation lines up to the closing line, and the text for messages. Knows no sockets, so
// any bytes can be tried on it.
#include <QByteArray>
#include <QString>

namespace tarvik {

// A complete server reply: its code and all its lines joined with "\n".
struct FtpAntwort {
    int code = 0;
    QString text;
    bool achtBit = false; // the reply was no UTF-8 and was read as Latin-1
};

// Server text as UTF-8, or as Latin-1 when it is no valid UTF-8 (*achtBit then true).
QString FtpTextDekodieren(const QByteArray& roh, bool* achtBit = nullptr);

// Collects the lines of one reply. "123-" opens a multi-line reply that ends with a line
// beginning "123 " (or "123" alone); lines in between may start with anything, even other
// codes. A first line without a code of 100 to 599 makes the reply invalid.
class FtpAntwortLeser {
public:
    enum class Stand { Weiter, Fertig, Ungueltig, ZuLang };
    static constexpr int kMaxZeilen = 2000; // most lines in one reply

    // Takes the next line (without its line end).
    Stand zeile(const QByteArray& zeile);
    // The reply, once zeile answered Fertig.
    FtpAntwort antwort() const;
    const QByteArray& ersteZeile() const { return m_erste; }

private:
    QByteArray m_erste;
    QByteArray m_text;
    int m_zeilen = 0;
    bool m_fertig = false;
};

} // namespace tarvik
