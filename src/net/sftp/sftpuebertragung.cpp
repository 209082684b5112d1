// SftpMaschine: upload and download of whole files, binary.
#include "net/sftp/sftpkanal.h"
#include "platform/teildatei.h"

#include <QFile>
#include <QSaveFile>

namespace tarvik {

// Builds the second channel on first use and replaces it once brauchbar() turns false, so a
// transfer after a broken one starts on a fresh channel. The reference is good only until the next
// replacement; fetch it anew for each transfer.
SftpKanal& SftpMaschine::kanal() {
    if (!m_s->kanal || !m_s->kanal->brauchbar())
        m_s->kanal = std::make_unique<SftpKanal>(m_s->ssh.get(), m_timeout);
    return *m_s->kanal;
}

void SftpMaschine::hochladen(const QString& lokal, const QString& entfernt, const Fortschritt& f) {
    verbindungNoetig();
    QFile quelle(lokal);
    if (!quelle.open(QIODevice::ReadOnly))
        throw FtpFehler(
            QStringLiteral("%1 kann nicht gelesen werden: %2").arg(lokal, quelle.errorString()));
    hochladen(quelle, quelle.size(), entfernt, f);
}

qint64 SftpMaschine::hochladenOhneWache(QIODevice& quelle, qint64 gesamt, const QString& entfernt,
                                        const Fortschritt& f, qint64 ab, qint64* mzeit) {
    // Must come first: kanal() dereferences m_s without a check of its own.
    verbindungNoetig();
    if (f)
        f(0, gesamt);
    try {
        return kanal().hochladen(
            pfad(entfernt), quelle, 0644,
            [&](qint64 erledigt) {
                if (f)
                    f(erledigt, gesamt);
            },
            m_abbruch, ab, m_drossel.get(), mzeit);
    } catch (const FtpFehler&) {
        // A refusal by the server leaves the SSH connection up and m_verbunden true; only a
        // connection libssh reports as gone is marked lost here.
        if (!ssh_is_connected(m_s->ssh.get()))
            m_verbunden = false;
        throw;
    }
}

void SftpMaschine::herunterladenOhneWache(const QString& entfernt, const QString& lokal,
                                          const Fortschritt& f, std::optional<qint64> ab,
                                          qint64 hoechstens) {
    verbindungNoetig();
    const qint64 anfang = ab.value_or(0);
    std::unique_ptr<QFileDevice> geraet;
    // ab = 0 is not the same as no ab: it still continues a partial file through QFile, while no
    // value writes through QSaveFile, which leaves an existing file alone until commit().
    if (ab)
        geraet = std::make_unique<QFile>();
    else
        geraet = std::make_unique<QSaveFile>(lokal);
    QFileDevice& ziel = *geraet;
    auto* sicher = qobject_cast<QSaveFile*>(geraet.get());
    // Opened once the server's size is known: a resumed file must fit it.
    const auto oeffnen = [&](qint64 gesamt) -> QIODevice& {
        // With anfang 500 and gesamt 300 this throws before the local file is touched; 500 of 500
        // passes.
        if (anfang > gesamt)
            throw FtpFehler(QStringLiteral("%1 passt nicht zu %2 (%3 Bytes).")
                                .arg(lokal, entfernt)
                                .arg(anfang));
        if (ab) {
            // A partial file, where others may write: never followed through a link, never a
            // foreign file emptied; it must hold the `anfang` bytes it is continued after.
            if (QString grund; !TeilDateiOeffnen(static_cast<QFile&>(ziel), lokal, anfang, grund))
                throw FtpFehler(
                    QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(lokal, grund));
        } else if (!ziel.open(QIODevice::WriteOnly)) {
            throw FtpFehler(QStringLiteral("%1 kann nicht geschrieben werden: %2")
                                .arg(lokal, ziel.errorString()));
        }
        return ziel;
    };
    try {
        kanal().herunterladen(
            pfad(entfernt), anfang, oeffnen,
            [&](qint64 erledigt, qint64 gesamt) {
                if (f)
                    f(erledigt, gesamt);
            },
            m_abbruch, hoechstens, m_drossel.get());
    } catch (const FtpFehler&) {
        // Drops the temporary file of a fresh download. A resumed file has no such step and keeps
        // what was written, so it can be continued again.
        if (sicher)
            sicher->cancelWriting();
        if (!ssh_is_connected(m_s->ssh.get()))
            m_verbunden = false;
        throw;
    }
    // Without commit() the QSaveFile would discard the download when destroyed; a resumed file
    // only needs its buffer written out, and sicher is null for it.
    if (sicher ? !sicher->commit() : !ziel.flush())
        throw FtpFehler(
            QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(lokal, ziel.errorString()));
}

} // namespace tarvik
