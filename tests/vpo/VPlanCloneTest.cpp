// Copies of plan blocks and whole plans: the two-pass cloning with one value
// map, and plan clones whose analyses are rebuilt or copied.
#include "PlanCopySupport.h"

#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPCloneUtils.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPRecordSlab.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <malloc.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

constexpr const char *IR = R"(
declare i16 @llvm.vplan.laneid()

define void @loop(ptr %a, i64 %n) {
entry:
  br label %ph
ph:
  %inv = add i64 %n, 1
  br label %header
header:
  %i = phi i64 [0, %ph], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %two = mul i64 %l, 2
  %p = getelementptr i32, ptr %a, i64 %l
  %v = load i32, ptr %p
  %odd = icmp sgt i32 %v, 0
  br i1 %odd, label %then, label %latch
then:
  %w = add i64 %inv, %two
  store i32 0, ptr %p
  br label %latch
latch:
  %m = phi i64 [%w, %then], [%two, %header]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %header, label %exit
exit:
  ret void
}

define void @uses(ptr %a, i64 %n) {
entry:
  br label %ph
ph:
  br label %header
header:
  %i = phi i64 [0, %ph], [%i.next, %header]
  %self = phi i64 [1, %ph], [%self, %header]
  %twice = mul i64 %i, %i
  %both = add i64 %twice, %self
  %p = getelementptr i64, ptr %a, i64 %i
  store i64 %both, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %header, label %exit
exit:
  ret void
}

declare void @llvm.experimental.noalias.scope.decl(metadata)

define void @scopes(ptr %a, ptr %b, i64 %n) {
entry:
  br label %ph
ph:
  br label %header
header:
  %i = phi i64 [0, %ph], [%i.next, %header]
  call void @llvm.experimental.noalias.scope.decl(metadata !2)
  %x = load i32, ptr %a, !alias.scope !2
  %y = load i32, ptr %b, !alias.scope !5
  %z = load i32, ptr %b, !noalias !2
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %header, label %exit
exit:
  ret void
}

!0 = distinct !{!0, !"domain"}
!1 = distinct !{!1, !0, !"scope.a"}
!2 = !{!1}
!3 = distinct !{!3, !0, !"scope.b"}
!5 = !{!1, !3}
)";

struct Clone : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  Function *F = nullptr;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<TargetLibraryInfoImpl> TLII;
  std::unique_ptr<TargetLibraryInfo> TLI;
  std::unique_ptr<AssumptionCache> AC;
  std::unique_ptr<ScalarEvolution> SE;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  std::unique_ptr<VPlanLoopCFGBuilder> Builder;
  std::unique_ptr<VPAnalysesFactory> Factory;

  ~Clone() override {
    Builder.reset();
    Plan.reset();
  }
  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M);
    F = M->getFunction("loop");
    DT = std::make_unique<DominatorTree>(*F);
    LI = std::make_unique<LoopInfo>(*DT);
    TLII = std::make_unique<TargetLibraryInfoImpl>(M->getTargetTriple());
    TLI = std::make_unique<TargetLibraryInfo>(*TLII);
    AC = std::make_unique<AssumptionCache>(*F);
    SE = std::make_unique<ScalarEvolution>(*F, *TLI, *AC, *DT, *LI);
    Externals = std::make_unique<VPExternalValues>(M.get());
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    Plan->setName("loop");
    Builder = std::make_unique<VPlanLoopCFGBuilder>(Plan.get(), *LI->begin(), LI.get(), nullptr);
    Builder->buildCFG();
    Factory = std::make_unique<VPAnalysesFactory>(*SE, *LI->begin(), DT.get(),
                                                  M->getDataLayout());
    Factory->populateVPlanAnalyses(*Plan);
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(8));
    Plan->computeDA();
  }
  static VPInstruction *value(VPlan &P, StringRef Name) {
    for (VPBasicBlock &BB : P)
      for (VPInstruction &I : BB)
        if (I.getOrigName() == Name)
          return &I;
    return nullptr;
  }
  VPInstruction *value(StringRef Name) { return value(*Plan, Name); }
  VPBasicBlock *block(StringRef Name) { return value(Name)->getParent(); }
};

