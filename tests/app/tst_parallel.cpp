// The upload run over several connections at once: a server that takes fewer connections than
// the project asks for, many small files into several new folders (each file whole, the record
// complete, the status lines of two files never interleaved), the abort, and a run killed with
// SIGKILL followed by the runs that make up for it.
#include "support/testumgebung.h"

#include "app/tarvikanwendung.h"
#include "net/ftpsitzung.h"
#include "platform/uploadstatus.h"
#include "support/ftprelais.h"
#include "support/ftptestserver.h"
#include "support/programmlauf.h"
#include "support/testzertifikate.h"
#include "support/vsftpdtestserver.h"
#include "tst_senden_lauf.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

using namespace tarvik;
using namespace tarvik::test;

namespace {

const QString Gesendet = QStringLiteral(" erfolgreich gesendet");

// The program itself, unattended, in its private folders.
struct Programm : ProgrammLauf {
    Programm() : ProgrammLauf(QStringLiteral("tarvik-parallel")) {}
    void konfigurieren(TestProjekt p) {
        p.lokal = lokal();
        p.autoProjekt = true;
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.ini"),
                       IniText({p}, {{QStringLiteral("Abbruch-Zeit"), "0"},
                                     {QStringLiteral("Automatisch beenden"), "1"},
                                     {QStringLiteral("Kopie in Temp"), "0"}}));
        DateiSchreiben(benutzer() + QStringLiteral("tarvik.asc"), "");
    }
    // Runs the program to its end; with `toetenNach` > 0 it is killed (SIGKILL) as soon as that
    // many files are reported sent. The exit code, or -1 when killed.
    int laufen(int toetenNach = 0) {
        if (toetenNach <= 0)
            return ProgrammLauf::laufen(40000);
        return ProgrammLauf::laufen(40000, {}, {}, [toetenNach](const QByteArray& aus) {
            return aus.count(Gesendet.toUtf8()) >= toetenNach;
        });
    }
    // The files reported sent by the last run, relative to the local folder.
    QStringList gesendet() const {
        QStringList g;
        for (const QString& z : ausgabe.split(u'\n')) {
            const qsizetype a = z.indexOf(lokal());
            if (a >= 0 && z.trimmed().endsWith(Gesendet))
                g << z.trimmed().mid(a + lokal().size()).chopped(Gesendet.size());
        }
        return g;
    }
    bool neu(const QString& relativ) const {
        UploadStatus speicher(benutzer() + QStringLiteral("tarvik.db"));
        return speicher.ArchivBitGesetzt(lokal(relativ));
    }
};

// Files "o<i>/d<j>.bin" (folder 0 is the local folder itself), each with bytes of its own.
QMap<QString, QByteArray> DateienAnlegen(const QString& basis, int ordner, int jeOrdner,
                                         qsizetype groesse) {
    QMap<QString, QByteArray> d;
    for (int o = 0; o < ordner; ++o)
        for (int j = 0; j < jeOrdner; ++j) {
            const QString name = (o == 0 ? QString() : QStringLiteral("o%1/").arg(o)) +
                                 QStringLiteral("d%1_%2.bin").arg(o).arg(j);
            d.insert(name, ZufallsBytes(groesse + j, quint32(o * 1000 + j)));
            DateiSchreiben(basis + name, d.value(name));
        }
    return d;
}

// Each file's lines form one block: "Übertragung gestartet: X", "Übertragung beendet: X" and
// the file's line of success follow each other with no line of another transfer between.
void BloeckePruefen(const QStringList& texte, bool sicher) {
    static const QRegularExpression start(QStringLiteral("^Übertragung gestartet: (.*)$"));
    static const QRegularExpression ende(QStringLiteral("^Übertragung beendet: (.*)$"));
    QString offen;
    bool beendet = false;
    int bloecke = 0;
    for (const QString& t : texte) {
        if (const auto m = start.match(t); m.hasMatch()) {
            QVERIFY2(offen.isEmpty(), qPrintable(t + QStringLiteral(" während ") + offen));
            offen = m.captured(1);
            beendet = false;
        } else if (const auto e = ende.match(t); e.hasMatch()) {
            QCOMPARE(e.captured(1), offen);
            beendet = true;
        } else if (t.endsWith(Gesendet)) {
            QVERIFY2(beendet, qPrintable(t));
            if (!sicher)
                QVERIFY2(t.endsWith(u'/' + offen + Gesendet), qPrintable(t));
            offen.clear();
            ++bloecke;
        }
    }
    QVERIFY(bloecke > 0);
}

} // namespace

