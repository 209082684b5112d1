/*
 * Turns each message or question into an Anfrage and lets either an installed Beantworter or a
 * modal Qt box answer it. The public message functions fill in the Anfrage and hand it to frage,
 * which picks between the two; Eingabe makes the same choice itself, because its real dialog is a
 * QInputDialog and not a message box. The answerer is one object shared by the whole program, so a
 * replacement holds for later calls until it is replaced again.
 */
#include "components/meldungen.h"

#include "config/sichtbar.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace tarvik {
namespace {

// Built on first use and empty at the start, which callers take to mean that the real boxes are
// shown.
Beantworter& aktuellerBeantworter() {
    static Beantworter b;
    return b;
}

QString fensterTitel(const QString& titel) {
    return titel.isEmpty() ? QApplication::applicationDisplayName() : Sichtbar(titel);
}

// Runs one modal box and finds the answer by comparing clickedButton() with the button pointers.
// The box owns its buttons, so the comparison has to happen before it goes out of scope.
Antwort zeigeBox(const Anfrage& a, QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowTitle(fensterTitel(a.titel));
    // Texts hold server names: a "<a href=...>" in one is shown, never taken for a link.
    box.setTextFormat(Qt::PlainText);
    // Windows message texts break lines with a lone CR, which Qt's boxes don't break at.
    box.setText(SichtbarZeilen(a.text));
    switch (a.art) {
    case MeldungsArt::Information:
    case MeldungsArt::Warnung:
    case MeldungsArt::Fehler: {
        box.setIcon(a.art == MeldungsArt::Information ? QMessageBox::Information
                    : a.art == MeldungsArt::Warnung   ? QMessageBox::Warning
                                                      : QMessageBox::Critical);
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return Antwort::Ok;
    }
    case MeldungsArt::Frage:
    case MeldungsArt::FrageMitAbbruch: {
        box.setIcon(QMessageBox::Question);
        QPushButton* ja = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        QPushButton* nein = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
        QPushButton* abbrechen = nullptr;
        if (a.art == MeldungsArt::FrageMitAbbruch)
            abbrechen = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        box.setDefaultButton(a.neinVorgabe ? nein : ja);
        // Escape and closing the box count as a click on this button: "Abbrechen" where there is
        // one, otherwise "&Nein".
        box.setEscapeButton(abbrechen ? abbrechen : nein);
        box.exec();
        if (box.clickedButton() == ja)
            return Antwort::Ja;
        // Without the null test, a plain Frage with no clicked button would match the null
        // abbrechen and answer Abbrechen instead of Nein.
        if (abbrechen && box.clickedButton() == abbrechen)
            return Antwort::Abbrechen;
        return Antwort::Nein;
    }
    case MeldungsArt::FrageAlleKeine: {
        box.setIcon(QMessageBox::Question);
        // One role for all four keeps them in this order.
        QPushButton* ja = box.addButton(QStringLiteral("&Ja"), QMessageBox::ActionRole);
        QPushButton* nein = box.addButton(QStringLiteral("&Nein"), QMessageBox::ActionRole);
        QPushButton* alle = box.addButton(QStringLiteral("&Alle"), QMessageBox::ActionRole);
        QPushButton* keine = box.addButton(QStringLiteral("&Keine"), QMessageBox::ActionRole);
        box.setDefaultButton(nein);
        // Must be set by hand: Qt picks an escape button itself from a reject or no role, and with
        // four action roles Escape would do nothing.
        box.setEscapeButton(nein);
        box.exec();
        if (box.clickedButton() == ja)
            return Antwort::Ja;
        if (box.clickedButton() == alle)
            return Antwort::Alle;
        if (box.clickedButton() == keine)
            return Antwort::Keine;
        return Antwort::Nein;
    }
    case MeldungsArt::Zertifikat: {
        box.setIcon(QMessageBox::Warning);
        QPushButton* dauerhaft = box.addButton(
            a.dauerhaft.isEmpty() ? QStringLiteral("Zertifikat dauerhaft vertrauen") : a.dauerhaft,
            QMessageBox::YesRole);
        QPushButton* einmal = box.addButton(QStringLiteral("Nur dieses Mal"), QMessageBox::NoRole);
        QPushButton* abbrechen =
            box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        // Trust is never the default: Enter and Escape both cancel.
        box.setDefaultButton(abbrechen);
        box.setEscapeButton(abbrechen);
        box.exec();
        if (box.clickedButton() == dauerhaft)
            return Antwort::Ja;
        if (box.clickedButton() == einmal)
            return Antwort::Ok;
        return Antwort::Abbrechen;
    }
    // Eingabe shows its own dialog and doesn't come through here; an input request that did would
    // count as cancelled.
    case MeldungsArt::Eingabe:
        break;
    }
    return Antwort::Abbrechen;
}

// No caller here passes eingabe, so an answerer gets a null pointer for every kind but
// MeldungsArt::Eingabe and must not write through it then.
Antwort frage(const Anfrage& a, QWidget* parent, QString* eingabe = nullptr) {
    if (const auto& b = aktuellerBeantworter())
        return b(a, eingabe);
    return zeigeBox(a, parent);
}

} // namespace

