// Loading settings and projects into the shared records; the three project readers' defaults.
#include "support/testumgebung.h"

#include "config/einstellungen.h"
#include "config/inidatei.h"
#include "config/inischluessel.h"
#include "config/kennwort.h"
#include "config/projekte.h"
#include "config/textdatei.h"
#include "config/verzeichnisse.h"

#include <QDir>
#include <QFile>

using namespace tarvik;

namespace {

// A failing QVERIFY returns only from this helper: the test is marked as failed, but its caller
// goes on with whatever ini file is there.
void iniSchreiben(const QString& text) {
    QVERIFY(TextDateiSchreiben(IniDateiPfad(), text));
}

// The slash at the end is part of the expected value, since the folder defaults compared with it
// end in one.
QString home() {
    return QDir::homePath() + u'/';
}

// Reads the project "P" with one of the three readers; the fields as texts.
QVariantMap lesen(const QString& leser) {
    // The keys are the names used in the column "feld" of the test data. A name that is missing
    // here would give an empty text, so a new field has to be entered in both maps below.
    QVariantMap werte;
    // This reader returns a record of its own and leaves the port as text, which is why an invalid
    // "abc" can still be seen in its result.
    if (leser == u"Editor") {
        const TProjektEditorWerte w = ProjektEditorLesen(QStringLiteral("P"));
        werte = {{"ServerVerzeichnis", w.ServerVerzeichnis},
                 {"LokalesVerzeichnis", w.LokalesVerzeichnis},
                 {"Passiv", w.Passiv},
                 {"Dateimaske", w.Dateimaske},
                 {"Attribut", w.AttributSetzen},
                 {"Port", w.Port}};
        return werte;
    }
    // The other two readers fill the shared record, so it is reset first; otherwise a field they
    // leave alone would show the value of an earlier read.
    ProjektDaten() = {};
    // A marker for fields that are not touched: ProjektLesenDatei replaces it by "*.*" when the
    // key is missing, ProjektDatenLesen leaves it as it is.
    ProjektDaten().Dateimaske = QStringLiteral("unveraendert");
    // One reader takes the number in "Projekte", the other the section name. Both reach the same
    // section because the test writes "1=P".
    if (leser == u"ProjektLesen")
        ProjektLesenDatei(1);
    else
        ProjektDatenLesen(QStringLiteral("P"));
    const TProjektDaten& p = ProjektDaten();
    return {{"ServerVerzeichnis", p.ServerVerzeichnis},
            {"LokalesVerzeichnis", p.LokalesVerzeichnis},
            {"Passiv", p.Passiv},
            {"Dateimaske", p.Dateimaske},
            {"Attribut", p.AttributSetzen},
            {"Port", QString::number(p.Port)}};
}

} // namespace

// Settings and current project live in shared records that the readers change in place, so what a
// test finds there depends on the calls before it. The tests therefore start from cleared records,
// and several of them plant a value first to see whether a reader replaces or keeps it.
class TestProjekte : public QObject {
    Q_OBJECT

private slots:
    // Sets up the folder variables from which the ini path is built, so it must run before any
    // test reads or writes a file.
    void initTestCase() {
        VerzeichnisseEinrichten();
        QVERIFY(UserVerzeichnisVorhanden);
    }

    // Runs before every test function and again before each data row. Both files and both records
    // go back to their starting state, so no row can pass on what an earlier one left behind.
    void init() {
        QFile::remove(IniDateiPfad());
        QFile::remove(AscDateiPfad());
        ProgrammEinstellungen() = {};
        ProjektDaten() = {};
    }

    // The user folder is private (it holds the passwords), also when it existed readable.
    void userVerzeichnisPrivat() {
        VerzeichnisseEinrichten();
        const auto privat = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // Qt reports the rights of the current user (0x0700) besides those of owner (0x7000),
        // group (0x0070) and others (0x0007). The mask 0x7077 leaves out the first, which would
        // only repeat the owner's bits and spoil the comparison.
        QCOMPARE(QFile::permissions(UserVerzeichnis) & 0x7077, privat);
        // Opens the folder to 0755, the state in which it may be found when something else created
        // it.
        QVERIFY(QFile::setPermissions(UserVerzeichnis, privat | QFile::ReadGroup | QFile::ExeGroup |
                                                           QFile::ReadOther | QFile::ExeOther));
        // The folder exists by now, so this call shows that the rights are also tightened on a
        // folder that is already there and not only when it is created.
        VerzeichnisseEinrichten();
        QVERIFY(UserVerzeichnisVorhanden);
        QCOMPARE(QFile::permissions(UserVerzeichnis) & 0x7077, privat);
    }

