//===- BenchTier.cpp - The tier the built-in benchmarks run on ------------===//

#include "BenchTier.h"

#include <cstdlib>
#include <iostream>

namespace Zemyx::OpenCL::Tests
{

BenchTier MakeBenchTier(const std::string& source)
{
    BenchTier s;
    // ZEMYX_BENCH_TIER picks a narrower tier than the widest one the host
    // runs (a float16 then takes several calls of the tier's width).
    const char* wanted = getenv("ZEMYX_BENCH_TIER");
    const BuiltinTier* chosen = nullptr;
    for (const BuiltinTier* t : RunnableTiers())
        if (!wanted || t->suffix == wanted)
            chosen = t;
    if (!chosen)
    {
        std::cerr << "this host does not run tier " << (wanted ? wanted : "(any)") << "\n";
        std::exit(1);
    }
    s.tier = chosen->suffix;
    s.jit = std::make_unique<TierJIT>(*chosen, CompileOpenCL(source), true);
    if (!s.jit->Error().empty())
        std::cerr << s.jit->Error() << "\n";
    return s;
}

} // namespace Zemyx::OpenCL::Tests
