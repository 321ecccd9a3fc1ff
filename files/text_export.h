#pragma once

#include <string>

#include "decode/decoded_text.h"

namespace z80 {

struct ExportResult {
    bool saved = false;      // every byte reached the file and it was closed cleanly
    std::string outputPath;  // droppedPath with ".txt" appended
    std::string reason;      // the system's reason when saved is false
};

// Saves text, followed by one more CR LF, as droppedPath + ".txt", replacing any file of
// that name.
ExportResult exportDecodedText(const std::string& droppedPath, const DecodedText& text);

}  // namespace z80
