#include "cli/decoder_buffers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace z80::cli {
namespace {

// A buffer given back is the next one taken, so a batch of small files maps and faults in
// no new one per file; buffers in use at once are never the same.
TEST(PooledDecoderBuffer, GivenBackIsTakenAgainAndNoneIsShared) {
    const char* first = nullptr;
    {
        PooledDecoderBuffer buffer;
        first = buffer.get()->data();
        ASSERT_NE(first, nullptr);
    }
    {
        PooledDecoderBuffer again;
        PooledDecoderBuffer another;
        EXPECT_EQ(again.get()->data(), first);
        EXPECT_NE(another.get()->data(), first);
    }
    // Taken and given back on many threads at once: each keeps what it wrote into its own
    // while it holds it.
    std::atomic<int> overwritten{0};
    std::vector<std::thread> threads;
    for (char mark = 1; mark <= 8; ++mark) {
        threads.emplace_back([&overwritten, mark] {
            for (int i = 0; i < 200; ++i) {
                PooledDecoderBuffer buffer;
                char* const data = buffer.get()->data();
                data[0] = mark;
                data[DecoderBuffer::kSize - 1] = mark;
                std::this_thread::yield();
                if (data[0] != mark || data[DecoderBuffer::kSize - 1] != mark) ++overwritten;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(overwritten.load(), 0);
}

}  // namespace
}  // namespace z80::cli
