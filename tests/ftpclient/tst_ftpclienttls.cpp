// The FTP client window over TLS against a real pyftpdlib server with a self-signed
// certificate: the certificate question and its three answers, nothing about the account sent
// before the certificate is trusted, the caption and the server information of an encrypted
// connection, and a file listed over an encrypted data connection.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/projekte.h"
#include "config/verzeichnisse.h"
#include "ftpclient/ftpclienttest.h"
#include "ftpclient/serverdateienmodell.h"
#include "ftpclient/tf_ftp.h"
#include "net/ftptls.h"
#include "support/ftptestserver.h"
#include "support/nmcliattrappe.h"
#include "support/testzertifikate.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

namespace {

QString Status(const TF_FTP& w) {
    QStringList texte;
    for (int i = 0; i < w.ListBoxStatus->count(); ++i)
        texte << w.ListBoxStatus->item(i)->text();
    return texte.join(u'\n');
}

} // namespace

class TestFtpClientTls : public QObject {
    Q_OBJECT

    std::unique_ptr<TestZertifikate> zert;
    TestZertifikate::Paar selbst;
    QString fingerabdruck;
    std::unique_ptr<QTemporaryDir> ordner;
    std::unique_ptr<NmcliAttrappe> nmcli;

    FtpTestServer::TlsOptionen tls() const {
        return FtpTestServer::TlsOptionen::Wiederaufnahme(
            QStringLiteral("explicit"), selbst.zertifikat, selbst.schluessel,
            ordner->filePath(QStringLiteral("befehle.log")));
    }

    void projektAnlegen(const FtpTestServer& server) {
        TProjektEditorWerte w = TestProjekt(server, QStringLiteral("/"), ordner->path() + u'/');
        w.TLS = 1;
        ProjekteSchreiben({{QStringLiteral("Sicher"), w}}, server.port());
    }

private slots:
    void initTestCase() {
        zert = std::make_unique<TestZertifikate>();
        selbst = zert->selbstSigniert(QStringLiteral("selbst"), {QStringLiteral("IP:127.0.0.1")});
        QVERIFY2(zert->ok(), qPrintable(zert->fehler()));
        fingerabdruck = TestZertifikate::fingerabdruck(selbst.zertifikat);
    }
    void init() {
        ordner = std::make_unique<QTemporaryDir>();
        nmcli = std::make_unique<NmcliAttrappe>();
        ProjektDaten() = TProjektDaten{};
    }
    void cleanup() { nmcli.reset(); }

