// "Mit Server abgleichen" in the main window against pyftpdlib: each kind of row after the
// server changed behind Tarvik's back, the one question about files changed there, the column
// "Server", the record brought in step, and the run that follows.
#include "support/testumgebung.h"

#include "app/serverabgleich.h"
#include "app/serverloeschung.h"
#include "app/tarvikanwendung.h"
#include "config/einstellungen.h"
#include "support/ftptestserver.h"
#include "tst_senden_lauf.h"

#include <QFileInfo>
#include <QLabel>
#include <QTableView>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The record of one server path of the project (groesse -1 when there is none).
ServerStand Aufzeichnung(const QString& serverpfad) {
    for (const ServerDatei& d :
         UploadStatus::Standard().ServerDateienLesen(ProjektKonto(ProjektDaten())))
        if (d.serverpfad == serverpfad)
            return d.stand;
    return {};
}

qint64 Mzeit(const QString& pfad) {
    return QFileInfo(pfad).lastModified().toSecsSinceEpoch();
}

QString Grund(const Lauf& l, const QString& name) {
    return l.modell()->Text(l.zeile(name), LokaleDateienModell::SpalteServer);
}

void Klicken(Lauf& l) {
    l.fenster->ListBox->modell()->leeren();
    QTest::mouseClick(l.fenster->BitBtn_Abgleich, Qt::LeftButton);
}

} // namespace

