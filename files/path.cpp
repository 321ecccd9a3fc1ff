/*
 * Joins a folder and a name, adding a separator only where the folder needs one.
 */
#include "files/path.h"

namespace z80 {

std::string joinedPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || isPathSeparator(folder.back()) ||
        isDriveCurrentFolder(std::string_view(folder)))
        return folder + name;
    return folder + kPathSeparator + name;
}

}  // namespace z80
