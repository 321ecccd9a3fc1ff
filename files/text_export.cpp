/*
 * Opens a replacement file, writes the text and a line end, then commits, stopping at the first
 * failure.
 */
#include "files/text_export.h"

#include "files/file_replacement.h"

namespace z80 {

ExportResult exportDecodedText(const std::string& droppedPath, const DecodedText& text) {
    ExportResult result;
    result.outputPath = droppedPath + ".txt";
    FileReplacement output = FileReplacement::begin(result.outputPath, result.reason);
    if (!output.isOpen()) return result;
    // Without a terminating NUL, so sizeof gives 2.
    static constexpr char kLineEnd[] = {'\r', '\n'};
    // Empty text skips its write, leaving just CR LF; a failed write skips the commit.
    result.saved = (text.empty() || output.write(text.data(), text.size(), result.reason)) &&
                   output.write(kLineEnd, sizeof kLineEnd, result.reason) &&
                   output.commit(result.reason);
    return result;
}

}  // namespace z80
