#include <QTest>
#include <QTimer>

#include "app/main_line.h"
#include "tests/qt/window_fixture.h"
#include "tests/support/test_files.h"

namespace z80::test {
namespace {

// Line 10 "A<tab>LD ", line -2 "CP (HL)", then the end marker and a record never read.
const std::string kSource =
    bytesOf("\x0A\x00\x80\x0A\xB3\x00\xFE\xFF\x8C(\xA5)\x00\xFF\xFF\x01\x00\x81\x00");
const std::string kText = "A\tLD \r\nCP (HL)\r\n";
const std::string kNumberedText = "10 A\tLD \r\n-2 CP (HL)\r\n";

// The main line's own cases run as rows of tests/app/main_line_test.cpp; here, what only Qt's
// drag format brings.
using DropHandling = WindowTest;

TEST_F(DropHandling, NameThatIsNotUtf8IsDecodedAndSavedBesideItself) {
    // As a file manager drags "caf\xE9 #1%.s": the name's bytes, escaped.
    TempDir dir;
    const std::string name = dir.file("caf\xE9 #1%.s");
    writeFile(name, kSource);
    QTest::mouseClick(box(layout::kAutoSaveBox), Qt::LeftButton);
    const auto data = uriListData("file://" + dir.file("caf%E9%20%231%25.s") + "\r\n");
    ASSERT_TRUE(dropOn(viewport(), *data));
    ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
    handleFilesDropped();
    EXPECT_EQ(sourceView()->toPlainText(), QStringLiteral("A\tLD \nCP (HL)\n"));
    EXPECT_EQ(readFile(name + ".txt"), kText + "\r\n");
}

// The whole program: start-up, a drop made while the loop waits, a close, exit code 0.
TEST(Program, RunsADropAndEndsWithZeroAtTheCloseRequest) {
    TempDir dir;
    const std::string source = dir.file("GAME.S");
    writeFile(source, kSource);
    clearEventQueue();
    std::unique_ptr<QMimeData> data = filesData({QString::fromStdString(source)});
    bool dropped = false;
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(qt::findControl(layout::kLineNumbersBox), Qt::LeftButton);
        QTest::mouseClick(qt::findControl(layout::kAutoSaveBox), Qt::LeftButton);
        auto* view = static_cast<QPlainTextEdit*>(qt::findControl(layout::kSourceView));
        dropped = dropOn(view->viewport(), *data);
        QTimer::singleShot(0, [] { qt::findControl(layout::kMainWindow)->close(); });
    });
    EXPECT_EQ(runProgram("z80recode"), 0);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(readFile(source + ".txt"), kNumberedText + "\r\n");
    EXPECT_EQ(qt::findControl(layout::kMainWindow), nullptr);  // destroyed at shutdown
    EXPECT_NE(QApplication::instance(), nullptr);              // the test's own application stays
}

}  // namespace
}  // namespace z80::test
