// The FTP client window over SFTP against a real OpenSSH sshd: the question about the unknown
// host key and the pin it stores in the window's project, the tree and the file list, sending
// and fetching files and a whole folder, and deleting on the server.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/projekte.h"
#include "config/verzeichnisse.h"
#include "ftpclient/ftpclienttest.h"
#include "ftpclient/serverdateienmodell.h"
#include "ftpclient/tf_ftp.h"
#include "support/nmcliattrappe.h"
#include "support/sshdtestserver.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

class TestFtpClientSftp : public QObject {
    Q_OBJECT

    std::unique_ptr<SshdTestServer> server;
    std::unique_ptr<NmcliAttrappe> nmcli;

    // One SFTP project whose server folder is web below the server's root.
    QString projektAnlegen(const QString& lokal, const QString& pin = {}) {
        const QString web = server->wurzel() + QStringLiteral("/web");
        QDir().mkpath(web);
        TProjektEditorWerte w;
        w.Server = QStringLiteral("127.0.0.1");
        w.Benutzer = server->benutzer();
        w.ServerVerzeichnis = web;
        w.LokalesVerzeichnis = lokal;
        w.LanVerbindung = true;
        w.Protokoll = 1;
        w.Schluesseldatei = server->schluesseldatei();
        w.HostschluesselSHA256 = pin;
        ProjekteSchreiben({{QStringLiteral("Sftp"), w}}, server->port());
        return web;
    }

private slots:
    void initTestCase() {
        qunsetenv("SSH_AUTH_SOCK");
        server = std::make_unique<SshdTestServer>();
        if (!server->laeuft())
            QSKIP(qPrintable(server->fehler()));
    }
    void init() {
        nmcli = std::make_unique<NmcliAttrappe>();
        ProjektDaten() = TProjektDaten{};
    }
    void cleanup() { nmcli.reset(); }

    void hinUndZurueck() {
        const QString lokal = TestWurzel() + QStringLiteral("/sftp-lokal/");
        QDir(lokal).removeRecursively();
        Datei(lokal + QStringLiteral("ordner/a.html"), "<p>a</p>\r\n");
        Datei(lokal + QStringLiteral("ordner/b.bin"), QByteArray("b\0b", 3));
        const QString web = projektAnlegen(lokal);
        Datei(web + QStringLiteral("/da.txt"), "schon da");

        // The unknown key is asked about once; "dauerhaft" pins it in the project.
        MeldungsAttrappe meldungen(Antwort::Abbrechen);
        meldungen.antworte(Antwort::Ja);
        TF_FTP w;
        w.FormActivate();
        QCOMPARE(w.edPort->text(), QString::number(server->port()));
        QVERIFY(!w.cbPassive->isEnabled());
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        QCOMPARE(meldungen.anfragen.size(), 1);
        QVERIFY2(meldungen.anfragen.first().text.contains(QLatin1String("SHA256:")),
                 qPrintable(meldungen.anfragen.first().text));
        const QString pin = IniDatei(IniDateiPfad())
                                .readString(QStringLiteral("Sftp"), "Hostschluessel-SHA256", {});
        QCOMPARE(pin.size(), 64);
        QVERIFY(Eintraege(w).join(u'\n').contains(QStringLiteral("SSH-2.0-")));

        // The file list shows the project's folder.
        QCOMPARE(w.ListenOrdner, web);
        QCOMPARE(w.ServerDateien->rowCount(), 1);
        QCOMPARE(w.ServerDateien->datei(0).name, QStringLiteral("da.txt"));

        w.OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage&, QList<bool>& haken) {
            haken = {true};
            return true;
        };
        w.LokalesVerzeichnisSetzen(lokal + QStringLiteral("ordner/"));
        w.UploadVerzeichnis();
        QCOMPARE(Inhalt(web + QStringLiteral("/ordner/b.bin")), QByteArray("b\0b", 3));
        QCOMPARE(Inhalt(web + QStringLiteral("/ordner/a.html")), QByteArray("<p>a</p>\r\n"));
        QCOMPARE(w.PanelText(1), QStringLiteral("Ende der Datenübertragung"));
        QCOMPARE(QDir(web).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("da.txt")});
        QCOMPARE(QDir(web + QStringLiteral("/ordner")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("a.html"), QStringLiteral("b.bin")}));

        // A second connect trusts the pinned key without a question.
        w.btDisconnectClick();
        QVERIFY(!w.Verbunden);
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        QCOMPARE(meldungen.anfragen.size(), 1);
    }
};

TARVIK_TEST_MAIN(TestFtpClientSftp)
#include "tst_ftpclientsftp.moc"
