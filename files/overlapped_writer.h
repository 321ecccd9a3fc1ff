#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

#include "files/file_error.h"

namespace z80 {

// Writes pieces of text in order through write, on the caller's thread at first. Once a
// file has proved large, the writing moves to a second thread so that decoding the next
// pieces and writing the last ones overlap; each piece is then copied into one of a few
// page-aligned buffers, so memory stays the same for any size. Where no thread can be
// started, every piece is written on the caller's thread.
class OverlappedWriter {
  public:
    using Write = std::function<bool(const char* data, std::size_t size, FileError& error)>;

    explicit OverlappedWriter(Write write);
    ~OverlappedWriter();
    OverlappedWriter(const OverlappedWriter&) = delete;
    OverlappedWriter& operator=(const OverlappedWriter&) = delete;

    // Whether pieces may go to the second thread (as at first), or are written on the
    // caller's thread from the next one on, once those handed over are written: for a
    // caller whose text is decoded ahead on other threads meanwhile.
    void overlap(bool wanted) { overlapWanted_ = wanted; }

    // False once a write has failed; nothing after it is written.
    bool put(const char* data, std::size_t size);

    // Waits until every piece is written; false with the first failure.
    bool finish(FileError& error);

  private:
    static constexpr std::size_t kSlots = 4;
    static constexpr std::size_t kSlotSize = 512u << 10;
    static constexpr std::size_t kOverlapAfter = 4u << 20;  // bytes written directly first

    bool startThread();   // false when no thread could be had
    bool writtenSoFar();  // waits until every piece handed over is written; false on a failure
    void writeQueued();

    Write write_;
    std::size_t written_ = 0;
    bool failed_ = false;
    bool threadRefused_ = false;
    bool overlapWanted_ = true;
    FileError error_;

    // The queue, once the second thread runs: slots filled in turn, written in turn.
    char* slots_[kSlots] = {};
    std::size_t sizes_[kSlots] = {};
    std::size_t filled_ = 0;   // slots handed over so far
    std::size_t emptied_ = 0;  // slots written so far
    bool closing_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace z80
