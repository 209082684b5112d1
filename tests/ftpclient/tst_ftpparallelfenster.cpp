// The FTP client window's folder transfers over several connections against a real FTP server:
// every file whole in both directions, each file's lines as one block, a server that takes
// fewer connections, and the abort of all connections.
#include "support/testumgebung.h"

#include "components/meldungen.h"
#include "config/einstellungen.h"
#include "ftpclient/ftpclienttest.h"
#include "ftpclient/tf_ftp.h"
#include "net/ftpsitzung.h"
#include "net/ftptls.h"
#include "platform/uploadstatus.h"
#include "support/ftprelais.h"
#include "support/ftptestserver.h"
#include "support/nmcliattrappe.h"
#include "support/testzertifikate.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using tarvik::TF_FTP;
using tarvik::test::Datei;
using tarvik::test::Eintraege;
using tarvik::test::FtpTestServer;
using tarvik::test::Inhalt;
using tarvik::test::Kind;
using tarvik::test::ProjekteSchreiben;
using tarvik::test::TestProjekt;

namespace {

QString LokalerOrdner(const QString& name) {
    const QString o = tarvik::test::TestWurzel() + QLatin1Char('/') + name + QLatin1Char('/');
    QDir(o).removeRecursively();
    QDir().mkpath(o);
    return o;
}

// 3 folders deep, 20 files of sizes from 0 to about 1.5 MiB; names relative to `wurzel`.
QStringList Baum(const QString& wurzel) {
    QStringList namen;
    for (int i = 0; i < 20; ++i) {
        const QString ordner = i < 8    ? QString()
                               : i < 14 ? QStringLiteral("b/")
                                        : QStringLiteral("b/c/");
        const QString name = ordner + QStringLiteral("datei%1.bin").arg(i);
        QByteArray inhalt(i == 5 ? 1536 * 1024 : i * 997, Qt::Uninitialized);
        for (qsizetype k = 0; k < inhalt.size(); ++k)
            inhalt[k] = char((k * 31 + i) % 253);
        Datei(wurzel + name, inhalt);
        namen << name;
    }
    return namen;
}

// Files below `ordner`, relative to it, hidden ones included.
QStringList Dateien(const QString& ordner) {
    QStringList namen;
    QDirIterator it(ordner, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        namen << it.next().mid(ordner.size());
    namen.sort();
    return namen;
}

// Each file's lines as one block: a header, its lines, one end line, never another header in
// between.
bool BloeckeGetrennt(const QStringList& zeilen, const QString& kopf, const QStringList& enden,
                     QString& fehler) {
    bool offen = false;
    for (const QString& z : zeilen) {
        if (enden.contains(z)) {
            offen = false;
        } else if (z.startsWith(kopf)) {
            if (offen) {
                fehler = z;
                return false;
            }
            offen = true;
        }
    }
    return !offen;
}

// The window, shown and connected over `port` with the project `projekt`; every folder
// question is answered with Yes.
class Fenster {
public:
    Fenster(const tarvik::TProjektEditorWerte& projekt, quint16 port) {
        ProjekteSchreiben({{QStringLiteral("Test"), projekt}}, port);
        w.show();
        w.FormActivate();
        w.btConnectClick();
        w.OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage& frage, QList<bool>& haken) {
            haken = QList<bool>(frage.haken.size(), true);
            return true;
        };
    }
    TF_FTP w;

private:
    tarvik::test::NmcliAttrappe m_nmcli;
};

} // namespace

class TestFtpParallelFenster : public QObject {
    Q_OBJECT
private slots:
    void init() {
        tarvik::ProjektDaten() = tarvik::TProjektDaten{};
        tarvik::ProgrammEinstellungen() = tarvik::TProgrammEinstellungen{};
    }

