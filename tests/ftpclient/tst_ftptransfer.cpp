// Transfers of the FTP client window against a real FTP server: the transfer mode, single and
// several files in both directions, the overwrite question, abort, the progress arithmetic,
// drag and drop, and folder transfers with exclusions, breadth-first order, creation of missing
// folders and the loop guard for symbolic links.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/projekte.h"
#include "config/uebertragungsart.h"
#include "config/verzeichnisse.h"
#include "ftpclient/dateiverwaltung.h"
#include "ftpclient/fortschritt.h"
#include "ftpclient/ftpclienttest.h"
#include "ftpclient/ordnertransfer.h"
#include "ftpclient/serverdateienmodell.h"
#include "ftpclient/tf_ftp.h"
#include "ftpclient/transfermodus.h"
#include "net/ftpsitzung.h"
#include "support/ftpfakeserver.h"
#include "support/ftptestserver.h"
#include "support/nmcliattrappe.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <functional>
#include <memory>
#include <unistd.h>
#include <utility>

using tarvik::TF_FTP;
using tarvik::test::Datei;
using tarvik::test::Eintraege;
using tarvik::test::FtpFakeServer;
using tarvik::test::FtpTestServer;
using tarvik::test::Inhalt;
using tarvik::test::Kind;
using tarvik::test::MeldungsAttrappe;
using tarvik::test::ProjekteSchreiben;
using tarvik::test::TestProjekt;

namespace {

// A fresh local work folder below the test root.
QString LokalerOrdner(const QString& name) {
    const QString o = tarvik::test::TestWurzel() + QStringLiteral("/") + name + QLatin1Char('/');
    QDir(o).removeRecursively();
    QDir().mkpath(o);
    return o;
}

// The window, connected to the server with the project's home folder "/". Shown, it is
// activated by showing it, as a user opens it; otherwise it is activated directly. Without
// projects written beforehand (ohneProjekt false) the one project "Test" is written.
class Verbunden {
public:
    explicit Verbunden(const FtpTestServer& server, const QString& lokal = {}, bool zeigen = false,
                       const std::function<void(TF_FTP&)>& vorDemVerbinden = {}) {
        if (!vorDemVerbinden)
            ProjekteSchreiben(
                {{QStringLiteral("Test"), TestProjekt(server, QStringLiteral("/"), lokal)}},
                server.port());
        if (zeigen)
            w.show();
        else
            w.FormActivate();
        if (vorDemVerbinden)
            vorDemVerbinden(w);
        w.btConnectClick();
    }
    TF_FTP w;

private:
    tarvik::test::NmcliAttrappe m_nmcli;
};

// Counts the paintings of a label and the texts it showed when painted.
class BildZaehler : public QObject {
public:
    explicit BildZaehler(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    ~BildZaehler() override { m_label->removeEventFilter(this); }
    int bilder = 0;
    QStringList texte;

protected:
    bool eventFilter(QObject* objekt, QEvent* event) override {
        if (objekt == m_label && event->type() == QEvent::Paint) {
            ++bilder;
            texte << m_label->text();
        }
        return false;
    }

private:
    QLabel* m_label;
};

// Selects the local files with these names (the list must have read its folder).
bool LokalWaehlen(TF_FTP& w, const QStringList& namen) {
    const QModelIndex wurzel = w.ShellListViewLokalDateien->rootIndex();
    if (!QTest::qWaitFor([&] { return w.LokalDateienModell->rowCount(wurzel) > 0; }, 5000))
        return false;
    w.ShellListViewLokalDateien->clearSelection();
    int gefunden = 0;
    for (int i = 0; i < w.LokalDateienModell->rowCount(wurzel); ++i) {
        const QModelIndex k = w.LokalDateienModell->index(i, 0, wurzel);
        if (namen.contains(w.LokalDateienModell->fileName(k))) {
            w.ShellListViewLokalDateien->selectionModel()->select(k, QItemSelectionModel::Select |
                                                                         QItemSelectionModel::Rows);
            ++gefunden;
        }
    }
    return gefunden == namen.size();
}

void ServerWaehlen(TF_FTP& w, const QStringList& namen) {
    w.ListViewServerDateien->clearSelection();
    for (int i = 0; i < w.ServerDateien->rowCount(); ++i)
        if (namen.contains(w.ServerDateien->datei(i).name))
            w.ListViewServerDateien->selectionModel()->select(w.ServerDateien->index(i, 0),
                                                              QItemSelectionModel::Select |
                                                                  QItemSelectionModel::Rows);
}

} // namespace

class TestFtpTransfer : public QObject {
    Q_OBJECT
private slots:
    void init() {
        tarvik::ProjektDaten() = tarvik::TProjektDaten{};
        tarvik::ProgrammEinstellungen() = tarvik::TProgrammEinstellungen{};
    }

    // --- window-free pieces --------------------------------------------------------------

    void modus_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("wahl");
        QTest::addColumn<QStringList>("liste");
        QTest::addColumn<bool>("ascii");
        const int a = int(tarvik::TransferWahl::Auto);
        const QStringList html{"HTML"};
        // An empty line in "tarvik.asc" stands for files without an extension.
        const QStringList mitLeerzeile{"HTML", ""};
        QTest::newRow("index.html") << "index.html" << a << html << true;
        QTest::newRow("INDEX.HTML") << "INDEX.HTML" << a << html << true;
        QTest::newRow("page.htm") << "page.htm" << a << html << false;
        QTest::newRow("ohne Endung") << "LIESMICH" << a << html << false;
        QTest::newRow("ohne Endung, Leerzeile") << "LIESMICH" << a << mitLeerzeile << true;
        QTest::newRow("Punkt im Ordner, Leerzeile")
            << "/web.html/datei" << a << mitLeerzeile << true;
        QTest::newRow("mit Endung, Leerzeile") << "bild.png" << a << mitLeerzeile << false;
        QTest::newRow("Punkt im Ordner") << "/web.html/datei" << a << html << false;
        QTest::newRow("ASCII erzwungen")
            << "bild.png" << int(tarvik::TransferWahl::Ascii) << html << true;
        QTest::newRow("BINÄR erzwungen")
            << "a.html" << int(tarvik::TransferWahl::Binaer) << mitLeerzeile << false;
    }
    void modus() {
        QFETCH(QString, name);
        QFETCH(int, wahl);
        QFETCH(QStringList, liste);
        QFETCH(bool, ascii);
        QCOMPARE(tarvik::IstAsciiUebertragung(name, tarvik::TransferWahl(wahl), liste), ascii);
        // The upload run decides by the same rule.
        if (tarvik::TransferWahl(wahl) == tarvik::TransferWahl::Auto)
            QCOMPARE(tarvik::IstTextDatei(name, liste), ascii);
    }

