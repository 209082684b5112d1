/*
 * Keeps passwords and passphrases in the desktop keyring by two routes: D-Bus calls of its own
 * find out the lock state and unlock, QtKeychain jobs move the secret itself. Reading and writing
 * pass bereitOderFehler first, so a keyring found locked ends as an error text before a job
 * starts; deleting stops only when no keyring is reachable. Checks and unlocking open a bus
 * connection of their own, and s_frist is the limit they share with the jobs. Jobs and the unlock
 * prompt wait in a nested event loop, so other events of the thread, including a second click, can
 * run before the call returns.
 */
#include "config/schluesselbund.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>
#include <qt6keychain/keychain.h>

#include <memory>

namespace tarvik {

namespace {

// Milliseconds for each D-Bus call and each job, not for a whole function: SchluesselbundPruefen
// can make three calls in a row (SearchItems, ReadAlias, Get), so the default may add up to 60 s.
int s_frist = 20000;

const QString Dienst = QStringLiteral("org.freedesktop.secrets");
const QString DienstPfad = QStringLiteral("/org/freedesktop/secrets");
const QString DienstSchnittstelle = QStringLiteral("org.freedesktop.Secret.Service");

// A session bus that can be reached without starting one: a bus launched on demand (X11
// autolaunch) would be a fresh, empty one and only cost time.
bool sitzungsbusErreichbar(QString* grund) {
    const QByteArray adresse = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!adresse.isEmpty() && !adresse.startsWith("disabled:"))
        return true;
    const QString laufzeit = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The socket counts only when no address is set; an address of "disabled:" skips this test and
    // ends in false, even if the socket exists.
    if (adresse.isEmpty() && !laufzeit.isEmpty() &&
        QFileInfo(laufzeit + QStringLiteral("/bus")).exists())
        return true;
    if (grund)
        *grund = QStringLiteral("keine Desktop-Sitzung (kein D-Bus-Sitzungsbus)");
    return false;
}

// A private connection per check: it reads the bus address as it is now, not as it was when
// the program started.
class Busverbindung {
public:
    // connectToBus hands back an existing connection when the name is taken, so the UUID is what
    // makes each one new. m_name must stay declared before m_bus, whose initialiser reads it.
    Busverbindung()
        : m_name(QStringLiteral("tarvik-schluesselbund-") + QUuid::createUuid().toString()),
          m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name)) {}
    ~Busverbindung() { QDBusConnection::disconnectFromBus(m_name); }
    // A copy would carry the same name, and the first destructor to run would disconnect the
    // other's connection.
    Busverbindung(const Busverbindung&) = delete;
    Busverbindung& operator=(const Busverbindung&) = delete;

    QDBusConnection& bus() { return m_bus; }

    // Blocks without running an event loop. A failure or timeout comes back as an error message,
    // so check type() for ReplyMessage before reading the arguments.
    QDBusMessage rufen(const QString& pfad, const QString& schnittstelle, const QString& methode,
                       const QVariantList& argumente) {
        QDBusMessage m = QDBusMessage::createMethodCall(Dienst, pfad, schnittstelle, methode);
        m.setArguments(argumente);
        return m_bus.call(m, QDBus::Block, s_frist);
    }

private:
    QString m_name;
    QDBusConnection m_bus;
};

QString fehlerText(const QDBusMessage& antwort) {
    return antwort.errorMessage().isEmpty() ? antwort.errorName() : antwort.errorMessage();
}

// The path of the default collection; empty when there is none.
QString standardSammlung(Busverbindung& v) {
    const QDBusMessage alias = v.rufen(DienstPfad, DienstSchnittstelle, QStringLiteral("ReadAlias"),
                                       {QStringLiteral("default")});
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty())
        return {};
    const QString pfad = alias.arguments().constFirst().value<QDBusObjectPath>().path();
    // D-Bus has no null path; the service answers "/" when the alias points to nothing. A failed
    // call gives the same empty result.
    return pfad == QLatin1String("/") ? QString() : pfad;
}

