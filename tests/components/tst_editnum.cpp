/*
 * Operates a numeric input field with key events inside a small dialog and checks what it accepts,
 * when it validates and how it converts between text and number. Formular builds the dialog;
 * betreten sets a text and then gives the field the focus, which makes this text the EingangsText
 * that a refused entry or Escape returns to. tippen sends the keys, Tab or Enter starts the check,
 * and complaints are read from MeldungsAttrappe, which a test creates before it types. Conversions
 * and limits are tested on a bare EditNum without a dialog.
 */
#include "support/testumgebung.h"

#include "components/editnum.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using tarvik::EditNum;

namespace {

// A dialog with the field, a second control after it and a default button.
struct Formular {
    // Must stay the first member: the widgets below are created as its children in the order of
    // declaration, and it deletes them with itself.
    QDialog dialog;
    EditNum* feld = new EditNum(&dialog);
    QLineEdit* danach = new QLineEdit(&dialog);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dialog);

    // The defaults describe a port field: whole numbers from 1 to 99999.
    explicit Formular(double hoechster = 99999, double kleinster = 1, int kommastellen = 0) {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(feld->EditLabel());
        layout->addWidget(feld);
        layout->addWidget(danach);
        layout->addWidget(ok);
        // A default button is clicked by any Enter that reaches the dialog. The tests count its
        // clicks to see whether the field kept the key to itself.
        ok->setDefault(true);
        feld->EditLabel()->setText(QStringLiteral("Port"));
        // The upper limit goes first because the setters exchange the limits when they cross, as
        // grenzenTauschen shows. From a lower limit of 0, setting 99999 and then 1 gives 1 to
        // 99999 without an exchange.
        feld->setGroessterWert(hoechster);
        feld->setKleinsterWert(kleinster);
        feld->setKommastellen(kommastellen);
    }
    // Shows the dialog and enters the field holding the given text.
    void betreten(const QString& text) {
        // The text has to be there before the focus arrives, since entering the field is what
        // records it as EingangsText.
        feld->setText(text);
        dialog.show();
        dialog.activateWindow();
        // Keyboard focus takes effect only in the active window, so the test waits for the window
        // system here.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The field may already have the focus when the dialog opens. Moving it away first turns
        // the next call into a true entry.
        danach->setFocus();
        feld->setFocus(Qt::TabFocusReason);
        QVERIFY(feld->hasFocus());
        QCOMPARE(feld->EingangsText(), text);
    }
    void tippen(const QString& zeichen) {
        for (QChar c : zeichen)
            QTest::keyClick(feld, c.toLatin1());
    }
};

// The complaint is compared word for word, including the bare "\r" between its two sentences. The
// limits are passed as text, in the form in which the field displays them.
QString bereichsMeldung(const QString& von, const QString& bis) {
    return QStringLiteral("Falscher Eingabewert!\rDer Wert muss zwischen ") + von +
           QStringLiteral(" und ") + bis + QStringLiteral(" liegen!");
}

} // namespace

class TstEditNum : public QObject {
    Q_OBJECT
private slots:
    void minuszeichen_data();
    void minuszeichen();
    void dezimalzeichen_data();
    void dezimalzeichen();
    void steuerzeichenUndBuchstaben();
    void portGrenzen_data();
    void portGrenzen();
    void unveraendertAusserhalbOhneMeldung();
    void pruefHandlerVerweigert();
    void escapeStelltHerUndSchliesstNicht();
    void enterGehtWeiterOhneStandardknopf();
    void enterOhneEnterIstTabPrueftAnOrt();
    void textNachWert_data();
    void textNachWert();
    void wertNachText_data();
    void wertNachText();
    void zeichnenNormalisiert();
    void negativRot();
    void grenzenTauschen();
    void iniDatenEinmal();
};

void TstEditNum::minuszeichen_data() {
    QTest::addColumn<QString>("anfang");
    QTest::addColumn<bool>("markiert");
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<QString>("ergebnis");
    QTest::newRow("vor 12") << "12" << false << 1 << "-12";
    // The second minus neither adds another sign nor removes the first.
    QTest::newRow("zweimal") << "12" << false << 2 << "-12";
    // The typed sign replaces the selected "12" as any character would, leaving a lone "-".
    QTest::newRow("ueber Auswahl") << "12" << true << 1 << "-";
    QTest::newRow("leer") << "" << false << 1 << "-";
}

