#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "decoded_text.h"

namespace z80 {

enum class DecodeStatus {
    Decoded,     // the whole file was read (up to its end or its end marker)
    CannotOpen,  // nothing was read: missing, not a regular file, no permission, in use
    ReadError,   // a read failed inside the file; text holds what was decoded before it
    Stopped,     // the sink refused a piece of text (it knows why); decoding stopped there
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Decoded;
    DecodedText text;
    std::size_t lineCount = 0;    // records decoded, one text line each
    bool endsInsideLine = false;  // the file stopped inside a record: cut short, perhaps
    std::string reason;           // the system's reason when status is not Decoded
};

// Reads the tokenised source file at path and expands it into text, each line optionally
// preceded by its line number and a space. The file is opened for reading only and is
// closed before this returns.
DecodeResult decodeSourceFile(const std::string& path, bool includeLineNumbers);

// Takes each filled piece of the text in turn, while decoding goes on; false stops it.
using TextSink = std::function<bool(const char* data, std::size_t size)>;

// The same decoding, handing the text to sink piece by piece instead of keeping it, so
// memory stays the same whatever the size of the file. The result's text stays empty.
DecodeResult decodeSourceFile(const std::string& path, bool includeLineNumbers,
                              const TextSink& sink);

// Decodes the process's standard input into sink, as far as it goes.
DecodeResult decodeStandardInput(bool includeLineNumbers, const TextSink& sink);

// The byte-source behind decodeSourceFile, for callers that already hold the bytes
// (standard input, tests, fuzzing). Behaves exactly as if the bytes were the file.
DecodeResult decodeSourceBytes(const std::string& bytes, bool includeLineNumbers);

}  // namespace z80
