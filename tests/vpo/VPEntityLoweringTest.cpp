// Entity lowering, live-ins and live-outs, and loop-closed form over plans
// imported from small loops, with entity lists built by hand for the forms
// legality does not produce (non-POD privates, inductions with unusual
// steps).
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/CodeGenLLVM.h"
#include "Vectorizer/VPLiveInOutCreator.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlanLCSSA.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

constexpr const char *IR = R"(
declare void @ctor(ptr)
declare void @dtor(ptr)
declare void @assign(ptr, ptr)

declare float @llvm.maxnum.f32(float, float)

define void @arr_max(ptr %a, i32 %n) {
entry:
  %farr = alloca [4 x float]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [0, %ph], [%i.next, %loop]
  %k = and i32 %i, 3
  %q = getelementptr inbounds [4 x float], ptr %farr, i32 0, i32 %k
  %e = load float, ptr %q
  %v = load float, ptr %a
  %m = call fast float @llvm.maxnum.f32(float %e, float %v)
  store float %m, ptr %q
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define i32 @counted(ptr %a, i32 %n, i64 %wide, i32 %var) {
entry:
  %obj = alloca i32
  %arr = alloca [4 x i32]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [0, %ph], [%i.next, %loop]
  %x = phi i32 [1, %ph], [%x.next, %loop]
  %x.next = mul i32 %x, 2
  %i.next = add nuw nsw i32 %i, 4
  %c = icmp ult i32 %i.next, %n
  %cz = zext i1 %c to i32
  store i32 %cz, ptr %a
  br i1 %c, label %loop, label %exit
exit:
  %i.l = phi i32 [%i, %loop]
  %x.l = phi i32 [%x.next, %loop]
  %x.l2 = phi i32 [%x.next, %loop]
  %r = add i32 %i.l, %x.l
  %r2 = add i32 %r, %x.l2
  ret i32 %r2
}

define void @no_use(ptr %a, i32 %n) {
entry:
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [0, %ph], [%i.next, %loop]
  store i32 %i, ptr %a
  %i.next = add i32 %i, 1
  %c = icmp ult i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @two_exits(ptr %a, i32 %n) {
entry:
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [0, %ph], [%i.next, %latch]
  %v = load i32, ptr %a
  %z = icmp eq i32 %v, 0
  br i1 %z, label %out1, label %latch
latch:
  %i.next = add i32 %i, 1
  %c = icmp ult i32 %i.next, %n
  br i1 %c, label %loop, label %out2
out1:
  ret void
out2:
  ret void
}

; One exit block, reached from the header and from the latch.
define void @shared_exit(ptr %a, i32 %n) {
entry:
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [0, %ph], [%i.next, %latch]
  %v = load i32, ptr %a
  %z = icmp eq i32 %v, 0
  br i1 %z, label %out, label %latch
latch:
  %i.next = add i32 %i, 1
  %c = icmp ult i32 %i.next, %n
  br i1 %c, label %loop, label %out
out:
  ret void
}

; The smallest a[i] and b[i] of its first (or, with sle, last) iteration:
; a min reduction and an index reduction of its select.
define void @minloc(ptr %a, ptr %b, ptr %out, i32 %n) {
entry:
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [0, %ph], [%i.next, %loop]
  %m = phi i32 [100, %ph], [%m.next, %loop]
  %k = phi i32 [-1, %ph], [%k.next, %loop]
  %j = phi i32 [-1, %ph], [%j.next, %loop]
  %pa = getelementptr i32, ptr %a, i32 %i
  %v = load i32, ptr %pa
  %pb = getelementptr i32, ptr %b, i32 %i
  %w = load i32, ptr %pb
  %lt = icmp slt i32 %v, %m
  %le = icmp sle i32 %v, %m
  %m.next = select i1 %lt, i32 %v, i32 %m
  %k.next = select i1 %lt, i32 %w, i32 %k
  %j.next = select i1 %lt, i32 %i, i32 %j
  %ml = select i1 %le, i32 %v, i32 %m
  %i.next = add nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %m.l = phi i32 [%m.next, %loop]
  %k.l = phi i32 [%k.next, %loop]
  store i32 %m.l, ptr %out
  store i32 %k.l, ptr %out
  ret void
}

; The same update under an if: the values join at the latch.
define void @minloc_if(ptr %a, ptr %b, ptr %out, i32 %n) {
entry:
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [0, %ph], [%i.next, %latch]
  %m = phi i32 [100, %ph], [%m.next, %latch]
  %k = phi i32 [-1, %ph], [%k.next, %latch]
  %pa = getelementptr i32, ptr %a, i32 %i
  %v = load i32, ptr %pa
  %pos = icmp sgt i32 %v, 0
  br i1 %pos, label %then, label %latch
then:
  %pb = getelementptr i32, ptr %b, i32 %i
  %w = load i32, ptr %pb
  %lt = icmp slt i32 %v, %m
  %m.sel = select i1 %lt, i32 %v, i32 %m
  %k.sel = select i1 %lt, i32 %w, i32 %k
  br label %latch
latch:
  %m.next = phi i32 [%m, %loop], [%m.sel, %then]
  %k.next = phi i32 [%k, %loop], [%k.sel, %then]
  %i.next = add nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %m.l = phi i32 [%m.next, %latch]
  %k.l = phi i32 [%k.next, %latch]
  store i32 %m.l, ptr %out
  store i32 %k.l, ptr %out
  ret void
}

; The update made in the header, kept only when a[i] is positive: the
; join reads the header's own PHI on the other edge.
define void @minloc_hdr(ptr %a, ptr %b, ptr %out, i32 %n) {
entry:
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [0, %ph], [%i.next, %latch]
  %m = phi i32 [100, %ph], [%m.next, %latch]
  %k = phi i32 [-1, %ph], [%k.next, %latch]
  %pa = getelementptr i32, ptr %a, i32 %i
  %v = load i32, ptr %pa
  %pb = getelementptr i32, ptr %b, i32 %i
  %w = load i32, ptr %pb
  %lt = icmp slt i32 %v, %m
  %m.sel = select i1 %lt, i32 %v, i32 %m
  %k.sel = select i1 %lt, i32 %w, i32 %k
  %pos = icmp sgt i32 %v, 0
  br i1 %pos, label %then, label %latch
then:
  br label %latch
latch:
  %m.next = phi i32 [%m, %loop], [%m.sel, %then]
  %k.next = phi i32 [%k, %loop], [%k.sel, %then]
  %i.next = add nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %m.l = phi i32 [%m.next, %latch]
  %k.l = phi i32 [%k.next, %latch]
  store i32 %m.l, ptr %out
  store i32 %k.l, ptr %out
  ret void
}

; The header's update reaches the latch both straight from %mid and
; through a join of its own.
define void @minloc_join(ptr %a, ptr %b, ptr %out, i32 %n) {
entry:
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i32 [0, %ph], [%i.next, %latch]
  %m = phi i32 [100, %ph], [%m.next, %latch]
  %k = phi i32 [-1, %ph], [%k.next, %latch]
  %pa = getelementptr i32, ptr %a, i32 %i
  %v = load i32, ptr %pa
  %pb = getelementptr i32, ptr %b, i32 %i
  %w = load i32, ptr %pb
  %lt = icmp slt i32 %v, %m
  %m.sel = select i1 %lt, i32 %v, i32 %m
  %k.sel = select i1 %lt, i32 %w, i32 %k
  %pos = icmp sgt i32 %v, 0
  br i1 %pos, label %then, label %mid
then:
  br label %join
mid:
  %odd = icmp sgt i32 %w, 0
  br i1 %odd, label %join, label %latch
join:
  %m.j = phi i32 [%m, %then], [%m.sel, %mid]
  %k.j = phi i32 [%k, %then], [%k.sel, %mid]
  br label %latch
latch:
  %m.next = phi i32 [%m.j, %join], [%m.sel, %mid]
  %k.next = phi i32 [%k.j, %join], [%k.sel, %mid]
  %i.next = add nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %m.l = phi i32 [%m.next, %latch]
  %k.l = phi i32 [%k.next, %latch]
  store i32 %m.l, ptr %out
  store i32 %k.l, ptr %out
  ret void
}

define i32 @nest(ptr %a, i32 %n) {
entry:
  br label %ph
ph:
  br label %outer
outer:
  %i = phi i32 [0, %ph], [%i.next, %outer.latch]
  br label %inner
inner:
  %j = phi i32 [0, %outer], [%j.next, %inner]
  %j.next = add i32 %j, 1
  %cj = icmp ult i32 %j.next, %n
  br i1 %cj, label %inner, label %outer.latch
outer.latch:
  %u = add i32 %j.next, %i
  %i.next = add i32 %i, 1
  %c = icmp ult i32 %i.next, %n
  br i1 %c, label %outer, label %exit
exit:
  %i.l = phi i32 [%i.next, %outer.latch]
  ret i32 %i.l
}
)";

struct Lowering : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  std::unique_ptr<VPlanLoopCFGBuilder> Builder;
  VPLoopEntityList *List = nullptr;
  VPLoop *Loop = nullptr;
  Function *Fn = nullptr;
  VPBuilder VPB;

  ~Lowering() override {
    Builder.reset();
    Plan.reset();
  }
  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M);
    Externals = std::make_unique<VPExternalValues>(M.get());
  }
  void build(StringRef Name) {
    Fn = M->getFunction(Name);
    DT = std::make_unique<DominatorTree>(*Fn);
    LI = std::make_unique<LoopInfo>(*DT);
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    Builder = std::make_unique<VPlanLoopCFGBuilder>(Plan.get(), *LI->begin(), LI.get(), nullptr);
    Builder->buildCFG();
    Plan->computeDT();
    Plan->computeVPLoopInfo();
    Loop = *Plan->getVPLoopInfo()->begin();
    List = Plan->getOrCreateLoopEntities(Loop);
  }
  Value *ir(StringRef Name) {
    for (Instruction &I : instructions(*Fn))
      if (I.getName() == Name)
        return &I;
    for (Argument &A : Fn->args())
      if (A.getName() == Name)
        return &A;
    return nullptr;
  }
  VPValue *vp(StringRef Name) { return Builder->getOrCreateVPOperand(ir(Name)); }
  VPInstruction *inst(StringRef Name) { return cast<VPInstruction>(vp(Name)); }
  VPConstant *c32(int V) { return Plan->getVPConstant(APInt(32, V, /*isSigned=*/true)); }
  VPInduction *induction(StringRef Phi, VPValue *Step, int Multiplier, StringRef Update,
                         unsigned Opcode = 0) {
    VPInstruction *P = inst(Phi);
    Type *StepTy = Step ? Step->getType() : P->getType();
    return cast<VPInduction>(List->addInduction(
        P, P->getOperand(0), P->getType(), InductionDescriptor::IK_IntInduction, Step, Multiplier,
        StepTy, nullptr, nullptr, nullptr, Update.empty() ? nullptr : inst(Update), Opcode, {},
        nullptr, false));
  }
  template <typename InstT> InstT *findLinked(const VPLoopEntity &E, unsigned Opcode = 0) {
    for (VPValue *V : E.getLinkedVPValues())
      if (auto *I = dyn_cast<InstT>(V))
        if (!Opcode || I->getOpcode() == Opcode)
          return I;
    return nullptr;
  }
  VPBasicBlock *preheader() { return Loop->getLoopPreheader(); }
  VPBasicBlock *exitBlock() { return Loop->getUniqueExitBlock(); }
  std::vector<unsigned> opcodes(VPBasicBlock *BB) {
    std::vector<unsigned> Out;
    for (VPInstruction &I : *BB)
      Out.push_back(I.getOpcode());
    return Out;
  }
};

