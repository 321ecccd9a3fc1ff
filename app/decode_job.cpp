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
#include "files/source_file.h"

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
};

std::shared_ptr<Job> current;        // the decode that counts (window's thread only)
std::atomic<int> runningThreads{0};  // decodes whose threads have not ended

WholeText wholeTextOf(bool autoSave, bool saved) {
    if (!autoSave) return WholeText::NotAsked;
    return saved ? WholeText::Saved : WholeText::NotSaved;
}

void runDecode(const std::shared_ptr<Job>& job, const DecodeRequest& request, void (*wake)()) {
    // The new FILE.txt is begun with the first piece of text, once the source is open, so a
    // source that cannot be opened leaves nothing behind; a failed write ends the saving,
    // not the decoding for the view.
    DecodedTextFile output;
    bool begun = false, writeFailed = false;
    FileError error;
    auto save = [&](const char* data, std::size_t size) {
        if (!begun) {
            begun = true;
            output =
                DecodedTextFile::begin(request.path, DecodedTextFile::Durability::Synced, error);
        }
        if (!writeFailed && (!output.isOpen() || (size > 0 && !output.write(data, size, error)))) {
            writeFailed = true;
            output = DecodedTextFile();  // removes what it holds
        }
    };
    const SourceFileResult source = decodeSourceFile(
        request.path, request.includeLineNumbers, [&](const char* data, std::size_t size) {
            bool viewFull = false;
            {
                std::lock_guard hold(job->lock);
                if (job->givenUp) return false;
                job->view.append(data, size);
                viewFull = job->view.cut();
            }
            if (request.autoSave) save(data, size);
            // Past what the view holds, the rest is read only to be saved.
            return !(viewFull && (!request.autoSave || writeFailed));
        });

    bool saved = false;
    if (request.autoSave && shouldSaveDecodedText(source)) {
        save("", 0);  // an empty text is saved as its one CR LF
        bool givenUp = false;
        {
            std::lock_guard hold(job->lock);
            givenUp = job->givenUp;
        }
        saved = !givenUp && !writeFailed && output.save(error);
    }
    output = DecodedTextFile();  // a text not saved is removed now, not at the end of the thread

    std::lock_guard hold(job->lock);
    // Stopped here means the view was full and nothing was left to save: read no further.
    job->outcome.status =
        source.status == SourceFileStatus::Stopped ? SourceFileStatus::Decoded : source.status;
    job->outcome.saved = saved;
    job->outcome.error = job->outcome.status != SourceFileStatus::Decoded ? source.error : error;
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
        current->view.clear();  // a thread stuck in a read holds no text
        current->outcome = DecodeOutcome();
    }
    current.reset();
    return runningThreads.load() > 0;
}

}  // namespace z80
