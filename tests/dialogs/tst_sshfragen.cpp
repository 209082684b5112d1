// The two questions of an interactive SFTP connect: trusting an unknown host key (answers,
// texts, the pin written into the project) and the passphrase of a key file, both in their
// real boxes and through the message seam.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/textdatei.h"
#include "config/verzeichnisse.h"
#include "dialogs/hostschluesselfrage.h"
#include "dialogs/passphrasefrage.h"

#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

using tarvik::Antwort;
using tarvik::ZertifikatEntscheidung;
using tarvik::test::MeldungsAttrappe;
namespace ini = tarvik::ini;

Q_DECLARE_METATYPE(ZertifikatEntscheidung)

namespace {

// A real key's digest, as OpenSSH writes it and as the project stores it.
const QByteArray Digest =
    QCryptographicHash::hash("ssh-ed25519 Testschluessel", QCryptographicHash::Sha256);
const QString OpenSsh = QStringLiteral("SHA256:") +
                        QString::fromLatin1(Digest.toBase64(QByteArray::OmitTrailingEquals));
const QString Hex = QString::fromLatin1(Digest.toHex());

tarvik::IniDatei datei() {
    return tarvik::IniDatei(tarvik::IniDateiPfad());
}

// Runs handle on the modal box that the next call opens.
template <typename Box>
void amModalenFenster(QObject* kontext, std::function<void(Box*)> handeln, bool& gesehen) {
    QTimer::singleShot(0, kontext, [handeln, &gesehen] {
        auto* box = qobject_cast<Box*>(QApplication::activeModalWidget());
        if (!box)
            return;
        gesehen = true;
        handeln(box);
    });
}

} // namespace