TEST_F(Clone, LoopBodyCopyRemapsWhatWasClonedOnly) {
  VPBasicBlock *Header = block("i"), *Latch = block("i.next"), *Then = block("w");
  VPBasicBlock *Preheader = (*Plan->getVPLoopInfo()->begin())->getLoopPreheader();
  VPValueMapper::MapTy Map;
  VPBasicBlock *CopyHeader = VPCloneUtils::cloneBlocksRange(Header, Latch, Map, nullptr, "cloned.");
  VPValueMapper Mapper(Map);
  for (VPBasicBlock *BB : {Header, Then, Latch})
    Mapper.remapOperands(*BB);
  auto *CopyLatch = cast<VPBasicBlock>(Map.lookup(Latch));
  auto *CopyThen = cast<VPBasicBlock>(Map.lookup(Then));
  // Every loop block once; the copies stand right after the latch, the
  // latest copy first.
  SmallVector<VPBasicBlock *, 8> Order;
  for (VPBasicBlock &BB : *Plan)
    Order.push_back(&BB);
  auto LatchPos = find(Order, Latch);
  ASSERT_NE(LatchPos, Order.end());
  ASSERT_GE(Order.end() - LatchPos, 4);
  EXPECT_EQ(LatchPos[1], CopyLatch);
  EXPECT_EQ(LatchPos[2], CopyThen);
  EXPECT_EQ(LatchPos[3], CopyHeader);
  // The header phi: (preheader, copy of latch); the back edge closes.
  auto *Phi = cast<VPPHINode>(&CopyHeader->front());
  EXPECT_EQ(Phi->getIncomingBlock(0), Preheader);
  EXPECT_EQ(Phi->getIncomingBlock(1), CopyLatch);
  EXPECT_EQ(Phi->getIncomingValue(1), Map.lookup(value("i.next")));
  EXPECT_EQ(CopyLatch->getTerminator()->getSuccessor(0), CopyHeader);
  auto *CopyW = cast<VPInstruction>(Map.lookup(value("w")));
  EXPECT_EQ(CopyW->getOperand(1), Map.lookup(value("two")));
  // Copies carry names of their own.
  EXPECT_NE(CopyHeader->getName(), Header->getName());
  EXPECT_TRUE(CopyHeader->getName().starts_with("cloned."));
}

TEST_F(Clone, TwoCopiesAndInvalidIR) {
  VPBasicBlock *Then = block("w");
  value("w")->invalidateUnderlyingIR();
  VPValueMapper::MapTy Map1, Map2;
  VPBasicBlock *A = VPCloneUtils::cloneBasicBlock(Then, "", Map1, Plan->end());
  VPBasicBlock *B = VPCloneUtils::cloneBasicBlock(Then, "", Map2, Plan->end());
  EXPECT_NE(A->getName(), B->getName());
  VPValueMapper(Map1).remapOperands(*Then);
  auto *CopyW = cast<VPInstruction>(Map1.lookup(value("w")));
  EXPECT_FALSE(CopyW->isUnderlyingIRValid());
  EXPECT_EQ(CopyW->getUnderlyingValue(), value("w")->getUnderlyingValue());
  // An operand from a block that was not cloned stays, with an identity
  // entry; an outside value gets none.
  EXPECT_EQ(CopyW->getOperand(1), value("two"));
  EXPECT_EQ(Map1.lookup(value("two")), value("two"));
  EXPECT_FALSE(Map1.count(CopyW->getOperand(0)));
  // Both copies sit in the plan; drop them again before the plan goes.
  for (VPBasicBlock *Copy : {A, B}) {
    Copy->dropAllReferences();
    Plan->getBlockList().erase(Copy);
  }
}

