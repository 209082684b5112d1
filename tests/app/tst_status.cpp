// The status list of the main window and the merge of the list into "tarvik.log".
#include "support/testumgebung.h"

#include "app/statuslistbox.h"
#include "app/tarvikanwendung.h"
#include "config/einstellungen.h"
#include "config/verzeichnisse.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>

using tarvik::ProgrammEinstellungen;
using tarvik::StatusListBox;

namespace {

// Group 1 is the marker and group 2 the text after the three spaces. "<<- 01.01.2020 10:00:00
// alt 0" gives "alt 0".
const QRegularExpression
    ZeilenForm(QStringLiteral(R"(^(<<- |->> )\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d   (.*)$)"));

// Texts of the lines without marker and time stamp.
QStringList texte(const QStringList& zeilen) {
    QStringList t;
    for (const QString& z : zeilen) {
        const auto m = ZeilenForm.match(z);
        // A line of another form is kept with a "?" in front instead of being dropped. "bleibt"
        // becomes "?bleibt", so it can't pass for an expected text and still shows up in the
        // failure output.
        t << (m.hasMatch() ? m.captured(2) : QStringLiteral("?") + z);
    }
    return t;
}

QByteArray dateiInhalt() {
    QFile f(tarvik::LogDateiPfad());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void dateiSchreiben(const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(tarvik::LogDateiPfad()).absolutePath());
    QFile f(tarvik::LogDateiPfad());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
}

// Every line ends in CR LF, so the split leaves an empty last piece: "a\r\nb\r\n" gives "a", "b"
// and "". That piece is removed, and a missing file yields an empty list.
QStringList logZeilen() {
    const QByteArray b = dateiInhalt();
    // Latin-1 is enough here: the umlauts in the expected messages have the same byte values in
    // code page 1252. A file written as UTF-8 would not compare correctly this way.
    QStringList z = QString::fromLatin1(b).split(QStringLiteral("\r\n"));
    if (!z.isEmpty() && z.last().isEmpty())
        z.removeLast();
    return z;
}

} // namespace

// The settings and the log file are shared by the tests and outlive each StatusListBox. init()
// puts both back before every test function and data row, so a test sets just the values it
// depends on.
class TestStatus : public QObject {
    Q_OBJECT
private slots:
    void init() {
        auto& e = ProgrammEinstellungen();
        e = tarvik::TProgrammEinstellungen{};
        QFile::remove(tarvik::LogDateiPfad());
    }