class TestParallel : public QObject {
    Q_OBJECT
private slots:
    // vsftpd takes two connections per address; the project asks for four.
    void serverErlaubtWeniger() {
        VsftpdTestServer::Optionen o;
        o.maxProIp = 2;
        VsftpdTestServer server(o);
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        Programm prog;
        const auto dateien = DateienAnlegen(prog.lokal(), 3, 6, 3000);
        TestProjekt p;
        p.port = server.port();
        p.benutzer = QLatin1String(VsftpdTestServer::kBenutzer);
        p.serverVerzeichnis = u'/' + QLatin1String(VsftpdTestServer::kSchreibordner);
        p.verbindungen = 4;
        prog.konfigurieren(p);

        QCOMPARE(prog.laufen(), 0);
        for (auto it = dateien.begin(); it != dateien.end(); ++it) {
            QCOMPARE(DateiLesen(server.pfad(it.key())), it.value());
            QVERIFY2(!prog.neu(it.key()), qPrintable(it.key()));
        }
        QCOMPARE(prog.ausgabe.count(QStringLiteral("Server erlaubt nur 2 gleichzeitige "
                                                   "Verbindungen")),
                 1);
        QCOMPARE(prog.gesendet().size(), dateien.size());
    }

    // A short run: connection 1 sends every file before the further logins (over a slower
    // line) answer. The line that names the server's limit still comes, once, in every run.
    void grenzeBeiKurzemLauf() {
        FtpTestServer::Optionen o;
        o.stoerungen << QStringLiteral("--max-pro-adresse=2");
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        for (int lauf = 0; lauf < 3; ++lauf) {
            FtpRelais relais(server.port());
            relais.setWeitere(1, server.port(), 100);
            Lauf l;
            l.projekt.verbindungen = 4;
            const auto dateien = DateienAnlegen(l.datei({}), 1, 4, 100 + lauf);
            l.starten(relais.port(), {{QStringLiteral("Kopie in Temp"), "0"}});

            l.senden();

            QVERIFY(!l.fenster->LaufFehler);
            QCOMPARE(l.gesendet().size(), dateien.size());
            for (auto it = dateien.begin(); it != dateien.end(); ++it)
                QCOMPARE(DateiLesen(server.pfad(it.key())), it.value());
            const QStringList t = l.texte();
            QVERIFY2(t.count(QStringLiteral("Server erlaubt nur 2 gleichzeitige Verbindungen")) ==
                         1,
                     qPrintable(QStringLiteral("Lauf %1:\n").arg(lauf) + t.join(u'\n')));
        }
    }

