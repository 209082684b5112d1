// The project editor against a real "tarvik.ini": creating, saving, deleting, reordering,
// closing, refused names, the password, the port field and the connection settings, driven by
// key and mouse events.
#include "support/testumgebung.h"

#include "components/editnum.h"
#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/kennwort.h"
#include "config/textdatei.h"
#include "config/verzeichnisse.h"
#include "dialogs/tf_directory.h"
#include "dialogs/tf_projekte.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <memory>

using tarvik::Antwort;
using tarvik::IniDatei;
using tarvik::TF_Projekte;
using tarvik::test::MeldungsAttrappe;
namespace ini = tarvik::ini;

namespace {

// Makes a new IniDatei on each call, so a check after a save does not go through an object that
// was created before it.
IniDatei datei() {
    return IniDatei(tarvik::IniDateiPfad());
}

// Replaces the whole file with these lines. As in any helper, a failing QVERIFY leaves this
// function but not the test that called it.
void iniSchreiben(const QStringList& zeilen) {
    QVERIFY(tarvik::ZeilenSchreiben(tarvik::IniDateiPfad(), zeilen));
}

// Gives the raw content, so that a test can show that not one byte of the file has changed. A file
// that cannot be opened yields an empty array, the same as an empty file, so compare it only after
// content has been written.
QByteArray iniBytes() {
    QFile f(tarvik::IniDateiPfad());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The full text of the message after a successful save. Tests compare the list of messages with
// this single entry, which also proves that no other message appeared.
QString gespeichertText() {
    return QStringLiteral("Ihre Projekte wurden gespeichert unter:\n") + tarvik::IniDateiPfad();
}

// Three projects A, B, C; A is current.
const QStringList DreiProjekte = {"[Projekte]",
                                  "1=A",
                                  "2=B",
                                  "3=C",
                                  "[Einstellungen]",
                                  "Aktuelles Projekt=1",
                                  "[A]",
                                  "Server=a.example",
                                  "Port=2121",
                                  "[B]",
                                  "Server=b.example",
                                  "[C]",
                                  "Server=c.example"};

// Builds and shows the dialog. The ini must be written before this call, because the tests expect
// the fields to hold its values as soon as the function returns.
std::unique_ptr<TF_Projekte> oeffnen() {
    auto dlg = std::make_unique<TF_Projekte>();
    dlg->show();
    // Mouse clicks and focus need a window that is really on screen. If it does not appear in time
    // the result is null, so callers check the pointer before they use it.
    if (!QTest::qWaitForWindowExposed(dlg.get()))
        return nullptr;
    return dlg;
}

// Clicks into the field and replaces its text by typing.
void tippen(QLineEdit* edit, const QString& text) {
    // The click is part of the meaning: in this dialog a mouse click into a field marks the
    // project as changed, while focus set in code does not. Delete empties the field before
    // typing, so an empty text clears it and types nothing.
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The centre is given in coordinates of the list's viewport, so mouse events that use it must be
// sent to viewport() and not to the list itself.
QPoint zeileMitte(TF_Projekte& dlg, int zeile) {
    return dlg.ListBox->visualRect(dlg.ListBoxEintraege->index(zeile)).center();
}

} // namespace

// Qt Test calls each private slot as a test of its own, and a slot named with _data supplies the
// rows for the slot of the same name. The tests share the ini file and the flag for the user
// directory. Most create the MeldungsAttrappe before the dialog, so that messages are caught from
// the start and the dialog is destroyed first.
class TestProjekte : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests. If the user directory cannot be set up, the failed check here
    // keeps Qt Test from running the others.
    void initTestCase() {
        tarvik::VerzeichnisseEinrichten();
        QVERIFY(tarvik::UserVerzeichnisVorhanden);
    }
    // Runs before each test and each data row. Without it a project saved by one test would show
    // up in the next, and the flag cleared by ohneUserVerzeichnisWirdNichtsGeschrieben would stop
    // every later save.
    void init() {
        QFile::remove(tarvik::IniDateiPfad());
        tarvik::UserVerzeichnisVorhanden = true;
    }

    // A dialog on an empty file shows the new project's values and its own texts.
    void neuZustand() {
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Projekt-Einstellungen"));
        QCOMPARE(dlg->Label6->text(), tarvik::IniDateiPfad());
        QVERIFY(dlg->Projekte().isEmpty());
        QCOMPARE(dlg->EditServer->text(), QString());
        QCOMPARE(dlg->EditServerVerz->text(), QStringLiteral("/wetter"));
        // The default folder ends with a slash, the same form in which ordnerWahl gets a chosen
        // folder back.
        QCOMPARE(dlg->EditLokalVerz->text(), QDir::homePath() + "/");
        QVERIFY(QDir(dlg->EditLokalVerz->text()).exists()); // the folder chooser opens on it
        QCOMPARE(dlg->EditMaske->text(), QStringLiteral("*.*"));
        QCOMPARE(dlg->EditPort->text(), QStringLiteral("21"));
        QVERIFY(dlg->CheckBoxUV->isChecked() && dlg->CheckBoxSound->isChecked() &&
                dlg->CheckBoxAttribut->isChecked());
        // A new project uploads safely; the check box names what it does.
        QVERIFY(dlg->CheckBoxSicher->isChecked());
        QCOMPARE(dlg->CheckBoxSicher->text(),
                 QStringLiteral("Sicher hochladen (temporärer Name, dann umbenennen)"));
        QVERIFY(!dlg->CheckBoxPassive->isChecked() && !dlg->CheckBoxLANConnect->isChecked() &&
                !dlg->CheckBoxAutoProjekt->isChecked() && !dlg->cbNichtSenden->isChecked());
        QCOMPARE(dlg->EditKennwort->echoMode(), QLineEdit::Password);
        // Being the default button is what lets Enter in a text field save, which
        // ersterProjektLaesstAktuellesNull relies on.
        QVERIFY(dlg->BitBtnSpeichern->isDefault());
        // Filling the fields while opening must not count as a change, or closing an untouched
        // dialog would ask whether to save.
        QVERIFY(!dlg->Geaendert);
    }

    // The port field takes 1 to 99999: 0 is refused with the field's own message.
    void portBereich() {
        auto dlg = oeffnen();
        QVERIFY(dlg);
        // The limits are floating point values, so they are compared with 1.0 and 99999.0;
        // QCOMPARE needs the same type on both sides.
        QCOMPARE(dlg->EditPort->KleinsterWert(), 1.0);
        QCOMPARE(dlg->EditPort->GroessterWert(), 99999.0);
        MeldungsAttrappe meldungen;
        tippen(dlg->EditPort, QStringLiteral("0"));
        // The range is checked when the field loses the focus, not while typing, so a click on
        // another field is needed to trigger the message.
        QTest::mouseClick(dlg->EditServer, Qt::LeftButton); // leaves the field
        // QTRY_COMPARE keeps the event loop running and retries, so the message may also arrive a
        // little after the click.
        QTRY_COMPARE(meldungen.texte().size(), 1);
        QVERIFY(meldungen.texte().first().contains(QStringLiteral("zwischen 1 und 99999")));
        // The refused 0 does not stay in the field: the 21 shown before is back.
        QCOMPARE(dlg->EditPort->text(), QStringLiteral("21"));
    }

    // "Verschlüsselung:": a new project starts with explicit TLS, a stored one without the key
    // shows none; implicit TLS with port 21 suggests 990 and back; saving writes the choice
    // and keeps the trusted fingerprint.
    void verschluesselung() {
        {
            // The inner block destroys this first dialog before the ini is written and the second
            // dialog opens on it.
            auto neu = oeffnen();
            QVERIFY(neu);
            QCOMPARE(neu->cbVerschluesselung->count(), 3);
            QCOMPARE(neu->cbVerschluesselung->itemText(0),
                     QStringLiteral("Keine (unverschlüsseltes FTP)"));
            QCOMPARE(neu->cbVerschluesselung->itemText(1),
                     QStringLiteral("Explizites FTP über TLS"));
            QCOMPARE(neu->cbVerschluesselung->itemText(2),
                     QStringLiteral("Implizites FTP über TLS"));
            // The index of the entry is also the number stored under the TLS key: 0 for none, 1
            // for explicit, 2 for implicit.
            QCOMPARE(neu->cbVerschluesselung->currentIndex(), 1);
            QVERIFY(!neu->Geaendert);
        }
        // 32 times two hex digits give 64 characters, the length of a SHA-256 value in hex.
        const QString fp = QStringLiteral("0A").repeated(32);
        iniSchreiben({"[Projekte]", "1=A", "2=B", "[Einstellungen]", "Aktuelles Projekt=1", "[A]",
                      "Server=a.example", "Port=21", "TLS=1", "Zertifikat-SHA256=" + fp, "[B]",
                      "Server=b.example"});
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->cbVerschluesselung->currentIndex(), 1);
        // The keys walk through both directions of the port rule: Down takes index 1 to 2 and port
        // 21 to 990, Up takes both back. Real key events are used because the port is expected to
        // follow the user's choice.
        QTest::keyClick(dlg->cbVerschluesselung, Qt::Key_Down);
        QCOMPARE(dlg->cbVerschluesselung->currentIndex(), 2);
        QCOMPARE(dlg->EditPort->text(), QStringLiteral("990"));
        QVERIFY(dlg->Geaendert);
        QTest::keyClick(dlg->cbVerschluesselung, Qt::Key_Up);
        QCOMPARE(dlg->EditPort->text(), QStringLiteral("21"));
        // The test goes back to implicit TLS before saving, so the file must end up with TLS=2 and
        // port 990.
        QTest::keyClick(dlg->cbVerschluesselung, Qt::Key_Down);
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QCOMPARE(datei().readString("A", ini::TLS, {}), QStringLiteral("2"));
        QCOMPARE(datei().readString("A", ini::Port, {}), QStringLiteral("990"));
        // The fingerprint was accepted on port 21: port 990 must prove itself anew.
        QCOMPARE(datei().readString("A", ini::ZertifikatSHA256, {}), QString());
        // A started with four keys and has 30 after the save, since saving writes the full set of
        // keys. This is the same number as in the key list in neuerNameHaengtProjektAn, so a new
        // key changes both places.
        QCOMPARE(datei().readSection("A").size(), 30);

        // B has no key: shown as unencrypted, and a port other than 21 stays as it is.
        dlg->ListBox->setCurrentIndex(dlg->ListBoxEintraege->index(1));
        // The row was set in code and not by a click, so the handler is called by hand to load B
        // into the fields.
        dlg->ListBoxClick();
        QCOMPARE(dlg->EditProjektName->text(), QStringLiteral("B"));
        QCOMPARE(dlg->cbVerschluesselung->currentIndex(), 0);
    }

