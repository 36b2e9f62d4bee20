#pragma once

#include "SharedPtr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

using Utils::SharedPtr;

/// The shared allocations of a context by start address, for the
/// containing-address lookups of kernel arguments and SVM and USM commands.
/// The start addresses sit packed in one sorted array, beside an array of
/// (end, allocation) in the same order: a lookup is a binary search over the
/// starts and one compare with the end, and reads no allocation object.
/// Filing and dropping move the entries after the place, which costs little
/// next to making or freeing the allocation. Not thread-safe: the context
/// guards each registry with its lock.
template <class Buffer>
class AddressRegistry
{
public:
    /// Files `buffer`, `size` bytes from `start`, replacing an entry with the
    /// same start. Throws std::bad_alloc and then changes nothing.
    void Insert(void* start, size_t size, SharedPtr<Buffer> buffer)
    {
        const uintptr_t key = reinterpret_cast<uintptr_t>(start);
        // An end past the address space is the top of it.
        const uintptr_t end = size > UINTPTR_MAX - key ? UINTPTR_MAX : key + size;
        const auto place = std::lower_bound(m_starts.begin(), m_starts.end(), key);
        const size_t index = static_cast<size_t>(place - m_starts.begin());
        if (place != m_starts.end() && *place == key)
        {
            m_entries[index] = MakeEntry(end, std::move(buffer));
            return;
        }
        m_starts.reserve(m_starts.size() + 1);
        m_entries.reserve(m_entries.size() + 1);
        m_starts.insert(m_starts.begin() + index, key);
        m_entries.insert(m_entries.begin() + index, MakeEntry(end, std::move(buffer)));
    }

    /// Takes out the entry that starts at `start` and hands its reference to
    /// the caller (who may drop it outside its lock); empty when none does.
    SharedPtr<Buffer> Remove(const void* start)
    {
        const size_t index = IndexOf(start);
        if (index == m_starts.size())
            return SharedPtr<Buffer>();
        SharedPtr<Buffer> taken = std::move(m_entries[index].buffer);
        m_starts.erase(m_starts.begin() + index);
        m_entries.erase(m_entries.begin() + index);
        return taken;
    }

    bool Contains(const void* start) const { return IndexOf(start) != m_starts.size(); }

    /// The allocation whose [start, end) holds `address`, as a new reference;
    /// empty when none does.
    SharedPtr<Buffer> FindContaining(const void* address) const
    {
        const uintptr_t probe = reinterpret_cast<uintptr_t>(address);
        const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), probe);
        if (after == m_starts.begin())
            return SharedPtr<Buffer>();
        const Entry& entry = m_entries[static_cast<size_t>(after - m_starts.begin()) - 1];
        if (probe >= entry.end)
            return SharedPtr<Buffer>();
        // Taking the reference reads the object's first line (to find its
        // counted base) and then the counter's: fetch the counter's line now,
        // so that the two misses overlap instead of following each other.
        __builtin_prefetch(entry.counted, 1, 3);
        return entry.buffer;
    }

    /// Every start address, in ascending order.
    std::vector<void*> Starts() const
    {
        std::vector<void*> starts;
        starts.reserve(m_starts.size());
        for (uintptr_t start : m_starts)
            starts.push_back(reinterpret_cast<void*>(start));
        return starts;
    }

private:
    struct Entry
    {
        uintptr_t end;
        SharedPtr<Buffer> buffer;
        /// Where the buffer's reference counter lives (its counted base).
        const void* counted;
    };

    static Entry MakeEntry(uintptr_t end, SharedPtr<Buffer> buffer)
    {
        const Utils::ReferenceCountedObject* counted = buffer.GetPtr();
        return Entry{end, std::move(buffer), counted};
    }

    /// The index of the entry that starts at `start`, or the entry count.
    size_t IndexOf(const void* start) const
    {
        const uintptr_t key = reinterpret_cast<uintptr_t>(start);
        const auto place = std::lower_bound(m_starts.begin(), m_starts.end(), key);
        return place != m_starts.end() && *place == key ? static_cast<size_t>(place - m_starts.begin())
                                                        : m_starts.size();
    }

    std::vector<uintptr_t> m_starts;
    std::vector<Entry> m_entries;
};

} // namespace Zemyx::OpenCL::Framework