TEST_F(Lowering, InductionStepsAndFinals) {
  build("counted");
  // i += 4 with an i64 step: the init step is the step cast to i32.
  VPInduction *I = induction("i", Plan->getVPConstant(APInt(64, 4)), 1, "i.next");
  // x *= 2 with an exit value: the one-operand final.
  VPInduction *X = induction("x", c32(2), 3, "x.next");
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);

  auto *IStep = findLinked<VPInductionInitStep>(*I);
  ASSERT_NE(IStep, nullptr);
  EXPECT_TRUE(IStep->getType()->isIntegerTy(32));
  auto *Trunc = dyn_cast<VPInstruction>(IStep->getOperand(0));
  ASSERT_NE(Trunc, nullptr);
  EXPECT_EQ(Trunc->getOpcode(), Instruction::Trunc);
  EXPECT_EQ(Trunc->getOperand(0), Plan->getVPConstant(APInt(64, 4)));
  EXPECT_EQ(inst("i.next")->getOperand(1), IStep);
  EXPECT_EQ(inst("i")->getOperand(0), findLinked<VPInductionInit>(*I));

  // A constant step keeps its value whatever the multiplier.
  auto *XStep = findLinked<VPInductionInitStep>(*X);
  ASSERT_NE(XStep, nullptr);
  EXPECT_EQ(XStep->getOperand(0), c32(2));
  auto *XFinal = findLinked<VPInductionFinal>(*X);
  ASSERT_NE(XFinal, nullptr);
  EXPECT_TRUE(XFinal->isFromExitValue());
  EXPECT_EQ(XFinal->getOperand(0), inst("x.next"));
  EXPECT_FALSE(XFinal->isLastValPreIncrement());

  // Add: the two-operand final; only the header phi is live after the
  // loop, so the last value is the one before the increment.
  auto *IFinal = findLinked<VPInductionFinal>(*I);
  ASSERT_NE(IFinal, nullptr);
  EXPECT_FALSE(IFinal->isFromExitValue());
  EXPECT_EQ(IFinal->getNumOperands(), 2u);
  EXPECT_TRUE(IFinal->isLastValPreIncrement());
  EXPECT_EQ(IFinal->getParent(), exitBlock());
  EXPECT_EQ(IFinal->getName(), "vp.i.ind.final");
  // The external users read the finals now.
  for (VPUser *U : inst("i")->users())
    EXPECT_FALSE(isa<VPExternalUse>(U));
  for (VPUser *U : inst("x.next")->users())
    EXPECT_FALSE(isa<VPExternalUse>(U));
}

