#include "files/streamed_save.h"

namespace z80 {
namespace {

// A call of the save's into the file system (creating the new file, a write), counted while
// it is under way: it may wait for a busy disk (source_stream.h).
class StorageCall {
  public:
    explicit StorageCall(StreamProgress* progress) : progress_(progress) {
        if (progress_ != nullptr) ++progress_->storageCalls;
    }
    ~StorageCall() {
        if (progress_ != nullptr) --progress_->storageCalls;
    }
    StorageCall(const StorageCall&) = delete;
    StorageCall& operator=(const StorageCall&) = delete;

  private:
    StreamProgress* progress_;
};

}  // namespace

StreamedSave::StreamedSave(const std::string& sourcePath, const StreamSave& how, GiveUpToken* token,
                           StreamProgress* progress)
    : sourcePath_(sourcePath),
      how_(how),
      token_(token),
      progress_(progress),
      wanted_(how.wanted),
      writer_([this](const char* data, std::size_t size, FileError& error) {
          const StorageCall call(progress_);
          if (!output_.write(data, size, error)) return false;
          if (progress_ != nullptr) progress_->add(size);
          return true;
      }) {}

bool StreamedSave::begin() {
    begun_ = true;
    const StorageCall call(progress_);
    output_ = how_.begin ? how_.begin(error_, token_)
                         : DecodedTextFile::begin(sourcePath_, how_.durability, error_, token_);
    return output_.isOpen();
}

void StreamedSave::put(const char* data, std::size_t size) {
    if (!wanted_) return;
    if (token_ != nullptr && token_->isGivenUp()) {
        wanted_ = false;
        if (error_.kind == FileErrorKind::None) error_ = {FileErrorKind::GivenUp, 0, {}};
        return;
    }
    if (!begun_ && !begin()) wanted_ = false;
    if (wanted_ && size > 0 && !writer_.put(data, size)) wanted_ = false;
}

bool StreamedSave::finish(bool wholeText, DecodedTextFile::LineEnd lineEnd, FileError& error) {
    if (!how_.wanted) return false;
    if (wholeText && !begun_) put("", 0);  // an empty text is saved as its one line end
    FileError writeError;
    const bool written = writer_.finish(writeError);
    if (error_.kind == FileErrorKind::None) error_ = writeError;
    const bool ready = wholeText && wanted_ && written;
    // The last line end is counted as it is written, before the commit waits for the storage.
    if (ready && progress_ != nullptr) {
        progress_->add(lineEnd == DecodedTextFile::LineEnd::Lf ? 1 : 2);
        ++progress_->storageCalls;  // for good: the job ends with its commit
    }
    const bool saved = ready && output_.save(error_, lineEnd);
    output_ = DecodedTextFile();  // a text not saved is removed now
    error = error_;
    return saved;
}

}  // namespace z80
