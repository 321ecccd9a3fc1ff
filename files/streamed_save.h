#pragma once

#include <cstddef>
#include <string>

#include "files/decoded_text_file.h"
#include "files/overlapped_writer.h"
#include "files/source_stream.h"

namespace z80 {

// The saving half of a stream (source_stream.h), also what exportDecodedText saves a text in
// memory through: FILE.txt begun with the first piece of text, each piece written through one
// writer that overlaps the writing with the decoding once the text is large, every byte
// written counted as progress, and the commit at the end.
class StreamedSave {
  public:
    StreamedSave(const std::string& sourcePath, const StreamSave& how, GiveUpToken* token,
                 StreamProgress* progress);
    StreamedSave(const StreamedSave&) = delete;
    StreamedSave& operator=(const StreamedSave&) = delete;

    // Whether it still wants text: asked for, and not failed (nor given up).
    bool wanted() const { return wanted_; }

    // Whether the writing may overlap the caller's work on a thread of its own
    // (OverlappedWriter::overlap).
    void overlapWrites(bool wanted) { writer_.overlap(wanted); }

    // Writes a piece; a failure ends the save (see finish), not the stream.
    void put(const char* data, std::size_t size);

    // Saves the text, ended by one more line end, when it is whole; otherwise the new file
    // goes and FILE.txt stays as it was. True when saved; else error says why: the first
    // step of the save that failed, or nothing when none did (a text that was not whole).
    bool finish(bool wholeText, DecodedTextFile::LineEnd lineEnd, FileError& error);

  private:
    bool begin();

    const std::string& sourcePath_;
    const StreamSave& how_;
    GiveUpToken* token_;
    StreamProgress* progress_;
    bool wanted_;
    bool begun_ = false;
    FileError error_;
    DecodedTextFile output_;
    OverlappedWriter writer_;
};

}  // namespace z80
