/*
 * Places a copy of a stub program in a private folder, puts that folder first on PATH and tells
 * the stub through two environment variables where its scenario and its call log are. The scenario
 * is a JSON file shared with the stub: the setters read it, change one entry and write it back,
 * and queries read it afresh. The environment is that of the whole process, so child processes
 * started with it while the object lives inherit the change.
 */
#include "nmcliattrappe.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace tarvik::test {
namespace {
const char* const szenarioVariable = "TARVIK_NMCLI_SZENARIO";
const char* const protokollVariable = "TARVIK_NMCLI_PROTOKOLL";
} // namespace

NmcliAttrappe::NmcliAttrappe()
    : m_alterPath(qgetenv("PATH")), m_pathGesetzt(qEnvironmentVariableIsSet("PATH")) {
    const QString bin = m_ordner.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString ziel = bin + QStringLiteral("/nmcli");
    QFile::copy(QStringLiteral(TARVIK_TEST_SUPPORT_DIR "/nmcli"), ziel);
    // The copy needs the execute permission to be found and run through PATH.
    QFile::setPermissions(ziel, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin) + ':' + m_alterPath);
    qputenv(szenarioVariable, QFile::encodeName(m_ordner.filePath(QStringLiteral("szenario"))));
    qputenv(protokollVariable, QFile::encodeName(m_ordner.filePath(QStringLiteral("aufrufe"))));
    // Writes the still empty scenario, so the file exists before the first call of the stub.
    schreiben();
}

NmcliAttrappe::~NmcliAttrappe() {
    // An unset PATH and an empty one both read as empty bytes; the flag tells them apart, so that
    // an unset one is removed again.
    if (m_pathGesetzt)
        qputenv("PATH", m_alterPath);
    else
        qunsetenv("PATH");
    qunsetenv(szenarioVariable);
    qunsetenv(protokollVariable);
}

void NmcliAttrappe::profil(const QString& name, const QString& typ, const QString& zustand) {
    // Starts from the file and not from the member, so a state changed there since the last write
    // is not overwritten with an old one.
    m_szenario = lesen();
    QJsonArray profile = m_szenario.value(QStringLiteral("profile")).toArray();
    // Appends without looking for the name: adding "A" twice gives two entries, and zustand("A")
    // reports the first.
    profile.append(QJsonObject{{QStringLiteral("name"), name},
                               {QStringLiteral("typ"), typ},
                               {QStringLiteral("zustand"), zustand}});
    m_szenario.insert(QStringLiteral("profile"), profile);
    schreiben();
}

void NmcliAttrappe::waehlenGelingt(bool gelingt) {
    m_szenario = lesen();
    m_szenario.insert(QStringLiteral("waehlenGelingt"), gelingt);
    schreiben();
}

void NmcliAttrappe::nichtLaufend() {
    m_szenario = lesen();
    m_szenario.insert(QStringLiteral("exitcode"), 8);
    schreiben();
}

void NmcliAttrappe::rohAusgabe(const QByteArray& text) {
    m_szenario = lesen();
    // The text is stored as a JSON string and therefore has to be UTF-8; other bytes would not
    // come through unchanged.
    m_szenario.insert(QStringLiteral("ausgabe"), QString::fromUtf8(text));
    schreiben();
}

void NmcliAttrappe::ohneNmcli() {
    const QString leer = m_ordner.filePath(QStringLiteral("leer"));
    QDir().mkpath(leer);
    // Replaces PATH completely, so other programs looked up by name are out of reach too until the
    // destructor restores it.
    qputenv("PATH", QFile::encodeName(leer));
}

QList<QStringList> NmcliAttrappe::aufrufe() const {
    QList<QStringList> liste;
    QFile datei(m_ordner.filePath(QStringLiteral("aufrufe")));
    // Without a log file the list is empty, the same result as for no calls.
    if (!datei.open(QIODevice::ReadOnly))
        return liste;
    // Each line holds one call as a JSON array: ["connection","show"] becomes a list of two
    // strings. The empty piece after the last line end is skipped.
    for (const QByteArray& zeile : datei.readAll().split('\n')) {
        if (zeile.isEmpty())
            continue;
        QStringList argumente;
        for (const QJsonValue& v : QJsonDocument::fromJson(zeile).array())
            argumente << v.toString();
        liste << argumente;
    }
    return liste;
}

// An unknown name gives an empty string just like an inactive profile, so the result alone does
// not prove that the profile exists.
QString NmcliAttrappe::zustand(const QString& name) const {
    for (const QJsonValue& p : lesen().value(QStringLiteral("profile")).toArray()) {
        if (p[QStringLiteral("name")].toString() == name)
            return p[QStringLiteral("zustand")].toString();
    }
    return {};
}

void NmcliAttrappe::schreiben() {
    QFile datei(m_ordner.filePath(QStringLiteral("szenario")));
    if (datei.open(QIODevice::WriteOnly | QIODevice::Truncate))
        datei.write(QJsonDocument(m_szenario).toJson(QJsonDocument::Compact));
}

QJsonObject NmcliAttrappe::lesen() const {
    QFile datei(m_ordner.filePath(QStringLiteral("szenario")));
    // Falls back to the last scenario held in memory when the file cannot be opened; content that
    // does not parse gives an empty object instead.
    if (!datei.open(QIODevice::ReadOnly))
        return m_szenario;
    return QJsonDocument::fromJson(datei.readAll()).object();
}

} // namespace tarvik::test
