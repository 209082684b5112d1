/*
 * Tests for reading FTP directory listings, from single lines up to whole downloads, and for the
 * line-end conversion of text transfers. Qt Test runs a slot once per row of the table that its
 * "_data" partner builds. Most cases give one line to the parser and compare the fields of the
 * entry, or expect no entry at all. The later cases go through the list functions, which add line
 * splitting, character decoding, limits and aborting, and through a reader fed in pieces. The
 * cases are independent of each other; the daylight saving test alone changes process-wide state,
 * the time zone, and puts it back when it returns.
 */
#include "support/testumgebung.h"

#include "net/ftp/ftpliste.h"
#include "net/ftp/ftpmlsd.h"
#include "net/ftplistenleser.h"
#include "net/ftpzeilenenden.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <atomic>
#include <ctime>

using tarvik::FtpListenEintrag;

// Qt Test finds the cases through the meta-object, so a new one has to be a private slot, and its
// data function must carry the same name plus "_data". The fixed date below is shared by nearly
// all cases, so moving it changes which year the rows without a year must expect.
class TestFtpListe : public QObject {
    Q_OBJECT
private:
    // A fixed "now" for the six-month rule: 15 March 2024, noon.
    const QDateTime jetzt{QDate(2024, 3, 15), QTime(12, 0), Qt::LocalTime};

private slots:
    // Lines in the form of "ls -l". The column names matter twice: QFETCH and QTEST look them up
    // by text at run time, so a renamed column breaks the test slot without any compile error.
    void unixZeilen_data() {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("groesse");
        QTest::addColumn<QDateTime>("zeit");
        QTest::addColumn<bool>("ordner");
        QTest::addColumn<QString>("rechte");
        QTest::addColumn<QString>("linkZiel");
        // Hour and minute default to midnight because a line that prints a year has no clock time,
        // and the parser reports 00:00 for it.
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
        // A date without a year gets one from the fixed now. 24 December 2024 would lie nine
        // months after 15 March 2024, so the entry has to be from 2023.
        QTest::newRow("Vorjahr nach Sechsmonatsregel")
            << "-rw-r--r-- 1 u g 10 Dec 24 18:30 weihnachten.txt"
            << "weihnachten.txt" << qint64(10) << t(2023, 12, 24, 18, 30) << false << "-rw-r--r--"
            << "";
        // The name ends before the arrow and the rest becomes the target. The line does not tell
        // whether the target is a folder, so the folder flag stays false.
        QTest::newRow("Symlink") << "lrwxrwxrwx   1 root root 5 Mar 10 04:28 link -> a.txt"
                                 << "link" << qint64(5) << t(2024, 3, 10, 4, 28) << false
                                 << "lrwxrwxrwx"
                                 << "a.txt";
        // Both blanks inside the name must survive, so the line can't simply be split at white
        // space and joined again. 29 February without a year is a real date here because 2024 is a
        // leap year.
        QTest::newRow("Leerzeichen im Namen")
            << "-rw-r--r--   1 user group 1234 Feb 29 23:59 Mein Bericht  final.doc"
            << "Mein Bericht  final.doc" << qint64(1234) << t(2024, 2, 29, 23, 59) << false
            << "-rw-r--r--"
            << "";
        // One blank separates the time from the name; a second one already belongs to the name.
        // Trimming the rest of the line would give a name the server does not know.
        QTest::newRow("führendes Leerzeichen")
            << "-rw-r--r--   1 root     root            2 Mar 15 04:28  leading blank"
            << " leading blank" << qint64(2) << t(2024, 3, 15, 4, 28) << false << "-rw-r--r--"
            << "";
        QTest::newRow("numerische Besitzer")
            << "-rw-rw-r--    1 1000     1000      5120 Nov  3  2021 x.zip"
            << "x.zip" << qint64(5120) << t(2021, 11, 3) << false << "-rw-rw-r--"
            << "";
        // With the group missing, counting columns from the left would miss the size. What holds
        // in the rows here is that the size stands directly before the date.
        QTest::newRow("ohne Gruppe")
            << "-rw-r--r--   1 webmaster     987654 Mar  1 07:00 index.html"
            << "index.html" << qint64(987654) << t(2024, 3, 1, 7, 0) << false << "-rw-r--r--"
            << "";
        // 5 * 1024 * 1024 * 1024 = 5368709120 doesn't fit into 32 bits, so the size must stay 64
        // bits wide all the way. The plus sign after the rights is accepted but not kept in the
        // rights text.
        QTest::newRow("5 GiB, ACL-Marke")
            << "-rw-r--r--+  1 a b 5368709120 Mar  2 10:00 gross.iso"
            << "gross.iso" << qint64(5368709120) << t(2024, 3, 2, 10, 0) << false << "-rw-r--r--"
            << "";
        QTest::newRow("Sticky-Ordner")
            << "drwxrwxrwt 10 root root 4096 Oct 31  2022 tmp"
            << "tmp" << qint64(4096) << t(2022, 10, 31) << true << "drwxrwxrwt"
            << "";
        // The owner "jan" with group 20 and size 4096 looks like the date 20 January 4096 after a
        // size of 2. Taking the first month name would give that date and the name "Mar  4 12:00
        // Bilder".
        QTest::newRow("Besitzer wie ein Monat")
            << "drwxr-xr-x    2 jan      20           4096 Mar  4 12:00 Bilder"
            << "Bilder" << qint64(4096) << t(2024, 3, 4, 12, 0) << true << "drwxr-xr-x"
            << "";
        // Two traps in one line: the owner is a month name followed by a number that could be a
        // day or a year, and the file name holds another size and date. "dec 2021 Mar" is no date,
        // so 2021 is the size and Mar 4 2020 the date; everything after it is the name, however
        // much it looks like a date.
        QTest::newRow("Besitzer wie ein Monat, ohne Gruppe")
            << "-rw-r--r-- 1 dec 2021 Mar  4  2020 x 1 Jan 2 2000.txt"
            << "x 1 Jan 2 2000.txt" << qint64(2021) << t(2020, 3, 4) << false << "-rw-r--r--"
            << "";
        // The first fitting date ends the search. Searching from the right instead would find size
        // 5 and 3 January 2020 inside the name, with no name left.
        QTest::newRow("Datum im Namen")
            << "-rw-r--r-- 1 a b 7 Mar  1 10:00 Bericht 5 Jan 3 2020"
            << "Bericht 5 Jan 3 2020" << qint64(7) << t(2024, 3, 1, 10, 0) << false << "-rw-r--r--"
            << "";
        QTest::newRow("ohne Linkzahl und Gruppe")
            << "-rw-r--r-- ftp 12 Mar  1 10:00 k.txt"
            << "k.txt" << qint64(12) << t(2024, 3, 1, 10, 0) << false << "-rw-r--r--"
            << "";
        // A capital D also means a folder, yet the rights text keeps the letter as the server sent
        // it.
        QTest::newRow("großes D") << "Drwxrwxrwx 1 a b 0 Mar  1 10:00 X"
                                  << "X" << qint64(0) << t(2024, 3, 1, 10, 0) << true
                                  << "Drwxrwxrwx"
                                  << "";
        // Seconds are accepted and dropped: 10:05:59 becomes 10:05, without rounding up.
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
    // QVERIFY leaves the slot when it fails, so the optional is not dereferenced when the parser
    // returned nothing. The same guard stands in front of the field checks in the other line
    // tests.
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
        // On the 12-hour clock 03:04PM is 15:04, and 12:30AM in the next row is 00:30, not 12:30.
        // Two-digit years fall into both centuries: 21 is 2021 and 99 is 1999. A folder prints a
        // marker instead of a number, so its size is 0.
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
        // The DOS form has no rights column, and the empty text is how an entry says so.
        QVERIFY(e->rechte.isEmpty());
    }

