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

// Chunks handed out beyond one for each thread: enough that none waits for the join, few
// enough to keep memory small (a chunk holds its source and its text).
constexpr std::size_t kChunksAhead = 2;

// A chunk whose guessed parse never meets the sequential one is decoded twice, the second
// time by the join, after a walk over its records: in a run of zeros (records of three
// bytes, which a guess one byte on never lines up with) that made the whole decode twice as
// slow as one thread's. After a few such chunks in a row the join decodes the source
// alone, for a stretch that doubles each time the guesses fail again.
constexpr std::size_t kMissesBeforeAlone = 2;
constexpr std::size_t kFirstStretchAlone = 16;  // chunks
constexpr std::size_t kLongestStretchAlone = 1024;
constexpr std::size_t kMetBeforeGuessing = 8;  // met in a row: the stretch is short again

// Past 8 threads the join, which hands every piece of text on alone, sets the pace: the
// 64 MiB dense source decoded at 5.2x one thread on 8 and at 4.5x on 15 (decode_bench),
// and each thread more holds chunks in hand.
constexpr unsigned kMostHelpers = 7;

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
    std::uint64_t offset = 0;  // of its first byte in the source
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;  // bytes read into it
    bool last = false;     // it read short, or a read failed: the source ends with it
    FileError error;       // why, when a read failed
    GuessedChunk decoded;
    bool done = false;     // read and decoded (under the lock)
    bool guessed = false;  // handed out to be decoded from a guess; else the join reads it
};

// What the threads share, under its lock: the chunks read and not yet taken for decoding.
struct Shared {
    const SourceReadAt* readAt = nullptr;
    std::size_t chunkSize = 0;
    std::mutex mutex;
    std::condition_variable work;     // a chunk to decode, or the end: for the helpers
    std::condition_variable decoded;  // a chunk decoded: for the thread that joins
    std::deque<Chunk*> waiting;
    bool stopping = false;
    bool includeLineNumbers = false;
    RecordKernel kernel = kScalarKernel;
};

// Fills chunk from the source, with as many reads as it takes: at the end of the source or
// a read error it holds what was read before, and is the last.
void readChunk(const Shared& shared, Chunk& chunk) {
    if (chunk.bytes == nullptr) chunk.bytes.reset(new std::uint8_t[shared.chunkSize]);
    chunk.size = 0;
    chunk.error = {};
    while (chunk.size < shared.chunkSize) {
        const std::ptrdiff_t got =
            (*shared.readAt)(chunk.bytes.get() + chunk.size, shared.chunkSize - chunk.size,
                             chunk.offset + chunk.size, chunk.error);
        if (got <= 0) break;
        chunk.size += static_cast<std::size_t>(got);
    }
    chunk.last = chunk.size < shared.chunkSize;
}

void readAndDecodeChunk(const Shared& shared, Chunk& chunk, DecoderBuffer& buffer) {
    try {
        readChunk(shared, chunk);
        const std::size_t guess =
            guessRecordStart(chunk.bytes.get(), chunk.size, chunk.offset == 0);
        decodeFromGuess(chunk.bytes.get(), chunk.size, guess, shared.includeLineNumbers,
                        chunk.decoded, shared.kernel, &buffer);
    } catch (const std::bad_alloc&) {
        // No guessed parse, so the join decodes all of the chunk itself; with no room to
        // read into, the source ends before it.
        if (chunk.bytes == nullptr) {
            chunk.size = 0;
            chunk.last = true;
            chunk.error = {FileErrorKind::OutOfMemory, 0, FileOperation::Read};
        }
        chunk.decoded.text.clear();
        chunk.decoded.guess = chunk.size;
        chunk.decoded.end = {};
    }
}

// Takes the oldest chunk waiting, reads and decodes it, the lock held only around the taking and
// the marking; false when none is waiting.
bool decodeOneWaiting(Shared& shared, std::unique_lock<std::mutex>& lock, DecoderBuffer& buffer) {
    if (shared.waiting.empty()) return false;
    Chunk* chunk = shared.waiting.front();
    shared.waiting.pop_front();
    lock.unlock();
    readAndDecodeChunk(shared, *chunk, buffer);
    lock.lock();
    chunk->done = true;
    shared.decoded.notify_one();
    return true;
}