    void fortschritt() {
        // 2 048 000 bytes, half of them after 10 s: 50 %, 100 kB/sec, 10 s left (10.24).
        const auto w =
            tarvik::FortschrittBerechnen(2048000, 1024000, 10.0, 0, QLocale(QLocale::German));
        QCOMPARE(w.prozent, 50);
        QCOMPARE(w.rate, 100.0);
        QCOMPARE(w.restzeit, qint64(10));
        QCOMPARE(w.text, QStringLiteral("50%   -   100,00 kB/sec   -   Restzeit: 10 sec"));
        QCOMPARE(tarvik::FortschrittBerechnen(2048000, 1024000, 10.0, 0, QLocale::c()).text,
                 QStringLiteral("50%   -   100.00 kB/sec   -   Restzeit: 10 sec"));
        // No size known: 0 %, the speed still from the position; no time yet: the last speed.
        const auto ohne = tarvik::FortschrittBerechnen(0, 2048, 2.0, 0, QLocale::c());
        QCOMPARE(ohne.prozent, 0);
        QCOMPARE(ohne.rate, 1.0);
        QCOMPARE(tarvik::FortschrittBerechnen(100, 10, 0.0, 7.5, QLocale::c()).rate, 7.5);
        // Sizes beyond the bar's int range are scaled.
        const qint64 gross = 5LL * 1024 * 1024 * 1024;
        QVERIFY(gross / tarvik::BalkenTeiler(gross) <= INT_MAX);
        QCOMPARE(tarvik::BalkenTeiler(1000), qint64(1));
    }

    // The window's display routine: the example of 2 048 000 bytes, a size beyond the bar's
    // int range, and no size at all; a second work unit of the same file carries on.
    void fortschrittsAnzeige_data() {
        QTest::addColumn<qint64>("groesse");
        QTest::addColumn<qint64>("bewegt");
        QTest::addColumn<QString>("muster");
        QTest::addColumn<bool>("abbruchKnopf");
        const QString zehn = QStringLiteral(" kB/sec   -   Restzeit: 10 sec$");
        QTest::newRow("2 048 000 Bytes")
            << qint64(2048000) << qint64(1024000)
            << (QStringLiteral("^50%   -   \\d+,\\d\\d") + zehn) << true;
        const qint64 gib = 1024LL * 1024 * 1024;
        QTest::newRow("5 GiB") << 5 * gib << 5 * gib / 2
                               << (QStringLiteral("^50%   -   \\d+,\\d\\d") + zehn) << true;
        QTest::newRow("ohne Größe")
            << qint64(0) << qint64(1024000)
            << QStringLiteral("^0%   -   \\d+,\\d\\d kB/sec   -   Restzeit: 0 sec$") << false;
    }
    void fortschrittsAnzeige() {
        QFETCH(qint64, groesse);
        QFETCH(qint64, bewegt);
        QFETCH(QString, muster);
        QFETCH(bool, abbruchKnopf);
        // The speed's decimal separator is the user's.
        const QLocale vorher;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto zurueck = qScopeGuard([&] { QLocale::setDefault(vorher); });
        TF_FTP w;
        w.TransferGroesse = groesse;
        w.TransferVortrag = 0;
        w.TransferStart = QDateTime::currentDateTime().addMSecs(-10000);
        w.IdFTP2WorkBegin(groesse);
        QCOMPARE(!w.btAbbruch->isHidden(), abbruchKnopf);
        w.IdFTP2Work(bewegt);
        QVERIFY2(QRegularExpression(muster).match(w.Panel1->text()).hasMatch(),
                 qPrintable(w.Panel1->text()));
        if (groesse > 0) {
            QVERIFY(w.ProgressBar->maximum() > 0);
            QVERIFY(qAbs(w.ProgressBar->value() - w.ProgressBar->maximum() / 2) <= 1);
        }
        w.IdFTP2WorkEnd();
        QVERIFY(w.btAbbruch->isHidden());
        QCOMPARE(w.ProgressBar->value(), 0);
        QCOMPARE(w.TransferVortrag, groesse > 0 ? bewegt : qint64(0));
        if (groesse > 0) {
            // The second unit of the same file starts where the first ended.
            w.IdFTP2WorkBegin(groesse);
            w.IdFTP2Work(groesse - bewegt);
            QVERIFY2(w.Panel1->text().startsWith(QStringLiteral("100%   -   ")),
                     qPrintable(w.Panel1->text()));
            QCOMPARE(w.ProgressBar->value(), w.ProgressBar->maximum());
            w.IdFTP2WorkEnd();
        }
    }

    void serverPfade() {
        QCOMPARE(tarvik::ServerPraefixe(QStringLiteral("/a/b/c")),
                 (QStringList{"/a/", "/a/b/", "/a/b/c/"}));
        QCOMPARE(tarvik::ServerPraefixe(QStringLiteral("/a//b/")), (QStringList{"/a/", "/a/b/"}));
        QCOMPARE(tarvik::PfadVerbinden(QStringLiteral("/"), QStringLiteral("x")),
                 QStringLiteral("/x"));
        QCOMPARE(tarvik::PfadVerbinden(QStringLiteral("/a"), QStringLiteral("x")),
                 QStringLiteral("/a/x"));
        QCOMPARE(tarvik::ServerOrdnerNormalisieren(QString()), QStringLiteral("/"));
        QCOMPARE(tarvik::ServerOrdnerNormalisieren(QStringLiteral("a/b/")), QStringLiteral("/a/b"));
        QCOMPARE(tarvik::LokalerOrdnerName(QStringLiteral("/home/x/seite/")),
                 QStringLiteral("seite"));
        QCOMPARE(tarvik::LokalerOrdnerName(QStringLiteral("/")), QString());
    }

    void ausschluss() {
        QCOMPARE(tarvik::AusschlusslisteBilden(QStringLiteral(" thumb ; _vti;"), false),
                 (QStringList{"thumb", "_vti"}));
        QVERIFY(tarvik::AusschlusslisteBilden(QStringLiteral("thumb"), true).isEmpty());
        const QStringList x{QStringLiteral("thumb")};
        QVERIFY(tarvik::DateiAusgeschlossen(QStringLiteral("thumb1.jpg"), x));
        QVERIFY(!tarvik::DateiAusgeschlossen(QStringLiteral("Thumb1.jpg"), x));
        QVERIFY(!tarvik::DateiAusgeschlossen(QStringLiteral("athumb.jpg"), x));
        QVERIFY(tarvik::OrdnerAusgeschlossen(QStringLiteral("/home/x/thumbs/"), x));
        QVERIFY(!tarvik::OrdnerAusgeschlossen(QStringLiteral("/home/x/Thumbs/"), x));
    }

    // --- against the server ----------------------------------------------------------------

