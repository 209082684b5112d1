/*
 * Implements a line edit for numbers that filters keys, checks the value on leaving and paints
 * itself while it lacks the focus. Entering the field stores its text through TextMerken;
 * FeldVerlassen compares against that copy, and only a changed text goes through WertPruefen,
 * which accepts it or has TextZuruecksetzen restore the copy and take the focus back. TextNachWert
 * and WertNachText share the decimal separator read from the locale at construction. The caption
 * label is a sibling of the field, not its child, so position, visibility, enabled state and
 * parent are passed on to it by hand.
 */
#include "components/editnum.h"

#include "components/meldungen.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>
#include <limits>

namespace tarvik {
namespace {

// Shortest general form with up to 15 significant digits, the given decimal separator.
QString KurzeZahl(double wert, QChar dezimalzeichen) {
    // The general form adds no trailing zeros: 100 stays "100" and 2.5 becomes "2,5" with a comma
    // as separator. From 1e15 on it switches to an exponent.
    QString s = QString::number(wert, 'g', 15);
    s.replace(QLatin1Char('.'), dezimalzeichen);
    return s;
}

bool IstSteuerzeichen(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Whether the widget sits in the layout or one of its nested layouts.
bool InLayout(const QLayout* layout, const QWidget* w) {
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w)
            return true;
        // An item holding a widget has no layout; the null check at the top ends that recursion.
        if (InLayout(item->layout(), w))
            return true;
    }
    return false;
}

} // namespace

EditNum::EditNum(QWidget* parent) : QLineEdit(parent) {
    const QString punkt = QLocale().decimalPoint();
    m_dezimalzeichen = punkt.isEmpty() ? QLatin1Char('.') : punkt.at(0);
    m_erlaubteZeichen.set(8);
    m_erlaubteZeichen.set('-');
    for (char c = '0'; c <= '9'; ++c)
        m_erlaubteZeichen.set(static_cast<unsigned char>(c));
    // The set is indexed by character code up to 255; a separator beyond that cannot be entered in
    // it.
    if (m_dezimalzeichen.unicode() < 256)
        m_erlaubteZeichen.set(m_dezimalzeichen.unicode());

    // The label belongs to the field; it lives beside it in the same parent.
    m_label = new QLabel(parent);
    m_label->setObjectName(QStringLiteral("SubLabel"));
    m_label->setBuddy(this);
    m_label->installEventFilter(this);
    if (!parent)
        m_label->hide();
}

EditNum::~EditNum() {
    // The label is a child of the shared parent, so it would stay behind if only the field were
    // deleted. Deleting null does nothing.
    delete m_label.data();
}

void EditNum::setNegativRot(bool an) {
    m_negativRot = an;
    update();
}

void EditNum::setGroessterWert(double wert) {
    m_groessterWert = wert;
    // Swapping keeps the lower limit at or below the upper one: with 0 to 100, a new upper limit
    // of -5 gives the range -5 to 0.
    if (m_groessterWert < m_kleinsterWert)
        std::swap(m_groessterWert, m_kleinsterWert);
}

void EditNum::setKleinsterWert(double wert) {
    m_kleinsterWert = wert;
    if (m_kleinsterWert > m_groessterWert)
        std::swap(m_groessterWert, m_kleinsterWert);
}

void EditNum::setAlignment(TAlignment ausrichtung) {
    m_alignment = ausrichtung;
    update();
}

void EditNum::setText(const QString& neu) {
    // An unchanged text is not set again, which leaves the caret and selection alone.
    if (neu != text())
        QLineEdit::setText(neu);
}

void EditNum::setLabelPosition(TLabelPosition position) {
    m_labelPosition = position;
    LabelAnordnen();
}

void EditNum::setLabelSpacing(int abstand) {
    m_labelSpacing = abstand;
    LabelAnordnen();
}

void EditNum::Loaded() {
    // showEvent calls this at every show; the flag lets OnIniData run only at the first.
    if (m_geladen)
        return;
    m_geladen = true;
    DatenInitialisieren();
}

// ---- the eight operations ----

