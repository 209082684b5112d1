// SFTP against a server that stops answering with the line still standing (its session
// processes stopped by SIGSTOP): an abort, the connection check, closing the session and the
// time-out each end within their bound instead of waiting on libssh.
#include "support/testumgebung.h"

#include "support/sshdtestserver.h"

#include "net/ftpsitzung.h"
#include "net/sftp/sftpmaschine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace tarvik;
using tarvik::test::BytesSchreiben;
using tarvik::test::SshdTestServer;
using tarvik::test::ZufallsBytes;

namespace {

using Uhr = std::chrono::steady_clock;

qint64 MsSeit(Uhr::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Uhr::now() - t).count();
}

// The server's session stopped for as long as this lives; let go after kLaengstens at the
// latest, so a wait that only ends when the server goes on fails the test instead of hanging.
class Stillstand {
public:
    static constexpr std::chrono::seconds kLaengstens{8};
    explicit Stillstand(SshdTestServer& s) : m_server(s) {
        m_an = m_server.sitzungAnhalten();
        m_faden = std::thread([this] {
            std::unique_lock sperre(m_sperre);
            if (!m_wecker.wait_for(sperre, kLaengstens, [this] { return m_vorbei; }))
                m_server.fortsetzen();
        });
    }
    ~Stillstand() {
        {
            const std::lock_guard sperre(m_sperre);
            m_vorbei = true;
        }
        m_wecker.notify_all();
        m_faden.join();
        m_server.fortsetzen();
    }
    bool an() const { return m_an; }

private:
    SshdTestServer& m_server;
    bool m_an = false;
    std::mutex m_sperre;
    std::condition_variable m_wecker;
    bool m_vorbei = false;
    std::thread m_faden;
};

} // namespace

class TestSftpStillstand : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SshdTestServer> server;
    QTemporaryDir lokal;
    QString gross;  // 4 GiB, sparse: an upload that runs long enough
    QString quelle; // on the server: a download that runs long enough

    std::unique_ptr<SftpMaschine> angemeldet(int timeout) {
        auto m = std::make_unique<SftpMaschine>();
        m->setTimeout(timeout);
        m->setHostSchluesselPin(server->hostSchluesselPin());
        m->setSchluesseldatei(server->schluesseldatei());
        m->verbinden(QStringLiteral("127.0.0.1"), server->port());
        m->anmelden(server->benutzer(), {});
        return m;
    }
    void einrichten(FtpSitzung& s) {
        s.setProtokoll(SitzungsProtokoll::Sftp);
        s.setHost(QStringLiteral("127.0.0.1"));
        s.setPort(server->port());
        s.setUsername(server->benutzer());
        s.setSchluesseldatei(server->schluesseldatei());
        s.setHostSchluesselSHA256(server->hostSchluesselPin());
        s.setHostSchluesselFuer(QStringLiteral("127.0.0.1:%1").arg(server->port()));
        s.setTimeout(60000);
    }
    // Runs a transfer in which the server stops after the first bytes; ausgeloest is then
    // called once on another thread. Answers the error text.
    QString angehaltenUebertragen(SftpMaschine& m, bool hoch,
                                  const std::function<void()>& ausgeloest,
                                  std::unique_ptr<Stillstand>& still) {
        std::thread ausloeser;
        const auto fortschritt = [&](qint64 erledigt, qint64) {
            if (erledigt > 0 && !still) {
                still = std::make_unique<Stillstand>(*server);
                ausloeser = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    ausgeloest();
                });
            }
        };
        QString text;
        try {
            if (hoch)
                m.hochladen(gross, QStringLiteral("/dev/null"), fortschritt);
            else
                m.herunterladen(quelle, lokal.filePath(QStringLiteral("her")), fortschritt);
            text = QStringLiteral("<zu Ende gelaufen>");
        } catch (const FtpFehler& e) {
            text = e.text();
        }
        if (ausloeser.joinable())
            ausloeser.join();
        return text;
    }

