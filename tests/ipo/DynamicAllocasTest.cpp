// The dynamic allocas a callee may keep and still be inlined, and the budget
// of admitted allocas each caller is charged with.

#include "inline_heuristics/InlineHeuristicsUtils.h"
#include "inline_heuristics/InliningLoopInfoCache.h"
#include "inline_heuristics/ZemyxInlineHooks.h"
#include "inline_heuristics/ZemyxInlineParams.h"

#include "IPOTestSupport.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/Analysis/TargetTransformInfo.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Module.h>
#include <llvm/TargetParser/Triple.h>

using namespace llvm;
using IPOTest::OptionOverride;
using IPOTest::parse;

namespace {

const char *const Module = R"(
target triple = "x86_64-unknown-linux-gnu"
declare void @sink(ptr)
declare void @llvm.lifetime.start.p0(i64, ptr)
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; Two allocas sized at run time, in a Fortran callee called once.
define internal void @sized(i64 %n) "zemyx-lang"="fortran" {
  %a = alloca i8, i64 %n
  %b = alloca i8, i64 %n
  call void @sink(ptr %a)
  call void @sink(ptr %b)
  ret void
}

; A SIMD private that the directive lowering handles.
define internal void @simd(i64 %n) "may-have-openmp-directive"="true" {
  %p = alloca i32, i64 %n
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE"(ptr %p) ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Character buffers outside the entry block.
define internal void @chars(i1 %c) {
entry:
  br i1 %c, label %a, label %b
a:
  %small = alloca [4096 x i8]
  %large = alloca [4097 x i8]
  call void @sink(ptr %small)
  call void @sink(ptr %large)
  br label %b
b:
  ret void
}

; Scalar temporaries outside the entry block: one stored once and passed
; on, one stored twice.
define internal void @scalars(i1 %c, i32 %v) {
entry:
  br i1 %c, label %a, label %b
a:
  %once = alloca i32
  store i32 %v, ptr %once
  call void @sink(ptr %once)
  %twice = alloca i32
  store i32 %v, ptr %twice
  store i32 0, ptr %twice
  call void @sink(ptr %twice)
  br label %b
b:
  ret void
}

define void @caller(i64 %n, i1 %c) "zemyx-lang"="fortran" {
  call void @sized(i64 %n)
  call void @simd(i64 %n)
  call void @chars(i1 %c)
  call void @scalars(i1 %c, i32 7)
  ret void
}
)";

AllocaInst *allocaNamed(Function &F, StringRef Name) {
  for (Instruction &I : instructions(F))
    if (I.getName() == Name)
      return dyn_cast<AllocaInst>(&I);
  return nullptr;
}

CallBase *callOf(Function &Caller, StringRef Callee) {
  for (Instruction &I : instructions(Caller))
    if (auto *CB = dyn_cast<CallBase>(&I))
      if (CB->getCalledFunction() && CB->getCalledFunction()->getName() == Callee)
        return CB;
  return nullptr;
}

class DynamicAllocas : public ::testing::Test {
protected:
  void SetUp() override {
    M = parse(Context, Module);
    ASSERT_TRUE(M);
    Caller = M->getFunction("caller");
  }

  ZemyxInlineHookContext context(bool LTO, bool LibVHQ) {
    Params = extendInlineParams(getZemyxInlineParams(), false, LTO);
    return ZemyxInlineHookContext{Params, &TLI,   TTI,     nullptr, &ILIC,
                                  nullptr, &Facts, nullptr, LibVHQ,  false, {}};
  }

  bool ask(StringRef Callee, StringRef Alloca, const ZemyxInlineHookContext &Ctx,
           bool IsCallerRecursive = false) {
    Function *F = M->getFunction(Callee);
    AllocaInst *AI = F ? allocaNamed(*F, Alloca) : nullptr;
    CallBase *CB = callOf(*Caller, Callee);
    EXPECT_TRUE(AI && CB) << Callee.str() << " " << Alloca.str();
    return AI && CB && isDynamicAllocaException(*AI, *CB, IsCallerRecursive, Ctx);
  }