    void modusZeilen() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString lokal = LokalerOrdner(QStringLiteral("modus"));
        for (const char* n : {"index.html", "INDEX.HTML", "page.htm", "LIESMICH"})
            Datei(lokal + QString::fromLatin1(n), "zeile\n");
        Verbunden v(server, lokal);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        w.AsciiListe = {QStringLiteral("HTML")};
        // Filling the server field at activation aborts; the transfer operations clear the
        // request when they start, the single-file routines leave it to them.
        w.Abgebrochen = false;
        const int vorher = w.ListBoxStatus->count();
        for (const char* n : {"index.html", "INDEX.HTML", "page.htm", "LIESMICH"})
            QVERIFY2(w.EineDateiUploaden(lokal + QString::fromLatin1(n), QString::fromLatin1(n)),
                     qPrintable(Eintraege(w).join('\n')));
        const QStringList neu = Eintraege(w).mid(vorher);
        QCOMPARE(neu.count(QStringLiteral("Transfertyp: ftASCII")), 1);
        QCOMPARE(neu.count(QStringLiteral("Transfertyp: ftBinary")), 1);
        QVERIFY(neu.indexOf(QStringLiteral("Transfertyp: ftASCII")) <
                neu.indexOf(QStringLiteral("Upload:  index.html   ===>   /")));
        QVERIFY(neu.indexOf(QStringLiteral("Transfertyp: ftBinary")) >
                neu.indexOf(QStringLiteral("Upload:  INDEX.HTML   ===>   /")));
        QCOMPARE(neu.count(QStringLiteral("Upload erfolgreich beendet")), 4);

