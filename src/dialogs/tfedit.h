#pragma once
// Text editor window "Bearbeiten": edits the text it is given, with search and replace, and
// tells its caller whether the user wants the changes kept ("Geänderte Datei zurückspeichern")
// or not ("Abbrechen", Esc, or closing the window, each of which asks first when the text was
// changed). It knows nothing about files or servers.
#include "dialogs/suchenersetzen.h"

#include <QDialog>

#include <optional>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tarvik {

class TSuchDialog;

class TfEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfEdit(QWidget* parent = nullptr);

    // Shows the editor modally with the title and the text; answers the edited text (lines
    // separated by "\n") when the user saves it, nothing when the run is cancelled. `geaendert`
    // shows a text that holds changes already (the editor opened again after a failed save).
    static std::optional<QString> Bearbeiten(const QString& titel, const QString& text,
                                             QWidget* parent = nullptr, bool geaendert = false);

    // The text, lines separated by "\n", every character as it stands (no blank for a no-break
    // space, as a plain-text copy of the document would give).
    QString Text() const;
    void setText(const QString& text);

    TSuchenErsetzen Suche; // holds Fundstelle

    QWidget* pnOben = nullptr;
    QPushButton* btSuchen = nullptr;
    QPushButton* btErsetzen = nullptr;
    QPushButton* btSpeichern = nullptr;
    QPushButton* btAbbrechen = nullptr;
    QPlainTextEdit* Memo = nullptr;
    TSuchDialog* FindDialog = nullptr;
    TSuchDialog* ReplaceDialog = nullptr;

public slots:
    void MemoChange();
    void btSuchenClick();
    void btErsetzenClick();
    // One request of the find or the replace dialog.
    void FindenErsetzen(tarvik::TSuchDialog* dialog, tarvik::TSuchAnfrage art);

    // "Abbrechen", Esc and closing the window: a changed text is thrown away only after asking.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DialogOeffnen(TSuchDialog* dialog);
    bool m_zentriert = false;
};

} // namespace tarvik