double EditNum::TextNachWert(const QString& eingabe) const {
    // Reads leniently: with a comma as separator, " 12,5 kg" becomes "12.5", the blanks are
    // skipped and the scan stops at the inner blank, giving 12.5. Only the first separator is
    // replaced, so a second one ends the number.
    QString s = eingabe;
    const int komma = s.indexOf(m_dezimalzeichen);
    if (komma >= 0)
        s[komma] = QLatin1Char('.');
    int anfang = 0;
    int ende = s.size();
    while (anfang < ende && s.at(anfang).unicode() <= ' ')
        ++anfang;
    while (ende > anfang && s.at(ende - 1).unicode() <= ' ')
        --ende;
    // The longest leading part that reads as a number; nothing readable gives 0.
    const auto istZiffer = [&](int i) {
        return i < ende && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9');
    };
    int i = anfang;
    if (i < ende && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        ++i;
    int ziffern = 0;
    while (istZiffer(i)) {
        ++i;
        ++ziffern;
    }
    if (i < ende && s.at(i) == QLatin1Char('.')) {
        ++i;
        while (istZiffer(i)) {
            ++i;
            ++ziffern;
        }
    }
    if (ziffern == 0)
        return 0.0;
    int zahlEnde = i;
    if (i < ende && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        // An exponent counts only when a digit follows: "3e2" gives 300, while "3e" and "3e-" give
        // 3.
        int j = i + 1;
        if (j < ende && (s.at(j) == QLatin1Char('-') || s.at(j) == QLatin1Char('+')))
            ++j;
        if (istZiffer(j)) {
            while (istZiffer(j))
                ++j;
            zahlEnde = j;
        }
    }
    QString zahl = s.mid(anfang, zahlEnde - anfang);
    // "5." is reduced to "5" before the conversion.
    if (zahl.endsWith(QLatin1Char('.')))
        zahl.chop(1);
    double wert = QLocale::c().toDouble(zahl);
    // Too large a number, such as "1e999", is limited to the largest finite double with its sign
    // kept.
    if (!std::isfinite(wert))
        wert = std::copysign(std::numeric_limits<double>::max(), wert);
    return wert;
}

QString EditNum::WertNachText(double wert) const {
    // Zero is written without decimals; with two decimals set, 1.5 becomes "1,50" but 0 stays "0".
    if (wert == 0.0)
        return QStringLiteral("0");
    QString s = QString::number(wert, 'f', m_kommastellen);
    s.replace(QLatin1Char('.'), m_dezimalzeichen);
    return s;
}

void EditNum::DatenZeichnen(QPainter& canvas, const QRect& rect) {
    setValue(Value());
    if (OnDrwData)
        OnDrwData(this, Value(), canvas, rect);
}

void EditNum::TextMerken() {
    m_eingangsText = text();
    m_gueltig = true;
}

void EditNum::TextZuruecksetzen() {
    setText(m_eingangsText);
    m_gueltig = true;
    setFocus(Qt::OtherFocusReason);
    if (m_escMarkiert)
        selectAll();
}

void EditNum::WertPruefen() {
    if (OnChange)
        OnChange(this, Value(), m_gueltig);
    // m_gueltig was handed to OnChange first. If it is false now, the format message appears and
    // the range test is skipped. Both limits belong to the range: for 0 to 100, 100 passes and
    // 100.5 is refused.
    if (!m_gueltig) {
        Meldung(QStringLiteral("Falsches Eingabeformat!"), window());
    } else {
        const double wert = Value();
        if (wert > m_groessterWert || wert < m_kleinsterWert) {
            Meldung(QStringLiteral("Falscher Eingabewert!\rDer Wert muss zwischen ") %
                        KurzeZahl(m_kleinsterWert, m_dezimalzeichen) % QStringLiteral(" und ") %
                        KurzeZahl(m_groessterWert, m_dezimalzeichen) % QStringLiteral(" liegen!"),
                    window());
            m_gueltig = false;
        }
    }
    if (!m_gueltig)
        TextZuruecksetzen();
}

bool EditNum::IstNegativ(const QString& eingabe) const {
    QString s = eingabe;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // Unlike TextNachWert, this needs the whole text to be a number: "-3,5" is negative, "-3 kg"
    // is not. Both comma and point are accepted.
    const double wert = QLocale::c().toDouble(s.trimmed(), &ok);
    return ok && wert < 0.0;
}

void EditNum::DatenInitialisieren() {
    if (OnIniData)
        OnIniData(this, Value());
}

// ---- keys ----

bool EditNum::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Ours alone: no shortcut, default button or dialog focus handling sees them.
            k->accept();
            // One press can arrive twice, first as ShortcutOverride and then as KeyPress; acting
            // on the second alone keeps the focus from moving two fields.
            if (e->type() == QEvent::KeyPress)
                SpezialTaste(k);
            return true;
        default:
            break;
        }
    }
    return QLineEdit::event(e);
}