TEST_F(Lowering, VariableStepTimesMultiplierAndStepKnownAsSCEV) {
  build("counted");
  VPInduction *I = induction("i", vp("var"), 3, "i.next");
  VPInduction *X = induction("x", nullptr, 1, "x.next", Instruction::Mul);
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  auto *Mul = dyn_cast<VPInstruction>(findLinked<VPInductionInitStep>(*I)->getOperand(0));
  ASSERT_NE(Mul, nullptr);
  EXPECT_EQ(Mul->getOpcode(), Instruction::Mul);
  EXPECT_EQ(Mul->getOperand(0), vp("var"));
  EXPECT_EQ(Mul->getOperand(1), c32(3));
  auto *Wrapper = dyn_cast<VPInvSCEVWrapper>(findLinked<VPInductionInit>(*X)->getOperand(1));
  ASSERT_NE(Wrapper, nullptr);
  EXPECT_EQ(Wrapper->getName(), "vp.vplan.step.scev");
  EXPECT_EQ(Wrapper->getParent(), preheader());
  // Ahead of the init that reads it.
  bool SeenWrapper = false;
  for (VPInstruction &In : *preheader()) {
    SeenWrapper |= &In == Wrapper;
    if (&In == findLinked<VPInductionInit>(*X)) {
      EXPECT_TRUE(SeenWrapper);
    }
  }
}

TEST_F(Lowering, CloseFormClonesALatchConditionWithOtherUsers) {
  build("counted");
  VPInduction *I = induction("i", c32(4), 1, "i.next");
  I->setNeedCloseForm(true);
  VPInstruction *OldCond = inst("c");
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  VPInstruction *N = I->getInductionBinOp();
  ASSERT_NE(N, inst("i.next"));
  EXPECT_EQ(N->getOperand(0), inst("i"));
  EXPECT_EQ(N->getOperand(1), findLinked<VPInductionInitStep>(*I));
  EXPECT_TRUE(N->hasNoUnsignedWrap());
  EXPECT_EQ(inst("i")->getOperand(1), N);
  VPBranchInst *Br = Loop->getLoopLatch()->getTerminator();
  auto *Cond = cast<VPInstruction>(Br->getCondition());
  EXPECT_NE(Cond, OldCond);
  EXPECT_EQ(Cond->getOperand(0), N);
  // The other user still reads the original compare of the old update.
  EXPECT_EQ(OldCond->getOperand(0), inst("i.next"));
  EXPECT_TRUE(OldCond->hasUsers());
}

TEST_F(Lowering, NonPODPrivatesConstructAssignAndDestroy) {
  Function *Ctor = M->getFunction("ctor"), *Dtor = M->getFunction("dtor"),
           *Assign = M->getFunction("assign");
  struct Row {
    const char *Memory;
    Type *Ty;
    std::vector<unsigned> Preheader, Exit;
  };
  Type *I32 = Type::getInt32Ty(Ctx);
  const unsigned Alloc = VPInstruction::AllocatePrivate, Call = Instruction::Call,
                 Br = Instruction::Br;
  Row Rows[] = {
      {"obj", I32, {Alloc, Call, Call, Br}, {VPInstruction::PrivateLastValueNonPOD, Call, Call, Br}},
      {"arr", ArrayType::get(I32, 4), {Alloc, Call, VPInstruction::PrivateNonPODArrayCtor, Br},
       {VPInstruction::PrivateLastValueNonPODArray, VPInstruction::PrivateNonPODArrayDtor, Call,
        Br}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Memory);
    build("counted");
    VPPrivateNonPOD *P = List->addNonPODPrivate({}, VPPrivate::PrivateKind::Last, true, Ctor,
                                                Dtor, Assign, false, R.Ty, vp(R.Memory),
                                                std::nullopt);
    ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
    EXPECT_EQ(opcodes(preheader()), R.Preheader);
    EXPECT_EQ(opcodes(exitBlock()), R.Exit);
    auto *Last = findLinked<VPInstruction>(
        *P, R.Ty->isArrayTy() ? VPInstruction::PrivateLastValueNonPODArray
                              : VPInstruction::PrivateLastValueNonPOD);
    ASSERT_NE(Last, nullptr);
    EXPECT_EQ(Last->getName(), R.Ty->isArrayTy() ? "vp..priv.nonpod.array"
                                                 : "vp..priv.lastval.nonpod");
    EXPECT_EQ(Last->getOperand(1), vp(R.Memory));
    Builder.reset();
    Plan.reset();
  }
}

TEST_F(Lowering, PlacedAliasAddressesThePrivateMemory) {
  build("counted");
  // An outside value made from the memory (here standing for a cast of it)
  // and read in the loop by the store.
  VPValue *Outside = vp("a");
  auto *Copy = new VPInstruction(Instruction::BitCast, Outside->getType(), {vp("obj")});
  VPEntityAliasMap Aliases;
  Aliases.insert({Outside, {Copy, cast<Instruction>(ir("cz"))}});
  VPInstruction *H = inst("x");
  VPReduction *R = List->addReduction(H, c32(1), inst("x.next"), vpo::RecurKind::Mul, {},
                                      H->getType(), true, std::move(Aliases), std::nullopt,
                                      nullptr, false, false, std::nullopt, vp("obj"), false);
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  auto *Alloc = findLinked<VPAllocatePrivate>(*R);
  ASSERT_NE(Alloc, nullptr);
  EXPECT_EQ(Copy->getParent(), preheader());
  EXPECT_EQ(Copy->getOperand(0), Alloc);
  VPInstruction *Store = nullptr;
  for (VPUser *U : Copy->users())
    if (auto *I = dyn_cast<VPInstruction>(U); I && I->getOpcode() == Instruction::Store)
      Store = I;
  ASSERT_NE(Store, nullptr);
  EXPECT_TRUE(Loop->contains(Store->getParent()));
  // The init keeps the identity of a product; the start comes in use-start.
  auto *Init = findLinked<VPReductionInit>(*R);
  ASSERT_NE(Init, nullptr);
  EXPECT_EQ(Init->getOperand(0), c32(1));
  EXPECT_TRUE(Init->usesStartValue());
}

// A start read through an alias value: the reduction's init keeps the
// original (it supplies the start), while the copy, placed in the
// preheader, reads the private memory.
TEST_F(Lowering, AReductionInitKeepsReadingTheOriginalOfAnAlias) {
  build("counted");
  VPValue *Outside = vp("var");
  auto *Copy = new VPInstruction(Instruction::BitCast, Outside->getType(), {Outside});
  VPEntityAliasMap Aliases;
  Aliases.insert({Outside, {Copy, cast<Instruction>(ir("cz"))}});
  VPInstruction *H = inst("x");
  VPReduction *R = List->addReduction(H, Outside, inst("x.next"), vpo::RecurKind::Mul, {},
                                      H->getType(), true, std::move(Aliases), std::nullopt,
                                      nullptr, false, false, std::nullopt, vp("obj"), false);
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  auto *Init = findLinked<VPReductionInit>(*R);
  ASSERT_NE(Init, nullptr);
  ASSERT_EQ(Init->getNumOperands(), 2u);
  EXPECT_EQ(Init->getOperand(1), Outside);
  EXPECT_EQ(Copy->getParent(), preheader());
}