    // Folder variables end in a slash, so a file name can be appended directly, as in
    // UserVerzeichnis + "tarvik.ini". The current directory comes without one and gets it added
    // for the comparison.
    void verzeichnisse() {
        QCOMPARE(UserVerzeichnis, qEnvironmentVariable("XDG_CONFIG_HOME") + "/Tarvik/");
        QVERIFY(QDir(UserVerzeichnis).exists());
        QCOMPARE(IniDateiPfad(), UserVerzeichnis + "tarvik.ini");
        QVERIFY(DokumenteVerzeichnis.endsWith(u'/') && QDir(DokumenteVerzeichnis).exists());
        QCOMPARE(QDir::currentPath() + u'/', ProgrammVerzeichnis);
        QCOMPARE(StandardLokalesVerzeichnis(), home());
        QCOMPARE(BeispielLokalesVerzeichnis(), home()); // a folder that exists
    }

    // A plain file takes the place of the configuration folder, so "Tarvik/" can't be created
    // below it. The setup must report this through UserVerzeichnisVorhanden and still fill in the
    // path.
    void userVerzeichnisNichtAnlegbar() {
        const QByteArray vorher = qgetenv("XDG_CONFIG_HOME");
        const QString datei = test::TestWurzel() + "/keinOrdner";
        QFile f(datei);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(datei));
        VerzeichnisseEinrichten();
        // The results are copied and checked only after the environment is restored. A QVERIFY
        // that fails returns at once, and placed here it would leave the wrong folder to all the
        // tests that follow.
        const bool vorhanden = UserVerzeichnisVorhanden;
        const QString pfad = UserVerzeichnis;
        qputenv("XDG_CONFIG_HOME", vorher);
        VerzeichnisseEinrichten();
        QVERIFY(!vorhanden);
        QCOMPARE(pfad, datei + "/Tarvik/");
        QVERIFY(UserVerzeichnisVorhanden);
    }

    // Sets the defaults of the three readers side by side, because they differ on purpose of the
    // test data: ten lines, each run through all three readers, give 30 rows.
    void leserStandardwerte_data() {
        QTest::addColumn<QString>("sektion");
        QTest::addColumn<QString>("leser");
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("erwartet");
        const QString leer;
        // A key that is present but empty is not a missing key: the server folder stays empty in
        // all three readers, where a missing one gives "/", "" or "/wetter". The invalid port
        // becomes 21 in the two readers that yield a number.
        const QString leererWert = QStringLiteral("Server-Verzeichnis=\r\nPort=abc\r\n");
        const QString passiv = QStringLiteral("Passive Übertragung=1\r\nPort=2121\r\n");
        // The last three texts are the expected values in the order of the readers. They have the
        // same type, so the compiler doesn't notice when two of them are swapped.
        struct Zeile {
            const char* name;
            QString sektion;
            const char* feld;
            QString projektLesen, projektDatenLesen, editor;
        };
        const QList<Zeile> zeilen = {
            {"leere Sektion", leer, "ServerVerzeichnis", "/", "", "/wetter"},
            {"leere Sektion", leer, "LokalesVerzeichnis", home(), home(), home()},
            {"leere Sektion", leer, "Passiv", "true", "false", "false"},
            {"leere Sektion", leer, "Dateimaske", "*.*", "unveraendert", "*.*"},
            {"leere Sektion", leer, "Attribut", "true", "true", "true"},
            {"leere Sektion", leer, "Port", "21", "21", "21"},
            {"leerer Wert", leererWert, "ServerVerzeichnis", "", "", ""},
            {"ungueltige Zahl", leererWert, "Port", "21", "21", "abc"},
            {"gesetzt", passiv, "Passiv", "true", "true", "true"},
            {"gesetzt", passiv, "Port", "2121", "2121", "2121"},
        };
        for (const Zeile& z : zeilen) {
            // Label, field and reader together make the row name unique, for example "leere
            // Sektion Port Editor".
            const QString name = QString::fromLatin1(z.name) + ' ' + z.feld + ' ';
            QTest::newRow(qPrintable(name + "ProjektLesen"))
                << z.sektion << "ProjektLesen" << z.feld << z.projektLesen;
            QTest::newRow(qPrintable(name + "ProjektDatenLesen"))
                << z.sektion << "ProjektDatenLesen" << z.feld << z.projektDatenLesen;
            QTest::newRow(qPrintable(name + "Editor"))
                << z.sektion << "Editor" << z.feld << z.editor;
        }
    }
    void leserStandardwerte() {
        QFETCH(QString, sektion);
        QFETCH(QString, leser);
        QFETCH(QString, feld);
        QFETCH(QString, erwartet);
        // The section text goes directly behind "[P]", so an empty text leaves a section that
        // exists but has no keys.
        iniSchreiben("[Projekte]\r\n1=P\r\n\r\n[P]\r\n" + sektion);
        QCOMPARE(lesen(leser).value(feld).toString(), erwartet);
    }

    void projektLesenLeereSektion() {
        iniSchreiben("[Projekte]\r\n1=P\r\n\r\n[P]\r\n");
        // An old password must not survive the load of a project that has none, or it would be
        // used for the wrong server.
        ProjektDaten().Kennwort = "alt";
        QCOMPARE(ProjektLesenDatei(1), 1);
        const TProjektDaten& p = ProjektDaten();
        QCOMPARE(p.Name, QStringLiteral("P"));
        QVERIFY(p.Server.isEmpty() && p.Benutzer.isEmpty() && p.Kennwort.isEmpty());
        QVERIFY(p.Unterverzeichnisse && p.SoundAbspielen && !p.AutoProjekt && !p.LanVerbindung);
        QVERIFY(p.NichtSenden.isEmpty() && !p.NichtSendenNurAuto);
    }

    // An unknown number returns 0 and clears only the name. The other fields keep the values of
    // the project read before, here those of number 3.
    void projektLesenUnbekannteNummer() {
        iniSchreiben("[Projekte]\r\n1=A\r\n2=B\r\n3=C\r\n[C]\r\nServer=c.example\r\nPort=2121\r\n");
        QCOMPARE(ProjektLesenDatei(3), 3);
        // Set by hand after the read, so finding it later proves that the failed read left the
        // field alone and didn't load project 3 again.
        ProjektDaten().InternetVerbindung = "Modem";
        QCOMPARE(ProjektLesenDatei(4), 0);
        const TProjektDaten& p = ProjektDaten();
        QVERIFY(p.Name.isEmpty());
        QCOMPARE(p.Server, QStringLiteral("c.example"));
        QCOMPARE(p.Port, 2121);
        QCOMPARE(p.InternetVerbindung, QStringLiteral("Modem"));
    }

    // ProjektDatenLesen fills only part of the record. File and record hold different values for
    // the mask, the exclusions and the attribute, so each of these fields shows that the record's
    // value stays.
    void projektDatenLesenLaesstFelder() {
        iniSchreiben(
            "[P]\r\nServer=s\r\nDateimaske=*.htm\r\nNichtSenden=x\r\nNichtSendenCheck=1\r\n"
            "Attribut=0\r\n");
        TProjektDaten& p = ProjektDaten();
        p.Name = "Alt";
        p.Dateimaske = "*.txt";
        p.NichtSenden = "y";
        p.AttributSetzen = true;
        ProjektDatenLesen("");
        QVERIFY(p.Server.isEmpty());
        // The lower-case name finds section "[P]": section names are compared without regard to
        // case.
        ProjektDatenLesen("p");
        QCOMPARE(p.Server, QStringLiteral("s"));
        QCOMPARE(p.Name, QStringLiteral("Alt"));
        QCOMPARE(p.Dateimaske, QStringLiteral("*.txt"));
        QCOMPARE(p.NichtSenden, QStringLiteral("y"));
        // The file has NichtSendenCheck=1 and Attribut=0, the opposite of both values expected
        // here.
        QVERIFY(!p.NichtSendenNurAuto && p.AttributSetzen);
    }

    // Reads the two exclusion fields and nothing else; the server name planted in the record
    // stays. An empty project name changes nothing, while a project without the keys clears both
    // fields.
    void projektAusschlussLesen() {
        iniSchreiben("[P]\r\nServer=s\r\nNichtSenden=thumb;_vti\r\nNichtSendenCheck=1\r\n"
                     "[Q]\r\nServer=q\r\n");
        TProjektDaten& p = ProjektDaten();
        p.Server = "bleibt";
        p.NichtSenden = "alt";
        ProjektAusschlussLesen("");
        QCOMPARE(p.NichtSenden, QStringLiteral("alt"));
        ProjektAusschlussLesen("P");
        QCOMPARE(p.NichtSenden, QStringLiteral("thumb;_vti"));
        QVERIFY(p.NichtSendenNurAuto);
        QCOMPARE(p.Server, QStringLiteral("bleibt"));
        // A project without the keys has no exclusions.
        ProjektAusschlussLesen("Q");
        QVERIFY(p.NichtSenden.isEmpty() && !p.NichtSendenNurAuto);
    }

    // "nummer" is the result of EinstellungenLesen, which lowers a number above the project count:
    // 7 with three projects becomes 3, and the name follows as "C". There is no lower limit, so -2
    // stays and has no name.
    void aktuellesProjekt_data() {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<int>("nummer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ohneGrenze"); // AktuellesProjektLesen applies no limit
        QTest::newRow("7 bei 3") << "Aktuelles Projekt=7" << 3 << "C" << 7;
        QTest::newRow("2") << "Aktuelles Projekt=2" << 2 << "B" << 2;
        QTest::newRow("0") << "Aktuelles Projekt=0" << 0 << "" << 0;
        QTest::newRow("fehlt") << "" << 0 << "" << 0;
        QTest::newRow("negativ") << "Aktuelles Projekt=-2" << -2 << "" << -2;
        QTest::newRow("keine Zahl") << "Aktuelles Projekt=zwei" << 0 << "" << 0;
    }
    void aktuellesProjekt() {
        QFETCH(QString, zeile);
        QFETCH(int, nummer);
        QFETCH(QString, name);
        QFETCH(int, ohneGrenze);
        iniSchreiben("[Projekte]\r\n1=A\r\n2=B\r\n3=C\r\n\r\n[Einstellungen]\r\n" + zeile + "\r\n");
        // Planted to show that mode 0 clears the connection of the current project.
        ProjektDaten().InternetVerbindung = "Modem";
        const TEinstellungenGelesen gelesen = EinstellungenLesen(0);
        const TProgrammEinstellungen& e = ProgrammEinstellungen();
        QCOMPARE(gelesen.ProjektAnzahl, 3);
        QCOMPARE(gelesen.ProjektNamen, QStringList({"A", "B", "C"}));
        QCOMPARE(e.AktuellesProjekt, nummer);
        QCOMPARE(e.AktuellerProjektName, name);
        QVERIFY(ProjektDaten().InternetVerbindung.isEmpty());
        // Reads the number alone and writes it into the same shared record, so the reference e
        // shows the new value, 7 in the first row.
        AktuellesProjektLesen();
        QCOMPARE(e.AktuellesProjekt, ohneGrenze);
    }

    // Counting and listing treat a gap differently: the count takes both entries, the list ends at
    // the missing number 2 and holds only "A". Code that uses the count as an index into the names
    // would run past the end.
    void projekteMitLuecke() {
        iniSchreiben("[Projekte]\r\n1=A\r\n3=C\r\n");
        QCOMPARE(ProjekteZaehlen(), 2);
        // The old entry shows that the list is replaced and not appended to.
        QStringList liste{"alt"};
        ProjektListeLesen(liste);
        QCOMPARE(liste, QStringList{"A"});
        const TEinstellungenGelesen gelesen = EinstellungenLesen(0);
        QCOMPARE(gelesen.ProjektAnzahl, 2);
        QCOMPARE(gelesen.ProjektNamen, QStringList{"A"});
        QFile::remove(IniDateiPfad());
        ProjektListeLesen(liste);
        QVERIFY(liste.isEmpty());
    }

    void einstellungenStandardwerte() {
        iniSchreiben("[Einstellungen]\r\n");
        TProgrammEinstellungen& vorher = ProgrammEinstellungen();
        // These three values differ from the defaults, so the checks below pass only if missing
        // keys really overwrite what the record held.
        vorher.AbbruchZeit = 1;
        vorher.VerbindungTrennen = 0;
        vorher.KopieInTemp = false;
        EinstellungenLesen(0);
        const TProgrammEinstellungen& e = ProgrammEinstellungen();
        const TProgrammEinstellungen standard;
        QCOMPARE(e.AbbruchZeit, 6);
        QCOMPARE(e.VerbindungTrennen, 1);
        QCOMPARE(e.KopieInTemp, true);
        QCOMPARE(e.ZwangsAusstieg, standard.ZwangsAusstieg);
        QCOMPARE(e.LogfensterZeilen, 300);
        QCOMPARE(e.LogdateiZeilen, 500);
        QCOMPARE(e.ProgressBarColor, 4);
        QVERIFY(!e.AutomatischBeenden && !e.MinimiertStarten && !e.HintergrundbildAnzeigen);
        QVERIFY(e.LogStatusmeldungen && e.LogDetailmeldungen && e.AsciiEndungen.isEmpty());
    }

    void einstellungenGelesen() {
        const QString bild = UserVerzeichnis + "bild.jpg";
        // Opening for writing creates an empty file, and the temporary object closes it at once.
        // The picture only has to exist here; its content isn't looked at.
        QFile(bild).open(QIODevice::WriteOnly);
        iniSchreiben(
            "[Einstellungen]\r\nAbbruch-Zeit=0\r\nKopie in Temp=0\r\nVerbindung trennen=2\r\n"
            "Automatisch beenden=1\r\nMinimiert starten=1\r\nConnectPause=1500\r\n"
            "ZwangsAusstieg=120\r\nLogfenster Zeilen=-1\r\nLogdatei Zeilen=0\r\n"
            "Log Statusmeldungen=0\r\nLog Detailmeldungen=0\r\nProgressBar Color=255\r\n"
            "Hintergrundbild=" +
            bild + "\r\nHintergrundbild anzeigen=1\r\n");
        const TEinstellungenGelesen gelesen = EinstellungenLesen(1);
        const TProgrammEinstellungen& e = ProgrammEinstellungen();
        QCOMPARE(e.AbbruchZeit, 0);
        QCOMPARE(e.VerbindungTrennen, 2);
        QVERIFY(e.AutomatischBeenden && e.MinimiertStarten && !e.KopieInTemp);
        QCOMPARE(e.ConnectPause, 1500);
        QCOMPARE(e.ZwangsAusstieg, 120);
        // Zero and -1 are taken as stored and not replaced by the defaults of 300 and 500 lines.
        QCOMPARE(e.LogfensterZeilen, -1);
        QCOMPARE(e.LogdateiZeilen, 0);
        QVERIFY(!e.LogStatusmeldungen && !e.LogDetailmeldungen);
        QCOMPARE(e.ProgressBarColor, 255);
        QCOMPARE(e.Hintergrundbild, bild);
        QVERIFY(gelesen.HintergrundbildLaden);
        QFile::remove(bild);
        // With the picture gone there is nothing to load, but the user's setting stays on, as the
        // next check shows.
        QVERIFY(!EinstellungenLesen(1).HintergrundbildLaden);
        QVERIFY(ProgrammEinstellungen().HintergrundbildAnzeigen);
    }

    // Mode 1 reads the settings again while a project is in use. The file names project 1, yet
    // number 2, its name and its connection stay, and the result has no project list although the
    // file holds two projects.
    void modusEinsLaesstProjektStehen() {
        iniSchreiben("[Projekte]\r\n1=A\r\n2=B\r\n[Einstellungen]\r\nAktuelles Projekt=1\r\n");
        TProgrammEinstellungen& e = ProgrammEinstellungen();
        e.AktuellesProjekt = 2;
        e.AktuellerProjektName = "B";
        ProjektDaten().InternetVerbindung = "Modem";
        const TEinstellungenGelesen gelesen = EinstellungenLesen(1);
        QCOMPARE(e.AktuellesProjekt, 2);
        QCOMPARE(e.AktuellerProjektName, QStringLiteral("B"));
        QCOMPARE(ProjektDaten().InternetVerbindung, QStringLiteral("Modem"));
        QCOMPARE(gelesen.ProjektAnzahl, 0);
        QVERIFY(gelesen.ProjektNamen.isEmpty());
    }

    void asciiEndungen() {
        EinstellungenLesen(1);
        QVERIFY(ProgrammEinstellungen().AsciiEndungen.isEmpty());
        QFile f(AscDateiPfad());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("HTML\r\nhtml\r\n TXT \r\n\r\nPHP\r\n");
        // Closing writes the buffered bytes to disk; before that the reader could find an empty
        // file.
        f.close();
        EinstellungenLesen(1);
        // Lines are taken as they are: duplicates, surrounding blanks and the empty line in the
        // middle all stay. Only the line ends go, and the last one adds no further entry.
        QCOMPARE(ProgrammEinstellungen().AsciiEndungen,
                 QStringList({"HTML", "html", " TXT ", "", "PHP"}));
        QVERIFY(AsciiEndungenSchreiben({"HTML", "TXT"}));
        QFile g(AscDateiPfad());
        QVERIFY(g.open(QIODevice::ReadOnly));
        // Every line ends in CR LF, the last one included.
        QCOMPARE(g.readAll(), QByteArray("HTML\r\nTXT\r\n"));
        QCOMPARE(AsciiEndungenLesen(), QStringList({"HTML", "TXT"}));
    }

    // "TLS": 1 and 2 as stored; missing, empty, other numbers and text read as 0 by every
    // reader; a new project in the editor starts with explicit TLS.
    void tlsSchluessel_data() {
        QTest::addColumn<QString>("zeilen");
        QTest::addColumn<int>("tls");
        QTest::addColumn<QString>("fingerabdruck");
        QTest::newRow("fehlt") << QString() << 0 << QString();
        QTest::newRow("explizit") << "TLS=1\r\nZertifikat-SHA256=AB CD\r\n"
                                  << 1 << QStringLiteral("AB CD");
        QTest::newRow("implizit") << "TLS=2\r\n" << 2 << QString();
        QTest::newRow("drei") << "TLS=3\r\n" << 0 << QString();
        QTest::newRow("minus") << "TLS=-1\r\n" << 0 << QString();
        QTest::newRow("text") << "TLS=ja\r\n" << 0 << QString();
        QTest::newRow("leer") << "TLS=\r\nZertifikat-SHA256=\r\n" << 0 << QString();
    }
    // The same section goes through all three readers, which must agree on the value.
    void tlsSchluessel() {
        QFETCH(QString, zeilen);
        QFETCH(int, tls);
        QFETCH(QString, fingerabdruck);
        iniSchreiben("[Projekte]\r\n1=P\r\n[P]\r\nServer=s\r\n" + zeilen);
        QCOMPARE(ProjektLesenDatei(1), 1);
        QCOMPARE(ProjektDaten().TLS, tls);
        QCOMPARE(ProjektDaten().ZertifikatSHA256, fingerabdruck);
        // Without this reset the second reader could leave both fields untouched and still pass on
        // the values of the first.
        ProjektDaten() = {};
        ProjektDatenLesen(QStringLiteral("P"));
        QCOMPARE(ProjektDaten().TLS, tls);
        QCOMPARE(ProjektDaten().ZertifikatSHA256, fingerabdruck);
        const TProjektEditorWerte w = ProjektEditorLesen(QStringLiteral("P"));
        QCOMPARE(w.TLS, tls);
        QCOMPARE(w.ZertifikatSHA256, fingerabdruck);
        // An empty name stands for a new project, whose default of 1 differs from the 0 that a
        // stored project without the key gets.
        QCOMPARE(ProjektEditorLesen(QString()).TLS, 1);
    }

    // Protocol, port default and connection count as all three readers see them.
    void sftpUndVerbindungen_data() {
        // The default port follows the protocol, 21 for 0 and 22 for 1, and a stored port wins
        // over it. An unknown protocol such as 7 counts as 0 and so gets port 21. Connection
        // counts outside the range, here 0 and 9, give the default of 4, while 8 is still
        // accepted.
        QTest::addColumn<QString>("zeilen");
        QTest::addColumn<int>("protokoll");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("verbindungen");
        QTest::newRow("fehlt") << QString() << 0 << 21 << 4;
        QTest::newRow("sftp") << "Protokoll=1\r\nVerbindungen=2\r\n" << 1 << 22 << 2;
        QTest::newRow("sftp eigener Port") << "Protokoll=1\r\nPort=2222\r\n" << 1 << 2222 << 4;
        QTest::newRow("unbekannt") << "Protokoll=7\r\nVerbindungen=9\r\n" << 0 << 21 << 4;
        QTest::newRow("acht") << "Verbindungen=8\r\n" << 0 << 21 << 8;
        QTest::newRow("null") << "Verbindungen=0\r\n" << 0 << 21 << 4;
    }
    void sftpUndVerbindungen() {
        QFETCH(QString, zeilen);
        QFETCH(int, protokoll);
        QFETCH(int, port);
        QFETCH(int, verbindungen);
        iniSchreiben("[Projekte]\r\n1=P\r\n[P]\r\nServer=s\r\n" + zeilen);
        QCOMPARE(ProjektLesenDatei(1), 1);
        QCOMPARE(ProjektDaten().Protokoll, protokoll);
        QCOMPARE(ProjektDaten().Port, port);
        QCOMPARE(ProjektDaten().Verbindungen, verbindungen);
        ProjektDaten() = {};
        ProjektDatenLesen(QStringLiteral("P"));
        QCOMPARE(ProjektDaten().Protokoll, protokoll);
        QCOMPARE(ProjektDaten().Port, port);
        const TProjektEditorWerte w = ProjektEditorLesen(QStringLiteral("P"));
        QCOMPARE(w.Protokoll, protokoll);
        QCOMPARE(w.Port, QString::number(port));
        QCOMPARE(w.Verbindungen, verbindungen);
    }

    // Kept times and the speed limit as all three readers see them, and written back as read.
    void zeitUndBandbreite_data() {
        // A missing "ZeitBehalten" means yes. A limit that is negative or not a number reads as 0,
        // the same as a missing one.
        QTest::addColumn<QString>("zeilen");
        QTest::addColumn<bool>("zeit");
        QTest::addColumn<int>("bandbreite");
        QTest::newRow("fehlen") << QString() << true << 0;
        QTest::newRow("gesetzt") << "ZeitBehalten=0\r\nBandbreite=250\r\n" << false << 250;
        QTest::newRow("negativ") << "Bandbreite=-5\r\n" << true << 0;
        QTest::newRow("keine Zahl") << "ZeitBehalten=1\r\nBandbreite=viel\r\n" << true << 0;
    }
    void zeitUndBandbreite() {
        QFETCH(QString, zeilen);
        QFETCH(bool, zeit);
        QFETCH(int, bandbreite);
        iniSchreiben("[Projekte]\r\n1=P\r\n[P]\r\nServer=s\r\n" + zeilen);
        QCOMPARE(ProjektLesenDatei(1), 1);
        QCOMPARE(ProjektDaten().ZeitBehalten, zeit);
        QCOMPARE(ProjektDaten().Bandbreite, bandbreite);
        ProjektDaten() = {};
        ProjektDatenLesen(QStringLiteral("P"));
        QCOMPARE(ProjektDaten().ZeitBehalten, zeit);
        QCOMPARE(ProjektDaten().Bandbreite, bandbreite);
        const TProjektEditorWerte w = ProjektEditorLesen(QStringLiteral("P"));
        QCOMPARE(w.ZeitBehalten, zeit);
        QCOMPARE(w.Bandbreite, bandbreite);
        QVERIFY(ProjektSpeichern(QStringLiteral("P"), w, 21));
        const IniDatei ini(IniDateiPfad());
        // What is written is the value as read and not the text that stood there: after
        // "Bandbreite=-5" the file holds 0.
        QCOMPARE(ini.readString("P", ini::ZeitBehalten, {}), zeit ? QStringLiteral("1") : "0");
        QCOMPARE(ini.readString("P", ini::Bandbreite, {}), QString::number(bandbreite));
    }

    // Takes one project through the whole cycle: save from the editor's record, look at the raw
    // file, then load it with two readers. Most fields get values other than their defaults, so a
    // key that is lost on the way shows up.
    void speichernUndLesen() {
        TProjektEditorWerte w;
        w.Server = "ftp.example.org";
        w.Benutzer = "jörg";
        // The text has 35 characters, among them an umlaut and a euro sign, so a cut at 18 or a
        // loss in the character encoding would be seen when it is read back.
        w.Kennwort = "Geheimes Kennwort über 18 Zeichen €";
        w.LokalesVerzeichnis = home() + "seite/";
        w.ServerVerzeichnis = "/www";
        w.Passiv = true;
        w.InternetVerbindung = "Modem";
        w.AutoProjekt = true;
        w.Dateimaske = "*.htm;*.css";
        w.Unterverzeichnisse = false;
        w.NichtSenden = "tmp;alt";
        w.NichtSendenCheck = true;
        w.AttributSetzen = false;
        w.TLS = 2;
        // Gives 32 pairs of digits with colons between them: 32 times 3 is 96 characters, less the
        // last colon 95. This is the usual form of a SHA-256 value of 32 bytes.
        w.ZertifikatSHA256 = QStringLiteral("ab:").repeated(32).chopped(1);
        w.ZertifikatHost = QStringLiteral("ftp.example.org:2121");
        w.AllesAufEinmal = true;
        // The port goes in as a number of its own. The record's text field isn't set here, and
        // still 2121 is read back below.
        QVERIFY(ProjektSpeichern("Seite", w, 2121));
        QVERIFY(ProjektListeSchreiben({"Seite", "", "Zweite"}));
        QVERIFY(AktuellesProjektSchreiben(1));
        // Compares the complete list in the order of the file. A key that is added, dropped or
        // moved when saving has to be changed here as well.
        QCOMPARE(IniDatei(IniDateiPfad()).readSection("Seite"),
                 QStringList({"Server",
                              "Benutzer",
                              "Kennwort",
                              "Lokales Verzeichnis",
                              "Server-Verzeichnis",
                              "Passive Übertragung",
                              "Connect via LAN",
                              "Internet-Verbindung",
                              "Sound abspielen",
                              "Autoprojekt",
                              "Dateimaske",
                              "Unterverzeichnisse",
                              "NichtSenden",
                              "NichtSendenCheck",
                              "Attribut",
                              "Port",
                              "TLS",
                              "Zertifikat-SHA256",
                              "Zertifikat-Host",
                              "SicherHochladen",
                              "AllesAufEinmal",
                              "Protokoll",
                              "Schluesseldatei",
                              "Hostschluessel-SHA256",
                              "Verbindungen",
                              "Loeschen",
                              "NieLoeschen",
                              "ZeitBehalten",
                              "Bandbreite",
                              "Sicherungsordner"}));
        const IniDatei ini(IniDateiPfad());
        QCOMPARE(ini.readString("Seite", "SicherHochladen", {}), QStringLiteral("1"));
        // The empty second name is not written, but the third keeps its position as number, so the
        // keys are 1 and 3.
        QCOMPARE(ini.readSection("Projekte"), QStringList({"1", "3"}));
        // The password must not stand in the file as typed; the readers below turn the stored form
        // back into the original.
        QVERIFY(!ini.readString("Seite", "Kennwort", {}).contains("Geheim"));
        QCOMPARE(ini.readString("Seite", "Unterverzeichnisse", {}), QStringLiteral("0"));

        QCOMPARE(ProjektLesenDatei(1), 1);
        const TProjektDaten& p = ProjektDaten();
        QCOMPARE(p.Server, w.Server);
        QCOMPARE(p.Benutzer, w.Benutzer);
        QCOMPARE(p.Kennwort, w.Kennwort);
        QCOMPARE(p.LokalesVerzeichnis, w.LokalesVerzeichnis);
        QCOMPARE(p.ServerVerzeichnis, w.ServerVerzeichnis);
        QVERIFY(p.Passiv && !p.LanVerbindung && p.SoundAbspielen && p.AutoProjekt);
        QVERIFY(p.SicherHochladen && p.AllesAufEinmal);
        QCOMPARE(p.InternetVerbindung, w.InternetVerbindung);
        QCOMPARE(p.Dateimaske, w.Dateimaske);
        // The editor's NichtSendenCheck arrives in the shared record under the name
        // NichtSendenNurAuto.
        QVERIFY(!p.Unterverzeichnisse && p.NichtSendenNurAuto && !p.AttributSetzen);
        QCOMPARE(p.NichtSenden, w.NichtSenden);
        QCOMPARE(p.Port, 2121);
        QCOMPARE(p.TLS, 2);
        QCOMPARE(p.ZertifikatSHA256, w.ZertifikatSHA256);
        QCOMPARE(p.ZertifikatHost, w.ZertifikatHost);
        const TProjektEditorWerte zurueck = ProjektEditorLesen("Seite");
        QCOMPARE(zurueck.TLS, 2);
        QCOMPARE(zurueck.ZertifikatSHA256, w.ZertifikatSHA256);
        QCOMPARE(zurueck.ZertifikatHost, w.ZertifikatHost);
        QCOMPARE(zurueck.Kennwort, w.Kennwort);
        QCOMPARE(zurueck.Port, QStringLiteral("2121"));
        QVERIFY(zurueck.AllesAufEinmal);

        // Saving again replaces the keys in place; an empty list erases "Projekte".
        w.Server = "neu.example.org";
        // The lower-case name must reach the existing section "Seite". A second section would show
        // in the list that follows, which also checks that the order stays.
        QVERIFY(ProjektSpeichern("seite", w, 21));
        QCOMPARE(ini.readSections(), QStringList({"Seite", "Projekte", "Einstellungen"}));
        // The object ini was made before this save and must still return the new server name, so
        // it can't be working from an old copy of the file.
        QCOMPARE(ini.readString("Seite", "Server", {}), w.Server);
        QVERIFY(ProjektListeSchreiben({}));
        QVERIFY(!ini.sectionExists("Projekte"));
    }
};

TARVIK_TEST_MAIN(TestProjekte)
#include "tst_projekte.moc"
