// The comparison of the selection with a server listing and the record, without a server: the
// reason per file, the precision of the listing's times (MLSD seconds, LIST minutes in the
// server's zone, only the day for old files), files only on the server and records gone.
#include "support/testumgebung.h"

#include "app/serverabgleich.h"

using namespace tarvik;
using namespace tarvik::test;

namespace {

// 2026-05-04 12:34:56 UTC
constexpr qint64 Zeit = 1777898096;

QDateTime Lokal(qint64 sekunden) {
    return QDateTime::fromSecsSinceEpoch(sekunden).toLocalTime();
}
// What LIST shows for a time: its minute in the server's zone, read as a time of ours.
QDateTime Minute(qint64 sekunden, qint64 zone = 0) {
    const qint64 s = sekunden + zone;
    return Lokal(s - s % 60);
}

FtpListenEintrag Datei(const QString& name, qint64 groesse, const QDateTime& zeit) {
    FtpListenEintrag e;
    e.name = name;
    e.groesse = groesse;
    e.zeit = zeit;
    return e;
}

} // namespace

class TestServerAbgleich : public QObject {
    Q_OBJECT
private slots:
    void zeitPasst_data() {
        QTest::addColumn<qint64>("aufgezeichnet");
        QTest::addColumn<QDateTime>("gelistet");
        QTest::addColumn<bool>("sekundengenau");
        QTest::addColumn<qint64>("versatz");
        QTest::addColumn<bool>("passt");
        QTest::newRow("nicht aufgezeichnet")
            << qint64(-1) << Lokal(Zeit) << true << qint64(0) << true;
        QTest::newRow("keine Zeit gelistet") << Zeit << QDateTime() << true << qint64(0) << true;
        QTest::newRow("MLSD gleich") << Zeit << Lokal(Zeit) << true << qint64(0) << true;
        QTest::newRow("MLSD eine Sekunde") << Zeit << Lokal(Zeit + 1) << true << qint64(0) << false;
        // LIST cuts the seconds: 12:34:56 shows as 12:34, never a change.
        QTest::newRow("LIST Minute") << Zeit << Minute(Zeit) << false << qint64(0) << true;
        QTest::newRow("LIST Minute gleich, MLSD nicht")
            << Zeit << Minute(Zeit) << true << qint64(0) << false;
        QTest::newRow("LIST zwei Minuten")
            << Zeit << Minute(Zeit + 120) << false << qint64(0) << false;
        QTest::newRow("LIST Serverzone +2 h")
            << Zeit << Minute(Zeit, 7200) << false << qint64(7200) << true;
        QTest::newRow("LIST Serverzone unbekannt")
            << Zeit << Minute(Zeit, 7200) << false << qint64(0) << false;
        QTest::newRow("LIST Sommerzeit")
            << Zeit << Minute(Zeit, 7200) << false << qint64(3600) << true;
        // Old files show only their day.
        const QDateTime tag(Lokal(Zeit).date(), QTime(0, 0));
        QTest::newRow("LIST nur Tag") << Zeit << tag << false << qint64(0) << true;
        QTest::newRow("LIST anderer Tag") << Zeit << tag.addDays(2) << false << qint64(0) << false;
    }
    void zeitPasst() {
        QFETCH(qint64, aufgezeichnet);
        QFETCH(QDateTime, gelistet);
        QFETCH(bool, sekundengenau);
        QFETCH(qint64, versatz);
        QFETCH(bool, passt);
        QCOMPARE(ZeitPasst(aufgezeichnet, gelistet, sekundengenau, versatz), passt);
    }

