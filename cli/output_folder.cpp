#include "cli/output_folder.h"

#include <vector>

namespace z80::cli {
namespace {

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

std::vector<std::string> namesOf(const std::string& path) {
    std::vector<std::string> names(1);
    for (const char c : path) {
        if (isSeparator(c))
            names.emplace_back();
        else
            names.back() += c;
    }
    return names;
}

constexpr char kSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

}  // namespace

OutputFolder OutputFolder::open(const std::string& path, std::string& reason) {
    OutputFolder output;
    output.path_ = path;
    if (!isSeparator(path.back())) output.path_ += kSeparator;
    FileError error;
    output.folder_ = Folder::open(output.path_, error);
    if (!output.folder_.isOpen()) reason = textOf(error);
    return output;
}

std::string OutputFolder::textFilePathOf(const std::string& relative) const {
    return textFilePathFor(path_ + relative);
}

DecodedTextFile OutputFolder::begin(const std::string& relative, std::string& reason) const {
    const std::vector<std::string> names = namesOf(relative);
    FileError error;
    Folder folder = folder_.openInside(".", false, error);
    for (std::size_t i = 0; folder.isOpen() && i < names.size(); ++i) {
        const std::string& name = names[i];
        if (name.empty() || name == "." || name == "..") {
            reason = "not a name to save under " + path_;
            return {};
        }
        if (i + 1 < names.size()) folder = folder.openInside(name, true, error);
    }
    if (!folder.isOpen()) {
        reason = textOf(error);
        return {};
    }
    return DecodedTextFile::begin(std::move(folder), textFilePathFor(names.back()),
                                  textFilePathOf(relative), DecodedTextFile::Durability::Ordinary,
                                  reason);
}

std::string relativeOutputName(const std::string& givenFile, const std::string& below) {
    if (below.empty()) return givenFile.substr(nameStartOf(givenFile));
    std::string folder = givenFile;
    while (!folder.empty() && isSeparator(folder.back())) folder.pop_back();
    const std::string name = folder.substr(nameStartOf(folder));
    if (name.empty() || name == "." || name == ".." || name.back() == ':') return below;
    return name + kSeparator + below;
}

}  // namespace z80::cli
