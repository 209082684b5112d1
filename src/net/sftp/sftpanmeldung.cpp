// SftpMaschine: login in the order agent, key file, password (by the "password" method or by
// keyboard-interactive, as PAM asks for it); then the SFTP channel.
#include "net/sftp/sftpintern.h"

#include <QFile>

namespace tarvik {

bool SftpMaschine::agentVersuchen(const QString& benutzer) {
    // Without this variable no agent can be reached; false sends anmelden on to the key file.
    if (qEnvironmentVariableIsEmpty("SSH_AUTH_SOCK"))
        return false;
    return ssh_userauth_agent(m_s->ssh.get(), benutzer.toUtf8().constData()) == SSH_AUTH_SUCCESS;
}

// A key file that can't be used is noted and the password comes next; only a passphrase that
// the caller can still ask for ends the login here.
bool SftpMaschine::schluesseldateiVersuchen(const QString& benutzer) {
    if (m_schluesseldatei.isEmpty())
        return false;
    if (!QFile::exists(m_schluesseldatei)) {
        m_anmeldeHinweise << QStringLiteral("Die Schlüsseldatei %1 fehlt.").arg(m_schluesseldatei);
        return false;
    }
    ssh_key roh = nullptr;
    const QByteArray pass = m_passphrase.toUtf8();
    if (ssh_pki_import_privkey_file(QFile::encodeName(m_schluesseldatei).constData(),
                                    pass.isEmpty() ? nullptr : pass.constData(), nullptr, nullptr,
                                    &roh) != SSH_OK) {
        if (pass.isEmpty() && m_passphraseFragen)
            throw SftpPassphraseFehler(
                QStringLiteral("Die Schlüsseldatei %1 braucht eine Passphrase.")
                    .arg(m_schluesseldatei),
                m_schluesseldatei);
        m_anmeldeHinweise << QStringLiteral("Die Schlüsseldatei %1 kann nicht gelesen werden "
                                            "(falsche Passphrase oder kein OpenSSH-Schlüssel).")
                                 .arg(m_schluesseldatei);
        return false;
    }
    const SshZeiger<ssh_key> key(roh);
    if (ssh_userauth_publickey(m_s->ssh.get(), benutzer.toUtf8().constData(), key.get()) ==
        SSH_AUTH_SUCCESS)
        return true;
    m_anmeldeHinweise << QStringLiteral("Der Server nimmt die Schlüsseldatei %1 nicht an.")
                             .arg(m_schluesseldatei);
    return false;
}

// Keyboard-interactive: every hidden prompt (PAM's "Password:") gets the password; a prompt
// that shows its answer asks something else, which an unattended login can't answer.
bool SftpMaschine::tastaturVersuchen(const QString& benutzer, const QString& passwort) {
    ssh_session ssh = m_s->ssh.get();
    const QByteArray b = benutzer.toUtf8();
    const QByteArray p = passwort.toUtf8();
    int r = ssh_userauth_kbdint(ssh, b.constData(), nullptr);
    for (int runde = 0; r == SSH_AUTH_INFO && runde < 5; ++runde) {
        const int n = ssh_userauth_kbdint_getnprompts(ssh);
        for (int i = 0; i < n; ++i) {
            char zeigen = 0;
            ssh_userauth_kbdint_getprompt(ssh, unsigned(i), &zeigen);
            if (zeigen || ssh_userauth_kbdint_setanswer(ssh, unsigned(i), p.constData()) < 0)
                return false;
        }
        r = ssh_userauth_kbdint(ssh, b.constData(), nullptr);
    }
    return r == SSH_AUTH_SUCCESS;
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

void SftpMaschine::anmelden(const QString& benutzer, const QString& passwort) {
    if (!m_s || !m_s->ssh)
        throw FtpFehler(QStringLiteral("Keine Verbindung zum Server."));
    bewacht([&] { anmeldenOhneWache(benutzer, passwort); });
}

void SftpMaschine::anmeldenOhneWache(const QString& benutzer, const QString& passwort) {
    ssh_session ssh = m_s->ssh.get();
    const QByteArray b = benutzer.toUtf8();
    m_anmeldeHinweise.clear();
    // "none" first: it may already succeed, and it tells which methods the server offers.
    int r = ssh_userauth_none(ssh, b.constData());
    if (r == SSH_AUTH_ERROR)
        throw FtpFehler(QStringLiteral("Anmeldung fehlgeschlagen: ") + SshFehlertext(ssh));
    // Asked again after each refusal: a server may offer other methods then.
    const auto angeboten = [&](int weg) { return (ssh_userauth_list(ssh, b.constData()) & weg); };
    if (r == SSH_AUTH_SUCCESS)
        m_anmeldeweg = QStringLiteral("ohne Kennwort");
    else if (angeboten(SSH_AUTH_METHOD_PUBLICKEY) && agentVersuchen(benutzer))
        m_anmeldeweg = QStringLiteral("Agent");
    else if (angeboten(SSH_AUTH_METHOD_PUBLICKEY) && schluesseldateiVersuchen(benutzer))
        m_anmeldeweg = QStringLiteral("Schlüsseldatei");
    else if (!passwort.isEmpty() && angeboten(SSH_AUTH_METHOD_PASSWORD) &&
             ssh_userauth_password(ssh, b.constData(), passwort.toUtf8().constData()) ==
                 SSH_AUTH_SUCCESS)
        m_anmeldeweg = QStringLiteral("Passwort");
    else if (!passwort.isEmpty() && angeboten(SSH_AUTH_METHOD_INTERACTIVE) &&
             tastaturVersuchen(benutzer, passwort))
        m_anmeldeweg = QStringLiteral("Passwort");
    else {
        QString text = QStringLiteral("Anmeldung als %1 abgelehnt: weder Agent, Schlüsseldatei "
                                      "noch Passwort wurden angenommen.")
                           .arg(benutzer);
        for (const QString& h : std::as_const(m_anmeldeHinweise))
            text += u' ' + h;
        throw FtpFehler(text);
    }

    m_s->sftp.reset(sftp_new(ssh));
    if (!m_s->sftp || sftp_init(m_s->sftp.get()) != SSH_OK) {
        const QString grund = SshFehlertext(ssh);
        m_s->sftp.reset();
        throw FtpFehler(QStringLiteral("Der Server bietet kein SFTP an: ") + grund);
    }
    m_verbunden = true;
    const SshZeiger<char*> wo(sftp_canonicalize_path(m_s->sftp.get(), "."));
    m_ordner = wo ? QString::fromUtf8(wo.get()) : QStringLiteral("/");
}

} // namespace tarvik