TEST_F(Clone, PlanClonesRebuildTheirAnalyses) {
  Plan->allocateLiveInValues(3);
  Plan->setLiveInValue(std::make_unique<VPLiveInValue>(2, Type::getInt64Ty(Ctx)));
  std::unique_ptr<VPlanVector> Recomputed = Plan->clone(*Factory, VPlanVector::RecomputeDA);
  std::unique_ptr<VPlanVector> Copied = Plan->clone(*Factory, VPlanVector::CloneDA);
  std::unique_ptr<VPlanMasked> Masked = Plan->cloneMasked(*Factory, VPlanVector::NoDA);
  EXPECT_EQ(Recomputed->getName(), "loop.cloned");
  EXPECT_TRUE(isa<VPlanNonMasked>(Recomputed.get()));
  EXPECT_EQ(Masked->getName(), "loop.cloned.masked");
  EXPECT_EQ(Masked->getVPlanDA(), nullptr);
  for (VPlanVector *P : {Recomputed.get(), Copied.get(), static_cast<VPlanVector *>(Masked.get())}) {
    ASSERT_EQ(P->getNumLiveInValues(), 3u);
    EXPECT_EQ(P->getLiveInValue(0), nullptr);
    EXPECT_EQ(P->getLiveInValue(1), nullptr);
    ASSERT_NE(P->getLiveInValue(2), nullptr);
    EXPECT_NE(P->getLiveInValue(2), Plan->getLiveInValue(2));
    VPDominatorTree Fresh;
    Fresh.computeAnalysis(*P);
    EXPECT_FALSE(P->getDT()->compare(Fresh));
    ASSERT_EQ(P->getVPLoopInfo()->getLoopsInPreorder().size(), 1u);
    EXPECT_EQ((*P->getVPLoopInfo()->begin())->getOrigLoop(),
              (*Plan->getVPLoopInfo()->begin())->getOrigLoop());
    EXPECT_NE(P->getVPSE(), nullptr);
    EXPECT_NE(P->getVPVT(), nullptr);
    auto *Load = cast<VPLoadStoreInst>(value(*P, "v"));
    EXPECT_NE(Load->getAddressSCEV(), nullptr);
  }
  // Copied shapes equal recomputed ones, periods aside.
  auto &RDA = *cast<DivergenceAnalysis>(Recomputed->getVPlanDA());
  auto &CDA = *cast<DivergenceAnalysis>(Copied->getVPlanDA());
  EXPECT_TRUE(CDA.areShapesCopied());
  for (VPBasicBlock &BB : *Recomputed)
    for (VPInstruction &I : BB) {
      VPInstruction *Other = value(*Copied, I.getOrigName());
      if (I.getOrigName().empty() || !Other)
        continue;
      SCOPED_TRACE(I.getOrigName().str());
      VPVectorShape R = RDA.getVectorShape(I), C = CDA.getVectorShape(*Other);
      EXPECT_EQ(R.getShapeKind(), C.getShapeKind());
      EXPECT_EQ(R.getConstantStride(), C.getConstantStride());
    }
  EXPECT_TRUE(RDA.isDivergent(*value(*Recomputed, "two")));
  EXPECT_FALSE(RDA.isDivergent(*value(*Recomputed, "i.next")));
}

// A copy keeps what is true of the source loop (nesting, HIR level, the
// print choice, compress/expand instructions, linearisation, early exit,
// the SOA request) and starts afresh on what was done to the plan itself:
// no tree conflict, not merged, no variant kind (the planner sets it on the
// plans it builds). Every copy of the loop's masked form reads the nesting:
// store forwarding differs for a masked nested loop.
TEST_F(Clone, PlanCopiesKeepTheSourceLoopsFlagsAndDropThePlansOwn) {
  for (bool Set : {false, true}) {
    SCOPED_TRACE(Set);
    Plan->setIsNestedLoop(Set);
    Plan->setHIRNestingLevel(Set ? 3 : 0);
    Plan->setPrintingEnabled(!Set);
    Plan->setHasCompressExpand(Set);
    Plan->setForceFullLinearization(Set);
    Plan->setIsEarlyExitLoop(Set);
    Plan->setEnableSOAAnalysis(Set);
    Plan->setHasTreeConflict(true);
    Plan->setMergedCFG(true);
    Plan->setVectorVariantKind(VPlan::MaskedVectorVariant);
    std::unique_ptr<VPlanVector> Copy = Plan->clone(*Factory, VPlanVector::NoDA);
    std::unique_ptr<VPlanMasked> Masked = Plan->cloneMasked(*Factory, VPlanVector::NoDA);
    for (VPlanVector *P : {Copy.get(), static_cast<VPlanVector *>(Masked.get())}) {
      EXPECT_EQ(P->isNestedLoop(), Set);
      EXPECT_EQ(P->getHIRNestingLevel(), Set ? 3u : 0u);
      EXPECT_EQ(P->isPrintingEnabled(), !Set);
      EXPECT_EQ(P->hasCompressExpand(), Set);
      EXPECT_EQ(P->isFullLinearizationForced(), Set);
      EXPECT_EQ(P->isEarlyExitLoop(), Set);
      EXPECT_EQ(P->isSOAAnalysisEnabled(), Set);
      EXPECT_FALSE(P->hasTreeConflict());
      EXPECT_FALSE(P->isMergedCFG());
      EXPECT_EQ(P->getVectorVariantKind(), VPlan::NotVectorVariant);
    }
  }
}