// The default collection's "Locked" property: 1 locked, 0 open, -1 no such collection.
int standardSammlungGesperrt(Busverbindung& v) {
    const QString pfad = standardSammlung(v);
    if (pfad.isEmpty())
        return -1;
    const QDBusMessage gesperrt =
        v.rufen(pfad, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    if (gesperrt.type() != QDBusMessage::ReplyMessage || gesperrt.arguments().isEmpty())
        return -1;
    // Properties.Get wraps the value in a variant, so it has to be unwrapped before toBool().
    return gesperrt.arguments().constFirst().value<QDBusVariant>().variant().toBool() ? 1 : 0;
}

// Receives the end of an unlock prompt (the desktop's password question).
class PromptAntwort : public QObject {
    Q_OBJECT
public:
    explicit PromptAntwort(QEventLoop& schleife) : m_schleife(schleife) {}
    bool fertig = false;
    // Starts as true, so nothing but a Completed signal carrying false counts as unlocked.
    bool abgewiesen = true;

public slots:
    // Connected by its signature as a string, so a changed name or parameter list breaks the
    // connection at run time, not at compile time.
    void Completed(bool abgewiesenVomNutzer, const QDBusVariant&) {
        fertig = true;
        abgewiesen = abgewiesenVomNutzer;
        m_schleife.quit();
    }

private:
    QEventLoop& m_schleife;
};

// Runs a QtKeychain job to its end or the time limit. A job still running at the limit is
// left to delete itself when it ends.
bool jobAusfuehren(QKeychain::Job* job, QString& fehler) {
    // On true the job has ended and still belongs to the caller. On false it is still running and
    // the caller must release() its pointer, or the job would be destroyed in mid-work.
    QEventLoop schleife;
    bool fertig = false;
    QObject::connect(job, &QKeychain::Job::finished, &schleife, [&] {
        fertig = true;
        schleife.quit();
    });
    QTimer::singleShot(s_frist, &schleife, &QEventLoop::quit);
    // QtKeychain jobs delete themselves after finishing by default; the caller still has to read
    // error() and the data.
    job->setAutoDelete(false);
    job->start();
    // A quit() before exec() has no effect, so a job that finished within start() would otherwise
    // wait out the whole limit.
    if (!fertig)
        schleife.exec();
    if (!fertig) {
        // The handler writes to local variables of this function, so it must not fire after the
        // return.
        QObject::disconnect(job, nullptr, &schleife, nullptr);
        job->setAutoDelete(true);
        fehler = QStringLiteral("Der Schlüsselbund hat nach %1 s nicht geantwortet.")
                     .arg(s_frist / 1000);
        return false;
    }
    return true;
}

// Service name and key are both the item name; SchluesselbundPruefen searches for exactly this
// pair, so the two places must change together. Without the insecure fallback, a job that finds no
// keyring fails instead of storing the secret in plain settings.
template <class JobKlasse> std::unique_ptr<JobKlasse> neuerJob(const QString& eintrag) {
    // The label the keyring shows is the job's service name; the key tells items apart.
    auto job = std::make_unique<JobKlasse>(eintrag);
    job->setKey(eintrag);
    job->setInsecureFallback(false);
    return job;
}

bool bereitOderFehler(const QString& eintrag, QString& fehler) {
    QString grund;
    switch (SchluesselbundPruefen(eintrag, &grund)) {
    case SchluesselbundZustand::Bereit:
        return true;
    case SchluesselbundZustand::Gesperrt:
        fehler = QStringLiteral("Der Schlüsselbund ist gesperrt.");
        return false;
    case SchluesselbundZustand::Fehlt:
        fehler = QStringLiteral("Kein Schlüsselbund erreichbar: ") + grund;
        return false;
    }
    return false;
}

} // namespace

// The arg() with several strings replaces all places in one pass, so a "%2" inside a project name
// stays as it is. A changed project, user or server gives a new name, under which the old item is
// no longer found.
QString SchluesselbundEintrag(const QString& projekt, const QString& benutzer,
                              const QString& server) {
    return QStringLiteral("Tarvik: %1 (%2@%3)").arg(projekt, benutzer, server);
}

QString SchluesselbundPassphraseEintrag(const QString& projekt, const QString& datei) {
    return QStringLiteral("Tarvik: %1 (Passphrase %2)").arg(projekt, datei);
}

