// A broken line during an upload: new tries after a new connection and login, a safe upload
// continued where its temporary file ends, sent again from the start where it can't be, and
// the faults a new try can't mend. Against pyftpdlib cutting the line itself, and the scripted
// fake server.
#include "support/testumgebung.h"

#include "config/verzeichnisse.h"
#include "net/ftpherunterladen.h"
#include "net/ftphochladen.h"
#include "net/ftpsitzung.h"
#include "net/neuerversuch.h"
#include "platform/serverreste.h"
#include "support/ftpfakeserver.h"
#include "support/ftprelais.h"
#include "support/ftptestserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

using namespace tarvik;
using namespace tarvik::test;

namespace {

constexpr qint64 kGross = 20 * 1024 * 1024;
constexpr qint64 kHaelfte = kGross / 2;
const QString kNeuerVersuch =
    QStringLiteral("Verbindung unterbrochen – neuer Versuch 1 von 5 in 2 s");

QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// The bytes every upload's or download's data connection moved, as the server counted them.
qint64 Empfangen(const QString& zaehler) {
    qint64 summe = 0;
    for (const QByteArray& zeile : Lesen(zaehler).split('\n'))
        summe += zeile.trimmed().toLongLong();
    return summe;
}

QStringList Reste(const FtpTestServer& server) {
    return QDir(server.wurzel()).entryList({".tarvik-*"}, QDir::Files | QDir::Hidden);
}

QString KontoVon(const FtpTestServer& server) {
    return ServerReste::Konto(server.host(), server.port(), FtpTestServer::kBenutzer);
}

// Writes new bytes over the file's start and puts its times back to the nanosecond, as
// `touch -r` would: size and times are as they were, only the status-change time is new.
bool AnfangNeuSchreiben(const QString& pfad) {
    const QByteArray name = QFile::encodeName(pfad);
    struct stat vorher {};
    if (::stat(name.constData(), &vorher) != 0)
        return false;
    QFile f(pfad);
    if (!f.open(QIODevice::ReadWrite) || f.write(ZufallsBytes(4096, 77)) != 4096 || !f.flush())
        return false;
    f.close();
    const timespec zeiten[2] = {vorher.st_atim, vorher.st_mtim};
    struct stat nachher {};
    return ::utimensat(AT_FDCWD, name.constData(), zeiten, 0) == 0 &&
           ::stat(name.constData(), &nachher) == 0 && nachher.st_size == vorher.st_size &&
           nachher.st_mtim.tv_sec == vorher.st_mtim.tv_sec &&
           nachher.st_mtim.tv_nsec == vorher.st_mtim.tv_nsec;
}

// A safe upload of `datei` as "gross.bin" whose line breaks for good, as if the process had
// been killed: the temporary file and its record stay.
bool AbgebrochenHochladen(const FtpTestServer& server, const QString& datei,
                          const QString& original = {}) {
    FtpSitzung ftp;
    server.anmeldedatenSetzen(ftp);
    ftp.Verbinden();
    FtpHochladen& h = FtpHochladen::Fuer(ftp);
    if (!original.isEmpty())
        h.UrsprungSetzen(datei, original, ServerReste::KennungLesen(original));
    try {
        h.Senden(datei, "gross.bin", true, {});
    } catch (const FtpFehler&) {
        return Reste(server).size() == 1 && ServerReste::Liste(KontoVon(server)).size() == 1;
    }
    return false;
}

// The child's part of the test across processes: holds a temporary file in flight until its
// standard input closes or it is killed.
int UnterwegsHalten(const char* benutzer, const char* konto, const char* pfad) {
    UserVerzeichnis = QString::fromLocal8Bit(benutzer);
    const ServerReste::Unterwegs unterwegs(QString::fromUtf8(konto), QString::fromUtf8(pfad));
    std::fputs("bereit\n", stdout);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}

} // namespace