    // Dialects of "ls -l" and IIS that German users meet: month names in other languages, other
    // date layouts, other type letters, thousands separators.
    void dialekte_data() {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("groesse");
        QTest::addColumn<QDateTime>("zeit");
        QTest::addColumn<bool>("ordner");
        const auto t = [](int j, int m, int d, int h = 0, int mi = 0) {
            return QDateTime(QDate(j, m, d), QTime(h, mi), Qt::LocalTime);
        };
        const auto u = [](const char* s) { return QString::fromUtf8(s); };
        QTest::newRow("deutsch Mär")
            << u("-rw-r--r--   1 anna web  1234 Mär  5 12:34 bericht.txt") << "bericht.txt"
            << qint64(1234) << t(2024, 3, 5, 12, 34) << false;
        QTest::newRow("deutsch Mrz Jahr") << "-rw-r--r-- 1 u g 10 Mrz  5  2020 a"
                                          << "a" << qint64(10) << t(2020, 3, 5) << false;
        QTest::newRow("deutsch Dez. mit Punkt")
            << "-rw-r--r-- 1 u g 10 Dez. 24 18:30 w.txt"
            << "w.txt" << qint64(10) << t(2023, 12, 24, 18, 30) << false;
        // Here the day comes before the month and carries a dot. The 10 in front of it is the
        // size, so two numbers in a row must not be taken for day and year.
        QTest::newRow("deutsch Tag zuerst") << u("-rw-r--r-- 1 u g 10  5. Mai 2019 mai.txt")
                                            << "mai.txt" << qint64(10) << t(2019, 5, 5) << false;
        QTest::newRow("deutsch OKT groß") << "drwxr-xr-x 2 u g 4096 OKT  3  2021 Ordner"
                                          << "Ordner" << qint64(4096) << t(2021, 10, 3) << true;
        QTest::newRow("deutsch MÄR groß") << u("-rw-r--r-- 1 u g 1 MÄR 1 10:00 m") << "m"
                                          << qint64(1) << t(2024, 3, 1, 10, 0) << false;
        QTest::newRow("französisch févr.") << u("-rw-r--r-- 1 u g 10 févr.  7  2022 f.txt")
                                           << "f.txt" << qint64(10) << t(2022, 2, 7) << false;
        QTest::newRow("französisch Tag zuerst") << u("-rw-r--r-- 1 u g 10  7 juil. 2021 j.txt")
                                                << "j.txt" << qint64(10) << t(2021, 7, 7) << false;
        QTest::newRow("spanisch ene") << "-rw-r--r-- 1 u g 10 ene  9  2020 e.txt"
                                      << "e.txt" << qint64(10) << t(2020, 1, 9) << false;
        QTest::newRow("spanisch dic") << "-rw-r--r-- 1 u g 10 dic 31 23:59 d.txt"
                                      << "d.txt" << qint64(10) << t(2023, 12, 31, 23, 59) << false;
        QTest::newRow("italienisch gen") << "-rw-r--r-- 1 u g 10 gen  9  2020 g.txt"
                                         << "g.txt" << qint64(10) << t(2020, 1, 9) << false;
        // October 2024 is still ahead of the fixed now, so this goes to 2023, while the March rows
        // with a time stay in 2024.
        QTest::newRow("italienisch ott") << "drwxr-xr-x 2 u g 0 ott  1 10:00 o"
                                         << "o" << qint64(0) << t(2023, 10, 1, 10, 0) << true;
        QTest::newRow("niederländisch mrt")
            << "-rw-r--r-- 1 u g 10 mrt  1 10:00 n.txt"
            << "n.txt" << qint64(10) << t(2024, 3, 1, 10, 0) << false;
        QTest::newRow("niederländisch mei") << "-rw-r--r-- 1 u g 10 mei  1  2022 n2.txt"
                                            << "n2.txt" << qint64(10) << t(2022, 5, 1) << false;
        QTest::newRow("ungarisch márc.") << u("-rw-r--r-- 1 u g 10 márc.  1 10:00 h.txt") << "h.txt"
                                         << qint64(10) << t(2024, 3, 1, 10, 0) << false;
        // The year comes first and year, month and day each end in a dot. Unlike the other rows
        // with a month name and a year, most of which have no time, this one gives year and clock
        // time together.
        QTest::newRow("ungarisch Jahr zuerst")
            << u("-r--r--r-- 1 ftp ftp 8 2010. márc. 10. 13:00 file") << "file" << qint64(8)
            << t(2010, 3, 10, 13, 0) << false;
        QTest::newRow("CJK 3月") << u("-rw-r--r-- 1 u g 10 3月  1 10:00 c.txt") << "c.txt"
                                 << qint64(10) << t(2024, 3, 1, 10, 0) << false;
        QTest::newRow("CJK 12月 Jahr") << u("-rw-r--r-- 1 u g 10 12月 24  2020 x") << "x"
                                       << qint64(10) << t(2020, 12, 24) << false;
        QTest::newRow("ISO") << "-rw-r--r-- 1 u g 10 2005-04-08 11:22 iso.txt"
                             << "iso.txt" << qint64(10) << t(2005, 4, 8, 11, 22) << false;
        QTest::newRow("MM-DD") << "-rw-r--r-- 1 u g 10 03-01 10:00 md.txt"
                               << "md.txt" << qint64(10) << t(2024, 3, 1, 10, 0) << false;
        QTest::newRow("YYYY/MM/DD") << "-rw-r--r-- 1 u g 10 2005/04/08 slash.txt"
                                    << "slash.txt" << qint64(10) << t(2005, 4, 8) << false;
        QTest::newRow("DD mon YYYY") << "drwxr-xr-x 3 u g 512 08 Apr 2005 dmy"
                                     << "dmy" << qint64(512) << t(2005, 4, 8) << true;
        // Devices print two numbers where files have their size, with blanks after the comma or,
        // as in the next row, without. They are no length, so the size is 0, and the blanks must
        // not shift the date or the name.
        QTest::newRow("Zeichengerät") << "crw-rw-rw-   1 root root   1,   3 Jan  1 00:00 null"
                                      << "null" << qint64(0) << t(2024, 1, 1) << false;
        QTest::newRow("Blockgerät") << "brw-rw---- 1 root disk 8,0 Mar  1 10:00 sda"
                                    << "sda" << qint64(0) << t(2024, 3, 1, 10, 0) << false;
        QTest::newRow("Pipe") << "prw-r--r-- 1 u g 0 Mar  1 10:00 fifo"
                              << "fifo" << qint64(0) << t(2024, 3, 1, 10, 0) << false;
        QTest::newRow("Socket") << "srwxrwxrwx 1 u g 0 Mar  1 10:00 sock"
                                << "sock" << qint64(0) << t(2024, 3, 1, 10, 0) << false;
        // Rarer forms, each as its server prints it.
        QTest::newRow("deutsch Tag, Monat, Uhrzeit")
            << u("-rw-r--r--   1 anna     users        4711 26. Juli, 20:10 bericht.txt")
            << "bericht.txt" << qint64(4711) << t(2023, 7, 26, 20, 10) << false;
        QTest::newRow("deutsch Tag Monat Jahr")
            << u("drwxr-xr-x   2 anna     users        4096 26. Juli 2003 Archiv") << "Archiv"
            << qint64(4096) << t(2003, 7, 26) << true;
        // Month and day are bare numbers, month first. 29 March 2024 would be only two weeks after
        // the fixed now, and even that is too far ahead, so the year is 2023.
        QTest::newRow("Monat als Zahl, Uhrzeit")
            << "-rw-r--r--   1 anna     users        4711  3 29 03:26 bericht.txt"
            << "bericht.txt" << qint64(4711) << t(2023, 3, 29, 3, 26) << false;
        QTest::newRow("Monat als Zahl, Jahr")
            << "-rw-r--r--   1 anna     users         815 12 24  2019 alt.txt"
            << "alt.txt" << qint64(815) << t(2019, 12, 24) << false;
        // Two numbers joined by a dash are read month first, here followed by a separate year.
        // With a four-digit year joined on as well, as in the next row, the day comes first.
        QTest::newRow("MM-DD YYYY") << "-rw-r--r--   1 anna     users        4711 09-26  2000 x"
                                    << "x" << qint64(4711) << t(2000, 9, 26) << false;
        QTest::newRow("DD-MM-YYYY Uhrzeit")
            << "-rw-r--r--   1 anna     users        4711 26-09-2000 15:04 bericht.txt"
            << "bericht.txt" << qint64(4711) << t(2000, 9, 26, 15, 4) << false;
        // Both leading numbers could be a month, so this row pins the order: 01-02-2011 is 1
        // February, not 2 January. The DOS form is the other way round, where 03-15-2024 means 15
        // March.
        QTest::newRow("DD-MM-YYYY") << "drwxr-xr-x   2 anna     users        4096 01-02-2011 Bilder"
                                    << "Bilder" << qint64(4096) << t(2011, 2, 1) << true;
        QTest::newRow("YYYY.MM.DD Uhrzeit")
            << "-rw-r--r--   1 anna     users        4711 2003.09.26 15:04 bericht.txt"
            << "bericht.txt" << qint64(4711) << t(2003, 9, 26, 15, 4) << false;
        // With no time after the date the name starts at once, and its inner blank must not make
        // the parser look for a clock time in "b".
        QTest::newRow("YYYY.MM.DD") << "-rw-r--r--   1 anna     users        4711 2003.09.26 b c"
                                    << "b c" << qint64(4711) << t(2003, 9, 26) << false;
        // The two-digit year follows the same split as in the DOS lines: 03 is 2003, and 99 in the
        // next row is 1999.
        QTest::newRow("DD-mon-YY") << "-rw-r--r--   1 anna     users        4711 26-Sep-03 x.txt"
                                   << "x.txt" << qint64(4711) << t(2003, 9, 26) << false;
        QTest::newRow("DD-mon-YY Uhrzeit")
            << "-rw-r--r--   1 anna     users        4711 05-jan-99 08:15 x.txt"
            << "x.txt" << qint64(4711) << t(1999, 1, 5, 8, 15) << false;
        QTest::newRow("Mon DD, YYYY Uhrzeit")
            << "-rw-r--r--   1 anna     users        4711 Oct 08, 2002 09:47 bericht.txt"
            << "bericht.txt" << qint64(4711) << t(2002, 10, 8, 9, 47) << false;
        // Units count in steps of 1024: 33.5 * 1024 = 34304. In the rows below, 12M is 12 * 1024 *
        // 1024 = 12582912 and 3,5K with a decimal comma is 3584. Such a size is rounded by the
        // server, so it's no exact length of the file.
        QTest::newRow("Größe 33.5k")
            << "-rw-r--r--   1 anna     users       33.5k Oct  5 21:22 b.pdf"
            << "b.pdf" << qint64(34304) << t(2023, 10, 5, 21, 22) << false;
        QTest::newRow("Größe 12M")
            << "-rw-r--r--   1 anna     users         12M Jan  2  2020 film.mkv"
            << "film.mkv" << qint64(12582912) << t(2020, 1, 2) << false;
        QTest::newRow("Größe 3,5K deutsch")
            << "-rw-r--r--   1 anna     users        3,5K Mär  2  2020 a"
            << "a" << qint64(3584) << t(2020, 3, 2) << false;
        // The link count is wide enough to touch the plus sign, so no blank ends the rights. The
        // digits after the sign belong to the count and must not spoil the line.
        QTest::newRow("Linkzahl an den Rechten")
            << "drwxr-x---+1464 anna     users        4096 Oct  5 21:22 Projekte"
            << "Projekte" << qint64(4096) << t(2023, 10, 5, 21, 22) << true;
        // One hexadecimal number stands in for the device pair. It is accepted for devices and
        // gives size 0; the same text in a plain file's line is refused, as the table of
        // unreadable lines shows.
        QTest::newRow("FreeBSD-Gerät hex")
            << "crw-r-----  1 root  operator  0x5c Oct 27 09:21 ada0"
            << "ada0" << qint64(0) << t(2023, 10, 27, 9, 21) << false;
        QTest::newRow("DOS ISO Ordner") << "2002-09-02  18:48       <DIR>          DOCS"
                                        << "DOCS" << qint64(0) << t(2002, 9, 2, 18, 48) << true;
        // In the DOS form a comma groups thousands, so 1,234 is 1234 bytes. In the Unix row with
        // 3,5K above, the comma was a decimal sign.
        QTest::newRow("DOS ISO Tausender")
            << "2002-09-02  18:48            1,234 a.txt"
            << "a.txt" << qint64(1234) << t(2002, 9, 2, 18, 48) << false;
        QTest::newRow("DOS Millionen")
            << "01-15-21  03:04PM      1,234,567 b.zip"
            << "b.zip" << qint64(1234567) << t(2021, 1, 15, 15, 4) << false;
    }
    void dialekte() {
        QFETCH(QString, zeile);
        const auto e = tarvik::FtpListenZeileLesen(zeile, jetzt);
        QVERIFY(e.has_value());
        QTEST(e->name, "name");
        QTEST(e->groesse, "groesse");
        QTEST(e->zeit, "zeit");
        QTEST(e->ordner, "ordner");
    }

