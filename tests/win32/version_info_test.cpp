// The version information of the shipped programs, read back from the built files as
// Explorer reads it for Properties > Details: the fixed numbers and every string field, in
// the string table that the Translation entry names.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One shipped program: the built file to read at `path`, and the strings its version information
// must hold. The strings are wide because the W functions return UTF-16; testName stays narrow
// because it becomes part of a gtest name.
struct Program {
    const char* testName;
    const wchar_t* path;
    const wchar_t* fileName;
    const wchar_t* internalName;
    const wchar_t* description;
};

// Z80_VERSION, Z80_VERSION_NUMBERS and the paths come from the build (CMakeLists.txt).
constexpr Program kPrograms[] = {
    {"Window", Z80_GUI_PATH, L"z80recode.exe", L"z80recode",
     L"z80recode - tokenised Z80 source to plain text"},
    {"BatchConverter", Z80_CLI_PATH, L"z80recode-cli.exe", L"z80recode-cli",
     L"z80recode-cli - batch converter of Z80 source to text"},
};
// For the test names that ctest lists.
void PrintTo(const Program& program, std::ostream* out) {
    *out << program.testName;
}

// The macro expands to a comma-separated list, most significant number first. Brace initialisation
// rejects a constant too large for a WORD at compile time.
constexpr WORD kVersion[4] = {Z80_VERSION_NUMBERS};

// Asks for the size first, then fills a block of that size. Failure of either call gives an empty
// vector, which SetUp turns into a failed test.
std::vector<unsigned char> readVersionInfo(const wchar_t* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) return {};
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data())) return {};
    return block;
}

// The value under `key`, or nullptr when there is none.
const void* queryValue(std::vector<unsigned char>& block, const std::wstring& key, UINT& length) {
    // The pointer VerQueryValueW hands back lies inside `block`, so it is valid only while that
    // vector lives unchanged.
    void* value = nullptr;
    length = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length)) return nullptr;
    return value;
}

// Widens each char by itself with no code page conversion, which is right for ASCII such as a
// version number.
std::wstring wide(const char* text) {
    std::wstring result;
    for (; *text != '\0'; ++text) result += static_cast<wchar_t>(*text);
    return result;
}

class VersionInfo : public testing::TestWithParam<Program> {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can query block_ without
    // checking it for emptiness.
    void SetUp() override {
        block_ = readVersionInfo(GetParam().path);
        ASSERT_FALSE(block_.empty())
            << "no version information in the file, error " << GetLastError();
    }
    std::vector<unsigned char> block_;
};

TEST_P(VersionInfo, FixedNumbersAreTheProjectVersion) {
    UINT length = 0;
    // The key of a single backslash names the root of the block, where the fixed numbers are.
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(queryValue(block_, L"\\", length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two numbers, the first in the high half: 1, 2, 3, 4 would give 0x00010002
    // and 0x00030004.
    const DWORD versionMs = static_cast<DWORD>(kVersion[0] << 16 | kVersion[1]);
    const DWORD versionLs = static_cast<DWORD>(kVersion[2] << 16 | kVersion[3]);
    EXPECT_EQ(fixed->dwFileVersionMS, versionMs);
    EXPECT_EQ(fixed->dwFileVersionLS, versionLs);
    EXPECT_EQ(fixed->dwProductVersionMS, versionMs);
    EXPECT_EQ(fixed->dwProductVersionLS, versionLs);
    // A release: not marked debug, pre-release, patched or private.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
}

TEST_P(VersionInfo, EveryStringFieldInTheTableTranslationNames) {
    UINT length = 0;
    // The value is an array of WORD pairs, language then code page. Only the first pair is read,
    // and length counts bytes here.
    const auto* translation =
        static_cast<const WORD*>(queryValue(block_, L"\\VarFileInfo\\Translation", length));
    ASSERT_NE(translation, nullptr);
    ASSERT_GE(length, 2 * sizeof(WORD));
    EXPECT_EQ(translation[0], 0x0409) << "U.S. English";
    EXPECT_EQ(translation[1], 1200) << "UTF-16";
    // Both numbers become four hex digits: 0x0409 and 1200 (0x04B0) give
    // \StringFileInfo\040904b0\, to which each field name is appended.
    wchar_t table[64];
    std::swprintf(table, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);

    const Program& program = GetParam();
    const std::wstring version = wide(Z80_VERSION);
    const struct {
        const wchar_t* name;
        std::wstring expected;
    } fields[] = {
        {L"CompanyName", L"The z80recode authors"},
        {L"FileDescription", program.description},
        {L"FileVersion", version},
        {L"InternalName", program.internalName},
        {L"LegalCopyright", L"Copyright (c) 2026 The z80recode authors"},
        {L"OriginalFilename", program.fileName},
        {L"ProductName", L"z80recode"},
        {L"ProductVersion", version},
    };
    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        // For string values length counts characters, not bytes, so length - 1 indexes the last
        // one. A missing field ends the test; a wrong text lets the loop go on.
        const auto* value = static_cast<const wchar_t*>(
            queryValue(block_, table + std::wstring(field.name), length));
        ASSERT_NE(value, nullptr) << "missing";
        // The length counts the terminating zero, which Explorer relies on.
        ASSERT_GT(length, 0u);
        EXPECT_EQ(value[length - 1], L'\0');
        EXPECT_EQ(std::wstring(value), field.expected);
    }
}

// Each test runs once per program, under names such as
// Shipped/VersionInfo.FixedNumbersAreTheProjectVersion/Window. gtest wants letters, digits and
// underscores there, hence testName rather than the hyphenated file name.
INSTANTIATE_TEST_SUITE_P(Shipped, VersionInfo, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& param) {
                             return std::string(param.param.testName);
                         });

}  // namespace