    // A folder up and down again over four connections: every file byte-equal, no temporary
    // or partial file left, four logins, and the lines of two files never mixed. A server that
    // takes two connections from one address still gets every file, and one line says so.
    void ordnerHochUndRunter_data() {
        QTest::addColumn<int>("grenze");
        QTest::addColumn<bool>("sicher");
        QTest::newRow("vier, sicher") << 0 << true;
        QTest::newRow("vier, direkt") << 0 << false;
        QTest::newRow("Server erlaubt zwei") << 2 << true;
    }
    void ordnerHochUndRunter() {
        QFETCH(int, grenze);
        QFETCH(bool, sicher);
        QTemporaryDir ablage;
        FtpTestServer::Optionen o;
        if (grenze > 0)
            o.stoerungen << QStringLiteral("--max-pro-adresse=%1").arg(grenze);
        FtpTestServer::TlsOptionen mitProtokoll;
        mitProtokoll.protokoll = ablage.filePath(QStringLiteral("befehle.txt"));
        FtpTestServer server(o, mitProtokoll);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString basis = LokalerOrdner(QStringLiteral("parallel_hoch"));
        const QString A = basis + QStringLiteral("A/");
        const QStringList namen = Baum(A);
        tarvik::TProjektEditorWerte p = TestProjekt(server, QStringLiteral("/"), A);
        p.SicherHochladen = sicher;
        p.Verbindungen = 4;
        Fenster f(p, server.port());
        TF_FTP& w = f.w;
        QVERIFY(w.Verbunden);

        const int vorher = w.ListBoxStatus->count();
        w.UploadVerzeichnis();
        const QStringList hoch = Eintraege(w).mid(vorher);
        for (const QString& n : namen)
            QCOMPARE(Inhalt(server.pfad(QStringLiteral("A/") + n)), Inhalt(A + n));
        QCOMPARE(Dateien(server.pfad(QStringLiteral("A/"))), [&] {
            QStringList s = namen;
            s.sort();
            return s;
        }());
        QCOMPARE(hoch.count(QStringLiteral("Upload erfolgreich beendet")), namen.size());
        QString fehler;
        QVERIFY2(BloeckeGetrennt(hoch, QStringLiteral("Upload:  "),
                                 {QStringLiteral("Upload erfolgreich beendet"),
                                  QStringLiteral("Upload-Fehler")},
                                 fehler),
                 qPrintable(fehler + QLatin1Char('\n') + hoch.join(QLatin1Char('\n'))));
        const QString grenzZeile =
            QStringLiteral("Server erlaubt nur 2 gleichzeitige Verbindungen");
        QCOMPARE(hoch.count(grenzZeile), grenze > 0 ? 1 : 0);
        const QStringList befehle =
            QString::fromUtf8(Inhalt(mitProtokoll.protokoll)).split(QLatin1Char('\n'));
        // The window's own login and those of the further connections.
        QCOMPARE(befehle.filter(QRegularExpression(QStringLiteral("^USER "))).size(),
                 grenze > 0 ? grenze : 4);
        QVERIFY(w.btAbbruch->isHidden());
        QCOMPARE(w.PanelText(1), QStringLiteral("Ende der Datenübertragung"));

        // Down again into an empty local folder.
        const QString ziel = LokalerOrdner(QStringLiteral("parallel_runter"));
        w.LokalesVerzeichnisSetzen(ziel);
        w.VSTNeuLesen(QStringLiteral("/"));
        w.AktKnoten = Kind(w, w.VSTModell->ersterKnoten(), QStringLiteral("A"));
        QVERIFY(w.AktKnoten.isValid());
        const int mitte = w.ListBoxStatus->count();
        w.DownloadVerzeichnis();
        const QStringList runter = Eintraege(w).mid(mitte);
        for (const QString& n : namen)
            QCOMPARE(Inhalt(ziel + QStringLiteral("A/") + n), Inhalt(A + n));
        QCOMPARE(Dateien(ziel + QStringLiteral("A/")).size(), namen.size());
        QCOMPARE(runter.count(QStringLiteral("Download erfolgreich")), namen.size());
        QVERIFY2(BloeckeGetrennt(
                     runter, QStringLiteral("Download "),
                     {QStringLiteral("Download erfolgreich"), QStringLiteral("Download-Fehler")},
                     fehler),
                 qPrintable(fehler + QLatin1Char('\n') + runter.join(QLatin1Char('\n'))));
        QVERIFY(!w.Beschaeftigt);
    }

