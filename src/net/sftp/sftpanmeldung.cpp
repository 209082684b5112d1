// SftpMaschine: login in the order agent, key file, password; then the SFTP channel.
#include "net/sftp/sftpintern.h"

#include <QFile>

namespace tarvik {

bool SftpMaschine::agentVersuchen(const QString& benutzer) {
    // Without this variable no agent can be reached; false sends anmelden on to the key file.
    if (qEnvironmentVariableIsEmpty("SSH_AUTH_SOCK"))
        return false;
    return ssh_userauth_agent(m_s->ssh.get(), benutzer.toUtf8().constData()) == SSH_AUTH_SUCCESS;
}

bool SftpMaschine::schluesseldateiVersuchen(const QString& benutzer) {
    // Only an unset key file answers false here and lets anmelden go on to the password. A file
    // that is set but missing or unreadable throws, which ends the login.
    if (m_schluesseldatei.isEmpty())
        return false;
    if (!QFile::exists(m_schluesseldatei))
        throw FtpFehler(QStringLiteral("Die Schlüsseldatei %1 fehlt.").arg(m_schluesseldatei));
    ssh_key roh = nullptr;
    const QByteArray pass = m_passphrase.toUtf8();
    if (ssh_pki_import_privkey_file(QFile::encodeName(m_schluesseldatei).constData(),
                                    pass.isEmpty() ? nullptr : pass.constData(), nullptr, nullptr,
                                    &roh) != SSH_OK)
        throw FtpFehler(QStringLiteral("Die Schlüsseldatei %1 kann nicht gelesen werden (falsche "
                                       "Passphrase oder kein OpenSSH-Schlüssel).")
                            .arg(m_schluesseldatei));
    // Takes over the key, so it is freed whether the server accepts it or not.
    const SshZeiger<ssh_key> key(roh);
    return ssh_userauth_publickey(m_s->ssh.get(), benutzer.toUtf8().constData(), key.get()) ==
           SSH_AUTH_SUCCESS;
}

// Inferred from a trial import without a passphrase: it fails although the file exists. A missing
// file answers false.
bool SftpMaschine::SchluesselBrauchtPassphrase(const QString& pfad) {
    ssh_key roh = nullptr;
    const bool gelesen = ssh_pki_import_privkey_file(QFile::encodeName(pfad).constData(), nullptr,
                                                     nullptr, nullptr, &roh) == SSH_OK;
    const SshZeiger<ssh_key> key(roh);
    return !gelesen && QFile::exists(pfad);
}

// Needs the SSH session of an earlier connect. The first way accepted is noted in m_anmeldeweg,
// but m_verbunden is set only once the SFTP session stands as well.
void SftpMaschine::anmelden(const QString& benutzer, const QString& passwort) {
    if (!m_s || !m_s->ssh)
        throw FtpFehler(QStringLiteral("Keine Verbindung zum Server."));
    ssh_session ssh = m_s->ssh.get();
    const QByteArray b = benutzer.toUtf8();
    // "none" first: it may already succeed, and it tells which methods the server offers.
    int r = ssh_userauth_none(ssh, b.constData());
    // A mere denial of "none" is the normal case and goes on; this is a failure of the exchange
    // itself.
    if (r == SSH_AUTH_ERROR)
        throw FtpFehler(QStringLiteral("Anmeldung fehlgeschlagen: ") + SshFehlertext(ssh));
    const int wege = ssh_userauth_list(ssh, b.constData());
    // The conditions carry out the logins themselves, so their order is the order of the tries: a
    // way runs only if the server offers it and those before it failed.
    if (r == SSH_AUTH_SUCCESS)
        m_anmeldeweg = QStringLiteral("ohne Kennwort");
    else if ((wege & SSH_AUTH_METHOD_PUBLICKEY) && agentVersuchen(benutzer))
        m_anmeldeweg = QStringLiteral("Agent");
    else if ((wege & SSH_AUTH_METHOD_PUBLICKEY) && schluesseldateiVersuchen(benutzer))
        m_anmeldeweg = QStringLiteral("Schlüsseldatei");
    else if ((wege & SSH_AUTH_METHOD_PASSWORD) && !passwort.isEmpty() &&
             ssh_userauth_password(ssh, b.constData(), passwort.toUtf8().constData()) ==
                 SSH_AUTH_SUCCESS)
        m_anmeldeweg = QStringLiteral("Passwort");
    else
        throw FtpFehler(QStringLiteral("Anmeldung als %1 abgelehnt: weder Agent, Schlüsseldatei "
                                       "noch Passwort wurden angenommen.")
                            .arg(benutzer));

    m_s->sftp.reset(sftp_new(ssh));
    // An accepted login isn't enough, as a server may grant the account but no SFTP. The half-made
    // SFTP session is dropped, while the SSH session stays in m_s.
    if (!m_s->sftp || sftp_init(m_s->sftp.get()) != SSH_OK) {
        const QString grund = SshFehlertext(ssh);
        m_s->sftp.reset();
        throw FtpFehler(QStringLiteral("Der Server bietet kein SFTP an: ") + grund);
    }
    m_verbunden = true;
    // The path of "." is the folder the server starts the account in; if it gives no answer, the
    // root is assumed.
    const SshZeiger<char*> wo(sftp_canonicalize_path(m_s->sftp.get(), "."));
    m_ordner = wo ? QString::fromUtf8(wo.get()) : QStringLiteral("/");
}

} // namespace tarvik
