// The planner's own decisions on hand-built inputs: the refusal of a loop
// legality refused, the plan the scenario selects, which peeling's
// alignment code generation may rely on, what the lowering check refuses,
// the 512-bit register mark of narrow AVX-512 targets, and the removal of
// the cloner's alignment assumptions.

#include "planner/Planner.h"
#include "planner/VPlannerLLVM.h"

#include "ImportedPlanSupport.h"
#include "OptionOverride.h"
#include "OptReportDiag.h"
#include "VecClone/VecCloneImpl.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanAlignAssumeCleanup.h"
#include "Vectorizer/VPlanConflictIdioms.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/ScopeExit.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// A planner without a source loop: only the steps that work on the
/// planner's own data can run.
class PlannerWithoutLoop final : public VPlanner {
public:
  using VPlanner::VPlanner;
  void readLoopMetadata() override {}
  // By default no plan is produced; tests that need buildInitialVPlanOrBailOut to receive one set
  // MakeEmptyPlan first.
  std::shared_ptr<VPlanVector> buildInitialVPlan(VPExternalValues &Ext,
                                                 VPUnlinkedInstructions &Unlinked, std::string,
                                                 AssumptionCache &, ScalarEvolution *) override {
    // A plan without an analysis context: nothing its analyses start from.
    return MakeEmptyPlan ? std::make_shared<VPlanNonMasked>(Ext, Unlinked) : nullptr;
  }
  void emitVecSpecifics(VPlanVector *) override {}
  void createLiveInOutLists(VPlanVector &) override {}
  bool canProcessLoopBody(const VPlanVector &, const VPLoop &) override { return true; }
  // Counts the calls instead of marking a source loop, so a test can prove that unrolling never
  // got this far.
  void markLoopUnrolled(VPlanVector &) override { ++MarkedUnrolled; }
  bool isSOACodegenSupported() const override { return SOACodegen; }
  Function *getFunction() const override { return F; }
  // Refuses exactly one instruction, compared by address. With the default null pointer nothing is
  // refused.
  bool canCodeGenLower(const VPInstruction &I, unsigned) const override {
    return &I != Unlowerable;
  }
  // Writes the candidate factors directly, so the filtering steps can be tested without first
  // choosing factors for a real loop.
  void setVFs(ArrayRef<unsigned> List) { VFs.assign(List.begin(), List.end()); }
  // Registers a main and a masked plan for one factor; either may be null. The pointers are
  // shared, so one plan can serve several factors.
  void setMap(unsigned VF, std::shared_ptr<VPlanVector> Main,
              std::shared_ptr<VPlanVector> Masked) {
    VPlans[VF] = {std::move(Main), std::move(Masked)};
  }
  // Null unless a test sets it. Tests of steps that ask for the function assign it before running
  // them.
  Function *F = nullptr;
  bool MakeEmptyPlan = false;
  bool SOACodegen = true;
  const VPInstruction *Unlowerable = nullptr;
  unsigned MarkedUnrolled = 0;
};

// The order of the members matters. The target information reads the module's data layout and the
// planner is built from the target information, so each must follow what it uses. Plans declared
// in the test bodies are destroyed before the external values here.
struct PlannerDecisions : ::testing::Test {
  LLVMContext Ctx;
  Module M{"m", Ctx};
  TargetTransformInfo TTI{M.getDataLayout()};
  VPExternalValues Externals{&M};
  VPUnlinkedInstructions Unlinked;
  PlannerWithoutLoop Planner{nullptr, TTI, Ctx};
};

TEST_F(PlannerDecisions, ALoopLegalityRefusedIsRefusedWithAnEmptyText) {
  VPlanNonMasked Plan(Externals, Unlinked);
  EXPECT_FALSE(Planner.checkInitialVPlan(Plan, /*IsLegal=*/false));
  // A refusal leaves its reason in the planner's bailout remark, which holds an ID and the report
  // level at which it is shown.
  EXPECT_EQ(Planner.getBailoutRemark().BailoutLevel, OptReportVerbosity::High);
  EXPECT_EQ(Planner.getBailoutRemark().BailoutRemark.getRemarkID(), 15436u);
  // The reason is empty, so the formatted message ends right after its prefix, with two blanks.
  EXPECT_EQ(formatRemarkMessage(Planner.getBailoutRemark().BailoutRemark),
            "loop was not vectorized:  ");
  // A plan without loops has no trip count to refuse.
  PlannerWithoutLoop Legal(nullptr, TTI, Ctx);
  EXPECT_TRUE(Legal.checkInitialVPlan(Plan, /*IsLegal=*/true));
}

TEST_F(PlannerDecisions, APlanWithoutAnalysisContextIsRefusedNotRead) {
  Function *F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                                 Function::ExternalLinkage, "f", M);
  AssumptionCache AC(*F);
  std::string Name = "loop";
  // The derived planner now returns a plan, so the refusal tested here concerns that plan and not
  // a missing one.
  Planner.MakeEmptyPlan = true;
  // Legality is granted and there is no scalar evolution. The plan must be turned down before an
  // analysis starts from data it lacks.
  EXPECT_EQ(Planner.buildInitialVPlanOrBailOut(&M, Name, AC, nullptr, /*IsLegal=*/true), nullptr);
  EXPECT_EQ(Planner.getBailoutRemark().BailoutRemark.getRemarkID(), 15436u);
  EXPECT_EQ(Planner.getBailoutRemark().BailoutLevel, OptReportVerbosity::High);
  // The refused plan must not stay registered under a vector factor.
  EXPECT_TRUE(Planner.getVPlans().empty());
}

TEST_F(PlannerDecisions, TheBestPlanIsTheScenarioMainLoopsPlanOfItsKind) {
  auto Main = std::make_shared<VPlanNonMasked>(Externals, Unlinked);
  auto Masked = std::make_shared<VPlanMasked>(Externals, Unlinked);
  Planner.setMap(8, Main, Masked);
  // Factor 4 shares the main plan with factor 8 but has no masked one, which gives the table a
  // missing masked plan next to a missing factor.
  Planner.setMap(4, Main, nullptr);
  // Kinds 1 and 3 pick the main plan and kind 2 the masked one. For kind 2 at factor 4 the answer
  // is null: the main plan is no substitute. Factor 16 has no entry and gives null for either
  // kind.
  struct Case {
    unsigned Kind, VF;
    VPlanVector *Expected;
  } Cases[] = {
      {3, 8, Main.get()},   {1, 8, Main.get()}, {2, 8, Masked.get()},
      {2, 4, nullptr},      {3, 16, nullptr},   {2, 16, nullptr},
  };
  for (const Case &C : Cases) {
    // getBestVPlan looks at the scenario only, so setting its main loop is enough to steer the
    // choice.
    Planner.getVecScenario().Main = {C.Kind, C.VF};
    EXPECT_EQ(Planner.getBestVPlan(), C.Expected) << C.Kind << " " << C.VF;
  }
  EXPECT_TRUE(Planner.hasMaskedVPlanForVF(8));
  EXPECT_FALSE(Planner.hasMaskedVPlanForVF(4));
  // Factor 2 was never registered; asking about it must give false and not count as an error.
  EXPECT_FALSE(Planner.hasMaskedVPlanForVF(2));
}

