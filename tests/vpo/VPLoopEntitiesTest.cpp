// Loop entities over imported plans: the list's linking rules, the import
// descriptors' rows that only loop-optimiser input reaches, the implicit
// last privates and the helpers shared with lowering.

#include "Analysis/WRegionInfo.h"
#include "VPORegistry.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPEntityImportDescr.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntitiesConverter.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "WRegionInfo/WRegionKinds.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Builds vectoriser plans from small IR loops and checks the loop entities (reductions,
// inductions, privates) that are added by hand or found by analysis. The first tests share the
// three functions below: `build` turns one into a plan, the lookup helpers find plan values by
// their IR names, and entities are then added through `List`. The later InitialPlan tests write
// their own modules and run legality and the full plan builder, so their entities come from the
// real import. Value names and PHI operand order in the IR are part of the tests, because lookups
// and expected starts rely on them.
constexpr const char *IR = R"(
declare float @llvm.maxnum.f32(float, float)
declare void @use(ptr)

define i64 @counted(ptr %a, i64 %n, i64 %inv) {
entry:
  %buf = alloca i32
  %vla = alloca i32, i64 %n
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %k = phi i64 [0, %entry], [%i.next, %loop]
  %k1 = phi i64 [1, %entry], [%i.next, %loop]
  %h = phi i32 [0, %entry], [%h.next, %loop]
  %j = phi i64 [0, %entry], [%j.next, %loop]
  %two = mul i64 %i, 2
  %y = add i64 %two, %inv
  %h.next = add i32 %h, 1
  %hv = add i32 %h, 7
  %p = getelementptr i32, ptr %a, i64 %k
  store i32 %h, ptr %p
  %q = getelementptr i32, ptr %buf, i64 0
  store i32 0, ptr %q
  %ld = load i32, ptr %a
  %j.next = add i64 %j, 2
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %j.next
  br i1 %c, label %loop, label %exit
exit:
  %y.l = phi i64 [%y, %loop]
  %hv.l = phi i32 [%hv, %loop]
  ret i64 %y.l
}

define i32 @selects(ptr %a, i64 %n, <2 x i32> %vec) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %last = phi i32 [0, %entry], [%sel, %loop]
  %m = phi i32 [0, %entry], [%s2, %loop]
  %vl = phi <2 x i32> [zeroinitializer, %entry], [%vsel, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %cond = icmp sgt i32 %v, 0
  %sel = select i1 %cond, i32 %v, i32 %last
  %s1 = select i1 %cond, i32 %v, i32 %m
  %c2 = icmp eq i32 %s1, 3
  %s2 = select i1 %c2, i32 %v, i32 %s1
  %vsel = select i1 %cond, <2 x i32> %vec, <2 x i32> %vl
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %sel.l = phi i32 [%sel, %loop]
  %s2.l = phi i32 [%s2, %loop]
  %vsel.l = phi <2 x i32> [%vsel, %loop]
  ret i32 %sel.l
}

define float @minmax(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %q = phi i32 [0, %entry], [%lt, %loop]
  %r = phi i32 [0, %entry], [%le, %loop]
  %f = phi float [0.0, %entry], [%mx, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %x = load i32, ptr %p
  %c.lt = icmp slt i32 %q, %x
  %lt = select i1 %c.lt, i32 %q, i32 %x
  %c.le = icmp sle i32 %r, %x
  %le = select i1 %c.le, i32 %r, i32 %x
  %fx = sitofp i32 %x to float
  %mx = call float @llvm.maxnum.f32(float %f, float %fx)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %mx.l = phi float [%mx, %loop]
  ret float %mx.l
}
)";

