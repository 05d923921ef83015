#include "qt/custom_button.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace kvd {

namespace {

QColor ToQColor(Colour colour) { return {colour.red, colour.green, colour.blue}; }

}  // namespace

CustomButton::CustomButton(QWidget* parent) : QPushButton(parent) {
    setMouseTracking(true);  // movement without a pressed button starts the hover wait
    // Enter presses the button that has the focus, else the dialog's default button.
    setAutoDefault(true);
    setFlat(true);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverDelayMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] { SetHover(true); });
}

void CustomButton::SetTexts(const QString& enabledText, const QString& disabledText) {
    m_strText[0] = enabledText;
    m_strText[1] = disabledText;
    // The button's own text carries its access key (Alt and the marked letter), and is what
    // accessibility tools read.
    setText(enabledText);
    update();
}

CustomButton::Look CustomButton::CurrentLook() const {
    return LookOf(isEnabled(), isDown(), m_bHover, hasFocus());
}

QColor CustomButton::TextColour(Look look) { return ToQColor(ButtonTextColour(look)); }

QColor CustomButton::FillColour(Look look) { return ToQColor(ButtonFillColour(look)); }

void CustomButton::paintEvent(QPaintEvent*) {
    const Look look = CurrentLook();
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, FillColour(look));
    if (look == Look::Pressed) {
        // A sunken edge: dark on the top and left only; the other edges keep the fill.
        painter.setPen(ToQColor(kPressedEdgeColour));
        painter.drawLine(area.topLeft(), area.topRight());
        painter.drawLine(area.topLeft(), area.bottomLeft());
    }
    painter.setPen(TextColour(look));
    // The access key is underlined where the style underlines them.
    QStyleOption option;
    option.initFrom(this);
    const int mnemonic = style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this) != 0
                             ? Qt::TextShowMnemonic
                             : Qt::TextHideMnemonic;
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine | mnemonic,
                     look == Look::Disabled ? m_strText[1] : m_strText[0]);
}

void CustomButton::enterEvent(QEnterEvent* event) {
    if (!m_bHover) m_hoverTimer.start();
    QPushButton::enterEvent(event);
}

void CustomButton::mouseMoveEvent(QMouseEvent* event) {
    // Moving restarts the wait: the highlight needs the pointer to rest.
    if (!m_bHover) m_hoverTimer.start();
    QPushButton::mouseMoveEvent(event);
}

void CustomButton::leaveEvent(QEvent* event) {
    m_hoverTimer.stop();
    SetHover(false);
    QPushButton::leaveEvent(event);
}

void CustomButton::SetHover(bool hover) {
    if (m_bHover == hover) return;
    m_bHover = hover;
    repaint();
}

}  // namespace kvd
