// SftpMaschine: folders, listing and file management.
#include "net/achtbitnamen.h"
#include "net/ftplistenleser.h"
#include "net/sftp/sftpkanal.h"

#include <QDateTime>

#include <sys/stat.h>
#include <sys/time.h>

namespace tarvik {

namespace {

// Codes without a case of their own, SSH_FX_OK and SSH_FX_FAILURE among them, read as a plain
// refusal; for those two sftpFehler adds libssh's own text when there is one.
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

} // namespace

// Builds the ten characters of a long listing: the type at position 0, then three groups of
// rights. 0100644 gives "-rw-r--r--": a regular file has no case below and keeps the dash, 0400
// and 0200 set positions 1 and 2, 0040 sets 4 and 0004 sets 7.
QString SftpMaschine::RechteText(quint32 m, int typ) {
    QString t(10, u'-');
    // The type from the mode bits, as ls and FTP listings show it; without them from libssh's
    // file type.
    switch (m & S_IFMT) {
    case S_IFDIR:
        t[0] = u'd';
        break;
    case S_IFLNK:
        t[0] = u'l';
        break;
    case S_IFIFO:
        t[0] = u'p';
        break;
    case S_IFSOCK:
        t[0] = u's';
        break;
    case S_IFCHR:
        t[0] = u'c';
        break;
    case S_IFBLK:
        t[0] = u'b';
        break;
    // No type bits came with the mode, so libssh's type decides; a file or an unknown type keeps
    // the dash.
    case 0:
        if (typ == SSH_FILEXFER_TYPE_DIRECTORY)
            t[0] = u'd';
        else if (typ == SSH_FILEXFER_TYPE_SYMLINK)
            t[0] = u'l';
        break;
    default:
        break;
    }
    const char* zeichen = "rwxrwxrwx";
    // Shifting 0400 right by i walks from the owner's read bit (i = 0) to the others' execute bit
    // (i = 8, 0001), in step with the letters.
    for (int i = 0; i < 9; ++i)
        if (m & (0400u >> i))
            t[i + 1] = QLatin1Char(zeichen[i]);
    // setuid, setgid and sticky take the place of an x: lower case over an x, upper without.
    const auto besonders = [&](quint32 bit, int stelle, char zeichenMitX) {
        if (m & bit)
            t[stelle] = t[stelle] == u'x' ? QLatin1Char(zeichenMitX)
                                          : QLatin1Char(char(zeichenMitX - 'a' + 'A'));
    };
    // These must follow the loop, because they look at the x it has set: 04755 becomes
    // "-rwsr-xr-x", while 04644 has no x at position 3 and becomes "-rwSr--r--".
    besonders(S_ISUID, 3, 's');
    besonders(S_ISGID, 6, 's');
    besonders(S_ISVTX, 9, 't');
    return t;
}

// Turns one libssh record into an entry of our own; nullopt tells list() to skip the record.
std::optional<SftpListenEintrag> SftpMaschine::EintragAus(const sftp_attributes_struct& a) {
    const QByteArray roh(a.name ? a.name : "");
    // An empty name is no entry (and would stand for the folder itself in every path).
    if (roh.isEmpty() || roh == "." || roh == "..")
        return std::nullopt;
    SftpListenEintrag e;
    e.nameRoh = roh;
    // A name that is not UTF-8 (Latin-1 from an old server) reads as the FTP listings read
    // it, and its bytes are kept for every command about it.
    e.name = AchtBitText(roh);
    // The protocol's sizes are unsigned: one past what a signed count holds is the largest.
    e.groesse = GroesseAus(a.size);
    // Kept in UTC here; SftpProtokoll::AlsFtpEintrag turns it into local time for display.
    e.zeit = QDateTime::fromSecsSinceEpoch(qint64(a.mtime), Qt::UTC);
    e.zeitGenau = ZeitGenauigkeit::Sekunde;
    e.modus = a.permissions;
    e.rechte = RechteText(a.permissions, a.type);
    e.link = a.type == SSH_FILEXFER_TYPE_SYMLINK;
    // False for a link at this point, even one to a folder; list() asks for the target and
    // corrects it.
    e.ordner = a.type == SSH_FILEXFER_TYPE_DIRECTORY;
    return e;
}

// Turns the failure of the last SFTP call into an exception. It reads the error from the session,
// so call it directly after the failed call, before another request replaces that error.
[[noreturn]] void SftpMaschine::sftpFehler(const QString& was) {
    // A wait the watch ended says why, not libssh's "socket closed".
    if (const SftpWache::Grund g = m_wache->ausgeloest(); g != SftpWache::Grund::Keiner)
        wacheFehler(int(g));
    const int code = m_s && m_s->sftp ? sftp_get_error(m_s->sftp.get()) : SSH_FX_FAILURE;
    // Either the status code or the SSH socket can show that the connection is gone; clearing
    // m_verbunden records it for what runs after the exception.
    if (code == SSH_FX_NO_CONNECTION || code == SSH_FX_CONNECTION_LOST ||
        (m_s && m_s->ssh && !ssh_is_connected(m_s->ssh.get())))
        m_verbunden = false;
    // OK and FAILURE say nothing about the cause, so libssh's text goes behind the reason in
    // brackets; the other codes already have a telling reason.
    QString grund = SftpGrund(code);
    if (code == SSH_FX_OK || code == SSH_FX_FAILURE)
        if (m_s && m_s->ssh && *ssh_get_error(m_s->ssh.get()))
            grund += QStringLiteral(" (") + SshFehlertext(m_s->ssh.get()) + u')';
    // The status code travels with the text, so that SftpProtokoll::ausfuehren can derive the kind
    // of error from it.
    throw FtpFehler(was + QStringLiteral(": ") + grund, code);
}

// Gives the bytes to send for a name. The map filled by list() is passed along so that a name that
// is not UTF-8 goes back to the server in its own bytes.
QByteArray SftpMaschine::pfad(const QString& name) const {
    return AchtBitPfad(absolut(name), m_achtBitNamen);
}

// Makes a name absolute without asking the server: in /home/a the name b becomes /home/a/b, and in
// / it becomes /b, not //b. ".." is only appended; the server resolves it in cwd().
QString SftpMaschine::absolut(const QString& name) const {
    if (name.startsWith(u'/'))
        return name;
    if (name.isEmpty() || name == QLatin1String("."))
        return m_ordner;
    return m_ordner.endsWith(u'/') ? QString(m_ordner + name) : QString(m_ordner + u'/' + name);
}

// Changes the folder only on our side: SFTP has no current folder, so m_ordner is what later
// relative names are joined to. It is set last, and a failed change leaves the old folder in
// place.
void SftpMaschine::cwd(const QString& ordner) {
    verbindungNoetig();
    // The guard lives to the end of the method, so sftpFehler still runs under it.
    const Bewachung wache(*this);
    const QByteArray p = pfad(ordner);
    // The server resolves ".." and the like here; otherwise m_ordner would grow with every step
    // up, as in /a/b/../..
    const SshZeiger<char*> kanon(sftp_canonicalize_path(m_s->sftp.get(), p.constData()));
    if (!kanon)
        sftpFehler(QStringLiteral("Ordner %1 kann nicht geöffnet werden").arg(ordner));
    // A server may canonicalize a path that does not exist, so the result is checked too. stat
    // follows links, and a link to a folder is accepted.
    const SshZeiger<sftp_attributes> a(sftp_stat(m_s->sftp.get(), kanon.get()));
    if (!a)
        sftpFehler(QStringLiteral("Ordner %1 kann nicht geöffnet werden").arg(ordner));
    if (a->type != SSH_FILEXFER_TYPE_DIRECTORY)
        throw FtpFehler(QStringLiteral("%1 ist kein Ordner.").arg(ordner));
    m_ordner = AchtBitText(QByteArray(kanon.get()));
}

// Reads a folder entry by entry; an empty name means the current folder. Each link costs two more
// requests, so a folder full of links lists more slowly.
QList<SftpListenEintrag> SftpMaschine::list(const QString& ordner) {
    verbindungNoetig();
    const Bewachung wache(*this);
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
        // Null means the end of the folder or an error; sftp_dir_eof after the loop tells which.
        const SshZeiger<sftp_attributes> a(sftp_readdir(sftp, dir.get()));
        if (!a)
            break;
        // Counted before EintragAus sorts out "." and "..", so these add to the bytes but not to
        // the number of entries.
        bytes += qint64(a->name ? qstrlen(a->name) : 0) +
                 (a->longname ? qint64(qstrlen(a->longname)) : 0);
        if (bytes > grenzen.bytes)
            throw FtpListeZuGross(grenzen, false);
        std::optional<SftpListenEintrag> eintrag = EintragAus(*a);
        if (!eintrag)
            continue;
        // Checked before appending: a folder with exactly the permitted number of entries passes,
        // the next entry throws.
        if (liste.size() >= grenzen.eintraege)
            throw FtpListeZuGross(grenzen, true);
        SftpListenEintrag& e = *eintrag;
        const QByteArray& roh = e.nameRoh;
        // Only names whose bytes differ from their UTF-8 form need the map. Removing the others
        // clears an old mapping that would send the wrong bytes for this name.
        if (roh == e.name.toUtf8())
            m_achtBitNamen.remove(e.name);
        else
            m_achtBitNamen.insert(e.name, roh);
        if (e.link) {
            // Built from the raw bytes, so it does not depend on the map.
            const QByteArray ziel = p + '/' + roh;
            const SshZeiger<char*> l(sftp_readlink(sftp, ziel.constData()));
            if (l)
                e.linkZiel = QString::fromUtf8(l.get());
            // A link to a folder is opened like a folder.
            const SshZeiger<sftp_attributes> z(sftp_stat(sftp, ziel.constData()));
            // A link whose target is missing gives no attributes and counts as no folder; this
            // does not end the listing.
            e.ordner = z && z->type == SSH_FILEXFER_TYPE_DIRECTORY;
        }
        liste.append(std::move(e));
    }
    // A listing that broke off is thrown away as a whole, so that no caller takes a part for the
    // complete folder.
    if (!sftp_dir_eof(dir.get()))
        sftpFehler(QStringLiteral("Liste von %1 bricht ab").arg(ordner));
    return liste;
}

