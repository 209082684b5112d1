/*
 * Drives NetworkManager by running nmcli as a child process and waiting for it, so these calls
 * block the calling thread. Queries run through Abfragen, which collects the output, then
 * TerseZeilen, which cuts it into rows, and IstEinwahlTyp picks the rows that matter. A query that
 * fails to run counts as no dial-up service, while output of an unexpected shape is passed on as
 * nullopt by the two listing methods. Dialling and hanging up start their own processes, with
 * other time limits.
 */
#include "platform/einwahlnmcli.h"

#include <QProcess>

namespace tarvik {
namespace {

const QString nmcli = QStringLiteral("nmcli");
// Listing calls answer at once; a NetworkManager that hangs must not stall the program.
constexpr int abfrageGrenzeMs = 30000;
// Applies to each connection separately, so hanging up several can take a multiple of this.
constexpr int auflegenGrenzeMs = 60000;

// Bytes are gathered first and decoded per complete field, so a multi-byte UTF-8 character is
// never cut. An escaped character loses its backslash and does not separate: a\:b:vpn gives "a:b"
// and "vpn". A lone backslash at the very end is kept.
QStringList ZeileTeilen(const QByteArray& zeile) {
    QStringList felder;
    QByteArray feld;
    for (qsizetype i = 0; i < zeile.size(); ++i) {
        const char c = zeile.at(i);
        if (c == '\\' && i + 1 < zeile.size()) {
            feld.append(zeile.at(++i));
        } else if (c == ':') {
            felder << QString::fromUtf8(feld);
            feld.clear();
        } else {
            feld.append(c);
        }
    }
    felder << QString::fromUtf8(feld);
    return felder;
}

} // namespace

Einwahl& SystemEinwahl() {
    static NmcliEinwahl einwahl;
    return einwahl;
}

bool NmcliEinwahl::IstEinwahlTyp(const QString& typ) {
    return typ == QLatin1String("gsm") || typ == QLatin1String("cdma") ||
           typ == QLatin1String("pppoe") || typ == QLatin1String("vpn");
}

std::optional<QList<QStringList>> NmcliEinwahl::TerseZeilen(const QByteArray& ausgabe, int felder) {
    QList<QStringList> zeilen;
    for (QByteArray zeile : ausgabe.split('\n')) {
        if (zeile.endsWith('\r'))
            zeile.chop(1);
        if (zeile.isEmpty())
            continue;
        QStringList teile = ZeileTeilen(zeile);
        // One odd row rejects the whole output, since a partial list would look complete. Empty
        // output is no error and gives an empty list.
        if (teile.size() != felder)
            return std::nullopt;
        zeilen << teile;
    }
    return zeilen;
}

std::optional<QByteArray> NmcliEinwahl::Abfragen(const QStringList& argumente) {
    QProcess prozess;
    // Warnings on standard error stay out of the rows to be parsed.
    prozess.setProcessChannelMode(QProcess::SeparateChannels);
    prozess.start(nmcli, argumente, QIODevice::ReadOnly);
    if (!prozess.waitForStarted())
        return std::nullopt;
    if (!prozess.waitForFinished(abfrageGrenzeMs)) {
        prozess.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        prozess.waitForFinished();
        return std::nullopt;
    }
    if (prozess.exitStatus() != QProcess::NormalExit || prozess.exitCode() != 0)
        return std::nullopt;
    return prozess.readAllStandardOutput();
}

std::optional<QStringList> NmcliEinwahl::Einwahleintraege() {
    const auto ausgabe =
        Abfragen({QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("NAME,TYPE"),
                  QStringLiteral("connection"), QStringLiteral("show")});
    if (!ausgabe)
        return QStringList{};
    const auto zeilen = TerseZeilen(*ausgabe, 2);
    if (!zeilen)
        return std::nullopt;
    QStringList namen;
    for (const QStringList& z : *zeilen) {
        if (IstEinwahlTyp(z.at(1)))
            namen << z.at(0);
    }
    return namen;
}

ProxyEinstellung NmcliEinwahl::Proxy() {
    ProxyEinstellung proxy;
    for (const char* name :
         {"ftp_proxy", "FTP_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        if (!qEnvironmentVariableIsSet(name))
            continue;
        proxy.aktiviert = true;
        const QString wert = qEnvironmentVariable(name);
        // The first non-empty value wins, but a variable that is set and empty still switches the
        // proxy on: an empty ftp_proxy with http_proxy "p:8080" gives enabled, server "p:8080".
        if (proxy.server.isEmpty())
            proxy.server = wert;
    }
    return proxy;
}

std::optional<int> NmcliEinwahl::AktiveVerbindungen() {
    const auto ausgabe = Abfragen({QStringLiteral("-t"), QStringLiteral("-f"),
                                   QStringLiteral("TYPE,STATE"), QStringLiteral("connection"),
                                   QStringLiteral("show"), QStringLiteral("--active")});
    if (!ausgabe)
        return 0;
    const auto zeilen = TerseZeilen(*ausgabe, 2);
    if (!zeilen)
        return std::nullopt;
    int anzahl = 0;
    for (const QStringList& z : *zeilen) {
        // The type comes first in this query, unlike in the NAME,TYPE ones. A connection still
        // being set up is not counted.
        if (IstEinwahlTyp(z.at(0)) && z.at(1) == QLatin1String("activated"))
            ++anzahl;
    }
    return anzahl;
}

bool NmcliEinwahl::Waehlen(const QString& eintrag) {
    QProcess prozess;
    // The name travels as one argument after "id", so blanks, quotes or a leading "-" can
    // neither split it nor turn it into an option.
    prozess.start(
        nmcli, {QStringLiteral("connection"), QStringLiteral("up"), QStringLiteral("id"), eintrag});
    if (!prozess.waitForStarted())
        return false;
    // No time limit here: dialling may take as long as nmcli lets it. The exit code is not looked
    // at, so true only means that nmcli started.
    prozess.waitForFinished(-1);
    return true;
}

void NmcliEinwahl::AktiveAuflegen() {
    const auto ausgabe = Abfragen({QStringLiteral("-t"), QStringLiteral("-f"),
                                   QStringLiteral("NAME,TYPE"), QStringLiteral("connection"),
                                   QStringLiteral("show"), QStringLiteral("--active")});
    if (!ausgabe)
        return;
    const auto zeilen = TerseZeilen(*ausgabe, 2);
    if (!zeilen)
        return;
    for (const QStringList& z : *zeilen) {
        if (!IstEinwahlTyp(z.at(1)))
            continue;
        QProcess prozess;
        prozess.start(nmcli, {QStringLiteral("connection"), QStringLiteral("down"),
                              QStringLiteral("id"), z.at(0)});
        // If nmcli can't be started for one connection, the remaining ones are not tried; a
        // hang-up that runs too long is only killed, and the loop goes on.
        if (!prozess.waitForStarted())
            return;
        if (!prozess.waitForFinished(auflegenGrenzeMs)) {
            prozess.kill();
            prozess.waitForFinished();
        }
    }
}

void NmcliEinwahl::AutoEinwahlAuflegen() {
    AktiveAuflegen();
}

void NmcliEinwahl::EinwahlAuflegen() {
    AktiveAuflegen();
}

} // namespace tarvik
