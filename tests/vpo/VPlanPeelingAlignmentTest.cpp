// Peeling for alignment and the alignment of plan accesses, over a plan
// imported from a loop whose bases have known low bits: `%base` is 4 bytes
// past a multiple of 64, `%far` 32 bytes past `%base`.

#include "ImportedPlanSupport.h"

#include "Vectorizer/Analysis/VPlanAlignmentAnalysis.h"
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/Analysis/VPlanValueTracking.h"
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
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

constexpr const char *IR = R"(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

define void @f(ptr align 64 %p, ptr %q, ptr %r, i64 %n) {
entry:
  %base = getelementptr i8, ptr %p, i64 4
  %far = getelementptr i8, ptr %p, i64 36
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %pa = getelementptr float, ptr %base, i64 %i
  %a = load float, ptr %pa
  %pa.again = getelementptr float, ptr %base, i64 %i
  %a.again = load float, ptr %pa.again
  %pc = getelementptr float, ptr %far, i64 %i
  %c = load float, ptr %pc
  %i2 = shl nuw nsw i64 %i, 1
  %pd = getelementptr float, ptr %p, i64 %i2
  %d = load float, ptr %pd
  %rev = sub i64 0, %i
  %pe = getelementptr float, ptr %p, i64 %rev
  %e = load float, ptr %pe
  %pal = getelementptr float, ptr %p, i64 %i
  %aligned = load float, ptr %pal
  %pq = getelementptr float, ptr %q, i64 %i
  %lq = load float, ptr %pq
  %pr = getelementptr float, ptr %r, i64 %i
  store float %lq, ptr %pr
  %at = load atomic float, ptr %pa unordered, align 4
  %vol = load volatile float, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %cond = icmp ult i64 %i.next, %n
  br i1 %cond, label %loop, label %exit
exit:
  ret void
}

define void @one_load(ptr align 64 %p, i64 %off, i64 %n) {
entry:
  %base = getelementptr i8, ptr %p, i64 %off
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %pa = getelementptr float, ptr %base, i64 %i
  %a = load float, ptr %pa
  %i.next = add nuw nsw i64 %i, 1
  %cond = icmp ult i64 %i.next, %n
  br i1 %cond, label %loop, label %exit
exit:
  ret void
}

define void @load_then_store(ptr %q, ptr %r, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %pq = getelementptr float, ptr %q, i64 %i
  %lq = load float, ptr %pq
  %pr = getelementptr float, ptr %r, i64 %i
  store float %lq, ptr %pr
  %i.next = add nuw nsw i64 %i, 1
  %cond = icmp ult i64 %i.next, %n
  br i1 %cond, label %loop, label %exit
exit:
  ret void
}

define void @nomem(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %i.next = add nuw nsw i64 %i, 1
  %cond = icmp ult i64 %i.next, %n
  br i1 %cond, label %loop, label %exit
exit:
  ret void
}
)";

struct PlanOfLoop : vpo_test::AnalysedPlan {
  PlanOfLoop(Module &M, Function &F) {
    importLoop(M, F, /*OwnAssumptions=*/true);
    Plan->computeVPLoopInfo();
    populate(M);
  }
};

struct Peeling : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<PlanOfLoop> Loop;

  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    Loop = std::make_unique<PlanOfLoop>(*M, *M->getFunction("f"));
  }
  void TearDown() override { Loop.reset(); }

  VPlanNonMasked &plan() { return *Loop->Plan; }
  VPLoadStoreInst *mem(StringRef Name) {
    for (VPBasicBlock &BB : plan())
      for (VPInstruction &I : BB)
        if (auto *M = dyn_cast<VPLoadStoreInst>(&I))
          if (M->getOrigName() == Name || (Name == "store" && !M->isLoadLike()))
            return M;
    ADD_FAILURE() << "no access " << Name.str();
    return nullptr;
  }
  /// A plan of `Name`, whose `%off` argument (if any) becomes `Off`.
  std::unique_ptr<PlanOfLoop> planOf(StringRef Name, int64_t Off = 0) {
    Function &F = *M->getFunction(Name);
    for (Argument &A : F.args())
      if (A.getName() == "off")
        A.replaceAllUsesWith(ConstantInt::get(A.getType(), Off));
    return std::make_unique<PlanOfLoop>(*M, F);
  }
  static VPlanPeelingAnalysis analysisOf(PlanOfLoop &L, const DataLayout &DL) {
    VPlanPeelingAnalysis PA(*L.Plan->getVPSE(), *L.Plan->getVPVT(), DL);
    PA.collectMemrefs(*L.Plan);
    return PA;
  }
  VPlanPeelingAnalysis analysis() {
    VPlanPeelingAnalysis PA(*plan().getVPSE(), *plan().getVPVT(), M->getDataLayout());
    PA.collectMemrefs(plan());
    return PA;
  }
  VPlanAlignmentAnalysis alignment(unsigned VF, const TargetTransformInfo *TTI = nullptr) {
    return VPlanAlignmentAnalysis(*plan().getVPSE(), *plan().getVPVT(), TTI, VF);
  }
  VPConstStepInduction induction(StringRef Name) {
    return *plan().getVPSE()->asConstStepInduction(mem(Name)->getAddressSCEV());
  }
};

