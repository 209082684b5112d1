// Log-on: USER/PASS, protected data connections, SYST, FEAT and what follows from it.
#include "net/ftp/ftpmaschine.h"

#include <QStringList>

#include <algorithm>

namespace tarvik {

void FtpMaschine::anmelden(const QString& benutzer, const QString& passwort) {
    verbindungNoetig();
    if (m_tls != FtpTls::Keine && !m_verschluesselt)
        throw FtpFehler(QStringLiteral("Die Verbindung ist nicht verschlüsselt; die Anmeldedaten "
                                       "werden nicht gesendet."));
    pruefeText(benutzer, QStringLiteral("Der Benutzername"));
    pruefeText(passwort, QStringLiteral("Das Passwort"));
    FtpAntwort a = ausfuehren(QStringLiteral("USER ") + benutzer);
    if (a.code == 331)
        a = ausfuehren(QStringLiteral("PASS ") + passwort);
    if (a.code / 100 != 2) {
        status(FtpStatus::Serverfehler, a.text);
        trennen();
        if (a.code == 332)
            throw FtpFehler(QStringLiteral("Der Server verlangt ein Konto (ACCT), das nicht "
                                           "unterstützt wird: ") +
                                a.text,
                            a.code);
        throw FtpFehler(a.text, a.code);
    }
    status(FtpStatus::Angemeldet, QStringLiteral("Angemeldet als %1.").arg(benutzer));
    if (m_verschluesselt) {
        // Data connections encrypted as well; a server that refuses is a failed login, since
        // every file would travel in the clear.
        try {
            erwarte(QStringLiteral("PBSZ 0"));
            erwarte(QStringLiteral("PROT P"));
        } catch (const FtpFehler& e) {
            trennen();
            throw FtpFehler(
                QStringLiteral("Der Server lehnt verschlüsselte Datenverbindungen ab: ") + e.text(),
                e.code());
        }
    }

    a = ausfuehren(QStringLiteral("SYST"));
    if (a.code / 100 == 2)
        m_system = a.text.mid(4).trimmed();
    a = ausfuehren(QStringLiteral("FEAT"));
    if (a.code / 100 == 2) {
        const QStringList zeilen = a.text.split(u'\n');
        for (qsizetype i = 1; i + 1 < zeilen.size(); ++i)
            if (!zeilen[i].trimmed().isEmpty())
                m_features.append(zeilen[i].trimmed());
    }
    const bool utf8 = std::any_of(m_features.begin(), m_features.end(), [](const QString& f) {
        return f.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
    });
    if (utf8)
        ausfuehren(QStringLiteral("OPTS UTF8 ON")); // a refusal changes nothing: names stay UTF-8
    mlstFaktenWaehlen();
    // Makes the server's transfer type known; later changes are sent only when they differ.
    erwarte(m_typ == FtpTransferType::Ascii ? QStringLiteral("TYPE A") : QStringLiteral("TYPE I"));
}

// Where FEAT names MLST, listings go by MLSD. Of the facts the server offers, those the listing
// reads are asked for; a refusal changes nothing (the server keeps its default facts).
void FtpMaschine::mlstFaktenWaehlen() {
    static const QStringList gewuenscht{
        QStringLiteral("type"),       QStringLiteral("size"),      QStringLiteral("modify"),
        QStringLiteral("perm"),       QStringLiteral("unix.mode"), QStringLiteral("unix.owner"),
        QStringLiteral("unix.group"), QStringLiteral("unix.uid"),  QStringLiteral("unix.gid")};
    m_mlsd = false;
    for (const QString& f : std::as_const(m_features)) {
        if (f.compare(QLatin1String("MLST"), Qt::CaseInsensitive) != 0 &&
            !f.startsWith(QLatin1String("MLST "), Qt::CaseInsensitive))
            continue;
        m_mlsd = true;
        QStringList fakten;
        for (QString angebot : f.mid(4).trimmed().split(u';', Qt::SkipEmptyParts)) {
            angebot.remove(u'*');
            if (gewuenscht.contains(angebot, Qt::CaseInsensitive))
                fakten.append(angebot);
        }
        if (!fakten.isEmpty())
            ausfuehren(QStringLiteral("OPTS MLST ") + fakten.join(u';') + u';');
        return;
    }
}

} // namespace tarvik
