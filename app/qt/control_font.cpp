#include "app/qt/control_font.h"

#include <QCheckBox>

namespace z80::qt {
namespace {

// A standard control font at the desktop's standard scale (8 pt at 96 dpi), and the
// smallest that stays readable.
constexpr int kLargestPixelSize = 11;
constexpr int kSmallestPixelSize = 7;

bool fits(const QFont& font, const QStringList& captions, int width) {
    QCheckBox probe;
    probe.setFont(font);
    for (const QString& caption : captions) {
        probe.setText(caption);
        if (probe.sizeHint().width() > width) return false;
    }
    return true;
}

}  // namespace

QFont fontFittingCheckBoxes(const QFont& desktopFont, const QStringList& captions, int width) {
    QFont font = desktopFont;
    int size = kLargestPixelSize;
    if (desktopFont.pixelSize() > 0 && desktopFont.pixelSize() < size)
        size = desktopFont.pixelSize();
    for (; size > kSmallestPixelSize; --size) {
        font.setPixelSize(size);
        if (fits(font, captions, width)) return font;
    }
    font.setPixelSize(kSmallestPixelSize);
    return font;
}

}  // namespace z80::qt
