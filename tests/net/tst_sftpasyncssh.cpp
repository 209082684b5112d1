// The SFTP engine against a second server beside OpenSSH: asyncssh, which answers a read with
// at most 32 KiB (as servers on Go's pkg/sftp do) and offers no posix-rename. Downloads must
// ask for the rest of every short answer and still arrive byte for byte.
#include "support/testumgebung.h"

#include "support/asyncsshtestserver.h"

#include "net/ftphochladen.h"
#include "net/ftpsitzung.h"
#include "net/sftp/sftpmaschine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using tarvik::FtpFehler;
using tarvik::SftpMaschine;
using tarvik::test::AsyncsshTestServer;
using tarvik::test::BytesSchreiben;
using tarvik::test::ZufallsBytes;

namespace {

QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

} // namespace

class TestSftpAsyncssh : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<AsyncsshTestServer> server;

    // Connected with the pinned host key and logged in by password.
    std::unique_ptr<SftpMaschine> angemeldet() {
        auto m = std::make_unique<SftpMaschine>();
        m->setTimeout(10000);
        m->setHostSchluesselPin(server->hostSchluesselPin());
        m->verbinden(QStringLiteral("127.0.0.1"), server->port());
        m->anmelden(AsyncsshTestServer::benutzer(), AsyncsshTestServer::kennwort());
        return m;
    }

