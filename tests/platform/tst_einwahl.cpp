// Dial-up through NetworkManager's command-line client, against the stub nmcli.
#include "support/testumgebung.h"

#include "platform/einwahlnmcli.h"
#include "support/nmcliattrappe.h"

using tarvik::NmcliEinwahl;
using tarvik::test::NmcliAttrappe;

namespace {
// The query expected before hanging up: it asks for names, because each connection is then ended
// by name, whereas counting needs only type and state.
const QStringList aktiveNamenAbfrage{"-t", "-f", "NAME,TYPE", "connection", "show", "--active"};

// Sets or removes the six proxy variables for one test.
class ProxyUmgebung {
public:
    // Clears the variables first, so a proxy set on the developer's machine can't change the
    // result of a row.
    ProxyUmgebung() {
        for (const char* n : namen)
            qunsetenv(n);
    }
    // Removes what the row has set, so it doesn't reach the next test.
    ~ProxyUmgebung() {
        for (const char* n : namen)
            qunsetenv(n);
    }
    // Both spellings are listed because names of environment variables are case-sensitive on
    // Linux.
    static constexpr const char* namen[] = {"ftp_proxy",  "FTP_PROXY", "http_proxy",
                                            "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
};
} // namespace

// Each test fills a stub with connection profiles or a fault, then calls NmcliEinwahl. The stub
// records the argument list of every call and the state of every profile, so the tests can check
// both what was asked of nmcli and what it led to.
class TestEinwahl : public QObject {
    Q_OBJECT
private slots:
    void eintraegeNurEinwahlArtenInNmcliReihenfolge() {
        NmcliAttrappe nmcli;
        nmcli.profil("Kabel", "802-3-ethernet", "activated");
        // In terse output nmcli separates fields with colons and puts a backslash before a colon
        // or backslash inside a value. The name must come back without these escapes and must not
        // be split at its own colon.
        nmcli.profil("Mobil: Tarif \\ B", "gsm");
        nmcli.profil("WLAN", "802-11-wireless");
        nmcli.profil("Büro VPN", "vpn");
        nmcli.profil("DSL", "pppoe");
        nmcli.profil("Modem", "cdma");
        NmcliEinwahl einwahl;
        const auto eintraege = einwahl.Einwahleintraege();
        QVERIFY(eintraege);
        QCOMPARE(*eintraege, (QStringList{"Mobil: Tarif \\ B", "Büro VPN", "DSL", "Modem"}));
        QCOMPARE(nmcli.aufrufe(),
                 (QList<QStringList>{{"-t", "-f", "NAME,TYPE", "connection", "show"}}));
    }

    void aktiveZaehlenNurAktivierteEinwahl() {
        NmcliAttrappe nmcli;
        nmcli.profil("Kabel", "802-3-ethernet", "activated");
        nmcli.profil("Mobil", "gsm", "activated");
        nmcli.profil("VPN", "vpn", "activated");
        // A connection still being set up is listed as active by nmcli but must not count. Kabel
        // is activated but no dial-up, so two of the five remain.
        nmcli.profil("DSL", "pppoe", "activating");
        nmcli.profil("Modem", "cdma");
        NmcliEinwahl einwahl;
        QCOMPARE(einwahl.AktiveVerbindungen(), std::optional<int>(2));
        QCOMPARE(nmcli.aufrufe(), (QList<QStringList>{{"-t", "-f", "TYPE,STATE", "connection",
                                                       "show", "--active"}}));
    }

    void ohneDienst_data() {
        QTest::addColumn<bool>("ohneProgramm");
        QTest::newRow("kein nmcli") << true;
        QTest::newRow("NetworkManager läuft nicht") << false;
    }
    void ohneDienst() {
        QFETCH(bool, ohneProgramm);
        NmcliAttrappe nmcli;
        nmcli.profil("Mobil", "gsm", "activated");
        if (ohneProgramm)
            nmcli.ohneNmcli();
        else
            nmcli.nichtLaufend();
        NmcliEinwahl einwahl;
        // An empty list, not an empty optional: without the service there are no entries, which
        // differs from an answer that can't be read.
        QCOMPARE(einwahl.Einwahleintraege(), std::optional<QStringList>(QStringList{}));
        QCOMPARE(einwahl.AktiveVerbindungen(), std::optional<int>(0));
        // Only the row without the program demands a failure; for the stopped service either
        // result passes.
        QVERIFY(!einwahl.Waehlen("Mobil") || !ohneProgramm);
        einwahl.EinwahlAuflegen(); // nothing to do, no failure
        // The four calls above make one nmcli call each. Hanging up stops after its failed query
        // and sends no "down".
        QCOMPARE(nmcli.aufrufe().size(), ohneProgramm ? 0 : 4);
    }

    void unlesbareAntwort_data() {
        QTest::addColumn<QByteArray>("ausgabe");
        QTest::newRow("ein Feld") << QByteArray("gsm\n");
        QTest::newRow("drei Felder") << QByteArray("gsm:activated:mehr\n");
        QTest::newRow("Meldung statt Liste") << QByteArray("gsm activated\nvpn activated\n");
    }
    // The same raw text answers both queries. A line that doesn't have exactly two fields makes
    // the whole answer invalid, and the empty optional keeps that apart from a count of 0.
    void unlesbareAntwort() {
        QFETCH(QByteArray, ausgabe);
        NmcliAttrappe nmcli;
        nmcli.rohAusgabe(ausgabe);
        NmcliEinwahl einwahl;
        QVERIFY(!einwahl.AktiveVerbindungen());
        QVERIFY(!einwahl.Einwahleintraege());
    }

