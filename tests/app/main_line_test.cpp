// The main line's behaviour as one table of cases, run against every toolkit: the headless
// one (app_tests), Qt and Win32 (their window tests), each through its MainLineDriver. A
// case is what a user does, step by step; then what SourceView shows and what the folder
// of dropped files holds, whole, so that anything written, changed or left behind shows.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/decode_job.h"
#include "app/event_queue.h"
#include "app/main_line.h"
#include "app/window_layout.h"
#include "files/step_faults.h"
#include "tests/app/main_line_driver.h"
#include "tests/support/folder_listing.h"
#include "tests/support/step_gates.h"
#include "tests/support/test_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace z80::test {
namespace {

// Line 10 "A<tab>LD ", line -2 "CP (HL)", then the end marker and a record never read.
const std::string kGame =
    bytesOf("\x0A\x00\x80\x0A\xB3\x00\xFE\xFF\x8C(\xA5)\x00\xFF\xFF\x01\x00\x81\x00");
const std::string kGameText = "A\tLD \r\nCP (HL)\r\n";
const std::string kGameNumbered = "10 A\tLD \r\n-2 CP (HL)\r\n";
// Line 5 "A", with no end marker.
const std::string kOther = bytesOf("\x05\x00\x80\x00");
const std::string kOtherText = "A\r\n";
const std::string kOtherNumbered = "5 A\r\n";
const std::string kEarlier = "an earlier good text\r\n";

// FILE.txt has one more line end at the end than SourceView shows.
std::string asSaved(const std::string& text) {
    return text + "\r\n";
}

// SLOW.S: a source whose every read takes 30 ms (the fault seam of files/), so that its
// decode moves for a second or so: 120 kB of INCBIN lines, read in some 30 reads, each
// giving 28 kB of text.
constexpr const char* kSlow = "SLOW.S";
std::string slowSource() {
    const std::string record = std::string("\x01\x00", 2) + std::string(1000, '\xE5') + '\0';
    std::string source;
    for (int i = 0; i < 120; ++i) source += record;
    return source;
}
// In a row's columns: SLOW.S's text as shown and as saved, which only the decoder can give.
const std::string kSlowShown = "<SLOW.S shown>";
const std::string kSlowSaved = "<SLOW.S saved>";
std::string withSlowText(const std::string& column) {
    const std::string text = decodeSourceBytes(slowSource(), false).text;
    if (column == kSlowShown) return text;
    if (column == kSlowSaved) return asSaved(text);
    return column;
}

// STALLED.S: a source whose first read waits until the row's end (the fault seam of files/),
// as on a share that stops answering; beside an earlier FILE.txt.
constexpr const char* kStalled = "STALLED.S";

// What the folder of dropped files holds before every case, as listFolder gives it. BAD.S
// (a source whose reading fails) is added where the system can make one.
Listing fixtureFolder() {
    return {
        {"GAME.S", kGame},
        {"OTHER.S", kOther},
        {"FOLDER", "<folder>"},
        {"BLOCKED.S", kGame},
        {"BLOCKED.S.txt", "<folder>"},  // AutoSave cannot write it
        {"BAD.S.txt", kEarlier},        // saved by an earlier, good reading
        {kSlow, slowSource()},
        {kStalled, kGame},
        {"STALLED.S.txt", kEarlier},  // its read stalls
    };
}

// A source that opens but cannot be read: Linux's /proc/self/mem, whose first read fails
// (nothing is mapped at address 0), reached by a link in the folder so that its FILE.txt
// would land there. Wine reads it for a Windows program too, but no link to it can be made
// from one, so the path itself is used there (its FILE.txt could not be written anyway).
// Empty, with the reason, where there is none.
std::string makeSourceThatFailsToRead(const TempDir& dir, std::string& whyNot) {
#ifdef _WIN32
    (void)dir;
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
        whyNot = "Windows has no file that opens but cannot be read";
        return {};
    }
    if (!fileExists("Z:\\proc\\self\\mem")) {
        whyNot = "no /proc/self/mem under this Wine";
        return {};
    }
    return "Z:\\proc\\self\\mem";
#else
    std::error_code error;
    std::filesystem::create_symlink("/proc/self/mem", dir.path() / "BAD.S", error);
    if (error || !fileExists("/proc/self/mem")) {
        whyNot = "no /proc/self/mem to link to";
        return {};
    }
    return dir.file("BAD.S");
#endif
}

