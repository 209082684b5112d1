#pragma once
// Access to an INI file in the Windows format: code page 1252 (or UTF-8 behind a byte-order
// mark), CR LF line ends, section and key names compared without regard to letter case. For
// duplicate sections or keys the first one counts. Nothing is cached: IniDatei opens, reads or
// writes, and releases the file in every call; IniInhalt is the content read once, for a routine
// that reads many keys in one go. Writes replace the whole file atomically.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <utility>

namespace tarvik {

// The lines of one INI file held in memory. Reading never changes them; writing keeps every
// other line (comments, unknown lines) as it was.
class IniInhalt {
public:
    IniInhalt() = default;

    // Reads the file; a missing, unreadable or oversized file gives an empty content and, for
    // an existing file that could not be read, *ok = false.
    static IniInhalt laden(const QString& pfad, bool* ok = nullptr);
    // The content of a file's text as it was read.
    static IniInhalt ausText(QString text);
    // Replaces the file atomically (temporary file in the same folder, then rename).
    bool speichern(const QString& pfad) const;

    QString readString(const QString& sektion, const QString& schluessel,
                       const QString& standard) const;
    // Decimal digits with an optional sign, 32-bit; anything else gives the default.
    int readInteger(const QString& sektion, const QString& schluessel, int standard) const;
    // Read as an integer; any value other than 0 is true.
    bool readBool(const QString& sektion, const QString& schluessel, bool standard) const;
    bool sectionExists(const QString& sektion) const;
    bool valueExists(const QString& sektion, const QString& schluessel) const;
    // Key names of the entries of a section, in file order.
    QStringList readSection(const QString& sektion) const;
    QStringList readSections() const;

    // Replaces the key in place, or appends it to its section, or appends the section.
    void writeString(const QString& sektion, const QString& schluessel, const QString& wert);
    void writeInteger(const QString& sektion, const QString& schluessel, int wert);
    void writeBool(const QString& sektion, const QString& schluessel, bool wert);
    void eraseSection(const QString& sektion);
    void deleteKey(const QString& sektion, const QString& schluessel);

    // The file's text as it would be written.
    const QString& text() const { return m_text; }

private:
    // One header or entry line of m_text: offsets of its start, its "]" or "=", and its end
    // (before the line break). Offsets fit 32 bits because files are limited in size.
    struct Satz {
        qint32 anfang = 0;
        qint32 trenner = 0;
        qint32 ende = 0;
        bool kopf = false; // section header, else entry
    };
    QStringView sektionsName(const Satz& s) const;
    QStringView schluesselName(const Satz& s) const;
    QStringView wertText(const Satz& s) const;
    qsizetype sektionsSatz(QStringView sektion) const;
    qsizetype sektionsEnde(qsizetype kopf) const;
    qsizetype schluesselSatz(QStringView sektion, QStringView schluessel) const;
    // Position after the line break of the line ending at ende (or the text's end).
    qsizetype nachZeile(qsizetype ende) const;
    void ersetzen(qsizetype von, qsizetype bis, const QString& neu);
    void zerlegen();

    QString m_text;
    QList<Satz> m_saetze;
};

// One INI file by its full path. Every call opens, reads or writes, and releases the file.
// Writers answer false when the file could not be read (it is then left alone) or not written.
class IniDatei {
public:
    explicit IniDatei(QString pfad) : m_pfad(std::move(pfad)) {}
    const QString& pfad() const { return m_pfad; }

    // Reads the whole file once (for routines that read several keys).
    IniInhalt oeffnen() const { return IniInhalt::laden(m_pfad); }

    QString readString(const QString& sektion, const QString& schluessel,
                       const QString& standard) const;
    int readInteger(const QString& sektion, const QString& schluessel, int standard) const;
    bool readBool(const QString& sektion, const QString& schluessel, bool standard) const;
    bool sectionExists(const QString& sektion) const;
    bool valueExists(const QString& sektion, const QString& schluessel) const;
    QStringList readSection(const QString& sektion) const;
    QStringList readSections() const;

    bool writeString(const QString& sektion, const QString& schluessel, const QString& wert);
    bool writeInteger(const QString& sektion, const QString& schluessel, int wert);
    bool writeBool(const QString& sektion, const QString& schluessel, bool wert);
    // Several keys of one section in their order, in one atomic replacement.
    bool writeStrings(const QString& sektion, const QList<std::pair<QString, QString>>& werte);
    bool eraseSection(const QString& sektion);
    bool deleteKey(const QString& sektion, const QString& schluessel);

    // Reads the file, applies the change and writes it back in one atomic replacement.
    bool bearbeiten(const std::function<void(IniInhalt&)>& aenderung);

private:
    QString m_pfad;
};

} // namespace tarvik