// Holds one plan at a time, with an entity list that a test fills itself, since no legality
// analysis runs here. Members are declared so that whatever a later one refers to comes earlier:
// the context outlives the module, and the externals and unlinked instructions outlive the plan
// built on them. `List` and `Loop` are plain pointers into the current plan.
struct Entities : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  std::unique_ptr<VPlanLoopCFGBuilder> Builder;
  VPLoopEntityList *List = nullptr;
  const VPLoop *Loop = nullptr;
  Function *Fn = nullptr;

  // The builder was given a raw pointer to the plan, so it goes first; the plan follows while the
  // externals and the unlinked instructions it was constructed with still exist.
  ~Entities() override {
    Builder.reset();
    Plan.reset();
  }

  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M);
    Externals = std::make_unique<VPExternalValues>(M.get());
  }
  // The steps depend on each other: loop info needs the dominator tree, the builder needs the
  // first top-level loop, and plan loops can be computed only once the plan's blocks exist. A
  // second call replaces the plan, so `Loop`, `List` and plan values fetched earlier must be
  // looked up again. `SetUp` parses the module only; a test has to call this before any of the
  // lookups below.
  void build(StringRef Name) {
    Fn = M->getFunction(Name);
    Function &F = *Fn;
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    Builder = std::make_unique<VPlanLoopCFGBuilder>(Plan.get(), *LI->begin(), LI.get(), nullptr);
    Builder->buildCFG();
    Plan->computeVPLoopInfo();
    Loop = *Plan->getVPLoopInfo()->begin();
    List = Plan->getOrCreateLoopEntities(Loop);
  }
  // Instructions are searched before arguments, and an unknown name gives null. `vp` passes that
  // null on, but `inst` and `phi` use `cast`, which does not accept it, so a misspelt name stops
  // there.
  Value *ir(StringRef Name) {
    for (Instruction &I : instructions(*Fn))
      if (I.getName() == Name)
        return &I;
    for (Argument &A : Fn->args())
      if (A.getName() == Name)
        return &A;
    return nullptr;
  }
  /// The plan value of the LLVM value `Name` of the built function.
  VPValue *vp(StringRef Name) {
    Value *V = ir(Name);
    return V ? Builder->getOrCreateVPOperand(V) : nullptr;
  }
  VPInstruction *inst(StringRef Name) { return cast<VPInstruction>(vp(Name)); }
  VPPHINode *phi(StringRef Name) { return cast<VPPHINode>(vp(Name)); }
  // Adds a reduction linked to `Linked`, with a zero start and, by default, the Add kind and no
  // exit instruction. Most tests need only the links and the kind, so the remaining arguments stay
  // neutral.
  VPReduction *sum(VPInstruction *Linked, VPInstruction *Exit = nullptr,
                   vpo::RecurKind K = vpo::RecurKind::Add) {
    return List->addReduction(Linked, Plan->getVPConstant(APInt(32, 0)), Exit, K, {},
                              Linked->getType(), true, {}, std::nullopt, nullptr, false, false,
                              std::nullopt, nullptr, false);
  }
  // Takes the PHI's first operand as the start, which relies on the IR listing the entry value
  // first. For `i` that is the constant 0 from `%entry`. The step handed over is the constant 1
  // and is not read from the update instruction.
  const VPInduction *induction(StringRef Phi, StringRef Update) {
    VPInstruction *P = inst(Phi);
    return cast<VPInduction>(List->addInduction(
        P, P->getOperand(0), P->getType(), InductionDescriptor::IK_IntInduction,
        Plan->getVPConstant(APInt(64, 1)), 1, P->getType(), nullptr, nullptr, nullptr,
        inst(Update), 0, {}, nullptr, false));
  }
};

// Follows the two directions of a link separately: the entity's own set of values and the list's
// map from a value to its owner. A constant enters neither, as the same zero may serve many
// unrelated entities. `h.next` is linked to First twice and then to Second, so the map moves on to
// Second while First's set still holds it once.
TEST_F(Entities, LinkingKeepsConstantsOutAndTheLastOwnerInTheMap) {
  build("counted");
  VPReduction *First = sum(inst("h"));
  VPReduction *Second = sum(inst("hv"));
  VPValue *Zero = Plan->getVPConstant(APInt(32, 0));
  List->linkValue(First, Zero);
  EXPECT_EQ(List->getReduction(Zero), nullptr);
  EXPECT_FALSE(First->getLinkedVPValues().contains(Zero));

  List->linkValue(First, inst("h.next"));
  List->linkValue(First, inst("h.next"));
  EXPECT_EQ(count(First->getLinkedVPValues(), inst("h.next")), 1);
  List->linkValue(Second, inst("h.next"));
  EXPECT_EQ(List->getReduction(inst("h.next")), Second);
  // The first keeps every value it was given.
  EXPECT_TRUE(First->getLinkedVPValues().contains(inst("h.next")));

  // Only the identity of these two values matters, which is why an integer argument can stand as
  // memory. The second call does not replace the descriptor: `Memory` stays `a`, and `inv` becomes
  // another key for the same object. A null memory creates no descriptor at all, as Second shows.
  VPValue *MemA = vp("a"), *MemB = vp("inv");
  List->createMemDescFor(First, MemA);
  List->createMemDescFor(First, MemB);
  VPLoopEntityMemoryDescriptor *D = List->getMemoryDescriptor(First);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Memory, MemA);
  EXPECT_EQ(List->getMemoryDescriptor(MemA), D);
  EXPECT_EQ(List->getMemoryDescriptor(MemB), D);
  List->createMemDescFor(Second, nullptr);
  EXPECT_EQ(List->getMemoryDescriptor(Second), nullptr);
}

