#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/view_text.h"
#include "decode/decoded_text.h"
#include "files/file_error.h"
#include "files/source_file.h"

// A drop's reading, decoding and saving, on a thread of its own, so that a read that stalls
// (a share that stops answering) never holds the window. One decode counts at a time: the
// decode in flight, which the window's thread starts, watches, takes and gives up; every
// call here is made from the window's thread only.
//
// Ownership: each decode is one job, shared by the window's thread and the decode's own
// thread. The window's thread holds it from startDecode until it takes the outcome or gives
// the decode up; the decode's thread holds it until it ends, so a thread stuck in a read
// for good keeps only its own job. The new FILE.txt (DecodedTextFile) and the source file
// are the decode's thread's alone; the text the view is given passes to the window's thread
// with the outcome. The job's lock is held only for moments (a flag, a swap), never across
// a read, a write, the copying of a piece of text or the building of the outcome: while
// the decode's thread adds a piece to the view, the view is that thread's alone, and one
// given up meanwhile is freed by that thread.

namespace z80 {

// A drop as the window read it: the path and both boxes, at the moment of the drop; and
// what the view takes.
struct DecodeRequest {
    std::string path;
    bool includeLineNumbers = false;
    bool autoSave = false;
    ViewLimits limits;
    // FILE.txt's path in the view's text, for the line of a view that was cut; empty: the
    // path's own bytes.
    std::string shownTextFilePath = {};
};

// What a finished decode leaves for the window.
struct DecodeOutcome {
    SourceFileStatus status = SourceFileStatus::Decoded;  // never Stopped
    DecodedText viewText;  // what SourceView shows (view_text.h): within the limits, and a line
    // When the view's text was given early (takeEarlyViewText), viewText is empty and this
    // is its first line as it now stands: where the whole text is.
    std::string firstLine;
    bool saved = false;  // FILE.txt holds the whole text
    FileError error;     // why not, when AutoSave was asked for; or why the read failed
};

// Starts decoding request.path on a new thread, giving up the decode in flight. With
// AutoSave the whole text is saved as it is decoded, through DecodedTextFile, and only a
// source read to its end is saved. When it is done, the thread calls wake (from its own
// thread), unless it was given up meanwhile; and once before, when the view's text is ready
// early (takeEarlyViewText).
void startDecode(DecodeRequest request, void (*wake)());

// True from startDecode until the outcome is taken or the decode given up.
bool decodeInFlight();

// How far the decode in flight has come: it grows with every byte it reads or writes, so a
// value that stays the same tells of a read or a write that does not move.
std::uint64_t decodeProgress();

// True while the decode in flight waits for a call of its save to return (the new FILE.txt
// made, a write), and once only the save's commit (the sync, the rename) is left.
bool decodeWaitsForStorage();

// The view's text of the decode in flight, once, as soon as the view is full while the rest
// of a text past its limits is still being saved (AutoSave): its first line says so. The
// thread wakes the window for it as for the outcome. Nothing otherwise.
std::optional<DecodedText> takeEarlyViewText();

// The outcome of the decode in flight, once, when it is done; nothing before. Take the early
// view's text first: the outcome then says what its first line has become.
std::optional<DecodeOutcome> takeDecodeOutcome();

// Waits, at most `limit`, for the decode in flight to be done; true when it is. For tests
// and tools: the window never waits for a decode.
bool waitForDecode(std::chrono::milliseconds limit);

// Gives up the decode in flight: it shows and saves nothing, its new FILE.txt is removed
// as soon as its thread runs again, and it wakes no one.
void giveUpDecode();

// True while the thread of some decode, given up or not, has not ended (stuck in a read,
// perhaps for good).
bool decodeThreadsRunning();

}  // namespace z80
