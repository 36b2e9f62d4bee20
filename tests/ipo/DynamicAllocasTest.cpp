// The dynamic allocas a callee may keep and still be inlined, and the budget
// of admitted allocas each caller is charged with.

#include "DopeVectorTypeInfo.h"
#include "inline_heuristics/InlineHeuristicsUtils.h"
#include "inline_heuristics/InliningLoopInfoCache.h"
#include "inline_heuristics/ZemyxInlineHooks.h"
#include "inline_heuristics/ZemyxInlineParams.h"

#include "IPOTestSupport.h"

#include <gtest/gtest.h>
#include <llvm/ADT/StringExtras.h>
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

// Asks whether single allocas may stay dynamic when their callee is inlined, and checks what the
// questions leave behind in the shared facts and on the calls. The fixture's tests use this one
// module: they build a hook context for a link stage, then ask about a callee and an alloca by
// name. Budget questions stand between a start and a finalize call, which open a count and charge
// it to the caller. The last test generates modules of its own and looks at the attributes put on
// the outer and inner calls, with a cache in the facts deciding repeated questions.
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

// Gives null both when no instruction has the name and when the named one is not an alloca; ask()
// reports either case as a failure.
AllocaInst *allocaNamed(Function &F, StringRef Name) {
  for (Instruction &I : instructions(F))
    if (I.getName() == Name)
      return dyn_cast<AllocaInst>(&I);
  return nullptr;
}

// Finds the first direct call only. getCalledFunction is null for an indirect call, hence the test
// before the name is read.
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

  // The two flags of extendInlineParams are the stage before the link and the link itself, so this
  // fixture never sets the first. The null entries leave out the profile summary, the queued
  // functions and the whole-program result, and the empty last entry leaves out the descriptor
  // table. The Params member is rewritten at each call.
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
    // Many tests expect false, so a missing alloca or call has to fail by itself; otherwise a
    // wrong name would look like a refusal.
    EXPECT_TRUE(AI && CB) << Callee.str() << " " << Alloca.str();
    return AI && CB && isDynamicAllocaException(*AI, *CB, IsCallerRecursive, Ctx);
  }

  LLVMContext Context;
  // The class is written with its namespace because the constant Module above hides it in this
  // scope. The context stands before it so that the module is destroyed first.
  std::unique_ptr<llvm::Module> M;
  Function *Caller = nullptr;
  ZemyxInlineParams Params;
  // Must precede TLI, which is built from it; members are initialized in the order of declaration.
  TargetLibraryInfoImpl TLII{Triple("x86_64-unknown-linux-gnu")};
  TargetLibraryInfo TLI{TLII};
  TargetTransformInfo TTI{DataLayout("")};
  InliningLoopInfoCache ILIC;
  // Holds both the count of the running analysis and the charge of every caller, so it lives
  // across the questions of a test. gtest builds a new fixture, and with it new facts, for each
  // test.
  InlineModuleFacts Facts;
};

TEST_F(DynamicAllocas, TheBudgetAdmitsUpToTheCallersLimit) {
  const ZemyxInlineHookContext Ctx = context(/*LTO=*/true, false);
  CallBase &CB = *callOf(*Caller, "sized");
  // A caller charged with 350 still admits one; the sum must pass the limit.
  Facts.DynamicAllocaCountMap[Caller] = 350;
  // Opens the count for this call at 0. The first question sees 350 + 0 and is admitted; that
  // raises the sum to 351, and the second alloca is refused.
  zemyxStartAnalysisForCall(CB, Ctx);
  EXPECT_TRUE(ask("sized", "a", Ctx));
  EXPECT_FALSE(ask("sized", "b", Ctx));
  // The true argument says the call is inlinable, so the one admitted alloca is added to the
  // caller's charge: 350 + 1 = 351.
  zemyxFinalizeAnalysisForCall(CB, true, Ctx);
  EXPECT_EQ(Facts.DynamicAllocaCountMap[Caller], 351u);

  // An analysis that finds the call not inlinable charges nothing.
  Facts.DynamicAllocaCountMap[Caller] = 0;
  // With a charge of 0 both allocas fit, so two admissions are pending when the finalize call
  // below throws them away.
  zemyxStartAnalysisForCall(CB, Ctx);
  EXPECT_TRUE(ask("sized", "a", Ctx));
  EXPECT_TRUE(ask("sized", "b", Ctx));
  zemyxFinalizeAnalysisForCall(CB, false, Ctx);
  EXPECT_EQ(Facts.DynamicAllocaCountMap[Caller], 0u);

  // A new analysis starts its own count.
  zemyxStartAnalysisForCall(CB, Ctx);
  // The round before admitted two allocas; they must not count against the next call that is
  // analysed.
  EXPECT_EQ(Facts.DynamicAllocaCount, 0u);

  // Before the link, a recursive caller, or without the option: no budget.
  EXPECT_FALSE(ask("sized", "a", context(false, false)));
  EXPECT_FALSE(ask("sized", "a", Ctx, /*IsCallerRecursive=*/true));
  {
    // Same context and alloca as the admitted case; only the option differs. The override ends
    // with the block and restores the saved value.
    OptionOverride<bool> Off("inlining-dyn-alloca-adjustable", false);
    EXPECT_FALSE(ask("sized", "a", Ctx));
  }
}

