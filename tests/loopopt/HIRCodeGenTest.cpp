// The code generator's driver and the HIR report emitter over HIR the
// framework built: the node factory's placeholders, loop reports written
// back into the loops they came from, and the report text of loops that
// carry remarks.

#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLNodeVisitor.h"
#include "HLRegion.h"
#include "LoopOptRegistry.h"
#include "OptRemark.h"
#include "OptReport.h"
#include "OptReportBuilder.h"
#include "OptReportOptions.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIROptReportEmitter.h"
#include "framework/IRRegion.h"

#include "DDRefUtils.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/ScalarEvolutionExpressions.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/CFG.h>
#include <llvm/IR/DebugProgramInstruction.h>
#include <llvm/IR/DiagnosticInfo.h>
#include <llvm/IR/DiagnosticPrinter.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/PatternMatch.h>
#include <llvm/IR/ValueHandle.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// An outer loop around an inner loop, then a second loop.
const char *const NestIR = R"(
target triple = "x86_64-pc-linux"
define void @nest(ptr %a, i64 %n) "prefer-function-level-region" "pre_loopopt" {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %ij = add i64 %i, %j
  %p = getelementptr inbounds i64, ptr %a, i64 %ij
  store i64 %ij, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %jdone = icmp eq i64 %j.next, %n
  br i1 %jdone, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %idone = icmp eq i64 %i.next, %n
  br i1 %idone, label %second, label %outer
second:
  %k = phi i64 [ 0, %outer.latch ], [ %k.next, %second ]
  %q = getelementptr inbounds i64, ptr %a, i64 %k
  store i64 0, ptr %q
  %k.next = add nuw nsw i64 %k, 1
  %kdone = icmp eq i64 %k.next, %n
  br i1 %kdone, label %exit, label %second
exit:
  ret void
}
)";

/// The managers wired as the pipelines wire them, with the function's HIR
/// built after SSA deconstruction.
struct Prepared {
  LLVMContext Context;
  std::unique_ptr<Module> M;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;

  explicit Prepared(const char *IR) {
    SMDiagnostic Error;
    M = parseAssemblyString(IR, Error, Context);
    EXPECT_TRUE(M) << Error.getMessage().str();
    registerLoopOptPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    run("loop-simplify,lcssa,hir-ssa-deconstruction");
  }
  void run(StringRef Pipeline) {
    FunctionPassManager FPM;
    ASSERT_FALSE(bool(PB.parsePassPipeline(FPM, Pipeline)));
    FPM.run(fn(), FAM);
  }
  Function &fn() { return *M->getFunction("nest"); }
  HIRFramework &hir() { return FAM.getResult<HIRFrameworkAnalysis>(fn()).get(); }
};

struct LoopList : HLNodeVisitor<LoopList> {
  using HLNodeVisitor<LoopList>::visit;
  void visit(HLLoop *L) { Loops.push_back(L); }
  std::vector<HLLoop *> Loops;
};

std::vector<HLLoop *> loopsOf(HIRFramework &HIR) {
  LoopList List;
  HIR.getHLNodeUtilsPtr()->visitAll(List);
  return List.Loops;
}

/// Gathers the text of every build error reported in the context.
void collectBuildErrors(LLVMContext &Context, std::string &Errors) {
  Context.setDiagnosticHandlerCallBack(
      [](const DiagnosticInfo *DI, void *Out) {
        if (DI->getSeverity() != DS_Error)
          return;
        raw_string_ostream OS(*static_cast<std::string *>(Out));
        DiagnosticPrinterRawOStream Printer(OS);
        DI->print(Printer);
      },
      &Errors);
}

/// Sets a report option for the scope of one test.
template <typename T> class ScopedReportOption {
public:
  ScopedReportOption(StringRef Name, T Value)
      : Opt(static_cast<cl::opt<T> *>(cl::getRegisteredOptions().lookup(Name))) {
    Saved = Opt->getValue();
    Opt->setValue(Value);
  }
  ~ScopedReportOption() { Opt->setValue(Saved); }

private:
  cl::opt<T> *Opt;
  T Saved;
};

TEST(HIRCodeGenDriver, PlaceholdersAndMarkersGoAndTheFunctionVerifies) {
  Prepared P(NestIR);
  ASSERT_TRUE(P.M);
  HIRFramework &HIR = P.hir();
  ASSERT_EQ(HIR.getRegions().size(), 1u);
  HLNodeUtils &HNU = *HIR.getHLNodeUtilsPtr();
  // A node the factory makes stands on a placeholder in the entry block;
  // it is never inserted, as a transform that dropped it again.
  HLInst *Copy = HNU.createCopyInst(
      HIR.getDDRefUtils().createConstDDRef(Type::getInt64Ty(P.Context), 5), "c");
  ASSERT_NE(HNU.getFirstDummyInst(), nullptr);
  WeakVH Placeholder(HNU.getFirstDummyInst());
  (void)Copy;
  P.run("hir-cg");
  EXPECT_EQ(Placeholder, nullptr) << "the placeholder survived";
  EXPECT_FALSE(P.fn().hasFnAttribute("hir_ssa_deconstructed"));
  EXPECT_FALSE(P.fn().hasFnAttribute("pre_loopopt"));
  EXPECT_FALSE(verifyModule(*P.M, &errs()));
  // The framework went with the function's change: the next request builds
  // it afresh, over the same manager, and the block runs again.
  P.run("hir-ssa-deconstruction,verify<hir>,hir-cg,hir-ssa-deconstruction,hir-cg");
  EXPECT_FALSE(verifyModule(*P.M, &errs()));
}

