// The application object shows an exception that escapes a handler and the program goes on.
#include "support/testumgebung.h"

#include "app/tarvikanwendung.h"

#include <QPushButton>
#include <stdexcept>

// Clicks buttons whose handlers throw and checks where the exception's text arrives. Without an
// error target it becomes a message request of kind Fehler, recorded by MeldungsAttrappe; with one
// set through setzeFehlerZiel, that function alone receives it. The target belongs to the
// application object both tests share, so the test that sets it also clears it.
class TestAnwendung : public QObject {
    Q_OBJECT
private slots:
    void ausnahmeErreichtFehleranzeige() {
        tarvik::test::MeldungsAttrappe meldungen;
        QPushButton knopf;
        connect(&knopf, &QPushButton::clicked,
                [] { throw std::runtime_error("Datei konnte nicht gelesen werden"); });
        knopf.show();
        QTest::mouseClick(&knopf, Qt::LeftButton);
        QCOMPARE(meldungen.anfragen.size(), 1);
        QCOMPARE(meldungen.anfragen.first().art, tarvik::MeldungsArt::Fehler);
        QCOMPARE(meldungen.texte().first(), QStringLiteral("Datei konnte nicht gelesen werden"));
        // The program goes on: the next click is handled again.
        QTest::mouseClick(&knopf, Qt::LeftButton);
        QCOMPARE(meldungen.anfragen.size(), 2);
    }

    void fehlerZielNimmtFehlerAuf() {
        tarvik::test::MeldungsAttrappe meldungen;
        auto* app = qobject_cast<tarvik::TarvikAnwendung*>(qApp);
        QVERIFY(app);
        QStringList gesehen;
        app->setzeFehlerZiel([&](const QString& t) { gesehen << t; });
        QPushButton knopf;
        connect(&knopf, &QPushButton::clicked, [] { throw std::runtime_error("weg"); });
        QTest::mouseClick(&knopf, Qt::LeftButton);
        // Cleared before the checks: a failing QCOMPARE returns at once, and the application would
        // keep a lambda referring to the destroyed local list.
        app->setzeFehlerZiel({});
        QCOMPARE(gesehen, QStringList{QStringLiteral("weg")});
        QVERIFY(meldungen.anfragen.isEmpty());
    }
};

TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, TestAnwendung)
#include "tst_anwendung.moc"
