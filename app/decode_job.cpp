#include "app/decode_job.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "app/view_text.h"
#include "files/decoded_text_file.h"
#include "files/source_stream.h"

namespace z80 {
namespace {

// One decode, shared by the window's thread and its own. The lock is held only for
// moments (a piece of text, a flag), never across a read or a write, so the window never
// waits for a file.
struct Job {
    std::mutex lock;
    std::condition_variable doneChanged;
    bool givenUp = false;
    bool done = false;
    explicit Job(ViewLimits limits) : view(limits) {}
    ViewText view;
    DecodeOutcome outcome;
    GiveUpToken token;        // given up with the job: its save then never renames
    StreamProgress progress;  // read without the lock
};

std::shared_ptr<Job> current;        // the decode that counts (window's thread only)
std::atomic<int> runningThreads{0};  // decodes whose threads have not ended

WholeText wholeTextOf(bool autoSave, bool saved) {
    if (!autoSave) return WholeText::NotAsked;
    return saved ? WholeText::Saved : WholeText::NotSaved;
}

void runDecode(const std::shared_ptr<Job>& job, const DecodeRequest& request, void (*wake)()) {
    // One pass: the view takes the pieces as they are decoded, and with AutoSave the whole
    // text is saved meanwhile; past what the view holds, the rest is read only to be saved.
    // A failed write ends the saving, not the decoding for the view.
    StreamRequest stream;
    stream.path = request.path;
    stream.includeLineNumbers = request.includeLineNumbers;
    stream.sink = [&job](const char* data, std::size_t size) {
        std::lock_guard hold(job->lock);
        if (job->givenUp) return false;
        job->view.append(data, size);
        return !job->view.cut();
    };
    stream.save.wanted = request.autoSave;
    stream.save.durability = DecodedTextFile::Durability::Synced;
    stream.token = &job->token;
    stream.progress = &job->progress;
    const StreamResult result = streamSourceFile(stream);
    const SourceFileResult& source = result.source;
    const bool saved = result.saved;

    std::lock_guard hold(job->lock);
    // Stopped here means the view was full and nothing was left to save: read no further.
    job->outcome.status =
        source.status == SourceFileStatus::Stopped ? SourceFileStatus::Decoded : source.status;
    job->outcome.saved = saved;
    job->outcome.error =
        job->outcome.status != SourceFileStatus::Decoded ? source.error : result.saveError;
    job->outcome.viewText = job->view.take(
        job->view.cut() ? cutTextNotice(wholeTextOf(request.autoSave, saved),
                                        textFilePathFor(request.path), request.limits)
                        : std::string());
    job->done = true;
    // Counted as ended from here: what is left of the thread touches nothing shared.
    --runningThreads;
    job->doneChanged.notify_all();
    if (!job->givenUp) wake();
}

}  // namespace

void startDecode(DecodeRequest request, void (*wake)()) {
    giveUpDecodes();
    auto job = std::make_shared<Job>(request.limits);
    current = job;
    ++runningThreads;
    try {
        std::thread([job, request = std::move(request), wake] {
            runDecode(job, request, wake);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (many stuck in reads, perhaps): the drop changes nothing, as
        // a path that cannot be opened.
        --runningThreads;
        job->outcome.status = SourceFileStatus::CannotOpen;
        job->done = true;
        wake();
    }
}

std::optional<DecodeOutcome> takeDecodeOutcome() {
    if (!current) return std::nullopt;
    std::unique_lock hold(current->lock);
    if (!current->done) return std::nullopt;
    DecodeOutcome outcome = std::move(current->outcome);
    hold.unlock();
    current.reset();
    return outcome;
}

bool waitForDecode(std::chrono::milliseconds limit) {
    if (!current) return true;
    std::unique_lock hold(current->lock);
    return current->doneChanged.wait_for(hold, limit, [] { return current->done; });
}

bool giveUpDecodes() {
    if (current) {
        std::lock_guard hold(current->lock);
        current->givenUp = true;
        current->token.giveUp();
        current->view.clear();  // a thread stuck in a read holds no text
        current->outcome = DecodeOutcome();
    }
    current.reset();
    return runningThreads.load() > 0;
}

}  // namespace z80
