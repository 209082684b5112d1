// Search and replace of the text editor without a window: sequences of dialog requests on a
// text, with the selection after each request and the text at the end.
#include "support/testumgebung.h"

#include "dialogs/suchenersetzen.h"

using namespace tarvik;

// Drives the search engine as an editor would, holding text and selection itself and feeding each
// result into the next request. A small step language in the table scripts one session per row.
// The runner applies the returned replacements to the text, takes over the returned selection and
// records it, then compares the whole trace and the final text. Fundstelle in the engine is the
// state that links requests, so one engine object lives through a row. The remaining tests pin
// down exact numbers for caret and match position, and the character classes behind the whole-word
// option.
class TestSuchenErsetzen : public QObject {
    Q_OBJECT
private slots:
    // schritte: space-separated; "S" find, "E" replace, "A" replace all (each writes its
    // selection "start:length", or "-" when nothing was found and the dialog closes), "o" the
    // dialog opened by its button, "c5" the caret set to 5, "m0:4" a selection made by the user.
    void anfragen_data() {
        // Column names and types must match the QFETCH calls in anfragen(), since Qt Test checks
        // them only at run time.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("suchtext");
        QTest::addColumn<QString>("ersatz");
        QTest::addColumn<bool>("grossKlein");
        QTest::addColumn<bool>("ganzesWort");
        QTest::addColumn<QString>("schritte");
        QTest::addColumn<QString>("auswahlen");
        QTest::addColumn<QString>("endText");

        // Each search starts at the end of the last selection, so three matches take three
        // requests and the fourth finds nothing.
        QTest::newRow("Haus haus HAUS ohne Groß/Klein") << "Haus haus HAUS"
                                                        << "haus"
                                                        << "" << false << false << "o S S S S"
                                                        << "0:4 5:4 10:4 -"
                                                        << "Haus haus HAUS";
        QTest::newRow("Groß/Klein beachten") << "Haus haus HAUS"
                                             << "haus"
                                             << "" << true << false << "o S S"
                                             << "5:4 -"
                                             << "Haus haus HAUS";
        // The match at 0 is followed by "b" and is skipped, so the search goes on to 8 instead of
        // giving up.
        QTest::newRow("Hausbau Haus ganzes Wort") << "Hausbau Haus"
                                                  << "Haus"
                                                  << "" << false << true << "o S S"
                                                  << "8:4 -"
                                                  << "Hausbau Haus";
        // Here the left neighbour rules the match out; the next row does the same with the right
        // one.
        QTest::newRow("xHaus ganzes Wort") << "xHaus"
                                           << "Haus"
                                           << "" << false << true << "o S"
                                           << "-"
                                           << "xHaus";
        QTest::newRow("Hausx am Ende") << "Im Hausx"
                                       << "Haus"
                                       << "" << false << true << "o c2 S"
                                       << "-"
                                       << "Im Hausx";
        // "ß" counts as a word character, so "Stra" is not a whole word here.
        QTest::newRow("Stra in Straße") << "Straße"
                                        << "Stra"
                                        << "" << false << true << "o S"
                                        << "-"
                                        << "Straße";
        // The hyphen is no word character and ends the word.
        QTest::newRow("Haus in Haus-Tür") << "Haus-Tür"
                                          << "Haus"
                                          << "" << false << true << "o S"
                                          << "0:4"
                                          << "Haus-Tür";
        // "rger" also occurs at 1, but the "Ä" before it makes that part of a word, so the match
        // is at 6.
        QTest::newRow("Umlaut ist Wortzeichen") << "Ärger rger"
                                                << "rger"
                                                << "" << false << true << "o S"
                                                << "6:4"
                                                << "Ärger rger";
        QTest::newRow("Umlaute ohne Groß/Klein") << "Die Ärger-Bäume"
                                                 << "äRGER"
                                                 << "" << false << false << "o S"
                                                 << "4:5"
                                                 << "Die Ärger-Bäume";
        // Upper-casing "ß" to "SS" would lengthen the text and report 8; positions must refer to
        // the unchanged text, where "Haus" starts at 7.
        QTest::newRow("ß verschiebt keine Stelle") << "Straße Haus"
                                                   << "HAUS"
                                                   << "" << false << false << "o S"
                                                   << "7:4"
                                                   << "Straße Haus";
        QTest::newRow("Wort am Textende") << "ein Haus"
                                          << "Haus"
                                          << "" << false << true << "o S"
                                          << "4:4"
                                          << "ein Haus";
        // From caret 5 only the match at 9 is ahead. The next search fails although "Haus" still
        // stands at 0.
        QTest::newRow("sucht nur abwärts, ohne Umlauf") << "Haus und Haus"
                                                        << "Haus"
                                                        << "" << false << false << "o c5 S S"
                                                        << "9:4 -"
                                                        << "Haus und Haus";
        // An empty search text counts as not found, rather than matching at the caret.
        QTest::newRow("leerer Suchtext") << "Haus"
                                         << ""
                                         << "" << false << false << "o S"
                                         << "-"
                                         << "Haus";
        // The matches at 0 and 2 lie before caret 3 and stay; those at 4 and 6 are replaced.
        QTest::newRow("alle ersetzen ab dem Cursor") << "aXa aXa"
                                                     << "a"
                                                     << "b" << false << false << "o c3 A"
                                                     << "-"
                                                     << "aXa bXb";
        QTest::newRow("erstes Ersetzen wählt nur aus") << "Haus Haus"
                                                       << "Haus"
                                                       << "Heim" << false << false << "o E"
                                                       << "0:4"
                                                       << "Haus Haus";
        // The third request replaces the second match and then finds no other, so a step can
        // change the text and still report "-".
        QTest::newRow("Ersetzen ersetzt den Fund und sucht weiter")
            << "Haus Haus"
            << "haus"
            << "Heim" << false << false << "o E E E"
            << "0:4 5:4 -"
            << "Heim Heim";
        QTest::newRow("Ersetzen nach Suchen im selben Lauf") << "Haus Haus"
                                                             << "Haus"
                                                             << "Heim" << false << false << "o S E"
                                                             << "0:4 5:4"
                                                             << "Heim Haus";
        // The selection equals the search text but no request found it, so it is left alone and
        // the search continues from its end, at 4.
        QTest::newRow("vom Benutzer gewählter Text wird nicht ersetzt")
            << "Haus Haus"
            << "Haus"
            << "Heim" << false << false << "o m0:4 E"
            << "5:4"
            << "Haus Haus";
        // Moving the caret drops the selection of the match at 0, so the second request replaces
        // nothing and searches from 6.
        QTest::newRow("bewegter Cursor erhält keinen Ersatztext")
            << "Haus und Haus"
            << "Haus"
            << "Heim" << false << false << "o E c6 E"
            << "0:4 9:4"
            << "Haus und Haus";
        // Replace all includes the match that is currently selected, although a plain search would
        // start behind it.
        QTest::newRow("alle ersetzen mit ausgewähltem Fund") << "a a"
                                                             << "a"
                                                             << "b" << false << false << "o S A"
                                                             << "0:1 -"
                                                             << "b b";
        // Inserted text is not searched again; otherwise an "a" replaced by "aa" would keep
        // producing new matches.
        QTest::newRow("Ersatz enthält den Suchtext") << "aa"
                                                     << "a"
                                                     << "aa" << false << false << "o A"
                                                     << "-"
                                                     << "aaaa";
        QTest::newRow("alle ersetzen, ganzes Wort") << "HausHaus Haus, Hausbau: Haus"
                                                    << "haus"
                                                    << "X" << false << true << "o A"
                                                    << "-"
                                                    << "HausHaus X, Hausbau: X";
        // Reopening keeps the selection 0:4 but forgets that it was a find, so replace only moves
        // on to 5:4.
        QTest::newRow("neuer Dialog setzt die Fundstelle zurück")
            << "Haus Haus"
            << "Haus"
            << "Heim" << false << false << "o S o E"
            << "0:4 5:4"
            << "Haus Haus";
    }