/// Dropping the function's markers changes no analysis: a function the
/// pass leaves as it was keeps every result but the framework; one whose
/// copies and marks it removed keeps none of them.
TEST(HIRCodeGenDriver, OnlyAChangedFunctionLosesItsAnalyses) {
  const char *const NoLoopIR = R"(
target triple = "x86_64-pc-linux"
define i64 @nest(ptr %a, i64 %n) "pre_loopopt" {
entry:
  %c = icmp sgt i64 %n, 0
  br i1 %c, label %pos, label %exit
pos:
  store i64 %n, ptr %a
  br label %exit
exit:
  %r = phi i64 [ 1, %pos ], [ 0, %entry ]
  ret i64 %r
}
)";
  struct Case {
    const char *Name;
    const char *IR;
    bool Kept;
  };
  const Case Cases[] = {
      {"no loop, no region", NoLoopIR, true},
      {"an unchanged region's copies and marks", NestIR, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Prepared P(C.IR);
    ASSERT_TRUE(P.M);
    P.run("hir-temp-cleanup,require<domtree>,require<loops>");
    ASSERT_NE(P.FAM.getCachedResult<HIRFrameworkAnalysis>(P.fn()), nullptr);
    P.run("hir-cg");
    EXPECT_FALSE(P.fn().hasFnAttribute("hir_ssa_deconstructed"));
    EXPECT_FALSE(P.fn().hasFnAttribute("pre_loopopt"));
    EXPECT_EQ(P.FAM.getCachedResult<HIRFrameworkAnalysis>(P.fn()), nullptr);
    EXPECT_EQ(P.FAM.getCachedResult<DominatorTreeAnalysis>(P.fn()) != nullptr, C.Kept);
    EXPECT_EQ(P.FAM.getCachedResult<LoopAnalysis>(P.fn()) != nullptr, C.Kept);
    EXPECT_FALSE(verifyModule(*P.M, &errs()));
  }
}

/// The store of 0 in the last loop takes 7 instead, as a transform would
/// change it; the region is marked changed.
void storeSevenInstead(HIRFramework &HIR) {
  struct Stores : HLNodeVisitor<Stores> {
    using HLNodeVisitor<Stores>::visit;
    void visit(HLInst *I) {
      auto *St = dyn_cast<StoreInst>(I->getLLVMInstruction());
      auto *Zero = St ? dyn_cast<ConstantInt>(St->getValueOperand()) : nullptr;
      if (Zero && Zero->isZero())
        Found.push_back(I);
    }
    std::vector<HLInst *> Found;
  } List;
  HIR.getHLNodeUtilsPtr()->visitAll(List);
  ASSERT_EQ(List.Found.size(), 1u);
  HLInst *Store = List.Found.front();
  Store->setRvalDDRef(
      HIR.getDDRefUtils().createConstDDRef(Type::getInt64Ty(HIR.getFunction().getContext()), 7));
  Store->getParentRegion()->setModified();
}

/// A region a transform changed is lowered with its change, no option
/// needed; one the lowering cannot handle fails the build naming it, and
/// the process lives.
TEST(HIRCodeGenDriver, ChangedRegionsAreLoweredOrRefusedClearly) {
  std::string Loops = NestIR;
  Loops.replace(Loops.find("\"prefer-function-level-region\" "), 31, "");
  Prepared P(Loops.c_str());
  ASSERT_TRUE(P.M);
  ASSERT_FALSE(P.hir().getRegions().empty());
  storeSevenInstead(P.hir());
  P.run("hir-cg");
  EXPECT_FALSE(verifyModule(*P.M, &errs()));
  std::string Text;
  raw_string_ostream(Text) << P.fn();
  EXPECT_NE(Text.find("store i64 7"), std::string::npos) << Text;
  EXPECT_NE(Text.find("br i1 true, label %region."), std::string::npos) << Text;

  // A function-level region is lowered as well.
  Prepared Whole(NestIR);
  ASSERT_TRUE(Whole.M);
  storeSevenInstead(Whole.hir());
  Whole.run("hir-cg");
  EXPECT_FALSE(verifyModule(*Whole.M, &errs()));
  Text.clear();
  raw_string_ostream(Text) << Whole.fn();
  EXPECT_NE(Text.find("store i64 7"), std::string::npos) << Text;
  EXPECT_NE(Text.find("br i1 true, label %region."), std::string::npos) << Text;

  // A loop that keeps a noalias scope declaration of its body declares it
  // again at the top of its new header, in each iteration.
  std::string WithDeclaration = NestIR;
  WithDeclaration.replace(WithDeclaration.find("  store i64 0, ptr %q"), 0,
                          "  call void @llvm.experimental.noalias.scope.decl(metadata !2)\n");
  WithDeclaration += "declare void @llvm.experimental.noalias.scope.decl(metadata)\n"
                     "!0 = distinct !{!0, !\"domain\"}\n!1 = distinct !{!1, !0, !\"scope\"}\n"
                     "!2 = !{!1}\n";
  Prepared Declared(WithDeclaration.c_str());
  ASSERT_TRUE(Declared.M);
  storeSevenInstead(Declared.hir());
  Declared.run("hir-cg");
  EXPECT_FALSE(verifyModule(*Declared.M, &errs()));
  Text.clear();
  raw_string_ostream(Text) << Declared.fn();
  EXPECT_NE(Text.find("store i64 7"), std::string::npos) << Text;
  // Only the new loop's header declares it (the old code is unreachable).
  unsigned Declarations = 0;
  for (BasicBlock &BB : Declared.fn())
    for (Instruction &I : BB) {
      auto *Decl = dyn_cast<NoAliasScopeDeclInst>(&I);
      if (!Decl || !BB.getName().starts_with("loop."))
        continue;
      ++Declarations;
      EXPECT_EQ(&I, &BB.front()) << Text;
      MDNode *List = Decl->getScopeList();
      ASSERT_EQ(List->getNumOperands(), 1u);
      auto *Scope = cast<MDNode>(List->getOperand(0));
      EXPECT_EQ(cast<MDString>(Scope->getOperand(2))->getString(), "scope");
    }
  EXPECT_EQ(Declarations, 1u) << Text;

  // A call of a function with variable arguments is made again with all
  // its arguments, the variable ones too.
  std::string WithVarArgs = NestIR;
  WithVarArgs.replace(WithVarArgs.find("  store i64 0, ptr %q"), 0,
                      "  call void (i64, ...) @va(i64 %k, i64 %n, double 1.5)\n");
  WithVarArgs += "declare void @va(i64, ...)\n";
  Prepared VarArgs(WithVarArgs.c_str());
  ASSERT_TRUE(VarArgs.M);
  storeSevenInstead(VarArgs.hir());
  VarArgs.run("hir-cg");
  EXPECT_FALSE(verifyModule(*VarArgs.M, &errs()));
  unsigned VarArgCalls = 0;
  for (Instruction &I : instructions(VarArgs.fn()))
    if (auto *Call = dyn_cast<CallInst>(&I); Call && Call->getCalledFunction() &&
                                             Call->getCalledFunction()->getName() == "va") {
      ++VarArgCalls;
      EXPECT_EQ(Call->arg_size(), 3u);
      EXPECT_TRUE(isa<ConstantFP>(Call->getArgOperand(2)));
    }
  EXPECT_EQ(VarArgCalls, 2u) << "the old call and the new one";
}