// The moved-from function has no specified content, so the new one is assigned right away. Passing
// the returned answerer back in later restores the earlier state.
Beantworter setzeBeantworter(Beantworter beantworter) {
    Beantworter alt = std::move(aktuellerBeantworter());
    aktuellerBeantworter() = std::move(beantworter);
    return alt;
}

Antwort ZertifikatFrage(const QString& text, QWidget* parent, const QString& titel,
                        const QString& dauerhaft) {
    return frage({MeldungsArt::Zertifikat, titel, text, {}, false, dauerhaft}, parent);
}

void Meldung(const QString& text, QWidget* parent, const QString& titel) {
    frage({MeldungsArt::Information, titel, text, {}}, parent);
}

void Fehlermeldung(const QString& text, QWidget* parent, const QString& titel) {
    frage({MeldungsArt::Fehler, titel, text, {}}, parent);
}

bool Frage(const QString& text, QWidget* parent, const QString& titel, bool neinVorgabe) {
    return frage({MeldungsArt::Frage, titel, text, {}, neinVorgabe}, parent) == Antwort::Ja;
}

Antwort FrageMitAbbruch(const QString& text, QWidget* parent, const QString& titel) {
    return frage({MeldungsArt::FrageMitAbbruch, titel, text, {}}, parent);
}

Antwort FrageAlleKeine(const QString& text, QWidget* parent, const QString& titel) {
    // The final true tells an answerer that "&Nein" is the default; zeigeBox sets that default for
    // this kind without reading the flag.
    return frage({MeldungsArt::FrageAlleKeine, titel, text, {}, true}, parent);
}

bool Eingabe(const QString& titel, const QString& prompt, QString& wert, QWidget* parent) {
    Anfrage a{MeldungsArt::Eingabe, titel, prompt, wert};
    if (const auto& b = aktuellerBeantworter()) {
        // The answerer writes to a copy, so wert stays unchanged unless the answer is Ok; even Ja
        // counts as not confirmed.
        QString antwort = wert;
        if (b(a, &antwort) != Antwort::Ok)
            return false;
        wert = antwort;
        return true;
    }
    QInputDialog dlg(parent);
    dlg.setWindowTitle(fensterTitel(titel));
    dlg.setLabelText(SichtbarZeilen(prompt));
    // QInputDialog has no setter for the text format, so its label is reached as a child widget,
    // after setLabelText has made sure that it exists.
    for (QLabel* beschriftung : dlg.findChildren<QLabel*>())
        beschriftung->setTextFormat(Qt::PlainText);
    dlg.setTextValue(wert);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Abbrechen"));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    wert = dlg.textValue();
    return true;
}

} // namespace tarvik
