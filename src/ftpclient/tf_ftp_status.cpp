// The FTP client window's status list: entries with a time stamp in one of four colours, drawn
// by the window, cleared from the pop-up menu, and the display of unexpected errors.
#include "ftpclient/tf_ftp.h"

#include "components/meldungen.h"
#include "components/statuszeichner.h"
#include "config/sichtbar.h"
#include "ftpclient/statusliste.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>

namespace tarvik {

namespace {

constexpr int EintragsHoehe = 13;

} // namespace

const QColor& TF_FTP::Schwarz() {
    static const QColor c(0, 0, 0);
    return c;
}
const QColor& TF_FTP::Gruen() {
    static const QColor c(0, 128, 0);
    return c;
}
const QColor& TF_FTP::Rot() {
    static const QColor c(255, 0, 0);
    return c;
}
const QColor& TF_FTP::Blau() {
    static const QColor c(0, 0, 255);
    return c;
}

void TF_FTP::StatusListeEinrichten() {
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPixelSize(11);
    ListBoxStatus->setFont(verdana);
    ListBoxStatus->setUniformItemSizes(true);
    ListBoxStatus->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxStatus->setItemDelegate(new StatusZeichner(EintragsHoehe, ListBoxStatus));
    m_statusNachziehen = new QTimer(this);
    m_statusNachziehen->setSingleShot(true);
    connect(m_statusNachziehen, &QTimer::timeout, this, &TF_FTP::StatusZeigen);
}

void TF_FTP::StatusAusgabe(const QString& text, const QColor& farbe) {
    const QString zeile =
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) +
        QStringLiteral("   ") + Sichtbar(text);
    auto* eintrag = new QListWidgetItem(zeile, ListBoxStatus);
    eintrag->setForeground(farbe);
    ListBoxStatus->clearSelection();
    // The newest entry comes into view and shows at once. A burst of entries (four per file
    // of a transfer) is scrolled to at most 20 times a second: scrolling lays the whole list
    // out, which costs more than the entry. The entries in between show with the next
    // scroll, at the latest 50 ms later.
    const qint64 AbstandMs = m_statusAbstandMs;
    const qint64 seit = m_letzteStatusZeile.isValid() ? m_letzteStatusZeile.elapsed() : AbstandMs;
    if (seit >= AbstandMs)
        StatusZeigen();
    else if (!m_statusNachziehen->isActive())
        m_statusNachziehen->start(int(AbstandMs - seit));
}

void TF_FTP::StatusZeigen() {
    m_statusNachziehen->stop();
    // The entries appended since the last scroll are laid out here, once for all of them. A
    // long list takes longer; the next scroll waits ten times as long as this one took, so
    // the list never costs more than a tenth of a transfer's time.
    QElapsedTimer uhr;
    uhr.start();
    static_cast<StatusListe*>(ListBoxStatus)->auslegen();
    m_statusAbstandMs = qMax<qint64>(50, 10 * uhr.elapsed());
    ListBoxStatus->scrollToBottom();
    ListBoxStatus->viewport()->repaint();
    m_letzteStatusZeile.start();
}

void TF_FTP::StatusEintraegeloeschenClick() {
    if (Frage(QStringLiteral("Möchten Sie wirklich alle Status-Einträge löschen?"), this))
        ListBoxStatus->clear();
}

void TF_FTP::AppException(const QString& meldung) {
    // Each line of the message becomes a red entry; an empty message adds nothing.
    if (meldung.isEmpty())
        return;
    QStringList teile = meldung.split(QStringLiteral("\r\n"));
    if (teile.size() > 1 && teile.last().isEmpty())
        teile.removeLast(); // a message that ends in CR LF has no empty last line
    for (const QString& teil : teile)
        StatusAusgabe(teil, Rot());
    ListBoxStatus->viewport()->repaint();
}

} // namespace tarvik
