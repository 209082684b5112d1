// Server deletions in the main window against pyftpdlib: the planned deletions as rows of the
// local grid that the marks apply to, a refused deletion against one of a file already gone,
// and the safety brake's question.
#include "support/testumgebung.h"

#include "app/tarvikanwendung.h"
#include "support/ftptestserver.h"
#include "tst_senden_lauf.h"

#include <QLabel>
#include <QTableView>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// A window whose project deletes on the server, after a first run that sent the files.
void Vorbereiten(Lauf& l, const FtpTestServer& server, const QStringList& dateien) {
    l.projekt.loeschen = true;
    for (const QString& d : dateien)
        DateiSchreiben(l.datei(d), d.toUtf8());
    l.starten(server.port());
    l.fenster->NeueSenden(l.fenster->BitBtn_Senden);
}

// The rows of planned deletions: mark and server path.
QStringList Loeschzeilen(const Lauf& l) {
    QStringList z;
    LokaleDateienModell* m = l.modell();
    for (int i = 0; i < m->rowCount(); ++i)
        if (m->IstLoeschung(i))
            z << m->Text(i, LokaleDateienModell::SpalteNeu) +
                     m->Text(i, LokaleDateienModell::SpalteVerzeichnis);
    return z;
}

} // namespace

class TestLoeschFenster : public QObject {
    Q_OBJECT
private slots:
    void vorschauImGitter() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        Vorbereiten(l, server, {QStringLiteral("a.htm"), QStringLiteral("sub/b.htm")});
        QVERIFY(QFileInfo::exists(server.pfad(QStringLiteral("sub/b.htm"))));
        QVERIFY(Loeschzeilen(l).isEmpty());

