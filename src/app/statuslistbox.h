#pragma once
// The status list of the main window: detail lines of the program ("<<- ") and status lines of
// the FTP session ("->> "), each with a time stamp and its colour, capped at LogfensterZeilen
// entries. The entries live in a ring buffer, so a new line at the cap costs constant time.
#include <QAbstractListModel>
#include <QColor>
#include <QElapsedTimer>
#include <QListView>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <vector>

class QMenu;
class QAction;

namespace tarvik {

// Entries of the status list, oldest first, held in a ring buffer of fixed capacity.
class StatusZeilenModell : public QAbstractListModel {
    Q_OBJECT
public:
    explicit StatusZeilenModell(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Appends a line; at the cap the oldest line goes first. A cap of 0 keeps nothing.
    void anhaengen(const QString& text, const QColor& farbe, int obergrenze);
    void leeren();
    QString text(int zeile) const;
    QColor farbe(int zeile) const;
    QStringList texte() const;

private:
    struct Eintrag {
        QString text;
        QRgb farbe = 0;
    };
    const Eintrag& eintrag(int zeile) const;

    std::vector<Eintrag> m_puffer; // grows up to the cap, then wraps around
    int m_anfang = 0;              // index of the oldest entry in m_puffer
    int m_anzahl = 0;
};

class StatusListBox : public QListView {
    Q_OBJECT
public:
    explicit StatusListBox(QWidget* parent = nullptr);

    // Appends a detail line (blue) when detail lines are switched on.
    void DetailStatus(const QString& meldung);
    // Appends a status line of the FTP session (maroon) when status lines are switched on.
    void IdFTP1Status(const QString& text);
    // Appends an error line (red), whatever is switched on: it tells of work not done.
    void FehlerStatus(const QString& meldung);

    // The line as it is shown and logged: marker, time stamp, three blanks, text.
    static QString ZeileBilden(const QString& markierung, const QString& text);

    int count() const;
    QString Eintrag(int zeile) const;
    QStringList Eintraege() const;
    QColor Farbe(int zeile) const;
    StatusZeilenModell* modell() const { return m_modell; }

    // The pop-up menu of the list ("Alle Einträge löschen").
    QMenu* PopupMenuListBox() const { return m_popup; }

    // Merges the list into the log file at program end (a step of closing the main window).
    void LogdateiSpeichern();

public slots:
    // Asks, then clears every entry (they are lost for the log file as well).
    void StatusEintraegeloeschenClick();
    // Opens "tarvik.log" with the desktop's default application, or says there is none.
    void LogdateiansehenClick();

private:
    void zeileAnhaengen(const QString& markierung, const QString& text, const QColor& farbe);
    // Brings the newest line into view and paints the list now.
    void darstellen();

    StatusZeilenModell* m_modell;
    QMenu* m_popup;
    QAction* m_loeschen;
    QElapsedTimer m_letzteDarstellung; // when the list was last painted at once
    QTimer m_nachzeichnen;             // the next paint of lines that came in between
};

} // namespace tarvik
