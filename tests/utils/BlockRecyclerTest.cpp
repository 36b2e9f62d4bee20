#include "BlockRecycler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Utils;

namespace
{

// Each row uses a block size of its own: a recycler is one per size.
// Under AddressSanitizer blocks go straight back to the C library, so the
// rows that expect a block to come back again are left out there.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WITHOUT_RECYCLING() GTEST_SKIP() << "blocks are not recycled under AddressSanitizer"
#else
#define SKIP_WITHOUT_RECYCLING() (void)0
#endif

TEST(BlockRecycler, BlocksFreedOnAnotherThreadComeBackToTheThreadThatAllocates)
{
    SKIP_WITHOUT_RECYCLING();
    auto& blocks = BlockRecycler<48>::Instance();
    std::vector<void*> first;
    for (int i = 0; i < 8; ++i)
        first.push_back(blocks.Take());
    std::thread worker([&] {
        for (void* block : first)
            blocks.Give(block);
    });
    worker.join();
    std::set<void*> again;
    for (int i = 0; i < 8; ++i)
        again.insert(blocks.Take());
    EXPECT_EQ(std::set<void*>(first.begin(), first.end()), again);
    for (void* block : again)
        blocks.Give(block);
}

TEST(BlockRecycler, AThreadsOwnBlocksGoBackWhenTheThreadEnds)
{
    SKIP_WITHOUT_RECYCLING();
    auto& blocks = BlockRecycler<56>::Instance();
    std::set<void*> left;
    std::thread owner([&] {
        std::vector<void*> taken;
        for (int i = 0; i < 4; ++i)
            taken.push_back(blocks.Take());
        for (void* block : taken)
            blocks.Give(block);
        // Takes the four back into its own list and keeps one.
        void* kept = blocks.Take();
        for (void* block : taken)
            if (block != kept)
                left.insert(block);
        blocks.Give(kept);
    });
    owner.join();
    // The three the thread held when it ended, and the one it gave last.
    std::set<void*> again;
    for (int i = 0; i < 4; ++i)
        again.insert(blocks.Take());
    for (void* block : left)
        EXPECT_EQ(1u, again.count(block));
    for (void* block : again)
        blocks.Give(block);
}

TEST(BlockRecycler, AThreadThatOnlyGivesHandsItsBlocksOverWhileItRunsAndTakesItsOwnBackFirst)
{
    SKIP_WITHOUT_RECYCLING();
    auto& blocks = BlockRecycler<72>::Instance();
    std::vector<void*> first;
    for (int i = 0; i < 64; ++i)
        first.push_back(blocks.Take());
    std::atomic<bool> given{false};
    std::atomic<bool> done{false};
    void* own = nullptr;
    std::thread worker([&] {
        // Its own block comes straight back to it.
        own = blocks.Take();
        blocks.Give(own);
        EXPECT_EQ(own, blocks.Take());
        blocks.Give(own);
        for (void* block : first)
            blocks.Give(block);
        given.store(true);
        while (!done.load())
            std::this_thread::yield();
    });
    while (!given.load())
        std::this_thread::yield();
    // The worker still runs: what came back was handed over in batches.
    std::set<void*> again;
    for (int i = 0; i < 48; ++i)
        again.insert(blocks.Take());
    done.store(true);
    worker.join();
    first.push_back(own);
    for (void* block : again)
        EXPECT_EQ(1, std::count(first.begin(), first.end(), block));
    for (void* block : again)
        blocks.Give(block);
}

TEST(BlockRecycler, NoBlockIsEverHeldTwiceAtOnce)
{
    // Threads take, fill with their own pattern, check and give back blocks
    // (some given by the next round, so blocks also cross threads): a block
    // handed to two holders at once shows as a foreign pattern.
    constexpr size_t kSize = 64;
    auto& blocks = BlockRecycler<kSize>::Instance();
    constexpr int kThreads = 8;
    std::atomic<int> corrupted{0};
    std::vector<std::thread> threads;
    std::atomic<void*> exchange[kThreads] = {};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20000; ++round)
            {
                auto* block = static_cast<unsigned char*>(blocks.Take());
                const unsigned char mark = static_cast<unsigned char>(t * 31 + round);
                std::memset(block, mark, kSize);
                if (round % 64 == 0)
                    std::this_thread::yield();
                if (std::any_of(block, block + kSize, [&](unsigned char b) { return b != mark; }))
                    corrupted.fetch_add(1);
                // Every other block goes to a neighbour, who gives it back.
                if (round % 2 == 0)
                {
                    if (void* previous = exchange[(t + 1) % kThreads].exchange(block))
                        blocks.Give(previous);
                }
                else
                {
                    blocks.Give(block);
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::atomic<void*>& slot : exchange)
        if (void* block = slot.exchange(nullptr))
            blocks.Give(block);
    EXPECT_EQ(0, corrupted.load());
}

} // namespace
