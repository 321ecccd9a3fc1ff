// The resources of z80recode.exe beside its version information: the icon Explorer, the
// taskbar and Alt+Tab draw at every display scale, and the manifest's own version.

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/win32/resource_ids.h"

namespace {

// Loads the built program as data and checks its icon and its manifest. SetUp maps the module and
// both tests read it through resource(), whose pointers lead into that mapping and hold only until
// TearDown frees it. The icon test walks the group directory, then has the system pick and build
// an icon of each size found there; the manifest test looks for the version text made from these
// four numbers.
constexpr WORD kVersion[4] = {Z80_VERSION_NUMBERS};
// RT_GROUP_ICON, RT_ICON and RT_MANIFEST, as wide names whatever UNICODE says.
const LPCWSTR kGroupIcon = MAKEINTRESOURCEW(14), kIcon = MAKEINTRESOURCEW(3),
              kManifest = MAKEINTRESOURCEW(24);

#pragma pack(push, 2)
// Packed to two bytes, an entry takes 14 bytes, as in the resource. With default packing it would
// be padded to 16, and the entries would be read from the wrong offsets.
struct IconDirectoryEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct IconDirectory {
    WORD reserved, type, count;
    IconDirectoryEntry entries[1];
};
#pragma pack(pop)

class ProgramResources : public testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryExW(Z80_GUI_PATH, nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "error " << GetLastError();
    }
    void TearDown() override {
        // TearDown also runs after a failed load in SetUp, hence the null check.
        if (module_ != nullptr) FreeLibrary(module_);
    }
    // The bytes of a resource, or nullptr.
    const BYTE* resource(LPCWSTR name, LPCWSTR type, DWORD& size) const {
        const HRSRC found = FindResourceW(module_, name, type);
        size = found != nullptr ? SizeofResource(module_, found) : 0;
        const HGLOBAL loaded = found != nullptr ? LoadResource(module_, found) : nullptr;
        return loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    }
    HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, IconHasEverySizeWindowsAsksFor) {
    DWORD size = 0;
    const BYTE* group = resource(MAKEINTRESOURCEW(Z80_ICON), kGroupIcon, size);
    ASSERT_NE(group, nullptr);
    const auto* directory = reinterpret_cast<const IconDirectory*>(group);
    // Checked before an entry is read, since count comes from the resource itself: five entries
    // need 6 + 5 * 14 = 76 bytes.
    ASSERT_GE(size, 6u + directory->count * sizeof(IconDirectoryEntry));
    std::set<int> sizes;
    for (WORD i = 0; i < directory->count; ++i) {
        const IconDirectoryEntry& entry = directory->entries[i];
        // A byte cannot hold 256, so the icon format writes that size as 0.
        sizes.insert(entry.width == 0 ? 256 : entry.width);
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_EQ(entry.bitCount, 32) << "colour with alpha";
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));

    // Each size, picked as the system picks it, makes an icon of that size.
    for (const int side : sizes) {
        SCOPED_TRACE(side);
        // Gives the id of an RT_ICON resource, or 0 on failure, for which no image is then found.
        const int id = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(group), TRUE, side, side,
                                                   LR_DEFAULTCOLOR);
        DWORD imageSize = 0;
        const BYTE* image = resource(MAKEINTRESOURCEW(id), kIcon, imageSize);
        ASSERT_NE(image, nullptr);
        const HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(image), imageSize, TRUE,
                                                    0x00030000, side, side, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        ASSERT_NE(GetObjectW(info.hbmColor, sizeof bitmap, &bitmap), 0);
        EXPECT_EQ(bitmap.bmWidth, side);
        EXPECT_EQ(bitmap.bmHeight, side);
        // GetIconInfo hands out copies of both bitmaps, which DestroyIcon does not free.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST_F(ProgramResources, ManifestCarriesTheProjectVersion) {
    DWORD size = 0;
    const BYTE* manifest = resource(MAKEINTRESOURCEW(1), kManifest, size);
    ASSERT_NE(manifest, nullptr);
    // The resource need not end in a null, so its size bounds the text.
    const std::string text(reinterpret_cast<const char*>(manifest), size);
    const std::string version = std::to_string(kVersion[0]) + "." + std::to_string(kVersion[1]) +
                                "." + std::to_string(kVersion[2]) + "." +
                                std::to_string(kVersion[3]);
    EXPECT_NE(text.find("name=\"z80recode\" version=\"" + version + "\""), std::string::npos)
        << text;
}

}  // namespace