class TestSshFragen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        tarvik::VerzeichnisseEinrichten();
        QVERIFY(tarvik::UserVerzeichnisVorhanden);
    }
    void init() {
        QVERIFY(
            tarvik::ZeilenSchreiben(tarvik::IniDateiPfad(), {"[Projekte]", "1=P", "[P]",
                                                             "Server=s.example", "Protokoll=1"}));
        tarvik::ProjektDaten().HostschluesselSHA256.clear();
    }

    // The question names host, port, key type and fingerprint and the project it pins into.
    void hostSchluesselText() {
        const QString text =
            tarvik::HostSchluesselFrageText("s.example", 2222, "ssh-ed25519", OpenSsh, "P");
        for (const QString& teil : {QStringLiteral("s.example"), QStringLiteral("Port 2222"),
                                    QStringLiteral("Schlüsseltyp: ssh-ed25519"),
                                    QString("Fingerabdruck: " + OpenSsh), QStringLiteral("\"P\"")})
            QVERIFY2(text.contains(teil), qPrintable(teil));
        QCOMPARE(tarvik::HostSchluesselHex(OpenSsh), Hex);
        for (const QString& falsch : {QString(), Hex, QStringLiteral("SHA256:kurz"),
                                      QString(QStringLiteral("MD5:") + OpenSsh)})
            QVERIFY2(tarvik::HostSchluesselHex(falsch).isEmpty(), qPrintable(falsch));
    }

    // Each button of the real box, and Escape, gives its answer; only "Dauerhaft vertrauen"
    // pins the key, in the shared record and in the project's section.
    void hostSchluesselKnoepfe_data() {
        QTest::addColumn<QString>("knopf"); // empty: Escape
        QTest::addColumn<ZertifikatEntscheidung>("entscheidung");
        QTest::newRow("dauerhaft") << "Dauerhaft vertrauen" << ZertifikatEntscheidung::Dauerhaft;
        QTest::newRow("einmal") << "Nur dieses Mal" << ZertifikatEntscheidung::NurDiesesMal;
        QTest::newRow("abbrechen") << "Abbrechen" << ZertifikatEntscheidung::Abbrechen;
        QTest::newRow("escape") << "" << ZertifikatEntscheidung::Abbrechen;
    }
    void hostSchluesselKnoepfe() {
        QFETCH(QString, knopf);
        QFETCH(ZertifikatEntscheidung, entscheidung);
        bool gesehen = false;
        QString titel, text, vorgabe;
        amModalenFenster<QMessageBox>(
            this,
            [&](QMessageBox* box) {
                titel = box->windowTitle();
                text = box->text();
                vorgabe = box->defaultButton() ? box->defaultButton()->text() : QString();
                if (knopf.isEmpty()) {
                    QTest::keyClick(box, Qt::Key_Escape);
                    return;
                }
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == knopf)
                        b->click();
            },
            gesehen);
        const ZertifikatEntscheidung e =
            tarvik::HostSchluesselFragen("s.example", 22, "ssh-ed25519", OpenSsh, "P", nullptr);
        QVERIFY(gesehen);
        QCOMPARE(e, entscheidung);
        QCOMPARE(titel, QStringLiteral("Schlüssel des Servers prüfen"));
        QVERIFY(text.contains(OpenSsh) && text.contains("ssh-ed25519"));
        QCOMPARE(vorgabe, QStringLiteral("Abbrechen"));
        const bool gepinnt = entscheidung == ZertifikatEntscheidung::Dauerhaft;
        QCOMPARE(datei().readString("P", ini::HostschluesselSHA256, {}), gepinnt ? Hex : QString());
        QCOMPARE(tarvik::ProjektDaten().HostschluesselSHA256, gepinnt ? Hex : QString());
    }

    // Through the seam the question comes as a certificate question; without a project the
    // pin stays in memory, and a fingerprint that can't be stored is trusted this once only.
    void hostSchluesselUeberNahtstelle() {
        MeldungsAttrappe meldungen;
        meldungen.antworte(Antwort::Ja);
        QCOMPARE(tarvik::HostSchluesselFragen("s.example", 22, "ecdsa-sha2-nistp256", OpenSsh, {},
                                              nullptr),
                 ZertifikatEntscheidung::Dauerhaft);
        QCOMPARE(meldungen.anfragen.size(), 1);
        QCOMPARE(meldungen.anfragen.first().art, tarvik::MeldungsArt::Zertifikat);
        QVERIFY(meldungen.texte().first().contains("ecdsa-sha2-nistp256"));
        QCOMPARE(tarvik::ProjektDaten().HostschluesselSHA256, Hex);
        QVERIFY(!datei().valueExists("P", ini::HostschluesselSHA256));

        meldungen.antworte(Antwort::Ja);
        QCOMPARE(
            tarvik::HostSchluesselFragen("s.example", 22, "ssh-rsa", "SHA256:kaputt", "P", nullptr),
            ZertifikatEntscheidung::NurDiesesMal);
        QCOMPARE(meldungen.anfragen.size(), 3);
        QCOMPARE(meldungen.anfragen.last().art, tarvik::MeldungsArt::Fehler);
        QVERIFY(!datei().valueExists("P", ini::HostschluesselSHA256));
    }

    // The passphrase box masks the input, names the key file and answers what was typed, or
    // nothing when cancelled.
    void passphraseKasten_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Abbrechen") << false;
    }
    void passphraseKasten() {
        QFETCH(bool, ok);
        const QString schluessel = QStringLiteral("/home/anna/.ssh/id_ed25519");
        bool gesehen = false;
        QLineEdit::EchoMode modus = QLineEdit::Normal;
        QString text;
        amModalenFenster<QInputDialog>(
            this,
            [&](QInputDialog* dlg) {
                modus = dlg->textEchoMode();
                text = dlg->labelText();
                auto* feld = dlg->findChild<QLineEdit*>();
                QVERIFY(feld);
                QTest::keyClicks(feld, "geh eim");
                QTest::keyClick(feld, ok ? Qt::Key_Return : Qt::Key_Escape);
            },
            gesehen);
        const std::optional<QString> antwort = tarvik::PassphraseFragen(schluessel, nullptr);
        QVERIFY(gesehen);
        QCOMPARE(modus, QLineEdit::Password);
        QCOMPARE(text, QStringLiteral("Passphrase für den Schlüssel /home/anna/.ssh/id_ed25519:"));
        QCOMPARE(antwort.has_value(), ok);
        if (ok)
            QCOMPARE(*antwort, QStringLiteral("geh eim"));
    }

    // Through the seam: an input box whose answer is the passphrase; cancel gives nothing.
    void passphraseUeberNahtstelle() {
        MeldungsAttrappe meldungen;
        meldungen.antworte(Antwort::Ok, QStringLiteral("geheim"));
        meldungen.antworte(Antwort::Abbrechen);
        QCOMPARE(tarvik::PassphraseFragen("k", nullptr), std::optional<QString>("geheim"));
        QCOMPARE(tarvik::PassphraseFragen("k", nullptr), std::nullopt);
        QCOMPARE(meldungen.anfragen.size(), 2);
        QCOMPARE(meldungen.anfragen.first().art, tarvik::MeldungsArt::Eingabe);
        QCOMPARE(meldungen.texte().first(), QStringLiteral("Passphrase für den Schlüssel k:"));
    }
};

TARVIK_TEST_MAIN(TestSshFragen)
#include "tst_sshfragen.moc"
