// Making sure of the Internet connection and hanging up, against the stub nmcli.
#include "support/testumgebung.h"

#include "net/eraserror.h"
#include "net/internet.h"
#include "support/nmcliattrappe.h"

using tarvik::test::NmcliAttrappe;

namespace {
// Cleared before every test, so that a proxy set in the shell that runs the tests can't change a
// result. Only ftp_proxy is ever set here, by rows of verbinden().
const char* const proxyVariablen[] = {"ftp_proxy",  "FTP_PROXY", "http_proxy",
                                      "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
// The expected argument lists are compared whole, so the order and spelling of each argument
// count. This query asks what is active and is expected both before and after dialling.
const QStringList zaehlAbfrage{"-t", "-f", "TYPE,STATE", "connection", "show", "--active"};
const QStringList aktiveNamenAbfrage{"-t", "-f", "NAME,TYPE", "connection", "show", "--active"};
const QStringList profilAbfrage{"-t", "-f", "NAME,TYPE", "connection", "show"};

// The flag is false by default, so a LanVerbindung that is true later must have been set by the
// code under test.
tarvik::TProjektDaten Projekt(const QString& eintrag, bool lan = false) {
    tarvik::TProjektDaten p;
    p.InternetVerbindung = eintrag;
    p.LanVerbindung = lan;
    return p;
}

// Looks for "down" as the second argument, as in "connection down id Mobil". The size check keeps
// at(1) valid for shorter calls.
bool Aufgelegt(const QList<QStringList>& aufrufe) {
    for (const QStringList& a : aufrufe) {
        if (a.size() > 1 && a.at(1) == QLatin1String("down"))
            return true;
    }
    return false;
}
} // namespace

// Each test builds a stub with its own profiles, calls the functions under test and checks both
// the global connection state and the nmcli calls the stub recorded. InternetStatus,
// StartVerbindung and VerbindungVorgefunden are globals that outlive a test, so init() has to
// reset them and no test may rely on an earlier one.
class TestInternet : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and again before every data row.
    void init() {
        for (const char* n : proxyVariablen)
            qunsetenv(n);
        tarvik::InternetStatus = 0;
        tarvik::StartVerbindung.clear();
        tarvik::EinstellungenGeladen();
    }

    void leererEintragGiltAlsLan() {
        NmcliAttrappe nmcli;
        nmcli.profil("Mobil", "gsm");
        auto projekt = Projekt({});
        tarvik::InternetVerbinden(projekt);
        QCOMPARE(tarvik::InternetStatus, 2);
        QVERIFY(projekt.LanVerbindung);
        // Until the project is loaded again it stays a LAN project, even with an entry.
        projekt.InternetVerbindung = QStringLiteral("Mobil");
        // Reset so that the second 2 has to come from the second call and isn't left over from the
        // first.
        tarvik::InternetStatus = 0;
        tarvik::InternetVerbinden(projekt);
        QCOMPARE(tarvik::InternetStatus, 2);
        // Covers both calls: nmcli isn't asked although a gsm profile exists.
        QVERIFY(nmcli.aufrufe().isEmpty());
        QVERIFY(tarvik::VerbindungVorgefunden);
    }

    void lanProjektPrueftNichts() {
        NmcliAttrappe nmcli;
        // The LAN flag wins over the entry, which on its own would lead to counting and dialling.
        auto projekt = Projekt(QStringLiteral("Mobil"), true);
        tarvik::InternetVerbinden(projekt);
        QCOMPARE(tarvik::InternetStatus, 2);
        QVERIFY(nmcli.aufrufe().isEmpty());
    }

