// libFuzzer harness: the FTP engine against a scripted server on 127.0.0.1 whose replies and
// data come from the input. The engine logs in, downloads a file (whole, capped or continued
// after a part already there) and lists a folder. Properties: a download the engine reports as
// done holds exactly the bytes the data connection sent, as many as SIZE or the transfer's
// reply named; a failed one leaves the file that was there; a capped download never holds more
// than the cap; a listing never exceeds its limits and holds only names that were sent; every
// call ends (libFuzzer's -timeout tells otherwise).
//
// Input: three bytes of options, the file's bytes, the listing's bytes, then the server's
// script: one byte per reply chooses a proper reply, a variant of it, a refusal, a dropped
// connection or raw bytes taken from the input. Past the script's end every reply is proper.
#include "net/ftp/ftpmaschine.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace {

using namespace tarvik;

// Aborting is what makes libFuzzer count the input as a crash and keep it, so a violated property
// must end here and not merely be logged.
void Fund(const char* was) {
    std::fprintf(stderr, "Eigenschaft verletzt: %s\n", was);
    std::abort();
}

// What a size reply told the engine, as far as the server knows it.
enum class Angabe { Keine, Zahl, Unklar };

// What the server sent, read by the harness after a call.
struct Mitschrift {
    // The server thread writes the fields below while the engine runs on the harness thread, so
    // both sides take this lock.
    std::mutex sperre;
    // Set when RETR arrives. From then on groesse() leaves `size` alone, so the check compares
    // against what was said before the transfer and not against a later SIZE.
    bool retrGesehen = false;
    QByteArray datei; // the data the last RETR wrote to the data connection
    Angabe size = Angabe::Keine;
    // Holds a value only while `size` is Zahl.
    qint64 sizeZahl = 0;
    Angabe angekuendigt = Angabe::Keine; // "(n bytes)" in the reply to RETR
    // Holds a value only while `angekuendigt` is Zahl; it is -1 when the reply to RETR named no
    // size.
    qint64 angekuendigtZahl = 0;
    QByteArray liste; // the data of the last listing sent
};

// Plays the server on a thread of its own: laufen() accepts one control connection, befehl()
// dispatches each line, and antworten() lets the next script byte decide what is really sent. The
// sockets are created and used inside laufen(), which has no event loop, so reading, writing and
// connecting all go through the waitFor... calls. While that thread runs, the harness touches only
// m_ende and, under its lock, the Mitschrift.
class SkriptServer {
public:
    SkriptServer(QByteArray skript, QByteArray datei, QByteArray liste, QByteArray features,
                 Mitschrift& mitschrift)
        : m_skript(std::move(skript)), m_datei(std::move(datei)), m_liste(std::move(liste)),
          m_features(std::move(features)), m_m(mitschrift) {}

    // Fulfils the promise exactly once on either path, because the harness blocks on the port
    // before it connects. Port 0 says that listening failed.
    void laufen(std::promise<quint16>& portZusage) {
        QTcpServer lauscher;
        if (!lauscher.listen(QHostAddress::LocalHost, 0)) {
            portZusage.set_value(0);
            return;
        }
        portZusage.set_value(lauscher.serverPort());
        // Waits at most 100 times 20 ms, about two seconds, and less once m_ende is set, so a
        // client that never connects can't hold the thread.
        for (int i = 0; i < 100 && !m_ende && !lauscher.hasPendingConnections(); ++i)
            lauscher.waitForNewConnection(20);
        if (!lauscher.hasPendingConnections())
            return;
        m_steuer.reset(lauscher.nextPendingConnection());
        // The accepted socket is a child of `lauscher`, which is destroyed at the end of this
        // function. Without a parent it belongs to m_steuer alone and isn't deleted twice.
        m_steuer->setParent(nullptr);
        // Replies written back to back must not wait for the client's delayed acknowledgement.
        m_steuer->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // One control connection per run: a further connect to this port is refused.
        lauscher.close();
        if (!antworten("220 Skriptserver bereit", true))
            return;
        while (!m_ende && m_steuer->state() == QAbstractSocket::ConnectedState) {
            // Only complete lines are taken. The short wait lets the loop notice m_ende or a
            // closed connection about every 20 ms.
            if (!m_steuer->canReadLine()) {
                m_steuer->waitForReadyRead(20);
                continue;
            }
            if (!befehl(m_steuer->readLine().trimmed()))
                break;
        }
        m_steuer->abort();
    }

