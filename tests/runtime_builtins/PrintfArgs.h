#pragma once

// Packs printf arguments the way the kernel passes do: word 0 is the total
// size; each argument is a 4-byte-aligned header (element size in the low 16
// bits, gap in the high 16) followed by the value at the next multiple of the
// element size. A three-element vector takes the room of four.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class PrintfArgs
{
public:
    template <class T> PrintfArgs& add(T value) { return addVector(&value, 1, sizeof(T)); }

    PrintfArgs& addString(const char* text) { return add(reinterpret_cast<uint64_t>(text)); }

    template <class T> PrintfArgs& addVector(const std::vector<T>& elements)
    {
        return addVector(elements.data(), unsigned(elements.size()), sizeof(T));
    }

    PrintfArgs& addVector(const void* elements, unsigned count, unsigned elementSize)
    {
        size_t header = (m_bytes.size() + 3) & ~size_t(3);
        size_t value = (header + 4 + elementSize - 1) / elementSize * elementSize;
        unsigned allocated = count == 3 ? 4 : count;
        m_bytes.resize(value + size_t(allocated) * elementSize, 0);
        uint32_t word = elementSize | uint32_t(value - header - 4) << 16;
        std::memcpy(&m_bytes[header], &word, 4);
        std::memcpy(&m_bytes[value], elements, size_t(count) * elementSize);
        return *this;
    }

    /// Appends raw bytes after the last record, as a hand-made buffer would.
    PrintfArgs& addRaw(const std::vector<uint8_t>& raw)
    {
        m_bytes.insert(m_bytes.end(), raw.begin(), raw.end());
        return *this;
    }

    /// A copy of exactly the stated size, so that a read past it is caught by
    /// AddressSanitizer.
    char* data()
    {
        uint32_t total = uint32_t(m_bytes.size());
        std::memcpy(m_bytes.data(), &total, 4);
        m_exact.reset(new char[m_bytes.size()]);
        std::memcpy(m_exact.get(), m_bytes.data(), m_bytes.size());
        return m_exact.get();
    }

private:
    std::vector<char> m_bytes = std::vector<char>(4, 0);
    std::unique_ptr<char[]> m_exact;
};
