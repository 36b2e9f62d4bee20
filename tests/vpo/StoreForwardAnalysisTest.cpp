// Masked stores whose memory a load of the loop reads back, on plans
// imported from small loops whose conditional block is given its predicate
// by hand, as predication would.

#include "Vectorizer/Analysis/StoreForwardAnalysis.h"
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

// In @f, `then` stores a[i] under %cond and loads a[i] and a[i+1] after it;
// the header loads a[i] before the store. `plain` stores b[i] unmasked and
// loads it. In @priv the private array is stored to under the condition
// and read through a phi.
constexpr const char *IR = R"(
define void @f(ptr %a, ptr %b, i64 %n, i64 %x) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %join]
  %pa = getelementptr i32, ptr %a, i64 %i
  %early = load i32, ptr %pa
  %pb = getelementptr i32, ptr %b, i64 %i
  store i32 1, ptr %pb
  %plain = load i32, ptr %pb
  %cond = icmp eq i64 %i, %x
  br i1 %cond, label %then, label %join
then:
  store i32 2, ptr %pa
  %same = load i32, ptr %pa
  %i1 = add i64 %i, 1
  %pa1 = getelementptr i32, ptr %a, i64 %i1
  %next = load i32, ptr %pa1
  br label %join
join:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @priv(i64 %n, i64 %x) {
entry:
  %mem = alloca [4 x i32]
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %join]
  %k = and i64 %i, 3
  %cond = icmp eq i64 %i, %x
  br i1 %cond, label %then, label %join
then:
  %e = getelementptr [4 x i32], ptr %mem, i64 0, i64 %k
  store i32 2, ptr %e
  br label %read
read:
  %p = phi ptr [%e, %then]
  %v = load i32, ptr %p
  br label %join
join:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

struct StoreForwarding : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<TargetLibraryInfoImpl> TLII;
  std::unique_ptr<TargetLibraryInfo> TLI;
  std::unique_ptr<AssumptionCache> AC;
  std::unique_ptr<ScalarEvolution> SE;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanVector> Plan;

  void build(StringRef Name, bool Masked = false, bool Nested = false) {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    Function &F = *M->getFunction(Name);
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
    TLII = std::make_unique<TargetLibraryInfoImpl>(M->getTargetTriple());
    TLI = std::make_unique<TargetLibraryInfo>(*TLII);
    AC = std::make_unique<AssumptionCache>(F);
    SE = std::make_unique<ScalarEvolution>(F, *TLI, *AC, *DT, *LI);
    Externals = std::make_unique<VPExternalValues>(M.get());
    if (Masked)
      Plan = std::make_unique<VPlanMasked>(*Externals, Unlinked);
    else
      Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    Plan->setIsNestedLoop(Nested);
    VPlanLoopCFGBuilder Builder(Plan.get(), *LI->begin(), LI.get(), nullptr, nullptr);
    Builder.buildCFG();
    Plan->computeDT();
    Plan->computeVPLoopInfo();
    VPAnalysesFactory(*SE, *LI->begin(), DT.get(), M->getDataLayout())
        .populateVPlanAnalyses(*Plan);
    // The predicate of the conditional block.
    VPInstruction *Cond = value("cond");
    VPBasicBlock *Then = nullptr;
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (auto *S = dyn_cast<VPLoadStoreInst>(&I))
          if (!S->isLoadLike() && BB.getName() != Cond->getParent()->getName())
            Then = &BB;
    ASSERT_NE(Then, nullptr);
    Then->setBlockPredicate(Cond);
  }
  void TearDown() override { Plan.reset(); }

  VPInstruction *value(StringRef Name) {
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (I.getOrigName() == Name)
          return &I;
    ADD_FAILURE() << "no value " << Name.str();
    return nullptr;
  }
  /// The store of block `Of` (the block holding instruction `Of`).
  const VPLoadStoreInst *storeNear(StringRef Of, bool InSameBlock) {
    VPBasicBlock *Near = value(Of)->getParent();
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (auto *S = dyn_cast<VPLoadStoreInst>(&I))
          if (!S->isLoadLike() && ((&BB == Near) == InSameBlock))
            return S;
    return nullptr;
  }
  const StoreForwardAnalysis &run() {
    Plan->runSFwdA();
    return *Plan->getStoreForwardAnalysis();
  }
};

TEST_F(StoreForwarding, ALoadOfTheNextElementOrAnUnmaskedStoreIsNotRecorded) {
  build("f");
  // Drop the loads of a[i] but the one of a[i + 1]: not the same address.
  for (const char *Name : {"same", "early"})
    cast<VPLoadStoreInst>(value(Name))->setAddressSCEV(nullptr);
  const VPLoadStoreInst *Masked = storeNear("cond", /*InSameBlock=*/false);
  const VPLoadStoreInst *Plain = storeNear("plain", /*InSameBlock=*/true);
  EXPECT_FALSE(run().isForwardedStore(Masked));
  EXPECT_FALSE(run().isForwardedStore(Plain));
}

TEST_F(StoreForwarding, LoadsAfterTheStoreCountAndLoadsBeforeOnlyInNestedMaskedPlans) {
  struct Row {
    bool Masked, Nested, KeepLater;
    bool Recorded;
  } Rows[] = {
      {false, false, true, true},   // a[i] loaded after the masked store
      {false, false, false, false}, // only the load before it
      {true, false, false, false},
      {true, true, false, true},
  };
  for (const Row &R : Rows) {
    build("f", R.Masked, R.Nested);
    if (!R.KeepLater)
      cast<VPLoadStoreInst>(value("same"))->setAddressSCEV(nullptr);
    const VPLoadStoreInst *Masked = storeNear("cond", false);
    EXPECT_EQ(run().isForwardedStore(Masked), R.Recorded)
        << R.Masked << R.Nested << R.KeepLater;
    // The unmasked store of b[i] is never recorded.
    EXPECT_FALSE(run().isForwardedStore(storeNear("plain", true)));
    Plan.reset();
  }
}

TEST_F(StoreForwarding, APrivateReachedThroughAPhiIsMatched) {
  build("priv");
  // The entity lowering's private memory in place of the loop's alloca.
  VPBasicBlock *Preheader = (*Plan->getVPLoopInfo()->begin())->getLoopPreheader();
  ASSERT_NE(Preheader, nullptr);
  VPValue *Mem = cast<VPInstruction>(value("e"))->getOperand(0);
  auto *Priv = new VPAllocatePrivate(Mem->getType(), ArrayType::get(Type::getInt32Ty(Ctx), 4),
                                     Align(4), 7);
  Preheader->insert(Preheader->begin(), Priv);
  Mem->replaceAllUsesWith(Priv, /*InvalidateIR=*/true);
  for (VPBasicBlock &BB : *Plan)
    for (VPInstruction &I : BB)
      if (auto *MI = dyn_cast<VPLoadStoreInst>(&I))
        MI->setAddressSCEV(nullptr);
  EXPECT_TRUE(run().isForwardedStore(storeNear("e", true)));
}

TEST_F(StoreForwarding, APlanWithoutLoopsHasNoResult) {
  VPExternalValues E(nullptr);
  VPlanNonMasked Empty(E, Unlinked);
  Empty.runSFwdA();
  ASSERT_NE(Empty.getStoreForwardAnalysis(), nullptr);
  EXPECT_TRUE(Empty.getStoreForwardAnalysis()->getForwardedStores().empty());
}

} // namespace
