// The X86 IR passes' speed goals. An IR loop whose 8-lane masked gather
// reads an 8-entry float table by computed indices (the vectoriser's form
// of a table lookup), for tier a3 (x86-64-v3) with advanced optimisation:
// with the gather rewritten as one load and vpermps against LLVM's
// scalarised gather, in the same run; goal, at least 1.5x faster
// ("speedup" counter). A 16-lane indexed-load kernel for tier a4
// (x86-64-v4, 512-bit vectors) with the loads folded into one gather
// against the machine without our passes; goal, never below 0.95x (skipped
// on hosts without AVX-512). Each variant runs over the same data in
// alternation, so a busy machine weighs on both alike.

#include "ZemyxCodeGenExtension.h"
#include "codegen/ZemyxCodeGenOptions.h"

#include <benchmark/benchmark.h>
#include <llvm/ADT/SmallString.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/LegacyPassManager.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/TargetParser/Host.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

bool HostHas(const char* feature) {
  const llvm::StringMap<bool> features = llvm::sys::getHostCPUFeatures();
  auto found = features.find(feature);
  return found != features.end() && found->second;
}

/// A function of `ir` JIT-compiled for `cpu` at level 2, with our passes
/// (the machine registered as the compiler core registers it) or without.
class CompiledFunction {
public:
  CompiledFunction(const std::string& ir, const char* cpu, bool ourPasses, const char* name) {
    llvm::InitializeNativeTarget();
    llvm::InitializeNativeTargetAsmPrinter();
    llvm::installZemyxCodeGenExtension();
    auto context = std::make_unique<llvm::LLVMContext>();
    llvm::SMDiagnostic parseError;
    std::unique_ptr<llvm::Module> module = llvm::parseAssemblyString(ir, parseError, *context);
    if (!module) {
      m_error = "the fixture does not parse: " + parseError.getMessage().str();
      return;
    }
    const llvm::Triple triple(llvm::sys::getProcessTriple());
    module->setTargetTriple(triple);
    const llvm::Target* target = llvm::TargetRegistry::lookupTarget(triple, m_error);
    if (!target)
      return;
    std::unique_ptr<llvm::TargetMachine> machine(target->createTargetMachine(
        triple, cpu, "", llvm::TargetOptions(), llvm::Reloc::PIC_, std::nullopt,
        llvm::CodeGenOptLevel::Default));
    module->setDataLayout(machine->createDataLayout());
    std::optional<llvm::ZemyxCodeGenMachines::Scope> scope;
    if (ourPasses)
      scope.emplace(*machine, llvm::ZemyxCodeGenOptions::fromCommandLine());
    llvm::SmallString<0> object;
    llvm::raw_svector_ostream out(object);
    llvm::legacy::PassManager passes;
    if (machine->addPassesToEmitFile(passes, out, nullptr, llvm::CodeGenFileType::ObjectFile)) {
      m_error = "no object emission";
      return;
    }
    passes.run(*module);
    auto jit = llvm::orc::LLJITBuilder().create();
    if (!jit) {
      m_error = llvm::toString(jit.takeError());
      return;
    }
    m_jit = std::move(*jit);
    if (llvm::Error error = m_jit->addObjectFile(llvm::MemoryBuffer::getMemBufferCopy(object.str()))) {
      m_error = llvm::toString(std::move(error));
      return;
    }
    auto address = m_jit->lookup(name);
    if (!address) {
      m_error = llvm::toString(address.takeError());
      return;
    }
    m_address = address->getValue();
  }

  template <typename F> F* get() const { return reinterpret_cast<F*>(m_address); }
  const std::string& error() const { return m_error; }

private:
  std::unique_ptr<llvm::orc::LLJIT> m_jit;
  uint64_t m_address = 0;
  std::string m_error;
};

/// out[i] = table[codes[i] & 7] for n values (n a multiple of 8), eight
/// lanes at a time.
const char* const kTableLookupLoop = R"(
define void @lookup(ptr %table, ptr %codes, ptr %out, i64 %n) #0 {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %next, %loop ]
  %codeAt = getelementptr inbounds i32, ptr %codes, i64 %i
  %code = load <8 x i32>, ptr %codeAt, align 4
  %index = and <8 x i32> %code, splat (i32 7)
  %wide = zext <8 x i32> %index to <8 x i64>
  %lanes = getelementptr inbounds [8 x float], ptr %table, i64 0, <8 x i64> %wide
  %values = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %lanes, <8 x i1> splat (i1 true), <8 x float> poison)
  %outAt = getelementptr inbounds float, ptr %out, i64 %i
  store <8 x float> %values, ptr %outAt, align 4
  %next = add nuw i64 %i, 8
  %more = icmp ult i64 %next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}
attributes #0 = { "advanced-optim"="%ADVANCED%" }
)";

std::string TableLookupLoop(bool advanced) {
  std::string ir = kTableLookupLoop;
  ir.replace(ir.find("%ADVANCED%"), 10, advanced ? "true" : "false");
  return ir;
}

using LookupFunction = void(const float*, const int32_t*, float*, int64_t);

