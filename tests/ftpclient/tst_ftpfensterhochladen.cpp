// What the project says about uploads holds in the FTP client window too, over one connection
// and over several: the local file's modification time kept on the server (ZeitBehalten), and
// the ignore files ".tarvikignore" of a folder upload, those above the chosen folder up to the
// project's local folder included.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/projekte.h"
#include "ftpclient/ftpclienttest.h"
#include "ftpclient/tf_ftp.h"
#include "support/ftptestserver.h"
#include "support/nmcliattrappe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using tarvik::TF_FTP;
using tarvik::test::Datei;
using tarvik::test::FtpTestServer;
using tarvik::test::Inhalt;
using tarvik::test::ProjekteSchreiben;
using tarvik::test::TestProjekt;

namespace {

QString LokalerOrdner(const QString& name) {
    const QString o = tarvik::test::TestWurzel() + QStringLiteral("/") + name + QLatin1Char('/');
    QDir(o).removeRecursively();
    QDir().mkpath(o);
    return o;
}

// The files below a folder, relative and sorted, hidden ones included.
QStringList Dateien(const QString& wurzel) {
    QStringList namen;
    const QDir basis(wurzel);
    const std::function<void(const QString&)> gehen = [&](const QString& ordner) {
        for (const QFileInfo& e : QDir(ordner).entryInfoList(
                 QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            namen << basis.relativeFilePath(e.filePath()) + (e.isDir() ? "/" : "");
            if (e.isDir())
                gehen(e.filePath());
        }
    };
    gehen(wurzel);
    std::sort(namen.begin(), namen.end());
    return namen;
}

// The window connected to the server with the project "Test" written from `projekt`, its
// folder uploads answered "with subfolders", over this many connections.
class Fenster {
public:
    Fenster(const FtpTestServer& server, const tarvik::TProjektEditorWerte& projekt,
            int verbindungen) {
        ProjekteSchreiben({{QStringLiteral("Test"), projekt}}, server.port());
        w.FormActivate();
        w.btConnectClick();
        tarvik::ProjektDaten().Verbindungen = verbindungen;
        w.Abgebrochen = false;
        w.OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage&, QList<bool>& haken) {
            haken = {true};
            return true;
        };
    }
    TF_FTP w;

private:
    tarvik::test::NmcliAttrappe m_nmcli;
};

} // namespace

class TestFtpFensterHochladen : public QObject {
    Q_OBJECT
private slots:
    void init() {
        tarvik::ProjektDaten() = tarvik::TProjektDaten{};
        tarvik::ProgrammEinstellungen() = tarvik::TProgrammEinstellungen{};
    }

    // A single file and a folder upload give the server's files the local files' times when
    // the project keeps times, and leave them the time of the upload when it doesn't.
    void zeitBehalten_data() {
        QTest::addColumn<bool>("behalten");
        QTest::addColumn<int>("verbindungen");
        QTest::newRow("behalten, eine Verbindung") << true << 1;
        QTest::newRow("behalten, drei Verbindungen") << true << 3;
        QTest::newRow("nicht behalten, eine Verbindung") << false << 1;
        QTest::newRow("nicht behalten, drei Verbindungen") << false << 3;
    }
    void zeitBehalten() {
        QFETCH(bool, behalten);
        QFETCH(int, verbindungen);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString seite = LokalerOrdner(QStringLiteral("zeit"));
        const QStringList namen = {QStringLiteral("a.html"), QStringLiteral("b.css"),
                                   QStringLiteral("unter/c.png"), QStringLiteral("unter/d.js")};
        const QDateTime damals(QDate(2019, 5, 17), QTime(8, 30, 12), Qt::UTC);
        for (const QString& n : namen) {
            Datei(seite + n, n.toUtf8());
            QFile f(seite + n);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(damals, QFileDevice::FileModificationTime));
        }
        tarvik::TProjektEditorWerte projekt = TestProjekt(server, QStringLiteral("/"), seite);
        projekt.ZeitBehalten = behalten;
        Fenster f(server, projekt, verbindungen);
        QVERIFY(f.w.Verbunden);
        QVERIFY(f.w.EineDateiUploaden(seite + "a.html", QStringLiteral("einzeln.html")));
        f.w.UploadVerzeichnis();

        const QDateTime jetzt = QDateTime::currentDateTimeUtc();
        for (const QString& n : namen + QStringList{QStringLiteral("../einzeln.html")}) {
            const QString pfad = QDir::cleanPath(server.pfad(QStringLiteral("zeit/") + n));
            QVERIFY2(QFileInfo::exists(pfad), qPrintable(pfad));
            const QDateTime zeit = QFileInfo(pfad).lastModified().toUTC();
            if (behalten)
                QCOMPARE(zeit, damals);
            else
                QVERIFY2(qAbs(zeit.secsTo(jetzt)) < 120, qPrintable(zeit.toString(Qt::ISODate)));
        }
    }

    // A folder upload leaves out what the ignore files name, the files themselves included,
    // and creates no folder they ignore; the chosen folder may lie inside the project's local
    // folder, whose ignore files then hold for it too.
    void ignorierDateien_data() {
        QTest::addColumn<bool>("unterordner");
        QTest::addColumn<int>("verbindungen");
        QTest::newRow("Projektordner, eine Verbindung") << false << 1;
        QTest::newRow("Projektordner, drei Verbindungen") << false << 3;
        QTest::newRow("Ordner darin, eine Verbindung") << true << 1;
        QTest::newRow("Ordner darin, drei Verbindungen") << true << 3;
    }
    void ignorierDateien() {
        QFETCH(bool, unterordner);
        QFETCH(int, verbindungen);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString seite = LokalerOrdner(QStringLiteral("seite"));
        Datei(seite + ".tarvikignore",
              "# Protokolle und Privates\n*.log\n!wichtig.log\n/privat/\n");
        for (const char* n :
             {"index.html", "fehler.log", "wichtig.log", "privat/geheim.html", "bereich/a.html",
              "bereich/b.log", "bereich/c.tmp", "bereich/privat/offen.html", "bereich/tief/d.html",
              "bereich/tief/e.tmp"})
            Datei(seite + n, QByteArray(n));
        Datei(seite + "bereich/.tarvikignore", "*.tmp\n");
        Fenster f(server, TestProjekt(server, QStringLiteral("/"), seite), verbindungen);
        QVERIFY(f.w.Verbunden);
        if (unterordner)
            f.w.LokalesVerzeichnisSetzen(seite + "bereich/");
        f.w.UploadVerzeichnis();

        // "/privat/" is anchored at the project's folder: bereich/privat is sent.
        const QStringList bereich = {"bereich/",        "bereich/a.html",
                                     "bereich/privat/", "bereich/privat/offen.html",
                                     "bereich/tief/",   "bereich/tief/d.html"};
        QStringList erwartet;
        if (unterordner) {
            for (const QString& n : bereich)
                erwartet << n;
        } else {
            erwartet = QStringList{"seite/", "seite/index.html", "seite/wichtig.log"};
            for (const QString& n : bereich)
                erwartet << "seite/" + n;
        }
        std::sort(erwartet.begin(), erwartet.end());
        QCOMPARE(Dateien(server.wurzel()), erwartet);
        QCOMPARE(
            Inhalt(server.pfad(unterordner ? "bereich/tief/d.html" : "seite/bereich/tief/d.html")),
            QByteArray("bereich/tief/d.html"));
    }
};

TARVIK_TEST_MAIN(TestFtpFensterHochladen)
#include "tst_ftpfensterhochladen.moc"
