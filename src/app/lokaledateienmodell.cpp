/*
 * Keeps the rows of the local grid in two vectors: files first, planned deletions after them, so a
 * row number at or above the file count, less that count, is an index into the deletions. Einlesen
 * and DateienSetzen throw everything away and refill through DateiEintragen, inside one model
 * reset; LoeschungenSetzen therefore has to come after them. Each file row stores only an index to
 * its folder. The file counters run along with each change of a mark, while the deletions are
 * counted on request.
 */
#include "app/lokaledateienmodell.h"

#include "platform/uploadstatus.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <algorithm>

namespace tarvik {

namespace {

// The locale's long time format without the time zone that Qt's long format adds.
QString langesZeitformat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    // A format such as "HH:mm:ss t" becomes "HH:mm:ss"; the trim takes the blank left behind by
    // the "t".
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

} // namespace

LokaleDateienModell::LokaleDateienModell(QObject* parent) : QAbstractTableModel(parent) {
    const QLocale locale;
    m_datumFormat =
        locale.dateFormat(QLocale::ShortFormat) % QLatin1Char(' ') % langesZeitformat(locale);
}

int LokaleDateienModell::rowCount(const QModelIndex& parent) const {
    // A table has no rows below a cell, so a valid parent answers 0, as Qt expects of flat models.
    return parent.isValid() ? 0 : static_cast<int>(m_zeilen.size() + m_loeschen.size());
}

int LokaleDateienModell::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 6;
}

QString LokaleDateienModell::datumText(qint64 mtimeNs) const {
    // The store keeps nanoseconds, Qt wants milliseconds: 1'700'000'000'123'456'789 becomes
    // 1'700'000'000'123.
    const QDateTime zeit = QDateTime::fromMSecsSinceEpoch(mtimeNs / 1'000'000);
    return QLocale().toString(zeit, m_datumFormat);
}

QString LokaleDateienModell::Text(int zeile, int spalte) const {
    if (zeile < 0 || zeile >= rowCount())
        return {};
    // With 3 files and 2 deletions, row 4 is deletion 4 - 3 = 1, the second one. The same
    // subtraction is used wherever a deletion is reached by its row, and it is valid only after
    // IstLoeschung has said yes.
    if (IstLoeschung(zeile))
        return loeschText(m_loeschen[static_cast<size_t>(zeile) - m_zeilen.size()], spalte);
    const Zeile& z = m_zeilen[static_cast<size_t>(zeile)];
    switch (spalte) {
    case SpalteNeu:
        return z.markiert ? MarkText : LeerText;
    case SpalteName:
        return QFile::decodeName(z.name);
    case SpalteVerzeichnis:
        return m_ordnerText.at(z.ordner);
    case SpalteBytes:
        return QString::number(z.groesse);
    case SpalteDatum:
        return datumText(z.mtimeNs);
    case SpalteServer:
        // The list of reasons may be shorter than the file rows, or empty when no comparison has
        // run; the cell then stays blank.
        return zeile < m_serverGrund.size() ? m_serverGrund.at(zeile) : QString();
    default:
        return {};
    }
}

QVariant LokaleDateienModell::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == SpalteBytes)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant LokaleDateienModell::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole && section == SpalteBytes)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Alignment of the other columns ends here too, which leaves it to the view's default.
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case SpalteNeu:
        return QStringLiteral("Neu");
    case SpalteName:
        return QStringLiteral(" Datei-Name");
    case SpalteVerzeichnis:
        return QStringLiteral(" Lokales Verzeichnis");
    case SpalteBytes:
        return QStringLiteral("Bytes     ");
    case SpalteDatum:
        return QStringLiteral("    Datum / Zeit");
    case SpalteServer:
        return QStringLiteral("Server");
    default:
        return {};
    }
}

void LokaleDateienModell::leeren() {
    beginResetModel();
    m_zeilen.clear();
    m_serverGrund.clear();
    m_loeschen.clear();
    // The folder lists and their index go together with the rows: a row's folder number means
    // nothing without the lists it was made for.
    m_ordner.clear();
    m_ordnerText.clear();
    m_ordnerIndex.clear();
    m_anzahlMarkiert = m_bytesGesamt = m_bytesMarkiert = 0;
    endResetModel();
}

void LokaleDateienModell::DateienSetzen(const std::vector<Fund>& funde) {
    beginResetModel();
    m_zeilen.clear();
    m_loeschen.clear();
    m_ordner.clear();
    m_ordnerText.clear();
    m_ordnerIndex.clear();
    // DateiEintragen only adds to the counters, so they must start from zero before each refill.
    m_anzahlMarkiert = m_bytesGesamt = m_bytesMarkiert = 0;
    for (const Fund& f : funde)
        DateiEintragen(f.pfad, f.eintrag, f.neu);
    endResetModel();
}

