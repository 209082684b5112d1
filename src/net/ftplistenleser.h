#pragma once
// Reads a listing while it arrives, line by line, so that only its entries are kept, never the
// whole text; a listing past one of the limits ends with "Verzeichnisliste zu groß: …".
#include "net/ftp/ftpliste.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QLocale>

#include <atomic>
#include <limits>

namespace tarvik {

// What one listing may hold: a hostile server could otherwise fill the memory, several
// connections at once.
struct FtpListenGrenzen {
    qint64 bytes = qint64(64) * 1024 * 1024;
    qsizetype eintraege = 1000000;
};
inline constexpr FtpListenGrenzen kOhneListenGrenzen{std::numeric_limits<qint64>::max(),
                                                     std::numeric_limits<qsizetype>::max()};

// The error of a listing past a limit; `eintraege` tells which one. Inline: the SFTP engine,
// a library of its own, ends its listings with it too.
inline FtpFehler FtpListeZuGross(const FtpListenGrenzen& grenzen, bool eintraege) {
    const QLocale deutsch(QLocale::German);
    if (eintraege)
        return FtpFehler(QStringLiteral("Verzeichnisliste zu groß: mehr als %1 Einträge.")
                             .arg(deutsch.toString(qlonglong(grenzen.eintraege))));
    return FtpFehler(QStringLiteral("Verzeichnisliste zu groß: mehr als %1 MiB.")
                         .arg(deutsch.toString(double(grenzen.bytes) / (1024 * 1024), 'g', 6)));
}

class FtpListenLeser {
public:
    // When `abbruch` becomes true, later lines are no longer read and the list is incomplete.
    explicit FtpListenLeser(FtpListenArt art, const QDateTime& jetzt = QDateTime::currentDateTime(),
                            FtpListenGrenzen grenzen = {},
                            const std::atomic<bool>* abbruch = nullptr);
    // The next piece as received; throws FtpFehler past a limit.
    void dazu(QByteArrayView stueck);
    // Reads a last line without line end and gives the entries in the server's order.
    QList<FtpListenEintrag> ende();

private:
    void zeileLesen(QByteArrayView roh);

    FtpListenArt m_art;
    QDateTime m_jetzt;
    FtpListenGrenzen m_grenzen;
    const std::atomic<bool>* m_abbruch;
    QByteArray m_rest;        // the start of a line whose end has not come yet
    bool m_ueberlang = false; // the current line is too long and is skipped to its end
    qint64 m_bytes = 0;
    qint64 m_zeilen = 0;
    bool m_abgebrochen = false;
    QList<FtpListenEintrag> m_eintraege;
};

} // namespace tarvik
