// The project editor with a real keyring (gnome-keyring-daemon on a private bus): an old
// scrambled password moves there on saving, the item follows the project's account and name,
// typing replaces or removes it, deleting the project deletes it, and "Kennwort-Befehl:" is
// saved as the project key KennwortBefehl. A key file's passphrase is kept there on request.
#include "support/schluesselbundtest.h"
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/kennwort.h"
#include "config/projekte.h"
#include "config/schluesselbund.h"
#include "config/textdatei.h"
#include "config/verzeichnisse.h"
#include "dialogs/passphrasefrage.h"
#include "dialogs/tf_projekte.h"

#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>

#include <memory>

using tarvik::IniDatei;
using tarvik::TF_Projekte;
using tarvik::test::MeldungsAttrappe;
namespace ini = tarvik::ini;

namespace {

IniDatei datei() {
    return IniDatei(tarvik::IniDateiPfad());
}

QByteArray iniBytes() {
    QFile f(tarvik::IniDateiPfad());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One project "name" on a.example for user u1, current; its password scrambled in the file or
// (kennwort empty) in the keyring.
void projekt(const QString& name, const QString& kennwort) {
    QStringList zeilen = {"[Projekte]",          "1=" + name,      "[Einstellungen]",
                          "Aktuelles Projekt=1", "[" + name + "]", "Server=a.example",
                          "Benutzer=u1"};
    if (kennwort.isEmpty())
        zeilen << "Kennwort="
               << "KennwortOrt=Schluesselbund";
    else
        zeilen << "Kennwort=" + tarvik::KennwortVerschluesseln(kennwort);
    QVERIFY(tarvik::ZeilenSchreiben(tarvik::IniDateiPfad(), zeilen));
}

std::unique_ptr<TF_Projekte> oeffnen() {
    auto dlg = std::make_unique<TF_Projekte>();
    dlg->show();
    if (!QTest::qWaitForWindowExposed(dlg.get()))
        return nullptr;
    return dlg;
}

void tippen(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

QString eintrag(const QString& projekt, const QString& benutzer = QStringLiteral("u1")) {
    return tarvik::SchluesselbundEintrag(projekt, benutzer, QStringLiteral("a.example"));
}

void imSchluesselbund(const QString& name, const QString& geheim) {
    QString fehler;
    QVERIFY2(tarvik::SchluesselbundSchreiben(name, geheim, fehler), qPrintable(fehler));
}

} // namespace

class TestProjektKennwort : public QObject {
    Q_OBJECT

    std::unique_ptr<tarvik::test::SchluesselbundTest> m_bund;

private slots:
    void initTestCase() {
        tarvik::VerzeichnisseEinrichten();
        m_bund = std::make_unique<tarvik::test::SchluesselbundTest>();
        QVERIFY2(m_bund->bereit(), qPrintable(m_bund->fehler()));
    }
    void cleanupTestCase() { m_bund.reset(); }
    void init() { QFile::remove(tarvik::IniDateiPfad()); }

    // A scrambled password (Windows, older Tarvik) is shown and, on saving, moves into the
    // keyring; the file keeps neither it nor its scrambled form, and the note comes once.
    void verschluesseltesWandertInDenSchluesselbund() {
        const QString alt = tarvik::KennwortVerschluesseln(QStringLiteral("alt-geheim"));
        projekt(QStringLiteral("Alt"), QStringLiteral("alt-geheim"));
        MeldungsAttrappe meldungen;
        {
            auto dlg = oeffnen();
            QVERIFY(dlg);
            QCOMPARE(dlg->EditKennwort->text(), QStringLiteral("alt-geheim"));
            QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
            QCOMPARE(dlg->KennwortHinweise.size(), 1);
            QVERIFY2(dlg->KennwortHinweise.first().contains(
                         QStringLiteral("in den Schlüsselbund übertragen")),
                     qPrintable(dlg->KennwortHinweise.first()));
        }
        QCOMPARE(m_bund->geheimMitLabel(eintrag("Alt")), QStringLiteral("alt-geheim"));
        QCOMPARE(datei().readString("Alt", ini::Kennwort, "fehlt"), QString());
        QCOMPARE(datei().readString("Alt", ini::KennwortOrt, {}), QStringLiteral("Schluesselbund"));
        QVERIFY(!iniBytes().contains(alt.toLatin1()));
        QVERIFY(!iniBytes().contains("alt-geheim"));

        // Shown again: the field stays empty and says where the password is; saving keeps it
        // there without a second note.
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->EditKennwort->text(), QString());
        QCOMPARE(dlg->EditKennwort->placeholderText(), QStringLiteral("(im Schlüsselbund)"));
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QVERIFY(dlg->KennwortHinweise.isEmpty());
        QCOMPARE(m_bund->geheimMitLabel(eintrag("Alt")), QStringLiteral("alt-geheim"));
        QCOMPARE(datei().readString("Alt", ini::KennwortOrt, {}), QStringLiteral("Schluesselbund"));
    }

    // The item's name carries account and server: a new user name moves it; a project saved
    // under a new name gets a copy, the one shown keeps its own.
    void eintragFolgtDemProjekt() {
        projekt(QStringLiteral("Mit"), {});
        imSchluesselbund(eintrag("Mit"), QStringLiteral("wandert"));
        MeldungsAttrappe meldungen;
        {
            auto dlg = oeffnen();
            QVERIFY(dlg);
            tippen(dlg->EditBenutzer, QStringLiteral("u2"));
            QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        }
        QVERIFY(!m_bund->labels().contains(eintrag("Mit")));
        QCOMPARE(m_bund->geheimMitLabel(eintrag("Mit", "u2")), QStringLiteral("wandert"));
        QCOMPARE(datei().readString("Mit", ini::KennwortOrt, {}), QStringLiteral("Schluesselbund"));
        {
            auto dlg = oeffnen();
            QVERIFY(dlg);
            tippen(dlg->EditProjektName, QStringLiteral("Kopie"));
            QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        }
        QCOMPARE(m_bund->geheimMitLabel(eintrag("Kopie", "u2")), QStringLiteral("wandert"));
        QCOMPARE(m_bund->geheimMitLabel(eintrag("Mit", "u2")), QStringLiteral("wandert"));
        QCOMPARE(datei().readString("Kopie", ini::KennwortOrt, {}),
                 QStringLiteral("Schluesselbund"));
        QVERIFY(!iniBytes().contains("wandert"));
    }

    // Typing replaces the password in the keyring; an emptied field removes the item and the
    // key; deleting the project deletes its item.
    void tippenErsetztUndLoeschenEntfernt() {
        projekt(QStringLiteral("Tipp"), {});
        imSchluesselbund(eintrag("Tipp"), QStringLiteral("erstes"));
        MeldungsAttrappe meldungen(tarvik::Antwort::Ja);
        {
            auto dlg = oeffnen();
            QVERIFY(dlg);
            tippen(dlg->EditKennwort, QStringLiteral("zweites"));
            QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        }
        QCOMPARE(m_bund->geheimMitLabel(eintrag("Tipp")), QStringLiteral("zweites"));
        QCOMPARE(datei().readString("Tipp", ini::Kennwort, "fehlt"), QString());
        {
            auto dlg = oeffnen();
            QVERIFY(dlg);
            // The field shows nothing for a password in the keyring: typed and taken back.
            tippen(dlg->EditKennwort, QStringLiteral("x"));
            QTest::keyClick(dlg->EditKennwort, Qt::Key_Backspace);
            QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        }
        QVERIFY(!m_bund->labels().contains(eintrag("Tipp")));
        QVERIFY(!datei().valueExists("Tipp", ini::KennwortOrt));

        imSchluesselbund(eintrag("Tipp"), QStringLiteral("drittes"));
        QVERIFY(datei().writeString("Tipp", ini::KennwortOrt, "Schluesselbund"));
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QTest::mouseClick(dlg->BitBtnLoeschen, Qt::LeftButton);
        QVERIFY(!datei().sectionExists("Tipp"));
        QVERIFY(!m_bund->labels().contains(eintrag("Tipp")));
        QVERIFY(dlg->KennwortHinweise.isEmpty());
    }

    // A new project's password goes straight into the keyring (no note: the file never had
    // it); the command field is the key KennwortBefehl and shows it again.
    void neuesProjektUndBefehl() {
        MeldungsAttrappe meldungen;
        {
            auto dlg = oeffnen();
            QVERIFY(dlg);
            tippen(dlg->EditProjektName, QStringLiteral("Neu"));
            tippen(dlg->EditServer, QStringLiteral("a.example"));
            tippen(dlg->EditBenutzer, QStringLiteral("u1"));
            tippen(dlg->EditKennwort, QStringLiteral("frisch"));
            tippen(dlg->EditKennwortBefehl, QStringLiteral("pass show \"web/ftp neu\""));
            QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
            QVERIFY(dlg->KennwortHinweise.isEmpty());
        }
        QCOMPARE(m_bund->geheimMitLabel(eintrag("Neu")), QStringLiteral("frisch"));
        QCOMPARE(datei().readString("Neu", ini::KennwortBefehl, {}),
                 QStringLiteral("pass show \"web/ftp neu\""));
        QVERIFY(!iniBytes().contains("frisch"));
        QVERIFY(datei().writeInteger(ini::Einstellungen, ini::AktuellesProjekt, 1));
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->EditKennwortBefehl->text(), QStringLiteral("pass show \"web/ftp neu\""));
    }

