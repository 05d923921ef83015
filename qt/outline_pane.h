// The transfer window's small pane with the track of the log selected: its lines, a green dot
// where it starts and a red one where it ends, scaled into the pane; blank without a picture.
#pragma once

#include <QColor>
#include <QWidget>

#include "presenters/transfer_view.h"

namespace kvd {

class OutlinePane : public QWidget {
    Q_OBJECT

  public:
    static constexpr QColor kStartColour{0, 160, 0};
    static constexpr QColor kEndColour{210, 0, 0};
    static constexpr QColor kLineColour{30, 80, 200};
    static constexpr QColor kBackground{250, 250, 250};
    static constexpr double kMargin = 8.0;
    static constexpr double kDotRadius = 4.0;

    explicit OutlinePane(QWidget* parent = nullptr);

    void SetPicture(const OutlinePicture& picture);
    const OutlinePicture& Picture() const { return m_picture; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    OutlinePicture m_picture;
};

}  // namespace kvd