    // A stored certificate fingerprint or pinned host key belongs to the server it was accepted
    // for: a change of Server or Port drops it, anything else keeps it.
    void zertifikatGehoertZumServer_data() {
        // Each row changes one field. Server names are compared without regard to case, so
        // "A.EXAMPLE" is still a.example and keeps the stored values, while port 2121 instead of
        // 21 counts as another server.
        QTest::addColumn<QString>("feldName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bleibt");
        QTest::newRow("Benutzer geändert") << "EditBenutzer"
                                           << "jemand" << true;
        QTest::newRow("Server geändert") << "EditServer"
                                         << "b.example" << false;
        QTest::newRow("Server nur in Großbuchstaben") << "EditServer"
                                                      << "A.EXAMPLE" << true;
        QTest::newRow("Port geändert") << "EditPort"
                                       << "2121" << false;
    }
    void zertifikatGehoertZumServer() {
        QFETCH(QString, feldName);
        QFETCH(QString, text);
        QFETCH(bool, bleibt);
        // The two values differ, so that one stored under the other's key would be noticed.
        const QString fp = QStringLiteral("0A").repeated(32);
        const QString hostschluessel = QStringLiteral("5b").repeated(32);
        iniSchreiben({"[Projekte]", "1=A", "[Einstellungen]", "Aktuelles Projekt=1", "[A]",
                      "Server=a.example", "Port=21", "TLS=1", "Zertifikat-SHA256=" + fp,
                      "Zertifikat-Host=a.example:21", "Hostschluessel-SHA256=" + hostschluessel});
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        // The port field is found as well, because EditNum is a kind of QLineEdit. The check below
        // catches a wrong object name in the data.
        auto* feld = dlg->findChild<QLineEdit*>(feldName);
        QVERIFY(feld);
        tippen(feld, text);
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        // Fingerprint, its host entry and the host key stay or go together. The default is an
        // empty string, so an emptied key and a removed one both pass as dropped.
        QCOMPARE(datei().readString("A", ini::ZertifikatSHA256, {}), bleibt ? fp : QString());
        QCOMPARE(datei().readString("A", ini::ZertifikatHost, {}),
                 bleibt ? QStringLiteral("a.example:21") : QString());
        QCOMPARE(datei().readString("A", ini::HostschluesselSHA256, {}),
                 bleibt ? hostschluessel : QString());
    }

    // The connection and deletion keys are shown as stored (missing ones with their defaults)
    // and written back by a save unchanged; the pinned host key is kept as it was.
    void verbindungRundreise_data() {
        // The columns after the first say what the dialog must show and, after a save without
        // changes, what the file must hold.
        QTest::addColumn<QStringList>("zeilen");
        QTest::addColumn<int>("protokoll");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("schluesseldatei");
        QTest::addColumn<int>("verbindungen");
        QTest::addColumn<bool>("loeschen");
        QTest::addColumn<QString>("nieLoeschen");
        QTest::addColumn<QString>("hostschluessel");
        QTest::newRow("fehlen") << QStringList{} << 0 << "21"
                                << "" << 4 << false << ""
                                << "";
        const QString hex = QStringLiteral("c3").repeated(32);
        // No port is given here, so the field shows 22, the default for SFTP, and the save writes
        // it out.
        QTest::newRow("SFTP mit allem")
            << QStringList{"Protokoll=1",
                           "Schluesseldatei=/home/anna/.ssh/id_ed25519",
                           "Hostschluessel-SHA256=" + hex,
                           "Verbindungen=8",
                           "Loeschen=1",
                           "NieLoeschen=downloads/*;*.pdf"}
            << 1 << "22"
            << "/home/anna/.ssh/id_ed25519" << 8 << true << "downloads/*;*.pdf" << hex;
        QTest::newRow("SFTP eigener Port, eine Verbindung")
            << QStringList{"Protokoll=1", "Port=2222", "Verbindungen=1"} << 1 << "2222"
            << "" << 1 << false << ""
            << "";
        // Values outside the known range fall back to the default and are not moved to the nearest
        // limit: protocol 7 is shown as 0, and 12 connections become 4, not the maximum of 8. The
        // save then writes these corrected values.
        QTest::newRow("unbekannte Werte")
            << QStringList{"Protokoll=7", "Verbindungen=12", "Loeschen=0", "NieLoeschen=*.pdf"} << 0
            << "21"
            << "" << 4 << false << "*.pdf"
            << "";
    }
    void verbindungRundreise() {
        QFETCH(QStringList, zeilen);
        QFETCH(int, protokoll);
        QFETCH(QString, port);
        QFETCH(QString, schluesseldatei);
        QFETCH(int, verbindungen);
        QFETCH(bool, loeschen);
        QFETCH(QString, nieLoeschen);
        QFETCH(QString, hostschluessel);
        // The extra lines go to the end of the list, so [P] must stay the last section or they
        // would land in another one.
        iniSchreiben(QStringList{"[Projekte]", "1=P", "[Einstellungen]", "Aktuelles Projekt=1",
                                 "[P]", "Server=p.example"} +
                     zeilen);
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->cbProtokoll->currentIndex(), protokoll);
        QCOMPARE(dlg->EditPort->text(), port);
        QCOMPARE(dlg->EditSchluesseldatei->text(), schluesseldatei);
        QCOMPARE(dlg->SpinEditVerbindungen->value(), verbindungen);
        QCOMPARE(dlg->CheckBoxLoeschen->isChecked(), loeschen);
        QCOMPARE(dlg->EditNieLoeschen->text(), nieLoeschen);
        // Replacing a missing or unknown value by its default is not a change by the user.
        QVERIFY(!dlg->Geaendert);

