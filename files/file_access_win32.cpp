#include <windows.h>

#include <cstring>
#include <string>

#include "files/file_access.h"
#include "files/wide_text_win32.h"

// Paths arrive as UTF-8 and are opened through the wide API, so names outside the ANSI
// code page work. Sharing modes do what POSIX cannot: while a file is open here, others
// may read it but not write it.

namespace z80 {
namespace {

FileError lastError(FileOperation operation) {
    return systemError(static_cast<int>(GetLastError()), operation);
}

HANDLE openPath(const std::string& path, DWORD access, DWORD disposition, FileError& error) {
    std::wstring wide;
    if (!win32::toWidePath(path, wide, error, FileOperation::Open)) return INVALID_HANDLE_VALUE;
    const HANDLE handle = CreateFileW(wide.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD cause = GetLastError();
        // A folder is refused with "access denied", which would send the user looking at
        // permissions; name what it is instead.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        const bool isFolder = cause == ERROR_ACCESS_DENIED &&
                              attributes != INVALID_FILE_ATTRIBUTES &&
                              (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        error = isFolder ? FileError{FileErrorKind::IsFolder, 0, FileOperation::Open}
                         : systemError(static_cast<int>(cause), FileOperation::Open);
    }
    return handle;
}

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Who the file behind handle is: its volume and its index on it; unknown for a folder
// unless folders are wanted too. Wine cannot tell the volume of a handle it made from a
// Unix descriptor (a standard stream's: its FileIdInfo has volume 0), only the index.
FileIdentity identityOfHandle(HANDLE handle, bool folderToo) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info)) {
        if (!folderToo && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
        return {true, info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
    FILE_ID_INFO id{};
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) return {};
    std::uint64_t index = 0;
    std::memcpy(&index, id.FileId.Identifier, sizeof index);
    return {true, id.VolumeSerialNumber, index};
}

// Who the regular file behind a standard handle is; unknown for anything else.
FileIdentity identityOfStandardHandle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        GetFileType(handle) != FILE_TYPE_DISK)
        return {};
    return identityOfHandle(handle, false);
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.index == b.index &&
           (a.volume == b.volume || a.volume == 0 || b.volume == 0);
}

}  // namespace

File File::openSourceForReading(const std::string& path, FileError& error) {
    if (!isRegularFile(path, error)) return File();
    const HANDLE handle = openPath(path, GENERIC_READ, OPEN_EXISTING, error);
    if (handle == INVALID_HANDLE_VALUE) return File();
    File file(reinterpret_cast<std::intptr_t>(handle));
    // Devices, pipes and consoles could block a read for ever.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        error = {FileErrorKind::NotRegularFile, 0, FileOperation::Open};
        return File();
    }
    return file;
}

namespace {

// A handle of its own for a standard stream, or INVALID_HANDLE_VALUE (no file) with the
// error.
std::intptr_t duplicateOf(DWORD which, FileError& error) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    const HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, GetStdHandle(which), process, &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        error = lastError(FileOperation::Open);
        copy = INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<std::intptr_t>(copy);
}

}  // namespace

File File::standardInput(FileError& error) {
    return File(duplicateOf(STD_INPUT_HANDLE, error));
}

File File::standardOutput(FileError& error) {
    return File(duplicateOf(STD_OUTPUT_HANDLE, error));
}

bool File::copyPermissions(std::uint32_t permissions, FileError& error) {
    // Hidden, system and the rest, set on the new file itself: not every ReplaceFileW
    // carries them over.
    FILE_BASIC_INFO info{};
    info.FileAttributes = permissions & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (SetFileInformationByHandle(handleOf(handle_), FileBasicInfo, &info, sizeof info))
        return true;
    error = lastError(FileOperation::SetPermissions);
    return false;
}

// Each write-out is a sync of the file here: a longer stretch (save_bench).
const std::uint64_t File::kWriteBackStretch = 8u << 20;

// Windows writes out only the whole file, which is all written so far: what the earlier
// stretches left, and the one just begun.
void File::writeBack(std::uint64_t, std::uint64_t, bool wait) {
    if (wait) FlushFileBuffers(handleOf(handle_));  // a failure is the later sync's to report
}

bool File::deleteOnClose(bool wanted, FileError& error) {
    // The disposition of the file itself, kept by the system (Wine: its server), not by
    // the process: it is carried out when the last handle closes, whoever closes it.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = wanted ? TRUE : FALSE;
    if (SetFileInformationByHandle(handleOf(handle_), FileDispositionInfo, &disposition,
                                   sizeof disposition))
        return true;
    error = lastError(wanted ? FileOperation::Create : FileOperation::Close);
    return false;
}

std::int64_t File::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(handle_), &size)) return -1;
    return static_cast<std::int64_t>(size.QuadPart);
}

std::ptrdiff_t File::read(void* buffer, std::size_t size, FileError& error) {
    DWORD got = 0;
    const DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!ReadFile(handleOf(handle_), buffer, want, &got, nullptr)) {
        error = lastError(FileOperation::Read);
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t File::readAt(void* buffer, std::size_t size, std::uint64_t offset,
                            FileError& error) {
    DWORD got = 0;
    const DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (!ReadFile(handleOf(handle_), buffer, want, &got, &at)) {
        // A synchronous handle read at or past the end says so instead of reading nothing.
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        error = lastError(FileOperation::Read);
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

bool File::writeAll(const void* data, std::size_t size, FileError& error) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD put = 0;
        if (!WriteFile(handleOf(handle_), bytes, chunk, &put, nullptr)) {
            error = lastError(FileOperation::Write);
            return false;
        }
        if (put == 0) {
            error = systemError(ERROR_WRITE_FAULT, FileOperation::Write);
            return false;
        }
        bytes += put;
        size -= put;
    }
    return true;
}

bool File::syncToStorage(FileError& error) {
    if (FlushFileBuffers(handleOf(handle_))) return true;
    error = lastError(FileOperation::Sync);
    return false;
}

bool File::close(FileError& error) {
    if (handle_ == kNoHandle) return true;
    const HANDLE handle = handleOf(handle_);
    handle_ = kNoHandle;
    if (!CloseHandle(handle)) {
        error = lastError(FileOperation::Close);
        return false;
    }
    return true;
}

bool isRegularFile(const std::string& path, FileError& error) {
    std::wstring wide;
    if (!win32::toWidePath(path, wide, error, FileOperation::Inspect)) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = lastError(FileOperation::Inspect);
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = {FileErrorKind::IsFolder, 0, FileOperation::Inspect};
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        error = {FileErrorKind::NotRegularFile, 0, FileOperation::Inspect};
        return false;
    }
    return true;
}

FileIdentity identityOf(const std::string& path) {
    const std::wstring wide = win32::toWide(path);
    if (wide.empty()) return {};
    // Asks for no access to the content: enough to learn who the file is, and harmless.
    const HANDLE handle =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    const FileIdentity identity = identityOfHandle(handle, true);
    CloseHandle(handle);
    return identity;
}

bool pathExists(const std::string& path) {
    const std::wstring wide = win32::toWide(path);
    return !wide.empty() && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isStandardOutput(const std::string& path) {
    return sameFile(identityOfStandardHandle(STD_OUTPUT_HANDLE), identityOf(path));
}

bool standardInputIsStandardOutput() {
    return sameFile(identityOfStandardHandle(STD_OUTPUT_HANDLE),
                    identityOfStandardHandle(STD_INPUT_HANDLE));
}

// Large pages need a privilege that ordinary users lack, so this is only a hint here.
void preferLargePages(void*, std::size_t) {}

}  // namespace z80
