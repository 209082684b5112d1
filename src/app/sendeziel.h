#pragma once
// Pieces of the upload run that need no window and no connection: the server folder a local
// file belongs in, the exclusion list "NichtSenden", the temporary copy of a file being sent,
// and the speed text of the status bar.
#include <QFile>
#include <QString>

namespace tarvik {

// The project's local folder as the file search writes it into the rows: a path ending in "/"
// (an empty folder is the current directory).
QString LokaleBasisBilden(const QString& lokalesVerzeichnis);

// The server folder for a file of the local folder `ordner` (ending in "/"): the project's server
// folder followed by the file's subfolder below `lokaleBasis`, "/"-separated, without a trailing
// "/" except for "/" itself. An empty server folder counts as the account's top folder "/".
QString ServerZielBilden(const QString& serverVerzeichnis, const QString& lokaleBasis,
                         const QString& ordner);

// Whether the exclusion list applies to this run: it is not empty, and either it applies to
// every run or the auto-project run is under way (aktion "AutoProjekt").
bool NichtSendenAnwenden(const QString& nichtSenden, bool nurAuto, const QString& aktion);

// Whether a file passes the exclusion list: no entry (split at ";", trimmed) begins its name or
// occurs in its folder path. Letter case counts; an empty entry matches nothing.
bool SendenErlaubtPruefen(const QString& nichtSenden, const QString& dateiname,
                          const QString& ordner);

// The extension a temporary copy keeps: the name from its first "." on ("archiv.tar.gz" gives
// ".tar.gz"), empty without a ".".
QString TempEndung(const QString& dateiname);

// A temporary copy of a file in a folder, named "_temp" + a part unique to this process + the
// file's extension, so that two instances never send each other's copies. The copy is created
// exclusively (never through an existing name) and removed when the object goes.
class TempKopie {
public:
    TempKopie() = default;
    ~TempKopie();
    TempKopie(const TempKopie&) = delete;
    TempKopie& operator=(const TempKopie&) = delete;

    // Copies `quelle` into `ordner`; false when the copy could not be made completely (then
    // nothing is left behind).
    bool anlegen(const QString& quelle, const QString& ordner, const QString& dateiname);
    QString pfad() const { return m_pfad; }
    // Deletes the copy now (also done by the destructor).
    void entfernen();

    // The name the copy would get: "_temp" + unique part + extension.
    static QString Name(const QString& dateiname, quint64 nummer);

private:
    QString m_pfad;
};

// "0.00 kB/s" in the locale's number format without thousands separators: the kilobytes of the
// whole run per second since its start. `millisekunden` counts from the run's start; whole days
// drop off. Without elapsed time the file size stands in, as six times its kilobytes.
QString GeschwindigkeitText(qint64 bytesGesamt, qint64 millisekunden, qint64 bytesDatei);

} // namespace tarvik