    // A file the upload run sent and someone changed on the server since: the window's folder
    // upload asks before it overwrites it, over one connection and over several; "Alle" holds
    // for the rest of the transfer.
    void geaenderteDateiNurNachFrage_data() {
        QTest::addColumn<int>("verbindungen");
        QTest::addColumn<int>("antwort");
        QTest::addColumn<int>("fragen");
        QTest::newRow("eine, Nein") << 1 << int(tarvik::Antwort::Nein) << 2;
        QTest::newRow("eine, Alle") << 1 << int(tarvik::Antwort::Alle) << 1;
        QTest::newRow("vier, Nein") << 4 << int(tarvik::Antwort::Nein) << 2;
        QTest::newRow("vier, Alle") << 4 << int(tarvik::Antwort::Alle) << 1;
    }
    void geaenderteDateiNurNachFrage() {
        QFETCH(int, verbindungen);
        QFETCH(int, antwort);
        QFETCH(int, fragen);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString A = LokalerOrdner(QStringLiteral("geaendert")) + QStringLiteral("A/");
        const QStringList namen = Baum(A);
        // As the upload run left them (its record), and as a colleague changed them since.
        const tarvik::ServerKonto konto{server.host() + u':' + QString::number(server.port()),
                                        QString::fromLatin1(FtpTestServer::kBenutzer)};
        const QStringList geaendert{QStringLiteral("datei1.bin"), QStringLiteral("b/datei9.bin")};
        for (const QString& n : geaendert) {
            QVERIFY(tarvik::UploadStatus::Standard().ServerPfadMerken(
                QFile::encodeName(A + n), konto, QStringLiteral("/A/") + n, {4, -1, {}}));
            Datei(server.pfad(QStringLiteral("A/") + n), "vom Kollegen");
        }
        tarvik::TProjektEditorWerte p = TestProjekt(server, QStringLiteral("/"), A);
        p.SicherHochladen = true;
        p.Verbindungen = verbindungen;
        Fenster f(p, server.port());
        TF_FTP& w = f.w;
        QVERIFY(w.Verbunden);
        QStringList gefragt;
        const tarvik::Beantworter vorher =
            tarvik::setzeBeantworter([&](const tarvik::Anfrage& a, QString*) {
                if (a.art != tarvik::MeldungsArt::FrageAlleKeine)
                    return tarvik::Antwort::Ja;
                gefragt << a.text;
                return tarvik::Antwort(antwort);
            });
        w.UploadVerzeichnis();
        tarvik::setzeBeantworter(vorher);
        QCOMPARE(gefragt.size(), fragen);
        QVERIFY2(gefragt.first().startsWith(QStringLiteral("Die Datei /A/")),
                 qPrintable(gefragt.first()));
        for (const QString& n : namen) {
            const bool bleibt = geaendert.contains(n) && antwort == int(tarvik::Antwort::Nein);
            QCOMPARE(Inhalt(server.pfad(QStringLiteral("A/") + n)) == "vom Kollegen", bleibt);
        }
        if (antwort == int(tarvik::Antwort::Nein))
            QCOMPARE(Eintraege(w)
                         .filter(QStringLiteral("Auf dem Server geändert, nicht "
                                                "überschrieben: /A/"))
                         .size(),
                     2);
    }

    // "Abbrechen" during a folder upload over four connections stops all of them within a
    // second; no temporary file is left on the server and no further file starts.
    void abbruchHaeltAlleVerbindungen() {
        FtpTestServer::Optionen o;
        o.drossel = 128 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString A = LokalerOrdner(QStringLiteral("parallel_abbruch")) + QStringLiteral("A/");
        for (int i = 0; i < 8; ++i)
            Datei(A + QStringLiteral("gross%1.bin").arg(i), QByteArray(4 * 1024 * 1024, 'x'));
        tarvik::TProjektEditorWerte p = TestProjekt(server, QStringLiteral("/"), A);
        p.SicherHochladen = true;
        p.Verbindungen = 4;
        Fenster f(p, server.port());
        TF_FTP& w = f.w;
        QVERIFY(w.Verbunden);

        QElapsedTimer seitKlick;
        QTimer knopf;
        knopf.setInterval(20);
        connect(&knopf, &QTimer::timeout, &w, [&] {
            // Once every connection moves its file.
            if (!seitKlick.isValid() && w.TransferPosition > 4 * 256 * 1024) {
                seitKlick.start();
                QTest::mouseClick(w.btAbbruch, Qt::LeftButton);
            }
        });
        knopf.start();
        w.UploadVerzeichnis();
        knopf.stop();
        QVERIFY2(seitKlick.isValid(), qPrintable(Eintraege(w).join(QLatin1Char('\n'))));
        QVERIFY2(seitKlick.elapsed() < 1500, qPrintable(QString::number(seitKlick.elapsed())));
        const QStringList e = Eintraege(w);
        QVERIFY(e.contains(QStringLiteral("Upload-Fehler")));
        QCOMPARE(e.count(QStringLiteral("Upload erfolgreich beendet")), 0);
        QVERIFY(w.btAbbruch->isHidden());
        // Nothing half on the server: no temporary file and no target.
        QTRY_COMPARE_WITH_TIMEOUT(Dateien(server.pfad(QStringLiteral("A/"))), QStringList(), 3000);
    }

