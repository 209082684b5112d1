#include "support/testumgebung.h"

#include "net/ftpliste.h"
#include "net/ftpzeilenenden.h"

#include <QElapsedTimer>

#include <atomic>

using tarvik::FtpListenEintrag;

class TestFtpListe : public QObject {
    Q_OBJECT
private:
    // A fixed "now" for the six-month rule: 15 March 2024, noon.
    const QDateTime jetzt{QDate(2024, 3, 15), QTime(12, 0), Qt::LocalTime};

private slots:
    void unixZeilen_data() {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("groesse");
        QTest::addColumn<QDateTime>("zeit");
        QTest::addColumn<bool>("ordner");
        QTest::addColumn<QString>("rechte");
        QTest::addColumn<QString>("linkZiel");
        const auto t = [](int j, int m, int d, int h = 0, int mi = 0) {
            return QDateTime(QDate(j, m, d), QTime(h, mi), Qt::LocalTime);
        };
        QTest::newRow("pyftpdlib Datei")
            << "-rw-r--r--   1 root     root            3 Mar 14 04:28 a.txt"
            << "a.txt" << qint64(3) << t(2024, 3, 14, 4, 28) << false << "-rw-r--r--"
            << "";
        QTest::newRow("Jahr") << "-rw-r--r--   1 root     root            0 Mar 04  2019 old.bin"
                              << "old.bin" << qint64(0) << t(2019, 3, 4) << false << "-rw-r--r--"
                              << "";
        QTest::newRow("Ordner") << "drwxr-xr-x   2 ftp      ftp          4096 Jan  5 09:07 Bilder"
                                << "Bilder" << qint64(4096) << t(2024, 1, 5, 9, 7) << true
                                << "drwxr-xr-x"
                                << "";
        QTest::newRow("Vorjahr nach Sechsmonatsregel")
            << "-rw-r--r-- 1 u g 10 Dec 24 18:30 weihnachten.txt"
            << "weihnachten.txt" << qint64(10) << t(2023, 12, 24, 18, 30) << false << "-rw-r--r--"
            << "";
        QTest::newRow("Symlink") << "lrwxrwxrwx   1 root root 5 Mar 10 04:28 link -> a.txt"
                                 << "link" << qint64(5) << t(2024, 3, 10, 4, 28) << false
                                 << "lrwxrwxrwx"
                                 << "a.txt";
        QTest::newRow("Leerzeichen im Namen")
            << "-rw-r--r--   1 user group 1234 Feb 29 23:59 Mein Bericht  final.doc"
            << "Mein Bericht  final.doc" << qint64(1234) << t(2024, 2, 29, 23, 59) << false
            << "-rw-r--r--"
            << "";
        QTest::newRow("führendes Leerzeichen")
            << "-rw-r--r--   1 root     root            2 Mar 15 04:28  leading blank"
            << " leading blank" << qint64(2) << t(2024, 3, 15, 4, 28) << false << "-rw-r--r--"
            << "";
        QTest::newRow("numerische Besitzer")
            << "-rw-rw-r--    1 1000     1000      5120 Nov  3  2021 x.zip"
            << "x.zip" << qint64(5120) << t(2021, 11, 3) << false << "-rw-rw-r--"
            << "";
        QTest::newRow("ohne Gruppe")
            << "-rw-r--r--   1 webmaster     987654 Mar  1 07:00 index.html"
            << "index.html" << qint64(987654) << t(2024, 3, 1, 7, 0) << false << "-rw-r--r--"
            << "";
        QTest::newRow("5 GiB, ACL-Marke")
            << "-rw-r--r--+  1 a b 5368709120 Mar  2 10:00 gross.iso"
            << "gross.iso" << qint64(5368709120) << t(2024, 3, 2, 10, 0) << false << "-rw-r--r--"
            << "";
        QTest::newRow("Sticky-Ordner")
            << "drwxrwxrwt 10 root root 4096 Oct 31  2022 tmp"
            << "tmp" << qint64(4096) << t(2022, 10, 31) << true << "drwxrwxrwt"
            << "";
        QTest::newRow("Besitzer wie ein Monat")
            << "drwxr-xr-x    2 jan      20           4096 Mar  4 12:00 Bilder"
            << "Bilder" << qint64(4096) << t(2024, 3, 4, 12, 0) << true << "drwxr-xr-x"
            << "";
        QTest::newRow("Besitzer wie ein Monat, ohne Gruppe")
            << "-rw-r--r-- 1 dec 2021 Mar  4  2020 x 1 Jan 2 2000.txt"
            << "x 1 Jan 2 2000.txt" << qint64(2021) << t(2020, 3, 4) << false << "-rw-r--r--"
            << "";
        QTest::newRow("Datum im Namen")
            << "-rw-r--r-- 1 a b 7 Mar  1 10:00 Bericht 5 Jan 3 2020"
            << "Bericht 5 Jan 3 2020" << qint64(7) << t(2024, 3, 1, 10, 0) << false << "-rw-r--r--"
            << "";
        QTest::newRow("ohne Linkzahl und Gruppe")
            << "-rw-r--r-- ftp 12 Mar  1 10:00 k.txt"
            << "k.txt" << qint64(12) << t(2024, 3, 1, 10, 0) << false << "-rw-r--r--"
            << "";
        QTest::newRow("großes D") << "Drwxrwxrwx 1 a b 0 Mar  1 10:00 X"
                                  << "X" << qint64(0) << t(2024, 3, 1, 10, 0) << true
                                  << "Drwxrwxrwx"
                                  << "";
        QTest::newRow("Sekunden in der Uhrzeit")
            << "-rw-r--r-- 1 a b 1 Mar  1 10:05:59 s.txt"
            << "s.txt" << qint64(1) << t(2024, 3, 1, 10, 5) << false << "-rw-r--r--"
            << "";
        QTest::newRow("Umlaut") << QString::fromUtf8(
                                       "-rw-r--r-- 1 a b 7 Mar 15 11:00 Übersicht.txt")
                                << QString::fromUtf8("Übersicht.txt") << qint64(7)
                                << t(2024, 3, 15, 11, 0) << false << "-rw-r--r--"
                                << "";
    }
    void unixZeilen() {
        QFETCH(QString, zeile);
        const auto e = tarvik::FtpListenZeileLesen(zeile, jetzt);
        QVERIFY(e.has_value());
        QTEST(e->name, "name");
        QTEST(e->groesse, "groesse");
        QTEST(e->zeit, "zeit");
        QTEST(e->ordner, "ordner");
        QTEST(e->rechte, "rechte");
        QTEST(e->linkZiel, "linkZiel");
    }

