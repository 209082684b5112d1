/*
 * Tests the settings dialog against a real ini file and a second file that holds its list of file
 * endings. A test first writes the ini or leaves it absent, then builds the dialog, loads it by
 * showing it or by calling FormActivate, acts on it, and reads the fields or the files back.
 * Message boxes go to MeldungsAttrappe, which records their texts and hands out queued answers.
 * Both files and the flag UserVerzeichnisVorhanden are shared by all tests and reset before each
 * one, so the order of the tests does not matter.
 */
#include "support/testumgebung.h"

#include "components/editnum.h"
#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/textdatei.h"
#include "config/verzeichnisse.h"
#include "dialogs/tf_einstellungen.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace tarvik;

class TstEinstellungen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void standardwerteOhneSektion();
    void trennenWahl_data();
    void trennenWahl();
    void speichernReihenfolge();
    void speichernKorrekturen_data();
    void speichernKorrekturen();
    void standardZweimal();
    void kleinUndGrossBleiben();
    void eingabeUndLoeschen();
    void ohneUserVerzeichnis();
    void bildPfadGekuerzt();

private:
    // A failing QVERIFY returns from this helper alone. The test is marked as failed, but the
    // calling test function still runs on.
    static void iniSchreiben(const QString& text) {
        QVERIFY(TextDateiSchreiben(IniDateiPfad(), text));
    }
    // The default "fehlt" keeps a missing key apart from one that is stored with an empty value.
    static QString gespeichert(const QString& schluessel) {
        return IniDatei(IniDateiPfad()).readString(ini::Einstellungen, schluessel, "fehlt");
    }
};

void TstEinstellungen::initTestCase() {
    VerzeichnisseEinrichten();
    QVERIFY(UserVerzeichnisVorhanden);
}

// Qt Test runs this before every test function and every data row. Removing both files makes a
// dialog start from its defaults, and the flag has to be set again because ohneUserVerzeichnis
// clears it.
void TstEinstellungen::init() {
    UserVerzeichnisVorhanden = true;
    QFile::remove(IniDateiPfad());
    QFile::remove(AscDateiPfad());
}

void TstEinstellungen::standardwerteOhneSektion() {
    // The file exists but has no section for the settings, so every value checked below has to
    // come from the dialog's own defaults.
    iniSchreiben("[Projekte]\r\n1=Web\r\n");
    TF_Einstellungen d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(d.AutoBeenden->isChecked());
    QCOMPARE(d.MaskEditAbbruch->text(), QStringLiteral("6"));
    QCOMPARE(d.PauseNachConnect->text(), QStringLiteral("0"));
    QCOMPARE(d.ZwangsAusstieg->text(), QStringLiteral("90"));
    QCOMPARE(d.BeobachtenRuhe->text(), QStringLiteral("1500"));
    QVERIFY(d.cbTemp->isChecked());
    QVERIFY(!d.MinimiertStarten->isChecked());
    QCOMPARE(d.FortschrittFarbe(), 4);
    QCOMPARE(d.lbBildName->text(), QString());
    QVERIFY(!d.CB_BildAnzeigen->isChecked());
    QVERIFY(d.RB_NieTrennen->isChecked());
    QCOMPARE(d.LogGroesse->text(), QStringLiteral("300"));
    QCOMPARE(d.LogDateiGroesse->text(), QStringLiteral("500"));
    QVERIFY(d.StatusMeldungen->isChecked());
    QVERIFY(d.DetailMeldungen->isChecked());
    QCOMPARE(d.lbAscii->count(), 0);
    QCOMPARE(d.Label5->text(), IniDateiPfad());
    QVERIFY(d.Label1->text().endsWith("EXT bitte OHNE Punkt eingeben !!!"));
    QVERIFY(d.btInsert->isDefault());
}

