/*
 * Redirects the process environment to a throwaway folder tree, supplies small file, byte and port
 * helpers, and replaces the program's message-box answerer with a scripted one. The environment is
 * changed once per process, and later calls only return the same root. The scripted answerer hooks
 * in on construction and puts the previous one back on destruction, so nested instances must end
 * in reverse order.
 */
#include "testumgebung.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdlib>

namespace tarvik::test {
namespace {
QTemporaryDir* wurzelVerzeichnis = nullptr;
}

QString UmgebungEinrichten() {
    if (!wurzelVerzeichnis) {
        static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tarvik-test-XXXXXX"));
        wurzelVerzeichnis = &dir;
        const QString root = dir.path();
        for (const char* sub : {"home", "config", "run", "home/Documents"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        // The XDG rules require the runtime folder to be accessible to its owner alone (mode
        // 0700).
        QFile::setPermissions(root + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/run")));
        qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(root + QStringLiteral("/home/Documents")));
        // The user's desktop keyring is never touched: a test that needs one starts its own.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // A platform already set by the caller wins, so a run can be made visible.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return wurzelVerzeichnis->path();
}

QString TestWurzel() {
    return UmgebungEinrichten();
}

QString TextLesen(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray ZufallsBytes(qsizetype n, quint32 saat) {
    QByteArray d(n, Qt::Uninitialized);
    QRandomGenerator gen(saat);
    // Each byte uses up one 32-bit draw; drawing fewer would change the data for every seed.
    for (qsizetype i = 0; i < n; ++i)
        d[i] = char(gen.generate() & 0xff);
    return d;
}

bool BytesSchreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size();
}

quint16 FreierPort(QString& fehler) {
    QTcpServer frei;
    if (!frei.listen(QHostAddress::LocalHost, 0)) {
        fehler = frei.errorString();
        return 0;
    }
    // The listener closes on return, so another process can take the port before the caller binds
    // it.
    return frei.serverPort();
}

MeldungsAttrappe::MeldungsAttrappe(tarvik::Antwort standard) : m_standard(standard) {
    m_vorher = tarvik::setzeBeantworter([this](const tarvik::Anfrage& a, QString* eingabe) {
        anfragen.append(a);
        if (m_queue.isEmpty())
            return a.art == tarvik::MeldungsArt::Information ||
                           a.art == tarvik::MeldungsArt::Warnung ||
                           a.art == tarvik::MeldungsArt::Fehler
                       ? tarvik::Antwort::Ok
                       : m_standard;
        // Notices use up queued answers too: with Ja queued, an Information box shown before the
        // question takes it, and the question gets m_standard.
        Geplant g = m_queue.takeFirst();
        // A null text keeps the box's preset input; an empty, non-null one clears it.
        if (eingabe && !g.text.isNull())
            *eingabe = g.text;
        return g.antwort;
    });
}

MeldungsAttrappe::~MeldungsAttrappe() {
    tarvik::setzeBeantworter(std::move(m_vorher));
}

void MeldungsAttrappe::antworte(tarvik::Antwort antwort, const QString& text) {
    m_queue.append({antwort, text});
}

QStringList MeldungsAttrappe::texte() const {
    QStringList l;
    for (const auto& a : anfragen)
        l << a.text;
    return l;
}

} // namespace tarvik::test