// Decides whether code generation may rely on the alignment a peel loop was meant to bring about.
// The answer is the variant itself, the plain "no peeling" object, or null together with a remark
// when a dynamic peel gives no guarantee.
TEST_F(PlannerDecisions, GuaranteedPeelingDropsADynamicPeelThatMayBeSkippedOrFallsShort) {
  // A 4-byte load known 4-aligned and one known 64-aligned, both peeled
  // for 64 bytes.
  Type *I32 = Type::getInt32Ty(Ctx);
  VPValue *Ptr = Externals.getVPConstant(ConstantPointerNull::get(PointerType::get(Ctx, 0)));
  // Both loads use a null pointer constant as address, because only their recorded alignment
  // matters here.
  VPLoadStoreInst Low(Instruction::Load, I32, {Ptr});
  Low.setAlignment(Align(4));
  VPLoadStoreInst High(Instruction::Load, I32, {Ptr});
  High.setAlignment(Align(64));
  // No block owns the loads: they leave the constant's users themselves,
  // before the fixture's external values go.
  scope_exit LeaveUsers([&] {
    Low.dropAllReferences();
    High.dropAllReferences();
  });
  // The access is known to be 4-aligned while the peel aims at 64. Whole 4-byte elements are
  // peeled, and the lower known alignment is what makes this variant fall short.
  VPlanDynamicPeeling ShortPeel(&Low, VPConstStepInduction{nullptr, 4}, Align(64));
  // Here the access is known to be 64-aligned, which meets the 64-byte goal, so only the scenario
  // can spoil this variant.
  VPlanDynamicPeeling FullPeel(&High, VPConstStepInduction{nullptr, 4}, Align(64));
  VPlanStaticPeeling Static(3);
  // The three kinds without peeling are shared objects, so the expected results are compared by
  // address.
  const VPlanPeelingVariant *None = &VPlanNoPeeling::LoopObject;
  const VPlanPeelingVariant *Aligned = &VPlanNoPeelingAligned::LoopObject;
  const VPlanPeelingVariant *Unaligned = &VPlanNoPeelingUnaligned::LoopObject;
  struct Case {
    const char *Name;
    const VPlanPeelingVariant *Variant;
    bool HasPeel;
    // A trip count below which the peel loop may be skipped. At 0 a dynamic peel is kept; at 7 it
    // is dropped, as a short loop could reach the main loop unpeeled. The unaligned kind passes
    // through even with 5.
    uint64_t MinProfitablePeelTC;
    const VPlanPeelingVariant *Expected;
    bool Remark;
  } Cases[] = {
      {"null", nullptr, true, 0, None, false},
      {"aligned kind", Aligned, false, 0, Aligned, false},
      {"unaligned kind", Unaligned, true, 5, Unaligned, false},
      {"no peel loop", &FullPeel, false, 0, None, false},
      {"static", &Static, true, 0, &Static, false},
      {"plain no peeling", None, true, 0, None, false},
      {"dynamic", &FullPeel, true, 0, &FullPeel, false},
      {"dynamic, skippable", &FullPeel, true, 7, nullptr, true},
      {"dynamic, less aligned", &ShortPeel, true, 0, nullptr, true},
  };
  for (const Case &C : Cases) {
    // A dynamic variant in a scenario without a peel loop falls back to plain no peeling, and
    // without a remark, since nothing was lost.
    Planner.getVecScenario().Peel = C.HasPeel ? AuxLoopDescr{AuxLoopDescr::Scalar, 1}
                                              : AuxLoopDescr{AuxLoopDescr::None, 0};
    Planner.getVecScenario().MinPeelTC = C.MinProfitablePeelTC;
    // Starts each row with an ID other than the one expected on a drop, so an untouched remark can
    // be told from a written one.
    OptRemarkID Remark = OptRemarkID::Remark15436;
    EXPECT_EQ(Planner.getGuaranteedPeeling(C.Variant, &Remark), C.Expected) << C.Name;
    EXPECT_EQ(Remark == OptRemarkID::Remark15605, C.Remark) << C.Name;
  }
}

TEST_F(PlannerDecisions, LoweringRefusesUngeneratableLayoutsAndWhatCodeGenerationRefuses) {
  VPlanNonMasked Plan(Externals, Unlinked);
  // The test deletes neither the block nor the instructions it inserts: blocks own their
  // instructions, and the block goes with the plan.
  auto *BB = new VPBasicBlock("bb", &Plan);
  Plan.insertAtBack(BB);
  VPBuilder B(BB);
  auto *ArrayTy = ArrayType::get(Type::getInt32Ty(Ctx), 4);
  auto *Priv = B.insert(new VPAllocatePrivate(PointerType::get(Ctx, 0), ArrayTy, Align(4),
                                              VPLoopEntity::PrivateID));
  // The baseline: a plain array private can be lowered. The steps below add one condition at a
  // time to show which of them matters.
  EXPECT_TRUE(Planner.canLowerVPlan(Plan, 8));
  // An array private laid out as structure of arrays needs code the loop
  // form may not generate.
  Priv->setSOASafe();
  EXPECT_TRUE(Planner.canLowerVPlan(Plan, 8));
  // Safe and profitable together choose the structure-of-arrays layout, which is still fine as
  // long as the planner can generate code for it.
  Priv->setSOAProfitable();
  EXPECT_TRUE(Planner.canLowerVPlan(Plan, 8));
  Planner.SOACodegen = false;
  // The plan has not changed since the last check; only the missing support for the layout makes
  // it fail.
  EXPECT_FALSE(Planner.canLowerVPlan(Plan, 8));
  EXPECT_EQ(Planner.getBailoutRemark().BailoutRemark.getRemarkID(), 15436u);
  EXPECT_EQ(Planner.getBailoutRemark().BailoutLevel, OptReportVerbosity::High);
  // Switching support back on leaves canCodeGenLower's verdict on this one instruction as the only
  // cause for the refusal that follows.
  Planner.SOACodegen = true;
  Planner.Unlowerable = Priv;
  EXPECT_FALSE(Planner.canLowerVPlan(Plan, 8));
}

// A scenario that does not unroll leaves the plan and its source loop as
// they are.
TEST_F(PlannerDecisions, UnrollingByOneOrNoneChangesNothing) {
  // A plan of one block with one instruction is enough, because any cloning would show in the two
  // sizes checked below.
  VPlanNonMasked Plan(Externals, Unlinked);
  auto *BB = new VPBasicBlock("bb", &Plan);
  Plan.insertAtBack(BB);
  VPBuilder(BB).insert(new VPAllocatePrivate(PointerType::get(Ctx, 0), Type::getInt32Ty(Ctx),
                                              Align(4), VPLoopEntity::PrivateID));
  // Both 0, no factor chosen, and 1, a single copy, must count as not unrolling.
  for (unsigned UF : {0u, 1u}) {
    Planner.getVecScenario().MainUF = UF;
    EXPECT_FALSE(Planner.unroll(Plan)) << UF;
    EXPECT_EQ(Plan.size(), 1u);
    EXPECT_EQ(BB->size(), 1u);
  }
  // The source loop must not be marked as unrolled when nothing was done to it.
  EXPECT_EQ(Planner.MarkedUnrolled, 0u);
}