// A private that is not last and has no memory of its own to allocate
// (none recorded, or memory marked as needing no copy) gets nothing: no
// allocation, no lifetime markers, no final.
TEST_F(Lowering, APrivateWithoutMemoryToCopyGetsNothing) {
  Type *I32 = Type::getInt32Ty(Ctx);
  for (bool HasMemory : {false, true}) {
    SCOPED_TRACE(HasMemory);
    build("counted");
    VPPrivate *P = List->addPrivate(nullptr, {}, VPPrivate::PrivateKind::NonLast, true, I32,
                                    HasMemory ? vp("obj") : nullptr, HasMemory, std::nullopt);
    if (VPLoopEntityMemoryDescriptor *D = List->getMemoryDescriptor(P))
      D->NoPrivateMemory = true;
    std::vector<unsigned> Exit = opcodes(exitBlock());
    ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
    EXPECT_EQ(opcodes(preheader()), std::vector<unsigned>{Instruction::Br});
    EXPECT_EQ(opcodes(exitBlock()), Exit);
    EXPECT_EQ(findLinked<VPAllocatePrivate>(*P), nullptr);
  }
}

// Two exit blocks, or one that the header reaches too (no block that only
// the latch leads to, where finals could go).
TEST_F(Lowering, LoopWithoutUniqueExitIsLeftUnchanged) {
  for (const char *Fn : {"two_exits", "shared_exit"}) {
    SCOPED_TRACE(Fn);
    build(Fn);
    induction("i", c32(1), 1, "i.next");
    std::vector<unsigned> Before = opcodes(preheader());
    EXPECT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::NoUniqueExit);
    EXPECT_EQ(opcodes(preheader()), Before);
    EXPECT_EQ(inst("i")->getOperand(0), c32(0));
  }
}

TEST_F(Lowering, UnsupportedEntityIsNamedAndNothingChanges) {
  build("counted");
  induction("i", c32(4), 1, "i.next");
  VPLoopEntity *UDR = List->addUserDefinedReduction(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    {}, Type::getInt32Ty(Ctx), false, {},
                                                    nullptr, true, std::nullopt, std::nullopt);
  const VPLoopEntity *Named = nullptr;
  EXPECT_EQ(List->insertVPInstructions(VPB, &Named),
            VPLoopEntityList::LoweringResult::UnsupportedEntity);
  EXPECT_EQ(Named, UDR);
  EXPECT_EQ(opcodes(preheader()), std::vector<unsigned>{Instruction::Br});
}

// A user-defined reduction is lowered only when its functions can be
// called as the copies need them: a combiner of two pointers, a copy made
// by a constructor or an initializer (else it would start undefined), and
// an object in memory. An array's copies are made element by element by one
// array-level init that carries the constructor and the initializer.
TEST_F(Lowering, UserDefinedReductionsNeedCallableFunctionsAndACopyMaker) {
  Function *One = M->getFunction("ctor"), *Two = M->getFunction("assign");
  struct Row {
    const char *What;
    Function *Comb, *Init, *Ctor, *Dtor;
    const char *Memory;
    bool Lowered;
  } Rows[] = {
      {"initializer only", Two, Two, nullptr, nullptr, "obj", true},
      {"constructor only, destructor", Two, nullptr, One, One, "obj", true},
      {"no combiner", nullptr, Two, One, nullptr, "obj", false},
      {"combiner of one pointer", One, Two, nullptr, nullptr, "obj", false},
      {"no initializer nor constructor", Two, nullptr, nullptr, One, "obj", false},
      {"initializer of one pointer", Two, One, nullptr, nullptr, "obj", false},
      {"constructor of two pointers", Two, nullptr, Two, nullptr, "obj", false},
      {"destructor of two pointers", Two, Two, nullptr, Two, "obj", false},
      {"array", Two, Two, nullptr, nullptr, "arr", true},
      {"array with constructor and destructor", Two, Two, One, One, "arr", true},
      {"array, constructor of two pointers", Two, Two, Two, nullptr, "arr", false},
      // Not the identity fill of a plain array either: the init's operand
      // would be the original array.
      {"array, no initializer nor constructor", Two, nullptr, nullptr, One, "arr", false},
      {"no memory", Two, Two, nullptr, nullptr, nullptr, false},
  };
  for (const Row &R : Rows) {
    build("counted");
    induction("i", c32(4), 1, "i.next");
    VPValue *Mem = R.Memory ? vp(R.Memory) : nullptr;
    Type *T = R.Memory && StringRef(R.Memory) == "arr"
                  ? static_cast<Type *>(ArrayType::get(Type::getInt32Ty(Ctx), 4))
                  : Type::getInt32Ty(Ctx);
    VPLoopEntity *UDR = List->addUserDefinedReduction(R.Comb, R.Init, R.Ctor, R.Dtor, Mem, {}, T,
                                                      false, {}, Mem, true, std::nullopt,
                                                      std::nullopt);
    const VPLoopEntity *Named = nullptr;
    VPLoopEntityList::LoweringResult Result = List->insertVPInstructions(VPB, &Named);
    if (!R.Lowered) {
      EXPECT_EQ(Result, VPLoopEntityList::LoweringResult::UnsupportedEntity) << R.What;
      EXPECT_EQ(Named, UDR) << R.What;
      EXPECT_EQ(opcodes(preheader()), std::vector<unsigned>{Instruction::Br}) << R.What;
      continue;
    }
    ASSERT_EQ(Result, VPLoopEntityList::LoweringResult::Lowered) << R.What;
    auto *Alloc = findLinked<VPAllocatePrivate>(*UDR);
    auto *Final = findLinked<VPReductionFinalUDR>(*UDR);
    ASSERT_TRUE(Alloc && Final) << R.What;
    EXPECT_EQ(Final->getParent(), exitBlock()) << R.What;
    EXPECT_EQ(Final->getOperand(0), Alloc) << R.What;
    EXPECT_EQ(Final->getOperand(1), Mem) << R.What;
    EXPECT_EQ(Final->getCombiner(), R.Comb) << R.What;
    EXPECT_EQ(Final->getDestructor(), R.Dtor) << R.What;
    // The copy is made in the preheader: constructor on the copy, then
    // initializer from the original.
    std::vector<std::pair<Function *, std::vector<VPValue *>>> Calls;
    for (VPInstruction &I : *preheader())
      if (auto *C = dyn_cast<VPCallInstruction>(&I); C && !C->isLifetimeStartOrEndIntrinsic()) {
        std::vector<VPValue *> Args;
        for (unsigned K = 0; K < C->getNumArgOperands(); ++K)
          Args.push_back(C->getArgOperand(K));
        Calls.push_back({C->getCalledFunction(), Args});
      }
    std::vector<std::pair<Function *, std::vector<VPValue *>>> Want;
    auto *ArrayInit = findLinked<VPReductionInitArray>(*UDR);
    if (T->isArrayTy()) {
      // No call on the array as a whole: the elements are the objects.
      ASSERT_TRUE(ArrayInit) << R.What;
      EXPECT_EQ(ArrayInit->getParent(), preheader()) << R.What;
      EXPECT_EQ(ArrayInit->getOperand(0), Mem) << R.What;
      EXPECT_EQ(ArrayInit->getOperand(1), Alloc) << R.What;
      EXPECT_EQ(ArrayInit->getCtor(), R.Ctor) << R.What;
      EXPECT_EQ(ArrayInit->getInitializer(), R.Init) << R.What;
    } else {
      EXPECT_FALSE(ArrayInit) << R.What;
      if (R.Ctor)
        Want.push_back({R.Ctor, {Alloc}});
      if (R.Init)
        Want.push_back({R.Init, {Alloc, Mem}});
    }
    EXPECT_EQ(Calls, Want) << R.What;
  }
}

