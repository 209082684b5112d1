/*
 * Runs a private D-Bus session bus and, on request, a gnome-keyring-daemon on it, and lets tests
 * lock and read that keyring. The constructor works in a fixed order: folders, bus configuration,
 * dbus-daemon, its address, the keyring daemon, and a wait for the Secret Service name. A checked
 * step that fails leaves its reason in m_fehler and ends the set-up there. What the parts share is
 * the bus address: it goes into this process' environment, to the daemon, to secret-tool and to
 * the short-lived connections.
 */
#include "schluesselbundtest.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace tarvik::test {

namespace {

const QString Dienst = QStringLiteral("org.freedesktop.secrets");

// With unix:dir= the daemon picks the socket's name inside the folder itself, so the address is
// known only once it has been printed.
QString busKonfiguration(const QString& ordner) {
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
        .arg(ordner);
}

// Asks with terminate first and kills after 3 s. A null pointer, left by a constructor that
// returned early, and a process that has already ended are both skipped.
void beenden(std::unique_ptr<QProcess>& prozess) {
    if (!prozess || prozess->state() == QProcess::NotRunning)
        return;
    prozess->terminate();
    if (!prozess->waitForFinished(3000)) {
        prozess->kill();
        prozess->waitForFinished(3000);
    }
}

} // namespace

SchluesselbundTest::SchluesselbundTest(bool mitDienst)
    : m_wurzel(QDir::tempPath() + QStringLiteral("/tarvik-schluesselbund-XXXXXX")) {
    const QString w = m_wurzel.path();
    for (const char* o : {"/home", "/daten", "/run", "/bus"})
        QDir().mkpath(w + QLatin1String(o));
    // The XDG base directory rules want the runtime folder open to its owner only.
    QFile::setPermissions(w + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile konfiguration(w + QStringLiteral("/bus.conf"));
    if (!konfiguration.open(QIODevice::WriteOnly) ||
        konfiguration.write(busKonfiguration(w + QStringLiteral("/bus")).toUtf8()) < 0) {
        m_fehler = QStringLiteral("bus.conf nicht schreibbar");
        return;
    }
    // Closing writes out the buffered text, which dbus-daemon reads as soon as it starts.
    konfiguration.close();

    m_bus = std::make_unique<QProcess>();
    // Separate channels keep warnings on standard error out of the address line read below.
    m_bus->setProcessChannelMode(QProcess::SeparateChannels);
    // Without --nofork the daemon could detach itself, and m_bus would no longer hold the process
    // that the destructor has to end.
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + konfiguration.fileName(),
                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_bus->waitForStarted(5000)) {
        m_fehler = QStringLiteral("dbus-daemon startet nicht: ") + m_bus->errorString();
        return;
    }
    QElapsedTimer uhr;
    uhr.start();
    // Waits for a whole line, so that no half address is taken; after 5 s an empty line counts as
    // failure.
    while (!m_bus->canReadLine() && uhr.elapsed() < 5000)
        m_bus->waitForReadyRead(100);
    m_adresse = QString::fromUtf8(m_bus->readLine()).trimmed();
    if (m_adresse.isEmpty()) {
        m_fehler = QStringLiteral("dbus-daemon nennt keine Adresse: ") +
                   QString::fromLocal8Bit(m_bus->readAllStandardError());
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_adresse.toUtf8());
    // This is a successful end too: the bus answers, m_fehler is empty, and no Secret Service is
    // registered on it.
    if (!mitDienst)
        return;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), w + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), w + QStringLiteral("/daten"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), w + QStringLiteral("/run"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_adresse);
    // Without these names nothing started from this environment finds the user's display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_dienst = std::make_unique<QProcess>();
    m_dienst->setProcessEnvironment(env);
    m_dienst->start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                     QStringLiteral("--components=secrets")});
    if (!m_dienst->waitForStarted(5000)) {
        m_fehler = QStringLiteral("gnome-keyring-daemon startet nicht: ") + m_dienst->errorString();
        return;
    }
    // The login keyring's password, read by --unlock up to the end of the input.
    // (QProcess writes from the event loop; this loop has none, so it waits for the bytes.)
    m_dienst->write("test-schluesselbund");
    m_dienst->waitForBytesWritten(5000);
    m_dienst->closeWriteChannel();

    const QString name = QStringLiteral("tarvik-test-warten");
    {
        // The inner block destroys this QDBusConnection before disconnectFromBus, because a
        // connection is closed only when its last copy is gone.
        QDBusConnection bus = QDBusConnection::connectToBus(m_adresse, name);
        uhr.restart();
        // A started daemon has not claimed its name yet. The loop ends when the name is
        // registered, after 10 s, or as soon as the daemon is no longer running.
        while (!(bus.isConnected() && bus.interface()->isServiceRegistered(Dienst)) &&
               uhr.elapsed() < 10000 && m_dienst->state() == QProcess::Running)
            QThread::msleep(50);
        // The loop may have ended for any of its reasons, so the name is asked for again;
        // interface() is null without a connection and is tested first.
        if (!bus.interface() || !bus.interface()->isServiceRegistered(Dienst))
            m_fehler = QStringLiteral("Secret Service meldet sich nicht: ") +
                       QString::fromLocal8Bit(m_dienst->readAllStandardError());
    }
    QDBusConnection::disconnectFromBus(name);
}