private slots:
    void initTestCase() {
        qunsetenv("SSH_AUTH_SOCK");
        server = std::make_unique<SshdTestServer>();
        if (!server->laeuft())
            QSKIP(qPrintable(server->fehler()));
        gross = lokal.filePath(QStringLiteral("gross"));
        QFile f(gross);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(4) << 30));
        quelle = server->wurzel() + QStringLiteral("/gross.bin");
        QVERIFY(BytesSchreiben(quelle, ZufallsBytes(64 * 1024 * 1024, 7)));
    }

    void richtung_data() {
        QTest::addColumn<bool>("hoch");
        QTest::newRow("Hochladen") << true;
        QTest::newRow("Herunterladen") << false;
    }

    // The abort ends the blocked transfer within 1.5 s; the line is given up.
    void abbruch_data() { richtung_data(); }
    void abbruch() {
        QFETCH(bool, hoch);
        const auto m = angemeldet(60000);
        std::unique_ptr<Stillstand> still;
        std::atomic<Uhr::time_point> abgebrochen{};
        const QString text = angehaltenUebertragen(
            *m, hoch,
            [&] {
                abgebrochen = Uhr::now();
                m->abbrechen();
            },
            still);
        QVERIFY(still && still->an());
        const qint64 dauer = MsSeit(abgebrochen.load());
        QVERIFY2(text.contains(QLatin1String("abgebrochen")), qPrintable(text));
        QVERIFY2(dauer < 1500, QByteArray::number(dauer));
        QVERIFY(!m->verbunden());
        // Closing what is left takes no longer either.
        const Uhr::time_point zu = Uhr::now();
        m->trennen();
        QVERIFY2(MsSeit(zu) < 1500, QByteArray::number(MsSeit(zu)));
    }

    // A short time-out ends a stalled call with the time-out error, at its bound and not much
    // later: during a transfer and for a single request.
    void zeitueberschreitung_data() {
        QTest::addColumn<int>("art"); // 0 upload, 1 download, 2 a size asked
        QTest::newRow("Hochladen") << 0;
        QTest::newRow("Herunterladen") << 1;
        QTest::newRow("Größe") << 2;
    }
    void zeitueberschreitung() {
        QFETCH(int, art);
        const auto m = angemeldet(2000);
        std::unique_ptr<Stillstand> still;
        QString text;
        const Uhr::time_point anfang = Uhr::now();
        if (art < 2) {
            text = angehaltenUebertragen(
                *m, art == 0, [] {}, still);
        } else {
            still = std::make_unique<Stillstand>(*server);
            try {
                m->groesse(quelle);
                text = QStringLiteral("<beantwortet>");
            } catch (const FtpFehler& e) {
                text = e.text();
            }
        }
        const qint64 dauer = MsSeit(anfang);
        QVERIFY(still && still->an());
        QVERIFY2(text.contains(QStringLiteral("Zeitüberschreitung")), qPrintable(text));
        QVERIFY2(dauer >= 1900 && dauer < 4500, QByteArray::number(dauer));
        QVERIFY(!m->verbunden());
    }

    // The session's connection check and its end with the server stopped: no round trip that
    // waits, and closing the session takes at most one short wait.
    void sitzungVerbundenUndSchliessen() {
        auto s = std::make_unique<FtpSitzung>();
        einrichten(*s);
        s->Verbinden();
        QVERIFY(s->Verbunden());
        const Stillstand still(*server);
        QVERIFY(still.an());
        QElapsedTimer uhr;
        uhr.start();
        s->Verbunden();
        QVERIFY2(uhr.elapsed() < 1200, QByteArray::number(uhr.elapsed()));
        uhr.restart();
        s.reset();
        QVERIFY2(uhr.elapsed() < 1500, QByteArray::number(uhr.elapsed()));
    }

    // Shutting the session down during a transfer that the stopped server holds: the call
    // returns at once, and the session is gone within 1.5 s after that.
    void sitzungBeendenWaehrendUebertragung() {
        auto s = std::make_unique<FtpSitzung>();
        einrichten(*s);
        s->Verbinden();
        std::unique_ptr<Stillstand> still;
        Uhr::time_point beendet{};
        connect(s.get(), &FtpSitzung::Work, this, [&](FtpWorkMode, qint64 n) {
            if (n > 0 && !still) {
                still = std::make_unique<Stillstand>(*server);
                QTimer::singleShot(300, s.get(), [&] {
                    beendet = Uhr::now();
                    s->Beenden();
                });
            }
        });
        QVERIFY_THROWS_EXCEPTION(FtpFehler, s->Stor(gross, QStringLiteral("/dev/null")));
        QVERIFY(still && still->an());
        QVERIFY(beendet != Uhr::time_point{});
        QVERIFY2(MsSeit(beendet) < 1500, QByteArray::number(MsSeit(beendet)));
        const Uhr::time_point zu = Uhr::now();
        s.reset();
        QVERIFY2(MsSeit(zu) < 1500, QByteArray::number(MsSeit(zu)));
    }

    void cleanupTestCase() {
        if (server && QTest::currentTestFailed())
            qWarning("%s", qPrintable(server->protokoll()));
    }
};

TARVIK_TEST_MAIN(TestSftpStillstand)
#include "tst_sftpstillstand.moc"
