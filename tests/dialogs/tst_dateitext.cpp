// A file's text for the editor and back: encoding and line ends are kept, so a file changes
// only where it was edited.
#include "support/testumgebung.h"

#include "dialogs/dateitext.h"

using namespace tarvik;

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

        QTest::newRow("UTF-8 mit LF")
            << QByteArray("Gr\xC3\xBC\xC3\x9F"
                          "e\nHaus\n")
            << true << QByteArray("\n") << QStringLiteral("Grüße\nHaus\n") << "Haus"
            << "Heim"
            << QByteArray("Gr\xC3\xBC\xC3\x9F"
                          "e\nHeim\n");
        QTest::newRow("Codepage 1252 mit CR LF")
            << QByteArray("Gr\xFC\xDF"
                          "e\r\nHaus \x80\r\n")
            << false << QByteArray("\r\n") << QStringLiteral("Grüße\nHaus €\n") << "Haus"
            << "Hütte"
            << QByteArray("Gr\xFC\xDF"
                          "e\r\nH\xFCtte \x80\r\n");
        QTest::newRow("UTF-8 mit BOM und CR LF")
            << QByteArray("\xEF\xBB\xBFz\xC3\xA4hlen\r\nzwei") << true << QByteArray("\r\n")
            << QStringLiteral("zählen\nzwei") << "zwei"
            << "drei" << QByteArray("\xEF\xBB\xBFz\xC3\xA4hlen\r\ndrei");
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
        QTest::newRow("reines ASCII ohne Zeilenende")
            << QByteArray("Haus") << true << QByteArray("\n") << QStringLiteral("Haus") << "Haus"
            << "Häuser" << QByteArray("H\xC3\xA4user");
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
        QVERIFY(!datei.ZeilenendenGemischt);
        QCOMPARE(datei.Schreiben(datei.Text).value_or("?"), bytes);
        QString bearbeitet = datei.Text;
        if (!alt.isEmpty())
            bearbeitet.replace(bearbeitet.lastIndexOf(alt), alt.size(), neu);
        QCOMPARE(datei.Schreiben(bearbeitet).value_or("?"), geaendert);
    }

    // Every byte value survives code page 1252 and back.
    void alleBytes() {
        QByteArray bytes;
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
        QVERIFY(!datei.Schreiben(QStringLiteral("\u0080")).has_value());
        QCOMPARE(datei.Schreiben(QStringLiteral("Œ€\n")).value_or("?"), QByteArray("\x8C\x80\r\n"));
    }

    // Lines ended differently: all take the most frequent end, and the caller learns it.
    void gemischteZeilenenden() {
        const TDateiText datei = TDateiText::Lesen("a\r\nb\r\nc\n");
        QVERIFY(datei.ZeilenendenGemischt);
        QCOMPARE(datei.Zeilenende, QByteArray("\r\n"));
        QCOMPARE(datei.Text, QStringLiteral("a\nb\nc\n"));
        QCOMPARE(datei.Schreiben(datei.Text).value_or("?"), QByteArray("a\r\nb\r\nc\r\n"));
    }
};

TARVIK_TEST_MAIN(TestDateiText)
#include "tst_dateitext.moc"