// All these entities are linked to the same PHI, so the map from value to reduction keeps changing
// owner. The checks therefore use the returned pointers rather than a lookup by value.
TEST_F(Entities, NameSuffixesFollowTheReductionKind) {
  build("counted");
  VPInstruction *H = inst("h");
  Type *I32 = H->getType();
  VPReduction *FMin = sum(H, nullptr, vpo::RecurKind::FMin);
  VPReduction *Add = sum(H);
  VPReduction *SMax = sum(H, nullptr, vpo::RecurKind::SMax);
  VPReduction *Scan = List->addReduction(H, nullptr, nullptr, vpo::RecurKind::Add, {}, I32, true, {},
                                         vpo::InscanReductionKind::Exclusive, nullptr, false, false,
                                         std::nullopt, nullptr, false);
  // Differs from the plain Add reduction by the type passed after the inscan kind, and that type
  // is what turns the result into the `f90dv` flavour.
  VPReduction *DV = List->addReduction(H, nullptr, nullptr, vpo::RecurKind::Add, {}, I32, true, {},
                                       std::nullopt, I32, false, false, std::nullopt, nullptr,
                                       false);
  VPIndexReduction *Mono = List->addIndexReduction(H, SMax, nullptr, nullptr, I32, true, {},
                                                   false, true, std::nullopt, nullptr, false);
  VPIndexReduction *Idx = List->addIndexReduction(H, SMax, nullptr, nullptr, I32, false, {},
                                                  true, false, std::nullopt, nullptr, false);
  auto *UDR = cast<VPReduction>(List->addUserDefinedReduction(
      nullptr, nullptr, nullptr, nullptr, nullptr, {}, I32, false, {}, nullptr, true,
      std::nullopt, std::nullopt));
  // Takes the same arguments as the call before it except for the inscan kind; that alone changes
  // the ID and suffix from the user-defined reduction to the user-defined scan.
  auto *UDS = cast<VPReduction>(List->addUserDefinedReduction(
      nullptr, nullptr, nullptr, nullptr, nullptr, {}, I32, false, {}, nullptr, true,
      vpo::InscanReductionKind::Inclusive, std::nullopt));
  // Suffix and ID are checked side by side because they do not map one to one: `minmax.red` and
  // `red` share an ID, as do `mono.idx.red` and `idx.red`.
  struct Row {
    const VPReduction *R;
    StringRef Suffix;
    unsigned char ID;
  } Rows[] = {
      {FMin, "minmax.red", VPLoopEntity::ReductionID},
      {Add, "red", VPLoopEntity::ReductionID},
      {Scan, "inscan.red", VPLoopEntity::InscanReductionID},
      {DV, "f90dv.red", VPLoopEntity::F90DVReductionID},
      {Mono, "mono.idx.red", VPLoopEntity::IndexReductionID},
      {Idx, "idx.red", VPLoopEntity::IndexReductionID},
      {UDR, "udr", VPLoopEntity::UserDefinedReductionID},
      {UDS, "uds", VPLoopEntity::UserDefinedScanReductionID},
  };
  for (const Row &R : Rows) {
    EXPECT_EQ(R.R->getNameSuffix(), R.Suffix);
    EXPECT_EQ(R.R->getID(), R.ID) << R.Suffix.str();
  }
  // Signed max with for-last: 7; unsigned, for-last: 9.
  EXPECT_EQ(Mono->getRecurrenceKind(), vpo::RecurKind::SMin);
  // The kind of an index reduction follows from the flags passed to it and is not copied from the
  // parent. Both have SMax as parent, yet Mono comes out as SMin and Idx as UMax. Of the two, only
  // Mono is then found as the linear index of that parent.
  EXPECT_EQ(Idx->getRecurrenceKind(), vpo::RecurKind::UMax);
  EXPECT_EQ(List->getLinearIndex(SMax), Mono);
  EXPECT_EQ(UDR->getRecurrenceKind(), vpo::RecurKind::UserDefined);
}