    void dosZeilen_data() {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("groesse");
        QTest::addColumn<QDateTime>("zeit");
        QTest::addColumn<bool>("ordner");
        QTest::newRow("IIS Ordner 12h")
            << "01-15-21  03:04PM       <DIR>          Neuer Ordner"
            << "Neuer Ordner" << qint64(0) << QDateTime(QDate(2021, 1, 15), QTime(15, 4)) << true;
        QTest::newRow("IIS Datei 12h AM")
            << "12-31-99  12:30AM             12345 alt.txt"
            << "alt.txt" << qint64(12345) << QDateTime(QDate(1999, 12, 31), QTime(0, 30)) << false;
        QTest::newRow("24h vierstelliges Jahr")
            << "03-15-2024  17:45           6000000000 film.mkv"
            << "film.mkv" << qint64(6000000000) << QDateTime(QDate(2024, 3, 15), QTime(17, 45))
            << false;
    }
    void dosZeilen() {
        QFETCH(QString, zeile);
        const auto e = tarvik::FtpListenZeileLesen(zeile, jetzt);
        QVERIFY(e.has_value());
        QTEST(e->name, "name");
        QTEST(e->groesse, "groesse");
        QTEST(e->zeit, "zeit");
        QTEST(e->ordner, "ordner");
        QVERIFY(e->rechte.isEmpty());
    }

