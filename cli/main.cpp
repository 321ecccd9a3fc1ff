// z80recode-cli: the batch converter. Decodes each file and saves FILE.txt beside it, or
// writes the decoded text to standard output.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "wide_text_win32.h"
#endif

#include "source_decoder.h"
#include "text_export.h"

namespace {

constexpr const char* kUsage =
    "usage: z80recode-cli [-n] FILE...      decode each FILE and save FILE.txt beside it\n"
    "       z80recode-cli [-n] -c FILE...   write the decoded text to standard output\n"
    "                                       ('-' reads standard input)\n"
    "  -n, --line-numbers   begin every line with its line number and a space\n"
    "  -c, --stdout         write to standard output\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n";

struct Options {
    bool lineNumbers = false;
    bool toStdout = false;
    std::vector<std::string> files;
};

void fail(const std::string& path, const std::string& reason) {
    std::cerr << "z80recode-cli: " << path << ": " << reason << '\n';
}

int usageError(const std::string& problem) {
    std::cerr << "z80recode-cli: " << problem << '\n' << kUsage;
    return 2;
}

bool readStandardInput(std::string& bytes) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.append(buffer, got);
    return !std::ferror(stdin);
}

// Decodes one file; false (with a message) when it could not be read or saved.
bool convert(const std::string& path, const Options& options) {
    z80::DecodeResult decoded;
    if (path == "-" && options.toStdout) {
        std::string bytes;
        if (!readStandardInput(bytes)) {
            fail("-", std::strerror(errno));
            return false;
        }
        decoded = z80::decodeSourceBytes(bytes, options.lineNumbers);
    } else {
        decoded = z80::decodeSourceFile(path, options.lineNumbers);
    }
    if (decoded.status != z80::DecodeStatus::Decoded) {
        fail(path, decoded.reason);
        return false;
    }
    if (options.toStdout) {
        std::fwrite(decoded.text.data(), 1, decoded.text.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            fail("standard output", std::strerror(errno));
            return false;
        }
        return true;
    }
    const z80::ExportResult saved = z80::exportDecodedText(path, decoded.text);
    if (!saved.saved) {
        fail(saved.outputPath, saved.reason);
        return false;
    }
    return true;
}

int run(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "z80recode-cli " Z80_VERSION "\n";
            return 0;
        } else if (arg == "--line-numbers") {
            options.lineNumbers = true;
        } else if (arg == "--stdout") {
            options.toStdout = true;
        } else if (arg[1] != '-') {
            // Short options may be grouped: -nc.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                if (arg[k] == 'n') {
                    options.lineNumbers = true;
                } else if (arg[k] == 'c') {
                    options.toStdout = true;
                } else if (arg[k] == 'h') {
                    std::cout << kUsage;
                    return 0;
                } else {
                    return usageError(std::string("unknown option -") + arg[k]);
                }
            }
        } else {
            return usageError("unknown option " + arg);
        }
    }
    if (options.files.empty()) return usageError("no FILE given");
    for (const std::string& file : options.files) {
        if (file == "-" && !options.toStdout)
            return usageError("'-' (standard input) needs -c: there is no FILE.txt to save");
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif

    bool allDone = true;
    for (const std::string& file : options.files) allDone = convert(file, options) && allDone;
    return allDone ? 0 : 1;
}

}  // namespace

#ifdef _WIN32
// Windows hands a narrow main its arguments in the ANSI code page, which cannot hold every
// file name; take them wide and pass them on as UTF-8, the form the decoder opens.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> utf8;
    for (int i = 0; i < argc; ++i) utf8.push_back(z80::win32::toUtf8(argv[i]));
    std::vector<char*> args;
    for (std::string& arg : utf8) args.push_back(arg.data());
    args.push_back(nullptr);
    return run(argc, args.data());
}
#else
int main(int argc, char** argv) {
    return run(argc, argv);
}
#endif
