/*
 * Writes pieces in order, first directly on the caller's thread, later through a ring of slots
 * that a second thread empties. put copies into a slot and counts it in filled_; writeQueued
 * writes it and counts it in emptied_, both under mutex_, with changed_ waking whichever side
 * waits. A failed write sets failed_, which ends the work on both sides, and finish joins the
 * thread before it reads the outcome.
 */
#include "files/overlapped_writer.h"

#include <cstring>
#include <exception>
#include <new>

namespace z80 {
namespace {

constexpr std::align_val_t kPage{4096};

}  // namespace

OverlappedWriter::OverlappedWriter(Write write) : write_(std::move(write)) {}

OverlappedWriter::~OverlappedWriter() {
    FileError ignored;
    finish(ignored);
    for (char* slot : slots_)
        if (slot != nullptr) ::operator delete(slot, kPage);
}

bool OverlappedWriter::put(const char* data, std::size_t size) {
    // Pieces still queued must reach write_ before a direct one, or the text would come out of
    // order.
    if (thread_.joinable() && !overlapWanted_ && !writtenSoFar()) return false;
    if (!thread_.joinable() || !overlapWanted_) {
        if (failed_) return false;
        if (!overlapWanted_ || written_ < kOverlapAfter || threadRefused_ || !startThread()) {
            // The second thread, if there is one, waits for pieces meanwhile.
            failed_ = !write_(data, size, error_);
            written_ += size;
            return !failed_;
        }
    }
    while (size > 0) {
        const std::size_t piece = size < kSlotSize ? size : kSlotSize;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || filled_ - emptied_ < kSlots; });
        if (failed_) return false;
        // The counts only grow, and the remainder picks the slot: with filled_ 5 and emptied_ 3,
        // slot 1 is next while slots 3 and 0 still wait to be written.
        const std::size_t slot = filled_ % kSlots;
        lock.unlock();
        // The slot is the caller's until it is handed over below.
        std::memcpy(slots_[slot], data, piece);
        sizes_[slot] = piece;
        lock.lock();
        ++filled_;
        changed_.notify_all();
        data += piece;
        size -= piece;
    }
    return true;
}

bool OverlappedWriter::finish(FileError& error) {
    if (thread_.joinable()) {
        {
            // Set under the lock, so that the other thread cannot miss it between its test and its
            // sleep.
            const std::lock_guard lock(mutex_);
            closing_ = true;
            changed_.notify_all();
        }
        thread_.join();
    }
    if (failed_) error = error_;
    return !failed_;
}

bool OverlappedWriter::writtenSoFar() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failed_ || emptied_ == filled_; });
    return !failed_;
}

bool OverlappedWriter::startThread() {
    try {
        for (char*& slot : slots_)
            if (slot == nullptr) slot = static_cast<char*>(::operator new(kSlotSize, kPage));
        thread_ = std::thread([this] { writeQueued(); });
        return true;
    } catch (const std::exception&) {
        // No thread (a process limit) or no memory for the slots: the writing stays on
        // the caller's thread, only slower.
        threadRefused_ = true;
        return false;
    }
}

void OverlappedWriter::writeQueued() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || filled_ > emptied_; });
        if (filled_ == emptied_) return;  // closing, and all written
        const std::size_t slot = emptied_ % kSlots;
        lock.unlock();
        FileError error;
        const bool ok = write_(slots_[slot], sizes_[slot], error);
        lock.lock();
        // Counted only after the write, since put may refill the slot once it is counted.
        ++emptied_;
        if (!ok) {
            failed_ = true;
            error_ = error;
            changed_.notify_all();
            return;
        }
        changed_.notify_all();
    }
}

}  // namespace z80
