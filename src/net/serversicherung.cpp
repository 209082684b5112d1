/*
 * Moves server files into a folder of the current run before they are replaced or deleted, and
 * later prunes old run folders. Sichern gets the target path from Vorbereiten, renames, and hands
 * the outcome to Beendet, which keeps two flags: m_aus makes Vorbereiten answer empty from then
 * on, m_angelegt lets Aufraeumen work. The mutex guards these flags and the cache of known
 * folders; it is released before each request to the server, so connections on several threads
 * don't wait for each other's network calls.
 */
#include "net/serversicherung.h"

#include "net/ftpsitzung.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace tarvik {

namespace {

// The size check keeps the root: "/a/" becomes "/a", but "//" ends as "/".
QString OhneSchluss(QString pfad) {
    while (pfad.size() > 1 && pfad.endsWith(u'/'))
        pfad.chop(1);
    return pfad;
}

QString Elternordner(const QString& pfad) {
    const qsizetype schnitt = pfad.lastIndexOf(u'/');
    return schnitt <= 0 ? QStringLiteral("/") : pfad.left(schnitt);
}

} // namespace

ServerSicherung::ServerSicherung(const QString& ordner, const QString& basis, int behalten,
                                 const QDateTime& beginn)
    : m_ordner(OhneSchluss(ordner.trimmed())), m_basis(OhneSchluss(basis.trimmed())),
      m_behalten(std::max(1, behalten)) {
    if (!m_ordner.startsWith(u'/'))
        m_ordner.prepend(u'/');
    // The root is left out here, or the path would begin with two slashes.
    m_lauf = (m_ordner == QLatin1String("/") ? QString() : m_ordner) + u'/' +
             beginn.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
}

