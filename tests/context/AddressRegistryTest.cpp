/*
 * Files small id-carrying objects under address ranges and checks which one a lookup returns for
 * addresses inside, at the edge of and outside those ranges. Each test builds its own registry,
 * inserts ranges and probes them through Found, which reduces a lookup to an id. Insertion and
 * removal go by exact start, while a lookup accepts any address within a range.
 */
#include "AddressRegistry.h"

#include "ReferenceCountedObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Zemyx::OpenCL::Framework;

namespace
{

struct Allocation : Zemyx::OpenCL::Utils::ReferenceCountedObject
{
    explicit Allocation(int id) : id(id) {}
    const char* GetTypeName() const override { return "Allocation"; }
    int id;
};

void* At(uintptr_t address) { return reinterpret_cast<void*>(address); }

// An empty result becomes -1, so the ids given to allocations must not be negative.
int Found(const AddressRegistry<Allocation>& registry, uintptr_t address)
{
    SharedPtr<Allocation> found = registry.FindContaining(At(address));
    return found ? found->id : -1;
}

TEST(AddressRegistry, FindsTheAllocationHoldingAnAddressWhateverTheFilingOrder)
{
    // Ranges filed out of order; the one at 0x200 ends where the one at
    // 0x300 starts.
    AddressRegistry<Allocation> registry;
    registry.Insert(At(0x300), 0x10, SharedPtr<Allocation>(new Allocation(3)));
    registry.Insert(At(0x100), 0x80, SharedPtr<Allocation>(new Allocation(1)));
    registry.Insert(At(0x200), 0x100, SharedPtr<Allocation>(new Allocation(2)));
    struct Case
    {
        uintptr_t address;
        int id;
    };
    // A range holds its start but not its end: 0x100 with size 0x80 covers 0x100 to 0x17F, so
    // 0x180 finds nothing, and 0x300 belongs to 3 although range 2 runs right up to it.
    const Case cases[] = {
        {0x0, -1},   {0xFF, -1},  {0x100, 1},  {0x17F, 1}, {0x180, -1}, {0x1FF, -1},
        {0x200, 2},  {0x2FF, 2},  {0x300, 3},  {0x30F, 3}, {0x310, -1}, {UINTPTR_MAX, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Found(registry, c.address), c.id) << std::hex << c.address;
    EXPECT_EQ(registry.Starts(), (std::vector<void*>{At(0x100), At(0x200), At(0x300)}));
}

TEST(AddressRegistry, ReplacesASameStartAndRemovesByStartOnly)
{
    AddressRegistry<Allocation> registry;
    registry.Insert(At(0x1000), 0x100, SharedPtr<Allocation>(new Allocation(1)));
    registry.Insert(At(0x2000), 0x100, SharedPtr<Allocation>(new Allocation(2)));
    registry.Insert(At(0x1000), 0x40, SharedPtr<Allocation>(new Allocation(7)));
    EXPECT_EQ(Found(registry, 0x1000), 7);
    EXPECT_EQ(Found(registry, 0x1040), -1) << "the replacement's size holds";
    EXPECT_EQ(registry.Starts().size(), 2u);

    EXPECT_FALSE(registry.Remove(At(0x1001))) << "an interior address removes nothing";
    EXPECT_FALSE(registry.Contains(At(0x1001)));
    EXPECT_TRUE(registry.Contains(At(0x1000)));
    SharedPtr<Allocation> removed = registry.Remove(At(0x1000));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->id, 7);
    EXPECT_FALSE(registry.Remove(At(0x1000)));
    EXPECT_EQ(Found(registry, 0x1000), -1);
    EXPECT_EQ(Found(registry, 0x2050), 2);
}

TEST(AddressRegistry, ASizeReachingPastTheAddressSpaceEndsAtItsTop)
{
    AddressRegistry<Allocation> registry;
    // Start plus size wraps round to UINTPTR_MAX - 0x10, one below the start, so an end found by
    // plain addition would leave the range empty.
    registry.Insert(At(UINTPTR_MAX - 0xF), SIZE_MAX, SharedPtr<Allocation>(new Allocation(1)));
    EXPECT_EQ(Found(registry, UINTPTR_MAX - 1), 1);
    EXPECT_EQ(Found(registry, UINTPTR_MAX - 0x10), -1);
}

TEST(AddressRegistry, KeepsOrderOverManyFilingsAndRemovals)
{
    // 1000 ranges of 16 bytes, 32 apart, filed in a scrambled order; every
    // other one removed again.
    AddressRegistry<Allocation> registry;
    constexpr int kCount = 1000;
    for (int i = 0; i < kCount; ++i)
    {
        // 7919 and 1000 share no factor, so each slot comes up exactly once: i = 0, 1, 2 gives
        // slots 0, 919, 838.
        const int slot = (i * 7919) % kCount;
        registry.Insert(At(0x10000 + 32 * uintptr_t(slot)), 16, SharedPtr<Allocation>(new Allocation(slot)));
    }
    for (int slot = 0; slot < kCount; slot += 2)
        ASSERT_TRUE(registry.Remove(At(0x10000 + 32 * uintptr_t(slot))));
    for (int slot = 0; slot < kCount; ++slot)
    {
        const uintptr_t start = 0x10000 + 32 * uintptr_t(slot);
        // Even slots were removed, so slot 4 expects -1 and slot 5 expects 5. The probe at start +
        // 16 lands in the gap after the range and finds nothing either way.
        const int expected = slot % 2 ? slot : -1;
        ASSERT_EQ(Found(registry, start), expected) << slot;
        ASSERT_EQ(Found(registry, start + 15), expected) << slot;
        ASSERT_EQ(Found(registry, start + 16), -1) << slot;
    }
    EXPECT_EQ(registry.Starts().size(), size_t(kCount / 2));
}

} // namespace