struct Step {
    enum Kind {
        Click,
        DropAndHandle,
        DropAndStart,
        DropAndStallItsSave,
        ReleaseSync,
        Drop,
        Type,
        Close,
        RunLoop,
        WatchStall
    } kind;
    int box = 0;
    // In the folder of dropped files; "BAD.S" as made above, STALLED.S on its share.
    std::vector<std::string> names;
    std::string letters;
    int checks = 0;                         // of WatchStall
    FileStep stalledStep = FileStep::Sync;  // of DropAndStallItsSave
};
Step click(int box) {
    return {Step::Click, box, {}, {}};
}
// A drop, then the loop's turn for it, as runEventLoop takes it.
Step dropAndHandle(std::vector<std::string> names) {
    return {Step::DropAndHandle, 0, std::move(names), {}};
}
// A drop, the loop's turn for it, and its first read stalling: its decode is not waited for.
Step dropAndStall(std::vector<std::string> names) {
    return {Step::DropAndStart, 0, std::move(names), {}};
}
// A drop, the loop's turn for it, and its save stalling in its wait for the storage (the
// fault seam of files/) at the first taking of a step (the new file made, a write, the
// commit's sync): its decode is not waited for.
Step dropAndStallItsSave(FileStep step, std::vector<std::string> names) {
    return {Step::DropAndStallItsSave, 0, std::move(names), {}, {}, step};
}
Step dropAndStallItsSync(std::vector<std::string> names) {
    return dropAndStallItsSave(FileStep::Sync, std::move(names));
}
// The stalled wait for the storage goes on, and every decode's thread ends.
Step releaseSync() {
    return {Step::ReleaseSync, 0, {}, {}};
}
// A drop that waits in the queue.
Step drop(std::vector<std::string> names) {
    return {Step::Drop, 0, std::move(names), {}};
}
Step type(std::string letters) {
    return {Step::Type, 0, {}, std::move(letters)};
}
Step requestClose() {
    return {Step::Close, 0, {}, {}};
}
// The event loop, until it takes a close request.
Step runLoop() {
    return {Step::RunLoop, 0, {}, {}};
}
// The event loop's turns until it has looked at the decode in flight this many times (at
// least 100 ms apart, however busy the machine): how long a stall lasts, as the loop
// watches it. Ends early once nothing is left to watch.
Step watchStall(int checks) {
    return {Step::WatchStall, 0, {}, {}, checks};
}

struct MainLineCase {
    const char* name;
    std::vector<Step> steps;
    std::string shown;  // SourceView's text at the end, as DecodedText has it
    Listing written;    // files added to the fixture's folder, or changed in it
};