void TstEditNum::minuszeichen() {
    QFETCH(QString, anfang);
    QFETCH(bool, markiert);
    QFETCH(int, anzahl);
    QFETCH(QString, ergebnis);
    Formular f(100, -100);
    // The lower limit is negative, so a minus sign makes sense in this field.
    f.betreten(anfang);
    f.feld->setCursorPosition(0);
    if (markiert)
        f.feld->selectAll();
    for (int i = 0; i < anzahl; ++i)
        QTest::keyClick(f.feld, '-');
    QCOMPARE(f.feld->text(), ergebnis);
    // After the sign the cursor stands at the end of the text, at 3 for "-12", and not right
    // behind the minus.
    QCOMPARE(f.feld->cursorPosition(), ergebnis.size());
}

void TstEditNum::dezimalzeichen_data() {
    QTest::addColumn<int>("kommastellen");
    QTest::addColumn<QString>("erwartet"); // "," stands for the locale's separator
    QTest::newRow("0 Stellen") << 0 << "150";
    QTest::newRow("2 Stellen nur einmal") << 2 << "1,50";
}

void TstEditNum::dezimalzeichen() {
    QFETCH(int, kommastellen);
    QFETCH(QString, erwartet);
    Formular f(1000, 0, kommastellen);
    f.betreten(QString());
    // Taken from the field because the separator depends on the locale. The expected text is
    // adapted in the same way further down.
    const char sep = f.feld->Dezimalzeichen().toLatin1();
    // The keys are 1, separator, 5, separator, 0. Without decimal places both separators are
    // dropped and "150" remains; with two places the first stays and the second is dropped, giving
    // "1,50".
    QTest::keyClick(f.feld, '1');
    QTest::keyClick(f.feld, sep);
    QTest::keyClick(f.feld, '5');
    QTest::keyClick(f.feld, sep);
    QTest::keyClick(f.feld, '0');
    erwartet.replace(QLatin1Char(','), f.feld->Dezimalzeichen());
    QCOMPARE(f.feld->text(), erwartet);
}

