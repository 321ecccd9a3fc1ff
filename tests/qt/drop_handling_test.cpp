#include <QTest>
#include <QTimer>
#include <filesystem>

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

// Several items dropped at once, listed as drag sources list them: the first, a local
// file, is decoded and saved whatever follows it; a first item that names no local file is
// refused at the drop and changes nothing.
TEST_F(DropHandling, SeveralItemsDecodeTheFirstLocalFileWhateverFollowsIt) {
    TempDir dir;
    const std::string game = dir.file("GAME.S");
    writeFile(game, kSource);
    const std::string url = "file://" + game;
    QTest::mouseClick(box(layout::kAutoSaveBox), Qt::LeftButton);
    struct Case {
        const char* what;
        std::string list;
        bool decoded;
    };
    const Case cases[] = {
        {"then another scheme", url + "\r\nsmb://server/x.S\r\n", true},
        {"then a name holding a line feed", url + "\r\nfile://" + dir.file("A%0AB.S"), true},
        {"then a remote URL and a local file", url + "\nhttps://example.org/B.S\nfile:///B.S",
         true},
        {"then another machine's file", url + "\r\nfile://elsewhere.invalid/B.S", true},
        {"then a folder and a missing file",
         url + "\r\nfile://" + dir.path().string() + "\r\nfile:///nowhere/X.S", true},
        {"another scheme first", "smb://server/x.S\r\n" + url, false},
        {"a name holding a line feed first", "file://" + dir.file("A%0A") + game, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(game + ".txt");
        toolkit::setSourceText("kept\r\n");
        const auto data = uriListData(c.list);
        EXPECT_EQ(dropOn(viewport(), *data), c.decoded);
        if (c.decoded) {
            ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
            handleFilesDropped();
        }
        EXPECT_FALSE(hasQueuedEvent());
        EXPECT_EQ(sourceView()->toPlainText(),
                  c.decoded ? QStringLiteral("A\tLD \nCP (HL)\n") : QStringLiteral("kept\n"));
        EXPECT_EQ(fileExists(game + ".txt"), c.decoded);
        if (c.decoded) {
            EXPECT_EQ(readFile(game + ".txt"), kText + "\r\n");
        }
    }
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