    // Further connections that hang at their login (a server that takes them and never
    // answers) hold up nothing: the window's own connection sends every file, and the
    // transfer ends long before the logins' timeout.
    void haengendeAnmeldungHaeltNichtAuf() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::test::FtpRelais relais(server.port());
        relais.setNurErste(1);
        const QString A = LokalerOrdner(QStringLiteral("parallel_haengt")) + QStringLiteral("A/");
        for (int i = 0; i < 4; ++i)
            Datei(A + QStringLiteral("d%1.txt").arg(i), "d");
        tarvik::TProjektEditorWerte p = TestProjekt(server, QStringLiteral("/"), A);
        p.Verbindungen = 4;
        Fenster f(p, relais.port());
        TF_FTP& w = f.w;
        QVERIFY(w.Verbunden);

        QElapsedTimer uhr;
        uhr.start();
        w.UploadVerzeichnis();
        QVERIFY2(uhr.elapsed() < 5000, qPrintable(QString::number(uhr.elapsed())));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(Inhalt(server.pfad(QStringLiteral("A/d%1.txt").arg(i))), QByteArray("d"));
        QVERIFY(w.btAbbruch->isHidden());
        QVERIFY(w.Verbunden);
    }

    // A short folder upload: the window's own connection sends every file before the further
    // logins (over a slower line) answer. The line that names the server's limit still comes,
    // once, every time.
    void grenzeBeiKurzemTransfer() {
        FtpTestServer::Optionen o;
        o.stoerungen << QStringLiteral("--max-pro-adresse=2");
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        tarvik::test::FtpRelais relais(server.port());
        relais.setWeitere(1, server.port(), 100);
        const QString basis = LokalerOrdner(QStringLiteral("parallel_kurz"));
        tarvik::TProjektEditorWerte p = TestProjekt(server, QStringLiteral("/"), basis);
        p.Verbindungen = 4;
        Fenster f(p, relais.port());
        TF_FTP& w = f.w;
        QVERIFY(w.Verbunden);
        for (int lauf = 0; lauf < 3; ++lauf) {
            const QString ordner = basis + QStringLiteral("K%1/").arg(lauf);
            for (int i = 0; i < 4; ++i)
                Datei(ordner + QStringLiteral("d%1.txt").arg(i), "d");
            w.VSTNeuLesen(QStringLiteral("/"));
            const int vorher = w.ListBoxStatus->count();
            w.LokalesVerzeichnisSetzen(ordner);
            w.UploadVerzeichnis();
            const QStringList e = Eintraege(w).mid(vorher);
            QCOMPARE(e.count(QStringLiteral("Upload erfolgreich beendet")), 4);
            for (int i = 0; i < 4; ++i)
                QCOMPARE(Inhalt(server.pfad(QStringLiteral("K%1/d%2.txt").arg(lauf).arg(i))),
                         QByteArray("d"));
            QVERIFY2(e.count(QStringLiteral("Server erlaubt nur 2 gleichzeitige Verbindungen")) ==
                         1,
                     qPrintable(QStringLiteral("Lauf %1:\n").arg(lauf) + e.join(u'\n')));
        }
    }

    // Further connections that meet another certificate than the window's session: the
    // transfer fails with the message the window's own connect would give, and does not go
    // on with fewer connections as if the server had a limit. Nothing about the account goes
    // to the other server; what is reported sent is whole on the server, no file is half.
    void fremdesZertifikatWeitererVerbindungen_data() {
        QTest::addColumn<int>("verzoegerung"); // of the further connections' line, ms
        QTest::newRow("gleich") << 0;
        QTest::newRow("weitere langsam") << 400;
    }
    void fremdesZertifikatWeitererVerbindungen() {
        QFETCH(int, verzoegerung);
        tarvik::test::TestZertifikate zert;
        const auto echt = zert.selbstSigniert(QStringLiteral("echt"), {"IP:127.0.0.1"});
        const auto fremd = zert.selbstSigniert(QStringLiteral("fremd"), {"IP:127.0.0.1"});
        QVERIFY2(zert.ok(), qPrintable(zert.fehler()));
        QTemporaryDir ablage;
        FtpTestServer::Optionen o; // one root for both
        o.wurzel = ablage.filePath(QStringLiteral("wurzel"));
        QVERIFY(QDir().mkpath(o.wurzel));
        const QString fremdLog = ablage.filePath(QStringLiteral("fremd.log"));
        FtpTestServer server(o, FtpTestServer::TlsOptionen::Wiederaufnahme(
                                    QStringLiteral("explicit"), echt.zertifikat, echt.schluessel,
                                    ablage.filePath(QStringLiteral("echt.log"))));
        FtpTestServer anderer(
            o, FtpTestServer::TlsOptionen::Wiederaufnahme(
                   QStringLiteral("explicit"), fremd.zertifikat, fremd.schluessel, fremdLog));
        QVERIFY2(server.laeuft() && anderer.laeuft(),
                 qPrintable(server.fehler() + anderer.fehler()));
        tarvik::test::FtpRelais relais(server.port());
        relais.setWeitere(1, anderer.port(), verzoegerung);
        const QString pin = tarvik::test::TestZertifikate::fingerabdruck(echt.zertifikat);
        // What the window's own connect says to that certificate.
        const QString meldung = [&] {
            tarvik::FtpSitzung s;
            anderer.anmeldedatenSetzen(s);
            s.setTLS(tarvik::FtpTls::Explizit);
            s.setZertifikatSHA256(pin);
            s.setZertifikatFuer(tarvik::ZertifikatZiel(anderer.host(), anderer.port()));
            try {
                s.Verbinden();
            } catch (const tarvik::FtpFehler& f) {
                return QString(f.text()).replace(u'\n', u' ');
            }
            return QString();
        }();
        QVERIFY(!meldung.isEmpty());
        const QString A = LokalerOrdner(QStringLiteral("parallel_fremd")) + QStringLiteral("A/");
        QStringList namen;
        for (int i = 0; i < 12; ++i) {
            namen << QStringLiteral("d%1.bin").arg(i);
            Datei(A + namen.last(), QByteArray(3000 + i, char('a' + i)));
        }
        tarvik::TProjektEditorWerte p = TestProjekt(server, QStringLiteral("/"), A);
        p.TLS = 1;
        p.ZertifikatSHA256 = pin;
        p.Verbindungen = 4;
        Fenster f(p, relais.port());
        TF_FTP& w = f.w;
        QVERIFY(w.Verbunden);

        const int vorher = w.ListBoxStatus->count();
        w.UploadVerzeichnis();
        const QStringList e = Eintraege(w).mid(vorher);
        const QString alles = e.join(u'\n');
        QVERIFY2(e.contains(meldung), qPrintable(meldung + u'\n' + alles));
        QCOMPARE(e.count(QStringLiteral("Datenübertragung abgebrochen")), 1);
        QVERIFY2(e.filter(QStringLiteral("gleichzeitige Verbindungen")).isEmpty(),
                 qPrintable(alles));
        const QStringList oben = Dateien(server.pfad(QStringLiteral("A/")));
        QCOMPARE(e.count(QStringLiteral("Upload erfolgreich beendet")), oben.size());
        if (verzoegerung > 0)
            QCOMPARE(oben.size(), namen.size()); // all were through before the others knew
        for (const QString& n : oben)
            QCOMPARE(Inhalt(server.pfad(QStringLiteral("A/") + n)), Inhalt(A + n));
        const QString befehle = QString::fromUtf8(Inhalt(fremdLog));
        QVERIFY2(befehle.contains(QStringLiteral("AUTH TLS")), qPrintable(befehle));
        QVERIFY2(!befehle.contains(QStringLiteral("USER")) &&
                     !befehle.contains(QStringLiteral("PASS")),
                 qPrintable(befehle));
        QVERIFY(w.btAbbruch->isHidden());
        QVERIFY(w.Verbunden);
    }
};

QTEST_MAIN(TestFtpParallelFenster)
#include "tst_ftpparallelfenster.moc"