/// Every misaligned full vector costs 1; an aligned one 0.
struct FlatCostModel : VPlanPeelingCostModel {
  const DataLayout &DL;
  explicit FlatCostModel(const DataLayout &DL) : DL(DL) {}
  VPInstructionCost getCost(VPLoadStoreInst *Memref, int VF, Align A) override {
    return A.value() < VF * DL.getTypeAllocSize(Memref->getValueType()) ? 1 : 0;
  }
};

/// Answers one state for every question.
struct StateCostModel : VPlanPeelingCostModel {
  VPInstructionCost Answer;
  explicit StateCostModel(VPInstructionCost A) : Answer(A) {}
  VPInstructionCost getCost(VPLoadStoreInst *, int, Align) override { return Answer; }
};

/// Resets an option of ours after the test, occurrences included.
struct OptionOverride {
  cl::Option *Opt;
  OptionOverride(StringRef Name, StringRef Value) : Opt(cl::getRegisteredOptions().lookup(Name)) {
    EXPECT_NE(Opt, nullptr) << Name.str();
    if (Opt) {
      EXPECT_FALSE(Opt->addOccurrence(1, Name, Value));
    }
  }
  ~OptionOverride() {
    if (Opt)
      Opt->reset();
  }
};

TEST_F(Peeling, CandidatesAreForwardUnitStrideReferencesAndCongruenceNeedsAnotherBase) {
  VPlanPeelingAnalysis PA = analysis();
  SmallVector<std::string, 8> Names;
  for (const VPlanPeelingCandidate &C : PA.getCandidates())
    Names.push_back(C.Memref->isLoadLike() ? C.Memref->getOrigName().str() : "store");
  // Twice the element (d), minus the element (e), atomic and volatile
  // accesses stay out only where their address is not unit stride.
  for (const char *Out : {"d", "e"})
    EXPECT_EQ(count(Names, Out), 0) << Out;
  for (const char *In : {"a", "a.again", "c", "aligned", "lq", "store"})
    EXPECT_EQ(count(Names, In), 1) << In;
  // a and c differ by 32 bytes; a and a.again share their base.
  auto Congruent = PA.getCongruentMemrefs(mem("a"));
  auto HasPartner = [&](StringRef Name) {
    return any_of(Congruent, [&](const auto &P) { return P.first == mem(Name); });
  };
  EXPECT_TRUE(HasPartner("c"));
  EXPECT_FALSE(HasPartner("a.again"));
  for (const auto &[R, A] : Congruent)
    if (R == mem("c")) {
      EXPECT_EQ(A.value(), 32u);
    }
}

TEST_F(Peeling, DynamicPeelingFormula) {
  struct Row {
    int64_t Step;
    uint64_t Target;
    uint64_t StepAlignment;
    int Multiplier;
    unsigned MaxPeel;
  } Rows[] = {{4, 64, 4, 15, 15}, {12, 64, 4, 5, 15}, {8, 64, 8, 7, 7}, {4, 4, 4, 0, 0}};
  for (const Row &R : Rows) {
    VPlanDynamicPeeling P(mem("a"), VPConstStepInduction{nullptr, R.Step}, Align(R.Target));
    EXPECT_EQ(P.getStepAlignment().value(), R.StepAlignment) << R.Step;
    EXPECT_EQ(P.getMultiplier(), R.Multiplier) << R.Step;
    EXPECT_EQ(P.maxPeelCount(), R.MaxPeel) << R.Step;
    // The formula aligns every base that is a multiple of the step's
    // alignment.
    uint64_t M = R.Target / R.StepAlignment;
    for (uint64_t Base = 0; Base < 4 * R.Target; Base += R.StepAlignment) {
      uint64_t Count = ((Base / R.StepAlignment) * uint64_t(P.getMultiplier())) % M;
      EXPECT_EQ((Base + Count * uint64_t(R.Step)) % R.Target, 0u) << R.Step << " " << Base;
    }
  }
}

