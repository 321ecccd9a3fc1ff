#include "text_export.h"

#include "file_access.h"

namespace z80 {

ExportResult exportDecodedText(const std::string& droppedPath, const DecodedText& text) {
    ExportResult result;
    result.outputPath = droppedPath + ".txt";
    // A file that cannot be replaced (on Windows: hidden or system) may still be cut to
    // length zero and rewritten in place, keeping its attributes.
    File file = File::createReplacing(result.outputPath, result.reason);
    if (!file.isOpen()) {
        std::string truncateReason;
        file = File::openExistingTruncated(result.outputPath, truncateReason);
        if (!file.isOpen()) return result;
        result.reason.clear();
    }
    static constexpr char kLineEnd[] = {'\r', '\n'};
    result.saved = (text.empty() || file.writeAll(text.data(), text.size(), result.reason)) &&
                   file.writeAll(kLineEnd, sizeof kLineEnd, result.reason) &&
                   file.close(result.reason);
    return result;
}

}  // namespace z80