    void anfragen() {
        QFETCH(QString, text);
        QFETCH(QString, suchtext);
        QFETCH(QString, ersatz);
        QFETCH(bool, grossKlein);
        QFETCH(bool, ganzesWort);
        QFETCH(QString, schritte);
        QFETCH(QString, auswahlen);
        QFETCH(QString, endText);

        // The options are filled by position, and swapping the two flags would still compile.
        TSuchOptionen optionen{suchtext, ersatz, grossKlein, ganzesWort};
        TSuchenErsetzen suche;
        suche.Fundstelle = 7; // a left-over value: opening a dialog clears it
        int selStart = 0;
        int selLaenge = 0;
        QStringList gesehen;
        for (const QString& s : schritte.split(u' ')) {
            if (s == u"o") {
                // Each row starts with "o"; without it the left-over 7 would be carried into the
                // first request.
                suche.Fundstelle = 0;
            } else if (s.startsWith(u'c')) {
                selStart = s.mid(1).toInt();
                selLaenge = 0;
            } else if (s.startsWith(u'm')) {
                const QStringList teile = s.mid(1).split(u':');
                selStart = teile.at(0).toInt();
                selLaenge = teile.at(1).toInt();
            } else {
                // Whatever matches no other step ends up here as replace all, even the empty
                // string that a double space in schritte would yield.
                const TSuchAnfrage art = s == u"S"   ? TSuchAnfrage::Suchen
                                         : s == u"E" ? TSuchAnfrage::Ersetzen
                                                     : TSuchAnfrage::AlleErsetzen;
                const TSuchSchritt schritt =
                    suche.Anfrage(text, selStart, selLaenge, art, optionen);
                // The replacements go in before the selection is taken over, because the returned
                // selection refers to the changed text.
                ErsetzungenAnwenden(text, schritt.Ersetzungen);
                selStart = schritt.SelStart;
                selLaenge = schritt.SelLaenge;
                // A position of 0 stands for no match, so Fundstelle and Gefunden must agree after
                // each request.
                QCOMPARE(suche.Fundstelle > 0, schritt.Gefunden);
                gesehen << (schritt.Gefunden ? QStringLiteral("%1:%2").arg(selStart).arg(selLaenge)
                                             : QStringLiteral("-"));
            }
        }
        // Comparing the joined trace also catches a request too many or too few, not just a wrong
        // selection.
        QCOMPARE(gesehen.join(u' '), auswahlen);
        QCOMPARE(text, endText);
    }

