// The drain routine of buffered streaming stores, as a compiled loop drives
// it: a record whose fields 1 to 3 sit at bytes 64, 72 and 80 and whose
// buffer starts at byte 88, refilled from its start after every call, on
// destinations at every offset within a cache line.

#include "RuntimeBuiltins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

using Drain = void (*)(void*, int64_t, int32_t);

constexpr size_t kBufferOffset = 88;
constexpr size_t kBufferBytes = 4096;

/// A record with its buffer, aligned as the compiler aligns it.
struct alignas(64) Storage
{
    unsigned char bytes[kBufferOffset + kBufferBytes];
};

void initialise(Storage& storage, const unsigned char* destination)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(destination);
    const uintptr_t line = address & 63, written = 0;
    std::memcpy(storage.bytes + 64, &address, 8);
    std::memcpy(storage.bytes + 72, &line, 8);
    std::memcpy(storage.bytes + 80, &written, 8);
}

TEST(NontemporalStore, EveryByteReachesItsPlaceAtEveryLineOffset)
{
    const struct
    {
        const char* name;
        Drain drain;
    } routines[] = {{"128-bit", __libvhq_nontemporal_store},
                    {"256-bit", __libvhq_nontemporal_store_256}};
    // Fills between calls: empty, shorter than one store, unaligned, a full
    // buffer, and a partial last one.
    const std::vector<std::vector<size_t>> runs = {
        {0}, {1}, {15, 17}, {4096, 4096, 5}, {31, 64, 33, 4095, 1}, {3, 0, 100}};
    for (const auto& routine : routines)
        for (size_t offset = 0; offset < 64; ++offset)
            for (const std::vector<size_t>& run : runs)
            {
                size_t total = 0;
                for (size_t fill : run)
                    total += fill;
                // Guard bytes on both sides of the destination.
                std::vector<unsigned char> memory(total + 256, 0xEE);
                unsigned char* base = memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64);
                unsigned char* destination = base + offset;
                Storage storage;
                initialise(storage, destination);
                size_t position = 0;
                for (size_t call = 0; call < run.size(); ++call)
                {
                    for (size_t i = 0; i < run[call]; ++i)
                        storage.bytes[kBufferOffset + i] =
                            static_cast<unsigned char>((position + i) * 7 + 1);
                    position += run[call];
                    routine.drain(&storage, static_cast<int64_t>(run[call]),
                                  call + 1 == run.size() ? 1 : 0);
                }
                std::string where = std::string(routine.name) + " offset " + std::to_string(offset) +
                                    " total " + std::to_string(total);
                for (size_t i = 0; i < total; ++i)
                    if (destination[i] != static_cast<unsigned char>(i * 7 + 1))
                    {
                        ADD_FAILURE() << where << ": byte " << i;
                        break;
                    }
                for (unsigned char* p = memory.data(); p < destination; ++p)
                    ASSERT_EQ(*p, 0xEE) << where << ": before the destination";
                for (unsigned char* p = destination + total; p < memory.data() + memory.size(); ++p)
                    ASSERT_EQ(*p, 0xEE) << where << ": after the destination";
            }
}

// The loop's preheader re-initialises the record for its next execution,
// which writes from the new destination's start.
TEST(NontemporalStore, ReinitialisedRecordStartsAgain)
{
    std::vector<unsigned char> first(200, 0), second(200, 0);
    Storage storage;
    for (unsigned char* destination : {first.data() + 3, second.data() + 5})
    {
        initialise(storage, destination);
        std::memset(storage.bytes + kBufferOffset, 0x5A, 150);
        __libvhq_nontemporal_store(&storage, 150, 0);
        std::memset(storage.bytes + kBufferOffset, 0xA5, 20);
        __libvhq_nontemporal_store(&storage, 20, 1);
    }
    for (std::vector<unsigned char>* memory : {&first, &second})
    {
        const size_t start = memory == &first ? 3 : 5;
        for (size_t i = 0; i < 200; ++i)
        {
            const unsigned char expected = i < start ? 0 : i < start + 150 ? 0x5A : i < start + 170 ? 0xA5 : 0;
            ASSERT_EQ((*memory)[i], expected) << i;
        }
    }
}

} // namespace