// The front end's "min-legal-vector-width": 256 lets the target narrow its
// registers, 512 already keeps 512-bit ones.
constexpr const char *ZmmIR = R"IR(
target triple = "x86_64-unknown-linux-gnu"
declare float @f(float)
define void @narrow(float %x) "target-cpu"="x86-64-v4" "min-legal-vector-width"="256" {
  %s = call float @f(float %x)
  ret void
}
define void @wide(float %x) "target-cpu"="x86-64-v4" "min-legal-vector-width"="512" {
  %s = call float @f(float %x)
  ret void
}
define void @avx2(float %x) "target-cpu"="x86-64-v3" "min-legal-vector-width"="256" {
  %s = call float @f(float %x)
  ret void
}
)IR";

TEST(PlannerZmmUsage, ANarrowAVX512TargetGetsWideRegistersForASixteenLaneMathCall) {
  // The registry is empty until the targets are initialised. In a build without x86 the lookup
  // below still fails, and the test is skipped.
  InitializeAllTargets();
  InitializeAllTargetMCs();
  LLVMContext Ctx;
  SMDiagnostic Err;
  // This copy is needed only for its target triple; the rows parse their own.
  std::unique_ptr<Module> M = parseAssemblyString(ZmmIR, Err, Ctx);
  ASSERT_TRUE(M) << Err.getMessage().str();
  std::string Error;
  const Target *T = TargetRegistry::lookupTarget(M->getTargetTriple(), Error);
  if (!T)
    GTEST_SKIP() << "no x86 target: " << Error;
  // The machine is created for a plain CPU, but the functions' own "target-cpu" attributes choose
  // the subtarget when target information is requested for them.
  std::unique_ptr<TargetMachine> TM(T->createTargetMachine(
      M->getTargetTriple(), "x86-64", "", TargetOptions(), std::nullopt));
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  struct Case {
    const char *Function;
    unsigned PushedVF;
    bool Option;
    const char *Width;
  } Cases[] = {
      {"narrow", 16, true, "512"}, {"narrow", 4, true, "256"},  {"narrow", 16, false, "256"},
      {"wide", 16, true, "512"},   {"avx2", 16, true, "256"},
  };
  for (const Case &C : Cases) {
    // checkZmmUsage may rewrite the function's attribute, so each row needs an untouched module.
    // Otherwise the second "narrow" row would start from the 512 left by the first.
    std::unique_ptr<Module> Fresh = parseAssemblyString(ZmmIR, Err, Ctx);
    Function *F = Fresh->getFunction(C.Function);
    TargetTransformInfo TTI = TM->getTargetTransformInfo(*F);
    VPExternalValues Externals(Fresh.get());
    VPUnlinkedInstructions Unlinked;
    VPlanNonMasked Plan(Externals, Unlinked);
    auto *BB = new VPBasicBlock("bb", &Plan);
    Plan.insertAtBack(BB);
    VPBuilder B(BB);
    // The push and the pop further down bracket the call, so the check sees it at PushedVF lanes,
    // a factor that holds only for this region.
    B.insert(new VPPushVF(Ctx, C.PushedVF, 1));
    auto *CI = cast<CallInst>(&F->getEntryBlock().front());
    VPValue *Arg = Plan.getVPConstant(ConstantFP::get(Type::getFloatTy(Ctx), 1.0));
    auto *Call = B.insert(new VPCallInstruction(Plan.getVPConstant(CI->getCalledFunction()),
                                                ArrayRef<VPValue *>(Arg), CI));
    Call->resetVecScenario(C.PushedVF);
    // Makes the call a library call at that factor. With 16 lanes of 32-bit floats it needs 512
    // bits; with 4 lanes it needs 128, which fits the narrow setting.
    Call->setVectorizeWithLibraryFn("__kvlm_f16", C.PushedVF, false);
    B.insert(new VPInstruction(VPInstruction::PopVF, Type::getVoidTy(Ctx), {}));
    PlannerWithoutLoop Planner(nullptr, TTI, Ctx, &TLI);
    Planner.F = F;
    bool Saved = EmitMinLegalVectorWidth;
    // The option is global, so it is changed only around the check and restored before the result
    // is compared.
    EmitMinLegalVectorWidth = C.Option;
    Planner.checkZmmUsage(Plan);
    EmitMinLegalVectorWidth = Saved;
    // The attribute rises from 256 to 512 only for 16 lanes on the AVX-512 function with the
    // option on. "wide" already says 512, and "avx2" has no 512-bit registers to ask for.
    EXPECT_EQ(F->getFnAttribute("min-legal-vector-width").getValueAsString(), C.Width)
        << C.Function << " VF " << C.PushedVF << (C.Option ? "" : " option off");
  }
}

constexpr const char *AssumeIR = R"IR(
declare void @llvm.assume(i1)
declare void @other()
define void @f(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  call void @llvm.assume(i1 true) [ "align"(ptr %a, i64 64) ], !zemyx.vecclone.align.assume !0
  call void @llvm.assume(i1 true) [ "align"(ptr %b, i64 32) ]
  call void @other(), !zemyx.vecclone.align.assume !0
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
!0 = !{}
)IR";

TEST(AlignAssumeCleanup, OnlyTheClonersTaggedAssumptionsLeaveThePlan) {
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(AssumeIR, Err, Ctx);
  ASSERT_TRUE(M) << Err.getMessage().str();
  vpo_test::PlanOf P(*M, "f");
  // Lists the plan's calls in block order, each with its callee's name and whether the underlying
  // IR call carries the tag, so one comparison covers what stayed and in which order.
  auto Calls = [&] {
    SmallVector<std::pair<StringRef, bool>, 4> Found;
    for (VPInstruction &I : *P.block("loop"))
      if (auto *Call = dyn_cast<VPCallInstruction>(&I))
        Found.emplace_back(Call->getCalledFunction()->getName(),
                           Call->getUnderlyingCallInst()->hasMetadata("zemyx.vecclone.align.assume"));
    return Found;
  };
  ASSERT_EQ(Calls().size(), 3u);
  // Removal takes both the tag and an assume as callee. The tagged assumption on %a goes, the
  // untagged one on %b stays, and so does the tagged call of @other.
  VPlanAlignAssumeCleanup(*P.Plan).transform();
  SmallVector<std::pair<StringRef, bool>, 4> Expected = {{"llvm.assume", false}, {"other", true}};
  EXPECT_EQ(Calls(), Expected);
  // The IR keeps its assumption.
  EXPECT_EQ(M->getFunction("llvm.assume")->getNumUses(), 2u);
}

// Flags of LLVM 22 that the plan's flag word has no bits for: the imported
// instructions hold none of them (their widened forms are valid without),
// while the wrap, exact and fast-math flags the word does hold are kept.
constexpr const char *FlagsIR = R"IR(
define void @f(ptr %a, i32 %n, float %y) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = zext nneg i32 %i to i64
  %p = getelementptr nusw nuw i32, ptr %a, i64 %ie
  %q = getelementptr nuw i32, ptr %p, i64 1
  %v = load i32, ptr %q, align 4
  %o = or disjoint i32 %v, 1
  %c = icmp samesign ult i32 %o, %n
  %t = trunc nuw nsw i32 %o to i16
  %tn = trunc nsw i32 %o to i8
  %d = lshr exact i32 %o, 1
  %s = add nuw nsw i32 %d, 3
  %f = sitofp i32 %s to float
  %g = fadd fast float %f, %y
  %i.next = add i32 %i, 1
  %cc = icmp ult i32 %i.next, %n
  br i1 %cc, label %loop, label %exit
