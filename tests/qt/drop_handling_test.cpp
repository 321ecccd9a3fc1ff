#include <QTest>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/main_line.h"
#include "tests/app/main_line_driver.h"
#include "tests/qt/window_fixture.h"
#include "tests/support/several_items.h"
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
    ASSERT_TRUE(showWhenDecoded());
    EXPECT_EQ(sourceView()->toPlainText(), QStringLiteral("A\tLD \nCP (HL)\n"));
    EXPECT_EQ(readFile(name + ".txt"), kText + "\r\n");
}

// A URL list for the items of a row (tests/support/several_items.h), each item one line
// ended by lineEnd; none for an item a URL list cannot carry.
std::optional<std::string> uriListOf(const std::vector<DropItem>& items, const TempDir& dir,
                                     const std::string& game, const char* lineEnd) {
    std::string list;
    for (const DropItem item : items) {
        switch (item) {
            case DropItem::TheFile:
                list += "file://" + game;
                break;
            case DropItem::OtherMachinesFile:
                list += "file://elsewhere.invalid/B.S";
                break;
            case DropItem::OtherScheme:
                list += "smb://server/x.S";
                break;
            case DropItem::RemoteUrl:
                list += "https://example.org/B.S";
                break;
            case DropItem::NameWithLineFeed:
                list += "file://" + dir.file("A%0AB.S");
                break;
            case DropItem::LineFeedThenTheFile:
                list += "file://" + dir.file("A%0A") + game;
                break;
            case DropItem::Folder:
                list += "file://" + dir.path().string();
                break;
            case DropItem::Missing:
                list += "file:///nowhere/X.S";
                break;
            case DropItem::CutOff:
                return std::nullopt;  // every line of a list is whole
        }
        list += lineEnd;
    }
    return list;
}

// Several items dropped at once, listed as drag sources list them, with either line end.
TEST_F(DropHandling, SeveralItemsDecodeTheFirstLocalFileWhateverFollowsIt) {
    TempDir dir;
    const std::string game = dir.file("GAME.S");
    writeFile(game, kSource);
    QTest::mouseClick(box(layout::kAutoSaveBox), Qt::LeftButton);
    for (const SeveralItemsRow& row : severalItemsRows()) {
        for (const char* lineEnd : {"\r\n", "\n"}) {
            const std::optional<std::string> list = uriListOf(row.items, dir, game, lineEnd);
            if (!list) continue;
            SCOPED_TRACE(std::string(row.what) + (lineEnd[0] == '\r' ? ", CR LF" : ", LF"));
            std::filesystem::remove(game + ".txt");
            toolkit::setSourceText("kept\r\n");
            const auto data = uriListData(*list);
            EXPECT_EQ(dropOn(viewport(), *data), row.decoded);
            if (row.decoded) {
                ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
                handleFilesDropped();
                ASSERT_TRUE(showWhenDecoded());
            }
            EXPECT_FALSE(hasQueuedEvent());
            EXPECT_EQ(sourceView()->toPlainText(),
                      row.decoded ? QStringLiteral("A\tLD \nCP (HL)\n") : QStringLiteral("kept\n"));
            EXPECT_EQ(fileExists(game + ".txt"), row.decoded);
            if (row.decoded) {
                EXPECT_EQ(readFile(game + ".txt"), kText + "\r\n");
            }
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