void SftpMaschine::mkd(const QString& name, quint32 modus) {
    verbindungNoetig();
    const Bewachung wache(*this);
    if (sftp_mkdir(m_s->sftp.get(), pfad(name).constData(), mode_t(modus)) != SSH_OK)
        sftpFehler(QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(name));
}

// The server removes only an empty folder; its contents have to be deleted beforehand.
void SftpMaschine::rmd(const QString& name) {
    verbindungNoetig();
    const Bewachung wache(*this);
    if (sftp_rmdir(m_s->sftp.get(), pfad(name).constData()) != SSH_OK)
        sftpFehler(QStringLiteral("Ordner %1 kann nicht gelöscht werden").arg(name));
}

void SftpMaschine::dele(const QString& name) {
    verbindungNoetig();
    const Bewachung wache(*this);
    if (sftp_unlink(m_s->sftp.get(), pfad(name).constData()) != SSH_OK)
        sftpFehler(QStringLiteral("%1 kann nicht gelöscht werden").arg(name));
}

// The connection check runs inside the guarded call, before kanal() is used.
bool SftpMaschine::kannPruefsumme() {
    return bewacht([&] {
        verbindungNoetig();
        return kanal().kannPruefsumme();
    });
}

std::optional<QByteArray> SftpMaschine::pruefsumme(const QString& name) {
    return bewacht([&] {
        verbindungNoetig();
        return kanal().pruefsumme(pfad(name));
    });
}