/// Runs `a` and `b` in alternation over the same data; reports the time of
/// each and a / b as "speedup" of b.
template <typename CallA, typename CallB>
void Alternate(benchmark::State& state, const CallA& a, const CallB& b) {
  double secondsA = 0, secondsB = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    a();
    auto middle = std::chrono::steady_clock::now();
    b();
    auto end = std::chrono::steady_clock::now();
    secondsA += std::chrono::duration<double>(middle - start).count();
    secondsB += std::chrono::duration<double>(end - middle).count();
  }
  state.counters["without_us"] = benchmark::Counter(secondsA * 1e6 / state.iterations());
  state.counters["with_us"] = benchmark::Counter(secondsB * 1e6 / state.iterations());
  state.counters["speedup"] = benchmark::Counter(secondsB > 0 ? secondsA / secondsB : 0);
}

void BM_SmallTableGatherAsPermute(benchmark::State& state) {
  if (!HostHas("avx2")) {
    state.SkipWithError("the host has no AVX2");
    return;
  }
  const CompiledFunction scalarised(TableLookupLoop(false), "x86-64-v3", true, "lookup");
  const CompiledFunction permuted(TableLookupLoop(true), "x86-64-v3", true, "lookup");
  if (!scalarised.error().empty() || !permuted.error().empty()) {
    state.SkipWithError((scalarised.error() + permuted.error()).c_str());
    return;
  }
  constexpr int64_t n = 1 << 16;
  alignas(32) static float table[8] = {0.5f, 1.5f, -2, 3.25f, 4, -5.5f, 6, 7.75f};
  std::vector<int32_t> codes(n);
  uint32_t seed = 12345;
  for (int32_t& code : codes) {
    seed = seed * 1664525u + 1013904223u;
    code = static_cast<int32_t>(seed >> 7);
  }
  std::vector<float> outA(n), outB(n);
  auto* a = scalarised.get<LookupFunction>();
  auto* b = permuted.get<LookupFunction>();
  Alternate(state, [&] { a(table, codes.data(), outA.data(), n); },
            [&] { b(table, codes.data(), outB.data(), n); });
  if (outA != outB)
    state.SkipWithError("the permuted lookup computed other values");
}
BENCHMARK(BM_SmallTableGatherAsPermute)->Unit(benchmark::kMicrosecond);

/// out[16 i + k] = base[zext(indices[16 i + k])] for k < 16, one lane at a
/// time into a 16-lane vector.
std::string IndexedLoadLoop() {
  std::string ir = "define void @loads(ptr %base, ptr %indices, ptr %out, i64 %n) #0 {\n"
                   "entry:\n  br label %loop\nloop:\n"
                   "  %i = phi i64 [ 0, %entry ], [ %next, %loop ]\n"
                   "  %at = getelementptr inbounds i32, ptr %indices, i64 %i\n"
                   "  %idx = load <16 x i32>, ptr %at, align 4\n";
  std::string previous = "undef";
  for (int k = 0; k < 16; ++k) {
    const std::string n = std::to_string(k);
    ir += "  %i" + n + " = extractelement <16 x i32> %idx, i64 " + n + "\n";
    ir += "  %z" + n + " = zext i32 %i" + n + " to i64\n";
    ir += "  %p" + n + " = getelementptr inbounds float, ptr %base, i64 %z" + n + "\n";
    ir += "  %l" + n + " = load float, ptr %p" + n + ", align 4\n";
    ir += "  %v" + n + " = insertelement <16 x float> " + previous + ", float %l" + n + ", i64 " + n + "\n";
    previous = "%v" + n;
  }
  ir += "  %outAt = getelementptr inbounds float, ptr %out, i64 %i\n"
        "  store <16 x float> " + previous + ", ptr %outAt, align 4\n"
        "  %next = add nuw i64 %i, 16\n  %more = icmp ult i64 %next, %n\n"
        "  br i1 %more, label %loop, label %exit\nexit:\n  ret void\n}\n"
        "attributes #0 = { \"prefer-vector-width\"=\"512\" }\n";
  return ir;
}

using LoadsFunction = void(const float*, const uint32_t*, float*, int64_t);

void BM_IndexedLoadsFoldedToGather(benchmark::State& state) {
  if (!HostHas("avx512f")) {
    state.SkipWithError("the host has no AVX-512: tier a4 code cannot run here");
    return;
  }
  const CompiledFunction unfolded(IndexedLoadLoop(), "x86-64-v4", false, "loads");
  const CompiledFunction folded(IndexedLoadLoop(), "x86-64-v4", true, "loads");
  if (!unfolded.error().empty() || !folded.error().empty()) {
    state.SkipWithError((unfolded.error() + folded.error()).c_str());
    return;
  }
  constexpr int64_t n = 1 << 16;
  std::vector<float> base(1 << 14);
  for (size_t i = 0; i < base.size(); ++i)
    base[i] = static_cast<float>(i);
  std::vector<uint32_t> indices(n);
  uint32_t seed = 777;
  for (uint32_t& index : indices) {
    seed = seed * 1664525u + 1013904223u;
    index = (seed >> 9) % base.size();
  }
  std::vector<float> outA(n), outB(n);
  auto* a = unfolded.get<LoadsFunction>();
  auto* b = folded.get<LoadsFunction>();
  Alternate(state, [&] { a(base.data(), indices.data(), outA.data(), n); },
            [&] { b(base.data(), indices.data(), outB.data(), n); });
  if (outA != outB)
    state.SkipWithError("the folded gather computed other values");
}
BENCHMARK(BM_IndexedLoadsFoldedToGather)->Unit(benchmark::kMicrosecond);

} // namespace
