//===- BenchMatrixLayout.cpp - Joint-matrix layout transforms -------------===//
//
// Each layout transform the kernel compiler calls on one 16-row x 64-byte
// tile, buffers in the first-level cache, beside memcpy of the same bytes
// in the same run: the transforms are to reach at least a quarter of its
// bytes per second ("bytes_per_second" of both rows).
//
//===----------------------------------------------------------------------===//

#include "BenchTier.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace Zemyx::OpenCL::Tests;

constexpr unsigned kRows = 16;
constexpr unsigned kRowBytes = 64;
// User strides a little above the row (or column) length.
constexpr unsigned kGapBytes = 16;

// The kernel source, the buffer sizes and the copy direction all derive from these fields, so type
// and bytes must describe the same element.
struct Transform
{
    const char* label;
    const char* name;
    const char* type;
    unsigned bytes;
    // Sets only the shape of the strided buffer; the copy direction comes from the label.
    bool columnMajorUser;
};

// A row's position is its identity: row i becomes kernel run_i, which RunTransform looks up by the
// same index.
const Transform kTransforms[] = {
    {"rowmajor_to_vnni/i8", "_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4cS0_iii", "char", 1, false},
    {"rowmajor_to_vnni/i16", "_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4sS0_iii", "short", 2, false},
    {"colmajor_to_rowmajor/i8", "_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4cS0_iii", "char", 1, true},
    {"colmajor_to_rowmajor/i16", "_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4sS0_iii", "short", 2, true},
    {"colmajor_to_rowmajor/f32", "_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4fS0_iii", "float", 4, true},
    {"rowmajor_to_colmajor/f32", "_Z44matrix_layout_transform_rowmajor_to_colmajorPU3AS4fS0_iii", "float", 4, true},
    {"vnni_to_rowmajor/i16", "_Z40matrix_layout_transform_vnni_to_rowmajorPU3AS4sS0_iii", "short", 2, false},
};

// The asm label binds each transform_i declaration to its mangled symbol, so the char and short
// forms of one transform get distinct names.
std::string Source()
{
    std::ostringstream o;
    for (size_t i = 0; i < std::size(kTransforms); ++i)
    {
        const Transform& t = kTransforms[i];
        o << "void transform_" << i << "(__generic " << t.type << "*, __generic " << t.type
          << "*, int, int, long) __asm__(\"" << t.name << "\");\n"
          << "kernel void run_" << i << "(global " << t.type << "* src, global " << t.type
          << "* dst, int rows, int cols, long stride) { transform_" << i << "(src, dst, rows, cols, stride); }\n";
    }
    return o.str();
}

// The static local delays compilation until the first benchmark asks for it, and all rows then
// share one JIT.
BenchTier& Jit()
{
    static BenchTier setup = MakeBenchTier(Source());
    return setup;
}

constexpr size_t kTileBytes = size_t(kRows) * kRowBytes;

void RunTransform(benchmark::State& state, size_t index)
{
    const Transform& t = kTransforms[index];
    const unsigned cols = kRowBytes / t.bytes;
    // Column-major user memory holds cols columns of kRows elements.
    const size_t line = t.columnMajorUser ? size_t(kRows) * t.bytes : kRowBytes;
    // Counted in bytes. For colmajor_to_rowmajor/i8 a line is 16 bytes, the stride 32 and the user
    // buffer 64 * 32 = 2048; for rowmajor_to_vnni/i8 they are 64, 80 and 16 * 80 = 1280.
    const size_t stride = line + kGapBytes;
    const size_t userBytes = (t.columnMajorUser ? cols : kRows) * stride;
    std::vector<uint8_t> user(userBytes, 1), dense(kTileBytes, 2);
    // True when the strided buffer is the destination. "colmajor_to_rowmajor" contains neither
    // substring, so it reads from user memory; rewording a label can reverse the copy.
    const bool toUser = std::string(t.label).find("to_colmajor") != std::string::npos ||
                        std::string(t.label).find("vnni_to") != std::string::npos;
    using Entry = void(void*, void*, int32_t, int32_t, int64_t);
    // The first lookup may compile the whole source, so it stays ahead of the timed loop. Entry
    // must match the parameters of run_i, where OpenCL's long is 64 bits.
    auto* entry = reinterpret_cast<Entry*>(Jit().jit->Lookup("run_" + std::to_string(index)));
    if (!entry)
    {
        state.SkipWithError("transform not found");
        return;
    }
    for (auto _ : state)
    {
        // The source comes first in both calls, while the stride describes the user buffer either
        // way.
        if (toUser)
            entry(dense.data(), user.data(), int32_t(kRows), int32_t(cols), int64_t(stride));
        else
            entry(user.data(), dense.data(), int32_t(kRows), int32_t(cols), int64_t(stride));
        benchmark::ClobberMemory();
    }
    // Gap bytes are left out, so the rate compares directly with memcpy of 1024 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTileBytes));
    state.SetLabel("tier " + Jit().tier);
}

void RunMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> src(kTileBytes, 1), dst(kTileBytes, 2);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), kTileBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTileBytes));
}

int Register()
{
    benchmark::RegisterBenchmark("matrix_layout/memcpy_1024B", RunMemcpy);
    for (size_t i = 0; i < std::size(kTransforms); ++i)
        benchmark::RegisterBenchmark((std::string("matrix_layout/") + kTransforms[i].label).c_str(),
                                     [i](benchmark::State& s) { RunTransform(s, i); });
    return 0;
}

// Initialising this constant registers the benchmarks before main runs them.
const int kRegistered = Register();

} // namespace
