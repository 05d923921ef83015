/*
 * Draws a stored OutlinePicture. SetPicture copies it and schedules a repaint. paintEvent fills
 * the background and frame, then, unless the picture is empty, maps each point into pixels through
 * the picture's InPane and draws each line as one path, followed by the end and start dots.
 */
#include "qt/outline_pane.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace kvd {

OutlinePane::OutlinePane(QWidget* parent) : QWidget(parent) {}

void OutlinePane::SetPicture(const OutlinePicture& picture) {
    m_picture = picture;
    update();
}

void OutlinePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.setPen(kFrameColour);
    // The rectangle is shrunk by one pixel so the frame's right and bottom edges fall inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_picture.Empty()) return;

    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // The mapping uses the size at paint time, so a resize rescales the picture.
    const auto at = [&](const OutlinePicture::Point& point) {
        const OutlinePicture::Point pixel = m_picture.InPane(point, w, h, kMargin);
        return QPointF(pixel.x, pixel.y);
    };
    painter.setPen(QPen(kLineColour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (const auto& line : m_picture.lines) {
        // A line without points is skipped; a single point gives a path with no segments.
        if (line.empty()) continue;
        QPainterPath path(at(line.front()));
        for (std::size_t k = 1; k < line.size(); ++k) path.lineTo(at(line[k]));
        painter.drawPath(path);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(kEndColour);
    painter.drawEllipse(at(m_picture.end), kDotRadius, kDotRadius);
    painter.setBrush(kStartColour);  // over the end when the trip comes back where it began
    painter.drawEllipse(at(m_picture.start), kDotRadius, kDotRadius);
}

}  // namespace kvd
