// The transfer window's small pane with the track of the log selected: its lines, a green dot
// where it starts and a red one where it ends, scaled into the pane; blank without a picture.
#pragma once

#include <QColor>
#include <QWidget>

#include "presenters/transfer_view.h"

namespace kvd {

constexpr QColor OutlineColour(OutlineStyle::Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

class OutlinePane : public QWidget {
    Q_OBJECT

  public:
    static constexpr QColor kStartColour = OutlineColour(OutlineStyle::kStart);
    static constexpr QColor kEndColour = OutlineColour(OutlineStyle::kEnd);
    static constexpr QColor kLineColour = OutlineColour(OutlineStyle::kLine);
    static constexpr QColor kBackground = OutlineColour(OutlineStyle::kBackground);
    static constexpr QColor kFrameColour = OutlineColour(OutlineStyle::kFrame);
    static constexpr double kMargin = OutlineStyle::kMargin;
    static constexpr double kDotRadius = OutlineStyle::kDotRadius;

    explicit OutlinePane(QWidget* parent = nullptr);

    void SetPicture(const OutlinePicture& picture);
    const OutlinePicture& Picture() const { return m_picture; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    OutlinePicture m_picture;
};

}  // namespace kvd
