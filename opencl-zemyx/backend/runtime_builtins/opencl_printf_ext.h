#pragma once

// The formatter behind kernel printf. Compiled kernels pack the arguments of a
// printf call into a buffer: word 0 is the buffer's total size in bytes; then,
// per argument, a 4-byte-aligned header word (element size S in bits 0-15, gap G
// in bits 16-31) followed, G bytes later, by the value.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace Zemyx::OpenCL::DeviceBackend
{

enum class LengthModifier
{
    None,
    hh,
    h,
    l,
    ll,
    j,
    z,
    t,
    L,
    hl
};

enum FormatFlag : unsigned
{
    FORMAT_FLAG_MINUS = 1,
    FORMAT_FLAG_PLUS = 2,
    FORMAT_FLAG_SPACE = 4,
    FORMAT_FLAG_HASH = 8,
    FORMAT_FLAG_ZERO = 16
};

/// Sink of formatted characters.
class OutputAccumulator
{
public:
    virtual void append(char c) = 0;
    virtual void append(const char* text);
    virtual void finalize() = 0;
    /// Characters taken so far, stored or not.
    virtual int output_count() const = 0;
    virtual ~OutputAccumulator() = default;
};

class StreamOutputAccumulator final : public OutputAccumulator
{
public:
    explicit StreamOutputAccumulator(FILE* stream) : m_stream(stream) {}
    using OutputAccumulator::append;
    void append(char c) override;
    void finalize() override {}
    int output_count() const override { return m_count; }

private:
    FILE* m_stream;
    int m_count = 0;
};

/// Stores at most capacity - 1 characters and a terminating zero; with
/// capacity 0 it writes nothing at all. The count keeps growing once full.
class StringOutputAccumulator final : public OutputAccumulator
{
public:
    StringOutputAccumulator(char* destination, uint64_t capacity)
        : m_destination(destination), m_capacity(capacity)
    {
    }
    using OutputAccumulator::append;
    void append(char c) override;
    void finalize() override;
    int output_count() const override { return m_count; }

private:
    char* m_destination;
    uint64_t m_capacity;
    uint64_t m_stored = 0;
    int m_count = 0;
};

/// Formats `format` over the packed argument buffer `args` into `out`. Returns
/// the number of characters produced, or -1; `out` is finalised either way.
/// No byte at or beyond the buffer's stated size is read.
int printFormatCommon(OutputAccumulator& out, const char* format, const char* args);

/// Writes the host format of one conversion ("%", flags, width, precision,
/// length text, conversion). Returns 0, or -1 when it does not fit in size.
int build_format_string(char* output, int size, unsigned flags, int width, int precision,
                        LengthModifier length, char conversion);

/// Bounded formatted print: returns the full formatted length (negative on a
/// formatting error) and, when output is not null, writes what fits.
int c99_snprintf(char* output, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace Zemyx::OpenCL::DeviceBackend
