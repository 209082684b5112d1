// FTP over TLS in the main window against a real pyftpdlib server with a self-signed
// certificate: the interactive certificate question and its three answers, the caption and
// status lines of an encrypted connection, and an unattended run that never asks and sends
// nothing.
#include "support/testumgebung.h"

#include "app/statuslistbox.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/verzeichnisse.h"
#include "net/ftpsitzung.h"
#include "net/ftptls.h"
#include "platform/uploadstatus.h"
#include "support/ftptestserver.h"
#include "support/testzertifikate.h"
#include "tst_senden_aufbau.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Joins the entries with line breaks so that one contains() call searches the whole status list
// and a failed check can print it.
QString Alles(const TF_Uploader& f) {
    return f.ListBox->Eintraege().join(u'\n');
}

} // namespace

// The certificate and its fingerprint are made once for all tests, while the folder changes before
// each test function and each data row. Local files and the server's command log live in that
// folder.
class TestTlsFenster : public QObject {
    Q_OBJECT

    std::unique_ptr<TestZertifikate> zert;
    TestZertifikate::Paar selbst;
    // Expected value in two forms: the INI file holds it as it is, texts show it as formatted by
    // FingerabdruckAnzeige.
    QString fingerabdruck;
    std::unique_ptr<QTemporaryDir> ordner;

    // Builds new options on each call, but the log path depends only on the current folder. A test
    // can therefore call tls().protokoll later and read the log of the server it started earlier.
    FtpTestServer::TlsOptionen tls() const {
        return FtpTestServer::TlsOptionen::Wiederaufnahme(
            QStringLiteral("explicit"), selbst.zertifikat, selbst.schluessel,
            ordner->filePath(QStringLiteral("befehle.log")));
    }

    // Needs a running server for the port. QTemporaryDir::path() has no slash at its end, so
    // "/lokal/" brings both, and file names are appended to p.lokal directly.
    TestProjekt projekt(const FtpTestServer& server, bool autoProjekt) {
        TestProjekt p;
        p.name = QStringLiteral("Sicher");
        p.port = server.port();
        p.autoProjekt = autoProjekt;
        p.tls = 1;
        p.lokal = ordner->path() + QStringLiteral("/lokal/");
        DateiSchreiben(p.lokal + QStringLiteral("index.htm"), "<html/>");
        return p;
    }

    // The INI file has to be written before the window is constructed: the tests find the project
    // in ProjektDaten() straight afterwards, with no loading call in between.
    std::unique_ptr<TF_Uploader> fenster(const TestProjekt& p, const Schluessel& e = {}) {
        QDir().mkpath(UserVerzeichnisErmitteln());
        DateiSchreiben(IniDateiPfad(), IniText({p}, e));
        return std::make_unique<TF_Uploader>();
    }

private slots:
    void initTestCase() {
        zert = std::make_unique<TestZertifikate>();
        // The certificate covers the address the tests connect to, which leaves the missing trust
        // as the reason to expect in the messages.
        selbst = zert->selbstSigniert(QStringLiteral("selbst"), {QStringLiteral("IP:127.0.0.1")});
        QVERIFY2(zert->ok(), qPrintable(zert->fehler()));
        fingerabdruck = TestZertifikate::fingerabdruck(selbst.zertifikat);
        ProgrammEinstellungen().LogDetailmeldungen = true;
    }
    // Replacing the pointer deletes the previous folder with its command log. Otherwise a USER
    // from an accepted row could break the check of the "abbrechen" row.
    void init() { ordner = std::make_unique<QTemporaryDir>(); }