    // Each kind of row, with times of MLSD and of LIST from a server two hours off UTC.
    void plan_data() {
        QTest::addColumn<bool>("sekundengenau");
        QTest::newRow("MLSD") << true;
        QTest::newRow("LIST") << false;
    }
    void plan() {
        QFETCH(bool, sekundengenau);
        const qint64 zone = sekundengenau ? 0 : 7200;
        auto gelistet = [&](qint64 t) { return sekundengenau ? Lokal(t) : Minute(t, zone); };
        BaumErgebnis baum;
        baum.erfolg = true;
        baum.sekundengenau = sekundengenau;
        baum.ordner = {QStringLiteral("/web"), QStringLiteral("/web/alt")};
        auto dazu = [&](const QString& pfad, FtpListenEintrag e) {
            e.name = pfad.mid(pfad.lastIndexOf(u'/') + 1);
            baum.eintraege.insert(pfad, e);
        };
        QList<ServerDatei> akte;
        std::vector<AbgleichDatei> dateien;
        auto lokal = [&](const QString& name, qint64 groesse, bool text = false, bool neu = false) {
            dateien.push_back({name.toUtf8(), QStringLiteral("/web/") + name, groesse, text, neu});
        };
        auto aufgezeichnet = [&](const QString& name, qint64 groesse, qint64 mzeit) {
            akte.append({QStringLiteral("/web/") + name, name.toUtf8(), {groesse, mzeit, {}}});
        };
        // Three files as sent, so the server's zone is known; one edited there an hour and a
        // half later with its size kept.
        for (const QString& n :
             {QStringLiteral("a.htm"), QStringLiteral("b.htm"), QStringLiteral("c.htm")}) {
            lokal(n, 10);
            aufgezeichnet(n, 10, Zeit + 17);
            dazu(QStringLiteral("/web/") + n, Datei(n, 10, gelistet(Zeit + 17)));
        }
        lokal(QStringLiteral("geaendert.htm"), 10);
        aufgezeichnet(QStringLiteral("geaendert.htm"), 10, Zeit);
        dazu(QStringLiteral("/web/geaendert.htm"), Datei({}, 10, gelistet(Zeit + 5400)));
        lokal(QStringLiteral("fehlt.htm"), 5);
        aufgezeichnet(QStringLiteral("fehlt.htm"), 5, Zeit);
        lokal(QStringLiteral("groesse.htm"), 5);
        aufgezeichnet(QStringLiteral("groesse.htm"), 5, Zeit);
        dazu(QStringLiteral("/web/groesse.htm"), Datei({}, 6, gelistet(Zeit)));
        // A text file travels with other line ends: without a recorded size, its size says
        // nothing; a binary one of another size is not the same.
        lokal(QStringLiteral("text.txt"), 100, true);
        dazu(QStringLiteral("/web/text.txt"), Datei({}, 104, gelistet(Zeit)));
        lokal(QStringLiteral("bild.png"), 100);
        dazu(QStringLiteral("/web/bild.png"), Datei({}, 104, gelistet(Zeit)));
        // Changed here since it was sent: the server's copy is not this one.
        lokal(QStringLiteral("hier.htm"), 8, false, true);
        aufgezeichnet(QStringLiteral("hier.htm"), 5, Zeit);
        dazu(QStringLiteral("/web/hier.htm"), Datei({}, 5, gelistet(Zeit)));
        lokal(QStringLiteral("neu.htm"), 7, false, true);
        dazu(QStringLiteral("/web/neu.htm"), Datei({}, 7, gelistet(Zeit)));
        lokal(QStringLiteral("ordner"), 3);
        FtpListenEintrag o;
        o.art = FtpEintragArt::Ordner;
        o.ordner = true;
        dazu(QStringLiteral("/web/ordner"), o);
        dazu(QStringLiteral("/web/stats"), o); // not entered: not ours
        dazu(QStringLiteral("/web/fremd.htm"), Datei({}, 1, gelistet(Zeit)));
        // Recorded, gone locally, still there: ours, not foreign. Recorded and gone in a folder
        // that was listed: forgotten; in one that was not: kept.
        aufgezeichnet(QStringLiteral("alt/weg.htm"), 1, Zeit);
        aufgezeichnet(QStringLiteral("alt/da.htm"), 1, Zeit);
        dazu(QStringLiteral("/web/alt/da.htm"), Datei({}, 1, gelistet(Zeit)));
        aufgezeichnet(QStringLiteral("anderswo/x.htm"), 1, Zeit);

        const AbgleichPlan plan = AbgleichPlanen(dateien, baum, akte);
        QCOMPARE(plan.versatz, zone);
        QStringList gruende;
        for (const AbgleichZeile& z : plan.zeilen)
            gruende << ServerGrundText(z.grund);
        QCOMPARE(
            gruende,
            (QStringList{QStringLiteral("wie gesendet"), QStringLiteral("wie gesendet"),
                         QStringLiteral("wie gesendet"), QStringLiteral("auf dem Server geändert"),
                         QStringLiteral("fehlt auf dem Server"),
                         QStringLiteral("andere Größe auf dem Server"),
                         QStringLiteral("gleich, neu aufgezeichnet"),
                         QStringLiteral("andere Größe auf dem Server"),
                         QStringLiteral("andere Größe auf dem Server"),
                         QStringLiteral("vorhanden, nicht aufgezeichnet"),
                         QStringLiteral("auf dem Server keine Datei")}));
        QVERIFY(plan.abweichung());
        QCOMPARE(plan.nurAufServer,
                 (QStringList{QStringLiteral("/web/fremd.htm"), QStringLiteral("/web/stats/")}));
        QCOMPARE(plan.vergessen, (QStringList{QStringLiteral("/web/fehlt.htm"),
                                              QStringLiteral("/web/alt/weg.htm")}));
        // The record gets the listing's size, and its time to the second where the listing
        // gives it; a coarser one keeps the recorded time that still fits.
        QCOMPARE(plan.zeilen[0].server.groesse, 10);
        QCOMPARE(plan.zeilen[0].server.mzeit, Zeit + 17);
        QCOMPARE(plan.zeilen[3].server.groesse, 10);
        if (sekundengenau)
            QCOMPARE(plan.zeilen[3].server.mzeit, Zeit + 5400);
        else
            QVERIFY(ZeitPasst(plan.zeilen[3].server.mzeit, gelistet(Zeit + 5400), false, zone));
        QCOMPARE(plan.zeilen[6].server.groesse, 104);

        // As left: no difference.
        const std::vector<AbgleichDatei> gleich(dateien.begin(), dateien.begin() + 3);
        QVERIFY(!AbgleichPlanen(gleich, baum, akte).abweichung());
    }

