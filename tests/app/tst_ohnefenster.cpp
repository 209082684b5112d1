// Running without a desktop: the switch "ohnefenster", and the answers that a user who is away
// gives to the program's boxes (written out, never waited for).
#include "support/testumgebung.h"

#include "app/ohnefenster.h"
#include "app/statuslistbox.h"
#include "config/einstellungen.h"

using namespace tarvik;

// The tests replace the boxes by a Beantworter that writes its line into a list, so that the
// answer and the exact text can be checked without a desktop.
class TestOhneFenster : public QObject {
    Q_OBJECT
private slots:
    void schalter_data() {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<bool>("gesetzt");
        QTest::newRow("keiner") << QStringList{} << false;
        QTest::newRow("-ohnefenster") << QStringList{QStringLiteral("-ohnefenster")} << true;
        QTest::newRow("/OHNEFENSTER") << QStringList{QStringLiteral("/OHNEFENSTER")} << true;
        // The switch has to be found behind other arguments and in mixed case.
        QTest::newRow("nach -nolimit")
            << QStringList{QStringLiteral("-nolimit"), QStringLiteral("-OhneFenster")} << true;
        QTest::newRow("ohne Einleitung") << QStringList{QStringLiteral("ohnefenster")} << false;
        // The whole word must agree; a longer word that merely begins with the switch does not set
        // it, nor does a "-" on its own.
        QTest::newRow("anderer Schalter") << QStringList{QStringLiteral("-ohnefenster2")} << false;
        QTest::newRow("nur Einleitung") << QStringList{QStringLiteral("-")} << false;
    }
    void schalter() {
        QFETCH(QStringList, argumente);
        QFETCH(bool, gesetzt);
        QCOMPARE(OhneFensterSchalter(argumente), gesetzt);
    }

    // The enum values travel as int, a type that Qt Test columns take without registration, and
    // are cast back in antworten(). Messages and errors get Ok and a plain line, while questions
    // and inputs add " -> " and the answer given.
    void antworten_data() {
        QTest::addColumn<int>("art");
        QTest::addColumn<int>("antwort");
        QTest::addColumn<QString>("zeile");
        QTest::newRow("Meldung") << int(MeldungsArt::Information) << int(Antwort::Ok)
                                 << QStringLiteral("Tarvik Meldung (Titel): Zeile eins Zeile zwei");
        QTest::newRow("Fehler") << int(MeldungsArt::Fehler) << int(Antwort::Ok)
                                << QStringLiteral("Tarvik Fehler (Titel): Zeile eins Zeile zwei");
        QTest::newRow("Frage") << int(MeldungsArt::Frage) << int(Antwort::Nein)
                               << QStringLiteral(
                                      "Tarvik Frage (Titel): Zeile eins Zeile zwei -> Nein");
        // Where cancelling is offered it is chosen over "Nein", so the two kinds of question are
        // answered differently.
        QTest::newRow("Frage mit Abbruch")
            << int(MeldungsArt::FrageMitAbbruch) << int(Antwort::Abbrechen)
            << QStringLiteral("Tarvik Frage (Titel): Zeile eins Zeile zwei -> Abbrechen");
        QTest::newRow("Eingabe")
            << int(MeldungsArt::Eingabe) << int(Antwort::Abbrechen)
            << QStringLiteral("Tarvik Eingabe (Titel): Zeile eins Zeile zwei -> Abbrechen");
    }
    void antworten() {
        QFETCH(int, art);
        QFETCH(int, antwort);
        QFETCH(QString, zeile);
        // The lambda holds this list by reference, so the list has to outlive the answerer.
        QStringList geschrieben;
        const Beantworter b =
            OhneFensterBeantworter([&](const QString& text) { geschrieben << text; });
        QString eingabe = QStringLiteral("vorher");
        // The "\r" separates two lines in a box; on standard error it has to become a blank so
        // that each message stays on one line.
        const Anfrage a{MeldungsArt(art), QStringLiteral("Titel"),
                        QStringLiteral("Zeile eins\rZeile zwei"), QStringLiteral("vorher")};
        QCOMPARE(int(b(a, &eingabe)), antwort);
        QCOMPARE(geschrieben, QStringList{zeile});
        // An input that is answered with Abbrechen must leave the caller's text as it was.
        QCOMPARE(eingabe, QStringLiteral("vorher"));
    }

    // A message that quotes a server shows the server's control characters visibly on
    // standard error, in its text and in its title.
    void meldungMitSteuerzeichen() {
        QStringList geschrieben;
        const Beantworter b =
            OhneFensterBeantworter([&](const QString& text) { geschrieben << text; });
        // Covers both ranges of control characters: ESC and BEL below 0x20 and U+009B above 0x7f
        // are written as \x1b, \x07 and \x9b. The pair "\r\n" is a line break instead and becomes
        // a single blank.
        const Anfrage a{MeldungsArt::Fehler,
                        QStringLiteral("Server \x1b]0;x\x07"),
                        QStringLiteral("530 \x1b[2JNein\r\nZeile zwei\u009b"),
                        {}};
        // A message has no input field, so the answerer must manage without a place for the text.
        QCOMPARE(b(a, nullptr), Antwort::Ok);
        QCOMPARE(geschrieben, QStringList{QStringLiteral("Tarvik Fehler (Server \\x1b]0;x\\x07): "
                                                         "530 \\x1b[2JNein Zeile zwei\\x9b")});
    }

    // A question of the program itself comes back at once with "Nein": clearing the status
    // list keeps every line.
    void frageDesProgrammsBlockiertNicht() {
        QStringList geschrieben;
        // The answerer is shared by the whole program, so the previous one is kept to be put back.
        const Beantworter vorher = setzeBeantworter(
            OhneFensterBeantworter([&](const QString& text) { geschrieben << text; }));
        StatusListBox liste;
        liste.DetailStatus(QStringLiteral("eins"));
        liste.DetailStatus(QStringLiteral("zwei"));
        liste.StatusEintraegeloeschenClick();
        // Restored before the checks, because a failing QCOMPARE leaves the function at once and
        // the installed answerer would then refer to a list that no longer exists.
        setzeBeantworter(vorher);
        // Both lines are still there, so the "Nein" really reached the code that clears the list.
        QCOMPARE(liste.count(), 2);
        QCOMPARE(geschrieben,
                 QStringList{QStringLiteral(
                     "Tarvik Frage: Möchten Sie wirklich alle Status-Einträge löschen? -> Nein")});
    }
};

TARVIK_TEST_MAIN(TestOhneFenster)
#include "tst_ohnefenster.moc"