// Pins the opcode used to combine partial results. FMulAdd gives FAdd, since the multiplications
// belong to the single iterations and only the sums are left to be combined. The min and max kinds
// are pinned as plain numbers, so renumbering those opcodes has to be matched here.
TEST(EntityTables, ReductionOpcodesAndImportErrorTexts) {
  struct Row {
    vpo::RecurKind K;
    unsigned Opcode;
  } Rows[] = {
      {vpo::RecurKind::Add, Instruction::Add},       {vpo::RecurKind::Mul, Instruction::Mul},
      {vpo::RecurKind::Or, Instruction::Or},         {vpo::RecurKind::And, Instruction::And},
      {vpo::RecurKind::Xor, Instruction::Xor},       {vpo::RecurKind::SMin, 76},
      {vpo::RecurKind::SMax, 73},                    {vpo::RecurKind::UMin, 77},
      {vpo::RecurKind::UMax, 74},                    {vpo::RecurKind::FAdd, Instruction::FAdd},
      {vpo::RecurKind::FMul, Instruction::FMul},     {vpo::RecurKind::FMin, 79},
      {vpo::RecurKind::FMax, 75},                    {vpo::RecurKind::FMinimum, 81},
      {vpo::RecurKind::FMaximum, 80},                {vpo::RecurKind::FMulAdd, Instruction::FAdd},
      {vpo::RecurKind::UserDefined, Instruction::Call},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(VPReduction::getReductionOpcode(R.K), R.Opcode) << static_cast<unsigned>(R.K);
  // Covers the enumerators 0 to 4, each of which has an empty text. The cast accepts any number,
  // so an enumerator added after these is not covered until the bound is raised.
  for (unsigned E = 0; E <= 4; ++E)
    EXPECT_EQ(VPLoopEntityList::getImportErrorStr(static_cast<VPLoopEntityList::ImportError>(E)),
              "");
}

// `n` is an i64 while the PHI `h` is an i32, so the given start cannot be used as it stands. The
// induction gets an undefined constant of the PHI's type instead, and it is still registered under
// its update instruction.
TEST_F(Entities, InductionStartOfAnotherTypeBecomesUndefined) {
  build("counted");
  VPInstruction *H = inst("h");
  auto *Ind = cast<VPInduction>(List->addInduction(
      H, vp("n"), H->getType(), InductionDescriptor::IK_IntInduction, nullptr, 1, nullptr,
      nullptr, nullptr, nullptr, inst("h.next"), 0, {}, nullptr, false));
  auto *Start = dyn_cast<VPConstant>(Ind->getStartValue());
  ASSERT_NE(Start, nullptr);
  EXPECT_TRUE(isa<UndefValue>(Start->getConstant()));
  EXPECT_EQ(Start->getType(), H->getType());
  EXPECT_EQ(List->getInduction(inst("h.next")), Ind);
}

// The lookup goes through the latch compare `icmp ult %i.next, %j.next`. With no induction
// registered it finds nothing; with only `i` registered, the first operand leads to it. Once `j`
// is registered too, the same compare yields `j`, so the result depends on which entities exist at
// the time of the call.
TEST_F(Entities, LoopInductionIsReachedThroughTheSecondCompareOperand) {
  build("counted");
  EXPECT_EQ(List->getLoopInduction(), nullptr);
  const VPInduction *I = induction("i", "i.next");
  EXPECT_EQ(List->getLoopInduction(), I);
  // The latch compares i.next with j.next: the second operand goes first.
  const VPInduction *J = induction("j", "j.next");
  EXPECT_EQ(List->getLoopInduction(), J);
}

// Checks three cases: `h` is the PHI the reduction recurs through, `k` is linked to the reduction
// without being that PHI, and `i` has no link to it. A link alone must not be enough, or code that
// treats reduction PHIs specially would also pick up `k`.
TEST_F(Entities, ReductionPhiIsTheRecurrentPhiOnly) {
  build("counted");
  VPReduction *R = sum(inst("h"), inst("h.next"));
  EXPECT_TRUE(List->isReductionPhi(phi("h")));
  // k is a header PHI linked to R, but R's recurrent PHI is h.
  List->linkValue(R, inst("k"));
  EXPECT_FALSE(List->isReductionPhi(phi("k")));
  EXPECT_FALSE(List->isReductionPhi(phi("i")));
}

TEST_F(Entities, StoreOnlyReductionSwitchesToItsAlias) {
  build("counted");
  ReductionDescr D;
  D.clear();
  // The result of the search is dereferenced at once, so `p` must keep a store among its users in
  // the IR above.
  VPInstruction *Store = cast<VPInstruction>(*find_if(inst("p")->users(), [](VPUser *U) {
    return cast<VPInstruction>(U)->getOpcode() == Instruction::Store;
  }));
  D.Start = vp("a");
  D.UpdateVPInsts.push_back(Store);
  // The alias brings its own start and update list. After the switch `inv` replaces `a` as the
  // start and `h.next` replaces the store as the only update. The store is not lost: it moves to
  // the linked values, so it still counts as part of the reduction.
  D.setAlias(vp("inv"), {inst("h.next")});
  EXPECT_TRUE(D.replaceOrigWithAlias());
  EXPECT_EQ(D.Start, vp("inv"));
  ASSERT_EQ(D.UpdateVPInsts.size(), 1u);
  EXPECT_EQ(D.UpdateVPInsts.front(), inst("h.next"));
  EXPECT_TRUE(is_contained(D.LinkedVPValues, Store));

  // Nothing to fall back on: not importable.
  ReductionDescr Empty;
  Empty.clear();
  EXPECT_FALSE(Empty.replaceOrigWithAlias());
  EXPECT_FALSE(Empty.Importing);
}

TEST_F(Entities, DuplicateInductionPhiIsRecordedAndReplaced) {
  build("counted");
  // Goes through the import steps for one PHI: fill a descriptor, ask whether it is a duplicate,
  // and pass it on only if it is not. The result tells whether an induction was added. `i` has to
  // come first, because `k` and `k1` are judged against the induction already in the list; all
  // three share the update `i.next`.
  auto Drive = [&](StringRef Phi) {
    InductionDescr D;
    D.clear();
    D.InductionPhi = inst(Phi);
    D.Start = inst(Phi)->getOperand(0);
    D.StartType = D.Start->getType();
    D.UpdateInst = inst("i.next");
    D.Step = Plan->getVPConstant(APInt(64, 1));
    D.Kind = InductionDescriptor::IK_IntInduction;
    if (D.isDuplicate(Plan.get(), Loop))
      return false;
    D.passToVPlan(Plan.get(), Loop);
    return true;
  };
  EXPECT_TRUE(Drive("i"));
  // Same update and start: dropped and recorded; another start: dropped.
  EXPECT_FALSE(Drive("k"));
  // `k1` starts at 1 where `i` starts at 0, so the two differ in every iteration seen from the
  // PHI's start value and one cannot simply stand in for the other. It is dropped without a
  // record, which is why the list below has one entry and not two.
  EXPECT_FALSE(Drive("k1"));
  ASSERT_EQ(List->getDuplicateInductionPHIs().size(), 1u);
  EXPECT_EQ(List->getDuplicateInductionPHIs().front().first, inst("k"));
  VPInstruction *GEP = inst("p");
  // Recording a duplicate leaves its users alone: the address still uses `k` until the replacement
  // runs. That call then puts `i` in its place and empties the list, so a second call would find
  // nothing left to replace.
  EXPECT_EQ(GEP->getOperand(1), inst("k"));
  List->replaceDuplicateInductionPHIs();
  EXPECT_EQ(GEP->getOperand(1), inst("i"));
  EXPECT_TRUE(List->getDuplicateInductionPHIs().empty());
}

TEST_F(Entities, ImplicitLastPrivatesOfCountedLoop) {
  build("counted");
  // The induction has to be registered before the analysis, which judges `y` by what it is
  // computed from. Both `y` and `hv` are used after the loop through exit PHIs, so being live out
  // does not tell them apart; their operands do.
  induction("i", "i.next");
  List->analyzeImplicitLastPrivates();
  // 2*i + inv is computed from the induction alone: an unconditional last
  // private; h + 7 reads the non-induction PHI h: none.
  const VPPrivate *Y = List->getPrivate(inst("y"));
  ASSERT_NE(Y, nullptr);
  EXPECT_EQ(Y->getKind(), VPPrivate::PrivateKind::Last);
  EXPECT_FALSE(Y->isExplicit());
  EXPECT_EQ(Y->getExitInst(), inst("y"));
  EXPECT_EQ(Y->getLinkedVPValues().size(), 1u);
  EXPECT_EQ(List->getPrivate(inst("hv")), nullptr);
  EXPECT_EQ(size(List->privates()), 1u);
}

// `sel` keeps the old value when its condition fails: an element 5 is taken, and a following -1
// leaves 5 in `last`. That makes it a conditional last private, with the PHI `last` linked to the
// same entity. The final count of 2 is `sel` plus the explicit entry for `vsel`.
TEST_F(Entities, ImplicitConditionalLastPrivates) {
  build("selects");
  induction("i", "i.next");
  // The vector select is already an entity: skipped.
  List->addPrivate(inst("vsel"), {}, VPPrivate::PrivateKind::Last, true, inst("vsel")->getType(),
                   nullptr, false, std::nullopt);
  List->analyzeImplicitLastPrivates();
  const VPPrivate *Sel = List->getPrivate(inst("sel"));
  ASSERT_NE(Sel, nullptr);
  EXPECT_EQ(Sel->getKind(), VPPrivate::PrivateKind::Conditional);
  EXPECT_EQ(List->getPrivate(inst("last")), Sel);
  // s2's condition reads the earlier select s1 of the same chain.
  EXPECT_EQ(List->getPrivate(inst("s2")), nullptr);
  EXPECT_EQ(size(List->privates()), 2u);
}

// Here `vsel` has no explicit entry, so the analysis meets it as a candidate of its own. It has
// the same shape as `sel` and shares its condition; the difference is the type `<2 x i32>`, and
// only the scalar becomes a private.
TEST_F(Entities, ConditionalCandidateOfVectorTypeIsSkipped) {
  build("selects");
  induction("i", "i.next");
  List->analyzeImplicitLastPrivates();
  EXPECT_EQ(List->getPrivate(inst("vsel")), nullptr);
  EXPECT_NE(List->getPrivate(inst("sel")), nullptr);
}

// The predicate decides which item wins a tie. With Q = 4 and x = 4, `Q < x` is false and the
// select takes x, the later item; `Q <= x` is true and keeps Q, the earlier one. In the third row
// the select still picks the smaller value, which does not fit SMax, so the answer is false, as it
// is for the Add reduction at the end.
TEST_F(Entities, MinMaxLastItemFollowsThePredicate) {
  build("minmax");
  struct Row {
    StringRef Phi, Select;
    vpo::RecurKind Kind;
    bool Last;
  } Rows[] = {
      {"q", "lt", vpo::RecurKind::SMin, true},  // select(Q < x, Q, x)
      {"r", "le", vpo::RecurKind::SMin, false}, // select(Q <= x, Q, x)
      {"q", "lt", vpo::RecurKind::SMax, false},
      {"f", "mx", vpo::RecurKind::FMax, false}, // llvm.maxnum: no select
  };
  for (const Row &R : Rows) {
    VPReduction *Red = sum(inst(R.Phi), inst(R.Select), R.Kind);
    EXPECT_EQ(List->isMinMaxLastItem(*Red), R.Last) << R.Select.str();
  }
  EXPECT_FALSE(List->isMinMaxLastItem(*sum(inst("q"), inst("lt"), vpo::RecurKind::Add)));
}

TEST_F(Entities, InLoopCallOrStoreThroughAddresses) {
  build("counted");
  // a: a store through a GEP and a load; buf: a store through a GEP;
  // inv: arithmetic only.
  EXPECT_TRUE(isUsedByInLoopCallOrStore(vp("a"), *Loop, {}));
  // The address reaches the store through `q`, not directly, so the search has to follow address
  // computations. It also has to look only at uses in the given loop.
  EXPECT_TRUE(isUsedByInLoopCallOrStore(vp("buf"), *Loop, {}));
  EXPECT_FALSE(isUsedByInLoopCallOrStore(vp("inv"), *Loop, {}));
  // The second plan covers the negative case for an address: `minmax` only loads through the GEP
  // of `a`, and a load does not count. `vp("a")` now finds the argument of the new function,
  // because `build` has changed `Fn`.
  build("minmax");
  EXPECT_FALSE(isUsedByInLoopCallOrStore(vp("a"), *Loop, {}));
}

TEST_F(Entities, LifetimeMarkerNeedsAConstantSize) {
  build("counted");
  VPBasicBlock *Header = Loop->getHeader();
  VPBuilder B;
  // The builder points at the start of the header, yet the marker is expected just before the
  // terminator. This shows that the position comes from the block passed in and not from where the
  // builder happens to stand.
  B.setInsertPoint(Header, Header->firstNonPhi());
  auto *Buf = cast<AllocaInst>(ir("buf"));
  auto *Vla = cast<AllocaInst>(ir("vla"));
  size_t Before = Header->size();
  // Both calls pass the same pointer and differ in the alloca that describes the size. `vla` has
  // `n` elements, a number known only at run time, so the block stays as it was; `buf` is a single
  // i32 and gets its marker.
  createLifetimeMarker(B, *Plan, Header, vp("buf"), Vla, Intrinsic::lifetime_start);
  EXPECT_EQ(Header->size(), Before);
  createLifetimeMarker(B, *Plan, Header, vp("buf"), Buf, Intrinsic::lifetime_end);
  ASSERT_EQ(Header->size(), Before + 1);
  // Before the terminator, on the pointer alone.
  auto *Call = dyn_cast<VPCallInstruction>(&*std::prev(VPBasicBlock::iterator(Header->getTerminator())));
  ASSERT_NE(Call, nullptr);
  EXPECT_EQ(Call->getNumArgOperands(), 1u);
  EXPECT_EQ(Call->getArgOperand(0), vp("buf"));
  EXPECT_EQ(Call->getCalledFunction()->getIntrinsicID(), Intrinsic::lifetime_end);
}

TEST_F(Entities, DescriptorsOfALoopWithoutPlanLoopAreDropped) {
  build("counted");
  // The loop of another function has no plan loop.
  Function &Other = *M->getFunction("minmax");
  DominatorTree OtherDT(Other);
  LoopInfo OtherLI(OtherDT);
  const llvm::Loop *Foreign = *OtherLI.begin();
  const llvm::Loop *Own = *LI->begin();
  std::vector<StringRef> Phis{"i"};
  // Leaves the update instruction and the step unset, so the last checks show them being worked
  // out from the PHI during the pass to the plan.
  auto Cvt = [&](InductionDescr &D, StringRef Phi) {
    D.InductionPhi = inst(Phi);
    D.Start = inst(Phi)->getOperand(0);
    D.StartType = D.Start->getType();
    D.Kind = InductionDescriptor::IK_IntInduction;
  };
  VPLoopEntitiesConverter<InductionDescr, llvm::Loop, Loop2VPLoopMapper> Converter(Plan.get());
  // The pair holds references to `Phis` and `Cvt`, so both have to stay alive as long as the
  // converter may use them.
  Converter.createDescrList(Foreign, std::make_pair(std::cref(Phis), std::ref(Cvt)));
  // The mapper is built for the plan's own loop, so it has no plan loop to offer for `Foreign`.
  // The descriptor is then skipped instead of being attached to some other loop.
  Loop2VPLoopMapper Mapper(Own, Plan.get());
  Converter.passToVPlan(Plan.get(), Mapper);
  EXPECT_TRUE(List->inductions().empty());
  // The same entry for the plan's own loop completes update and step.
  Converter.createDescrList(Own, std::make_pair(std::cref(Phis), std::ref(Cvt)));
  Converter.passToVPlan(Plan.get(), Mapper);
  // One induction after both passes also shows that the entry of the foreign loop did not come in
  // later with the second one.
  ASSERT_EQ(size(List->inductions()), 1u);
  const VPInduction &I = *List->inductions().begin();
  EXPECT_EQ(I.getInductionBinOp(), inst("i.next"));
  EXPECT_EQ(I.getStep(), Plan->getVPConstant(APInt(64, 1)));
}

/// A SIMD loop with a clause reduction, a recognised sum, a private with an
/// alias made before the loop and a linear value; `Tag` names the function.
std::string simdModule(unsigned Tag) {
  // The text is split around the function name only, so every tag yields the same body and the
  // same entities. The local `IR` hides the constant of that name above.
  std::string IR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @use(ptr addrspace(4))
define i32 @f)";
  IR += std::to_string(Tag);
  IR += R"((ptr %a, i64 %n) {
entry:
  %red = alloca i32
  %x = alloca i32
  %lin = alloca i64
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %red, i32 0, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, i32 0, i32 1), "QUAL.OMP.LINEAR:TYPED"(ptr %lin, i64 0, i32 1, i64 3) ]
  %x.c = addrspacecast ptr %x to ptr addrspace(4)
  %r0 = load i32, ptr %red
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [%r0, %region], [%s.next, %loop]
  %u = phi i32 [0, %region], [%u.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %l = load i64, ptr %lin
  call void @use(ptr addrspace(4) %x.c)
  %s.next = add i32 %s, %v
  %u.next = add i32 %u, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [%s.next, %loop]
  %u.l = phi i32 [%u.next, %loop]
  store i32 %s.l, ptr %red
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret i32 %u.l
}
)";
  return IR;
}