    // The server's hash decides for a file whose size and time are as recorded, where the
    // algorithm is the recorded one.
    void pruefsummen_data() {
        QTest::addColumn<QByteArray>("aufgezeichnet");
        QTest::addColumn<QByteArray>("server"); // empty: the server gave none
        QTest::addColumn<QString>("grund");
        const QString gleich = QStringLiteral("wie gesendet");
        const QString geaendert = QStringLiteral("auf dem Server geändert");
        QTest::newRow("gleich") << QByteArray("SHA-256:ab12") << QByteArray("SHA-256:ab12")
                                << gleich;
        QTest::newRow("anders") << QByteArray("SHA-256:ab12") << QByteArray("SHA-256:ab13")
                                << geaendert;
        QTest::newRow("Schreibweise")
            << QByteArray("sha256:AB12") << QByteArray("SHA-256:ab12") << gleich;
        QTest::newRow("anderes Verfahren")
            << QByteArray("MD5:ab12") << QByteArray("SHA-256:ffff") << gleich;
        QTest::newRow("keiner vom Server") << QByteArray("SHA-256:ab12") << QByteArray() << gleich;
    }
    void pruefsummen() {
        QFETCH(QByteArray, aufgezeichnet);
        QFETCH(QByteArray, server);
        QFETCH(QString, grund);
        BaumErgebnis baum;
        baum.ordner = {QStringLiteral("/web")};
        baum.eintraege.insert(QStringLiteral("/web/a.htm"),
                              Datei(QStringLiteral("a.htm"), 4, Lokal(Zeit)));
        const std::vector<AbgleichDatei> dateien{{"a", QStringLiteral("/web/a.htm"), 4}};
        AbgleichPlan plan = AbgleichPlanen(
            dateien, baum, {{QStringLiteral("/web/a.htm"), "a", {4, Zeit, aufgezeichnet}}});
        QCOMPARE(ServerGrundText(plan.zeilen[0].grund), QStringLiteral("wie gesendet"));
        QHash<QString, QByteArray> hashes;
        if (!server.isEmpty())
            hashes.insert(QStringLiteral("/web/a.htm"), server);
        PruefsummenAnwenden(plan, dateien, hashes);
        QCOMPARE(ServerGrundText(plan.zeilen[0].grund), grund);
    }

    void schalter() {
        QVERIFY(AbgleichSchalter({QStringLiteral("-ohnefenster"), QStringLiteral("-Abgleich")}));
        QVERIFY(AbgleichSchalter({QStringLiteral("/abgleich")}));
        QVERIFY(!AbgleichSchalter({QStringLiteral("abgleich"), QStringLiteral("-abgleichen")}));
    }
};

TARVIK_TEST_MAIN(TestServerAbgleich)
#include "tst_serverabgleich.moc"
