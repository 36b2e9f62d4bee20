#include "AlignedMapping.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <vector>

using namespace Zemyx::OpenCL::Utils;

namespace
{

/// Every system page of [at, at + bytes) is mapped.
bool Mapped(uintptr_t at, size_t bytes)
{
    std::vector<unsigned char> residency(bytes / SystemPageSize() + 1);
    return mincore(reinterpret_cast<void*>(at), bytes, residency.data()) == 0;
}

/// The system page at `at` is mapped by nobody.
bool Unmapped(uintptr_t at)
{
    unsigned char residency = 0;
    return mincore(reinterpret_cast<void*>(at), SystemPageSize(), &residency) == -1 &&
           errno == ENOMEM;
}

// Lengths that are no multiple of the page, under pages larger than the
// system's (as on systems with 16 KiB or 64 KiB pages): the mapping is whole
// pages of the size given, aligned, with nothing left of the over-mapping
// around it, and unmapping leaves nothing either.
TEST(AlignedMapping, MapsWholePagesOfTheGivenSizeAndLeavesNoStrayPages)
{
    const size_t system = SystemPageSize();
    const size_t alignment = size_t(2) << 20;
    for (const size_t page : {system, 4 * system, 16 * system})
        for (const size_t bytes :
             {size_t(4) << 20, (size_t(4) << 20) + 1, (size_t(6) << 20) + 4097, size_t(5)})
        {
            SCOPED_TRACE(std::to_string(page) + " byte pages, " + std::to_string(bytes) + " bytes");
            const size_t span = (bytes + page - 1) / page * page;
            void* buffer = MapAlignedPages(bytes, alignment, page);
            ASSERT_NE(buffer, nullptr);
            const uintptr_t at = reinterpret_cast<uintptr_t>(buffer);
            EXPECT_EQ(at % alignment, 0u);
            const bool whole = Mapped(at, span);
            EXPECT_TRUE(whole);
            // Past the span lay the over-mapping's tail: gone.
            EXPECT_TRUE(Unmapped(at + span));
            if (whole)
                std::memset(buffer, 0x5A, span);
            EXPECT_TRUE(UnmapAlignedPages(buffer, bytes, page));
            EXPECT_TRUE(Unmapped(at));
            EXPECT_TRUE(Unmapped(at + span - system));
        }
}

TEST(AlignedMapping, RefusesEmptyAndWrappingLengths)
{
    const size_t page = SystemPageSize();
    EXPECT_EQ(MapAlignedPages(0, size_t(2) << 20, page), nullptr);
    EXPECT_EQ(MapAlignedPages(SIZE_MAX - 1, page, page), nullptr);
    EXPECT_EQ(MapAlignedPages(SIZE_MAX - (size_t(1) << 20), size_t(2) << 20, page), nullptr);
    EXPECT_FALSE(UnmapAlignedPages(nullptr, page, page));
    EXPECT_FALSE(UnmapAlignedPages(reinterpret_cast<void*>(page), SIZE_MAX, page));
}

} // namespace
