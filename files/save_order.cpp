#include "files/save_order.h"

#include <map>
#include <mutex>
#include <utility>

namespace z80 {

// A target with a save in flight; gone from the table once its last save has ended, so
// that a batch of many files keeps none.
struct SaveClaim::Target {
    std::string path;
    std::mutex landing;        // held across the decision and the rename
    std::uint64_t newest = 0;  // under tableLock
    std::size_t inFlight = 0;  // under tableLock
};

namespace {

std::mutex tableLock;
std::map<std::string, std::shared_ptr<SaveClaim::Target>>& table() {
    static auto* targets = new std::map<std::string, std::shared_ptr<SaveClaim::Target>>();
    return *targets;
}

}  // namespace

bool GiveUpToken::giveUp() {
    int expected = kOpen;
    return state_.compare_exchange_strong(expected, kGivenUp) || expected == kGivenUp;
}

SaveClaim::SaveClaim(SaveClaim&& other) noexcept {
    *this = std::move(other);
}

SaveClaim& SaveClaim::operator=(SaveClaim&& other) noexcept {
    if (this != &other) {
        release();
        target_ = std::move(other.target_);
        generation_ = other.generation_;
        token_ = other.token_;
        other.token_ = nullptr;
    }
    return *this;
}

SaveClaim::~SaveClaim() {
    release();
}

SaveClaim SaveClaim::take(const std::string& targetPath, GiveUpToken* token) {
    SaveClaim claim;
    claim.token_ = token;
    const std::lock_guard hold(tableLock);
    std::shared_ptr<Target>& target = table()[targetPath];
    if (!target) {
        target = std::make_shared<Target>();
        target->path = targetPath;
    }
    ++target->inFlight;
    claim.generation_ = ++target->newest;
    claim.target_ = target;
    return claim;
}

SaveClaim::Verdict SaveClaim::land(const std::function<bool()>& rename) {
    if (!target_) return rename() ? Verdict::Landed : Verdict::Failed;
    const std::lock_guard landing(target_->landing);
    if (token_ != nullptr) {
        // The owner's own giving up is what it is told of first.
        if (token_->isGivenUp()) return Verdict::GivenUp;
        bool overtaken = false;
        {
            const std::lock_guard hold(tableLock);
            overtaken = target_->newest != generation_;
        }
        int expected = GiveUpToken::kOpen;
        if (overtaken) {
            token_->state_.compare_exchange_strong(expected, GiveUpToken::kGivenUp);
            return Verdict::Overtaken;
        }
        // Decided here, once: a giveUp() from now on finds the save landing.
        if (!token_->state_.compare_exchange_strong(expected, GiveUpToken::kLanding))
            return Verdict::GivenUp;
    }
    return rename() ? Verdict::Landed : Verdict::Failed;
}

void SaveClaim::release() {
    if (!target_) return;
    const std::lock_guard hold(tableLock);
    if (--target_->inFlight == 0) table().erase(target_->path);
    target_.reset();
}

}  // namespace z80