TEST_F(Peeling, VariantChoice) {
  const DataLayout &DL = M->getDataLayout();
  VPlanPeelingCostModelSimple Simple(DL);
  FlatCostModel Flat(DL);
  using Kind = VPlanPeelingKind;
  struct Row {
    const char *What;
    const char *Function;
    int64_t Offset;
    int VF;
    bool Dynamic;
    bool Force;
    Kind Expected;
    int PeelCount;
  } Rows[] = {
      {"no memory references", "nomem", 0, 16, true, false, NoPeeling, 0},
      {"VF 1", "one_load", 4, 1, true, false, NoPeeling, 0},
      {"aligned already: count 0 is no peeling", "one_load", 0, 16, true, false, NoPeeling, 0},
      {"equal static and dynamic gain: static", "one_load", 4, 16, true, false, StaticPeeling, 15},
      {"forced dynamic", "one_load", 4, 16, true, true, DynamicPeeling, 0},
      {"dynamic disabled", "one_load", 4, 16, false, true, StaticPeeling, 15},
      {"4 past 16 at VF 4", "one_load", 20, 4, false, false, StaticPeeling, 3},
  };
  for (const Row &R : Rows) {
    LLVMContext RowCtx;
    SMDiagnostic Err;
    std::unique_ptr<Module> RowM = parseAssemblyString(IR, Err, RowCtx);
    ASSERT_TRUE(RowM);
    Function &F = *RowM->getFunction(R.Function);
    for (Argument &A : F.args())
      if (A.getName() == "off")
        A.replaceAllUsesWith(ConstantInt::get(A.getType(), R.Offset));
    auto L = std::make_unique<PlanOfLoop>(*RowM, F);
    VPlanPeelingAnalysis PA = analysisOf(*L, DL);
    std::optional<OptionOverride> Force;
    if (R.Force)
      Force.emplace("vplan-force-dyn-alignment", "true");
    std::unique_ptr<VPlanPeelingVariant> V = PA.selectBestPeelingVariant(R.VF, Simple, R.Dynamic);
    ASSERT_EQ(V->getKind(), R.Expected) << R.What;
    if (auto *Static = dyn_cast<VPlanStaticPeeling>(V.get())) {
      EXPECT_EQ(Static->getPeelCount(), R.PeelCount) << R.What;
    }
  }

  // A positive benefit at count 0 is still no peeling, not a peel of 0.
  std::unique_ptr<PlanOfLoop> Aligned = planOf("one_load", 0);
  VPlanPeelingAnalysis AlignedPA = analysisOf(*Aligned, DL);
  auto [Count, Benefit] = AlignedPA.selectBestStaticPeelCount(16, Simple);
  EXPECT_EQ(Count, 0);
  EXPECT_TRUE(VPInstructionCost(0) < Benefit);

  // Equal dynamic gains: the store, after the load, wins.
  std::unique_ptr<PlanOfLoop> LS = planOf("load_then_store");
  VPlanPeelingAnalysis LSPA = analysisOf(*LS, DL);
  auto Tie = LSPA.selectBestDynamicPeelingVariant(16, Flat);
  ASSERT_TRUE(Tie.has_value());
  EXPECT_FALSE(Tie->first.getMemref()->isLoadLike());
}