        QVERIFY(QFile::remove(l.datei(QStringLiteral("sub/b.htm"))));
        l.fenster->Zuordnen(nullptr);
        QCOMPARE(Loeschzeilen(l), (QStringList{QStringLiteral(" \u2212 /sub/b.htm"),
                                               QStringLiteral(" \u2212 /sub")}));
        // The deletions count in none of the file counters; the summary names the files.
        QCOMPARE(l.fenster->AnzahlDateien, 1);
        QCOMPARE(l.fenster->AnzahlMarkiert, 0);
        QCOMPARE(
            l.fenster->Label4->text(),
            QStringLiteral("0 Dateien zum Senden markiert, 1 Datei auf dem Server zu löschen"));
        // A file to send as well: both figures side by side.
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("neu.htm")), "neu"));
        l.fenster->Zuordnen(nullptr);
        QCOMPARE(l.fenster->Label4->text(),
                 QStringLiteral("1 Datei zum Senden markiert (3 Bytes), 1 Datei auf dem Server zu "
                                "löschen"));
        QVERIFY(QFile::remove(l.datei(QStringLiteral("neu.htm"))));
        l.fenster->Zuordnen(nullptr);
        QCOMPARE(
            l.fenster->Label4->text(),
            QStringLiteral("0 Dateien zum Senden markiert, 1 Datei auf dem Server zu löschen"));

        // Unmarked, they stay on the server: with nothing else to do, nothing connects.
        l.fenster->BitBtn_DemarkierenClick();
        QCOMPARE(Loeschzeilen(l),
                 (QStringList{QStringLiteral("   /sub/b.htm"), QStringLiteral("   /sub")}));
        l.fenster->ServerTrennen(nullptr, QStringLiteral("TEST"));
        l.senden();
        QVERIFY(!l.fenster->IstVerbunden());
        QVERIFY(QFileInfo::exists(server.pfad(QStringLiteral("sub/b.htm"))));

        // The file marked again by a double click goes; its folder stays, being unmarked.
        const int zeile = l.zeile(QStringLiteral("b.htm"));
        QVERIFY(l.modell()->IstLoeschung(zeile));
        l.fenster->StringGridLokal->setCurrentIndex(l.modell()->index(zeile, 0));
        QCOMPARE(l.fenster->Label4->text(), QStringLiteral("0 Dateien zum Senden markiert"));
        l.fenster->StringGridLokalDblClick();
        QCOMPARE(
            l.fenster->Label4->text(),
            QStringLiteral("0 Dateien zum Senden markiert, 1 Datei auf dem Server zu löschen"));
        l.senden();
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("sub/b.htm"))));
        QVERIFY(QFileInfo::exists(server.pfad(QStringLiteral("sub"))));
        QVERIFY(l.texte().contains(QStringLiteral("Auf dem Server gelöscht: /sub/b.htm")));
        QVERIFY(l.texte().contains(
            QStringLiteral("1 Dateien und 0 Verzeichnisse auf dem Server gelöscht")));
        QCOMPARE(Loeschzeilen(l), QStringList{QStringLiteral("   /sub")});

        // "Alle markieren" marks the folder again, and the next run removes it.
        l.fenster->BitBtn_MarkierenClick();
        QCOMPARE(Loeschzeilen(l), QStringList{QStringLiteral(" \u2212 /sub")});
        l.senden();
        QVERIFY(!QFileInfo::exists(server.pfad(QStringLiteral("sub"))));
        QVERIFY(Loeschzeilen(l).isEmpty());
        QVERIFY(!l.fenster->LaufFehler);
    }

    // pyftpdlib refuses to delete files named "gesperrt*" with 550, the code it also gives
    // for a file that is not there.
    void abgelehntOderSchonWeg_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("aufServerEntfernt");
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<bool>("fehler");
        QTest::newRow("abgelehnt")
            << QStringLiteral("gesperrt.htm") << false
            << QStringLiteral("Fehler beim Löschen von: /gesperrt.htm") << true;
        QTest::newRow("schon weg")
            << QStringLiteral("weg.htm") << true
            << QStringLiteral("Auf dem Server nicht mehr vorhanden: /weg.htm") << false;
    }
    void abgelehntOderSchonWeg() {
        QFETCH(QString, name);
        QFETCH(bool, aufServerEntfernt);
        QFETCH(QString, zeile);
        QFETCH(bool, fehler);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        Vorbereiten(l, server, {QStringLiteral("bleibt.htm"), name});
        QVERIFY(QFile::remove(l.datei(name)));
        if (aufServerEntfernt)
            QVERIFY(QFile::remove(server.pfad(name)));
        l.fenster->Zuordnen(nullptr);
        l.senden();
        QVERIFY2(l.texte().contains(zeile), qPrintable(l.texte().join(u'\n')));
        QCOMPARE(l.fenster->LaufFehler, fehler);
        // A refused file keeps its record and is tried again; one that is gone is forgotten.
        QCOMPARE(Loeschzeilen(l).size(), fehler ? 1 : 0);
    }

    void bremseFragtMitNeinAlsVorgabe_data() {
        QTest::addColumn<bool>("ja");
        QTest::newRow("Nein") << false;
        QTest::newRow("Ja") << true;
    }
    void bremseFragtMitNeinAlsVorgabe() {
        QFETCH(bool, ja);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        Vorbereiten(l, server, {QStringLiteral("a.htm"), QStringLiteral("b.htm")});
        QVERIFY(QFile::remove(l.datei(QStringLiteral("a.htm"))));
        QVERIFY(QFile::remove(l.datei(QStringLiteral("b.htm"))));
        l.fenster->Zuordnen(nullptr);
        MeldungsAttrappe meldungen;
        if (ja)
            meldungen.antworte(Antwort::Ja);
        l.senden();
        QCOMPARE(meldungen.anfragen.size(), 1);
        QVERIFY(meldungen.anfragen.at(0).neinVorgabe);
        QVERIFY(meldungen.anfragen.at(0).text.contains(
            QStringLiteral("Sicherheitsbremse: Lokales Verzeichnis ist leer")));
        QCOMPARE(l.texte().filter(QStringLiteral("Sicherheitsbremse: ")).size(), 1);
        QCOMPARE(QFileInfo::exists(server.pfad(QStringLiteral("a.htm"))), !ja);
        QCOMPARE(QFileInfo::exists(server.pfad(QStringLiteral("b.htm"))), !ja);
        QVERIFY(!l.fenster->LaufFehler); // the user decided
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestLoeschFenster)
#include "tst_loeschfenster.moc"
