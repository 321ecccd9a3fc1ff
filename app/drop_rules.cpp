/*
 * Builds and splits the line-feed separated list of dropped paths; a list without a line feed is
 * one path, returned whole.
 */
#include "app/drop_rules.h"

namespace z80::drop {

std::string joinDroppedPaths(const std::vector<std::string>& paths) {
    std::string list;
    for (std::size_t i = 0; i < paths.size() && listCanCarry(paths[i]); ++i) {
        if (i > 0) list += '\n';
        list += paths[i];
    }
    return list;
}

std::string firstDroppedPath(const std::string& fileList) {
    return fileList.substr(0, fileList.find('\n'));
}

}  // namespace z80::drop