    // A key file's passphrase: asked, and on "Ja" kept in the keyring and noted in the project;
    // then it comes from there without a question, until the project is deleted.
    void passphraseBehalten() {
        projekt(QStringLiteral("Ssh"), {});
        QVERIFY(datei().writeString("Ssh", ini::Schluesseldatei, "/k/id_ed25519"));
        const QString passphraseEintrag = QStringLiteral("Tarvik: Ssh (Passphrase /k/id_ed25519)");
        tarvik::ProjektDaten() = {};
        tarvik::ProjektDatenLesen(QStringLiteral("Ssh"));
        {
            MeldungsAttrappe meldungen;
            meldungen.antworte(tarvik::Antwort::Ok, QStringLiteral("pp geheim"));
            meldungen.antworte(tarvik::Antwort::Ja);
            QCOMPARE(tarvik::PassphraseFuerProjekt(QStringLiteral("Ssh"), tarvik::ProjektDaten(),
                                                   QStringLiteral("/k/id_ed25519"), nullptr),
                     std::optional<QString>(QStringLiteral("pp geheim")));
            QCOMPARE(meldungen.texte(),
                     QStringList({tarvik::PassphraseFrageText("/k/id_ed25519"),
                                  tarvik::PassphraseBehaltenText("/k/id_ed25519")}));
        }
        QCOMPARE(m_bund->geheimMitLabel(passphraseEintrag), QStringLiteral("pp geheim"));
        QCOMPARE(datei().readString("Ssh", ini::PassphraseOrt, {}),
                 QStringLiteral("Schluesselbund"));
        QVERIFY(!iniBytes().contains("pp geheim"));

        tarvik::ProjektDatenLesen(QStringLiteral("Ssh"));
        {
            MeldungsAttrappe meldungen;
            QCOMPARE(tarvik::PassphraseFuerProjekt(QStringLiteral("Ssh"), tarvik::ProjektDaten(),
                                                   QStringLiteral("/k/id_ed25519"), nullptr),
                     std::optional<QString>(QStringLiteral("pp geheim")));
            QVERIFY(meldungen.anfragen.isEmpty());
        }

        MeldungsAttrappe meldungen(tarvik::Antwort::Ja);
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QTest::mouseClick(dlg->BitBtnLoeschen, Qt::LeftButton);
        QVERIFY(!datei().sectionExists("Ssh"));
        QVERIFY(!m_bund->labels().contains(passphraseEintrag));
        QVERIFY(!m_bund->labels().contains(eintrag("Ssh")));
    }
};

TARVIK_TEST_MAIN(TestProjektKennwort)
#include "tst_projektkennwort.moc"
