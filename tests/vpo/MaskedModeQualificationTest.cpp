// Which plans may get a masked-mode twin, on initial plans of real loops:
// an exact power-of-two trip count that the candidate factors cover gets
// none, other counts do; search loops, loops of vector variants and loops
// whose latch does not branch on the instruction before the branch get none.

#include "Vectorizer/Driver.h"

#include "VPORegistry.h"
#include "Vectorizer/SimdLoopPrinting.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// A SIMD loop of `TripCount` iterations; with `StoreAfterCompare` the
/// latch stores between its compare and its branch.
std::string simdLoop(unsigned TripCount, bool StoreAfterCompare) {
  std::string IR;
  raw_string_ostream OS(IR);
  OS << R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @f(ptr %a) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, )"
     << TripCount << "\n";
  OS << (StoreAfterCompare ? "  store i32 0, ptr %p\n" : "");
  OS << R"(  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";
  return IR;
}

/// Runs `Check` on the initial plan of @f's SIMD loop.
void withPlan(const std::string &IR, const std::function<void(VPlanNonMasked &)> &Check) {
  LLVMContext Context;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(IR, Err, Context);
  ASSERT_TRUE(M) << Err.getMessage().str();
  PassBuilder PB;
  registerVPOPasses(PB, nullptr);
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  bool Seen = false;
  forEachSimdLoop(
      *M->getFunction("f"), FAM, [](WRNVecLoopNode &) { FAIL() << "no loop"; },
      [](Loop &, const VPlanBailoutRemark &) { FAIL() << "refused"; },
      [&](const SimdLoopAnalyses &A, WRNVecLoopNode &Region, Loop &L, LegalityLLVM &Legal) {
        VPExternalValues Externals(M.get());
        VPUnlinkedInstructions Unlinked;
        VPlanNonMasked Plan(Externals, Unlinked);
        ASSERT_TRUE(buildInitialPlanOf(A, Region, L, Legal, Plan));
        Seen = true;
        Check(Plan);
      });
  EXPECT_TRUE(Seen);
}

TEST(MaskedModeQualification, TripCountsTable) {
  const unsigned VFs[] = {4, 8, 16};
  struct Case {
    unsigned TripCount;
    bool Qualifies;
  } Cases[] = {{16, false}, {8, false}, {3, true}, {64, true}, {4, true}, {17, true}};
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.TripCount);
    withPlan(simdLoop(C.TripCount, false), [&](VPlanNonMasked &Plan) {
      EXPECT_EQ(DriverImpl::qualifiesForMaskedModeVPlan(Plan, VFs), C.Qualifies);
    });
  }
}

TEST(MaskedModeQualification, SearchLoopsVariantsAndLatchesGetNone) {
  const unsigned VFs[] = {4, 8};
  withPlan(simdLoop(3, false), [&](VPlanNonMasked &Plan) {
    ASSERT_TRUE(DriverImpl::qualifiesForMaskedModeVPlan(Plan, VFs));
    Plan.setIsEarlyExitLoop();
    EXPECT_FALSE(DriverImpl::qualifiesForMaskedModeVPlan(Plan, VFs));
  });
  withPlan(simdLoop(3, false), [&](VPlanNonMasked &Plan) {
    Plan.setVectorVariantKind(VPlan::MaskedVectorVariant);
    EXPECT_FALSE(DriverImpl::qualifiesForMaskedModeVPlan(Plan, VFs));
  });
  withPlan(simdLoop(3, true), [&](VPlanNonMasked &Plan) {
    EXPECT_FALSE(DriverImpl::qualifiesForMaskedModeVPlan(Plan, VFs));
  });
}

} // namespace
