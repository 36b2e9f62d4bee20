// The drain routine of loops whose streaming stores the compiler buffers: a
// loop fills a stack buffer with the next bytes of its destination and hands
// them over whenever the buffer is full, and once more on leaving the loop.
// The bytes go to memory with non-temporal stores; the few bytes before the
// first 16-byte (32-byte) boundary and after the last one take plain stores.

#include "RuntimeBuiltins.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

/// The record the compiled loop keeps in front of its buffer. The loop sets
/// destination, lineOffset and written (to 0) before its first iteration and
/// never touches them again; the buffer starts right after the record.
struct NontemporalBufferRecord {
    alignas(64) uint64_t scratch[8];
    uintptr_t destination;
    uintptr_t lineOffset;
    uintptr_t written;
};
static_assert(sizeof(uintptr_t) == 8);
static_assert(offsetof(NontemporalBufferRecord, destination) == 64);
static_assert(offsetof(NontemporalBufferRecord, written) == 80);
/// Where the buffer begins: the end of the record's fields, before padding.
constexpr size_t kBufferOffset = 88;

/// The next `bytes` of the buffer, written at the record's running position.
/// `Width` is the width of one non-temporal store; `stream` writes one
/// aligned `Width`-byte chunk.
template <size_t Width, typename Stream>
void drain(NontemporalBufferRecord* record, int64_t bytes, Stream stream)
{
    if (bytes <= 0)
        return;
    const char* source = reinterpret_cast<const char*>(record) + kBufferOffset;
    char* target = reinterpret_cast<char*>(record->destination + record->written);
    size_t left = static_cast<size_t>(bytes);
    record->written += left;
    const size_t head =
        std::min(left, (Width - reinterpret_cast<uintptr_t>(target) % Width) % Width);
    std::memcpy(target, source, head);
    source += head;
    target += head;
    left -= head;
    for (; left >= Width; left -= Width, source += Width, target += Width)
        stream(target, source);
    std::memcpy(target, source, left);
}

} // namespace

extern "C" void __libvhq_nontemporal_store(void* record, int64_t bytes, int32_t final)
{
    drain<16>(static_cast<NontemporalBufferRecord*>(record), bytes,
              [](char* target, const char* source) {
                  _mm_stream_si128(reinterpret_cast<__m128i*>(target),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)));
              });
    if (final == 1)
        _mm_sfence();
}

__attribute__((target("avx"))) static void streamWithAVX(char* target, const char* source)
{
    _mm256_stream_si256(reinterpret_cast<__m256i*>(target),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source)));
}

extern "C" void __libvhq_nontemporal_store_256(void* record, int64_t bytes, int32_t final)
{
    // Only processors with 256-bit registers take the wide stores.
    if (__builtin_cpu_supports("avx"))
        drain<32>(static_cast<NontemporalBufferRecord*>(record), bytes, streamWithAVX);
    else
        __libvhq_nontemporal_store(record, bytes, 0);
    if (final == 1)
        _mm_sfence();
}