// Failures name the case, not its bytes.
void PrintTo(const MainLineCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr int kLines = layout::kLineNumbersBox;
constexpr int kSave = layout::kAutoSaveBox;

// A row that needs something new of the window (a read that stalls, say) adds a kind of
// step above and, where each toolkit does it its own way, a method to MainLineDriver.
const MainLineCase kCases[] = {
    // The boxes are read at the drop; only the first path counts.
    {"BothBoxesClear", {dropAndHandle({"GAME.S", "OTHER.S"})}, kGameText, {}},
    {"LineNumbersTicked", {click(kLines), dropAndHandle({"GAME.S", "OTHER.S"})}, kGameNumbered, {}},
    {"AutoSaveTicked",
     {click(kSave), dropAndHandle({"GAME.S", "OTHER.S"})},
     kGameText,
     {{"GAME.S.txt", asSaved(kGameText)}}},
    {"BothTicked",
     {click(kLines), click(kSave), dropAndHandle({"GAME.S", "OTHER.S"})},
     kGameNumbered,
     {{"GAME.S.txt", asSaved(kGameNumbered)}}},
    {"TicksApplyFromTheNextDropOn",
     {dropAndHandle({"GAME.S"}), click(kLines), click(kSave), dropAndHandle({"OTHER.S"})},
     kOtherNumbered,
     {{"OTHER.S.txt", asSaved(kOtherNumbered)}}},
    {"ClearedBoxesApplyFromTheNextDropOn",
     {click(kLines), click(kSave), dropAndHandle({"GAME.S"}), click(kLines), click(kSave),
      dropAndHandle({"OTHER.S"})},
     kOtherText,
     {{"GAME.S.txt", asSaved(kGameNumbered)}}},

    // A second drop replaces the whole view, edits included; what is saved is the decoded
    // text, never the view's.
    {"ASecondDropReplacesEditsAndSavesItsDecodedText",
     {dropAndHandle({"GAME.S"}), type("typed"), click(kSave), dropAndHandle({"OTHER.S"})},
     kOtherText,
     {{"OTHER.S.txt", asSaved(kOtherText)}}},
    {"TheSameFileDroppedAgainReplacesEdits",
     {click(kSave), dropAndHandle({"GAME.S"}), type("z"), dropAndHandle({"GAME.S"})},
     kGameText,
     {{"GAME.S.txt", asSaved(kGameText)}}},
    {"TypedTextIsNeverSaved",
     {dropAndHandle({"GAME.S"}), type("typed"), click(kSave)},
     "typed" + kGameText,
     {}},

    // A path that cannot be opened changes nothing: the view keeps its text, nothing saved.
    {"AFolderFirstChangesNothing",
     {click(kSave), dropAndHandle({"GAME.S"}), dropAndHandle({"FOLDER", "OTHER.S"})},
     kGameText,
     {{"GAME.S.txt", asSaved(kGameText)}}},
    {"AMissingFileChangesNothing",
     {click(kSave), dropAndHandle({"GAME.S"}), dropAndHandle({"MISSING.S"})},
     kGameText,
     {{"GAME.S.txt", asSaved(kGameText)}}},
    {"AnUnopenablePathLeavesEditsAlone",
     {dropAndHandle({"GAME.S"}), type("kept"), dropAndHandle({"FOLDER"})},
     "kept" + kGameText,
     {}},

    // AutoSave comes after the text is shown: a save that fails leaves it on show.
    {"AutoSaveThatCannotWriteStillShowsTheText",
     {click(kSave), dropAndHandle({"BLOCKED.S"})},
     kGameText,
     {}},
    // A source that cannot be read to its end is shown as far as it went, and saves
    // nothing: an earlier good FILE.txt stays.
    {"AReadErrorShowsWhatWasReadAndSavesNothing",
     {click(kSave), dropAndHandle({"GAME.S"}), dropAndHandle({"BAD.S"})},
     "",
     {{"GAME.S.txt", asSaved(kGameText)}}},

    // Events are taken in order: a close request behind a drop ends the loop only once
    // that drop has been shown and saved; the window stays for shutdown.
    {"ACloseQueuedBehindADropTakesEffectAfterIt",
     {click(kLines), click(kSave), drop({"GAME.S"}), requestClose(), runLoop()},
     kGameNumbered,
     {{"GAME.S.txt", asSaved(kGameNumbered)}}},
    {"DropsQueuedTogetherAreHandledInTheirOrder",
     {click(kSave), drop({"GAME.S"}), drop({"OTHER.S"}), requestClose(), runLoop()},
     kOtherText,
     {{"GAME.S.txt", asSaved(kGameText)}, {"OTHER.S.txt", asSaved(kOtherText)}}},

    // A read that stalls holds nothing: a close request ends the loop at once (the program
    // then ends without the stalled decode), and a new drop replaces the stalled one. The
    // stalled source saves nothing, even once its read goes on: its earlier FILE.txt stays.
    {"ACloseDuringAStalledReadEndsTheLoop",
     {click(kSave), dropAndHandle({"GAME.S"}), dropAndStall({kStalled}), requestClose(), runLoop()},
     kGameText,
     {{"GAME.S.txt", asSaved(kGameText)}}},
    {"ANewDropReplacesAStalledOne",
     {click(kSave), dropAndStall({kStalled}), dropAndHandle({"OTHER.S"})},
     kOtherText,
     {{"OTHER.S.txt", asSaved(kOtherText)}}},
    {"DropsQueuedBehindAStalledOneAreHandledInTheirOrder",
     {click(kSave), dropAndStall({kStalled}), drop({"GAME.S"}), drop({"OTHER.S"}), requestClose(),
      runLoop()},
     kOtherText,
     {{"GAME.S.txt", asSaved(kGameText)}, {"OTHER.S.txt", asSaved(kOtherText)}}},

    // A save given up while its wait for the storage stalls, for a drop behind it, renames
    // nothing when its wait ends at last: a newer drop's FILE.txt stays, and no other comes.
    {"AGivenUpSaveWhoseCommitComesLastRenamesNothing",
     {click(kSave), dropAndStallItsSync({"GAME.S"}), click(kLines), dropAndHandle({"GAME.S"}),
      releaseSync()},
     kGameNumbered,
     {{"GAME.S.txt", asSaved(kGameNumbered)}}},
    {"AGivenUpSaveSavesNothingWhenItsWaitEnds",
     {click(kSave), dropAndStallItsSync({"GAME.S"}), dropAndHandle({"OTHER.S"}), releaseSync()},
     kOtherText,
     {{"OTHER.S.txt", asSaved(kOtherText)}}},
    // A save waiting for the storage (a busy disk) is given longer than a read: one whose
    // write or sync ends within seconds lands, then the drop behind it.
    {"ADropBehindASyncWaitingForTheStorageLetsItLand",
     {click(kSave), dropAndStallItsSync({"GAME.S"}), drop({"OTHER.S"}), watchStall(10),
      releaseSync(), requestClose(), runLoop()},
     kOtherText,
     {{"GAME.S.txt", asSaved(kGameText)}, {"OTHER.S.txt", asSaved(kOtherText)}}},
    {"ADropBehindAWriteWaitingForTheStorageLetsItLand",
     {click(kSave), dropAndStallItsSave(FileStep::Write, {"GAME.S"}), drop({"OTHER.S"}),
      watchStall(10), releaseSync(), requestClose(), runLoop()},
     kOtherText,
     {{"GAME.S.txt", asSaved(kGameText)}, {"OTHER.S.txt", asSaved(kOtherText)}}},
    {"ADropBehindACreateWaitingForTheStorageLetsItLand",
     {click(kSave), dropAndStallItsSave(FileStep::Create, {"GAME.S"}), drop({"OTHER.S"}),
      watchStall(10), releaseSync(), requestClose(), runLoop()},
     kOtherText,
     {{"GAME.S.txt", asSaved(kGameText)}, {"OTHER.S.txt", asSaved(kOtherText)}}},

    // A decode that moves is let finish, however long it takes: a drop or a close request
    // behind it waits for it, its save included, as behind any drop.
    {"ADropQueuedBehindAMovingDecodeWaitsForIt",
     {click(kSave), drop({kSlow}), drop({"OTHER.S"}), requestClose(), runLoop()},
     kOtherText,
     {{"OTHER.S.txt", asSaved(kOtherText)}, {"SLOW.S.txt", kSlowSaved}}},
    {"ACloseQueuedBehindAMovingSaveTakesEffectAfterIt",
     {click(kSave), drop({kSlow}), requestClose(), runLoop()},
     kSlowShown,
     {{"SLOW.S.txt", kSlowSaved}}},
};

// Values as large as SLOW.S's text compared whole, without a diff that would print them.
template <typename T>
void expectSame(const T& got, const T& want, const char* what) {
    std::ostringstream printed;
    printed << testing::PrintToString(want);
    if (printed.str().size() < 20000)
        EXPECT_EQ(got, want) << what;
    else
        EXPECT_TRUE(got == want) << what << " differs from the row's";
}

bool readsSlowly(const MainLineCase& c) {
    for (const Step& step : c.steps)
        for (const std::string& name : step.names)
            if (name == kSlow) return true;
    return false;
}

// Each read of SLOW.S takes its time.
FileError slowReadsOfSlowSource(FileStep step, std::uint64_t, const std::string& path) {
    const std::string name = std::filesystem::path(pathOf(path)).filename().string();
    if (step == FileStep::Read && name == kSlow)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return {};
}

class MainLine : public testing::TestWithParam<MainLineCase> {
  protected:
    void SetUp() override {
        MainLineDriver& driver = mainLineDriver();
        for (const auto& [name, content] : fixtureFolder()) {
            if (content == "<folder>")
                std::filesystem::create_directory(pathOf(dir_.file(name)));
            else
                writeFile(dir_.file(name), content);
        }
        expected_ = fixtureFolder();
        for (const auto& [name, content] : GetParam().written)
            expected_[name] = withSlowText(content);
        for (const Step& step : GetParam().steps)
            for (const std::string& name : step.names)
                if (name == "BAD.S") badSource_ = makeSourceThatFailsToRead(dir_, whyNot_);
        if (readsSlowly(GetParam())) installStepHook(slowReadsOfSlowSource);
        if (!whyNot_.empty()) GTEST_SKIP() << whyNot_;
        if (badSource_ == dir_.file("BAD.S")) expected_["BAD.S"] = listFolder(folder())["BAD.S"];
        driver.openWindow();
    }
    void TearDown() override {
        if (whyNot_.empty()) mainLineDriver().closeWindow();
        clearEventQueue();
        // A read that still waits at its gate goes on only once its decode is given up, as
        // the program's end leaves it: it saves nothing then either.
        giveUpDecode();
        gates_.reset();
        EXPECT_TRUE(threadsEnd()) << "a stalled decode did not end once released";
        if (whyNot_.empty()) expectSame(listFolder(folder()), expected_, "the folder at the end");
        if (readsSlowly(GetParam())) installStepHook({});
    }

    std::string folder() const { return dir_.path().string(); }
    std::vector<std::string> pathsOf(const std::vector<std::string>& names) const {
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            paths.push_back(name == "BAD.S" ? badSource_ : dir_.file(name));
        }
        return paths;
    }

    // True once no decode's thread runs, within a generous time.
    static bool threadsEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (decodeThreadsRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !decodeThreadsRunning();
    }

    TempDir dir_;
    std::unique_ptr<StepGates> gates_;
    std::string badSource_, whyNot_;
    Listing expected_;
};

