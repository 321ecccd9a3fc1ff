#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "decode/source_decoder.h"
#include "files/decoded_text_file.h"
#include "files/file_error.h"
#include "files/save_order.h"
#include "files/source_file.h"

// The one streaming pass over a source, which every caller drives: the window's job, the
// converter, the benchmarks, and decodeSourceFile and exportDecodedText as thin forms of it.
// It opens the source, reads it in the decoder's blocks, decodes them, hands each piece of
// text to the caller's sink (a view, standard output) as soon as it is decoded and, when
// asked, saves the whole text as FILE.txt through DecodedTextFile, all in one pass: memory
// stays the same whatever the size of the source, and the sink has its first pieces long
// before a large save is done.

namespace z80 {

// How far a stream has got, for another thread to read at any moment without a lock: the
// bytes of the source read plus the bytes of text written to FILE.txt. One that stays the
// same for a while belongs to a stream that has stalled (a share that stopped answering),
// where a moving one is merely large.
// A write counts once it returns, and the save's other calls (creating the new file; the
// commit's sync and rename) move no counted byte: waitingForStorage() tells a stream that
// stands still there, as behind a busy disk, from one stalled in a read.
struct StreamProgress {
    std::atomic<std::uint64_t> bytesMoved{0};
    std::atomic<int> storageCalls{0};  // calls of the save under way, or its commit
    std::uint64_t moved() const { return bytesMoved.load(std::memory_order_relaxed); }
    void add(std::uint64_t bytes) { bytesMoved.fetch_add(bytes, std::memory_order_relaxed); }
    // True while a call of the save is under way, and once only its commit is left.
    bool waitingForStorage() const { return storageCalls.load(std::memory_order_relaxed) > 0; }
};

// Whether and how a stream saves its whole text as FILE.txt.
struct StreamSave {
    bool wanted = false;
    DecodedTextFile::Durability durability = DecodedTextFile::Durability::Synced;
    // Begins the new FILE.txt, given the stream's token (which it may pass on to
    // DecodedTextFile::begin); called with the first piece of text, so that a source that
    // cannot be opened leaves nothing behind. Empty: FILE.txt beside the source.
    std::function<DecodedTextFile(FileError& error, GiveUpToken* token)> begin;
};

struct StreamRequest {
    std::string path;            // the source
    bool standardInput = false;  // read the process's standard input instead of path
    // Opens the source, when given, instead of opening path (a source inside a folder the
    // caller holds open); path is then only what the source is called.
    std::function<File(FileError& error)> open;
    bool includeLineNumbers = false;
    // Lf: every CR taken out of the text (a CR is only ever decoded before a line's LF), in
    // the sink and FILE.txt alike, and FILE.txt ends in one more LF rather than CR LF.
    DecodedTextFile::LineEnd lineEnd = DecodedTextFile::LineEnd::CrLf;
    // Called once the source is open, before any text, with its size in bytes (-1 when the
    // system cannot tell; only a hint, since the file may change while it is read).
    std::function<void(std::int64_t size)> opened;
    // Each piece of text as it is decoded (may be empty). False when it wants no more (a view
    // that is full, an output that failed): the stream then goes on only for the save.
    TextSink sink;
    StreamSave save;
    StreamProgress* progress = nullptr;  // counted as the stream moves, when given
    // Given up (from any thread): the stream stops at its next block and its save renames
    // nothing. The save also gives way to a newer save of the same FILE.txt (save_order.h).
    GiveUpToken* token = nullptr;
    RecordKernel kernel = bestKernel();  // a row of builtKernels() that runs here
    // Decoded on the caller's thread alone, however large (for benchmarks that measure
    // one core); else a large regular file is decoded on several (parallel_decode.h).
    bool oneThread = false;
    DecoderBuffer* buffer = nullptr;  // lent to the decoder; else it has one of its own
};

struct StreamResult {
    // What came of the source. Stopped: nothing wanted the text any more before the source
    // ended (the sink wanted no more and no save was wanted, or it failed; or the stream was
    // given up). The decoded text itself went to the sink; source.decoded.text stays empty.
    SourceFileResult source;
    bool saved = false;   // FILE.txt holds the whole text, and one more line end
    FileError saveError;  // why not, when a save was wanted of a source read to its end
};

// Opens, reads, decodes, hands out and saves request.path in one pass (see above). Only a
// source read to its end is saved (shouldSaveDecodedText); the earlier FILE.txt stays as it
// was otherwise, and a failed save changes nothing of what the sink was given.
StreamResult streamSourceFile(const StreamRequest& request);

}  // namespace z80