/// Builds the initial plan of the SIMD loop of `Name` in `IR` and describes
/// its entities with `Describe`.
std::string describeInitialPlan(const std::string &IR, StringRef Name,
                                function_ref<std::string(VPLoopEntityList &)> Describe) {
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(IR, Err, Ctx);
  if (!M)
    return "no module";
  PassBuilder PB;
  // LLVM asks for the managers to be declared in this order: the proxies registered below link
  // them to each other, and destruction runs in reverse.
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  // Has to come before the `register...Analyses` calls, because a PassBuilder runs the callbacks
  // it holds inside them. The region analysis requested below must be known to `FAM` by then.
  registerVPOPasses(PB, nullptr);
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  Function &F = *M->getFunction(Name);
  WRegionInfo &WRI = FAM.getResult<WRegionInfoAnalysis>(F);
  WRI.buildWRGraph(WRegionCollection::LLVMIR);
  // The first region is taken as a vector loop without a check, so a module given to this function
  // must start with its SIMD region.
  auto *Region = static_cast<WRNVecLoopNode *>((*WRI.getWRGraph())[0]);
  Loop *L = Region->getTheLoop<Loop>();
  DominatorTree &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  LoopInfo &LI = FAM.getResult<LoopAnalysis>(F);
  ScalarEvolution &SE = FAM.getResult<ScalarEvolutionAnalysis>(F);
  AssumptionCache &AC = FAM.getResult<AssumptionAnalysis>(F);
  PredicatedScalarEvolution PSE(SE, *L);
  LegalityLLVM Legal(L, PSE, &F, &Ctx);
  // Runs before the plan builder, which receives `Legal` and reads what the analysis found. Each
  // early exit returns its own text instead of asserting, so a failed comparison names the stage
  // that stopped, also when the call runs on a worker thread.
  if (!Legal.canVectorize(DT, Region))
    return "not legal";
  VPExternalValues Externals(M.get());
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  VPlanHCFGBuilder Builder(L, &LI, M->getDataLayout(), Region, &Plan, &Legal, AC, DT, &SE,
                           nullptr);
  if (!Builder.buildHierarchicalCFG())
    return "not built";
  VPLoopEntityList *List = Plan.getLoopEntities(*Plan.getVPLoopInfo()->begin());
  if (!List)
    return "no entities";
  // The plan and its list end with this function, so `Describe` has to put everything it wants to
  // keep into the string.
  return Describe(*List);
}

