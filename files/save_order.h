#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The order in which saves of one FILE.txt land, after git's lock files with a generation:
// every save of a target takes a newer generation when it begins, and its commit decides,
// under a lock of that target held across the decision and the rename, whether it may
// still give the new file FILE.txt's name. So a save that was given up, or that a newer
// save of the same FILE.txt has overtaken while it stalled, never renames over the newer
// one's file, and a newer save never waits for a stalled one: only the rename itself is
// under the lock, never a read, a write or a sync. A target is known by its path as the
// caller names it (every drop of one file names it alike); the table is the process's.

namespace z80 {

// The owner's say over a stream and its save (files/source_stream.h), set from any thread.
// Giving up stops the stream at its next block, and a commit that has not yet begun its
// rename then renames nothing: FILE.txt stays as it was, or as a newer save makes it.
class GiveUpToken {
  public:
    // True when it was in time (nothing of this save will land, now or later); false when
    // the save's rename had begun already, so that its FILE.txt lands (or has landed).
    bool giveUp();

    bool isGivenUp() const { return state_.load(std::memory_order_relaxed) == kGivenUp; }

  private:
    friend class SaveClaim;
    static constexpr int kOpen = 0, kGivenUp = 1, kLanding = 2;
    std::atomic<int> state_{kOpen};
};

// One save's place in the order of its target, from the save's beginning to its commit.
class SaveClaim {
  public:
    SaveClaim() = default;
    SaveClaim(SaveClaim&& other) noexcept;
    SaveClaim& operator=(SaveClaim&& other) noexcept;
    SaveClaim(const SaveClaim&) = delete;
    SaveClaim& operator=(const SaveClaim&) = delete;
    ~SaveClaim();

    // Takes the newest generation of the target at targetPath. A save with a token can be
    // given up, and yields to any save of its target begun after it; one without always
    // lands (the converter's: two sources saved to one name both report what they did).
    static SaveClaim take(const std::string& targetPath, GiveUpToken* token);

    enum class Verdict { Landed, Failed, GivenUp, Overtaken };

    // Runs rename (which gives the new file FILE.txt's name; true when it did) under the
    // target's lock, unless this save was given up or overtaken meanwhile: then nothing is
    // run. Once rename runs, a giveUp() comes too late.
    Verdict land(const std::function<bool()>& rename);

    struct Target;  // a target's entry in the table of saves in flight (save_order.cpp)

  private:
    std::shared_ptr<Target> target_;
    std::uint64_t generation_ = 0;
    GiveUpToken* token_ = nullptr;
    void release();
};

}  // namespace z80