SchluesselbundZustand SchluesselbundPruefen(const QString& eintrag, QString* grund) {
    if (!sitzungsbusErreichbar(grund))
        return SchluesselbundZustand::Fehlt;
    // QtDBus can send the attribute map only once its type is registered; the static does this on
    // the first call.
    static const QMetaType attributeTyp = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(attributeTyp);
    Busverbindung v;
    if (!v.bus().isConnected()) {
        if (grund)
            *grund = QStringLiteral("der D-Bus-Sitzungsbus antwortet nicht (") +
                     v.bus().lastError().message() + u')';
        return SchluesselbundZustand::Fehlt;
    }
    // QtKeychain's items carry their name in the attributes "server" and "user".
    const QDBusMessage suche =
        v.rufen(DienstPfad, DienstSchnittstelle, QStringLiteral("SearchItems"),
                {QVariant::fromValue(QMap<QString, QString>{
                    {QStringLiteral("server"), eintrag.isEmpty() ? QStringLiteral("-") : eintrag},
                    {QStringLiteral("user"), eintrag.isEmpty() ? QStringLiteral("-") : eintrag}})});
    // SearchItems answers two lists, open items and locked items. For an empty name the search for
    // "-" only shows whether the service answers; its lists are not used.
    if (suche.type() != QDBusMessage::ReplyMessage || suche.arguments().size() < 2) {
        // KWallet without its Secret Service interface: QtKeychain speaks KWallet's own; its
        // lock state is not visible from here, and every call stays bounded by the time limit.
        for (const char* kwallet : {"org.kde.kwalletd6", "org.kde.kwalletd5"})
            if (v.bus().interface() &&
                v.bus().interface()->isServiceRegistered(QLatin1String(kwallet)).value())
                return SchluesselbundZustand::Bereit;
        if (grund)
            *grund = QStringLiteral("kein Secret Service auf dem Sitzungsbus (") +
                     fehlerText(suche) + u')';
        return SchluesselbundZustand::Fehlt;
    }
    const auto liste = [&](int i) {
        return qdbus_cast<QList<QDBusObjectPath>>(suche.arguments().at(i));
    };
    // An open item wins over a locked one of the same name.
    if (!eintrag.isEmpty() && !liste(0).isEmpty())
        return SchluesselbundZustand::Bereit;
    if (!eintrag.isEmpty() && !liste(1).isEmpty())
        return SchluesselbundZustand::Gesperrt;
    // Also reached when a named item is in neither list: with an open collection the answer is
    // Bereit, and a read then ends with EntryNotFound.
    switch (standardSammlungGesperrt(v)) {
    case 0:
        return SchluesselbundZustand::Bereit;
    case 1:
        return SchluesselbundZustand::Gesperrt;
    default:
        // No default collection yet: the first item creates one, which needs a prompt.
        if (grund)
            *grund = QStringLiteral("der Schlüsselbund hat keine Standard-Sammlung");
        return SchluesselbundZustand::Gesperrt;
    }
}

// geheim is assigned only on success; on each failure it keeps its old content.
bool SchluesselbundLesen(const QString& eintrag, QString& geheim, QString& fehler) {
    if (!bereitOderFehler(eintrag, fehler))
        return false;
    auto job = neuerJob<QKeychain::ReadPasswordJob>(eintrag);
    if (!jobAusfuehren(job.get(), fehler)) {
        job.release(); // deletes itself when it ends
        return false;
    }
    if (job->error() == QKeychain::EntryNotFound) {
        fehler = QStringLiteral("Der Schlüsselbund hat keinen Eintrag \"%1\".").arg(eintrag);
        return false;
    }
    if (job->error() != QKeychain::NoError) {
        fehler = QStringLiteral("Schlüsselbund: ") + job->errorString();
        return false;
    }
    geheim = job->textData();
    return true;
}

bool SchluesselbundSchreiben(const QString& eintrag, const QString& geheim, QString& fehler) {
    // Checks with an empty name, because the state of the default collection decides whether a new
    // item can be stored.
    if (!bereitOderFehler({}, fehler))
        return false;
    auto job = neuerJob<QKeychain::WritePasswordJob>(eintrag);
    job->setTextData(geheim);
    if (!jobAusfuehren(job.get(), fehler)) {
        // The job may still complete later, so false after a timeout does not prove that nothing
        // was written.
        job.release();
        return false;
    }
    if (job->error() != QKeychain::NoError) {
        fehler = QStringLiteral("Schlüsselbund: ") + job->errorString();
        return false;
    }
    return true;
}

bool SchluesselbundLoeschen(const QString& eintrag, QString& fehler) {
    QString grund;
    const SchluesselbundZustand zustand = SchluesselbundPruefen(eintrag, &grund);
    // A locked keyring does not stop here; the job runs and its own error or the time limit
    // decides.
    if (zustand == SchluesselbundZustand::Fehlt) {
        fehler = QStringLiteral("Kein Schlüsselbund erreichbar: ") + grund;
        return false;
    }
    auto job = neuerJob<QKeychain::DeletePasswordJob>(eintrag);
    if (!jobAusfuehren(job.get(), fehler)) {
        job.release();
        return false;
    }
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        fehler = QStringLiteral("Schlüsselbund: ") + job->errorString();
        return false;
    }
    return true;
}