bool LokaleDateienModell::DateiEintragen(const QByteArray& pfad, const SuchEintrag& eintrag,
                                         bool neu) {
    // True although nothing is entered: as the search's callback, a false would end the walk.
    if (eintrag.name == "." || eintrag.name == "..")
        return true;
    int ordner;
    // The search reports all files of a folder before it goes into the subfolders, so the folder
    // is nearly always the last one entered and needs no hash lookup. With the masks
    // "*.html;*.css" the tree is walked twice: if "/web/" got 0 and "/web/img/" got 1, the second
    // walk finds "/web/" again through the index as 0.
    if (!m_ordner.isEmpty() && m_ordner.constLast() == pfad) {
        ordner = static_cast<int>(m_ordner.size()) - 1;
    } else {
        auto it = m_ordnerIndex.constFind(pfad);
        if (it == m_ordnerIndex.constEnd()) {
            ordner = static_cast<int>(m_ordner.size());
            // The three containers grow in step: position n in m_ordner and m_ordnerText is the
            // same folder, and m_ordnerIndex leads to n.
            m_ordner.append(pfad);
            m_ordnerText.append(QFile::decodeName(pfad));
            m_ordnerIndex.insert(pfad, ordner);
        } else {
            ordner = *it;
        }
    }
    m_zeilen.push_back({eintrag.name, eintrag.werte.groesse, eintrag.werte.mtimeNs, ordner, neu});
    // No signal is sent for the new row, so callers have to wrap the calls in a model reset.
    m_bytesGesamt += eintrag.werte.groesse;
    if (neu) {
        ++m_anzahlMarkiert;
        m_bytesMarkiert += eintrag.werte.groesse;
    }
    return true;
}

void LokaleDateienModell::Einlesen(const QString& lokalesVerzeichnis, const QString& dateimaske,
                                   bool unterverzeichnisse, UploadStatus& speicher,
                                   bool inhaltsvergleich) {
    beginResetModel();
    m_zeilen.clear();
    m_serverGrund.clear();
    m_loeschen.clear();
    m_ordner.clear();
    m_ordnerText.clear();
    m_ordnerIndex.clear();
    m_anzahlMarkiert = m_bytesGesamt = m_bytesMarkiert = 0;
    // StartPfad yields the same beginning, with its closing "/", that DateienSuchen builds its
    // folder paths on; otherwise the lookup by folder plus name would miss and each file would
    // count as new.
    const QHash<QByteArray, GesendetZeile> gesendet =
        speicher.BaumLesen(StartPfad(lokalesVerzeichnis));
    QList<Auffrischung> auffrischen;
    QByteArray voll;
    DateienSuchen(lokalesVerzeichnis, dateimaske, unterverzeichnisse,
                  [&](const QByteArray& pfad, const SuchEintrag& eintrag) {
                      voll.clear();
                      voll.append(pfad).append(eintrag.name);
                      const auto it = gesendet.constFind(voll);
                      // The order matters: a path without a row is new at once, and the iterator
                      // is read only when it points to one.
                      bool neu = it == gesendet.constEnd() || it->werte != eintrag.werte;
                      // Only files whose values changed are read, in this same pass. A file
                      // sent while its time stamp was open may have been written again
                      // unseen: without the comparison it goes out once more.
                      if (neu && it != gesendet.constEnd() && inhaltsvergleich &&
                          UploadStatus::InhaltUnveraendert(voll, eintrag.werte, *it)) {
                          neu = false;
                          // Pairs the new values with the content already on record, as the bytes
                          // are the same. The entries are collected and handed to the store
                          // together after the walk.
                          auffrischen.append({voll, eintrag.werte, it->inhalt});
                      }
                      return DateiEintragen(pfad, eintrag, neu);
                  });
    // Failures of the store are not reported: the file then counts as new next time.
    speicher.AlleAuffrischen(auffrischen);
    endResetModel();
}

QString LokaleDateienModell::Name(int zeile) const {
    return Text(zeile, SpalteName);
}
QString LokaleDateienModell::Verzeichnis(int zeile) const {
    return Text(zeile, SpalteVerzeichnis);
}

QString LokaleDateienModell::VollerPfad(int zeile) const {
    return QFile::decodeName(VollerPfadLokal(zeile));
}

QByteArray LokaleDateienModell::VollerPfadLokal(int zeile) const {
    // Deletions have no local file, so their rows give an empty path; Groesse and Markiert
    // likewise answer 0 and false for them.
    if (zeile < 0 || zeile >= AnzahlDateien())
        return {};
    const Zeile& z = m_zeilen[static_cast<size_t>(zeile)];
    return m_ordner.at(z.ordner) + z.name;
}

qint64 LokaleDateienModell::Groesse(int zeile) const {
    return zeile >= 0 && zeile < AnzahlDateien() ? m_zeilen[static_cast<size_t>(zeile)].groesse : 0;
}

bool LokaleDateienModell::Markiert(int zeile) const {
    return zeile >= 0 && zeile < AnzahlDateien() && m_zeilen[static_cast<size_t>(zeile)].markiert;
}