/// An index reduction of a min/max reduction, on the plan of `minloc` or
/// `minloc_if`: the main induction `i`, the min reduction `m` updated by
/// `MinExit`, and index reductions named in `Indexes` (header PHI, exit,
/// linear flag, signedness).
struct IndexCase {
  const char *Fn, *MinExit;
  struct Index {
    const char *Phi, *Exit;
    bool Linear;
    bool Signed = true;
  };
  std::vector<Index> Indexes;
};

struct IndexLowering : Lowering {
  VPReduction *Min = nullptr;
  std::vector<VPIndexReduction *> Indexes;
  void buildCase(const IndexCase &C, vpo::RecurKind MinKind = vpo::RecurKind::SMin) {
    build(C.Fn);
    induction("i", c32(1), 1, "i.next");
    Min = List->addReduction(inst("m"), c32(100), inst(C.MinExit), MinKind, {},
                             Type::getInt32Ty(Ctx), true, {}, std::nullopt, nullptr, false, false,
                             std::nullopt, nullptr, false);
    Indexes.clear();
    for (const IndexCase::Index &I : C.Indexes)
      Indexes.push_back(List->addIndexReduction(
          inst(I.Phi), Min, c32(-1), inst(I.Exit), Type::getInt32Ty(Ctx), I.Signed, {},
          List->isMinMaxLastItem(*Min), I.Linear, std::nullopt, nullptr, false));
  }
  std::vector<VPReductionFinal *> exitFinals() {
    std::vector<VPReductionFinal *> Out;
    for (VPInstruction &I : *exitBlock())
      if (auto *F = dyn_cast<VPReductionFinal>(&I))
        Out.push_back(F);
    return Out;
  }
};

// The first position of the minimum: lowering builds the linear index, a
// PHI starting at the largest i32 that takes the counter where the update
// takes the element, and the index reduction of b[i] reads the linear
// index's lanes and final. Finals come in chain order, min, linear index,
// the other index; the code generator's pre-flight takes both index
// finals.
TEST_F(IndexLowering, FirstPositionOfTheMinimumGetsALinearIndexFromTheCounter) {
  buildCase({"minloc", "m.next", {{"k", "k.next", false}}});
  VPInstruction *OldSelect = inst("k.next");
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  const VPIndexReduction *Linear = List->getLinearIndex(Min);
  ASSERT_NE(Linear, nullptr);
  EXPECT_TRUE(Linear->isLinearIndex());
  EXPECT_EQ(Indexes[0]->getParentReduction(), Linear);
  EXPECT_EQ(Linear->getParentReduction(), Min);
  EXPECT_EQ(Linear->getRecurrenceKind(), vpo::RecurKind::SMin);
  // The linear index's PHI after the header's PHIs, started by its init.
  VPPHINode *N = List->getRecurrentVPHINode(*Linear);
  ASSERT_NE(N, nullptr);
  auto *Init = findLinked<VPReductionInit>(*Linear);
  ASSERT_NE(Init, nullptr);
  EXPECT_EQ(Init->getOperand(0), Plan->getVPConstant(APInt::getSignedMaxValue(32)));
  EXPECT_EQ(N->getIncomingValue(preheader()), Init);
  // The select beside the element's: the counter where the minimum moves.
  auto *L = cast<VPInstruction>(N->getIncomingValue(Loop->getLoopLatch()));
  EXPECT_EQ(L->getOpcode(), Instruction::Select);
  EXPECT_EQ(L->getOperand(0), inst("lt"));
  EXPECT_EQ(L->getOperand(1), inst("i"));
  EXPECT_EQ(L->getOperand(2), N);
  EXPECT_EQ(&*std::next(L->getIterator()), OldSelect);

  std::vector<VPReductionFinal *> Finals = exitFinals();
  ASSERT_EQ(Finals.size(), 3u);
  EXPECT_EQ(Finals[0], findLinked<VPReductionFinal>(*Min));
  EXPECT_EQ(Finals[1], findLinked<VPReductionFinal>(*Linear));
  EXPECT_EQ(Finals[2], findLinked<VPReductionFinal>(*Indexes[0]));
  VPReductionFinal *LF = Finals[1], *KF = Finals[2];
  EXPECT_TRUE(LF->isLinearIndex());
  EXPECT_FALSE(KF->isLinearIndex());
  EXPECT_EQ(LF->getName(), "vp.mono.idx.red.final");
  EXPECT_EQ(KF->getName(), "vp.kidx.red.final");
  ASSERT_EQ(LF->getNumOperands(), 4u);
  EXPECT_EQ(LF->getOperand(0), L);
  EXPECT_EQ(LF->getOperand(1), Plan->getVPConstant(APInt::getSignedMaxValue(32)));
  EXPECT_EQ(LF->getOperand(2), inst("m.next"));
  EXPECT_EQ(LF->getOperand(3), Finals[0]);
  ASSERT_EQ(KF->getNumOperands(), 4u);
  EXPECT_EQ(KF->getOperand(0), inst("k.next"));
  EXPECT_EQ(KF->getOperand(1), c32(-1));
  EXPECT_EQ(KF->getOperand(2), L);
  EXPECT_EQ(KF->getOperand(3), LF);
  EXPECT_TRUE(KF->isSigned());
  EXPECT_EQ(KF->getBinOpcode(), VPReduction::getReductionOpcode(vpo::RecurKind::SMin));
  // A copy of the plan keeps which final is the linear index's (the plan
  // owns the copy, as it owns every instruction that uses its values).
  VPInstruction *Copy = LF->clone();
  exitBlock()->insert(exitBlock()->getTerminator()->getIterator(), Copy);
  EXPECT_TRUE(cast<VPReductionFinal>(Copy)->isLinearIndex());
  EXPECT_TRUE(CodeGenLLVM::canLowerEntityInstruction(*LF));
  EXPECT_TRUE(CodeGenLLVM::canLowerEntityInstruction(*KF));
  // Index finals whose parent the generator does not fold stay refused.
  const unsigned SMinOp = VPReduction::getReductionOpcode(vpo::RecurKind::SMin);
  struct Refused {
    const char *What;
    unsigned Opcode;
    VPValue *ParentVector, *ParentFinal;
    bool Linear;
  } Rows[] = {
      {"another index under the min/max itself", SMinOp, inst("m.next"), Finals[0], false},
      {"a linear index under another index", SMinOp, L, KF, true},
      {"a linear index under a linear index", SMinOp, L, LF, true},
      {"a sum's fold", Instruction::Add, inst("m.next"), Finals[0], true},
      {"a parent that is no final", SMinOp, inst("m.next"), inst("m.next"), true},
  };
  for (const Refused &R : Rows) {
    auto *Bad = new VPReductionFinal(R.Opcode, L, LF->getOperand(1), R.ParentVector,
                                     R.ParentFinal, /*Signed=*/true);
    Bad->setIsLinearIndex(R.Linear);
    exitBlock()->insert(exitBlock()->getTerminator()->getIterator(), Bad);
    EXPECT_FALSE(CodeGenLLVM::canLowerEntityInstruction(*Bad)) << R.What;
  }
}