/// Builds the initial plan of the module's SIMD loop and describes its
/// entities: counts per family, alias copies and the import error.
std::string buildAndDescribe(unsigned Tag) {
  return describeInitialPlan(
      simdModule(Tag), "f" + std::to_string(Tag), [](VPLoopEntityList &List) {
        unsigned Aliases = 0;
        for (const VPPrivate &P : List.privates())
          Aliases += P.aliases().size();
        std::string Out;
        raw_string_ostream OS(Out);
        OS << size(List.reductions()) << " reductions, " << size(List.inductions())
           << " inductions, " << size(List.privates()) << " privates, " << Aliases
           << " aliases, error " << static_cast<unsigned>(List.getImportingError());
        return Out;
      });
}

/// A SIMD loop of a counter of `Type` from `Start` by `Step` while the
/// update compares `Pred` with `Limit`.
std::string counterModule(StringRef Type, int Start, int Step, StringRef Pred, int Limit) {
  // The compare sits at the bottom and tests `%i.next`, so the body runs once before the limit
  // matters, and the value that ends the loop is an updated one. Counting from 0 by 1 with `slt
  // 100`, the last `%i` is 99 and the last `%i.next` is 100.
  std::string IR;
  raw_string_ostream OS(IR);
  OS << R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @f(ptr %a) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi )" << Type << " [" << Start << R"(, %region], [%i.next, %loop]
  %ie = zext )" << Type << R"( %i to i64
  %p = getelementptr i32, ptr %a, i64 %ie
  store i32 1, ptr %p
  %i.next = add )" << Type << " %i, " << Step << R"(
  %c = icmp )" << Pred << " " << Type << " %i.next, " << Limit << R"(
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";
  return IR;
}

