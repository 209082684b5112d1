// Keeping an idle connection open between the bursts of a watched folder: the keep-alive
// reaches the server over FTP and SFTP, and tells a line that is gone.
#include "support/testumgebung.h"

#include "net/ftpsitzung.h"
#include "net/neuerversuch.h"
#include "support/ftprelais.h"
#include "support/ftptestserver.h"
#include "support/sshdtestserver.h"

using namespace tarvik;
using namespace tarvik::test;

class TestWachhalten : public QObject {
    Q_OBJECT
private slots:
    void ftp() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        FtpRelais relais(server.port());
        FtpSitzung s;
        server.anmeldedatenSetzen(s);
        s.setPort(relais.port());
        s.Verbinden();
        QVERIFY(VerbindungWachhalten(s));
        relais.trennen(); // the server closed the idle connection
        QVERIFY(!VerbindungWachhalten(s));
    }

    // The SFTP engine answers a NOOP itself: the keep-alive must be a request the server
    // answers, so a server that stopped answering shows.
    void sftp() {
        SshdTestServer server;
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        FtpSitzung s;
        s.setProtokoll(SitzungsProtokoll::Sftp);
        s.setHost(QStringLiteral("127.0.0.1"));
        s.setPort(server.port());
        s.setUsername(server.benutzer());
        s.setSchluesseldatei(server.schluesseldatei());
        s.setHostSchluesselSHA256(server.hostSchluesselPin());
        s.setHostSchluesselFuer(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        s.setTimeout(2000);
        s.Verbinden();
        QVERIFY(VerbindungWachhalten(s));
        QVERIFY(server.sitzungAnhalten());
        QVERIFY(!VerbindungWachhalten(s));
        server.fortsetzen();
    }
};

TARVIK_TEST_MAIN(TestWachhalten)
#include "tst_wachhalten.moc"