exit:
  ret void
}
)IR";

// Compares whole flag words and not single bits, so an unexpected flag fails a row just as a
// missing one does.
TEST(PlanFlagWord, FlagsWithoutBitsAreNotTakenAndOthersAreKept) {
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(FlagsIR, Err, Ctx);
  ASSERT_TRUE(M) << Err.getMessage().str();
  vpo_test::PlanOf P(*M, "f");
  const unsigned NSW = VPInstruction::NoSignedWrapBit, NUW = VPInstruction::NoUnsignedWrapBit;
  // The truncations %t and %tn expect 0 although the word has wrap bits: those bits are filled for
  // the add %s but not for a trunc. %i.next shows that an add without flags gains none.
  struct Case {
    const char *Name;
    unsigned Flags;
  } Cases[] = {
      {"ie", 0}, {"p", 0}, {"q", 0}, {"o", 0}, {"c", 0}, {"t", 0}, {"tn", 0},
      {"d", VPInstruction::ExactBit}, {"s", NSW | NUW}, {"i.next", 0},
  };
  for (const Case &C : Cases) {
    VPInstruction *I = P.value(C.Name);
    // Stops the test at a name that has no plan value, since the pointer is dereferenced right
    // after.
    ASSERT_TRUE(I) << C.Name;
    EXPECT_EQ(I->getOperatorFlags(), C.Flags) << C.Name;
  }
  // A non-negative zero extension is the sign extension the plan widens;
  // an address without `inbounds` stays so.
  EXPECT_EQ(P.value("ie")->getOpcode(), unsigned(Instruction::SExt));
  // The weaker nusw and nuw guarantees must not be turned into inbounds, which promises more.
  EXPECT_FALSE(cast<VPGEPInstruction>(P.value("p"))->isInBounds());
  EXPECT_FALSE(cast<VPGEPInstruction>(P.value("q"))->isInBounds());
  // Fast-math flags are read through their own accessor, so %g is checked here and not in the
  // table.
  EXPECT_TRUE(P.value("g")->getFastMathFlags().isFast());
}