    // "Zertifikat dauerhaft vertrauen" (Ja) connects and stores the fingerprint, "Nur dieses
    // Mal" (Ok) connects and asks again next time, "Abbrechen" is a failed connect.
    void interaktiv_data() {
        QTest::addColumn<int>("antwort");
        QTest::newRow("dauerhaft") << int(Antwort::Ja);
        QTest::newRow("nur dieses Mal") << int(Antwort::Ok);
        QTest::newRow("abbrechen") << int(Antwort::Abbrechen);
    }
    void interaktiv() {
        QFETCH(int, antwort);
        FtpTestServer server({}, tls());
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        auto f = fenster(projekt(server, false));
        QCOMPARE(ProjektDaten().Name, QStringLiteral("Sicher"));
        QCOMPARE(ProjektDaten().TLS, 1);
        MeldungsAttrappe meldungen(Antwort::Abbrechen);
        meldungen.antworte(Antwort(antwort));
        const bool verbunden = Antwort(antwort) != Antwort::Abbrechen;

        // The question is answered inside this call, so the answer has to be prepared before it.
        QCOMPARE(f->ConnectToServer(f.get()), verbunden);
        QCOMPARE(meldungen.anfragen.size(), 1);
        const Anfrage& frage = meldungen.anfragen.first();
        QCOMPARE(frage.art, MeldungsArt::Zertifikat);
        for (const QString& teil :
             {QStringLiteral("127.0.0.1"), QStringLiteral("selbst"),
              FingerabdruckAnzeige(fingerabdruck), QStringLiteral("selbst signiert"),
              QStringLiteral("Gültig von")})
            QVERIFY2(frage.text.contains(teil), qPrintable(frage.text));
        // Opens the file anew to see what is on disk. A missing key gives the empty default, which
        // is expected for every answer but Ja.
        const QString gespeichert =
            IniDatei(IniDateiPfad()).readString(QStringLiteral("Sicher"), "Zertifikat-SHA256", {});
        QCOMPARE(gespeichert, Antwort(antwort) == Antwort::Ja ? fingerabdruck : QString());
        if (!verbunden) {
            // The refusal ends the attempt during the TLS handshake, before the user name would go
            // out.
            QVERIFY(!TextLesen(tls().protokoll).contains(QLatin1String("USER")));
            QVERIFY(Alles(*f).contains(
                QStringLiteral("Verbindung mit Server 127.0.0.1 nicht möglich")));
            return;
        }
        QVERIFY2(f->windowTitle().endsWith(QStringLiteral("(verschlüsselt, TLS 1.3)")),
                 qPrintable(f->windowTitle()));
        QVERIFY(Alles(*f).contains(
            QStringLiteral("Verbindung mit Server 127.0.0.1 verschlüsselt (TLS 1.3)")));
        // Without disconnecting first, the next call would find the session still open and no
        // certificate would be presented.
        f->BitBtn_DisconnectClick();
        // Connecting again: trusted for good asks nothing, "Nur dieses Mal" asks again.
        meldungen.antworte(Antwort::Ok);
        QVERIFY(f->ConnectToServer(f.get()));
        // The count runs on from the first connect: 1 stays 1 after Ja and becomes 2 after Ok.
        QCOMPARE(meldungen.anfragen.size(), Antwort(antwort) == Antwort::Ja ? 1 : 2);
    }

    // An auto run meets the untrusted certificate: nothing is asked, nothing about the account
    // is sent, the file stays marked, the status lines name host, reason and fingerprint, and
    // the program ends as after any failed connect.
    void unbeaufsichtigt() {
        FtpTestServer server({}, tls());
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const TestProjekt p = projekt(server, true);
        // Ja is the answer prepared here, so a question asked by mistake would also let the login
        // through and show up in the checks below.
        MeldungsAttrappe meldungen(Antwort::Ja);
        auto f = fenster(p, {{QStringLiteral("Automatisch beenden"), "1"}});
        f->AutoProjekte_Ausfuehren(f.get());

        QVERIFY(meldungen.anfragen.isEmpty());
        QVERIFY(f->ProgrammBeendet);
        QVERIFY(QDir(server.wurzel())
                    .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
        QVERIFY(UploadStatus::Standard().ArchivBitGesetzt(p.lokal + "index.htm"));
        const QString befehle = TextLesen(tls().protokoll);
        // Proves that the run reached the server. Without it, the missing USER would also hold for
        // a run that never connected.
        QVERIFY2(befehle.contains(QLatin1String("AUTH TLS")), qPrintable(befehle));
        QVERIFY(!befehle.contains(QLatin1String("USER")));
        const QString status = Alles(*f);
        QVERIFY2(status.contains(QStringLiteral("Das Zertifikat des Servers 127.0.0.1 ist nicht "
                                                "vertrauenswürdig")),
                 qPrintable(status));
        QVERIFY(status.contains(QStringLiteral("selbst signiert")));
        QVERIFY(status.contains(FingerabdruckAnzeige(fingerabdruck)));
        QVERIFY(IniDatei(IniDateiPfad()).readString(p.name, "Zertifikat-SHA256", {}).isEmpty());
    }
};

TARVIK_TEST_MAIN(TestTlsFenster)
#include "tst_tlsfenster.moc"