// An instruction freed after the analysis gave it a shape leaves its entry
// behind; an instruction made next may take its memory. The copy of the new
// instruction must get the new instruction's shape (none here), never the
// freed one's. Instructions of a block outside any plan are freed when
// erased, so the loop makes the freed memory likely to come back.
TEST_F(Clone, ANewInstructionInAFreedOnesMemoryCopiesItsOwnShape) {
  auto &DA = *cast<DivergenceAnalysis>(Plan->getVPlanDA());
  VPBasicBlock Orphan("orphan", &Ctx);
  VPBasicBlock *Then = block("w");
  VPValue *Two = value("two");
  Type *I64 = Two->getType();
  bool Reused = false;
  for (unsigned Round = 0; Round < 16 && !Reused; ++Round) {
    VPInstruction *Gone = VPBuilder(&Orphan).createNaryOp(Instruction::Add, I64, {Two, Two});
    ASSERT_TRUE(DA.updateVectorShape(Gone, DA.getStridedVectorShape(7)));
    const void *Freed = Gone;
    Orphan.eraseInstruction(Gone);
    VPInstruction *New = VPBuilder(Then, Then->terminator())
                             .createNaryOp(Instruction::Add, I64,
                                           {Plan->getVPConstant(APInt(64, Round)), Two});
    Reused = New == Freed;
  }
  if (!Reused)
    GTEST_SKIP() << "the allocator gave no freed memory back";
  std::unique_ptr<VPlanVector> Copied = Plan->clone(*Factory, VPlanVector::CloneDA);
  auto &CDA = *cast<DivergenceAnalysis>(Copied->getVPlanDA());
  // Blocks and instructions come in the same order in the copy.
  auto CopyBlock = Copied->begin();
  for (VPBasicBlock &BB : *Plan) {
    ASSERT_NE(CopyBlock, Copied->end());
    auto CopyInst = CopyBlock->begin();
    for (VPInstruction &I : BB) {
      ASSERT_NE(CopyInst, CopyBlock->end());
      SCOPED_TRACE(I.getName().str());
      VPVectorShape S = DA.getVectorShape(I), C = CDA.getVectorShape(*CopyInst);
      EXPECT_EQ(S.getShapeKind(), C.getShapeKind());
      EXPECT_EQ(S.getConstantStride(), C.getConstantStride());
      ++CopyInst;
    }
    ++CopyBlock;
  }
}