// Live-ins and live-outs of a min/max chain: the minimum's one-operand
// init and the index's read their live-ins, their finals reach the users
// after the loop through live-outs; the linear index lowering made has no
// user after the loop and gets no external use, live-in or live-out (its
// init keeps its constant start). Only the counter, unused after the loop,
// gets an IR-less use.
TEST_F(IndexLowering, TheLinearIndexWithoutUsersGetsNoLiveInOrOut) {
  buildCase({"minloc", "m.next", {{"k", "k.next", false}}});
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  const VPIndexReduction *Linear = List->getLinearIndex(Min);
  ASSERT_NE(Linear, nullptr);
  auto *LF = findLinked<VPReductionFinal>(*Linear);
  auto *LInit = findLinked<VPReductionInit>(*Linear);
  ASSERT_TRUE(LF && LInit);
  unsigned UsesBefore = Externals->getNumExternalUses();
  VPLiveInOutCreator(*Plan).createInOutValues(*LI->begin());
  EXPECT_EQ(Externals->getNumExternalUses(), UsesBefore + 1);
  for (unsigned Id = 0; Id != Plan->getNumLiveOutValues(); ++Id)
    if (const VPLiveOutValue *Out = Plan->getLiveOutValue(Id)) {
      EXPECT_NE(Out->getValue(), LF) << Id;
    }
  EXPECT_EQ(LInit->getOperand(0), Plan->getVPConstant(APInt::getSignedMaxValue(32)));
  for (VPReduction *R : {Min, static_cast<VPReduction *>(Indexes[0])}) {
    auto *Init = findLinked<VPReductionInit>(*R);
    auto *Final = findLinked<VPReductionFinal>(*R);
    ASSERT_TRUE(Init && Final);
    ASSERT_EQ(Init->getNumOperands(), 1u);
    auto *In = dyn_cast<VPLiveInValue>(Init->getOperand(0));
    ASSERT_NE(In, nullptr);
    ASSERT_NE(Plan->getLiveOutValue(In->getMergeId()), nullptr);
    EXPECT_EQ(Plan->getLiveOutValue(In->getMergeId())->getValue(), Final);
    EXPECT_EQ(Externals->getOriginalIncomingValue(In->getMergeId()), R->getRecurrenceStartValue());
  }
}

// The last position (a minimum that moves on equal values): the index
// reductions are max reductions, and so is the linear index, from the
// smallest i32.
TEST_F(IndexLowering, LastPositionStartsTheLinearIndexAtTheSmallestValue) {
  buildCase({"minloc", "ml", {{"k", "k.next", false}}});
  ASSERT_TRUE(List->isMinMaxLastItem(*Min));
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  const VPIndexReduction *Linear = List->getLinearIndex(Min);
  ASSERT_NE(Linear, nullptr);
  EXPECT_EQ(Indexes[0]->getRecurrenceKind(), vpo::RecurKind::SMax);
  EXPECT_EQ(Linear->getRecurrenceKind(), vpo::RecurKind::SMax);
  EXPECT_EQ(findLinked<VPReductionInit>(*Linear)->getOperand(0),
            Plan->getVPConstant(APInt::getSignedMinValue(32)));
}

// The linear index compares the counter, signed here (its latch's slt),
// whatever the signedness of the index it serves: it starts at the bound
// of the counter's order, so an unsigned index still gets the largest
// signed i32 (all ones, -1 under a signed minimum, would win every lane).
TEST_F(IndexLowering, TheLinearIndexStartsAtTheBoundOfTheCountersOrder) {
  for (bool Last : {false, true}) {
    buildCase({"minloc", Last ? "ml" : "m.next", {{"k", "k.next", false, /*Signed=*/false}}});
    ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered) << Last;
    const VPIndexReduction *Linear = List->getLinearIndex(Min);
    ASSERT_NE(Linear, nullptr) << Last;
    EXPECT_EQ(Linear->getRecurrenceKind(), Last ? vpo::RecurKind::SMax : vpo::RecurKind::SMin)
        << Last;
    EXPECT_EQ(findLinked<VPReductionInit>(*Linear)->getOperand(0),
              Plan->getVPConstant(Last ? APInt::getSignedMinValue(32)
                                       : APInt::getSignedMaxValue(32)))
        << Last;
  }
}

// A linear index the list already has (the counter itself) is the parent
// of every other index of that minimum; no second one is made.
TEST_F(IndexLowering, AnExistingLinearIndexIsReused) {
  buildCase({"minloc", "m.next", {{"j", "j.next", true}, {"k", "k.next", false}}});
  unsigned Phis = 0;
  for (VPInstruction &I : *Loop->getHeader())
    Phis += isa<VPPHINode>(I);
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  EXPECT_EQ(List->getLinearIndex(Min), Indexes[0]);
  EXPECT_EQ(Indexes[1]->getParentReduction(), Indexes[0]);
  unsigned PhisAfter = 0;
  for (VPInstruction &I : *Loop->getHeader())
    PhisAfter += isa<VPPHINode>(I);
  EXPECT_EQ(PhisAfter, Phis);
  std::vector<VPReductionFinal *> Finals = exitFinals();
  ASSERT_EQ(Finals.size(), 3u);
  EXPECT_EQ(Finals[1], findLinked<VPReductionFinal>(*Indexes[0]));
  EXPECT_EQ(Finals[2]->getOperand(3), Finals[1]);
}

// An update under an if: the linear index's select sits beside the
// element's, and a new PHI at the join carries it (the select's value from
// the branch that made it, the running index from the other edge).
TEST_F(IndexLowering, APredicatedUpdateCarriesTheLinearIndexThroughTheJoin) {
  buildCase({"minloc_if", "m.next", {{"k", "k.next", false}}});
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  const VPIndexReduction *Linear = List->getLinearIndex(Min);
  ASSERT_NE(Linear, nullptr);
  VPPHINode *N = List->getRecurrentVPHINode(*Linear);
  auto *C = dyn_cast<VPPHINode>(N->getIncomingValue(Loop->getLoopLatch()));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->getParent(), Loop->getLoopLatch());
  EXPECT_EQ(C, Linear->getLoopExitInstr());
  VPBasicBlock *Then = inst("k.sel")->getParent();
  auto *T = dyn_cast<VPInstruction>(C->getIncomingValue(Then));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->getOpcode(), Instruction::Select);
  EXPECT_EQ(T->getOperand(0), inst("lt"));
  EXPECT_EQ(T->getOperand(1), inst("i"));
  EXPECT_EQ(T->getOperand(2), N);
  EXPECT_EQ(C->getIncomingValue(Loop->getHeader()), N);
}