    // Set by the harness when it is done with the engine; the waiting loops of the server thread
    // poll it.
    std::atomic<bool> m_ende{false};

private:
    // Past the script's end this yields 0, which antworten() and uebertragen() both take as the
    // proper course. m_pos never passes the script's size.
    quint8 wahl() { return m_pos < m_skript.size() ? quint8(m_skript[m_pos++]) : 0; }
    quint16 zahl() { return quint16(wahl() << 8 | wahl()); }
    // The first byte is the length, the bytes after it the content. With a length of 200 and only
    // 5 bytes left it returns those 5, and m_pos moves by what was really taken.
    QByteArray stueck() {
        const int n = wahl();
        const QByteArray s = m_skript.mid(m_pos, n);
        m_pos += s.size();
        return s;
    }

    // Without an event loop nothing would flush the write buffer, so it is drained here; a lost
    // connection ends the wait.
    void senden(const QByteArray& roh) {
        m_steuer->write(roh);
        while (m_steuer->bytesToWrite() > 0 && m_steuer->state() == QAbstractSocket::ConnectedState)
            m_steuer->waitForBytesWritten(50);
    }

    // The proper reply, or what the script puts in its place; false: the connection is closed.
    // `wahlWert` receives the choice for the caller's variants.
    bool antworten(const QByteArray& richtig, bool ersteZeile = false, quint8* wahlWert = nullptr,
                   bool* roh = nullptr) {
        // One byte is consumed for each reply: 0xf0 and up sends raw bytes, 0xe0 to 0xef an entry
        // of the table, 0xdf drops the connection, and anything lower gives the proper reply.
        const quint8 w = wahl();
        if (wahlWert)
            *wahlWert = w;
        if (roh)
            *roh = false;
        if (w >= 0xf0) {
            if (roh)
                *roh = true;
            senden(stueck() + "\r\n");
            return true;
        }
        if (w >= 0xe0) {
            // The low four bits of the choice pick the entry, so there must be 16 of them. Some
            // are positive or preliminary codes that are merely out of place, and the last is a
            // multi-line reply that is never finished.
            static const char* const ablehnungen[] = {"500 Unbekannt",
                                                      "502 Nicht hier",
                                                      "550 Nein",
                                                      "421 Schluss",
                                                      "451 Fehler",
                                                      "425 Kein Kanal",
                                                      "331 Noch etwas",
                                                      "226 Fertig",
                                                      "120 Gleich",
                                                      "200 Gut",
                                                      "213 x",
                                                      "229 Kaputt (|||x|)",
                                                      "227 Kaputt (1,2)",
                                                      "530 Abgemeldet",
                                                      "150 Daten folgen",
                                                      "110-Neustart\r\n110 x"};
            const char* a = ablehnungen[w & 0xf];
            senden(QByteArray(a) + "\r\n");
            // After a 421 the server hangs up, as with the choice 0xe3, which picks entry 3.
            return qstrncmp(a, "421", 3) != 0;
        }
        if (w == 0xdf)
            return false;
        // A preliminary greeting comes before the real one for choices such as 0x0f or 0x1f; 0xdf
        // has already returned above.
        if (ersteZeile && w % 16 == 15)
            senden("120 Gleich\r\n");
        senden(richtig + "\r\n");
        return true;
    }

