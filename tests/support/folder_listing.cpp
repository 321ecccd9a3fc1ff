/*
 * Takes a snapshot of one folder level as a map from entry name to content or marker; subfolders
 * are marked, not entered.
 */
#include "tests/support/folder_listing.h"

#include <filesystem>

#include "tests/support/test_files.h"

namespace z80::test {

Listing listFolder(const std::string& path) {
    namespace fs = std::filesystem;
    Listing listing;
    for (const auto& entry : fs::directory_iterator(pathOf(path))) {
        const std::u8string name = entry.path().filename().u8string();
        const std::u8string full = entry.path().u8string();
        std::string& shown = listing[std::string(name.begin(), name.end())];
        // Links come first because the later tests follow them: a link to a folder would otherwise
        // show as "<folder>".
        if (entry.is_symlink()) {
            shown = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_fifo()) {
            // Not read, since opening a FIFO waits for a writer.
            shown = "<fifo>";
        } else if (entry.is_directory()) {
            shown = "<folder>";
        } else {
            std::error_code ignored;
            // A refused permission change is no error here; the read is tried regardless.
            fs::permissions(entry.path(), fs::perms::owner_read, fs::perm_options::add, ignored);
            shown = readFile(std::string(full.begin(), full.end()));
        }
    }
    return listing;
}

}  // namespace z80::test