TEST_F(Clone, CopiedScopeDeclarationGetsScopesOfItsOwn) {
  Function *G = M->getFunction("scopes");
  DominatorTree GDT(*G);
  LoopInfo GLI(GDT);
  VPlanNonMasked GPlan(*Externals, Unlinked);
  VPlanLoopCFGBuilder GBuilder(&GPlan, *GLI.begin(), &GLI, nullptr);
  GBuilder.buildCFG();
  VPInstruction *X = value(GPlan, "x");
  ASSERT_NE(X, nullptr);
  VPBasicBlock *Header = X->getParent();
  auto *OldList = cast<VPLoadStoreInst>(X)->getMetadata(LLVMContext::MD_alias_scope);
  ASSERT_NE(OldList, nullptr);
  VPValueMapper::MapTy Map;
  VPBasicBlock *Copy = VPCloneUtils::cloneBasicBlock(Header, "", Map, GPlan.end());
  VPValueMapper(Map).remapOperands(*Header);
  auto *CX = cast<VPLoadStoreInst>(Map.lookup(X));
  auto *CY = cast<VPLoadStoreInst>(Map.lookup(value(GPlan, "y")));
  auto *CZ = cast<VPLoadStoreInst>(Map.lookup(value(GPlan, "z")));
  MDNode *NewList = CX->getMetadata(LLVMContext::MD_alias_scope);
  ASSERT_NE(NewList, nullptr);
  EXPECT_NE(NewList, OldList);
  ASSERT_EQ(NewList->getNumOperands(), 1u);
  auto *NewScope = cast<MDNode>(NewList->getOperand(0));
  auto *ScopeName = dyn_cast<MDString>(NewScope->getOperand(NewScope->getNumOperands() - 1));
  ASSERT_NE(ScopeName, nullptr);
  EXPECT_NE(ScopeName->getString().find(Copy->getName()), StringRef::npos);
  // Only the exact declared list follows; a list that merely holds the
  // scope keeps its node.
  EXPECT_EQ(CY->getMetadata(LLVMContext::MD_alias_scope),
            cast<VPLoadStoreInst>(value(GPlan, "y"))->getMetadata(LLVMContext::MD_alias_scope));
  EXPECT_EQ(CZ->getMetadata(LLVMContext::MD_noalias), NewList);
  Copy->dropAllReferences();
  GPlan.getBlockList().erase(Copy);
}

// Self-uses, a value read twice by one instruction, a phi reading the latch
// and an operand from outside the plan: the one-walk copy gives what the
// block copies and their remapping give, the outside value its identity
// entry and the copy as a user.
TEST_F(Clone, PlanCopyReadsAndOrdersUsesAsTheBlockCopies) {
  // Declared first: the plans drop their uses of the outside value before
  // it goes.
  VPBasicBlock Orphan("orphan", &Ctx);
  Function *G = M->getFunction("uses");
  DominatorTree GDT(*G);
  LoopInfo GLI(GDT);
  VPlanNonMasked GPlan(*Externals, Unlinked);
  VPlanLoopCFGBuilder GBuilder(&GPlan, *GLI.begin(), &GLI, nullptr);
  GBuilder.buildCFG();
  VPInstruction *Both = value(GPlan, "both");
  ASSERT_NE(Both, nullptr);
  VPValue *Seven = GPlan.getVPConstant(APInt(64, 7));
  VPInstruction *Outside =
      VPBuilder(&Orphan).createNaryOp(Instruction::Add, Both->getType(), {Seven, Seven});
  Both->setOperand(1, Outside);

  std::string Expected = vpo_test::describeUses(*vpo_test::copyBlockByBlock(GPlan));
  VPlanNonMasked Copy(*Externals, Unlinked);
  VPValueMapper::MapTy Map;
  VPDenseValueMap<VPValue *> Table;
  VPValueMapper Mapper(Map);
  Mapper.setInstructionTable(&Table);
  VPCloneUtils::clonePlanBody(GPlan, Copy, Mapper);
  EXPECT_EQ(vpo_test::describeUses(Copy), Expected);
  auto *CopyBoth = cast<VPInstruction>(Mapper.lookup(Both));
  EXPECT_EQ(CopyBoth->getOperand(1), Outside);
  EXPECT_EQ(Map.lookup(Outside), Outside);
  EXPECT_EQ(Outside->getNumUsers(), 2u);
  auto *Self = cast<VPPHINode>(Mapper.lookup(value(GPlan, "self")));
  EXPECT_EQ(Self->getIncomingValue(1), Self);
  // Nothing of the copy stays in the original's user lists.
  for (VPBasicBlock &BB : GPlan)
    for (VPInstruction &I : BB)
      for (VPUser *U : I.users())
        if (auto *UI = dyn_cast<VPInstruction>(U)) {
          EXPECT_NE(UI->getPlan(), &Copy) << I.getName().str();
        }
}