TEST_F(Peeling, EmptyPlansHaveNoCandidates) {
  const DataLayout &DL = M->getDataLayout();
  VPlanPeelingCostModelSimple Simple(DL);
  std::unique_ptr<PlanOfLoop> Empty = planOf("nomem");
  VPlanPeelingAnalysis None = analysisOf(*Empty, DL);
  EXPECT_TRUE(None.getCandidates().empty());
  EXPECT_FALSE(None.selectBestDynamicPeelingVariant(16, Simple).has_value());
  auto [NoCount, NoBenefit] = None.selectBestStaticPeelCount(16, Simple);
  EXPECT_EQ(NoCount, 0);
  EXPECT_FALSE(NoBenefit < VPInstructionCost(0) || VPInstructionCost(0) < NoBenefit);
}

TEST_F(Peeling, UnknownAndInvalidCostsDecideNothing) {
  VPlanPeelingAnalysis PA = analysis();
  for (VPInstructionCost C : {VPInstructionCost::getUnknown(), VPInstructionCost::getInvalid()}) {
    StateCostModel Model(C);
    auto [Count, Benefit] = PA.selectBestStaticPeelCount(16, Model);
    EXPECT_EQ(Count, 0);
    EXPECT_EQ(PA.selectBestPeelingVariant(16, Model, true)->getKind(), NoPeeling);
  }
}

TEST_F(Peeling, MinimumProfitableTripCountCheck) {
  VPlanDynamicPeeling Load(mem("a"), induction("a"), Align(64));
  VPlanDynamicPeeling Store(mem("store"), induction("store"), Align(64));
  EXPECT_TRUE(Load.shouldCalcMinProfitablePeelTC());
  EXPECT_TRUE(Store.shouldCalcMinProfitablePeelTC());
  {
    OptionOverride AllStores("vplan-consider-all-stores-nontemporal-for-peeling", "true");
    EXPECT_TRUE(Load.shouldCalcMinProfitablePeelTC());
    EXPECT_FALSE(Store.shouldCalcMinProfitablePeelTC());
  }
  {
    // Given explicitly, the option decides, even its default value.
    OptionOverride Given("vplan-calc-min-profitable-dyn-peel-tc", "false");
    EXPECT_FALSE(Load.shouldCalcMinProfitablePeelTC());
  }
  {
    OptionOverride Given("vplan-calc-min-profitable-dyn-peel-tc", "true");
    OptionOverride AllStores("vplan-consider-all-stores-nontemporal-for-peeling", "true");
    EXPECT_TRUE(Store.shouldCalcMinProfitablePeelTC());
  }
  mem("a")->setMetadata(LLVMContext::MD_nontemporal,
                        MDNode::get(Ctx, ConstantAsMetadata::get(
                                             ConstantInt::get(Type::getInt32Ty(Ctx), 1))));
  EXPECT_FALSE(Load.shouldCalcMinProfitablePeelTC());
  EXPECT_FALSE(VPlanNoPeeling::LoopObject.shouldCalcMinProfitablePeelTC());
  EXPECT_EQ(VPlanStaticPeeling(3).maxPeelCount(), 3u);
}

