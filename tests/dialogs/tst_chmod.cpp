// The rights dialog: mode text to boxes and digits, the group handlers, storing and cancelling.
#include "support/testumgebung.h"

#include "dialogs/tf_chmod.h"
#include "dialogs/tf_chmod_rechte.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using tarvik::TF_ChMod;

namespace {
// The nine boxes as a mode text without type letter: "rw-r--r--".
QString Kaestchen(const TF_ChMod& d) {
    // The order must follow the mode text: owner, group, others, each as read, write, execute. The
    // loop takes box i and letter i of "rwxrwxrwx" together, so swapping two boxes here would make
    // the text lie about the dialog.
    const QCheckBox* const boxen[] = {d.cbBLesen, d.cbBSchreiben, d.cbBAusfuehren,
                                      d.cbGLesen, d.cbGSchreiben, d.cbGAusfuehren,
                                      d.cbALesen, d.cbASchreiben, d.cbAAusfuehren};
    QString text;
    for (int i = 0; i < 9; ++i)
        text += boxen[i]->isChecked() ? QLatin1Char("rwxrwxrwx"[i]) : QLatin1Char('-');
    return text;
}

// Sends a real mouse click, not setChecked(), because the digits follow mouse clicks: a box
// toggled by keyboard leaves them alone until the next click in its group.
void Klicken(QAbstractButton* knopf) {
    // On the indicator: the box may be wider than its caption.
    QTest::mouseClick(knopf, Qt::LeftButton, {}, QPoint(6, knopf->height() / 2));
}

// Runs aktion on the modal rights dialog once its event loop runs.
void ImDialog(std::function<void(TF_ChMod&)> aktion) {
    // Must be called before the blocking call that opens the dialog. The zero timer fires only
    // inside that dialog's event loop, when this function has long returned, so aktion is captured
    // by copy.
    QTimer::singleShot(0, [aktion] {
        // The cast gives null when no modal widget is active or it is of another type. QVERIFY
        // then leaves just this lambda, before aktion could use the pointer.
        auto* d = qobject_cast<TF_ChMod*>(QApplication::activeModalWidget());
        QVERIFY(d);
        aktion(*d);
    });
}
} // namespace

// Tests that show the dialog themselves set RechteText before show() and then read boxes and
// digits. The two that go through RechteErfragen use ImDialog to act while the call blocks.
class TestChMod : public QObject {
    Q_OBJECT
private slots:
    // Each row holds a mode text, the digits expected from it and the boxes expected to be ticked.
    // Read counts 4, write 2 and execute 1 per group, so "rw-" gives 6 and "r-x" gives 5.
    void modusText_data() {
        QTest::addColumn<QString>("modus");
        QTest::addColumn<QString>("ziffern");
        QTest::addColumn<QString>("boxen");
        QTest::newRow("Datei") << "-rw-r--r--"
                               << "644"
                               << "rw-r--r--";
        QTest::newRow("Ordner") << "drwxr-xr-x"
                                << "755"
                                << "rwxr-xr-x";
        QTest::newRow("alle Rechte") << "-rwxrwxrwx"
                                     << "777"
                                     << "rwxrwxrwx";
        // The three groups are added up as one number, 0 + 0 + 0, so the result is a single "0"
        // and not "000".
        QTest::newRow("zehn Striche") << "----------"
                                      << "0"
                                      << "---------";
        // The "s" stands where "x" would be and does not count as execute: the owner gets 4 + 2 =
        // 6, and the box stays empty.
        QTest::newRow("Set-User") << "-rwsr-xr-x"
                                  << "655"
                                  << "rw-r-xr-x";
        QTest::newRow("Sticky") << "drwxrwxrwt"
                                << "776"
                                << "rwxrwxrw-";
        // No owner rights leave 0 + 40 + 4, shown as "44" with two digits.
        QTest::newRow("ohne führende Null") << "----r--r--"
                                            << "44"
                                            << "---r--r--";
        QTest::newRow("leer") << ""
                              << "0"
                              << "---------";
        // A text that ends early is accepted; the missing positions count as rights not given.
        QTest::newRow("nur Besitzer") << "-rw"
                                      << "600"
                                      << "rw-------";
        QTest::newRow("Verweis") << "lrwxrwxrwx"
                                 << "777"
                                 << "rwxrwxrwx";
        QTest::newRow("Gerät") << "crw-rw----"
                               << "660"
                               << "rw-rw----";
        QTest::newRow("Block") << "brw-r-----"
                               << "640"
                               << "rw-r-----";
        // The eleventh character lies behind the nine rights and changes nothing.
        QTest::newRow("ACL-Zeichen") << "-rw-r--r--+"
                                     << "644"
                                     << "rw-r--r--";
        QTest::newRow("Ordner mit großem D") << "Drwxr-x---"
                                             << "750"
                                             << "rwxr-x---";
        QTest::newRow("unbekannter Typ") << "?rw-r--r--"
                                         << "644"
                                         << "rw-r--r--";
        // Without a type letter the first character already belongs to the owner. Skipping it as
        // usual would shift every right by one place.
        QTest::newRow("ohne Typ, neun Zeichen") << "rwxr-xr-x"
                                                << "755"
                                                << "rwxr-xr-x";
    }
    void modusText() {
        QFETCH(QString, modus);
        QFETCH(QString, ziffern);
        QFETCH(QString, boxen);
        TF_ChMod d;
        d.RechteText = modus;
        d.AnzeigeName = QStringLiteral("index.html");
        d.show();
        QCOMPARE(d.lbAttribut->text(), ziffern);
        QCOMPARE(Kaestchen(d), boxen);
        QCOMPARE(d.lbDateiname->text(), QStringLiteral("index.html"));
        // The free functions must give the same digits as the dialog for the same text, without
        // any widget involved.
        const auto r = tarvik::RechteLesen(modus);
        QCOMPARE(tarvik::RechteZiffern(r.Besitzer, r.Gruppe, r.Andere), ziffern);
    }

