// SftpMaschine: upload and download of whole files, binary.
#include "net/sftp/sftpkanal.h"
#include "platform/teildatei.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>

#include <deque>

namespace tarvik {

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
                                        const Fortschritt& f, qint64 ab) {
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
            m_abbruch, ab);
    } catch (const FtpFehler&) {
        if (!ssh_is_connected(m_s->ssh.get()))
            m_verbunden = false;
        throw;
    }
}

void SftpMaschine::herunterladenOhneWache(const QString& entfernt, const QString& lokal,
                                          const Fortschritt& f, std::optional<qint64> ab) {
    verbindungNoetig();
    const SshZeiger<sftp_file> datei(
        sftp_open(m_s->sftp.get(), pfad(entfernt).constData(), O_RDONLY, 0));
    if (!datei)
        sftpFehler(QStringLiteral("%1 kann nicht geöffnet werden").arg(entfernt));
    const SshZeiger<sftp_attributes> a(sftp_fstat(datei.get()));
    if (!a)
        sftpFehler(QStringLiteral("Größe von %1 unbekannt").arg(entfernt));
    const qint64 gesamt = qint64(a->size);
    const qint64 anfang = ab.value_or(0);
    if (anfang > gesamt)
        throw FtpFehler(
            QStringLiteral("%1 passt nicht zu %2 (%3 Bytes).").arg(lokal, entfernt).arg(anfang));
    std::unique_ptr<QFileDevice> geraet;
    if (ab) {
        // A partial file, where others may write: never followed through a link, never a
        // foreign file emptied.
        auto teil = std::make_unique<QFile>();
        if (QString grund; !TeilDateiOeffnen(*teil, lokal, anfang, grund))
            throw FtpFehler(
                QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(lokal, grund));
        geraet = std::move(teil);
    } else {
        geraet = std::make_unique<QSaveFile>(lokal);
        if (!geraet->open(QIODevice::WriteOnly))
            throw FtpFehler(QStringLiteral("%1 kann nicht geschrieben werden: %2")
                                .arg(lokal, geraet->errorString()));
    }
    QFileDevice& ziel = *geraet;
    if (anfang > 0 && sftp_seek64(datei.get(), quint64(anfang)) != 0)
        sftpFehler(QStringLiteral("%1 kann nicht gelesen werden").arg(entfernt));
    auto* sicher = qobject_cast<QSaveFile*>(geraet.get());
    // Several read requests in flight, answered in order; each brings its full length except
    // at the end of the file.
    struct Anfrage {
        int id;
        qint64 laenge;
    };
    std::deque<Anfrage> offen;
    qint64 angefragt = anfang;
    qint64 erledigt = anfang;
    QByteArray puffer(kLeseStueck, Qt::Uninitialized);
    auto abholen = [&](const Anfrage& r, bool verwerfen) {
        const int n =
            sftp_async_read(datei.get(), puffer.data(), uint32_t(r.laenge), uint32_t(r.id));
        if (verwerfen)
            return;
        if (n < 0)
            sftpFehler(QStringLiteral("%1 kann nicht gelesen werden").arg(entfernt));
        if (n != r.laenge)
            throw FtpFehler(
                QStringLiteral("%1 wurde während des Herunterladens verändert.").arg(entfernt));
        if (ziel.write(puffer.constData(), n) != n)
            throw FtpFehler(QStringLiteral("%1 kann nicht geschrieben werden: %2")
                                .arg(lokal, ziel.errorString()));
        erledigt += n;
        if (f)
            f(erledigt, gesamt);
    };
    if (f)
        f(0, gesamt);
    try {
        while (erledigt < gesamt) {
            pruefeAbbruch();
            while (angefragt < gesamt && offen.size() < size_t(kLeseFenster)) {
                const qint64 laenge = qMin(kLeseStueck, gesamt - angefragt);
                const int id = sftp_async_read_begin(datei.get(), uint32_t(laenge));
                if (id < 0)
                    sftpFehler(QStringLiteral("%1 kann nicht gelesen werden").arg(entfernt));
                offen.push_back({id, laenge});
                angefragt += laenge;
            }
            const Anfrage r = offen.front();
            offen.pop_front();
            abholen(r, false);
        }
    } catch (...) {
        // Replies still on their way are taken off the channel before the file is closed.
        for (const Anfrage& r : offen)
            abholen(r, true);
        if (sicher)
            sicher->cancelWriting();
        throw;
    }
    if (sicher ? !sicher->commit() : !ziel.flush())
        throw FtpFehler(
            QStringLiteral("%1 kann nicht geschrieben werden: %2").arg(lokal, ziel.errorString()));
}

} // namespace tarvik
