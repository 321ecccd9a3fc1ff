/*
 * Answers through stat, so a dangling link gives false.
 */
#include <sys/stat.h>

#include "files/folder_entries.h"

namespace z80 {

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace z80
