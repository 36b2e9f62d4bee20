//===- GlobalPromotionJitTest.cpp - Globals as stack slots, on and off ----===//
//
// The same module JIT-compiled with the function-local global promotion (and
// the register promotion and clean-up the pipeline runs after it) and
// without it: every call sequence over generated inputs gives the same
// results. The module holds what must become a slot (a scratch value written
// before every read), what must stay a global (a sum kept across calls, a
// depth that a callback re-entering its function changes), and a partial
// write.
//
//===----------------------------------------------------------------------===//

#include "KernelPassHarness.h"

#include "IPORegistry.h"
#include "ScalarRegistry.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <random>

using namespace llvm;

namespace {

const char *const PromotionModule = R"IR(
@scratch = internal global i64 7
@sum = internal global i64 0
@depth = internal global i32 0
@low = internal global i32 -1
@visitor = internal global ptr @visit

; The scratch value is written before it is read on every path; the sum
; carries over from call to call.
define i64 @step(i64 %x) norecurse {
entry:
  %x3 = mul i64 %x, 3
  store i64 %x3, ptr @scratch
  %n = and i64 %x, 15
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = load i64, ptr @scratch
  %s5 = mul i64 %s, 5
  %s.next = add i64 %s5, %i
  store i64 %s.next, ptr @scratch
  %i.next = add i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  %t = load i64, ptr @scratch
  %old = load i64, ptr @sum
  %new = add i64 %old, %t
  store i64 %new, ptr @sum
  %r = xor i64 %new, %t
  ret i64 %r
}

; The callback enters walk again: each activation reads the depth the
; innermost one left.
define internal i32 @walk(i32 %d) {
entry:
  store i32 %d, ptr @depth
  %c = icmp sgt i32 %d, 0
  br i1 %c, label %recurse, label %done
recurse:
  %fn = load ptr, ptr @visitor
  call void %fn(i32 %d)
  br label %done
done:
  %v = load i32, ptr @depth
  %r = add i32 %v, %d
  ret i32 %r
}

define internal void @visit(i32 %d) {
  %n = sub i32 %d, 1
  %r = call i32 @walk(i32 %n)
  ret void
}

define i32 @walk_root(i32 %d) {
  %m = and i32 %d, 7
  %r = call i32 @walk(i32 %m)
  ret i32 %r
}

; Only the low byte is written: the others are the previous call's.
define i32 @low_byte(i8 %x) norecurse {
  store i8 %x, ptr @low
  %v = load i32, ptr @low
  ret i32 %v
}
)IR";

/// The module, with the promotion pipeline run when `Promote` is set.
std::unique_ptr<Module> buildModule(LLVMContext &Context, bool Promote, bool &Promoted) {
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseAssemblyString(PromotionModule, Diagnostic, Context);
  if (!M)
    return nullptr;
  harness::setHostTarget(*M);
  if (Promote) {
    LoopAnalysisManager LAM;
    FunctionAnalysisManager FAM;
    CGSCCAnalysisManager CGAM;
    ModuleAnalysisManager MAM;
    PassBuilder PB;
    registerIPOPasses(PB, nullptr);
    registerScalarPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    ModulePassManager MPM;
    if (Error E = PB.parsePassPipeline(
            MPM, "require<anders-aa>,function(nonltoglobalopt,mem2reg,adce)")) {
      ADD_FAILURE() << toString(std::move(E));
      return nullptr;
    }
    MPM.run(*M, MAM);
  }
  Promoted = M->getNamedGlobal("scratch") == nullptr;
  return M;
}

struct Results {
  std::vector<int64_t> Steps;
  std::vector<int32_t> Walks;
  std::vector<int32_t> LowBytes;
};

Results run(bool Promote, bool &Promoted) {
  Results Out;
  auto Context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M = buildModule(*Context, Promote, Promoted);
  if (!M) {
    ADD_FAILURE() << "the module does not build";
    return Out;
  }
  harness::KernelJit Jit;
  EXPECT_EQ(Jit.error(), "");
  EXPECT_EQ(Jit.addModule(std::move(M), std::move(Context)), "");
  auto *Step = Jit.lookupFunction<int64_t(int64_t)>("step");
  auto *Walk = Jit.lookupFunction<int32_t(int32_t)>("walk_root");
  auto *LowByte = Jit.lookupFunction<int32_t(int8_t)>("low_byte");
  if (!Step || !Walk || !LowByte) {
    ADD_FAILURE() << "missing functions";
    return Out;
  }
  // Values that wrap: large, negative and zero inputs.
  std::mt19937_64 Random(113);
  for (int I = 0; I < 200; ++I) {
    const int64_t X = static_cast<int64_t>(Random());
    Out.Steps.push_back(Step(I % 3 == 0 ? X : X % 40));
    Out.Walks.push_back(Walk(static_cast<int32_t>(X)));
    Out.LowBytes.push_back(LowByte(static_cast<int8_t>(X)));
  }
  return Out;
}

TEST(GlobalPromotionJit, PromotedSlotsComputeWhatTheGlobalsDid) {
  bool PromotedOff = false, PromotedOn = false;
  const Results Off = run(/*Promote=*/false, PromotedOff);
  const Results On = run(/*Promote=*/true, PromotedOn);
  EXPECT_FALSE(PromotedOff);
  // The differential is about a module the pass changed.
  EXPECT_TRUE(PromotedOn);
  EXPECT_EQ(On.Steps, Off.Steps);
  EXPECT_EQ(On.Walks, Off.Walks);
  EXPECT_EQ(On.LowBytes, Off.LowBytes);
}

} // namespace
