#include "app/serverloeschung.h"

#include "app/ignorierliste.h"
#include "app/lokaledateiensuche.h"
#include "config/einstellungen.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace tarvik {

namespace {

// The server folder as a prefix: "/" stays, any other loses a trailing "/".
QString ServerBasis(const QString& serverVerzeichnis) {
    QString basis = serverVerzeichnis.trimmed();
    if (basis.isEmpty())
        return QStringLiteral("/");
    while (basis.size() > 1 && basis.endsWith(QLatin1Char('/')))
        basis.chop(1);
    return basis;
}

// Whether `pfad` lies strictly below the folder `basis`.
bool LiegtUnter(const QString& pfad, const QString& basis) {
    if (basis == QLatin1String("/"))
        return pfad.size() > 1 && pfad.startsWith(QLatin1Char('/'));
    return pfad.size() > basis.size() + 1 && pfad.startsWith(basis) &&
           pfad.at(basis.size()) == QLatin1Char('/');
}

enum class Ordnerzustand { Fehlt, Leer, Gefuellt };

Ordnerzustand OrdnerPruefen(const QByteArray& ordner) {
    DIR* d = ::opendir(ordner.constData());
    if (!d)
        return Ordnerzustand::Fehlt;
    Ordnerzustand z = Ordnerzustand::Leer;
    while (const dirent* e = ::readdir(d)) {
        if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0) {
            z = Ordnerzustand::Gefuellt;
            break;
        }
    }
    ::closedir(d);
    return z;
}

} // namespace

// Only "no such file" counts as gone: a file that cannot be looked at (no rights, a disk that
// fails) is still there as far as deleting goes.
bool LokalWeg(const QByteArray& pfad) {
    struct stat st {};
    return ::lstat(pfad.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

ServerKonto ProjektKonto(const TProjektDaten& projekt) {
    return {projekt.Server.trimmed() + QLatin1Char(':') + QString::number(projekt.Port),
            projekt.Benutzer};
}

QString ServerPfadBilden(const QString& ordner, const QString& name) {
    const QString basis = ServerBasis(ordner);
    if (basis == QLatin1String("/"))
        return basis + name;
    return basis + QLatin1Char('/') + name;
}

bool Geschuetzt(const QString& nieLoeschen, const QString& relativ) {
    const QString name = relativ.mid(relativ.lastIndexOf(QLatin1Char('/')) + 1);
    for (QString maske : nieLoeschen.split(QLatin1Char(';'))) {
        maske = maske.trimmed();
        while (maske.startsWith(QLatin1Char('/')))
            maske.remove(0, 1);
        if (maske.isEmpty())
            continue; // an empty piece protects nothing, and above all deletes nothing
        if (maske.endsWith(QLatin1Char('/')))
            maske += QLatin1Char('*'); // "downloads/" is the whole folder
        const bool mitOrdner = maske.contains(QLatin1Char('/'));
        if (DateiMaske(maske).passt(QFile::encodeName(mitOrdner ? relativ : name)))
            return true;
    }
    return false;
}

LoeschPlan LoeschungPlanen(const QString& lokalesVerzeichnis, const QString& serverVerzeichnis,
                           const QString& nieLoeschen, const QList<ServerDatei>& aufgezeichnet,
                           const QStringList& erstellteOrdner, const QSet<QByteArray>& vorhanden) {
    LoeschPlan plan;
    const QByteArray lokaleBasis = StartPfad(lokalesVerzeichnis);
    const QString serverBasis = ServerBasis(serverVerzeichnis);

    // What stays in the record after the plan: every path of the account but the deleted ones.
    QSet<QString> bleibt;
    IgnorierPruefer ignoriert(lokaleBasis);
    for (const ServerDatei& d : aufgezeichnet) {
        if (!d.lokal.startsWith(lokaleBasis) || !LiegtUnter(d.serverpfad, serverBasis)) {
            bleibt.insert(d.serverpfad); // another project's file
            continue;
        }
        ++plan.aufgezeichnet;
        // An ignored file is out of the selection, not gone: it stays on the server.
        if (vorhanden.contains(d.lokal) || !LokalWeg(d.lokal) || ignoriert.Ignoriert(d.lokal)) {
            bleibt.insert(d.serverpfad);
            continue;
        }
        if (Geschuetzt(nieLoeschen, QFile::decodeName(d.lokal.mid(lokaleBasis.size())))) {
            ++plan.geschuetzt;
            bleibt.insert(d.serverpfad); // and its record stays
            continue;
        }
        plan.dateien.append(d);
    }

    for (const QString& ordner : erstellteOrdner) {
        const QString o = ServerBasis(ordner);
        if (!LiegtUnter(o, serverBasis))
            continue; // the project's own folder and everything above it stay
        const bool belegt = std::any_of(bleibt.cbegin(), bleibt.cend(),
                                        [&](const QString& pfad) { return LiegtUnter(pfad, o); });
        if (!belegt)
            plan.ordner.append(o);
    }
    // Deepest first, so a folder is empty of its subfolders when its turn comes.
    std::sort(plan.ordner.begin(), plan.ordner.end(), [](const QString& a, const QString& b) {
        const auto ta = a.count(QLatin1Char('/')), tb = b.count(QLatin1Char('/'));
        return ta != tb ? ta > tb : a < b;
    });

    if (plan.leer())
        return plan;
    QString grund;
    switch (OrdnerPruefen(lokaleBasis)) {
    case Ordnerzustand::Fehlt:
        grund = QStringLiteral("Lokales Verzeichnis fehlt oder ist nicht lesbar: ") +
                lokalesVerzeichnis;
        break;
    case Ordnerzustand::Leer:
        grund = QStringLiteral("Lokales Verzeichnis ist leer: ") + lokalesVerzeichnis;
        break;
    case Ordnerzustand::Gefuellt: {
        const qsizetype n = plan.dateien.size();
        if (n > 10 && n * 5 > plan.aufgezeichnet)
            grund = QStringLiteral("%1 von %2 gesendeten Dateien wären zu löschen (mehr als 20 %)")
                        .arg(n)
                        .arg(plan.aufgezeichnet);
        break;
    }
    }
    if (!grund.isEmpty())
        plan.bremse = QStringLiteral("Sicherheitsbremse: ") + grund +
                      QStringLiteral(" - auf dem Server wird nichts gelöscht (%1 Dateien und "
                                     "%2 Verzeichnisse wären betroffen)")
                          .arg(plan.dateien.size())
                          .arg(plan.ordner.size());
    return plan;
}

LoeschPlan ProjektLoeschungPlanen(const TProjektDaten& projekt, UploadStatus& speicher,
                                  const QSet<QByteArray>& vorhanden) {
    if (!projekt.Loeschen)
        return {};
    const ServerKonto konto = ProjektKonto(projekt);
    return LoeschungPlanen(projekt.LokalesVerzeichnis, projekt.ServerVerzeichnis,
                           projekt.NieLoeschen, speicher.ServerDateienLesen(konto),
                           speicher.ErstellteOrdnerLesen(konto), vorhanden);
}

} // namespace tarvik
