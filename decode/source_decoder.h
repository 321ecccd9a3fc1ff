#pragma once

#include <cstddef>
#include <string>

#include "decoded_text.h"

namespace z80 {

enum class DecodeStatus {
    Decoded,     // the whole file was read (up to its end or its end marker)
    CannotOpen,  // nothing was read: missing, not a regular file, no permission, in use
    ReadError,   // a read failed inside the file; text holds what was decoded before it
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Decoded;
    DecodedText text;
    std::size_t lineCount = 0;  // records decoded, one text line each
    std::string reason;         // the system's reason when status is not Decoded
};

// Reads the tokenised source file at path and expands it into text, each line optionally
// preceded by its line number and a space. The file is opened for reading only and is
// closed before this returns.
DecodeResult decodeSourceFile(const std::string& path, bool includeLineNumbers);

// The byte-source behind decodeSourceFile, for callers that already hold the bytes
// (standard input, tests, fuzzing). Behaves exactly as if the bytes were the file.
DecodeResult decodeSourceBytes(const std::string& bytes, bool includeLineNumbers);

}  // namespace z80