    void unlesbareZeilen_data() {
        QTest::addColumn<QString>("zeile");
        QTest::newRow("total") << "total 48";
        QTest::newRow("leer") << "";
        QTest::newRow("Ordnerkopf") << "/pub/docs:";
        QTest::newRow("Gerätedatei") << "crw-rw-rw-   1 root root 1, 3 Jan  1 00:00";
        QTest::newRow("ohne Namen") << "-rw-r--r--   1 a b 12 Jan  1 00:00";
        QTest::newRow("Unsinn") << "-rw-r--r-- x y z Foo 99 99:99 name";
        QTest::newRow("13. Monat DOS") << "13-40-21  03:04PM       <DIR>          x";
        QTest::newRow("Text") << "Willkommen auf dem Server";
        QTest::newRow("Größe über 63 Bit")
            << "-rw-r--r-- 1 a b 99999999999999999999 Mar  1 10:00 x";
        QTest::newRow("Größe in anderen Ziffern")
            << QString::fromUtf8("-rw-r--r-- 1 a b １２３ Mar  1 10:00 x");
        QTest::newRow("Tag in anderen Ziffern")
            << QString::fromUtf8("-rw-r--r-- 1 a b 3 Mar ٣ 10:00 x");
        QTest::newRow("Uhrzeit 1x:30") << "-rw-r--r-- 1 a b 3 Mar  1 1x:30 x";
        QTest::newRow("Uhrzeit 10:3") << "-rw-r--r-- 1 a b 3 Mar  1 10:3 x";
        QTest::newRow("Uhrzeit 25:00") << "-rw-r--r-- 1 a b 3 Mar  1 25:00 x";
        QTest::newRow("Jahr mit Zeichen") << "-rw-r--r-- 1 a b 3 Mar  1 2O20 x";
        QTest::newRow("DOS Größe über 63 Bit") << "01-15-21  03:04PM  99999999999999999999 x";
        QTest::newRow("DOS Größe in anderen Ziffern")
            << QString::fromUtf8("01-15-21  03:04PM  １２ x");
        QTest::newRow("DOS Uhrzeit 1x:30") << "01-15-21  1x:30PM  12 x";
        QTest::newRow("DOS 13 Uhr PM") << "01-15-21  13:30PM  12 x";
        QTest::newRow("DOS ohne Namen") << "01-15-21  03:04PM  12 ";
        QTest::newRow("DOS Monat in anderen Ziffern")
            << QString::fromUtf8("０1-15-21  03:04PM  12 x");
    }
    void unlesbareZeilen() {
        QFETCH(QString, zeile);
        QVERIFY(!tarvik::FtpListenZeileLesen(zeile, jetzt).has_value());
    }

    void ganzeListe() {
        const QByteArray daten = "total 3\r\n"
                                 "drwxr-xr-x 2 a b 4096 Mar  1 10:00 .\r\n"
                                 "drwxr-xr-x 2 a b 4096 Mar  1 10:00 ..\r\n"
                                 "-rw-r--r-- 1 a b 3 Mar  1 10:00 a\r\n"
                                 "kaputt\r\n"
                                 "-rw-r--r-- 1 a b 4 Mar  1 10:00 \xe4rger\r\n" // Latin-1
                                 "-rw-r--r-- 1 a b 5 Mar  1 10:00 letzte";      // no line end
        const QList<FtpListenEintrag> l = tarvik::FtpListeLesen(daten, jetzt);
        QCOMPARE(l.size(), 5);
        // "." and ".." stay: whoever shows the listing decides about them.
        QCOMPARE(l[0].name, QStringLiteral("."));
        QVERIFY(l[0].ordner);
        QCOMPARE(l[1].name, QStringLiteral(".."));
        QCOMPARE(l[2].name, QStringLiteral("a"));
        QCOMPARE(l[3].name, QString::fromUtf8("ärger"));
        QCOMPARE(l[3].nameRoh, QByteArray("\xe4rger"));
        QCOMPARE(l[2].nameRoh, QByteArray("a"));
        QCOMPARE(l[4].name, QStringLiteral("letzte"));
        QCOMPARE(l[4].groesse, 5);
    }