TEST_F(Clone, AWholePlanCopyGivesItsDeclaredScopesNewScopes) {
  Function *G = M->getFunction("scopes");
  DominatorTree GDT(*G);
  LoopInfo GLI(GDT);
  VPlanNonMasked GPlan(*Externals, Unlinked);
  VPlanLoopCFGBuilder GBuilder(&GPlan, *GLI.begin(), &GLI, nullptr);
  GBuilder.buildCFG();
  VPlanNonMasked Copy(*Externals, Unlinked);
  VPValueMapper::MapTy Map;
  VPDenseValueMap<VPValue *> Table;
  VPValueMapper Mapper(Map);
  Mapper.setInstructionTable(&Table);
  VPCloneUtils::clonePlanBody(GPlan, Copy, Mapper);
  auto *X = cast<VPLoadStoreInst>(value(GPlan, "x"));
  auto *CX = cast<VPLoadStoreInst>(Mapper.lookup(X));
  auto *CY = cast<VPLoadStoreInst>(Mapper.lookup(value(GPlan, "y")));
  auto *CZ = cast<VPLoadStoreInst>(Mapper.lookup(value(GPlan, "z")));
  MDNode *NewList = CX->getMetadata(LLVMContext::MD_alias_scope);
  ASSERT_NE(NewList, nullptr);
  EXPECT_NE(NewList, X->getMetadata(LLVMContext::MD_alias_scope));
  EXPECT_EQ(CY->getMetadata(LLVMContext::MD_alias_scope),
            cast<VPLoadStoreInst>(value(GPlan, "y"))->getMetadata(LLVMContext::MD_alias_scope));
  EXPECT_EQ(CZ->getMetadata(LLVMContext::MD_noalias), NewList);
  // The declaration's copy declares the new list.
  const VPInstruction *Decl = nullptr;
  for (VPInstruction &I : *CX->getParent())
    if (I.getOpcode() == Instruction::Call && isa<VPMetadataAsValue>(I.getOperand(0)))
      Decl = &I;
  ASSERT_NE(Decl, nullptr);
  EXPECT_EQ(cast<VPMetadataAsValue>(Decl->getOperand(0))->getMetadataAsValue()->getMetadata(),
            NewList);
}

// A copy's records come from its slab; one erased from the copy lives on in
// the loop's unlinked list after the copy is gone, and its memory with it:
// a copy made next is laid out elsewhere.
TEST_F(Clone, ARecordErasedFromACopyKeepsItsMemoryAfterThePlan) {
  std::unique_ptr<VPlanVector> First = Plan->clone(*Factory, VPlanVector::NoDA);
  VPInstruction *Two = value(*First, "two");
  ASSERT_NE(Two, nullptr);
  Two->replaceAllUsesWith(value(*First, "l"));
  Two->getParent()->eraseInstruction(Two);
  ASSERT_TRUE(Unlinked.contains(Two));
  First.reset();
  const char *Kept = reinterpret_cast<const char *>(Two);
  for (unsigned Round = 0; Round != 4; ++Round) {
    std::unique_ptr<VPlanVector> Next = Plan->clone(*Factory, VPlanVector::NoDA);
    for (VPBasicBlock &BB : *Next)
      for (VPInstruction &I : BB) {
        const char *At = reinterpret_cast<const char *>(&I);
        EXPECT_FALSE(At < Kept + sizeof(VPInstruction) && Kept < At + sizeof(VPInstruction))
            << I.getName().str() << " lies on the erased record";
      }
  }
  EXPECT_EQ(Two->getOpcode(), Instruction::Mul);
  EXPECT_EQ(Two->getOrigName(), "two");
  EXPECT_EQ(Two->getParent(), nullptr);
}

// Copies dropped whole give their records back: each copy fills a chunk
// of its own, so the heap in use would grow by a chunk per copy otherwise
// (shared lists may keep a few bytes of grown capacity).
TEST_F(Clone, DroppedCopiesGiveTheirRecordsBack) {
  Plan->clone(*Factory, VPlanVector::CloneDA).reset();
  size_t Before = mallinfo2().uordblks;
  for (unsigned Round = 0; Round != 4; ++Round)
    Plan->clone(*Factory, VPlanVector::CloneDA).reset();
  size_t After = mallinfo2().uordblks;
  EXPECT_LT(After > Before ? After - Before : 0, VPRecordSlab::ChunkSize);
}

} // namespace
