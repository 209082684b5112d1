// Publishing with care, against real servers: files whose bytes were sent already are not sent
// again after their time stamps changed, files marked by hand are sent whatever their bytes.
#include "support/testumgebung.h"

#include "app/lokaledateienmodell.h"
#include "app/statuslistbox.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "config/verzeichnisse.h"
#include "platform/serverreste.h"
#include "platform/uploadstatus.h"
#include "support/ftpfakeserver.h"
#include "support/ftptestserver.h"
#include "tst_senden_lauf.h"

#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Writes the file anew the way a checkout does: a new file with the same bytes renamed over the
// old one, so inode and times change.
bool NeuSchreiben(const QString& pfad, const QByteArray& inhalt) {
    const QString neu = pfad + QStringLiteral(".neu");
    return DateiSchreiben(neu, inhalt) &&
           ::rename(QFile::encodeName(neu).constData(), QFile::encodeName(pfad).constData()) == 0;
}

const QList<QPair<QString, QByteArray>> Baum{
    {QStringLiteral("index.htm"), "<p>Start</p>\n"},
    {QStringLiteral("bilder/logo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x01", 12)},
    {QStringLiteral("seiten/a.htm"), "<p>A</p>\n"},
    {QStringLiteral("leer.txt"), ""},
};

} // namespace

class TestVeroeffentlichen : public QObject {
    Q_OBJECT
private slots:
    void unveraenderterInhaltGehtNichtErneut_data() {
        QTest::addColumn<bool>("vergleich");
        QTest::newRow("Inhaltsvergleich an") << true;
        QTest::newRow("Inhaltsvergleich aus") << false;
    }
    void unveraenderterInhaltGehtNichtErneut() {
        QFETCH(bool, vergleich);
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        for (const auto& [name, inhalt] : Baum)
            QVERIFY(DateiSchreiben(l.datei(name), inhalt));
        l.starten(server.port(), {{QStringLiteral("Inhaltsvergleich"), Wahr(vergleich)}});
        QCOMPARE(l.fenster->AnzahlMarkiert, 4);
        l.senden();
        QCOMPARE(l.gesendet(),
                 (QStringList{"bilder/logo.png", "index.htm", "leer.txt", "seiten/a.htm"}));

        // A checkout writes every file anew with the same bytes.
        for (const auto& [name, inhalt] : Baum)
            QVERIFY(NeuSchreiben(l.datei(name), inhalt));
        l.fenster->Zuordnen(nullptr);
        if (!vergleich) {
            QCOMPARE(l.markiert().size(), 4);
            return;
        }
        QCOMPARE(l.markiert(), QStringList());
        QCOMPARE(l.fenster->AnzahlMarkiert, 0);
        // The rows were refreshed: the files count as sent without hashing them again.
        for (const auto& [name, inhalt] : Baum)
            QVERIFY2(!UploadStatus::Standard().ArchivBitGesetzt(l.datei(name)), qPrintable(name));

        // One byte changed, the size the same: exactly that file goes out.
        QVERIFY(NeuSchreiben(l.datei("seiten/a.htm"), "<p>B</p>\n"));
        l.fenster->Zuordnen(nullptr);
        QCOMPARE(l.markiert(), QStringList{"seiten/a.htm"});
        l.senden();
        QCOMPARE(l.gesendet(), QStringList{"seiten/a.htm"});
        QCOMPARE(DateiLesen(server.pfad("seiten/a.htm")), QByteArray("<p>B</p>\n"));

        // Back to the bytes sent before is a change as well: the server holds the new ones.
        QVERIFY(NeuSchreiben(l.datei("seiten/a.htm"), "<p>A</p>\n"));
        l.fenster->Zuordnen(nullptr);
        QCOMPARE(l.markiert(), QStringList{"seiten/a.htm"});
    }

