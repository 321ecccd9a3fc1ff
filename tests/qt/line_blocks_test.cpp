#include <gtest/gtest.h>

#include <QStringList>
#include <random>
#include <string>

#include "app/qt/line_blocks.h"

namespace z80::qt {
namespace {

constexpr auto kBlock = static_cast<std::size_t>(kBlockChars);
const QString kSeparator(QChar::LineSeparator);

struct Cut {
    QStringList blocks;
    std::vector<int> lineCounts;
    std::vector<bool> continuesLine;
};

// Every block of the text, cut `chars` characters at a time.
Cut cutWhole(const std::string& text, qsizetype chars) {
    LineBlockCutter cutter(text);
    Cut cut;
    bool first = true;
    while (!cutter.done()) {
        const LineBlocks blocks = cutter.next(chars);
        // Each call's blocks go on after the last call's: a new block, not more of the last.
        EXPECT_EQ(blocks.text.startsWith(QLatin1Char('\n')), !first);
        QStringList texts = blocks.text.split(QLatin1Char('\n'));
        if (!first) texts.removeFirst();
        EXPECT_EQ(static_cast<std::size_t>(texts.size()), blocks.lineCounts.size());
        EXPECT_EQ(blocks.lineCounts.size(), blocks.continuesLine.size());
        cut.blocks += texts;
        cut.lineCounts.insert(cut.lineCounts.end(), blocks.lineCounts.begin(),
                              blocks.lineCounts.end());
        cut.continuesLine.insert(cut.continuesLine.end(), blocks.continuesLine.begin(),
                                 blocks.continuesLine.end());
        first = false;
    }
    return cut;
}

// The text the blocks give back: lines end in a line feed, cut lines are whole again.
QString joined(const Cut& cut) {
    QString text;
    for (qsizetype i = 0; i < cut.blocks.size(); ++i) {
        if (i > 0 && !cut.continuesLine[static_cast<std::size_t>(i)]) text += QLatin1Char('\n');
        text += cut.blocks[i];
    }
    return text.replace(kSeparator, QStringLiteral("\n"));
}

// The text as Qt's editor shows it: each CR LF, lone CR or lone LF one line break.
QString asShown(const std::string& text) {
    QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Blocks stay within their size, hold as many lines as the layout will show, and give the
// text back.
void expectSound(const std::string& text, const Cut& cut) {
    EXPECT_EQ(joined(cut), asShown(text));
    for (qsizetype i = 0; i < cut.blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(cut.blocks[i].size(), kBlockChars);
        EXPECT_EQ(cut.blocks[i].count(kSeparator) + 1, cut.lineCounts[static_cast<std::size_t>(i)]);
    }
}

TEST(LineBlocks, ShortLinesShareBlocksAndLongLinesAreCutAtTheBlockSize) {
    const std::string full(kBlock, 'f');
    const std::string over(kBlock + 1, 'o');
    const std::string half(kBlock / 2, 'h');
    struct Case {
        const char* name;
        std::string text;
        QStringList blocks;  // separators written as '|'
        std::vector<bool> continuesLine;
    };
    const auto q = [](const std::string& s) {
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    };
    const Case cases[] = {
        {"empty text: one empty line", "", {""}, {false}},
        {"CR LF ends lines; the last one opens an empty line", "A\r\nB\r\n", {"A|B|"}, {false}},
        {"lone CR and LF end lines too", "A\rB\nC\n\r", {"A|B|C||"}, {false}},
        {"\xE6\xFF and tabs stay", "\t\xE6\xFF", {q("\t\xE6\xFF")}, {false}},
        {"a line of the block size stays whole", full + "\r\nB", {q(full), "B"}, {false, false}},
        {"one more character cuts it", over + "\r\nB", {q(over.substr(1)), "o|B"}, {false, true}},
        {"a line that does not fit starts a block",
         half + "\r\n" + half + "\r\n",
         {q(half), q(half) + "|"},
         {false, false}},
        {"a long line after short ones starts a block",
         "A\r\n" + full + full + "x",
         {"A", q(full), q(full), "x"},
         {false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cut cut = cutWhole(c.text, 1 << 20);
        QStringList blocks = cut.blocks;
        blocks.replaceInStrings(kSeparator, QStringLiteral("|"));
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(cut.continuesLine, c.continuesLine);
        expectSound(c.text, cut);
    }
}

// Texts of every kind of line, cut in calls of every size, come back whole.
TEST(LineBlocks, AnyTextInAnyStepsComesBackAsShown) {
    std::mt19937 random(7);
    const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", ""};
    for (int round = 0; round < 40; ++round) {
        std::string text;
        const int lines = static_cast<int>(random() % 300);
        for (int i = 0; i < lines; ++i) {
            const std::size_t kind = random() % 10;
            const std::size_t length = kind == 0   ? kBlock * (1 + random() % 5) + random() % 3
                                       : kind == 1 ? kBlock - 1 + random() % 3
                                                   : random() % 80;
            for (std::size_t n = 0; n < length; ++n)
                text += static_cast<char>(' ' + static_cast<int>(random() % 0xC0));
            text += ends[random() % std::size(ends)];
        }
        for (const qsizetype chars : {qsizetype(1), qsizetype(1000), qsizetype(1) << 20}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << chars << " a call");
            expectSound(text, cutWhole(text, chars));
        }
    }
}

}  // namespace
}  // namespace z80::qt