    // Returns false when the session is to end. The verb is compared in upper case, and all that
    // follows the first blank is the argument.
    bool befehl(const QByteArray& zeile) {
        const qsizetype luecke = zeile.indexOf(' ');
        const QByteArray verb = (luecke < 0 ? zeile : zeile.left(luecke)).toUpper();
        const QByteArray rest = luecke < 0 ? QByteArray() : zeile.mid(luecke + 1);
        if (verb == "USER")
            return antworten("331 Passwort bitte");
        if (verb == "PASS")
            return antworten("230 Angemeldet");
        if (verb == "SYST")
            return antworten("215 UNIX Type: L8");
        // m_features is inserted as it stands, so each of its lines must bring its leading blank
        // and its line end.
        if (verb == "FEAT")
            return antworten("211-Erweiterungen:\r\n" + m_features + "211 Ende");
        if (verb == "OPTS" || verb == "TYPE" || verb == "NOOP")
            return antworten("200 Gut");
        if (verb == "PWD")
            return antworten("257 \"/\"");
        if (verb == "CWD")
            return antworten("250 Gut");
        // The session ends whatever the script made of the reply.
        if (verb == "QUIT") {
            antworten("221 Auf Wiedersehen");
            return false;
        }
        if (verb == "ABOR")
            return antworten("426 Abgebrochen\r\n226 Abbruch erledigt");
        if (verb == "REST") {
            m_rest = rest.toLongLong();
            return antworten("350 Weiter ab " + rest);
        }
        if (verb == "SIZE")
            return groesse();
        if (verb == "EPSV" || verb == "PASV")
            return passiv(verb == "EPSV");
        if (verb == "RETR") {
            // The offset is clamped to the file: of 10 bytes, REST 4 leaves 6 to send and REST 50
            // leaves none.
            const QByteArray daten = m_datei.mid(qBound<qint64>(0, m_rest, m_datei.size()));
            // A restart offset counts for one RETR only.
            m_rest = 0;
            {
                // Clears what an earlier transfer left, so one that breaks off before its data is
                // written is recorded as empty. The block ends the lock before uebertragen(),
                // which takes the same non-recursive mutex.
                const std::lock_guard<std::mutex> sperre(m_m.sperre);
                m_m.retrGesehen = true;
                m_m.datei.clear();
                m_m.angekuendigt = Angabe::Keine;
            }
            return uebertragen(daten, true);
        }
        if (verb == "LIST" || verb == "MLSD" || verb == "NLST")
            return uebertragen(m_liste, false);
        return antworten("502 Nicht im Skript");
    }

    // Looks at the choice byte before antworten() consumes it: modulo 3, 0 gives the true size, 1
    // a number from the two bytes after it, 2 a refusal. The script bytes 01 02 00 give "213 512",
    // and 02 then chooses the next reply.
    bool groesse() {
        quint8 w = 0;
        bool roh = false;
        const QByteArray n = QByteArray::number(
            m_skript.size() > m_pos && quint8(m_skript[m_pos]) % 3 == 1 ? qint64(zahlVorschau())
                                                                        : m_datei.size());
        const bool ablehnen = m_skript.size() > m_pos && quint8(m_skript[m_pos]) % 3 == 2;
        const bool weiter = antworten(ablehnen ? "550 Keine Datei" : "213 " + n, false, &w, &roh);
        const std::lock_guard<std::mutex> sperre(m_m.sperre);
        if (!m_m.retrGesehen) {
            // With raw bytes or a table entry in place of the reply, the server can't tell which
            // size, if any, the engine read from it.
            if (roh || w >= 0xe0)
                m_m.size = Angabe::Unklar;
            else if (ablehnen)
                m_m.size = Angabe::Keine;
            else {
                m_m.size = Angabe::Zahl;
                m_m.sizeZahl = n.toLongLong();
            }
        }
        return weiter;
    }
    // A number from the bytes after the current choice, without taking them (they choose the
    // following replies as well).
    quint16 zahlVorschau() const {
        // Index 0 is the current choice, so the number starts at 1; bytes past the end count as 0.
        const auto b = [&](qsizetype i) {
            return m_pos + i < m_skript.size() ? quint8(m_skript[m_pos + i]) : 0;
        };
        return quint16(b(1) << 8 | b(2));
    }

    // Opens a fresh listener for the next transfer and closes the one before it. The engine may
    // connect before datenAnnehmen() is called, as the listener queues the connection.
    bool passiv(bool epsv) {
        m_daten = std::make_unique<QTcpServer>();
        if (!m_daten->listen(QHostAddress::LocalHost, 0))
            return antworten("425 Kein Datenport");
        const quint16 p = m_daten->serverPort();
        if (epsv)
            return antworten("229 Extended Passive Mode (|||" + QByteArray::number(p) + "|)");
        // The port goes out as two bytes: 50000 becomes 195,80, since 195 * 256 + 80 = 50000.
        return antworten("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(p >> 8) +
                         "," + QByteArray::number(p & 0xff) + ")");
    }

    // Returns null without a preceding EPSV or PASV, or when no connection comes within about a
    // second (50 times 20 ms).
    QTcpSocket* datenAnnehmen() {
        if (!m_daten)
            return nullptr;
        for (int i = 0; i < 50 && !m_ende && !m_daten->hasPendingConnections(); ++i)
            m_daten->waitForNewConnection(20);
        QTcpSocket* s = m_daten->nextPendingConnection();
        // The caller destroys the listener right after this, which would take a child socket with
        // it.
        if (s)
            s->setParent(nullptr);
        return s;
    }

