// theme_icon_lookup NAME OUT.png: looks NAME up in the hicolor icon theme as a Qt desktop
// does, prints the pixel sizes found (e.g. "16 32 48"), and writes the 48 pixel image to
// OUT.png. Exit status 1 when the theme has no such icon. It needs a display: Qt's desktop
// platforms, not the offscreen one, tell it where the icon themes are.

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: theme_icon_lookup NAME OUT.png\n", stderr);
        return 2;
    }
    QGuiApplication application(argc, argv);
    // Only the theme: no fallback folders, so an icon found is one the theme holds.
    QIcon::setThemeName(QStringLiteral("hicolor"));
    QIcon::setFallbackSearchPaths({});
    const QString name = QString::fromLocal8Bit(argv[1]);
    if (!QIcon::hasThemeIcon(name)) {
        std::fprintf(stderr, "theme_icon_lookup: no icon %s in the hicolor theme\n", argv[1]);
        return 1;
    }
    const QIcon icon = QIcon::fromTheme(name);
    std::vector<int> sizes;
    for (const QSize& size : icon.availableSizes()) sizes.push_back(size.width());
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    for (std::size_t i = 0; i < sizes.size(); ++i) std::printf("%s%d", i == 0 ? "" : " ", sizes[i]);
    std::printf("\n");
    return icon.pixmap(48, 48).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
