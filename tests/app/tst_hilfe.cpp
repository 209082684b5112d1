// Help: "Hilfe" and F1 open the German handbook "Tarvik.html" with the desktop's browser, found
// beside the program or in its data folders; a missing handbook is said in a message.
#include "support/testumgebung.h"

#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "platform/datendateien.h"

#include <QAction>
#include <QDesktopServices>
#include <QUrl>

using tarvik::TF_Uploader;

namespace {

// Takes the desktop's part: records every local file it is asked to open.
class Browser : public QObject {
    Q_OBJECT
public:
    Browser() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "oeffnen"); }
    ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> geoeffnet;
public slots:
    void oeffnen(const QUrl& adresse) { geoeffnet << adresse; }
};

const QString Daten = tarvik::test::TestWurzel() + QStringLiteral("/daten");

} // namespace

class TestHilfe : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Only this run's own data folder is searched besides the test program's folder, so
        // an installed package on the machine plays no part.
        qputenv("XDG_DATA_HOME", QFile::encodeName(Daten));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(Daten + QStringLiteral("/leer")));
        QVERIFY(QDir().mkpath(Daten + QStringLiteral("/tarvik")));
    }

    void handbuchImBauordner() {
        // The build puts the handbook beside the program, where "build/tarvik" finds it.
        const QString datei = QFileInfo(QStringLiteral(TARVIK_EXECUTABLE)).absolutePath() +
                              QStringLiteral("/Tarvik.html");
        QFile f(datei);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(datei));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("<html lang=\"de\">")));
        for (const char* stichwort :
             {"Das erste Projekt, Schritt für Schritt", "-ohnefenster", "crontab", "Exit-Status",
              "Alle markieren", "FTP-Client-Fenster", "Verschlüsselung", "tarvik.ini", "tarvik.log",
              "Wenn die Verbindung nicht klappt"})
            QVERIFY2(text.contains(QString::fromUtf8(stichwort)), stichwort);
    }

    void hilfeOeffnetHandbuch_data() {
        QTest::addColumn<bool>("perTaste");
        QTest::newRow("Menü Hilfe") << false;
        QTest::newRow("Hilfe-Anfrage (F1)") << true;
    }
    void hilfeOeffnetHandbuch() {
        QFETCH(bool, perTaste);
        const QString handbuch = Daten + QStringLiteral("/tarvik/Tarvik.html");
        QFile f(handbuch);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html lang=\"de\"></html>");
        f.close();
        Browser browser;
        tarvik::test::MeldungsAttrappe meldungen;
        TF_Uploader w;
        if (perTaste)
            w.HelpHandler();
        else
            w.P1->trigger();
        QCOMPARE(browser.geoeffnet, QList<QUrl>{QUrl::fromLocalFile(handbuch)});
        QVERIFY(meldungen.anfragen.isEmpty());
    }

    void fehlendesHandbuchMeldetSich() {
        QFile::remove(Daten + QStringLiteral("/tarvik/Tarvik.html"));
        QCOMPARE(tarvik::DatenDateiFinden(QStringLiteral("Tarvik.html")), QString());
        Browser browser;
        tarvik::test::MeldungsAttrappe meldungen;
        TF_Uploader w;
        w.P1->trigger();
        QVERIFY(browser.geoeffnet.isEmpty());
        QCOMPARE(meldungen.anfragen.size(), 1);
        QVERIFY2(meldungen.anfragen.first().text.startsWith(
                     QStringLiteral("Die Hilfedatei Tarvik.html wurde nicht gefunden.\r")),
                 qPrintable(meldungen.anfragen.first().text));
        QVERIFY(meldungen.anfragen.first().text.contains(Daten + QStringLiteral("/tarvik/")));
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestHilfe)
#include "tst_hilfe.moc"
