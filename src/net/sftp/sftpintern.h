#pragma once
// Inside of SftpMaschine shared by its source files: the libssh handles with their owners.
#include "net/sftp/sftpmaschine.h"
#include "net/sftp/sftpwache.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <memory>

namespace tarvik {

struct SshFrei {
    void operator()(ssh_session s) const {
        ssh_disconnect(s);
        ssh_free(s);
    }
    void operator()(sftp_session s) const { sftp_free(s); }
    void operator()(sftp_attributes a) const { sftp_attributes_free(a); }
    void operator()(sftp_file f) const { sftp_close(f); }
    void operator()(sftp_dir d) const { sftp_closedir(d); }
    void operator()(ssh_key k) const { ssh_key_free(k); }
    void operator()(char* c) const { ssh_string_free_char(c); }
};
template <typename T> using SshZeiger = std::unique_ptr<std::remove_pointer_t<T>, SshFrei>;

class SftpKanal;

// The session's socket: opened by the engine, handed to libssh, which does not close it.
struct SftpSockel {
    int fd = -1;
    SftpSockel() = default;
    SftpSockel(const SftpSockel&) = delete;
    SftpSockel& operator=(const SftpSockel&) = delete;
    ~SftpSockel();
};

struct SftpMaschine::Sitzung {
    ~Sitzung();
    SftpSockel sockel;             // first: closed after libssh let go of it
    ssh_counter_struct gezaehlt{}; // bytes on the socket, read by the watch; outlives ssh
    SshZeiger<ssh_session> ssh;
    std::unique_ptr<SftpKanal> kanal; // for uploads and renames, opened when first needed
    SshZeiger<sftp_session> sftp;     // declared last: freed before the SSH session
};

// One call under the watch, nested ones included.
class SftpMaschine::Bewachung {
public:
    Bewachung(SftpMaschine& m, std::chrono::milliseconds frist) : m_m(m) {
        m_m.m_wache->beginnen(frist);
    }
    explicit Bewachung(SftpMaschine& m) : Bewachung(m, std::chrono::milliseconds(m.m_timeout)) {}
    ~Bewachung() {
        m_m.m_wache->enden();
        if (m_m.m_wache->ausgeloest() != SftpWache::Grund::Keiner)
            m_m.m_verbunden = false;
    }
    Bewachung(const Bewachung&) = delete;
    Bewachung& operator=(const Bewachung&) = delete;

private:
    SftpMaschine& m_m;
};

template <typename F> auto SftpMaschine::bewacht(F&& f) -> decltype(f()) {
    const Bewachung b(*this);
    try {
        return f();
    } catch (const FtpFehler&) {
        nachFehler();
        throw;
    }
}

// libssh's last error text of the session, for messages.
QString SshFehlertext(ssh_session s);

} // namespace tarvik
