// Commands that go out without waiting for each reply: the rights and the rename after a safe
// upload, the series of renames that publishes staged files, and the switch with its fallback
// for servers that do not rename over a file. The scripted fake server answers only once every
// command of a series is in, so a client that waits for each reply never gets one; OpenSSH's
// server takes the SFTP series.
#include "support/testumgebung.h"

#include "net/ftphochladen.h"
#include "net/ftpsitzung.h"
#include "net/veroeffentlichen.h"
#include "platform/serverreste.h"
#include "support/ftpfakeserver.h"
#include "support/sshdtestserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tarvik;
using namespace tarvik::test;

namespace {

QString Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(inhalt) != inhalt.size())
        return {};
    return pfad;
}

QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Befehle(const FtpFakeServer& fake) {
    QStringList b;
    for (const QString& z : fake.befehle())
        b << z.section(u' ', 0, 0);
    return b;
}

} // namespace

class TestFtpReihe : public QObject {
    Q_OBJECT
private slots:
    // After the data and its size check, SITE CHMOD, RNFR and RNTO go out together: the
    // server answers them only once all three are in.
    void rechteUndUmbenennenInEinemZug() {
        FtpFakeServer fake;
        fake.anmeldung(" SIZE\r\n EPSV\r\n")
            .keineXPruefsummen()
            .antworte("PWD", "257 \"/www\"")
            .passiv()
            .antworte("LIST", "150 Liste folgt.")
            .daten("-rwxr-x--- 1 a b 3 Jan  1  2020 a.htm\r\n")
            .sende("226 Fertig.\r\n")
            .passiv()
            .antworte("STOR", "150 Los.")
            .datenLesen()
            .sende("226 Fertig.\r\n")
            .antworte("SIZE", "213 5")
            .erwarte("SITE")
            .erwarte("RNFR")
            .erwarte("RNTO")
            .sende("200 Rechte gesetzt.\r\n350 Weiter.\r\n250 Umbenannt.\r\n")
            .antworte("NOOP", "200 Noch da.");
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal.filePath("a.htm"), "hallo");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.setTimeout(3000);
        ftp.Verbinden();
        FtpHochladen::Fuer(ftp).Senden(datei, "a.htm", true, {});
        QCOMPARE(fake.empfangeneDaten(), QByteArray("hallo"));
        const QStringList b = fake.befehle();
        const qsizetype s = Befehle(fake).indexOf("SITE");
        QVERIFY(s > 0);
        const QString temp = b[s].section(u' ', 3);
        QCOMPARE(b.mid(s, 3),
                 (QStringList{"SITE CHMOD 750 " + temp, "RNFR " + temp, "RNTO a.htm"}));
        QCOMPARE(ftp.Befehl("NOOP").code, 200); // the replies were all taken, none is left over
    }

    // Once EPSV worked on a connection, it goes out together with the transfer command: the
    // server answers EPSV only after the STOR is in, the upload goes through.
    void epsvUndBefehlZusammen() {
        FtpFakeServer fake;
        fake.anmeldung(" EPSV\r\n")
            .passiv()
            .antworte("LIST", "150 Liste folgt.")
            .daten("-rw-r--r-- 1 a b 3 Jan  1  2020 a.htm\r\n")
            .sende("226 Fertig.\r\n")
            .passivMit("STOR")
            .sende("150 Los.\r\n")
            .datenLesen()
            .sende("226 Fertig.\r\n")
            .antworte("NOOP", "200 Noch da.");
        QTemporaryDir lokal;
        const QString datei = Schreiben(lokal.filePath("a.htm"), "hallo");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.setTimeout(3000);
        ftp.Verbinden();
        QCOMPARE(ftp.Auflisten({}).size(), 1);
        ftp.Stor(datei, "a.htm");
        QCOMPARE(fake.empfangeneDaten(), QByteArray("hallo"));
        QCOMPARE(ftp.Befehl("NOOP").code, 200);
    }

    // A series answers every pair in order; a refused RNFR makes its RNTO's "bad sequence" no
    // second failure, a refused RNTO is its pair's own.
    void reiheNimmtJedeAntwort() {
        FtpFakeServer fake;
        fake.anmeldung()
            .erwarte("RNFR /a/.t1")
            .erwarte("RNTO /a/eins")
            .erwarte("RNFR /a/.t2")
            .erwarte("RNTO /a/zwei")
            .erwarte("RNFR /b/.t3")
            .erwarte("RNTO /b/drei")
            .sende("350 Weiter.\r\n250 Umbenannt.\r\n550 Fehlt.\r\n503 Erst RNFR.\r\n"
                   "350 Weiter.\r\n553 Nein.\r\n")
            .antworte("NOOP", "200 Noch da.");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.setTimeout(3000);
        ftp.Verbinden();
        const QList<UmbenennenErgebnis> r = ftp.UmbenennenReihe(
            {{"/a/.t1", "/a/eins"}, {"/a/.t2", "/a/zwei"}, {"/b/.t3", "/b/drei"}});
        QCOMPARE(r.size(), 3);
        QVERIFY(!r[0].fehler && !r[0].rechte);
        QVERIFY(r[1].fehler);
        QCOMPARE(r[1].fehler->code(), 550);
        QVERIFY(r[1].fehler->ablehnung());
        QVERIFY(r[2].fehler);
        QCOMPARE(r[2].fehler->code(), 553);
        QCOMPARE(ftp.Befehl("NOOP").code, 200);
    }

    // The switch over a server that refuses to rename over an existing file: the old file goes
    // aside (recorded), the new one takes its name, the old one is deleted; a target that is no
    // file stays as it is and its file is named not switched, the others are switched.
    void umschaltenMitAusweichen() {
        FtpFakeServer fake;
        fake.anmeldung(" SIZE\r\n")
            .erwarte("RNFR /w/.tarvik-1.part")
            .erwarte("RNTO /w/a.htm")
            .erwarte("RNFR /w/.tarvik-2.part")
            .erwarte("RNTO /w/b.htm")
            .erwarte("RNFR /w/.tarvik-3.part")
            .erwarte("RNTO /w/ordner")
            .sende("350 Weiter.\r\n553 Ziel existiert.\r\n350 Weiter.\r\n250 Umbenannt.\r\n"
                   "350 Weiter.\r\n553 Ziel existiert.\r\n")
            .antworte("SIZE /w/a.htm", "213 3")
            .antworte("RNFR /w/a.htm", "350 Weiter.")
            .antworte("RNTO /w/.tarvik-", "250 Umbenannt.")
            .antworte("RNFR /w/.tarvik-1.part", "350 Weiter.")
            .antworte("RNTO /w/a.htm", "250 Umbenannt.")
            .antworte("DELE /w/.tarvik-", "250 Geloescht.")
            .antworte("SIZE /w/ordner", "550 Keine Datei.");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.setTimeout(3000);
        ftp.Verbinden();
        const QString konto = ServerReste::Konto(ftp.Host(), ftp.Port(), ftp.Username());
        QList<BereitgestellteDatei> dateien;
        for (const auto& [temp, ziel] : {std::pair{"/w/.tarvik-1.part", "/w/a.htm"},
                                         {"/w/.tarvik-2.part", "/w/b.htm"},
                                         {"/w/.tarvik-3.part", "/w/ordner"}}) {
            QVERIFY(ServerReste::Merken(konto, QLatin1String(temp)));
            dateien.append({QLatin1String(temp), QLatin1String(ziel),
                            std::make_shared<ServerReste::Unterwegs>(konto, QLatin1String(temp)),
                            nullptr});
        }
        QStringList zeilen;
        const QList<Umschaltung> r =
            Veroeffentlichen(ftp, dateien, [&](const QString& t) { zeilen << t; });
        QCOMPARE(r.size(), 3);
        QVERIFY2(r[0].erfolg, qPrintable(r[0].fehler));
        QVERIFY(r[1].erfolg);
        QVERIFY(!r[2].erfolg);
        QVERIFY2(r[2].fehler.contains(QStringLiteral("keine gewöhnliche Datei")),
                 qPrintable(r[2].fehler));
        const QStringList b = fake.befehle();
        const QString beiseite = b[b.indexOf("RNFR /w/a.htm") + 1].mid(5);
        QVERIFY2(beiseite.startsWith("/w/.tarvik-") && beiseite.endsWith(".alt"),
                 qPrintable(beiseite));
        QVERIFY(b.contains("DELE " + beiseite));
        dateien.clear();
        // The switched files and the old one put aside are forgotten; the one not switched
        // stays recorded for the next connection.
        QCOMPARE(ServerReste::Liste(konto), QStringList{"/w/.tarvik-3.part"});
    }

    // Over SFTP the series goes as setstat and posix-rename requests; a refused one (a folder
    // in the target's place, a temporary file that is gone) is that file's alone.
    void sftpReihe() {
        qunsetenv("SSH_AUTH_SOCK");
        SshdTestServer server;
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        const QString w = server.wurzel() + QStringLiteral("/w");
        QList<Umbenennung> reihe;
        for (int i = 0; i < 120; ++i) {
            QVERIFY(
                !Schreiben(w + QStringLiteral("/.t%1").arg(i), QByteArray::number(i)).isEmpty());
            QVERIFY(!Schreiben(w + QStringLiteral("/z%1").arg(i), "alt").isEmpty());
            reihe.append({w + QStringLiteral("/.t%1").arg(i), w + QStringLiteral("/z%1").arg(i),
                          i % 10 == 3 ? 0640 : -1});
        }
        QVERIFY(QFile::remove(w + QStringLiteral("/z7")));
        QVERIFY(QDir().mkpath(w + QStringLiteral("/z7/drin")));
        QVERIFY(QFile::remove(w + QStringLiteral("/.t13")));
        FtpSitzung s;
        s.setProtokoll(SitzungsProtokoll::Sftp);
        s.setHost(QStringLiteral("127.0.0.1"));
        s.setPort(server.port());
        s.setUsername(server.benutzer());
        s.setSchluesseldatei(server.schluesseldatei());
        s.setHostSchluesselSHA256(server.hostSchluesselPin());
        s.setHostSchluesselFuer(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        s.Verbinden();
        const QList<UmbenennenErgebnis> r = s.UmbenennenReihe(reihe);
        QCOMPARE(r.size(), reihe.size());
        for (int i = 0; i < reihe.size(); ++i) {
            if (i == 7) {
                QVERIFY(r[i].fehler);
                QVERIFY(r[i].fehler->ablehnung());
                QVERIFY(QFileInfo(w + QStringLiteral("/z7")).isDir());
                continue;
            }
            if (i == 13) {
                QVERIFY(r[i].rechte && r[i].fehler);
                QCOMPARE(r[i].fehler->art(), FehlerArt::NichtGefunden);
                QCOMPARE(Lesen(w + QStringLiteral("/z13")), QByteArray("alt"));
                continue;
            }
            QCOMPARE(bool(r[i].rechte), false);
            if (i % 10 == 3)
                QCOMPARE(QFileInfo(w + QStringLiteral("/z%1").arg(i)).permissions() & 0x7777,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                             QFileDevice::WriteUser | QFileDevice::ReadGroup);
            QVERIFY2(!r[i].fehler, qPrintable(r[i].fehler ? r[i].fehler->text() : QString()));
            QCOMPARE(Lesen(w + QStringLiteral("/z%1").arg(i)), QByteArray::number(i));
            QVERIFY(!QFileInfo::exists(w + QStringLiteral("/.t%1").arg(i)));
        }
        QVERIFY(s.Verbunden());
    }
};

TARVIK_TEST_MAIN(TestFtpReihe)
#include "tst_ftpreihe.moc"