// The stored numbers 0 and 1 pick their own button. Everything else, be it 2, out of range, empty
// or with trailing letters such as "1x", ends at RB_NieTrennen.
void TstEinstellungen::trennenWahl_data() {
    QTest::addColumn<QString>("wert");
    QTest::addColumn<QString>("knopf");
    QTest::newRow("0") << "0"
                       << "RB_ImmerTrennen";
    QTest::newRow("1") << "1"
                       << "RB_Trennen";
    QTest::newRow("2") << "2"
                       << "RB_NieTrennen";
    QTest::newRow("7") << "7"
                       << "RB_NieTrennen";
    QTest::newRow("-1") << "-1"
                        << "RB_NieTrennen";
    // An unreadable value keeps the default "never" and never the most aggressive choice.
    QTest::newRow("abc") << "abc"
                         << "RB_NieTrennen";
    QTest::newRow("leer") << ""
                          << "RB_NieTrennen";
    QTest::newRow("1x") << "1x"
                        << "RB_NieTrennen";
}

void TstEinstellungen::trennenWahl() {
    QFETCH(QString, wert);
    QFETCH(QString, knopf);
    iniSchreiben("[Einstellungen]\r\nVerbindung trennen=" + wert + "\r\n");
    TF_Einstellungen d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The column holds an object name, so a misspelt name gives null here and stops at the next
    // check instead of crashing.
    auto* gewaehlt = d.findChild<QRadioButton*>(knopf);
    QVERIFY(gewaehlt);
    QVERIFY(gewaehlt->isChecked());
}

void TstEinstellungen::speichernReihenfolge() {
    test::MeldungsAttrappe meldungen;
    TF_Einstellungen d;
    // The dialog is not shown in this test, so the loading step is called by hand before any value
    // is changed.
    d.FormActivate();
    d.RB_Trennen->setChecked(true);
    d.setFortschrittFarbe(0x0000ff);
    d.BtOKClick();
    QCOMPARE(meldungen.texte(),
             QStringList{"Ihre Einstellungen wurden gespeichert unter:\r\n" + IniDateiPfad()});
    // The list is compared in file order, so it fixes the sequence in which saving writes the keys
    // as well as their number. A key added to the save must be put in at the same place here.
    const QStringList erwartet{ini::AbbruchZeit,        ini::KopieInTemp,
                               ini::VerbindungTrennen,  ini::AutomatischBeenden,
                               ini::MinimiertStarten,   ini::ConnectPause,
                               ini::ZwangsAusstieg,     ini::LogfensterZeilen,
                               ini::LogdateiZeilen,     ini::LogStatusmeldungen,
                               ini::LogDetailmeldungen, ini::ProgressBarColor,
                               ini::Hintergrundbild,    ini::HintergrundbildAnzeigen,
                               ini::Inhaltsvergleich,   ini::BeobachtenRuhe};
    QCOMPARE(IniDatei(IniDateiPfad()).readSection(ini::Einstellungen), erwartet);
    QCOMPARE(gespeichert(ini::VerbindungTrennen), QStringLiteral("1"));
    // The colour is stored as a decimal number: 0x0000ff was set above, so the file holds 255.
    QCOMPARE(gespeichert(ini::ProgressBarColor), QStringLiteral("255"));
    QCOMPARE(gespeichert(ini::AutomatischBeenden), QStringLiteral("1"));
    QVERIFY(QFile::exists(AscDateiPfad()));
}