    // The expected status is 1 with a proxy, 2 with a connection and 0 with neither.
    void verbinden_data() {
        QTest::addColumn<QString>("proxy"); // value of ftp_proxy; null: unset
        QTest::addColumn<QString>("zustand");
        QTest::addColumn<bool>("gelingt");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<QStringList>>("aufrufe");
        // The leading hyphen, the quotes, the space and the umlaut must reach nmcli unchanged and
        // as one argument.
        const QString name = QStringLiteral("-Mein \"Anbieter\" Über");
        const QList<QStringList> gewaehlt{
            zaehlAbfrage, {"connection", "up", "id", name}, zaehlAbfrage};
        QTest::newRow("Proxy") << QStringLiteral("proxy:3128") << QString() << true << 1
                               << QList<QStringList>{};
        // A variable that is set but empty names no proxy, so the dial-up check goes on as if it
        // were unset.
        QTest::newRow("Proxy ohne Server, Einwahl aktiv")
            << QStringLiteral("") << QStringLiteral("activated") << true << 2
            << QList<QStringList>{zaehlAbfrage, zaehlAbfrage};
        QTest::newRow("Proxy ohne Server, keine Einwahl")
            << QStringLiteral("") << QString() << true << 2 << gewaehlt;
        QTest::newRow("Einwahl aktiv") << QString() << QStringLiteral("activated") << true << 2
                                       << QList<QStringList>{zaehlAbfrage, zaehlAbfrage};
        QTest::newRow("keine Verbindung") << QString() << QString() << true << 2 << gewaehlt;
        // A failed dial is still followed by the second count; that finds nothing, and the status
        // stays 0.
        QTest::newRow("Wählen scheitert") << QString() << QString() << false << 0 << gewaehlt;
    }
    void verbinden() {
        QFETCH(QString, proxy);
        QFETCH(QString, zustand);
        QFETCH(bool, gelingt);
        QFETCH(int, status);
        QFETCH(QList<QStringList>, aufrufe);
        const QString name = QStringLiteral("-Mein \"Anbieter\" Über");
        // isNull() and not isEmpty(): QStringLiteral("") is empty but not null, so those rows do
        // set the variable.
        if (!proxy.isNull())
            qputenv("ftp_proxy", proxy.toUtf8());
        NmcliAttrappe nmcli;
        // An active Ethernet connection must not count as dial-up. It is there in every row, yet
        // "keine Verbindung" still has to dial.
        nmcli.profil(QStringLiteral("Kabel"), "802-3-ethernet", "activated");
        nmcli.profil(name, "gsm", zustand);
        nmcli.waehlenGelingt(gelingt);
        auto projekt = Projekt(name);
        tarvik::InternetVerbinden(projekt);
        QCOMPARE(tarvik::InternetStatus, status);
        QCOMPARE(nmcli.aufrufe(), aufrufe);
        // Three calls mean count, dial, count, so the program dialled itself. With none (proxy) or
        // two (already active) the connection counts as found.
        QCOMPARE(tarvik::VerbindungVorgefunden, aufrufe.size() != 3);
        QVERIFY(!projekt.LanVerbindung);
    }

    // A missing nmcli is a normal case: zero connections, status 0 and an entry left empty, all
    // without an exception.
    void ohneNmcliKeineVerbindung() {
        NmcliAttrappe nmcli;
        nmcli.ohneNmcli();
        auto projekt = Projekt(QStringLiteral("Mobil"));
        QCOMPARE(tarvik::RasVerbindungenZaehlen(), 0);
        tarvik::InternetVerbinden(projekt);
        QCOMPARE(tarvik::InternetStatus, 0);
        QString eintrag;
        tarvik::InternetVerbindungErmitteln(eintrag);
        QVERIFY(eintrag.isEmpty());
    }

    void unlesbareAntwortWirftERasError() {
        NmcliAttrappe nmcli;
        // The line has no colon, so it can't be split into the two fields that were asked for.
        nmcli.rohAusgabe("kaputt\n");
        try {
            tarvik::RasVerbindungenZaehlen();
            QFAIL("ERasError erwartet");
        } catch (const tarvik::ERasError& e) {
            QVERIFY(e.Meldung().contains(QStringLiteral("NetworkManager")));
        }
        QString eintrag;
        QVERIFY_THROWS_EXCEPTION(tarvik::ERasError, tarvik::InternetVerbindungErmitteln(eintrag));
        auto projekt = Projekt(QStringLiteral("Mobil"));
        QVERIFY_THROWS_EXCEPTION(tarvik::ERasError, tarvik::InternetVerbinden(projekt));
    }

    // The Ethernet profile listed first is passed over, and an entry that is already set stays as
    // it is.
    void ermittelnNimmtErstesProfil_data() {
        QTest::addColumn<QString>("vorher");
        QTest::addColumn<QString>("nachher");
        QTest::newRow("leer") << QString() << QStringLiteral("Mobil");
        QTest::newRow("gesetzt") << QStringLiteral("Eigen") << QStringLiteral("Eigen");
    }
    void ermittelnNimmtErstesProfil() {
        QFETCH(QString, vorher);
        QFETCH(QString, nachher);
        NmcliAttrappe nmcli;
        nmcli.profil("Kabel", "802-3-ethernet");
        nmcli.profil("Mobil", "gsm");
        nmcli.profil("Tunnel", "vpn");
        tarvik::InternetVerbindungErmitteln(vorher);
        QCOMPARE(vorher, nachher);
    }