        // "ASCII" forces ASCII for every file.
        w.rbASCII->setChecked(true);
        QVERIFY(w.EineDateiUploaden(lokal + QStringLiteral("LIESMICH"), QStringLiteral("L2")));
        QCOMPARE(w.IdFTP2->TransferType(), tarvik::FtpTransferType::Ascii);
    }

    void mehrereDateienHinUndZurueck() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString lokal = LokalerOrdner(QStringLiteral("mehrere"));
        QByteArray gross(300 * 1024, Qt::Uninitialized);
        for (int i = 0; i < gross.size(); ++i)
            gross[i] = char((i * 7919) % 251);
        Datei(lokal + QStringLiteral("gross.bin"), gross);
        Datei(lokal + QStringLiteral("klein.txt"), "klein\r\nzwei\r\n");
        Datei(lokal + QStringLiteral("bleibt.txt"), "nicht gewählt");
        Verbunden v(server, lokal);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        QCOMPARE(w.LokalesVerzeichnis(), lokal);

        QVERIFY(LokalWaehlen(w, {QStringLiteral("gross.bin"), QStringLiteral("klein.txt")}));
        w.DateienSendenClick();
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("gross.bin"))), gross);
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("klein.txt"))), QByteArray("klein\r\nzwei\r\n"));
        QVERIFY(!QFile::exists(server.pfad(QStringLiteral("bleibt.txt"))));
        QCOMPARE(w.PanelText(1), QStringLiteral("Ende der Datenübertragung"));
        QCOMPARE(w.TransferGroesse, qint64(0));
        // The server list shows the new files.
        QCOMPARE(w.ServerDateien->rowCount(), 2);

        // Down again into another folder, by checksum.
        const QString ziel = LokalerOrdner(QStringLiteral("mehrere_zurueck"));
        w.LokalesVerzeichnisSetzen(ziel);
        ServerWaehlen(w, {QStringLiteral("gross.bin"), QStringLiteral("klein.txt")});
        MeldungsAttrappe meldungen(tarvik::Antwort::Ja);
        w.DateiHerunterladen();
        QCOMPARE(meldungen.texte(),
                 QStringList{QStringLiteral("Bestehende Dateien überschreiben")});
        QCOMPARE(QCryptographicHash::hash(Inhalt(ziel + QStringLiteral("gross.bin")),
                                          QCryptographicHash::Sha256),
                 QCryptographicHash::hash(gross, QCryptographicHash::Sha256));
        QCOMPARE(Inhalt(ziel + QStringLiteral("klein.txt")), QByteArray("klein\r\nzwei\r\n"));
    }

    void ueberschreibenFrage() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("da.txt")), "vom Server");
        Datei(server.pfad(QStringLiteral("neu.txt")), "neu");
        const QString lokal = LokalerOrdner(QStringLiteral("ueberschreiben"));
        Datei(lokal + QStringLiteral("da.txt"), "lokal");
        Verbunden v(server, lokal);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);

        // Abort: nothing moves, no line is written.
        ServerWaehlen(w, {QStringLiteral("da.txt"), QStringLiteral("neu.txt")});
        {
            MeldungsAttrappe meldungen(tarvik::Antwort::Abbrechen);
            const int zeilen = w.ListBoxStatus->count();
            w.DateiHerunterladen();
            QCOMPARE(w.ListBoxStatus->count(), zeilen);
            QVERIFY(!QFile::exists(lokal + QStringLiteral("neu.txt")));
        }
        // No: the existing file stays and gives "Download-Fehler", the other one comes.
        {
            MeldungsAttrappe meldungen(tarvik::Antwort::Nein);
            const int zeilen = w.ListBoxStatus->count();
            w.DateiHerunterladen();
            const QStringList neu = Eintraege(w).mid(zeilen);
            QCOMPARE(neu.count(QStringLiteral("Download-Fehler")), 1);
            QCOMPARE(neu.count(QStringLiteral("Download erfolgreich")), 1);
            QCOMPARE(Inhalt(lokal + QStringLiteral("da.txt")), QByteArray("lokal"));
            QCOMPARE(Inhalt(lokal + QStringLiteral("neu.txt")), QByteArray("neu"));
        }
        // Yes: replaced.
        {
            MeldungsAttrappe meldungen(tarvik::Antwort::Ja);
            w.DateiHerunterladen();
            QCOMPARE(Inhalt(lokal + QStringLiteral("da.txt")), QByteArray("vom Server"));
        }
    }

    void ohneLokalesVerzeichnis() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("a.txt")), "a");
        Verbunden v(server);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        w.ShellTreeViewLokalVerz->setCurrentIndex({});
        ServerWaehlen(w, {QStringLiteral("a.txt")});
        MeldungsAttrappe meldungen(tarvik::Antwort::Ja);
        w.DateiHerunterladen();
        QVERIFY(meldungen.anfragen.isEmpty());
        QCOMPARE(Eintraege(w).last(),
                 QStringLiteral("Download-Fehler: kein lokales Verzeichnis ausgewählt"));
        QCOMPARE(w.ListBoxStatus->item(w.ListBoxStatus->count() - 1)->foreground().color(),
                 QColor(255, 0, 0));
    }

    void abbruchMittenImUpload() {
        FtpTestServer::Optionen o;
        o.drossel = 256 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString lokal = LokalerOrdner(QStringLiteral("abbruch"));
        // Larger than the socket buffers can take at once, so the engine reports while the
        // server reads at its slow pace.
        Datei(lokal + QStringLiteral("a_gross.bin"), QByteArray(16 * 1024 * 1024, 'x'));
        Datei(lokal + QStringLiteral("b_danach.txt"), "danach");
        Verbunden v(server, lokal, true);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        // One connection: the order of one session is what is checked here.
        tarvik::ProjektDaten().Verbindungen = 1;
        QVERIFY(LokalWaehlen(w, {QStringLiteral("a_gross.bin"), QStringLiteral("b_danach.txt")}));

        // Presses "Abbrechen" while the big file moves, as soon as the progress shows beside
        // the bar.
        bool gedrueckt = false;
        QString anzeige;
        QTimer knopf;
        knopf.setInterval(20);
        connect(&knopf, &QTimer::timeout, &w, [&] {
            if (!gedrueckt && w.btAbbruch->isVisible() && w.TransferPosition > 0 &&
                !w.Panel1->text().isEmpty()) {
                gedrueckt = true;
                anzeige = w.Panel1->text();
                QTest::mouseClick(w.btAbbruch, Qt::LeftButton);
            }
        });
        knopf.start();
        w.DateienSendenClick();
        knopf.stop();
        QVERIFY2(gedrueckt, qPrintable(Eintraege(w).join('\n')));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d+%   -   \\d+[.,]\\d\\d kB/sec   -   Restzeit: \\d+ sec$"))
                     .match(anzeige)
                     .hasMatch(),
                 qPrintable(anzeige));
        QVERIFY(Eintraege(w).contains(QStringLiteral("Upload-Fehler")));
        QVERIFY(!QFile::exists(server.pfad(QStringLiteral("b_danach.txt"))));
        QVERIFY(w.btAbbruch->isHidden());
        // The remaining file is still announced, but not sent.
        QVERIFY(Eintraege(w).contains(QStringLiteral("Upload:  b_danach.txt   ===>   /")));
        // The project uploads safely: the broken-off temporary file is removed, and no half
        // file ever had the target's name.
        QCOMPARE(QDir(server.wurzel()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Single and folder uploads follow the project's SicherHochladen: under a temporary name,
    // renamed over the old file, nothing left behind; every binary file is checked by size and
    // the status list names the check once per connection.
    void sicherHochladen_data() {
        QTest::addColumn<bool>("sicher");
        QTest::newRow("sicher") << true;
        QTest::newRow("direkt") << false;
    }
    void sicherHochladen() {
        QFETCH(bool, sicher);
        QTemporaryDir ablage;
        FtpTestServer::TlsOptionen mitProtokoll; // plain FTP, every command written down
        mitProtokoll.protokoll = ablage.filePath(QStringLiteral("befehle.txt"));
        FtpTestServer server(FtpTestServer::Optionen{}, mitProtokoll);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("a.bin")), "alt");
        const QString basis = LokalerOrdner(QStringLiteral("sicher"));
        const QString A = basis + QStringLiteral("A/");
        Datei(A + QStringLiteral("a.bin"), QByteArray(5000, 'a'));
        Datei(A + QStringLiteral("unter/b.bin"), QByteArray(7000, 'b'));
        tarvik::TProjektEditorWerte p = TestProjekt(server, QStringLiteral("/"), A);
        p.SicherHochladen = sicher;
        ProjekteSchreiben({{QStringLiteral("Test"), p}}, server.port());
        Verbunden v(server, A, false, [](TF_FTP&) {});
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        // One connection: the order of one session is what is checked here.
        tarvik::ProjektDaten().Verbindungen = 1;
        w.Abgebrochen = false;
        const int zeilen = w.ListBoxStatus->count();
        QVERIFY(w.EineDateiUploaden(A + QStringLiteral("a.bin"), QStringLiteral("a.bin")));
        w.OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage&, QList<bool>& haken) {
            haken = {true};
            return true;
        };
        w.UploadVerzeichnis();

        QCOMPARE(Inhalt(server.pfad(QStringLiteral("a.bin"))), QByteArray(5000, 'a'));
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("A/a.bin"))), QByteArray(5000, 'a'));
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("A/unter/b.bin"))), QByteArray(7000, 'b'));
        for (const QString& ordner : {QString(), QStringLiteral("A"), QStringLiteral("A/unter")})
            QVERIFY2(QDir(server.pfad(ordner))
                         .entryList({QStringLiteral(".tarvik-*")}, QDir::Files | QDir::Hidden)
                         .isEmpty(),
                     qPrintable(ordner));
        const QStringList neu = Eintraege(w).mid(zeilen);
        QCOMPARE(neu.count(QStringLiteral(
                     "Prüfung nach dem Senden: Größe (SIZE) (bei Binärübertragung)")),
                 1);
        QCOMPARE(neu.count(QStringLiteral("Upload erfolgreich beendet")), 3);
        const QStringList befehle =
            QString::fromUtf8(Inhalt(mitProtokoll.protokoll)).split(QLatin1Char('\n'));
        QCOMPARE(befehle.filter(QRegularExpression(QStringLiteral("^STOR \\.tarvik-"))).size(),
                 sicher ? 3 : 0);
        // A server that answers the check before the transfer's end (pyftpdlib may) is asked
        // once more, and on that connection only after the transfer from then on.
        const qsizetype groessen =
            befehle.filter(QRegularExpression(QStringLiteral("^SIZE "))).size();
        QVERIFY2(groessen == 3 || groessen == 4, qPrintable(QString::number(groessen)));
    }

    // A refused upload names the server's reason before "Upload-Fehler"; the window goes on.
    void uploadFehlerNenntGrund() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString lokal = LokalerOrdner(QStringLiteral("verweigert"));
        Datei(lokal + QStringLiteral("a.txt"), "a");
        tarvik::TProjektEditorWerte p = TestProjekt(server, QStringLiteral("/"), lokal);
        p.Benutzer = QString::fromLatin1(FtpTestServer::kLeser); // may not store
        p.Kennwort = QString::fromLatin1(FtpTestServer::kLeserPasswort);
        ProjekteSchreiben({{QStringLiteral("Test"), p}}, server.port());
        Verbunden v(server, lokal, false, [](TF_FTP&) {});
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        w.Abgebrochen = false;
        const int zeilen = w.ListBoxStatus->count();
        QVERIFY(!w.EineDateiUploaden(lokal + QStringLiteral("a.txt"), QStringLiteral("a.txt")));
        const QStringList neu = Eintraege(w).mid(zeilen);
        const qsizetype fehler = neu.indexOf(QStringLiteral("Upload-Fehler"));
        QVERIFY2(fehler > 0, qPrintable(neu.join(u'\n')));
        QVERIFY2(neu[fehler - 1].startsWith(QStringLiteral("550")) ||
                     neu[fehler - 2].startsWith(QStringLiteral("550")),
                 qPrintable(neu.join(u'\n')));
        QVERIFY(QDir(server.wurzel()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // A refused STOR made no file, so there is no temporary file to speak of.
        QVERIFY2(neu.filter(QStringLiteral("Temporäre Datei")).isEmpty(),
                 qPrintable(neu.join(u'\n')));
    }

    // What a drop transfers is the selection of the other list; the dragged items play no
    // part (here they are rows of the list dropped on, or nothing the window knows).
    // However often the engine reports, the bar and its text are painted at most about 20
    // times a second; a loaded machine only paints less.
    void fortschrittHoechstensZwanzigMalProSekunde() {
        TF_FTP w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.TransferGroesse = qint64(1) << 40; // 1 TiB, shown on the scaled bar
        w.TransferVortrag = 0;
        w.TransferStart = QDateTime::currentDateTime();
        w.IdFTP2WorkBegin(w.TransferGroesse);
        BildZaehler zaehler(w.Panel1);
        QElapsedTimer uhr;
        uhr.start();
        qint64 anzahl = 0;
        int meldungen = 0;
        while (uhr.elapsed() < 500) {
            anzahl += 4096;
            w.IdFTP2Work(anzahl);
            ++meldungen;
            QCoreApplication::processEvents();
        }
        const qint64 ms = uhr.elapsed();
        QVERIFY(meldungen > 100);
        QVERIFY(zaehler.bilder >= 1);
        QVERIFY2(zaehler.bilder <= ms * 20 / 1000 + 2,
                 qPrintable(QStringLiteral("%1 Bilder in %2 ms").arg(zaehler.bilder).arg(ms)));
        // The end of the unit always shows the last state.
        w.IdFTP2WorkEnd();
        QCOMPARE(zaehler.texte.last().section(QLatin1Char('%'), 0, 0),
                 QString::number(int(100.0 - double(w.TransferGroesse - anzahl) /
                                                 (double(w.TransferGroesse) / 100.0))));
    }

    // Only a drag that starts in the window's other list transfers its selection; a drop from
    // anywhere else (another program's text or files, the same list, another window) is refused.
    void ablegenUebertraegtWasGewaehltIst_data() {
        QTest::addColumn<bool>("aufServer");
        QTest::addColumn<QString>("quelle");
        QTest::addColumn<bool>("uebertragen");
        QTest::newRow("lokale Liste auf die Serverliste") << true << "lokal" << true;
        QTest::newRow("fremder Text auf die Serverliste") << true << "text" << false;
        QTest::newRow("fremde Dateien auf die Serverliste") << true << "dateien" << false;
        QTest::newRow("Serverliste auf sich selbst") << true << "server" << false;
        QTest::newRow("Serverzeilen auf die lokale Liste") << false << "server" << true;
        QTest::newRow("Serverzeilen eines anderen Fensters") << false << "anderes" << false;
        QTest::newRow("lokale Liste auf sich selbst") << false << "lokal" << false;
    }
    void ablegenUebertraegtWasGewaehltIst() {
        QFETCH(bool, aufServer);
        QFETCH(QString, quelle);
        QFETCH(bool, uebertragen);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("auf_server.txt")), "s");
        Datei(server.pfad(QStringLiteral("nicht_gewaehlt.txt")), "n");
        const QString lokal = LokalerOrdner(QStringLiteral("ablegen"));
        Datei(lokal + QStringLiteral("gewaehlt.txt"), "g");
        Datei(lokal + QStringLiteral("liegt_nur.txt"), "l");
        Verbunden v(server, lokal);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        QVERIFY(LokalWaehlen(w, {QStringLiteral("gewaehlt.txt")}));
        ServerWaehlen(w, {QStringLiteral("auf_server.txt")});
        MeldungsAttrappe meldungen(tarvik::Antwort::Ja);

        // The data as each list gives it to a drag of its selected rows.
        const auto ziehen = [](QAbstractItemView* liste) {
            return std::unique_ptr<QMimeData>(
                liste->model()->mimeData(liste->selectionModel()->selectedIndexes()));
        };
        std::unique_ptr<QMimeData> daten;
        if (quelle == QLatin1String("lokal")) {
            daten = ziehen(w.ShellListViewLokalDateien);
            QVERIFY(daten->hasUrls()); // other programs still get the files
        } else if (quelle == QLatin1String("server")) {
            daten = ziehen(w.ListViewServerDateien);
        } else if (quelle == QLatin1String("anderes")) {
            TF_FTP anderes;
            daten = ziehen(anderes.ListViewServerDateien);
        } else {
            daten = std::make_unique<QMimeData>();
            if (quelle == QLatin1String("text"))
                daten->setText(QStringLiteral("irgendein Text"));
            else
                daten->setUrls({QUrl::fromLocalFile(lokal + QStringLiteral("liegt_nur.txt"))});
        }
        QVERIFY(daten);

        QWidget* ziel = aufServer ? w.ListViewServerDateien->viewport()
                                  : w.ShellListViewLokalDateien->viewport();
        const QPointF punkt(10, 10);
        QDragEnterEvent hinein(punkt.toPoint(), Qt::CopyAction, daten.get(), Qt::LeftButton,
                               Qt::NoModifier);
        QApplication::sendEvent(ziel, &hinein);
        QCOMPARE(hinein.isAccepted(), uebertragen);
        QDragMoveEvent ueber(punkt.toPoint(), Qt::CopyAction, daten.get(), Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(ziel, &ueber);
        QCOMPARE(ueber.isAccepted(), uebertragen);
        QDropEvent ablage(punkt, Qt::CopyAction, daten.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ziel, &ablage);
        QCOMPARE(ablage.isAccepted(), uebertragen);

        // Only what is selected in the source list may travel, and only on a valid drop.
        if (aufServer) {
            if (uebertragen)
                QTRY_COMPARE(Inhalt(server.pfad(QStringLiteral("gewaehlt.txt"))), QByteArray("g"));
            QTest::qWait(200);
            QCOMPARE(QFile::exists(server.pfad(QStringLiteral("gewaehlt.txt"))), uebertragen);
            QVERIFY(!QFile::exists(server.pfad(QStringLiteral("liegt_nur.txt"))));
            QVERIFY(meldungen.anfragen.isEmpty());
        } else {
            if (uebertragen) {
                QTRY_COMPARE(Inhalt(lokal + QStringLiteral("auf_server.txt")), QByteArray("s"));
                QCOMPARE(meldungen.texte(),
                         QStringList{QStringLiteral("Bestehende Dateien überschreiben")});
            } else {
                QTest::qWait(200);
                QVERIFY(!QFile::exists(lokal + QStringLiteral("auf_server.txt")));
                QVERIFY(meldungen.anfragen.isEmpty());
            }
            QVERIFY(!QFile::exists(lokal + QStringLiteral("nicht_gewaehlt.txt")));
        }
    }

    // The exclusions come from the project chosen in the window's project box; what the main
    // window had loaded (here the first project, and the shared record) does not count.
    // A line that breaks during an upload is made anew by the transfer itself: the window
    // stays connected with its server side, and the next file goes out over the new line.
    void leitungBrichtWaehrendDesUploads() {
        FtpTestServer::Optionen o;
        o.stoerungen = QStringList{QStringLiteral("--abbruch-nach=1048576")};
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString lokal = LokalerOrdner(QStringLiteral("gekappt"));
        QByteArray gross(3 * 1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < gross.size(); ++i)
            gross[i] = char((i * 31) % 253);
        Datei(lokal + QStringLiteral("gross.bin"), gross);
        Datei(lokal + QStringLiteral("klein.txt"), "klein");
        Verbunden v(server, lokal);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        QVERIFY(LokalWaehlen(w, {QStringLiteral("gross.bin"), QStringLiteral("klein.txt")}));
        w.DateienSendenClick();
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("gross.bin"))), gross);
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("klein.txt"))), QByteArray("klein"));
        QVERIFY2(Eintraege(w).join(u'\n').contains(QStringLiteral("neuer Versuch 1 von 5")),
                 qPrintable(Eintraege(w).join(u'\n')));
        QVERIFY(w.Verbunden);
        QCOMPARE(w.ServerDateien->rowCount(), 2);
    }

    void ordnerUploadMitAusschluss_data() {
        QTest::addColumn<QString>("nichtSenden");
        QTest::addColumn<bool>("nurAuto");
        QTest::addColumn<bool>("allesGesendet");
        QTest::newRow("Ausschluss gilt") << "thumb" << false << false;
        QTest::newRow("nur für Autoprojekte") << "thumb" << true << true;
        QTest::newRow("kein Ausschluss") << "" << false << true;
    }
    void ordnerUploadMitAusschluss() {
        QFETCH(QString, nichtSenden);
        QFETCH(bool, nurAuto);
        QFETCH(bool, allesGesendet);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString basis = LokalerOrdner(QStringLiteral("hoch"));
        const QString seite = basis + QStringLiteral("seite/");
        Datei(seite + QStringLiteral("a.html"), "a");
        Datei(seite + QStringLiteral("thumb1.jpg"), "t");
        Datei(seite + QStringLiteral("b.html"), "b");
        Datei(seite + QStringLiteral("thumbs/klein.jpg"), "k");

        // The main window's project excludes the opposite of the window's choice.
        tarvik::TProjektEditorWerte haupt = TestProjekt(server, QStringLiteral("/"), seite);
        haupt.NichtSenden = allesGesendet ? QStringLiteral("thumb") : QString();
        tarvik::TProjektEditorWerte fenster = TestProjekt(server, QStringLiteral("/"), seite);
        fenster.NichtSenden = nichtSenden;
        fenster.NichtSendenCheck = nurAuto;
        ProjekteSchreiben({{QStringLiteral("Haupt"), haupt}, {QStringLiteral("Fenster"), fenster}},
                          server.port());
        tarvik::ProjektDaten().NichtSenden = haupt.NichtSenden;
        tarvik::ProjektDaten().NichtSendenNurAuto = false;
        Verbunden v(server, seite, false, [](TF_FTP& f) {
            QCOMPARE(f.CBProjekte->count(), 2);
            f.CBProjekte->setCurrentIndex(1);
            f.CBProjekteChange();
        });
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        QCOMPARE(w.CBProjekte->currentText(), QStringLiteral("Fenster"));
        QString frageText;
        w.OrdnerFrageBeantworter = [&](const TF_FTP::OrdnerFrage& f, QList<bool>& haken) {
            frageText = f.titel + QLatin1Char('|') + f.text + QLatin1Char('|') + f.haken.join(',');
            haken = {true};
            return true;
        };
        w.UploadVerzeichnis();
        QCOMPARE(frageText, QStringLiteral("Verzeichnis-Upload|Upload: ") + seite +
                                QStringLiteral("\r\nnach: /\r\n|Inklusive Unterverzeichnisse"));
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("seite/a.html"))), QByteArray("a"));
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("seite/b.html"))), QByteArray("b"));
        QCOMPARE(QFile::exists(server.pfad(QStringLiteral("seite/thumb1.jpg"))), allesGesendet);
        QCOMPARE(QFile::exists(server.pfad(QStringLiteral("seite/thumbs/klein.jpg"))),
                 allesGesendet);
        QCOMPARE(QFileInfo(server.pfad(QStringLiteral("seite/thumbs"))).isDir(), allesGesendet);
        // The tree is rebuilt and opens the target.
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/seite"));
        QCOMPARE(w.VSTModell->daten(w.AktKnoten)->Pfad, QStringLiteral("/seite"));
        QCOMPARE(w.PanelText(1), QStringLiteral("Ende der Datenübertragung"));
    }

    // A folder upload sends what lies in the chosen folder: links that lead out of it are
    // passed over with a line each, links inside it travel as what they point to, and an
    // exclusion entry that only a folder above the chosen one matches excludes nothing.
    void ordnerUploadBleibtImGewaehltenOrdner() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString basis = LokalerOrdner(QStringLiteral("thumbnails"));
        const QString seite = basis + QStringLiteral("seite/");
        Datei(seite + QStringLiteral("a.html"), "a");
        Datei(seite + QStringLiteral("thumbs/klein.jpg"), "k");
        Datei(basis + QStringLiteral("geheim.txt"), "g");
        QVERIFY(QFile::link(QStringLiteral("/"), seite + QStringLiteral("wurzel")));
        QVERIFY(QFile::link(basis + QStringLiteral("geheim.txt"), seite + QStringLiteral("g.txt")));
        QVERIFY(QFile::link(seite + QStringLiteral("a.html"), seite + QStringLiteral("b.html")));

        tarvik::TProjektEditorWerte projekt = TestProjekt(server, QStringLiteral("/"), seite);
        projekt.NichtSenden = QStringLiteral("thumb");
        ProjekteSchreiben({{QStringLiteral("Fenster"), projekt}}, server.port());
        Verbunden v(server, seite, false, [](TF_FTP& f) { f.CBProjekteChange(); });
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        w.OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage&, QList<bool>& haken) {
            haken = {true};
            return true;
        };
        w.UploadVerzeichnis();
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("seite/a.html"))), QByteArray("a"));
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("seite/b.html"))), QByteArray("a"));
        QVERIFY(!QFile::exists(server.pfad(QStringLiteral("seite/thumbs/klein.jpg"))));
        QVERIFY(!QFile::exists(server.pfad(QStringLiteral("seite/g.txt"))));
        QVERIFY(!QFile::exists(server.pfad(QStringLiteral("seite/wurzel"))));
        const QStringList texte = Eintraege(w);
        for (const QString& name : {QStringLiteral("wurzel"), QStringLiteral("g.txt")})
            QCOMPARE(texte
                         .filter(QStringLiteral("Symbolischer Link ") + seite + name +
                                 QStringLiteral(" übergangen: sein Ziel liegt außerhalb von ") +
                                 seite)
                         .size(),
                     1);
    }

    // A subfolder that can't be read is an error in red, not silence (root reads everything).
    void ordnerUploadUnlesbarerOrdner() {
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString seite = LokalerOrdner(QStringLiteral("unlesbar")) + QStringLiteral("seite/");
        Datei(seite + QStringLiteral("a.html"), "a");
        Datei(seite + QStringLiteral("zu/b.html"), "b");
        QFile::setPermissions(seite + QStringLiteral("zu"), QFileDevice::WriteOwner);
        const auto zurueck = qScopeGuard([&] {
            QFile::setPermissions(seite + QStringLiteral("zu"), QFileDevice::ReadOwner |
                                                                    QFileDevice::WriteOwner |
                                                                    QFileDevice::ExeOwner);
        });
        Verbunden v(server, seite);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        w.OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage&, QList<bool>& haken) {
            haken = {true};
            return true;
        };
        w.UploadVerzeichnis();
        QCOMPARE(Inhalt(server.pfad(QStringLiteral("seite/a.html"))), QByteArray("a"));
        const QString zeile = QStringLiteral("Upload-Fehler: lokales Verzeichnis ") + seite +
                              QStringLiteral("zu/ kann nicht gelesen werden");
        QVERIFY2(Eintraege(w).contains(zeile), qPrintable(Eintraege(w).join('\n')));
        for (int i = 0; i < w.ListBoxStatus->count(); ++i)
            if (w.ListBoxStatus->item(i)->text().endsWith(zeile))
                QCOMPARE(w.ListBoxStatus->item(i)->foreground().color(), TF_FTP::Rot());
    }

    void ordnerUploadBreiteZuerst_data() {
        QTest::addColumn<bool>("unterordner");
        QTest::newRow("mit Unterverzeichnissen") << true;
        QTest::newRow("ohne") << false;
    }
    void ordnerUploadBreiteZuerst() {
        QFETCH(bool, unterordner);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString basis = LokalerOrdner(QStringLiteral("breit"));
        const QString A = basis + QStringLiteral("A/");
        for (const char* o : {"", "A1/", "A2/", "A1/A11/"})
            Datei(A + QString::fromLatin1(o) + QStringLiteral("f.txt"), o);
        // A link back up the tree must not make the walk endless.
        QVERIFY(QFile::link(A, A + QStringLiteral("A2/zurueck")));
        Verbunden v(server, A);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        // One connection: the order of one session is what is checked here.
        tarvik::ProjektDaten().Verbindungen = 1;
        w.OrdnerFrageBeantworter = [&](const TF_FTP::OrdnerFrage&, QList<bool>& haken) {
            haken = {unterordner};
            return true;
        };
        const int zeilen = w.ListBoxStatus->count();
        w.UploadVerzeichnis();
        QStringList ziele;
        for (const QString& e : Eintraege(w).mid(zeilen))
            if (e.startsWith(QStringLiteral("Upload:  f.txt   ===>   ")))
                ziele << e.section(QStringLiteral("===>   "), 1);
        if (unterordner)
            QCOMPARE(ziele, (QStringList{"/A", "/A/A1", "/A/A2", "/A/A1/A11"}));
        else
            QCOMPARE(ziele, QStringList{"/A"});
        QCOMPARE(QFile::exists(server.pfad(QStringLiteral("A/A1/A11/f.txt"))), unterordner);
        QVERIFY(!QFileInfo(server.pfad(QStringLiteral("A/A2/zurueck/A2"))).exists());
    }

    // "Abbrechen" during a folder upload: the running file ends with "Upload-Fehler", no
    // further file is sent and the queued subfolders are left without work.
    void ordnerUploadAbbruch() {
        FtpTestServer::Optionen o;
        o.drossel = 256 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString A = LokalerOrdner(QStringLiteral("abbruch_ordner")) + QStringLiteral("A/");
        Datei(A + QStringLiteral("0unter/c.txt"), "c");
        Datei(A + QStringLiteral("a_gross.bin"), QByteArray(16 * 1024 * 1024, 'x'));
        Datei(A + QStringLiteral("b.txt"), "b");
        Verbunden v(server, A, true);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        // One connection: the order of one session is what is checked here.
        tarvik::ProjektDaten().Verbindungen = 1;
        w.OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage&, QList<bool>& haken) {
            haken = {true};
            return true;
        };
        bool gedrueckt = false;
        QTimer knopf;
        knopf.setInterval(20);
        connect(&knopf, &QTimer::timeout, &w, [&] {
            if (!gedrueckt && w.btAbbruch->isVisible() && w.TransferPosition > 0) {
                gedrueckt = true;
                QTest::mouseClick(w.btAbbruch, Qt::LeftButton);
            }
        });
        knopf.start();
        w.UploadVerzeichnis();
        knopf.stop();
        QVERIFY2(gedrueckt, qPrintable(Eintraege(w).join('\n')));
        QVERIFY(Eintraege(w).contains(QStringLiteral("Upload-Fehler")));
        QVERIFY(!QFile::exists(server.pfad(QStringLiteral("A/b.txt"))));
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("A/0unter"))));
        QVERIFY(w.btAbbruch->isHidden());
        QCOMPARE(w.PanelText(1), QStringLiteral("Ende der Datenübertragung"));
    }

    // "Abbrechen" during a folder download: the running file ends with "Download-Fehler" and
    // leaves no half file, the files after it and the queued subfolders are not fetched, and
    // the window is free again.
    void ordnerDownloadAbbruch() {
        FtpTestServer::Optionen o;
        o.drossel = 256 * 1024;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("daten/a_gross.bin")), QByteArray(16 * 1024 * 1024, 'x'));
        Datei(server.pfad(QStringLiteral("daten/b.txt")), "b");
        Datei(server.pfad(QStringLiteral("daten/unter/c.txt")), "c");
        const QString lokal = LokalerOrdner(QStringLiteral("runter_abbruch"));
        Verbunden v(server, lokal, true);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        // One connection: the order of one session is what is checked here.
        tarvik::ProjektDaten().Verbindungen = 1;
        const QModelIndex daten = Kind(w, w.VSTModell->ersterKnoten(), QStringLiteral("daten"));
        QVERIFY(daten.isValid());
        w.AktKnoten = daten;
        w.OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage&, QList<bool>& haken) {
            haken = {true, true};
            return true;
        };
        bool gedrueckt = false;
        QTimer knopf;
        knopf.setInterval(20);
        connect(&knopf, &QTimer::timeout, &w, [&] {
            if (!gedrueckt && w.btAbbruch->isVisible() && w.TransferPosition > 0) {
                gedrueckt = true;
                QTest::mouseClick(w.btAbbruch, Qt::LeftButton);
            }
        });
        knopf.start();
        w.DownloadVerzeichnis();
        knopf.stop();
        QVERIFY2(gedrueckt, qPrintable(Eintraege(w).join('\n')));
        QVERIFY(Eintraege(w).contains(QStringLiteral("Download-Fehler")));
        QCOMPARE(QDir(lokal + QStringLiteral("daten"))
                     .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(w.btAbbruch->isHidden());
        QVERIFY(!w.Beschaeftigt);
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/"));
    }

    void ordnerDownloadLegtAn() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Datei(server.pfad(QStringLiteral("daten/eins.txt")), "1");
        Datei(server.pfad(QStringLiteral("daten/unter/zwei.txt")), "2");
        Datei(server.pfad(QStringLiteral("daten/unter/tief/drei.txt")), "3");
        const QString lokal = LokalerOrdner(QStringLiteral("runter"));
        Datei(lokal + QStringLiteral("daten/eins.txt"), "alt");
        Verbunden v(server, lokal);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        const QModelIndex daten = Kind(w, w.VSTModell->ersterKnoten(), QStringLiteral("daten"));
        QVERIFY(daten.isValid());
        w.AktKnoten = daten;
        QString frageText;
        w.OrdnerFrageBeantworter = [&](const TF_FTP::OrdnerFrage& f, QList<bool>& haken) {
            frageText = f.text + QLatin1Char('|') + f.haken.join(',');
            haken = {true, false}; // with subfolders, no overwriting
            return true;
        };
        const int zeilen = w.ListBoxStatus->count();
        w.DownloadVerzeichnis();
        QCOMPARE(frageText, QStringLiteral("Download des Verzeichnisses: /daten/\r\nnach: ") +
                                lokal +
                                QStringLiteral("\r\n|Inklusive Unterverzeichnisse,Bestehende "
                                               "Dateien überschreiben"));
        QCOMPARE(Inhalt(lokal + QStringLiteral("daten/eins.txt")), QByteArray("alt"));
        QVERIFY(Eintraege(w).mid(zeilen).contains(QStringLiteral("Download-Fehler")));
        QCOMPARE(Inhalt(lokal + QStringLiteral("daten/unter/zwei.txt")), QByteArray("2"));
        QCOMPARE(Inhalt(lokal + QStringLiteral("daten/unter/tief/drei.txt")), QByteArray("3"));
        // Back in the folder it came from, the local tree at the downloaded folder.
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/"));
        QCOMPARE(w.LokalesVerzeichnis(), lokal + QStringLiteral("daten/"));
        QVERIFY(!w.Beschaeftigt);
    }

    // Names from a server listing never leave the local folder: "..", a "/" in a file or
    // folder name are not fetched and give "Download-Fehler"; the other files still come.
    void fremdeNamenBleibenImOrdner() {
        FtpFakeServer fake;
        fake.anmeldung()
            .antworte("CWD /d", "250 Ok.")
            .antworte("PWD", "257 \"/d\"")
            .passiv()
            .antworte("LIST", "150 Liste folgt.")
            .daten("-rw-r--r-- 1 a b 5 Jan  1  2020 ..\r\n"
                   "-rw-r--r-- 1 a b 5 Jan  1  2020 ../boese.txt\r\n"
                   "drwxr-xr-x 1 a b 0 Jan  1  2020 ../oben\r\n"
                   "-rw-r--r-- 1 a b 3 Jan  1  2020 gut.txt\r\n")
            .sende("226 Fertig.\r\n")
            .passiv()
            .antworte("RETR /d/gut.txt", "150 Datei folgt.")
            .daten("gut")
            .sende("226 Fertig.\r\n");
        const QString basis = LokalerOrdner(QStringLiteral("fremd"));
        const QString lokal = basis + QStringLiteral("ziel/");
        TF_FTP w;
        fake.anmeldedatenSetzen(*w.IdFTP2);
        w.IdFTP2->setUsername(QStringLiteral("benutzer"));
        w.IdFTP2->setPassword(QStringLiteral("Geheimwort"));
        w.IdFTP2->setTimeout(10000);
        w.IdFTP2->Verbinden();
        w.Verbunden = true;
        TF_FTP::AktVerzeichnis = QStringLiteral("/");
        w.Abgebrochen = false;
        const int zeilen = w.ListBoxStatus->count();
        QVERIFY(w.DLDateien(lokal, true, true, QStringLiteral("/d")));
        QCOMPARE(Inhalt(lokal + QStringLiteral("gut.txt")), QByteArray("gut"));
        QCOMPARE(QDir(basis).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("ziel")});
        QCOMPARE(QDir(lokal).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("gut.txt")});
        QCOMPARE(fake.befehle().filter(QStringLiteral("RETR")),
                 QStringList{QStringLiteral("RETR /d/gut.txt")});
        const QStringList neu = Eintraege(w).mid(zeilen);
        QCOMPARE(neu.count(QStringLiteral("Download-Fehler")), 3);
        QCOMPARE(neu.count(QStringLiteral("Download erfolgreich")), 1);
    }

    void zielOrdnerAnlegen() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        QDir().mkpath(server.pfad(QStringLiteral("a")));
        Verbunden v(server);
        TF_FTP& w = v.w;
        QVERIFY(w.Verbunden);
        QVERIFY(w.AufServerZielVerzWechseln(QStringLiteral("/a/b/"), true));
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/a/b"));
        QVERIFY(QFileInfo(server.pfad(QStringLiteral("a/b"))).isDir());
        // Several missing levels are made one by one.
        QVERIFY(w.AufServerZielVerzWechseln(QStringLiteral("/x/y/z"), true));
        QVERIFY(QFileInfo(server.pfad(QStringLiteral("x/y/z"))).isDir());
        // Without create the levels above are not made; the folder itself is still tried.
        QVERIFY(!w.AufServerZielVerzWechseln(QStringLiteral("/neu/gibts/nicht"), false));
        QVERIFY(!QFileInfo(server.pfad(QStringLiteral("neu"))).exists());
        QVERIFY(w.AufServerZielVerzWechseln(QStringLiteral("/einzeln"), false));
        QCOMPARE(TF_FTP::AktVerzeichnis, QStringLiteral("/einzeln"));
        // A level that can be neither entered nor made (a file of that name) stops the walk
        // with a message.
        Datei(server.pfad(QStringLiteral("datei")), "d");
        MeldungsAttrappe meldungen(tarvik::Antwort::Ok);
        QVERIFY(!w.AufServerZielVerzWechseln(QStringLiteral("/datei/unter"), true));
        QCOMPARE(meldungen.texte(),
                 QStringList{QStringLiteral("Fehler beim Erstellen von /datei/")});
    }
};

TARVIK_TEST_MAIN(TestFtpTransfer)
#include "tst_ftptransfer.moc"