// The same with the select in the header: the edge that skips the update
// brings the header's own PHI, a value of the select's block, and the
// linear index's join takes the running index there, not the select.
TEST_F(IndexLowering, TheJoinKeepsTheRunningIndexOnTheEdgeThatSkipsAHeaderSelect) {
  buildCase({"minloc_hdr", "m.next", {{"k", "k.next", false}}});
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  const VPIndexReduction *Linear = List->getLinearIndex(Min);
  ASSERT_NE(Linear, nullptr);
  VPPHINode *N = List->getRecurrentVPHINode(*Linear);
  auto *C = dyn_cast<VPPHINode>(N->getIncomingValue(Loop->getLoopLatch()));
  ASSERT_NE(C, nullptr);
  ASSERT_EQ(C->getNumIncomingValues(), 2u);
  for (unsigned K = 0; K < 2; ++K) {
    if (C->getIncomingBlock(K) == Loop->getHeader()) {
      EXPECT_EQ(C->getIncomingValue(K), N);
      continue;
    }
    auto *T = dyn_cast<VPInstruction>(C->getIncomingValue(K));
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->getOpcode(), Instruction::Select);
    EXPECT_EQ(T->getOperand(1), inst("i"));
  }
}

// The latch's join reads the select and an inner join: the linear index's
// latch join takes the inner join's twin on that edge, whatever order the
// joins were reached in.
TEST_F(IndexLowering, TheLatchJoinReadsTheInnerJoinsTwin) {
  buildCase({"minloc_join", "m.next", {{"k", "k.next", false}}});
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  const VPIndexReduction *Linear = List->getLinearIndex(Min);
  ASSERT_NE(Linear, nullptr);
  VPPHINode *N = List->getRecurrentVPHINode(*Linear);
  auto *C = dyn_cast<VPPHINode>(N->getIncomingValue(Loop->getLoopLatch()));
  ASSERT_NE(C, nullptr);
  VPBasicBlock *Join = inst("k.j")->getParent(), *Mid = inst("odd")->getParent();
  auto *J = dyn_cast<VPPHINode>(C->getIncomingValue(Join));
  ASSERT_NE(J, nullptr);
  EXPECT_EQ(J->getParent(), Join);
  ASSERT_EQ(J->getNumIncomingValues(), 2u);
  for (unsigned K = 0; K < 2; ++K) {
    if (J->getIncomingBlock(K) != Mid) {
      EXPECT_EQ(J->getIncomingValue(K), N);
    }
  }
  auto *T = dyn_cast<VPInstruction>(C->getIncomingValue(Mid));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->getOpcode(), Instruction::Select);
  EXPECT_EQ(J->getIncomingValue(Mid), T);
}

// Index reductions lowering cannot build stay unlowered, and the plan is
// left as it was: an exit that is no select, a parent that is no min/max.
TEST_F(IndexLowering, IndexesItCannotBuildAreNamedAndNothingChanges) {
  const struct {
    const char *What, *Fn, *Exit;
    vpo::RecurKind ParentKind;
  } Rows[] = {
      {"exit is an add", "minloc", "i.next", vpo::RecurKind::SMin},
      {"parent is a sum", "minloc", "k.next", vpo::RecurKind::Add},
  };
  for (const auto &R : Rows) {
    buildCase({R.Fn, "m.next", {{"k", R.Exit, false}}}, R.ParentKind);
    const VPLoopEntity *Named = nullptr;
    EXPECT_EQ(List->insertVPInstructions(VPB, &Named),
              VPLoopEntityList::LoweringResult::UnsupportedEntity)
        << R.What;
    EXPECT_EQ(Named, Indexes[0]) << R.What;
    EXPECT_EQ(List->getLinearIndex(Min), nullptr) << R.What;
    EXPECT_EQ(opcodes(preheader()), std::vector<unsigned>{Instruction::Br}) << R.What;
  }
}

TEST_F(Lowering, ArrayMaxStartsItsCopiesAtAValueTheFlagsAllow) {
  // The identity is an operand of the final's maxnum, under the
  // reduction's flags: a NaN or an infinity the flags rule out is poison.
  FastMathFlags NoNaNs, NoNaNsNoInfs;
  NoNaNs.setNoNaNs();
  NoNaNsNoInfs.setNoNaNs();
  NoNaNsNoInfs.setNoInfs();
  Type *F32 = Type::getFloatTy(Ctx);
  const struct {
    const char *What;
    FastMathFlags FMF;
    Constant *Identity;
  } Rows[] = {
      {"no flags", {}, ConstantFP::getQNaN(F32)},
      {"no NaNs", NoNaNs, ConstantFP::getInfinity(F32, true)},
      {"no NaNs nor infinities", NoNaNsNoInfs,
       ConstantFP::get(F32, APFloat::getLargest(F32->getFltSemantics(), true))},
  };
  for (const auto &R : Rows) {
    build("arr_max");
    induction("i", c32(1), 1, "i.next");
    VPReduction *Red = List->addReduction(
        nullptr, nullptr, nullptr, vpo::RecurKind::FMax, R.FMF, ArrayType::get(F32, 4), true, {},
        std::nullopt, nullptr, false, false, std::nullopt, vp("farr"), true);
    ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered)
        << R.What;
    auto *Init = findLinked<VPReductionInitArray>(*Red);
    ASSERT_NE(Init, nullptr) << R.What;
    auto *Identity = dyn_cast<VPConstant>(Init->getOperand(0));
    ASSERT_NE(Identity, nullptr) << R.What;
    EXPECT_EQ(Identity->getConstant(), R.Identity) << R.What;
  }
}

TEST_F(Lowering, LiveInsAndOutsByMergeIdAndRestoredStarts) {
  build("counted");
  // x.next reaches two exit phis: two external uses m1 < m2.
  VPInduction *X = induction("x", c32(2), 1, "x.next");
  VPInduction *I = induction("i", c32(4), 1, "i.next");
  unsigned UsesBefore = Externals->getNumExternalUses();
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  auto *XFinal = findLinked<VPInductionFinal>(*X);
  std::vector<unsigned> XIds;
  for (VPUser *U : XFinal->users())
    if (auto *Use = dyn_cast<VPExternalUse>(U))
      XIds.push_back(Use->getMergeId());
  ASSERT_EQ(XIds.size(), 2u);
  std::sort(XIds.begin(), XIds.end());

  VPLiveInOutCreator(*Plan).createInOutValues(*LI->begin());
  for (unsigned Id : XIds) {
    ASSERT_NE(Plan->getLiveOutValue(Id), nullptr);
    EXPECT_EQ(Plan->getLiveOutValue(Id)->getValue(), XFinal);
  }
  ASSERT_NE(Plan->getLiveInValue(XIds[0]), nullptr);
  EXPECT_EQ(Plan->getLiveInValue(XIds[1]), nullptr);
  auto *XInit = findLinked<VPInductionInit>(*X);
  EXPECT_EQ(XInit->getOperand(0), Plan->getLiveInValue(XIds[0]));
  EXPECT_EQ(Externals->getOriginalIncomingValue(XIds[0]), c32(1));
  for (VPUser *U : XFinal->users())
    EXPECT_FALSE(isa<VPExternalUse>(U));
  // No use was made: every final had an outside user.
  EXPECT_EQ(Externals->getNumExternalUses(), UsesBefore);
  auto *IInit = findLinked<VPInductionInit>(*I);
  auto *ILive = dyn_cast<VPLiveInValue>(IInit->getOperand(0));
  ASSERT_NE(ILive, nullptr);

  // Starts come back; a live-in without original value stays.
  Externals->setOriginalIncomingValue(ILive->getMergeId(), nullptr);
  VPLiveInOutCreator(*Plan).restoreLiveIns();
  EXPECT_EQ(XInit->getOperand(0), c32(1));
  EXPECT_EQ(IInit->getOperand(0), ILive);
}

