#pragma once

#include "OclOsDependentEvent.h"

#include <atomic>
#include <cstdint>

namespace Zemyx::OpenCL::Utils
{

/// An array of claim flags, initialised once by whichever thread comes first;
/// each entry is claimed by exactly one caller of bitTestAndSet.
class AtomicBitField
{
public:
    AtomicBitField();
    AtomicBitField(const AtomicBitField&) = delete;
    AtomicBitField& operator=(const AtomicBitField&) = delete;
    virtual ~AtomicBitField();

    /// One-time initialisation: the first caller allocates count entries, all
    /// set to initialValue; every other caller returns only once the array
    /// exists. Later calls never resize it.
    void init(uint32_t count, bool initialValue);

    /// Sets entry index if it is 0. Returns the previous entry (0 when this
    /// call set it, 1 when it was set already), or -1 when the array does not
    /// exist yet or index is out of range.
    int64_t bitTestAndSet(uint32_t index);

private:
    uint32_t m_count = 0;
    std::atomic<int64_t>* m_entries = nullptr;
    std::atomic<int64_t> m_initClaim{0};
    /// Set, with release order, after m_count and m_entries are written.
    std::atomic<bool> m_bReady{false};
    OclOsDependentEvent m_initDone;
};

} // namespace Zemyx::OpenCL::Utils
