/*
 * Paints a check box in parts: the indicator where the style puts it, the caption centred in the
 * room that remains, and a focus frame round the caption while the box has the focus.
 */
#include "app/qt/centred_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace z80::qt {

CentredCheckBox::CentredCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void CentredCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    QRect room = rect();
    // QRect::right() is the last column inside the rectangle, hence the + 1: an indicator at x 0
    // and 13 wide has right() 12, and the room starts at 13.
    room.setLeft(indicator.rect.right() + 1);
    const QRect caption =
        style()->itemTextRect(option.fontMetrics, room, Qt::AlignCenter, true, option.text);
    painter.drawItemText(caption, Qt::AlignCenter, option.palette, isEnabled(), option.text,
                         QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = caption.adjusted(-1, 0, 1, 0).intersected(rect());
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool CentredCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

}  // namespace z80::qt
