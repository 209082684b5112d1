/*
 * Runs a modal text editor in which the enabled state of the save button is the only record of
 * unsaved changes: each change of Memo's text switches it on, and Ctrl+S and the question on
 * cancelling both consult it. Bearbeiten fills the window, runs it and hands the text back only
 * when it was accepted. Requests from the find and replace dialogs arrive as signals in
 * FindenErsetzen, which lets Suche work on a copy of the text and then applies the answer to the
 * document. That relies on Text() having one character per cursor position. Both dialogs share the
 * one Suche.
 */
#include "dialogs/tfedit.h"

#include "components/meldungen.h"
#include "dialogs/tfedit_suchdialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tarvik {

TfEdit::TfEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fEdit"));
    setWindowTitle(QStringLiteral("Bearbeiten"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(800, 600);

    pnOben = new QWidget(this);
    pnOben->setObjectName(QStringLiteral("pnOben"));
    pnOben->setFixedHeight(41);
    auto knopf = [this](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, pnOben);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default otherwise, and Enter could then trigger one
        // of them.
        b->setAutoDefault(false);
        return b;
    };
    btSuchen = knopf(QStringLiteral("Text suchen"), QStringLiteral("btSuchen"));
    btErsetzen = knopf(QStringLiteral("Text ersetzen"), QStringLiteral("btErsetzen"));
    btSpeichern =
        knopf(QStringLiteral("Geänderte Datei zurückspeichern"), QStringLiteral("btSpeichern"));
    btAbbrechen = knopf(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"));
    btSpeichern->setEnabled(false);
    auto* knoepfe = new QHBoxLayout(pnOben);
    knoepfe->setContentsMargins(8, 0, 8, 0);
    knoepfe->addWidget(btSuchen);
    knoepfe->addWidget(btErsetzen);
    knoepfe->addStretch(1);
    knoepfe->addWidget(btSpeichern);
    knoepfe->addWidget(btAbbrechen);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    QFont schrift(QStringLiteral("Verdana"));
    schrift.setPixelSize(13);
    Memo->setFont(schrift);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The selection stays visible while the find dialog has the focus.
    QPalette farben = Memo->palette();
    for (auto rolle : {QPalette::Highlight, QPalette::HighlightedText})
        farben.setColor(QPalette::Inactive, rolle, farben.color(QPalette::Active, rolle));
    Memo->setPalette(farben);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnOben);
    layout->addWidget(Memo, 1);

    FindDialog = new TSuchDialog(false, this);
    ReplaceDialog = new TSuchDialog(true, this);
    // The signal carries only the kind of request; the lambda adds which dialog sent it, so the
    // right options are read and the right dialog is closed.
    connect(FindDialog, &TSuchDialog::Anfrage, this,
            [this](TSuchAnfrage art) { FindenErsetzen(FindDialog, art); });
    connect(ReplaceDialog, &TSuchDialog::Anfrage, this,
            [this](TSuchAnfrage art) { FindenErsetzen(ReplaceDialog, art); });

    connect(Memo, &QPlainTextEdit::textChanged, this, &TfEdit::MemoChange);
    connect(btSuchen, &QPushButton::clicked, this, &TfEdit::btSuchenClick);
    connect(btErsetzen, &QPushButton::clicked, this, &TfEdit::btErsetzenClick);
    // Saving only accepts the dialog; what happens to the text is left to the caller of
    // Bearbeiten.
    connect(btSpeichern, &QPushButton::clicked, this, &QDialog::accept);
    // Ctrl+S saves, as in every editor; only once there is a change to save.
    auto* speichern = new QShortcut(QKeySequence::Save, this);
    connect(speichern, &QShortcut::activated, this, [this] {
        if (btSpeichern->isEnabled())
            btSpeichern->click();
    });
    // reject is virtual, so this reaches TfEdit::reject with its question.
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<QString> TfEdit::Bearbeiten(const QString& titel, const QString& text,
                                          QWidget* parent, bool geaendert) {
    TfEdit editor(parent);
    editor.setText(text);
    editor.setWindowTitle(titel);
    // Must follow setText: filling Memo raises textChanged, which enables the button even for an
    // untouched text. With geaendert true the button stays on, and cancelling asks at once.
    editor.btSpeichern->setEnabled(geaendert);
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    return editor.Text();
}

QString TfEdit::Text() const {
    // toPlainText would turn no-break spaces into blanks; the raw text keeps them and separates
    // lines by the paragraph separator.
    QString text = Memo->document()->toRawText();
    // One character replaces one character, so an offset in this string is also a cursor position
    // in the document.
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void TfEdit::setText(const QString& text) {
    Memo->setPlainText(text);
}

void TfEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres on the first showing only; later the window stays where the user put it.
    if (m_zentriert)
        return;
    m_zentriert = true;
    if (const QScreen* bildschirm = screen())
        move(bildschirm->availableGeometry().center() - rect().center());
}

void TfEdit::reject() {
    // The save button is enabled exactly when the text holds changes.
    if (btSpeichern->isEnabled() &&
        !Frage(QStringLiteral("Der Text wurde geändert. Die Änderungen verwerfen?"), this))
        return;
    QDialog::reject();
}

void TfEdit::MemoChange() {
    btSpeichern->setEnabled(true);
}

void TfEdit::btSuchenClick() {
    DialogOeffnen(FindDialog);
}

void TfEdit::btErsetzenClick() {
    DialogOeffnen(ReplaceDialog);
}

void TfEdit::DialogOeffnen(TSuchDialog* dialog) {
    // Opening either dialog resets the position in the shared Suche, even when that dialog is
    // already visible.
    Suche.Fundstelle = 0;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->edSuchen->setFocus();
    // With the old search text selected, typing replaces it.
    dialog->edSuchen->selectAll();
}

void TfEdit::FindenErsetzen(TSuchDialog* dialog, TSuchAnfrage art) {
    const QTextCursor auswahl = Memo->textCursor();
    // Start and end do not depend on the direction in which the user selected.
    const int selStart = auswahl.selectionStart();
    const int selLaenge = auswahl.selectionEnd() - selStart;
    const TSuchSchritt schritt =
        Suche.Anfrage(Text(), selStart, selLaenge, art, dialog->Optionen());

    if (!schritt.Ersetzungen.isEmpty()) {
        // One edit block: a Replace All is undone in one step.
        QTextCursor cursor(Memo->document());
        cursor.beginEditBlock();
        // Applied from the last to the first, because the positions refer to the text before any
        // change. Replacing "a" by "bb" in "a a" concerns positions 0 and 2; starting at 0 would
        // push the second one to 3. This needs the list in ascending order.
        for (auto it = schritt.Ersetzungen.crbegin(); it != schritt.Ersetzungen.crend(); ++it) {
            cursor.setPosition(it->Start);
            cursor.setPosition(it->Start + it->Laenge, QTextCursor::KeepAnchor);
            cursor.insertText(it->Text);
        }
        cursor.endEditBlock();
    }
    // Set after the replacements, so SelStart counts in the changed text. The first call places
    // the anchor, the second extends the selection; a length of 0 just places the cursor.
    QTextCursor neu = Memo->textCursor();
    neu.setPosition(schritt.SelStart);
    neu.setPosition(schritt.SelStart + schritt.SelLaenge, QTextCursor::KeepAnchor);
    Memo->setTextCursor(neu);
    Memo->ensureCursorVisible();
    if (!schritt.Gefunden)
        dialog->close();
    Memo->setFocus();
}

} // namespace tarvik
