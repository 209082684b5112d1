// Stored form of the FTP password.
#include "support/testumgebung.h"

#include "config/kennwort.h"
#include "config/textdatei.h"

#include <QRegularExpression>

using namespace tarvik;

// Checks how a password becomes the text kept in the settings: each byte is shifted by a repeating
// key and written as uppercase hex, and reading undoes both steps. The first tests take the cipher
// and the hex conversion by themselves, the later ones the whole path from a QString to the stored
// text and back. That path uses the key from KennwortSchluessel, which an environment variable can
// replace, so a key set by one test must not outlive it.
class TestKennwort : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and data row, also when a failed QCOMPARE has returned early,
    // so a key set in schluesselAusUmgebung never stays behind in the environment.
    void cleanup() { qunsetenv("TARVIK_KENNWORT_SCHLUESSEL"); }

    void chiffrieren_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("schluessel");
        QTest::addColumn<QString>("hex");
        // The cipher adds the key byte to the text byte: 0x41 + 0x42 = 0x83.
        QTest::newRow("Summe") << "A"_qba
                               << "B"_qba
                               << "83";
        // The sum wraps at 256: 0xF0 + 0x51 = 0x141, of which only 0x41 is kept.
        QTest::newRow("Uebertrag") << "\xF0"_qba
                                   << "Q"_qba
                                   << "41";
        QTest::newRow("Byte 5") << "\x01"_qba
                                << "\x04"_qba
                                << "05";
        QTest::newRow("Null") << QByteArray(1, '\0') << QByteArray(1, '\0') << "00";
        QTest::newRow("leerer Text") << QByteArray() << "Q"_qba
                                     << "";
        // With an empty key the bytes pass unchanged, so "ab" is simply its own hex codes 61 62.
        QTest::newRow("leerer Schluessel") << "ab"_qba << QByteArray() << "6162";
        // Zero bytes let the key show through: A, B, then A again, because a key shorter than the
        // text starts over.
        QTest::newRow("Schluessel von vorn") << "\0\0\0"_qba
                                             << "AB"_qba
                                             << "414241";
    }
    void chiffrieren() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, schluessel);
        QFETCH(QString, hex);
        const QString gespeichert = TextNachHex(TextChiffrieren(text, schluessel, 1));
        QCOMPARE(gespeichert, hex);
        // Direction 0 takes the key off again, so this row checks the inverse of both the cipher
        // and the hex step.
        QCOMPARE(TextChiffrieren(HexNachText(gespeichert), schluessel, 0), text);
    }

    void alleBytes() {
        QByteArray alle;
        for (int i = 0; i < 256; ++i)
            alle.append(char(i));
        const QByteArray schluessel = KennwortSchluessel();
        QCOMPARE(schluessel, QByteArray(KennwortSchluesselStandard));
        // With 18 key bytes, the 256 values use the whole key 14 times and then its first 4 bytes.
        QCOMPARE(schluessel.size(), 18);
        const QString hex = TextNachHex(TextChiffrieren(alle, schluessel, 1));
        QCOMPARE(hex.size(), 512);
        QVERIFY(QRegularExpression("^[0-9A-F]*$").match(hex).hasMatch());
        QCOMPARE(TextChiffrieren(HexNachText(hex), schluessel, 0), alle);
        // Any direction other than 1 deciphers.
        QCOMPARE(TextChiffrieren(HexNachText(hex), schluessel, 7), alle);
    }

    void hexNachText_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QByteArray>("bytes");
        // A last digit without a partner is dropped: 41 and 42 are read, the 0 is not. A single
        // digit therefore gives no bytes at all.
        QTest::newRow("ungerade Laenge") << "41420"
                                         << "AB"_qba;
        QTest::newRow("ein Zeichen") << "4" << QByteArray();
        // Only uppercase digits count. The "a" is read as 0 but keeps its place in the pair, so
        // "4a" is 0x40.
        QTest::newRow("Kleinbuchstaben sind keine Ziffern") << "4a"
                                                            << "\x40"_qba;
        QTest::newRow("fremde Zeichen") << "Z1"
                                        << "\x01"_qba;
    }
    void hexNachText() {
        QFETCH(QString, hex);
        QFETCH(QByteArray, bytes);
        QCOMPARE(HexNachText(hex), bytes);
    }

    void rundReise_data() {
        QTest::addColumn<QString>("kennwort");
        QTest::newRow("leer") << QString();
        QTest::newRow("einfach") << QStringLiteral("geheim");
        QTest::newRow("ueber 127") << QStringLiteral("Pässwörd€ßÿ");
        // Exactly as long as the standard key; the next row is longer and needs the key to start
        // over.
        QTest::newRow("18 Zeichen") << QStringLiteral("abcdefghijklmnopqr");
        QTest::newRow("laenger als 18")
            << QStringLiteral("Ein sehr langes Kennwort mit Ü und 42 Zeichen!");
        QTest::newRow("ausserhalb 1252") << QStringLiteral("Łódź-ключ");
        // Code page 1252 bytes that happen to be valid UTF-8 as well.
        QTest::newRow("Maß§2024") << QStringLiteral("Maß§2024");
        // In code page 1252 this is C4 80, which is also a valid UTF-8 sequence for one other
        // character.
        QTest::newRow("Ä€") << QStringLiteral("Ä€");
        QTest::newRow("sieht aus wie UTF-8") << QStringLiteral("Ã¤Ã¶Ã¼");
        // The password itself looks like the mark. It is still stored as hex digits, so the reader
        // cannot mistake it for a marked value.
        QTest::newRow("Marke als Kennwort") << QStringLiteral("UTF8:41");
        QTest::newRow("18 Zeichen ausserhalb 1252") << QStringLiteral("ŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁŁ");
    }
    void rundReise() {
        QFETCH(QString, kennwort);
        const QString gespeichert = KennwortVerschluesseln(kennwort);
        // Every string contains the empty one, so the empty password has to be exempt here.
        QVERIFY(!gespeichert.contains(kennwort) || kennwort.isEmpty());
        QCOMPARE(gespeichert.isEmpty(), kennwort.isEmpty());
        QCOMPARE(KennwortEntschluesseln(gespeichert), kennwort);
    }

    // Every password code page 1252 can hold is stored exactly as on Windows; any other one
    // carries a mark that no Windows value can have (Windows values are pairs of hex digits).
    void gespeicherteForm_data() {
        QTest::addColumn<QString>("kennwort");
        QTest::addColumn<bool>("windows");
        QTest::newRow("ASCII") << QStringLiteral("geheim") << true;
        QTest::newRow("Maß§2024") << QStringLiteral("Maß§2024") << true;
        QTest::newRow("Ä€") << QStringLiteral("Ä€") << true;
        QTest::newRow("Marke als Kennwort") << QStringLiteral("UTF8:41") << true;
        QTest::newRow("Łódź") << QStringLiteral("Łódź") << false;
        QTest::newRow("Emoji") << QStringLiteral("a😀") << false;
    }
    void gespeicherteForm() {
        QFETCH(QString, kennwort);
        QFETCH(bool, windows);
        const QString gespeichert = KennwortVerschluesseln(kennwort);
        // The mark "UTF8:" has characters that are not hex digits, so a marked value can never
        // match this pattern.
        static const QRegularExpression hex(QStringLiteral("^([0-9A-F]{2})*$"));
        QCOMPARE(hex.match(gespeichert).hasMatch(), windows);
        if (windows)
            QCOMPARE(gespeichert,
                     TextNachHex(TextChiffrieren(NachCp1252(kennwort), KennwortSchluessel(), 1)));
        else
            QVERIFY(gespeichert.startsWith(QLatin1String("UTF8:")));
    }

    // A value in the Windows form is always code page 1252, also where its bytes would make
    // sense as UTF-8: the reader never guesses.
    void windowsFormWirdNieAlsUtf8Gelesen() {
        const QByteArray utf8 = QStringLiteral("ä€").toUtf8(); // C3 A4 E2 82 AC
        const QString gespeichert = TextNachHex(TextChiffrieren(utf8, KennwortSchluessel(), 1));
        // Each of the five bytes becomes one character of its own, although together they would be
        // the UTF-8 form of "ä€".
        QCOMPARE(KennwortEntschluesseln(gespeichert), VonCp1252(utf8));
        QCOMPARE(KennwortEntschluesseln(gespeichert), QStringLiteral("Ã¤â‚¬"));
    }

    void schluesselAusUmgebung() {
        const QString kennwort = QStringLiteral("geheim");
        const QString mitStandard = KennwortVerschluesseln(kennwort);
        qputenv("TARVIK_KENNWORT_SCHLUESSEL", "AnDeReRsChLuEsSeL");
        // The new key counts at once, so the variable must be looked up again after a change and
        // not just at program start.
        QCOMPARE(KennwortSchluessel(), QByteArray("AnDeReRsChLuEsSeL"));
        const QString mitEigenem = KennwortVerschluesseln(kennwort);
        QVERIFY(mitEigenem != mitStandard);
        QCOMPARE(KennwortEntschluesseln(mitEigenem), kennwort);
        // Empty means not set.
        qputenv("TARVIK_KENNWORT_SCHLUESSEL", "");
        QCOMPARE(KennwortVerschluesseln(kennwort), mitStandard);
    }
};

TARVIK_TEST_MAIN(TestKennwort)
#include "tst_kennwort.moc"