    void vieleKleineDateien_data() {
        QTest::addColumn<bool>("sicher");
        QTest::addColumn<QStringList>("stoerungen");
        QTest::newRow("straight") << false << QStringList();
        QTest::newRow("safe upload") << true << QStringList();
        // One connection's line breaks: it is made anew and that connection goes on.
        QTest::newRow("line breaks")
            << true << QStringList{QStringLiteral("--steuerung-kappen=20")};
    }
    void vieleKleineDateien() {
        QFETCH(bool, sicher);
        QFETCH(QStringList, stoerungen);
        FtpTestServer::Optionen o;
        o.stoerungen = stoerungen;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        l.projekt.serverVerzeichnis = QStringLiteral("/web/neu");
        l.projekt.verbindungen = 4;
        l.projekt.sicher = sicher;
        const auto dateien = DateienAnlegen(l.datei({}), 5, 12, 2000);
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("o2/tief/unten/x.bin")), "x"));
        l.starten(server.port(), {{QStringLiteral("Kopie in Temp"), "0"}});
        QCOMPARE(l.fenster->AnzahlMarkiert, dateien.size() + 1);

        l.senden();

        QVERIFY(!l.fenster->LaufFehler);
        QCOMPARE(l.fenster->AnzahlGesendet, dateien.size() + 1);
        QStringList erwartet = dateien.keys();
        erwartet << QStringLiteral("o2/tief/unten/x.bin");
        for (QString& n : erwartet)
            n.prepend(QStringLiteral("web/neu/"));
        erwartet.sort();
        QCOMPARE(DateienUnter(server.wurzel()), erwartet); // no temporary file left
        for (auto it = dateien.begin(); it != dateien.end(); ++it) {
            QCOMPARE(DateiLesen(server.pfad(QStringLiteral("web/neu/") + it.key())), it.value());
            QVERIFY2(!l.neu(it.key()), qPrintable(it.key()));
        }
        QVERIFY(l.markiert().isEmpty());
        const QStringList t = l.texte();
        QCOMPARE(l.gesendet().size(), dateien.size() + 1); // each once
        BloeckePruefen(t, sicher);
        // Several connections did the work: each names its check once.
        QVERIFY2(t.filter(QRegularExpression(QStringLiteral("^Prüfung nach dem Senden: "))).size() >
                     1,
                 qPrintable(t.join(u'\n')));
        QCOMPARE(l.fenster->Label4->text(), QStringLiteral("0 Dateien zum Senden markiert"));
        QCOMPARE(t.filter(QStringLiteral("neuer Versuch 1 von 5")).size(),
                 stoerungen.isEmpty() ? 0 : 1);
        QVERIFY(l.fenster->m_verteiler == nullptr);
        QVERIFY(!l.fenster->Timer_Abbruch->isActive());
    }

    // While the bytes move over several connections, the bars, the status bar's file and the
    // speed follow the whole run: none stays at 0 or on one file.
    void fortschrittFolgtDemLauf() {
        FtpTestServer::Optionen o;
        o.drossel = 200 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        l.projekt.verbindungen = 3;
        for (int i = 0; i < 9; ++i)
            QVERIFY(DateiSchreiben(l.datei(QStringLiteral("g%1.dat").arg(i)),
                                   QByteArray((1 + i % 4) * 100 * 1024, char('a' + i))));
        l.starten(server.port(), {{QStringLiteral("Kopie in Temp"), "0"}});
        struct Probe {
            int links, linksMax, rechts, rechtsMax;
            QString datei, tempo;
        };
        QList<Probe> proben;
        QTimer takt;
        takt.setInterval(100);
        QObject::connect(&takt, &QTimer::timeout, &takt, [&] {
            proben.append({l.fenster->ProgressBar->value(), l.fenster->ProgressBar->maximum(),
                           l.fenster->ProgressBarRechts->value(),
                           l.fenster->ProgressBarRechts->maximum(), l.panel(0), l.panel(1)});
        });
        takt.start();
        l.senden();
        takt.stop();
        QVERIFY(!l.fenster->LaufFehler);
        QCOMPARE(l.fenster->AnzahlGesendet, 9);
        QVERIFY2(proben.size() > 10, qPrintable(QString::number(proben.size())));
        // The left bar climbs through the run, the right one shows a file under way.
        int linksGestiegen = 0, rechtsBewegt = 0, letzterLinks = -1;
        QSet<QString> dateien;
        double tempoMax = 0;
        for (const Probe& p : proben) {
            if (p.links > letzterLinks && letzterLinks >= 0)
                ++linksGestiegen;
            letzterLinks = p.links;
            if (p.rechts > 0 && p.rechts < p.rechtsMax)
                ++rechtsBewegt;
            if (p.datei.contains(QStringLiteral(".dat")))
                dateien.insert(p.datei);
            QString t = p.tempo;
            t.remove(QStringLiteral(" kB/s"));
            tempoMax = std::max(tempoMax, QLocale().toDouble(t));
        }
        QVERIFY2(linksGestiegen >= 5, qPrintable(QString::number(linksGestiegen)));
        QVERIFY2(rechtsBewegt >= 3, qPrintable(QString::number(rechtsBewegt)));
        QVERIFY2(dateien.size() >= 6, qPrintable(QStringList(dateien.values()).join(u'|')));
        // Three throttled connections move well over 200 kB/s together.
        QVERIFY2(tempoMax > 250, qPrintable(QString::number(tempoMax)));
    }

    // Further connections that hang at their login (a server that takes them and never
    // answers) hold up nothing: connection 1 sends every file and the run ends long before
    // the logins' timeout.
    void haengendeAnmeldungenHaltenNichtAuf() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpRelais relais(server.port());
        relais.setNurErste(1);
        Lauf l;
        l.projekt.serverVerzeichnis = QStringLiteral("/web");
        l.projekt.verbindungen = 4;
        const auto dateien = DateienAnlegen(l.datei({}), 2, 3, 1000);
        l.starten(relais.port(), {{QStringLiteral("Kopie in Temp"), "0"}});
        QElapsedTimer uhr;
        uhr.start();
        l.senden();
        QVERIFY2(uhr.elapsed() < 10000, qPrintable(QString::number(uhr.elapsed())));
        QVERIFY(!l.fenster->LaufFehler);
        QCOMPARE(l.fenster->AnzahlGesendet, dateien.size());
        for (auto it = dateien.begin(); it != dateien.end(); ++it)
            QCOMPARE(DateiLesen(server.pfad(QStringLiteral("web/") + it.key())), it.value());
    }

    // The certificate is asked about once, for the first connection; the others take the
    // fingerprint the user accepted and ask nothing.
    void zertifikatNurEinmalGefragt() {
        TestZertifikate zert;
        const auto selbst =
            zert.selbstSigniert(QStringLiteral("selbst"), {QStringLiteral("IP:127.0.0.1")});
        QVERIFY2(zert.ok(), qPrintable(zert.fehler()));
        QTemporaryDir ordner;
        FtpTestServer server({}, FtpTestServer::TlsOptionen::Wiederaufnahme(
                                     QStringLiteral("explicit"), selbst.zertifikat,
                                     selbst.schluessel, ordner.filePath("befehle.log")));
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        l.projekt.tls = 1;
        l.projekt.verbindungen = 3;
        const auto dateien = DateienAnlegen(l.datei({}), 2, 4, 1000);
        l.starten(server.port(), {{QStringLiteral("Kopie in Temp"), "0"}});
        MeldungsAttrappe meldungen(Antwort::Abbrechen);
        meldungen.antworte(Antwort::Ok); // "Nur dieses Mal"

        l.senden();

        QCOMPARE(meldungen.anfragen.size(), 1);
        QVERIFY(!l.fenster->LaufFehler);
        for (auto it = dateien.begin(); it != dateien.end(); ++it)
            QCOMPARE(DateiLesen(server.pfad(it.key())), it.value());
        const QStringList t = l.texte();
        QVERIFY2(t.filter(QStringLiteral("Prüfung nach dem Senden: ")).size() > 1,
                 qPrintable(t.join(u'\n')));
        QVERIFY(t.filter(QStringLiteral("gleichzeitige Verbindungen")).isEmpty());
    }

    // The first failure ends the run: no file starts after it, each connection ends the file
    // it has in hand, every file stays marked.
    void fehlerBeendetLauf() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        l.projekt.benutzer = QLatin1String(FtpTestServer::kLeser);
        l.projekt.kennwort = QLatin1String(FtpTestServer::kLeserPasswort);
        l.projekt.verbindungen = 4;
        DateienAnlegen(l.datei({}), 1, 12, 100);
        l.starten(server.port());

        l.senden();

        const QStringList t = l.texte();
        const qsizetype fehler = t.filter(QStringLiteral("Fehler beim Senden von: ")).size();
        QVERIFY2(fehler >= 1 && fehler <= 4, qPrintable(t.join(u'\n')));
        QVERIFY(l.gesendet().isEmpty());
        QCOMPARE(l.markiert().size(), 12);
        QVERIFY(l.fenster->LaufFehler);
        QCOMPARE(l.panel(0), QStringLiteral("Übertragung abgebrochen !"));
        QVERIFY(DateienUnter(server.wurzel()).isEmpty());
        QVERIFY(QDir(DokumenteVerzeichnis)
                    .entryList({QStringLiteral("_temp*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    }

    // A server folder that can't be created stops the run there: the files of the folders
    // before it still go out over every connection, the rest stay marked.
    void ordnerNichtAnlegbar() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(DateiSchreiben(server.pfad("sub"), "im Weg"));
        Lauf l;
        l.projekt.verbindungen = 4;
        for (const char* n : {"a.htm", "b.htm", "c.htm", "sub/d.htm", "sub/e.htm"})
            QVERIFY(DateiSchreiben(l.datei(QString::fromLatin1(n)), n));
        l.starten(server.port());

        l.senden();

        QCOMPARE(DateienUnter(server.wurzel()), (QStringList{"a.htm", "b.htm", "c.htm", "sub"}));
        QVERIFY(l.texte().contains("Fehler beim Wechseln auf Verzeichnis /sub"));
        QCOMPARE(l.markiert(), (QStringList{"sub/d.htm", "sub/e.htm"}));
        QVERIFY(l.fenster->Abgebrochen);
        QVERIFY(l.fenster->LaufFehler);
    }

    void abbruch() {
        FtpTestServer::Optionen o;
        o.drossel = 256 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        l.projekt.verbindungen = 4;
        l.projekt.sicher = true;
        for (int i = 0; i < 6; ++i)
            QVERIFY(DateiSchreiben(l.datei(QStringLiteral("g%1.dat").arg(i)),
                                   QByteArray(4 << 20, char('a' + i))));
        l.starten(server.port());
        l.fenster->BitBtn_Abbrechen->setText(QStringLiteral("Übertragung &abbrechen"));
        // Pressed once every connection has had a moment to start its file.
        QElapsedTimer seitAbbruch;
        bool geplant = false;
        QObject::connect(l.fenster->IdFTP1, &FtpSitzung::WorkBegin, l.fenster.get(), [&] {
            if (geplant)
                return;
            geplant = true;
            QTimer::singleShot(500, l.fenster.get(), [&] {
                seitAbbruch.start();
                l.fenster->BitBtn_Abbrechen->click();
            });
        });
        l.senden();
        QVERIFY(seitAbbruch.isValid());
        const QStringList t = l.texte();
        // Every connection has stopped and the run is over within a second.
        QVERIFY2(seitAbbruch.elapsed() < 1000, qPrintable(QString::number(seitAbbruch.elapsed())));
        QCOMPARE(t.count(QStringLiteral("Übertragung vom Anwender ABGEBROCHEN")), 1);
        // Every connection broke off its file: four of them were in flight.
        QCOMPARE(t.count(QStringLiteral("Übertragung wurde abgebrochen")), 4);
        QVERIFY(l.gesendet().isEmpty());
        QCOMPARE(l.markiert().size(), 6);
        QCOMPARE(l.panel(0), QStringLiteral("Übertragung abgebrochen !"));
        QVERIFY(l.fenster->LaufFehler);
        // A temporary file whose connection broke off with the abort is deleted at the next
        // connection at the latest.
        l.fenster->ServerTrennen(nullptr, QStringLiteral("TEST"));
        QVERIFY(l.fenster->ConnectToServer());
        QCOMPARE(DateienUnter(server.wurzel()), QStringList());
    }

    // Killed in the middle of a run: every file is either recorded as sent (and whole on the
    // server) or still new; the next run sends exactly the new ones, the one after nothing.
    void sigkill() {
        FtpTestServer::Optionen o;
        o.drossel = 64 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Programm prog;
        const auto dateien = DateienAnlegen(prog.lokal(), 4, 25, 8000);
        TestProjekt p;
        p.port = server.port();
        p.sicher = true;
        p.verbindungen = 4;
        prog.konfigurieren(p);

        QCOMPARE(prog.laufen(30), -1);
        QStringList aufgezeichnet;
        for (auto it = dateien.begin(); it != dateien.end(); ++it)
            if (!prog.neu(it.key())) {
                aufgezeichnet << it.key();
                QCOMPARE(DateiLesen(server.pfad(it.key())), it.value());
            }
        QVERIFY(!aufgezeichnet.isEmpty());
        QVERIFY(aufgezeichnet.size() < dateien.size());

        const int zweiterLauf = prog.laufen();
        QVERIFY2(zweiterLauf == 0, qPrintable(prog.ausgabe.right(3000)));
        const QStringList zweiter = prog.gesendet();
        for (const QString& n : aufgezeichnet)
            QVERIFY2(!zweiter.contains(n), qPrintable(n)); // nothing recorded goes twice
        QCOMPARE(zweiter.size() + aufgezeichnet.size(), dateien.size());
        QStringList erwartet = dateien.keys();
        erwartet.sort();
        QCOMPARE(DateienUnter(server.wurzel()), erwartet); // leftovers of the killed run gone
        for (auto it = dateien.begin(); it != dateien.end(); ++it) {
            QCOMPARE(DateiLesen(server.pfad(it.key())), it.value());
            QVERIFY(!prog.neu(it.key()));
        }

        QCOMPARE(prog.laufen(), 0);
        QVERIFY2(prog.gesendet().isEmpty(), qPrintable(prog.gesendet().join(u' ')));
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestParallel)
#include "tst_parallel.moc"
