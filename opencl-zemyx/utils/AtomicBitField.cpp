/*
 * Hands out claims on numbered entries to competing threads without a lock. One thread wins the
 * right to build the array and publishes it through the ready flag; claims made before that are
 * refused.
 */
#include "AtomicBitField.h"

#include <cstdlib>
#include <new>

namespace Zemyx::OpenCL::Utils
{

AtomicBitField::AtomicBitField() { m_initDone.Init(false); }

AtomicBitField::~AtomicBitField()
{
    if (m_entries)
    {
        for (uint32_t i = 0; i < m_count; ++i)
            m_entries[i].~atomic();
        free(m_entries);
    }
}

void AtomicBitField::init(uint32_t count, bool initialValue)
{
    int64_t expected = 0;
    if (m_initClaim.load() == 0 && m_initClaim.compare_exchange_strong(expected, 1))
    {
        // Room for one entry is requested even for a count of 0, so null can only mean a lack of
        // memory.
        auto* entries = static_cast<std::atomic<int64_t>*>(
            malloc(sizeof(std::atomic<int64_t>) * (count ? count : 1)));
        // Without memory the field stays empty (every claim answers -1), but it
        // still becomes ready so that no waiter blocks for ever.
        if (entries)
        {
            for (uint32_t i = 0; i < count; ++i)
                new (&entries[i]) std::atomic<int64_t>(initialValue ? 1 : 0);
            m_count = count;
            m_entries = entries;
        }
        m_bReady.store(true, std::memory_order_release);
        m_initDone.Signal();
        return;
    }
    if (m_bReady.load(std::memory_order_acquire))
        return;
    m_initDone.Wait();
}

int64_t AtomicBitField::bitTestAndSet(uint32_t index)
{
    if (!m_bReady.load(std::memory_order_acquire) || index >= m_count)
        return -1;
    int64_t expected = 0;
    if (m_entries[index].compare_exchange_strong(expected, 1))
        return 0;
    // The failed exchange stored the entry's current value in expected, so an entry already
    // claimed answers 1.
    return expected;
}

} // namespace Zemyx::OpenCL::Utils
