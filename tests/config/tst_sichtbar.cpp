// Control characters of outside text shown visibly, so a server's reply can't command the
// terminal that shows the output nor split one line of the log into two.
#include "support/testumgebung.h"

#include "config/sichtbar.h"

#include <QTextDocument>

using namespace tarvik;

// Feeds a table of texts to Sichtbar, which must give one line, and to SichtbarZeilen, which keeps
// lines apart, then passes each result through again to see that nothing more changes. Qt Test
// runs sichtbar_data first and then sichtbar once per row, with the columns fetched by name. The
// tool tip form is checked separately by rendering it as HTML.
class TestSichtbar : public QObject {
    Q_OBJECT
private slots:
    void sichtbar_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("einzeilig");
        QTest::addColumn<QString>("mehrzeilig");
        QTest::newRow("leer") << QString() << QString() << QString();
        QTest::newRow("gewöhnlicher Text")
            << QStringLiteral("530 Anmeldung für Jürgen fehlgeschlagen: C:\\Web")
            << QStringLiteral("530 Anmeldung für Jürgen fehlgeschlagen: C:\\Web")
            << QStringLiteral("530 Anmeldung für Jürgen fehlgeschlagen: C:\\Web");
        QTest::newRow("Tabulator bleibt")
            << QStringLiteral("a\tb") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
        QTest::newRow("Fenstertitel und Bildschirm löschen")
            << QStringLiteral("530 \x1b]0;besetzt\x07\x1b[2JNein")
            << QStringLiteral("530 \\x1b]0;besetzt\\x07\\x1b[2JNein")
            << QStringLiteral("530 \\x1b]0;besetzt\\x07\\x1b[2JNein");
        // On one line CR LF gives two escapes, one per character; over several lines CR LF, a lone
        // CR and a lone LF each become a single \n.
        QTest::newRow("Zeilenenden") << QStringLiteral("eins\r\nzwei\rdrei\nvier")
                                     << QStringLiteral("eins\\x0d\\x0azwei\\x0ddrei\\x0avier")
                                     << QStringLiteral("eins\nzwei\ndrei\nvier");
        QTest::newRow("NUL, Rückschritt, Unit Separator")
            << QString(QChar(0)) + QStringLiteral("\b\x1f") << QStringLiteral("\\x00\\x08\\x1f")
            << QStringLiteral("\\x00\\x08\\x1f");
        // U+009B alone starts a terminal command just as ESC [ does, so escaping ESC would not be
        // enough.
        QTest::newRow("DEL und C1 (CSI, NEL, APC)") << QStringLiteral("a\x7f\u009b2J\u0085\u009fz")
                                                    << QStringLiteral("a\\x7f\\x9b2J\\x85\\x9fz")
                                                    << QStringLiteral("a\\x7f\\x9b2J\\x85\\x9fz");
        // U+00A0 is the first character after the C1 range, which pins the upper bound at U+009F.
        QTest::newRow("neben C1: NBSP und Umlaute bleiben")
            << QStringLiteral("\u00a0\u00e4\u20ac") << QStringLiteral("\u00a0\u00e4\u20ac")
            << QStringLiteral("\u00a0\u00e4\u20ac");
        // A backslash is not escaped itself; otherwise the second pass in sichtbar would change
        // the text again.
        QTest::newRow("schon sichtbar bleibt, wie es ist")
            << QStringLiteral("\\x1b[2J") << QStringLiteral("\\x1b[2J")
            << QStringLiteral("\\x1b[2J");
    }
    void sichtbar() {
        QFETCH(QString, text);
        QFETCH(QString, einzeilig);
        QFETCH(QString, mehrzeilig);
        QCOMPARE(Sichtbar(text), einzeilig);
        QCOMPARE(SichtbarZeilen(text), mehrzeilig);
        // Once made visible, a text stays as it is.
        QCOMPARE(Sichtbar(einzeilig), einzeilig);
        // This result may still hold \n, which Sichtbar would turn into \x0a, so only
        // SichtbarZeilen can repeat it.
        QCOMPARE(SichtbarZeilen(mehrzeilig), mehrzeilig);
    }

    // A tool tip shows a name with markup as written, its control characters visible.
    void alsTipp() {
        const QString name = QStringLiteral("<a href=\"http://x.example/\">hier</a>\x1b[2J.txt");
        const QString tipp = SichtbarAlsTipp(name);
        QTextDocument dokument;
        dokument.setHtml(tipp);
        // Had the markup not been escaped, the document would have parsed the link and left only
        // its text.
        QCOMPARE(dokument.toPlainText(),
                 QStringLiteral("<a href=\"http://x.example/\">hier</a>\\x1b[2J.txt"));
        QVERIFY(SichtbarAlsTipp(QString()).isEmpty());
    }
};

TARVIK_TEST_MAIN(TestSichtbar)
#include "tst_sichtbar.moc"