/// A SIMD-directive loop over a[0..n).
const char *const SimdIR = R"(
target triple = "x86_64-pc-linux"
define void @nest(ptr %a, i64 %n) "pre_loopopt" {
entry:
  br label %dir
dir:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %pre
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %end
end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
)";

/// The latch compare of the lowered loop: the one "condloop." compare.
ICmpInst *loweredLatchCompare(Function &F) {
  ICmpInst *Found = nullptr;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB)
      if (I.getName().starts_with("condloop."))
        Found = cast<ICmpInst>(&I);
  return Found;
}

// A SIMD loop's unit-stride latch tests the incremented IV against the
// bound plus one; a loop a transform gave stride 2 tests `next <= bound`
// like any other loop: against the bound plus one it would run once more
// whenever its last step lands just past the bound.
TEST(HIRCodeGenDriver, SIMDLoopLatchesAddOneToTheBoundOnlyForAUnitStride) {
  using namespace PatternMatch;
  for (int64_t Stride : {1, 2}) {
    SCOPED_TRACE(Stride);
    Prepared P(SimdIR);
    ASSERT_TRUE(P.M);
    std::vector<HLLoop *> Loops = loopsOf(P.hir());
    ASSERT_EQ(Loops.size(), 1u);
    HLLoop *L = Loops.front();
    ASSERT_NE(L->getSIMDEntryIntrinsic(), nullptr);
    L->setStrideDDRef(P.hir().getDDRefUtils().createConstDDRef(L->getIVType(), Stride));
    L->getParentRegion()->setModified();
    P.run("hir-cg");
    EXPECT_FALSE(verifyModule(*P.M, &errs()));
    ICmpInst *Cmp = loweredLatchCompare(P.fn());
    ASSERT_NE(Cmp, nullptr);
    Value *Bound = Cmp->getOperand(1);
    EXPECT_TRUE(match(Cmp->getOperand(0), m_Add(m_Value(), m_SpecificInt(Stride))));
    if (Stride == 1) {
      EXPECT_EQ(Cmp->getPredicate(), ICmpInst::ICMP_NE);
      EXPECT_TRUE(match(Bound, m_Add(m_Value(), m_One())));
    } else {
      EXPECT_TRUE(Cmp->getPredicate() == ICmpInst::ICMP_ULE ||
                  Cmp->getPredicate() == ICmpInst::ICMP_SLE);
      EXPECT_FALSE(match(Bound, m_Add(m_Value(), m_One())));
    }
  }
}

/// A loop over float4 elements: each is read, doubled and written to `b`.
const char *const MaskedIR = R"(
target triple = "x86_64-pc-linux"
define void @nest(ptr %a, ptr %b, i64 %n) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds <4 x float>, ptr %a, i64 %i
  %v = load <4 x float>, ptr %pa, align 16
  %w = fadd <4 x float> %v, %v
  %pb = getelementptr inbounds <4 x float>, ptr %b, i64 %i
  store <4 x float> %w, ptr %pb, align 16
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";

struct InstList : HLNodeVisitor<InstList> {
  using HLNodeVisitor<InstList>::visit;
  void visit(HLInst *I) { Insts.push_back(I); }
  std::vector<HLInst *> Insts;
};

// Masks the node factory put on HIR instructions: a masked load of a
// memory reference reads only its lanes, a temp written under a mask
// keeps its old value ("mload") in the other lanes, and a store under a
// mask becomes a masked store. Each mask is lowered where its
// instruction's code begins; any other shape of mask is refused.
TEST(HIRCodeGenDriver, MaskedInstructionsReadAndWriteOnlyTheirLanes) {
  using namespace PatternMatch;
  struct Row {
    const char *What;
    bool MaskLoad, MaskStore;
    unsigned Lanes; // of the mask: 4 fits, others are refused
  };
  const Row Rows[] = {
      {"load", true, false, 4},
      {"store", false, true, 4},
      {"both", true, true, 4},
      {"too few lanes", true, true, 2},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    Prepared P(MaskedIR);
    ASSERT_TRUE(P.M);
    InstList List;
    P.hir().getHLNodeUtilsPtr()->visitAll(List);
    HLInst *Load = nullptr, *Store = nullptr;
    for (HLInst *I : List.Insts) {
      if (isa<LoadInst>(I->getLLVMInstruction()))
        Load = I;
      if (isa<StoreInst>(I->getLLVMInstruction()))
        Store = I;
    }
    ASSERT_TRUE(Load && Store);
    LLVMContext &C = P.Context;
    SmallVector<Constant *, 4> Bits;
    for (unsigned K = 0; K < R.Lanes; ++K)
      Bits.push_back(ConstantInt::getBool(C, K % 2 == 0));
    Constant *Mask = ConstantVector::get(Bits);
    DDRefUtils &DRU = P.hir().getDDRefUtils();
    if (R.MaskLoad)
      Load->setMaskDDRef(DRU.createConstDDRef(Mask));
    if (R.MaskStore)
      Store->setMaskDDRef(DRU.createConstDDRef(Mask));
    Load->getParentRegion()->setModified();
    std::string Errors;
    collectBuildErrors(P.Context, Errors);
    P.run("hir-cg");
    EXPECT_FALSE(verifyModule(*P.M, &errs()));
    EXPECT_EQ(Errors, R.Lanes == 4 ? ""
                                   : "Function \"nest\": lowering HIR region 1 back to IR is "
                                     "not supported yet");

    std::vector<IntrinsicInst *> MaskedLoads, MaskedStores;
    std::vector<LoadInst *> MLoads;
    for (Instruction &I : instructions(P.fn())) {
      if (auto *II = dyn_cast<IntrinsicInst>(&I)) {
        if (II->getIntrinsicID() == Intrinsic::masked_load)
          MaskedLoads.push_back(II);
        if (II->getIntrinsicID() == Intrinsic::masked_store)
          MaskedStores.push_back(II);
      }
      if (auto *L = dyn_cast<LoadInst>(&I); L && L->getName().starts_with("mload"))
        MLoads.push_back(L);
    }
    if (R.Lanes != 4) {
      // Refused: the region keeps its old code only.
      EXPECT_TRUE(MaskedLoads.empty() && MaskedStores.empty() && MLoads.empty());
      continue;
    }
    EXPECT_EQ(MaskedLoads.size(), R.MaskLoad ? 1u : 0u);
    EXPECT_EQ(MLoads.size(), R.MaskLoad ? 1u : 0u);
    EXPECT_EQ(MaskedStores.size(), R.MaskStore ? 1u : 0u);
    if (R.MaskLoad && MaskedLoads.size() == 1 && MLoads.size() == 1) {
      IntrinsicInst *ML = MaskedLoads.front();
      EXPECT_EQ(ML->getArgOperand(1), Mask);
      EXPECT_EQ(ML->getParamAlign(0).valueOrOne().value(), 16u);
      // The slot gets the loaded lanes under the mask, the old ones else.
      LoadInst *Old = MLoads.front();
      auto *Sel = dyn_cast<SelectInst>(Old->getNextNode());
      ASSERT_NE(Sel, nullptr);
      EXPECT_EQ(Sel->getCondition(), Mask);
      EXPECT_EQ(Sel->getTrueValue(), ML);
      EXPECT_EQ(Sel->getFalseValue(), Old);
      auto *St = dyn_cast<StoreInst>(Sel->getNextNode());
      ASSERT_NE(St, nullptr);
      EXPECT_EQ(St->getValueOperand(), Sel);
      EXPECT_EQ(St->getPointerOperand(), Old->getPointerOperand());
    }
    if (R.MaskStore && MaskedStores.size() == 1) {
      IntrinsicInst *MS = MaskedStores.front();
      EXPECT_EQ(MS->getArgOperand(2), Mask);
      EXPECT_EQ(MS->getParamAlign(1).valueOrOne().value(), 16u);
      // The sum, read from its temp's slot.
      auto *Sum = dyn_cast<LoadInst>(MS->getArgOperand(0));
      ASSERT_NE(Sum, nullptr);
      EXPECT_TRUE(isa<AllocaInst>(Sum->getPointerOperand()));
      EXPECT_TRUE(Sum->getType()->isVectorTy());
    }
  }
}

