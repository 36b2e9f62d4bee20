// The plain import on loops the lit table cannot print: several exits,
// exit PHIs fed from two exiting blocks, the memory attributes of loads and
// stores, and which outside assumptions hold for the loop.

#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/AssumptionCache.h"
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
@g = global i32 0

define void @assumes(ptr %p, ptr %q, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %c = icmp ne ptr %p, null
  call void @llvm.assume(i1 %c) [ "align"(ptr %p, i64 16), "ignore"(ptr %q), "nonnull"(), "align"(ptr @g, i64 8) ]
  %i.next = add nuw nsw i64 %i, 1
  %e = icmp ult i64 %i.next, %n
  br i1 %e, label %loop, label %exit
exit:
  ret void
}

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

// Imports one named function of the module per test and keeps what the import used, so that a test
// can compare plan objects with the IR they came from. The externals are made once in SetUp() and
// collect what the import finds, so counts of uses or definitions hold for a single build().
struct PlainImport : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  std::unique_ptr<VPlanLoopCFGBuilder> Builder;
  std::unique_ptr<AssumptionCache> AC;
  std::unique_ptr<VPlanAssumptionCache> Cache;

  // Left to member order, the cache would go before the builder that was given a pointer to it. So
  // the builder goes first, then the plan it built.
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
  // Later objects are made from earlier ones: loop info from the dominator tree, Cache from AC and
  // the tree, the builder from the plan, the loop and Cache. buildCFG() fills both the plan and
  // Cache, so tests read them only after this call.
  void build(StringRef Name) {
    Function &F = fn(Name);
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
    AC = std::make_unique<AssumptionCache>(F);
    Cache = std::make_unique<VPlanAssumptionCache>(AC.get(), DT.get());
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    Builder = std::make_unique<VPlanLoopCFGBuilder>(Plan.get(), *LI->begin(), LI.get(), nullptr,
                                                    Cache.get());
    Builder->buildCFG();
  }
  // Searches by IR name and gives null when no instruction has it. A store has no result to name,
  // so it cannot be found this way.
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
  // The function's blocks are entry, loop, latch, early, exit, so three steps from the first reach
  // early, and back() is exit.
  VPBasicBlock *Early = Builder->getMappedBlock(&*std::next(fn("two_exits").begin(), 3));
  VPBasicBlock *Exit = Builder->getMappedBlock(&fn("two_exits").back());
  ASSERT_TRUE(Early && Exit);
  // In the IR both blocks return; in the plan both branch to the common exit instead.
  EXPECT_EQ(Early->getTerminator()->getSuccessor(0), Common);
  EXPECT_EQ(Exit->getTerminator()->getSuccessor(0), Common);
  // The IR entry block is itself the loop's preheader, so the plan's preheader refers back to it.
  EXPECT_EQ(Blocks[1]->getOriginalBB(), &fn("two_exits").getEntryBlock());
  EXPECT_EQ(Blocks[2]->getOriginalBB()->getName(), "loop");
}

TEST_F(PlainImport, LoadsAndStoresKeepTheirMemoryAttributes) {
  build("two_exits");
  auto *Load = dyn_cast_or_null<VPLoadStoreInst>(Builder->getMappedValue(inst("two_exits", "v")));
  ASSERT_NE(Load, nullptr);
  // An alignment of 16 is 2^4, hence 4; the store's alignment of 2 gives 1 below. Neither is the
  // usual 4 bytes of an i32, which would give 2, so a default put in their place would show.
  EXPECT_EQ(Load->getAlignmentLog2(), 4u);
  EXPECT_TRUE(Load->isVolatile());
  EXPECT_EQ(Load->getOrdering(), AtomicOrdering::Acquire);
  EXPECT_EQ(Load->getSyncScopeID(), SyncScope::SingleThread);
  VPLoadStoreInst *Store = nullptr;
  // The store has no name, so it is looked for in the latch, the block of %i.next, which holds
  // just one.
  for (VPInstruction &I : *Builder->getMappedBlock(inst("two_exits", "i.next")->getParent()))
    if (I.getOpcode() == Instruction::Store)
      Store = cast<VPLoadStoreInst>(&I);
  ASSERT_NE(Store, nullptr);
  EXPECT_EQ(Store->getAlignmentLog2(), 1u);
  EXPECT_FALSE(Store->isVolatile());
  // Operand 0 is the stored value: the plan's own load, not an external definition for %v.
  EXPECT_EQ(Store->getOperand(0), Load);
}