void LokaleDateienModell::MarkierungSetzen(int zeile, bool markiert) {
    if (zeile < 0 || zeile >= rowCount())
        return;
    if (IstLoeschung(zeile)) {
        // No counter changes here: AnzahlMarkiert and BytesMarkiert speak of files only.
        m_loeschen[static_cast<size_t>(zeile) - m_zeilen.size()].markiert = markiert;
        emit dataChanged(index(zeile, SpalteNeu), index(zeile, SpalteNeu));
        return;
    }
    Zeile& z = m_zeilen[static_cast<size_t>(zeile)];
    // Needed for the counters, not just to save a repaint: marking a marked file of 500 bytes
    // again would otherwise add another 1 and 500.
    if (z.markiert == markiert)
        return;
    z.markiert = markiert;
    m_anzahlMarkiert += markiert ? 1 : -1;
    m_bytesMarkiert += markiert ? z.groesse : -z.groesse;
    emit dataChanged(index(zeile, SpalteNeu), index(zeile, SpalteNeu));
}

void LokaleDateienModell::AlleMarkierungenSetzen(bool markiert) {
    for (Zeile& z : m_zeilen)
        z.markiert = markiert;
    for (Loeschung& l : m_loeschen)
        l.markiert = markiert;
    // Set outright instead of adjusted row by row, since after this either all files are marked or
    // none.
    m_anzahlMarkiert = markiert ? AnzahlDateien() : 0;
    m_bytesMarkiert = markiert ? m_bytesGesamt : 0;
    // An empty model has no last row; the index for row -1 would be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, SpalteNeu), index(rowCount() - 1, SpalteNeu));
}

void LokaleDateienModell::ServerGruendeSetzen(const QStringList& gruende) {
    // Row n shows entry n, so the list must be in the order of the current file rows and be set
    // anew after they change.
    m_serverGrund = gruende;
    if (!m_zeilen.empty())
        emit dataChanged(index(0, SpalteServer), index(int(m_zeilen.size()) - 1, SpalteServer));
}

QList<QByteArray> LokaleDateienModell::AllePfade() const {
    QList<QByteArray> pfade;
    // Room for the deletions is included, but only files are returned.
    pfade.reserve(rowCount());
    for (const Zeile& z : m_zeilen)
        pfade.append(m_ordner.at(z.ordner) + z.name);
    return pfade;
}

QString LokaleDateienModell::loeschText(const Loeschung& l, int spalte) const {
    switch (spalte) {
    case SpalteNeu:
        return l.markiert ? LoeschText : LeerText;
    case SpalteName:
        // "/www/img/alt.png" has its last "/" at 8, so the name starts at 9: "alt.png". Without
        // any "/" the search gives -1 and the whole path is shown. A folder "/www/img" appears as
        // "img/".
        return l.serverpfad.mid(l.serverpfad.lastIndexOf(QLatin1Char('/')) + 1) +
               (l.ordner ? QStringLiteral("/") : QString());
    case SpalteVerzeichnis:
        return l.serverpfad;
    case SpalteDatum:
        return l.ordner ? QStringLiteral("Server: Verzeichnis entfernen")
                        : QStringLiteral("Server: löschen");
    default:
        return {};
    }
}

void LokaleDateienModell::LoeschungenSetzen(const QStringList& dateien, const QStringList& ordner) {
    beginResetModel();
    // Replaces the earlier plan including the marks the user had taken away; whoever wants to keep
    // those must fetch NichtMarkierteLoeschungen first. File rows and their counters stay, and two
    // empty lists simply remove the deletions.
    m_loeschen.clear();
    m_loeschen.reserve(size_t(dateien.size() + ordner.size()));
    for (const QString& d : dateien)
        m_loeschen.push_back({d, false, true});
    // Folders come after all files, each group in the order given.
    for (const QString& o : ordner)
        m_loeschen.push_back({o, true, true});
    endResetModel();
}

bool LokaleDateienModell::IstLoeschung(int zeile) const {
    return zeile >= AnzahlDateien() && zeile < rowCount();
}

bool LokaleDateienModell::LoeschungMarkiert(int zeile) const {
    return IstLoeschung(zeile) && m_loeschen[static_cast<size_t>(zeile) - m_zeilen.size()].markiert;
}

qint64 LokaleDateienModell::AnzahlLoeschungenMarkiert() const {
    return std::count_if(m_loeschen.cbegin(), m_loeschen.cend(),
                         [](const Loeschung& l) { return l.markiert; });
}

qint64 LokaleDateienModell::DateiLoeschungenMarkiert() const {
    return std::count_if(m_loeschen.cbegin(), m_loeschen.cend(),
                         [](const Loeschung& l) { return l.markiert && !l.ordner; });
}

QStringList LokaleDateienModell::NichtMarkierteLoeschungen() const {
    QStringList pfade;
    // Files and folders alike, by full server path, because row numbers do not survive the next
    // refill.
    for (const Loeschung& l : m_loeschen)
        if (!l.markiert)
            pfade.append(l.serverpfad);
    return pfade;
}

} // namespace tarvik
