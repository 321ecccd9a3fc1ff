#pragma once

#include <QCheckBox>

// A check box whose caption is centred in the room right of the tick box, and which the
// whole of its area ticks, as the desktop's standard centred check box does.

namespace z80::qt {

class CentredCheckBox : public QCheckBox {
  public:
    CentredCheckBox(const QString& text, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

}  // namespace z80::qt
