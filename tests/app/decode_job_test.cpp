// A drop's decode on its own thread: what the view is given of a text of any size, what
// is saved beside the source, and a decode given up for a newer drop while its read waits.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/decode_job.h"
#include "app/view_text.h"
#include "files/step_faults.h"
#include "tests/support/step_gates.h"
#include "tests/support/test_files.h"
#ifndef _WIN32
#include "tests/support/faulty_file_system.h"
#include "tests/support/folder_listing.h"
#endif

namespace z80 {
namespace {

const std::string kNotice = "[notice]";
// Small limits, so that the cases stay small; the toolkits' own are far larger.
constexpr ViewLimits kLimits{std::size_t(1) << 20, 4096};
constexpr std::size_t kViewTextLimit = kLimits.bytes;
constexpr std::size_t kViewLineLimit = kLimits.lines;

// The view's text for `text` given in pieces of `piece` bytes.
std::string viewOf(const std::string& text, std::size_t piece) {
    ViewText view(kLimits);
    for (std::size_t at = 0; at < text.size(); at += piece)
        view.append(text.data() + at, std::min(piece, text.size() - at));
    return view.take(kNotice);
}

std::string numberedLines(std::size_t count) {
    std::string lines;
    for (std::size_t i = 0; i < count; ++i) lines += std::to_string(i % 10) + "\r\n";
    return lines;
}

TEST(ViewText, HoldsAllThatFitsAndCutsTheRestAfterAWholeLine) {
    const std::string line(999, 'x');
    std::string fits;
    while (fits.size() + 1001 <= kViewTextLimit) fits += line + "\r\n";
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const std::string past = fits + std::string(kViewTextLimit - fits.size(), 'y') + "\r\nz\r\n";
    const std::string oneLine(kViewTextLimit + 10, 'w');
    std::string crAtTheCut = std::string(kViewTextLimit - 1, 'v') + "\r\n";
    const Case cases[] = {
        {"a text that fits is given whole", fits, fits},
        {"exactly the limit is not cut", past.substr(0, kViewTextLimit),
         past.substr(0, kViewTextLimit)},
        {"past it: the notice, then whole lines", past, kNotice + "\r\n" + fits},
        {"one line past it: the notice, then the line cut at the limit", oneLine,
         kNotice + "\r\n" + oneLine.substr(0, kViewTextLimit) + "\r\n"},
        {"as many lines as it holds", std::string(kViewLineLimit, '\n'),
         std::string(kViewLineLimit, '\n')},
        {"more lines: the notice, then the first ones", numberedLines(kViewLineLimit + 5),
         kNotice + "\r\n" + numberedLines(kViewLineLimit)},
        {"a CR LF is never split", crAtTheCut + "more\r\n",
         kNotice + "\r\n" + crAtTheCut.substr(0, kViewTextLimit - 1) + "\r\n"},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t(1) << 18, std::size_t(4093), std::size_t(7)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const std::string shown = viewOf(c.text, piece);
            EXPECT_EQ(shown.size(), c.shown.size());
            EXPECT_TRUE(shown == c.shown);
        }
    }
}

std::atomic<int> wakes{0};
void countWake() {
    ++wakes;
}

// The outcome, once the decode is done and its thread has woken the window (just after).
DecodeOutcome decodeAndWait(const DecodeRequest& request) {
    const int wakesBefore = wakes;
    startDecode(request, countWake);
    EXPECT_TRUE(waitForDecode(std::chrono::seconds(60)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (wakes == wakesBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return *takeDecodeOutcome();
}

// 300 kB of INCBIN lines: 2.1 MB of text, past what the view holds.
std::string incbinSource() {
    std::string record = std::string("\x01\x00", 2) + std::string(1000, '\xE5') + '\0';
    std::string source;
    for (int i = 0; i < 300; ++i) source += record;
    return source;
}

// The view's text: the notice as its first line, then all the whole lines that fit.
void expectViewOf(const std::string& view, const std::string& notice, const std::string& text) {
    ASSERT_GT(view.size(), notice.size() + 2);
    const std::size_t shown = view.size() - notice.size() - 2;
    EXPECT_LE(shown, kViewTextLimit);
    EXPECT_GT(shown, kViewTextLimit - 8000);  // (of 7,000 bytes each)
    EXPECT_EQ(view.substr(0, notice.size() + 2), notice + "\r\n");
    EXPECT_TRUE(view.compare(notice.size() + 2, shown, text, 0, shown) == 0);
}

// Without AutoSave the view's text comes with the outcome. With it, the view's text comes as
// soon as the view is full, while the rest is still saved (here its wait for the storage
// held), saying so in its first line; the outcome then says what that line has become.
TEST(DecodeJob, ATextPastTheViewIsShownInPartAndSavedWhole) {
    test::TempDir dir;
    const std::string path = dir.file("HUGE.S");
    const std::string source = incbinSource();
    test::writeFile(path, source);
    const std::string text = decodeSourceBytes(source, true).text;
    ASSERT_GT(text.size(), kViewTextLimit);
    const auto notice = [&](WholeText whole) {
        return cutTextNotice(whole, path + ".txt", kLimits);
    };
    {
        SCOPED_TRACE("no AutoSave");
        const int wakesBefore = wakes;
        const DecodeOutcome outcome = decodeAndWait({path, true, false, kLimits});
        EXPECT_EQ(wakes, wakesBefore + 1);
        EXPECT_FALSE(takeEarlyViewText());
        EXPECT_EQ(outcome.status, SourceFileStatus::Decoded);
        EXPECT_FALSE(outcome.saved);
        EXPECT_TRUE(outcome.firstLine.empty());
        expectViewOf(outcome.viewText, notice(WholeText::NotAsked), text);
        EXPECT_FALSE(test::fileExists(path + ".txt"));
    }
    SCOPED_TRACE("AutoSave");
    test::StepGates gates;
    gates.close(FileStep::Sync, 1);
    const int wakesBefore = wakes;
    startDecode({path, true, true, kLimits}, countWake);
    ASSERT_TRUE(gates.waitUntilWaiting(FileStep::Sync, 1));
    EXPECT_EQ(wakes, wakesBefore + 1);
    const std::optional<DecodedText> early = takeEarlyViewText();
    ASSERT_TRUE(early);
    expectViewOf(*early, notice(WholeText::Saving), text);
    EXPECT_FALSE(takeDecodeOutcome());
    gates.open(FileStep::Sync, 1);
    ASSERT_TRUE(waitForDecode(std::chrono::seconds(60)));
    const DecodeOutcome outcome = *takeDecodeOutcome();
    EXPECT_TRUE(outcome.saved);
    EXPECT_TRUE(outcome.viewText.empty());
    EXPECT_EQ(outcome.firstLine, notice(WholeText::Saved));
    EXPECT_TRUE(test::readFile(path + ".txt") == text + "\r\n");
}

TEST(DecodeJob, AnUnopenablePathIsReportedAndWritesNothing) {
    test::TempDir dir;
    const DecodeOutcome outcome = decodeAndWait({dir.file("MISSING.S"), false, true, kLimits});
    EXPECT_EQ(outcome.status, SourceFileStatus::CannotOpen);
    EXPECT_TRUE(outcome.viewText.empty());
    EXPECT_FALSE(test::fileExists(dir.file("MISSING.S.txt")));
}

#ifndef _WIN32
// A read that waits (a share that stopped answering) is given up for the next drop: the
// next one is shown and saved at once, and the one given up, when its read goes on at
// last, saves nothing and leaves the earlier FILE.txt as it was.
TEST(DecodeJob, ADecodeGivenUpWhileItsReadWaitsOnFuseSavesNothing) {
    test::FaultyFileSystem fuse({"--gate-after", "100000"});
    if (!fuse.mounted()) GTEST_SKIP() << fuse.whyNot();
    // Past the gate at 100 kB, some 700 kB of text: pieces of it in the new FILE.txt.
    const std::string source = incbinSource().substr(0, 300'000);
    test::writeFile(fuse.outside("back/GAME.S"), source);
    test::writeFile(fuse.outside("back/GAME.S.txt"), "earlier\r\n");
    const int wakesBefore = wakes;
    startDecode({fuse.file("GAME.S"), false, true, kLimits}, countWake);
    const auto reached = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!test::fileExists(fuse.outside("gate-reached")) &&
           std::chrono::steady_clock::now() < reached)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(test::fileExists(fuse.outside("gate-reached")));
    EXPECT_FALSE(waitForDecode(std::chrono::milliseconds(100)));

    test::TempDir dir;
    test::writeFile(dir.file("NEXT.S"), test::SourceBuilder().line(5, {0x80}).end().bytes());
    const DecodeOutcome next = decodeAndWait({dir.file("NEXT.S"), true, true, kLimits});
    EXPECT_EQ(next.viewText, "5 A\r\n");
    EXPECT_EQ(test::readFile(dir.file("NEXT.S.txt")), "5 A\r\n\r\n");

    test::writeFile(fuse.outside("gate-open"), "");
    const auto ended = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    giveUpDecode();
    while (decodeThreadsRunning() && std::chrono::steady_clock::now() < ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(decodeThreadsRunning());
    EXPECT_EQ(wakes, wakesBefore + 1);  // the next drop's only
    EXPECT_EQ(test::readFile(fuse.outside("back/GAME.S.txt")), "earlier\r\n");
    EXPECT_EQ(test::listFolder(fuse.outside("back")).size(), 2u);
}
#endif

}  // namespace
}  // namespace z80