    // Replace All leaves the caret after the last text it inserted.
    void alleErsetzenCursor() {
        TSuchenErsetzen suche;
        const TSuchSchritt schritt =
            suche.Anfrage(QStringLiteral("aXa aXa"), 3, 0, TSuchAnfrage::AlleErsetzen,
                          {QStringLiteral("a"), QStringLiteral("bb")});
        // The text becomes "aXa bbXbb". The last match ended at 7 in the old text, and two
        // replacements that each add one character move that end to 9.
        QCOMPARE(schritt.Ersetzungen.size(), 2);
        QCOMPARE(schritt.SelStart, 9);
        QCOMPARE(schritt.SelLaenge, 0);
    }

    // The position of a match counts from the end of the selection, from 1.
    void fundstelle() {
        TSuchenErsetzen suche;
        suche.Anfrage(QStringLiteral("Haus haus"), 0, 4, TSuchAnfrage::Suchen,
                      {QStringLiteral("haus"), {}});
        // The selection ends at 4 and the match starts at 5, which gives 5 - 4 + 1 = 2. Counting
        // from 1 keeps 0 free for no match, even when a match directly follows the selection.
        QCOMPARE(suche.Fundstelle, 2);
    }

    void wortzeichen_data() {
        QTest::addColumn<QString>("zeichen");
        QTest::addColumn<bool>("wort");
        // Digits and plain letters are sampled at the ends of their ranges. "@", the backtick and
        // the acute accent count as word characters too, which is easy to break with a standard
        // letter-or-digit check.
        const QString ja = QStringLiteral("09@AZ_`az´ÄÖÜßäöü");
        // "/", ":", "[" and "{" sit directly beside the digit and letter ranges and so catch
        // bounds that are off by one. "é" is a letter but is not a word character here, unlike the
        // umlauts.
        const QString nein = QStringLiteral(" -.,;:!?'\"/\\[]{}()~^é€\t\n");
        // Rows are named by code point, for example U+0041 for "A", so that tab, newline and
        // quotes stay readable in the test output.
        for (QChar c : ja)
            QTest::addRow("Wortzeichen U+%04X", c.unicode()) << QString(c) << true;
        for (QChar c : nein)
            QTest::addRow("kein Wortzeichen U+%04X", c.unicode()) << QString(c) << false;
    }
    void wortzeichen() {
        QFETCH(QString, zeichen);
        QFETCH(bool, wort);
        // Each row holds exactly one character, so index 0 is valid.
        QCOMPARE(IstWortzeichen(zeichen.at(0)), wort);
    }
};

TARVIK_TEST_MAIN(TestSuchenErsetzen)
#include "tst_suchenersetzen.moc"
