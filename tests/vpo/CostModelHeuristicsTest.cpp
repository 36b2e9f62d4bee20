// The target heuristics of the plan cost model, on imported SIMD loops and
// the real x86 TTI of the generic tiers: gathers and scatters, strided
// groups, division caps, register pressure, sums of absolute byte
// differences and straight-line friendly loops. Expected values are the
// rules' formulas over the same model and TTI.

#include "ImportedPlanSupport.h"

#include "planner/HeuristicGatherScatter.h"
#include "planner/HeuristicKVLMIDivIRem.h"
#include "planner/HeuristicOVLSMember.h"
#include "planner/HeuristicPsadbw.h"
#include "planner/HeuristicSLP.h"
#include "planner/HeuristicSpillFill.h"
#include "planner/ZemyxVPlanCostModel.h"

#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;
using namespace llvm::vpo::VPlanCostModelHeuristics;

namespace {

using Cost = VPInstructionCost;
// Prices asked of the model or TTI directly use this cost kind, so the expected figures built from
// them share one scale.
constexpr TargetTransformInfo::TargetCostKind TP = TargetTransformInfo::TCK_RecipThroughput;

// One module shared by the tests whose SetUp loads it. The value names are part of the contract:
// tests find instructions by their IR name, so renaming %sd32 or %s.next here breaks lookups
// below. The dividends and gather indices start from a lane number, sign-extended from i16, rather
// than from %i.
constexpr const char *IR = R"(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare i16 @llvm.vplan.laneid()
declare i32 @llvm.abs.i32(i32, i1)
declare i16 @llvm.abs.i16(i16, i1)
declare void @opaque()

define void @divs(ptr %a, i64 %n, i32 %x, i64 %y, i16 %z, float %f) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %t = trunc i64 %l to i32
  %sd32 = sdiv i32 %t, %x
  %ur32 = urem i32 %t, %x
  %ud64 = udiv i64 %l, %y
  %sd16 = sdiv i16 %lane, %z
  %lf = sitofp i32 %t to float
  %fd = fdiv float %lf, %f
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

; a[idx[i]] as float, h[idx[i]] as i16, and a sum of doubles read through idx.
define void @gathers(ptr %a, ptr %h, ptr %d, ptr %idx, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %s = phi double [0.0, %entry], [%s.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %pk = getelementptr i32, ptr %idx, i64 %l
  %k = load i32, ptr %pk
  %m = mul i32 %k, 3
  %sk = sext i32 %m to i64
  %pa = getelementptr float, ptr %a, i64 %sk
  %ga = load float, ptr %pa
  %ph = getelementptr i16, ptr %h, i64 %sk
  %gh = load i16, ptr %ph
  %pd = getelementptr double, ptr %d, i64 %sk
  %gd = load double, ptr %pd
  %s.next = fadd fast double %s, %gd
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

; Four neighbouring loads per iteration, strided by 16 bytes, and one lone
; strided load.
define void @quads(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %e = shl i64 %i, 2
  %e1 = or disjoint i64 %e, 1
  %e2 = or disjoint i64 %e, 2
  %e3 = or disjoint i64 %e, 3
  %p0 = getelementptr i32, ptr %a, i64 %e
  %p1 = getelementptr i32, ptr %a, i64 %e1
  %p2 = getelementptr i32, ptr %a, i64 %e2
  %p3 = getelementptr i32, ptr %a, i64 %e3
  %q0 = load i32, ptr %p0
  %q1 = load i32, ptr %p1
  %q2 = load i32, ptr %p2
  %q3 = load i32, ptr %p3
  %lone.i = mul i64 %i, 5
  %pl = getelementptr i32, ptr %b, i64 %lone.i
  %lone = load i32, ptr %pl
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

; A double sum over a[i]: little pressure, one two-register PHI at VF 8.
define void @small(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %s = phi double [0.0, %entry], [%s.next, %loop]
  %pa = getelementptr double, ptr %a, i64 %i
  %v = load double, ptr %pa
  %s.next = fadd fast double %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

define void @sad(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %s = phi i32 [0, %entry], [%s.next, %loop]
  %pa = getelementptr i8, ptr %a, i64 %i
  %pb = getelementptr i8, ptr %b, i64 %i
  %va = load i8, ptr %pa
  %vb = load i8, ptr %pb
  %za = zext i8 %va to i32
  %zb = zext i8 %vb to i32
  %dd = sub i32 %za, %zb
  %ab = call i32 @llvm.abs.i32(i32 %dd, i1 false)
  %s.next = add i32 %s, %ab
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

define void @sadadd(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %s = phi i32 [0, %entry], [%s.next, %loop]
  %pa = getelementptr i8, ptr %a, i64 %i
  %pb = getelementptr i8, ptr %b, i64 %i
  %va = load i8, ptr %pa
  %vb = load i8, ptr %pb
  %za = zext i8 %va to i32
  %zb = zext i8 %vb to i32
  %mm = mul i32 -1, %zb
  %dd = add i32 %mm, %za
  %ab = call i32 @llvm.abs.i32(i32 %dd, i1 false)
  %s.next = add i32 %ab, %s
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

define void @sad16(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %s = phi i32 [0, %entry], [%s.next, %loop]
  %pa = getelementptr i16, ptr %a, i64 %i
  %pb = getelementptr i16, ptr %b, i64 %i
  %va = load i16, ptr %pa
  %vb = load i16, ptr %pb
  %za = zext i16 %va to i32
  %zb = zext i16 %vb to i32
  %dd = sub i32 %za, %zb
  %ab = call i32 @llvm.abs.i32(i32 %dd, i1 false)
  %s.next = add i32 %s, %ab
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}
)";

/// A loop storing b[2i + s] for each offset of `Stores` and loading
/// a[4i + o] for each offset of `Loads`; with `CallFirst`, an opaque call
/// opens the body.
std::string slpLoop(std::initializer_list<int> Stores, std::initializer_list<int> Loads,
                    bool CallFirst) {
  // The text carries no target triple or data layout; load() puts them in front. The PHI is
  // emitted first because IR requires PHIs to open their block.
  std::string S = "define void @slp(ptr %a, ptr %b, i64 %n) {\nentry:\n  br label %loop\n"
                  "loop:\n  %i = phi i64 [0, %entry], [%i.next, %loop]\n";
  // The call follows the PHI and precedes all address arithmetic, so with CallFirst it comes
  // before every memory access of the body.
  if (CallFirst)
    S += "  call void @opaque()\n";
  // %i4 is i * 16 and %i2 is i * 2. At i = 1 the loads start from a[16] and the stores from b[2],
  // and the listed offsets are added to those bases.
  S += "  %i4 = shl i64 %i, 4\n  %i2 = shl i64 %i, 1\n";
  // Numbers the generated values in list order, whatever the offsets are. Loads {0, 2} become %lv0
  // and %lv1, which keeps names unique even if an offset were repeated.
  int N = 0;
  for (int O : Loads) {
    std::string K = std::to_string(N++);
    S += "  %lo" + K + " = add i64 %i4, " + std::to_string(O) + "\n";
    S += "  %lp" + K + " = getelementptr float, ptr %a, i64 %lo" + K + "\n";
    S += "  %lv" + K + " = load float, ptr %lp" + K + "\n";
  }
  // Counting restarts for the stores; their names use the prefixes so and sp, so they cannot
  // collide with the loads' names.
  N = 0;
  for (int O : Stores) {
    std::string K = std::to_string(N++);
    S += "  %so" + K + " = add i64 %i2, " + std::to_string(O) + "\n";
    S += "  %sp" + K + " = getelementptr float, ptr %b, i64 %so" + K + "\n";
    // All stores write the first loaded value, so Loads must hold at least one offset; with an
    // empty list %lv0 would be undefined and the text would not parse.
    S += "  store float %lv0, ptr %sp" + K + "\n";
  }
  // The declaration is emitted even when no call was, and it may follow the function because IR
  // resolves global names across the whole module.
  S += "  %i.next = add nuw nsw i64 %i, 1\n  %cmp = icmp ult i64 %i.next, %n\n"
       "  br i1 %cmp, label %loop, label %exit\nexit:\n  ret void\n}\n"
       "declare void @opaque()\n";
  return S;
}

/// An imported loop with scalar evolution, address expressions, loop
/// information and divergence.
struct Imported : vpo_test::AnalysedPlan {
  // The function must exist in M, since the lookup result is dereferenced at once. Post-dominators
  // come before populate, loop information is computed only if the plan has none yet, and the
  // divergence analysis is installed on the plan before computeDA runs it.
  Imported(Module &M, StringRef Name) {
    importLoop(M, *M.getFunction(Name), /*OwnAssumptions=*/false);
    Plan->computePDT();
    populate(M);
    if (!Plan->getVPLoopInfo())
      Plan->computeVPLoopInfo();
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(64));
    Plan->computeDA();
  }
  // Scans the blocks in plan order and returns the first instruction whose original name matches.
  // A miss is recorded as a non-fatal failure naming the value, and the caller then gets null.
  VPInstruction *value(StringRef Name) {
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (I.getOrigName() == Name)
          return &I;
    ADD_FAILURE() << "no value " << Name.str();
    return nullptr;
  }
  // Returns the first top-level loop. The loop information must not be empty, which holds here
  // because each imported function contains exactly one loop.
  VPLoop *loop() { return *Plan->getVPLoopInfo()->begin(); }
};

// Members are destroyed in reverse order, so the order of declaration matters: the module goes
// before the context it was created in, and TLI before the TLII it was built from.
struct Heuristics : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<TargetMachine> TM;
  std::unique_ptr<TargetLibraryInfoImpl> TLII;
  std::unique_ptr<TargetLibraryInfo> TLI;

  // Runs before each test body, so a test starts with a freshly parsed module, without function
  // attributes set by an earlier test.
  void SetUp() override { load(IR); }

  // Replaces the module, target machine and library information in one go. Plans, TTIs and models
  // made from the previous module must be gone before a second call, because assigning M destroys
  // that module.
  void load(const std::string &Text) {
    InitializeAllTargets();
    InitializeAllTargetMCs();
    SMDiagnostic Err;
    std::string Full = Text;
    // Text that names no triple gets the same layout and triple as the IR above. They are
    // prepended, so the text parses as one module with a known target.
    if (Full.find("target triple") == std::string::npos)
      Full = "target datalayout = \"e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-"
             "f80:128-n8:16:32:64-S128\"\ntarget triple = \"x86_64-unknown-linux-gnu\"\n" +
             Full;
    M = parseAssemblyString(Full, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    std::string Error;
    const Target *T = TargetRegistry::lookupTarget(M->getTargetTriple(), Error);
    // When this runs from SetUp, a skip or a fatal failure stops gtest from entering the test
    // body, so a build without the x86 backend reports a skip instead of a failure.
    if (!T)
      GTEST_SKIP() << "no x86 target: " << Error;
    // The machine is created for the baseline CPU. The tier a test wants comes from function
    // attributes, which tti() sets and the target reads per function.
    TM.reset(T->createTargetMachine(M->getTargetTriple(), "x86-64", "", TargetOptions(),
                                    std::nullopt));
    TLII = std::make_unique<TargetLibraryInfoImpl>(M->getTargetTriple());
    TLI = std::make_unique<TargetLibraryInfo>(*TLII);
  }

  // Attributes stay on the function as long as the module lives. A later call replaces target-cpu,
  // but prefer-vector-width remains once it has been set, so the order of calls on one function
  // matters when a test mixes widths.
  TargetTransformInfo tti(StringRef Fn, StringRef CPU, bool Prefer512 = false) {
    Function &F = *M->getFunction(Fn);
    F.addFnAttr("target-cpu", CPU);
    if (Prefer512)
      F.addFnAttr("prefer-vector-width", "512");
    return TM->getTargetTransformInfo(F);
  }

  // By default the model has a scalar cost of 0, no strided-group analysis and an unroll factor of
  // 1. It receives plain pointers to the plan, the TTI and the analysis, so callers keep those
  // alive in the enclosing scope for as long as the model is used.
  std::unique_ptr<VPlanTTICostModel> model(VPlanVector &Plan, const TargetTransformInfo &TTI,
                                           unsigned VF, Cost Scalar = Cost(0),
                                           VPlanVLSAnalysis *VLSA = nullptr, unsigned UF = 1) {
    return std::make_unique<VPlanTTICostModel>(&Plan, VF, UF, &TTI, TLI.get(),
                                               &M->getDataLayout(), VLSA, Scalar);
  }
};

// Reads the integer that backs a cost, so fractional costs such as 1/64 are compared without
// rounding. Call it only on a valid cost; same() checks the state first.
int64_t raw(const Cost &C) { return C.getValue().getValue().getSExtValue(); }

::testing::AssertionResult same(const Cost &Got, const Cost &Want) {
  // States must agree before values count. Two invalid costs are equal whatever they hold, while
  // an invalid and an unknown cost differ.
  if (Got.getState() == Want.getState() && (!Got.isValid() || raw(Got) == raw(Want)))
    return ::testing::AssertionSuccess();
  std::string S;
  raw_string_ostream OS(S);
  OS << "got " << Got << ", want " << Want;
  return ::testing::AssertionFailure() << S;
}

/// Cost after `H.apply(TTICost, Cost, Ref)`.
template <typename H, typename ScopeT>
Cost applied(H &Heuristic, Cost TTICost, Cost C, const ScopeT *S, Cost *Ref = nullptr) {
  // The heuristic gets the target price as a fixed input and changes the running cost C and the
  // second cost R in place. C is returned; R starts from *Ref, or from 0, and is written back so
  // that a test can see what was charged there.
  Cost R = Ref ? *Ref : Cost(0);
  Heuristic.apply(TTICost, C, R, S, nullptr);
  if (Ref)
    *Ref = R;
  return C;
}

TEST_F(Heuristics, DivisionIsCappedByTheLibraryEstimate) {
  Imported P(*M, "divs");
  TargetTransformInfo TTI = tti("divs", "x86-64-v3");
  // Multiple is the cap in units of one scalar operation. For sd32 at VF 8 it is 4: with a scalar
  // price of 20, a target price of 100000 comes down to 80, while a price of 1 stays 1.
  struct Case {
    const char *Name;
    unsigned VF;
    int Multiple; // 0: the target's price stays
  };
  const Case Cases[] = {
      {"sd32", 8, 4},  {"ur32", 4, 3}, {"sd32", 16, 8}, {"ud64", 8, 16}, {"ud64", 4, 8},
      {"sd16", 8, 0},  {"sd32", 2, 0}, {"ud64", 2, 0},  {"fd", 8, 0},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " VF " + std::to_string(C.VF));
    auto CM = model(*P.Plan, TTI, C.VF);
    HeuristicKVLMIDivIRem H(*CM);
    VPInstruction *I = P.value(C.Name);
    // The unit of the cap is the same operation on the same operands priced at VF 1, taken from
    // the model under test, so the expectation follows the target's own scalar price.
    Cost Scalar = CM->getArithmeticInstructionCost(I->getOpcode(), I->getOperand(0),
                                                   I->getOperand(1), I->getType(), 1, TP);
    ASSERT_TRUE(Scalar.isValid());
    const Cost High(100000), Low(1);
    // Rows with 0 cover what the cap leaves alone: the 16-bit division, the float division and the
    // integer divisions at VF 2. Even a price of 100000 must come back unchanged.
    if (C.Multiple == 0) {
      EXPECT_TRUE(same(applied(H, High, High, static_cast<const VPInstruction *>(I)), High));
      continue;
    }
    Cost Estimate = Scalar * Cost(unsigned(C.Multiple));
    // The target price and the running cost are passed in equal, so the result shows the cap and
    // nothing carried over from earlier costs.
    EXPECT_TRUE(same(applied(H, High, High, static_cast<const VPInstruction *>(I)), Estimate));
    // A target price below the estimate stays.
    EXPECT_TRUE(same(applied(H, Low, High, static_cast<const VPInstruction *>(I)), Low));
    // An invalid target price is never made valid.
    EXPECT_TRUE(applied(H, Cost::getInvalid(), Cost::getInvalid(),
                        static_cast<const VPInstruction *>(I))
                    .isInvalid());
  }
}

TEST_F(Heuristics, GatherShareAboveTheThresholdDoublesTheGatherCost) {
  Imported P(*M, "gathers");
  // The share under test is the gather cost divided by the whole cost, so WholeTimes is its
  // inverse: 2.0 means 50%, 1.5 about 67% and 1.25 means 80%. The 1.5 rows show that the limit
  // depends on register width, as the same share is penalised on 256-bit registers but not on
  // 512-bit ones.
  struct Case {
    const char *CPU;
    bool Prefer512;
    unsigned VF;
    // Whole loop cost as a multiple of the gather cost, in 1/64 steps
    // below it when `JustBelow`.
    float WholeTimes;
    bool JustBelow;
    bool Penalty;
  };
  const Case Cases[] = {
      {"x86-64-v3", false, 8, 2.0f, false, false}, // exactly 50%: none
      {"x86-64-v3", false, 8, 2.0f, true, true},   // above 50%
      {"x86-64-v3", false, 8, 1.5f, false, true},  // 67% on 256-bit registers
      {"x86-64-v4", true, 8, 1.5f, false, false},  // 512-bit registers: 70%
      {"x86-64-v4", true, 8, 1.25f, false, true},  // 80%
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(std::string(C.CPU) + " x" + std::to_string(C.WholeTimes) +
                 (C.JustBelow ? " below" : ""));
    TargetTransformInfo TTI = tti("gathers", C.CPU, C.Prefer512);
    auto CM = model(*P.Plan, TTI, C.VF);
    HeuristicGatherScatter H(*CM);
    HeuristicGatherScatter::Costs G = H(P.Plan.get());
    ASSERT_TRUE(G.GatherScatter.isValid());
    ASSERT_TRUE(Cost(0) < G.GatherScatter);
    // With a gather cost of 40 and a factor of 1.5, Whole is 60 and the share 40 / 60, about 67%.
    // Where that is over the limit, 2 * 40 = 80 is added to the running cost.
    Cost Whole = G.GatherScatter * Cost(C.WholeTimes);
    // A share of exactly 50% is not penalised. Taking 1/64 off the whole pushes the share just
    // over the limit, so this row pins the comparison as strict.
    if (C.JustBelow)
      Whole = Whole - Cost(1.0f / 64);
    // The share is measured against the target cost plus the alignment delta. Subtracting the
    // delta here makes that sum come out as exactly Whole.
    Cost TTICost = Whole - G.AlignmentDelta;
    // A large running cost keeps the emulated 16-bit gathers at the
    // general threshold; their share is checked on its own below.
    Cost Want = TTICost;
    if (C.Penalty)
      Want += Cost(2) * G.GatherScatter;
    Cost Got = applied(H, TTICost, TTICost, P.Plan.get());
    // Cross-multiplied form of "emulated 16-bit gathers exceed 50% of the whole", which avoids a
    // division. This charge is independent of the one above, and both can land on the same loop.
    if (Whole * Cost(50) < G.SWGatherScatterI16 * Cost(100))
      Want += Cost(2) * G.SWGatherScatterI16;
    EXPECT_TRUE(same(Got, Want));
  }
  // Non-valid inputs and VF 1 change nothing.
  TargetTransformInfo TTI = tti("gathers", "x86-64-v3");
  auto CM8 = model(*P.Plan, TTI, 8);
  HeuristicGatherScatter H8(*CM8);
  Cost Bad = Cost::getInvalid();
  // The running cost is valid here and only the second cost is invalid, which is enough for the
  // heuristic to leave everything as it was.
  EXPECT_TRUE(same(applied(H8, Cost(1), Cost(1), P.Plan.get(), &Bad), Cost(1)));
  auto CM1 = model(*P.Plan, TTI, 1);
  HeuristicGatherScatter H1(*CM1);
  // At VF 1 the collected gather cost is zero, so there is nothing to take a share of and the
  // running cost passes through.
  HeuristicGatherScatter::Costs Zero = H1(P.Plan.get());
  EXPECT_TRUE(same(Zero.GatherScatter, Cost(0)));
  EXPECT_TRUE(same(applied(H1, Cost(1), Cost(1), P.Plan.get()), Cost(1)));
}

TEST_F(Heuristics, EmulatedSixteenBitGathersUseTheirOwnThreshold) {
  Imported P(*M, "gathers");
  TargetTransformInfo TTI = tti("gathers", "x86-64-v3");
  // 16-bit gathers are emulated on every x86 tier.
  for (unsigned VF : {2u, 8u}) {
    SCOPED_TRACE(VF);
    auto CM = model(*P.Plan, TTI, VF);
    HeuristicGatherScatter H(*CM);
    HeuristicGatherScatter::Costs G = H(P.Plan.get());
    ASSERT_TRUE(Cost(0) < G.SWGatherScatterI16);
    // The emulated share is 55%: above the general 50, below the 60 of
    // small loops above VF 2.
    Cost Whole = G.SWGatherScatterI16 * Cost(100) / Cost(55);
    // The emulated cost is scaled to 55% of the whole: if it were 55, Whole would be 55 * 100 / 55
    // = 100. The alignment delta is then taken out, as the heuristic adds it back.
    Cost TTICost = Whole - G.AlignmentDelta;
    Cost Small(50);
    // The two costs differ on purpose. The target cost fixes the share, while the small running
    // cost of 50 marks the loop as small and is the amount a penalty is added to.
    Cost Got = applied(H, TTICost, Small, P.Plan.get());
    Cost Want = Small;
    // The general gather rule is evaluated separately at this whole cost, so its charge is worked
    // out from the same numbers instead of being assumed absent.
    if (Whole * Cost(50) < G.GatherScatter * Cost(100))
      Want += Cost(2) * G.GatherScatter;
    // At VF 2 the limit is 50, so a 55% share is charged twice the emulated cost. At VF 8 the
    // limit for a small loop is 60 and the same share goes free.
    if (VF == 2)
      Want += Cost(2) * G.SWGatherScatterI16;
    EXPECT_TRUE(same(Got, Want));
  }
}

TEST_F(Heuristics, SmallReductionThroughAGatherCostsItsChainLatency) {
  Imported P(*M, "gathers");
  VPBasicBlock *Exit = P.loop()->getExitBlock();
  ASSERT_NE(Exit, nullptr);
  // Adds the final step of the %s.next sum at the head of the exit block. It goes in before any
  // model is built, so the dependency chains the models compute see the reduction as closed.
  auto *Final = new VPReductionFinal(Instruction::FAdd, P.value("s.next"));
  Exit->insert(Exit->begin(), Final);
  // Scalar is the scalar loop cost given to the model: 20 still counts as a small loop, 20.5 does
  // not. Factor is the number of chain latencies expected as the loop's cost; the table has 3 for
  // VF 16 on 512-bit registers and 2 for the other small loops.
  struct Case {
    const char *CPU;
    bool Prefer512;
    unsigned VF;
    float Scalar;
    int Factor; // 0: unchanged
  };
  const Case Cases[] = {
      {"x86-64-v3", false, 8, 20.0f, 2},
      {"x86-64-v3", false, 16, 20.0f, 2},
      {"x86-64-v4", true, 16, 20.0f, 3},
      {"x86-64-v4", true, 8, 20.0f, 2},
      {"x86-64-v3", false, 8, 20.5f, 0}, // not a small loop
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(std::string(C.CPU) + " VF " + std::to_string(C.VF));
    TargetTransformInfo TTI = tti("gathers", C.CPU, C.Prefer512);
    auto CM = model(*P.Plan, TTI, C.VF, Cost(C.Scalar));
    HeuristicGatherScatter H(*CM);
    HeuristicGatherScatter::Costs G = H(P.Plan.get());
    // The expectation rests on one unambiguous chain, so the test stops if the model finds none,
    // and also if that chain does not pass through a gather.
    const VPDependencyChain *Chain = CM->getDependencyChains().getSingleChain();
    ASSERT_NE(Chain, nullptr);
    ASSERT_TRUE(G.ReductionChainGather);
    // A large loop keeps the gathers below every share threshold; the
    // running cost is below the chain's latency.
    Cost TTICost(100000);
    Cost Running(1.0f / 64);
    // Checks the precondition of the rule: the running cost with the delta must lie below the
    // chain latency, otherwise there would be nothing to raise.
    ASSERT_TRUE(Running + G.AlignmentDelta < Chain->Latency);
    Cost Got = applied(H, TTICost, Running, P.Plan.get());
    // The delta is subtracted so that the cost plus the delta equals the factor times the latency.
    // With a latency of 8, a delta of 1 and a factor of 2, the running cost rises from 1/64 to 15.
    Cost Want = C.Factor ? Cost(unsigned(C.Factor)) * Chain->Latency - G.AlignmentDelta : Running;
    EXPECT_TRUE(same(Got, Want));
  }
  // Takes the added instruction out again, after the last model that looked at it has gone out of
  // scope, so the plan is torn down in its imported form.
  Exit->eraseInstruction(Final);
}

TEST_F(Heuristics, ProfitableGroupIsPricedAtItsLeader) {
  Imported P(*M, "quads");
  // Four loads of 4 bytes each, 16 bytes apart per iteration: at VF 4 on
  // 512-bit registers the interleaved access beats four separate ones.
  TargetTransformInfo TTI = tti("quads", "x86-64-v4", true);
  // The target queries and the group analysis are built for the same function and TTI as the
  // model, and are declared before it so that they outlive it.
  VPOTargetQueries Target(*M->getFunction("quads"), TTI);
  VPlanVLSAnalysisLLVM VLSA(M->getDataLayout(), &TTI, &Target);
  auto CM = model(*P.Plan, TTI, 4, Cost(1), &VLSA);
  auto *Q0 = cast<VPLoadStoreInst>(P.value("q0"));
  OptVLS::OVLSGroup *Group = VLSA.getGroupsFor(*P.Plan, *Q0);
  ASSERT_NE(Group, nullptr);
  ASSERT_EQ(Group->size(), 4u);
  Cost GroupCost;
  // The call answers whether the group pays off and also hands back its price, which is the amount
  // the leader is expected to carry below.
  ASSERT_TRUE(CM->isProfitableVLSGroup(*Group, &GroupCost));
  // Adds up the four loads as if each were issued alone at VF 4, and checks on the way that all of
  // them map to the same group object.
  Cost Separate(0);
  for (const char *N : {"q0", "q1", "q2", "q3"}) {
    auto *LSI = cast<VPLoadStoreInst>(P.value(N));
    EXPECT_EQ(VLSA.getGroupsFor(*P.Plan, *LSI), Group) << N;
    Separate += CM->getLoadStoreCost(LSI, CM->getMemInstAlignment(LSI), 4, false, TP);
  }
  EXPECT_TRUE(GroupCost < Separate);

  // The leader is the member at the group's insert point, so the test does not assume that it is
  // q0. The downcast is valid because this group's members were made by the plan-level analysis.
  const VPLoadStoreInst *Leader =
      static_cast<const VPVLSMemref *>(Group->getInsertPoint())->getInstruction();
  HeuristicOVLSMember H(*CM);
  // The second round repeats the same queries on the same heuristic: the answer must not depend on
  // which members were priced before.
  for (int Round = 0; Round < 2; ++Round)
    for (const char *N : {"q0", "q1", "q2", "q3"}) {
      SCOPED_TRACE(std::string(N) + " round " + std::to_string(Round));
      const VPInstruction *I = P.value(N);
      Cost Own = CM->getTTICost(I, TP);
      Cost Got = applied(H, Own, Own, I);
      // The group price appears once, at the leader, and the other members cost 0. Summed over the
      // four loads this gives GroupCost, not four times that.
      EXPECT_TRUE(same(Got, I == Leader ? GroupCost : Cost(0)));
    }
  // A lone strided load forms no profitable group and keeps its own price.
  const VPInstruction *Lone = P.value("lone");
  Cost Own = CM->getTTICost(Lone, TP);
  EXPECT_TRUE(same(applied(H, Own, Own, Lone), Own));
  // The analysis may return no group for the lone load or one that holds just it. Both are
  // accepted, as long as such a group is not reported as profitable.
  if (OptVLS::OVLSGroup *Single = VLSA.getGroupsFor(*P.Plan, *cast<VPLoadStoreInst>(Lone))) {
    EXPECT_FALSE(CM->isProfitableVLSGroup(*Single));
  }
  // Without the analysis nothing is a group member; at VF 1 neither.
  auto NoVLS = model(*P.Plan, TTI, 4);
  HeuristicOVLSMember Plain(*NoVLS);
  Own = NoVLS->getTTICost(Q0, TP);
  // The cast makes the template pick VPInstruction as the scope type; without it the scope would
  // be deduced as the load/store class.
  EXPECT_TRUE(same(applied(Plain, Own, Own, static_cast<const VPInstruction *>(Q0)), Own));
  EXPECT_FALSE(NoVLS->isProfitableVLSGroup(*Group));
}

TEST_F(Heuristics, RegisterCountsGrowSublinearlyWithParts) {
  // Pairs of parts and registers. One and four parts count in full, then growth slows: 8 parts
  // need 6 registers and 16 need 11. Five parts give 4, the same as four parts do.
  const std::pair<int, int> Cases[] = {{1, 1}, {4, 4},  {5, 4},  {8, 6},
                                       {9, 7}, {12, 9}, {16, 11}};
  for (auto [Parts, Registers] : Cases)
    EXPECT_EQ(HeuristicSpillFill::registersForParts(Parts), Registers) << Parts;
}

TEST_F(Heuristics, EachRegisterShortCostsSpillsAndFills) {
  Imported P(*M, "small");
  TargetTransformInfo TTI = tti("small", "x86-64-v3");
  auto CM = model(*P.Plan, TTI, 8);
  HeuristicSpillFill H(*CM);
  // init() has to run before the free register count is read, because that count takes the plan's
  // header PHIs into account.
  H.init();
  // Eight doubles are 512 bits, so the sum's PHI takes two 256-bit registers. With the 16 vector
  // registers of this tier, 14 stay free.
  const int Free = H.getFreeHWRegs(true);
  // The double sum's header PHI holds two 256-bit registers at VF 8.
  EXPECT_EQ(Free, int(TTI.getNumberOfRegisters(TTI.getRegisterClassForType(true))) - 2);
  // Spills are priced as whole-register byte vectors: a 256-bit width gives 32 bytes, so the type
  // is <32 x i8> with 32-byte alignment.
  const DataLayout &DL = M->getDataLayout();
  unsigned Bytes = TTI.getLoadStoreVecRegBitWidth(DL.getAllocaAddrSpace()) / 8;
  Type *VT = FixedVectorType::get(Type::getInt8Ty(Ctx), Bytes);
  // Price of being one register short: two stores and two loads. With a store and a load at 1
  // each, that is 4.
  Cost PerRegister =
      Cost(2) * (Cost(TTI.getMemoryOpCost(Instruction::Store, VT, Align(Bytes), 0, TP)) +
                 Cost(TTI.getMemoryOpCost(Instruction::Load, VT, Align(Bytes), 0, TP)));
  // Values live across the loop block, one register each: the block's
  // peak pressure grows with them one by one.
  VPBasicBlock *Loop = P.loop()->getHeader();
  std::vector<const VPInstruction *> Outside;
  for (VPBasicBlock &BB : *P.Plan)
    if (&BB != Loop)
      for (VPInstruction &I : BB)
        Outside.push_back(&I);
  // Owns the made-up values. The live sets use their addresses as keys, so the objects must
  // outlive the sets; holding them by pointer keeps the addresses stable when the vector grows.
  std::vector<std::unique_ptr<VPInstruction>> Extra;
  // Finds the smallest number of extra live values that causes a vector spill, instead of
  // hard-coding the block's own pressure. A result of -1 means that none was found with up to 39
  // values.
  int FirstSpill = -1;
  for (int K = 0; K < 40 && FirstSpill < 0; ++K) {
    // Each trial starts from new live sets, so nothing the heuristic may do to them while walking
    // the block leaks into the next trial.
    HeuristicSpillFill::LiveSet Scalar, Vector;
    for (int J = 0; J < K; ++J) {
      if (size_t(J) >= Extra.size())
        Extra.push_back(std::make_unique<VPInstruction>(Instruction::Add, Type::getInt32Ty(Ctx),
                                                        ArrayRef<VPValue *>()));
      Vector[Extra[J].get()] = 1;
    }
    auto [S, V] = H(Loop, Scalar, Vector);
    if (Cost(0) < V)
      FirstSpill = K;
  }
  // At least one extra value must be needed: the block may not spill by itself, or the counts
  // below would start from an unknown shortage.
  ASSERT_GE(FirstSpill, 1);
  // FirstSpill values are one register short, and each further value adds one. If the first spill
  // came at 10, then 10, 11 and 12 values must cost 1, 2 and 3 times PerRegister.
  for (int Over = 1; Over <= 3; ++Over) {
    HeuristicSpillFill::LiveSet Scalar, Vector;
    for (int J = 0; J < FirstSpill + Over - 1; ++J) {
      if (size_t(J) >= Extra.size())
        Extra.push_back(std::make_unique<VPInstruction>(Instruction::Add, Type::getInt32Ty(Ctx),
                                                        ArrayRef<VPValue *>()));
      Vector[Extra[J].get()] = 1;
    }
    EXPECT_TRUE(same(H(Loop, Scalar, Vector).second, Cost(unsigned(Over)) * PerRegister))
        << Over;
  }
}

TEST_F(Heuristics, SpillsOutsideTheLoopGoToTheOutsideCost) {
  Imported P(*M, "small");
  // Two dozen floats live at once in the block before the loop, summed
  // there: the pressure is outside the loop.
  VPBasicBlock *Preheader = P.loop()->getLoopPreheader();
  ASSERT_NE(Preheader, nullptr);
  Type *F32 = Type::getFloatTy(Ctx);
  std::vector<VPInstruction *> Floats;
  // Defines all 24 values before the first one is used. At VF 8 a float fills one 256-bit
  // register, so 24 registers are wanted at once at the end of this loop.
  for (int K = 0; K < 24; ++K) {
    auto *I = new VPInstruction(Instruction::FAdd, F32,
                                {P.Plan->getVPConstant(ConstantFP::get(F32, 0.5)),
                                 P.Plan->getVPConstant(ConstantFP::get(F32, double(K)))});
    Preheader->addInstruction(I);
    Floats.push_back(I);
  }
  // The sum starts from the first float and takes in the rest one at a time, so each step frees a
  // register and the peak stays at the 24 defined above.
  VPInstruction *Sum = Floats.front();
  for (int K = 1; K < 24; ++K) {
    auto *I = new VPInstruction(Instruction::FAdd, F32, {Sum, Floats[K]});
    Preheader->addInstruction(I);
    Sum = I;
  }
  TargetTransformInfo TTI = tti("small", "x86-64-v3");
  auto CM = model(*P.Plan, TTI, 8);
  HeuristicSpillFill H(*CM);
  // The model and the heuristic are set up only after the preheader has been filled, so both work
  // on the finished plan.
  H.init();
  const unsigned Bytes =
      TTI.getLoadStoreVecRegBitWidth(M->getDataLayout().getAllocaAddrSpace()) / 8;
  Type *VT = FixedVectorType::get(Type::getInt8Ty(Ctx), Bytes);
  const Cost PerRegister =
      Cost(2) * (Cost(TTI.getMemoryOpCost(Instruction::Store, VT, Align(Bytes), 0, TP)) +
                 Cost(TTI.getMemoryOpCost(Instruction::Load, VT, Align(Bytes), 0, TP)));
  const VPlanVector *Plan = P.Plan.get();
  // The loop keeps its price; the outside cost pays for the registers the
  // floats need beyond the free ones.
  Cost Outside(5);
  // The loop cost of 7 must come back untouched, while Outside is passed as the second cost and
  // collects the charge for the preheader.
  EXPECT_TRUE(same(applied(H, Cost(7), Cost(7), Plan, &Outside), Cost(7)));
  // With 14 registers free, 24 floats are 10 short, and the outside cost becomes 5 + 10 *
  // PerRegister. The check that Over is positive keeps its conversion to unsigned meaningful.
  const int Over = 24 - H.getFreeHWRegs(true);
  ASSERT_GT(Over, 0);
  EXPECT_TRUE(same(Outside, Cost(5) + Cost(unsigned(Over)) * PerRegister));
  // An invalid loop cost stays invalid.
  Cost Ref(0);
  EXPECT_TRUE(applied(H, Cost::getInvalid(), Cost::getInvalid(), Plan, &Ref).isInvalid());
}

TEST_F(Heuristics, MasksNeedVectorRegistersOnlyWithoutAVX512) {
  Imported P(*M, "gathers");
  Type *I1 = Type::getInt1Ty(Ctx);
  Type *F32 = Type::getFloatTy(Ctx);
  // AVX-512 has separate mask registers, so an i1 mask takes no vector register on the v4 tier. On
  // v3 a mask is held in an ordinary vector register and counts towards the pressure.
  for (auto [CPU, Mask] : {std::pair<const char *, bool>{"x86-64-v3", true},
                           std::pair<const char *, bool>{"x86-64-v4", false}}) {
    SCOPED_TRACE(CPU);
    TargetTransformInfo TTI = tti("gathers", CPU, true);
    auto CM = model(*P.Plan, TTI, 8);
    HeuristicSpillFill H(*CM);
    H.init();
    EXPECT_EQ(H.needsVector(true, I1), Mask);
    EXPECT_TRUE(H.needsVector(false, F32));
    // The 80-bit x87 type lives on the x87 stack, so it must not count against the vector
    // registers, unlike a plain float.
    EXPECT_FALSE(H.needsVector(false, Type::getX86_FP80Ty(Ctx)));
  }
}

TEST_F(Heuristics, SumOfAbsoluteByteDifferencesLowersTheScalarCost) {
  TargetTransformInfo TTI = tti("sad", "x86-64-v3");
  // Both spellings of the difference must be found: sad subtracts directly, while sadadd adds -1 *
  // zb to za and also swaps the operands of the sum.
  for (const char *Fn : {"sad", "sadadd"}) {
    SCOPED_TRACE(Fn);
    Imported P(*M, Fn);
    TargetTransformInfo FTTI = tti(Fn, "x86-64-v3");
    auto CM = model(*P.Plan, FTTI, 1);
    HeuristicPsadbw H(*CM);
    // The search runs in initForVPlan, so the pattern sets are empty until it has been called.
    H.initForVPlan();
    ASSERT_EQ(H.getPatternSets().size(), 1u);
    // This reference points into the heuristic's own container. It is last used before the next
    // initForVPlan call, which rebuilds that container.
    const HeuristicPsadbw::PatternSet &Set = H.getPatternSets().begin()->second;
    for (const char *N : {"s", "s.next", "ab", "dd", "za", "zb"})
      EXPECT_TRUE(Set.contains(P.value(N))) << N;
    // Members whose price is unknown are left out of the sum, since adding an unknown cost would
    // spoil the total.
    Cost C(0);
    for (const VPInstruction *I : Set)
      if (Cost T = CM->getTTICost(I, TP); !T.isUnknown())
        C += T;
    // Every member has the users its place needs: the saving is 2C - 1.
    Cost Saving = Cost(2) * C - Cost(1);
    // If the members add up to 10, the saving is 2 * 10 - 1 = 19 and a loop cost of 1000 drops to
    // 981.
    Cost Big(1000);
    EXPECT_TRUE(same(applied(H, Big, Big, P.Plan.get()), Big - Saving));
    // Never below 1.
    EXPECT_TRUE(same(applied(H, Saving, Saving, P.Plan.get()), Cost(1)));
    // Here the saving is larger than the whole cost; the result is held at 1 rather than going to
    // zero or below.
    EXPECT_TRUE(same(applied(H, Cost(2), Cost(2), P.Plan.get()), Cost(1)));

    // A known trip count of 16 with one difference: the scalar optimiser
    // handles it, no entry.
    TripCountInfo Known{16, 16, 16, false, false};
    P.loop()->setTripCountInfo(Known);
    // Searching again on the same heuristic must drop the set found earlier, so the empty result
    // also shows that no old entry survives.
    H.initForVPlan();
    EXPECT_TRUE(H.getPatternSets().empty());
    TripCountInfo Other{12, 12, 12, false, false};
    // A known trip count alone does not stop the search: with 12 iterations the pattern is found
    // again.
    P.loop()->setTripCountInfo(Other);
    H.initForVPlan();
    EXPECT_EQ(H.getPatternSets().size(), 1u);

    // Other factors never search.
    auto CM4 = model(*P.Plan, FTTI, 4);
    // The pattern matters for the price of the scalar loop, so a model at VF 4 finds nothing and
    // leaves the cost at 1000.
    HeuristicPsadbw H4(*CM4);
    H4.initForVPlan();
    EXPECT_TRUE(H4.getPatternSets().empty());
    EXPECT_TRUE(same(applied(H4, Big, Big, P.Plan.get()), Big));
  }
  // The same loop shape over i16 elements must not match, as the pattern requires byte inputs.
  Imported P16(*M, "sad16");
  auto CM16 = model(*P16.Plan, TTI, 1);
  HeuristicPsadbw H16(*CM16);
  H16.initForVPlan();
  EXPECT_TRUE(H16.getPatternSets().empty());
}

// SetUp is emptied because each case parses a module of its own in the test body; the shared IR
// would be thrown away unused.
struct SLPHeuristic : Heuristics {
  void SetUp() override {}
};

TEST_F(SLPHeuristic, NeighbouringStoresAndLoadsPriceTheVectorPlanAsScalar) {
  // TTICost is the target's loop cost, which decides whether the loop is small enough; Multiplied
  // tells whether the running cost is expected to be scaled by VF.
  struct Case {
    const char *Name;
    std::initializer_list<int> Stores, Loads;
    bool CallFirst;
    unsigned VF;
    float TTICost;
    bool Multiplied;
  };
  // The first row satisfies the rule, and most later rows change one property of it. Four loads
  // for two stores pass, ten do not. A cost of 4000 is too large at VF 8 but accepted at VF 64, so
  // the size limit moves with the factor.
  const Case Cases[] = {
      {"two stores, four loads", {0, 1}, {0, 1, 2, 3}, false, 8, 10.0f, true},
      {"ten loads per two stores", {0, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 8, 10.0f, false},
      {"stores four apart", {0, 4}, {0, 1, 2, 3}, false, 8, 10.0f, false},
      {"loads with gaps", {0, 1}, {0, 2, 4, 6}, false, 8, 10.0f, false},
      {"call first", {0, 1}, {0, 1, 2, 3}, true, 8, 10.0f, false},
      {"large loop", {0, 1}, {0, 1, 2, 3}, false, 8, 4000.0f, false},
      {"large loop at VF 64", {0, 1}, {0, 1, 2, 3}, false, 64, 4000.0f, true},
      {"VF 1", {0, 1}, {0, 1, 2, 3}, false, 1, 10.0f, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // Replaces the module in every iteration. That works because the plan, TTI and model are
    // locals of the loop body and are destroyed before the next load.
    load(slpLoop(C.Stores, C.Loads, C.CallFirst));
    Imported P(*M, "slp");
    TargetTransformInfo TTI = tti("slp", "x86-64-v3");
    auto CM = model(*P.Plan, TTI, C.VF);
    HeuristicSLP H(*CM);
    Cost Running(10);
    Cost Got = applied(H, Cost(C.TTICost), Running, P.Plan.get());
    // The running cost is multiplied, not the target cost: 10 becomes 80 at VF 8 and 640 at VF 64.
    // At VF 1 the cost stays 10.
    EXPECT_TRUE(same(Got, C.Multiplied ? Running * Cost(C.VF) : Running));
    Cost Bad = Cost::getInvalid();
    // An invalid second cost switches the rule off, even for the rows that would otherwise be
    // multiplied.
    EXPECT_TRUE(same(applied(H, Cost(C.TTICost), Running, P.Plan.get(), &Bad), Running));
  }
}

} // namespace
