#include "platform/sound.h"

#include "platform/datendateien.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>

// The sounds live in a static library, so their resource block is registered by hand.
static void KlangRessourcenEinbinden() {
    Q_INIT_RESOURCE(sound);
}

namespace tarvik {

QUrl KlangQuelle(const QString& datei) {
    if (datei.isEmpty())
        return {};
    const QFileInfo info(datei);
    if (info.isFile())
        return QUrl::fromLocalFile(info.absoluteFilePath());
    // Installed, the program's folder (the current directory since start) holds no sounds;
    // they lie in its data folders.
    if (info.isRelative()) {
        const QString gefunden = DatenDateiFinden(datei);
        if (!gefunden.isEmpty())
            return QUrl::fromLocalFile(gefunden);
    }
    KlangRessourcenEinbinden();
    const QString eingebaut = QStringLiteral(":/klang/") + info.fileName();
    if (QFileInfo(eingebaut).isFile())
        return QUrl(QStringLiteral("qrc") + eingebaut);
    return {};
}

void KlangAbspielen(const QString& datei) {
    const QUrl quelle = KlangQuelle(datei);
    if (quelle.isEmpty() || !QCoreApplication::instance())
        return;
    // One effect for the whole program, owned by the application: it must outlive the call,
    // since playing goes on after it returns.
    static QPointer<QSoundEffect> effekt;
    if (!effekt)
        effekt = new QSoundEffect(QCoreApplication::instance());
    if (effekt->source() != quelle)
        effekt->setSource(quelle); // loads in the background; play() waits for it
    effekt->play();
}

} // namespace tarvik