    // Writes `daten` in pieces of `stueck` bytes (0: at once) and closes the connection.
    void datenSchreiben(QTcpSocket& s, const QByteArray& daten, qsizetype stueck) {
        // Ten bytes in pieces of 4 go out as 4, 4 and 2. `i` advances even when the connection is
        // gone, so the loop ends in any case.
        for (qsizetype i = 0; i < daten.size();) {
            const qsizetype n = stueck > 0 ? std::min(stueck, daten.size() - i) : daten.size();
            s.write(daten.constData() + i, n);
            i += n;
            // Each piece is flushed before the next is written; otherwise the socket would gather
            // them into one buffer.
            while (s.bytesToWrite() > 0 && s.state() == QAbstractSocket::ConnectedState && !m_ende)
                s.waitForBytesWritten(50);
        }
        // In stream mode, closing the connection is what marks the end of the data.
        s.disconnectFromHost();
        if (s.state() != QAbstractSocket::UnconnectedState)
            s.waitForDisconnected(200);
    }

    // A transfer's replies and data, by the script's choice: the whole data, with its size
    // announced rightly or wrongly, cut short, in small pieces, failed at the end, or done
    // without a data connection.
    bool uebertragen(const QByteArray& alles, bool retr) {
        // Script bytes are taken in a fixed order: the variant, then its own parameters, then the
        // choice for the reply. Variants 0 and 1 are the plain transfer. When cutting short, the
        // modulus of size + 1 allows every length from nothing to the whole and also works for
        // empty data.
        const quint8 v = wahl();
        const int variante = v % 8;
        QByteArray daten = alles;
        QByteArray start = "150 Daten folgen";
        qint64 angekuendigt = -1;
        if (variante == 2)
            angekuendigt = daten.size();
        else if (variante == 3)
            angekuendigt = zahl();
        else if (variante == 4)
            daten.truncate(zahl() % (daten.size() + 1));
        // An announced size of 0 is sent too; only -1 means that none is named.
        if (angekuendigt >= 0)
            start += " (" + QByteArray::number(angekuendigt) + " bytes).";
        if (variante == 7)
            start = "125 Kanal offen";
        // Pieces of 1 to 256 bytes. The extra script byte is consumed for this variant alone.
        const qsizetype stueckGroesse = variante == 7 ? 1 + wahl() : 0;
        if (variante == 6) {
            m_daten.reset();
            daten.clear();
            start = "226 Schon fertig";
        }
        bool roh = false;
        quint8 w = 0;
        const bool weiter = antworten(start, false, &w, &roh);
        {
            const std::lock_guard<std::mutex> sperre(m_m.sperre);
            if (retr) {
                // Raw bytes may or may not contain a size, hence Unklar. A table entry replaces
                // the whole reply, so the announcement never went out and counts as Keine.
                m_m.angekuendigt =
                    roh ? Angabe::Unklar
                        : (w < 0xe0 && angekuendigt >= 0 ? Angabe::Zahl : Angabe::Keine);
                m_m.angekuendigtZahl = angekuendigt;
            }
        }
        if (!weiter)
            return false;
        if (roh || w >= 0xe0 || variante == 6) {
            // No transfer follows a reply other than the proper one.
            m_daten.reset();
            return true;
        }
        const std::unique_ptr<QTcpSocket> s(datenAnnehmen());
        // A listener serves one transfer, so the next one needs a new EPSV or PASV.
        m_daten.reset();
        if (!s)
            return antworten("425 Keine Datenverbindung");
        datenSchreiben(*s, daten, stueckGroesse);
        {
            // Recorded before the closing reply goes out, so an engine that waits for that reply
            // finds the record complete. It is the data after any truncation, not the whole file.
            const std::lock_guard<std::mutex> sperre(m_m.sperre);
            (retr ? m_m.datei : m_m.liste) = daten;
        }
        return antworten(variante == 5 ? "451 Abgebrochen" : "226 Fertig");
    }

    QByteArray m_skript;
    qsizetype m_pos = 0;
    QByteArray m_datei;
    QByteArray m_liste;
    QByteArray m_features;
    // Owned by the harness, and must outlive the thread that runs laufen().
    Mitschrift& m_m;
    std::unique_ptr<QTcpSocket> m_steuer;
    std::unique_ptr<QTcpServer> m_daten;
    qint64 m_rest = 0;
};

// The marker tells a missing file from an empty one, so a target that has vanished doesn't pass
// for an empty download.
QByteArray Lesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

void Schreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(inhalt) != inhalt.size())
        Fund("lokale Datei nicht schreibbar");
}

