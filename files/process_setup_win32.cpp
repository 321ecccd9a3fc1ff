#include <windows.h>

#include <cstring>
#include <limits>

#include "files/file_access.h"
#include "files/process_setup.h"

namespace z80 {
namespace {

// Who the regular file behind a standard handle is. Wine cannot tell the volume of a
// handle it made from a Unix descriptor (its FileIdInfo has volume 0), only the index.
FileIdentity identityOfStandardHandle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        GetFileType(handle) != FILE_TYPE_DISK)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info)) {
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
        return {true, info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
    FILE_ID_INFO id{};
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) return {};
    std::uint64_t index = 0;
    std::memcpy(&index, id.FileId.Identifier, sizeof index);
    return {true, id.VolumeSerialNumber, index};
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.index == b.index &&
           (a.volume == b.volume || a.volume == 0 || b.volume == 0);
}

}  // namespace

bool prepareProcessForFiles() {
    return true;
}

bool isStandardOutput(const std::string& path) {
    return sameFile(identityOfStandardHandle(STD_OUTPUT_HANDLE), identityOf(path));
}

bool standardInputIsStandardOutput() {
    return sameFile(identityOfStandardHandle(STD_OUTPUT_HANDLE),
                    identityOfStandardHandle(STD_INPUT_HANDLE));
}

// Windows has no per-process limit on open handles worth counting (about 16 million).
std::size_t filesStillOpenable() {
    return std::numeric_limits<std::size_t>::max() / 2;
}

}  // namespace z80