// Counts from the next call on; a job already waiting keeps its timer. The timeout message divides
// by 1000 as integers, so 1500 shows as 1 s.
void SchluesselbundFristSetzen(int ms) {
    s_frist = ms;
}

// Overwrites before clear(), which gives the buffer up. fill() detaches from shared copies first,
// so the characters are overwritten only if no other QString shares them: call it on the last
// holder.
void GeheimVergessen(QString& text) {
    text.fill(QChar(0));
    text.clear();
}

void GeheimVergessen(QByteArray& bytes) {
    bytes.fill('\0');
    bytes.clear();
}

// fristMs limits only the wait for the user's answer; the D-Bus calls before and after it keep
// s_frist.
bool SchluesselbundEntsperren(const QString& eintrag, int fristMs, QString& fehler) {
    if (!sitzungsbusErreichbar(&fehler))
        return false;
    static const QMetaType attributeTyp = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(attributeTyp);
    Busverbindung v;
    QList<QDBusObjectPath> ziele;
    if (!eintrag.isEmpty()) {
        const QDBusMessage suche =
            v.rufen(DienstPfad, DienstSchnittstelle, QStringLiteral("SearchItems"),
                    {QVariant::fromValue(QMap<QString, QString>{
                        {QStringLiteral("server"), eintrag}, {QStringLiteral("user"), eintrag}})});
        // Takes the locked items only. An item that is open or not found leaves ziele empty, and
        // the default collection is unlocked instead.
        if (suche.type() == QDBusMessage::ReplyMessage && suche.arguments().size() >= 2)
            ziele = qdbus_cast<QList<QDBusObjectPath>>(suche.arguments().at(1));
    }
    if (ziele.isEmpty()) {
        const QString sammlung = standardSammlung(v);
        if (sammlung.isEmpty()) {
            fehler = QStringLiteral("der Schlüsselbund hat keine Standard-Sammlung");
            return false;
        }
        ziele << QDBusObjectPath(sammlung);
    }
    const QDBusMessage antwort = v.rufen(DienstPfad, DienstSchnittstelle, QStringLiteral("Unlock"),
                                         {QVariant::fromValue(ziele)});
    if (antwort.type() != QDBusMessage::ReplyMessage || antwort.arguments().size() < 2) {
        fehler = QStringLiteral("der Schlüsselbund lässt sich nicht entsperren (") +
                 fehlerText(antwort) + u')';
        return false;
    }
    // Unlock answers the objects opened at once and a prompt path; "/" means that no question is
    // needed.
    const QString prompt = antwort.arguments().at(1).value<QDBusObjectPath>().path();
    if (prompt.isEmpty() || prompt == QLatin1String("/"))
        return true;
    // The desktop asks for the keyring's password; the window stays alive meanwhile.
    QEventLoop schleife;
    PromptAntwort ende(schleife);
    const QString promptSchnittstelle = QStringLiteral("org.freedesktop.Secret.Prompt");
    // Must be connected before Prompt is called, or a quick answer could be missed.
    v.bus().connect(Dienst, prompt, promptSchnittstelle, QStringLiteral("Completed"), &ende,
                    SLOT(Completed(bool, QDBusVariant)));
    const QDBusMessage start =
        v.rufen(prompt, promptSchnittstelle, QStringLiteral("Prompt"), {QString()});
    if (start.type() != QDBusMessage::ReplyMessage) {
        fehler =
            QStringLiteral("die Entsperr-Abfrage erscheint nicht (") + fehlerText(start) + u')';
        return false;
    }
    QTimer::singleShot(fristMs, &schleife, &QEventLoop::quit);
    if (!ende.fertig)
        schleife.exec();
    if (!ende.fertig) {
        // Withdraws the question, so it does not stay on the desktop after the caller has given
        // up.
        v.rufen(prompt, promptSchnittstelle, QStringLiteral("Dismiss"), {});
        fehler = QStringLiteral("die Entsperr-Abfrage blieb %1 s ohne Antwort").arg(fristMs / 1000);
        return false;
    }
    if (ende.abgewiesen) {
        fehler = QStringLiteral("der Schlüsselbund wurde nicht entsperrt");
        return false;
    }
    return true;
}

} // namespace tarvik

#include "schluesselbund.moc"
