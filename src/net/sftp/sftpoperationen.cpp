// SftpMaschine: folders, listing and file management.
#include "net/ftplistenleser.h"
#include "net/sftp/sftpkanal.h"

#include <sys/stat.h>

namespace tarvik {

namespace {

QString SftpGrund(int code) {
    switch (code) {
    case SSH_FX_NO_SUCH_FILE:
        return QStringLiteral("nicht vorhanden");
    case SSH_FX_PERMISSION_DENIED:
        return QStringLiteral("keine Berechtigung");
    case SSH_FX_FILE_ALREADY_EXISTS:
        return QStringLiteral("existiert bereits");
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        return QStringLiteral("Verbindung verloren");
    case SSH_FX_OP_UNSUPPORTED:
        return QStringLiteral("vom Server nicht unterstützt");
    default:
        return QStringLiteral("vom Server abgelehnt");
    }
}

QString RechteText(quint32 m) {
    QString t(10, u'-');
    if (S_ISDIR(m))
        t[0] = u'd';
    else if (S_ISLNK(m))
        t[0] = u'l';
    const char* zeichen = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        if (m & (0400u >> i))
            t[i + 1] = QLatin1Char(zeichen[i]);
    return t;
}

} // namespace

[[noreturn]] void SftpMaschine::sftpFehler(const QString& was) {
    const int code = m_s && m_s->sftp ? sftp_get_error(m_s->sftp.get()) : SSH_FX_FAILURE;
    if (code == SSH_FX_NO_CONNECTION || code == SSH_FX_CONNECTION_LOST ||
        (m_s && m_s->ssh && !ssh_is_connected(m_s->ssh.get())))
        m_verbunden = false;
    QString grund = SftpGrund(code);
    if (code == SSH_FX_OK || code == SSH_FX_FAILURE)
        if (m_s && m_s->ssh && *ssh_get_error(m_s->ssh.get()))
            grund += QStringLiteral(" (") + SshFehlertext(m_s->ssh.get()) + u')';
    throw FtpFehler(was + QStringLiteral(": ") + grund, code);
}

QString SftpMaschine::absolut(const QString& name) const {
    if (name.startsWith(u'/'))
        return name;
    if (name.isEmpty() || name == QLatin1String("."))
        return m_ordner;
    return m_ordner.endsWith(u'/') ? QString(m_ordner + name) : QString(m_ordner + u'/' + name);
}

void SftpMaschine::cwd(const QString& ordner) {
    verbindungNoetig();
    const QByteArray p = pfad(ordner);
    const SshZeiger<char*> kanon(sftp_canonicalize_path(m_s->sftp.get(), p.constData()));
    if (!kanon)
        sftpFehler(QStringLiteral("Ordner %1 kann nicht geöffnet werden").arg(ordner));
    const SshZeiger<sftp_attributes> a(sftp_stat(m_s->sftp.get(), kanon.get()));
    if (!a)
        sftpFehler(QStringLiteral("Ordner %1 kann nicht geöffnet werden").arg(ordner));
    if (a->type != SSH_FILEXFER_TYPE_DIRECTORY)
        throw FtpFehler(QStringLiteral("%1 ist kein Ordner.").arg(ordner));
    m_ordner = QString::fromUtf8(kanon.get());
}

QList<SftpListenEintrag> SftpMaschine::list(const QString& ordner) {
    verbindungNoetig();
    const QByteArray p = pfad(ordner);
    sftp_session sftp = m_s->sftp.get();
    const SshZeiger<sftp_dir> dir(sftp_opendir(sftp, p.constData()));
    if (!dir)
        sftpFehler(QStringLiteral("Liste von %1 kann nicht gelesen werden")
                       .arg(ordner.isEmpty() ? m_ordner : ordner));
    QList<SftpListenEintrag> liste;
    // The same limits as for an FTP listing; its text counts as names and long forms.
    const FtpListenGrenzen grenzen;
    qint64 bytes = 0;
    for (;;) {
        const SshZeiger<sftp_attributes> a(sftp_readdir(sftp, dir.get()));
        if (!a)
            break;
        const QByteArray roh(a->name);
        bytes += roh.size() + (a->longname ? qint64(qstrlen(a->longname)) : 0);
        if (bytes > grenzen.bytes)
            throw FtpListeZuGross(grenzen, false);
        if (roh == "." || roh == "..")
            continue;
        if (liste.size() >= grenzen.eintraege)
            throw FtpListeZuGross(grenzen, true);
        SftpListenEintrag e;
        e.nameRoh = roh;
        e.name = QString::fromUtf8(roh);
        e.groesse = qint64(a->size);
        e.zeit = QDateTime::fromSecsSinceEpoch(qint64(a->mtime), Qt::UTC);
        e.modus = a->permissions;
        e.rechte = RechteText(a->permissions);
        e.link = a->type == SSH_FILEXFER_TYPE_SYMLINK;
        e.ordner = a->type == SSH_FILEXFER_TYPE_DIRECTORY;
        if (e.link) {
            const QByteArray ziel = p + '/' + roh;
            const SshZeiger<char*> l(sftp_readlink(sftp, ziel.constData()));
            if (l)
                e.linkZiel = QString::fromUtf8(l.get());
            // A link to a folder is opened like a folder.
            const SshZeiger<sftp_attributes> z(sftp_stat(sftp, ziel.constData()));
            e.ordner = z && z->type == SSH_FILEXFER_TYPE_DIRECTORY;
        }
        liste.append(std::move(e));
    }
    if (!sftp_dir_eof(dir.get()))
        sftpFehler(QStringLiteral("Liste von %1 bricht ab").arg(ordner));
    return liste;
}

void SftpMaschine::mkd(const QString& name, quint32 modus) {
    verbindungNoetig();
    if (sftp_mkdir(m_s->sftp.get(), pfad(name).constData(), mode_t(modus)) != SSH_OK)
        sftpFehler(QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(name));
}

void SftpMaschine::rmd(const QString& name) {
    verbindungNoetig();
    if (sftp_rmdir(m_s->sftp.get(), pfad(name).constData()) != SSH_OK)
        sftpFehler(QStringLiteral("Ordner %1 kann nicht gelöscht werden").arg(name));
}

void SftpMaschine::dele(const QString& name) {
    verbindungNoetig();
    if (sftp_unlink(m_s->sftp.get(), pfad(name).constData()) != SSH_OK)
        sftpFehler(QStringLiteral("%1 kann nicht gelöscht werden").arg(name));
}

void SftpMaschine::umbenennen(const QString& alt, const QString& neu) {
    verbindungNoetig();
    sftp_session sftp = m_s->sftp.get();
    const QByteArray von = pfad(alt);
    const QByteArray nach = pfad(neu);
    // posix-rename replaces an existing target atomically.
    if (kanal().kannPosixRename()) {
        kanal().posixRename(von, nach);
        return;
    }
    if (sftp_rename(sftp, von.constData(), nach.constData()) == SSH_OK)
        return;
    // The plain version 3 rename is refused over an existing file: the target is moved
    // aside, and moved back when the rename still fails.
    const SshZeiger<sftp_attributes> ziel(sftp_lstat(sftp, nach.constData()));
    if (!ziel || ziel->type == SSH_FILEXFER_TYPE_DIRECTORY)
        sftpFehler(QStringLiteral("%1 kann nicht in %2 umbenannt werden").arg(alt, neu));
    const QByteArray beiseite = nach + ".tarvik-alt";
    if (sftp_rename(sftp, nach.constData(), beiseite.constData()) != SSH_OK)
        sftpFehler(QStringLiteral("%1 kann nicht ersetzt werden").arg(neu));
    if (sftp_rename(sftp, von.constData(), nach.constData()) != SSH_OK) {
        const QString text = QStringLiteral("%1 kann nicht in %2 umbenannt werden").arg(alt, neu);
        sftp_rename(sftp, beiseite.constData(), nach.constData());
        sftpFehler(text);
    }
    if (sftp_unlink(sftp, beiseite.constData()) != SSH_OK)
        sftpFehler(QStringLiteral("Die alte Fassung von %1 kann nicht gelöscht werden").arg(neu));
}

void SftpMaschine::chmod(const QString& name, quint32 modus) {
    verbindungNoetig();
    if (sftp_chmod(m_s->sftp.get(), pfad(name).constData(), mode_t(modus)) != SSH_OK)
        sftpFehler(QStringLiteral("Rechte von %1 können nicht gesetzt werden").arg(name));
}

qint64 SftpMaschine::groesse(const QString& name) {
    verbindungNoetig();
    const SshZeiger<sftp_attributes> a(sftp_stat(m_s->sftp.get(), pfad(name).constData()));
    if (!a)
        sftpFehler(QStringLiteral("Größe von %1 unbekannt").arg(name));
    return qint64(a->size);
}

} // namespace tarvik
