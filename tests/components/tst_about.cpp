/*
 * Tests the info box from its two text helpers up to the modal dialog. The helpers are fed with
 * rows of data, while the box takes its contents from a TAbout, either through Fuellen or inside
 * Execute. Mouse and pointer events go straight to the caption label, and their effect is read
 * from the URL handler and the override cursor. Both of these belong to the whole process, so a
 * test that changes them must put them back.
 */
#include "support/testumgebung.h"

#include "components/about.h"
#include "components/aboutbox.h"
#include "platform/speicher.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

using namespace tarvik;

// Receives the addresses that the box hands to the desktop instead of a browser.
class AdressEmpfaenger : public QObject {
    Q_OBJECT
public:
    QList<QUrl> adressen;
public slots:
    // Has to be a slot with a QUrl parameter, because QDesktopServices calls it by the name it was
    // registered under.
    void oeffnen(const QUrl& url) { adressen << url; }
};

class TstAbout : public QObject {
    Q_OBJECT
private slots:
    void speicherText_data();
    void speicherText();
    void meminfo_data();
    void meminfo();
    void boxZeigtWerte();
    void adresseOeffnen();
    void zeigerNachVerlassen();
    void executeSchliesstMitOk();
};

void TstAbout::speicherText_data() {
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    // Groups of three are counted from the right, so the first group may be shorter: 1234567890
    // becomes "1 234 567 890".
    QTest::newRow("neun Stellen") << quint64(123456789) << "123 456 789 Bytes";
    QTest::newRow("zehn Stellen") << quint64(1234567890) << "1 234 567 890 Bytes";
    // 8589934592 is 2 to the power of 33. Squeezed into 32 bits it would turn into 0.
    QTest::newRow("ueber 4 GiB") << quint64(8589934592ULL) << "8 589 934 592 Bytes";
    QTest::newRow("drei Stellen") << quint64(512) << "512 Bytes";
}

void TstAbout::speicherText() {
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(SpeicherText(bytes), text);
}

void TstAbout::meminfo_data() {
    QTest::addColumn<QString>("inhalt");
    QTest::addColumn<quint64>("bytes");
    // MemAvailable wins over MemFree although it stands further down. The figures are in kB and
    // are multiplied by 1024, so 1000 kB in the next row gives 1024000 bytes.
    QTest::newRow("MemAvailable") << "MemTotal:       16000000 kB\nMemFree:         1000 kB\n"
                                     "MemAvailable:   5000000 kB\n"
                                  << quint64(5000000) * 1024;
    QTest::newRow("nur MemFree") << "MemTotal: 2000 kB\nMemFree: 1000 kB\n" << quint64(1024000);
    // Text without a usable line gives 0 and no error.
    QTest::newRow("nichts") << "Unsinn\n" << quint64(0);
}

void TstAbout::meminfo() {
    QFETCH(QString, inhalt);
    QFETCH(quint64, bytes);
    QCOMPARE(FreierSpeicherAusMeminfo(inhalt), bytes);
}

void TstAbout::boxZeigtWerte() {
    TAbout about;
    TarvikAboutEinrichten(about);
    QVERIFY(!about.Bild().isNull());
    TAboutBox box;
    box.Fuellen(about);
    QCOMPARE(box.windowTitle(), QStringLiteral("Info - Tarvik"));
    QCOMPARE(box.ProgrammTitel->text(), QStringLiteral("Tarvik"));
    QCOMPARE(box.ProgrammTitel->font().italic(), true);
    QCOMPARE(box.LabelURLAdresse->text(), about.URLAdresse);
    // The box is never shown in this test, so isVisible() would be false for every label.
    // isVisibleTo() tells whether this one would appear along with the box.
    QVERIFY(!box.LabelURLAdresse->isVisibleTo(&box));
    QCOMPARE(box.Label1->text(), QStringLiteral("Freier Speicher: "));
    QVERIFY(box.lbSpeicher->alignment() & Qt::AlignRight);
    // The amount differs from run to run, so only its form is checked: "1 234 Bytes" fits, "1234
    // Bytes" does not.
    QVERIFY(box.lbSpeicher->text().contains(
        QRegularExpression(QStringLiteral("^\\d{1,3}( \\d{3})* Bytes$"))));
    QVERIFY(box.width() >= 360 && box.height() >= 208);
    QVERIFY(box.btOK->isDefault());
}

void TstAbout::adresseOeffnen() {
    AdressEmpfaenger empfaenger;
    // From here on https addresses go to the receiver and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &empfaenger, "oeffnen");
    TAbout about;
    about.URLAdresse = QStringLiteral("https://tarvik.example.org/info");
    TAboutBox box;
    box.Fuellen(about);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.LabelURLText, Qt::LeftButton);
    QCOMPARE(empfaenger.adressen, QList<QUrl>{QUrl(about.URLAdresse)});
    // An empty address does nothing.
    box.LabelURLAdresse->clear();
    QTest::mouseClick(box.LabelURLText, Qt::LeftButton);
    QCOMPARE(empfaenger.adressen.size(), 1);
    // The registration holds for the whole process, so it is withdrawn before the local receiver
    // goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// The inner block destroys the box while the pointer is still on the address. The last comparison
// then shows that the box has taken its hand pointer off the application's cursor stack.
void TstAbout::zeigerNachVerlassen() {
    {
        TAboutBox box;
        QEvent hinein(QEvent::Enter);
        // Without an address the caption is no link: no hand pointer.
        QApplication::sendEvent(box.LabelURLText, &hinein);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        box.LabelURLAdresse->setText(QStringLiteral("https://tarvik.invalid/"));
        QApplication::sendEvent(box.LabelURLText, &hinein);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        // No release follows: leaving the label has to bring back the blue by itself.
        QTest::mousePress(box.LabelURLText, Qt::LeftButton);
        QCOMPARE(box.LabelURLText->palette().color(QPalette::WindowText), QColor(Qt::red));
        QEvent hinaus(QEvent::Leave);
        QApplication::sendEvent(box.LabelURLText, &hinaus);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(box.LabelURLText->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        // Closed while the pointer is on the address.
        QApplication::sendEvent(box.LabelURLText, &hinein);
    }
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TstAbout::executeSchliesstMitOk() {
    QWidget eigentuemer;
    TAbout about(&eigentuemer);
    bool gesehen = false;
    // Execute blocks until the box is closed, so the click is scheduled beforehand and runs inside
    // the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = eigentuemer.findChild<TAboutBox*>();
        gesehen = box && box->isModal() && box->windowTitle() == about.FensterTitel;
        if (box)
            QTest::mouseClick(box->btOK, Qt::LeftButton);
    });
    QVERIFY(about.Execute());
    QVERIFY(gesehen);
    // The box must not live on as a child of its owner, or each call would add another one.
    QVERIFY(!eigentuemer.findChild<TAboutBox*>());
}

TARVIK_TEST_MAIN(TstAbout)
#include "tst_about.moc"
