/*
 * Moves argument values in and out of slots that belong to the kernel's argument buffer, so Init
 * must bind a slot before a value is stored.
 */
#include "KernelArg.h"

#include <algorithm>
#include <cstring>

namespace Zemyx::OpenCL::Framework
{

void KernelArg::Init(const llvm::KernelArgument& record, uint32_t size, char* slot)
{
    m_kind = record.Kind;
    m_size = size;
    m_offset = record.Offset;
    m_value = slot;
    m_set = false;
    m_svmObject.Reset();
    m_usmObject.Reset();
}

void KernelArg::GetValue(size_t size, void* out) const
{
    if (!out || size == 0)
        return;
    const size_t copied = std::min<size_t>(size, m_size);
    // Before Init the size is 0 and the slot null, which memcpy must not receive.
    if (copied != 0)
        std::memcpy(out, m_value, copied);
    if (copied < size)
        std::memset(static_cast<char*>(out) + copied, 0, size - copied);
}

uint64_t KernelArg::ReadScalar() const
{
    // Zeroed first, so a 4-byte slot reads back zero-extended.
    uint64_t value = 0;
    std::memcpy(&value, m_value, std::min<size_t>(sizeof(value), m_size));
    return value;
}

void KernelArg::StoreScalar(uint64_t value)
{
    const size_t stored = std::min<size_t>(sizeof(value), m_size);
    std::memcpy(m_value, &value, stored);
    // A 16-byte slot keeps the number in bytes 0 to 7; clearing 8 to 15 removes remains of an
    // earlier value.
    if (m_size > stored)
        std::memset(m_value + stored, 0, m_size - stored);
}

SharedPointerArg* KernelArg::GetPointerArg() const
{
    if (m_svmObject)
        return m_svmObject.GetPtr();
    return m_usmObject.GetPtr();
}

} // namespace Zemyx::OpenCL::Framework
