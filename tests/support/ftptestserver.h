#pragma once
// A real FTP server for network tests: pyftpdlib (run with /usr/bin/python3) on 127.0.0.1, a
// free port, a fresh temporary root; stopped when the object goes out of scope.
//
//   tarvik::test::FtpTestServer server;
//   QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
//   tarvik::FtpSitzung ftp;
//   server.anmeldedatenSetzen(ftp);          // Host, Port, Username, Password
//   ftp.Verbinden();
//   QFile f(server.pfad("datei.txt"));       // files of the server, seen on disk
//
// Accounts: kBenutzer / kPasswort may do everything; kLeser / kLeserPasswort may only list
// and download (STOR, DELE, MKD ... are refused with 550). Files whose name starts with
// "gesperrt" cannot be deleted by anyone (DELE answers 550).
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tarvik {
class FtpSitzung;
}

namespace tarvik::test {

class FtpTestServer {
public:
    static constexpr const char* kBenutzer = "tarvik";
    static constexpr const char* kPasswort = "geheim";
    static constexpr const char* kLeser = "gast";
    static constexpr const char* kLeserPasswort = "gast";

    struct Optionen {
        QString wurzel;     // server root; empty: a fresh temporary folder
        qint64 drossel = 0; // bytes per second per transfer, 0: full speed
        // Form of the LIST lines: "unix", "punkte" (Unix with "." and ".." first) or "dos"
        // (MS-DOS/IIS); empty: "unix". Only "unix" offers MLST/MLSD.
        QString liste;
        bool mlst = true; // false: no MLST/MLSD, listings go by LIST
        // Faults of ftptestserver.py for broken lines, e.g. "--abbruch-nach=10485760",
        // "--ohne-rest", "--einmal-anmelden", or "--faltend" for a server that folds letter case
        // (the script's help names them all).
        QStringList stoerungen = {};
    };
    struct TlsOptionen {
        // FTP over TLS: "explicit" or "implicit" with the given certificate and key (PEM);
        // empty: plain FTP.
        QString tls;
        QString zertifikat;
        QString schluessel;
        bool nurTls12 = false;       // TLS 1.2 at most
        bool wiederaufnahme = false; // data connections must resume the control session
        QString protokoll;           // file that receives every command ("PASS ****")
        // >= 0: a data connection with more bytes to send sends this many and ends without
        // close_notify, and the server still reports success (a connection cut on the way).
        qint64 kappen = -1;
        QString ciphers; // TLS 1.2 suites the server accepts (OpenSSL names); empty: its own

        // "explicit" or "implicit" TLS with this certificate and key whose data connections
        // must resume the control session, every command logged to `protokoll`.
        static TlsOptionen Wiederaufnahme(const QString& art, const QString& zertifikat,
                                          const QString& schluessel, const QString& protokoll) {
            TlsOptionen o;
            o.tls = art;
            o.zertifikat = zertifikat;
            o.schluessel = schluessel;
            o.wiederaufnahme = true;
            o.protokoll = protokoll;
            return o;
        }
    };

    FtpTestServer();
    explicit FtpTestServer(const Optionen& optionen);
    FtpTestServer(const Optionen& optionen, const TlsOptionen& tls);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    bool laeuft() const { return m_port != 0; }
    QString fehler() const { return m_fehler; } // why it does not run
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString wurzel() const { return m_wurzel; }
    QString pfad(const QString& relativ) const { return m_wurzel + QLatin1Char('/') + relativ; }

    // Sets host, port and the account (the read-only one with leser) on a session.
    void anmeldedatenSetzen(tarvik::FtpSitzung& sitzung, bool leser = false) const;

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QProcess m_prozess;
    QString m_wurzel;
    QString m_fehler;
    quint16 m_port = 0;
};

} // namespace tarvik::test
