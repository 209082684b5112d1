// The small operations: PWD, CWD, CDUP, MKD, RMD, DELE, RNFR/RNTO, SITE, TYPE.
#include "net/ftpmaschine.h"

namespace tarvik {

// Takes the path from between the quotes in the reply's first line; without a quote, it is what
// follows the code and its separator.
QString FtpMaschine::pwd() {
    verbindungNoetig();
    const FtpAntwort a = erwarte(QStringLiteral("PWD"));
    // 257 "/path with ""quotes""" comment
    const QString erste = a.text.section(u'\n', 0, 0);
    const qsizetype anfang = erste.indexOf(u'"');
    if (anfang < 0)
        return erste.mid(4).trimmed();
    QString pfad;
    for (qsizetype i = anfang + 1; i < erste.size(); ++i) {
        if (erste[i] == u'"') {
            // A doubled quote stands for one in the name, a single one ends the path: "/a""b" is
            // read as /a"b.
            if (i + 1 < erste.size() && erste[i + 1] == u'"') {
                pfad += u'"';
                ++i;
                continue;
            }
            break;
        }
        pfad += erste[i];
    }
    if (a.achtBit) { // the folder's names in the server's 8-bit encoding
        const QStringList teile = pfad.split(u'/', Qt::SkipEmptyParts);
        // Only parts whose two encodings differ are kept: "ä" is one byte in Latin-1 and two in
        // UTF-8, while plain ASCII is the same in both.
        for (const QString& t : teile)
            if (t.toLatin1() != t.toUtf8())
                m_achtBitNamen.insert(t, t.toLatin1());
    }
    return pfad;
}

void FtpMaschine::cwd(const QString& ordner) {
    verbindungNoetig();
    // A line break in the name would end the command early, and the server would take the rest as
    // another command.
    pruefeText(ordner, QStringLiteral("Der Ordnername"));
    erwarte(QStringLiteral("CWD ") + ordner);
}

void FtpMaschine::cdup() {
    verbindungNoetig();
    erwarte(QStringLiteral("CDUP"));
}

void FtpMaschine::mkd(const QString& name) {
    verbindungNoetig();
    pruefeText(name, QStringLiteral("Der Ordnername"));
    erwarte(QStringLiteral("MKD ") + name);
}

void FtpMaschine::rmd(const QString& name) {
    verbindungNoetig();
    pruefeText(name, QStringLiteral("Der Ordnername"));
    erwarte(QStringLiteral("RMD ") + name);
}

void FtpMaschine::dele(const QString& name) {
    verbindungNoetig();
    pruefeText(name, QStringLiteral("Der Dateiname"));
    erwarte(QStringLiteral("DELE ") + name);
}

void FtpMaschine::umbenennen(const QString& alt, const QString& neu) {
    verbindungNoetig();
    pruefeText(alt, QStringLiteral("Der alte Name"));
    pruefeText(neu, QStringLiteral("Der neue Name"));
    // RNFR only names the source and is answered with 3xx; RNTO must be the very next command, as
    // it completes the rename.
    erwarte(QStringLiteral("RNFR ") + alt, 3);
    erwarte(QStringLiteral("RNTO ") + neu);
}

void FtpMaschine::site(const QString& parameter) {
    verbindungNoetig();
    pruefeText(parameter, QStringLiteral("Der SITE-Befehl"));
    erwarte(QStringLiteral("SITE ") + parameter);
}

void FtpMaschine::setTransferType(FtpTransferType typ) {
    if (typ == m_typ)
        return;
    // Without a connection the type is only stored, and anmelden sends it at login. If the server
    // refuses, erwarte throws before the assignment, so m_typ still matches what the server uses.
    if (m_verbunden)
        erwarte(typ == FtpTransferType::Ascii ? QStringLiteral("TYPE A")
                                              : QStringLiteral("TYPE I"));
    m_typ = typ;
}

} // namespace tarvik
