// Whether a listing entry still shows the file as Tarvik left it: size and kind, and the time as
// exactly as the listing gives it (MLSD and SFTP seconds in UTC, LIST minutes or days in the
// server's unknown local time).
#include "support/testumgebung.h"

#include "net/ftp/ftpliste.h"
#include "net/ftp/ftpmlsd.h"
#include "net/serverstandvergleich.h"

#include <QTimeZone>

using namespace tarvik;

// addColumn and QFETCH pass this type through Qt's meta-type system. The macro has to stand at
// global scope, outside any namespace, so the type is written fully qualified.
Q_DECLARE_METATYPE(tarvik::ZeitGenauigkeit)

namespace {

// 2024-05-06 07:08:09 UTC.
const qint64 Gesendet =
    QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc()).toSecsSinceEpoch();

} // namespace

// QTest runs the private slots as tests and pairs them by name: a slot ending in _data fills the
// table, and its partner runs once per row. Rename both together, or the rows are no longer found.
class TestServerStandVergleich : public QObject {
    Q_OBJECT
private slots:
    // Rows are judged against a record of size 5 and time Gesendet, so a row expecting false
    // should differ in one respect only.
    void vergleich_data() {
        QTest::addColumn<qint64>("groesse");
        QTest::addColumn<QString>("rechte");
        QTest::addColumn<ZeitGenauigkeit>("genau");
        QTest::addColumn<qint64>("versatz"); // seconds from Gesendet, as the listing's clock
        QTest::addColumn<bool>("wie");
        const auto s = ZeitGenauigkeit::Sekunde;
        const auto m = ZeitGenauigkeit::Minute;
        const auto t = ZeitGenauigkeit::Tag;
        QTest::newRow("MLSD gleich") << qint64(5) << QString() << s << qint64(0) << true;
        QTest::newRow("MLSD eine Sekunde später")
            << qint64(5) << QString() << s << qint64(1) << false;
        QTest::newRow("andere Größe") << qint64(6) << QString() << s << qint64(0) << false;
        // Size and time match here, so only the kind can make the comparison fail.
        QTest::newRow("keine gewöhnliche Datei")
            << qint64(5) << QStringLiteral("lrwxrwxrwx") << s << qint64(0) << false;
        // 07:08:09 less 9 seconds is 07:08:00, the same minute as a LIST line would show it.
        QTest::newRow("LIST dieselbe Minute")
            << qint64(5) << QStringLiteral("-rw-r--r--") << m << qint64(-9) << true;
        QTest::newRow("LIST zwei Stunden Zone")
            << qint64(5) << QStringLiteral("-rw-r--r--") << m << qint64(7200 - 9) << true;
        // The clock shows 05:38:00, an hour and a half behind UTC, so whole-hour offsets alone
        // would not be enough.
        QTest::newRow("LIST halbe Stunde Zone")
            << qint64(5) << QStringLiteral("-rw-r--r--") << m << qint64(-5400 - 9) << true;
        // 07:09:00 is one minute off, which no time zone explains, so the file counts as changed.
        QTest::newRow("LIST eine Minute später")
            << qint64(5) << QStringLiteral("-rw-r--r--") << m << qint64(60 - 9) << false;
        QTest::newRow("LIST zwei Tage später")
            << qint64(5) << QStringLiteral("-rw-r--r--") << m << qint64(2 * 86400 - 9) << false;
        // Taking off 7 h 8 min 9 s gives midnight of 6 May, the day of Gesendet in UTC.
        QTest::newRow("LIST nur der Tag") << qint64(5) << QStringLiteral("-rw-r--r--") << t
                                          << qint64(-(7 * 3600 + 8 * 60 + 9)) << true;
        // Midnight of 7 May still matches, because a server ahead of UTC may already have reached
        // the next day.
        QTest::newRow("LIST anderer Tag, Zone") << qint64(5) << QStringLiteral("-rw-r--r--") << t
                                                << qint64(86400 - (7 * 3600 + 8 * 60 + 9)) << true;
        QTest::newRow("LIST drei Tage später")
            << qint64(5) << QStringLiteral("-rw-r--r--") << t << qint64(3 * 86400) << false;
        // The 999 seconds would spoil a comparison by seconds or minutes; with Keine the time must
        // not count.
        QTest::newRow("ohne Zeit")
            << qint64(5) << QString() << ZeitGenauigkeit::Keine << qint64(999) << true;
    }
    void vergleich() {
        QFETCH(qint64, groesse);
        QFETCH(QString, rechte);
        QFETCH(ZeitGenauigkeit, genau);
        QFETCH(qint64, versatz);
        QFETCH(bool, wie);
        FtpListenEintrag e;
        e.name = QStringLiteral("a.htm");
        e.groesse = groesse;
        e.rechte = rechte;
        if (rechte.startsWith(u'l'))
            e.art = FtpEintragArt::Link;
        e.zeitGenau = genau;
        // Built in UTC so that date, hour and minute are the shifted clock itself, whatever zone
        // the test machine uses.
        const QDateTime uhr = QDateTime::fromSecsSinceEpoch(Gesendet + versatz, QTimeZone::utc());
        // LIST: the clock the server showed, read as local time; MLSD and SFTP: the instant.
        e.zeit = genau == ZeitGenauigkeit::Sekunde
                     ? uhr.toLocalTime()
                     : QDateTime(uhr.date(),
                                 genau == ZeitGenauigkeit::Tag
                                     ? QTime(0, 0)
                                     : QTime(uhr.time().hour(), uhr.time().minute()),
                                 Qt::LocalTime);
        // The second check sets size and time to -1, so the row with size 6 and the late rows
        // match too, and only the link still fails. The isEmpty test must come first, since
        // rechte[0] needs at least one character.
        QCOMPARE(WieHinterlassen(e, ServerStand{5, Gesendet, {}}), wie);
        // What the record does not know is not compared.
        QCOMPARE(WieHinterlassen(e, ServerStand{-1, -1, {}}),
                 rechte.isEmpty() || rechte[0] == u'-');
    }

