#include "files/parallel_decode.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "decode/chunk_join.h"

namespace z80 {
namespace {

// One core decodes 4 MiB of a dense source in some 3 ms (decode_bench): below that,
// starting threads would gain too little to be worth their cost and memory.
constexpr std::int64_t kParallelFrom = std::int64_t{4} << 20;

// Chunks read ahead for each thread decoding: enough that none waits for the reader or the
// join, few enough to keep memory small (some 4 MiB a chunk with its text).
constexpr std::size_t kChunksPerThread = 2;

unsigned processors() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

// The helper threads of every decode in the process at once come out of one budget of a
// processor's worth but one, so that many large files converted at once do not each start
// as many: the later ones get fewer, or none, and decode on their own thread alone.
std::atomic<unsigned> helpersInUse{0};

unsigned claimHelpers(unsigned wanted) {
    const unsigned most = processors() - 1;
    unsigned inUse = helpersInUse.load();
    for (;;) {
        const unsigned claim = std::min(wanted, inUse < most ? most - inUse : 0u);
        if (claim == 0) return 0;
        if (helpersInUse.compare_exchange_weak(inUse, inUse + claim)) return claim;
    }
}

struct Chunk {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;  // bytes read into it
    bool first = false;    // the source's first chunk: its parse starts at 0 for certain
    GuessedChunk decoded;
    bool done = false;  // decoded (under the lock)
};

// What the threads share, under its lock: the chunks read and not yet taken for decoding.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;  // a chunk to decode, a chunk decoded, or the end
    std::deque<Chunk*> waiting;
    bool stopping = false;
    bool includeLineNumbers = false;
    RecordKernel kernel = kScalarKernel;
};

void decodeChunk(const Shared& shared, Chunk& chunk, DecoderBuffer& buffer) {
    try {
        const std::size_t guess = guessRecordStart(chunk.bytes.get(), chunk.size, chunk.first);
        decodeFromGuess(chunk.bytes.get(), chunk.size, guess, shared.includeLineNumbers,
                        chunk.decoded, shared.kernel, &buffer);
    } catch (const std::bad_alloc&) {
        // No guessed parse, so the join decodes all of the chunk itself.
        chunk.decoded.text.clear();
        chunk.decoded.guess = chunk.size;
        chunk.decoded.end = {};
    }
}

// Takes the oldest chunk waiting and decodes it, the lock held only around the taking and
// the marking; false when none is waiting.
bool decodeOneWaiting(Shared& shared, std::unique_lock<std::mutex>& lock, DecoderBuffer& buffer) {
    if (shared.waiting.empty()) return false;
    Chunk* chunk = shared.waiting.front();
    shared.waiting.pop_front();
    lock.unlock();
    decodeChunk(shared, *chunk, buffer);
    lock.lock();
    chunk->done = true;
    shared.changed.notify_all();
    return true;
}

void decodeWhileWanted(Shared& shared) {
    try {
        DecoderBuffer buffer;
        std::unique_lock lock(shared.mutex);
        while (!shared.stopping) {
            if (!decodeOneWaiting(shared, lock, buffer)) shared.changed.wait(lock);
        }
    } catch (const std::bad_alloc&) {
        // No buffer: this thread decodes nothing, the others and the joining one do.
    }
}

// The helper threads, stopped and waited for however the decode ends, before the chunks
// they may be decoding go away.
class Helpers {
  public:
    Helpers(Shared& shared, unsigned wanted, bool fromBudget)
        : shared_(shared), claimed_(fromBudget ? claimHelpers(wanted) : 0) {
        const unsigned count = fromBudget ? claimed_ : wanted;
        for (unsigned i = 0; i < count; ++i) {
            try {
                threads_.emplace_back(decodeWhileWanted, std::ref(shared_));
            } catch (const std::system_error&) {
                break;  // the system starts no more: those started do the work
            } catch (const std::bad_alloc&) {
                break;
            }
        }
    }
    ~Helpers() {
        {
            const std::lock_guard lock(shared_.mutex);
            shared_.stopping = true;
        }
        shared_.changed.notify_all();
        for (std::thread& thread : threads_) thread.join();
        helpersInUse.fetch_sub(claimed_);
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    std::size_t count() const { return threads_.size(); }

  private:
    Shared& shared_;
    const unsigned claimed_;
    std::vector<std::thread> threads_;
};

// Fills chunk from the source, with as many reads as it takes; at the end of the file or a
// read error (in result) it holds what was read before. False when nothing more is to
// be read after it.
bool readChunk(const SourceRead& read, std::size_t size, Chunk& chunk, SourceFileResult& result) {
    if (chunk.bytes == nullptr) chunk.bytes.reset(new std::uint8_t[size]);
    chunk.size = 0;
    while (chunk.size < size) {
        const std::ptrdiff_t got =
            read(chunk.bytes.get() + chunk.size, size - chunk.size, result.error);
        if (got < 0) result.status = SourceFileStatus::ReadError;
        if (got <= 0) return false;
        chunk.size += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

SourceRead readerOf(File& file) {
    return [&file](std::uint8_t* buffer, std::size_t size, FileError& error) {
        return file.read(buffer, size, error);
    };
}

bool worthDecodingInParallel(std::int64_t size) {
    return size >= kParallelFrom && processors() > 1;
}

SourceFileResult decodeInParallel(const SourceRead& read, bool includeLineNumbers,
                                  const TextSink& sink, RecordKernel kernel,
                                  const ParallelDecode& how) {
    SourceFileResult result;
    try {
        ChunkJoin join(includeLineNumbers, sink, kernel);
        DecoderBuffer buffer;  // for the chunks this thread decodes itself
        Shared shared;
        shared.includeLineNumbers = includeLineNumbers;
        shared.kernel = kernel;
        std::deque<std::unique_ptr<Chunk>> chunks;  // read and not yet joined, in order
        std::vector<std::unique_ptr<Chunk>> spare;  // joined, kept for their room
        const Helpers helpers(shared, how.helpers == 0 ? processors() - 1 : how.helpers,
                              how.helpers == 0);
        const std::size_t readAhead = kChunksPerThread * (helpers.count() + 1);
        bool reading = true;
        bool wanted = true;
        bool first = true;
        while (wanted) {
            while (reading && chunks.size() < readAhead) {
                std::unique_ptr<Chunk> chunk;
                if (spare.empty()) {
                    chunk = std::make_unique<Chunk>();
                } else {
                    chunk = std::move(spare.back());
                    spare.pop_back();
                }
                reading = readChunk(read, how.chunkSize, *chunk, result);
                if (chunk->size == 0) break;
                chunk->first = first;
                first = false;
                chunk->done = false;
                {
                    const std::lock_guard lock(shared.mutex);
                    shared.waiting.push_back(chunk.get());
                }
                shared.changed.notify_all();
                chunks.push_back(std::move(chunk));
            }
            if (chunks.empty()) break;
            Chunk& next = *chunks.front();
            {
                // Rather than wait for the next chunk, this thread decodes what is waiting,
                // the oldest (the next chunk, if no other thread has taken it) first.
                std::unique_lock lock(shared.mutex);
                while (!next.done) {
                    if (!decodeOneWaiting(shared, lock, buffer)) shared.changed.wait(lock);
                }
            }
            wanted = join.join(next.bytes.get(), next.size, next.decoded);
            spare.push_back(std::move(chunks.front()));
            chunks.pop_front();
        }
        join.finish();
        result.decoded.lineCount = join.lineCount();
        result.decoded.endsInsideLine = join.endsInsideLine();
        result.decoded.sinkRefused = join.sinkRefused();
        if (join.sinkRefused()) result.status = SourceFileStatus::Stopped;
    } catch (const std::bad_alloc&) {
        result.status = SourceFileStatus::ReadError;
        result.error = {FileErrorKind::OutOfMemory, 0, FileOperation::Read};
    }
    return result;
}

}  // namespace z80
