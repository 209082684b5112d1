#include "net/ftphochladen.h"

#include "net/ftpmaschine.h"
#include "net/ftpsitzung.h"

#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>

namespace tarvik {

FtpHochladen::FtpHochladen(FtpSitzung& sitzung) : QObject(&sitzung), m_sitzung(sitzung) {
    setObjectName(QStringLiteral("FtpHochladen"));
    // What a server allows is found out again on the next connection.
    connect(&sitzung, &FtpSitzung::Disconnected, this, [this] { m_pruefung.reset(); });
}

FtpHochladen& FtpHochladen::Fuer(FtpSitzung& sitzung) {
    if (auto* vorhanden = sitzung.findChild<FtpHochladen*>(QStringLiteral("FtpHochladen"),
                                                           Qt::FindDirectChildrenOnly))
        return *vorhanden;
    return *new FtpHochladen(sitzung); // owned by the session
}

QString FtpHochladen::TempName(const QString& endung) {
    return QStringLiteral(".tarvik-") +
           QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0') +
           endung;
}

void FtpHochladen::PruefungErmitteln(const Melder& melder) {
    FtpPruefung p = PruefungAusFeatures(m_sitzung.Features());
    if (!p.hash()) {
        // Not in FEAT: a command the server knows answers a missing file with an error of its
        // own, one it does not know with "not understood".
        const QString niemand = TempName(QStringLiteral(".probe"));
        for (FtpHashBefehl b : ProbeBefehle()) {
            const FtpAntwort a = m_sitzung.Befehl(BefehlsName(b) + u' ' + niemand);
            if (BefehlBekannt(a.code)) {
                p.befehl = b;
                p.art = ArtVon(b);
                break;
            }
        }
    }
    m_pruefung = p;
    if (melder)
        melder(QStringLiteral("Prüfung nach dem Senden: ") + p.beschreibung() +
               (p.groesse || p.hash() ? QStringLiteral(" (bei Binärübertragung)")
                                      : QStringLiteral(", der Server bietet weder SIZE noch "
                                                       "eine Prüfsumme an")));
}

std::optional<FtpAntwort>
FtpHochladen::StorMitGroesse(const QString& lokal, const QString& entfernt, bool pruefen,
                             const std::function<void(const char*, qint64)>& gelesen) {
    if (pruefen && m_pruefung->groesse)
        return m_sitzung.Stor(lokal, entfernt, gelesen, QStringLiteral("SIZE ") + entfernt);
    m_sitzung.Stor(lokal, entfernt, gelesen);
    return std::nullopt;
}

void FtpHochladen::Pruefen(const QString& entfernt, const QString& ziel, qint64 bytes,
                           const QByteArray& hash, const std::optional<FtpAntwort>& groesse) {
    const FtpPruefung& p = *m_pruefung;
    if (p.groesse) {
        const FtpAntwort a = groesse.value_or(FtpAntwort{});
        const std::optional<qint64> n = GroesseAusAntwort(a.code, a.text);
        if (!n)
            throw FtpFehler(QStringLiteral("Größe auf dem Server stimmt nicht: ") + ziel +
                                QStringLiteral(" (") + a.text.section(u'\n', 0, 0) +
                                QStringLiteral(")"),
                            a.code);
        if (*n != bytes)
            throw FtpFehler(QStringLiteral("Größe auf dem Server stimmt nicht: ") + ziel +
                            QStringLiteral(" hat ") + QString::number(*n) +
                            QStringLiteral(" statt ") + QString::number(bytes) +
                            QStringLiteral(" Bytes"));
    }
    if (!p.hash())
        return;
    if (p.befehl == FtpHashBefehl::Hash && p.hashAuswaehlen) {
        const FtpAntwort a = m_sitzung.Befehl(QStringLiteral("OPTS HASH ") + ArtName(p.art));
        if (a.code / 100 != 2) {
            m_pruefung->befehl = FtpHashBefehl::Keiner; // the algorithm cannot be chosen
            return;
        }
        m_pruefung->hashAuswaehlen = false; // chosen for this connection
    }
    const FtpAntwort a = m_sitzung.Befehl(BefehlsName(p.befehl) + u' ' + entfernt);
    const std::optional<QByteArray> server = HashAusAntwort(a.code, a.text, p.art);
    // A server that cannot hash this file (too large, busy) leaves it checked by size only.
    if (server && *server != hash)
        throw FtpFehler(QStringLiteral("Prüfsumme auf dem Server stimmt nicht: ") + ziel +
                        QStringLiteral(" (") + ArtName(p.art) + QStringLiteral(")"));
}

void FtpHochladen::Entfernen(const QString& name, const Melder& melder) {
    try {
        m_sitzung.Dele(name);
    } catch (const FtpFehler& e) {
        if (melder)
            melder(QStringLiteral("Temporäre Datei ") + name +
                   QStringLiteral(" konnte auf dem Server nicht gelöscht werden: ") + e.text());
    }
}

void FtpHochladen::Ersetzen(const QString& temp, const QString& ziel, const Melder& melder) {
    const QPointer<FtpHochladen> selbst(this); // the session (and this) may go while a call waits
    try {
        m_sitzung.Umbenennen(temp, ziel);
        return;
    } catch (const FtpFehler& e) {
        if (!selbst || !m_sitzung.Verbunden())
            throw;
        // Some servers do not rename over an existing file: the old one is moved aside first,
        // so the target is never lost if the second rename fails as well.
        const QString alt = TempName(QStringLiteral(".alt"));
        try {
            m_sitzung.Umbenennen(ziel, alt);
        } catch (const FtpFehler&) {
            throw FtpFehler(QStringLiteral("Umbenennen auf dem Server fehlgeschlagen: ") + temp +
                                QStringLiteral(" -> ") + ziel + QStringLiteral(": ") + e.text(),
                            e.code());
        }
        try {
            m_sitzung.Umbenennen(temp, ziel);
        } catch (const FtpFehler& f) {
            try {
                if (selbst)
                    m_sitzung.Umbenennen(alt, ziel); // the old file back in its place
            } catch (const FtpFehler&) {
            }
            throw FtpFehler(QStringLiteral("Umbenennen auf dem Server fehlgeschlagen: ") + temp +
                                QStringLiteral(" -> ") + ziel + QStringLiteral(": ") + f.text(),
                            f.code());
        }
        Entfernen(alt, melder);
    }
}

void FtpHochladen::Senden(const QString& lokal, const QString& ziel, bool sicher,
                          const Melder& melder) {
    if (!m_pruefung)
        PruefungErmitteln(melder);
    const bool binaer = m_sitzung.TransferType() == FtpTransferType::Binaer;
    const bool pruefen = binaer && (m_pruefung->groesse || m_pruefung->hash());
    std::optional<InhaltsRechner> inhalt;
    if (m_inhaltMerken)
        inhalt.emplace();
    std::optional<FtpHashRechner> hash;
    if (binaer && m_pruefung->hash())
        hash.emplace(m_pruefung->art);
    qint64 bytes = 0;
    const auto gelesen = [&](const char* daten, qint64 n) {
        if (inhalt)
            inhalt->dazu(daten, n);
        if (hash)
            hash->dazu(daten, n);
        bytes += n;
    };
    m_inhalt = {};

    // Safe: under a temporary name, renamed over the target once checked. Otherwise straight
    // onto the target.
    const QString entfernt = sicher ? TempName() : ziel;
    const QPointer<FtpHochladen> selbst(this); // the session (and this) may go while a call waits
    bool nichtsAngelegt = false;
    try {
        std::optional<FtpAntwort> groesse;
        try {
            groesse = StorMitGroesse(lokal, entfernt, pruefen, gelesen);
        } catch (const FtpFehler& e) {
            // A STOR the server refused before a byte of a non-empty file was read made no
            // file (an empty file cannot tell, so its temporary name is always removed).
            nichtsAngelegt = e.code() >= 400 && bytes == 0 && QFileInfo(lokal).size() > 0;
            throw;
        }
        if (pruefen)
            Pruefen(entfernt, ziel, bytes, hash ? hash->ergebnis() : QByteArray(), groesse);
        if (sicher)
            Ersetzen(entfernt, ziel, melder);
    } catch (...) {
        // The session takes a new command after an abort; without a connection nothing helps.
        if (sicher && !nichtsAngelegt && selbst && m_sitzung.Verbunden())
            Entfernen(entfernt, melder);
        throw;
    }
    m_inhalt = inhalt ? inhalt->ergebnis() : InhaltsHash{};
}

} // namespace tarvik