    // The log file is private to the user, also when an older one was readable.
    void logdateiPrivat() {
        dateiSchreiben("alt\r\n");
        QVERIFY(QFile::setPermissions(tarvik::LogDateiPfad(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // Must not be 0, since then LogdateiSpeichern() leaves the file alone, as
        // logdateiZeilenNullLiestUndSchreibtNicht() shows.
        ProgrammEinstellungen().LogdateiZeilen = 100;
        StatusListBox liste;
        liste.DetailStatus(QStringLiteral("eine Zeile"));
        liste.LogdateiSpeichern();
        QVERIFY(dateiInhalt().contains("eine Zeile"));
        // 0x7077 covers the owner, group and other bits of QFileDevice::Permissions. It leaves out
        // 0x0700, the bits Qt reports for the current user, which would otherwise spoil the
        // comparison.
        QCOMPARE(QFile::permissions(tarvik::LogDateiPfad()) & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void zeilenMitMarkeZeitUndFarbe() {
        StatusListBox liste;
        liste.DetailStatus(QStringLiteral("Verbinde mit Server"));
        liste.IdFTP1Status(QStringLiteral("Connected."));
        QCOMPARE(liste.count(), 2);
        QVERIFY(liste.Eintrag(0).startsWith(QStringLiteral("<<- ")));
        QVERIFY(liste.Eintrag(1).startsWith(QStringLiteral("->> ")));
        QCOMPARE(texte(liste.Eintraege()), (QStringList{"Verbinde mit Server", "Connected."}));
        QCOMPARE(liste.Farbe(0), QColor(0, 0, 255));
        QCOMPARE(liste.Farbe(1), QColor(128, 0, 0));
        QVERIFY(!liste.selectionModel()->hasSelection());
        QCOMPARE(liste.sizeHintForRow(0), 13);
    }

    // The test writes d1 s1 d2 s2 d3 s3 d4. A cap of 3 keeps the last three, and a cap of 0 keeps
    // none. With one kind switched off, its lines are missing while the other kind keeps its
    // order.
    void schalterUndObergrenze_data() {
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("status");
        QTest::addColumn<int>("fenster");
        QTest::addColumn<QStringList>("erwartet");
        QTest::newRow("Obergrenze 3") << true << true << 3 << QStringList{"d3", "s3", "d4"};
        QTest::newRow("Obergrenze 1") << true << true << 1 << QStringList{"d4"};
        QTest::newRow("Obergrenze 0") << true << true << 0 << QStringList{};
        QTest::newRow("Details aus") << false << true << 10 << QStringList{"s1", "s2", "s3"};
        QTest::newRow("Status aus") << true << false << 10 << QStringList{"d1", "d2", "d3", "d4"};
    }

    void schalterUndObergrenze() {
        QFETCH(bool, detail);
        QFETCH(bool, status);
        QFETCH(int, fenster);
        QFETCH(QStringList, erwartet);
        auto& e = ProgrammEinstellungen();
        e.LogDetailmeldungen = detail;
        e.LogStatusmeldungen = status;
        e.LogfensterZeilen = fenster;
        StatusListBox liste;
        for (int i = 1; i <= 3; ++i) {
            liste.DetailStatus(QStringLiteral("d%1").arg(i));
            liste.IdFTP1Status(QStringLiteral("s%1").arg(i));
        }
        liste.DetailStatus(QStringLiteral("d4"));
        QCOMPARE(texte(liste.Eintraege()), erwartet);
    }

    void obergrenzeImRingpuffer() {
        // Many lines through a small cap, then a lowered cap: always the newest lines in order.
        ProgrammEinstellungen().LogfensterZeilen = 1000;
        StatusListBox liste;
        for (int i = 0; i < 5000; ++i)
            liste.DetailStatus(QString::number(i));
        QCOMPARE(liste.count(), 1000);
        QCOMPARE(texte({liste.Eintrag(0)}).first(), QStringLiteral("4000"));
        // The lower cap takes effect with the next line added. 4991 to 4999 are nine old lines,
        // and "neu" makes ten.
        ProgrammEinstellungen().LogfensterZeilen = 10;
        liste.DetailStatus(QStringLiteral("neu"));
        QCOMPARE(liste.count(), 10);
        QCOMPARE(texte(liste.Eintraege()).first(), QStringLiteral("4991"));
        QCOMPARE(texte(liste.Eintraege()).last(), QStringLiteral("neu"));
    }

    void loeschenNurNachJa() {
        StatusListBox liste;
        liste.DetailStatus(QStringLiteral("eins"));
        tarvik::test::MeldungsAttrappe meldungen;
        // The answers are used up in this order: the first click is declined and leaves the line,
        // the second empties the list.
        meldungen.antworte(tarvik::Antwort::Nein);
        meldungen.antworte(tarvik::Antwort::Ja);
        // value(0) gives null for an empty menu, where at(0) would not be allowed, so the check
        // below can report it.
        QAction* aktion = liste.PopupMenuListBox()->actions().value(0);
        QVERIFY(aktion);
        QCOMPARE(aktion->text(), QStringLiteral("Alle Einträge löschen"));
        aktion->trigger();
        QCOMPARE(liste.count(), 1);
        aktion->trigger();
        QCOMPARE(liste.count(), 0);
        QCOMPARE(
            meldungen.texte(),
            QStringList(2, QStringLiteral("Möchten Sie wirklich alle Status-Einträge löschen?")));
    }

    // init() has removed the log file, so this reaches the case without one.
    void logdateiAnsehenOhneDatei() {
        StatusListBox liste;
        tarvik::test::MeldungsAttrappe meldungen;
        liste.LogdateiansehenClick();
        QCOMPARE(meldungen.texte(), QStringList{QStringLiteral("Keine Logdatei vorhanden!")});
    }

    // "alteZeilen" is the number of lines already in the file, with -1 for no file at all.
    // "erwartetAnzahl" is the number of lines after saving.
    void logZusammenfuehren_data() {
        QTest::addColumn<bool>("detail");
        QTest::addColumn<int>("fenster");
        QTest::addColumn<int>("dateiZeilen");
        QTest::addColumn<int>("alteZeilen");
        QTest::addColumn<QStringList>("erwartetEnde"); // texts of the last lines of the file
        QTest::addColumn<int>("erwartetAnzahl");
        // Nothing is kept in the window, so the file gets its two old lines plus the closing
        // message, 3 in all.
        QTest::newRow("Fenster 0")
            << true << 0 << 500 << 2 << QStringList{"alt 0", "Log-Datei gespeichert"} << 3;
        // Two old lines and two messages make 4; "neu 19" does not reach the file.
        QTest::newRow("Fenster 1")
            << true << 1 << 500 << 2
            << QStringList{"alt 0", "Aktuelle Log-Einträge wurden hinzugefügt",
                           "Log-Datei gespeichert"}
            << 4;
        // The closing message is written even though detail messages are switched off.
        QTest::newRow("Details aus")
            << false << 300 << 500 << 2 << QStringList{"alt 0", "Log-Datei gespeichert"} << 3;
        // 20 new lines and two messages make 22. There is no line about reading an old file.
        QTest::newRow("ohne alte Datei")
            << true << 300 << 500 << -1
            << QStringList{"neu 19", "Aktuelle Log-Einträge wurden hinzugefügt",
                           "Log-Datei gespeichert"}
            << 22;
        // 500 old lines, 20 new ones and four messages come to 524. The cap of 500 drops the 24
        // oldest.
        QTest::newRow("500 alte und 20 neue")
            << true << 300 << 500 << 500
            << QStringList{"neu 19", "Bestehende Log-Datei wurde eingelesen",
                           "Aktuelle Log-Einträge wurden hinzugefügt",
                           "Log-Dateigrösse wird angepasst", "Log-Datei gespeichert"}
            << 500;
    }

    void logZusammenfuehren() {
        QFETCH(bool, detail);
        QFETCH(int, fenster);
        QFETCH(int, dateiZeilen);
        QFETCH(int, alteZeilen);
        QFETCH(QStringList, erwartetEnde);
        QFETCH(int, erwartetAnzahl);
        if (alteZeilen >= 0) {
            QByteArray alt;
            // Counts down, so the last old line is "alt 0" whatever their number. Marker and time
            // stamp are needed for texte() to recognise the lines.
            for (int i = alteZeilen - 1; i >= 0; --i)
                alt += "<<- 01.01.2020 10:00:00   alt " + QByteArray::number(i) + "\r\n";
            dateiSchreiben(alt);
        }
        auto& e = ProgrammEinstellungen();
        e.LogDetailmeldungen = detail;
        e.LogStatusmeldungen = false;
        e.LogfensterZeilen = fenster;
        e.LogdateiZeilen = dateiZeilen;
        StatusListBox liste;
        for (int i = 0; i < 20; ++i)
            liste.DetailStatus(QStringLiteral("neu %1").arg(i));
        liste.LogdateiSpeichern();
        const QStringList zeilen = logZeilen();
        QCOMPARE(zeilen.size(), erwartetAnzahl);
        QCOMPARE(texte(zeilen.mid(zeilen.size() - erwartetEnde.size())), erwartetEnde);
        // Checked on the raw bytes, because logZeilen() accepts a file with or without the final
        // line end.
        QVERIFY(dateiInhalt().endsWith("\r\n"));
    }

    void logdateiZeilenNullLiestUndSchreibtNicht() {
        dateiSchreiben("bleibt\r\n");
        ProgrammEinstellungen().LogdateiZeilen = 0;
        StatusListBox liste;
        liste.DetailStatus(QStringLiteral("x"));
        liste.LogdateiSpeichern();
        QCOMPARE(dateiInhalt(), QByteArray("bleibt\r\n"));
        QCOMPARE(liste.count(), 1); // no "eingelesen" line either
    }

    void kodierungDerDatei() {
        StatusListBox liste;
        liste.DetailStatus(QStringLiteral("Grüße"));
        liste.LogdateiSpeichern();
        // 0xFC and 0xDF are "ü" and "ß" in code page 1252. The literal is split because the
        // following "e" is a hex digit and would be read as part of the escape.
        QVERIFY(dateiInhalt().contains("Gr\xfc\xdf"
                                       "e"));
        // A character outside code page 1252 turns the whole file into UTF-8 with a mark.
        liste.DetailStatus(QStringLiteral("Łódź"));
        liste.LogdateiSpeichern();
        const QByteArray b = dateiInhalt();
        // EF BB BF is the UTF-8 byte order mark.
        QVERIFY(b.startsWith("\xef\xbb\xbf"));
        // This line was saved earlier in code page 1252. It must have been converted along with
        // the rest, or the file would mix two encodings.
        QVERIFY(b.contains(QStringLiteral("Grüße").toUtf8()));
        QVERIFY(b.contains(QStringLiteral("Łódź").toUtf8()));
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestStatus)
#include "tst_status.moc"
