/*
 * Builds the about form in the constructor, takes its contents in Fuellen and turns one label into
 * a link. The address is kept as the text of the hidden LabelURLAdresse, which both the event
 * filter and LabelURLTextClick read, so an empty address switches off pointer, colour and click
 * together. Mouse events of LabelURLText arrive through eventFilter, which passes them on to the
 * matching slots. Fuellen has to run before the box is shown, since it also fixes the size and
 * position.
 */
#include "components/aboutbox.h"

#include "components/about.h"
#include "platform/speicher.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvik {
namespace {

Qt::Alignment Ausrichtung(TAlignment a) {
    switch (a) {
    case TAlignment::taLeftJustify:
        return Qt::AlignLeft;
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    // The centred case leaves the switch and shares the final return, which also gives a value
    // outside the three a valid alignment.
    case TAlignment::taCenter:
        break;
    }
    return Qt::AlignHCenter;
}

QLabel* Beschriftung(QWidget* eltern, const char* name, Qt::Alignment ausrichtung) {
    auto* l = new QLabel(eltern);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(ausrichtung | Qt::AlignVCenter);
    return l;
}

void SchriftFarbe(QLabel* label, const QColor& farbe) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, farbe);
    label->setPalette(p);
}

const QColor Navy(0, 0, 0x80);

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setProperty("hilfeKontext", 1000);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(113, 168);
    // Stretches a picture of any size to the fixed 113 x 168 area; its proportions are not kept.
    Image1->setScaledContents(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);

    ProgrammTitel = Beschriftung(Panel1, "ProgrammTitel", Qt::AlignHCenter);
    ProgrammTitel->setMinimumSize(201, 40);
    LabelVersion = Beschriftung(Panel1, "LabelVersion", Qt::AlignHCenter);
    QFont fett = LabelVersion->font();
    fett.setBold(true);
    LabelVersion->setFont(fett);

    Trennstrich = new QFrame(Panel1);
    Trennstrich->setObjectName(QStringLiteral("Trennstrich"));
    Trennstrich->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Trennstrich->setFixedHeight(3);

    LabelHinweis = Beschriftung(Panel1, "LabelHinweis", Qt::AlignHCenter);
    LabelURLText = Beschriftung(Panel1, "LabelURLText", Qt::AlignHCenter);
    QFont gross = fett;
    // A quarter larger than the version line: 8 points become 10.
    gross.setPointSizeF(fett.pointSizeF() * 1.25);
    LabelURLText->setFont(gross);
    SchriftFarbe(LabelURLText, Navy);
    // Without tracking, move events would arrive only while a button is held, and hovering could
    // not colour the caption.
    LabelURLText->setMouseTracking(true);
    LabelURLText->installEventFilter(this);
    LabelURLAdresse = Beschriftung(Panel1, "LabelURLAdresse", Qt::AlignHCenter);
    LabelURLAdresse->hide();

    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    LabelKommentar = Beschriftung(Panel2, "LabelKommentar", Qt::AlignHCenter);
    LabelKommentar->setWordWrap(true);
    auto* kommentar = new QVBoxLayout(Panel2);
    kommentar->setContentsMargins(4, 2, 4, 2);
    kommentar->addWidget(LabelKommentar);

    Label1 = Beschriftung(Panel1, "Label1", Qt::AlignLeft);
    Label1->setText(QStringLiteral("Freier Speicher: "));
    lbSpeicher = Beschriftung(Panel1, "lbSpeicher", Qt::AlignRight);

    // Two columns: everything spans both except the last row, where the stretch on column 1 gives
    // the memory figure the spare width. Row 5, the comment panel, takes the spare height.
    auto* panel = new QGridLayout(Panel1);
    panel->setContentsMargins(8, 4, 8, 6);
    panel->setVerticalSpacing(2);
    panel->addWidget(ProgrammTitel, 0, 0, 1, 2);
    panel->addWidget(LabelVersion, 1, 0, 1, 2);
    panel->addWidget(Trennstrich, 2, 0, 1, 2);
    panel->addWidget(LabelHinweis, 3, 0, 1, 2);
    panel->addWidget(LabelURLText, 4, 0, 1, 2);
    panel->addWidget(Panel2, 5, 0, 1, 2);
    panel->addWidget(Label1, 6, 0);
    panel->addWidget(lbSpeicher, 6, 1);
    panel->setColumnStretch(1, 1);
    panel->setRowStretch(5, 1);

    LabelCopyright = Beschriftung(this, "LabelCopyright", Qt::AlignLeft);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &TAboutBox::btOKClick);

    auto* haupt = new QGridLayout(this);
    haupt->setContentsMargins(8, 8, 8, 8);
    haupt->setHorizontalSpacing(7);
    haupt->addWidget(Image1, 0, 0, Qt::AlignTop);
    haupt->addWidget(Panel1, 0, 1);
    haupt->addWidget(LabelCopyright, 1, 0);
    haupt->addWidget(btOK, 1, 1, Qt::AlignRight);
}