TEST_P(MainLine, ShowsAndSaves) {
    MainLineDriver& driver = mainLineDriver();
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
            case Step::Click:
                driver.clickBox(step.box);
                break;
            case Step::DropAndHandle:
                ASSERT_TRUE(driver.dropFiles(pathsOf(step.names)));
                ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
                handleFilesDropped();
                // A stalled save before it is given up after 5 s.
                ASSERT_TRUE(showWhenDecoded(std::chrono::seconds(30))) << "the decode did not end";
                break;
            case Step::DropAndStart:
                gates_ = std::make_unique<StepGates>();
                gates_->close(FileStep::Read, 1);
                ASSERT_TRUE(driver.dropFiles(pathsOf(step.names)));
                ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
                handleFilesDropped();
                ASSERT_TRUE(gates_->waitUntilWaiting(FileStep::Read, 1));
                break;
            case Step::DropAndStallItsSave:
                gates_ = std::make_unique<StepGates>();
                gates_->close(step.stalledStep, 1);
                ASSERT_TRUE(driver.dropFiles(pathsOf(step.names)));
                ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
                handleFilesDropped();
                ASSERT_TRUE(gates_->waitUntilWaiting(step.stalledStep, 1));
                break;
            case Step::ReleaseSync:
                gates_.reset();  // opens the gate
                ASSERT_TRUE(threadsEnd());
                break;
            case Step::Drop:
                ASSERT_TRUE(driver.dropFiles(pathsOf(step.names)));
                break;
            case Step::Type:
                driver.typeIntoSourceView(step.letters);
                break;
            case Step::Close:
                driver.requestClose();
                ASSERT_TRUE(driver.windowShown());  // the request alone closes nothing
                break;
            case Step::RunLoop: {
                const auto start = std::chrono::steady_clock::now();
                runEventLoop();
                // A close waits half a second at most for a decode in flight.
                EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
                break;
            }
            case Step::WatchStall:
                // While a drop waits behind the decode, a check is sure to come.
                for (int seen = 0; seen < step.checks && dropsPending();) {
                    const EventKind kind = awaitEvent();
                    if (kind == EventKind::ProgressCheck) ++seen;
                    ASSERT_TRUE(handleEvent(kind));
                }
                break;
        }
    }
    // What the window still has for the loop (a decode's wake, a progress check) shows
    // nothing more.
    const std::string shown = driver.shownText();
    while (hasQueuedEvent()) {
        const EventKind kind = takeQueuedEvent();
        EXPECT_TRUE(kind == EventKind::DecodeDone || kind == EventKind::ProgressCheck);
        handleEvent(kind);
    }
    EXPECT_FALSE(dropsPending());
    expectSame(shown, asShown(withSlowText(GetParam().shown)), "SourceView's text");
    expectSame(listFolder(folder()), expected_, "the folder of dropped files");
    EXPECT_TRUE(driver.windowShown());
}

INSTANTIATE_TEST_SUITE_P(Cases, MainLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MainLineCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace z80::test
