// A file's text for the editor and back: encoding and line ends are kept, so a file changes
// only where it was edited.
#include "support/testumgebung.h"

#include "dialogs/dateitext.h"
#include "dialogs/zeilenzuordnung.h"

using namespace tarvik;

// Takes a file's bytes through TDateiText::Lesen, which finds the encoding and the usual line end
// and gives a text with \n only, and back through Schreiben with that text unchanged or edited.
// Schreiben is called on the object that Lesen returned, because the plain text no longer shows
// which end each line had. Schreiben gives no value when a character has no byte in the file's
// encoding; value_or("?") makes such a failure show up as a mismatch. The line matching, the code
// page conversion and the check for files that can't be edited are also tested on their own.
class TestDateiText : public QObject {
    Q_OBJECT
private slots:
    void rundlauf_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("zeilenende");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("neu");
        QTest::addColumn<QByteArray>("geaendert");

        // The literal is split before the e because a hex escape takes in every hex digit that
        // follows, so \x9Fe would be read as one number.
        QTest::newRow("UTF-8 mit LF")
            << QByteArray("Gr\xC3\xBC\xC3\x9F"
                          "e\nHaus\n")
            << true << QByteArray("\n") << QStringLiteral("Grüße\nHaus\n") << "Haus"
            << "Heim"
            << QByteArray("Gr\xC3\xBC\xC3\x9F"
                          "e\nHeim\n");
        // FC can't start a UTF-8 sequence, so the bytes are read as code page 1252, where 80 is
        // the euro sign. The edit must write ü as the single byte FC.
        QTest::newRow("Codepage 1252 mit CR LF")
            << QByteArray("Gr\xFC\xDF"
                          "e\r\nHaus \x80\r\n")
            << false << QByteArray("\r\n") << QStringLiteral("Grüße\nHaus €\n") << "Haus"
            << "Hütte"
            << QByteArray("Gr\xFC\xDF"
                          "e\r\nH\xFCtte \x80\r\n");
        // The BOM is not part of the text but has to come back in front of it when written.
        QTest::newRow("UTF-8 mit BOM und CR LF")
            << QByteArray("\xEF\xBB\xBFz\xC3\xA4hlen\r\nzwei") << true << QByteArray("\r\n")
            << QStringLiteral("zählen\nzwei") << "zwei"
            << "drei" << QByteArray("\xEF\xBB\xBFz\xC3\xA4hlen\r\ndrei");
        // Code page 1252 assigns no character to 81, 8D, 8F, 90 and 9D. They become the code
        // points of the same number, so they can be written back.
        QTest::newRow("undefinierte Bytes und geschütztes Leerzeichen")
            << QByteArray("a\x81\x8D\x8F\x90\x9D\xA0"
                          "b\r\nc")
            << false << QByteArray("\r\n")
            << QStringLiteral("a\u0081\u008D\u008F\u0090\u009D\u00A0b\nc") << "c"
            << "d"
            << QByteArray("a\x81\x8D\x8F\x90\x9D\xA0"
                          "b\r\nd");
        QTest::newRow("nur CR") << QByteArray("eins\rzwei\r") << true << QByteArray("\r")
                                << QStringLiteral("eins\nzwei\n") << "zwei"
                                << "drei" << QByteArray("eins\rdrei\r");
        // Pure ASCII counts as UTF-8, so the added ä takes two bytes. With no line end to go by,
        // LF is assumed.
        QTest::newRow("reines ASCII ohne Zeilenende")
            << QByteArray("Haus") << true << QByteArray("\n") << QStringLiteral("Haus") << "Haus"
            << "Häuser" << QByteArray("H\xC3\xA4user");
        // C0 AF is a two-byte form of the slash that UTF-8 forbids. A lenient decoder would accept
        // it and write back a different byte.
        QTest::newRow("überlanges UTF-8 ist kein UTF-8")
            << QByteArray("\xC0\xAFx\n") << false << QByteArray("\n")
            << QStringLiteral("\u00C0\u00AFx\n") << "x"
            << "y" << QByteArray("\xC0\xAFy\n");
        QTest::newRow("leere Datei") << QByteArray() << true << QByteArray("\n") << QString() << ""
                                     << "" << QByteArray();
        QTest::newRow("Leerzeilen bleiben")
            << QByteArray("a\r\n\r\n\r\nb\r\n\r\n") << true << QByteArray("\r\n")
            << QStringLiteral("a\n\n\nb\n\n") << "b"
            << "c" << QByteArray("a\r\n\r\n\r\nc\r\n\r\n");
    }

    void rundlauf() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QFETCH(QByteArray, zeilenende);
        QFETCH(QString, text);
        QFETCH(QString, alt);
        QFETCH(QString, neu);
        QFETCH(QByteArray, geaendert);

        const TDateiText datei = TDateiText::Lesen(bytes);
        QCOMPARE(datei.Zeichensatz == TZeichensatz::Utf8, utf8);
        QCOMPARE(datei.Zeilenende, zeilenende);
        QCOMPARE(datei.Text, text);
        QCOMPARE(datei.Schreiben(datei.Text).value_or("?"), bytes);
        QString bearbeitet = datei.Text;
        // A row that names alt must have it in its text, since lastIndexOf would otherwise hand -1
        // to replace. The empty file has nothing to replace.
        if (!alt.isEmpty())
            bearbeitet.replace(bearbeitet.lastIndexOf(alt), alt.size(), neu);
        QCOMPARE(datei.Schreiben(bearbeitet).value_or("?"), geaendert);
    }

    // Every byte value survives code page 1252 and back.
    void alleBytes() {
        QByteArray bytes;
        // The counter is an int because a char could not reach 256 and the loop would not end.
        for (int b = 0; b < 256; ++b)
            bytes += char(b);
        QCOMPARE(Cp1252Schreiben(Cp1252Lesen(bytes)).value_or("?"), bytes);
    }

    // A character code page 1252 lacks is not silently replaced.
    void nichtDarstellbar() {
        const TDateiText datei = TDateiText::Lesen("Gr\xFC\xDF"
                                                   "e\r\n");
        QCOMPARE(datei.Zeichensatz, TZeichensatz::Cp1252);
        QVERIFY(!datei.Schreiben(QStringLiteral("Łódź\n")).has_value());
        // Byte 80 already belongs to the euro sign, so U+0080 has no byte left, unlike U+0081 in
        // the table above.
        QVERIFY(!datei.Schreiben(QStringLiteral("\u0080")).has_value());
        QCOMPARE(datei.Schreiben(QStringLiteral("Œ€\n")).value_or("?"), QByteArray("\x8C\x80\r\n"));
    }

    // Lines ended differently keep their own ends; only added lines take the most frequent one.
    void gemischteZeilenenden_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("neu");
        QTest::addColumn<QByteArray>("erwartet");
        // CR LF ends three lines (a, b, e), LF one (c) and CR one (d), so added lines are expected
        // to get CR LF.
        const QByteArray gemischt("a\r\nb\r\nc\nd\re\r\n");
        QTest::newRow("unverändert") << gemischt << "a\nb\nc\nd\ne\n" << gemischt;
        QTest::newRow("Zeile geändert") << gemischt << "a\nb\nC!\nd\ne\n"
                                        << QByteArray("a\r\nb\r\nC!\nd\re\r\n");
        QTest::newRow("Zeile eingefügt") << gemischt << "a\nb\nc\nneu\nd\ne\n"
                                         << QByteArray("a\r\nb\r\nc\nneu\r\nd\re\r\n");
        QTest::newRow("Zeile gelöscht") << gemischt << "a\nb\nd\ne\n"
                                        << QByteArray("a\r\nb\r\nd\re\r\n");
        QTest::newRow("zwei Stellen") << gemischt << "x\na\nb\nc\nd\nE\n"
                                      << QByteArray("x\r\na\r\nb\r\nc\nd\rE\r\n");
        // d1 counts as d edited in place and keeps its CR; d2 is new and gets CR LF.
        QTest::newRow("Zeile geteilt") << gemischt << "a\nb\nc\nd1\nd2\ne\n"
                                       << QByteArray("a\r\nb\r\nc\nd1\rd2\r\ne\r\n");
        // The last line had no end and needs one now. LF and CR LF occur once each here, and CR LF
        // is expected.
        QTest::newRow("an letzte Zeile ohne Ende angehängt")
            << QByteArray("a\nb\r\nc") << "a\nb\nc\nd" << QByteArray("a\nb\r\nc\r\nd");
        QTest::newRow("ein Buchstabe in einsamen CR und LF")
            << QByteArray("x\ry\nz") << "x\ry\nzq" << QByteArray("x\ry\nzq");
        // A lone CR and the LF of an empty line after it would read as one CR LF.
        QTest::newRow("Zeile nach CR geleert") << QByteArray("a\rb\n") << "a\n\n"
                                               << QByteArray("a\r\r");
        QTest::newRow("Leerzeile nach CR eingefügt") << QByteArray("a\rb\n") << "a\n\nb\n"
                                                     << QByteArray("a\r\rb\n");
        // Both blank lines need CR: an LF on either one would join the CR before it and lose a
        // line.
        QTest::newRow("zwei Leerzeilen nach CR eingefügt") << QByteArray("a\rb\n") << "a\n\n\nb\n"
                                                           << QByteArray("a\r\r\rb\n");
        // The emptied line can't keep its own LF, as a\r\n would be one end instead of two. The
        // line c still keeps its LF.
        QTest::newRow("Zeile zwischen CR und LF geleert") << QByteArray("a\rb\nc\n") << "a\n\nc\n"
                                                          << QByteArray("a\r\rc\n");
        // CR LF is harmless after a lone CR: CR CR LF reads as two ends, so the blank line can
        // take the usual one.
        QTest::newRow("Leerzeile nach CR, sonst CR LF")
            << QByteArray("a\rb\r\nc\r\n") << "a\n\nb\nc\n"
            << QByteArray("a\r\r\nb\r\nc\r\n");
        QTest::newRow("Leerzeile mit eigenem CR bleibt") << QByteArray("a\r\rb\n") << "a\n\nB\n"
                                                         << QByteArray("a\r\rB\n");
    }
    void gemischteZeilenenden() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, neu);
        QFETCH(QByteArray, erwartet);
        const TDateiText datei = TDateiText::Lesen(bytes);
        // Lesen gives only \n, so a CR in a row's text is brought to that form; otherwise the
        // comparison after rereading would fail.
        neu.replace(u'\r', u'\n');
        QCOMPARE(datei.Schreiben(neu).value_or("?"), erwartet);
        // Read again, the file holds the edited text: no line lost, none added.
        QCOMPARE(TDateiText::Lesen(erwartet).Text, neu);
    }

    // Lines of an edited text matched to the original: unchanged ones and ones edited in place
    // keep their partners, added ones get -1.
    void zeilenZuordnen_data() {
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("neu");
        // One entry per new line: the index of its original line, counted from 0. A deleted line
        // shows only as an index that is missing.
        QTest::addColumn<QList<qsizetype>>("erwartet");
        QTest::newRow("gleich") << "abc"
                                << "abc" << QList<qsizetype>{0, 1, 2};
        QTest::newRow("eingefügt") << "abc"
                                   << "aXbc" << QList<qsizetype>{0, -1, 1, 2};
        QTest::newRow("gelöscht") << "abc"
                                  << "ac" << QList<qsizetype>{0, 2};
        QTest::newRow("ersetzt") << "abc"
                                 << "aXc" << QList<qsizetype>{0, 1, 2};
        // Two lines stand where b was: the first is paired with it, index 1, and the second counts
        // as added.
        QTest::newRow("ersetzt und eingefügt") << "abc"
                                               << "aXYc" << QList<qsizetype>{0, 1, -1, 2};
        QTest::newRow("zwei Stellen")
            << "abcdefg"
            << "aXbcdeYfg" << QList<qsizetype>{0, -1, 1, 2, 3, 4, -1, 5, 6};
        // Two lines swapped: one stays, the other counts as moved (deleted and added).
        QTest::newRow("vertauscht") << "abcd"
                                    << "acbd" << QList<qsizetype>{0, 2, -1, 3};
        QTest::newRow("leer nach voll") << ""
                                        << "ab" << QList<qsizetype>{-1, -1};
        QTest::newRow("voll nach leer") << "ab"
                                        << "" << QList<qsizetype>{};
    }
    void zeilenZuordnen() {
        QFETCH(QString, alt);
        QFETCH(QString, neu);
        QFETCH(QList<qsizetype>, erwartet);
        // The matching sees only numbers, equal for equal lines, so each letter stands for a whole
        // line and its code unit serves as the hash.
        auto hashes = [](const QString& t) {
            std::vector<size_t> h;
            for (QChar c : t)
                h.push_back(c.unicode());
            return h;
        };
        const std::vector<qsizetype> z = ZeilenZuordnen(hashes(alt), hashes(neu));
        QCOMPARE(QList<qsizetype>(z.begin(), z.end()), erwartet);
    }

    // A large file with a few edits far apart: every untouched line keeps its own end.
    void grosseDateiMitVerstreutenAenderungen() {
        QByteArray bytes;
        QString neu;
        for (int i = 0; i < 50000; ++i) {
            const QByteArray zeile = "Zeile " + QByteArray::number(i);
            // Every third line ends in LF, 16667 of them against 33333 with CR LF, so the added
            // lines are expected to get CR LF.
            bytes += zeile + (i % 3 == 0 ? "\n" : "\r\n");
            neu += QString::fromLatin1(zeile) + u'\n';
            if (i % 5000 == 0)
                neu += QStringLiteral("neu\n");
        }
        QByteArray erwartet;
        for (int i = 0; i < 50000; ++i) {
            erwartet += "Zeile " + QByteArray::number(i) + (i % 3 == 0 ? "\n" : "\r\n");
            if (i % 5000 == 0)
                erwartet += "neu\r\n";
        }
        const TDateiText datei = TDateiText::Lesen(bytes);
        QCOMPARE(datei.Schreiben(neu).value_or("?"), erwartet);
    }

    // What is not text is not opened: NUL bytes (a picture), UTF-16 and UTF-32, over 16 MiB.
    void nichtBearbeitbar_data() {
        QTest::addColumn<QByteArray>("bytes");
        // An empty reason means that the file can be edited.
        QTest::addColumn<QString>("grund");
        QTest::newRow("Text") << QByteArray("<?php echo 1;\r\n") << QString();
        QTest::newRow("leer") << QByteArray() << QString();
        // The length is given because the constructor would otherwise stop at the first NUL byte.
        QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
                             << QStringLiteral("sie ist keine Textdatei (sie enthält Null-Bytes)");
        QTest::newRow("UTF-16 LE")
            << QByteArray("\xFF\xFEH\0a\0", 6) << QStringLiteral("sie ist in UTF-16 kodiert");
        // There is no NUL byte here, so the byte order mark alone has to give the encoding away.
        QTest::newRow("UTF-16 BE ohne Nullen")
            << QByteArray("\xFE\xFF\x4E\x2D") << QStringLiteral("sie ist in UTF-16 kodiert");
        // These bytes also begin with the UTF-16 LE mark FF FE, so the longer UTF-32 mark has to
        // win, and both have to win over the NUL byte reason.
        QTest::newRow("UTF-32 LE")
            << QByteArray("\xFF\xFE\0\0H\0\0\0", 8) << QStringLiteral("sie ist in UTF-32 kodiert");
        QTest::newRow("UTF-32 BE")
            << QByteArray("\0\0\xFE\xFF\0\0\0H", 8) << QStringLiteral("sie ist in UTF-32 kodiert");
        // The limit itself is still allowed; one byte more is refused.
        QTest::newRow("16 MiB") << QByteArray(BearbeitenHoechstGroesse, 'x') << QString();
        QTest::newRow("über 16 MiB") << QByteArray(BearbeitenHoechstGroesse + 1, 'x')
                                     << QStringLiteral("sie ist größer als 16 MiB");
    }
    void nichtBearbeitbar() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, grund);
        QCOMPARE(NichtBearbeitbar(bytes), grund);
    }
};

TARVIK_TEST_MAIN(TestDateiText)
#include "tst_dateitext.moc"