    // In Berlin the clock skips from 02:00 to 03:00 on the last Sunday of March: a listing's
    // local time in that hour moves forward to 03:00 and stays valid; MLSD times are UTC and
    // keep their instant. The zone is set as the program names it at start.
    void sommerzeit_data() {
        // "heute" is the day whose noon serves as now, and "zeile" holds bytes because this test
        // goes through the list function instead of the single-line parser.
        QTest::addColumn<QByteArray>("zeile");
        QTest::addColumn<bool>("mlsd");
        QTest::addColumn<QDate>("heute");
        QTest::addColumn<QDate>("datum");
        QTest::addColumn<QTime>("uhrzeit");
        QTest::addColumn<bool>("utc"); // datum and uhrzeit are UTC
        const QDate sommer(2023, 6, 15);
        // 02:28 does not exist on that day. The expected result is exactly 03:00, not 03:28, so
        // the minutes are lost on purpose of a valid time.
        QTest::newRow("Unix ohne Jahr")
            << QByteArray("-rw-r--r--   1 anna     users        4711 Mar 26 02:28 bericht.txt")
            << false << sommer << QDate(2023, 3, 26) << QTime(3, 0) << false;
        QTest::newRow("Unix ISO") << QByteArray("-rw-r--r-- 1 anna users 10 2024-03-31 02:59 x")
                                  << false << sommer << QDate(2024, 3, 31) << QTime(3, 0) << false;
        QTest::newRow("Unix kurz vor dem Sprung")
            << QByteArray("-rw-r--r-- 1 anna users 10 Mar 26 01:59 x") << false << sommer
            << QDate(2023, 3, 26) << QTime(1, 59) << false;
        QTest::newRow("DOS 12h") << QByteArray("03-26-23  02:15AM                 1234 alt.txt")
                                 << false << sommer << QDate(2023, 3, 26) << QTime(3, 0) << false;
        // This hour occurs twice when the clocks go back. The expected value is built by Qt from
        // the same date and time, so the row accepts the one Qt picks. Now is 1 November here so
        // that 29 October falls in the same year.
        QTest::newRow("Herbst doppelte Stunde")
            << QByteArray("-rw-r--r-- 1 anna users 10 Oct 29 02:30 x") << false
            << QDate(2023, 11, 1) << QDate(2023, 10, 29) << QTime(2, 30) << false;
        // The jump happens at 01:00 UTC, so 01:30 UTC is 03:30 in Berlin and a perfectly valid
        // instant. Reading the digits as UTC must come before any local time rule, or the entry
        // would be moved although nothing is wrong with it.
        QTest::newRow("MLSD in der Sprungstunde")
            << QByteArray("type=file;size=1;modify=20240331013000; x") << true << sommer
            << QDate(2024, 3, 31) << QTime(1, 30) << true;
        QTest::newRow("MLSD davor")
            << QByteArray("type=file;size=1;modify=20240331005959; x") << true << sommer
            << QDate(2024, 3, 31) << QTime(0, 59, 59) << true;
    }
    void sommerzeit() {
        QFETCH(QByteArray, zeile);
        QFETCH(bool, mlsd);
        QFETCH(QDate, heute);
        QFETCH(QDate, datum);
        QFETCH(QTime, uhrzeit);
        QFETCH(bool, utc);
        const QByteArray vorher = qgetenv("TZ");
        // qgetenv gives an empty array both for an unset and for an empty variable. The flag tells
        // them apart, so that an unset TZ is removed again and not left behind as empty.
        const bool gesetzt = qEnvironmentVariableIsSet("TZ");
        // QVERIFY and QCOMPARE return early on failure, so the restore hangs on a scope guard.
        // Without it one failed row would leave the following tests running in Berlin time.
        const auto zurueck = qScopeGuard([&] {
            if (gesetzt)
                qputenv("TZ", vorher);
            else
                qunsetenv("TZ");
            // Changing the variable alone is not enough: tzset makes the C library read it again,
            // both here and after the switch below.
            tzset();
        });
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // This hides the member of the same name, which was built before the zone changed. It has
        // to come after tzset so that noon means noon in Berlin.
        const QDateTime jetzt(heute, QTime(12, 0), Qt::LocalTime);
        const QList<FtpListenEintrag> l = tarvik::FtpListeLesen(
            zeile, jetzt, nullptr, mlsd ? tarvik::FtpListenArt::Mlsd : tarvik::FtpListenArt::List);
        QCOMPARE(l.size(), 1);
        QVERIFY(l[0].zeit.isValid());
        const QDateTime erwartet(datum, uhrzeit, utc ? Qt::UTC : Qt::LocalTime);
        QVERIFY(erwartet.isValid());
        // QDateTime compares instants, so a UTC expectation can match whatever time spec the entry
        // carries. The next check also compares the clock time a user in that zone would see.
        QCOMPARE(l[0].zeit, erwartet);
        QCOMPARE(l[0].zeit.toLocalTime().time(), erwartet.toLocalTime().time());
    }

