#pragma once
// EditNum: single-line numeric input with an attached caption label. It filters the keys that
// may be typed, checks the value against an inclusive range when a changed field is left, puts
// the entry text back on a refused value or Escape, formats with a fixed number of decimals,
// draws itself right-aligned (negative numbers in red) while it has no focus, and lets Enter act
// like Tab. Tab, Enter and Escape never reach the dialog's default or cancel button.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <bitset>
#include <functional>

class QPainter;

namespace tarvik {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

class EditNum;
// Validation event: a handler that sets Valid to false refuses the value ("Falsches
// Eingabeformat!").
using EOnChgFloat = std::function<void(EditNum* Sender, double Value, bool& Valid)>;
// Fires on every own painting, after the text has been normalised and before it is drawn.
using EOnDrwFloat =
    std::function<void(EditNum* Sender, double Value, QPainter& Canvas, QRect Rect)>;
// Fires once after the form has set the field's properties (Loaded).
using EOnIniFloat = std::function<void(EditNum* Sender, double Value)>;

class EditNum : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool NegativRot READ NegativRot WRITE setNegativRot)
    Q_PROPERTY(bool EnterIstTab READ EnterIstTab WRITE setEnterIstTab)
    Q_PROPERTY(double GroessterWert READ GroessterWert WRITE setGroessterWert)
    Q_PROPERTY(double KleinsterWert READ KleinsterWert WRITE setKleinsterWert)
    Q_PROPERTY(int Kommastellen READ Kommastellen WRITE setKommastellen)
    Q_PROPERTY(bool ESCMarkiert READ ESCMarkiert WRITE setESCMarkiert)
    Q_PROPERTY(double Value READ Value WRITE setValue STORED false)

public:
    explicit EditNum(QWidget* parent = nullptr);
    ~EditNum() override;

    // Events (called only when assigned).
    EOnChgFloat OnChange;
    EOnDrwFloat OnDrwData;
    EOnIniFloat OnIniData;

    bool NegativRot() const { return m_negativRot; }
    void setNegativRot(bool an);
    bool EnterIstTab() const { return m_enterIstTab; }
    void setEnterIstTab(bool an) { m_enterIstTab = an; }
    // Writing a bound keeps the two ordered: a bound that passes the other swaps with it.
    double GroessterWert() const { return m_groessterWert; }
    void setGroessterWert(double wert);
    double KleinsterWert() const { return m_kleinsterWert; }
    void setKleinsterWert(double wert);
    quint8 Kommastellen() const { return m_kommastellen; }
    void setKommastellen(int anzahl) { m_kommastellen = static_cast<quint8>(anzahl); }
    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment ausrichtung);
    bool ESCMarkiert() const { return m_escMarkiert; }
    void setESCMarkiert(bool an) { m_escMarkiert = an; }
    QString Text() const { return text(); }
    // Sets the edit text only when it differs.
    void setText(const QString& neu);
    double Value() const { return TextNachWert(text()); }
    void setValue(double wert) { setText(WertNachText(wert)); }

    QChar Dezimalzeichen() const { return m_dezimalzeichen; }
    const QString& EingangsText() const { return m_eingangsText; }
    bool Gueltig() const { return m_gueltig; }

    // The caption label. It follows the field (position, visibility, enabled state) unless it
    // has been put into a layout, which then places it.
    QLabel* EditLabel() const { return m_label; }
    TLabelPosition LabelPosition() const { return m_labelPosition; }
    void setLabelPosition(TLabelPosition position);
    int LabelSpacing() const { return m_labelSpacing; }
    void setLabelSpacing(int abstand);

    // To be called once after the form has set the properties; fires OnIniData. A field whose
    // form does not call it does so when first shown.
    void Loaded();
    // Showing or hiding the field does the same to its label.
    void setVisible(bool sichtbar) override;

    virtual double TextNachWert(const QString& text) const;
    virtual QString WertNachText(double wert) const;
    virtual void DatenZeichnen(QPainter& canvas, const QRect& rect);
    virtual void TextMerken();
    virtual void TextZuruecksetzen();
    virtual void WertPruefen();
    virtual bool IstNegativ(const QString& text) const;
    virtual void DatenInitialisieren();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* objekt, QEvent* e) override;

private:
    bool SpezialTaste(QKeyEvent* e);
    void FeldVerlassen();
    void LabelAnordnen();
    bool LabelImLayout() const;

    QChar m_dezimalzeichen;
    bool m_escMarkiert = true;
    bool m_negativRot = true;
    bool m_enterIstTab = true;
    QString m_eingangsText;
    TAlignment m_alignment = TAlignment::taRightJustify;
    bool m_gueltig = true;
    double m_groessterWert = 0.0;
    double m_kleinsterWert = 0.0;
    quint8 m_kommastellen = 2;
    std::bitset<256> m_erlaubteZeichen;
    bool m_geladen = false;
    bool m_betreten = false; // the field is the current control of its window

    QPointer<QLabel> m_label;
    TLabelPosition m_labelPosition = TLabelPosition::lpAbove;
    int m_labelSpacing = 3;
};

} // namespace tarvik