bool EditNum::SpezialTaste(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: // Shift is not consulted: always forward
        focusNextChild();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Moving the focus triggers the check through focusOutEvent; otherwise the check runs here
        // and the field stays current.
        if (m_enterIstTab)
            focusNextChild();
        else
            FeldVerlassen();
        return true;
    case Qt::Key_Escape:
        TextZuruecksetzen();
        return true;
    default:
        return false;
    }
}

void EditNum::keyPressEvent(QKeyEvent* e) {
    const QString zeichen = e->text();
    const bool loeschTaste = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    // The clipboard shortcuts arrive as control characters and do nothing here.
    const bool zwischenablage =
        (e->modifiers() & Qt::ControlModifier) &&
        (e->key() == Qt::Key_C || e->key() == Qt::Key_V || e->key() == Qt::Key_X);
    if (zwischenablage) {
        e->accept();
        return;
    }
    // Keys without text, such as the arrows, go straight to the base. Delete must be let through
    // here, since its character 0x7f would be dropped as a control character below.
    if (zeichen.isEmpty() || loeschTaste) {
        QLineEdit::keyPressEvent(e); // caret movement, deletion
        return;
    }
    const QChar c = zeichen.at(0);
    if (c.unicode() == 8) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // The test against 255 comes before the lookup because the set holds no higher codes. Ctrl
    // combinations that produce text, such as Ctrl+A, end here too.
    if (IstSteuerzeichen(c) || c.unicode() > 255 || !m_erlaubteZeichen.test(c.unicode()) ||
        (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        e->accept();
        return;
    }
    if (c == m_dezimalzeichen && (m_kommastellen == 0 || text().contains(m_dezimalzeichen))) {
        e->accept();
        return;
    }
    if (c == QLatin1Char('-')) {
        // A minus goes to the front wherever the caret stands: "12" becomes "-12" with the caret
        // at the end, and a second minus is ignored. With a selection the text is emptied first,
        // and the base then types the minus.
        if (hasSelectedText())
            QLineEdit::setText(QString());
        if (!text().isEmpty()) {
            e->accept();
            if (!text().contains(QLatin1Char('-'))) {
                QLineEdit::setText(QLatin1Char('-') + text());
                setCursorPosition(text().size());
            }
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

// ---- focus ----

void EditNum::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // A window coming back to the front with the field still current is no new entry.
    const bool rueckkehr =
        e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
    // After a message box closes, the stored text must survive; storing the half-edited text here
    // would make FeldVerlassen see no change and skip the check.
    if (!(rueckkehr && m_betreten))
        TextMerken();
    m_betreten = true;
    update();
}

void EditNum::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // Another window coming to the front (a message box, say) leaves the field current.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        // Cleared before the check, because a refused value sets the focus back from inside
        // FeldVerlassen. Clearing it afterwards would erase the mark focusInEvent has just set.
        m_betreten = false;
        FeldVerlassen();
    }
    update();
}

void EditNum::FeldVerlassen() {
    if (text() != m_eingangsText) {
        WertPruefen();
        m_gueltig = true;
        // The accepted text becomes the new comparison copy, so leaving again without an edit
        // checks nothing.
        TextMerken();
    }
    update();
}

// ---- painting ----

void EditNum::paintEvent(QPaintEvent* e) {
    // While editing, the base draws caret and selection; the alignment and the red for negative
    // values below apply only without the focus.
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);

    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins());
    p.setFont(font());
    QColor farbe =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    if (m_negativRot && IstNegativ(text()))
        farbe = Qt::red;
    p.setPen(farbe);

    QString anzeige = text();
    if (echoMode() == QLineEdit::NoEcho) {
        anzeige.clear();
    } else if (echoMode() != QLineEdit::Normal) {
        const QChar ersatz(style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &opt, this));
        // One substitute per character, so alignment is computed from the masked width.
        anzeige = QString(anzeige.size(), ersatz);
    }

    // The edit's own text margin: 2 pixels inside the contents rectangle.
    const int rand = hasFrame() ? 2 : 0;
    const int breite = p.fontMetrics().horizontalAdvance(anzeige);
    // In a framed field 100 pixels wide starting at 0, a text of 30 pixels begins at 2 on the
    // left, at 67 right-aligned and at 35 centred.
    int links = r.left() + rand;
    if (m_alignment == TAlignment::taRightJustify)
        links = r.right() - breite - rand;
    else if (m_alignment == TAlignment::taCenter)
        links = r.left() + (r.width() - breite) / 2;

    // Runs before drawText, so whatever OnDrwData draws lies beneath the text.
    DatenZeichnen(p, r);

    const QFontMetrics fm = p.fontMetrics();
    const int oben = r.top() + (r.height() - fm.height() + 1) / 2;
    p.setClipRect(r);
    p.drawText(QPoint(links, oben + fm.ascent()), anzeige);
}

