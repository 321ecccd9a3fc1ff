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
#include "files/save_order.h"
#include "files/source_stream.h"

namespace z80 {
namespace {

// One decode, shared by the window's thread and its own (decode_job.h says who holds what).
struct Job {
    explicit Job(ViewLimits limits) : view(limits) {}
    std::mutex lock;
    std::condition_variable doneChanged;
    bool givenUp = false;
    bool done = false;
    bool viewGivenEarly = false;           // the view went to earlyView, while the save goes on
    bool appending = false;                // view is the decode's thread's alone meanwhile
    std::optional<DecodedText> earlyView;  // until the window takes it
    ViewText view;
    DecodeOutcome outcome;
    GiveUpToken token;        // given up with the job: its save then never renames
    StreamProgress progress;  // read without the lock
};

std::shared_ptr<Job> current;        // the decode in flight (window's thread only)
std::atomic<int> runningThreads{0};  // decodes whose threads have not ended

WholeText wholeTextOf(bool autoSave, bool saved) {
    if (!autoSave) return WholeText::NotAsked;
    return saved ? WholeText::Saved : WholeText::NotSaved;
}

std::string shownPathOf(const DecodeRequest& request) {
    return request.shownTextFilePath.empty() ? textFilePathFor(request.path)
                                             : request.shownTextFilePath;
}

// A view that is full goes to the window at once while the rest of the text is saved, its
// first line saying so; the outcome then says what that line has become.
void giveViewEarly(Job& job, const DecodeRequest& request, void (*wake)()) {
    ViewText view(request.limits);
    {
        std::lock_guard hold(job.lock);
        if (job.givenUp || job.viewGivenEarly) return;
        job.viewGivenEarly = true;
        std::swap(view, job.view);
    }
    DecodedText text =
        view.take(cutTextNotice(WholeText::Saving, shownPathOf(request), request.limits));
    {
        std::lock_guard hold(job.lock);
        if (job.givenUp) return;
        job.earlyView = std::move(text);
    }
    wake();
}

void runDecode(Job& job, const DecodeRequest& request, void (*wake)()) {
    // One pass: the view takes the pieces as they are decoded, and with AutoSave the whole
    // text is saved meanwhile; past what the view holds, the rest is read only to be saved.
    // A failed write ends the saving, not the decoding for the view.
    StreamRequest stream;
    stream.path = request.path;
    stream.includeLineNumbers = request.includeLineNumbers;
    // A piece is added to the view outside the lock, which is held only to say so: copying
    // megabytes under it kept the window's thread waiting for tens of milliseconds.
    stream.sink = [&](const char* data, std::size_t size) {
        {
            std::lock_guard hold(job.lock);
            if (job.givenUp) return false;
            job.appending = true;
        }
        job.view.append(data, size);
        const bool full = job.view.cut();
        bool givenUp = false;
        {
            std::lock_guard hold(job.lock);
            job.appending = false;
            givenUp = job.givenUp;
        }
        if (givenUp) {
            job.view.clear();  // given up meanwhile, the view was left to this thread to free
            return false;
        }
        if (full && request.autoSave) giveViewEarly(job, request, wake);
        return !full;
    };
    stream.save.wanted = request.autoSave;
    stream.save.durability = DecodedTextFile::Durability::Synced;
    stream.token = &job.token;
    stream.progress = &job.progress;
    const StreamResult result = streamSourceFile(stream);
    const SourceFileResult& source = result.source;
    const bool saved = result.saved;

    // The outcome is built outside the lock: cutting a view at its limits moves megabytes.
    ViewText view(request.limits);
    bool viewGivenEarly = false;
    {
        std::lock_guard hold(job.lock);
        if (!job.givenUp) std::swap(view, job.view);
        viewGivenEarly = job.viewGivenEarly;
    }
    DecodeOutcome outcome;
    // Stopped here means the view was full and nothing was left to save: read no further.
    outcome.status =
        source.status == SourceFileStatus::Stopped ? SourceFileStatus::Decoded : source.status;
    outcome.saved = saved;
    outcome.error = outcome.status != SourceFileStatus::Decoded ? source.error : result.saveError;
    const std::string notice =
        cutTextNotice(wholeTextOf(request.autoSave, saved), shownPathOf(request), request.limits);
    if (viewGivenEarly)
        outcome.firstLine = notice;
    else
        outcome.viewText = view.take(view.cut() ? notice : std::string());
    bool wanted = false;
    {
        std::lock_guard hold(job.lock);
        wanted = !job.givenUp;
        if (wanted) std::swap(job.outcome, outcome);
        job.done = true;
        job.doneChanged.notify_all();
    }
    // Each toolkit's wake is safe at any moment, the window gone or going.
    if (wanted) wake();
}

}  // namespace

void startDecode(DecodeRequest request, void (*wake)()) {
    giveUpDecode();
    auto job = std::make_shared<Job>(request.limits);
    current = job;
    ++runningThreads;
    try {
        std::thread([job, request = std::move(request), wake]() mutable {
            runDecode(*job, request, wake);
            job.reset();  // the last holder frees the job here
            // Counted as ended only now: from here on the thread touches nothing shared.
            --runningThreads;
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

bool decodeWaitsForStorage() {
    return current && current->progress.waitingForStorage();
}

bool decodeInFlight() {
    return current != nullptr;
}

std::uint64_t decodeProgress() {
    return current ? current->progress.moved() : 0;
}

std::optional<DecodedText> takeEarlyViewText() {
    if (!current) return std::nullopt;
    std::optional<DecodedText> text;
    std::lock_guard hold(current->lock);
    std::swap(text, current->earlyView);
    return text;
}

std::optional<DecodeOutcome> takeDecodeOutcome() {
    if (!current) return std::nullopt;
    DecodeOutcome outcome;
    {
        std::lock_guard hold(current->lock);
        if (!current->done) return std::nullopt;
        std::swap(outcome, current->outcome);
    }
    current.reset();
    return outcome;
}

bool waitForDecode(std::chrono::milliseconds limit) {
    if (!current) return true;
    std::unique_lock hold(current->lock);
    return current->doneChanged.wait_for(hold, limit, [] { return current->done; });
}

void giveUpDecode() {
    if (!current) return;
    // What it held is freed outside the lock; a thread stuck in a read then holds no text.
    ViewText view(ViewLimits{0, 0});
    DecodeOutcome outcome;
    std::optional<DecodedText> early;
    {
        std::lock_guard hold(current->lock);
        current->givenUp = true;
        current->token.giveUp();
        if (!current->appending) std::swap(view, current->view);
        std::swap(outcome, current->outcome);
        std::swap(early, current->earlyView);
    }
    current.reset();
}

bool decodeThreadsRunning() {
    return runningThreads.load() > 0;
}

}  // namespace z80
