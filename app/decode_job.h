#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/view_text.h"
#include "decode/decoded_text.h"
#include "files/file_error.h"
#include "files/source_file.h"

// A drop's reading, decoding and saving, on a thread of its own, so that a read that stalls
// (a share that stops answering) never holds the window. One decode counts at a time: the
// next drop gives up the one before, which then shows nothing and saves nothing. Started,
// taken and given up from the window's thread only.

namespace z80 {

// A drop as the window read it: the path and both boxes, at the moment of the drop; and
// what the view takes.
struct DecodeRequest {
    std::string path;
    bool includeLineNumbers = false;
    bool autoSave = false;
    ViewLimits limits;
};

// What a finished decode leaves for the window.
struct DecodeOutcome {
    SourceFileStatus status = SourceFileStatus::Decoded;  // never Stopped
    DecodedText viewText;  // what SourceView shows (view_text.h): within the limits, and a line
    bool saved = false;    // FILE.txt holds the whole text
    FileError error;       // why not, when AutoSave was asked for; or why the read failed
};

// Starts decoding request.path on a new thread, giving up the decode in flight. With
// AutoSave the whole text is saved as it is decoded, through DecodedTextFile, and only a
// source read to its end is saved. When it is done, the thread calls wake (from its own
// thread), unless it was given up meanwhile.
void startDecode(DecodeRequest request, void (*wake)());

// The outcome of the decode last started, once, when it is done; nothing before.
std::optional<DecodeOutcome> takeDecodeOutcome();

// Waits, at most `limit`, for the decode last started to be done; true when it is.
bool waitForDecode(std::chrono::milliseconds limit);

// Gives up the decode in flight: it shows and saves nothing, its new FILE.txt is removed
// as soon as its thread runs again, and it wakes no one. True when some decode's thread
// has still not ended (stuck in a read, perhaps for good).
bool giveUpDecodes();

}  // namespace z80
