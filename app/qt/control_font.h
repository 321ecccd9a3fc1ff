#pragma once

#include <QFont>
#include <QStringList>

// The desktop's small control font: Qt's default 10 pt font is too wide for the check boxes'
// 120 pixels, so the font shrinks until every caption fits its box.

namespace z80::qt {

QFont fontFittingCheckBoxes(const QFont& desktopFont, const QStringList& captions, int width);

}  // namespace z80::qt