// A loop of an induction %i, a sum %s (used after the loop as %s and, in
// @two_outs, also as %s.next), a counter %r and a load %v.
constexpr const char *EntityIR = R"IR(
declare void @comb(ptr, ptr)
define void @one_out(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %s = phi i32 [0, %entry], [%s.next, %loop]
  %r = phi i32 [0, %entry], [%r.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %s.next = add i32 %s, %v
  %r.next = add i32 %r, 2
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %lo = phi i32 [%s.next, %loop]
  store i32 %lo, ptr %a
  ret void
}
define void @two_outs(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %s = phi i32 [0, %entry], [%s.next, %loop]
  %r = phi i32 [0, %entry], [%r.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %s.next = add i32 %s, %v
  %r.next = add i32 %r, 2
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %lo = phi i32 [%s, %loop]
  %hi = phi i32 [%s.next, %loop]
  store i32 %lo, ptr %a
  store i32 %hi, ptr %a
  ret void
}
)IR";

/// One of the loops above with the entities a test gives it.
struct EntityLoop {
  // The plan refers to this module's IR, so the module must outlive it.
  std::unique_ptr<Module> M;
  std::unique_ptr<vpo_test::PlanOf> P;
  VPLoopEntityList *List = nullptr;

  EntityLoop(LLVMContext &Ctx, StringRef Function) {
    SMDiagnostic Err;
    M = parseAssemblyString(EntityIR, Err, Ctx);
    EXPECT_TRUE(M) << Err.getMessage().str();
    P = std::make_unique<vpo_test::PlanOf>(*M, Function);
    // Entities belong to a loop, and each function above has one, so this list covers the whole
    // test loop.
    List = P->Plan->getOrCreateLoopEntities(*P->Plan->getVPLoopInfo()->begin());
  }
  // The value is taken as signed, so negative numbers are represented correctly in 32 bits.
  VPValue *constant(int V) { return P->Plan->getVPConstant(APInt(32, V, true)); }
  // Describes %i as an integer induction from 0 in steps of 1, updated by %i.next. Without this
  // entity its header phi would count as unexplained.
  void addInduction() {
    Type *I64 = Type::getInt64Ty(M->getContext());
    List->addInduction(P->value("i"), P->Plan->getVPConstant(APInt(64, 0)), I64,
                       InductionDescriptor::IK_IntInduction, P->Plan->getVPConstant(APInt(64, 1)),
                       1, I64, nullptr, nullptr, nullptr, P->value("i.next"), Instruction::Add,
                       {}, nullptr, false);
  }
  // Describes an integer add recurrence that starts at 0. The tests use it for the counter %r as
  // well, since adding 2 each time also has the form of a sum.
  VPReduction *addSum(StringRef Phi, StringRef Next) {
    VPReduction *R = List->addReduction(
        P->value(Phi), constant(0), P->value(Next), vpo::RecurKind::Add, FastMathFlags(),
        Type::getInt32Ty(M->getContext()), true, {}, std::nullopt, nullptr, false, false,
        std::nullopt, nullptr, false);
    // Ties the updating instruction to the reduction, so a use of it after the loop can be traced
    // back to an entity.
    List->linkValue(R, P->value(Next));
    return R;
  }
  // Drops the plan while the module is certainly still alive.
  ~EntityLoop() { P.reset(); }
};

TEST(PlannerChecks, HeaderPhisAndReductionLiveOutsOfHandBuiltEntities) {
  LLVMContext Ctx;
  TargetTransformInfo TTI(DataLayout(""));
  struct Case {
    const char *Name;
    const char *Function;
    // When false, %r gets no entity, and its header phi becomes the recurrence that nothing
    // accounts for.
    bool CounterIsReduction;
    // Zero stands for an accepted plan; such rows have no message to compare.
    unsigned Remark;
    const char *Message;
  } Cases[] = {
      {"every phi explained", "one_out", true, 0, ""},
      {"a counter nothing explains", "one_out", false, 15571,
       "loop was not vectorized: loop contains a recurrent computation that could not be "
       "identified as an induction or reduction.  Try using #pragma omp simd "
       "reduction/linear/private to clarify recurrence."},
      {"a sum used after the loop twice", "two_outs", true, 15436,
       "loop was not vectorized: A reduction with more than one live-out instruction is not "
       "supported. "},
  };
  for (const Case &C : Cases) {
    EntityLoop L(Ctx, C.Function);
    L.addInduction();
    // In @two_outs both %s and %s.next are used after the loop, so this single reduction ends up
    // with two live-outs and is refused, though each phi has its entity.
    L.addSum("s", "s.next");
    if (C.CounterIsReduction)
      L.addSum("r", "r.next");
    PlannerWithoutLoop Planner(nullptr, TTI, Ctx);
    // PlannerWithoutLoop accepts any loop body, so the verdict comes from the checks on phis and
    // entities alone.
    EXPECT_EQ(Planner.canProcessVPlan(*L.P->Plan), C.Remark == 0) << C.Name;
    if (C.Remark == 0)
      continue;
    EXPECT_EQ(Planner.getBailoutRemark().BailoutRemark.getRemarkID(), C.Remark) << C.Name;
    EXPECT_EQ(Planner.getBailoutRemark().BailoutLevel, OptReportVerbosity::Medium) << C.Name;
    EXPECT_EQ(formatRemarkMessage(Planner.getBailoutRemark().BailoutRemark), C.Message)
        << C.Name;
  }
}

/// A loop of an induction %i and a sum %s whose body also holds `Body`;
/// with `SumLeaves` the sum's last value is used after the loop.
std::string bodyCheckLoop(StringRef Body, bool SumLeaves) {
  // Body lands after the load and before the sum's update, so it can use %i, %s, %p and %v; the
  // atomic add row stores through %p. The exit phi is added only on request, and without it
  // nothing leaves the loop.
  return (Twine(R"IR(
declare void @__kmpc_barrier(ptr, i32)
declare void @__kmpc_atomic_fixed4_add(ptr, i32, ptr, i32)
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @f(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %s = phi i32 [0, %entry], [%s.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
)IR") + Body + R"IR(
  %s.next = add i32 %s, %v
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
)IR" + (SumLeaves ? "  %lo = phi i32 [%s.next, %loop]\n  store i32 %lo, ptr %a\n" : "") +
          "  ret void\n}\n")
      .str();
}

TEST(PlannerChecks, LoopBodyCheckOfTheLLVMPlanner) {
  LLVMContext Ctx;
  TargetTransformInfo TTI(DataLayout(""));
  // Says how the entity list describes %s. NoEntities creates no list, while Unexplained creates
  // one that holds only the induction, so the two reach different refusals.
  enum SumKind { NoEntities, Unexplained, Reduction, Private, VectorReduction };
  constexpr const char *LiveOutText =
      "loop was not vectorized: loop contains a live-out value that could not be identified "
      "as an induction or reduction.  Try using #pragma omp simd reduction/linear/private to "
      "clarify recurrence.";
  constexpr const char *OpenMPText = "loop was not vectorized: An illegal OpenMP construct was "
                                     "found inside this SIMD loop. ";
  // Most rows differ from an accepted one in a single point. The barrier is refused but the atomic
  // add is not, and an ordered region passes only with its SIMD qualifier. A sum without an entity
  // matters only when it leaves the loop.
  struct Case {
    const char *Name;
    const char *Body;
    bool SumLeaves;
    SumKind Sum;
    // Value of the option that lets any live-out pass. With it even the vector reduction, refused
    // otherwise, is accepted.
    bool AllLiveOuts;
    unsigned Remark;
    // Compared only for refused rows, so accepted ones leave it at its default.
    OptReportVerbosity::Level Level;
    const char *Message;
    // Whether a fence is recorded is separate from the verdict: a loop with a fence is accepted,
    // and the planner still has to remember it.
    bool Fences;
  } Cases[] = {
      {"a live-out sum that is a reduction", "", true, Reduction, false, 0, {}, "", false},
      {"a live-out sum that is a private", "", true, Private, false, 0, {}, "", false},
      {"a sum that stays in the loop", "", false, Unexplained, false, 0, {}, "", false},
      {"no entities for the loop", "", true, NoEntities, false, 15436,
       OptReportVerbosity::High, "loop was not vectorized:  ", false},
      {"a live-out nothing explains", "", true, Unexplained, false, 15572,
       OptReportVerbosity::Medium, LiveOutText, false},
      {"every live-out allowed", "", true, Unexplained, true, 0, {}, "", false},
      {"every body allowed, a vector sum too", "", true, VectorReduction, true, 0, {}, "",
       false},
      {"a reduction of vectors", "", true, VectorReduction, false, 15573,
       OptReportVerbosity::Medium,
       "loop was not vectorized: a reduction or induction of a vector type is not supported.",
       false},
      {"a barrier of the OpenMP run time", "  call void @__kmpc_barrier(ptr null, i32 0)",
       true, Reduction, false, 15436, OptReportVerbosity::Medium, OpenMPText, false},
      {"an atomic add of the OpenMP run time",
       "  call void @__kmpc_atomic_fixed4_add(ptr null, i32 0, ptr %p, i32 1)", true,
       Reduction, false, 0, {}, "", false},
      {"an ordered region with the SIMD clause",
       "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.ORDERED\"(), "
       "\"QUAL.OMP.ORDERED.SIMD\"() ]\n"
       "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.ORDERED\"() ]",
       true, Reduction, false, 0, {}, "", false},
      {"an ordered region without it",
       "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.ORDERED\"() ]\n"
       "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.ORDERED\"() ]",
       true, Reduction, false, 15436, OptReportVerbosity::Medium, OpenMPText, false},
      {"a critical region",
       "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.CRITICAL\"() ]\n"
       "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.CRITICAL\"() ]",
       true, Reduction, false, 15436, OptReportVerbosity::Medium, OpenMPText, false},
      {"a fence", "  fence seq_cst", true, Reduction, false, 0, {}, "", true},
      {"every body allowed, a fence still recorded", "  fence seq_cst", true, Unexplained,
       true, 0, {}, "", true},
  };
  for (const Case &C : Cases) {
    SMDiagnostic Err;
    std::unique_ptr<Module> M = parseAssemblyString(bodyCheckLoop(C.Body, C.SumLeaves), Err, Ctx);
    ASSERT_TRUE(M) << C.Name << ": " << Err.getMessage().str();
    vpo_test::PlanOf P(*M, "f");
    VPLoop *Loop = *P.Plan->getVPLoopInfo()->begin();
    // Merely asking for the list would create it, so the row without entities must stay out of
    // this branch.
    if (C.Sum != NoEntities) {
      VPLoopEntityList *List = P.Plan->getOrCreateLoopEntities(Loop);
      Type *I64 = Type::getInt64Ty(Ctx);
      List->addInduction(P.value("i"), P.Plan->getVPConstant(APInt(64, 0)), I64,
                         InductionDescriptor::IK_IntInduction,
                         P.Plan->getVPConstant(APInt(64, 1)), 1, I64, nullptr, nullptr,
                         nullptr, P.value("i.next"), Instruction::Add, {}, nullptr, false);
      if (C.Sum == Reduction || C.Sum == VectorReduction) {
        Type *T = Type::getInt32Ty(Ctx);
        // Only the type stated in the entity becomes a vector; the IR still adds plain integers.
        // The refusal therefore follows from the entity's type.
        if (C.Sum == VectorReduction)
          T = FixedVectorType::get(T, 4);
        VPReduction *R = List->addReduction(
            P.value("s"), P.Plan->getVPConstant(APInt(32, 0)), P.value("s.next"),
            vpo::RecurKind::Add, FastMathFlags(), T, true, {}, std::nullopt, nullptr, false,
            false, std::nullopt, nullptr, false);
        List->linkValue(R, P.value("s.next"));
      } else if (C.Sum == Private) {
        // A last-value private explains the live-out as well as a reduction does, so that row is
        // accepted.
        List->addPrivate(P.value("s.next"), {}, VPPrivate::PrivateKind::Last, true,
                         Type::getInt32Ty(Ctx), nullptr, false, std::nullopt);
      }
    }
    Function &F = *M->getFunction("f");
    // The real LLVM planner is needed here, since PlannerWithoutLoop overrides canProcessLoopBody
    // to accept everything.
    VPlannerLLVM Planner(nullptr, *P.LI->begin(), P.LI.get(), F, TTI, nullptr, *P.DT, nullptr);
    // Declared inside the row so that it is in force during the check below and ends before the
    // next row sets its own value.
    vpo_test::OptionOverride<bool, true> AllLiveOuts("vplan-enable-all-liveouts",
                                                     C.AllLiveOuts);
    // If the option had been renamed, the rows would run with its default and could pass for the
    // wrong reason.
    ASSERT_TRUE(AllLiveOuts.found());
    EXPECT_EQ(Planner.canProcessLoopBody(*P.Plan, *Loop), C.Remark == 0) << C.Name;
    // Checked before the early continue, because the rows that expect a fence are accepted ones.
    EXPECT_EQ(Planner.hasFences(), C.Fences) << C.Name;
    if (C.Remark == 0)
      continue;
    const VPlanBailoutRemark &Bailout = Planner.getBailoutRemark();
    EXPECT_EQ(Bailout.BailoutRemark.getRemarkID(), C.Remark) << C.Name;
    EXPECT_EQ(Bailout.BailoutLevel, C.Level) << C.Name;
    EXPECT_EQ(formatRemarkMessage(Bailout.BailoutRemark), C.Message) << C.Name;
  }
}

TEST(PlannerChecks, UserDefinedScanWithoutInitializerAndUnmarkedScansAreRefused) {
  LLVMContext Ctx;
  TargetTransformInfo TTI(DataLayout(""));
  Type *I32 = Type::getInt32Ty(Ctx);
  struct Case {
    const char *Name;
    // Each row switches off exactly one of the three, so each refusal has one cause.
    bool WithMemory, MemOnly, WithInitializer;
    // The missing initializer is reported at the lower level 2 with a readable reason; the other
    // two are internal refusals at level 3 with an empty text.
    unsigned Level;
    const char *Message;
  } Cases[] = {
      {"no initializer", true, true, false, 2,
       "loop was not vectorized: A user-defined reduction without an initializer has been "
       "detected, and is not yet supported. "},
      {"no memory", false, true, true, 3, "loop was not vectorized:  "},
      {"not memory-only", true, false, true, 3, "loop was not vectorized:  "},
  };
  for (const Case &C : Cases) {
    EntityLoop L(Ctx, "one_out");
    L.addInduction();
    L.addSum("s", "s.next");
    // With %i, %s and %r all explained, the added scan reduction is the only thing left to refuse.
    L.addSum("r", "r.next");
    Function *Comb = L.M->getFunction("comb");
    // One function serves as combiner and as initializer, because the check turns on whether an
    // initializer is present.
    L.List->addUserDefinedReduction(Comb, C.WithInitializer ? Comb : nullptr, nullptr, nullptr,
                                    L.constant(0), FastMathFlags(), I32, true, {},
                                    C.WithMemory ? L.P->value("p") : nullptr, C.MemOnly,
                                    InscanReductionKind::Inclusive, std::nullopt);
    PlannerWithoutLoop Planner(nullptr, TTI, Ctx);
    EXPECT_FALSE(Planner.canProcessVPlan(*L.P->Plan)) << C.Name;
    EXPECT_EQ(unsigned(Planner.getBailoutRemark().BailoutLevel), C.Level) << C.Name;
    EXPECT_EQ(formatRemarkMessage(Planner.getBailoutRemark().BailoutRemark), C.Message)
        << C.Name;
  }
}

// Keeps a factor when the loaded elements fill a 128, 256 or 512-bit register. For 32-bit
// elements, factor 4 gives 128 bits, 8 gives 256 and 16 gives 512, while 2 gives only 64 and 32
// gives 1024.
TEST(PlannerChecks, CompressExpandKeepsTheFactorsThatFillWholeRegisters) {
  LLVMContext Ctx;
  TargetTransformInfo TTI(DataLayout(""));
  struct Case {
    const char *Name;
    // The step by which the idiom's index advances. A step of 1 leaves the list untouched; with 2
    // or 3 the register rule applies.
    int64_t Stride;
    SmallVector<unsigned, 5> Before, After;
  } Cases[] = {
      {"32-bit elements", 2, {2, 4, 8, 16, 32}, {4, 8, 16}},
      {"a unit increment", 1, {2, 4, 8, 16, 32}, {2, 4, 8, 16, 32}},
      {"nothing fits", 3, {2, 32}, {}},
  };
  for (const Case &C : Cases) {
    EntityLoop L(Ctx, "one_out");
    auto *Load = cast<VPLoadStoreInst>(L.P->value("v"));
    // The counter %r acts as the idiom's index, and %v, a 32-bit load, supplies the element size.
    L.List->addCompressExpandIdiom(cast<VPPHINode>(L.P->value("r")), L.constant(0), nullptr,
                                   C.Stride, {}, {}, {Load}, {});
    PlannerWithoutLoop Planner(nullptr, TTI, Ctx);
    Planner.setVFs(C.Before);
    // The function filters the planner's list in place and returns false when nothing remains, as
    // with step 3 and the factors 2 and 32.
    EXPECT_EQ(Planner.checkVFsForCompressExpand(L.List), !C.After.empty()) << C.Name;
    if (C.After.empty()) {
      EXPECT_EQ(Planner.getBailoutRemark().BailoutRemark.getRemarkID(), 15436u);
      continue;
    }
    EXPECT_EQ(Planner.getVectorFactors(), ArrayRef<unsigned>(C.After)) << C.Name;
  }
}

/// A loop of `Updates` histogram updates a_j[idx[i]] += v_j of 32-bit
/// integers and `Gathers` further loads from scattered addresses; with the
/// updates' old values, the loop gathers `Gathers + Updates + 2` times, as
/// it also updates a 16-bit and a double histogram ("h", "d").
std::string histogramIR(unsigned Updates, unsigned Gathers) {
  // Addresses come in two kinds. %l derives from the lane number, so loads through it are
  // consecutive across lanes. %ke is read from memory, so accesses through it are scattered and
  // count as gathers.
  std::string IR = "target datalayout = \"e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-"
                   "i128:128-f80:128-n8:16:32:64-S128\"\n"
                   "target triple = \"x86_64-unknown-linux-gnu\"\n"
                   "declare i16 @llvm.vplan.laneid()\n"
                   "define void @hist(ptr %a, ptr %idx, ptr %b, ptr %c) {\n"
                   "entry:\n  br label %loop\nloop:\n"
                   "  %i = phi i64 [0, %entry], [%i.next, %loop]\n"
                   "  %lane = call i16 @llvm.vplan.laneid()\n"
                   "  %l = sext i16 %lane to i64\n"
                   "  %pi = getelementptr i32, ptr %idx, i64 %l\n"
                   "  %k = load i32, ptr %pi\n"
                   "  %ke = sext i32 %k to i64\n"
                   "  %ph = getelementptr i16, ptr %b, i64 %l\n"
                   "  %h = load i16, ptr %ph\n"
                   "  %pd = getelementptr double, ptr %b, i64 %l\n"
                   "  %d = load double, ptr %pd\n"
                   "  %pah = getelementptr i16, ptr %c, i64 %ke\n"
                   "  %oldh = load i16, ptr %pah\n"
                   "  %newh = add i16 %oldh, %h\n"
                   "  store i16 %newh, ptr %pah\n"
                   "  %pad = getelementptr double, ptr %c, i64 %ke\n"
                   "  %oldd = load double, ptr %pad\n"
                   "  %newd = fadd double %oldd, %d\n"
                   "  store double %newd, ptr %pad\n";
  for (unsigned J = 0; J < Gathers; ++J) {
    std::string N = std::to_string(J);
    // Each extra load has its own offset from %ke, so the loads stay distinct and none repeats
    // another's address.
    IR += "  %gi" + N + " = add i64 %ke, " + N + "\n  %pg" + N +
          " = getelementptr float, ptr %c, i64 %gi" + N + "\n  %g" + N +
          " = load float, ptr %pg" + N + "\n";
  }
  for (unsigned J = 0; J < Updates; ++J) {
    std::string N = std::to_string(J);
    // Each update has its own 64-element row of %a, so the histograms do not share elements. Its
    // old value is loaded through %ke and is one more gather.
    IR += "  %pa" + N + " = getelementptr [64 x i32], ptr %a, i64 " + N + ", i64 %ke\n  %old" +
          N + " = load i32, ptr %pa" + N + "\n  %pv" + N +
          " = getelementptr i32, ptr %b, i64 %l\n  %v" + N + " = load i32, ptr %pv" + N +
          "\n  %new" + N + " = add i32 %old" + N + ", %v" + N + "\n  store i32 %new" + N +
          ", ptr %pa" + N + "\n";
  }
  IR += "  %i.next = add i64 %i, 1\n  %cmp = icmp ult i64 %i.next, 100\n"
        "  br i1 %cmp, label %loop, label %exit\nexit:\n  ret void\n}\n";
  return IR;
}

/// How a hand-built conflict's region computes the new value: the old
/// value (the region's first live-in) `Opcode` the update, or the update
/// `Opcode` the old value; the update flows in as a second live-in, or is
/// used from outside the region.
struct ConflictShape {
  // The opcode and the operand order together decide whether the region is a form the target can
  // handle; the defaults describe old + update.
  unsigned Opcode = Instruction::Add;
  // Matters for operations that do not commute: with a subtraction, true means old minus update
  // and false means update minus old.
  bool OldFirst = true;
  bool FastMath = false;
  // Selects between the two ways a region can reach the update: through a live-in of its own, or
  // by a direct use of the outer value.
  bool UpdateFlowsIn = false;
  /// The region reads the update twice and not the old value.
  bool IgnoresOld = false;
};

/// Puts a conflict of `Shape` between `Old`'s load and the store of `New`
/// to the same address; the store takes the conflict's value.
VPGeneralMemOptConflict *addConflict(vpo_test::PlanOf &P, VPValue *Index, VPValue *Old,
                                     VPValue *Update, VPInstruction *Store,
                                     const ConflictShape &Shape) {
  LLVMContext &Ctx = Old->getType()->getContext();
  auto Region = std::make_unique<VPRegion>(Ctx);
  // The old value has to be the first live-in, since its position is what identifies it to the
  // checks.
  VPValue *OldIn = Region->addLiveIn(Old->getType());
  VPValue *UpdateIn = Shape.UpdateFlowsIn ? Region->addLiveIn(Update->getType()) : Update;
  VPValue *L = Shape.OldFirst ? OldIn : UpdateIn, *R = Shape.OldFirst ? UpdateIn : OldIn;
  // Builds update op update, a region whose result does not depend on memory and so is no real
  // histogram update.
  if (Shape.IgnoresOld)
    L = R = UpdateIn;
  auto *I = new VPInstruction(Shape.Opcode, Update->getType(), {L, R});
  if (Shape.FastMath)
    I->setFastMathFlags(FastMathFlags::getFast());
  auto BB = std::make_unique<VPBasicBlock>("region", &Ctx);
  BB->insert(BB->end(), I);
  Region->addBlock(std::move(BB));
  // The operands must match the region's live-ins in number and order: the old value first, then
  // the update if it flows in.
  SmallVector<VPValue *, 2> In{Old};
  if (Shape.UpdateFlowsIn)
    In.push_back(Update);
  VPBuilder B;
  // Placed directly before the store, the conflict comes after the load and the update it uses and
  // ahead of its only user.
  B.setInsertPoint(Store);
  auto *Conflict =
      B.insert(new VPGeneralMemOptConflict(Update->getType(), Index, std::move(Region), In));
  // Operand 0 of a store is the stored value. The original add or fadd stays in the plan, but the
  // store no longer uses it.
  Store->setOperand(0, Conflict);
  return Conflict;
}

/// One target tier for the conflict checks.
struct ConflictTier {
  // Only for reading; the other fields set up the target. An empty feature or width string means
  // that the attribute is not added.
  const char *Name;
  const char *CPU;
  const char *Features;
  const char *PreferWidth;
};

struct ConflictIdiomChecks : ::testing::Test {
  static void SetUpTestSuite() {
    InitializeAllTargets();
    InitializeAllTargetMCs();
  }
  // Skipping in SetUp also keeps the test body from running, so the tests can use T without
  // testing it for null.
  void SetUp() override {
    std::string Error;
    T = TargetRegistry::lookupTarget(Triple("x86_64-unknown-linux-gnu"), Error);
    if (!T)
      GTEST_SKIP() << "no x86 target: " << Error;
  }
  /// `F` tuned for `Tier`, with the target machine whose information the
  /// planner asks.
  std::unique_ptr<TargetMachine> tune(Function &F, const ConflictTier &Tier) {
    // The CPU is given both to the function and to the machine, because target information for a
    // function is taken from its attributes.
    F.addFnAttr("target-cpu", Tier.CPU);
    if (*Tier.Features)
      F.addFnAttr("target-features", Tier.Features);
    if (*Tier.PreferWidth)
      F.addFnAttr("prefer-vector-width", Tier.PreferWidth);
    // The caller owns the machine and must keep it longer than the target information obtained
    // from it, which refers to a subtarget the machine holds.
    return std::unique_ptr<TargetMachine>(T->createTargetMachine(
        Triple("x86_64-unknown-linux-gnu"), Tier.CPU, Tier.Features, TargetOptions(),
        std::nullopt));
  }
  const Target *T = nullptr;
  LLVMContext Ctx;
};

const ConflictTier V3{"x86-64-v3", "x86-64-v3", "", ""};
const ConflictTier V4{"x86-64-v4, 512 bits", "x86-64-v4", "", "512"};
const ConflictTier V4Narrow{"x86-64-v4, 256 bits", "x86-64-v4", "", "256"};
// Starts from a CPU without AVX-512 and adds only the foundation and conflict-detection parts, so
// that the 128 and 256-bit forms, which need VLX, are absent.
const ConflictTier NoVLX{"AVX-512 without VLX, 512 bits", "x86-64-v3",
                         "+avx512f,+avx512cd,+evex512", "512"};

TEST_F(ConflictIdiomChecks, FactorsFollowTheIndexTheUpdateAndTheTarget) {
  using Shape = ConflictShape;
  struct Case {
    const char *Name;
    const ConflictTier &Tier;
    // Names either %k, the 32-bit index, or %ke, its 64-bit extension. With 512-bit registers the
    // widest factor is 16 for the first and 8 for the second.
    const char *Index;
    /// The update: "v0" (the 32-bit histogram's), "d" and "h" (those of
    /// the double and 16-bit ones); null: the 32-bit constant 1.
    const char *Update;
    Shape Region;
    // Limits only divergent updates: level 8 is accepted and level 9 refused, while the uniform
    // update passes at 9. The row with ~0u guards against the largest value wrapping round to a
    // small level.
    unsigned NestingLevel;
    // A factor survives if its vectors fill a supported register. 32-bit indices in 4, 8 and 16
    // lanes make 128, 256 and 512 bits; without VLX only the 512-bit case remains, and with a
    // preferred width of 256 the 16 lanes go.
    SmallVector<unsigned, 5> After; // empty: refused
  } Cases[] = {
      {"uniform add, 32-bit index", V4, "k", nullptr, {}, 0, {4, 8, 16}},
      {"uniform add, 64-bit index", V4, "ke", nullptr, {}, 0, {2, 4, 8}},
      {"256-bit registers", V4Narrow, "k", nullptr, {}, 0, {4, 8}},
      {"no VLX: whole 512-bit registers only", NoVLX, "k", nullptr, {}, 0, {16}},
      {"no AVX-512", V3, "k", nullptr, {}, 0, {}},
      {"divergent 32-bit add", V4, "k", "v0", {}, 0, {4, 8, 16}},
      {"divergent double fast fadd, 64-bit index", V4, "ke", "d",
       {Instruction::FAdd, true, true}, 0, {4, 8}},
      {"divergent 16-bit add", V4, "k", "h", {}, 0, {}},
      {"old minus update", V4, "k", "v0", {Instruction::Sub}, 0, {4, 8, 16}},
      {"update minus old", V4, "k", "v0", {Instruction::Sub, false}, 0, {}},
      {"update plus old", V4, "k", "v0", {Instruction::Add, false}, 0, {4, 8, 16}},
      {"fadd without fast-math flags", V4, "ke", "d", {Instruction::FAdd}, 0, {}},
      {"fsub of the old value", V4, "ke", "d", {Instruction::FSub, false, true}, 0, {}},
      {"multiply", V4, "k", "v0", {Instruction::Mul}, 0, {}},
      {"update flowing in", V4, "k", "v0", {Instruction::Add, true, false, true}, 0, {4, 8, 16}},
      {"uniform update flowing in", V4, "ke", nullptr, {Instruction::Add, true, false, true}, 0,
       {2, 4, 8}},
      {"region ignoring the old value", V4, "k", "v0", {Instruction::Add, true, false, false, true},
       0, {}},
      {"nested at level 8", V4, "k", "v0", {}, 8, {4, 8, 16}},
      {"nested at level 9", V4, "k", "v0", {}, 9, {}},
      {"nested at the widest level", V4, "k", "v0", {}, ~0u, {}},
      {"uniform update nested at level 9", V4, "k", nullptr, {}, 9, {4, 8, 16}},
  };
  for (const Case &C : Cases) {
    SMDiagnostic Err;
    std::unique_ptr<Module> M = parseAssemblyString(histogramIR(1, 0), Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    Function &F = *M->getFunction("hist");
    std::unique_ptr<TargetMachine> TM = tune(F, C.Tier);
    TargetTransformInfo TTI = TM->getTargetTransformInfo(F);
    vpo_test::PlanOf P(*M, "hist");
    // The suffix picks the matching load and add. Update "d" leads to %oldd and %newd, while "v0"
    // and the null update use %old0 and %new0.
    const std::string Histogram = C.Update && StringRef(C.Update) != "v0" ? C.Update : "0";
    VPValue *Update = C.Update ? static_cast<VPValue *>(P.value(C.Update))
                               : P.Plan->getVPConstant(APInt(32, 1));
    // The IR's add has the store as its only user, so the first user is the store to rewire.
    addConflict(P, P.value(C.Index), P.value("old" + Histogram), Update,
                cast<VPInstruction>(*P.value("new" + Histogram)->users().begin()), C.Region);
    P.Plan->setHIRNestingLevel(C.NestingLevel);
    PlannerWithoutLoop Planner(nullptr, TTI, Ctx);
    Planner.F = &F;
    // Set anew for each row, because the checks remove factors from this list.
    Planner.setVFs({2, 4, 8, 16, 32});
    // Success means that at least one factor is left, so the result must agree with whether After
    // is empty.
    EXPECT_EQ(Planner.performPerInstructionChecks(P.Plan.get()), !C.After.empty()) << C.Name;
    if (C.After.empty()) {
      EXPECT_EQ(Planner.getBailoutRemark().BailoutRemark.getRemarkID(), 15436u) << C.Name;
      EXPECT_EQ(formatRemarkMessage(Planner.getBailoutRemark().BailoutRemark),
                "loop was not vectorized:  ")
          << C.Name;
      continue;
    }
    EXPECT_EQ(Planner.getVectorFactors(), ArrayRef<unsigned>(C.After)) << C.Name;
  }
}

// The loop is rejected only when both counts are high. The rows step one below each limit: 20
// gathers with 3 divergent conflicts fail, but 19 gathers with 3, or 20 with 2, pass.
TEST_F(ConflictIdiomChecks, ManyGathersWithManyDivergentConflictsRejectTheLoop) {
  struct Case {
    unsigned Updates, OtherGathers;
    bool UniformUpdates;
    bool Accepted;
  } Cases[] = {
      {3, 15, false, false}, // 20 gathers, 3 conflicts
      {2, 16, false, true},  // 20 gathers, 2 conflicts
      {3, 14, false, true},  // 19 gathers, 3 conflicts
      {3, 15, true, true},   // uniform updates do not count
  };
  for (const Case &C : Cases) {
    // The total repeats the generator's sum: 3 updates and 15 further loads, plus the 16-bit and
    // double histograms, make 20.
    std::string At = std::to_string(C.Updates) + " updates, " +
                     std::to_string(C.Updates + C.OtherGathers + 2) + " gathers" +
                     (C.UniformUpdates ? ", uniform" : "");
    SMDiagnostic Err;
    std::unique_ptr<Module> M = parseAssemblyString(histogramIR(C.Updates, C.OtherGathers), Err,
                                                    Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    Function &F = *M->getFunction("hist");
    std::unique_ptr<TargetMachine> TM = tune(F, V4);
    TargetTransformInfo TTI = TM->getTargetTransformInfo(F);
    vpo_test::PlanOf P(*M, "hist");
    // Only the 32-bit histograms become conflicts. The 16-bit and double ones keep their plain
    // form and add to the gathers alone.
    for (unsigned J = 0; J < C.Updates; ++J) {
      std::string N = std::to_string(J);
      // The constant is the same in each lane, which keeps the conflict out of the divergent count
      // even though the number of gathers stays at 20.
      VPValue *Update = C.UniformUpdates ? static_cast<VPValue *>(P.Plan->getVPConstant(APInt(32, 1)))
                                         : P.value("v" + N);
      addConflict(P, P.value("k"), P.value("old" + N), Update,
                  cast<VPInstruction>(*P.value("new" + N)->users().begin()), {});
    }
    PlannerWithoutLoop Planner(nullptr, TTI, Ctx);
    Planner.F = &F;
    // These factors suit a 32-bit index on this target, so a refusal cannot come from running out
    // of factors.
    Planner.setVFs({4, 8, 16});
    EXPECT_EQ(Planner.performPerInstructionChecks(P.Plan.get()), C.Accepted) << At;
    if (!C.Accepted) {
      EXPECT_EQ(formatRemarkMessage(Planner.getBailoutRemark().BailoutRemark),
                "loop was not vectorized:  ")
          << At;
    }
  }
}

} // namespace