/// The masked loop of a -g kernel: each element read is the source
/// variable "v".
const char *const MaskedDebugIR = R"(
target triple = "x86_64-pc-linux"
define void @nest(ptr %a, ptr %b, i64 %n) "pre_loopopt" !dbg !4 {
entry:
  br label %loop, !dbg !7
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds <4 x float>, ptr %a, i64 %i
  %v = load <4 x float>, ptr %pa, align 16, !dbg !7
    #dbg_value(<4 x float> %v, !8, !DIExpression(), !7)
  %w = fadd <4 x float> %v, %v, !dbg !7
  %pb = getelementptr inbounds <4 x float>, ptr %b, i64 %i
  store <4 x float> %w, ptr %pb, align 16, !dbg !7
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "k.cl", directory: "/")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "nest", scope: !1, file: !1, line: 1, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!7 = !DILocation(line: 2, column: 3, scope: !4)
!8 = !DILocalVariable(name: "v", scope: !4, file: !1, line: 2, type: !9)
!9 = !DICompositeType(tag: DW_TAG_array_type, baseType: !10, size: 128, flags: DIFlagVector, elements: !11)
!10 = !DIBasicType(name: "float", size: 32, encoding: DW_ATE_float)
!11 = !{!12}
!12 = !DISubrange(count: 4)
)";

// The slot of a temp that held a source variable declares it; when the
// region is refused after the slot was made (here by a mask of the wrong
// lane count on the read), the declare goes with the slot, and only the
// old records, on the old values, are left.
TEST(HIRCodeGenDriver, DeclaresOfSlotsGoWithARefusedRegion) {
  for (unsigned Lanes : {4u, 2u}) {
    SCOPED_TRACE(Lanes);
    Prepared P(MaskedDebugIR);
    ASSERT_TRUE(P.M);
    InstList List;
    P.hir().getHLNodeUtilsPtr()->visitAll(List);
    HLInst *Load = nullptr;
    for (HLInst *I : List.Insts)
      if (isa<LoadInst>(I->getLLVMInstruction()))
        Load = I;
    ASSERT_NE(Load, nullptr);
    SmallVector<Constant *, 4> Bits(Lanes, ConstantInt::getTrue(P.Context));
    Load->setMaskDDRef(P.hir().getDDRefUtils().createConstDDRef(ConstantVector::get(Bits)));
    Load->getParentRegion()->setModified();
    P.Context.setDiagnosticHandlerCallBack([](const DiagnosticInfo *, void *) {});
    P.run("hir-cg");
    EXPECT_FALSE(verifyModule(*P.M, &errs()));
    std::vector<const DbgVariableRecord *> Declares, Values;
    for (Instruction &I : instructions(P.fn()))
      for (const DbgVariableRecord &R : filterDbgVars(I.getDbgRecordRange()))
        (R.isDbgDeclare() ? Declares : Values).push_back(&R);
    std::string Text;
    raw_string_ostream(Text) << P.fn();
    ASSERT_EQ(Values.size(), 1u) << Text;
    EXPECT_EQ(Values.front()->getVariableLocationOp(0)->getName(), "v") << Text;
    if (Lanes != 4) {
      EXPECT_TRUE(Declares.empty()) << Text;
      continue;
    }
    ASSERT_EQ(Declares.size(), 1u) << Text;
    auto *Slot = dyn_cast<AllocaInst>(Declares.front()->getAddress());
    ASSERT_NE(Slot, nullptr) << Text;
    EXPECT_EQ(Declares.front()->getVariable(), Values.front()->getVariable());
    EXPECT_EQ(Declares.front()->getMarker()->MarkedInstr, Slot->getNextNode()) << Text;
  }
}