    // The type letter decides what an entry is; the rights text gives the permission bits.
    void artUndModus_data() {
        // The modes are written in octal like chmod values. -1 marks a line without rights, which
        // 0 could not do because 0 is a valid mode.
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<int>("art");
        QTest::addColumn<int>("modus");
        using A = tarvik::FtpEintragArt;
        QTest::newRow("Datei") << "-rw-r--r-- 1 u g 1 Mar  1 10:00 a" << int(A::Datei) << 0644;
        QTest::newRow("Ordner") << "drwxr-x--- 1 u g 1 Mar  1 10:00 a" << int(A::Ordner) << 0750;
        QTest::newRow("Link") << "lrwxrwxrwx 1 u g 1 Mar  1 10:00 a -> b" << int(A::Link) << 0777;
        QTest::newRow("setuid") << "-rwsr-x--x 1 u g 1 Mar  1 10:00 a" << int(A::Datei) << 04751;
        // A capital S or T means the special bit is set while the x below it is not. Group "r-S"
        // therefore counts 4 and others "r-T" 4; setgid 2 plus sticky 1 make the leading 3, so the
        // mode is 03744.
        QTest::newRow("setgid ohne x, sticky")
            << "drwxr-Sr-T 1 u g 1 Mar  1 10:00 a" << int(A::Ordner) << 03744;
        QTest::newRow("privat") << "-rw------- 1 u g 1 Mar  1 10:00 a" << int(A::Datei) << 0600;
        QTest::newRow("Gerät") << "crw-rw-rw- 1 u g 1, 3 Mar  1 10:00 a" << int(A::Sonstiges)
                               << 0666;
        QTest::newRow("DOS") << "01-15-21  03:04PM  12 a" << int(A::Datei) << -1;
    }
    void artUndModus() {
        QFETCH(QString, zeile);
        QFETCH(int, modus);
        const auto e = tarvik::FtpListenZeileLesen(zeile, jetzt);
        QVERIFY(e.has_value());
        QTEST(int(e->art), "art");
        QCOMPARE(e->modus, modus);
        // Where there are rights, turning the mode back into text must give the same ten
        // characters, which ties the two directions together. The DOS row has to be left out, as
        // its rights are empty and have no first character.
        if (modus >= 0)
            QCOMPARE(tarvik::FtpRechteText(e->rechte[0], modus), e->rechte);
    }

