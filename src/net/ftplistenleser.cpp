/*
 * Cuts a directory listing that arrives in pieces into lines and turns each readable line into an
 * entry. Pieces go through dazu(), which hands complete lines to zeileLesen() and holds back an
 * unfinished one until its line end comes. ende() must follow the last piece: it reads a final
 * line that has no line end and moves the entries out. FtpListeLesen() runs the same path over a
 * listing already in memory.
 */
#include "net/ftplistenleser.h"

#include "net/ftp/ftpmlsd.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace tarvik {
namespace {

// Most entries of a folder share owner, group and rights with the one before; sharing the text
// keeps a long listing small.
void TeilenWieVorher(QString& feld, const QString& vorher) {
    if (!feld.isEmpty() && feld == vorher)
        feld = vorher;
}

} // namespace

FtpListenLeser::FtpListenLeser(FtpListenArt art, const QDateTime& jetzt, FtpListenGrenzen grenzen,
                               const std::atomic<bool>* abbruch)
    : m_art(art), m_jetzt(jetzt), m_grenzen(grenzen), m_abbruch(abbruch) {}

void FtpListenLeser::dazu(QByteArrayView d) {
    // Counted before any line is read and with line ends included, so the piece that crosses the
    // limit adds no entries.
    m_bytes += d.size();
    if (m_bytes > m_grenzen.bytes)
        throw FtpListeZuGross(m_grenzen, false);
    while (!d.empty()) {
        const void* lf = std::memchr(d.data(), '\n', size_t(d.size()));
        const qsizetype ende = lf ? static_cast<const char*>(lf) - d.data() : d.size();
        const QByteArrayView teil = d.first(ende);
        if (!m_ueberlang) {
            // A line with its CR may be one byte longer than the longest line read.
            if (m_rest.size() + teil.size() > kMaxListenZeile + 1) {
                m_ueberlang = true;
                m_rest.clear();
            } else if (lf && m_rest.isEmpty()) {
                zeileLesen(teil);
            } else {
                m_rest.append(teil);
            }
        }
        if (!lf)
            break;
        // Only a line split across pieces is still held here; one read straight from the piece
        // left m_rest empty and is not read twice.
        if (!m_rest.isEmpty()) {
            zeileLesen(m_rest);
            m_rest.clear();
        }
        m_ueberlang = false;
        d = d.sliced(ende + 1);
    }
}

QList<FtpListenEintrag> FtpListenLeser::ende() {
    if (!m_ueberlang && !m_rest.isEmpty())
        zeileLesen(m_rest);
    m_rest.clear();
    return std::move(m_eintraege);
}

void FtpListenLeser::zeileLesen(QByteArrayView roh) {
    if (m_abgebrochen || (m_abbruch && m_zeilen++ % 256 == 0 && m_abbruch->load())) {
        m_abgebrochen = true;
        return;
    }
    if (roh.endsWith('\r'))
        roh.chop(1);
    // 8193 bytes ending in CR are 8192 by now and are read; 8193 without a CR got past dazu() and
    // are dropped here.
    if (roh.isEmpty() || roh.size() > kMaxListenZeile)
        return;
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString zeile = utf8.decode(roh);
    const bool achtBit = utf8.hasError();
    if (achtBit)
        zeile = QString::fromLatin1(roh);
    auto e = m_art == FtpListenArt::Mlsd ? FtpMlsdZeileLesen(zeile)
                                         : FtpListenZeileLesen(zeile, m_jetzt);
    if (!e || e->name.isEmpty())
        return;
    // Checked before appending, so exactly the permitted number fits; skipped lines do not count.
    if (m_eintraege.size() >= m_grenzen.eintraege)
        throw FtpListeZuGross(m_grenzen, true);
    // Latin-1 gives every byte a character of its own, so the name's bytes come back; an ASCII
    // name is its own UTF-8.
    if (achtBit &&
        std::any_of(e->name.cbegin(), e->name.cend(), [](QChar c) { return c.unicode() >= 0x80; }))
        e->nameRoh = e->name.toLatin1();
    if (!m_eintraege.isEmpty()) {
        // This reference points into the list, so its last use must come before the append, which
        // may move the elements.
        const FtpListenEintrag& vorher = m_eintraege.constLast();
        TeilenWieVorher(e->rechte, vorher.rechte);
        TeilenWieVorher(e->besitzer, vorher.besitzer);
        TeilenWieVorher(e->gruppe, vorher.gruppe);
        TeilenWieVorher(e->erlaubnis, vorher.erlaubnis);
    }
    m_eintraege.append(std::move(*e));
}

QList<FtpListenEintrag> FtpListeLesen(const QByteArray& daten, const QDateTime& jetzt,
                                      const std::atomic<bool>* abbruch, FtpListenArt art) {
    FtpListenLeser leser(art, jetzt, kOhneListenGrenzen, abbruch);
    leser.dazu(daten);
    return leser.ende();
}

} // namespace tarvik