SchluesselbundTest::~SchluesselbundTest() {
    // The keyring daemon goes first, while its bus still exists.
    beenden(m_dienst);
    beenden(m_bus);
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// True means that the service replied without an error within 5 s; what the reply holds is not
// looked at. fehler is written only on failure.
bool SchluesselbundTest::sperren(QString& fehler) {
    const QString name = QStringLiteral("tarvik-test-sperren");
    bool ok = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_adresse, name);
        QDBusMessage m = QDBusMessage::createMethodCall(
            Dienst, QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
        // A list of object paths gives the D-Bus type "ao" that Lock expects; a list of strings
        // would be sent as "as" and would not match.
        m.setArguments({QVariant::fromValue(QList<QDBusObjectPath>{
            QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))})});
        const QDBusMessage antwort = bus.call(m, QDBus::Block, 5000);
        ok = antwort.type() == QDBusMessage::ReplyMessage;
        if (!ok)
            fehler = antwort.errorMessage();
    }
    QDBusConnection::disconnectFromBus(name);
    return ok;
}

// The exit status is not reported: callers look for the lines they need and find none if the tool
// failed or did not start.
QString SchluesselbundTest::secretTool(const QStringList& argumente) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_adresse);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("secret-tool"), argumente);
    p.closeWriteChannel();
    p.waitForFinished(10000);
    // secret-tool writes the attributes of "search" to standard error, the rest to standard
    // output.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The search goes by the attribute "server", not by the item's label. "secret = " has 9
// characters, so "secret = abc" gives "abc"; the first match wins, and of a secret with several
// lines only the first is returned.
QString SchluesselbundTest::geheimMitLabel(const QString& label) const {
    const QStringList zeilen = secretTool({QStringLiteral("search"), QStringLiteral("--all"),
                                           QStringLiteral("server"), label})
                                   .split(u'\n');
    for (const QString& z : zeilen)
        if (z.startsWith(QLatin1String("secret = ")))
            return z.mid(9);
    return {};
}

QStringList SchluesselbundTest::labels() const {
    QStringList ergebnis;
    // Every item Tarvik writes has the attribute "type" = "plaintext" (QtKeychain's schema).
    const QStringList zeilen = secretTool({QStringLiteral("search"), QStringLiteral("--all"),
                                           QStringLiteral("type"), QStringLiteral("plaintext")})
                                   .split(u'\n');
    // "label = " has 8 characters, so "label = Mail" gives "Mail". Equal labels stay in the list,
    // in the tool's order.
    for (const QString& z : zeilen)
        if (z.startsWith(QLatin1String("label = ")))
            ergebnis << z.mid(8);
    return ergebnis;
}

} // namespace tarvik::test