    // The counterpart to the unreadable answers: no output at all is a valid list without entries.
    void leereAntwortIstKeineVerbindung() {
        NmcliAttrappe nmcli;
        NmcliEinwahl einwahl;
        QCOMPARE(einwahl.AktiveVerbindungen(), std::optional<int>(0));
        QCOMPARE(einwahl.Einwahleintraege(), std::optional<QStringList>(QStringList{}));
    }

    // Names with a leading minus, quotes, a semicolon and a dollar sign, which a shell or an
    // option parser would treat specially.
    void waehlenMitNamenAlsEinArgument_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Minus und Blanks") << QStringLiteral("-a Mein Anbieter");
        QTest::newRow("Anführungszeichen") << QStringLiteral("T\"on' ; rm -rf x");
        QTest::newRow("Umlaute und Doppelpunkt") << QStringLiteral("Büro: Übergang $HOME");
    }
    void waehlenMitNamenAlsEinArgument() {
        QFETCH(QString, name);
        NmcliAttrappe nmcli;
        nmcli.profil(name, "gsm");
        NmcliEinwahl einwahl;
        QVERIFY(einwahl.Waehlen(name));
        // The name must arrive whole and unchanged as one argument, directly after "id", so that
        // nmcli takes it for a name even when it starts with a minus.
        QCOMPARE(nmcli.aufrufe(), (QList<QStringList>{{"connection", "up", "id", name}}));
        QCOMPARE(nmcli.zustand(name), QStringLiteral("activated"));
        QCOMPARE(einwahl.AktiveVerbindungen(), std::optional<int>(1));
    }

    void waehlenOhneNmcliStartetNichts() {
        NmcliAttrappe nmcli;
        nmcli.ohneNmcli();
        NmcliEinwahl einwahl;
        QVERIFY(!einwahl.Waehlen("Mobil"));
    }

    void auflegenBeendetNurAktiveEinwahl() {
        NmcliAttrappe nmcli;
        nmcli.profil("Kabel", "802-3-ethernet", "activated");
        nmcli.profil("-Mobil Netz", "gsm", "activated");
        nmcli.profil("Modem", "cdma");
        nmcli.profil("Tunnel", "vpn", "activated");
        NmcliEinwahl einwahl;
        einwahl.EinwahlAuflegen();
        // One query, then one "down" per active dial-up connection in the order listed. Kabel is
        // left alone for its type and Modem because it isn't active.
        QCOMPARE(nmcli.aufrufe(), (QList<QStringList>{aktiveNamenAbfrage,
                                                      {"connection", "down", "id", "-Mobil Netz"},
                                                      {"connection", "down", "id", "Tunnel"}}));
        QCOMPARE(nmcli.zustand("Kabel"), QStringLiteral("activated"));
        // The stub reports an empty state for a connection that has been ended.
        QCOMPARE(nmcli.zustand("-Mobil Netz"), QString());
        QCOMPARE(nmcli.zustand("Tunnel"), QString());
    }

    void automatischesAuflegenBeendetAktiveEinwahl() {
        NmcliAttrappe nmcli;
        nmcli.profil("Mobil", "gsm", "activated");
        NmcliEinwahl einwahl;
        einwahl.AutoEinwahlAuflegen();
        QCOMPARE(nmcli.zustand("Mobil"), QString());
        QCOMPARE(einwahl.AktiveVerbindungen(), std::optional<int>(0));
    }

    void proxy_data() {
        QTest::addColumn<QStringList>("variablen"); // name=wert pairs
        QTest::addColumn<bool>("aktiviert");
        QTest::addColumn<QString>("server");
        QTest::newRow("keiner") << QStringList{} << false << QString();
        QTest::newRow("ftp_proxy")
            << QStringList{"ftp_proxy=http://p:3128"} << true << QStringLiteral("http://p:3128");
        QTest::newRow("HTTP_PROXY")
            << QStringList{"HTTP_PROXY=proxy:8080"} << true << QStringLiteral("proxy:8080");
        QTest::newRow("all_proxy")
            << QStringList{"all_proxy=socks5://s"} << true << QStringLiteral("socks5://s");
        // A variable that is set but empty still switches the proxy on, with no server. In the
        // next row the empty ftp_proxy is passed over and the server comes from http_proxy.
        QTest::newRow("leer") << QStringList{"ALL_PROXY="} << true << QString();
        QTest::newRow("leer und gesetzt")
            << QStringList{"ftp_proxy=", "http_proxy=h:1"} << true << QStringLiteral("h:1");
    }
    void proxy() {
        QFETCH(QStringList, variablen);
        QFETCH(bool, aktiviert);
        QFETCH(QString, server);
        // Has to exist before the loop, since its constructor clears the variables the loop sets.
        ProxyUmgebung umgebung;
        for (const QString& v : variablen) {
            // Each pair may contain only one equals sign, as anything after a second would be
            // lost. For "ALL_PROXY=" the split still gives two parts, the second empty.
            const auto teile = v.split('=');
            qputenv(teile.at(0).toLatin1().constData(), teile.at(1).toUtf8());
        }
        const auto proxy = NmcliEinwahl().Proxy();
        QCOMPARE(proxy.aktiviert, aktiviert);
        QCOMPARE(proxy.server, server);
    }
};

TARVIK_TEST_MAIN(TestEinwahl)
#include "tst_einwahl.moc"
