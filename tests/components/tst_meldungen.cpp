// The real message and input boxes of the message seam with a server's name in their text: a
// name with markup in it is shown as written (plain text), never rendered as a link, and its
// control characters are visible.
#include "support/testumgebung.h"

#include "components/meldungen.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <functional>

using namespace tarvik;

namespace {

// Shows a box of the seam with the text.
using Zeigen = std::function<void(const QString&)>;

const QString Name = QStringLiteral("<a href=\"http://boese.example/\">index</a>.htm");

struct Gesehen {
    bool box = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QString titel;
};

// Looks at the next modal box as soon as it shows and closes it with Escape.
void anschauen(Gesehen& g) {
    QTimer::singleShot(0, [&g] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            g.box = true;
            g.format = box->textFormat();
            g.text = box->text();
        } else if (auto* dlg = qobject_cast<QInputDialog*>(w)) {
            g.box = true;
            const QList<QLabel*> labels = dlg->findChildren<QLabel*>();
            g.format = labels.size() == 1 ? labels.first()->textFormat() : Qt::AutoText;
            g.text = dlg->labelText();
        } else {
            return;
        }
        g.titel = w->windowTitle();
        QTest::keyClick(w, Qt::Key_Escape);
    });
}

} // namespace

Q_DECLARE_METATYPE(Zeigen)

class TestMeldungen : public QObject {
    Q_OBJECT
private slots:
    void klartext_data() {
        QTest::addColumn<Zeigen>("zeigen");
        QTest::newRow("Meldung") << Zeigen(
            [](const QString& t) { Meldung(t, nullptr, QStringLiteral("Titel")); });
        QTest::newRow("Fehlermeldung")
            << Zeigen([](const QString& t) { Fehlermeldung(t, nullptr, QStringLiteral("Titel")); });
        QTest::newRow("Frage") << Zeigen(
            [](const QString& t) { QVERIFY(!Frage(t, nullptr, QStringLiteral("Titel"))); });
        QTest::newRow("Frage mit Abbruch") << Zeigen([](const QString& t) {
            QCOMPARE(FrageMitAbbruch(t, nullptr, QStringLiteral("Titel")), Antwort::Abbrechen);
        });
        QTest::newRow("Zertifikat") << Zeigen([](const QString& t) {
            QCOMPARE(ZertifikatFrage(t, nullptr, QStringLiteral("Titel")), Antwort::Abbrechen);
        });
        QTest::newRow("Eingabe") << Zeigen([](const QString& t) {
            QString wert = QStringLiteral("alt");
            QVERIFY(!Eingabe(QStringLiteral("Titel"), t, wert));
        });
    }
    void klartext() {
        QFETCH(Zeigen, zeigen);
        QVERIFY(Qt::mightBeRichText(Name)); // what a box of its own would guess
        Gesehen g;
        anschauen(g);
        zeigen(QStringLiteral("Datei ") + Name + QStringLiteral("\x1b[2J\r\nnicht gefunden"));
        QVERIFY(g.box);
        QCOMPARE(g.format, Qt::PlainText);
        QCOMPARE(g.text,
                 QStringLiteral("Datei ") + Name + QStringLiteral("\\x1b[2J\nnicht gefunden"));
        QCOMPARE(g.titel, QStringLiteral("Titel"));
    }
};

TARVIK_TEST_MAIN(TestMeldungen)
#include "tst_meldungen.moc"
