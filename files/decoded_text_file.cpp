/*
 * Turns decoded text into a file beside its source, either piece by piece or in one call. The
 * piecewise path passes begin, write and save on to a FileReplacement, whose commit is the last
 * step. The one-call exports run a StreamedSave instead and report through an ExportResult.
 */
#include "files/decoded_text_file.h"

#include "files/streamed_save.h"

namespace z80 {

// Appended, not swapped for the old extension: GAME.BAS gives GAME.BAS.txt, so GAME.BAS and
// GAME.Z80 don't share an output name.
std::string textFilePathFor(const std::string& sourcePath) {
    return sourcePath + ".txt";
}

bool shouldSaveDecodedText(const SourceFileResult& source) {
    return source.status == SourceFileStatus::Decoded;
}

DecodedTextFile DecodedTextFile::begin(const std::string& sourcePath, Durability durability,
                                       FileError& error, GiveUpToken* token) {
    DecodedTextFile file;
    file.output_ = FileReplacement::begin(textFilePathFor(sourcePath), durability, error, token);
    return file;
}

DecodedTextFile DecodedTextFile::begin(Folder folder, const std::string& name,
                                       const std::string& path, Durability durability,
                                       FileError& error, GiveUpToken* token) {
    DecodedTextFile file;
    file.output_ = FileReplacement::begin(std::move(folder), name, path, durability, error, token);
    return file;
}

bool DecodedTextFile::write(const void* data, std::size_t size, FileError& error) {
    return output_.write(data, size, error);
}

bool DecodedTextFile::save(FileError& error, LineEnd lineEnd) {
    static constexpr char kLineEnd[] = {'\r', '\n'};
    // Counted back from the array's end: length 2 starts at index 0 (CR LF), length 1 at index 1
    // (LF).
    const std::size_t length = lineEnd == LineEnd::CrLf ? 2 : 1;  // LF: the last byte alone
    // The && keeps a text whose last write failed from being committed.
    return output_.write(kLineEnd + 2 - length, length, error) && output_.commit(error);
}

ExportResult exportDecodedText(const std::string& droppedPath, const DecodedText& text) {
    // The stream's own save, given the whole text as one piece.
    ExportResult result;
    result.outputPath = textFilePathFor(droppedPath);
    StreamSave how;
    how.wanted = true;
    how.durability = DecodedTextFile::Durability::Synced;
    StreamedSave save(droppedPath, how, nullptr, nullptr);
    save.put(text.data(), text.size());
    result.saved = save.finish(true, DecodedTextFile::LineEnd::CrLf, result.error);
    return result;
}

ExportResult exportDecodedText(const std::string& droppedPath, const SourceFileResult& source) {
    if (shouldSaveDecodedText(source)) return exportDecodedText(droppedPath, source.decoded.text);
    ExportResult result;
    // The path is filled in though nothing is written; saved keeps its default false.
    result.outputPath = textFilePathFor(droppedPath);
    result.error = source.error;
    return result;
}

}  // namespace z80
