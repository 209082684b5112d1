#pragma once
// Text files in the Windows format of the program's own files ("tarvik.ini", "tarvik.asc",
// "tarvik.log"): code page 1252 with CR LF; a file starting with a UTF-8 byte-order mark is read
// as UTF-8. A text that code page 1252 cannot represent is written as UTF-8 with a byte-order
// mark, so nothing is lost.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarvik {

// Files larger than this are treated as unreadable (the readers then use their defaults).
inline constexpr qint64 TextDateiHoechstGroesse = 64 * 1024 * 1024;

// Bytes of a file to text (byte-order mark decides, else code page 1252).
QString TextDekodieren(const QByteArray& bytes);
// Text to bytes: code page 1252 when every character fits, else UTF-8 with byte-order mark.
QByteArray TextKodieren(const QString& text);
// Whether every character of the text exists in code page 1252.
bool InCp1252Darstellbar(const QString& text);
// Code page 1252 only (characters outside it become "?").
QByteArray NachCp1252(const QString& text);
QString VonCp1252(const QByteArray& bytes);

// Whole file as text; false (and an empty text) when missing, unreadable or too large.
bool TextDateiLesen(const QString& pfad, QString* text);
// Who may read a written file: Privat (mode 600, for the program's own files, which hold
// passwords) or as the system's defaults leave it (an existing file keeps its mode).
enum class Dateirechte { Standard, Privat };
// Writes the text atomically (temporary file in the same folder, then rename). A private file
// is private from its first byte on, also when it replaces a readable one.
bool TextDateiSchreiben(const QString& pfad, const QString& text,
                        Dateirechte rechte = Dateirechte::Standard);

// Lines split at CR LF, LF or CR; a final line break adds no empty line.
QStringList ZeilenTeilen(const QString& text);
// Lines of a file as they stand; false when missing or unreadable (empty list).
bool ZeilenLesen(const QString& pfad, QStringList* zeilen);
// Every line followed by CR LF, written atomically.
bool ZeilenSchreiben(const QString& pfad, const QStringList& zeilen,
                     Dateirechte rechte = Dateirechte::Standard);

} // namespace tarvik