    // Hostile lines cost time in proportion to their length, and overlong lines are skipped.
    void feindlicheZeilen_data() {
        QTest::addColumn<QByteArray>("zeile");
        QTest::newRow("DOS-Anfang, Leerzeichen, kein Name")
            << QByteArray("01-01-01 01:01") + QByteArray(200000, ' ');
        QTest::newRow("DOS-Anfang, Ziffern und Leerzeichen")
            << QByteArray("01-01-01 01:01") + QByteArray(100000, ' ') + QByteArray(100000, '1');
        QTest::newRow("Unix-Anfang, Monate")
            << QByteArray("-rw-r--r-- ") + QByteArray("1 jan 1 ").repeated(25000);
        QTest::newRow("1 MB Leerzeichen")
            << QByteArray("01-01-01 01:01") + QByteArray(1 << 20, ' ');
    }
    void feindlicheZeilen() {
        QFETCH(QByteArray, zeile);
        QElapsedTimer uhr;
        uhr.start();
        // One line alone has no length limit: the parser itself must stay linear.
        QVERIFY(!tarvik::FtpListenZeileLesen(QString::fromLatin1(zeile), jetzt).has_value());
        // In a listing the overlong line is skipped; the lines around it count.
        const QByteArray liste = "-rw-r--r-- 1 a b 3 Mar  1 10:00 vorher\r\n" + zeile +
                                 "\r\n-rw-r--r-- 1 a b 3 Mar  1 10:00 nachher\r\n";
        const QList<FtpListenEintrag> l = tarvik::FtpListeLesen(liste, jetzt);
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[1].name, QStringLiteral("nachher"));
        // Generous for a loaded machine; the backtracking pattern took minutes.
        QVERIFY2(uhr.elapsed() < 10000, qPrintable(QString::number(uhr.elapsed())));
    }

    void ueberlangeZeileWirdUebersprungen() {
        const QByteArray lang =
            "-rw-r--r-- 1 a b 3 Mar  1 10:00 " + QByteArray(tarvik::kMaxListenZeile, 'x') + "\r\n";
        QVERIFY(tarvik::FtpListeLesen(lang, jetzt).isEmpty());
        const QByteArray knapp = "-rw-r--r-- 1 a b 3 Mar  1 10:00 " +
                                 QByteArray(tarvik::kMaxListenZeile - 40, 'x') + "\r\n";
        QCOMPARE(tarvik::FtpListeLesen(knapp, jetzt).size(), 1);
    }

    // An abort request reaches the parser of a long listing.
    void abbruchErreichtDenParser() {
        const QByteArray zeile = "-rw-r--r-- 1 a b 3 Mar  1 10:00 datei\r\n";
        const QByteArray liste = zeile.repeated(50000);
        std::atomic<bool> abbruch{false};
        QCOMPARE(tarvik::FtpListeLesen(liste, jetzt, &abbruch).size(), 50000);
        abbruch = true;
        QVERIFY(tarvik::FtpListeLesen(liste, jetzt, &abbruch).size() < 50000);
    }

    void zeilenenden_data() {
        QTest::addColumn<QByteArray>("lokal");
        QTest::addColumn<QByteArray>("netz");
        QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("schon CRLF") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("einzelnes CR") << QByteArray("a\rb\n") << QByteArray("a\rb\r\n");
        QTest::newRow("CR am Ende") << QByteArray("a\r") << QByteArray("a\r");
        QTest::newRow("leer") << QByteArray() << QByteArray();
    }
    void zeilenenden() {
        QFETCH(QByteArray, lokal);
        QFETCH(QByteArray, netz);
        // byte by byte, so every chunk boundary falls between CR and LF once
        tarvik::FtpNachCrLf hin;
        QByteArray gesendet, teil;
        for (char c : lokal) {
            hin.wandeln(&c, 1, teil);
            gesendet += teil;
        }
        tarvik::FtpNachLf zurueck;
        QByteArray empfangen;
        for (char c : netz) {
            zurueck.wandeln(&c, 1, teil);
            empfangen += teil;
        }
        zurueck.ende(teil);
        empfangen += teil;
        QCOMPARE(gesendet, netz);
        QByteArray erwartet = netz;
        erwartet.replace("\r\n", "\n");
        QCOMPARE(empfangen, erwartet);
    }
};

TARVIK_TEST_MAIN(TestFtpListe)
#include "tst_ftpliste.moc"
