// The project editor's work: opening, showing a project, saving, deleting, choosing the local
// folder, reordering by dragging over the list, and closing.
#include "dialogs/tf_projekte.h"

#include "components/editnum.h"
#include "components/meldungen.h"
#include "config/verzeichnisse.h"
#include "dialogs/projektverwaltung.h"
#include "dialogs/tf_directory.h"
#include "net/eraserror.h"
#include "net/internet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStringListModel>

namespace tarvik {
namespace {

QString SchreibFehlerText() {
    return QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(IniDateiPfad());
}

} // namespace

QStringList TF_Projekte::Projekte() const {
    return ListBoxEintraege->stringList();
}

int TF_Projekte::AusgewaehlteZeile() const {
    const QModelIndexList auswahl = ListBox->selectionModel()->selectedIndexes();
    return auswahl.isEmpty() ? -1 : auswahl.first().row();
}

// Selects a row on behalf of the dialog, with m_auswahlIntern set so the change can be told from a
// user's click. The rollback restores the earlier value instead of writing false, so a caller that
// has set the flag itself, such as ListBoxDragOver, still has it set afterwards. A row outside the
// list, -1 included, clears the selection.
void TF_Projekte::ZeileWaehlen(int zeile) {
    const QScopedValueRollback<bool> sperre(m_auswahlIntern, true);
    QItemSelectionModel* auswahl = ListBox->selectionModel();
    if (zeile >= 0 && zeile < ListBoxEintraege->rowCount()) {
        const QModelIndex index = ListBoxEintraege->index(zeile);
        auswahl->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        ListBox->scrollTo(index);
    } else {
        auswahl->clear();
    }
}

// A dialog can be shown more than once; m_aktiviert lets only the first showing load the data.
void TF_Projekte::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_aktiviert) {
        m_aktiviert = true;
        FormActivate();
    }
}

void TF_Projekte::FormActivate() {
    // A directory that is already set is kept. The slash is added only where it is missing, so a
    // current path of "/" does not become "//".
    if (ProgrammVerzeichnis.isEmpty()) {
        ProgrammVerzeichnis = QDir::currentPath();
        if (!ProgrammVerzeichnis.endsWith(u'/'))
            ProgrammVerzeichnis += u'/';
    }
    ProjekteLesen();
    // Kept from the opening and handed to each save; later calls of ProjekteLesen change
    // m_aktuellGelesen but not this number.
    AktuellesProjektBeimOeffnen = m_aktuellGelesen;
    // A failure here is reported and the dialog goes on opening.
    try {
        InternetVerbindungErmitteln();
    } catch (const ERasError& e) {
        Fehlermeldung(e.Meldung(), this);
    }
    Label6->setText(IniDateiPfad());
    // Has to come last: filling the fields above can raise the same change signals as the user's
    // input.
    Geaendert = false;
}

// Reloads the list from the file and shows the current project. ListBoxClick is called directly
// because the selection made here is marked as internal. Without a current project it returns
// early and the fields keep their contents.
void TF_Projekte::ProjekteLesen() {
    {
        const QScopedValueRollback<bool> sperre(m_auswahlIntern, true);
        ListBoxEintraege->setStringList(ProjekteListeLesen(&m_aktuellGelesen));
    }
    // The project number counts from 1 and the rows from 0: project 3 is row 2, while 0 gives -1
    // and clears the selection.
    ZeileWaehlen(m_aktuellGelesen > 0 ? m_aktuellGelesen - 1 : -1);
    ListBoxClick();
}

void TF_Projekte::ListBoxClick() {
    const int zeile = AusgewaehlteZeile();
    if (zeile < 0)
        return;
    const QString name = ListBoxEintraege->index(zeile).data().toString();
    EditProjektName->setText(name);
    // An entry with an empty name clears the name field only; the other fields are left as they
    // are.
    if (!name.isEmpty())
        WerteZeigen(ProjektEditorLesen(name));
}