// The inner method sets up no watch of its own and has to run under one, as here.
void SftpMaschine::umbenennen(const QString& alt, const QString& neu, bool ersetzen) {
    bewacht([&] { umbenennenOhneWache(alt, neu, ersetzen); });
}

void SftpMaschine::umbenennenOhneWache(const QString& alt, const QString& neu, bool ersetzen) {
    verbindungNoetig();
    sftp_session sftp = m_s->sftp.get();
    const QByteArray von = pfad(alt);
    const QByteArray nach = pfad(neu);
    // posix-rename replaces an existing target atomically; the plain rename of version 3
    // refuses one. A server without posix-rename leaves the replacing to the caller, which
    // moves the old file aside under a recorded name.
    if (ersetzen && kanal().kannPosixRename()) {
        // The target is replaced in one step. Without ersetzen this branch is not taken, even
        // where the server offers it, because it would overwrite an existing file silently.
        kanal().posixRename(von, nach);
        return;
    }
    if (sftp_rename(sftp, von.constData(), nach.constData()) == SSH_OK)
        return;
    const int code = sftp_get_error(sftp);
    // Some servers say only "failure" when the target is there.
    if (code == SSH_FX_FAILURE || code == SSH_FX_FILE_ALREADY_EXISTS) {
        // lstat, not stat: a link with a missing target also occupies the name.
        const SshZeiger<sftp_attributes> ziel(sftp_lstat(sftp, nach.constData()));
        if (ziel)
            throw FtpFehler(QStringLiteral("%1 kann nicht in %2 umbenannt werden: %2 existiert "
                                           "bereits")
                                .arg(alt, neu),
                            FehlerArt::Existiert);
    }
    sftpFehler(QStringLiteral("%1 kann nicht in %2 umbenannt werden").arg(alt, neu));
}

