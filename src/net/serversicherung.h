#pragma once
// Backups on the server: every file a run replaces or deletes is first moved (renamed) into
// <Sicherungsordner>/<yyyy-mm-dd_hhmmss>/<its path below the project's server folder>, the
// folders made as needed. One object per run, shared by the run's connections (any thread,
// each with its own session). A server that can't move a file there gets one line, and the
// run goes on without backups.
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

namespace tarvik {

class FtpFehler;
class FtpSitzung;

class ServerSicherung {
public:
    using Melder = std::function<void(const QString&)>;

    // `ordner`: the backup folder (full server path), `basis`: the project's server folder,
    // `behalten`: run folders kept by Aufraeumen; `beginn` names this run's folder.
    ServerSicherung(const QString& ordner, const QString& basis, int behalten,
                    const QDateTime& beginn = QDateTime::currentDateTime());

    // Moves the file `pfad` (full path) into this run's folder over `sitzung`; answers where
    // it went, empty when it was not moved (backups off for the run). Throws only when the
    // line is lost or the upload was aborted.
    QString Sichern(FtpSitzung& sitzung, const QString& pfad, const Melder& melder);
    // The same in two steps, for a series of renames (publishing at once): Vorbereiten makes
    // the backup's folder and answers where `pfad` goes (empty: backups are off), Beendet takes
    // how that rename went (`fehler` null: moved; else backups end for the run, with one line).
    QString Vorbereiten(FtpSitzung& sitzung, const QString& pfad);
    void Beendet(const QString& pfad, const QString& ziel, const FtpFehler* fehler,
                 const Melder& melder);
    // Puts a file that Sichern moved back to `pfad` (an upload that failed after it); errors
    // are reported, never thrown.
    static void Zurueck(FtpSitzung& sitzung, const QString& gesichert, const QString& pfad,
                        const Melder& melder);
    // Removes the oldest run folders beyond `behalten`, once this run made its own.
    void Aufraeumen(FtpSitzung& sitzung, const Melder& melder);

    QString LaufOrdner() const { return m_lauf; }
    // "yyyy-mm-dd_hhmmss": the name of a run folder.
    static bool IstLaufOrdner(const QString& name);

private:
    void ordnerAnlegen(FtpSitzung& sitzung, const QString& ordner);
    void entfernen(FtpSitzung& sitzung, const QString& ordner);

    QString m_ordner;
    QString m_basis;
    int m_behalten;
    QString m_lauf; // m_ordner + "/" + the run's name
    std::mutex m_mutex;
    bool m_aus = false;                           // the server can't: no backups in this run
    bool m_angelegt = false;                      // this run's folder holds a file
    QHash<const FtpSitzung*, QSet<QString>> m_da; // folders known per session
};

} // namespace tarvik