// A letter, a plus sign and pasting with Ctrl+V all leave "12" as it is. Backspace must still
// work, so the filter may not swallow every key that is no digit.
void TstEditNum::steuerzeichenUndBuchstaben() {
    Formular f;
    f.betreten(QStringLiteral("12"));
    f.feld->setCursorPosition(2);
    QTest::keyClick(f.feld, Qt::Key_A);
    QTest::keyClick(f.feld, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(f.feld, '+');
    QCOMPARE(f.feld->text(), QStringLiteral("12"));
    QTest::keyClick(f.feld, Qt::Key_Backspace);
    QCOMPARE(f.feld->text(), QStringLiteral("1"));
}

// Both limits belong to the range: 1 and 99999 pass, while 0 and 100000, each one step outside,
// are refused.
void TstEditNum::portGrenzen_data() {
    QTest::addColumn<QString>("eingabe");
    QTest::addColumn<bool>("angenommen");
    QTest::newRow("0") << "0" << false;
    QTest::newRow("100000") << "100000" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("99999") << "99999" << true;
}

void TstEditNum::portGrenzen() {
    QFETCH(QString, eingabe);
    QFETCH(bool, angenommen);
    tarvik::test::MeldungsAttrappe meldungen;
    Formular f;
    f.betreten(QStringLiteral("21"));
    // Selected first, so that the typed digits replace "21" instead of joining it.
    f.feld->selectAll();
    f.tippen(eingabe);
    QTest::keyClick(f.feld, Qt::Key_Tab);
    if (angenommen) {
        QVERIFY(meldungen.anfragen.isEmpty());
        QCOMPARE(f.feld->text(), eingabe);
        QVERIFY(f.danach->hasFocus());
        // An accepted entry becomes the text that the next refused one falls back to.
        QCOMPARE(f.feld->EingangsText(), eingabe);
    } else {
        // A refused entry gives exactly one complaint, brings back "21" and keeps the focus. The
        // text is selected, so the next key starts a new number.
        QCOMPARE(meldungen.texte(), QStringList{bereichsMeldung("1", "99999")});
        QCOMPARE(f.feld->text(), QStringLiteral("21"));
        QVERIFY(f.feld->hasFocus());
        QCOMPARE(f.feld->selectedText(), QStringLiteral("21"));
    }
}

// 0 lies outside 1 to 99999 but was already there on entry. Text that has not been changed is not
// checked, so a stored value out of range does not hold the user in the field.
void TstEditNum::unveraendertAusserhalbOhneMeldung() {
    tarvik::test::MeldungsAttrappe meldungen;
    Formular f;
    f.betreten(QStringLiteral("0"));
    QTest::keyClick(f.feld, Qt::Key_Tab);
    QVERIFY(meldungen.anfragen.isEmpty());
    QVERIFY(f.danach->hasFocus());
    QCOMPARE(f.feld->text(), QStringLiteral("0"));
}

void TstEditNum::pruefHandlerVerweigert() {
    tarvik::test::MeldungsAttrappe meldungen;
    Formular f;
    double gesehen = -1;
    // The handler receives the number and gives its verdict through the reference. 13 is within
    // the limits, so the refusal can come only from here, and it has a different message from that
    // of the range check.
    f.feld->OnChange = [&](EditNum*, double wert, bool& gueltig) {
        gesehen = wert;
        gueltig = wert != 13;
    };
    f.betreten(QStringLiteral("21"));
    f.feld->selectAll();
    f.tippen(QStringLiteral("13"));
    QTest::keyClick(f.feld, Qt::Key_Tab);
    QCOMPARE(gesehen, 13.0);
    QCOMPARE(meldungen.texte(), QStringList{QStringLiteral("Falsches Eingabeformat!")});
    QCOMPARE(f.feld->text(), QStringLiteral("21"));
    // The field is valid again once "21" is back; the verdict on 13 does not stick.
    QVERIFY(f.feld->Gueltig());
}

void TstEditNum::escapeStelltHerUndSchliesstNicht() {
    Formular f;
    // QDialog rejects itself on Escape. The count shows that the field uses the key up and the
    // dialog never gets it.
    QSignalSpy abgelehnt(&f.dialog, &QDialog::rejected);
    f.betreten(QStringLiteral("21"));
    f.tippen(QStringLiteral("55"));
    QTest::keyClick(f.feld, Qt::Key_Escape);
    QCOMPARE(f.feld->text(), QStringLiteral("21"));
    QCOMPARE(f.feld->selectedText(), QStringLiteral("21"));
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(abgelehnt.count(), 0);
    QVERIFY(f.feld->hasFocus());
}

// Return acts like Tab: it checks the field and moves on, and the default button is not clicked
// although the dialog has one.
void TstEditNum::enterGehtWeiterOhneStandardknopf() {
    Formular f;
    QSignalSpy gedrueckt(f.ok, &QPushButton::clicked);
    f.betreten(QStringLiteral("21"));
    QTest::keyClick(f.feld, Qt::Key_Return);
    QVERIFY(f.danach->hasFocus());
    QCOMPARE(gedrueckt.count(), 0);
    QVERIFY(f.dialog.isVisible());
    // Tab with Shift moves forward as well.
    f.feld->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.feld, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(f.danach->hasFocus());
}

void TstEditNum::enterOhneEnterIstTabPrueftAnOrt() {
    tarvik::test::MeldungsAttrappe meldungen;
    Formular f;
    // With this switch off, Enter still checks the entry but the focus stays where it is.
    f.feld->setEnterIstTab(false);
    QSignalSpy gedrueckt(f.ok, &QPushButton::clicked);
    f.betreten(QStringLiteral("21"));
    f.feld->selectAll();
    f.tippen(QStringLiteral("0"));
    QTest::keyClick(f.feld, Qt::Key_Enter);
    QCOMPARE(meldungen.texte(), QStringList{bereichsMeldung("1", "99999")});
    QCOMPARE(f.feld->text(), QStringLiteral("21"));
    QVERIFY(f.feld->hasFocus());
    // The refusal has left "21" selected, so the 8 replaces it. Without the selection the digit
    // would be added to the restored text.
    f.tippen(QStringLiteral("8"));
    QTest::keyClick(f.feld, Qt::Key_Enter);
    QCOMPARE(f.feld->EingangsText(), QStringLiteral("8"));
    QVERIFY(f.feld->hasFocus());
    QCOMPARE(gedrueckt.count(), 0);
}

void TstEditNum::textNachWert_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("wert");
    QTest::newRow("leer") << "" << 0.0;
    QTest::newRow("nur Zeichen") << "-" << 0.0;
    // A minus after a digit ends the number: "3-5" gives 3. A lone sign, as in the row before,
    // counts as 0.
    QTest::newRow("Ziffer vor Minus") << "3-5" << 3.0;
    QTest::newRow("Raender") << " \t-12,5 " << -12.5;
    QTest::newRow("Exponent") << "1e3" << 1000.0;
    QTest::newRow("Buchstaben") << "abc" << 0.0;
}