TEST_F(DynamicAllocas, SIMDPrivatesAreAlwaysExceptions) {
  // The private alloca is accepted through the region that names it, so neither the missing link
  // stage nor a recursive caller changes the answer.
  for (bool Recursive : {false, true})
    EXPECT_TRUE(ask("simd", "p", context(false, false), Recursive)) << Recursive;
  // Without the mark a function may hold directives, the region is not seen.
  M->getFunction("simd")->removeFnAttr("may-have-openmp-directive");
  // The attribute is removed last because it changes the module; the alloca and the region's
  // operand bundles are still there, yet the answer turns.
  EXPECT_FALSE(ask("simd", "p", context(false, false)));
}

TEST_F(DynamicAllocas, SmallBuffersAndScalarTemporaries) {
  OptionOverride<bool> DTrans("dtrans-inline-heuristics", true);
  const ZemyxInlineHookContext Ctx = context(false, /*LibVHQ=*/true);
  // These arrays have a constant size, but an alloca outside the entry block is not static, so the
  // question still arises. The bound is inclusive: 4096 elements pass and 4097 do not, until the
  // option below raises the limit to exactly 4097.
  EXPECT_TRUE(ask("chars", "small", Ctx));
  EXPECT_FALSE(ask("chars", "large", Ctx));
  // %once is stored one time before it is passed to @sink. The second store to %twice is the only
  // difference that matters between the two.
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

/// A module whose @caller passes `Descriptors` stack array descriptors to
/// @many, called once; each descriptor's address field holds a stack array
/// walked by two subscripts of strides 8 and `SecondStride`. @many passes
/// every descriptor on to @inner, also called once, and has a dynamic alloca.
std::string descriptorModule(unsigned Descriptors, bool WithTable, unsigned SecondStride) {
  std::string Params, Args, Body, Passes;
  for (unsigned I = 0; I < Descriptors; ++I) {
    const std::string N = utostr(I);
    // For two descriptors this gives "ptr %d0, ptr %d1". Passes receives the same text, because
    // the parameters of @many are also the arguments it hands to @inner; Args names the caller's
    // allocas, "ptr %dv0, ptr %dv1".
    Params += (I ? ", ptr %d" : "ptr %d") + N;
    Args += (I ? ", ptr %dv" : "ptr %dv") + N;
    Passes += (I ? ", ptr %d" : "ptr %d") + N;
    // For each descriptor: a descriptor and a 16-element array on the stack, the array's address
    // stored in field 0, then two chained subscripts. The second one starts from the result of the
    // first, and a SecondStride of 8 makes both strides equal.
    Body += "  %dv" + N + " = alloca %dv\n  %s" + N + " = alloca [16 x double]\n  %f" + N +
            " = getelementptr %dv, ptr %dv" + N + ", i64 0, i32 0\n  store ptr %s" + N +
            ", ptr %f" + N + "\n  %a" + N +
            " = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr %s" +
            N + ", i64 1)\n  %b" + N +
            " = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 " +
            utostr(SecondStride) + ", ptr %a" + N + ", i64 2)\n  call void @sink(ptr %b" + N +
            ")\n";
  }
  std::string Text = "target triple = \"x86_64-unknown-linux-gnu\"\n"
                     "%dv = type { ptr, i64, i64, i64, i64, i64, [1 x { i64, i64, i64 }] }\n"
                     "declare void @sink(ptr)\n"
                     "declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8, i64, i64, ptr, i64)\n";
  Text += "declare void @inner(" + Passes + ")\n";
  // %x is sized by %n, which makes it a dynamic alloca even in the entry block. It gives the test
  // something to ask about; the descriptors are what decides the mark.
  Text += "define internal void @many(" + Params + ", i64 %n) {\n  %x = alloca i8, i64 %n\n"
          "  call void @sink(ptr %x)\n  call void @inner(" + Passes + ")\n  ret void\n}\n";
  Text += "define void @caller(i64 %n) {\n" + Body + "  call void @many(" + Args +
          ", i64 %n)\n  ret void\n}\n";
  // Without this metadata the type %dv still exists and is used, but the table loaded from the
  // module does not know it.
  if (WithTable)
    Text += "!xqj.types.dv = !{!0}\n!0 = !{%dv zeroinitializer, double 0.0}\n";
  return Text;
}

// The first row meets every condition and each later row breaks one: 9 descriptors in place of 10,
// no table, strides 8 and 16, or the link stage.
TEST(DynamicAllocasPreLink, ManyDescriptorArgumentsMarkTheCallAndTheCallsPassingThemOn) {
  struct Case {
    const char *What;
    unsigned Descriptors;
    bool WithTable;
    unsigned SecondStride;
    bool PreLink;
    bool Marked;
  } Cases[] = {
      {"ten descriptors before the link", 10, true, 8, true, true},
      {"nine descriptors", 9, true, 8, true, false},
      {"no descriptor table", 10, false, 8, true, false},
      {"strides that never repeat", 10, true, 16, true, false},
      {"at link time", 10, true, 8, false, false},
  };
  for (const Case &C : Cases) {
    // A new context, module and facts for each row: marks stay on the calls and the cache is keyed
    // by function address, so reuse would mix the rows.
    LLVMContext Context;
    std::unique_ptr<llvm::Module> M =
        parse(Context, descriptorModule(C.Descriptors, C.WithTable, C.SecondStride));
    ASSERT_TRUE(M) << C.What;
    DopeVectorTypeInfo Table;
    Table.loadDopeVectorTypeMap(*M);
    const ZemyxInlineParams Params =
        extendInlineParams(getZemyxInlineParams(), C.PreLink, !C.PreLink);
    TargetLibraryInfoImpl TLII{Triple("x86_64-unknown-linux-gnu")};
    TargetLibraryInfo TLI{TLII};
    TargetTransformInfo TTI{DataLayout("")};
    InliningLoopInfoCache ILIC;
    InlineModuleFacts Facts;
    const ZemyxInlineHookContext Ctx{Params,  &TLI,  TTI,   nullptr, &ILIC, nullptr,
                                     &Facts,  nullptr, false, false,  &Table};
    Function &Many = *M->getFunction("many");
    CallBase *Outer = callOf(*M->getFunction("caller"), "many");
    CallBase *Inner = callOf(Many, "inner");
    AllocaInst *Dynamic = allocaNamed(Many, "x");
    ASSERT_TRUE(Outer && Inner && Dynamic) << C.What;
    // The returned answer is not used. What counts is the side effect, the attribute on the call
    // asked about and on the call inside @many.
    isDynamicAllocaException(*Dynamic, *Outer, false, Ctx);
    EXPECT_EQ(Outer->hasFnAttr("prefer-inline-scdynalloca"), C.Marked) << C.What;
    EXPECT_EQ(Inner->hasFnAttr("prefer-inline-scdynalloca"), C.Marked) << C.What;
    if (C.PreLink) {
      // The answer is kept for the callee, and the kept answer decides.
      EXPECT_EQ(Facts.MatchFunctionCache.contains(&Many), C.Marked) << C.What;
      EXPECT_EQ(Facts.NoMatchFunctionCache.contains(&Many), !C.Marked) << C.What;
      // Both marks are taken off first, so a mark found after the second question must have been
      // put there by it.
      Outer->removeFnAttr("prefer-inline-scdynalloca");
      Inner->removeFnAttr("prefer-inline-scdynalloca");
      DopeVectorTypeInfo Empty;
      // Shares Facts but brings an empty descriptor table. A new examination of @many would find
      // no descriptors, so a mark on the outer call can only come from the kept answer.
      const ZemyxInlineHookContext Forgetful{Params, &TLI,  TTI,   nullptr, &ILIC, nullptr,
                                             &Facts, nullptr, false, false,  &Empty};
      isDynamicAllocaException(*Dynamic, *Outer, false, Forgetful);
      EXPECT_EQ(Outer->hasFnAttr("prefer-inline-scdynalloca"), C.Marked) << C.What;
    }
  }
}

} // namespace
