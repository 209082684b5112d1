#pragma once
// Project editor "Projekt-Einstellungen": creates, changes, reorders and deletes the projects
// of "tarvik.ini". Every step reads or writes the file directly; the main window reloads its
// settings after the dialog has closed.
#include "config/projekte.h"

#include <QDialog>
#include <QPoint>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSpinBox;
class QStringListModel;
class QToolButton;

namespace tarvik {

class EditNum;

class TF_Projekte : public QDialog {
    Q_OBJECT
public:
    explicit TF_Projekte(QWidget* parent = nullptr);

    bool Geaendert = false;
    int AktuellesProjektBeimOeffnen = 0;

    QListView* ListBox = nullptr;
    QStringListModel* ListBoxEintraege = nullptr;
    QLineEdit* EditProjektName = nullptr;
    QLineEdit* EditInternetVerbindung = nullptr;
    QLineEdit* EditServer = nullptr;
    QLineEdit* EditServerVerz = nullptr;
    QLineEdit* EditLokalVerz = nullptr;
    QPushButton* BitBtnDirectory = nullptr;
    QLineEdit* EditMaske = nullptr;
    QCheckBox* CheckBoxUV = nullptr;
    QLineEdit* EditNichtSenden = nullptr;
    QCheckBox* cbNichtSenden = nullptr;
    QLineEdit* EditBenutzer = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLineEdit* EditKennwort = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    EditNum* EditPort = nullptr;
    // "Verschlüsselung:" in the order of the key "TLS": none, explicit, implicit.
    QComboBox* cbVerschluesselung = nullptr;
    QCheckBox* CheckBoxLANConnect = nullptr;
    QCheckBox* CheckBoxPassive = nullptr;
    QCheckBox* CheckBoxSound = nullptr;
    QCheckBox* CheckBoxAutoProjekt = nullptr;
    QCheckBox* CheckBoxAttribut = nullptr;
    QCheckBox* CheckBoxSicher = nullptr;
    // Only with CheckBoxSicher: every file staged first, then all renamed together.
    QCheckBox* CheckBoxAllesAufEinmal = nullptr;
    // "Protokoll:" in the order of the key "Protokoll": FTP, SFTP.
    QComboBox* cbProtokoll = nullptr;
    QLineEdit* EditSchluesseldatei = nullptr;
    QPushButton* BitBtnSchluesseldatei = nullptr;
    QSpinBox* SpinEditVerbindungen = nullptr;
    QCheckBox* CheckBoxLoeschen = nullptr;
    QLineEdit* EditNieLoeschen = nullptr;
    // "Kennwort-Befehl:": a command that prints the password, for runs without a keyring.
    QLineEdit* EditKennwortBefehl = nullptr;
    // Lines for the main window's status list: where saving or deleting put a password.
    QStringList KennwortHinweise;
    QCheckBox* CheckBoxZeitBehalten = nullptr;
    QSpinBox* SpinEditBandbreite = nullptr;    // "Höchstens … KB/s", 0: no limit
    QLineEdit* EditSicherungsordner = nullptr; // "Sicherungsordner"
    QLabel* Label6 = nullptr;
    QPushButton* BitBtnSpeichern = nullptr;
    QPushButton* BitBtnLoeschen = nullptr;
    QPushButton* BitBtnEnde = nullptr;

    // The list's entries in their shown order.
    QStringList Projekte() const;
    // Row of the selected entry, -1 when none.
    int AusgewaehlteZeile() const;

public slots:
    void FormActivate();
    void ProjekteLesen();
    void ListBoxClick();
    // vomKnopf: raised by the save button itself (then the dialog always counts as changed).
    void BitBtnSpeichernClick(bool vomKnopf = true);
    void BitBtnLoeschenClick();
    void BitBtnDirectoryClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // A drag passing over the list at pos (viewport coordinates); true when accepted.
    bool ListBoxDragOver(const QPoint& pos);
    void Aenderung();
    // The user's choice of encryption: implicit TLS with port 21 suggests 990, and back.
    void cbVerschluesselungChange(int index);
    // The user's choice of protocol: the port follows when it holds the other one's default.
    void cbProtokollChange(int index);
    void BitBtnSchluesseldateiClick();
    void FormClose();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objekt, QEvent* event) override;

private:
    void Aufbauen();
    void VerbindungAufbauen();
    // The password's source: the command's row at the end of the fields, the keyring's item.
    void KennwortAufbauen(QGridLayout* felder);
    void KennwortZeigen(const TProjektEditorWerte& werte);
    void KennwortAusFeldern(TProjektEditorWerte& werte) const;
    // Kept times and the speed limit; answers the limit's row.
    QHBoxLayout* UebertragungAufbauen();
    // Enables what the chosen protocol and the deletion check box make meaningful.
    void SteuerungenFreigeben();
    void WerteZeigen(const TProjektEditorWerte& werte);
    TProjektEditorWerte WerteAusFeldern() const;
    void ZeileWaehlen(int zeile);
    bool ListBoxMaus(QEvent* event);

    bool m_aktiviert = false;
    QString m_zertifikatHost;   // the server it was accepted for, written back with it
    QString m_zertifikatServer; // Server and Port as shown: a change of either drops them
    QString m_zertifikatPort;
    QString m_zertifikatSHA256;        // of the project shown, written back unchanged
    QString m_hostschluesselSHA256;    // the same for the pinned SSH host key
    QString m_kennwortEintrag;         // keyring item of the project shown; empty: none
    QString m_kennwortProjekt;         // the project it belongs to
    bool m_kennwortBearbeitet = false; // the password field was typed into since it was shown
    int m_aktuellGelesen = 0;          // current project number found by the last ProjekteLesen
    bool m_auswahlIntern = false;      // selection set by the dialog itself, not by the user
    QPoint m_ziehStart;
    bool m_gedrueckt = false;
    bool m_zieht = false;
};

} // namespace tarvik
