// FILE.txt's folder moved away and replaced by a link to another folder while FILE.txt is
// written (`mv d d.old; ln -s V d`): the save stays with the folder it began in. The
// other folder gets nothing, and nothing is left behind anywhere, whether the save ends
// in FILE.txt or is given up.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/file_replacement.h"
#include "tests/support/folder_listing.h"
#include "tests/support/test_files.h"

#ifndef _WIN32
#include <unistd.h>

#include "tests/support/faulty_file_system.h"
#endif

namespace z80 {
namespace {

#ifndef _WIN32

using test::Listing;

const std::string kSaved = "A\tLD \r\n\r\n";

struct SwapCase {
    const char* name;
    bool earlier;   // d/GAME.S.txt exists before the save
    bool commit;    // else the save is given up
    Listing moved;  // d.old afterwards
};

const SwapCase kSwapCases[] = {
    {"new FILE.txt, saved", false, true, {{"GAME.S.txt", kSaved}}},
    {"new FILE.txt, given up", false, false, {}},
    {"earlier FILE.txt, replaced", true, true, {{"GAME.S.txt", kSaved}}},
    {"earlier FILE.txt, given up", true, false, {{"GAME.S.txt", "old"}}},
};

// root holds d and V; d is swapped while the replacement is in flight.
void runSwapCases(const std::string& root) {
    for (const SwapCase& c : kSwapCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(root + "/d.old");
        std::filesystem::remove_all(root + "/d");
        std::filesystem::remove_all(root + "/V");
        std::filesystem::create_directory(root + "/d");
        std::filesystem::create_directory(root + "/V");
        test::writeFile(root + "/V/KEEP", "theirs");
        if (c.earlier) test::writeFile(root + "/d/GAME.S.txt", "old");
        {
            FileError error;
            FileReplacement output = FileReplacement::begin(
                root + "/d/GAME.S.txt", FileReplacement::Durability::Synced, error);
            ASSERT_TRUE(output.isOpen()) << textOf(error);
            ASSERT_EQ(::rename((root + "/d").c_str(), (root + "/d.old").c_str()), 0);
            ASSERT_EQ(::symlink("V", (root + "/d").c_str()), 0);
            ASSERT_TRUE(output.write(kSaved.data(), kSaved.size(), error)) << textOf(error);
            if (c.commit) {
                EXPECT_TRUE(output.commit(error)) << textOf(error);
            }
        }
        EXPECT_EQ(test::listFolder(root + "/d.old"), c.moved);
        EXPECT_EQ(test::listFolder(root + "/V"), (Listing{{"KEEP", "theirs"}}));
        EXPECT_EQ(test::listFolder(root),
                  (Listing{{"d", "-> V"}, {"d.old", "<folder>"}, {"V", "<folder>"}}));
    }
}

// Here the new file has no name until it is whole (where the system can make such files).
TEST(HeldFolder, SwappedFolderGetsNothing) {
    test::TempDir dir;
    runSwapCases(dir.file(""));
}

// A FUSE file system can make no unnamed files: the new file has a name of its own all
// along, which must be removed from the folder it is in, not from the path.
TEST(HeldFolder, SwappedFolderGetsNothingOnFuseWhereNewFilesHaveNames) {
    test::FaultyFileSystem fuse({});
    if (!fuse.mounted()) GTEST_SKIP() << fuse.whyNot();
    runSwapCases(fuse.file(""));
}

#endif

}  // namespace
}  // namespace z80