    // A temporary file that an earlier run left on the server (a killed process) is deleted
    // when the window connects there again, and the status list says so.
    void resteFruehererLaeufeWerdenGeloescht() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        const QString rest = QStringLiteral("/.tarvik-00000000000000ab.part");
        QVERIFY(DateiSchreiben(server.pfad(rest.mid(1)), "<?php halb"));
        Lauf l;
        QVERIFY(DateiSchreiben(l.datei("index.htm"), "<p>neu</p>"));
        QVERIFY(ServerReste::Merken(
            ServerReste::Konto(server.host(), server.port(), l.projekt.benutzer), rest));
        l.starten(server.port()); // its first connect finds the record
        l.senden();
        QCOMPARE(l.gesendet(), QStringList{"index.htm"});
        QVERIFY(!QFileInfo::exists(server.pfad(rest.mid(1))));
        QVERIFY2(l.texte().contains(QStringLiteral("Übrig gebliebene temporäre Datei ") + rest +
                                    QStringLiteral(" vom Server gelöscht")),
                 qPrintable(l.texte().join(u'\n')));
    }

    void vonHandMarkiertGehtImmer() {
        FtpTestServer server;
        QVERIFY2(server.laeuft(), qPrintable(server.fehler()));
        Lauf l;
        for (const auto& [name, inhalt] : Baum)
            QVERIFY(DateiSchreiben(l.datei(name), inhalt));
        l.starten(server.port());
        l.senden();
        QCOMPARE(l.gesendet().size(), 4);
        QVERIFY(QFile::remove(server.pfad("index.htm")));

        // A double click marks the file; its bytes are those sent, still it goes out.
        l.fenster->Zuordnen(nullptr);
        l.fenster->StringGridLokal->setCurrentIndex(l.modell()->index(l.zeile("index.htm"), 0));
        l.fenster->StringGridLokalDblClick();
        l.fenster->Zuordnen(nullptr);
        QCOMPARE(l.markiert(), QStringList{"index.htm"});
        l.senden();
        QCOMPARE(l.gesendet(), QStringList{"index.htm"});
        QCOMPARE(DateiLesen(server.pfad("index.htm")), QByteArray("<p>Start</p>\n"));

        // "Alle markieren" after a checkout: every file goes out.
        for (const auto& [name, inhalt] : Baum)
            QVERIFY(NeuSchreiben(l.datei(name), inhalt));
        l.fenster->BitBtn_MarkierenClick();
        QCOMPARE(l.markiert().size(), 4);
        l.senden();
        QCOMPARE(l.gesendet().size(), 4);
    }

    // A server reporting a wrong size after the transfer: the upload fails, the temporary file
    // is deleted, the file stays marked and the run stops.
    void falscheGroesseLaesstDateiMarkiert() {
        FtpFakeServer fake;
        fake.anmeldung(" EPSV\r\n SIZE\r\n")
            .antworte("CWD", "250 ok")
            .antworte("PWD", "257 \"/\"")
            .keineXPruefsummen() // asked of the engine: the folder stays known, no second PWD
            .passiv()
            .antworte("LIST", "150 Liste folgt.")
            .daten({})
            .sende("226 Fertig.\r\n")
            .passiv()
            .antworte("STOR", "150 Los.")
            .datenLesen()
            .sende("226 Fertig.\r\n")
            .antworte("SIZE", "213 3")
            .antworte("DELE", "250 Geloescht.");
        Lauf l;
        l.projekt.sicher = true;
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("a.dat")), "hallo"));
        QVERIFY(DateiSchreiben(l.datei(QStringLiteral("b.dat")), "b"));
        l.starten(fake.port());
        l.senden();
        const QStringList t = l.texte();
        QVERIFY2(t.contains(QStringLiteral("Prüfung nach dem Senden: Größe (SIZE) (bei "
                                           "Binärübertragung)")),
                 qPrintable(t.join('\n')));
        QVERIFY(t.contains(QStringLiteral("Größe auf dem Server stimmt nicht: a.dat hat 3 statt "
                                          "5 Bytes")));
        QVERIFY(t.contains("Fehler beim Senden von: " + l.datei("a.dat")));
        QCOMPARE(l.gesendet(), QStringList());
        QCOMPARE(l.markiert(), (QStringList{"a.dat", "b.dat"}));
        QVERIFY(UploadStatus::Standard().ArchivBitGesetzt(l.datei("a.dat")));
        const QStringList b = fake.befehle();
        const qsizetype stor = b.indexOf(QRegularExpression("^STOR .*"));
        QVERIFY(stor > 0);
        QVERIFY(b[stor].startsWith("STOR .tarvik-"));
        QCOMPARE(b.constLast(), "DELE " + b[stor].mid(5));
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestVeroeffentlichen)
#include "tst_veroeffentlichen.moc"