// One folder serves all runs; DownloadPruefen() rewrites the target before each download, so no
// content carries over.
QTemporaryDir* g_ordner = nullptr;

// `art` 0 is a whole download, 2 a continued one, 1 and 3 are capped. `hoechstens` is -1 without a
// cap, and `ab` matters only for 2.
void DownloadPruefen(FtpMaschine& m, Mitschrift& mitschrift, int art, qint64 hoechstens, int ab,
                     bool ascii) {
    const QString ziel = g_ordner->filePath(QStringLiteral("ziel"));
    // For a continued download the file is exactly `ab` bytes long, so its length and the restart
    // offset agree.
    const QByteArray alt = art == 2 ? QByteArray(ab, 'v') : QByteArrayLiteral("alter Inhalt");
    Schreiben(ziel, alt);
    bool ok = true;
    try {
        if (art == 0)
            m.retr(QStringLiteral("datei"), ziel, true);
        else if (art != 2)
            m.retrHoechstens(QStringLiteral("datei"), ziel, true, hoechstens);
        else
            m.retrAb(QStringLiteral("datei"), ziel, ab);
    } catch (const FtpFehler&) {
        ok = false;
    }
    const QByteArray jetzt = Lesen(ziel);
    if (!ok) {
        // A failed download keeps the file that was there; a continued one may have grown.
        if (art != 2 && jetzt != alt)
            Fund("fehlgeschlagener Download hat die Datei verändert");
        if (art == 2 && !jetzt.startsWith(alt))
            Fund("fehlgeschlagene Fortsetzung hat den Anfang verändert");
        return;
    }
    // The server thread is still running at this point and may write to the record.
    const std::lock_guard<std::mutex> sperre(mitschrift.sperre);
    if (hoechstens >= 0 && jetzt.size() > hoechstens)
        Fund("Download über die Obergrenze hinaus");
    if (ascii)
        return; // line ends change the bytes
    // Success without a RETR is accepted only if the target is empty, or if it is a continuation,
    // which may have had nothing to fetch.
    if (!mitschrift.retrGesehen) {
        if (!jetzt.isEmpty() && art != 2)
            Fund("Download ohne RETR");
        return;
    }
    const QByteArray gesendet = mitschrift.datei;
    const qint64 anfang = art == 2 ? ab : 0;
    // Reaching the cap exactly counts as capped: with 16 bytes sent and a cap of 16, the engine
    // can't know whether more would follow, so the size comparison is skipped.
    const bool gekappt = hoechstens >= 0 && gesendet.size() >= hoechstens;
    const QByteArray erwartet =
        (art == 2 ? alt : QByteArray()) + (gekappt ? gesendet.left(hoechstens) : gesendet);
    if (jetzt != erwartet)
        Fund("Download hält nicht die gesendeten Bytes");
    if (gekappt)
        return;
    // SIZE takes precedence over the number in the reply to RETR. If the one that counts is
    // Unklar, there is nothing reliable to compare with.
    std::optional<qint64> groesse;
    if (mitschrift.size == Angabe::Zahl)
        groesse = mitschrift.sizeZahl;
    else if (mitschrift.size == Angabe::Unklar)
        return;
    else if (mitschrift.angekuendigt == Angabe::Zahl)
        groesse = mitschrift.angekuendigtZahl;
    else if (mitschrift.angekuendigt == Angabe::Unklar)
        return;
    // SIZE names the whole file, so the part already there is added: 100 bytes present and 200
    // sent match a SIZE of 300, while 150 sent should have been reported as a failure.
    if (groesse && anfang + gesendet.size() != *groesse)
        Fund("Download erfolgreich, aber nicht so groß wie angesagt");
}