// Renames a whole series through the channel. False means that nothing has been sent and fertig
// was not called, so the caller can safely start over one by one.
bool SftpMaschine::umbenennenReihe(
    const QList<std::tuple<QString, QString, int>>& reihe,
    const std::function<void(qsizetype, const FtpFehler*, const FtpFehler*)>& fertig) {
    return bewacht([&] {
        verbindungNoetig();
        if (!kanal().kannPosixRename())
            return false;
        QList<SftpKanal::Umbenennung> roh;
        roh.reserve(reihe.size());
        for (const auto& [alt, neu, modus] : reihe)
            roh.append({pfad(alt), pfad(neu), modus});
        kanal().posixRenameReihe(roh, fertig);
        return true;
    });
}

void SftpMaschine::zeitSetzen(const QString& name, const QDateTime& zeit) {
    bewacht([&] { zeitSetzenOhneWache(name, zeit); });
}

void SftpMaschine::zeitSetzenOhneWache(const QString& name, const QDateTime& zeit) {
    verbindungNoetig();
    timeval zeiten[2];
    // Access and modification time get the same value, in whole seconds, since version 3 carries
    // no fractions.
    zeiten[0].tv_sec = zeiten[1].tv_sec = time_t(zeit.toSecsSinceEpoch());
    zeiten[0].tv_usec = zeiten[1].tv_usec = 0;
    if (sftp_utimes(m_s->sftp.get(), pfad(name).constData(), zeiten) != SSH_OK)
        sftpFehler(QStringLiteral("Die Zeit von %1 kann nicht gesetzt werden").arg(name));
}

void SftpMaschine::chmod(const QString& name, quint32 modus) {
    verbindungNoetig();
    const Bewachung wache(*this);
    if (sftp_chmod(m_s->sftp.get(), pfad(name).constData(), mode_t(modus)) != SSH_OK)
        sftpFehler(QStringLiteral("Rechte von %1 können nicht gesetzt werden").arg(name));
}

// stat follows links, so a link to a regular file gives the size of its target.
qint64 SftpMaschine::groesse(const QString& name) {
    verbindungNoetig();
    const Bewachung wache(*this);
    const SshZeiger<sftp_attributes> a(sftp_stat(m_s->sftp.get(), pfad(name).constData()));
    if (!a)
        sftpFehler(QStringLiteral("Größe von %1 unbekannt").arg(name));
    // As an FTP server's SIZE: files only.
    if (a->type != SSH_FILEXFER_TYPE_REGULAR)
        throw FtpFehler(
            QStringLiteral("Größe von %1 unbekannt: keine gewöhnliche Datei").arg(name));
    return GroesseAus(a->size);
}

} // namespace tarvik
