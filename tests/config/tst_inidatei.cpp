// INI file access: Windows format, letter case, in-place writes, atomic replacement, bad input.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/projekte.h"
#include "config/textdatei.h"
#include "config/verzeichnisse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvik;

namespace {

// Goes around the INI classes, so that a test decides on each line break and each byte of the
// encoding.
void schreibeBytes(const QString& pfad, const QByteArray& bytes) {
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(datei.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same result as an empty one. Comparisons with expected
// contents still fail in that case.
QByteArray leseBytes(const QString& pfad) {
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

} // namespace

// All tests share the one path in m_pfad and start without a file there. Most of them prepare raw
// bytes, call the INI functions and compare the bytes on disk, because the layout of the file
// matters as much as its values.
class TestIniDatei : public QObject {
    Q_OBJECT

    QString m_pfad;

private slots:
    void initTestCase() {
        // Must come before the path is asked for, since the user's folder is settled here.
        VerzeichnisseEinrichten();
        QVERIFY(UserVerzeichnisVorhanden);
        m_pfad = IniDateiPfad();
    }

    void init() {
        QFile::remove(m_pfad);
        // unlesbareDatei puts a folder where the file belongs, and QFile::remove cannot delete a
        // folder. Without this line the tests after it could not write their file.
        QDir(m_pfad).removeRecursively();
    }

    // "tarvik.ini" holds the passwords: written private to the user, and a readable file of an
    // older version becomes private when it is rewritten.
    void privateDatei_data() {
        QTest::addColumn<bool>("vorher");
        QTest::newRow("neu") << false;
        QTest::newRow("vorher lesbar") << true;
    }
    void privateDatei() {
        QFETCH(bool, vorher);
        if (vorher) {
            QVERIFY(ZeilenSchreiben(m_pfad, {QStringLiteral("[Einstellungen]")}));
            QVERIFY(QFile::setPermissions(m_pfad, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup |
                                                      QFileDevice::ReadOther));
        }
        QVERIFY(IniDatei(m_pfad).writeString(QStringLiteral("P"), QStringLiteral("Kennwort"),
                                             QStringLiteral("0A1B")));
        // The mask leaves out Qt's 0x0700 bits, which describe the rights of whoever runs the
        // test. What remains are owner, group and others, and of these only reading and writing by
        // the owner (0x6000) may be set.
        QCOMPARE(QFile::permissions(m_pfad) & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // zahlLesen passes 6 as the default, so a row that expects 6 stands for a value that is
    // missing or unusable.
    void zahlLesen_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QString>("sektion");
        QTest::addColumn<QString>("schluessel");
        QTest::addColumn<int>("erwartet");
        const QByteArray kopf = "[Einstellungen]\r\n";
        QTest::newRow("Wert") << kopf + "Abbruch-Zeit=12\r\n"
                              << "Einstellungen"
                              << "Abbruch-Zeit" << 12;
        QTest::newRow("negativ") << kopf + "Abbruch-Zeit=-5\r\n"
                                 << "Einstellungen"
                                 << "Abbruch-Zeit" << -5;
        // Blanks around the key and around the value are dropped.
        QTest::newRow("Blanks") << kopf + "  Abbruch-Zeit  =  7 \r\n"
                                << "Einstellungen"
                                << "Abbruch-Zeit" << 7;
        QTest::newRow("Gross/klein") << "[EINSTELLUNGEN]\r\nABBRUCH-ZEIT=3\r\n"_qba
                                     << "einstellungen"
                                     << "abbruch-zeit" << 3;
        QTest::newRow("nur LF") << "[Einstellungen]\nAbbruch-Zeit=4\n"_qba
                                << "Einstellungen"
                                << "Abbruch-Zeit" << 4;
        QTest::newRow("fehlt") << kopf << "Einstellungen"
                               << "Abbruch-Zeit" << 6;
        QTest::newRow("leer") << kopf + "Abbruch-Zeit=\r\n"
                              << "Einstellungen"
                              << "Abbruch-Zeit" << 6;
        QTest::newRow("keine Zahl") << kopf + "Abbruch-Zeit=abc\r\n"
                                    << "Einstellungen"
                                    << "Abbruch-Zeit" << 6;
        // The whole value has to be a number: "12abc" gives the default and not 12.
        QTest::newRow("Zahl mit Rest") << kopf + "Abbruch-Zeit=12abc\r\n"
                                       << "Einstellungen"
                                       << "Abbruch-Zeit" << 6;
        // 99999999999 does not fit into an int, whose largest value is 2147483647. The default is
        // returned rather than a number cut down to 32 bits.
        QTest::newRow("zu gross") << kopf + "Abbruch-Zeit=99999999999\r\n"
                                  << "Einstellungen"
                                  << "Abbruch-Zeit" << 6;
        QTest::newRow("nur Vorzeichen") << kopf + "Abbruch-Zeit=-\r\n"
                                        << "Einstellungen"
                                        << "Abbruch-Zeit" << 6;
        // Sections and keys that appear twice count at their first place, so the later 9 is
        // ignored. The next row shows the same for a key.
        QTest::newRow("doppelte Sektion")
            << kopf + "Abbruch-Zeit=3\r\n[einstellungen]\r\nAbbruch-Zeit=9\r\n"
            << "Einstellungen"
            << "Abbruch-Zeit" << 3;
        QTest::newRow("doppelter Schluessel") << kopf + "Abbruch-Zeit=3\r\nabbruch-zeit=9\r\n"
                                              << "Einstellungen"
                                              << "Abbruch-Zeit" << 3;
        // A line without "=" is skipped even though it begins with the name of the key.
        QTest::newRow("Zeile ohne =") << kopf + "Abbruch-Zeit 12\r\nAbbruch-Zeit=8\r\n"
                                      << "Einstellungen"
                                      << "Abbruch-Zeit" << 8;
        QTest::newRow("andere Sektion") << "[Projekte]\r\nAbbruch-Zeit=2\r\n"_qba
                                        << "Einstellungen"
                                        << "Abbruch-Zeit" << 6;
        // An entry above the first header belongs to no section and cannot be found.
        QTest::newRow("vor jeder Sektion") << "Abbruch-Zeit=2\r\n"_qba
                                           << "Einstellungen"
                                           << "Abbruch-Zeit" << 6;
    }
    void zahlLesen() {
        QFETCH(QByteArray, inhalt);
        QFETCH(QString, sektion);
        QFETCH(QString, schluessel);
        QFETCH(int, erwartet);
        schreibeBytes(m_pfad, inhalt);
        QCOMPARE(IniDatei(m_pfad).readInteger(sektion, schluessel, 6), erwartet);
        QCOMPARE(leseBytes(m_pfad), inhalt);
    }

    // Truth values are read as numbers, and everything but 0 is true, -1 included. "ja" is no
    // number and gives the default, which is why D is asked with both defaults.
    void wahrheitswertUndText() {
        schreibeBytes(m_pfad, "[P]\r\nA=2\r\nB=0\r\nC=-1\r\nD=ja\r\nLeer=\r\n");
        const IniDatei ini(m_pfad);
        QCOMPARE(ini.readBool("P", "A", false), true);
        QCOMPARE(ini.readBool("P", "B", true), false);
        QCOMPARE(ini.readBool("P", "C", false), true);
        QCOMPARE(ini.readBool("P", "D", true), true);
        QCOMPARE(ini.readBool("P", "D", false), false);
        // An empty value is the empty text, not the default.
        QCOMPARE(ini.readString("P", "Leer", "/"), QString());
        QCOMPARE(ini.readString("P", "Fehlt", "/"), QStringLiteral("/"));
        // The keys come back in the order of the file, including the one with an empty value, and
        // the section is found under "p" as well.
        QCOMPARE(ini.readSection("p"), QStringList({"A", "B", "C", "D", "Leer"}));
        QVERIFY(ini.valueExists("P", "leer"));
        QVERIFY(!ini.sectionExists("Q"));
    }

    void cp1252RundReise() {
        IniDatei ini(m_pfad);
        QVERIFY(ini.writeBool("Projekt", QStringLiteral("Passive Übertragung"), true));
        // Code page 1252 has a single byte for each of these characters: DC for Ü, FC for ü, 80
        // for €. The literal is split after \xDC because the following "be" would be read as
        // further hexadecimal digits.
        QVERIFY(ini.writeString("Projekt", "Benutzer", QStringLiteral("Müller €")));
        const QByteArray erwartet = "[Projekt]\r\nPassive \xDC"
                                    "bertragung=1\r\nBenutzer=M\xFCller \x80\r\n";
        QCOMPARE(leseBytes(m_pfad), erwartet);
        // Ignoring letter case extends to umlauts: Ü in the file matches ü in the request.
        QCOMPARE(ini.readBool("projekt", QStringLiteral("PASSIVE üBERTRAGUNG"), false), true);
        QCOMPARE(ini.readString("Projekt", "Benutzer", {}), QStringLiteral("Müller €"));
    }

    void utf8Rueckfall() {
        IniDatei ini(m_pfad);
        QVERIFY(ini.writeBool("Projekt", QStringLiteral("Passive Übertragung"), false));
        // The letter ł does not exist in code page 1252. One such character is enough to turn the
        // whole file into UTF-8, including the Ü that was written as a single byte before.
        QVERIFY(ini.writeString("Projekt", "Lokales Verzeichnis", QStringLiteral("/home/łukasz/")));
        const QByteArray bytes = leseBytes(m_pfad);
        // The three bytes at the front mark the file as UTF-8, which lets the reader tell the two
        // encodings apart. mid(3) skips them for the comparison.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.mid(3), QStringLiteral("[Projekt]\r\nPassive Übertragung=0\r\n"
                                              "Lokales Verzeichnis=/home/łukasz/\r\n")
                                   .toUtf8());
        QCOMPARE(ini.readString("Projekt", "Lokales Verzeichnis", {}),
                 QStringLiteral("/home/łukasz/"));
        QCOMPARE(ini.readBool("Projekt", QStringLiteral("Passive Übertragung"), true), false);
        // Once the text fits code page 1252 again, the file goes back to it.
        QVERIFY(ini.writeString("Projekt", "Lokales Verzeichnis", QStringLiteral("/home/ä/")));
        QCOMPARE(leseBytes(m_pfad), QByteArray("[Projekt]\r\nPassive \xDC"
                                               "bertragung=0\r\n"
                                               "Lokales Verzeichnis=/home/\xE4/\r\n"));
    }

    // In the last three rows the marks at the front are part of the text itself. A reader that
    // took them for the file's own mark, or removed more than one, would return a shorter text.
    void textRundReise_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("cp1252") << QStringLiteral("[P]\r\nA=Müller €\r\n");
        QTest::newRow("utf8") << QStringLiteral("[P]\r\nA=/home/łukasz/\r\n");
        QTest::newRow("eine Marke") << QStringLiteral("\uFEFF[P]\r\n");
        QTest::newRow("drei Marken") << QStringLiteral("\uFEFF\uFEFF\uFEFFx\r\n");
        QTest::newRow("nur Marke") << QStringLiteral("\uFEFF");
    }

    void textRundReise() {
        QFETCH(QString, text);
        QVERIFY(TextDateiSchreiben(m_pfad, text));
        QString gelesen;
        QVERIFY(TextDateiLesen(m_pfad, &gelesen));
        QCOMPARE(gelesen, text);
    }

    void schreibenAnOrtUndStelle_data() {
        QTest::addColumn<int>("aktion"); // 0 write, 1 erase section, 2 delete key
        QTest::addColumn<QString>("sektion");
        QTest::addColumn<QString>("schluessel");
        QTest::addColumn<QByteArray>("erwartet");
        // The same bytes as those written in schreibenAnOrtUndStelle. Two rows build their
        // expectation on them, so both places have to change together.
        const QByteArray vorher = "; Kommentar\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n";
        // The entry takes over the spelling of the request, x becomes X, while the header stays
        // [A] although "a" was asked for.
        QTest::newRow("ersetzen") << 0 << "a"
                                  << "X"
                                  << "; Kommentar\r\n[A]\r\nX=neu\r\ny=2\r\n\r\n[B]\r\nz=3\r\n"_qba;
        // The new key goes right behind the last entry of its section and before the blank line,
        // which keeps separating it from [B].
        QTest::newRow("anhaengen")
            << 0 << "A"
            << "w"
            << "; Kommentar\r\n[A]\r\nx=1\r\ny=2\r\nw=neu\r\n\r\n[B]\r\nz=3\r\n"_qba;
        // A new section goes to the end of the file with a blank line ahead of it.
        QTest::newRow("neue Sektion") << 0 << "C"
                                      << "v" << vorher + "\r\n[C]\r\nv=neu\r\n";
        // The blank line after the section goes with it, while the comment above belongs to no
        // section and stays.
        QTest::newRow("Sektion loeschen") << 1 << "a"
                                          << ""
                                          << "; Kommentar\r\n[B]\r\nz=3\r\n"_qba;
        QTest::newRow("Schluessel loeschen")
            << 2 << "A"
            << "Y"
            << "; Kommentar\r\n[A]\r\nx=1\r\n\r\n[B]\r\nz=3\r\n"_qba;
        // Deleting something that is not there counts as success and leaves the bytes as they are.
        QTest::newRow("fehlendes loeschen") << 2 << "C"
                                            << "v" << vorher;
    }
    void schreibenAnOrtUndStelle() {
        QFETCH(int, aktion);
        QFETCH(QString, sektion);
        QFETCH(QString, schluessel);
        QFETCH(QByteArray, erwartet);
        schreibeBytes(m_pfad, "; Kommentar\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
        IniDatei ini(m_pfad);
        const bool ok = aktion == 0   ? ini.writeString(sektion, schluessel, "neu")
                        : aktion == 1 ? ini.eraseSection(sektion)
                                      : ini.deleteKey(sektion, schluessel);
        QVERIFY(ok);
        QCOMPARE(leseBytes(m_pfad), erwartet);
    }

    void schreibenSonderfaelle() {
        // Last line without a line break; a duplicate section is erased with the first.
        schreibeBytes(m_pfad, "[A]\r\nx=1");
        IniDatei ini(m_pfad);
        // The last line gets its missing line break first. Otherwise the file would read "x=1y=2".
        QVERIFY(ini.writeString("A", "y", "2"));
        QCOMPARE(leseBytes(m_pfad), QByteArray("[A]\r\nx=1\r\ny=2\r\n"));
        schreibeBytes(m_pfad, "[P]\r\n1=a\r\n[Q]\r\nk=v\r\n[p]\r\n1=alt\r\n");
        // [P] and [p] are the same section. If only the first were erased, the entry 1=alt of the
        // second would come to light as the current value.
        QVERIFY(ini.eraseSection("P"));
        QVERIFY(!ini.sectionExists("P"));
        // A line break in a value cannot smuggle in a key.
        QVERIFY(ini.writeString("Q", "k", "a\r\n[Einstellungen]\r\nx=1"));
        QVERIFY(!ini.sectionExists("Einstellungen"));
        // Section Q still has its single key: whatever became of the line breaks, no further entry
        // arose from them.
        QCOMPARE(ini.readSection("Q"), QStringList{"k"});
    }

    void atomaresSchreiben() {
        schreibeBytes(m_pfad, "[A]\r\nx=1\r\n");
        const QString verweis = m_pfad + ".verweis";
        // link() fails when the new name exists already, so a leftover from an aborted run is
        // removed first.
        QFile::remove(verweis);
        // The hard link is a second name for the same inode, through which the contents from
        // before the write can still be read.
        QCOMPARE(
            ::link(QFile::encodeName(m_pfad).constData(), QFile::encodeName(verweis).constData()),
            0);
        QVERIFY(IniDatei(m_pfad).writeString("A", "x", "2"));
        // The file was replaced by a new one, not rewritten in place: the old inode is unchanged.
        QCOMPARE(leseBytes(verweis), QByteArray("[A]\r\nx=1\r\n"));
        QCOMPARE(leseBytes(m_pfad), QByteArray("[A]\r\nx=2\r\n"));
        QFile::remove(verweis);
        // Hidden files are listed too, so a temporary file left behind by the replacement would
        // show up.
        const QStringList rest = QDir(UserVerzeichnis).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(rest, QStringList{"tarvik.ini"});
        // A folder that cannot take the file: the writer answers false.
        QVERIFY(!IniDatei(UserVerzeichnis + "fehlt/tarvik.ini").writeString("A", "x", "1"));
    }

    void schlechteEingabe_data() {
        QTest::addColumn<QByteArray>("inhalt");
        // The fixed seed gives the same 64 KB of random bytes in every run, so a failure can be
        // repeated.
        QRandomGenerator zufall(4711);
        QByteArray muell(64 * 1024, Qt::Uninitialized);
        for (char& c : muell)
            c = char(zufall.bounded(256));
        QTest::newRow("Muell") << muell;
        QTest::newRow("abgeschnitten") << "[Projekte]\r\n1=A\r\n[Einstellungen]\r\nAbbruch-Ze"_qba;
        QTest::newRow("ohne =")
            << "[Einstellungen]\r\nAbbruch-Zeit 3\r\nZwangsAusstieg\r\n[Projekte\r\n"_qba;
        QTest::newRow("ungueltige Zahlen")
            << "[Einstellungen]\r\nAbbruch-Zeit=x\r\nZwangsAusstieg=9e9\r\nLogdatei Zeilen=0x10\r\n"
               "Aktuelles Projekt=eins\r\n"_qba;
        // The text contains NUL bytes, at which a QByteArray built from a plain pointer would end.
        // The length is therefore given, less the one NUL that closes the literal.
        static const char mitNul[] = "[Einstellungen]\0\r\nAbbruch-Zeit=\0\r\n";
        QTest::newRow("NUL") << QByteArray(mitNul, sizeof mitNul - 1);
        QByteArray gross;
        // The last block starts below 10 MB and has fewer than 100 bytes, so the reserved room
        // suffices for the whole loop.
        gross.reserve(10 * 1024 * 1024 + 100);
        while (gross.size() < 10 * 1024 * 1024)
            gross += "[Sektion]\r\nSchluessel=Wert\r\nZeile ohne Gleichheitszeichen\r\n\r\n";
        QTest::newRow("10 MB") << gross;
        // More than ten million empty lines: the smallest possible line in the largest number, to
        // expose work that grows with the count of lines.
        QTest::newRow("10 MB Zeilenenden") << QByteArray(10 * 1024 * 1024, '\n');
    }
    void schlechteEingabe() {
        QFETCH(QByteArray, inhalt);
        schreibeBytes(m_pfad, inhalt);
        QElapsedTimer uhr;
        uhr.start();
        // Both global records are emptied first, so that the values below come from this reading
        // and not from an earlier row.
        ProgrammEinstellungen() = {};
        ProjektDaten() = {};
        const TEinstellungenGelesen gelesen = EinstellungenLesen(0);
        const TProgrammEinstellungen& e = ProgrammEinstellungen();
        // The rows either lack these entries or hold something that is no whole number, such as
        // "9e9", "0x10" or "eins". All of them have to end at the same defaults.
        QCOMPARE(e.AbbruchZeit, 6);
        QCOMPARE(e.ZwangsAusstieg, 90);
        QCOMPARE(e.LogdateiZeilen, 500);
        QCOMPARE(e.AktuellesProjekt, 0);
        QVERIFY(gelesen.ProjektNamen.size() <= 1);
        // Three ways of reading the projects have to agree on the damaged file: the names from
        // EinstellungenLesen, the lookup of project 1 and the list.
        QCOMPARE(ProjektLesenDatei(1), gelesen.ProjektNamen.isEmpty() ? 0 : 1);
        QStringList liste;
        ProjektListeLesen(liste);
        QCOMPARE(liste, gelesen.ProjektNamen);
        QVERIFY2(uhr.elapsed() < 20000, "reading must not hang");
        // Reading never rewrites the file.
        QCOMPARE(leseBytes(m_pfad), inhalt);
    }

    void unlesbareDatei() {
        // A folder in place of the file cannot be read, whoever runs the test.
        QVERIFY(QDir().mkpath(m_pfad));
        ProgrammEinstellungen() = {};
        // Set to a value that is neither the default nor empty. The 6 below thus proves that a
        // failed reading puts in the default and does not just leave the field alone.
        ProgrammEinstellungen().AbbruchZeit = 1;
        EinstellungenLesen(0);
        QCOMPARE(ProgrammEinstellungen().AbbruchZeit, 6);
        QCOMPARE(ProjekteZaehlen(), 0);
        // A file that could not be read is never replaced by a writer.
        QVERIFY(!AktuellesProjektSchreiben(2));
        QVERIFY(QFileInfo(m_pfad).isDir());
    }

    void zuGrosseDateiWirdNichtUeberschrieben() {
        // One byte over the limit even before the header is put in front, so the file is just too
        // large to be read.
        QByteArray riesig(TextDateiHoechstGroesse + 1, 'x');
        riesig.prepend("[Einstellungen]\r\nAbbruch-Zeit=3\r\n");
        schreibeBytes(m_pfad, riesig);
        // A valid 3 stands at the very front, yet the default comes back: a file over the limit is
        // not read in part.
        QCOMPARE(IniDatei(m_pfad).readInteger("Einstellungen", "Abbruch-Zeit", 6), 6);
        // A writer that carried on with nothing read would replace the whole file with this single
        // entry. It has to refuse, and the size must stay the same.
        QVERIFY(!IniDatei(m_pfad).writeInteger("Einstellungen", "Abbruch-Zeit", 4));
        QCOMPARE(QFileInfo(m_pfad).size(), riesig.size());
    }
};

TARVIK_TEST_MAIN(TestIniDatei)
#include "tst_inidatei.moc"