// An empty field does not mean the same everywhere. The timeout and the quiet time fall back to
// the stored 120 and 800, the abort time to its default 6 because the ini written by the test
// lacks that key, while pause and log lines become 0 although 250 and 700 are stored. Text that is
// no number, "1-", brings back the stored 250. Abort times of 1 and 2 are raised to 3.
void TstEinstellungen::speichernKorrekturen_data() {
    QTest::addColumn<QString>("feld");
    QTest::addColumn<QString>("eingabe");
    QTest::addColumn<QString>("schluessel");
    QTest::addColumn<QString>("gespeichert");
    QTest::newRow("Abbruch 1") << "MaskEditAbbruch"
                               << "1" << ini::AbbruchZeit << "3";
    QTest::newRow("Abbruch 2") << "MaskEditAbbruch"
                               << "2" << ini::AbbruchZeit << "3";
    QTest::newRow("Abbruch leer") << "MaskEditAbbruch"
                                  << "" << ini::AbbruchZeit << "6";
    QTest::newRow("Abbruch 9") << "MaskEditAbbruch"
                               << "9" << ini::AbbruchZeit << "9";
    QTest::newRow("Timeout leer") << "ZwangsAusstieg"
                                  << "" << ini::ZwangsAusstieg << "120";
    QTest::newRow("Pause leer") << "PauseNachConnect"
                                << "" << ini::ConnectPause << "0";
    QTest::newRow("Pause keine Zahl") << "PauseNachConnect"
                                      << "1-" << ini::ConnectPause << "250";
    QTest::newRow("Logzeilen leer") << "LogDateiGroesse"
                                    << "" << ini::LogdateiZeilen << "0";
    QTest::newRow("Ruhezeit 400") << "BeobachtenRuhe"
                                  << "400" << ini::BeobachtenRuhe << "400";
    QTest::newRow("Ruhezeit leer") << "BeobachtenRuhe"
                                   << "" << ini::BeobachtenRuhe << "800";
}

void TstEinstellungen::speichernKorrekturen() {
    QFETCH(QString, feld);
    QFETCH(QString, eingabe);
    QFETCH(QString, schluessel);
    QFETCH(QString, gespeichert);
    iniSchreiben("[Einstellungen]\r\nZwangsAusstieg=120\r\nConnectPause=250\r\n"
                 "Logdatei Zeilen=700\r\nBeobachtenRuhe=800\r\n");
    test::MeldungsAttrappe meldungen;
    TF_Einstellungen d;
    d.FormActivate();
    d.findChild<EditNum*>(feld)->setText(eingabe);
    d.BtOKClick();
    // The fetched column hides the static helper of the same name, hence the explicit this.
    QCOMPARE(this->gespeichert(schluessel), gespeichert);
}

void TstEinstellungen::standardZweimal() {
    test::MeldungsAttrappe meldungen;
    // One answer is queued for each of the two clicks on btStandard below.
    meldungen.antworte(Antwort::Ja);
    meldungen.antworte(Antwort::Ja);
    TF_Einstellungen d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(d.btStandard, Qt::LeftButton);
    QTest::mouseClick(d.btStandard, Qt::LeftButton);
    // The list takes the 35 default endings twice without looking for duplicates. They are dropped
    // on saving, which is why the file read below has 35 lines again.
    QCOMPARE(d.lbAscii->count(), 70);
    QTest::mouseClick(d.BtOK, Qt::LeftButton);
    QCOMPARE(meldungen.texte().first(),
             QStringLiteral("Möchten Sie die Standard-Vorgaben hinzufügen?"));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QStringList zeilen;
    QVERIFY(ZeilenLesen(AscDateiPfad(), &zeilen));
    QCOMPARE(zeilen, TF_Einstellungen::StandardEndungen());
    QCOMPARE(zeilen.size(), 35);
}

// Duplicates are compared with case. The typed "txt" enters the list as "TXT", so of txt, HTML,
// txt and TXT only the second "txt" is lost on saving.
void TstEinstellungen::kleinUndGrossBleiben() {
    QVERIFY(ZeilenSchreiben(AscDateiPfad(), {"txt", "HTML", "txt"}));
    test::MeldungsAttrappe meldungen;
    TF_Einstellungen d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::keyClicks(d.edAscii, "txt");
    QTest::keyClick(d.edAscii, Qt::Key_Return);
    d.BtOKClick();
    QStringList zeilen;
    QVERIFY(ZeilenLesen(AscDateiPfad(), &zeilen));
    QCOMPARE(zeilen, (QStringList{"txt", "HTML", "TXT"}));
}

