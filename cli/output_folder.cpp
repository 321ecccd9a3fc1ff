/*
 * Saves each text below one open folder, reached name by name from its handle rather than by a
 * joined path. relativeOutputName makes the relative name, begin walks it, and textFilePathOf
 * gives the path for messages.
 */
#include "cli/output_folder.h"

#include <vector>

namespace z80::cli {
namespace {

// Adjacent, leading or trailing separators give empty names, which begin refuses; the result has
// at least one name, so back() is valid.
std::vector<std::string> namesOf(const std::string& path) {
    std::vector<std::string> names(1);
    for (const char c : path) {
        if (isPathSeparator(c))
            names.emplace_back();
        else
            names.back() += c;
    }
    return names;
}

}  // namespace

OutputFolder OutputFolder::open(const std::string& path, FileError& error) {
    OutputFolder output;
    output.path_ = joinedPath(path, "");
    output.folder_ = Folder::open(output.path_, error);
    return output;
}

std::string OutputFolder::textFilePathOf(const std::string& relative) const {
    return textFilePathFor(path_ + relative);
}

DecodedTextFile OutputFolder::begin(const std::string& relative, FileError& error) const {
    const std::vector<std::string> names = namesOf(relative);
    // A second handle on the folder itself, which the walk can replace while folder_ stays as it
    // is.
    Folder folder = folder_.openInside(".", false, error);
    for (std::size_t i = 0; folder.isOpen() && i < names.size(); ++i) {
        const std::string& name = names[i];
        if (name.empty() || name == "." || name == "..") {
            error = {FileErrorKind::NotAName, 0, FileOperation::Create};
            return {};
        }
        // The last name is the file's, so it is checked above but not opened as a folder.
        if (i + 1 < names.size()) folder = folder.openInside(name, true, error);
    }
    if (!folder.isOpen()) return {};
    return DecodedTextFile::begin(std::move(folder), textFilePathFor(names.back()),
                                  textFilePathOf(relative), DecodedTextFile::Durability::Ordinary,
                                  error);
}

std::string relativeOutputName(const std::string& givenFile, const std::string& below) {
    if (below.empty()) return givenFile.substr(nameStartOf(givenFile));
    std::string folder = givenFile;
    while (!folder.empty() && isPathSeparator(folder.back())) folder.pop_back();
    const std::string name = folder.substr(nameStartOf(folder));
    // "../lib/" gives "lib" ahead of below, while "..", "." and "/" add nothing.
    if (name.empty() || name == "." || name == "..") return below;
    return joinedPath(name, below);
}

}  // namespace z80::cli