        // Saving works although nothing was changed, which makes the round trip from file to
        // fields and back possible.
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QCOMPARE(meldungen.texte(), QStringList{gespeichertText()});
        // With "fehlt" as default, rows that expect an empty text prove that the key was written
        // with an empty value and is not just missing.
        const auto gespeichert = [](const QString& schluessel) {
            return datei().readString("P", schluessel, QStringLiteral("fehlt"));
        };
        QCOMPARE(gespeichert(ini::Protokoll), QString::number(protokoll));
        QCOMPARE(gespeichert(ini::Port), port);
        QCOMPARE(gespeichert(ini::Schluesseldatei), schluesseldatei);
        QCOMPARE(gespeichert(ini::Verbindungen), QString::number(verbindungen));
        QCOMPARE(gespeichert(ini::Loeschen), QString::number(loeschen ? 1 : 0));
        QCOMPARE(gespeichert(ini::NieLoeschen), nieLoeschen);
        QCOMPARE(gespeichert(ini::HostschluesselSHA256), hostschluessel);
    }

    // "Alle Dateien erst hochladen, dann gemeinsam veröffentlichen" needs the safe upload: it
    // can be ticked only while that is, and its key goes to the file as shown.
    void allesAufEinmalNurMitSicher_data() {
        // The fourth combination, AllesAufEinmal=1 without the safe upload, is not among the rows.
        // A missing SicherHochladen counts as off for a stored project, unlike for a new one.
        QTest::addColumn<QStringList>("zeilen");
        QTest::addColumn<bool>("sicher");
        QTest::addColumn<bool>("aufEinmal");
        QTest::newRow("neither") << QStringList{} << false << false;
        QTest::newRow("safe") << QStringList{"SicherHochladen=1"} << true << false;
        QTest::newRow("both") << QStringList{"SicherHochladen=1", "AllesAufEinmal=1"} << true
                              << true;
    }
    void allesAufEinmalNurMitSicher() {
        QFETCH(QStringList, zeilen);
        QFETCH(bool, sicher);
        QFETCH(bool, aufEinmal);
        iniSchreiben(QStringList{"[Projekte]", "1=P", "[Einstellungen]", "Aktuelles Projekt=1",
                                 "[P]", "Server=p.example"} +
                     zeilen);
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->CheckBoxAllesAufEinmal->text(),
                 QStringLiteral("Alle Dateien erst hochladen, dann gemeinsam veröffentlichen"));
        QCOMPARE(dlg->CheckBoxAllesAufEinmal->isChecked(), aufEinmal);
        QCOMPARE(dlg->CheckBoxAllesAufEinmal->isEnabled(), sicher);
        QVERIFY(!dlg->Geaendert);
        // Its place: right under the safe upload's box, indented.
        QVERIFY(dlg->CheckBoxAllesAufEinmal->geometry().top() >
                dlg->CheckBoxSicher->geometry().bottom());
        // geometry() is relative to the parent widget, so these comparisons make sense as long as
        // the three boxes share one parent.
        QVERIFY(dlg->CheckBoxAllesAufEinmal->geometry().top() <
                dlg->CheckBoxLoeschen->geometry().top());
        QVERIFY(dlg->CheckBoxAllesAufEinmal->geometry().left() >
                dlg->CheckBoxSicher->geometry().left());

        // The first click turns the safe upload to its opposite and the second restores it. The
        // dependent box must follow both times, and its tick must survive being disabled in
        // between, which the last check relies on.
        QTest::mouseClick(dlg->CheckBoxSicher, Qt::LeftButton);
        QCOMPARE(dlg->CheckBoxAllesAufEinmal->isEnabled(), !sicher);
        QVERIFY(dlg->Geaendert);
        QTest::mouseClick(dlg->CheckBoxSicher, Qt::LeftButton);
        QCOMPARE(dlg->CheckBoxAllesAufEinmal->isEnabled(), sicher);
        if (sicher) // a click on a box that is not enabled does nothing
            QTest::mouseClick(dlg->CheckBoxAllesAufEinmal, Qt::LeftButton);
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        // Row "safe" starts unticked, the click ticks it and 1 is stored. Row "both" starts
        // ticked, the click unticks it and 0 is stored. In row "neither" no click is made and 0 is
        // stored, so the key is written in any case.
        QCOMPARE(datei().readString("P", ini::AllesAufEinmal, QStringLiteral("fehlt")),
                 QString::number((sicher ? !aufEinmal : aufEinmal) ? 1 : 0));
    }

    // Values changed in the dialog reach the file.
    void verbindungAendern() {
        iniSchreiben({"[Projekte]", "1=P", "[Einstellungen]", "Aktuelles Projekt=1", "[P]",
                      "Server=p.example"});
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        // Choosing SFTP has to come first: it enables the key file field that is typed into next,
        // and it moves the port from 21 to 22, which is checked in the file below.
        QTest::keyClick(dlg->cbProtokoll, Qt::Key_Down);
        tippen(dlg->EditSchluesseldatei, "/keys/id_rsa");
        dlg->SpinEditVerbindungen->setFocus();
        // One step down from the default of 4 gives the 3 expected below.
        QTest::keyClick(dlg->SpinEditVerbindungen, Qt::Key_Down);
        // The field for the exceptions is disabled until this box is ticked, so text typed into it
        // before would be lost.
        QTest::mouseClick(dlg->CheckBoxLoeschen, Qt::LeftButton);
        tippen(dlg->EditNieLoeschen, "downloads/*;*.pdf");
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QCOMPARE(datei().readString("P", ini::Protokoll, {}), QStringLiteral("1"));
        QCOMPARE(datei().readString("P", ini::Port, {}), QStringLiteral("22"));
        QCOMPARE(datei().readString("P", ini::Schluesseldatei, {}), QStringLiteral("/keys/id_rsa"));
        QCOMPARE(datei().readString("P", ini::Verbindungen, {}), QStringLiteral("3"));
        QCOMPARE(datei().readString("P", ini::Loeschen, {}), QStringLiteral("1"));
        QCOMPARE(datei().readString("P", ini::NieLoeschen, {}),
                 QStringLiteral("downloads/*;*.pdf"));
    }

    // Kept times and the speed limit: shown as stored (kept and no limit when the keys are
    // missing), changed in the dialog and written by a save.
    void uebertragungRundreise_data() {
        // In row "fehlen" a project without the keys keeps the times and has a limit of 0, which
        // stands for no limit. Row "gesetzt" stores the opposite tick and a real limit.
        QTest::addColumn<QStringList>("zeilen");
        QTest::addColumn<bool>("zeit");
        QTest::addColumn<int>("bandbreite");
        QTest::newRow("fehlen") << QStringList{} << true << 0;
        QTest::newRow("gesetzt") << QStringList{"ZeitBehalten=0", "Bandbreite=250"} << false << 250;
    }
    void uebertragungRundreise() {
        QFETCH(QStringList, zeilen);
        QFETCH(bool, zeit);
        QFETCH(int, bandbreite);
        iniSchreiben(QStringList{"[Projekte]", "1=P", "[Einstellungen]", "Aktuelles Projekt=1",
                                 "[P]", "Server=p.example"} +
                     zeilen);
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->CheckBoxZeitBehalten->text(),
                 QStringLiteral("Änderungszeit der Dateien auf dem Server übernehmen"));
        QCOMPARE(dlg->CheckBoxZeitBehalten->isChecked(), zeit);
        QCOMPARE(dlg->SpinEditBandbreite->value(), bandbreite);
        QCOMPARE(dlg->SpinEditBandbreite->minimum(), 0);
        QVERIFY(!dlg->Geaendert);
        // "Höchstens … KB/s": the caption before the field names it, the unit follows it.
        QStringList texte;
        // A label names a field by being its buddy, so collecting the texts of all such labels
        // proves that exactly one caption belongs to the spin box.
        for (const QLabel* l : dlg->findChildren<QLabel*>())
            if (l->buddy() == dlg->SpinEditBandbreite)
                texte << l->text();
        QCOMPARE(texte, QStringList{QStringLiteral("Höchstens")});
        // The unit is a plain label without a buddy. One visible label with this text anywhere in
        // the dialog is enough.
        bool einheit = false;
        for (const QLabel* l : dlg->findChildren<QLabel*>())
            einheit = einheit || (l->text() == QLatin1String("KB/s") && l->isVisible());
        QVERIFY(einheit);

        // The click turns the tick around, so the value expected in the file is the opposite of
        // the one shown: a project without the key ends with 0, one with ZeitBehalten=0 ends with
        // 1.
        QTest::mouseClick(dlg->CheckBoxZeitBehalten, Qt::LeftButton);
        dlg->SpinEditBandbreite->setFocus();
        // Selecting the old number lets the typed digits replace it. Without this, 512 would be
        // added to the 250 of the second row.
        dlg->SpinEditBandbreite->selectAll();
        QTest::keyClicks(dlg->SpinEditBandbreite, "512");
        QVERIFY(dlg->Geaendert);
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QCOMPARE(meldungen.texte(), QStringList{gespeichertText()});
        QCOMPARE(datei().readString("P", ini::ZeitBehalten, {}),
                 zeit ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(datei().readString("P", ini::Bandbreite, {}), QStringLiteral("512"));
    }

    // The backup folder on the server: shown as stored, saved as typed (trimmed), and
    // SicherungenBehalten, which has no field, stays as it is.
    void sicherungsordner() {
        // SicherungenBehalten is set to a value of its own here, so its survival can be told from
        // a key that was removed.
        iniSchreiben({"[Projekte]", "1=P", "[Einstellungen]", "Aktuelles Projekt=1", "[P]",
                      "Server=p.example", "Sicherungsordner=/alt", "SicherungenBehalten=4"});
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->EditSicherungsordner->text(), QStringLiteral("/alt"));
        dlg->EditSicherungsordner->clear();
        // The blanks around the text are typed on purpose. They must be gone in the file, which
        // holds "/sicherung".
        tippen(dlg->EditSicherungsordner, " /sicherung ");
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QCOMPARE(datei().readString("P", ini::Sicherungsordner, {}), QStringLiteral("/sicherung"));
        // Saving updates the keys it knows inside the section and does not rebuild the section, so
        // a key without a field keeps its value.
        QCOMPARE(datei().readString("P", ini::SicherungenBehalten, {}), QStringLiteral("4"));
    }

    // Choosing the protocol moves the port between 21 (990 with implicit TLS) and 22 only when
    // it still holds the other protocol's default.
    void portFolgtProtokoll_data() {
        // Rows without a protocol start as FTP, rows with Protokoll=1 as SFTP, and each is
        // switched to the other one. A port that is not the default of the protocol being left
        // stays: 2121 under FTP, 2222 under SFTP, and also 22 under FTP or 21 under SFTP, although
        // those are defaults of the other side.
        QTest::addColumn<QStringList>("zeilen");
        QTest::addColumn<QString>("danach");
        QTest::newRow("21 wird 22") << QStringList{"Port=21"} << "22";
        QTest::newRow("990 implizit wird 22") << QStringList{"Port=990", "TLS=2"} << "22";
        QTest::newRow("2121 bleibt") << QStringList{"Port=2121"} << "2121";
        QTest::newRow("22 bei FTP bleibt") << QStringList{"Port=22"} << "22";
        QTest::newRow("SFTP 22 wird 21") << QStringList{"Protokoll=1"} << "21";
        // The TLS choice decides the port on the way back to FTP even though its box is disabled
        // while SFTP is chosen.
        QTest::newRow("SFTP 22 wird 990 implizit") << QStringList{"Protokoll=1", "TLS=2"} << "990";
        QTest::newRow("SFTP 2222 bleibt") << QStringList{"Protokoll=1", "Port=2222"} << "2222";
        QTest::newRow("SFTP 21 bleibt") << QStringList{"Protokoll=1", "Port=21"} << "21";
    }
    void portFolgtProtokoll() {
        QFETCH(QStringList, zeilen);
        QFETCH(QString, danach);
        iniSchreiben(
            QStringList{"[Projekte]", "1=P", "[Einstellungen]", "Aktuelles Projekt=1", "[P]"} +
            zeilen);
        auto dlg = oeffnen();
        QVERIFY(dlg);
        // Both starting values are taken from the dialog, because some rows leave the port out and
        // get it from the defaults.
        const int vorher = dlg->cbProtokoll->currentIndex();
        const QString portVorher = dlg->EditPort->text();
        QTest::keyClick(dlg->cbProtokoll, vorher == 0 ? Qt::Key_Down : Qt::Key_Up);
        // The box has two entries, so 1 minus the old index is the other one: 0 becomes 1 and 1
        // becomes 0.
        QCOMPARE(dlg->cbProtokoll->currentIndex(), 1 - vorher);
        QCOMPARE(dlg->EditPort->text(), danach);
        QVERIFY(dlg->Geaendert);
        // A port that followed the choice follows it back.
        if (danach != portVorher) {
            // Ports that did not move are left out of the way back. With Port=22 under FTP the
            // number stays on the way to SFTP, but there it equals the default, so by the same
            // rule going back would turn it into 21.
            QTest::keyClick(dlg->cbProtokoll, vorher == 0 ? Qt::Key_Up : Qt::Key_Down);
            QCOMPARE(dlg->EditPort->text(), portVorher);
        }
    }

    // SFTP disables, without hiding, what means nothing over SSH and enables the key file;
    // "Nie löschen:" is open only while deleting on the server is on.
    void steuerungenFolgenAuswahl() {
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->cbProtokoll->count(), 2);
        QCOMPARE(dlg->cbProtokoll->itemText(0), QStringLiteral("FTP"));
        QCOMPARE(dlg->cbProtokoll->itemText(1), QStringLiteral("SFTP (SSH)"));
        QCOMPARE(dlg->SpinEditVerbindungen->minimum(), 1);
        QCOMPARE(dlg->SpinEditVerbindungen->maximum(), 8);
        QCOMPARE(dlg->SpinEditVerbindungen->value(), 4);
        // Returns the enabled state of four controls in a fixed order: passive mode, TLS choice,
        // key file, and the button beside it. It reads them anew on each call, so the same helper
        // serves before and after the protocol changes.
        const auto freigegeben = [&] {
            return QList<bool>{
                dlg->CheckBoxPassive->isEnabled(), dlg->cbVerschluesselung->isEnabled(),
                dlg->EditSchluesseldatei->isEnabled(), dlg->BitBtnSchluesseldatei->isEnabled()};
        };
        QCOMPARE(freigegeben(), (QList<bool>{true, true, false, false}));
        QCOMPARE(dlg->EditPort->toolTip(), QStringLiteral("Standard: 21"));
        QTest::keyClick(dlg->cbProtokoll, Qt::Key_Down);
        QCOMPARE(freigegeben(), (QList<bool>{false, false, true, true}));
        // The FTP controls are greyed out but stay on screen, so the layout does not jump when the
        // protocol changes.
        QVERIFY(dlg->CheckBoxPassive->isVisible() && dlg->cbVerschluesselung->isVisible());
        QCOMPARE(dlg->EditPort->toolTip(), QStringLiteral("Standard: 22"));
        // Tab runs from the protocol past the disabled TLS choice to the port.
        dlg->cbProtokoll->setFocus();
        QTest::keyClick(dlg->cbProtokoll, Qt::Key_Tab);
        // The cast gives both sides the type QWidget*, which QCOMPARE requires.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg->EditPort));

        QCOMPARE(dlg->CheckBoxLoeschen->text(),
                 QStringLiteral("Auf dem Server löschen, was lokal gelöscht wurde"));
        // The field for the exceptions must follow the box in both directions, so the box is
        // clicked twice below.
        QVERIFY(!dlg->CheckBoxLoeschen->isChecked() && !dlg->EditNieLoeschen->isEnabled());
        QTest::mouseClick(dlg->CheckBoxLoeschen, Qt::LeftButton);
        QVERIFY(dlg->EditNieLoeschen->isEnabled());
        QTest::mouseClick(dlg->CheckBoxLoeschen, Qt::LeftButton);
        QVERIFY(!dlg->EditNieLoeschen->isEnabled());
    }

    // "..." beside the key file opens in ~/.ssh and takes the private key; a public key is
    // refused with a message and the field stays as it was.
    void schluesseldateiWaehlen_data() {
        // Both rows use the same folder and the same protocol. They differ in the chosen file
        // alone, so the refusal must come from that.
        QTest::addColumn<QString>("datei");
        QTest::addColumn<bool>("genommen");
        QTest::newRow("privat") << "id_ed25519" << true;
        QTest::newRow("öffentlich") << "id_ed25519.pub" << false;
    }
    void schluesseldateiWaehlen() {
        QFETCH(QString, datei);
        QFETCH(bool, genommen);
        const QString ssh = QDir::homePath() + "/.ssh";
        // The folder and both files must exist before the chooser opens, since the chooser starts
        // in the folder and a file is selected in it.
        QVERIFY(QDir().mkpath(ssh));
        QVERIFY(tarvik::test::BytesSchreiben(ssh + "/id_ed25519", "privat"));
        QVERIFY(tarvik::test::BytesSchreiben(ssh + "/id_ed25519.pub", "oeffentlich"));
        // The project is stored with SFTP because the button beside the key file is disabled for
        // FTP.
        iniSchreiben(
            {"[Projekte]", "1=P", "[Einstellungen]", "Aktuelles Projekt=1", "[P]", "Protokoll=1"});
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QString startOrdner;
        // The click below opens a modal chooser and does not return until that is closed. The
        // timer is therefore set first and fires inside the chooser's own event loop, where it
        // picks the file and closes the chooser.
        QTimer::singleShot(0, this, [&] {
            auto* waehler = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(waehler);
            startOrdner = waehler->directory().absolutePath();
            waehler->selectFile(ssh + "/" + datei);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast to the
            // base class. The call is virtual, so the chooser's own version still runs.
            static_cast<QDialog*>(waehler)->accept(); // as the dialog's own OK button
        });
        QTest::mouseClick(dlg->BitBtnSchluesseldatei, Qt::LeftButton);
        // The variable stays empty if the timer finds no chooser, so this comparison also proves
        // that the chooser was open.
        QCOMPARE(startOrdner, ssh);
        QCOMPARE(dlg->EditSchluesseldatei->text(), genommen ? ssh + "/" + datei : QString());
        // A refused file must leave no trace: the field stays empty and the project is not marked
        // as changed.
        QCOMPARE(dlg->Geaendert, genommen);
        QCOMPARE(meldungen.anfragen.size(), genommen ? 0 : 1);
        if (!genommen)
            QVERIFY(meldungen.texte().first().contains("ohne \".pub\""));
    }

    // The first project saved into an empty list, by Enter in the name field, leaves no
    // current project.
    void ersterProjektLaesstAktuellesNull() {
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        tippen(dlg->EditProjektName, "Neu");
        // Return in the name field triggers the default button, which is the one for saving.
        QTest::keyClick(dlg->EditProjektName, Qt::Key_Return);
        QCOMPARE(meldungen.texte(), QStringList{gespeichertText()});
        QCOMPARE(datei().readString(ini::Projekte, "1", {}), QStringLiteral("Neu"));
        // With -1 as default, a stored 0 can be told from a missing key. Here 0 means that no
        // project is current, although the list now has one.
        QCOMPARE(datei().readInteger(ini::Einstellungen, ini::AktuellesProjekt, -1), 0);
        // The fields were not touched, so these values show that a save also writes the defaults
        // of a new project.
        QCOMPARE(datei().readString("Neu", ini::ServerVerzeichnis, {}), QStringLiteral("/wetter"));
        QCOMPARE(datei().readString("Neu", ini::SicherHochladen, {}), QStringLiteral("1"));
        QCOMPARE(dlg->Projekte(), QStringList{"Neu"});
        QVERIFY(!dlg->Geaendert);
    }

    // Saving under a new name appends a project with the dialog's values; the shown project
    // keeps its section, and the dialog shows the current project again.
    void neuerNameHaengtProjektAn() {
        iniSchreiben(DreiProjekte);
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->EditProjektName->text(), QStringLiteral("A"));
        // The fields still hold A's values when the name changes, so D starts as a copy of A. The
        // server and the passive mode are then changed for D.
        tippen(dlg->EditProjektName, "D");
        tippen(dlg->EditServer, "d.example");
        QTest::mouseClick(dlg->CheckBoxPassive, Qt::LeftButton);
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QCOMPARE(meldungen.texte(), QStringList{gespeichertText()});

        QCOMPARE(datei().readSection(ini::Projekte).size(), 4);
        QCOMPARE(datei().readString(ini::Projekte, "4", {}), QStringLiteral("D"));
        // Compared below in file order, so this list also fixes the sequence in which the keys are
        // written. A key added to the save belongs here at the same place.
        const QStringList schluessel = {ini::Server,
                                        ini::Benutzer,
                                        ini::Kennwort,
                                        ini::LokalesVerzeichnis,
                                        ini::ServerVerzeichnis,
                                        ini::PassiveUebertragung,
                                        ini::ConnectViaLan,
                                        ini::InternetVerbindung,
                                        ini::SoundAbspielen,
                                        ini::Autoprojekt,
                                        ini::Dateimaske,
                                        ini::Unterverzeichnisse,
                                        ini::NichtSenden,
                                        ini::NichtSendenCheck,
                                        ini::Attribut,
                                        ini::Port,
                                        ini::TLS,
                                        ini::ZertifikatSHA256,
                                        ini::ZertifikatHost,
                                        ini::SicherHochladen,
                                        ini::AllesAufEinmal,
                                        ini::Protokoll,
                                        ini::Schluesseldatei,
                                        ini::HostschluesselSHA256,
                                        ini::Verbindungen,
                                        ini::Loeschen,
                                        ini::NieLoeschen,
                                        ini::ZeitBehalten,
                                        ini::Bandbreite,
                                        ini::Sicherungsordner};
        QCOMPARE(datei().readSection("D"), schluessel);
        QCOMPARE(datei().readString("D", ini::Server, {}), QStringLiteral("d.example"));
        // The port was not edited, so D takes over the 2121 that was loaded from A.
        QCOMPARE(datei().readString("D", ini::Port, {}), QStringLiteral("2121"));
        QCOMPARE(datei().readString("D", ini::PassiveUebertragung, {}), QStringLiteral("1"));
        // A's section has no key: it uploads as before, and so does the copy.
        QVERIFY(!dlg->CheckBoxSicher->isChecked());
        QCOMPARE(datei().readString("D", ini::SicherHochladen, {}), QStringLiteral("0"));
        // A keeps the two keys it had. The name in the field, not the selected row, decides which
        // section is written.
        QCOMPARE(datei().readSection("A"), (QStringList{ini::Server, ini::Port}));
        QCOMPARE(datei().readString("A", ini::Server, {}), QStringLiteral("a.example"));
        QCOMPARE(datei().readInteger(ini::Einstellungen, ini::AktuellesProjekt, -1), 1);

        // After saving, the dialog goes back to the project whose number is stored as current.
        // That is A in row 0, not the new D.
        QCOMPARE(dlg->EditProjektName->text(), QStringLiteral("A"));
        QCOMPARE(dlg->EditServer->text(), QStringLiteral("a.example"));
        QCOMPARE(dlg->AusgewaehlteZeile(), 0);
    }

    // Selecting B with the keyboard and saving it keeps A as the current project.
    void gespeichertesProjektWirdNichtAktuell() {
        iniSchreiben(DreiProjekte);
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        dlg->ListBox->setFocus();
        // The arrow key alone must load the project, so selecting with the keyboard works like a
        // click.
        QTest::keyClick(dlg->ListBox, Qt::Key_Down);
        QCOMPARE(dlg->EditProjektName->text(), QStringLiteral("B"));
        QCOMPARE(dlg->EditServer->text(), QStringLiteral("b.example"));
        tippen(dlg->EditServer, "b2.example");
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QCOMPARE(datei().readString("B", ini::Server, {}), QStringLiteral("b2.example"));
        // Saving a project does not make it the current one: the number stays 1, and the two
        // checks after this show that the dialog returns to A.
        QCOMPARE(datei().readInteger(ini::Einstellungen, ini::AktuellesProjekt, -1), 1);
        QCOMPARE(dlg->EditProjektName->text(), QStringLiteral("A"));
        QCOMPARE(dlg->EditServer->text(), QStringLiteral("a.example"));
    }

    // Project names differ by case, so saving as "alpha" while "Alpha" is loaded adds a second
    // project instead of overwriting the first. The reserved names in namenWerdenAbgelehnt are
    // compared without case.
    void grossUndKleinSindZweiProjekte() {
        iniSchreiben({"[Projekte]", "1=Alpha", "[Alpha]", "Server=x"});
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        tippen(dlg->EditProjektName, "alpha");
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QCOMPARE(dlg->Projekte(), (QStringList{"Alpha", "alpha"}));
        QCOMPARE(datei().readString(ini::Projekte, "2", {}), QStringLiteral("alpha"));
    }

    // Without a name no section is written and nothing is said, but the list (in list order,
    // without empty entries) and the number at opening are written again.
    void leererNameSchreibtNurListe() {
        iniSchreiben({"[Projekte]", "1=A", "3=C", "[Einstellungen]", "Aktuelles Projekt=7", "[A]",
                      "Server=a.example"});
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        // The list has two entries, and the rows are read under the numbers 1 and 2. Number 2 is
        // missing in the file and gives an empty row, while C under number 3 does not appear.
        QCOMPARE(dlg->Projekte(), (QStringList{"A", ""}));
        // The stored 7 lies beyond the two rows and is lowered to 2.
        QCOMPARE(dlg->AktuellesProjektBeimOeffnen, 2);
        tippen(dlg->EditProjektName, "");
        tippen(dlg->EditServer, "neu.example");
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QVERIFY(meldungen.anfragen.isEmpty());
        // The empty row is skipped on writing, so one numbered entry is left.
        QCOMPARE(datei().readSection(ini::Projekte), QStringList{"1"});
        // The lowered number from opening is written as it is, although the list has now shrunk to
        // one entry.
        QCOMPARE(datei().readInteger(ini::Einstellungen, ini::AktuellesProjekt, -1), 2);
        // Sorted because this check is about which sections exist and not about their order. No
        // section may have been made for the empty name.
        QStringList sektionen = datei().readSections();
        sektionen.sort();
        QCOMPARE(sektionen, (QStringList{"A", ini::Einstellungen, ini::Projekte}));
        // The server name typed above must not reach A, even though A was the project shown when
        // the dialog opened.
        QCOMPARE(datei().readString("A", ini::Server, {}), QStringLiteral("a.example"));
    }

    void serverVerzeichnisAusLeerzeichen() {
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        tippen(dlg->EditProjektName, "P");
        tippen(dlg->EditServerVerz, "   ");
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        // An emptied server folder is a valid choice. The key must exist with an empty value,
        // which is why its presence is checked on its own and the read below uses "x" as default.
        // The field must not be filled with the default "/wetter" again.
        QVERIFY(datei().valueExists("P", ini::ServerVerzeichnis));
        QCOMPARE(datei().readString("P", ini::ServerVerzeichnis, "x"), QString());
        QCOMPARE(dlg->EditServerVerz->text(), QString());
    }

    // The empty line in the second row leaves [P] without a port key, so the default for FTP
    // appears.
    void portFeld_data() {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("2121") << "Port=2121"
                              << "2121";
        QTest::newRow("fehlt") << ""
                               << "21";
    }
    void portFeld() {
        QFETCH(QString, zeile);
        QFETCH(QString, erwartet);
        iniSchreiben({"[Projekte]", "1=P", "[Einstellungen]", "Aktuelles Projekt=1", "[P]", zeile});
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->EditPort->text(), erwartet);
    }

    // The password is stored scrambled and comes back; the toggle button shows it in red.
    void kennwortUndAnzeige() {
        // The text has a blank, an umlaut and a character beyond Latin-1, so the scrambling has to
        // carry more than plain letters.
        const QString kennwort = QStringLiteral("Geh€im ä!");
        MeldungsAttrappe meldungen;
        {
            // The block destroys the first dialog, so the password seen in the second one can come
            // from nowhere but the file.
            auto dlg = oeffnen();
            QVERIFY(dlg);
            tippen(dlg->EditProjektName, "P");
            // Characters beyond ASCII can't be typed as key events; they are put in as a paste.
            QTest::mouseClick(dlg->EditKennwort, Qt::LeftButton);
            dlg->EditKennwort->insert(kennwort);
            QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        }
        const QString gespeichert = datei().readString("P", ini::Kennwort, {});
        QCOMPARE(gespeichert, tarvik::KennwortVerschluesseln(kennwort));
        // Looks at the raw bytes of the whole file, so the plain text may not appear under another
        // key either.
        QVERIFY(!iniBytes().contains("Geh"));
        // The first project saved into an empty list leaves the current number at 0. It is set to
        // 1 here so that the next dialog opens on P and loads the password.
        QVERIFY(datei().writeInteger(ini::Einstellungen, ini::AktuellesProjekt, 1));

        auto dlg = oeffnen();
        QVERIFY(dlg);
        QCOMPARE(dlg->EditKennwort->text(), kennwort);
        QCOMPARE(dlg->EditKennwort->echoMode(), QLineEdit::Password);
        QTest::mouseClick(dlg->SpeedButton2, Qt::LeftButton);
        QCOMPARE(dlg->EditKennwort->echoMode(), QLineEdit::Normal);
        // The colour of the button tells the state: red while the text is readable, dark green
        // while it is hidden.
        QCOMPARE(dlg->SpeedButton2->palette().color(QPalette::ButtonText), QColor(Qt::red));
        // Each button controls its own field. The user name is still hidden after the password was
        // shown, and SpeedButton1 opens it below.
        QCOMPARE(dlg->EditBenutzer->echoMode(), QLineEdit::Password);
        QTest::mouseClick(dlg->SpeedButton2, Qt::LeftButton);
        QCOMPARE(dlg->EditKennwort->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg->SpeedButton2->palette().color(QPalette::ButtonText), QColor(Qt::darkGreen));
        QTest::mouseClick(dlg->SpeedButton1, Qt::LeftButton);
        QCOMPARE(dlg->EditBenutzer->echoMode(), QLineEdit::Normal);
    }

    void namenWerdenAbgelehnt_data() {
        // The name becomes a section header in the ini. The names of the two sections used by the
        // program are refused in any case, here tried with mixed letters. Brackets and line ends
        // would break the header line, and blanks alone are no name either.
        QTest::addColumn<QString>("name");
        QTest::newRow("Projekte") << "Projekte";
        QTest::newRow("einstellungen") << "eInStElLuNgEn";
        QTest::newRow("leerzeichen") << "   ";
        QTest::newRow("klammer auf") << "a[b";
        QTest::newRow("klammer zu") << "a]";
        QTest::newRow("zeilenende") << "a\nb";
        QTest::newRow("wagenruecklauf") << "a\rb";
    }
    void namenWerdenAbgelehnt() {
        QFETCH(QString, name);
        iniSchreiben(DreiProjekte);
        const QByteArray vorher = iniBytes();
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QTest::mouseClick(dlg->EditProjektName, Qt::LeftButton);
        // The text is set in code because line ends cannot be typed into a single line field. The
        // click before it marks the project as changed, which setting the text would not do.
        dlg->EditProjektName->setText(name);
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QCOMPARE(meldungen.anfragen.size(), 1);
        QCOMPARE(meldungen.anfragen.first().art, tarvik::MeldungsArt::Fehler);
        QVERIFY(meldungen.texte().first().contains("Projektname"));
        // The name has to be checked before anything is written, the project list included, so the
        // file must match byte for byte.
        QCOMPARE(iniBytes(), vorher);
        QCOMPARE(dlg->Projekte(), (QStringList{"A", "B", "C"}));
        // A refused save keeps the mark, so closing the dialog still asks about the unsaved
        // changes.
        QVERIFY(dlg->Geaendert);
    }

    void ohneUserVerzeichnisWirdNichtsGeschrieben() {
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        tippen(dlg->EditProjektName, "P");
        // The flag is cleared after the dialog has opened, so it is the save that must look at it.
        tarvik::UserVerzeichnisVorhanden = false;
        QTest::mouseClick(dlg->BitBtnSpeichern, Qt::LeftButton);
        QCOMPARE(meldungen.texte(),
                 QStringList{QStringLiteral("FEHLER beim Wechsel ins User-Verzeichnis:\n") +
                             tarvik::IniDateiPfad()});
        // init() removed the file, so a file found here could only come from the refused save.
        QVERIFY(!QFile::exists(tarvik::IniDateiPfad()));
        QVERIFY(dlg->Geaendert);
    }

    void loeschen_data() {
        QTest::addColumn<QStringList>("inhalt");
        QTest::addColumn<int>("zeile");
        QTest::addColumn<QStringList>("danach");
        // With its last project gone, the file must lose both the section with the list and the
        // number of the current project.
        QTest::newRow("einziges") << QStringList{"[Projekte]",          "1=A", "[Einstellungen]",
                                                 "Aktuelles Projekt=1", "[A]", "Server=a"}
                                  << 0 << QStringList{};
        QStringList dreiMitC = DreiProjekte;
        // Works on a copy of the shared list. The current number is set to 3 so that deleting a
        // project has to change it: the check expects 1 afterwards.
        dreiMitC.replace(dreiMitC.indexOf("Aktuelles Projekt=1"), "Aktuelles Projekt=3");
        QTest::newRow("mittleres") << dreiMitC << 1 << QStringList{"A", "C"};
    }
    void loeschen() {
        QFETCH(QStringList, inhalt);
        QFETCH(int, zeile);
        QFETCH(QStringList, danach);
        iniSchreiben(inhalt);
        MeldungsAttrappe meldungen(Antwort::Ja);
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QTest::mouseClick(dlg->ListBox->viewport(), Qt::LeftButton, {}, zeileMitte(*dlg, zeile));
        // The name is read before the deletion, because afterwards this row belongs to another
        // project or does not exist.
        const QString name = dlg->Projekte().at(zeile);
        QTest::mouseClick(dlg->BitBtnLoeschen, Qt::LeftButton);
        QCOMPARE(meldungen.texte(),
                 QStringList{"Wollen Sie das Projekt \"" + name + "\" wirklich löschen?"});
        QCOMPARE(meldungen.anfragen.first().art, tarvik::MeldungsArt::Frage);
        QVERIFY(!datei().sectionExists(name));
        QCOMPARE(dlg->Projekte(), danach);
        if (danach.isEmpty()) {
            QVERIFY(!datei().sectionExists(ini::Projekte));
            QVERIFY(!datei().valueExists(ini::Einstellungen, ini::AktuellesProjekt));
        } else {
            QCOMPARE(datei().readSection(ini::Projekte).size(), danach.size());
            // Deleting B closes the gap in the numbering: C moves from number 3 to number 2. The
            // current number becomes 1, and row 0 is selected to match it.
            QCOMPARE(datei().readString(ini::Projekte, "2", {}), danach.at(1));
            QCOMPARE(datei().readInteger(ini::Einstellungen, ini::AktuellesProjekt, -1), 1);
            QCOMPARE(dlg->AusgewaehlteZeile(), 0);
        }
    }

    // "No" to the question, or nothing selected, deletes nothing.
    void loeschenOhneFolgen() {
        iniSchreiben(DreiProjekte);
        // Taken before the dialog opens, so the comparison at the end covers opening as well as
        // both clicks.
        const QByteArray vorher = iniBytes();
        MeldungsAttrappe meldungen(Antwort::Nein);
        auto dlg = oeffnen();
        QVERIFY(dlg);
        // Project A is selected on opening, so this click does ask, and the answer is No.
        QTest::mouseClick(dlg->BitBtnLoeschen, Qt::LeftButton);
        QCOMPARE(meldungen.anfragen.size(), 1);
        dlg->ListBox->selectionModel()->clear();
        // Without a selection the button must not even ask, so the count of questions stays at 1.
        QTest::mouseClick(dlg->BitBtnLoeschen, Qt::LeftButton);
        QCOMPARE(meldungen.anfragen.size(), 1);
        QCOMPARE(iniBytes(), vorher);
        QCOMPARE(dlg->Projekte(), (QStringList{"A", "B", "C"}));
    }

    // Dragging the third entry over the first moves it to the top while the mouse moves; the
    // file changes only when the closing question is answered with Yes.
    void ziehenUndSchliessen_data() {
        QTest::addColumn<Antwort>("antwort");
        QTest::addColumn<QStringList>("imDatei");
        // The rows differ in the answer to the closing question. After No the file keeps its old
        // order, although the dialog showed the new one.
        QTest::newRow("nein") << Antwort::Nein << QStringList{"A", "B", "C"};
        QTest::newRow("ja") << Antwort::Ja << QStringList{"C", "A", "B"};
    }
    void ziehenUndSchliessen() {
        QFETCH(Antwort, antwort);
        QFETCH(QStringList, imDatei);
        iniSchreiben(DreiProjekte);
        MeldungsAttrappe meldungen(antwort);
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QWidget* viewport = dlg->ListBox->viewport();
        // Both points are worked out before the drag starts, since the rows change places while
        // the mouse moves.
        const QPoint start = zeileMitte(*dlg, 2);
        const QPoint ziel = zeileMitte(*dlg, 0);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // Pressing the button already selects and loads the project. No release is needed.
        QCOMPARE(dlg->EditProjektName->text(), QStringLiteral("C"));
        // The drag is made of a short step of two pixels and then the move onto the first row,
        // both with the button held.
        QTest::mouseMove(viewport, start - QPoint(0, 2));
        QTest::mouseMove(viewport, ziel);
        // The entry has already moved before the button is released. The same check after the
        // release shows that letting go does not move it a second time.
        QCOMPARE(dlg->Projekte(), (QStringList{"C", "A", "B"}));
        QCOMPARE(dlg->AusgewaehlteZeile(), 0);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, ziel);
        QCOMPARE(dlg->Projekte(), (QStringList{"C", "A", "B"}));
        QVERIFY(dlg->Geaendert);

        QTest::mouseClick(dlg->BitBtnEnde, Qt::LeftButton);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(meldungen.anfragen.first().text,
                 QStringLiteral("Möchten Sie die Änderungen speichern?"));
        // The list is read by number, which is what defines its order in the file.
        QStringList liste;
        for (int i = 1; i <= 3; ++i)
            liste << datei().readString(ini::Projekte, QString::number(i), {});
        QCOMPARE(liste, imDatei);
        // The current project is stored as a position and does not follow the entry. After Yes the
        // number is still 1, which now stands for C.
        QCOMPARE(datei().readInteger(ini::Einstellungen, ini::AktuellesProjekt, -1), 1);
    }

    // A click into a field counts as a change, text typed after Tab does not, and neither does
    // the check box for auto projects only; without a change closing asks nothing.
    void aenderungZaehlt() {
        iniSchreiben(DreiProjekte);
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        QVERIFY(!dlg->Geaendert);
        // This box filters nothing that belongs to a project's stored change mark, so it must
        // switch without setting Geaendert.
        QTest::mouseClick(dlg->cbNichtSenden, Qt::LeftButton);
        QVERIFY(dlg->cbNichtSenden->isChecked());
        // Focus is set in code, as Tab would do it, because a mouse click would count as a change.
        dlg->EditMaske->setFocus();
        QTest::keyClicks(dlg->EditMaske, "*.htm");
        QVERIFY(!dlg->Geaendert);
        // Escape closes the dialog like the button for ending. No answer is queued because no
        // question may come.
        QTest::keyClick(dlg->EditMaske, Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QVERIFY(meldungen.anfragen.isEmpty());

        auto dlg2 = oeffnen();
        QVERIFY(dlg2);
        // The click alone sets the mark, before any text is typed.
        QTest::mouseClick(dlg2->EditPort, Qt::LeftButton);
        QVERIFY(dlg2->Geaendert);
    }

    // A folder text that can't be resolved is reported and the chooser stays shut; a valid one
    // opens it and OK takes the chosen folder.
    void ordnerWahl() {
        MeldungsAttrappe meldungen;
        auto dlg = oeffnen();
        QVERIFY(dlg);
        const QString fehlt = tarvik::test::TestWurzel() + "/fehlt/";
        // Set in code to avoid the click that would mark the project as changed, so the later
        // check sees what the failed choice itself does.
        dlg->EditLokalVerz->setText(fehlt);
        QTest::mouseClick(dlg->BitBtnDirectory, Qt::LeftButton);
        QCOMPARE(
            meldungen.texte(),
            QStringList{QStringLiteral("Fehler beim Festlegen des Pfades: \"%1\"").arg(fehlt)});
        // A failed choice changes nothing: no mark is set, and the field keeps the text for
        // correction.
        QVERIFY(!dlg->Geaendert);
        QCOMPARE(dlg->EditLokalVerz->text(), fehlt);

        const QString wurzel = QDir::cleanPath(tarvik::test::TestWurzel());
        QVERIFY(QDir().mkpath(wurzel + "/html/.privat"));
        // The folder starts with a dot, so the chooser has to find and select a hidden folder as
        // well.
        dlg->EditLokalVerz->setText(wurzel + "/html/.privat");
        bool geoeffnet = false;
        // As in schluesseldateiWaehlen, the timer is set before the click because the modal
        // chooser blocks until it is closed.
        QTimer::singleShot(0, this, [&] {
            auto* waehler = qobject_cast<tarvik::TF_Directory*>(QApplication::activeModalWidget());
            QVERIFY(waehler);
            geoeffnet = true;
            // The Left key moves from the selected folder to its parent in the tree, so OK takes
            // html and not .privat.
            QTest::keyClick(waehler->ShellTreeView, Qt::Key_Left);
            QTest::mouseClick(waehler->BitBtnOK, Qt::LeftButton);
        });
        QTest::mouseClick(dlg->BitBtnDirectory, Qt::LeftButton);
        // Without this flag, a chooser that did not open would show up merely as a wrong folder
        // text.
        QVERIFY(geoeffnet);
        // The chosen folder comes back with a slash at its end, although the text given to the
        // chooser had none.
        QCOMPARE(dlg->EditLokalVerz->text(), wurzel + "/html/");
        QVERIFY(dlg->Geaendert);
    }
};

TARVIK_TEST_MAIN(TestProjekte)
#include "tst_projekteditor.moc"
