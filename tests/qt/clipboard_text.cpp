// clipboard_text: prints the text on the X clipboard as UTF-8, so that a shell test can read
// what another program copied. Exits with 1 when the clipboard holds no text.

#include <QApplication>
#include <QClipboard>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QByteArray text = QApplication::clipboard()->text().toUtf8();
    if (text.isEmpty()) return 1;
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    return 0;
}
