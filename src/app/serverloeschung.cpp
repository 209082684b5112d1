#include "app/serverloeschung.h"

#include "app/lokaledateiensuche.h"
#include "config/einstellungen.h"
#include "config/projekte.h"
#include "platform/ignorierliste.h"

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
    // The "/" after the prefix keeps neighbours apart: "/web/a" lies below "/web", but
    // "/website/a" does not, nor does "/web" itself.
    return pfad.size() > basis.size() + 1 && pfad.startsWith(basis) &&
           pfad.at(basis.size()) == QLatin1Char('/');
}

enum class Ordnerzustand { Fehlt, Leer, Gefuellt };

// Fehlt also covers a folder that exists but cannot be opened. One entry besides "." and ".." is
// enough for Gefuellt, hidden files included.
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

// Whether a file exists in the folder of `pfad` whose name equals its own ignoring letter case
// (the local side's spelling may have changed since it was sent).
bool AndereSchreibweiseDa(const QByteArray& pfad) {
    const qsizetype schnitt = pfad.lastIndexOf('/');
    if (schnitt < 0)
        return false;
    const QByteArray ordner = schnitt == 0 ? QByteArray("/") : pfad.left(schnitt);
    const QString name = QFile::decodeName(pfad.mid(schnitt + 1));
    DIR* d = ::opendir(ordner.constData());
    if (!d)
        return false;
    bool da = false;
    while (const dirent* e = ::readdir(d)) {
        if (QFile::decodeName(e->d_name).compare(name, Qt::CaseInsensitive) == 0) {
            da = true;
            break;
        }
    }
    ::closedir(d);
    return da;
}

} // namespace

// Only "no such file" counts as gone: a file that cannot be looked at (no rights, a disk that
// fails) is still there as far as deleting goes.
bool LokalWeg(const QByteArray& pfad) {
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // present. ENOTDIR means that a folder on the path has become a file, which leaves nothing at
    // the old path.
    struct stat st {};
    return ::lstat(pfad.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Projects with the same server, port and user share one account, which is why LoeschungPlanen has
// to sort out other projects' files.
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

// A mask with a "/" inside is compared with the whole relative path, one without only with the
// file's name: "conf/a.txt" means that one file, "a.txt" a file of that name in any folder.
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

AndereProjekte::AndereProjekte(const QString& projekt, const ServerKonto& konto) {
    QStringList namen;
    ProjektListeLesen(namen);
    for (const QString& name : std::as_const(namen)) {
        if (name == projekt)
            continue;
        const TProjektEditorWerte w = ProjektEditorLesen(name);
        bool zahl = false;
        const int port = w.Port.trimmed().toInt(&zahl);
        const ServerKonto seins{w.Server.trimmed() + QLatin1Char(':') +
                                    QString::number(zahl ? port : StandardPort(w.Protokoll)),
                                w.Benutzer};
        if (seins.server == konto.server && seins.konto == konto.konto)
            m_ordner.append({ServerBasis(w.ServerVerzeichnis), StartPfad(w.LokalesVerzeichnis)});
    }
}

QByteArray AndereProjekte::Lokal(const QString& serverpfad) const {
    for (const Zuordnung& z : m_ordner) {
        if (!LiegtUnter(serverpfad, z.serverBasis))
            continue;
        const QString relativ =
            serverpfad.mid(z.serverBasis == QLatin1String("/") ? 1 : z.serverBasis.size() + 1);
        const QByteArray lokal = z.lokaleBasis + QFile::encodeName(relativ);
        if (!LokalWeg(lokal))
            return lokal;
    }
    return {};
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
    // A case-folding server holds one file for paths that differ only in case: the one that
    // stays (often just sent under its new spelling) must not go with the old record.
    QSet<QString> bleibtKlein;
    for (const QString& pfad : std::as_const(bleibt))
        bleibtKlein.insert(pfad.toLower());
    QSet<QString> vorhandenKlein;
    for (const QByteArray& v : vorhanden)
        vorhandenKlein.insert(QFile::decodeName(v).toLower());
    plan.dateien.removeIf([&](const ServerDatei& d) {
        const bool gleich = bleibtKlein.contains(d.serverpfad.toLower()) ||
                            vorhandenKlein.contains(QFile::decodeName(d.lokal).toLower()) ||
                            AndereSchreibweiseDa(d.lokal);
        if (gleich) {
            plan.gleichnamig.append(d);
            bleibtKlein.insert(d.serverpfad.toLower()); // and it holds its folder
        }
        return gleich;
    });

    for (const QString& ordner : erstellteOrdner) {
        const QString o = ServerBasis(ordner);
        if (!LiegtUnter(o, serverBasis))
            continue; // the project's own folder and everything above it stay
        const QString klein = o.toLower();
        const bool belegt =
            std::any_of(bleibtKlein.cbegin(), bleibtKlein.cend(),
                        [&](const QString& pfad) { return LiegtUnter(pfad, klein); });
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
    // With deletion switched off the plan is empty and the record is not even read.
    if (!projekt.Loeschen)
        return {};
    const ServerKonto konto = ProjektKonto(projekt);
    return LoeschungPlanen(projekt.LokalesVerzeichnis, projekt.ServerVerzeichnis,
                           projekt.NieLoeschen, speicher.ServerDateienLesen(konto),
                           speicher.ErstellteOrdnerLesen(konto), vorhanden);
}

} // namespace tarvik