// A counted loop's latch: with a unit stride the IV before the step is
// tested against the bound (`ne`); with stride 2 the stepped IV must not
// pass it, compared signed when the loop does not wrap signed and
// unsigned when it may.
TEST(HIRCodeGenDriver, LatchComparesFollowTheStrideAndTheSignedWrapFlag) {
  using namespace PatternMatch;
  std::string Plain = SimdIR;
  for (auto [From, To] : {std::pair{"  %t = call token", "  br label %pre"},
                          std::pair{"  call void @llvm.directive.region.exit", "  ret void"}}) {
    const size_t Start = Plain.find(From);
    Plain.erase(Start, Plain.find(To) - Start);
  }
  struct Row {
    int64_t Stride;
    bool NSW;
    CmpInst::Predicate Expected;
  };
  for (const Row &R : {Row{1, true, ICmpInst::ICMP_NE}, Row{1, false, ICmpInst::ICMP_NE},
                       Row{2, true, ICmpInst::ICMP_SLE}, Row{2, false, ICmpInst::ICMP_ULE}}) {
    SCOPED_TRACE(testing::Message() << "stride " << R.Stride << (R.NSW ? " nsw" : ""));
    Prepared P(Plain.c_str());
    ASSERT_TRUE(P.M);
    std::vector<HLLoop *> Loops = loopsOf(P.hir());
    ASSERT_EQ(Loops.size(), 1u);
    HLLoop *L = Loops.front();
    ASSERT_EQ(L->getSIMDEntryIntrinsic(), nullptr);
    L->setStrideDDRef(P.hir().getDDRefUtils().createConstDDRef(L->getIVType(), R.Stride));
    L->setNSW(R.NSW);
    L->getParentRegion()->setModified();
    P.run("hir-cg");
    EXPECT_FALSE(verifyModule(*P.M, &errs()));
    ICmpInst *Cmp = loweredLatchCompare(P.fn());
    ASSERT_NE(Cmp, nullptr);
    EXPECT_EQ(Cmp->getPredicate(), R.Expected);
    Value *Next = Cmp->getOperand(0);
    if (R.Stride == 1) {
      // The IV itself, loaded from its slot.
      EXPECT_TRUE(isa<LoadInst>(Next));
      continue;
    }
    auto *Step = dyn_cast<BinaryOperator>(Next);
    ASSERT_NE(Step, nullptr);
    EXPECT_TRUE(match(Step, m_Add(m_Value(), m_SpecificInt(R.Stride))));
    EXPECT_TRUE(Step->hasNoUnsignedWrap());
    EXPECT_EQ(Step->hasNoSignedWrap(), R.NSW);
  }
}

TEST(HIRCodeGenDriver, LoopReportsReachTheirLoopsAtMediumVerbosityWithoutTheTree) {
  struct Row {
    OptReportVerbosity::Level Level;
    bool Written;
  } Rows[] = {{OptReportVerbosity::Low, false},
              {OptReportVerbosity::Medium, true},
              {OptReportVerbosity::High, true}};
  for (const Row &R : Rows) {
    ScopedReportOption<OptReportVerbosity::Level> Verbosity("zemyx-opt-report", R.Level);
    Prepared P(NestIR);
    ASSERT_TRUE(P.M);
    std::vector<HLLoop *> Loops = loopsOf(P.hir());
    ASSERT_EQ(Loops.size(), 3u);
    OptReport Report = OptReport::createEmptyOptReport(P.Context);
    Report.addRemark(OptRemark::get(P.Context, OptRemarkID::Remark15300));
    Loops[1]->setOptReport(Report);
    ASSERT_NE(Loops[1]->getOrigLoop(), nullptr);
    BasicBlock *InnerHeader = Loops[1]->getOrigLoop()->getHeader();
    BasicBlock *OuterHeader = Loops[0]->getOrigLoop()->getHeader();
    P.run("hir-cg");
    // The change dropped the loop information the HIR was built over.
    LoopInfo &LI = P.FAM.getResult<LoopAnalysis>(P.fn());
    const OptReport InLoop =
        OptReport::findOptReportInLoopID(LI.getLoopFor(InnerHeader)->getLoopID());
    EXPECT_EQ(bool(InLoop), R.Written) << "verbosity " << unsigned(R.Level);
    if (InLoop) {
      EXPECT_EQ(InLoop, Report);
    }
    // The loops without a report of their own get none.
    EXPECT_FALSE(OptReport::findOptReportInLoopID(LI.getLoopFor(OuterHeader)->getLoopID()));
    EXPECT_FALSE(verifyModule(*P.M, &errs()));
  }
}

/// The store of 0 in the last loop, as the framework built it.
HLInst *storeOfZero(HIRFramework &HIR) {
  InstList List;
  HIR.getHLNodeUtilsPtr()->visitAll(List);
  for (HLInst *I : List.Insts)
    if (auto *St = dyn_cast<StoreInst>(I->getLLVMInstruction()))
      if (auto *Zero = dyn_cast<ConstantInt>(St->getValueOperand()); Zero && Zero->isZero())
        return I;
  return nullptr;
}

// A transform that jumps over a node with a goto may leave the node after
// the goto with no label of its own: it is never reached, and the lowered
// code still verifies (its block has no predecessor) and skips it; so do
// two such nodes.
TEST(HIRCodeGenDriver, NodesAfterAGotoWithoutALabelGetABlockOfTheirOwn) {
  struct Row {
    const char *What;
    bool SecondNode;
  } Rows[] = {
      {"one node skipped", false},
      {"two nodes skipped", true},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    std::string Loops = NestIR;
    Loops.replace(Loops.find("\"prefer-function-level-region\" "), 31, "");
    Prepared P(Loops.c_str());
    ASSERT_TRUE(P.M);
    HIRFramework &HIR = P.hir();
    HLNodeUtils &HNU = *HIR.getHLNodeUtilsPtr();
    HLInst *Store = storeOfZero(HIR);
    ASSERT_NE(Store, nullptr);
    HLLabel *Skip = HNU.createHLLabel("skip");
    HNU.insertAfter(Store, Skip);
    if (R.SecondNode)
      HNU.insertBefore(Skip, HNU.createCopyInst(HIR.getDDRefUtils().createConstDDRef(
                                                    Type::getInt64Ty(P.Context), 5),
                                                "dead"));
    HNU.insertBefore(Store, HNU.createHLGoto(Skip));
    Store->getParentRegion()->setModified();
    // The HIR goes with the lowering; the old code stays.
    const Instruction *OldStore = Store->getLLVMInstruction();
    P.run("hir-cg");
    EXPECT_FALSE(verifyModule(*P.M, &errs()));
    std::string Text;
    raw_string_ostream(Text) << P.fn();
    EXPECT_NE(Text.find("br i1 true, label %region."), std::string::npos) << Text;
    // The new code's store of 0 to memory (not to a slot) sits in a block
    // nothing branches to.
    unsigned NewStores = 0;
    for (BasicBlock &BB : P.fn())
      for (Instruction &I : BB) {
        auto *St = dyn_cast<StoreInst>(&I);
        auto *Zero = St ? dyn_cast<ConstantInt>(St->getValueOperand()) : nullptr;
        if (!Zero || !Zero->isZero() || isa<AllocaInst>(St->getPointerOperand()) ||
            St == OldStore)
          continue;
        ++NewStores;
        EXPECT_TRUE(pred_empty(&BB)) << BB.getName().str() << "\n" << Text;
      }
    EXPECT_EQ(NewStores, 1u) << Text;
  }
}

