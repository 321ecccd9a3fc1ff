#include "cli/decoder_buffers.h"

#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace z80::cli {
namespace {

// The buffers given back, for the conversions of every thread. (Not thread_local: MinGW's
// thread exit runs such destructors after the thread's storage is gone.)
struct FreeBuffers {
    std::mutex mutex;
    std::vector<DecoderBuffer> buffers;
};

FreeBuffers& freeBuffers() {
    static FreeBuffers pool;
    return pool;
}

DecoderBuffer takeBuffer() {
    FreeBuffers& pool = freeBuffers();
    {
        const std::lock_guard lock(pool.mutex);
        if (!pool.buffers.empty()) {
            DecoderBuffer buffer = std::move(pool.buffers.back());
            pool.buffers.pop_back();
            return buffer;
        }
    }
    return DecoderBuffer();
}

}  // namespace

PooledDecoderBuffer::PooledDecoderBuffer() : buffer_(takeBuffer()) {}

PooledDecoderBuffer::~PooledDecoderBuffer() {
    FreeBuffers& pool = freeBuffers();
    const std::lock_guard lock(pool.mutex);
    try {
        pool.buffers.push_back(std::move(buffer_));
    } catch (const std::exception&) {
        // No room to keep it: it is freed instead.
    }
}

}  // namespace z80::cli
