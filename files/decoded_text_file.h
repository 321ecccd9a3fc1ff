#pragma once

#include <cstddef>
#include <string>

#include "decode/decoded_text.h"
#include "files/file_error.h"
#include "files/file_replacement.h"
#include "files/source_file.h"

namespace z80 {

// The one way decoded text is saved, by the window's AutoSave and by the converter alike.

// FILE.txt: where the decoded text of the source at sourcePath is saved.
std::string textFilePathFor(const std::string& sourcePath);

// Whether the decoding of a source came to a text that should be saved: only a source
// read to its end does. Text decoded before a read error is shown, but saving it would
// replace a good earlier FILE.txt with part of one.
bool shouldSaveDecodedText(const SourceFileResult& source);

// FILE.txt being written, piece by piece as the text is decoded. Until save() saves it,
// an earlier FILE.txt stays exactly as it was.
class DecodedTextFile {
  public:
    using Durability = FileReplacement::Durability;

    // Begins the new FILE.txt for the source at sourcePath; isOpen() tells whether it
    // could be begun (else error says why). A token lets its owner give the save up until
    // it takes FILE.txt's name, and makes it give way to a newer save (save_order.h).
    static DecodedTextFile begin(const std::string& sourcePath, Durability durability,
                                 FileError& error, GiveUpToken* token = nullptr);

    // The same for FILE.txt named name in folder, opened by the caller (a folder inside
    // the converter's output folder); path is what path() shows of it.
    static DecodedTextFile begin(Folder folder, const std::string& name, const std::string& path,
                                 Durability durability, FileError& error,
                                 GiveUpToken* token = nullptr);

    bool isOpen() const { return output_.isOpen(); }
    const std::string& path() const { return output_.targetPath(); }

    bool write(const void* data, std::size_t size, FileError& error);

    // How the text's lines end: CR LF as decoded, or LF alone where the caller has taken
    // the CRs out (for git and Unix tools); the one more line end save() adds is the same.
    enum class LineEnd { CrLf, Lf };

    // Ends the text with one more line end and gives it FILE.txt's name. False, with the
    // earlier FILE.txt as it was, when a step fails (error says why).
    bool save(FileError& error, LineEnd lineEnd = LineEnd::CrLf);

  private:
    FileReplacement output_;
};

struct ExportResult {
    bool saved = false;      // every byte reached the file and it was closed cleanly
    std::string outputPath;  // FILE.txt
    FileError error;         // why, when saved is false
};

// Saves text, followed by one more CR LF, as FILE.txt of droppedPath, replacing any file
// of that name, and waits until it is on the storage: one file, with a person waiting.
ExportResult exportDecodedText(const std::string& droppedPath, const DecodedText& text);

// The same for the result of decoding droppedPath, which is saved only when
// shouldSaveDecodedText says so (else error is the source's).
ExportResult exportDecodedText(const std::string& droppedPath, const SourceFileResult& source);

}  // namespace z80