// ---- the caption label ----

bool EditNum::LabelImLayout() const {
    const QWidget* eltern = m_label ? m_label->parentWidget() : nullptr;
    return eltern && InLayout(eltern->layout(), m_label);
}

void EditNum::LabelAnordnen() {
    // A label managed by a layout is left alone; otherwise this and the layout would keep moving
    // it against each other.
    if (!m_label || !m_label->parentWidget() || LabelImLayout())
        return;
    const QSize g = m_label->sizeHint();
    const QRect f = geometry();
    QPoint pos;
    // The extra 1 is needed because QRect's bottom and right are the last pixels inside: a field
    // at 50 with height 22 has bottom 71, so a spacing of 3 puts the label at 75.
    switch (m_labelPosition) {
    case TLabelPosition::lpAbove:
        pos = QPoint(f.left(), f.top() - g.height() - m_labelSpacing);
        break;
    case TLabelPosition::lpBelow:
        pos = QPoint(f.left(), f.bottom() + 1 + m_labelSpacing);
        break;
    case TLabelPosition::lpLeft:
        pos =
            QPoint(f.left() - g.width() - m_labelSpacing, f.top() + (f.height() - g.height()) / 2);
        break;
    case TLabelPosition::lpRight:
        pos = QPoint(f.right() + 1 + m_labelSpacing, f.top() + (f.height() - g.height()) / 2);
        break;
    }
    m_label->setGeometry(QRect(pos, g));
}

void EditNum::moveEvent(QMoveEvent* e) {
    QLineEdit::moveEvent(e);
    LabelAnordnen();
}

void EditNum::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    LabelAnordnen();
}

void EditNum::showEvent(QShowEvent* e) {
    QLineEdit::showEvent(e);
    LabelAnordnen();
    Loaded();
}

void EditNum::setVisible(bool sichtbar) {
    QLineEdit::setVisible(sichtbar);
    // A label without a parent would appear as a window of its own.
    if (m_label && m_label->parentWidget())
        m_label->setVisible(sichtbar);
}

void EditNum::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    if (!m_label)
        return;
    if (e->type() == QEvent::EnabledChange) {
        m_label->setEnabled(isEnabled());
    } else if (e->type() == QEvent::ParentChange && m_label->parentWidget() != parentWidget()) {
        m_label->setParent(parentWidget());
        // setParent hides a widget, so visibility has to be set again afterwards.
        m_label->setVisible(parentWidget() && !isHidden());
        LabelAnordnen();
    }
}

bool EditNum::eventFilter(QObject* objekt, QEvent* e) {
    // Repositions the label when its size changes. LabelAnordnen resizes it to its size hint, and
    // a repeat with the same geometry sends no further resize, so this settles.
    if (objekt == m_label && (e->type() == QEvent::Resize || e->type() == QEvent::Polish))
        LabelAnordnen();
    return QLineEdit::eventFilter(objekt, e);
}

} // namespace tarvik
