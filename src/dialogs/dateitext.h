#pragma once
// The text of a file opened in the text editor, and back to bytes. A file that is valid UTF-8 is
// edited as UTF-8, any other as Windows code page 1252; it is written back in the encoding it
// came in (a byte-order mark kept) and with the line ends it had, so its bytes stay as they were
// wherever the user did not edit.
#include <QByteArray>
#include <QString>

#include <optional>

namespace tarvik {

enum class TZeichensatz { Utf8, Cp1252 };

struct TDateiText {
    TZeichensatz Zeichensatz = TZeichensatz::Utf8;
    bool Bom = false;                 // UTF-8 with a byte-order mark
    QByteArray Zeilenende = "\n";     // the file's line end: "\n", "\r\n" or "\r"
    bool ZeilenendenGemischt = false; // lines ended differently; all get Zeilenende
    QString Text;                     // lines separated by "\n"

    static TDateiText Lesen(const QByteArray& bytes);
    // The bytes of text (lines separated by "\n") in this file's form. Nothing when the text
    // holds a character that code page 1252 cannot represent.
    std::optional<QByteArray> Schreiben(const QString& text) const;
};

// Code page 1252, byte for byte: the five bytes the code page leaves undefined stand for the
// control characters of the same number, so every byte comes back as it went in.
QString Cp1252Lesen(const QByteArray& bytes);
std::optional<QByteArray> Cp1252Schreiben(const QString& text);

} // namespace tarvik