void TstEinstellungen::eingabeUndLoeschen() {
    TF_Einstellungen d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Each entry is turned to upper case and loses its dots and outer blanks: "a.b.c" becomes ABC.
    // Blanks alone still add an empty entry. After each Return the field is empty and keeps the
    // focus, ready for the next one.
    for (const char* eingabe : {".htm", "  ", " php ", "a.b.c", "Js"}) {
        QTest::keyClicks(d.edAscii, eingabe);
        QTest::keyClick(d.edAscii, Qt::Key_Return);
        QVERIFY(d.edAscii->text().isEmpty());
        QVERIFY(d.edAscii->hasFocus());
    }
    QCOMPARE(d.Endungen(), (QStringList{"HTM", "", "PHP", "ABC", "JS"}));
    QCOMPARE(d.lbAscii->currentRow(), 4);
    // Selecting an entry copies it into the edit.
    const QRect zweite = d.lbAscii->visualItemRect(d.lbAscii->item(1));
    QTest::mouseClick(d.lbAscii->viewport(), Qt::LeftButton, {}, zweite.center());
    QCOMPARE(d.lbAscii->currentRow(), 1);
    QTest::mouseClick(d.btDelete, Qt::LeftButton);
    QCOMPARE(d.Endungen(), (QStringList{"HTM", "PHP", "ABC", "JS"}));
    // Row 1 was deleted, yet the selection goes to the last of the four remaining rows, not to the
    // neighbour.
    QCOMPARE(d.lbAscii->currentRow(), 3);
    QVERIFY(d.lbAscii->item(3)->isSelected());
    // "Löschen" asks first; "&Nein" keeps the list.
    test::MeldungsAttrappe meldungen;
    // Answers are used in the order they were queued: the first click on btErase gets No, the
    // second Yes.
    meldungen.antworte(Antwort::Nein);
    meldungen.antworte(Antwort::Ja);
    QTest::mouseClick(d.btErase, Qt::LeftButton);
    QCOMPARE(d.lbAscii->count(), 4);
    QTest::mouseClick(d.btErase, Qt::LeftButton);
    QCOMPARE(d.lbAscii->count(), 0);
    QCOMPARE(meldungen.texte().first(),
             QStringLiteral("Möchten Sie ALLE Einträge aus der Liste löschen?"));
}

void TstEinstellungen::ohneUserVerzeichnis() {
    test::MeldungsAttrappe meldungen;
    // Without the user directory OK reports the error, writes neither file and still closes the
    // dialog.
    UserVerzeichnisVorhanden = false;
    TF_Einstellungen d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(d.BtOK, Qt::LeftButton);
    QCOMPARE(meldungen.texte(),
             QStringList{"FEHLER beim Wechsel ins User-Verzeichnis:\r\n" + IniDateiPfad()});
    QVERIFY(!QFile::exists(IniDateiPfad()));
    QVERIFY(!QFile::exists(AscDateiPfad()));
    QVERIFY(!d.isVisible());
}

void TstEinstellungen::bildPfadGekuerzt() {
    // 12 times 23 characters plus the leading slash make a path of 277 characters, too long for
    // the label.
    const QString ordner = "/" + QString("sehr-langer-ordnername/").repeated(12);
    iniSchreiben("[Einstellungen]\r\nHintergrundbild=" + ordner + "bild.jpg\r\n");
    TF_Einstellungen d;
    d.FormActivate();
    QCOMPARE(d.lbBildName->text(), QStringLiteral("bild.jpg"));
    const QString gezeigt = d.lbBildPfad->text();
    QVERIFY(gezeigt.endsWith(".."));
    // The last two characters are the dots that mark the cut. What stands before them must be an
    // unchanged beginning of the folder.
    QVERIFY(ordner.startsWith(gezeigt.chopped(2)));
    QVERIFY(d.fontMetrics().horizontalAdvance(gezeigt.chopped(2)) <= d.lbBildPfad->width() - 4);
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    QVERIFY(d.lbBildPfad->text().isEmpty());
    QVERIFY(d.lbBildName->text().isEmpty());
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc file has to be
// included after it.
TARVIK_TEST_MAIN(TstEinstellungen)
#include "tst_einstellungen.moc"
