#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>

#include "files/file_error.h"

// Helpers for tests that work on real files: a private folder removed afterwards, and
// tokenised sources built from readable parts instead of opaque blobs.

namespace z80::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Full path of name inside the folder, as the 8-bit string the program works with;
    // name is in that same form.
    std::string file(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

// The path named by an 8-bit program path: bytes as they are on POSIX, UTF-8 on Windows
// (where a plain narrow string would be taken byte by byte, not as UTF-8).
std::filesystem::path pathOf(const std::string& path);

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// Builds a tokenised source: records of a line number and body bytes, then the end marker.
class SourceBuilder {
  public:
    SourceBuilder& line(int number, std::initializer_list<std::uint8_t> body);
    SourceBuilder& line(int number, const std::string& body);
    SourceBuilder& raw(std::initializer_list<std::uint8_t> bytes);
    SourceBuilder& end();  // FF FF
    const std::string& bytes() const { return bytes_; }

  private:
    void number(int value);
    std::string bytes_;
};

// Bytes written as a string literal: "\x0A\x00\x80" has zeros a C string would lose.
template <std::size_t N>
std::string bytesOf(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

}  // namespace z80::test

namespace z80 {

// How a FileError shows when a test fails: its kind, code and step, and its words.
void PrintTo(const FileError& error, std::ostream* out);

}  // namespace z80
