// Reading the paths out of a copied CF_HDROP block, well-formed or not.

#include "app/win32/dropped_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/toolkit.h"
#include "tests/win32/drop_blocks.h"

namespace z80 {
namespace {

using Paths = std::vector<std::string>;

struct BlockCase {
    const char* name;
    std::string block;
    Paths paths;
};

std::string withoutLast(std::string s, std::size_t n) {
    s.resize(s.size() - n);
    return s;
}

TEST(DropFilesBlock, Cases) {
    const std::string header = test::dropBlock(sizeof(DROPFILES), true, "");
    const BlockCase cases[] = {
        {"two wide paths, in the source's order",
         test::wideDropBlock({L"C:\\src\\GAME.S", L"C:\\src\\B.S"}),
         {"C:\\src\\GAME.S", "C:\\src\\B.S"}},
        {"a folder is listed like a file", test::wideDropBlock({L"C:\\src"}), {"C:\\src"}},
        {"names outside the ANSI code page become UTF-8",
         test::wideDropBlock({L"C:\\Bj\u00F6rn\\\u30BD\u30FC\u30B9.S"}),
         {"C:\\Bj\xC3\xB6rn\\\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9.S"}},
        {"ANSI paths are read in the ANSI code page",
         test::ansiDropBlock({"C:\\Bj\xF6rn.S", "C:\\X.S"}),
         {"C:\\Bj\xC3\xB6rn.S", "C:\\X.S"}},
        {"paths after a gap in the header",
         test::dropBlock(sizeof(DROPFILES) + 3, true,
                         std::string(3, '\x7F') + std::string("A\0\0\0\0\0", 6)),
         {"A"}},
        {"an empty list", test::wideDropBlock({}), {}},
        // Bad blocks: nothing in them is believed.
        {"nothing at all", "", {}},
        {"a header cut short", header.substr(0, sizeof(DROPFILES) - 1), {}},
        {"a header and no list (Wine's empty drop)", header, {}},
        {"list offset inside the header",
         test::dropBlock(4, true, std::string("A\0\0\0\0\0", 6)),
         {}},
        {"list offset past the end", test::dropBlock(4096, true, std::string(8, '\0')), {}},
        {"a path that runs off the end",
         withoutLast(test::wideDropBlock({L"C:\\GAME.S"}), 2 * sizeof(wchar_t)),
         {}},
        // Only the first path counts: the whole paths before the end are given.
        {"a list without its closing empty path",
         withoutLast(test::wideDropBlock({L"C:\\A.S", L"C:\\B.S"}), sizeof(wchar_t)),
         {"C:\\A.S", "C:\\B.S"}},
        {"a second path that runs off the end",
         withoutLast(test::wideDropBlock({L"C:\\A.S", L"C:\\B.S"}), 2 * sizeof(wchar_t)),
         {"C:\\A.S"}},
        {"an ANSI list cut inside its second path",
         withoutLast(test::ansiDropBlock({"C:\\A.S", "C:\\B.S"}), 3),
         {"C:\\A.S"}},
        {"half a wide character at the end", withoutLast(test::wideDropBlock({L"C:\\A.S"}), 3), {}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win32::readDropFilesBlock(c.block), c.paths);
    }
}

// What the main line gets: the paths joined by line feeds, empty for a bad block. A path
// holding a line feed (Wine hands a Linux name over as it is) would read as two, the first
// another file's name: the list ends before it.
TEST(DropFilesBlock, DroppedFileListJoinsThePaths) {
    struct ListCase {
        const char* name;
        std::string block;
        std::string list;
    };
    const ListCase cases[] = {
        {"two paths", test::wideDropBlock({L"C:\\A.S", L"D:\\B.S"}), "C:\\A.S\nD:\\B.S"},
        {"a bad block", test::dropBlock(sizeof(DROPFILES), true, ""), ""},
        {"a line feed in a later path",
         test::wideDropBlock({L"Z:\\good", L"Z:\\a\nZ:\\b", L"Z:\\c"}), "Z:\\good"},
        {"a line feed in the first path", test::wideDropBlock({L"Z:\\a\nZ:\\good"}), ""},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolkit::readDroppedFileList(c.block), c.list);
    }
}

}  // namespace
}  // namespace z80
