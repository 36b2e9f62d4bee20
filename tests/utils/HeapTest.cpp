#include "ClHeap.h"

#include "ForkedChild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

using namespace Zemyx::OpenCL::Utils;

namespace
{

class HeapTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(clCreateHeap(0, Limit(), &m_heap), 0); }
    void TearDown() override { EXPECT_EQ(clDeleteHeap(m_heap), 0); }
    virtual size_t Limit() const { return 0; }

    ClHeap m_heap = nullptr;
};

class LimitedHeapTest : public HeapTest
{
protected:
    size_t Limit() const override { return 1000; }
};

bool IsAligned(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

} // namespace

TEST_F(HeapTest, BlockKindFollowsSizeAlignmentAndForce)
{
    struct Case
    {
        size_t size;
        size_t alignment;
        bool force;
        uint64_t committed; // real size: page-rounded for mapped blocks
        size_t guaranteedAlignment;
    };
    const Case cases[] = {
        {8192, 64, false, 8192, 4096},    // large: mapped
        {8193, 64, false, 12288, 4096},   // large: rounded to pages
        {8191, 64, false, 8191, 64},      // small: exact size
        {100, 4, false, 100, 8},          // alignment raised to 8
        {16384, 8192, false, 16384, 8192}, // above page alignment: not mapped
        {100, 16, true, 4096, 4096},      // forced mapping
        // Huge-page sized: half a page in, one more page held; not when
        // page alignment is asked for or the mapping is forced.
        {2 << 20, 64, false, (2 << 20) + 4096, 2048},
        {(2 << 20) + 2048, 2048, false, (2 << 20) + 4096, 2048},
        {2 << 20, 4096, false, 2 << 20, 4096},
        {2 << 20, 64, true, 2 << 20, 4096},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, alignment " << c.alignment
                                        << (c.force ? ", forced" : ""));
        void* block = clAllocateFromHeap(m_heap, c.size, c.alignment, c.force);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAligned(block, c.guaranteedAlignment));
        EXPECT_EQ(clHeapGetAllocatedSize(m_heap), c.size);
        EXPECT_EQ(clHeapGetCommittedSize(m_heap), c.committed);
        memset(block, 0xA5, c.size);
        EXPECT_EQ(clFreeHeapPointer(m_heap, block), 0);
        EXPECT_EQ(clHeapGetAllocatedSize(m_heap), 0u);
        EXPECT_EQ(clHeapGetCommittedSize(m_heap), 0u);
    }
    EXPECT_FALSE(isLargeAllocSize(8191));
    EXPECT_TRUE(isLargeAllocSize(8192));
}

TEST_F(LimitedHeapTest, LimitRefusesThenAcceptsAfterFree)
{
    void* first = clAllocateFromHeap(m_heap, 500, 8, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(clAllocateFromHeap(m_heap, 600, 8, false), nullptr);
    EXPECT_EQ(clHeapGetAllocatedSize(m_heap), 500u);

    // Sizes near the top of the range must not wrap past the limit.
    for (size_t huge : {std::numeric_limits<size_t>::max(), std::numeric_limits<size_t>::max() - 400})
        EXPECT_EQ(clAllocateFromHeap(m_heap, huge, 8, false), nullptr);

    void* rest = clAllocateFromHeap(m_heap, 500, 8, false); // exactly up to the limit
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(clAllocateFromHeap(m_heap, 1, 8, false), nullptr);

    EXPECT_EQ(clFreeHeapPointer(m_heap, first), 0);
    void* second = clAllocateFromHeap(m_heap, 400, 8, false);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(clHeapGetAllocatedSize(m_heap), 900u);
}

TEST_F(HeapTest, HugeRequestsFailWithoutWrapping)
{
    const size_t max = std::numeric_limits<size_t>::max();
    EXPECT_EQ(clAllocateFromHeap(m_heap, max, 64, false), nullptr);
    EXPECT_EQ(clAllocateFromHeap(m_heap, max - 4095, 64, true), nullptr);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers abort on such a request instead of failing it.
    EXPECT_EQ(clAllocateFromHeap(m_heap, max / 2, 8192, false), nullptr);
#endif
    EXPECT_EQ(clHeapGetAllocatedSize(m_heap), 0u);
    EXPECT_EQ(clHeapGetCommittedSize(m_heap), 0u);
}

TEST_F(HeapTest, OnlyTheStartOfALiveBlockCanBeFreed)
{
    for (size_t size : {64, 8192})
    {
        char* block = static_cast<char*>(clAllocateFromHeap(m_heap, size, 8, false));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(clFreeHeapPointer(m_heap, block + 8), -1);
        EXPECT_EQ(clFreeHeapPointer(m_heap, nullptr), -1);
        EXPECT_EQ(clHeapGetAllocatedSize(m_heap), size);
        EXPECT_EQ(clFreeHeapPointer(m_heap, block), 0);
        EXPECT_EQ(clFreeHeapPointer(m_heap, block), -1);
    }
}

TEST(Heap, DeleteReleasesLiveBlocks)
{
    ClHeap heap = nullptr;
    ASSERT_EQ(clCreateHeap(0, 0, &heap), 0);
    ASSERT_NE(clAllocateFromHeap(heap, 100, 8, false), nullptr);
    ASSERT_NE(clAllocateFromHeap(heap, 20000, 64, false), nullptr);
    ASSERT_NE(clAllocateFromHeap(heap, 10, 8, true), nullptr);
    EXPECT_EQ(clDeleteHeap(heap), 0); // the sanitizer build reports any leak
}

// Pages marked safe for DMA are not inherited: a child touching them faults.
// The mark covers the page holding an unaligned start address.
TEST_F(HeapTest, MarkedPagesAreNotInheritedByChildren)
{
    char* block = static_cast<char*>(clAllocateFromHeap(m_heap, 3 * 4096, 64, true));
    ASSERT_NE(block, nullptr);
    block[100] = 1;
    ASSERT_EQ(clHeapMarkSafeForDMA(block + 100, 64), 0);

    auto childReads = [](const char* address)
    {
        return ZemyxTest::ExitCodeOfChild(
            [address]
            {
                signal(SIGSEGV, [](int) { _exit(42); });
                return *static_cast<const volatile char*>(address) == 1 ? 0 : 1;
            });
    };
    EXPECT_EQ(childReads(block + 100), 42);
    EXPECT_EQ(childReads(block + 4096 + 100), 1); // the next page was not marked (zero)

    ASSERT_EQ(clHeapUnmarkSafeForDMA(block + 100, 64), 0);
    EXPECT_EQ(childReads(block + 100), 0);
}
