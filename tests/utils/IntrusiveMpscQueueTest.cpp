#include "IntrusiveMpscQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Utils;

namespace
{

struct Item : MpscQueueLink
{
    unsigned producer = 0;
    unsigned sequence = 0;
};

TEST(IntrusiveMpscQueue, TheFrontStaysUntilRemovedAndTheListEmptiesAndRefillsInOrder)
{
    IntrusiveMpscQueue<Item> list;
    Item a, b, c;
    EXPECT_EQ(list.Front(), nullptr);
    list.Push(&a);
    list.Push(&b);
    // Looking twice does not move past the front.
    EXPECT_EQ(list.Front(), &a);
    EXPECT_EQ(list.Front(), &a);
    EXPECT_EQ(list.PopFront(), &a);
    EXPECT_EQ(list.Front(), &b);
    // The last element leaves; the list is empty and takes new elements,
    // among them one that was listed before.
    EXPECT_EQ(list.PopFront(), &b);
    EXPECT_EQ(list.Front(), nullptr);
    list.Push(&a);
    EXPECT_EQ(list.Front(), &a);
    list.Push(&c);
    EXPECT_EQ(list.PopFront(), &a);
    list.Push(&b);
    EXPECT_EQ(list.PopFront(), &c);
    EXPECT_EQ(list.PopFront(), &b);
    EXPECT_EQ(list.Front(), nullptr);
    list.Push(&c);
    EXPECT_EQ(list.PopFront(), &c);
    EXPECT_EQ(list.Front(), nullptr);
}

// Producers push while the consumer removes, so the list keeps running empty
// and the removal keeps meeting a push half done: every element comes out
// once, and each producer's in the order it pushed them.
TEST(IntrusiveMpscQueue, ElementsOfManyProducersComeOutOnceEachInEachProducersOrder)
{
    constexpr unsigned kProducers = 6;
    constexpr unsigned kEach = 40000;
    std::vector<std::unique_ptr<Item[]>> items;
    for (unsigned p = 0; p < kProducers; ++p)
        items.push_back(std::make_unique<Item[]>(kEach));
    IntrusiveMpscQueue<Item> list;
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (unsigned p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            while (!go.load())
                std::this_thread::yield();
            for (unsigned i = 0; i < kEach; ++i)
            {
                items[p][i].producer = p;
                items[p][i].sequence = i;
                list.Push(&items[p][i]);
            }
        });
    std::vector<unsigned> next(kProducers, 0);
    unsigned taken = 0;
    unsigned outOfOrder = 0;
    go.store(true);
    while (taken < kProducers * kEach)
    {
        Item* front = list.Front();
        if (front == nullptr)
            continue;
        EXPECT_EQ(list.PopFront(), front);
        if (front->sequence != next[front->producer])
            ++outOfOrder;
        next[front->producer] = front->sequence + 1;
        ++taken;
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(list.Front(), nullptr);
    for (unsigned p = 0; p < kProducers; ++p)
        EXPECT_EQ(next[p], kEach);
}

} // namespace
