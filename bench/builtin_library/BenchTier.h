//===- BenchTier.h - The tier the built-in benchmarks run on --------------===//

#pragma once

#include "BuiltinHarness.h"

#include <memory>
#include <string>

namespace Zemyx::OpenCL::Tests
{

struct BenchTier
{
    std::unique_ptr<TierJIT> jit;
    std::string tier;
};

/// JIT-compiles `source`, optimised, for the widest tier this host runs, or
/// for the one ZEMYX_BENCH_TIER names; exits when the host runs no such tier.
BenchTier MakeBenchTier(const std::string& source);

} // namespace Zemyx::OpenCL::Tests