    // The clicks build on each other: 644 gains group write (+20) and becomes 664, gains execute
    // for others (+1) and becomes 665, then loses owner read (-400) and becomes 265.
    void klickAendertNurSeineGruppe() {
        TF_ChMod d;
        d.RechteText = QStringLiteral("-rw-r--r--");
        d.show();
        Klicken(d.cbGSchreiben);
        QCOMPARE(d.lbAttribut->text(), QStringLiteral("664"));
        Klicken(d.cbAAusfuehren);
        QCOMPARE(d.lbAttribut->text(), QStringLiteral("665"));
        Klicken(d.cbBLesen);
        QCOMPARE(d.lbAttribut->text(), QStringLiteral("265"));
    }

    void andereGruppenBehaltenIhreWerte() {
        // Owner letters out of place: the digits count them, the boxes don't. A click in the
        // group box recomputes only the group.
        TF_ChMod d;
        d.RechteText = QStringLiteral("-wr-r--r--");
        d.show();
        QCOMPARE(d.lbAttribut->text(), QStringLiteral("644"));
        QCOMPARE(Kaestchen(d), QStringLiteral("---r--r--"));
        // Group read is ticked already, so adding execute gives 4 + 1 = 5. Recomputing the owner
        // from its empty boxes as well would yield 54 instead of 654.
        Klicken(d.cbGAusfuehren);
        QCOMPARE(d.lbAttribut->text(), QStringLiteral("654"));
        // The owner's share is kept as hundreds, 6 * 100, ready to be added to the other two.
        QCOMPARE(d.RechteBesitzer, 600);
    }

    void tastaturZaehltErstBeimNaechstenKlick() {
        TF_ChMod d;
        d.RechteText = QStringLiteral("-rw-r--r--");
        d.show();
        d.cbGSchreiben->setFocus();
        // The space key toggles the box without a mouse click, so the box and the digits disagree
        // from here until the group is clicked.
        QTest::keyClick(d.cbGSchreiben, Qt::Key_Space);
        QVERIFY(d.cbGSchreiben->isChecked());
        QCOMPARE(d.lbAttribut->text(), QStringLiteral("644"));
        Klicken(d.cbALesen); // another group: the group digit stays
        QCOMPARE(d.lbAttribut->text(), QStringLiteral("640"));
        // This click removes group read, and the recount finds only the write box ticked by
        // keyboard: 2, hence 620.
        Klicken(d.cbGLesen); // same group: the keyboard change counts now
        QCOMPARE(d.lbAttribut->text(), QStringLiteral("620"));
    }

    void speichernGibtZiffern() {
        ImDialog([](TF_ChMod& d) {
            QCOMPARE(d.lbDateiname->text(), QStringLiteral("a b.txt"));
            Klicken(d.cbGSchreiben);
            Klicken(d.btSpeichern);
        });
        // The dialog runs inside this call. Saving returns the digits, here 644 plus 20 for group
        // write, rather than a mode text.
        QCOMPARE(TF_ChMod::RechteErfragen(QStringLiteral("-rw-r--r--"), QStringLiteral("a b.txt")),
                 std::optional<QString>(QStringLiteral("664")));
    }

    // A box is changed first, so the empty optional shows that cancelling drops the change instead
    // of returning the old or new digits.
    void abbrechenGibtNichts() {
        ImDialog([](TF_ChMod& d) {
            Klicken(d.cbBAusfuehren);
            Klicken(d.btAbbrechen);
        });
        QCOMPARE(TF_ChMod::RechteErfragen(QStringLiteral("-rw-r--r--"), QStringLiteral("x")),
                 std::optional<QString>());
    }

    void abbrechenLaesstRechteText() {
        TF_ChMod d;
        d.RechteText = QStringLiteral("-rw-r--r--");
        d.show();
        Klicken(d.cbBAusfuehren);
        Klicken(d.btAbbrechen);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(d.RechteText, QStringLiteral("-rw-r--r--"));
    }

    // The dialog is never shown here: captions, default button and size must be in place once the
    // constructor is done.
    void formular() {
        TF_ChMod d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Datei-Attribute setzen"));
        QCOMPARE(d.gbBesitzer->title(), QStringLiteral("BESITZER"));
        QCOMPARE(d.gbGruppe->title(), QStringLiteral("GRUPPE"));
        QCOMPARE(d.gbAndere->title(), QStringLiteral("ANDERE"));
        QCOMPARE(d.cbAAusfuehren->text(), QStringLiteral("Ausführen"));
        QVERIFY(d.btSpeichern->isDefault());
        QVERIFY(d.lbAttribut->font().bold());
        QVERIFY(d.lbAttribut->alignment() & Qt::AlignRight);
        // Equal minimum and maximum mean the user can't resize the dialog.
        QCOMPARE(d.minimumSize(), d.maximumSize());
        // The object name has to match the member name, so that widgets can be found by name too.
        QVERIFY(d.findChild<QCheckBox*>(QStringLiteral("cbGAusfuehren")) == d.cbGAusfuehren);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
TARVIK_TEST_MAIN(TestChMod)
#include "tst_chmod.moc"
