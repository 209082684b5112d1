// SFTP listing entries as the program shows them: the rights text with setuid, setgid, sticky
// and every file type as over FTP, names the server should not send, and sizes beyond what a
// signed count holds; from crafted attributes and from a real OpenSSH listing.
#include "support/testumgebung.h"

#include "support/sshdtestserver.h"

#include "net/sftp/sftpmaschine.h"
#include "net/sftp/sftpprotokoll.h"

#include <QDir>

#include <libssh/sftp.h>
#include <sys/stat.h>

#include <limits>
#include <memory>

using namespace tarvik;
using tarvik::test::BytesSchreiben;
using tarvik::test::SshdTestServer;

// Checks how the attributes of a listing entry become its rights text, size and kind, first from
// attribute structs filled in by hand and then from a live sshd. The crafted rows go through
// SftpMaschine::EintragAus and on through SftpProtokoll::AlsFtpEintrag, so both forms of an entry
// are held against the same expected values. The live test makes the special files directly on
// disk, lists their folder over SFTP and looks the results up by name. The slots share no state;
// only the live one needs a server and skips without it.
class TestSftpListe : public QObject {
    Q_OBJECT
private slots:
    void eintrag_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<quint32>("modus");
        QTest::addColumn<int>("typ"); // libssh's file type, as it derives it from the mode
        QTest::addColumn<quint64>("groesse");
        QTest::addColumn<QString>("rechte"); // empty: no entry
        QTest::addColumn<qint64>("erwartet");
        const int datei = SSH_FILEXFER_TYPE_REGULAR;
        const int ordner = SSH_FILEXFER_TYPE_DIRECTORY;
        // FIFO, socket and both device kinds share this one type, so only the type bits of the
        // mode can give them their different first letters.
        const int besonders = SSH_FILEXFER_TYPE_SPECIAL;
        const qint64 groesste = std::numeric_limits<qint64>::max();
        // 0104755 is a regular file (0100000) with setuid (04000) and 0755; as the owner also has
        // x, the two together show as a small s.
        QTest::newRow("setuid") << QByteArray("su") << quint32(0104755) << datei << quint64(9)
                                << QStringLiteral("-rwsr-xr-x") << qint64(9);
        // Setuid without the owner's x shows as a capital S, so the rw- of 0644 becomes rwS.
        QTest::newRow("setuid ohne x") << QByteArray("su") << quint32(0104644) << datei
                                       << quint64(0) << QStringLiteral("-rwSr--r--") << qint64(0);
        // The setgid bit (02000) takes the group's x place: r-x becomes r-s.
        QTest::newRow("setgid Ordner") << QByteArray("sg") << quint32(042755) << ordner
                                       << quint64(0) << QStringLiteral("drwxr-sr-x") << qint64(0);
        QTest::newRow("sticky") << QByteArray("tmp") << quint32(041777) << ordner << quint64(0)
                                << QStringLiteral("drwxrwxrwt") << qint64(0);
        // 041776 lacks only the last x of the row before, which turns t into T.
        QTest::newRow("sticky ohne x") << QByteArray("tmp") << quint32(041776) << ordner
                                       << quint64(0) << QStringLiteral("drwxrwxrwT") << qint64(0);
        QTest::newRow("alles") << QByteArray("a") << quint32(0107777) << datei << quint64(0)
                               << QStringLiteral("-rwsrwsrwt") << qint64(0);
        QTest::newRow("FIFO") << QByteArray("f") << quint32(010644) << besonders << quint64(0)
                              << QStringLiteral("prw-r--r--") << qint64(0);
        QTest::newRow("Socket") << QByteArray("s") << quint32(0140755) << besonders << quint64(0)
                                << QStringLiteral("srwxr-xr-x") << qint64(0);
        QTest::newRow("Zeichengerät") << QByteArray("c") << quint32(020666) << besonders
                                      << quint64(0) << QStringLiteral("crw-rw-rw-") << qint64(0);
        QTest::newRow("Blockgerät") << QByteArray("b") << quint32(060660) << besonders << quint64(0)
                                    << QStringLiteral("brw-rw----") << qint64(0);
        QTest::newRow("Verweis") << QByteArray("l") << quint32(0120777)
                                 << int(SSH_FILEXFER_TYPE_SYMLINK) << quint64(4)
                                 << QStringLiteral("lrwxrwxrwx") << qint64(4);
        // With no type bits in the mode, the leading d can come only from the type field.
        QTest::newRow("Ordner ohne Typbits")
            << QByteArray("o") << quint32(0755) << ordner << quint64(0)
            << QStringLiteral("drwxr-xr-x") << qint64(0);
        QTest::newRow("leerer Name")
            << QByteArray() << quint32(0100644) << datei << quint64(1) << QString() << qint64(0);
        QTest::newRow("Punkt") << QByteArray(".") << quint32(040755) << ordner << quint64(0)
                               << QString() << qint64(0);
        QTest::newRow("2^63 - 1") << QByteArray("g") << quint32(0100644) << datei
                                  << quint64(groesste) << QStringLiteral("-rw-r--r--") << groesste;
        // One more than a qint64 holds: the size stops at the largest value, where a plain cast
        // would turn negative.
        QTest::newRow("2^63") << QByteArray("g") << quint32(0100644) << datei << (quint64(1) << 63)
                              << QStringLiteral("-rw-r--r--") << groesste;
        QTest::newRow("2^64 - 1") << QByteArray("g") << quint32(0100644) << datei
                                  << std::numeric_limits<quint64>::max()
                                  << QStringLiteral("-rw-r--r--") << groesste;
    }
    void eintrag() {
        QFETCH(QByteArray, name);
        QFETCH(quint32, modus);
        QFETCH(int, typ);
        QFETCH(quint64, groesse);
        QFETCH(QString, rechte);
        QFETCH(qint64, erwartet);
        // The braces zero the whole struct, so the pointers not set below, such as the long name,
        // are null.
        sftp_attributes_struct a{};
        // The struct only borrows the buffer of name, which must therefore outlive it. For an
        // empty QByteArray this is a pointer to a zero byte, not null.
        a.name = name.data();
        a.type = quint8(typ);
        a.permissions = modus;
        a.size = groesse;
        // The flags tell which fields the server sent; mode and size count only when marked here.
        a.flags = SSH_FILEXFER_ATTR_PERMISSIONS | SSH_FILEXFER_ATTR_SIZE;
        const std::optional<SftpListenEintrag> e = SftpMaschine::EintragAus(a);
        // An empty rights text in the row stands for "no entry", so this has to be settled before
        // e is dereferenced.
        QCOMPARE(e.has_value(), !rechte.isEmpty());
        if (!e)
            return;
        QCOMPARE(e->nameRoh, name);
        QCOMPARE(e->rechte, rechte);
        QCOMPARE(e->groesse, erwartet);
        // The mode is kept as it came: for the folder without type bits it stays 0755, although
        // the text begins with d.
        QCOMPARE(e->modus, modus);
        // The session's form keeps the text and tells what may be replaced.
        const FtpListenEintrag f = SftpProtokoll::AlsFtpEintrag(*e);
        QCOMPARE(f.rechte, rechte);
        QCOMPARE(f.groesse, erwartet);
    }

    // A real listing of OpenSSH: a setuid program, a FIFO, a sticky folder.
    void echteListe() {
        // An agent inherited from the environment would be tried ahead of the key file set below.
        qunsetenv("SSH_AUTH_SOCK");
        SshdTestServer server;
        if (!server.laeuft())
            QSKIP(qPrintable(server.fehler()));
        const QString w = server.wurzel() + QStringLiteral("/besonders");
        QVERIFY(QDir().mkpath(w + QStringLiteral("/tmp")));
        QVERIFY(BytesSchreiben(w + QStringLiteral("/programm"), "#!/bin/sh\n"));
        // The mode is set after the content because a write can clear the setuid bit.
        QCOMPARE(::chmod(QFile::encodeName(w + QStringLiteral("/programm")), 04755), 0);
        // mkfifo applies the umask to 0644, so the text expected below needs a umask that takes
        // none of these bits, such as 022.
        QCOMPARE(::mkfifo(QFile::encodeName(w + QStringLiteral("/rohr")), 0644), 0);
        QCOMPARE(::chmod(QFile::encodeName(w + QStringLiteral("/tmp")), 01777), 0);
        SftpMaschine m;
        m.setTimeout(10000);
        m.setHostSchluesselPin(server.hostSchluesselPin());
        m.setSchluesseldatei(server.schluesseldatei());
        m.verbinden(QStringLiteral("127.0.0.1"), server.port());
        // Without a password the key file is the only way in.
        m.anmelden(server.benutzer(), {});
        // Keyed by name, so the order in which the server lists the files doesn't matter.
        QMap<QString, QString> rechte;
        QMap<QString, FtpEintragArt> art;
        for (const SftpListenEintrag& e : m.list(w)) {
            rechte[e.name] = e.rechte;
            art[e.name] = SftpProtokoll::AlsFtpEintrag(e).art;
        }
        // The rights are compared before the kinds: a missing name gives an empty text here and
        // fails, while a missing kind would be the enum's zero value, which might match.
        QCOMPARE(rechte.value(QStringLiteral("programm")), QStringLiteral("-rwsr-xr-x"));
        QCOMPARE(rechte.value(QStringLiteral("rohr")), QStringLiteral("prw-r--r--"));
        QCOMPARE(rechte.value(QStringLiteral("tmp")), QStringLiteral("drwxrwxrwt"));
        QCOMPARE(art.value(QStringLiteral("programm")), FtpEintragArt::Datei);
        QCOMPARE(art.value(QStringLiteral("rohr")), FtpEintragArt::Sonstiges);
        QCOMPARE(art.value(QStringLiteral("tmp")), FtpEintragArt::Ordner);
    }
};

// The moc include behind this line is needed because the Q_OBJECT class is defined in a .cpp file
// and not in a header.
TARVIK_TEST_MAIN(TestSftpListe)
#include "tst_sftpliste.moc"
