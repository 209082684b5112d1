// The small operations: PWD, CWD, CDUP, MKD, RMD, DELE, RNFR/RNTO, SITE, TYPE.
#include "net/ftp/ftpmaschine.h"
#include "net/ftppruefung.h"

#include <algorithm>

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

void FtpMaschine::umbenennen(const QString& alt, const QString& neu, bool ersetzen) {
    verbindungNoetig();
    pruefeText(alt, QStringLiteral("Der alte Name"));
    pruefeText(neu, QStringLiteral("Der neue Name"));
    // Most FTP servers rename over an existing file without a word: a rename that must not
    // replace asks first (MLST tells files and folders, SIZE files only).
    if (!ersetzen) {
        const bool mlst = m_features.contains(QStringLiteral("MLST"), Qt::CaseInsensitive) ||
                          std::any_of(m_features.cbegin(), m_features.cend(), [](const QString& f) {
                              return f.startsWith(QStringLiteral("MLST "), Qt::CaseInsensitive);
                          });
        const FtpAntwort da =
            ausfuehren((mlst ? QStringLiteral("MLST ") : QStringLiteral("SIZE ")) + neu);
        if (da.code / 100 == 2)
            throw FtpFehler(QStringLiteral("%1 kann nicht in %2 umbenannt werden: %2 existiert "
                                           "bereits")
                                .arg(alt, neu),
                            FehlerArt::Existiert);
    }
    erwarte(QStringLiteral("RNFR ") + alt, 3);
    erwarte(QStringLiteral("RNTO ") + neu);
}

qint64 FtpMaschine::groesse(const QString& pfad) {
    verbindungNoetig();
    pruefeText(pfad, QStringLiteral("Der Dateiname"));
    // Many servers refuse SIZE in ASCII mode; a file's size is its binary one.
    const bool ascii = m_typ == FtpTransferType::Ascii;
    if (ascii)
        erwarte(QStringLiteral("TYPE I"));
    const FtpAntwort a = ausfuehren(QStringLiteral("SIZE ") + pfad);
    if (ascii)
        erwarte(QStringLiteral("TYPE A"));
    const std::optional<qint64> n = GroesseAusAntwort(a.code, a.text);
    if (!n)
        serverFehler(a, false);
    return *n;
}

void FtpMaschine::rechteSetzen(const QString& pfad, int modus) {
    verbindungNoetig();
    pruefeText(pfad, QStringLiteral("Der Dateiname"));
    erwarte(QStringLiteral("SITE CHMOD ") + QString::number(modus, 8).rightJustified(3, u'0') +
            u' ' + pfad);
}

void FtpMaschine::zeitSetzen(const QString& pfad, const QDateTime& zeit) {
    verbindungNoetig();
    pruefeText(pfad, QStringLiteral("Der Dateiname"));
    const QString utc = zeit.toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (m_features.contains(QStringLiteral("MFMT"), Qt::CaseInsensitive)) {
        erwarte(QStringLiteral("MFMT ") + utc + u' ' + pfad);
        return;
    }
    // Without MFMT, SITE UTIME in one of its two forms: ProFTPD's "time path", and the five
    // arguments of Pure-FTPd, Serv-U and others (access, modification, creation time, UTC).
    // The form that works is kept for the connection; a server that takes neither is asked no
    // more.
    const QString kurz = QStringLiteral("SITE UTIME ") + utc + u' ' + pfad;
    const QString lang = QStringLiteral("SITE UTIME ") + pfad + u' ' + utc + u' ' + utc + u' ' +
                         utc + QStringLiteral(" UTC");
    if (m_utime == Utime::Kurz) {
        erwarte(kurz);
        return;
    }
    if (m_utime == Utime::Lang) {
        erwarte(lang);
        return;
    }
    if (m_utime == Utime::Unbekannt) {
        if (ausfuehren(kurz).code / 100 == 2) {
            m_utime = Utime::Kurz;
            return;
        }
        if (ausfuehren(lang).code / 100 == 2) {
            m_utime = Utime::Lang;
            return;
        }
        m_utime = Utime::Keins;
    }
    throw FtpFehler(QStringLiteral("Der Server kann die Änderungszeit nicht setzen (weder MFMT "
                                   "noch SITE UTIME)"),
                    502);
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
