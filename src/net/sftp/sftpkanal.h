#pragma once
// A second SFTP channel on the engine's SSH session, spoken here directly (protocol version
// 3): libssh 0.10 waits for every write's reply before the next one, cannot send extended
// requests, keeps its receive window small and takes a short read for the end of the file, so
// uploads (many writes in flight), downloads (many reads in flight, short answers asked again)
// and posix-rename@openssh.com go this way.
#include "net/sftp/sftpintern.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>

#include <atomic>
#include <functional>

class QIODevice;

namespace tarvik {

class Drossel;

class SftpKanal {
public:
    // Opens the channel and the SFTP subsystem; throws FtpFehler.
    SftpKanal(ssh_session ssh, int timeoutMs);
    ~SftpKanal();
    SftpKanal(const SftpKanal&) = delete;
    SftpKanal& operator=(const SftpKanal&) = delete;

    // False after a failure of the channel itself (not a refusal by the server): replies may
    // be missing, so the channel is not used again.
    bool brauchbar() const { return !m_kaputt; }
    bool kannPosixRename() const { return m_erweiterungen.contains("posix-rename@openssh.com"); }
    void posixRename(const QByteArray& alt, const QByteArray& neu);
    // The extension check-file (check-file-name): the server's hash of a whole file.
    bool kannPruefsumme() const { return m_erweiterungen.contains("check-file"); }
    // Its SHA-256 (lower-case hex), the hash the upload's check computes; nothing when it
    // refuses.
    std::optional<QByteArray> pruefsumme(const QByteArray& pfad);
    // A rename of a series, after a setstat of `alt`'s permissions to `modus` (-1: none).
    struct Umbenennung {
        QByteArray alt;
        QByteArray neu;
        int modus = -1;
    };
    // The same for a series, at most kFenster requests in flight; `fertig` gets each entry's
    // index and its refusals of the rights and of the rename (none: done), in their order.
    void posixRenameReihe(const QList<Umbenennung>& reihe,
                          const std::function<void(qsizetype, const FtpFehler* rechte,
                                                   const FtpFehler* fehler)>& fertig);
    // Writes all of quelle to pfad (created or truncated, mode for a new file); fortschritt
    // gets the bytes acknowledged so far; abbruch is checked between requests. With `ab` the
    // file is kept and quelle is written from that offset on. Answers the file's size on the
    // server after the last write (-1 when the server doesn't say); `mzeit`, where given, gets
    // its modification time from the same attributes (seconds since the epoch, -1 unknown).
    // With a `drossel` the writes keep to its limit.
    qint64 hochladen(const QByteArray& pfad, QIODevice& quelle, quint32 modus,
                     const std::function<void(qint64)>& fortschritt,
                     const std::atomic<bool>& abbruch, qint64 ab = 0, Drossel* drossel = nullptr,
                     qint64* mzeit = nullptr);

    // Reads pfad from offset ab on up to the size that its attributes give when it is opened;
    // a server that answers a read with fewer bytes is asked for the rest, and only an end of
    // file before that size fails ("verändert"). oeffnen gets that size before the first byte
    // and answers where the bytes go (it may throw); fortschritt gets the bytes written so far
    // (from the file's start) and the size; abbruch is checked between replies. hoechstens >= 0:
    // no more than that many bytes are asked for, whatever size the server names. With a
    // `drossel` the reads are asked for within its limit.
    void herunterladen(const QByteArray& pfad, qint64 ab,
                       const std::function<QIODevice&(qint64 gesamt)>& oeffnen,
                       const std::function<void(qint64, qint64)>& fortschritt,
                       const std::atomic<bool>& abbruch, qint64 hoechstens = -1,
                       Drossel* drossel = nullptr);

    static constexpr qint64 kStueck = 32 * 1024 - 64; // bytes per write request
    static constexpr int kFenster = 32;               // write requests in flight
    static constexpr qint64 kLeseStueck = 64 * 1024;  // bytes asked for by one read request
    static constexpr int kLeseFenster = 64;           // read requests in flight
    // The channel's receive window kept open: more than all read requests in flight bring.
    static constexpr qint64 kEmpfangsFenster = 8 * 1024 * 1024;

private:
    struct Antwort {
        quint8 typ = 0;
        quint32 id = 0;
        QByteArray daten; // after the id
    };
    void senden(quint8 typ, const QByteArray& nutzlast, quint32 id);
    void lesen(char* ziel, qint64 n);
    Antwort antwort();
    // A reply, or a part of one, has arrived and can be read without waiting.
    bool antwortBereit();
    // Held back by the limit: waits a little, as long as the limit asks or an abort allows.
    static void drosselWarten(Drossel& drossel);
    // Waits for the status reply to id; throws with was and the server's message unless OK.
    void statusPruefen(const Antwort& a, const QString& was) const;

    ssh_channel m_kanal = nullptr;
    [[noreturn]] void kaputt(const QString& text);
    int m_timeout;
    bool m_kaputt = false;
    quint32 m_naechsteId = 1;
    QSet<QByteArray> m_erweiterungen;
    QByteArray m_vorrat;      // received from the channel, not yet taken by lesen
    qsizetype m_vorratAb = 0; // what lesen took of it
    qint64 m_seitWeiten = 0;  // received since the window was last opened wide
};

} // namespace tarvik
