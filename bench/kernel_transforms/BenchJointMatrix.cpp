//===- BenchJointMatrix.cpp - Joint-matrix lowering on large modules ------===//
//
// The four joint-matrix passes and the sub-group resolution that finishes
// their slices, over a generated SYCL module of 2,000 matrix calls (fills,
// loads and stores in every layout the copies handle, slice and coordinate
// accesses), against default<O2> on the same module in the same iteration:
// the passes are to cost at most a tenth of it ("share"; "share_lowered"
// against default<O2> over the module the passes leave). And the paired-
// load combine over one block of 1,000 candidate loads no two of which pair,
// with nothing between them or with a store to another buffer after every
// load (each then asked of both tiles): at most 1 s.
//
//===----------------------------------------------------------------------===//

#include "KernelPassHarness.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>

namespace {

// Generates LLVM IR as text, parses it and times pass pipelines over the result. One benchmark
// builds a module of many kernels and sets the joint-matrix passes against default<O2>; the other
// builds a single long block of loads that cannot be paired and runs the combine alone. Every run
// parses the text again, because passes rewrite the module they are given. Both benchmarks also
// check a count of matrix calls, so a changed generator or an unexpected rewrite ends in an error
// and not in a misleading time.
constexpr const char *Header =
    "target datalayout = \"e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-"
    "n8:16:32:64-S128\"\n"
    "target triple = \"x86_64-pc-linux-gnu\"\n"
    "declare <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float, i32, i32, metadata, "
    "metadata)\n"
    "declare <1024 x i8> @llvm.experimental.matrix.load.v1024i8.p1(ptr addrspace(1), i64, i1, "
    "i32, i32, metadata, metadata, metadata, metadata)\n"
    "declare <512 x i16> @llvm.experimental.matrix.load.v512i16.p1(ptr addrspace(1), i64, i1, "
    "i32, i32, metadata, metadata, metadata, metadata)\n"
    "declare <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1), i64, i1, "
    "i32, i32, metadata, metadata, metadata, metadata)\n"
    "declare <256 x float> @llvm.experimental.matrix.load.v256f32.p1(ptr addrspace(1), i64, i1, "
    "i32, i32, metadata, metadata, metadata, metadata)\n"
    "declare void @llvm.experimental.matrix.store.v256f32.p1(<256 x float>, ptr addrspace(1), "
    "i64, i1, i32, i32, metadata, metadata, metadata, metadata)\n"
    "declare void @llvm.experimental.matrix.store.v512i16.p1(<512 x i16>, ptr addrspace(1), "
    "i64, i1, i32, i32, metadata, metadata, metadata, metadata)\n"
    "declare i64 @llvm.experimental.matrix.wi.slice.length.v256f32(<256 x float>, i32, i32, "
    "metadata, metadata)\n"
    "declare float @llvm.experimental.matrix.wi.slice.extractelement.v256f32.i64(<256 x float>, "
    "i32, i32, i64, metadata, metadata)\n"
    "declare <256 x float> @llvm.experimental.matrix.wi.slice.insertelement.v256f32.i64(<256 x "
    "float>, i32, i32, float, i64, metadata, metadata)\n"
    "declare <2 x i32> @llvm.experimental.matrix.wi.element.coordinate.v1024i8.i64(<1024 x i8>, "
    "i32, i32, i64, metadata, metadata)\n"
    "declare void @use.v1024i8(<1024 x i8>)\n"
    "declare void @use.v512i16(<512 x i16>)\n"
    "declare void @use.v256i16(<256 x i16>)\n"
    "declare void @use.v256f32(<256 x float>)\n";

constexpr const char *Md = "metadata !\"";
// Produces the last four operands of a load or store: the layout of the value, the layout in
// memory, the scope and the use. Md ends with an opening quote, so each string must be closed by
// hand; layouts("matrix.packed", "matrix.rowmajor", "matrix.use.b") begins with metadata
// !"matrix.packed", metadata !"matrix.rowmajor".
std::string layouts(const char *MatL, const char *MemL, const char *Use) {
  return std::string(Md) + MatL + "\", " + Md + MemL + "\", " + Md + "scope.subgroup\", " + Md +
         Use + "\"";
}

/// One kernel of 20 matrix calls: two fills (one of them not zero), nine
/// loads (forms kept, packed copies, column-major copies, two copies for an
/// 8-bit B from column-major memory, two tiles side by side), four stores,
/// and five slice accesses.
void emitKernel(std::ostringstream &IR, int K) {
  // The width attachment refers to !0, which matrixModule writes after the last kernel, so this
  // text does not parse without that tail.
  IR << "define void @k" << K
     << "(ptr addrspace(1) %p, i64 %s, i64 %i, ptr %out) !vectorized_width !0 {\n"
     << "entry:\n"
     << "  %q = getelementptr i8, ptr addrspace(1) %p, i64 32\n"
     << "  %acc = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float 1.0, i32 "
        "16, i32 16, metadata !\"scope.subgroup\", metadata !\"matrix.use.accumulator\")\n"
     << "  %zero = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float 0.0, i32 "
        "16, i32 16, metadata !\"scope.subgroup\", metadata !\"matrix.use.accumulator\")\n";
  // Suffix selects both the overload and the matching use function, so it has to agree with Ty.
  // Rows times Cols must give the element count of the vector, such as 16 x 64 = 1024 for v1024i8.
  // The use functions are only declared, so the optimiser cannot see into them and has to keep
  // every loaded value.
  auto load = [&](const char *Name, const char *Ty, const char *Suffix, const char *Ptr,
                  int Rows, int Cols, const char *MatL, const char *MemL, const char *Use) {
    IR << "  %" << Name << " = call " << Ty << " @llvm.experimental.matrix.load." << Suffix
       << ".p1(ptr addrspace(1) " << Ptr << ", i64 %s, i1 false, i32 " << Rows << ", i32 " << Cols
       << ", " << layouts(MatL, MemL, Use) << ")\n"
       << "  call void @use." << Suffix << "(" << Ty << " %" << Name << ")\n";
  };
  load("a", "<1024 x i8>", "v1024i8", "%p", 16, 64, "matrix.rowmajor", "matrix.rowmajor",
       "matrix.use.a");
  load("b8", "<1024 x i8>", "v1024i8", "%p", 16, 64, "matrix.packed", "matrix.rowmajor",
       "matrix.use.b");
  // The same 1024 bytes are described as 64 rows of 16 here, against 16 rows of 64 for the load
  // before it.
  load("b8c", "<1024 x i8>", "v1024i8", "%p", 64, 16, "matrix.packed", "matrix.columnmajor",
       "matrix.use.b");
  load("b16", "<512 x i16>", "v512i16", "%p", 16, 32, "matrix.packed", "matrix.rowmajor",
       "matrix.use.b");
  load("b16p", "<512 x i16>", "v512i16", "%p", 16, 32, "matrix.packed", "matrix.packed",
       "matrix.use.b");
  // A row of this tile is 16 elements of 2 bytes, 32 bytes in all, and %q lies 32 bytes after %p.
  // The next load therefore starts where each row of this one ends, which makes the two a pair for
  // the combine.
  load("t0", "<256 x i16>", "v256i16", "%p", 16, 16, "matrix.packed", "matrix.rowmajor",
       "matrix.use.b");
  load("t1", "<256 x i16>", "v256i16", "%q", 16, 16, "matrix.packed", "matrix.rowmajor",
       "matrix.use.b");
  load("cc", "<256 x float>", "v256f32", "%p", 16, 16, "matrix.rowmajor", "matrix.columnmajor",
       "matrix.use.accumulator");
  load("cr", "<256 x float>", "v256f32", "%p", 16, 16, "matrix.rowmajor", "matrix.rowmajor",
       "matrix.use.accumulator");
  // The slice accesses depend on one another: an element of %cc is read, doubled and inserted into
  // %acc to give %u, then read back from %u at the same index. The scalar results go to volatile
  // stores, which the optimiser must keep, so the accesses behind them stay live under
  // default<O2>.
  IR << "  %len = call i64 @llvm.experimental.matrix.wi.slice.length.v256f32(<256 x float> %acc, "
        "i32 16, i32 16, metadata !\"scope.subgroup\", metadata !\"matrix.use.accumulator\")\n"
     << "  store volatile i64 %len, ptr %out\n"
     << "  %e = call float @llvm.experimental.matrix.wi.slice.extractelement.v256f32.i64(<256 x "
        "float> %cc, i32 16, i32 16, i64 %i, metadata !\"scope.subgroup\", metadata "
        "!\"matrix.use.accumulator\")\n"
     << "  %e2 = fmul float %e, 2.0\n"
     << "  %u = call <256 x float> @llvm.experimental.matrix.wi.slice.insertelement.v256f32.i64("
        "<256 x float> %acc, i32 16, i32 16, float %e2, i64 %i, metadata !\"scope.subgroup\", "
        "metadata !\"matrix.use.accumulator\")\n"
     << "  %f = call float @llvm.experimental.matrix.wi.slice.extractelement.v256f32.i64(<256 x "
        "float> %u, i32 16, i32 16, i64 %i, metadata !\"scope.subgroup\", metadata "
        "!\"matrix.use.accumulator\")\n"
     << "  store volatile float %f, ptr %out\n"
     << "  %xy = call <2 x i32> @llvm.experimental.matrix.wi.element.coordinate.v1024i8.i64(<1024 "
        "x i8> %b8, i32 16, i32 64, i64 %i, metadata !\"scope.subgroup\", metadata "
        "!\"matrix.use.b\")\n"
     << "  store volatile <2 x i32> %xy, ptr %out\n";
  // Value is written with its percent sign, unlike the name given to the load helper, because here
  // it is an operand and not a new result.
  auto store = [&](const char *Value, const char *Ty, const char *Suffix, int Rows, int Cols,
                   const char *MatL, const char *MemL, const char *Use) {
    IR << "  call void @llvm.experimental.matrix.store." << Suffix << ".p1(" << Ty << " " << Value
       << ", ptr addrspace(1) %p, i64 %s, i1 false, i32 " << Rows << ", i32 " << Cols << ", "
       << layouts(MatL, MemL, Use) << ")\n";
  };
  // All four stores write to %p, the pointer the loads read from. They come after the last load,
  // so no load in the kernel has to be ordered against them.
  store("%u", "<256 x float>", "v256f32", 16, 16, "matrix.rowmajor", "matrix.columnmajor",
        "matrix.use.accumulator");
  store("%zero", "<256 x float>", "v256f32", 16, 16, "matrix.rowmajor", "matrix.rowmajor",
        "matrix.use.accumulator");
  store("%cr", "<256 x float>", "v256f32", 16, 16, "matrix.rowmajor", "matrix.columnmajor",
        "matrix.use.accumulator");
  store("%b16", "<512 x i16>", "v512i16", 16, 32, "matrix.packed", "matrix.rowmajor",
        "matrix.use.b");
  IR << "  ret void\n}\n";
}

// Has to equal what emitKernel writes: 2 fills, 9 loads, 5 slice accesses and 4 stores. With 2,000
// calls in all that gives 100 kernels; if a call is added to the kernel and this is left alone,
// the count check in the benchmark stops the run.
constexpr int CallsPerKernel = 20;
constexpr int MatrixCalls = 2000;

std::string matrixModule() {
  std::ostringstream IR;
  IR << Header;
  for (int K = 0; K < MatrixCalls / CallsPerKernel; ++K)
    emitKernel(IR, K);
  // Numbered metadata may be used before it is defined, so the kernels above can name !0 and the
  // kernel list can name !2. The loop fills !2 with a pointer to each kernel, putting a comma
  // before all but the first.
  IR << "!sycl.kernels = !{!2}\n!spirv.Source = !{!1}\n!0 = !{i32 16}\n"
     << "!1 = !{i32 4, i32 100000}\n!2 = !{";
  for (int K = 0; K < MatrixCalls / CallsPerKernel; ++K)
    IR << (K ? ", " : "") << "ptr @k" << K;
  IR << "}\n";
  return IR.str();
}

// The order matters: the combine sees the loads before the layout pass does, and the sub-group
// resolution runs last because it finishes what the slice pass leaves.
constexpr const char *JointMatrixPasses =
    "sycl-kernel-resolve-matrix-fill,sycl-kernel-resolve-matrix-wi-slice,"
    "sycl-kernel-matrix-loadpair-combine,sycl-kernel-resolve-matrix-layout,"
    "sycl-kernel-resolve-sub-group-wi-call";

// Counts the uses of each matrix declaration instead of walking instructions. That equals the
// number of calls because the generated text uses these functions only as callees. The use
// functions do not carry the prefix and are left out.
size_t matrixCallsIn(const llvm::Module &M) {
  size_t Calls = 0;
  for (const llvm::Function &F : M)
    if (F.getName().starts_with("llvm.experimental.matrix."))
      Calls += F.getNumUses();
  return Calls;
}

/// Seconds `Pipeline` takes on a fresh parse of `IR`; negative, with the
/// reason in `Error`, when anything fails. With `ThenO2`, default<O2> then
/// runs on the result and its seconds go there.
double timePipeline(const std::string &IR, const char *Pipeline, std::string &Error,
                    size_t *CallsBefore = nullptr, double *ThenO2 = nullptr) {
  // A context of its own for each call keeps types and constants of one run from being reused by
  // the next. It is declared before the module and so outlives it.
  llvm::LLVMContext Context;
  llvm::SMDiagnostic Diagnostic;
  std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(IR, Diagnostic, Context);
  if (!M) {
    Error = "fixture does not parse: line " + std::to_string(Diagnostic.getLineNo()) + ": " +
            Diagnostic.getMessage().str() + ": " + Diagnostic.getLineContents().str();
    return -1;
  }
  // Taken before the pipeline runs, since the passes replace these calls. Neither this nor the
  // parse falls within the timed span.
  if (CallsBefore)
    *CallsBefore = matrixCallsIn(*M);
  const auto Start = std::chrono::steady_clock::now();
  harness::PassRun Run = harness::runPasses(*M, Pipeline);
  const auto End = std::chrono::steady_clock::now();
  // A run can fail in two ways: the pipeline reports an error of its own, or a pass emits an error
  // diagnostic. Both texts are joined in Error.
  if (!Run.PipelineError.empty() || Run.SawError) {
    Error = Run.PipelineError;
    for (const std::string &Text : Run.Diagnostics)
      Error += " " + Text;
    return -1;
  }
  // End has already been taken, so the time of this second pipeline goes only to ThenO2 and never
  // into the returned value. A failure here still makes the whole call negative, and the caller
  // then drops both numbers.
  if (ThenO2) {
    const auto O2Start = std::chrono::steady_clock::now();
    harness::PassRun O2 = harness::runPasses(*M, "default<O2>");
    *ThenO2 = std::chrono::duration<double>(std::chrono::steady_clock::now() - O2Start).count();
    if (!O2.PipelineError.empty() || O2.SawError) {
      Error = "default<O2> after the passes failed";
      return -1;
    }
  }
  return std::chrono::duration<double>(End - Start).count();
}

void BM_JointMatrixPassesShareOfO2(benchmark::State &State) {
  const std::string IR = matrixModule();
  double Passes = 0, O2 = 0, O2Lowered = 0;
  for (auto _ : State) {
    std::string Error;
    size_t Calls = 0;
    double Lowered = 0;
    const double P = timePipeline(IR, JointMatrixPasses, Error, &Calls, &Lowered);
    // The plain default<O2> run is skipped when the passes failed, so Error still holds the first
    // reason.
    const double O = P < 0 ? -1 : timePipeline(IR, "default<O2>", Error);
    if (P < 0 || O < 0) {
      State.SkipWithError(Error.c_str());
      return;
    }
    if (Calls != MatrixCalls) {
      State.SkipWithError("the generated module does not hold 2,000 matrix calls");
      return;
    }
    // Manual timing is switched on at registration, so this is the only time reported for the
    // iteration: the passes alone, without the parses and the default<O2> runs.
    State.SetIterationTime(P);
    Passes += P;
    O2 += O;
    O2Lowered += Lowered;
  }
  // The times are means over the iterations, in milliseconds, while the shares divide the sums
  // directly, since the iteration count would cancel out. Totals of 0.5 s for the passes and 5 s
  // for default<O2> over 10 iterations give 50 ms, 500 ms and a share of 0.1.
  const double N = double(State.iterations());
  State.counters["passes_ms"] = 1e3 * Passes / N;
  State.counters["O2_ms"] = 1e3 * O2 / N;
  State.counters["share"] = Passes / O2;
  // The same pipeline over the module as the passes leave it, as a build
  // runs it (the fill loops and copies included).
  State.counters["O2_lowered_ms"] = 1e3 * O2Lowered / N;
  State.counters["share_lowered"] = Passes / O2Lowered;
}
BENCHMARK(BM_JointMatrixPassesShareOfO2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

/// One block of `Loads` 16-bit B tiles 64 bytes apart: all candidates, no
/// two side by side. With `Stores`, each load is followed by a store to a
/// buffer that aliases neither tile.
std::string unpairableBlock(int Loads, bool Stores) {
  std::ostringstream IR;
  IR << Header << "define void @k(ptr addrspace(1) noalias %p, ptr addrspace(1) noalias %o, i64 "
                  "%s) {\n";
  for (int I = 0; I < Loads; ++I) {
    // A row of each tile is 32 bytes long, so at a distance of 64 every tile ends 32 bytes before
    // the next begins. In emitKernel the distance is 32 and the tiles touch.
    IR << "  %p" << I << " = getelementptr i8, ptr addrspace(1) %p, i64 " << 64 * I << "\n"
       << "  %t" << I << " = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr "
       << "addrspace(1) %p" << I << ", i64 %s, i1 false, i32 16, i32 16, "
       << layouts("matrix.packed", "matrix.rowmajor", "matrix.use.b") << ")\n";
    if (Stores)
      IR << "  %o" << I << " = getelementptr i32, ptr addrspace(1) %o, i64 " << I << "\n"
         << "  store i32 " << I << ", ptr addrspace(1) %o" << I << "\n";
  }
  // The uses form a loop of their own so that no call to an unknown function, which might write
  // memory, comes between two loads and ends the combine's search early.
  for (int I = 0; I < Loads; ++I)
    IR << "  call void @use.v256i16(<256 x i16> %t" << I << ")\n";
  IR << "  ret void\n}\n";
  return IR.str();
}

void BM_LoadPairCombineUnpairableBlock(benchmark::State &State) {
  // The argument 0 or 1 from the registration chooses the block without or with stores. The text
  // is built once, outside the loop.
  const std::string IR = unpairableBlock(1000, State.range(0) != 0);
  for (auto _ : State) {
    State.PauseTiming();
    llvm::LLVMContext Context;
    llvm::SMDiagnostic Diagnostic;
    std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(IR, Diagnostic, Context);
    if (!M) {
      State.SkipWithError("fixture does not parse");
      return;
    }
    State.ResumeTiming();
    harness::PassRun Run = harness::runPasses(*M, "sycl-kernel-matrix-loadpair-combine");
    State.PauseTiming();
    if (!Run.PipelineError.empty() || Run.SawError) {
      State.SkipWithError("the combine failed");
      return;
    }
    // Every load must still be there, one use of the declaration for each. The 1000 repeats the
    // count passed to unpairableBlock above, and the two have to change together.
    if (M->getFunction("llvm.experimental.matrix.load.v256i16.p1")->getNumUses() != 1000) {
      State.SkipWithError("loads 64 bytes apart were paired");
      return;
    }
    // The module is freed while the clock is stopped, so its teardown does not count towards the
    // combine.
    M.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_LoadPairCombineUnpairableBlock)
    ->ArgName("stores")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
