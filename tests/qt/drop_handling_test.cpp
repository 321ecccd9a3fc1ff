#include <QElapsedTimer>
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

// The loop's turns after handleFilesDropped, until the decode it started is done and
// shown, as runEventLoop takes them.
void showWhenDecoded() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        if (awaitEvent() != EventKind::DecodeDone) continue;
        showDecodedText();
        return;
    }
    ADD_FAILURE() << "the decode did not end";
}

class DropHandling : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        writeFile(source_, kSource);
    }

    // A real drop on SourceView, then the loop's turn, as runEventLoop takes it.
    void dropAndHandle(const std::string& path) {
        const auto data = filesData({QString::fromStdString(path)});
        ASSERT_TRUE(dropOn(viewport(), *data));
        ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
        handleFilesDropped();
        showWhenDecoded();
    }
    static void tick(int controlNumber) { QTest::mouseClick(box(controlNumber), Qt::LeftButton); }
    static std::string shown() { return sourceView()->toPlainText().toLatin1().toStdString(); }

    TempDir dir_;
    const std::string source_ = dir_.file("GAME.S");
};

// SourceView shows lines ended by single line feeds.
std::string asShown(std::string text) {
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    return lines;
}

TEST_F(DropHandling, EachCombinationOfTheBoxes) {
    struct Case {
        bool lineNumbers, autoSave;
        const std::string& text;
    };
    const Case cases[] = {
        {false, false, kText},
        {true, false, kNumberedText},
        {false, true, kText},
        {true, true, kNumberedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "line numbers " << c.lineNumbers << ", autosave " << c.autoSave);
        std::filesystem::remove(source_ + ".txt");
        box(layout::kLineNumbersBox)->setChecked(false);
        box(layout::kAutoSaveBox)->setChecked(false);
        if (c.lineNumbers) tick(layout::kLineNumbersBox);
        if (c.autoSave) tick(layout::kAutoSaveBox);
        dropAndHandle(source_);
        EXPECT_EQ(shown(), asShown(c.text));
        EXPECT_EQ(fileExists(source_ + ".txt"), c.autoSave);
        if (c.autoSave) {
            EXPECT_EQ(readFile(source_ + ".txt"), c.text + "\r\n");
        }
        EXPECT_EQ(readFile(source_), kSource);  // the dropped file stays as it was
    }
}

TEST_F(DropHandling, SecondDropReplacesEditsAndSavesTheDecodedTextNotTheView) {
    const std::string other = dir_.file("OTHER.S");
    writeFile(other, bytesOf("\x05\x00\x80\x00"));
    dropAndHandle(source_);
    sourceView()->setFocus();
    QTest::keyClicks(sourceView(), QStringLiteral("typed by the user"));
    ASSERT_NE(shown(), asShown(kText));

    tick(layout::kAutoSaveBox);
    dropAndHandle(other);
    EXPECT_EQ(shown(), "A\n");
    EXPECT_EQ(readFile(other + ".txt"), "A\r\n\r\n");
    EXPECT_FALSE(fileExists(source_ + ".txt"));  // ticking did not save the earlier drop
}

TEST_F(DropHandling, OnlyTheFirstPathCountsAndAnUnopenablePathChangesNothing) {
    tick(layout::kAutoSaveBox);
    const auto several =
        filesData({QString::fromStdString(source_), QString::fromStdString(dir_.file("SECOND.S"))});
    ASSERT_TRUE(dropOn(viewport(), *several));
    ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
    handleFilesDropped();
    showWhenDecoded();
    EXPECT_EQ(shown(), asShown(kText));
    EXPECT_FALSE(fileExists(dir_.file("SECOND.S.txt")));

    std::filesystem::create_directory(dir_.file("FOLDER"));
    for (const std::string& bad : {dir_.file("FOLDER"), dir_.file("MISSING.S")}) {
        SCOPED_TRACE(bad);
        dropAndHandle(bad);
        EXPECT_EQ(shown(), asShown(kText));
        EXPECT_FALSE(fileExists(bad + ".txt"));
    }
}

TEST_F(DropHandling, NameThatIsNotUtf8IsDecodedAndSavedBesideItself) {
    // As a file manager drags "caf\xE9 #1%.s": the name's bytes, escaped.
    const std::string name = dir_.file("caf\xE9 #1%.s");
    writeFile(name, kSource);
    tick(layout::kAutoSaveBox);
    const auto data = uriListData("file://" + dir_.file("caf%E9%20%231%25.s") + "\r\n");
    ASSERT_TRUE(dropOn(viewport(), *data));
    ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
    handleFilesDropped();
    showWhenDecoded();
    EXPECT_EQ(shown(), asShown(kText));
    EXPECT_EQ(readFile(name + ".txt"), kText + "\r\n");
}

TEST_F(DropHandling, CloseRequestQueuedBehindADropTakesEffectAfterIt) {
    tick(layout::kAutoSaveBox);
    const auto data = filesData({QString::fromStdString(source_)});
    ASSERT_TRUE(dropOn(viewport(), *data));
    window()->close();  // what the window system's close request does
    EXPECT_TRUE(window()->isVisible());
    runEventLoop();  // returns at the close request
    EXPECT_EQ(shown(), asShown(kText));
    EXPECT_EQ(readFile(source_ + ".txt"), kText + "\r\n");
    EXPECT_TRUE(window()->isVisible());  // the loop ended; the window waits for shutdown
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
