#include "config/verzeichnisse.h"

#include "config/inischluessel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tarvik {

QString UserVerzeichnis;
bool UserVerzeichnisVorhanden = false;
QString DokumenteVerzeichnis;
QString ProgrammVerzeichnis;

namespace {

QString mitSchraegstrich(QString pfad) {
    if (!pfad.endsWith(u'/'))
        pfad += u'/';
    return pfad;
}

const QString& userVerzeichnis() {
    if (UserVerzeichnis.isEmpty())
        UserVerzeichnis = UserVerzeichnisErmitteln();
    return UserVerzeichnis;
}

} // namespace

QString UserVerzeichnisErmitteln() {
    // The XDG rule: an unset, empty or relative value means ~/.config.
    QString basis = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (basis.isEmpty() || QDir::isRelativePath(basis))
        basis = QDir::homePath() + QStringLiteral("/.config");
    return mitSchraegstrich(QDir::cleanPath(basis)) + QStringLiteral("Tarvik/");
}

bool PrivatenOrdnerAnlegen(const QString& ordner) {
    if (!QDir().mkpath(ordner))
        return false;
    // A folder of another owner can't be changed; it is used as it is.
    QFile::setPermissions(ordner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QFileInfo(ordner).isDir();
}

void VerzeichnisseEinrichten() {
    if (QCoreApplication::instance())
        ProgrammVerzeichnis = mitSchraegstrich(QCoreApplication::applicationDirPath());
    else
        ProgrammVerzeichnis = mitSchraegstrich(QDir::currentPath());

    UserVerzeichnis = UserVerzeichnisErmitteln();
    // Unlike Windows' application-data folder, ~/.config may not exist yet on a fresh account,
    // so the missing levels are created as well.
    // It holds the passwords: private to the user, also when an older version made it readable.
    UserVerzeichnisVorhanden = PrivatenOrdnerAnlegen(UserVerzeichnis);
    if (UserVerzeichnisVorhanden)
        QDir::setCurrent(UserVerzeichnis);

    const QString dokumente = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    DokumenteVerzeichnis = mitSchraegstrich(
        !dokumente.isEmpty() && QDir(dokumente).exists() ? dokumente : QDir::homePath());

    // All paths are built in full; the current directory is the program folder afterwards.
    QDir::setCurrent(ProgrammVerzeichnis);
}

QString IniDateiPfad() {
    return userVerzeichnis() + ini::IniDateiName;
}
QString AscDateiPfad() {
    return userVerzeichnis() + ini::AscDateiName;
}
QString LogDateiPfad() {
    return userVerzeichnis() + ini::LogDateiName;
}

QString StandardLokalesVerzeichnis() {
    return mitSchraegstrich(QDir::homePath());
}
QString BeispielLokalesVerzeichnis() {
    // A folder that exists on every machine, so the folder chooser opens on it.
    return mitSchraegstrich(QDir::homePath());
}

} // namespace tarvik
