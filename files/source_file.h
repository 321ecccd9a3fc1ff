#pragma once

#include <string>

#include "decode/source_decoder.h"

namespace z80 {

// Reads the tokenised source file at path and expands it into text, each line optionally
// preceded by its line number and a space. The file is opened for reading only and is
// closed before this returns. A failed read ends decoding like the end of the file, and
// is reported (ReadError) with what was decoded before it. kernel is a row of
// builtKernels() that runs here.
DecodeResult decodeSourceFile(const std::string& path, bool includeLineNumbers,
                              RecordKernel kernel = bestKernel());

// The same decoding, handing the text to sink piece by piece instead of keeping it, so
// memory stays the same whatever the size of the file. The result's text stays empty.
DecodeResult decodeSourceFile(const std::string& path, bool includeLineNumbers,
                              const TextSink& sink, RecordKernel kernel = bestKernel());

// Decodes the process's standard input into sink, as far as it goes.
DecodeResult decodeStandardInput(bool includeLineNumbers, const TextSink& sink);

}  // namespace z80
