#include "app/statuslistbox.h"

#include "app/logdatei.h"
#include "app/ohnefenster.h"
#include "components/meldungen.h"
#include "components/statuszeichner.h"
#include "config/einstellungen.h"
#include "config/sichtbar.h"
#include "config/verzeichnisse.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>
#include <algorithm>

namespace tarvik {

namespace {

constexpr int ZeilenHoehe = 13;
constexpr qint64 kDarstellAbstand = 50; // ms: at most 20 pictures of the list a second
const QColor DetailFarbe(0, 0, 255);
const QColor StatusFarbe(128, 0, 0);
const QColor FehlerFarbe(255, 0, 0);

} // namespace

// ---------------------------------------------------------------------------------------------

StatusZeilenModell::StatusZeilenModell(QObject* parent) : QAbstractListModel(parent) {}

int StatusZeilenModell::rowCount(const QModelIndex& parent) const {
    // A flat list: entries have no children, so a valid parent must answer 0.
    return parent.isValid() ? 0 : m_anzahl;
}

const StatusZeilenModell::Eintrag& StatusZeilenModell::eintrag(int zeile) const {
    // Row 0 is the oldest entry: with m_anfang 3 and 5 slots, row 4 lies in slot (3 + 4) % 5 = 2.
    // Callers check the row first, since an empty buffer would mean a division by zero here.
    return m_puffer[(static_cast<size_t>(m_anfang) + static_cast<size_t>(zeile)) % m_puffer.size()];
}

QVariant StatusZeilenModell::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_anzahl)
        return {};
    const Eintrag& e = eintrag(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return e.text;
    case Qt::ToolTipRole:
        return SichtbarAlsTipp(e.text);
    case Qt::ForegroundRole:
        return QColor::fromRgb(e.farbe);
    default:
        return {};
    }
}

void StatusZeilenModell::anhaengen(const QString& text, const QColor& farbe, int obergrenze) {
    if (obergrenze <= 0)
        return;
    if (m_anzahl >= obergrenze) {
        // The oldest lines make room; one line at the cap, more after the cap was lowered.
        const int weg = m_anzahl - obergrenze + 1;
        // With 100 lines and a cap lowered to 40, weg is 61: 39 lines stay and the new one makes
        // 40.
        beginRemoveRows({}, 0, weg - 1);
        for (int i = 0; i < weg; ++i) {
            // Frees the text now; the slot itself stays in the buffer for a later line.
            m_puffer[static_cast<size_t>(m_anfang)].text = QString();
            m_anfang = static_cast<int>((static_cast<size_t>(m_anfang) + 1) % m_puffer.size());
        }
        m_anzahl -= weg;
        endRemoveRows();
    }
    beginInsertRows({}, m_anzahl, m_anzahl);
    // After a removal a slot is free, so this step is skipped and the buffer does not grow. It
    // matters when the cap was raised after wrapping: with 4 slots and m_anfang 2 the order is 2,
    // 3, 0, 1, and a slot added at index 4 would land between 3 and 0.
    if (static_cast<size_t>(m_anzahl) == m_puffer.size()) {
        // Full buffer below the cap: straighten it, then grow at the end.
        std::rotate(m_puffer.begin(), m_puffer.begin() + m_anfang, m_puffer.end());
        m_anfang = 0;
        m_puffer.push_back({});
    }
    Eintrag& e =
        m_puffer[(static_cast<size_t>(m_anfang) + static_cast<size_t>(m_anzahl)) % m_puffer.size()];
    e.text = text;
    e.farbe = farbe.rgb();
    ++m_anzahl;
    endInsertRows();
}

void StatusZeilenModell::leeren() {
    beginResetModel();
    m_puffer.clear();
    m_puffer.shrink_to_fit();
    // An empty buffer needs start and count at 0: the next line then finds 0 == 0 and grows the
    // first slot.
    m_anfang = 0;
    m_anzahl = 0;
    endResetModel();
}

// A row out of range gives an empty string, and in farbe an invalid colour, so these two can be
// called without a check.
QString StatusZeilenModell::text(int zeile) const {
    return zeile >= 0 && zeile < m_anzahl ? eintrag(zeile).text : QString();
}

QColor StatusZeilenModell::farbe(int zeile) const {
    return zeile >= 0 && zeile < m_anzahl ? QColor::fromRgb(eintrag(zeile).farbe) : QColor();
}

QStringList StatusZeilenModell::texte() const {
    QStringList ergebnis;
    ergebnis.reserve(m_anzahl);
    for (int i = 0; i < m_anzahl; ++i)
        ergebnis.append(eintrag(i).text);
    return ergebnis;
}

// ---------------------------------------------------------------------------------------------