    // Rule 0 hangs up a found or dialled connection, rule 1 only one the program dialled itself,
    // rule 2 none; the unknown 7 acts like 2. A LAN project is left alone under rules 0 and 1.
    void trennenBeimEnde_data() {
        QTest::addColumn<int>("regel");
        QTest::addColumn<bool>("lan");
        QTest::addColumn<bool>("vorgefunden"); // connection active at start
        QTest::addColumn<bool>("neuGeladen");  // settings loaded again after dialling
        QTest::addColumn<bool>("aufgelegt");
        QTest::newRow("0 vorgefunden") << 0 << false << true << false << true;
        QTest::newRow("0 gewählt") << 0 << false << false << false << true;
        QTest::newRow("0 LAN") << 0 << true << true << false << false;
        QTest::newRow("1 vorgefunden") << 1 << false << true << false << false;
        QTest::newRow("1 gewählt") << 1 << false << false << false << true;
        QTest::newRow("1 gewählt, neu geladen") << 1 << false << false << true << false;
        QTest::newRow("1 LAN") << 1 << true << false << false << false;
        QTest::newRow("2 gewählt") << 2 << false << false << false << false;
        QTest::newRow("7 gewählt") << 7 << false << false << false << false;
    }
    void trennenBeimEnde() {
        QFETCH(int, regel);
        QFETCH(bool, lan);
        QFETCH(bool, vorgefunden);
        QFETCH(bool, neuGeladen);
        QFETCH(bool, aufgelegt);
        NmcliAttrappe nmcli;
        // An active profile is found by InternetVerbinden(); an inactive one makes it dial, which
        // is what separates the two cases of rule 1.
        nmcli.profil("Mobil", "gsm", vorgefunden ? QStringLiteral("activated") : QString());
        auto projekt = Projekt(QStringLiteral("Mobil"), lan);
        tarvik::InternetVerbinden(projekt);
        if (lan)
            tarvik::VerbindungVorgefunden = vorgefunden; // the LAN rule must win on its own
        // Must come after dialling: it makes the dialled connection count as found, so rule 1
        // leaves it up.
        if (neuGeladen)
            tarvik::EinstellungenGeladen();
        tarvik::TProgrammEinstellungen einstellungen;
        einstellungen.VerbindungTrennen = regel;
        QStringList zeilen;
        tarvik::VerbindungBeimEndeTrennen(projekt, einstellungen,
                                          [&](const QString& z) { zeilen << z; });
        QCOMPARE(Aufgelegt(nmcli.aufrufe()), aufgelegt);
        const QStringList erwartet{QStringLiteral("Internet-HangUp ausführen..."),
                                   QStringLiteral("Internet-HangUp wurde ausgeführt")};
        // Either both log lines in this order or none at all.
        QCOMPARE(zeilen, aufgelegt ? erwartet : QStringList{});
        if (aufgelegt)
            QCOMPARE(nmcli.zustand("Mobil"), QString());
    }

    void automatischeEinwahlTrennen_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("eintrag");
        QTest::addColumn<QString>("danach");
        QTest::addColumn<QList<QStringList>>("aufrufe");
        const QStringList auflegen{"connection", "down", "id", "Mobil"};
        QTest::newRow("anderer Eintrag")
            << QStringLiteral("Mobil") << QStringLiteral("Modem") << QStringLiteral("Modem")
            << QList<QStringList>{aktiveNamenAbfrage, auflegen};
        // With no entry the start connection is hung up too, then the profile list is read and its
        // first dial-up profile, Mobil, becomes the entry.
        QTest::newRow("leerer Eintrag")
            << QStringLiteral("Mobil") << QString() << QStringLiteral("Mobil")
            << QList<QStringList>{aktiveNamenAbfrage, auflegen, profilAbfrage};
        // The start connection is the wanted one, so nmcli isn't called at all.
        QTest::newRow("gleicher Eintrag") << QStringLiteral("Mobil") << QStringLiteral("Mobil")
                                          << QStringLiteral("Mobil") << QList<QStringList>{};
        QTest::newRow("keine Startverbindung") << QString() << QStringLiteral("Modem")
                                               << QStringLiteral("Modem") << QList<QStringList>{};
    }
    void automatischeEinwahlTrennen() {
        QFETCH(QString, start);
        QFETCH(QString, eintrag);
        QFETCH(QString, danach);
        QFETCH(QList<QStringList>, aufrufe);
        NmcliAttrappe nmcli;
        // Active as well, but the expected calls hang up Mobil alone.
        nmcli.profil("Kabel", "802-3-ethernet", "activated");
        nmcli.profil("Mobil", "gsm", "activated");
        nmcli.profil("Modem", "cdma");
        tarvik::StartVerbindung = start;
        auto projekt = Projekt(eintrag);
        tarvik::AutomatischeEinwahlTrennen(projekt);
        QCOMPARE(projekt.InternetVerbindung, danach);
        QCOMPARE(nmcli.aufrufe(), aufrufe);
    }
};

TARVIK_TEST_MAIN(TestInternet)
#include "tst_internet.moc"
