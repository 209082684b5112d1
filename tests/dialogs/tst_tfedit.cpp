// The text editor window: its form, the save button, the modeless find and replace dialogs
// driven by their buttons, and what it hands back.
#include "support/testumgebung.h"

#include "components/meldungen.h"
#include "dialogs/tfedit.h"
#include "dialogs/tfedit_suchdialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace tarvik;
using tarvik::Antwort;

namespace {
QString Auswahl(const TfEdit& e) {
    const QTextCursor c = e.Memo->textCursor();
    if (!c.hasSelection())
        return QStringLiteral("-");
    return QStringLiteral("%1:%2")
        .arg(c.selectionStart())
        .arg(c.selectionEnd() - c.selectionStart());
}

// Runs aktion on the modal editor once its event loop runs.
void ImEditor(std::function<void(TfEdit&)> aktion) {
    QTimer::singleShot(0, [aktion] {
        auto* e = qobject_cast<TfEdit*>(QApplication::activeModalWidget());
        QVERIFY(e);
        aktion(*e);
    });
}
} // namespace

class TestTfEdit : public QObject {
    Q_OBJECT
private slots:
    void formular() {
        TfEdit e;
        QCOMPARE(e.windowTitle(), QStringLiteral("Bearbeiten"));
        QCOMPARE(e.size(), QSize(800, 600));
        QCOMPARE(e.pnOben->height(), 41);
        QCOMPARE(e.btSuchen->text(), QStringLiteral("Text suchen"));
        QCOMPARE(e.btErsetzen->text(), QStringLiteral("Text ersetzen"));
        QCOMPARE(e.btSpeichern->text(), QStringLiteral("Geänderte Datei zurückspeichern"));
        QCOMPARE(e.btAbbrechen->text(), QStringLiteral("Abbrechen"));
        QVERIFY(!e.btSpeichern->isEnabled());
        QCOMPARE(e.Memo->font().family(), QStringLiteral("Verdana"));
        QCOMPARE(e.Memo->font().pixelSize(), 13);
        QCOMPARE(e.Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(e.Memo->palette().color(QPalette::Inactive, QPalette::Highlight),
                 e.Memo->palette().color(QPalette::Active, QPalette::Highlight));
        QVERIFY(!e.FindDialog->isModal());
        QVERIFY(!e.FindDialog->edErsetzen);
        QVERIFY(e.ReplaceDialog->edErsetzen);
    }

    // Typing enables the save button; it stays enabled.
    void speichernNachAenderung() {
        TfEdit e;
        e.setText(QStringLiteral("Haus"));
        e.btSpeichern->setEnabled(false);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.Memo->setFocus();
        QTest::keyClick(e.Memo, Qt::Key_X);
        QVERIFY(e.btSpeichern->isEnabled());
        QTest::keyClick(e.Memo, Qt::Key_Backspace);
        QVERIFY(e.btSpeichern->isEnabled());
    }

    // Ctrl+S saves as the button does, once there is a change; before it, nothing happens.
    void strgSSpeichert() {
        TfEdit e;
        e.setText(QStringLiteral("Haus"));
        e.btSpeichern->setEnabled(false);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.activateWindow();
        e.Memo->setFocus();
        QTest::keyClick(e.Memo, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(e.isVisible());
        QCOMPARE(e.result(), int(QDialog::Rejected));
        QTest::keyClick(e.Memo, Qt::Key_X);
        QTest::keyClick(e.Memo, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!e.isVisible());
        QCOMPARE(e.result(), int(QDialog::Accepted));
        QVERIFY(e.Text().contains(QLatin1Char('x')));
    }

    // Find: each "Weitersuchen" selects the next occurrence; the one after the last closes the
    // dialog and leaves the selection.
    void suchen() {
        TfEdit e;
        e.setText(QStringLiteral("Haus haus\nHAUS"));
        e.btSpeichern->setEnabled(false);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QTest::mouseClick(e.btSuchen, Qt::LeftButton);
        QVERIFY(e.FindDialog->isVisible());
        QTest::keyClicks(e.FindDialog->edSuchen, QStringLiteral("haus"));
        QStringList gesehen;
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(e.FindDialog->btWeitersuchen, Qt::LeftButton);
            QVERIFY(e.FindDialog->isVisible());
            gesehen << Auswahl(e);
        }
        QCOMPARE(gesehen.join(u' '), QStringLiteral("0:4 5:4 10:4"));
        QTest::mouseClick(e.FindDialog->btWeitersuchen, Qt::LeftButton);
        QVERIFY(!e.FindDialog->isVisible());
        QCOMPARE(Auswahl(e), QStringLiteral("10:4"));
        QVERIFY(!e.btSpeichern->isEnabled());
    }

    // Replace: pressed at once it only selects; Replace All from the caret replaces what
    // follows, enables saving, and is undone in one step.
    void ersetzen() {
        TfEdit e;
        e.setText(QStringLiteral("aXa aXa"));
        e.btSpeichern->setEnabled(false);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QTest::mouseClick(e.btErsetzen, Qt::LeftButton);
        QTest::keyClicks(e.ReplaceDialog->edSuchen, QStringLiteral("a"));
        QTest::keyClicks(e.ReplaceDialog->edErsetzen, QStringLiteral("b"));
        QTest::mouseClick(e.ReplaceDialog->btErsetzen, Qt::LeftButton);
        QCOMPARE(Auswahl(e), QStringLiteral("0:1"));
        QCOMPARE(e.Text(), QStringLiteral("aXa aXa"));
        QVERIFY(!e.btSpeichern->isEnabled());

        QTextCursor c = e.Memo->textCursor();
        c.setPosition(3);
        e.Memo->setTextCursor(c);
        QTest::mouseClick(e.ReplaceDialog->btAlleErsetzen, Qt::LeftButton);
        QCOMPARE(e.Text(), QStringLiteral("aXa bXb"));
        QVERIFY(e.btSpeichern->isEnabled());
        QVERIFY(!e.ReplaceDialog->isVisible());
        e.Memo->undo();
        QCOMPARE(e.Text(), QStringLiteral("aXa aXa"));
    }

    // Opening the replace dialog again forgets the last match: the next Replace only selects.
    void oeffnenSetztFundstelleZurueck() {
        TfEdit e;
        e.setText(QStringLiteral("Haus Haus"));
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QTest::mouseClick(e.btErsetzen, Qt::LeftButton);
        QTest::keyClicks(e.ReplaceDialog->edSuchen, QStringLiteral("Haus"));
        QTest::keyClicks(e.ReplaceDialog->edErsetzen, QStringLiteral("Heim"));
        QTest::mouseClick(e.ReplaceDialog->btWeitersuchen, Qt::LeftButton);
        QCOMPARE(e.Suche.Fundstelle, 1);
        QTest::mouseClick(e.btErsetzen, Qt::LeftButton);
        QCOMPARE(e.Suche.Fundstelle, 0);
        QTest::mouseClick(e.ReplaceDialog->btErsetzen, Qt::LeftButton);
        QCOMPARE(e.Text(), QStringLiteral("Haus Haus"));
        QCOMPARE(Auswahl(e), QStringLiteral("5:4"));
    }

    // The text comes back as it was given: no-break spaces, tabs and empty lines included.
    void textUnveraendert() {
        TfEdit e;
        const QString text = QStringLiteral("a\u00A0b\tc\n\n\u0081\n");
        e.setText(text);
        QCOMPARE(e.Text(), text);
    }

    // Saving hands the text back; "Abbrechen", Esc and closing the window throw a changed text
    // away only when the question is answered "Ja", else the editor stays with the text.
    void bearbeiten_data() {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<bool>("aendern");
        QTest::addColumn<bool>("verwerfen"); // the answer to the question
        QTest::addColumn<int>("fragen");
        QTest::addColumn<bool>("gespeichert");
        QTest::newRow("Speichern") << "speichern" << true << false << 0 << true;
        QTest::newRow("Abbrechen, verwerfen") << "abbrechen" << true << true << 1 << false;
        QTest::newRow("Abbrechen, zurück") << "abbrechen" << true << false << 1 << true;
        QTest::newRow("Esc, verwerfen") << "esc" << true << true << 1 << false;
        QTest::newRow("Esc, zurück") << "esc" << true << false << 1 << true;
        QTest::newRow("Fenster schließen, verwerfen") << "schliessen" << true << true << 1 << false;
        QTest::newRow("Fenster schließen, zurück") << "schliessen" << true << false << 1 << true;
        QTest::newRow("Abbrechen ohne Änderung") << "abbrechen" << false << false << 0 << false;
    }
    void bearbeiten() {
        QFETCH(QString, weg);
        QFETCH(bool, aendern);
        QFETCH(bool, verwerfen);
        QFETCH(int, fragen);
        QFETCH(bool, gespeichert);
        test::MeldungsAttrappe meldungen(verwerfen ? Antwort::Ja : Antwort::Nein);
        QString titel;
        bool anfangsAus = false;
        ImEditor([&](TfEdit& e) {
            titel = e.windowTitle();
            anfangsAus = !e.btSpeichern->isEnabled();
            if (aendern) {
                e.Memo->moveCursor(QTextCursor::End);
                e.Memo->insertPlainText(QStringLiteral("!"));
            }
            if (weg == u"speichern")
                QTest::mouseClick(e.btSpeichern, Qt::LeftButton);
            else if (weg == u"abbrechen")
                QTest::mouseClick(e.btAbbrechen, Qt::LeftButton);
            else if (weg == u"esc")
                QTest::keyClick(&e, Qt::Key_Escape);
            else
                e.close();
            // Still open after "Nein": the text is there to be saved.
            if (e.isVisible())
                QTest::mouseClick(e.btSpeichern, Qt::LeftButton);
        });
        const auto ergebnis =
            TfEdit::Bearbeiten(QStringLiteral("Bearbeiten - a.txt"), QStringLiteral("Haus\n"));
        QCOMPARE(titel, QStringLiteral("Bearbeiten - a.txt"));
        QVERIFY(anfangsAus);
        QCOMPARE(meldungen.anfragen.size(), fragen);
        if (fragen > 0)
            QCOMPARE(meldungen.texte().first(),
                     QStringLiteral("Der Text wurde geändert. Die Änderungen verwerfen?"));
        if (gespeichert)
            QCOMPARE(ergebnis.value_or(QString()), QStringLiteral("Haus\n!"));
        else
            QVERIFY(!ergebnis.has_value());
    }

    // Opened again with a text that holds changes: saving is possible at once, and "Abbrechen"
    // asks.
    void bearbeitenMitAenderungen() {
        test::MeldungsAttrappe meldungen(Antwort::Ja);
        bool speichernAn = false;
        ImEditor([&](TfEdit& e) {
            speichernAn = e.btSpeichern->isEnabled();
            QTest::mouseClick(e.btAbbrechen, Qt::LeftButton);
        });
        const auto ergebnis = TfEdit::Bearbeiten(QStringLiteral("Bearbeiten - a.txt"),
                                                 QStringLiteral("Ł"), nullptr, true);
        QVERIFY(speichernAn);
        QCOMPARE(meldungen.anfragen.size(), 1);
        QVERIFY(!ergebnis.has_value());
    }
};

TARVIK_TEST_MAIN(TestTfEdit)
#include "tst_tfedit.moc"