TEST_F(Peeling, AlignmentUnderEachVariant) {
  VPlanAlignmentAnalysis AA = alignment(16);
  VPlanStaticPeeling Fifteen(15), Fourteen(14);
  VPlanDynamicPeeling OnA(mem("a"), induction("a"), Align(64));
  struct Row {
    const char *Access;
    const VPlanPeelingVariant *Variant;
    uint64_t Expected;
  } Rows[] = {
      {"a", &Fifteen, 64},
      {"a", &Fourteen, 4},
      {"a", &VPlanNoPeeling::LoopObject, 4},
      {"aligned", &VPlanNoPeeling::LoopObject, 64},
      {"a", &OnA, 64},
      {"a.again", &OnA, 64},
      {"c", &OnA, 32},
      // Another step: nothing from peeling, the 64-byte base with an 8-byte
      // step is 8-byte aligned.
      {"d", &OnA, 8},
      {"e", &Fifteen, 4},
      {"a", &VPlanNoPeelingUnaligned::LoopObject, 4},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(AA.getAlignmentUnitStride(*mem(R.Access), R.Variant).value(), R.Expected)
        << R.Access;
  EXPECT_FALSE(AA.getPeeledAlignmentUnitStride(*mem("d"), &OnA).has_value());
  EXPECT_FALSE(AA.getPeeledAlignmentUnitStride(*mem("e"), &Fifteen).has_value());

  // VF 1: peeling adds nothing.
  VPlanAlignmentAnalysis One = alignment(1);
  for (const VPlanPeelingVariant *V : {static_cast<const VPlanPeelingVariant *>(&Fifteen),
                                       static_cast<const VPlanPeelingVariant *>(&OnA)})
    EXPECT_EQ(One.getAlignmentUnitStride(*mem("a"), V), One.getAlignment(*mem("a")));
}

TEST_F(Peeling, AlignedLoopsAlignEachRegisterPart) {
  InitializeNativeTarget();
  std::string Error;
  const Target *T = TargetRegistry::lookupTarget(M->getTargetTriple(), Error);
  ASSERT_NE(T, nullptr) << Error;
  std::unique_ptr<TargetMachine> TM(T->createTargetMachine(
      M->getTargetTriple(), "x86-64-v3", "", TargetOptions(), std::nullopt));
  ASSERT_NE(TM, nullptr);
  TargetTransformInfo TTI = TM->getTargetTransformInfo(*M->getFunction("f"));
  // 16 floats are two 32-byte registers.
  EXPECT_EQ(alignment(16, &TTI)
                .getPeeledAlignmentUnitStride(*mem("a"), &VPlanNoPeelingAligned::LoopObject)
                ->value(),
            32u);
  EXPECT_EQ(alignment(4, &TTI)
                .getPeeledAlignmentUnitStride(*mem("a"), &VPlanNoPeelingAligned::LoopObject)
                ->value(),
            16u);
}

TEST_F(Peeling, KnownAlignmentOfPointers) {
  VPlanAlignmentAnalysis AA = alignment(16);
  // A null pointer has every bit known zero: the cap.
  VPValue *Null = plan().getVPConstant(ConstantPointerNull::get(PointerType::get(Ctx, 0)));
  EXPECT_EQ(AA.tryGetKnownAlignment(Null, nullptr)->value(), uint64_t(1) << 32);
  VPValue *Base = mem("aligned")->getPointerOperand();
  EXPECT_EQ(AA.tryGetKnownAlignment(cast<VPInstruction>(Base)->getOperand(0), nullptr)->value(),
            64u);
  // Nothing known of %q.
  VPValue *Q = cast<VPInstruction>(mem("lq")->getPointerOperand())->getOperand(0);
  EXPECT_FALSE(AA.tryGetKnownAlignment(Q, nullptr).has_value());
}

TEST_F(Peeling, PropagationOnlyRaisesAndSkipsAtomicAndVolatileAccesses) {
  plan().setVPlanDA(std::make_unique<DivergenceAnalysis>(16));
  plan().computeDA();
  auto *DA = cast<DivergenceAnalysis>(plan().getVPlanDA());
  // The loop's induction is not lowered here: give the two addresses the
  // shapes its lowering gives them.
  for (const char *Name : {"a", "aligned"})
    DA->updateVectorShape(mem(Name)->getPointerOperand(), DA->getStridedVectorShape(4));
  bool Reversed = false;
  ASSERT_TRUE(DA->isUnitStrideLoadStore(mem("a"), Reversed));

  // No guaranteed peeling: nothing beyond the peeling-free alignment.
  VPlanAlignmentAnalysis::propagateAlignment(&plan(), nullptr, 16, nullptr);
  EXPECT_EQ(mem("a")->getAlignment().value(), 4u);
  // Every iteration of %p + 4i is only 4-byte aligned.
  EXPECT_EQ(mem("aligned")->getAlignment().value(), 4u);

  VPlanStaticPeeling Fifteen(15);
  VPlanAlignmentAnalysis::propagateAlignment(&plan(), nullptr, 16, &Fifteen);
  EXPECT_EQ(mem("a")->getAlignment().value(), 64u);
  // Fifteen iterations move %p's reference 60 bytes off its alignment.
  EXPECT_EQ(mem("aligned")->getAlignment().value(), 4u);
  EXPECT_EQ(mem("at")->getAlignment().value(), 4u);
  EXPECT_EQ(mem("vol")->getAlignment().value(), 4u);

  // An attribute above what can be proven stays.
  mem("lq")->setAlignment(Align(128));
  VPlanAlignmentAnalysis::propagateAlignment(&plan(), nullptr, 16, &Fifteen);
  EXPECT_EQ(mem("lq")->getAlignment().value(), 128u);
}

} // namespace