/// A loop whose exit block reads what its last iteration wrote.
const char *const ExitPhiIR = R"(
target triple = "x86_64-pc-linux"
define i64 @nest(ptr %a, i64 %n) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p, align 8
  %w = add i64 %v, 1
  store i64 %w, ptr %p, align 8
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i64 [ %w, %loop ]
  ret i64 %r
}
)";

// An old exiting block that reaches the region's successor twice (a switch
// with two cases to it) gives the successor's phi two entries from one
// block. Each new edge to the successor takes the value once: the region's
// own exit, and a goto a transform placed inside the loop. (No loop leaving
// through a switch forms a region, so the latch is made into such a switch
// once the HIR stands: the same successors, two edges to the exit.)
TEST(HIRCodeGenDriver, SuccessorPhisTakeOneEntryPerNewEdge) {
  struct Row {
    const char *What;
    bool EarlyExit;
    unsigned NewEdges;
  } Rows[] = {
      {"the region's exit", false, 1},
      {"the region's exit and a goto out of the loop", true, 2},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    Prepared P(ExitPhiIR);
    ASSERT_TRUE(P.M);
    HIRFramework &HIR = P.hir();
    ASSERT_EQ(HIR.getRegions().size(), 1u);
    HLRegion *Region = HIR.getRegions().front();
    BasicBlock *Latch = const_cast<BasicBlock *>(Region->getIRRegion().getExitBBlock());
    ASSERT_NE(Latch, nullptr);
    auto *Br = cast<BranchInst>(Latch->getTerminator());
    BasicBlock *Header = Br->getSuccessor(0);
    BasicBlock *Exit = Br->getSuccessor(1);
    ASSERT_EQ(Exit->getName(), "exit");
    Value *IVNext = cast<ICmpInst>(Br->getCondition())->getOperand(0);
    auto *Switch = SwitchInst::Create(IVNext, Header, 2, Br->getIterator());
    Switch->addCase(ConstantInt::get(cast<IntegerType>(IVNext->getType()), 100), Exit);
    Switch->addCase(ConstantInt::get(cast<IntegerType>(IVNext->getType()), 200), Exit);
    Br->eraseFromParent();
    PHINode *Phi = &*Exit->phis().begin();
    Phi->addIncoming(Phi->getIncomingValue(0), Latch);
    ASSERT_FALSE(verifyFunction(P.fn(), &errs()));

    if (R.EarlyExit) {
      std::vector<HLLoop *> Loops = loopsOf(HIR);
      ASSERT_EQ(Loops.size(), 1u);
      HLNodeUtils &HNU = *HIR.getHLNodeUtilsPtr();
      HNU.insertAsLastChild(Loops.front(), HNU.createHLGoto(Latch, Exit));
    }
    Region->setModified();
    P.run("hir-cg");
    std::string Text;
    raw_string_ostream(Text) << P.fn();
    EXPECT_FALSE(verifyModule(*P.M, &errs())) << Text;
    ASSERT_NE(Text.find("br i1 true, label %region."), std::string::npos) << Text;

    // The old block (split from the old header, which keeps the phis)
    // keeps its two entries; each new block has one edge to the exit and
    // one entry, the live-out value read from its slot.
    unsigned NewEntries = 0;
    bool SawOld = false;
    for (BasicBlock *Pred : predecessors(Exit)) {
      const unsigned Edges = count(successors(Pred), Exit);
      unsigned Entries = 0;
      for (unsigned K = 0; K < Phi->getNumIncomingValues(); ++K)
        if (Phi->getIncomingBlock(K) == Pred)
          ++Entries;
      if (isa<SwitchInst>(Pred->getTerminator())) {
        EXPECT_EQ(Edges, 2u) << Text;
        EXPECT_EQ(Entries, 2u) << Text;
        SawOld = true;
        continue;
      }
      EXPECT_EQ(Edges, 1u) << Pred->getName().str() << "\n" << Text;
      EXPECT_EQ(Entries, 1u) << Pred->getName().str() << "\n" << Text;
      auto *In = dyn_cast<LoadInst>(Phi->getIncomingValueForBlock(Pred));
      EXPECT_TRUE(In && isa<AllocaInst>(In->getPointerOperand()) && In->getParent() == Pred)
          << Text;
      ++NewEntries;
    }
    EXPECT_TRUE(SawOld) << Text;
    EXPECT_EQ(NewEntries, R.NewEdges) << Text;
    EXPECT_EQ(Phi->getNumIncomingValues(), 2 + R.NewEdges) << Text;
  }
}

/// A loop that reads, adds one and writes back a[i].
const char *const LoadStoreIR = R"(
target triple = "x86_64-pc-linux"
define void @nest(ptr %a, i64 %n) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p, align 8
  %w = add i64 %v, 1
  store i64 %w, ptr %p, align 8
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

/// The loads or stores of `F` other than `Old` that are not simple.
template <typename AccessT> std::vector<AccessT *> otherNonSimple(Function &F, const Instruction *Old) {
  std::vector<AccessT *> Found;
  for (Instruction &I : instructions(F))
    if (auto *A = dyn_cast<AccessT>(&I); A && A != Old && !A->isSimple())
      Found.push_back(A);
  return Found;
}

