// Opening, saving and the handlers of the settings dialog.
#include "dialogs/tf_einstellungen.h"

#include "components/editnum.h"
#include "components/meldungen.h"
#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/verzeichnisse.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>

namespace tarvik {

namespace {

// Tells through its return value whether the text is a whole number that fits an int. On failure
// toInt yields 0, so *wert is overwritten then too: "12a" returns false and leaves 0. A caller
// that wants another fallback has to set it again.
bool GanzeZahl(const QString& text, int* wert) {
    bool ok = false;
    *wert = text.toInt(&ok);
    return ok;
}

// The picture formats that the program can load, for the picture-file dialog.
QString BildFilter() {
    QStringList muster;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        muster << QStringLiteral("*.") + QString::fromLatin1(format);
    // Qt separates filter entries with ";;" and patterns with blanks. With png and jpg this gives
    // "Bilder (*.png *.jpg);;Alle Dateien (*)".
    return QStringLiteral("Bilder (") + muster.join(QLatin1Char(' ')) +
           QStringLiteral(");;Alle Dateien (*)");
}

} // namespace

// Keeps the first occurrence of each entry and the order of the list. The comparison is
// case-sensitive, so "TXT" and "txt" both stay.
QStringList DoppelteEntfernen(const QStringList& liste) {
    QStringList ergebnis;
    for (const QString& eintrag : liste)
        if (!ergebnis.contains(eintrag, Qt::CaseSensitive))
            ergebnis << eintrag;
    return ergebnis;
}

// Brings typed text into list form: trims blanks and control characters at both ends, drops every
// dot and turns a to z into capitals. " .tar.gz " becomes "TARGZ". Letters outside a to z, such as
// umlauts, stay as typed, and input of dots alone gives an empty string.
QString EndungAusEingabe(const QString& eingabe) {
    int anfang = 0;
    int ende = eingabe.size();
    // The bounds test stands first so that at() is not called past the end when the input is all
    // blanks.
    while (anfang < ende && eingabe.at(anfang).unicode() <= ' ')
        ++anfang;
    while (ende > anfang && eingabe.at(ende - 1).unicode() <= ' ')
        --ende;
    QString s = eingabe.mid(anfang, ende - anfang);
    s.remove(QLatin1Char('.'));
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

// Cuts the folder from the right, so the start of the path stays readable. At a width of 200, text
// of up to 180 pixels is returned whole; text of 300 pixels loses characters one by one until it
// measures at most 196, then gets the two dots.
QString OrdnerKuerzen(const QString& ordner, const QFontMetrics& fm, int breite) {
    if (fm.horizontalAdvance(ordner) <= breite - 20)
        return ordner;
    QString s = ordner;
    while (!s.isEmpty() && fm.horizontalAdvance(s) > breite - 4)
        s.chop(1);
    return s + QStringLiteral("..");
}

// Fills the dialog from the INI file, read anew at each call, so unsaved entries in these controls
// are replaced. The last argument of each read is the default for that setting.
void TF_Einstellungen::FormActivate() {
    m_aktiviert = true;
    // The entries are appended further down; without this, a second activation would list them
    // twice.
    lbAscii->clear();
    const IniInhalt ini = IniInhalt::laden(IniDateiPfad());
    const QString& s = ini::Einstellungen;
    AutoBeenden->setChecked(ini.readBool(s, ini::AutomatischBeenden, true));
    MaskEditAbbruch->setText(ini.readString(s, ini::AbbruchZeit, QStringLiteral("6")));
    PauseNachConnect->setText(QString::number(ini.readInteger(s, ini::ConnectPause, 0)));
    ZwangsAusstieg->setText(QString::number(ini.readInteger(s, ini::ZwangsAusstieg, 90)));
    BeobachtenRuhe->setText(QString::number(ini.readInteger(s, ini::BeobachtenRuhe, 1500)));
    cbTemp->setChecked(ini.readBool(s, ini::KopieInTemp, true));
    cbInhaltsvergleich->setChecked(ini.readBool(s, ini::Inhaltsvergleich, true));
    MinimiertStarten->setChecked(ini.readBool(s, ini::MinimiertStarten, false));
    setFortschrittFarbe(ini.readInteger(s, ini::ProgressBarColor, 4));
    // The picture path has no input field. It lives in the shared program settings, where
    // DateiName_Zerlegen reads it, so this must happen before that call.
    ProgrammEinstellungen().Hintergrundbild = ini.readString(s, ini::Hintergrundbild, QString());
    CB_BildAnzeigen->setChecked(ini.readBool(s, ini::HintergrundbildAnzeigen, false));
    // Every value other than 0 and 1, an unreadable one included, means "never".
    int trennen = 2;
    // The reset is needed because a failed conversion has already written 0, which would select
    // RB_ImmerTrennen.
    if (!GanzeZahl(ini.readString(s, ini::VerbindungTrennen, QStringLiteral("2")), &trennen))
        trennen = 2;
    (trennen == 0 ? RB_ImmerTrennen : trennen == 1 ? RB_Trennen : RB_NieTrennen)->setChecked(true);
    LogGroesse->setText(QString::number(ini.readInteger(s, ini::LogfensterZeilen, 300)));
    LogDateiGroesse->setText(QString::number(ini.readInteger(s, ini::LogdateiZeilen, 500)));
    StatusMeldungen->setChecked(ini.readBool(s, ini::LogStatusmeldungen, true));
    DetailMeldungen->setChecked(ini.readBool(s, ini::LogDetailmeldungen, true));

    if (QFileInfo::exists(AscDateiPfad()))
        lbAscii->addItems(AsciiEndungenLesen());
    DateiName_Zerlegen();

    Label1->setText(QStringLiteral("Tragen Sie hier alle Dateiendungen\r\nvon jenen Dateien ein, "
                                   "die im Auto-\r\nModus im ASCII-Mode übertragen\r\nwerden "
                                   "sollen.\r\nEXT bitte OHNE Punkt eingeben !!!"));
    Label5->setText(IniDateiPfad());
}

// Writes the INI file first and the list of endings second, each with its own error exit. If the
// second write fails, the INI settings are already saved; the success message appears only after
// both.
void TF_Einstellungen::BtOKClick() {
    if (!UserVerzeichnisVorhanden) {
        Fehlermeldung(
            QStringLiteral("FEHLER beim Wechsel ins User-Verzeichnis:\r\n") + IniDateiPfad(), this);
        return;
    }
    bool gelesen = true;
    // Starts from the file's present content, so that keys not written below survive the save.
    IniInhalt ini = IniInhalt::laden(IniDateiPfad(), &gelesen);
    const QString& s = ini::Einstellungen;

    // The cancel time is stored as its text, at least 3 seconds.
    if (MaskEditAbbruch->text().isEmpty())
        MaskEditAbbruch->setText(QStringLiteral("6"));
    int zahl = 0;
    // "2" and text that is no number both become "3", while an empty field has just become "6".
    // The corrected text goes back into the field, so the user sees what is stored.
    if (!GanzeZahl(MaskEditAbbruch->text(), &zahl) || zahl < 3)
        MaskEditAbbruch->setText(QStringLiteral("3"));
    ini.writeString(s, ini::AbbruchZeit, MaskEditAbbruch->text());
    ini.writeBool(s, ini::KopieInTemp, cbTemp->isChecked());
    // The numbers must match the ones FormActivate maps back to the radio buttons.
    ini.writeInteger(s, ini::VerbindungTrennen,
                     RB_ImmerTrennen->isChecked() ? 0
                     : RB_Trennen->isChecked()    ? 1
                                                  : 2);
    ini.writeBool(s, ini::AutomatischBeenden, AutoBeenden->isChecked());
    ini.writeBool(s, ini::MinimiertStarten, MinimiertStarten->isChecked());

    // A field that does not hold a whole number leaves its key as it was.
    const auto zahlSchreiben = [&](EditNum* feld, const QString& schluessel, bool leerIstNull) {
        // With leerIstNull an empty field is shown and stored as 0. Without it, as for
        // ZwangsAusstieg, an empty field fails the conversion and the old value stays.
        if (leerIstNull && feld->text().isEmpty())
            feld->setText(QStringLiteral("0"));
        int wert = 0;
        if (GanzeZahl(feld->text(), &wert))
            ini.writeInteger(s, schluessel, wert);
    };
    zahlSchreiben(PauseNachConnect, ini::ConnectPause, true);
    zahlSchreiben(ZwangsAusstieg, ini::ZwangsAusstieg, false);
    zahlSchreiben(LogGroesse, ini::LogfensterZeilen, true);
    zahlSchreiben(LogDateiGroesse, ini::LogdateiZeilen, true);
    ini.writeBool(s, ini::LogStatusmeldungen, StatusMeldungen->isChecked());
    ini.writeBool(s, ini::LogDetailmeldungen, DetailMeldungen->isChecked());
    ini.writeInteger(s, ini::ProgressBarColor, m_farbWert);
    ini.writeString(s, ini::Hintergrundbild, ProgrammEinstellungen().Hintergrundbild);
    ini.writeBool(s, ini::HintergrundbildAnzeigen, CB_BildAnzeigen->isChecked());
    ini.writeBool(s, ini::Inhaltsvergleich, cbInhaltsvergleich->isChecked());
    zahlSchreiben(BeobachtenRuhe, ini::BeobachtenRuhe, false);
    // An existing file that could not be read is left alone rather than replaced.
    if (!gelesen || !ini.speichern(IniDateiPfad())) {
        Fehlermeldung(QStringLiteral("Fehler beim Schreiben der Datei ") + IniDateiPfad(), this);
        return;
    }

    // btInsertClick and btStandardClick append without looking for duplicates; they are removed
    // here, and the list is refilled to show exactly what gets written.
    const QStringList endungen = DoppelteEntfernen(Endungen());
    lbAscii->clear();
    lbAscii->addItems(endungen);
    if (!AsciiEndungenSchreiben(endungen)) {
        Fehlermeldung(QStringLiteral("Fehler beim Schreiben der Datei ") + AscDateiPfad(), this);
        return;
    }
    Meldung(QStringLiteral("Ihre Einstellungen wurden gespeichert unter:\r\n") + IniDateiPfad(),
            this);
}

void TF_Einstellungen::paFortschrittClick() {
    QColorDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QColor c = dialog.selectedColor();
    // Packs the colour with red in the lowest byte, then green, then blue. Red 255, green 128,
    // blue 0 gives 255 + 128 * 256 = 33023.
    setFortschrittFarbe(c.red() | (c.green() << 8) | (c.blue() << 16));
}

void TF_Einstellungen::btHGBildClick() {
    const QString datei = QFileDialog::getOpenFileName(this, QString(), QString(), BildFilter());
    if (datei.isEmpty())
        return;
    // The absolute path uses "/" as separator, which DateiName_Zerlegen relies on. The shared
    // setting changes at once, the INI file only in BtOKClick.
    ProgrammEinstellungen().Hintergrundbild = QFileInfo(datei).absoluteFilePath();
    DateiName_Zerlegen();
}

void TF_Einstellungen::BitBtn1Click() {
    ProgrammEinstellungen().Hintergrundbild.clear();
    DateiName_Zerlegen();
}

void TF_Einstellungen::DateiName_Zerlegen() {
    lbBildPfad->clear();
    lbBildName->clear();
    const QString& pfad = ProgrammEinstellungen().Hintergrundbild;
    if (pfad.isEmpty())
        return;
    // Without a slash this is -1, so the whole text becomes the name and the folder is empty. For
    // "C:/Bilder/a.png" it is 9: the name is "a.png" and the folder "C:/Bilder/", slash included.
    const int trenner = pfad.lastIndexOf(QLatin1Char('/'));
    lbBildName->setText(pfad.mid(trenner + 1));
    lbBildPfad->setText(OrdnerKuerzen(pfad.left(trenner + 1), fontMetrics(), lbBildPfad->width()));
}

void TF_Einstellungen::btInsertClick() {
    if (!edAscii->text().isEmpty()) {
        lbAscii->addItem(EndungAusEingabe(edAscii->text()));
        // Keeps the list's signals from reaching handlers while the new row is made current by
        // code.
        const QSignalBlocker still(lbAscii);
        lbAscii->setCurrentRow(lbAscii->count() - 1);
        edAscii->clear();
    }
    edAscii->setFocus();
}

void TF_Einstellungen::lbAsciiClick() {
    if (const QListWidgetItem* eintrag = lbAscii->currentItem())
        edAscii->setText(eintrag->text());
}

void TF_Einstellungen::btDeleteClick() {
    const int zeile = lbAscii->currentRow();
    // A row can be current without being selected; only a selected one is deleted. The test for a
    // negative row comes first because item() returns null for it.
    if (zeile < 0 || !lbAscii->item(zeile)->isSelected())
        return;
    const QSignalBlocker still(lbAscii);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete lbAscii->takeItem(zeile);
    if (lbAscii->count() > 0)
        lbAscii->setCurrentRow(lbAscii->count() - 1);
}

void TF_Einstellungen::btStandardClick() {
    if (Frage(QStringLiteral("Möchten Sie die Standard-Vorgaben hinzufügen?"), this))
        lbAscii->addItems(StandardEndungen());
}

// Empties only the list on screen; the file of endings changes when BtOKClick writes it.
void TF_Einstellungen::btEraseClick() {
    if (Frage(QStringLiteral("Möchten Sie ALLE Einträge aus der Liste löschen?"), this))
        lbAscii->clear();
}

} // namespace tarvik