    // "Zertifikat dauerhaft vertrauen" (Ja) connects and stores the fingerprint in the window's
    // project, "Nur dieses Mal" (Ok) connects and asks again at the next connect, "Abbrechen"
    // is a failed connect that sent nothing about the account.
    void zertifikatFrage_data() {
        QTest::addColumn<int>("antwort");
        QTest::newRow("dauerhaft") << int(Antwort::Ja);
        QTest::newRow("nur dieses Mal") << int(Antwort::Ok);
        QTest::newRow("abbrechen") << int(Antwort::Abbrechen);
    }
    void zertifikatFrage() {
        QFETCH(int, antwort);
        FtpTestServer server({}, tls());
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        {
            QFile f(server.pfad(QStringLiteral("index.htm")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html/>");
        }
        projektAnlegen(server);
        MeldungsAttrappe meldungen(Antwort::Abbrechen);
        meldungen.antworte(Antwort(antwort));
        const bool verbunden = Antwort(antwort) != Antwort::Abbrechen;

        TF_FTP w;
        w.FormActivate();
        QCOMPARE(w.CBProjekte->currentText(), QStringLiteral("Sicher"));
        w.btConnectClick();
        QCOMPARE(w.Verbunden, verbunden);
        QCOMPARE(meldungen.anfragen.size(), 1);
        QCOMPARE(meldungen.anfragen.first().art, MeldungsArt::Zertifikat);
        QVERIFY2(meldungen.anfragen.first().text.contains(FingerabdruckAnzeige(fingerabdruck)),
                 qPrintable(meldungen.anfragen.first().text));
        QCOMPARE(
            IniDatei(IniDateiPfad()).readString(QStringLiteral("Sicher"), "Zertifikat-SHA256", {}),
            Antwort(antwort) == Antwort::Ja ? fingerabdruck : QString());
        const QString befehle = TextLesen(tls().protokoll);
        QVERIFY2(befehle.startsWith(QLatin1String("AUTH TLS\n")), qPrintable(befehle));
        if (!verbunden) {
            QVERIFY2(!befehle.contains(QLatin1String("USER")), qPrintable(befehle));
            QVERIFY(Status(w).contains(QStringLiteral("Verbindung fehlgeschlagen")));
            QCOMPARE(w.windowTitle(), QStringLiteral("FTP-Client   -   nicht verbunden"));
            return;
        }
        QVERIFY2(befehle.contains(QLatin1String("PROT P")), qPrintable(befehle));
        QVERIFY2(w.windowTitle().endsWith(QStringLiteral("(verschlüsselt, TLS 1.3)")),
                 qPrintable(w.windowTitle()));
        // The listing came over an encrypted data connection.
        QCOMPARE(w.ServerDateien->dateien().size(), 1);
        QCOMPARE(w.ServerDateien->dateien().front().name, QStringLiteral("index.htm"));
        w.ServerInformationClick();
        QVERIFY2(meldungen.texte().last().contains(QStringLiteral("Verschlüsselt: TLS 1.3")),
                 qPrintable(meldungen.texte().last()));

        // Connecting again: trusted for good asks nothing, "Nur dieses Mal" asks again.
        w.btDisconnectClick();
        meldungen.antworte(Antwort::Ok);
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        const int fragen =
            int(std::count_if(meldungen.anfragen.cbegin(), meldungen.anfragen.cend(),
                              [](const Anfrage& a) { return a.art == MeldungsArt::Zertifikat; }));
        QCOMPARE(fragen, Antwort(antwort) == Antwort::Ja ? 1 : 2);
        w.btDisconnectClick();
    }

    // A fingerprint trusted for the project's server is not used when the fields name another
    // host for the same server: the question comes, and "dauerhaft" stores the fingerprint for
    // the host really connected.
    void fingerabdruckFuerDenWirklichenServer() {
        FtpTestServer server({}, tls());
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        projektAnlegen(server);
        QVERIFY(IniDatei(IniDateiPfad())
                    .writeStrings(QStringLiteral("Sicher"),
                                  {{QStringLiteral("Zertifikat-SHA256"), fingerabdruck},
                                   {QStringLiteral("Zertifikat-Host"),
                                    ZertifikatZiel(server.host(), server.port())}}));
        MeldungsAttrappe meldungen(Antwort::Abbrechen);
        meldungen.antworte(Antwort::Ja);
        TF_FTP w;
        w.FormActivate();
        w.edServer->setText(QStringLiteral("localhost"));
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        QCOMPARE(meldungen.anfragen.size(), 1);
        QCOMPARE(meldungen.anfragen.first().art, MeldungsArt::Zertifikat);
        QVERIFY(meldungen.anfragen.first().text.contains(QStringLiteral("localhost")));
        QCOMPARE(
            IniDatei(IniDateiPfad()).readString(QStringLiteral("Sicher"), "Zertifikat-Host", {}),
            ZertifikatZiel(QStringLiteral("localhost"), server.port()));
        w.btDisconnectClick();
    }

    // A download cut short on the way fails with its reason before "Download-Fehler"; the
    // local file stays as it was.
    void abgeschnittenerDownloadNenntGrund() {
        FtpTestServer::TlsOptionen o = tls();
        o.kappen = 1000;
        FtpTestServer server({}, o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        {
            QFile f(server.pfad(QStringLiteral("gross.bin")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(50000, 'g'));
        }
        projektAnlegen(server);
        const QString lokal = ordner->filePath(QStringLiteral("gross.bin"));
        {
            QFile f(lokal);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alt");
        }
        MeldungsAttrappe meldungen(Antwort::Abbrechen);
        meldungen.antworte(Antwort::Ok);
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        w.Abgebrochen = false;
        const int zeilen = w.ListBoxStatus->count();
        QVERIFY(!w.EineDateiDownloaden(QStringLiteral("gross.bin"), lokal, true));
        const QStringList neu = Eintraege(w).mid(zeilen);
        const qsizetype fehler = neu.indexOf(QStringLiteral("Download-Fehler"));
        QVERIFY2(fehler > 0 && neu[fehler - 1].contains(QStringLiteral("close_notify")),
                 qPrintable(neu.join(u'\n')));
        QFile f(lokal);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("alt"));
        w.btDisconnectClick();
    }

    // Another project chosen in the box while connected ends the session first: a folder upload
    // afterwards opens no connection with the old session's account and the new project's
    // lack of encryption (this server would take a plain login).
    void projektWechselTrenntZuerst() {
        FtpTestServer server({}, tls());
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        TProjektEditorWerte sicher =
            TestProjekt(server, QStringLiteral("/"), ordner->path() + u'/');
        sicher.TLS = 1;
        sicher.ZertifikatSHA256 = fingerabdruck;
        TProjektEditorWerte offen = sicher;
        offen.TLS = 0;
        offen.ZertifikatSHA256.clear();
        ProjekteSchreiben({{QStringLiteral("Sicher"), sicher}, {QStringLiteral("Offen"), offen}},
                          server.port());
        for (int i = 0; i < 3; ++i)
            Datei(ordner->filePath(QStringLiteral("hoch/datei%1.txt").arg(i)), "x");
        MeldungsAttrappe meldungen(Antwort::Abbrechen);
        TF_FTP w;
        w.FormActivate();
        w.btConnectClick();
        QVERIFY(w.Verbunden);
        w.CBProjekte->setCurrentIndex(1);
        w.CBProjekteChange();
        QVERIFY(!w.Verbunden);
        QCOMPARE(ProgrammEinstellungen().AktuellerProjektName, QStringLiteral("Offen"));
        QVERIFY(Eintraege(w).contains(
            QStringLiteral("Verbindung getrennt: ein anderes Projekt wurde gewählt")));

        w.OrdnerFrageBeantworter = [](const TF_FTP::OrdnerFrage&, QList<bool>&) { return true; };
        w.LokalesVerzeichnisSetzen(ordner->filePath(QStringLiteral("hoch")));
        w.UploadVerzeichnis();
        const QStringList befehle = TextLesen(tls().protokoll).split(u'\n');
        QCOMPARE(befehle.filter(QRegularExpression(QStringLiteral("^USER "))).size(),
                 befehle.filter(QRegularExpression(QStringLiteral("^AUTH TLS$"))).size());
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("hoch"))));
    }
};

TARVIK_TEST_MAIN(TestFtpClientTls)
#include "tst_ftpclienttls.moc"
