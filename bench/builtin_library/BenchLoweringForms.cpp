//===- BenchLoweringForms.cpp - Relaxed, conversion, division, sub-group --===//
//
// Per element, at the widest tier this host runs (ZEMYX_BENCH_TIER picks
// another), each form beside what it is measured against:
//   native_ and _rm of float16 math against the full functions;
//   16-wide conversions and vstore_half16_rtn against their width-1 forms in
//   a loop, vectorised by the optimiser and not;
//   idiv/irem of 16 ints against the guarded division of 16 ints;
//   the masked sub-group reduce and inclusive scan at VL 16 against a plain
//   16-lane sum and prefix sum.
//
//===----------------------------------------------------------------------===//

#include "BenchTier.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <tuple>
#include <utility>

namespace
{

using namespace Zemyx::OpenCL::Tests;

// 2^14 elements: inputs and results stay in the second-level cache, so the
// routines are measured and not the memory bandwidth (2^20 elements, 12 MB,
// made the cheap forms cost the same).
constexpr size_t kElems = size_t(1) << 14;

const char* const kRelaxed[] = {"sin", "cos", "tan", "exp", "exp2", "exp10", "log", "log2", "pow"};

std::string Source()
{
    std::ostringstream o;
    o << "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n#define OVL __attribute__((overloadable))\n";
    for (const char* fn : kRelaxed)
    {
        std::string base = fn;
        bool two = base == "pow";
        for (std::string form : {base, "native_" + base, base + "_rm"})
        {
            // pow has no native_ form in OpenCL C, and _rm forms none at all.
            if (form == base + "_rm" || form == "native_pow")
                o << "OVL float16 " << form << "(float16" << (two ? ", float16" : "") << ");\n";
            o << "kernel void m_" << form << "(global const float *a, global const float *b, global float *r, uint n) {"
              << " for (uint i = 0; i < n / 16; ++i) vstore16(" << form << "(vload16(i, a)"
              << (two ? ", vload16(i, b)" : "") << "), i, r); }\n";
        }
    }
    // Conversions: 16 wide and one element at a time, the loop of width-1
    // calls as the optimiser leaves it (it vectorises the loop itself) and
    // with vectorisation off (one width-1 form per element).
    const char* scalar = "#pragma clang loop vectorize(disable) interleave(disable)\n";
    o << "kernel void c_sat16(global const float *a, global int *r, uint n) { for (uint i = 0; i < n / 16; ++i)"
         " vstore16(convert_int16_sat_rte(vload16(i, a)), i, r); }\n";
    o << "kernel void c_half16(global const float *a, global half *r, uint n) { for (uint i = 0; i < n / 16; ++i)"
         " vstore16(convert_half16_rtz(vload16(i, a)), i, r); }\n";
    o << "kernel void c_vsh16(global const float *a, global half *r, uint n) { for (uint i = 0; i < n / 16; ++i)"
         " vstore_half16_rtn(vload16(i, a), i, r); }\n";
    for (auto [suffix, pragma] : {std::pair{"1", ""}, std::pair{"1s", scalar}})
        o << "kernel void c_sat" << suffix << "(global const float *a, global int *r, uint n) {\n" << pragma
          << "for (uint i = 0; i < n; ++i) r[i] = convert_int_sat_rte(a[i]); }\n"
          << "kernel void c_half" << suffix << "(global const float *a, global half *r, uint n) {\n" << pragma
          << "for (uint i = 0; i < n; ++i) r[i] = convert_half_rtz(a[i]); }\n"
          << "kernel void c_vsh" << suffix << "(global const float *a, global half *r, uint n) {\n" << pragma
          << "for (uint i = 0; i < n; ++i) vstore_half_rtn(a[i], i, r); }\n";
    // Divisions: the library's and the guard a kernel would otherwise carry.
    o << "OVL int16 idiv(int16, int16); OVL int16 irem(int16, int16);\n"
         "kernel void d_idiv(global const int *a, global const int *b, global int *r, uint n) {"
         " for (uint i = 0; i < n / 16; ++i) vstore16(idiv(vload16(i, a), vload16(i, b)), i, r); }\n"
         "kernel void d_irem(global const int *a, global const int *b, global int *r, uint n) {"
         " for (uint i = 0; i < n / 16; ++i) vstore16(irem(vload16(i, a), vload16(i, b)), i, r); }\n"
         "int16 guard(int16 x, int16 y) { return (y == 0) | ((x == INT_MIN) & (y == -1)) ? (int16)1 : y; }\n"
         "kernel void d_sdiv(global const int *a, global const int *b, global int *r, uint n) {"
         " for (uint i = 0; i < n / 16; ++i) { int16 x = vload16(i, a); vstore16(x / guard(x, vload16(i, b)), i, r); } }\n"
         "kernel void d_srem(global const int *a, global const int *b, global int *r, uint n) {"
         " for (uint i = 0; i < n / 16; ++i) { int16 x = vload16(i, a); vstore16(x % guard(x, vload16(i, b)), i, r); } }\n";
    // Sub-group variants at VL 16 (all lanes active) and the plain loops.
    for (const char* T : {"int", "float"})
    {
        std::string v = std::string(T) + "16";
        o << "OVL " << v << " sub_group_reduce_add(" << v << ", uint16);\n"
          << "OVL " << v << " sub_group_scan_inclusive_add(" << v << ", uint16);\n"
          << "kernel void s_reduce_" << T << "(global const " << T << " *a, global " << T << " *r, uint n) {"
          << " for (uint i = 0; i < n / 16; ++i) vstore16(sub_group_reduce_add(vload16(i, a), (uint16)(1)), i, r); }\n"
          << "kernel void s_scan_" << T << "(global const " << T << " *a, global " << T << " *r, uint n) {"
          << " for (uint i = 0; i < n / 16; ++i) vstore16(sub_group_scan_inclusive_add(vload16(i, a), (uint16)(1)), i, r); }\n"
          << "kernel void p_reduce_" << T << "(global const " << T << " *a, global " << T << " *r, uint n) {"
          << " for (uint i = 0; i < n / 16; ++i) { " << v << " x = vload16(i, a); " << T << " s = 0;"
          << " for (int k = 0; k < 16; ++k) s += x[k]; vstore16((" << v << ")(s), i, r); } }\n"
          << "kernel void p_scan_" << T << "(global const " << T << " *a, global " << T << " *r, uint n) {"
          << " for (uint i = 0; i < n / 16; ++i) { " << v << " x = vload16(i, a); " << T << " s = 0;"
          << " for (int k = 0; k < 16; ++k) { s += x[k]; x[k] = s; } vstore16(x, i, r); } }\n";
    }
    return o.str();
}

BenchTier& Jit()
{
    static BenchTier setup = MakeBenchTier(Source());
    return setup;
}

/// Runs kernel `name` over kElems elements of 4-byte inputs a and b.
void Run(benchmark::State& state, const std::string& name, double lo, double hi, bool integers)
{
    std::mt19937 rng(7);
    std::vector<uint32_t> a(kElems), b(kElems), r(kElems);
    std::uniform_real_distribution<float> d{float(lo), float(hi)};
    for (size_t i = 0; i < kElems; ++i)
    {
        if (integers)
        {
            a[i] = rng();
            b[i] = rng() % 16 == 0 ? 0 : rng() >> (rng() % 31);
        }
        else
        {
            float x = d(rng), y = d(rng);
            std::memcpy(&a[i], &x, 4);
            std::memcpy(&b[i], &y, 4);
        }
    }
    auto k = reinterpret_cast<void (*)(const void*, const void*, void*, unsigned)>(Jit().jit->Lookup(name));
    auto k1 = reinterpret_cast<void (*)(const void*, void*, unsigned)>(Jit().jit->Lookup(name));
    if (!k)
    {
        state.SkipWithError("kernel not found");
        return;
    }
    bool oneInput = name[0] == 'c' || name[0] == 's' || name[0] == 'p';
    for (auto _ : state)
    {
        if (oneInput)
            k1(a.data(), r.data(), unsigned(kElems));
        else
            k(a.data(), b.data(), r.data(), unsigned(kElems));
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElems);
    state.SetLabel("tier " + Jit().tier);
}

void Add(const std::string& label, const std::string& kernel, double lo, double hi, bool integers = false)
{
    benchmark::RegisterBenchmark(label.c_str(), [=](benchmark::State& s) { Run(s, kernel, lo, hi, integers); })
        ->Unit(benchmark::kMicrosecond);
}

int Register()
{
    for (const char* fn : kRelaxed)
    {
        std::string base = fn;
        double lo = base == "log" || base == "log2" || base == "pow" ? 0.01 : -80, hi = base == "pow" ? 10 : 80;
        if (base == "sin" || base == "cos" || base == "tan")
            lo = -100, hi = 100;
        Add(base + "/full", "m_" + base, lo, hi);
        Add(base + "/native", "m_native_" + base, lo, hi);
        Add(base + "/rm", "m_" + base + "_rm", lo, hi);
    }
    for (auto [label, kernel, range] : {std::tuple{"convert_int16_sat_rte", "c_sat", 3e9},
                                        std::tuple{"convert_half16_rtz", "c_half", 7e4},
                                        std::tuple{"vstore_half16_rtn", "c_vsh", 7e4}})
    {
        Add(std::string(label) + "/16", std::string(kernel) + "16", -range, range);
        Add(std::string(label) + "/1", std::string(kernel) + "1", -range, range);
        Add(std::string(label) + "/1_unvectorised", std::string(kernel) + "1s", -range, range);
    }
    Add("idiv16/library", "d_idiv", 0, 0, true);
    Add("idiv16/guarded_sdiv", "d_sdiv", 0, 0, true);
    Add("irem16/library", "d_irem", 0, 0, true);
    Add("irem16/guarded_srem", "d_srem", 0, 0, true);
    for (const char* T : {"int", "float"})
    {
        Add(std::string("sub_group_reduce_add/vl16_") + T, std::string("s_reduce_") + T, -100, 100, std::string(T) == "int");
        Add(std::string("sub_group_reduce_add/plain_") + T, std::string("p_reduce_") + T, -100, 100, std::string(T) == "int");
        Add(std::string("sub_group_scan_inclusive_add/vl16_") + T, std::string("s_scan_") + T, -100, 100, std::string(T) == "int");
        Add(std::string("sub_group_scan_inclusive_add/plain_") + T, std::string("p_scan_") + T, -100, 100, std::string(T) == "int");
    }
    return 0;
}
const int kRegistered = Register();

} // namespace
