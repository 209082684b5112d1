#pragma once
// The text of a file opened in the text editor, and back to bytes. A file that is valid UTF-8 is
// edited as UTF-8, any other as Windows code page 1252; it is written back in the encoding it
// came in (a byte-order mark kept) and every line with the line end it had, so its bytes stay
// as they were wherever the user did not edit.
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tarvik {

enum class TZeichensatz { Utf8, Cp1252 };

// Files larger than this are not opened in the editor.
inline constexpr qint64 BearbeitenHoechstGroesse = 16 * 1024 * 1024;

// Why the bytes can't be edited as text (NUL bytes, UTF-16 or UTF-32, more than `grenze` bytes),
// as the end of a German sentence ("sie ist keine Textdatei"); empty when they can.
QString NichtBearbeitbar(const QByteArray& bytes, qint64 grenze = BearbeitenHoechstGroesse);
// The same for the size alone, asked before anything is loaded.
QString NichtBearbeitbar(qint64 groesse, qint64 grenze = BearbeitenHoechstGroesse);

struct TDateiText {
    TZeichensatz Zeichensatz = TZeichensatz::Utf8;
    bool Bom = false;             // UTF-8 with a byte-order mark
    QByteArray Zeilenende = "\n"; // the most frequent line end: "\n", "\r\n" or "\r"
    QString Text;                 // lines separated by "\n"
    // The end each line of Text came with: 0 none (the last line), 1 LF, 2 CR LF, 3 CR.
    std::vector<quint8> Enden;

    static TDateiText Lesen(const QByteArray& bytes);
    // The bytes of text (lines separated by "\n") in this file's form: a line found in the
    // original keeps its line end, so does a line edited in its place, and only lines the user
    // added get the most frequent one; but an empty line right after a lone CR never ends in LF
    // (the two would read as one CR LF): it ends in CR. Nothing when the text holds a character
    // that code page 1252 cannot represent.
    std::optional<QByteArray> Schreiben(const QString& text) const;
};

// Code page 1252, byte for byte: the five bytes the code page leaves undefined stand for the
// control characters of the same number, so every byte comes back as it went in.
QString Cp1252Lesen(const QByteArray& bytes);
std::optional<QByteArray> Cp1252Schreiben(const QString& text);

} // namespace tarvik