// Checks, writes, then reads everything back. FormClose passes false, so that call saves only when
// something has changed. Each return after a failure leaves Geaendert true, because the input is
// not yet completely stored.
void TF_Projekte::BitBtnSpeichernClick(bool vomKnopf) {
    if (vomKnopf)
        Geaendert = true;
    if (!Geaendert)
        return;
    if (!UserVerzeichnisVorhanden) {
        Fehlermeldung(
            QStringLiteral("FEHLER beim Wechsel ins User-Verzeichnis:\n") + IniDateiPfad(), this);
        return;
    }
    const QString name = EditProjektName->text();
    const QString nameFehler = ProjektNameFehler(name);
    if (!nameFehler.isEmpty()) {
        Fehlermeldung(nameFehler, this);
        return;
    }
    // A working copy: the list box keeps its own entries until the outcome is known.
    QStringList liste = Projekte();
    bool sektionGeschrieben = false;
    QString hinweis;
    switch (ProjektEditorSpeichern(liste, name, WerteAusFeldern(), AktuellesProjektBeimOeffnen,
                                   &sektionGeschrieben, &hinweis)) {
    case SpeicherErgebnis::Gespeichert:
        if (!hinweis.isEmpty())
            KennwortHinweise << hinweis;
        break;
    case SpeicherErgebnis::KennwortFehler:
        Fehlermeldung(hinweis, this);
        return;
    case SpeicherErgebnis::NameUngueltig:
        return; // answered above
    case SpeicherErgebnis::PortUngueltig:
        Fehlermeldung(QStringLiteral("\"%1\" ist keine gültige ganze Zahl für den Port.")
                          .arg(EditPort->text()),
                      this);
        return;
    case SpeicherErgebnis::SchreibFehler:
        // The project's section was written but a later step failed, so the list box takes over
        // the entries as the save left them. The file is not read again, which keeps the user's
        // input in the fields.
        if (sektionGeschrieben)
            ListBoxEintraege->setStringList(liste);
        Fehlermeldung(SchreibFehlerText(), this);
        return;
    }
    // A save can succeed without writing a section; then there is no message and the list is just
    // read again.
    if (sektionGeschrieben) {
        if (ServerVerzeichnisBereinigt(EditServerVerz->text()).isEmpty())
            EditServerVerz->clear();
        Meldung(QStringLiteral("Ihre Projekte wurden gespeichert unter:\n") + IniDateiPfad(), this);
    }
    // Reading back selects the file's current project and refills the fields, so Geaendert may be
    // cleared only afterwards.
    ProjekteLesen();
    Geaendert = false;
}

void TF_Projekte::BitBtnLoeschenClick() {
    const int zeile = AusgewaehlteZeile();
    if (zeile < 0)
        return;
    const QString name = ListBoxEintraege->index(zeile).data().toString();
    if (!Frage(QStringLiteral("Wollen Sie das Projekt \"") + name +
                   QStringLiteral("\" wirklich löschen?"),
               this))
        return;
    // The row and this copy come from the same model with nothing changed in between, so zeile is
    // a valid index into liste.
    QStringList liste = Projekte();
    QString hinweis;
    const LoeschErgebnis ergebnis = ProjektLoeschen(liste, zeile, &hinweis);
    // Collected before the result is looked at, so the note about the password is kept even when
    // the deletion fails.
    if (!hinweis.isEmpty())
        KennwortHinweise << hinweis;
    switch (ergebnis) {
    case LoeschErgebnis::Geloescht:
        break;
    case LoeschErgebnis::SektionFehler:
        Fehlermeldung(SchreibFehlerText(), this);
        return;
    // Unlike the failure above, this one goes on to read the file again, so the list shows what is
    // stored now.
    case LoeschErgebnis::AktuellFehler:
        Meldung(QStringLiteral("Das Projekt konnte nicht gelöscht werden !"), this);
        break;
    }
    ProjekteLesen();
}