TEST_F(PlainImport, AnExitPhiOfTwoLoopValuesIsOneUseWithOperandsInTranslationOrder) {
  build("shared_exit");
  ASSERT_EQ(Externals->getNumExternalUses(), 1u);
  VPExternalUse *Use = Externals->getExternalUse(0);
  EXPECT_EQ(Use->getUnderlyingValue(), inst("shared_exit", "r"));
  ASSERT_EQ(Use->getNumOperands(), 2u);
  // %v comes from the loop block and %w from the latch, which follows it in the plan, so %v is
  // operand 0. The underlying operands below keep the same order.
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
  // instructions() walks the blocks in function order, so Assumes[0] is the call in entry and
  // Assumes[1] the one in exit.
  for (Instruction &I : instructions(fn("shared_exit")))
    if (auto *A = dyn_cast<AssumeInst>(&I))
      Assumes.push_back(A);
  ASSERT_EQ(Assumes.size(), 2u);
  // entry dominates the loop header, so its assumption holds whenever the loop is reached. exit
  // comes after the loop and does not dominate the header.
  EXPECT_TRUE(Builder->isValidExternalAssume(Assumes[0], DT.get()));
  EXPECT_FALSE(Builder->isValidExternalAssume(Assumes[1], DT.get()));
  // Only the one above the loop was imported for %a.
  VPValue *A = Builder->getMappedValue(fn("shared_exit").getArg(0));
  ASSERT_NE(A, nullptr);
  ArrayRef<VPlanAssumptionCache::ResultElem> ForA = Cache->assumptionsFor(A);
  ASSERT_EQ(ForA.size(), 1u);
  // An outside assumption is recorded as its IR call, while one inside the loop is recorded as a
  // plan call, as the next test shows.
  EXPECT_EQ(ForA[0].Assume.dyn_cast<const AssumeInst *>(), Assumes[0]);
  EXPECT_EQ(ForA[0].Index, 0u);
}

TEST_F(PlainImport, PlanAssumeCallsAreRecordedByBundle) {
  build("assumes");
  // The assume is the only call in this loop, so the last one found is the right one.
  const VPCallInstruction *Call = nullptr;
  for (VPBasicBlock &BB : *Plan)
    for (VPInstruction &I : BB)
      if (auto *C = dyn_cast<VPCallInstruction>(&I))
        Call = C;
  ASSERT_NE(Call, nullptr);
  using RE = VPlanAssumptionCache::ResultElem;
  VPValue *P = Builder->getMappedValue(fn("assumes").getArg(0));
  VPValue *Q = Builder->getMappedValue(fn("assumes").getArg(1));
  VPValue *Cond = Builder->getMappedValue(inst("assumes", "c"));
  ASSERT_TRUE(P && Q && Cond);
  // "align" on %p is bundle 0; the condition is the all-ones index; the
  // "ignore" and empty bundles record nothing; the global is only a handle.
  ASSERT_EQ(Cache->assumptionsFor(P).size(), 1u);
  EXPECT_EQ(Cache->assumptionsFor(P)[0], (RE{Call, 0}));
  ASSERT_EQ(Cache->assumptionsFor(Cond).size(), 1u);
  EXPECT_EQ(Cache->assumptionsFor(Cond)[0], (RE{Call, VPlanAssumptionCache::ConditionIndex}));
  EXPECT_TRUE(Cache->assumptionsFor(Q).empty());
  EXPECT_TRUE(
      Cache->assumptionsFor(Plan->getVPConstant(M->getNamedGlobal("g"))).empty());
  EXPECT_EQ(Cache->assumeHandles().size(), 3u);
  // Bundles are numbered as they stand in the call, counting the ignored and the empty one: align
  // on %p is 0, ignore 1, nonnull 2, align on @g 3. The three handles are bundle 0, the condition
  // and bundle 3.
  EXPECT_TRUE(is_contained(Cache->assumeHandles(), (RE{Call, 3})));

  // The import has already registered this call; a second time must add no duplicates.
  Cache->registerAssumption(*Call);
  EXPECT_EQ(Cache->assumeHandles().size(), 3u);
  EXPECT_EQ(Cache->assumptionsFor(P).size(), 1u);

  // A copy keeps the assumptions of mapped values only.
  VPValueMapper Mapper;
  // Only %p is mapped, onto %q, so the copy lists the entry of %p under %q and has none under %p
  // or the condition. The call is not mapped, and the entry still names the original one.
  Mapper.registerClone(P, Q);
  std::unique_ptr<VPlanAssumptionCache> Copy = Cache->clone(Mapper);
  ASSERT_EQ(Copy->assumptionsFor(Q).size(), 1u);
  EXPECT_EQ(Copy->assumptionsFor(Q)[0], (RE{Call, 0}));
  EXPECT_TRUE(Copy->assumptionsFor(Cond).empty());
  EXPECT_TRUE(Copy->assumptionsFor(P).empty());
  // All three handles survive, even those whose value was not mapped.
  EXPECT_EQ(Copy->assumeHandles().size(), 3u);
}

} // namespace
