/*
 * Supplies the demo texts a new TAbout starts with, replaces them with the program's own on
 * request, and shows the box. Each Execute builds a fresh TAboutBox from the current fields, so a
 * change made between two calls shows in the second.
 */
#include "components/about.h"

#include "components/aboutbox.h"

#include <QApplication>
#include <QWidget>
#include <new>

// Resources of a static library must be registered by name, outside any namespace.
static void AboutRessourcenLaden() {
    Q_INIT_RESOURCE(about);
}

namespace tarvik {

TAbout::TAbout(QObject* owner)
    : QObject(owner), FensterTitel(QStringLiteral("Info - Demoprogramm")),
      Titel(QStringLiteral("Demoprogramm")), Version(QStringLiteral("Version 1.0")),
      Hinweis(QStringLiteral("Besuchen Sie uns auch im Internet")),
      URLText(QStringLiteral("Tarvik-Homepage")), Copyright(QStringLiteral("© Tarvik-Entwickler")),
      URLAdresse(QStringLiteral("https://tarvik.example.org/")),
      m_titelFont(QStringLiteral("Arial"), 18, QFont::Bold, true), m_titelFarbe(0x80, 0, 0) {}

bool TAbout::Execute() {
    // Null when the owner is not a widget; the box then has no parent.
    QWidget* eltern = qobject_cast<QWidget*>(parent());
    std::unique_ptr<TAboutBox> box;
    try {
        box = std::make_unique<TAboutBox>(eltern);
        box->Fuellen(*this);
    } catch (const std::bad_alloc&) {
        QApplication::beep();
        return true;
    }
    box->exec();
    return true;
}

void TarvikAboutEinrichten(TAbout& about) {
    // Must come before the picture path below is read, or the image would not be found.
    AboutRessourcenLaden();
    about.FensterTitel = QStringLiteral("Info - Tarvik");
    about.Titel = QStringLiteral("Tarvik");
    about.Version = QStringLiteral("Version 1.42");
    about.Hinweis = QStringLiteral("Besuchen Sie uns auch im Internet");
    about.URLText = QStringLiteral("Tarvik-Homepage");
    about.Kommentar = QStringLiteral("FTP-Uploader, Qt ") + QString::fromLatin1(qVersion());
    about.Copyright = QStringLiteral("© Tarvik-Entwickler");
    about.URLAdresse.clear(); // the main window gives its home-page address, if it has one
    about.setBild(QImage(QStringLiteral(":/components/about.jpg")));
}

QString SpeicherText(quint64 bytes) {
    QString ziffern = QString::number(bytes);
    // Groups from the right: 1234567 gets a space at 4, then at 1, giving "1 234 567 Bytes".
    // Stopping before 0 keeps 123 free of a leading space.
    for (int i = ziffern.size() - 3; i > 0; i -= 3)
        ziffern.insert(i, QLatin1Char(' '));
    return ziffern + QStringLiteral(" Bytes");
}

} // namespace tarvik
