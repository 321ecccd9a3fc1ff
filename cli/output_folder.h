#pragma once

#include <string>

#include "files/decoded_text_file.h"
#include "files/folder.h"

namespace z80::cli {

// The folder -o names, opened once when the converter starts: every FILE.txt is saved
// inside it, below it in folders made as needed, each step taken from this one handle and
// never through a link, so that no name can lead a FILE.txt out of it.
class OutputFolder {
  public:
    // It must exist: a mistyped name is not made silently.
    static OutputFolder open(const std::string& path, FileError& error);

    bool isOpen() const { return folder_.isOpen(); }

    // FILE.txt of the source that is relative below this folder, as messages show it.
    std::string textFilePathOf(const std::string& relative) const;

    // Begins that FILE.txt, making the folders of relative first. relative is made of
    // names as a folder lists them: one that is empty, "." or ".." is refused.
    DecodedTextFile begin(const std::string& relative, FileError& error) const;

  private:
    std::string path_;
    Folder folder_;
};

// Where the FILE.txt of a source goes under -o: below the output folder, the source's own
// name (a FILE given by itself), or, for one found in a walk, the path from the given
// folder's own name down (that of "." or "/" left out). Never a "..", never a root.
std::string relativeOutputName(const std::string& givenFile, const std::string& below);

}  // namespace z80::cli