class TestFtpWiederholen : public QObject {
    Q_OBJECT
private:
    QTemporaryDir lokal;
    QTemporaryDir protokolle;

    QString Datei(const QString& name, const QByteArray& inhalt) {
        const QString pfad = lokal.filePath(name);
        return BytesSchreiben(pfad, inhalt) ? pfad : QString();
    }

private slots:
    // A 20 MiB upload cut at half: it ends successfully, byte-exact, with no temporary file
    // left. Continued where the line broke when it can be (at most 1.25 x the file on the
    // wire), else sent again from the start.
    void gekappteUebertragung_data() {
        QTest::addColumn<QStringList>("stoerungen");
        QTest::addColumn<bool>("sicher");
        QTest::addColumn<bool>("fortgesetzt");
        QTest::addColumn<QString>("ordner"); // as the session enters it
        const QString abbruch = QStringLiteral("--abbruch-nach=%1").arg(kHaelfte);
        QTest::newRow("Verbindung getrennt, fortgesetzt")
            << QStringList{abbruch} << true << true << "www";
        QTest::newRow("nur Datenverbindung, fortgesetzt")
            << QStringList{abbruch, "--nur-daten"} << true << true << "www";
        QTest::newRow("ohne REST STREAM, neu gesendet")
            << QStringList{abbruch, "--ohne-rest"} << true << false << "www";
        QTest::newRow("direkt, neu gesendet") << QStringList{abbruch} << false << false << "www";
        // Re-entered by the path it was entered by, without asking the server where it was.
        QTest::newRow("direkt, Ordner mit ganzem Pfad")
            << QStringList{abbruch} << false << false << "/www";
    }
    void gekappteUebertragung() {
        QFETCH(QStringList, stoerungen);
        QFETCH(bool, sicher);
        QFETCH(bool, fortgesetzt);
        QFETCH(QString, ordner);
        const QString zaehler = protokolle.filePath(QString::fromLatin1(QTest::currentDataTag()));
        FtpTestServer::Optionen o;
        o.stoerungen = stoerungen << QStringLiteral("--zaehler=") + zaehler;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir(server.wurzel()).mkdir("www"));
        const QByteArray inhalt = ZufallsBytes(kGross, 29);
        const QString datei = Datei("gross.bin", inhalt);
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        ftp.Cwd(ordner);
        QStringList meldungen;
        FtpHochladen& h = FtpHochladen::Fuer(ftp);
        h.SendenWiederholt(
            datei, "gross.bin", sicher, [&](const QString& t) { meldungen << t; },
            [] { return false; });
        QVERIFY(Lesen(server.pfad("www/gross.bin")) == inhalt);
        QVERIFY(Reste(server).isEmpty());
        QVERIFY(QDir(server.pfad("www")).entryList(QDir::Files | QDir::Hidden) ==
                QStringList{"gross.bin"});
        QVERIFY(ServerReste::Liste(
                    ServerReste::Konto(server.host(), server.port(), FtpTestServer::kBenutzer))
                    .isEmpty());
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{kNeuerVersuch});
        QCOMPARE(meldungen.filter(QStringLiteral("fortgesetzt")).size(), fortgesetzt ? 1 : 0);
        const qint64 gesendet = Empfangen(zaehler);
        if (fortgesetzt)
            QVERIFY2(gesendet <= kGross * 5 / 4, qPrintable(QString::number(gesendet)));
        else
            QVERIFY2(gesendet >= kGross + kHaelfte, qPrintable(QString::number(gesendet)));
        // The session goes on in the folder it was in.
        QCOMPARE(ftp.Pwd(), "/www");
    }

    // A 20 MiB download cut at half arrives whole under its name, continued where the partial
    // file ends when the server can, and no partial file is left.
    void gekappterDownload_data() {
        QTest::addColumn<QStringList>("stoerungen");
        QTest::addColumn<bool>("fortgesetzt");
        const QString abbruch = QStringLiteral("--senden-abbruch-nach=%1").arg(kHaelfte);
        QTest::newRow("fortgesetzt") << QStringList{abbruch} << true;
        QTest::newRow("ohne REST STREAM, neu geholt")
            << QStringList{abbruch, "--ohne-rest"} << false;
    }
    void gekappterDownload() {
        QFETCH(QStringList, stoerungen);
        QFETCH(bool, fortgesetzt);
        const QString zaehler =
            protokolle.filePath(QStringLiteral("holen-") + QTest::currentDataTag());
        FtpTestServer::Optionen o;
        o.stoerungen = stoerungen << QStringLiteral("--zaehler=") + zaehler;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QByteArray inhalt = ZufallsBytes(kGross, 31);
        QVERIFY(BytesSchreiben(server.pfad("gross.bin"), inhalt));
        QTemporaryDir ziel;
        const QString lokal = ziel.filePath("gross.bin");
        QVERIFY(BytesSchreiben(lokal, "alt"));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        HerunterladenWiederholt(ftp, "/gross.bin", lokal, true,
                                [&](const QString& t) { meldungen << t; }, {});
        QVERIFY(Lesen(lokal) == inhalt);
        QCOMPARE(QDir(ziel.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"gross.bin"});
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{kNeuerVersuch});
        QCOMPARE(meldungen.filter(QStringLiteral("fortgesetzt")).size(), fortgesetzt ? 1 : 0);
        const qint64 gesendet = Empfangen(zaehler);
        if (fortgesetzt)
            QVERIFY2(gesendet <= kGross * 5 / 4, qPrintable(QString::number(gesendet)));
        else
            QVERIFY2(gesendet >= kGross + kHaelfte, qPrintable(QString::number(gesendet)));
    }

    // A download by a name relative to the session's folder, cut at half, whose new connection
    // could not enter that folder at first (450): the rest still comes from that folder's file,
    // never from the login folder's file of the same name.
    void downloadBleibtImOrdner() {
        FtpTestServer::Optionen o;
        o.stoerungen = QStringList{QStringLiteral("--senden-abbruch-nach=%1").arg(kHaelfte),
                                   "--cwd-gesperrt-nach-abbruch"};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir(server.wurzel()).mkdir("www"));
        const QByteArray inhalt = ZufallsBytes(kGross, 37);
        QVERIFY(BytesSchreiben(server.pfad("www/gross.bin"), inhalt));
        QVERIFY(BytesSchreiben(server.pfad("gross.bin"), ZufallsBytes(kGross, 38)));
        QTemporaryDir ziel;
        const QString lokal = ziel.filePath("gross.bin");
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        ftp.Cwd("www");
        QStringList meldungen;
        HerunterladenWiederholt(ftp, "gross.bin", lokal, true,
                                [&](const QString& t) { meldungen << t; }, {});
        QVERIFY(Lesen(lokal) == inhalt);
        QCOMPARE(QDir(ziel.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"gross.bin"});
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{NeuerVersuchText(1)});
    }

    // A downloaded file carries the server file's time (MDTM), binary or text.
    void downloadTraegtServerZeit_data() {
        QTest::addColumn<bool>("text");
        QTest::newRow("binary") << false;
        QTest::newRow("text") << true;
    }
    void downloadTraegtServerZeit() {
        QFETCH(bool, text);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(BytesSchreiben(server.pfad("seite.htm"), "<p>a</p>\n"));
        const QDateTime zeit(QDate(2019, 3, 4), QTime(10, 11, 12), Qt::UTC);
        {
            QFile f(server.pfad("seite.htm"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(zeit, QFileDevice::FileModificationTime));
        }
        QTemporaryDir ziel;
        const QString lokal = ziel.filePath("seite.htm");
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        if (text)
            ftp.setTransferType(FtpTransferType::Ascii);
        QStringList meldungen;
        HerunterladenWiederholt(ftp, "seite.htm", lokal, true,
                                [&](const QString& t) { meldungen << t; }, {});
        QVERIFY(QFileInfo::exists(lokal));
        QCOMPARE(QFileInfo(lokal).lastModified().toUTC(), zeit);
        QCOMPARE(meldungen, QStringList());
    }

    // The control connection dropped in the middle of many small files: every file arrives.
    void steuerungZwischenVielenDateienGekappt() {
        FtpTestServer::Optionen o;
        o.stoerungen = QStringList{"--steuerung-kappen=6"};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        for (int i = 0; i < 12; ++i) {
            const QByteArray inhalt = ZufallsBytes(3000 + i, quint32(i));
            FtpHochladen::Fuer(ftp).SendenWiederholt(
                Datei(QStringLiteral("d%1.htm").arg(i), inhalt), QStringLiteral("d%1.htm").arg(i),
                i % 2 == 0, [&](const QString& t) { meldungen << t; }, {});
        }
        for (int i = 0; i < 12; ++i)
            QVERIFY(Lesen(server.pfad(QStringLiteral("d%1.htm").arg(i))) ==
                    ZufallsBytes(3000 + i, quint32(i)));
        QVERIFY(Reste(server).isEmpty());
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{kNeuerVersuch});
    }

    // The line breaks during the upload and the new connection's way back into the folder is
    // refused: nothing is sent until the session stands in the folder again (a busy folder,
    // 450, is one more try), never into the login folder; a folder refused for good ends the
    // upload with the reason.
    void ordnerNachNeuerVerbindungVerweigert_data() {
        QTest::addColumn<bool>("sicher");
        QTest::addColumn<QByteArray>("antwort");
        QTest::addColumn<int>("mal");
        QTest::addColumn<bool>("gesendet");
        QTest::newRow("sicher, einmal belegt") << true << QByteArray("450 Gesperrt.") << 1 << true;
        QTest::newRow("direkt, zweimal belegt")
            << false << QByteArray("450 Gesperrt.") << 2 << true;
        QTest::newRow("sicher, verweigert")
            << true << QByteArray("550 Kein Zugriff.") << 9 << false;
    }
    void ordnerNachNeuerVerbindungVerweigert() {
        QFETCH(bool, sicher);
        QFETCH(QByteArray, antwort);
        QFETCH(int, mal);
        QFETCH(bool, gesendet);
        FtpTestServer::Optionen o;
        o.stoerungen = QStringList{QStringLiteral("--abbruch-nach=%1").arg(kHaelfte)};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QVERIFY(QDir(server.wurzel()).mkdir("www"));
        FtpRelais relais(server.port());
        relais.antwortenStatt("CWD", antwort, 2, mal);
        const QByteArray inhalt = ZufallsBytes(kGross, 31);
        const QString datei = Datei("gross.bin", inhalt);
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.setPort(relais.port());
        ftp.Verbinden();
        ftp.Cwd("/www");
        QStringList meldungen;
        QString fehler;
        try {
            FtpHochladen::Fuer(ftp).SendenWiederholt(datei, "gross.bin", sicher,
                                                     [&](const QString& t) { meldungen << t; }, {});
        } catch (const FtpFehler& e) {
            fehler = e.text();
        }
        // Nothing went into the login folder.
        QCOMPARE(
            QDir(server.wurzel()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"www"});
        if (gesendet) {
            QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
            QVERIFY(Lesen(server.pfad("www/gross.bin")) == inhalt);
            QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")).size(), 1 + mal);
            QCOMPARE(ftp.Pwd(), "/www");
        } else {
            QVERIFY2(fehler.contains("Fehler beim Wechseln auf Verzeichnis /www"),
                     qPrintable(fehler));
            QVERIFY(!QFileInfo::exists(server.pfad("www/gross.bin")));
        }
    }

    // A server that drops the size check sent during the transfer: the upload gives the
    // connection up after a short wait, not after the timeout, sends again over a new one, and
    // from then on the check is asked after the transfer; every file arrives.
    void pruefungWaehrendDerUebertragungVerschluckt_data() {
        QTest::addColumn<bool>("sicher");
        QTest::newRow("direct") << false;
        QTest::newRow("safe upload") << true;
    }
    void pruefungWaehrendDerUebertragungVerschluckt() {
        QFETCH(bool, sicher);
        FtpTestServer::Optionen o;
        o.drossel = 1024 * 1024; // the data is still being read when the check comes
        o.stoerungen = QStringList{"--verschlucken"};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.setTimeout(20000);
        ftp.Verbinden();
        QStringList meldungen;
        QElapsedTimer uhr;
        uhr.start();
        for (int i = 0; i < 2; ++i) {
            const QByteArray inhalt = ZufallsBytes(512 * 1024 + i, quint32(i));
            FtpHochladen::Fuer(ftp).SendenWiederholt(
                Datei(QStringLiteral("v%1.bin").arg(i), inhalt), QStringLiteral("v%1.bin").arg(i),
                sicher, [&](const QString& t) { meldungen << t; }, {});
        }
        // Not the timeout (20 s) for each try.
        QVERIFY2(uhr.elapsed() < 20000, qPrintable(QString::number(uhr.elapsed())));
        for (int i = 0; i < 2; ++i)
            QVERIFY(Lesen(server.pfad(QStringLiteral("v%1.bin").arg(i))) ==
                    ZufallsBytes(512 * 1024 + i, quint32(i)));
        QVERIFY(Reste(server).isEmpty());
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{kNeuerVersuch});
    }

    // A login refused on the new connection ends the upload with the server's reason, after
    // one wait.
    void anmeldungBeimNeuVerbindenVerweigert() {
        FtpTestServer::Optionen o;
        o.stoerungen =
            QStringList{QStringLiteral("--abbruch-nach=%1").arg(kHaelfte), "--einmal-anmelden"};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString datei = Datei("gross.bin", ZufallsBytes(kGross, 3));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        try {
            FtpHochladen::Fuer(ftp).SendenWiederholt(datei, "gross.bin", true,
                                                     [&](const QString& t) { meldungen << t; }, {});
            QFAIL("the upload counted as sent");
        } catch (const FtpFehler& e) {
            QCOMPARE(e.code(), 530);
            QVERIFY2(e.text().contains("Authentication failed"), qPrintable(e.text()));
        }
        QCOMPARE(meldungen.filter(QStringLiteral("Verbindung unterbrochen")),
                 QStringList{kNeuerVersuch});
        QVERIFY(!QFileInfo::exists(server.pfad("gross.bin")));
    }

    // The caller's abort ends the wait at once.
    void abbruchBeendetDasWarten() {
        FtpTestServer::Optionen o;
        o.stoerungen = QStringList{QStringLiteral("--abbruch-nach=%1").arg(kHaelfte)};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString datei = Datei("gross.bin", ZufallsBytes(kGross, 4));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        bool abgebrochen = false;
        QElapsedTimer uhr;
        try {
            FtpHochladen::Fuer(ftp).SendenWiederholt(
                datei, "gross.bin", true,
                [&](const QString& t) {
                    if (t.startsWith(QStringLiteral("Verbindung unterbrochen"))) {
                        uhr.start();
                        QTimer::singleShot(200, [&] { abgebrochen = true; });
                    }
                },
                [&] { return abgebrochen; });
            QFAIL("the upload counted as sent");
        } catch (const FtpFehler&) {
        }
        QVERIFY(uhr.isValid());
        QVERIFY2(uhr.elapsed() < 1500, qPrintable(QString::number(uhr.elapsed())));
        QVERIFY(!ftp.Verbunden());
        QVERIFY(!QFileInfo::exists(server.pfad("gross.bin")));
    }

    // A leftover of an earlier run is continued only when the local file is provably the one
    // whose first bytes went out; a start written anew in place with its time put back, or a
    // record whose file values can't tell (the hashes of the part sent must), is sent again
    // from 0. With "Kopie in Temp" the leftover belongs to the original file, not to the copy
    // that is gone by the next run. Every way ends byte-exact.
    void fortsetzenNurDieselbeDatei_data() {
        QTest::addColumn<bool>("kopie");
        QTest::addColumn<QString>("aenderung");
        QTest::addColumn<bool>("fortgesetzt");
        QTest::newRow("unveraendert") << false << "" << true;
        QTest::newRow("Anfang neu, Zeit zurueck") << false << "anfang" << false;
        QTest::newRow("Werte getaeuscht, Inhalt anders") << false << "werte" << false;
        QTest::newRow("Kopie in Temp") << true << "" << true;
        QTest::newRow("Kopie in Temp, Anfang neu") << true << "anfang" << false;
    }
    void fortsetzenNurDieselbeDatei() {
        QFETCH(bool, kopie);
        QFETCH(QString, aenderung);
        QFETCH(bool, fortgesetzt);
        const QString zaehler =
            protokolle.filePath(QStringLiteral("dieselbe-") + QTest::currentDataTag());
        FtpTestServer::Optionen o;
        o.stoerungen = {QStringLiteral("--abbruch-nach=%1").arg(kHaelfte),
                        QStringLiteral("--zaehler=") + zaehler};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QTemporaryDir ordner;
        const QString original = ordner.filePath("gross.bin");
        QVERIFY(BytesSchreiben(original, ZufallsBytes(kGross, 41)));
        const QString kopie1 = ordner.filePath("_temp-1-1.bin"),
                      kopie2 = ordner.filePath("_temp-1-2.bin");
        if (kopie)
            QVERIFY(QFile::copy(original, kopie1));
        QVERIFY(
            AbgebrochenHochladen(server, kopie ? kopie1 : original, kopie ? original : QString()));
        const QString konto = KontoVon(server);
        const QString rest = ServerReste::Liste(konto).value(0);
        if (kopie)
            QVERIFY(QFile::remove(kopie1));

        if (!aenderung.isEmpty())
            QVERIFY(AnfangNeuSchreiben(original));
        if (aenderung == "werte") {
            // A file system whose times can't tell: only the hashes of the part sent can.
            std::optional<ServerReste::Herkunft> h = ServerReste::HerkunftVon(konto, rest);
            QVERIFY(h && !h->punkte.isEmpty());
            h->kennung = ServerReste::KennungLesen(original);
            QVERIFY(ServerReste::Merken(konto, rest, *h));
        }
        const QByteArray inhalt = Lesen(original);
        const std::optional<ServerReste::Kennung> vorher = ServerReste::KennungLesen(original);
        if (kopie)
            QVERIFY(QFile::copy(original, kopie2));

        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        QStringList status;
        connect(&ftp, &FtpSitzung::Status, &ftp, [&](FtpStatus, const QString& t) { status << t; });
        ftp.Verbinden();
        const bool bleibt = aenderung != "anfang";
        QCOMPARE(Reste(server).size(), bleibt ? 1 : 0);
        QCOMPARE(status.filter(QStringLiteral("bleibt auf dem Server")).size(), bleibt ? 1 : 0);
        FtpHochladen& h = FtpHochladen::Fuer(ftp);
        if (kopie)
            h.UrsprungSetzen(kopie2, original, vorher);
        QStringList meldungen;
        h.SendenWiederholt(kopie ? kopie2 : original, "gross.bin", true,
                           [&](const QString& t) { meldungen << t; }, {});
        QVERIFY(Lesen(server.pfad("gross.bin")) == inhalt);
        QVERIFY(Reste(server).isEmpty());
        QVERIFY(ServerReste::Liste(konto).isEmpty());
        QCOMPARE(meldungen.filter(QStringLiteral("fortgesetzt")).size(), fortgesetzt ? 1 : 0);
        // Both runs together: about the file once when continued, else half of it more.
        const qint64 gesendet = Empfangen(zaehler);
        if (fortgesetzt)
            QVERIFY2(gesendet <= kGross * 5 / 4, qPrintable(QString::number(gesendet)));
        else
            QVERIFY2(gesendet >= kGross + kHaelfte, qPrintable(QString::number(gesendet)));
    }

    // The same within one upload: a file whose start is written anew in place (its time put
    // back) while the new try waits is sent again from the start, not continued.
    void neuerVersuchNachAenderungAmAnfang() {
        FtpTestServer::Optionen o;
        o.stoerungen = {QStringLiteral("--abbruch-nach=%1").arg(kHaelfte)};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString datei = Datei("anfang.bin", ZufallsBytes(kGross, 49));
        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        bool geschrieben = false;
        FtpHochladen::Fuer(ftp).SendenWiederholt(
            datei, "gross.bin", true,
            [&](const QString& t) {
                meldungen << t;
                if (t.startsWith(QStringLiteral("Verbindung unterbrochen")))
                    geschrieben = AnfangNeuSchreiben(datei);
            },
            {});
        QVERIFY(geschrieben);
        QVERIFY(Lesen(server.pfad("gross.bin")) == Lesen(datei));
        QVERIFY(meldungen.filter(QStringLiteral("fortgesetzt")).isEmpty());
        QVERIFY(Reste(server).isEmpty());
    }

    // A leftover kept to continue it is named in the status list at the login, with its
    // size; once its target is sent another way (straight, or safe without continuing), it
    // is of no use and goes.
    void behaltenerRestGehtNachAnderemSenden_data() {
        QTest::addColumn<bool>("sicher");
        QTest::newRow("direkt gesendet") << false;
        QTest::newRow("sicher ohne Fortsetzen gesendet") << true;
    }
    void behaltenerRestGehtNachAnderemSenden() {
        QFETCH(bool, sicher);
        FtpTestServer::Optionen o;
        o.stoerungen = {QStringLiteral("--abbruch-nach=%1").arg(kHaelfte)};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QByteArray inhalt = ZufallsBytes(kGross, 43);
        const QString datei = Datei("rest.bin", inhalt);
        QVERIFY(AbgebrochenHochladen(server, datei));
        const QString rest = u'/' + Reste(server).value(0);
        const qint64 teil = QFileInfo(server.wurzel() + rest).size();

        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        QStringList status;
        connect(&ftp, &FtpSitzung::Status, &ftp, [&](FtpStatus, const QString& t) { status << t; });
        ftp.Verbinden();
        QCOMPARE(status.filter(QStringLiteral("bleibt")),
                 QStringList{QStringLiteral("Temporäre Datei %1 (%2 Bytes) bleibt auf dem Server, "
                                            "um die Übertragung später fortzusetzen")
                                 .arg(rest)
                                 .arg(teil)});
        QCOMPARE(Reste(server).size(), 1);
        FtpHochladen::Fuer(ftp).Senden(datei, "gross.bin", sicher, {});
        QVERIFY(Lesen(server.pfad("gross.bin")) == inhalt);
        QVERIFY(Reste(server).isEmpty());
        QVERIFY(ServerReste::Liste(KontoVon(server)).isEmpty());
    }

    // Another instance of the program (a process of its own) has a temporary file in flight on
    // the same account: this one's login cleanup and its upload of the same target leave it.
    // Once that process is gone (killed: no cleanup of its own), the next login deletes it.
    void restEinesAnderenProzessesBleibt() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString konto = KontoVon(server);
        const QString rest = QStringLiteral("/.tarvik-00000000000000ab.part");
        QVERIFY(BytesSchreiben(server.wurzel() + rest, ZufallsBytes(2 << 20, 47)));
        const QString datei = Datei("anderer.bin", ZufallsBytes(2 << 20, 48));
        ServerReste::Herkunft h;
        h.ziel = QStringLiteral("/gross.bin");
        h.lokal = datei;
        QVERIFY(ServerReste::Merken(konto, rest, h));

        QProcess anderer;
        anderer.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--unterwegs-halten"),
                       UserVerzeichnis.isEmpty() ? UserVerzeichnisErmitteln() : UserVerzeichnis,
                       konto, rest});
        QVERIFY(anderer.waitForReadyRead(10000));
        QCOMPARE(anderer.readLine().trimmed(), QByteArray("bereit"));

        FtpSitzung ftp;
        server.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QVERIFY(QFileInfo::exists(server.wurzel() + rest));
        FtpHochladen::Fuer(ftp).SendenWiederholt(datei, "gross.bin", true, {}, {});
        QVERIFY(Lesen(server.pfad("gross.bin")) == Lesen(datei));
        QVERIFY(QFileInfo::exists(server.wurzel() + rest));
        QCOMPARE(ServerReste::Liste(konto), QStringList{});
        ftp.Trennen();

        anderer.kill();
        QVERIFY(anderer.waitForFinished(10000));
        QCOMPARE(ServerReste::Liste(konto), QStringList{rest});
        QStringList status;
        connect(&ftp, &FtpSitzung::Status, &ftp, [&](FtpStatus, const QString& t) { status << t; });
        ftp.Verbinden();
        QVERIFY(!QFileInfo::exists(server.wurzel() + rest));
        QCOMPARE(status.filter(QStringLiteral("Übrig gebliebene temporäre Datei")).size(), 1);
        QVERIFY(ServerReste::Liste(konto).isEmpty());
    }

    // Faults a new try can't mend end at once, with one STOR and no wait.
    void serverFehlerOhneNeuenVersuch_data() {
        QTest::addColumn<QByteArray>("antwort");
        QTest::newRow("Platte voll") << QByteArray("552 Kein Platz mehr.");
        QTest::newRow("Platte voll 452") << QByteArray("452 Kein Platz mehr.");
        QTest::newRow("verweigert") << QByteArray("553 Name nicht erlaubt.");
    }
    void serverFehlerOhneNeuenVersuch() {
        QFETCH(QByteArray, antwort);
        FtpFakeServer fake;
        fake.anmeldung(" SIZE\r\n").antworte("PWD", "257 \"/\"");
        fake.keineXPruefsummen().passiv().antworte("STOR", antwort);
        const QString datei = Datei("a.htm", "hallo");
        FtpSitzung ftp;
        fake.anmeldedatenSetzen(ftp);
        ftp.Verbinden();
        QStringList meldungen;
        try {
            FtpHochladen::Fuer(ftp).SendenWiederholt(datei, "a.htm", false,
                                                     [&](const QString& t) { meldungen << t; }, {});
            QFAIL("the upload counted as sent");
        } catch (const FtpFehler& e) {
            QCOMPARE(e.code(), antwort.left(3).toInt());
        }
        QVERIFY(meldungen.filter(QStringLiteral("Verbindung unterbrochen")).isEmpty());
        QCOMPARE(fake.befehle().filter(QRegularExpression("^STOR ")).size(), 1);
    }
};

// The test's own main: run as "--unterwegs-halten <user folder> <account> <path>" it is the
// other instance of the test across processes.
int main(int argc, char** argv) {
    if (argc == 5 && qstrcmp(argv[1], "--unterwegs-halten") == 0)
        return UnterwegsHalten(argv[2], argv[3], argv[4]);
    tarvik::test::UmgebungEinrichten();
    QApplication app(argc, argv);
    TestFtpWiederholen tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_ftpwiederholen.moc"