    // MLSD lines: the facts that count, the name unchanged after the first blank.
    void mlsdZeilen_data() {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("groesse");
        QTest::addColumn<QDateTime>("zeit");
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("rechte");
        QTest::addColumn<QString>("linkZiel");
        using A = tarvik::FtpEintragArt;
        const auto utc = [](int h, int mi, int s = 0, int ms = 0) {
            return QDateTime(QDate(2024, 3, 1), QTime(h, mi, s, ms), Qt::UTC);
        };
        // The rights text isn't in the line: it is put together from the type and the octal mode.
        // Fact names come in mixed case, and facts the test does not look at must not disturb the
        // others.
        QTest::newRow("Datei mit allen Fakten")
            << "type=file;size=1234;modify=20240301103000;unix.mode=0644;UNIX.owner=anna;"
               "unix.group=web;perm=adfrw; index.html"
            << "index.html" << qint64(1234) << utc(10, 30) << int(A::Datei) << "-rw-r--r--"
            << "";
        // Without unix.mode the rights stay empty; the perm fact is no substitute. A missing size
        // counts as 0.
        QTest::newRow("Ordner ohne Modus")
            << "type=dir;modify=20240301103000;perm=flcdmpe; Mein Ordner"
            << "Mein Ordner" << qint64(0) << utc(10, 30) << int(A::Ordner) << ""
            << "";
        // The first blank ends the facts, so the second one and the trailing one are part of the
        // name. Without a modify fact the time is an invalid QDateTime, not the current time.
        QTest::newRow("Leerzeichen bleiben")
            << "type=file;size=1;  zwei  Leer "
            << " zwei  Leer " << qint64(1) << QDateTime() << int(A::Datei) << ""
            << "";
        // Names and values of the facts are matched regardless of case. A semicolon after the
        // first blank belongs to the name, so the line must not be split at semicolons as a whole.
        QTest::newRow("Semikolon im Namen")
            << "Type=FILE;Size=2; a;b=c d"
            << "a;b=c d" << qint64(2) << QDateTime() << int(A::Datei) << ""
            << "";
        QTest::newRow("Link mit Ziel")
            << "type=OS.unix=slink:/etc/x;unix.mode=0777; verweis"
            << "verweis" << qint64(0) << QDateTime() << int(A::Link) << "lrwxrwxrwx"
            << "/etc/x";
        // The fraction of a second is accepted and dropped: 10:30:05.123 is expected as 10:30:05.
        // The leading 4 of the mode shows as "s" in place of the owner's x.
        QTest::newRow("Millisekunden, setuid")
            << "type=file;size=3;modify=20240301103005.123;unix.mode=4755; suid"
            << "suid" << qint64(3) << utc(10, 30, 5) << int(A::Datei) << "-rwsr-xr-x"
            << "";
        QTest::newRow("pyftpdlib")
            << "type=dir;size=4096;modify=20240301103000;unix.mode=0o755; d"
            << "d" << qint64(4096) << utc(10, 30) << int(A::Ordner) << "drwxr-xr-x"
            << "";
        // A type outside file, folder and link still yields an entry, with a question mark as its
        // type letter because none of the known letters is certain.
        QTest::newRow("Gerät") << "type=OS.unix=chr-1/3;unix.mode=0666; null"
                               << "null" << qint64(0) << QDateTime() << int(A::Sonstiges)
                               << "?rw-rw-rw-"
                               << "";
    }
    void mlsdZeilen() {
        QFETCH(QString, zeile);
        QFETCH(QDateTime, zeit);
        const auto e = tarvik::FtpMlsdZeileLesen(zeile);
        QVERIFY(e.has_value());
        QTEST(e->name, "name");
        QTEST(e->groesse, "groesse");
        QCOMPARE(e->zeit, zeit);
        QTEST(int(e->art), "art");
        QCOMPARE(e->ordner, e->art == tarvik::FtpEintragArt::Ordner);
        QTEST(e->rechte, "rechte");
        QTEST(e->linkZiel, "linkZiel");
        // The first character is replaced by a dash before converting, so only the nine permission
        // letters count, also in the row that starts with a question mark. Empty rights must go
        // with mode -1.
        QCOMPARE(e->modus,
                 e->rechte.isEmpty() ? -1 : tarvik::FtpRechteModus(e->rechte.mid(1).prepend(u'-')));
    }

