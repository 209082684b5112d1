/*
 * Gathers a reply's raw bytes line by line and decodes them only in antwort(), so the choice
 * between UTF-8 and Latin-1 falls on the whole reply at once.
 */
#include "net/ftpantwort.h"

#include "net/achtbitnamen.h"

#include <QStringDecoder>

namespace tarvik {

QString FtpTextDekodieren(const QByteArray& roh, bool* achtBit) {
    return AchtBitText(roh, achtBit);
}

FtpAntwortLeser::Stand FtpAntwortLeser::zeile(const QByteArray& zeile) {
    // Lines after the closing one change nothing, so the next reply needs a fresh reader.
    if (m_fertig)
        return Stand::Fertig;
    if (m_zeilen++ == 0) {
        const auto ziffer = [&](int i) {
            return zeile.size() > i && zeile[i] >= '0' && zeile[i] <= '9';
        };
        if (!ziffer(0) || !ziffer(1) || !ziffer(2) || zeile[0] < '1' || zeile[0] > '5' ||
            (zeile.size() > 3 && zeile[3] != ' ' && zeile[3] != '-'))
            return Stand::Ungueltig;
        m_erste = zeile;
        m_text = zeile;
        // The size test comes first: a bare "220" has no fourth character to look at.
        m_fertig = zeile.size() <= 3 || zeile[3] != '-';
        return m_fertig ? Stand::Fertig : Stand::Weiter;
    }
    // The count already includes this line: the 2000th is still taken, the 2001st refused.
    if (m_zeilen > kMaxZeilen)
        return Stand::ZuLang;
    m_text += '\n' + zeile;
    const QByteArray code = m_erste.left(3);
    // After "211-Features", "211 End" or "211" closes the reply, while "211-x" and " 211 y" are
    // kept as text.
    m_fertig = zeile == code || (zeile.startsWith(code) && zeile.size() > 3 && zeile[3] == ' ');
    return m_fertig ? Stand::Fertig : Stand::Weiter;
}

FtpAntwort FtpAntwortLeser::antwort() const {
    FtpAntwort a;
    a.code = m_erste.left(3).toInt();
    a.text = FtpTextDekodieren(m_text, &a.achtBit);
    return a;
}

} // namespace tarvik