StatusListBox::StatusListBox(QWidget* parent)
    : QListView(parent), m_modell(new StatusZeilenModell(this)), m_popup(new QMenu(this)),
      m_loeschen(new QAction(QStringLiteral("Alle Einträge löschen"), this)) {
    setObjectName(QStringLiteral("ListBox"));
    setModel(m_modell);
    setItemDelegate(new StatusZeichner(ZeilenHoehe, this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setToolTip(QStringLiteral("Rechte Maustaste für PopUp-Menü"));
    // A font that fits the fixed entry height of 13 pixels.
    QFont schrift = font();
    schrift.setPixelSize(11);
    setFont(schrift);

    m_popup->setObjectName(QStringLiteral("PopupMenuListBox"));
    m_loeschen->setObjectName(QStringLiteral("StatusEintraegeloeschen"));
    m_popup->addAction(m_loeschen);
    connect(m_loeschen, &QAction::triggered, this, &StatusListBox::StatusEintraegeloeschenClick);
    m_nachzeichnen.setSingleShot(true);
    connect(&m_nachzeichnen, &QTimer::timeout, this, &StatusListBox::darstellen);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, hence the mapping through viewport() and not
    // the list itself.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& punkt) { m_popup->popup(viewport()->mapToGlobal(punkt)); });
}

QString StatusListBox::ZeileBilden(const QString& markierung, const QString& text) {
    return LogZeile(markierung, text);
}

void StatusListBox::DetailStatus(const QString& meldung) {
    if (!ProgrammEinstellungen().LogDetailmeldungen)
        return;
    zeileAnhaengen(QString::fromLatin1(DetailMarkierung), meldung, DetailFarbe);
}

void StatusListBox::IdFTP1Status(const QString& text) {
    if (!ProgrammEinstellungen().LogStatusmeldungen)
        return;
    zeileAnhaengen(QString::fromLatin1(StatusMarkierung), text, StatusFarbe);
}

// Shares the marker of the detail lines, so only the colour sets an error apart; Eintraege passes
// on the text without it.
void StatusListBox::FehlerStatus(const QString& meldung) {
    zeileAnhaengen(QString::fromLatin1(DetailMarkierung), meldung, FehlerFarbe);
}

void StatusListBox::zeileAnhaengen(const QString& markierung, const QString& text,
                                   const QColor& farbe) {
    const int obergrenze = ProgrammEinstellungen().LogfensterZeilen;
    // A server's text shows its control characters: the line goes to a terminal and the log.
    const QString zeile = ZeileBilden(markierung, Sichtbar(text));
    // Without a desktop the line also goes to standard output, whatever the list keeps.
    OhneFensterZeile(zeile);
    if (obergrenze > 0) {
        m_modell->anhaengen(zeile, farbe, obergrenze);
        // The newest line comes into view and shows at once, also during a blocking operation.
        // A burst of lines (three per file of an upload run) is scrolled to and painted at
        // most 20 times a second: scrolling lays the list out, which costs more than the line.
        // The lines in between show with the next paint, at the latest 50 ms later.
        if (isVisible()) {
            const qint64 seit =
                m_letzteDarstellung.isValid() ? m_letzteDarstellung.elapsed() : kDarstellAbstand;
            if (seit >= kDarstellAbstand)
                darstellen();
            else if (!m_nachzeichnen.isActive())
                m_nachzeichnen.start(int(kDarstellAbstand - seit));
        }
    }
    clearSelection();
}

void StatusListBox::darstellen() {
    // A direct paint also covers the lines waiting for the timer, so a pending one would only
    // repeat the work.
    m_nachzeichnen.stop();
    // The list may have been hidden since the timer was started.
    if (!isVisible())
        return;
    // Scrolling comes before the repaint, or the picture would still show the old position.
    scrollToBottom();
    viewport()->repaint();
    // The gap counts from the end of the paint, so slow painting still leaves 50 ms for other
    // work.
    m_letzteDarstellung.start();
}

int StatusListBox::count() const {
    return m_modell->rowCount();
}
QString StatusListBox::Eintrag(int zeile) const {
    return m_modell->text(zeile);
}
QStringList StatusListBox::Eintraege() const {
    return m_modell->texte();
}
QColor StatusListBox::Farbe(int zeile) const {
    return m_modell->farbe(zeile);
}

void StatusListBox::StatusEintraegeloeschenClick() {
    if (Frage(QStringLiteral("Möchten Sie wirklich alle Status-Einträge löschen?"), this))
        m_modell->leeren();
}

void StatusListBox::LogdateiansehenClick() {
    const QString pfad = LogDateiPfad();
    if (QFileInfo::exists(pfad))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(pfad).absoluteFilePath()));
    else
        Meldung(QStringLiteral("Keine Logdatei vorhanden!"), this);
}

void StatusListBox::LogdateiSpeichern() {
    // The entries go in as a function, not as a finished list: it reads the model when called,
    // including reports added through DetailStatus by then.
    LogdateiZusammenfuehren(
        LogDateiPfad(), ProgrammEinstellungen().LogdateiZeilen,
        [this](const QString& meldung) { DetailStatus(meldung); }, [this] { return Eintraege(); });
}

} // namespace tarvik
