// The folder chooser selects the preset folder (hidden ones too) and hands back the chosen one.
#include "support/testumgebung.h"

#include "dialogs/tf_directory.h"

#include <QDir>
#include <QPushButton>
#include <QTreeView>

using tarvik::TF_Directory;

// The tests work on real folders below the test root. PfadSetzen reports whether the preset folder
// could be selected, and Pfad returns the selection with a slash at the end.
class TestDirectory : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other tests. mkpath creates the parent folders too, and
    // the leading dot makes one folder hidden on Unix.
    void initTestCase() {
        QDir wurzel(tarvik::test::TestWurzel());
        QVERIFY(wurzel.mkpath(QStringLiteral("quelle/.versteckt/tief")));
        QVERIFY(wurzel.mkpath(QStringLiteral("quelle/html")));
    }

    void vorgabeWirdGewaehlt_data() {
        QTest::addColumn<QString>("relativ");
        QTest::newRow("ordner") << "quelle/html";
        QTest::newRow("mit schraegstrich") << "quelle/html/";
        QTest::newRow("versteckt") << "quelle/.versteckt/tief";
    }
    void vorgabeWirdGewaehlt() {
        QFETCH(QString, relativ);
        const QString wurzel = tarvik::test::TestWurzel();
        TF_Directory dlg;
        QVERIFY(dlg.PfadSetzen(wurzel + QLatin1Char('/') + relativ));
        // cleanPath removes a trailing slash, then exactly one is added, so "quelle/html" and
        // "quelle/html/" expect the same result.
        QString erwartet = QDir::cleanPath(wurzel + QLatin1Char('/') + relativ) + QLatin1Char('/');
        QCOMPARE(dlg.Pfad(), erwartet);
    }

    void unbekannterPfadWirdAbgelehnt_data() {
        QTest::addColumn<QString>("pfad");
        QTest::newRow("leer") << "";
        QTest::newRow("fehlt") << tarvik::test::TestWurzel() + "/gibtsnicht/";
        // Refused although the test root holds such a folder: a relative path is not looked up
        // there.
        QTest::newRow("relativ") << "quelle/html";
        QTest::newRow("windows") << "C:\\Programme\\RaRiz\\HTML\\";
    }
    void unbekannterPfadWirdAbgelehnt() {
        QFETCH(QString, pfad);
        TF_Directory dlg;
        QVERIFY(!dlg.PfadSetzen(pfad));
        // The message is available without a dialog and quotes the path exactly as it was passed
        // in, even an empty one.
        QCOMPARE(TF_Directory::PfadFehler(pfad),
                 QStringLiteral("Fehler beim Festlegen des Pfades: \"%1\"").arg(pfad));
    }

    // The user moves in the tree with the keyboard and confirms with OK.
    void auswahlMitTastaturUndOk() {
        const QString wurzel = QDir::cleanPath(tarvik::test::TestWurzel());
        TF_Directory dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Lokales Quell-Verzeichnis"));
        QVERIFY(dlg.PfadSetzen(wurzel + "/quelle/html"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Focus may arrive some time after the window appears, so this polls instead of checking
        // once; the key press below is meant for the focused tree.
        QTRY_VERIFY(dlg.ShellTreeView->hasFocus());
        // Left goes up to the parent folder of a folder without open children.
        QTest::keyClick(dlg.ShellTreeView, Qt::Key_Left);
        QCOMPARE(dlg.Pfad(), wurzel + "/quelle/");
        QTest::mouseClick(dlg.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The selection stays readable after the dialog has closed, which is how a caller gets the
        // folder.
        QCOMPARE(dlg.Pfad(), wurzel + "/quelle/");
    }

    void abbrechenEndetOhneErgebnis() {
        TF_Directory dlg;
        QCOMPARE(dlg.BitBtnAbbrechen->text(), QStringLiteral("Abbrechen"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.BitBtnAbbrechen, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
};

TARVIK_TEST_MAIN(TestDirectory)
#include "tst_directory.moc"
