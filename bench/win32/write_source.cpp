// write_source: writes a tokenised source for the window benchmark.
//   write_source SIZE FILE             ordinary assembler lines, about SIZE bytes
//   write_source --one-line SIZE FILE  one line record of about SIZE bytes

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/source_generator.h"

namespace {

// One line record: line number 10, then instructions joined by ':' with no line end.
std::string oneLineSource(std::size_t size) {
    std::string source = "\x0a";
    source += '\0';
    while (source.size() < size) source += "\x0a\xb3\x80,\x86:";  // tab, LD A,B:
    source += '\0';
    source += "\xff\xff";
    return source;
}

}  // namespace

int main(int argc, char** argv) {
    const bool oneLine = argc == 4 && std::strcmp(argv[1], "--one-line") == 0;
    if (argc != 3 && !oneLine) {
        std::fprintf(stderr, "usage: write_source [--one-line] SIZE FILE\n");
        return 2;
    }
    const std::size_t size = std::strtoull(argv[oneLine ? 2 : 1], nullptr, 10);
    const std::string source = oneLine ? oneLineSource(size) : z80::bench::generateSource(size);
    std::FILE* file = std::fopen(argv[oneLine ? 3 : 2], "wb");
    if (file == nullptr || std::fwrite(source.data(), 1, source.size(), file) != source.size() ||
        std::fclose(file) != 0) {
        std::perror("write_source");
        return 1;
    }
    return 0;
}