// A listing that fails is a permitted outcome; the checks apply only to one the engine accepted.
void ListePruefen(FtpMaschine& m, Mitschrift& mitschrift, const FtpListenGrenzen& grenzen) {
    QList<FtpListenEintrag> liste;
    try {
        liste = m.list(QString(), false);
    } catch (const FtpFehler&) {
        return;
    }
    const std::lock_guard<std::mutex> sperre(mitschrift.sperre);
    if (liste.size() > grenzen.eintraege)
        Fund("Liste über die Grenze der Einträge");
    // Measures what the server sent and not what was parsed: a listing larger than the limit must
    // not be accepted, even if it yields few entries.
    if (mitschrift.liste.size() > grenzen.bytes)
        Fund("Liste über die Grenze der Bytes angenommen");
    for (const FtpListenEintrag& e : std::as_const(liste)) {
        // The raw bytes are used where the entry carries them, otherwise the name as UTF-8. The
        // name need only occur somewhere in the data sent, whatever the format of the lines.
        const QByteArray roh = e.nameRoh.isEmpty() ? e.name.toUtf8() : e.nameRoh;
        if (roh.isEmpty() || !mitschrift.liste.contains(roh))
            Fund("Name in der Liste, der nicht gesendet wurde");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt expects an application object before sockets are used; being static, it lasts for all
    // runs.
    static QCoreApplication app(*argc, *argv);
    // Drops Qt's warnings, which hostile replies could produce in masses, but still turns a fatal
    // message into a crash.
    qInstallMessageHandler([](QtMsgType typ, const QMessageLogContext&, const QString& text) {
        if (typ == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::abort();
        }
    });
    g_ordner = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t laenge) {
    FuzzedDataProvider fdp(daten, laenge);
    // FuzzedDataProvider takes integers from the end of the input and strings from its front, so
    // in a handmade corpus file these option bytes stand last.
    const quint8 optionen = fdp.ConsumeIntegral<quint8>();
    const quint8 wert1 = fdp.ConsumeIntegral<quint8>();
    const quint8 wert2 = fdp.ConsumeIntegral<quint8>();
    // A backslash followed by any other character ends the string before 8192 bytes; a doubled one
    // stands for a single backslash.
    const std::string datei = fdp.ConsumeRandomLengthString(8192);
    const std::string liste = fdp.ConsumeRandomLengthString(8192);
    const std::string skript = fdp.ConsumeRemainingBytesAsString();

    QByteArray features;
    if (optionen & 1)
        features += " SIZE\r\n";
    if (optionen & 2)
        features += " MLST type*;size*;modify*;UNIX.mode;\r\n";
    if (optionen & 4)
        features += " UTF8\r\n";
    if (optionen & 8)
        features += " REST STREAM\r\n";
    const bool ascii = optionen & 16;
    const int art = (optionen >> 5) & 3; // 0 retr, 1 capped, 2 continued, 3 capped
    // Kinds 1 and 3 have the low bit set. With wert1 = 2 and wert2 = 0x35 the cap is 2 * 16 + 5 =
    // 37; the range is 0 to 4095.
    const qint64 hoechstens = art & 1 ? qint64(wert1) * 16 + (wert2 & 15) : -1;
    const int ab = art == 2 ? wert2 : 0;
    FtpListenGrenzen grenzen;
    // The tight limits run from 1 to 2041 and from 1 to 16, so short inputs can reach them;
    // otherwise the defaults stay.
    if (optionen & 128)
        grenzen = {1 + qint64(wert1) * 8, 1 + wert2 % 16};

    // Declared before the server and the thread, which refer to it, so it is destroyed after them.
    Mitschrift mitschrift;
    SkriptServer server(QByteArray::fromStdString(skript), QByteArray::fromStdString(datei),
                        QByteArray::fromStdString(liste), features, mitschrift);
    std::promise<quint16> portZusage;
    std::future<quint16> port = portZusage.get_future();
    // The lambda captures locals by reference, so the thread has to be waited for before this
    // function returns.
    std::unique_ptr<QThread> faden(QThread::create([&] { server.laufen(portZusage); }));
    faden->start();
    {
        // The inner scope destroys the engine before the server is told to stop.
        FtpMaschine m;
        m.setTimeout(200);
        m.setListenGrenzen(grenzen);
        if (ascii)
            m.setTransferType(FtpTransferType::Ascii); // not connected yet: only remembered
        bool angemeldet = false;
        try {
            // port.get() blocks until the server listens or has given up.
            m.verbinden(QStringLiteral("127.0.0.1"), port.get());
            m.anmelden(QStringLiteral("nutzer"), QStringLiteral("geheim"));
            angemeldet = true;
        } catch (const FtpFehler&) {
        }
        if (angemeldet) {
            // The script may have dropped the connection during login, and the download may lose
            // it too, so each check first asks whether there still is one.
            if (m.verbunden())
                DownloadPruefen(m, mitschrift, art, hoechstens, ab, ascii);
            if (m.verbunden())
                ListePruefen(m, mitschrift, grenzen);
            try {
                // The script can answer QUIT with anything, so an error here is no finding.
                m.trennen();
            } catch (const FtpFehler&) {
            }
        }
    }
    // Set before waiting, so that the server leaves its polling loops soon instead of sitting out
    // their full time.
    server.m_ende = true;
    faden->wait();
    return 0;
}