// The end value bounds every value the counter takes, so a counter that
// wraps on the way has none.
TEST(InitialPlan, ACounterHasAnEndValueOnlyWhenItDoesNotWrap) {
  // The end is read with the sign of the counter's comparison.
  struct Row {
    const char *Name;
    std::string IR;
    bool Signed;
    const char *End;
  } Rows[] = {
      {"i8 up to 100", counterModule("i8", 0, 1, "slt", 100), true, "100"},
      {"i8 down to -100", counterModule("i8", 0, -1, "sgt", -100), true, "-100"},
      {"i8 unsigned up to 200", counterModule("i8", 0, 1, "ult", 200), false, "200"},
      {"i8 through 0 after 256", counterModule("i8", 0, 1, "ne", 0), false, "none"},
      {"i16 through 0 after 65536", counterModule("i16", 0, 1, "ne", 0), false, "none"},
      {"i8 by 3 until 1, through 0", counterModule("i8", 0, 3, "ne", 1), false, "none"},
      {"i8 by 3 up to 252", counterModule("i8", 0, 3, "ult", 250), false, "252"},
  };
  for (const Row &R : Rows) {
    auto End = [&R](VPLoopEntityList &List) -> std::string {
      // Reporting the count keeps a missing or extra induction apart from an induction without an
      // end value, which gives "none".
      if (size(List.inductions()) != 1)
        return "inductions: " + std::to_string(size(List.inductions()));
      auto *C = dyn_cast_or_null<VPConstantInt>(List.inductions().begin()->getEndConst());
      return C ? toString(C->getConstantInt()->getValue(), 10, R.Signed) : "none";
    };
    EXPECT_EQ(describeInitialPlan(R.IR, "f", End), R.End) << R.Name;
  }
}

TEST(InitialPlan, BuildsTheSameEntitiesOnTwoThreads) {
  // The two reductions are the clause variable `red`, carried by `s`, and the sum `u` that no
  // clause names. The inductions are the counter `i` and the linear `lin`; the private is `x`,
  // with the cast `x.c` as its alias.
  const std::string Expected = "2 reductions, 2 inductions, 1 privates, 1 aliases, error 0";
  EXPECT_EQ(buildAndDescribe(0), Expected);
  for (unsigned Round = 0; Round < 8; ++Round) {
    // Each thread writes its own element, and the results are read only after both joins. Each
    // call creates its own context, module and analysis managers, so the two builds can meet only
    // in process-wide state.
    std::array<std::string, 2> Results;
    std::thread A([&] { Results[0] = buildAndDescribe(1); });
    std::thread B([&] { Results[1] = buildAndDescribe(2); });
    A.join();
    B.join();
    EXPECT_EQ(Results[0], Expected);
    EXPECT_EQ(Results[1], Expected);
  }
}

} // namespace
