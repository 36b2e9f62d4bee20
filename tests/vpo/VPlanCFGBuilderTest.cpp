// The plain import on loops the lit table cannot print: several exits,
// exit PHIs fed from two exiting blocks, the memory attributes of loads and
// stores, and which outside assumptions hold for the loop.

#include "Vectorizer/VPlanCFGBuilder.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Two exiting blocks into two exit blocks, and into one exit block whose PHI
// takes a loop value from each.
constexpr const char *IR = R"(
declare void @llvm.assume(i1)

define i32 @two_exits(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load atomic volatile i32, ptr %p syncscope("singlethread") acquire, align 16
  %z = icmp eq i32 %v, 0
  br i1 %z, label %early, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  store i32 %v, ptr %p, align 2
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
early:
  ret i32 0
exit:
  ret i32 1
}

define i32 @shared_exit(ptr %a, i64 %n) {
entry:
  call void @llvm.assume(i1 true) [ "align"(ptr %a, i64 64) ]
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %z = icmp eq i32 %v, 0
  br i1 %z, label %exit, label %latch
latch:
  %w = add i32 %v, 1
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [%v, %loop], [%w, %latch]
  call void @llvm.assume(i1 true) [ "align"(ptr %a, i64 128) ]
  ret i32 %r
}
)";

struct PlainImport : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  std::unique_ptr<VPlanLoopCFGBuilder> Builder;

  ~PlainImport() override {
    Builder.reset();
    Plan.reset();
  }

  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M);
    Externals = std::make_unique<VPExternalValues>(M.get());
  }
  Function &fn(StringRef Name) { return *M->getFunction(Name); }
  void build(StringRef Name) {
    Function &F = fn(Name);
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    Builder = std::make_unique<VPlanLoopCFGBuilder>(Plan.get(), *LI->begin(), LI.get(), nullptr);
    Builder->buildCFG();
  }
  Instruction *inst(StringRef Fn, StringRef Name) {
    for (Instruction &I : instructions(fn(Fn)))
      if (I.getName() == Name)
        return &I;
    return nullptr;
  }
};

TEST_F(PlainImport, TwoExitsMeetInOneCommonExitBeforeTheFinalBlock) {
  build("two_exits");
  SmallVector<VPBasicBlock *, 8> Blocks;
  for (VPBasicBlock &BB : *Plan)
    Blocks.push_back(&BB);
  // Entry, preheader, header, latch, the two exits, common exit, final.
  ASSERT_EQ(Blocks.size(), 8u);
  VPBasicBlock *Common = Blocks[6], *Final = Blocks[7];
  EXPECT_EQ(Final->getTerminator()->getNumOperands(), 0u);
  ASSERT_EQ(Common->getTerminator()->getNumOperands(), 1u);
  EXPECT_EQ(Common->getTerminator()->getSuccessor(0), Final);
  VPBasicBlock *Early = Builder->getMappedBlock(&*std::next(fn("two_exits").begin(), 3));
  VPBasicBlock *Exit = Builder->getMappedBlock(&fn("two_exits").back());
  ASSERT_TRUE(Early && Exit);
  EXPECT_EQ(Early->getTerminator()->getSuccessor(0), Common);
  EXPECT_EQ(Exit->getTerminator()->getSuccessor(0), Common);
  EXPECT_EQ(Blocks[1]->getOriginalBB(), &fn("two_exits").getEntryBlock());
  EXPECT_EQ(Blocks[2]->getOriginalBB()->getName(), "loop");
}

TEST_F(PlainImport, LoadsAndStoresKeepTheirMemoryAttributes) {
  build("two_exits");
  auto *Load = dyn_cast_or_null<VPLoadStoreInst>(Builder->getMappedValue(inst("two_exits", "v")));
  ASSERT_NE(Load, nullptr);
  EXPECT_EQ(Load->getAlignmentLog2(), 4u);
  EXPECT_TRUE(Load->isVolatile());
  EXPECT_EQ(Load->getOrdering(), AtomicOrdering::Acquire);
  EXPECT_EQ(Load->getSyncScopeID(), SyncScope::SingleThread);
  VPLoadStoreInst *Store = nullptr;
  for (VPInstruction &I : *Builder->getMappedBlock(inst("two_exits", "i.next")->getParent()))
    if (I.getOpcode() == Instruction::Store)
      Store = cast<VPLoadStoreInst>(&I);
  ASSERT_NE(Store, nullptr);
  EXPECT_EQ(Store->getAlignmentLog2(), 1u);
  EXPECT_FALSE(Store->isVolatile());
  EXPECT_EQ(Store->getOperand(0), Load);
}

TEST_F(PlainImport, AnExitPhiOfTwoLoopValuesIsOneUseWithOperandsInTranslationOrder) {
  build("shared_exit");
  ASSERT_EQ(Externals->getNumExternalUses(), 1u);
  VPExternalUse *Use = Externals->getExternalUse(0);
  EXPECT_EQ(Use->getUnderlyingValue(), inst("shared_exit", "r"));
  ASSERT_EQ(Use->getNumOperands(), 2u);
  EXPECT_EQ(Use->getOperand(0), Builder->getMappedValue(inst("shared_exit", "v")));
  EXPECT_EQ(Use->getOperand(1), Builder->getMappedValue(inst("shared_exit", "w")));
  EXPECT_EQ(Use->getUnderlyingOperand(0), inst("shared_exit", "v"));
  EXPECT_EQ(Use->getUnderlyingOperand(1), inst("shared_exit", "w"));
  // One definition for the argument used twice in the loop.
  EXPECT_EQ(Externals->externalDefs().size(), 2u);
}

TEST_F(PlainImport, OnlyOutsideAssumptionsThatHoldAtTheHeaderAreValid) {
  build("shared_exit");
  SmallVector<AssumeInst *, 2> Assumes;
  for (Instruction &I : instructions(fn("shared_exit")))
    if (auto *A = dyn_cast<AssumeInst>(&I))
      Assumes.push_back(A);
  ASSERT_EQ(Assumes.size(), 2u);
  EXPECT_TRUE(Builder->isValidExternalAssume(Assumes[0], DT.get()));
  EXPECT_FALSE(Builder->isValidExternalAssume(Assumes[1], DT.get()));
}

} // namespace