  LLVMContext Context;
  std::unique_ptr<llvm::Module> M;
  Function *Caller = nullptr;
  ZemyxInlineParams Params;
  TargetLibraryInfoImpl TLII{Triple("x86_64-unknown-linux-gnu")};
  TargetLibraryInfo TLI{TLII};
  TargetTransformInfo TTI{DataLayout("")};
  InliningLoopInfoCache ILIC;
  InlineModuleFacts Facts;
};

TEST_F(DynamicAllocas, TheBudgetAdmitsUpToTheCallersLimit) {
  const ZemyxInlineHookContext Ctx = context(/*LTO=*/true, false);
  CallBase &CB = *callOf(*Caller, "sized");
  // A caller charged with 350 still admits one; the sum must pass the limit.
  Facts.DynamicAllocaCountMap[Caller] = 350;
  zemyxStartAnalysisForCall(CB, Ctx);
  EXPECT_TRUE(ask("sized", "a", Ctx));
  EXPECT_FALSE(ask("sized", "b", Ctx));
  zemyxFinalizeAnalysisForCall(CB, true, Ctx);
  EXPECT_EQ(Facts.DynamicAllocaCountMap[Caller], 351u);

  // An analysis that finds the call not inlinable charges nothing.
  Facts.DynamicAllocaCountMap[Caller] = 0;
  zemyxStartAnalysisForCall(CB, Ctx);
  EXPECT_TRUE(ask("sized", "a", Ctx));
  EXPECT_TRUE(ask("sized", "b", Ctx));
  zemyxFinalizeAnalysisForCall(CB, false, Ctx);
  EXPECT_EQ(Facts.DynamicAllocaCountMap[Caller], 0u);

  // A new analysis starts its own count.
  zemyxStartAnalysisForCall(CB, Ctx);
  EXPECT_EQ(Facts.DynamicAllocaCount, 0u);

  // Before the link, a recursive caller, or without the option: no budget.
  EXPECT_FALSE(ask("sized", "a", context(false, false)));
  EXPECT_FALSE(ask("sized", "a", Ctx, /*IsCallerRecursive=*/true));
  {
    OptionOverride<bool> Off("inlining-dyn-alloca-adjustable", false);
    EXPECT_FALSE(ask("sized", "a", Ctx));
  }
}

TEST_F(DynamicAllocas, SIMDPrivatesAreAlwaysExceptions) {
  for (bool Recursive : {false, true})
    EXPECT_TRUE(ask("simd", "p", context(false, false), Recursive)) << Recursive;
  // Without the mark a function may hold directives, the region is not seen.
  M->getFunction("simd")->removeFnAttr("may-have-openmp-directive");
  EXPECT_FALSE(ask("simd", "p", context(false, false)));
}

TEST_F(DynamicAllocas, SmallBuffersAndScalarTemporaries) {
  OptionOverride<bool> DTrans("dtrans-inline-heuristics", true);
  const ZemyxInlineHookContext Ctx = context(false, /*LibVHQ=*/true);
  EXPECT_TRUE(ask("chars", "small", Ctx));
  EXPECT_FALSE(ask("chars", "large", Ctx));
  EXPECT_TRUE(ask("scalars", "once", Ctx));
  EXPECT_FALSE(ask("scalars", "twice", Ctx));
  {
    OptionOverride<unsigned> Limit("inlining-dyn-alloca-max-char-array-size", 4097);
    EXPECT_TRUE(ask("chars", "large", Ctx));
  }
  // Without the support library the gate needs a whole Fortran program at
  // link time.
  const ZemyxInlineHookContext NoLib = context(false, false);
  EXPECT_FALSE(ask("chars", "small", NoLib));
  EXPECT_FALSE(ask("scalars", "once", NoLib));
}

} // namespace