// Volatile and atomic accesses are made again as such: the new load or
// store keeps the old one's volatility, ordering and synchronisation scope.
// (Region identification keeps such loops out of HIR; the flags are set on
// the old instructions once the HIR stands on them, as a transform's HIR
// could hold them.)
TEST(HIRCodeGenDriver, VolatileAndAtomicAccessesKeepTheirKind) {
  struct Row {
    const char *What;
    bool Load;
    bool Volatile;
    AtomicOrdering Ordering;
    SyncScope::ID Scope;
  } Rows[] = {
      {"volatile load", true, true, AtomicOrdering::NotAtomic, SyncScope::System},
      {"atomic load", true, false, AtomicOrdering::Acquire, SyncScope::SingleThread},
      {"volatile atomic load", true, true, AtomicOrdering::Monotonic, SyncScope::System},
      {"volatile store", false, true, AtomicOrdering::NotAtomic, SyncScope::System},
      {"atomic store", false, false, AtomicOrdering::Release, SyncScope::SingleThread},
      {"sequentially consistent store", false, false, AtomicOrdering::SequentiallyConsistent,
       SyncScope::System},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    ScopedReportOption<bool> Force("force-hir-cg", true);
    Prepared P(LoadStoreIR);
    ASSERT_TRUE(P.M);
    ASSERT_EQ(P.hir().getRegions().size(), 1u);
    Instruction *Old = nullptr;
    for (Instruction &I : instructions(P.fn()))
      if (R.Load ? isa<LoadInst>(I) : isa<StoreInst>(I))
        Old = &I;
    ASSERT_NE(Old, nullptr);
    if (auto *Load = dyn_cast<LoadInst>(Old)) {
      Load->setVolatile(R.Volatile);
      Load->setAtomic(R.Ordering, R.Scope);
    } else {
      auto *Store = cast<StoreInst>(Old);
      Store->setVolatile(R.Volatile);
      Store->setAtomic(R.Ordering, R.Scope);
    }
    P.run("hir-cg");
    EXPECT_FALSE(verifyModule(*P.M, &errs()));
    std::string Text;
    raw_string_ostream(Text) << P.fn();
    ASSERT_NE(Text.find("br i1 true, label %region.1"), std::string::npos) << Text;
    auto Check = [&](auto *New) {
      EXPECT_EQ(New->isVolatile(), R.Volatile) << Text;
      EXPECT_EQ(New->getOrdering(), R.Ordering) << Text;
      EXPECT_EQ(New->getSyncScopeID(), R.Scope) << Text;
      EXPECT_FALSE(isa<AllocaInst>(New->getPointerOperand())) << "a slot access: " << Text;
      EXPECT_EQ(New->getAlign(), Align(8));
    };
    if (R.Load) {
      std::vector<LoadInst *> New = otherNonSimple<LoadInst>(P.fn(), Old);
      ASSERT_EQ(New.size(), 1u) << Text;
      Check(New.front());
    } else {
      std::vector<StoreInst *> New = otherNonSimple<StoreInst>(P.fn(), Old);
      ASSERT_EQ(New.size(), 1u) << Text;
      Check(New.front());
    }
  }
}

// An instruction of a kind that has no lowering fails the build, naming the
// function, the region and the instruction, whether or not a transform
// changed its region; the function is left as it was and verifies.
TEST(HIRCodeGenDriver, AnInstructionWithoutALoweringFailsTheBuild) {
  for (bool Changed : {false, true}) {
    SCOPED_TRACE(Changed ? "changed region" : "forced region");
    ScopedReportOption<bool> Force("force-hir-cg", !Changed);
    Prepared P(LoadStoreIR);
    ASSERT_TRUE(P.M);
    std::string Errors;
    collectBuildErrors(P.Context, Errors);
    InstList List;
    P.hir().getHLNodeUtilsPtr()->visitAll(List);
    HLInst *Store = nullptr;
    for (HLInst *I : List.Insts)
      if (isa<StoreInst>(I->getLLVMInstruction()))
        Store = I;
    ASSERT_NE(Store, nullptr);
    auto *Fence = new FenceInst(P.Context, AtomicOrdering::SequentiallyConsistent, SyncScope::System,
                                Store->getLLVMInstruction()->getIterator());
    HLNodeUtils &HNU = *P.hir().getHLNodeUtilsPtr();
    HNU.insertBefore(Store, HNU.createHLInst(Fence));
    if (Changed)
      Store->getParentRegion()->setModified();
    P.run("hir-cg");
    EXPECT_EQ(Errors, "Function \"nest\": HIR region 1 holds a \"fence\" instruction, which HIR "
                      "code generation cannot lower");
    EXPECT_FALSE(verifyModule(*P.M, &errs()));
    std::string Text;
    raw_string_ostream(Text) << P.fn();
    EXPECT_EQ(Text.find("region."), std::string::npos) << Text;
  }
}

// A blob of a kind the expression emitter does not take (a transform
// could make one; the parser never does), alone or inside one it takes,
// fails the build naming the function; the function is left as it was.
TEST(HIRCodeGenDriver, ABlobOfAKindWithoutALoweringFailsTheBuild) {
  enum class Plant { VScale, AddRec, VScaleInsideAnAdd };
  struct Row {
    const char *What;
    Plant Kind;
    SCEVTypes Expected;
  } Rows[] = {
      {"vscale", Plant::VScale, scVScale},
      {"recurrence of the region's loop", Plant::AddRec, scAddRecExpr},
      {"vscale as an operand of an add", Plant::VScaleInsideAnAdd, scAddExpr},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    Prepared P(LoadStoreIR);
    ASSERT_TRUE(P.M);
    std::string Errors;
    collectBuildErrors(P.Context, Errors);
    HIRFramework &HIR = P.hir();
    ScalarEvolution &SE = HIR.getSE();
    Type *I64 = Type::getInt64Ty(P.Context);
    const SCEV *Planted = nullptr;
    switch (R.Kind) {
    case Plant::VScale:
      Planted = SE.getVScale(I64);
      break;
    case Plant::AddRec: {
      LoopInfo &LI = P.FAM.getResult<LoopAnalysis>(P.fn());
      ASSERT_EQ(LI.getTopLevelLoops().size(), 1u);
      Planted = SE.getAddRecExpr(SE.getZero(I64), SE.getOne(I64), LI.getTopLevelLoops().front(),
                                 SCEV::FlagAnyWrap);
      break;
    }
    case Plant::VScaleInsideAnAdd:
      Planted = SE.getAddExpr(SE.getSCEV(P.fn().getArg(1)), SE.getVScale(I64));
      break;
    }
    ASSERT_EQ(Planted->getSCEVType(), R.Expected);
    InstList List;
    HIR.getHLNodeUtilsPtr()->visitAll(List);
    HLInst *Store = nullptr;
    for (HLInst *I : List.Insts)
      if (isa<StoreInst>(I->getLLVMInstruction()))
        Store = I;
    ASSERT_NE(Store, nullptr);
    CanonExpr *CE = HIR.getCanonExprUtils().createCanonExpr(I64);
    CE->addBlob(HIR.getBlobUtils().findOrInsertBlob(Planted), 1);
    Store->setRvalDDRef(HIR.getDDRefUtils().createScalarRegDDRef(GenericRvalSymbase, CE));
    Store->getParentRegion()->setModified();
    P.run("hir-cg");
    EXPECT_EQ(Errors, "Function \"nest\": lowering HIR region 1 back to IR is not supported yet");
    EXPECT_FALSE(verifyModule(*P.M, &errs()));
    std::string Text;
    raw_string_ostream(Text) << P.fn();
    EXPECT_EQ(Text.find("region."), std::string::npos) << Text;
    EXPECT_EQ(Text.find("vscale"), std::string::npos) << Text;
  }
}