void decodeWhileWanted(Shared& shared) {
    try {
        DecoderBuffer buffer;
        std::unique_lock lock(shared.mutex);
        while (!shared.stopping) {
            if (!decodeOneWaiting(shared, lock, buffer)) shared.work.wait(lock);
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
        shared_.work.notify_all();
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

}  // namespace

SourceReadAt readerOf(File& file) {
    return [&file](std::uint8_t* buffer, std::size_t size, std::uint64_t offset, FileError& error) {
        return file.readAt(buffer, size, offset, error);
    };
}

bool worthDecodingInParallel(std::int64_t size) {
    return size >= kParallelFrom && processors() > 1;
}

SourceFileResult decodeInParallel(const SourceReadAt& readAt, bool includeLineNumbers,
                                  const TextSink& sink, RecordKernel kernel,
                                  const ParallelDecode& how) {
    SourceFileResult result;
    try {
        ChunkJoin join(includeLineNumbers, sink, kernel);
        DecoderBuffer buffer;  // for the chunks this thread decodes itself
        Shared shared;
        shared.includeLineNumbers = includeLineNumbers;
        shared.kernel = kernel;
        shared.readAt = &readAt;
        shared.chunkSize = how.chunkSize;
        std::deque<std::unique_ptr<Chunk>> chunks;  // read and not yet joined, in order
        std::vector<std::unique_ptr<Chunk>> spare;  // joined, kept for their room
        const unsigned most = std::min({processors() - 1, kMostHelpers,
                                        how.helpersAtMost == 0 ? kMostHelpers : how.helpersAtMost});
        const Helpers helpers(shared, how.helpers == 0 ? most : how.helpers, how.helpers == 0);
        const std::size_t readAhead = helpers.count() + 1 + kChunksAhead;
        std::uint64_t nextOffset = 0;
        // Decoding alone: chunks still to be made for the join alone, and those in hand.
        bool alone = false;
        std::size_t aloneToMake = 0;
        std::size_t aloneInHand = 0;
        std::size_t misses = 0;    // guessed chunks in a row whose guess did not meet
        std::size_t metInRow = 0;  // and those whose guess did
        std::size_t stretch = kFirstStretchAlone;
        bool wanted = true;
        while (wanted) {
            // Chunks handed out ahead, each to be read by whoever decodes it.
            while (chunks.size() < readAhead) {
                std::unique_ptr<Chunk> chunk;
                if (spare.empty()) {
                    chunk = std::make_unique<Chunk>();
                } else {
                    chunk = std::move(spare.back());
                    spare.pop_back();
                }
                chunk->offset = nextOffset;
                nextOffset += how.chunkSize;
                chunk->done = false;
                chunk->guessed = aloneToMake == 0;
                if (chunk->guessed) {
                    {
                        const std::lock_guard lock(shared.mutex);
                        shared.waiting.push_back(chunk.get());
                    }
                    shared.work.notify_one();
                } else {
                    --aloneToMake;
                    ++aloneInHand;
                }
                chunks.push_back(std::move(chunk));
                if (!chunks.back()->guessed) break;  // read when its turn comes, no sooner
            }
            Chunk& next = *chunks.front();
            if (!next.guessed) {
                readChunk(shared, next);
                next.decoded.guess = next.size;  // no guess: the join decodes it all
                next.decoded.text.clear();
                next.done = true;
            }
            {
                // Rather than wait for the next chunk, this thread decodes it when no other
                // thread has taken it yet (or there are none), and no other: it is the one
                // that joins, which the others wait for.
                std::unique_lock lock(shared.mutex);
                while (!next.done) {
                    const bool nextWaits =
                        !shared.waiting.empty() && shared.waiting.front() == &next;
                    if (!(nextWaits || helpers.count() == 0) ||
                        !decodeOneWaiting(shared, lock, buffer))
                        shared.decoded.wait(lock);
                }
            }
            const std::size_t taken = join.chunksTaken();
            wanted = join.join(next.bytes.get(), next.size, next.decoded);
            if (!next.guessed) {
                --aloneInHand;
                if (aloneToMake == 0 && aloneInHand == 0) {
                    alone = false;  // the next chunks were handed out, guessed
                    if (how.joiningAlone) how.joiningAlone(false);
                }
            } else if (!alone && !next.last) {
                // (Chunks handed out before the join went alone are not counted.)
                const bool met = join.chunksTaken() > taken;
                misses = met ? 0 : misses + 1;
                // Guesses that meet now and then by chance (a third of the chunks in
                // zeros) are no sign that they pay again: only a run of them is.
                metInRow = met ? metInRow + 1 : 0;
                if (metInRow == kMetBeforeGuessing) stretch = kFirstStretchAlone;
                if (misses == kMissesBeforeAlone) {
                    misses = 0;
                    alone = true;
                    aloneToMake = stretch;
                    stretch = std::min(stretch * 2, kLongestStretchAlone);
                    if (how.joiningAlone) how.joiningAlone(true);
                }
            }
            if (next.last) {
                // A read that failed after the end marker, or once nothing wanted more,
                // is of no account, as it would not have been made one after another.
                if (wanted && next.error.kind != FileErrorKind::None) {
                    result.status = SourceFileStatus::ReadError;
                    result.error = next.error;
                }
                wanted = false;
            }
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
