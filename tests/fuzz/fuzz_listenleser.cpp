// libFuzzer harness: a listing as it arrives over the data connection, cut into pieces, through
// the reader that parses it line by line. The first two bytes choose the kind of listing and
// the pieces' lengths; the limits are small so that both are reached.
#include "net/ftplistenleser.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool Gleich(const tarvik::FtpListenEintrag& a, const tarvik::FtpListenEintrag& b) {
    return a.name == b.name && a.nameRoh == b.nameRoh && a.groesse == b.groesse &&
           a.zeit == b.zeit && a.art == b.art && a.rechte == b.rechte && a.modus == b.modus &&
           a.linkZiel == b.linkZiel && a.besitzer == b.besitzer && a.gruppe == b.gruppe &&
           a.erlaubnis == b.erlaubnis;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    if (laenge < 2)
        return 0;
    const auto art = daten[0] & 1 ? tarvik::FtpListenArt::Mlsd : tarvik::FtpListenArt::List;
    const qsizetype stueck = 1 + daten[1] % 97;
    const QByteArray roh(reinterpret_cast<const char*>(daten + 2), qsizetype(laenge - 2));
    static const QDateTime jetzt(QDate(2024, 4, 15), QTime(12, 0), Qt::LocalTime);
    const QList<tarvik::FtpListenEintrag> ganz = tarvik::FtpListeLesen(roh, jetzt, nullptr, art);

    // Without limits the pieces give what the whole gives.
    tarvik::FtpListenLeser leser(art, jetzt, tarvik::kOhneListenGrenzen);
    for (qsizetype i = 0; i < roh.size(); i += stueck)
        leser.dazu(QByteArrayView(roh).sliced(i, std::min(stueck, roh.size() - i)));
    const QList<tarvik::FtpListenEintrag> l = leser.ende();
    if (l.size() != ganz.size())
        std::abort();
    for (qsizetype i = 0; i < l.size(); ++i)
        if (!Gleich(l[i], ganz[i]))
            std::abort();

    // With limits: past one of them the error, never more entries or bytes than allowed;
    // within them, the same entries.
    const tarvik::FtpListenGrenzen grenzen{1 + daten[0] * 64, 1 + daten[1] % 8};
    qint64 gelesen = 0;
    try {
        tarvik::FtpListenLeser begrenzt(art, jetzt, grenzen);
        for (qsizetype i = 0; i < roh.size(); i += stueck) {
            const QByteArrayView teil =
                QByteArrayView(roh).sliced(i, std::min(stueck, roh.size() - i));
            gelesen += teil.size();
            begrenzt.dazu(teil);
        }
        const QList<tarvik::FtpListenEintrag> b = begrenzt.ende();
        if (gelesen > grenzen.bytes || b.size() > grenzen.eintraege || b.size() != ganz.size())
            std::abort();
    } catch (const tarvik::FtpFehler& e) {
        if (!e.text().startsWith(QStringLiteral("Verzeichnisliste zu groß: ")))
            std::abort();
        if (gelesen <= grenzen.bytes && ganz.size() <= grenzen.eintraege)
            std::abort();
    }
    return 0;
}