/// The function's report after code generation: it is given one before
/// the region's report is placed under it, as region identification places
/// it in the tree form.
OptReport functionReport(Function &F) { return OptReportTraits<Function>::getOptReport(F); }

// A lowered region hands its report on: in the tree form its report takes
// the place of its IR region's and is collapsed into the function's report
// (kept a level of its own with "hir-cg-preserve-region-opt-report");
// without the tree its first child joins the function's report.
TEST(HIRCodeGenDriver, LoweredRegionsHandOnTheirReports) {
  struct Row {
    const char *What;
    bool Tree;
    bool Preserve;
  } Rows[] = {
      {"tree, collapsed", true, false},
      {"tree, region level kept", true, true},
      {"no tree", false, false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    ScopedReportOption<OptReportVerbosity::Level> Verbosity("zemyx-opt-report",
                                                            OptReportVerbosity::Low);
    ScopedReportOption<bool> Tree("zemyx-opt-report-meta-tree", R.Tree);
    ScopedReportOption<bool> Preserve("hir-cg-preserve-region-opt-report", R.Preserve);
    Prepared P(LoadStoreIR);
    ASSERT_TRUE(P.M);
    ASSERT_EQ(P.hir().getRegions().size(), 1u);
    HLRegion *Region = P.hir().getRegions().front();
    OptReportBuilder Builder(P.Context, OptReportPhase::Loop);
    OptReport IRReport = Region->getIRRegion().getOptReport();
    if (R.Tree) {
      ASSERT_TRUE(IRReport);
      if (!IRReport.parent())
        IRReport.moveAsLastChildDeep(OptReportThunk<Function>(P.fn(), Builder).getOrCreateOptReport());
    }
    // What a transform leaves: a region report holding a remark and the
    // report of its loop.
    OptReport RegionReport = OptReport::createEmptyOptReport(P.Context);
    RegionReport.setTitle("HIR");
    RegionReport.addRemark(OptRemark::get(P.Context, OptRemarkID::Remark25260));
    OptReport LoopReport = OptReport::createEmptyOptReport(P.Context);
    LoopReport.addRemark(OptRemark::get(P.Context, OptRemarkID::Remark15300));
    if (R.Tree)
      LoopReport.moveAsLastChildDeep(RegionReport);
    else
      RegionReport.addChild(LoopReport);
    Region->setOptReport(RegionReport);
    Region->setModified();
    P.run("hir-cg");
    EXPECT_FALSE(verifyModule(*P.M, &errs()));
    OptReport FnReport = functionReport(P.fn());
    ASSERT_TRUE(FnReport);
    if (!R.Tree) {
      EXPECT_EQ(FnReport.firstChild(), LoopReport);
      continue;
    }
    auto HasRemark = [](OptReport Rep, unsigned ID) {
      for (const OptRemark &M : Rep.remarks())
        if (M.getRemarkID() == ID)
          return true;
      return false;
    };
    if (R.Preserve) {
      EXPECT_EQ(RegionReport.parent(), FnReport);
      EXPECT_EQ(LoopReport.parent(), RegionReport);
      EXPECT_FALSE(HasRemark(FnReport, 25260));
    } else {
      EXPECT_TRUE(HasRemark(FnReport, 25260));
      EXPECT_EQ(LoopReport.parent(), FnReport);
      for (OptReport C : FnReport.children())
        EXPECT_NE(C.title(), "HIR") << "a region level survived";
    }
    EXPECT_NE(IRReport.parent(), FnReport) << "the IR region's report stayed";
  }
}

TEST(HIROptReportEmitter, RemarksBeforeInnerLoopsAndSiblingsAfterTheLoop) {
  ScopedReportOption<OptReportVerbosity::Level> Verbosity("zemyx-opt-report",
                                                          OptReportVerbosity::Low);
  Prepared P(NestIR);
  ASSERT_TRUE(P.M);
  std::vector<HLLoop *> Loops = loopsOf(P.hir());
  ASSERT_EQ(Loops.size(), 3u);
  OptReport Outer = OptReport::createEmptyOptReport(P.Context);
  Outer.addRemark(OptRemark::get(P.Context, OptRemarkID::Remark15300));
  // A loop that went away beside the outer one.
  OptReport Gone = OptReport::createEmptyOptReport(P.Context);
  Gone.addRemark(OptRemark::get(P.Context, OptRemarkID::Remark25260));
  Outer.addSibling(Gone);
  Loops[0]->setOptReport(Outer);
  std::string Text;
  raw_string_ostream OS(Text);
  HIROptReportEmitter::run(P.fn(), P.hir(), OS);
  EXPECT_EQ(Text, "Report from: HIR Loop optimizations framework for : nest\n"
                  "\n"
                  "LOOP BEGIN\n"
                  "    remark #15300: LOOP WAS VECTORIZED\n"
                  "\n"
                  "    LOOP BEGIN\n"
                  "    LOOP END\n"
                  "LOOP END\n"
                  "\n"
                  "LOOP BEGIN\n"
                  "    remark #25260: Dead loop optimized away\n"
                  "LOOP END\n"
                  "\n"
                  "LOOP BEGIN\n"
                  "LOOP END\n"
                  "=================================================================\n"
                  "\n");
}

} // namespace
