//===- BenchCatalogue.cpp - The built-in keeper ----------------------------===//
//
// The keeper's construction (once per process), the first query of a cache
// line, a query answered from the cache, a query of a name no line holds,
// and the SPIR-V materialisation of a module of 1,000 definitions (500
// built-in signatures over 200 names, 500 user names) with a cold keeper.
// Goals: construction <= 5 ms, a hit <= 5 us, the materialisation <= 50 ms.
//
//===----------------------------------------------------------------------===//

#include "reflection/BuiltinKeeper.h"

#include "ClangFECompilerMaterializeSPIRVTask.h"

#include <benchmark/benchmark.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>

#include <string>

namespace
{

using Reflection::BuiltinKeeper;

void KeeperConstruction(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuiltinKeeper::instance());
}
// The keeper is built once per process: one iteration measures it.
BENCHMARK(KeeperConstruction)->Iterations(1)->Unit(benchmark::kMillisecond);

/// 500 definitions of table signatures over 200 names, then 500 user names.
std::string ThousandDefinitions()
{
    std::string text;
    unsigned builtins = 0;
    for (size_t line = 0; line < Reflection::cacheLineCount && builtins < 500; ++line)
    {
        const Reflection::CacheLineRange& range = Reflection::cacheLines[line];
        // Lines spread over the table: 200 names, two or three signatures each.
        if (line % 4 != 0)
            continue;
        for (unsigned i = range.begin; i < range.end && i < range.begin + 3 && builtins < 500; ++i, ++builtins)
            text += std::string("define void @\"") + Reflection::mangledNames[i] + "\"() {\n  ret void\n}\n";
    }
    for (unsigned i = 0; i < 500; ++i)
        text += "define void @_Z9user_funci" + std::to_string(i) + "() {\n  ret void\n}\n";
    return text;
}

void MaterializeThousandDefinitions(benchmark::State& state)
{
    const std::string text = ThousandDefinitions();
    for (auto _ : state)
    {
        state.PauseTiming();
        llvm::LLVMContext context;
        llvm::SMDiagnostic error;
        std::unique_ptr<llvm::Module> owner = llvm::parseAssemblyString(text, error, context);
        llvm::Module* module = owner.get();
        state.ResumeTiming();
        Zemyx::OpenCL::ClangFE::ClangFECompilerMaterializeSPIRVTask(2).MaterializeSPIRV(module);
    }
}
// Runs on a cold cache: the lines it uses (every fourth) are left out of the
// first-query benchmark below.
BENCHMARK(MaterializeThousandDefinitions)->Iterations(1)->Unit(benchmark::kMillisecond);

void KeeperFirstQueryOfACacheLine(benchmark::State& state)
{
    const BuiltinKeeper* keeper = BuiltinKeeper::instance();
    size_t line = 1;
    for (auto _ : state)
    {
        const char* name = Reflection::mangledNames[Reflection::cacheLines[line].begin];
        benchmark::DoNotOptimize(keeper->isBuiltin(name));
        line += line % 4 == 3 ? 2 : 1;
    }
}
// One iteration per cache line not loaded yet (the materialisation above
// loaded every fourth).
BENCHMARK(KeeperFirstQueryOfACacheLine)->Iterations(600)->Unit(benchmark::kMicrosecond);

void KeeperHit(benchmark::State& state)
{
    const BuiltinKeeper* keeper = BuiltinKeeper::instance();
    const std::string name = "_Z17convert_char4_satDv4_f";
    keeper->isBuiltin(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(keeper->isBuiltin(name));
}
// Also from four threads at once, as concurrent SPIR-V builds ask it: only
// the cache lookup is serialised.
BENCHMARK(KeeperHit)->Threads(1)->Threads(4)->Unit(benchmark::kMicrosecond);

void KeeperMiss(benchmark::State& state)
{
    const BuiltinKeeper* keeper = BuiltinKeeper::instance();
    const std::string name = "_Z14no_such_builtinDv4_fS_";
    for (auto _ : state)
        benchmark::DoNotOptimize(keeper->isBuiltin(name));
}
BENCHMARK(KeeperMiss)->Unit(benchmark::kMicrosecond);

} // namespace