bool ServerSicherung::IstLaufOrdner(const QString& name) {
    // Aufraeumen deletes folders that pass this test, so the pattern is anchored at both ends: a
    // run folder renamed with a suffix such as "_alt" no longer matches and stays.
    static const QRegularExpression muster(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{6}$"));
    return muster.match(name).hasMatch();
}

void ServerSicherung::ordnerAnlegen(FtpSitzung& sitzung, const QString& ordner) {
    // From the top down; a folder that is there already refuses MKD, which is no failure:
    // the rename that follows tells whether the way is there.
    QString weg;
    for (const QString& teil : ordner.split(u'/', Qt::SkipEmptyParts)) {
        weg += u'/' + teil;
        {
            // Needed even for this lookup: operator[] inserts an empty set for a session not seen
            // before.
            const std::lock_guard<std::mutex> sperre(m_mutex);
            if (m_da[&sitzung].contains(weg))
                continue;
        }
        try {
            sitzung.Mkd(weg);
        } catch (const FtpFehler& e) {
            if (!e.ablehnung())
                throw;
        }
        const std::lock_guard<std::mutex> sperre(m_mutex);
        // Noted after a refusal too, so a session doesn't send MKD for the same folder before
        // every file.
        m_da[&sitzung].insert(weg);
    }
}

QString ServerSicherung::Sichern(FtpSitzung& sitzung, const QString& pfad, const Melder& melder) {
    const QString ziel = Vorbereiten(sitzung, pfad);
    if (ziel.isEmpty())
        return {};
    try {
        sitzung.Umbenennen(pfad, ziel, false);
    } catch (const FtpFehler& e) {
        if (!e.ablehnung())
            throw;
        // A file that is gone already is no reason to give up the backups.
        try {
            // The size request tests whether the file exists. A refusal is taken as "gone" and
            // leaves backups on for the run; an answer means the server refused the rename itself,
            // and Beendet turns them off.
            sitzung.Groesse(pfad);
        } catch (const FtpFehler& f) {
            if (!f.ablehnung())
                throw;
            return {};
        }
        Beendet(pfad, ziel, &e, melder);
        return {};
    }
    Beendet(pfad, ziel, nullptr, melder);
    return ziel;
}

QString ServerSicherung::Vorbereiten(FtpSitzung& sitzung, const QString& pfad) {
    {
        const std::lock_guard<std::mutex> sperre(m_mutex);
        if (m_aus)
            return {};
    }
    const QString basis = m_basis == QLatin1String("/") ? QString() : m_basis;
    // The slash in the test keeps "/web2/a" from counting as below "/web". With that base
    // "/web/img/a.png" gives "img/a.png"; a path outside it keeps all its folders and loses only
    // the leading slash.
    const QString relativ = pfad.startsWith(basis + u'/') ? pfad.mid(basis.size() + 1)
                                                          : pfad.mid(pfad.startsWith(u'/') ? 1 : 0);
    const QString ziel = m_lauf + u'/' + relativ;
    ordnerAnlegen(sitzung, Elternordner(ziel));
    return ziel;
}

void ServerSicherung::Beendet(const QString& pfad, const QString& ziel, const FtpFehler* fehler,
                              const Melder& melder) {
    bool zuerst = false;
    {
        const std::lock_guard<std::mutex> sperre(m_mutex);
        if (!fehler) {
            m_angelegt = true;
        } else {
            // Several connections may fail at once; only the first finds m_aus unset and writes
            // the line.
            zuerst = !m_aus;
            m_aus = true;
        }
    }
    // The lock is released by now, so a slow `melder` holds up no other connection.
    if (!melder)
        return;
    if (!fehler)
        melder(QStringLiteral("Gesichert: ") + pfad + QStringLiteral(" -> ") + ziel);
    else if (zuerst)
        melder(QStringLiteral("Sicherung auf dem Server nicht möglich (") + pfad +
               QStringLiteral(" -> ") + ziel + QStringLiteral(": ") +
               fehler->text().section(u'\n', 0, 0) +
               QStringLiteral("): der Lauf geht ohne Sicherung weiter"));
}

void ServerSicherung::Zurueck(FtpSitzung& sitzung, const QString& gesichert, const QString& pfad,
                              const Melder& melder) {
    if (gesichert.isEmpty() || !sitzung.Verbunden())
        return;
    try {
        sitzung.Umbenennen(gesichert, pfad, false);
    } catch (const FtpFehler& e) {
        if (melder)
            melder(QStringLiteral("Gesicherte Datei ") + gesichert +
                   QStringLiteral(" konnte nicht zurückgelegt werden: ") + e.text());
    }
}

void ServerSicherung::entfernen(FtpSitzung& sitzung, const QString& ordner) {
    // Hidden entries count; links are removed, never followed.
    const bool sftp = sitzung.Protokoll() == SitzungsProtokoll::Sftp;
    for (const FtpListenEintrag& e :
         sitzung.Auflisten(sftp ? ordner : QStringLiteral("-a ") + ordner)) {
        // Following "." or ".." would recurse without end or climb out of the folder being
        // removed.
        if (e.name == QLatin1String(".") || e.name == QLatin1String("..") || e.name.contains(u'/'))
            continue;
        const QString pfad = ordner + u'/' + e.name;
        if (e.art == FtpEintragArt::Ordner && e.linkZiel.isEmpty())
            entfernen(sitzung, pfad);
        else
            sitzung.Dele(pfad);
    }
    sitzung.Rmd(ordner);
}

void ServerSicherung::Aufraeumen(FtpSitzung& sitzung, const Melder& melder) {
    {
        const std::lock_guard<std::mutex> sperre(m_mutex);
        // A run that saved nothing also removes nothing, so older backups aren't lost to it.
        if (!m_angelegt)
            return;
    }
    const bool sftp = sitzung.Protokoll() == SitzungsProtokoll::Sftp;
    try {
        QStringList laeufe;
        for (const FtpListenEintrag& e :
             sitzung.Auflisten(sftp ? m_ordner : QStringLiteral("-a ") + m_ordner))
            if (e.art == FtpEintragArt::Ordner && IstLaufOrdner(e.name))
                laeufe << e.name;
        laeufe.sort(); // the names sort by time
        const QString basis = m_ordner == QLatin1String("/") ? QString() : m_ordner;
        // With seven run folders and five to keep, i takes 0 and 1, the two oldest. m_behalten is
        // at least 1, so the newest name is never reached.
        for (qsizetype i = 0; i + m_behalten < laeufe.size(); ++i) {
            entfernen(sitzung, basis + u'/' + laeufe[i]);
            if (melder)
                melder(QStringLiteral("Alte Sicherung auf dem Server entfernt: ") + basis + u'/' +
                       laeufe[i]);
        }
    } catch (const FtpFehler& e) {
        // A failure ends the loop; folders not reached yet stay for the pruning of a later run.
        if (melder)
            melder(QStringLiteral("Alte Sicherungen auf dem Server konnten nicht entfernt "
                                  "werden: ") +
                   e.text());
    }
}

} // namespace tarvik