TAboutBox::~TAboutBox() {
    // A box closed while the pointer is on the address must not leave the hand behind.
    if (m_handZeiger)
        QApplication::restoreOverrideCursor();
}

void TAboutBox::Fuellen(const TAbout& about) {
    setWindowTitle(about.FensterTitel);
    ProgrammTitel->setText(about.Titel);
    LabelVersion->setText(about.Version);
    LabelHinweis->setText(about.Hinweis);
    LabelURLText->setText(about.URLText);
    LabelURLAdresse->setText(about.URLAdresse);
    LabelKommentar->setText(about.Kommentar);
    LabelCopyright->setText(about.Copyright);

    Image1->setPixmap(QPixmap::fromImage(about.Bild()));
    ProgrammTitel->setFont(about.TitelFont());
    SchriftFarbe(ProgrammTitel, about.TitelFarbe());
    ProgrammTitel->setAlignment(Ausrichtung(about.TitelPosition) | Qt::AlignVCenter);
    LabelVersion->setAlignment(Ausrichtung(about.VersionPosition) | Qt::AlignVCenter);

    // Read once here, so the figure does not change while the box is open.
    lbSpeicher->setText(SpeicherText(FreierPhysischerSpeicher()));

    // The designed client area, larger only where the fonts need more room.
    setFixedSize(sizeHint().expandedTo(QSize(360, 208)));
    // Centred on the screen, not over the owner window.
    const QWidget* bezug = parentWidget() ? parentWidget() : this;
    // With an available area of 1920 x 1040 at the origin and a box of 360 x 208, the centres are
    // (959, 519) and (179, 103), so the box moves to (780, 416). This works only after the size is
    // fixed above; an earlier rect() would give a different centre.
    if (const QScreen* s = bezug->screen())
        move(s->availableGeometry().center() - rect().center());
}

void TAboutBox::btOKClick() {
    close();
}

void TAboutBox::LabelURLTextClick() {
    const QString adresse = LabelURLAdresse->text();
    if (!adresse.isEmpty())
        QDesktopServices::openUrl(QUrl(adresse)); // a failure is not reported
}

void TAboutBox::LabelURLTextMouseDown() {
    URLFarbe(Qt::red);
}

void TAboutBox::LabelURLTextMouseEnter() {
    // Override cursors form a stack shared by the whole application. The flag keeps a second Enter
    // from pushing another one, which a single Leave could not take off again.
    if (!m_handZeiger) {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        m_handZeiger = true;
    }
}

void TAboutBox::LabelURLTextMouseLeave() {
    // Restores only what this box pushed; otherwise it could remove a cursor set elsewhere in the
    // application.
    if (m_handZeiger) {
        QApplication::restoreOverrideCursor();
        m_handZeiger = false;
    }
    URLFarbe(Navy);
}

void TAboutBox::LabelURLTextMouseMove() {
    URLFarbe(Qt::red);
}

void TAboutBox::URLFarbe(const QColor& farbe) {
    SchriftFarbe(LabelURLText, farbe);
}

bool TAboutBox::eventFilter(QObject* objekt, QEvent* e) {
    // Without an address the caption is plain text, not a link.
    if (objekt == LabelURLText && !LabelURLAdresse->text().isEmpty()) {
        // The cases only react to the events; none consumes one, so the label still gets its
        // normal handling through the base call at the end.
        switch (e->type()) {
        case QEvent::Enter:
            LabelURLTextMouseEnter();
            break;
        case QEvent::Leave:
            LabelURLTextMouseLeave();
            break;
        case QEvent::MouseMove:
            LabelURLTextMouseMove();
            break;
        case QEvent::MouseButtonPress:
            // Remembers whether the press was the left button. The caption turns red for every
            // button, but only a left press can become a click.
            m_gedrueckt = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
            LabelURLTextMouseDown();
            break;
        case QEvent::MouseButtonRelease: {
            const auto* m = static_cast<QMouseEvent*>(e);
            // The label keeps receiving mouse events while the button is held, even outside its
            // area. The position test therefore lets the user cancel by dragging off the caption
            // before releasing.
            const bool klick = m_gedrueckt && m->button() == Qt::LeftButton &&
                               LabelURLText->rect().contains(m->position().toPoint());
            // Cleared before the click is handled, so that one press can open the address once at
            // most.
            m_gedrueckt = false;
            if (klick)
                LabelURLTextClick();
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(objekt, e);
}

} // namespace tarvik
