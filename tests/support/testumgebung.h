#pragma once
// Test main and helpers shared by every test executable.
//
// TARVIK_TEST_MAIN(Klasse) gives each test run its own temporary HOME, XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR before the application object exists, so no test touches the user's real
// folders, and runs the Qt Test class offscreen under the program's application object.
#include <QApplication>
#include <QList>
#include <QString>
#include <QtTest>

#include "components/meldungen.h"

namespace tarvik::test {

// Prepares the private folders; returns the temporary root (kept until the process ends).
QString UmgebungEinrichten();
// Root of this run's temporary folders.
QString TestWurzel();
// A text file's content read as UTF-8; empty when the file is missing or cannot be read.
QString TextLesen(const QString& pfad);
// n bytes of a fixed pseudo-random sequence: the same seed gives the same bytes.
QByteArray ZufallsBytes(qsizetype n, quint32 saat);
// Writes the bytes into a new or emptied file; answers whether all of them were written.
bool BytesSchreiben(const QString& pfad, const QByteArray& inhalt);
// A TCP port of 127.0.0.1 that was free a moment ago (0 with the reason in fehler).
quint16 FreierPort(QString& fehler);

// Answers message and input boxes while it lives. Every question asked is recorded; answers
// come from the queue in order, then from the default answer.
class MeldungsAttrappe {
public:
    explicit MeldungsAttrappe(tarvik::Antwort standard = tarvik::Antwort::Nein);
    ~MeldungsAttrappe();
    MeldungsAttrappe(const MeldungsAttrappe&) = delete;
    MeldungsAttrappe& operator=(const MeldungsAttrappe&) = delete;

    // Queues an answer; for an input box, text is the typed answer.
    void antworte(tarvik::Antwort antwort, const QString& text = {});

    QList<tarvik::Anfrage> anfragen;
    QStringList texte() const;

private:
    struct Geplant {
        tarvik::Antwort antwort;
        QString text;
    };
    QList<Geplant> m_queue;
    tarvik::Antwort m_standard;
    tarvik::Beantworter m_vorher;
};

} // namespace tarvik::test

// TARVIK_TEST_MAIN uses a plain QApplication; tests of the main program pass its application
// object with TARVIK_TEST_MAIN_MIT(tarvik::TarvikAnwendung, Klasse).
#define TARVIK_TEST_MAIN_MIT(AppKlasse, TestKlasse)                                                \
    int main(int argc, char** argv) {                                                              \
        tarvik::test::UmgebungEinrichten();                                                        \
        AppKlasse app(argc, argv);                                                                 \
        TestKlasse tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
#define TARVIK_TEST_MAIN(TestKlasse) TARVIK_TEST_MAIN_MIT(QApplication, TestKlasse)
