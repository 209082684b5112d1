// The local selection in the main window: labels, toggling, mark all, unmark all, the
// right-button selection and deleting a local file.
#include "support/testumgebung.h"

#include "app/lokaledateienmodell.h"
#include "app/statusleiste.h"
#include "app/tarvikanwendung.h"
#include "app/tf_uploader.h"
#include "config/einstellungen.h"
#include "platform/uploadstatus.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>

using tarvik::TF_Uploader;
using tarvik::UploadStatus;

namespace {

// Just the size matters to the labels, so the content is a run of "x"; size 0 gives an empty file.
void anlegen(const QString& pfad, qsizetype groesse) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(groesse, 'x'));
}

// Collects the mark column in row order; after init() that is gross.bin, klein.txt, unter/ä b.txt.
QStringList marken(const TF_Uploader& f) {
    QStringList m;
    for (int i = 0; i < f.LokalModell()->rowCount(); ++i)
        m << f.LokalModell()->Text(i, 0);
    return m;
}

} // namespace

// The tests drive the form through its handlers and check three places together: the grid's model,
// the labels and the store behind UploadStatus::Standard(). Project data and store are reached
// from everywhere, so init() sets the project again before every test.
class TestLokalFenster : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_wurzel;

private slots:
    // The labels group digits by locale. With the German one 1239 reads "1.239", as the tests
    // expect.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // Runs before every test and builds the folder anew, because tests change and delete files in
    // it. The sizes add up to 1234 + 5 + 0 = 1239 bytes.
    void init() {
        m_wurzel = m_dir.path() + "/w/";
        QDir(m_wurzel).removeRecursively();
        anlegen(m_wurzel + "gross.bin", 1234);
        anlegen(m_wurzel + "klein.txt", 5);
        anlegen(m_wurzel + "unter/ä b.txt", 0);
        auto& p = tarvik::ProjektDaten();
        p.LokalesVerzeichnis = m_wurzel;
        p.Dateimaske = QStringLiteral("*.*");
        p.Unterverzeichnisse = true;
    }

    void lesenSchaltenUndMarkieren() {
        TF_Uploader f;
        f.CBProjekte->addItem(QStringLiteral("Test"));
        // Zuordnen() needs a chosen project; without one it stops early, as
        // ohneProjektBleibtAllesStehen() shows.
        f.CBProjekte->setCurrentIndex(0);
        f.Zuordnen(nullptr);
        QCOMPARE(f.StringGridLokal->model(), f.LokalModell());
        QCOMPARE(f.LokalModell()->rowCount(), 3);
        QCOMPARE(f.Label2->text(), QStringLiteral("3 Dateien (1.239 Byte)"));
        QCOMPARE(f.Label4->text(), QStringLiteral("3 Dateien zum Senden markiert (1.239 Bytes)"));
        QCOMPARE(f.Label8->text(), m_wurzel);
        // The grid shows the plain number, while the labels above use the grouping dot.
        QCOMPARE(f.LokalModell()->Text(0, 3), QStringLiteral("1234"));
        QCOMPARE(f.LokalModell()->Text(2, 1), QStringLiteral("ä b.txt"));

        // Toggling a row twice restores the grid and the store.
        f.StringGridLokal->setCurrentIndex(f.LokalModell()->index(0, 0));
        // The handler acts on the current row, so the index has to be set first. Without
        // gross.bin, 1239 - 1234 = 5 bytes stay marked, and the set archive bit in the store
        // stands for "to be sent".
        f.StringGridLokalDblClick();
        QCOMPARE(marken(f), (QStringList{"   ", " + ", " + "}));
        QCOMPARE(f.Label4->text(), QStringLiteral("2 Dateien zum Senden markiert (5 Bytes)"));
        QVERIFY(!UploadStatus::Standard().ArchivBitGesetzt(m_wurzel + "gross.bin"));
        f.StringGridLokalDblClick();
        QCOMPARE(marken(f), (QStringList{" + ", " + ", " + "}));
        QVERIFY(UploadStatus::Standard().ArchivBitGesetzt(m_wurzel + "gross.bin"));
        QCOMPARE(f.AnzahlMarkiert, 3);
        QCOMPARE(f.BytesMarkiert, 1239);

        // Unmark all clears every flag without a re-read; a re-read agrees.
        f.BitBtn_DemarkierenClick();
        QCOMPARE(marken(f), QStringList(3, "   "));
        // With nothing marked the label leaves out the bytes in brackets.
        QCOMPARE(f.Label4->text(), QStringLiteral("0 Dateien zum Senden markiert"));
        for (const char* n : {"gross.bin", "klein.txt", "unter/ä b.txt"})
            QVERIFY(!UploadStatus::Standard().ArchivBitGesetzt(m_wurzel + QString::fromUtf8(n)));
        f.Zuordnen(nullptr);
        QCOMPARE(marken(f), QStringList(3, "   "));

        // A changed file is new again; mark all then shows every row marked.
        anlegen(m_wurzel + "klein.txt", 7);
        // klein.txt grew from 5 to 7 bytes and is the single marked row, so the label must switch
        // to the singular "Datei".
        f.Zuordnen(nullptr);
        QCOMPARE(marken(f), (QStringList{"   ", " + ", "   "}));
        QCOMPARE(f.Label4->text(), QStringLiteral("1 Datei zum Senden markiert (7 Bytes)"));
        f.BitBtn_MarkierenClick();
        QCOMPARE(marken(f), QStringList(3, " + "));
        QCOMPARE(f.AnzahlMarkiert, 3);
    }

    void ohneProjektBleibtAllesStehen() {
        TF_Uploader f;
        // Empties the box whatever the form put into it. The text "vorher" then reveals whether
        // Zuordnen() touched the label.
        f.CBProjekte->clear();
        f.Label2->setText(QStringLiteral("vorher"));
        f.Zuordnen(nullptr);
        QCOMPARE(f.Label2->text(), QStringLiteral("vorher"));
        QCOMPARE(f.StatusBar->PanelText(0), QStringLiteral("Kein Projekt ausgewählt"));
    }

    void rechteMaustasteUndLoeschen() {
        TF_Uploader f;
        f.CBProjekte->addItem(QStringLiteral("Test"));
        f.Zuordnen(nullptr);
        // Gives the grid a fixed size so that row 1 has a visible rectangle to aim at.
        f.StringGridLokal->resize(400, 300);
        const QRect zelle = f.StringGridLokal->visualRect(f.LokalModell()->index(1, 2));
        QVERIFY(zelle.isValid());
        // An item view takes mouse events through its viewport, so position and receiver belong to
        // that. sendEvent() delivers at once, and the current row can be checked right after it.
        QMouseEvent druck(QEvent::MouseButtonPress, QPointF(zelle.center()),
                          f.StringGridLokal->viewport()->mapToGlobal(QPointF(zelle.center())),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.StringGridLokal->viewport(), &druck);
        QCOMPARE(f.StringGridLokal->currentIndex().row(), 1);

        // Deleting must leave the working directory of the process as it was; this is compared
        // after the deletion.
        const QString vorher = QDir::currentPath();
        tarvik::test::MeldungsAttrappe meldungen;
        meldungen.antworte(tarvik::Antwort::Nein);
        f.Lokallschen1Click();
        QVERIFY(QFile::exists(m_wurzel + "klein.txt"));
        meldungen.antworte(tarvik::Antwort::Ja);
        f.Lokallschen1Click();
        QCOMPARE(meldungen.texte(), QStringList(2, QStringLiteral("klein.txt wirklich löschen?")));
        QVERIFY(!QFile::exists(m_wurzel + "klein.txt"));
        QCOMPARE(f.StatusBar->PanelText(0), QStringLiteral("Datei wurde erfolgreich gelöscht"));
        QCOMPARE(f.LokalModell()->rowCount(), 2);
        QCOMPARE(QDir::currentPath(), vorher);

        // A file that vanished meanwhile: the single failure message.
        f.StringGridLokal->setCurrentIndex(f.LokalModell()->index(0, 0));
        // The file is removed behind the model's back, so its row still exists and the question is
        // asked, but the deletion itself fails.
        QVERIFY(QFile::remove(m_wurzel + "gross.bin"));
        meldungen.antworte(tarvik::Antwort::Ja);
        f.Lokallschen1Click();
        QCOMPARE(f.StatusBar->PanelText(0), QStringLiteral("Datei konnte nicht gelöscht werden"));
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestLokalFenster)
#include "tst_lokalfenster.moc"