void TF_Projekte::BitBtnDirectoryClick() {
    TF_Directory waehler(this);
    const QString text = EditLokalVerz->text();
    if (!waehler.PfadSetzen(text)) {
        Fehlermeldung(TF_Directory::PfadFehler(text), this);
        return;
    }
    if (waehler.exec() == QDialog::Accepted && !waehler.Pfad().isEmpty())
        EditLokalVerz->setText(waehler.Pfad());
    Aenderung();
}

// Runs for each mouse move of a drag and moves the entry at once. The source row is read from the
// selection every time, which works because ZeileWaehlen selects the entry again at its new place.
// The new order lives only in the list until a save passes it on through Projekte().
bool TF_Projekte::ListBoxDragOver(const QPoint& pos) {
    Geaendert = true;
    const int quelle = AusgewaehlteZeile();
    if (quelle < 0)
        return false;
    const QModelIndex unterMaus = ListBox->indexAt(pos);
    if (!unterMaus.isValid())
        return false;
    const int ziel = unterMaus.row();
    if (ziel == quelle)
        return true;
    // One entry is selected at a time; it moves to the place under the mouse and stays selected.
    // The shown project stays the same, so its fields are not read again.
    const QScopedValueRollback<bool> sperre(m_auswahlIntern, true);
    // moveRows wants the row to insert before, counted as the rows stand before the move. Dragging
    // A in A B C D from row 0 to row 2 therefore needs 3 and gives B C A D; dragging upwards from
    // 3 to 1 needs just 1.
    ListBoxEintraege->moveRows(QModelIndex(), quelle, 1, QModelIndex(),
                               ziel > quelle ? ziel + 1 : ziel);
    ZeileWaehlen(ziel);
    return true;
}

// Tells a click from a drag; answering true withholds the event from the list. Only a left press
// on an entry sets m_gedrueckt, so moves after any other press go through to the list.
bool TF_Projekte::ListBoxMaus(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* maus = static_cast<QMouseEvent*>(event);
        m_gedrueckt = maus->button() == Qt::LeftButton &&
                      ListBox->indexAt(maus->position().toPoint()).isValid();
        m_ziehStart = maus->position().toPoint();
        m_zieht = false;
        return false; // the list selects the entry itself
    }
    case QEvent::MouseMove: {
        const auto* maus = static_cast<QMouseEvent*>(event);
        if (!m_gedrueckt || !(maus->buttons() & Qt::LeftButton))
            return false;
        const QPoint pos = maus->position().toPoint();
        // Movement below the platform's drag distance still counts as a click. Once passed,
        // m_zieht stays set until the release, even if the mouse returns to its starting point.
        if (!m_zieht && (pos - m_ziehStart).manhattanLength() >= QApplication::startDragDistance())
            m_zieht = true;
        if (m_zieht)
            ListBox->viewport()->setCursor(ListBoxDragOver(pos) ? Qt::DragMoveCursor
                                                                : Qt::ForbiddenCursor);
        return true; // the list must not move its selection along with the mouse
    }
    case QEvent::MouseButtonRelease: {
        // Remembered before the reset: the release that ends a drag is withheld from the list,
        // that of a plain click reaches it.
        const bool zog = m_zieht;
        m_gedrueckt = false;
        m_zieht = false;
        if (zog)
            ListBox->viewport()->unsetCursor();
        return zog;
    }
    default:
        return false;
    }
}

void TF_Projekte::FormClose() {
    if (Geaendert && Frage(QStringLiteral("Möchten Sie die Änderungen speichern?"), this))
        BitBtnSpeichernClick(false);
}

// QDialog also routes Esc and the window's close button through here, so the question about saving
// comes up on those ways too, while the dialog is still open.
void TF_Projekte::reject() {
    FormClose();
    QDialog::reject();
}

} // namespace tarvik