    // The listings say how exactly they give the time.
    void genauigkeitDerListen_data() {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<bool>("mlsd");
        QTest::addColumn<ZeitGenauigkeit>("genau");
        QTest::newRow("MLSD") << QStringLiteral("type=file;size=5;modify=20240506070809; a.htm")
                              << true << ZeitGenauigkeit::Sekunde;
        QTest::newRow("MLSD ohne modify")
            << QStringLiteral("type=file;size=5; a.htm") << true << ZeitGenauigkeit::Keine;
        QTest::newRow("LIST mit Uhrzeit") << QStringLiteral("-rw-r--r-- 1 u g 5 May  6 07:08 a.htm")
                                          << false << ZeitGenauigkeit::Minute;
        // The year takes the place of the time of day, so only the day is known.
        QTest::newRow("LIST mit Jahr") << QStringLiteral("-rw-r--r-- 1 u g 5 May  6  2020 a.htm")
                                       << false << ZeitGenauigkeit::Tag;
        QTest::newRow("DOS") << QStringLiteral("05-06-24  07:08AM                5 a.htm") << false
                             << ZeitGenauigkeit::Minute;
    }
    void genauigkeitDerListen() {
        QFETCH(QString, zeile);
        QFETCH(bool, mlsd);
        QFETCH(ZeitGenauigkeit, genau);
        // A fixed date keeps the result independent of the day the test runs; a LIST line with a
        // time of day names no year.
        const QDateTime jetzt(QDate(2024, 6, 1), QTime(12, 0), Qt::LocalTime);
        const std::optional<FtpListenEintrag> e =
            mlsd ? FtpMlsdZeileLesen(zeile) : FtpListenZeileLesen(zeile, jetzt);
        // QVERIFY leaves the function on failure, so an empty optional is never dereferenced
        // below.
        QVERIFY(e);
        QCOMPARE(e->name, QStringLiteral("a.htm"));
        QCOMPARE(e->zeitGenau, genau);
    }
};

TARVIK_TEST_MAIN(TestServerStandVergleich)
#include "tst_serverstandvergleich.moc"
