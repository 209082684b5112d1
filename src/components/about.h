#pragma once
// TAbout: the about box as a component. It holds the texts, title font, alignments and picture
// of the box; Execute builds a TAboutBox from them, shows it modally and destroys it.
#include "components/editnum.h" // TAlignment

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>

namespace tarvik {

class TAbout : public QObject {
    Q_OBJECT
public:
    // A QWidget owner is also the parent of the box while it is shown.
    explicit TAbout(QObject* owner = nullptr);

    QString FensterTitel;
    QString Titel;
    TAlignment TitelPosition = TAlignment::taCenter;
    QString Version;
    TAlignment VersionPosition = TAlignment::taCenter;
    QString Hinweis;
    QString URLText;
    QString Kommentar;
    QString Copyright;
    QString URLAdresse;

    const QFont& TitelFont() const { return m_titelFont; }
    void setTitelFont(const QFont& font) { m_titelFont = font; }
    // The colour that belongs to the title font.
    const QColor& TitelFarbe() const { return m_titelFarbe; }
    void setTitelFarbe(const QColor& farbe) { m_titelFarbe = farbe; }
    const QImage& Bild() const { return m_bild; }
    void setBild(const QImage& bild) { m_bild = bild; }

    // Shows the box modally; true in every case.
    bool Execute();

private:
    QFont m_titelFont;
    QColor m_titelFarbe;
    QImage m_bild;
};

// Fills an instance with Tarvik's own caption, texts, address and picture.
void TarvikAboutEinrichten(TAbout& about);

// The memory figure as the box shows it: digits in groups of three, " Bytes" appended.
QString SpeicherText(quint64 bytes);

} // namespace tarvik