TEST_F(Lowering, FinalWithoutOutsideUserGetsAnIRLessUse) {
  build("no_use");
  VPInduction *I = induction("i", c32(1), 1, "i.next");
  unsigned N = Externals->getNumExternalUses();
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  VPLiveInOutCreator(*Plan).createInOutValues(*LI->begin());
  ASSERT_EQ(Externals->getNumExternalUses(), N + 1);
  VPExternalUse *Use = Externals->getExternalUse(N);
  EXPECT_FALSE(Use->hasUnderlyingOrHIRData());
  EXPECT_EQ(Use->getNumOperands(), 0u);
  ASSERT_NE(Plan->getLiveOutValue(N), nullptr);
  EXPECT_EQ(Plan->getLiveOutValue(N)->getValue(), findLinked<VPInductionFinal>(*I));
  EXPECT_EQ(findLinked<VPInductionInit>(*I)->getOperand(0), Plan->getLiveInValue(N));
  EXPECT_EQ(Externals->getOriginalIncomingValue(N), c32(0));
}

TEST_F(Lowering, ScalarPlanLiveInsAndOutsByMergeId) {
  build("counted");
  induction("x", c32(2), 1, "x.next");
  ASSERT_EQ(List->insertVPInstructions(VPB), VPLoopEntityList::LoweringResult::Lowered);
  VPLiveInOutCreator(*Plan).createInOutValues(*LI->begin());
  const ScalarInOutList *Descrs = Externals->getScalarLoopInOuts(*LI->begin());
  ASSERT_NE(Descrs, nullptr);
  ASSERT_GE(Descrs->size(), 1u);
  // A second descriptor with a merge id already present is not taken.
  unsigned FirstId = Descrs->begin()->first;
  EXPECT_FALSE(Externals->getOrCreateScalarLoopInOuts(*LI->begin())
                   .add(nullptr, -1, nullptr, FirstId));

  VPlanScalarRemainder Scalar(*Externals, Unlinked);
  VPLiveInOutCreator Creator(Scalar);
  int Count = static_cast<int>(Plan->getNumLiveInValues());
  Creator.createLiveInsForScalarVPlan(*Descrs, Count);
  DenseMap<int, VPValue *> Values;
  for (const auto &Entry : *Descrs)
    Values[static_cast<int>(Entry.first)] = c32(7);
  Creator.createLiveOutsForScalarVPlan(*Descrs, Count, Values);
  EXPECT_EQ(Scalar.getNumLiveInValues(), static_cast<unsigned>(Count));
  for (const auto &Entry : *Descrs) {
    ASSERT_NE(Scalar.getLiveInValue(Entry.first), nullptr);
    EXPECT_EQ(Scalar.getLiveInValue(Entry.first)->getMergeId(), Entry.first);
    EXPECT_EQ(Scalar.getLiveOutValue(Entry.first)->getValue(), c32(7));
  }
}

TEST_F(Lowering, LoopClosedFormOfANest) {
  build("nest");
  VPLoop *Inner = Loop->getSubLoops().front();
  VPBasicBlock *InnerExit = Inner->getUniqueExitBlock();
  ASSERT_TRUE(formLCSSA(*Plan, /*SkipOutermost=*/true));
  VPInstruction *U = inst("u");
  auto *Closing = dyn_cast<VPPHINode>(U->getOperand(0));
  ASSERT_NE(Closing, nullptr);
  EXPECT_EQ(Closing->getParent(), InnerExit);
  EXPECT_EQ(Closing->getName(), "vp.j.next.lcssa");
  // The outermost loop's external use stays.
  auto HasExternalUse = [](VPValue *V) {
    return any_of(V->users(), [](VPUser *X) { return isa<VPExternalUse>(X); });
  };
  EXPECT_TRUE(HasExternalUse(inst("i.next")));
  // Without skipping, the external use reads a new closing phi.
  ASSERT_TRUE(formLCSSA(*Plan, /*SkipOutermost=*/false));
  EXPECT_FALSE(HasExternalUse(inst("i.next")));
  EXPECT_EQ(Loop->getUniqueExitBlock()->front().getName(), "vp.i.next.lcssa");
  // A second run finds the loops closed and adds nothing.
  size_t Before = InnerExit->size();
  ASSERT_TRUE(formLCSSA(*Plan, false));
  EXPECT_EQ(InnerExit->size(), Before);
}

// Closing phis made when the plan has a divergence analysis take their
// shapes from it, those of the values they close, in the inner and the
// outermost loop's exit. A phi left without a shape would be undefined to
// every later query.
TEST_F(Lowering, ClosingPhisTakeTheShapesOfTheValuesTheyClose) {
  build("nest");
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  AssumptionCache AC(*Fn);
  ScalarEvolution SE(*Fn, TLI, AC, *DT, *LI);
  VPAnalysesFactory Factory(SE, *LI->begin(), DT.get(), M->getDataLayout());
  Factory.populateVPlanAnalyses(*Plan);
  Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(4));
  Plan->computeDA();
  ASSERT_TRUE(formLCSSA(*Plan, /*SkipOutermost=*/false));
  const auto &DA = *cast<DivergenceAnalysis>(Plan->getVPlanDA());
  struct Row {
    const char *Closed;
    VPBasicBlock *Exit;
  } Rows[] = {{"j.next", Loop->getSubLoops().front()->getUniqueExitBlock()},
              {"i.next", Loop->getUniqueExitBlock()}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Closed);
    VPPHINode *Phi = nullptr;
    for (VPInstruction &I : *R.Exit)
      if (auto *P = dyn_cast<VPPHINode>(&I); P && P->getIncomingValue(0u) == inst(R.Closed))
        Phi = P;
    ASSERT_NE(Phi, nullptr);
    VPVectorShape Want = DA.getVectorShape(*inst(R.Closed)), Got = DA.getVectorShape(*Phi);
    EXPECT_FALSE(Got.isUndefined());
    EXPECT_EQ(Got.getShapeKind(), Want.getShapeKind());
    EXPECT_EQ(Got.getConstantStride(), Want.getConstantStride());
  }
}

TEST_F(Lowering, LoopClosedFormLeavesALoopWithoutUniqueExit) {
  for (const char *Fn : {"two_exits", "shared_exit"}) {
    SCOPED_TRACE(Fn);
    build(Fn);
    SmallVector<const VPLoop *, 1> Skipped;
    std::vector<unsigned> Before = opcodes(inst("v")->getParent());
    EXPECT_FALSE(formLCSSA(*Plan, false, &Skipped));
    ASSERT_EQ(Skipped.size(), 1u);
    EXPECT_EQ(Skipped.front(), Loop);
    EXPECT_EQ(opcodes(inst("v")->getParent()), Before);
  }
}

} // namespace