void TstEditNum::textNachWert() {
    QFETCH(QString, text);
    QFETCH(double, wert);
    EditNum feld;
    // The rows are written with a comma and adapted here to the separator of the running locale.
    text.replace(QLatin1Char(','), feld.Dezimalzeichen());
    QCOMPARE(feld.TextNachWert(text), wert);
}

void TstEditNum::wertNachText_data() {
    QTest::addColumn<int>("kommastellen");
    QTest::addColumn<double>("wert");
    QTest::addColumn<QString>("text");
    // Zero is written as a plain "0" even with two decimal places, whereas 12 becomes "12,00".
    QTest::newRow("0 mit 2 Stellen") << 2 << 0.0 << "0";
    QTest::newRow("ganze Zahl mit 2 Stellen") << 2 << 12.0 << "12,00";
    // Rounded to the places that are set: -3.24 with one place gives "-3,2".
    QTest::newRow("negativ") << 1 << -3.24 << "-3,2";
    QTest::newRow("0 Stellen") << 0 << 99999.0 << "99999";
}

void TstEditNum::wertNachText() {
    QFETCH(int, kommastellen);
    QFETCH(double, wert);
    QFETCH(QString, text);
    EditNum feld;
    feld.setKommastellen(kommastellen);
    text.replace(QLatin1Char(','), feld.Dezimalzeichen());
    QCOMPARE(feld.WertNachText(wert), text);
}

void TstEditNum::zeichnenNormalisiert() {
    Formular f(1000, 0, 2);
    f.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
    // The text is tidied up only while the field is not being edited, so the focus goes elsewhere
    // first.
    f.danach->setFocus();
    f.feld->setText(QString());
    // grab() makes the widget paint itself at once, and painting is what rewrites the text: empty
    // becomes "0", and "007" becomes 7 with two decimal places.
    f.feld->grab();
    QCOMPARE(f.feld->text(), QStringLiteral("0"));
    f.feld->setText(QStringLiteral("007"));
    f.feld->grab();
    QCOMPARE(f.feld->text(), QStringLiteral("7") + f.feld->Dezimalzeichen() + "00");
}

void TstEditNum::negativRot() {
    Formular f(0, -100, 0);
    f.feld->setText(QStringLiteral("-88"));
    f.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
    f.danach->setFocus();
    // Counts clearly red pixels in a picture of the field. The thresholds leave room for the
    // blended edges of the letters, and each comparison adds 1 or 0 to n.
    const auto rotePunkte = [&] {
        const QImage bild = f.feld->grab().toImage();
        int n = 0;
        for (int y = 0; y < bild.height(); ++y)
            for (int x = 0; x < bild.width(); ++x) {
                const QColor c = bild.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    };
    QVERIFY(rotePunkte() > 0);
    f.feld->setNegativRot(false);
    // The same text without red pixels proves that the colour came from the digits and not from
    // the frame or the label.
    QCOMPARE(rotePunkte(), 0);
}

// A limit that crosses the other one changes places with it. The upper limit -5 lies below the
// lower limit 0, so the range becomes -5 to 0; the lower limit 10 then lies above 0, so it becomes
// 0 to 10.
void TstEditNum::grenzenTauschen() {
    EditNum feld;
    feld.setGroessterWert(-5);
    QCOMPARE(feld.KleinsterWert(), -5.0);
    QCOMPARE(feld.GroessterWert(), 0.0);
    feld.setKleinsterWert(10);
    QCOMPARE(feld.KleinsterWert(), 0.0);
    QCOMPARE(feld.GroessterWert(), 10.0);
}

void TstEditNum::iniDatenEinmal() {
    Formular f;
    int aufrufe = 0;
    double wert = 0;
    f.feld->OnIniData = [&](EditNum*, double v) {
        ++aufrufe;
        wert = v;
    };
    f.feld->setText(QStringLiteral("21"));
    // Called by hand before the dialog appears. Showing the dialog afterwards must not report the
    // value a second time.
    f.feld->Loaded();
    f.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.dialog));
    QCOMPARE(aufrufe, 1);
    QCOMPARE(wert, 21.0);
}

TARVIK_TEST_MAIN(TstEditNum)
#include "tst_editnum.moc"