private slots:
    // Without posix-rename the safe upload still replaces the target, by its recorded aside
    // name; a user's rename over an existing file is refused and changes nothing.
    void ersetzenOhnePosixRename() {
        QVERIFY(BytesSchreiben(server->pfad(QStringLiteral("seite.html")), "alt"));
        QVERIFY(BytesSchreiben(server->pfad(QStringLiteral("andere.html")), "andere"));
        tarvik::FtpSitzung s;
        s.setProtokoll(tarvik::SitzungsProtokoll::Sftp);
        s.setHost(QStringLiteral("127.0.0.1"));
        s.setPort(server->port());
        s.setUsername(AsyncsshTestServer::benutzer());
        s.setPassword(AsyncsshTestServer::kennwort());
        s.setHostSchluesselSHA256(server->hostSchluesselPin());
        s.setHostSchluesselFuer(QStringLiteral("127.0.0.1:%1").arg(server->port()));
        s.setTimeout(10000);
        s.Verbinden();
        s.Cwd(QStringLiteral("/"));
        QTemporaryDir lokal;
        const QString quelle = lokal.filePath(QStringLiteral("seite.html"));
        QVERIFY(BytesSchreiben(quelle, "neu"));
        tarvik::FtpHochladen::Fuer(s).Senden(quelle, QStringLiteral("seite.html"), true, {});
        QCOMPARE(Lesen(server->pfad(QStringLiteral("seite.html"))), QByteArray("neu"));
        QCOMPARE(QDir(server->wurzel())
                     .entryList({QStringLiteral(".tarvik-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        try {
            s.Umbenennen(QStringLiteral("andere.html"), QStringLiteral("seite.html"));
            QFAIL("renamed over an existing file");
        } catch (const FtpFehler& e) {
            QCOMPARE(e.art(), tarvik::FehlerArt::Existiert);
        }
        QCOMPARE(Lesen(server->pfad(QStringLiteral("seite.html"))), QByteArray("neu"));
        QCOMPARE(Lesen(server->pfad(QStringLiteral("andere.html"))), QByteArray("andere"));
    }

    void initTestCase() {
        qunsetenv("SSH_AUTH_SOCK");
        server = std::make_unique<AsyncsshTestServer>();
        QVERIFY2(server->laeuft(), qPrintable(server->fehler()));
    }

    void kurzeAntworten_data() {
        QTest::addColumn<qint64>("ab");
        QTest::newRow("ganz") << qint64(0);
        QTest::newRow("fortgesetzt") << qint64(1000003);
    }
    // A few MiB, not a multiple of 32 KiB, downloaded whole and from an offset on.
    void kurzeAntworten() {
        QFETCH(qint64, ab);
        const QByteArray inhalt = ZufallsBytes(3 * 1024 * 1024 + 4567, 11);
        QVERIFY(BytesSchreiben(server->pfad(QStringLiteral("gross.bin")), inhalt));
        QTemporaryDir lokal;
        const QString ziel = lokal.filePath(QStringLiteral("her"));
        if (ab > 0)
            QVERIFY(BytesSchreiben(ziel, inhalt.left(ab)));
        auto m = angemeldet();
        qint64 zuletzt = -1;
        const auto fortschritt = [&](qint64 erledigt, qint64 gesamt) {
            QVERIFY(erledigt >= zuletzt && gesamt == inhalt.size());
            zuletzt = erledigt;
        };
        try {
            if (ab > 0)
                m->herunterladen(QStringLiteral("/gross.bin"), ziel, fortschritt, ab);
            else
                m->herunterladen(QStringLiteral("/gross.bin"), ziel, fortschritt);
        } catch (const FtpFehler& e) {
            QFAIL(qPrintable(e.text()));
        }
        QCOMPARE(zuletzt, inhalt.size());
        QVERIFY(Lesen(ziel) == inhalt);
        // The server did answer short: it was asked for more than 32 KiB at a time.
        QVERIFY2(server->leseProtokoll().contains(QLatin1String(" 65536\n")),
                 qPrintable(server->leseProtokoll().left(200)));
        QVERIFY(m->verbunden());
    }

    // A file that ends before the size its attributes gave is not taken for complete; the
    // connection goes on.
    void kuerzerAlsAngekuendigt() {
        AsyncsshTestServer kurz({QStringLiteral("--ende-bei=1000000")});
        QVERIFY2(kurz.laeuft(), qPrintable(kurz.fehler()));
        QVERIFY(BytesSchreiben(kurz.pfad(QStringLiteral("gross.bin")), ZufallsBytes(3000000, 2)));
        QVERIFY(BytesSchreiben(kurz.pfad(QStringLiteral("klein.bin")), "klein"));
        SftpMaschine m;
        m.setTimeout(10000);
        m.setHostSchluesselPin(kurz.hostSchluesselPin());
        m.verbinden(QStringLiteral("127.0.0.1"), kurz.port());
        m.anmelden(AsyncsshTestServer::benutzer(), AsyncsshTestServer::kennwort());
        QTemporaryDir lokal;
        const QString ziel = lokal.filePath(QStringLiteral("her"));
        try {
            m.herunterladen(QStringLiteral("/gross.bin"), ziel);
            QFAIL("Die verkürzte Datei galt als vollständig.");
        } catch (const FtpFehler& e) {
            QVERIFY2(e.text().contains(u"während des Herunterladens verändert"),
                     qPrintable(e.text()));
        }
        QVERIFY(!QFile::exists(ziel));
        m.herunterladen(QStringLiteral("/klein.bin"), ziel);
        QCOMPARE(Lesen(ziel), QByteArray("klein"));
    }

    // Both ways through this server, and a missing file is refused with the connection kept.
    void hinUndHer() {
        QTemporaryDir lokal;
        const QByteArray inhalt = ZufallsBytes(200000, 5);
        QVERIFY(BytesSchreiben(lokal.filePath(QStringLiteral("hin")), inhalt));
        auto m = angemeldet();
        m->hochladen(lokal.filePath(QStringLiteral("hin")), QStringLiteral("/hin.bin"));
        QVERIFY(Lesen(server->pfad(QStringLiteral("hin.bin"))) == inhalt);
        m->herunterladen(QStringLiteral("/hin.bin"), lokal.filePath(QStringLiteral("her")));
        QVERIFY(Lesen(lokal.filePath(QStringLiteral("her"))) == inhalt);
        try {
            m->herunterladen(QStringLiteral("/fehlt.bin"), lokal.filePath(QStringLiteral("x")));
            QFAIL("Eine fehlende Datei wurde heruntergeladen.");
        } catch (const FtpFehler& e) {
            QVERIFY2(e.text().contains(QLatin1String("fehlt.bin")), qPrintable(e.text()));
        }
        QVERIFY(!QFile::exists(lokal.filePath(QStringLiteral("x"))));
        // An empty file.
        QVERIFY(BytesSchreiben(server->pfad(QStringLiteral("leer")), {}));
        m->herunterladen(QStringLiteral("/leer"), lokal.filePath(QStringLiteral("leer")));
        QCOMPARE(QFileInfo(lokal.filePath(QStringLiteral("leer"))).size(), 0);
        QVERIFY(m->verbunden());
    }
};

TARVIK_TEST_MAIN(TestSftpAsyncssh)
#include "tst_sftpasyncssh.moc"