class TestAbgleichFenster : public QObject {
    Q_OBJECT
private slots:
    void zeilenArten_data() {
        QTest::addColumn<bool>("mlsd");
        QTest::addColumn<bool>("senden"); // the answer to the question
        QTest::newRow("MLSD, geänderte senden") << true << true;
        QTest::newRow("MLSD, geänderte lassen") << true << false;
        QTest::newRow("LIST, geänderte senden") << false << true;
    }
    void zeilenArten() {
        QFETCH(bool, mlsd);
        QFETCH(bool, senden);
        FtpTestServer::Optionen o;
        o.mlst = mlsd;
        FtpTestServer server(o);
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        l.projekt.verbindungen = 3;
        for (const QString& n :
             {QStringLiteral("a.htm"), QStringLiteral("b.htm"), QStringLiteral("c.htm"),
              QStringLiteral("d.htm"), QStringLiteral("sub/e.htm")})
            QVERIFY(DateiSchreiben(l.datei(n), n.right(5).left(1).repeated(4).toUtf8()));
        l.starten(server.port());
        l.senden();
        QCOMPARE(l.markiert(), QStringList());
        QVERIFY(l.fenster->BitBtn_Abgleich->isEnabled());
        QCOMPARE(l.fenster->BitBtn_Abgleich->text(), QStringLiteral("Mit Server abgleichen"));

        // As sent: nothing to do, no question, and the record gets the server's values.
        {
            MeldungsAttrappe meldungen;
            Klicken(l);
            QCOMPARE(meldungen.anfragen.size(), 0);
        }
        QCOMPARE(l.markiert(), QStringList());
        QCOMPARE(Grund(l, QStringLiteral("d.htm")), QStringLiteral("wie gesendet"));
        QCOMPARE(Grund(l, QStringLiteral("e.htm")), QStringLiteral("wie gesendet"));
        QCOMPARE(Aufzeichnung(QStringLiteral("/d.htm")).groesse, 4);
        if (mlsd)
            QCOMPARE(Aufzeichnung(QStringLiteral("/d.htm")).mzeit,
                     Mzeit(server.pfad(QStringLiteral("d.htm"))));

        // Behind Tarvik's back: one file deleted, one grown, one edited with its size kept
        // (a time Tarvik did not record), one that was never Tarvik's.
        const QString c = server.pfad(QStringLiteral("c.htm"));
        QVERIFY(QFile::remove(server.pfad(QStringLiteral("a.htm"))));
        QVERIFY(DateiSchreiben(server.pfad(QStringLiteral("b.htm")), "bbbbbb"));
        QVERIFY(DateiSchreiben(c, "CCCC"));
        {
            QFile f(c);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-7200),
                                  QFileDevice::FileModificationTime));
        }
        QVERIFY(DateiSchreiben(server.pfad(QStringLiteral("fremd.htm")), "fremd"));
        // LIST too gave the record a time: the minute it shows.
        QVERIFY(Aufzeichnung(QStringLiteral("/c.htm")).mzeit >= 0);

        MeldungsAttrappe meldungen(senden ? Antwort::Ja : Antwort::Nein);
        Klicken(l);
        // One question, naming the edited file only, "Nein" as its default.
        QCOMPARE(meldungen.anfragen.size(), 1);
        const Anfrage frage = meldungen.anfragen.first();
        QCOMPARE(frage.art, MeldungsArt::Frage);
        QVERIFY(frage.neinVorgabe);
        QVERIFY2(frage.text.contains(QStringLiteral("\n/c.htm\n")), qPrintable(frage.text));
        QVERIFY(!frage.text.contains(QStringLiteral("/b.htm")));
        QVERIFY(!frage.text.contains(QStringLiteral("/d.htm")));

        QCOMPARE(Grund(l, QStringLiteral("a.htm")), QStringLiteral("fehlt auf dem Server"));
        QCOMPARE(Grund(l, QStringLiteral("b.htm")), QStringLiteral("andere Größe auf dem Server"));
        QCOMPARE(Grund(l, QStringLiteral("c.htm")), QStringLiteral("auf dem Server geändert"));
        QCOMPARE(Grund(l, QStringLiteral("d.htm")), QStringLiteral("wie gesendet"));
        QCOMPARE(
            l.modell()
                ->headerData(LokaleDateienModell::SpalteServer, Qt::Horizontal, Qt::DisplayRole)
                .toString(),
            QStringLiteral("Server"));
        QStringList erwartet{QStringLiteral("a.htm"), QStringLiteral("b.htm")};
        if (senden)
            erwartet.insert(2, QStringLiteral("c.htm"));
        QCOMPARE(l.markiert(), erwartet);
        QVERIFY(l.texte().contains(QStringLiteral("Nur auf dem Server: /fremd.htm")));
        QVERIFY2(
            l.panel(0) ==
                QStringLiteral("Abgleich: %1 Dateien zum Senden markiert").arg(erwartet.size()),
            qPrintable(l.panel(0)));
        // The record holds what the server shows: the deleted file is forgotten, the edited
        // one to be sent has its new values; an edit the user keeps stays unrecorded as ours.
        QCOMPARE(Aufzeichnung(QStringLiteral("/a.htm")).groesse, -1);
        QCOMPARE(Aufzeichnung(QStringLiteral("/b.htm")).groesse, 6);
        const qint64 vorher = Aufzeichnung(QStringLiteral("/c.htm")).mzeit;
        if (mlsd && senden)
            QCOMPARE(vorher, Mzeit(c));
        else if (mlsd)
            QVERIFY(vorher != Mzeit(c));

        // The run sends what is marked; the foreign file and a kept edit stay as they are.
        l.senden();
        QCOMPARE(DateiLesen(server.pfad(QStringLiteral("a.htm"))), QByteArray("aaaa"));
        QCOMPARE(DateiLesen(server.pfad(QStringLiteral("b.htm"))), QByteArray("bbbb"));
        QCOMPARE(DateiLesen(c), senden ? QByteArray("cccc") : QByteArray("CCCC"));
        QCOMPARE(DateiLesen(server.pfad(QStringLiteral("fremd.htm"))), QByteArray("fremd"));

        // Afterwards server and record agree: nothing to do, nothing asked; a kept edit is
        // asked about again.
        MeldungsAttrappe danach;
        Klicken(l);
        QCOMPARE(danach.anfragen.size(), senden ? 0 : 1);
        QCOMPARE(l.markiert(), QStringList());
        for (const QString& n :
             {QStringLiteral("a.htm"), QStringLiteral("b.htm"), QStringLiteral("d.htm")})
            QCOMPARE(Grund(l, n), QStringLiteral("wie gesendet"));
        QCOMPARE(Grund(l, QStringLiteral("c.htm")),
                 senden ? QStringLiteral("wie gesendet")
                        : QStringLiteral("auf dem Server geändert"));
        // A new read of the selection empties the column.
        l.fenster->Zuordnen(nullptr);
        QCOMPARE(Grund(l, QStringLiteral("d.htm")), QString());
    }

    // The button stands under the local list, beside "Server-Verzeichnis lesen", and is locked
    // with the other main buttons while a run is under way.
    void knopf() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        l.starten(server.port());
        TF_Uploader& f = *l.fenster;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.BitBtn_Abgleich->y(), f.BitBtn_ServerLesen->y());
        QVERIFY(f.BitBtn_Abgleich->x() + f.BitBtn_Abgleich->width() <=
                f.StringGridLokal->x() + f.StringGridLokal->width());
        QVERIFY(f.Label4->x() + f.Label4->width() < f.BitBtn_Abgleich->x());
        f.BtnCtrl(false);
        QVERIFY(!f.BitBtn_Abgleich->isEnabled());
        f.BtnCtrl(true);
        QVERIFY(f.BitBtn_Abgleich->isEnabled());
    }

    // A server folder that is not there: every file is marked, nothing fails.
    void ordnerFehlt() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        l.projekt.serverVerzeichnis = QStringLiteral("/neu");
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.htm")), "a"));
        l.starten(server.port());
        UploadStatus::Standard().AlleAlsGesendetMarkieren(l.modell()->AllePfade());
        l.fenster->Zuordnen(nullptr);
        QCOMPARE(l.markiert(), QStringList());
        QVERIFY(l.fenster->ServerAbgleichen(l.fenster->BitBtn_Abgleich));
        QCOMPARE(l.markiert(), QStringList{QStringLiteral("a.htm")});
        QCOMPARE(Grund(l, QStringLiteral("a.htm")), QStringLiteral("fehlt auf dem Server"));
        QVERIFY(l.texte().contains(QStringLiteral("Server-Verzeichnis /neu ist nicht vorhanden")));
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestAbgleichFenster)
#include "tst_abgleichfenster.moc"