    // The first two lines are well formed but describe the listed folder and its parent, so they
    // yield no entry. In the others the name is missing: no blank ends the facts, or nothing
    // follows it.
    void mlsdUnlesbar_data() {
        QTest::addColumn<QString>("zeile");
        QTest::newRow("der Ordner selbst") << "type=cdir;modify=20240301103000; /pub";
        QTest::newRow("der Elternordner") << "type=pdir;modify=20240301103000; ..";
        QTest::newRow("ohne Blank") << "type=file;size=1;name";
        QTest::newRow("ohne Namen") << "type=file;size=1; ";
        QTest::newRow("leer") << "";
    }
    void mlsdUnlesbar() {
        QFETCH(QString, zeile);
        QVERIFY(!tarvik::FtpMlsdZeileLesen(zeile).has_value());
    }

    // Five lines give three entries, because the first two stand for the folder itself and its
    // parent. The byte E4 is not valid UTF-8 here, so the name is read as Latin-1 and the original
    // bytes are kept beside it. The last line has no line end and must still count.
    void mlsdListe() {
        const QByteArray daten = "type=cdir;modify=20240301103000; /pub\r\n"
                                 "type=pdir;modify=20240301103000; /\r\n"
                                 "type=file;size=3;modify=20240301103000; a\r\n"
                                 "type=file;size=4;modify=20240301103000; \xe4rger\r\n"
                                 "type=dir;modify=20240301103000; .well-known";
        const QList<FtpListenEintrag> l =
            tarvik::FtpListeLesen(daten, jetzt, nullptr, tarvik::FtpListenArt::Mlsd);
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0].name, QStringLiteral("a"));
        QCOMPARE(l[1].name, QString::fromUtf8("ärger"));
        QCOMPARE(l[1].nameRoh, QByteArray("\xe4rger"));
        QCOMPARE(l[2].name, QStringLiteral(".well-known"));
        QVERIFY(l[2].ordner);
    }

    // The parser refuses a line as a whole as soon as one part doesn't fit; it does not return an
    // entry with a guessed or zeroed field. Many rows differ from a readable line in just one
    // place, so that a loosened check shows up by name.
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
        // The largest signed 64-bit value is 9223372036854775807, with 19 digits. This number has
        // 20, so it must be refused and not wrap around.
        QTest::newRow("Größe über 63 Bit")
            << "-rw-r--r-- 1 a b 99999999999999999999 Mar  1 10:00 x";
        // Unicode knows many digits that QChar counts as such. Numbers in a listing are accepted
        // in ASCII digits alone, which this row and the similar ones below check for size, day and
        // month.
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
        // With AM or PM the hour must fit a 12-hour clock, so 13:30PM is refused rather than read
        // as 13:30.
        QTest::newRow("DOS 13 Uhr PM") << "01-15-21  13:30PM  12 x";
        QTest::newRow("DOS ohne Namen") << "01-15-21  03:04PM  12 ";
        QTest::newRow("DOS Monat in anderen Ziffern")
            << QString::fromUtf8("０1-15-21  03:04PM  12 x");
        QTest::newRow("Rechte durcheinander") << "dxrwr-xr-x 2 u g 4096 Mar  1 10:00 x";
        QTest::newRow("Rechte mit Zusatz") << "-rw-r--r--x 1 u g 1 Mar  1 10:00 x";
        QTest::newRow("unbekannter Typ") << "zrw-r--r-- 1 u g 1 Mar  1 10:00 x";
        QTest::newRow("unbekannter Monat") << "-rw-r--r-- 1 u g 1 Mzr  1 10:00 x";
        QTest::newRow("13月") << QString::fromUtf8("-rw-r--r-- 1 u g 1 13月  1 10:00 x");
        QTest::newRow("ISO 13. Monat") << "-rw-r--r-- 1 u g 1 2005-13-08 11:22 x";
        // The comma pair is allowed for devices, and a decimal comma needs a unit behind it. A
        // plain file with 1,3 has neither, so its size would be a guess.
        QTest::newRow("Größe mit Komma ohne Gerät") << "-rw-r--r-- 1 u g 1,3 Mar  1 10:00 x";
        // A comma groups thousands if exactly three digits follow, so 1,23 is no number. The next
        // row mixes two separators, which is refused as well.
        QTest::newRow("DOS Tausender zu kurz") << "01-15-21  03:04PM  1,23 x";
        QTest::newRow("DOS Tausender gemischt") << "01-15-21  03:04PM  1,234.567 x";
        QTest::newRow("DOS ISO ohne Uhrzeit") << "2002-09-02  1234 x";
        QTest::newRow("Monat 13 als Zahl") << "-rw-r--r-- 1 a b 4711 13 29 03:26 x";
        QTest::newRow("DD-MM-YYYY 13. Monat") << "-rw-r--r-- 1 a b 4711 26-13-2000 x";
        QTest::newRow("YYYY.MM.DD 31. Februar") << "-rw-r--r-- 1 a b 4711 2003.02.31 x";
        QTest::newRow("DD-mon-YY ohne Monat") << "-rw-r--r-- 1 a b 4711 26-Sxp-03 x";
        QTest::newRow("Größe mit fremder Einheit") << "-rw-r--r-- 1 a b 33.5x Oct  5 21:22 x";
        QTest::newRow("Größe mit Einheit ohne Zahl") << "-rw-r--r-- 1 a b .5k Oct  5 21:22 x";
        QTest::newRow("Linkzahl mit Zeichen") << "drwxr-x---+14a4 a b 4096 Oct  5 21:22 x";
        QTest::newRow("Gerät hex mit Zeichen") << "crw-r----- 1 a b 0x5g Oct 27 09:21 x";
        QTest::newRow("Datei mit hex Größe") << "-rw-r----- 1 a b 0x5c Oct 27 09:21 x";
        // The comma after the day announces a year, as in "Oct 08, 2002 09:47". "26. Juli, 20:10"
        // is readable without one because its comma follows the month.
        QTest::newRow("Oct 08, ohne Jahr") << "-rw-r--r-- 1 a b 4711 Oct 08, 09:47 x";
    }
    void unlesbareZeilen() {
        QFETCH(QString, zeile);
        QVERIFY(!tarvik::FtpListenZeileLesen(zeile, jetzt).has_value());
    }

    // Seven lines give five entries: "total 3" and "kaputt" fall out without ending the listing,
    // and the order of the rest is kept. In the string below, the escape \xe4 ends at the "r"
    // because that is no hexadecimal digit; a name going on with a to f would need a split
    // literal.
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
        QCOMPARE(l[2].nameRoh, QByteArray()); // a UTF-8 name keeps no second copy
        QCOMPARE(l[4].name, QStringLiteral("letzte"));
        QCOMPARE(l[4].groesse, 5);
    }

    // Hostile lines cost time in proportion to their length, and overlong lines are skipped.
    void feindlicheZeilen_data() {
        // The lines start like valid ones, so the parser gets past its first checks and into the
        // costly part. The month row repeats 8 characters 25000 times, and each repeat looks like
        // the start of a size and date, which tempts a parser to try again from every position.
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
    // The clock covers both calls, the single line and the listing around it. The good line after
    // the long one proves that reading goes on at the right place.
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

    // The start of the line is 32 characters long. With the full limit of name characters added,
    // the line is 32 over; with 40 fewer it is 8 below, or 6 if CR and LF are counted. Both cases
    // therefore hold whether or not the line end counts towards the limit.
    void ueberlangeZeileWirdUebersprungen() {
        const QByteArray lang =
            "-rw-r--r-- 1 a b 3 Mar  1 10:00 " + QByteArray(tarvik::kMaxListenZeile, 'x') + "\r\n";
        QVERIFY(tarvik::FtpListeLesen(lang, jetzt).isEmpty());
        const QByteArray knapp = "-rw-r--r-- 1 a b 3 Mar  1 10:00 " +
                                 QByteArray(tarvik::kMaxListenZeile - 40, 'x') + "\r\n";
        QCOMPARE(tarvik::FtpListeLesen(knapp, jetzt).size(), 1);
    }

    // A listing read piece by piece as it arrives gives what the whole gives, wherever its
    // lines, line ends and overlong lines are cut.
    void stueckweiseWieGanz_data() {
        // A piece size of 1 puts a cut at every position, including between CR and LF. The larger
        // sizes let pieces hold several lines or end in the middle of one.
        QTest::addColumn<int>("stueck");
        for (int n : {1, 2, 7, 64, 8193, 100000})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void stueckweiseWieGanz() {
        QFETCH(int, stueck);
        // Of these lines four give entries: "a", the Latin-1 name, the long name just under the
        // limit, and the last one without a line end. The header, the overlong line and the empty
        // lines give none. Bare LF and CRLF are mixed so that both ends are cut as well.
        const QByteArray daten = "total 3\r\n-rw-r--r-- 1 a b 3 Mar  1 10:00 a\r\n"
                                 "-rw-r--r-- 1 a b 3 Mar  1 10:00 " +
                                 QByteArray(tarvik::kMaxListenZeile, 'x') +
                                 "\r\n-rw-r--r-- 1 a b 4 Mar  1 10:00 \xe4rger\n\n\r\n"
                                 "-rw-r--r-- 1 a b 3 Mar  1 10:00 " +
                                 QByteArray(tarvik::kMaxListenZeile - 40, 'y') +
                                 "\r\n-rw-r--r-- 1 a b 5 Mar  1 10:00 letzte";
        const QList<FtpListenEintrag> ganz = tarvik::FtpListeLesen(daten, jetzt);
        QCOMPARE(ganz.size(), 4);
        tarvik::FtpListenLeser leser(tarvik::FtpListenArt::List, jetzt);
        // The last piece is usually shorter, and sliced requires a range inside the data, hence
        // the minimum.
        for (qsizetype i = 0; i < daten.size(); i += stueck)
            leser.dazu(
                QByteArrayView(daten).sliced(i, std::min<qsizetype>(stueck, daten.size() - i)));
        // The final line has no line end, so the reader can't know it is complete until this call.
        // Results must not be taken before it.
        const QList<FtpListenEintrag> l = leser.ende();
        QCOMPARE(l.size(), ganz.size());
        for (qsizetype i = 0; i < l.size(); ++i) {
            QCOMPARE(l[i].name, ganz[i].name);
            QCOMPARE(l[i].nameRoh, ganz[i].nameRoh);
            QCOMPARE(l[i].groesse, ganz[i].groesse);
        }
        QCOMPARE(l[1].nameRoh, QByteArray("\xe4rger"));
    }

    // The limits count the bytes received and the entries read; up to them all is read.
    void grenzen_data() {
        QTest::addColumn<QByteArray>("daten");
        QTest::addColumn<QString>("fehler");
        const QByteArray z = "-rw-r--r-- 1 a b 3 Mar  1 10:00 a\r\n";
        // The header line is no entry, so three entries next to it still fit a limit of three.
        QTest::newRow("drei Einträge und Kopf") << "total 3\r\n" + z.repeated(3) << QString();
        QTest::newRow("vier Einträge")
            << z.repeated(4) << QStringLiteral("Verzeichnisliste zu groß: mehr als 3 Einträge.");
        // Line feeds alone give no entries, so these two rows test the byte limit by itself:
        // exactly 1048576 bytes pass, one more fails.
        QTest::newRow("1 MiB ohne Einträge") << QByteArray(1024 * 1024, '\n') << QString();
        QTest::newRow("1 MiB und ein Byte")
            << QByteArray(1024 * 1024 + 1, '\n')
            << QStringLiteral("Verzeichnisliste zu groß: mehr als 1 MiB.");
    }
    void grenzen() {
        QFETCH(QByteArray, daten);
        QString fehler;
        // The error may come while feeding or at the end, so both stand in the same block. If
        // nothing is thrown the text stays empty, which is what the rows within the limits expect.
        try {
            tarvik::FtpListenLeser leser(tarvik::FtpListenArt::List, jetzt, {1024 * 1024, 3});
            for (qsizetype i = 0; i < daten.size(); i += 4096)
                leser.dazu(
                    QByteArrayView(daten).sliced(i, std::min<qsizetype>(4096, daten.size() - i)));
            QVERIFY(leser.ende().size() <= 3);
        } catch (const tarvik::FtpFehler& e) {
            fehler = e.text();
        }
        QTEST(fehler, "fehler");
    }

    // An abort request reaches the parser of a long listing.
    void abbruchErreichtDenParser() {
        const QByteArray zeile = "-rw-r--r-- 1 a b 3 Mar  1 10:00 datei\r\n";
        const QByteArray liste = zeile.repeated(50000);
        std::atomic<bool> abbruch{false};
        // The run with the flag unset shows that all 50000 lines are readable, so a shorter result
        // below can only come from the abort. The test asks for fewer entries and no exact number,
        // which leaves open how often the parser looks at the flag.
        QCOMPARE(tarvik::FtpListeLesen(liste, jetzt, &abbruch).size(), 50000);
        abbruch = true;
        QVERIFY(tarvik::FtpListeLesen(liste, jetzt, &abbruch).size() < 50000);
    }

    // On the way out an LF gains a CR unless one already stands before it, and a lone CR passes
    // unchanged. So "a\rb\n" becomes "a\rb\r\n", while "a\r\nb" stays as it is.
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
        // The output of a single call is in "teil", which is added after each one. The converter
        // must therefore replace its content, not append to it, or earlier bytes would be counted
        // twice.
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
        // A CR at the end of a piece can't be judged until the next byte shows whether an LF
        // follows. This call hands out what is still held back, which the row ending in CR needs
        // to come through whole.
        zurueck.ende(teil);
        empfangen += teil;
        QCOMPARE(gesendet, netz);
        // The way back is compared with the network form, not with the local input, since the
        // round trip does not restore everything: a local "a\r\nb" comes back as "a\nb".
        QByteArray erwartet = netz;
        erwartet.replace("\r\n", "\n");
        QCOMPARE(empfangen, erwartet);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the output of moc has to be included here,
// after the full definition. Without it the meta-object code would be missing at link time.
TARVIK_TEST_MAIN(TestFtpListe)
#include "tst_ftpliste.moc"
