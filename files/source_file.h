#pragma once

#include <string>

#include "decode/source_decoder.h"
#include "files/file_error.h"

namespace z80 {

// How the decoding of a source file went. The decoder's own account (decoded) says what
// came of the bytes; this says what came of the file.
enum class SourceFileStatus {
    Decoded,     // the whole source was read (up to its end or its end marker)
    CannotOpen,  // nothing was read: missing, not a regular file, no permission, in use
    ReadError,   // a read failed inside the source; decoded holds the text before it
    Stopped,     // the sink refused a piece of text (it knows why); decoding stopped there
};

struct SourceFileResult {
    SourceFileStatus status = SourceFileStatus::Decoded;
    DecodeResult decoded;  // the text (unless streamed to a sink), its line count, its end
    FileError error;       // why, for CannotOpen and ReadError
};

// Reads the tokenised source file at path and expands it into text, each line optionally
// preceded by its line number and a space. The file is opened for reading only and is
// closed before this returns. A failed read ends decoding like the end of the file, and
// is reported (ReadError) with what was decoded before it. kernel is a row of
// builtKernels() that runs here.
SourceFileResult decodeSourceFile(const std::string& path, bool includeLineNumbers,
                                  RecordKernel kernel = bestKernel());

// The same decoding, handing the text to sink piece by piece instead of keeping it, so
// memory stays the same whatever the size of the file. The result's text stays empty.
// The decoder gathers the text in buffer, or in one of its own when there is none.
SourceFileResult decodeSourceFile(const std::string& path, bool includeLineNumbers,
                                  const TextSink& sink, RecordKernel kernel = bestKernel(),
                                  DecoderBuffer* buffer = nullptr);

// Decodes the process's standard input into sink, as far as it goes.
SourceFileResult decodeStandardInput(bool includeLineNumbers, const TextSink& sink,
                                     RecordKernel kernel = bestKernel(),
                                     DecoderBuffer* buffer = nullptr);

}  // namespace z80
