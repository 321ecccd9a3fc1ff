/*
 * Gives tests a folder of their own, whole-file reads and writes, and a builder for tokenised
 * sources. Paths travel as 8-bit strings and pass through pathOf on their way to the file system,
 * while TempDir::file turns them back. SourceBuilder appends to one byte string in call order, so
 * end() belongs last unless bytes after the marker are wanted.
 */
#include "tests/support/test_files.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

namespace z80::test {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ =
            base / ("z80recode-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
        // False means the name is already taken, so another is tried; other failures throw and end
        // the loop.
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may leave read-only files behind; make them removable first.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path pathOf(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string TempDir::file(const std::string& name) const {
    const std::u8string utf8 = (path_ / pathOf(name)).u8string();
    return std::string(utf8.begin(), utf8.end());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as "", just like an empty one; fileExists tells them apart.
std::string readFile(const std::string& path) {
    std::ifstream in(pathOf(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(pathOf(path), ignored);
}

// Low byte first: 10 becomes 0A 00. The cast wraps modulo 65536, which is how end() gets FF FF
// from -1.
void SourceBuilder::number(int value) {
    const auto v = static_cast<std::uint16_t>(value);
    bytes_ += static_cast<char>(v & 0xFF);
    bytes_ += static_cast<char>(v >> 8);
}

SourceBuilder& SourceBuilder::line(int number_, std::initializer_list<std::uint8_t> body) {
    number(number_);
    for (std::uint8_t b : body) bytes_ += static_cast<char>(b);
    bytes_ += '\0';
    return *this;
}

SourceBuilder& SourceBuilder::line(int number_, const std::string& body) {
    number(number_);
    bytes_ += body;
    bytes_ += '\0';
    return *this;
}

// Adds neither a line number nor a closing zero, so the caller can build incomplete records.
SourceBuilder& SourceBuilder::raw(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) bytes_ += static_cast<char>(b);
    return *this;
}

SourceBuilder& SourceBuilder::end() {
    number(-1);
    return *this;
}

}  // namespace z80::test

namespace z80 {

// Stands in the namespace of FileError because GoogleTest finds PrintTo by argument-dependent
// lookup.
void PrintTo(const FileError& error, std::ostream* out) {
    *out << "{kind " << static_cast<int>(error.kind) << ", code " << error.code << ", operation "
         << static_cast<int>(error.operation) << ": \"" << textOf(error) << "\"}";
}

}  // namespace z80
