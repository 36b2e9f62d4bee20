// Strided-access references and groups of plans imported from small loops:
// which loads and stores get a reference, reuse across vectorisation
// factors, and the movability and dominance answers the grouping relies on.

#include "ImportedPlanSupport.h"
#include "ReportVerbosityScope.h"

#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"

#include "OptReportDiag.h"
#include "OptReportStatsTracker.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlanVLSTransform.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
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
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <set>

using namespace llvm;
using namespace llvm::vpo;
using namespace OptVLS;

namespace {

// The offsets in these loops fix the numbers checked below. In pairs, i32 elements at 2i and 2i+1
// give a stride of 8 bytes and a distance of 4; or disjoint acts as an add, since the low bit of
// %e is zero. In far the stride is 18 * 4 = 72 bytes. The tests look values up by name and depend
// on the order of instructions, so neither can be changed freely.
constexpr const char *IR = R"(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare void @effects()

; a[2i], a[2i+1] read and b[2i], b[2i+1] written; the others get no reference.
define void @pairs(ptr %a, ptr %b, ptr %idx, ptr %w, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %e = shl i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr i32, ptr %a, i64 %e
  %po = getelementptr i32, ptr %a, i64 %o
  %le = load i32, ptr %pe
  %lo = load i32, ptr %po
  %lvol = load volatile i32, ptr %pe
  %pk = getelementptr i64, ptr %idx, i64 %i
  %k = load i64, ptr %pk
  %pind = getelementptr i32, ptr %a, i64 %k
  %lind = load i32, ptr %pind
  %pw = getelementptr i512, ptr %w, i64 %i
  %lw = load i512, ptr %pw
  %qe = getelementptr i32, ptr %b, i64 %e
  %qo = getelementptr i32, ptr %b, i64 %o
  store i32 %lo, ptr %qe
  store i32 %le, ptr %qo
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Element stride 3 and 2 loads, for the limited target.
define void @strides(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %t = mul i64 %i, 3
  %p3 = getelementptr i32, ptr %a, i64 %t
  %l3 = load i32, ptr %p3
  %d = shl i64 %i, 1
  %p2 = getelementptr i32, ptr %a, i64 %d
  %l2 = load i32, ptr %p2
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; a[8i] and a[8i+1] in one block with a store, a byte-shifted store and a
; call between them; a[8i+2] in another block.
define void @moves(ptr %a, ptr %s, i64 %n, i1 %f) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %base = shl i64 %i, 3
  %p0 = getelementptr i32, ptr %a, i64 %base
  %l0 = load i32, ptr %p0
  %p5 = getelementptr i32, ptr %p0, i64 5
  store i32 0, ptr %p5
  %l1a = load i32, ptr %p0
  %p1 = getelementptr i32, ptr %p0, i64 1
  %pb = getelementptr i8, ptr %p1, i64 2
  store i32 0, ptr %pb
  %l1 = load i32, ptr %p1
  call void @effects()
  %l1c = load i32, ptr %p1
  br i1 %f, label %other, label %latch
other:
  %p2 = getelementptr i32, ptr %p0, i64 2
  %l2 = load i32, ptr %p2
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Fields of records: %stride bytes apart, members at the given offsets.
define void @triple(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %t = mul i64 %i, 3
  %t1 = add i64 %t, 1
  %t2 = add i64 %t, 2
  %p0 = getelementptr i32, ptr %a, i64 %t
  %p1 = getelementptr i32, ptr %a, i64 %t1
  %p2 = getelementptr i32, ptr %a, i64 %t2
  %x = load i32, ptr %p0
  %y = load i32, ptr %p1
  %z = load i32, ptr %p2
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @mixed(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %e = shl i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr i32, ptr %a, i64 %e
  %po = getelementptr i32, ptr %a, i64 %o
  %re = load float, ptr %pe
  %im = load i32, ptr %po
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @reverse(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %m = mul i64 %i, -2
  %m1 = add i64 %m, 1
  %pe = getelementptr i32, ptr %a, i64 %m
  %po = getelementptr i32, ptr %a, i64 %m1
  %re = load i32, ptr %pe
  %im = load i32, ptr %po
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @unit(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %u0 = load i32, ptr %p
  %u1 = load i32, ptr %p
  %s = add i32 %u0, %u1
  %q = getelementptr i32, ptr %b, i64 %i
  store i32 %s, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Vector-typed fields: float4 and int2 pairs qualify; a float3 (padded to
; 16 bytes), a vector of pointers and a vector of bits get no reference.
define void @vectors(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %e = shl i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr <4 x float>, ptr %a, i64 %e
  %po = getelementptr <4 x float>, ptr %a, i64 %o
  %pos = load <4 x float>, ptr %pe
  %vel = load <4 x float>, ptr %po
  %three = load <3 x float>, ptr %pe
  %ptrs = load <2 x ptr>, ptr %pe
  %bits = load <8 x i1>, ptr %pe
  %qe = getelementptr <2 x float>, ptr %b, i64 %e
  %qo = getelementptr <2 x i32>, ptr %b, i64 %o
  %f2 = load <2 x float>, ptr %qe
  %i2 = load <2 x i32>, ptr %qo
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @far(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %m = mul i64 %i, 18
  %m1 = add i64 %m, 1
  %pe = getelementptr i32, ptr %a, i64 %m
  %po = getelementptr i32, ptr %a, i64 %m1
  %re = load i32, ptr %pe
  %im = load i32, ptr %po
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

// The registry hands back a plain option pointer and the static_cast does not check it, so the
// name must be registered, and as an option of exactly this value type.
cl::opt<VPlanVLSLevelVariant> &levelOption() {
  return *static_cast<cl::opt<VPlanVLSLevelVariant> *>(
      cl::getRegisteredOptions().lookup("vplan-vls-level"));
}

/// Restores the level when the test ends.
struct LevelScope {
  // The option is global to the process. Its old value is read in the initialiser, before the body
  // overwrites it; a level left behind would change what later tests collect.
  explicit LevelScope(VPlanVLSLevelVariant Level) : Saved(levelOption()) {
    levelOption().setValue(Level);
  }
  ~LevelScope() { levelOption().setValue(Saved); }
  VPlanVLSLevelVariant Saved;
};

/// The hooks, answered from a table and counted.
class CountingTarget : public VPOTargetQueries {
public:
  CountingTarget(const Function &F, const TargetTransformInfo &TTI, bool Profitable,
                 bool Aggressive, bool Limited)
      : VPOTargetQueries(F, TTI), Profitable(Profitable), Aggressive(Aggressive),
        Limited(Limited) {}
  // Each hook counts its call before answering, so a test can assert that the target was not
  // consulted at all.
  bool isVPlanVLSProfitable() const override {
    ++Queries;
    return Profitable;
  }
  bool isAggressiveVLSProfitable() const override {
    ++Queries;
    return Aggressive;
  }
  // Says yes to level 4 alone, and then only if the case is set up as limited; other levels are
  // refused.
  bool isAdvancedOptEnabled(unsigned Level) const override {
    ++Queries;
    return Limited && Level == 4;
  }
  bool Profitable, Aggressive, Limited;
  // The hooks are const overrides, so the counter has to be mutable.
  mutable int Queries = 0;
};

struct ImportedPlan : vpo_test::AnalysedPlan {
  ImportedPlan(Module &M, StringRef Name) {
    importLoop(M, *M.getFunction(Name), /*OwnAssumptions=*/false);
    // The post-dominator tree is needed by the postDominates questions put to references of this
    // plan.
    Plan->computePDT();
    populate(M);
  }

  // Records a failure when no instruction has the name. If the name belongs to something other
  // than a load or store, the dyn_cast gives null without a recorded failure, so a caller has to
  // name a real access or check the result.
  VPLoadStoreInst *access(StringRef Name) {
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (I.getOrigName() == Name)
          return dyn_cast<VPLoadStoreInst>(&I);
    ADD_FAILURE() << "no access " << Name.str();
    return nullptr;
  }
  /// Stores have no name: the N-th store of the plan.
  VPLoadStoreInst *store(unsigned N) {
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (auto *S = dyn_cast<VPLoadStoreInst>(&I); S && !S->isLoadLike() && N-- == 0)
          return S;
    ADD_FAILURE() << "no store";
    return nullptr;
  }
  // Dereferences the lookup at once, so the name has to be that of a load in the plan.
  VPBasicBlock *blockOf(StringRef Name) { return access(Name)->getParent(); }
};

/// Names of the referenced accesses ("store" for stores), in order.
std::string referenced(const VPlanVLSAnalysis::VLSInfo *Info) {
  std::string Text;
  if (!Info)
    return "<none>";
  for (const OVLSMemref *Memref : Info->Memrefs) {
    // The downcast is unchecked; it relies on the analysis having filled the list with VPVLSMemref
    // objects.
    const VPLoadStoreInst &I = *static_cast<const VPVLSMemref *>(Memref)->getInstruction();
    if (!Text.empty())
      Text += ' ';
    Text += I.isLoadLike() ? I.getOrigName().str() : std::string("store");
  }
  return Text;
}

struct VLSAnalysis : ::testing::Test {
  // Declared before the module, so that the module is destroyed while its context still exists.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  // Each test parses its own module. The fatal assertion matters: when SetUp fails that way, gtest
  // does not run the test body, which would otherwise dereference a null M.
  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
  }
};

TEST_F(VLSAnalysis, LevelAndTargetDecideWhatIsCollected) {
  struct Case {
    const char *Name;
    VPlanVLSLevelVariant Level;
    // Under auto, either both profitability hooks have to agree, or the target has to be limited,
    // which is enough even when both refuse. The always level collects with all three refusing,
    // and the never level collects nothing with both agreeing.
    bool Profitable, Aggressive, Limited;
    const char *Referenced;
    bool AsksHooks;
  };
  // idx[i] is linear too; a[idx[i]], the volatile and the 64-byte load are not.
  const char *All = "le lo k store store";
  const Case Cases[] = {
      {"never", VPlanVLSNever, true, true, false, "", true},
      {"auto, not profitable", VPlanVLSAuto, false, true, false, "", true},
      {"auto, not aggressive", VPlanVLSAuto, true, false, false, "", true},
      {"auto, profitable", VPlanVLSAuto, true, true, false, All, true},
      {"auto, limited", VPlanVLSAuto, false, false, true, All, true},
      {"always", VPlanVLSAlways, false, false, false, All, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    // The level has to be in place before the analysis is made and used, and it is put back at the
    // end of each round.
    LevelScope Level(C.Level);
    ImportedPlan P(*M, "pairs");
    TargetTransformInfo TTI(M->getDataLayout());
    CountingTarget Target(*M->getFunction("pairs"), TTI, C.Profitable, C.Aggressive, C.Limited);
    VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, &Target);
    Analysis.getOVLSMemrefs(*P.Plan, 4);
    EXPECT_EQ(referenced(Analysis.getVLSInfo(*P.Plan)), C.Referenced);
    // At the always level the answer does not depend on the target, so no hook may be called. For
    // the other rows the number of calls is left open.
    if (!C.AsksHooks) {
      EXPECT_EQ(Target.Queries, 0);
    }
  }
}

// Vector fields are grouped like scalars as long as their value fills its storage. The three loads
// that do not qualify read through %pe, like pos, so they would show up in the text of references
// if they were let in.
TEST_F(VLSAnalysis, GaplessVectorTypedAccessesGroupByPairs) {
  LevelScope Level(VPlanVLSAlways);
  ImportedPlan P(*M, "vectors");
  // No target is passed here; at the always level the hooks are not consulted.
  VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, nullptr);
  Analysis.getOVLSMemrefs(*P.Plan, 4);
  const VPlanVLSAnalysis::VLSInfo *Info = Analysis.getVLSInfo(*P.Plan);
  ASSERT_NE(Info, nullptr);
  EXPECT_EQ(referenced(Info), "pos vel f2 i2");
  // Each reference has one element per lane, as wide as its whole value.
  for (const OVLSMemref *Memref : Info->Memrefs)
    EXPECT_EQ(Memref->getType().getNumElements(), 4u);
  ASSERT_EQ(Info->Groups.size(), 2u);
  // The float2 and int2 pair shares a 64-bit integer granularity.
  OVLSGroup *Halves = Info->Groups[1];
  ASSERT_EQ(Halves->size(), 2u);
  // Both members are 8 bytes wide and the pair repeats every 16 bytes. In 64-bit units that is a
  // stride of 2, and 4 lanes of 2 members give the <8 x i64> expected below.
  VLSTransform Transform(Halves, *P.Plan, 4);
  // The streamed text is evaluated only when the assertion fails, and then the reason is not null.
  ASSERT_EQ(Transform.getFailureReason(), nullptr) << Transform.getFailureReason();
  std::string Wide;
  raw_string_ostream WideOut(Wide);
  Transform.getWideType()->print(WideOut);
  EXPECT_EQ(Wide, "<8 x i64>");
  EXPECT_EQ(Transform.getGroupStride(), 2);
}

// Collects for factor 4, then for 8, then for 8 with force, and compares the addresses of the
// references: the second call must keep the objects, the forced one must replace them.
TEST_F(VLSAnalysis, PairsGroupAndReferencesAreReusedAcrossFactors) {
  LevelScope Level(VPlanVLSAlways);
  ImportedPlan P(*M, "pairs");
  VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, nullptr);
  Analysis.getOVLSMemrefs(*P.Plan, 4);
  const VPlanVLSAnalysis::VLSInfo *Info = Analysis.getVLSInfo(*P.Plan);
  ASSERT_NE(Info, nullptr);
  ASSERT_EQ(Info->Memrefs.size(), 5u);
  // Both figures are in bytes: an iteration steps over two i32, and neighbours are one i32 apart.
  EXPECT_EQ(Info->Memrefs[0]->getConstStride(), std::optional<int64_t>(8));
  EXPECT_EQ(Info->Memrefs[1]->getConstDistanceFrom(*Info->Memrefs[0]),
            std::optional<int64_t>(4));
  // {a[2i], a[2i+1]}, {idx[i]}, {b[2i], b[2i+1]}.
  ASSERT_EQ(Info->Groups.size(), 3u);
  for (const OVLSGroup *Group : Info->Groups) {
    EXPECT_EQ(Group->getFirstMember()->getType().getNumElements(), 4u);
  }
  EXPECT_EQ(Info->Groups[0]->size(), 2u);
  EXPECT_EQ(Info->Groups[2]->size(), 2u);
  // Every reference belongs to a group, also the index load that stands alone: 2 + 1 + 2 = 5.
  EXPECT_EQ(Info->MemrefToGroup.size(), 5u);
  // The pointers themselves are saved, since reuse means the same objects and not merely equal
  // ones.
  std::vector<const OVLSMemref *> Before(Info->Memrefs.begin(), Info->Memrefs.end());

  // With the new factor the kept references change from 4 to 8 elements. The groups and the map
  // are checked again afterwards, because entries left over from factor 4 would raise the counts
  // above 3 and 5.
  Analysis.getOVLSMemrefs(*P.Plan, 8);
  Info = Analysis.getVLSInfo(*P.Plan);
  EXPECT_EQ(std::vector<const OVLSMemref *>(Info->Memrefs.begin(), Info->Memrefs.end()), Before);
  for (const OVLSMemref *Memref : Info->Memrefs)
    EXPECT_EQ(Memref->getType().getNumElements(), 8u);
  ASSERT_EQ(Info->Groups.size(), 3u);
  EXPECT_EQ(Info->MemrefToGroup.size(), 5u);

  // Forced: new references.
  Analysis.getOVLSMemrefs(*P.Plan, 8, /*Force=*/true);
  Info = Analysis.getVLSInfo(*P.Plan);
  ASSERT_EQ(Info->Memrefs.size(), 5u);
  // Compares addresses and does not look through the old pointer, whose object need not exist
  // after the forced call.
  EXPECT_NE(Info->Memrefs[0], Before[0]);
}

// The limited target takes both strides without a mask. Once the block is masked, the stride of 3
// elements is refused and the stride of 2 stays.
TEST_F(VLSAnalysis, LimitedTargetRefusesMaskedOddStrides) {
  LevelScope Level(VPlanVLSAuto);
  struct Case {
    const char *Name;
    bool Masked;
    const char *Referenced;
  };
  for (Case C : {Case{"unmasked", false, "l3 l2"}, Case{"masked", true, "l2"}}) {
    SCOPED_TRACE(C.Name);
    ImportedPlan P(*M, "strides");
    if (C.Masked) {
      VPBasicBlock *Block = P.blockOf("l3");
      // A constant true mask switches off no lane, so a refusal can come just from the block
      // having a predicate.
      VPValue *Cond = P.Plan->getExternals().getVPConstant(ConstantInt::getTrue(Ctx));
      // The predicate is inserted at the start of the block, ahead of the accesses it governs.
      VPBuilder Builder(Block, Block->begin());
      Block->setBlockPredicate(Builder.createPred(Cond));
    }
    TargetTransformInfo TTI(M->getDataLayout());
    CountingTarget Target(*M->getFunction("strides"), TTI, false, false, /*Limited=*/true);
    VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, &Target);
    // Confirms that the answer for level 4 reached the analysis; otherwise the unmasked and masked
    // rows would test another mode.
    ASSERT_TRUE(Analysis.isLimited());
    Analysis.getOVLSMemrefs(*P.Plan, 4);
    const VPlanVLSAnalysis::VLSInfo *Info = Analysis.getVLSInfo(*P.Plan);
    EXPECT_EQ(referenced(Info), C.Referenced);
    for (const OVLSMemref *Memref : Info->Memrefs)
      EXPECT_EQ(Memref->isMasked(), C.Masked);
  }
}

// Byte offsets from %p0 decide the first two moves. l0 and l1a read bytes 0 to 3, and the store
// between them writes 20 to 23, so l1a can move up to l0. l1 reads 4 to 7, and the store in front
// of it writes 6 to 9, so bytes 6 and 7 overlap and l1 has to stay.
TEST_F(VLSAnalysis, MovabilityAndDominanceOfPlanAccesses) {
  LevelScope Level(VPlanVLSAlways);
  ImportedPlan P(*M, "moves");
  VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, nullptr);
  const VPlanScalarEvolution *PlanSE = P.Plan->getVPSE();
  // References are made one at a time instead of being collected, so each relation can be asked by
  // itself. EXPECT is used since the return in an ASSERT would not fit a lambda that returns a
  // pointer; the assertion after the five calls stops the test on a null.
  auto Ref = [&](VPLoadStoreInst *I) {
    OVLSMemref *Memref = Analysis.createVLSMemref(*I, 4, PlanSE);
    EXPECT_NE(Memref, nullptr);
    return Memref;
  };
  OVLSMemref *L0 = Ref(P.access("l0"));
  OVLSMemref *L1a = Ref(P.access("l1a"));
  OVLSMemref *L1 = Ref(P.access("l1"));
  OVLSMemref *L1c = Ref(P.access("l1c"));
  OVLSMemref *L2 = Ref(P.access("l2"));
  ASSERT_TRUE(L0 && L1a && L1 && L1c && L2);
  // The base is 8i in i32 elements, so the stride is 8 * 4 = 32 bytes.
  EXPECT_EQ(L0->getConstStride(), std::optional<int64_t>(32));
  struct Case {
    const char *Name;
    // From is the access that would move, To the one whose place it would take. The loads sit
    // later in the plan, so the moves go upwards.
    OVLSMemref *From, *To;
    bool Moves;
  };
  const Case Cases[] = {
      {"past a store 16 bytes away", L1a, L0, true},
      {"past a store 2 bytes away", L1, L1a, false},
      {"past a call with effects", L1c, L1, false},
      {"onto itself", L1, L1, true},
      {"into another block", L2, L0, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.From->canMoveTo(*C.To), C.Moves);
  }
  // %p2 lies a constant 8 bytes after %p0, yet no distance is reported, because the two loads are
  // in different blocks.
  EXPECT_EQ(L2->getConstDistanceFrom(*L0), std::nullopt);
  EXPECT_EQ(L1->getConstDistanceFrom(*L0), std::optional<int64_t>(4));
  // Inside one block the order of the instructions decides; between blocks the block graph does.
  // The block named other is skipped when %f is false, so l0 dominates l2 but l2 does not
  // post-dominate l0.
  EXPECT_TRUE(L0->dominates(*L1));
  EXPECT_FALSE(L1->dominates(*L0));
  EXPECT_TRUE(L0->dominates(*L2));
  EXPECT_FALSE(L2->dominates(*L0));
  EXPECT_TRUE(L1->postDominates(*L0));
  EXPECT_FALSE(L0->postDominates(*L1));
  EXPECT_FALSE(L2->postDominates(*L0));

  // Different blocks never group.
  Analysis.getOVLSMemrefs(*P.Plan, 4);
  for (const OVLSGroup *Group : Analysis.getVLSInfo(*P.Plan)->Groups) {
    // One set for each group: a size of 1 shows that all of its members sit in a single block.
    std::set<const VPBasicBlock *> Blocks;
    for (const OVLSMemref *Member : Group->getMembers())
      Blocks.insert(static_cast<const VPVLSMemref *>(Member)->getInstruction()->getParent());
    EXPECT_EQ(Blocks.size(), 1u);
  }
}

// Each row imports a fresh plan, takes its first group and checks either the reason for a refusal
// or the shape of the wide access.
TEST_F(VLSAnalysis, TransformShapesAndRefusals) {
  struct Case {
    const char *Function;
    const char *Failure; // null: qualifies
    const char *Granularity;
    unsigned K;
    // The stride counts elements of the granularity, not bytes, and keeps its sign: reverse steps
    // back 8 bytes an iteration, which is -2 for i32, while the float4 pair steps 32 bytes, which
    // is 2 for i128.
    int64_t L;
    // The wide type holds lanes times group size, rounded up to a power of two: 4 * 2 = 8 elements
    // for pairs, and 4 * 3 = 12, widened to 16, for triple.
    const char *Wide;
    /// The accesses' block runs under a lane mask.
    bool Masked = false;
  };
  const Case Cases[] = {
      {"pairs", nullptr, "i32", 2, 2, "<8 x i32>"},
      {"triple", nullptr, "i32", 3, 3, "<16 x i32>"},
      {"mixed", nullptr, "i32", 2, 2, "<8 x i32>"},
      {"reverse", nullptr, "i32", 2, -2, "<8 x i32>"},
      // The wide access would take the mask in lane order, the lanes
      // being reversed.
      {"reverse", "Failing to transform OVLSGroup: negative stride group with masked accesses.",
       "", 0, 0, "", true},
      {"pairs", nullptr, "i32", 2, 2, "<8 x i32>", true},
      {"far", "HIR only supports up to 64 bits in mask, skipping.", "", 0, 0, ""},
      // A float4 pair is read as 128-bit integers, one per member.
      {"vectors", nullptr, "i128", 2, 2, "<8 x i128>"},
  };
  LevelScope Level(VPlanVLSAlways);
  for (const Case &C : Cases) {
    SCOPED_TRACE(std::string(C.Function) + (C.Masked ? ", masked" : ""));
    ImportedPlan P(*M, C.Function);
    if (C.Masked) {
      // The mask goes on the block that holds the named load. The name le exists in pairs alone,
      // so a masked row for another function needs a name of its own here.
      VPBasicBlock *Block = P.blockOf(C.Function == StringRef("reverse") ? "re" : "le");
      VPValue *Cond = P.Plan->getExternals().getVPConstant(ConstantInt::getTrue(Ctx));
      VPBuilder Builder(Block, Block->begin());
      Block->setBlockPredicate(Builder.createPred(Cond));
    }
    VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, nullptr);
    Analysis.getOVLSMemrefs(*P.Plan, 4);
    const VPlanVLSAnalysis::VLSInfo *Info = Analysis.getVLSInfo(*P.Plan);
    // A fatal check, since front() on an empty list is undefined.
    ASSERT_FALSE(Info->Groups.empty());
    OVLSGroup *Group = Info->Groups.front();
    EXPECT_GE(Group->size(), 2u);
    VLSTransform Transform(Group, *P.Plan, 4);
    if (C.Failure) {
      ASSERT_NE(Transform.getFailureReason(), nullptr);
      EXPECT_STREQ(Transform.getFailureReason(), C.Failure);
      // A refused group has no shape to compare, so the blank and zero fields of its row are not
      // read.
      continue;
    }
    ASSERT_EQ(Transform.getFailureReason(), nullptr) << Transform.getFailureReason();
    std::string G, Wide;
    raw_string_ostream GOut(G), WideOut(Wide);
    Transform.getGranularity()->print(GOut);
    Transform.getWideType()->print(WideOut);
    EXPECT_EQ(G, C.Granularity);
    EXPECT_EQ(Transform.getGroupSize(), C.K);
    EXPECT_EQ(Transform.getGroupStride(), C.L);
    EXPECT_EQ(Wide, C.Wide);
  }
}

TEST_F(VLSAnalysis, GroupMasksAndShuffleMasks) {
  auto *WideTy = FixedVectorType::get(Type::getInt32Ty(Ctx), 4);
  SmallVector<bool, 8> Mask;
  // Two lanes, a group of two i32 and a stride of 2. The last argument has one bit for each of the
  // group's 8 bytes: 0x0F uses bytes 0 to 3, the first i32. Lanes start at elements 0 and 2, so
  // these are set and 1 and 3 stay out.
  EXPECT_TRUE(getVLSLoadStoreMask(Mask, 2, WideTy, 2, 2, APInt(8, 0x0F)));
  EXPECT_EQ(std::vector<bool>(Mask.begin(), Mask.end()),
            (std::vector<bool>{true, false, true, false}));
  // Every element used: nothing left out.
  EXPECT_FALSE(getVLSLoadStoreMask(Mask, 2, WideTy, 2, 2, APInt(8, 0xFF)));
  // A stride wider than the type: the lanes past its end are dropped.
  EXPECT_TRUE(getVLSLoadStoreMask(Mask, 4, WideTy, 1, 3, APInt(4, 0xF)));
  // Four lanes of one element with a stride of 3 start at 0, 3, 6 and 9; the type has four
  // elements, so 0 and 3 remain. Mask still held earlier contents before this call, so the
  // comparison also shows that it is refilled and not appended to.
  EXPECT_EQ(std::vector<bool>(Mask.begin(), Mask.end()),
            (std::vector<bool>{true, false, false, true}));

  Constant *Fill = PoisonValue::get(Type::getInt32Ty(Ctx));
  // With a factor of 2, a set flag at position i selects element i / 2: positions 0, 2 and 3 give
  // 0, 1 and 1. The cleared flag at position 1 takes Fill instead.
  bool Flags[] = {true, false, true, true};
  auto *Shuffle = cast<ConstantVector>(getVLSLoadStoreShuffleMask(Flags, Fill, 2));
  ASSERT_EQ(Shuffle->getNumOperands(), 4u);
  EXPECT_EQ(cast<ConstantInt>(Shuffle->getOperand(0))->getZExtValue(), 0u);
  EXPECT_EQ(Shuffle->getOperand(1), Fill);
  EXPECT_EQ(cast<ConstantInt>(Shuffle->getOperand(2))->getZExtValue(), 1u);
  EXPECT_EQ(cast<ConstantInt>(Shuffle->getOperand(3))->getZExtValue(), 1u);

  // The pair holds the whole i32 elements and then the remaining bits that a value covers: 64 bits
  // are 2 * 32 + 0, and 16 bits are 0 * 32 + 16.
  EXPECT_EQ(getNumGroupEltsPerValue(M->getDataLayout(), WideTy, Type::getInt64Ty(Ctx)),
            (std::pair<unsigned, unsigned>(2, 0)));
  EXPECT_EQ(getNumGroupEltsPerValue(M->getDataLayout(), WideTy, Type::getInt16Ty(Ctx)),
            (std::pair<unsigned, unsigned>(0, 16)));
}

/// Opcode names of the plan's instructions, in order, with the names of
/// the grouped accesses' results.
std::string planText(VPlanVector &Plan) {
  std::string Text;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB) {
      // Branches, compares, phis and adds are left out, which keeps the text to the address
      // arithmetic and the memory operations the tests search for.
      if (I.getOpcode() == Instruction::Br || I.getOpcode() == Instruction::ICmp ||
          I.getOpcode() == Instruction::PHI || I.getOpcode() == Instruction::Add)
        continue;
      if (!Text.empty())
        Text += ' ';
      Text += I.getOpcodeName();
      // Grouped accesses, shuffles and plain loads and stores also show their name, with a leading
      // "vp." cut off, as in VLSLoad:vls.load. Searches for two or more entries in a row depend on
      // this exact form.
      if (isa<VPVLSLoadStoreBase>(I) || isa<VPVLSMemberInst>(I) || isa<VPShuffleInst>(I) ||
          isa<VPLoadStoreInst>(I)) {
        Text += ':';
        Text += I.getName().str().substr(I.getName().starts_with("vp.") ? 3 : 0);
      }
    }
  return Text;
}

/// A cost model that only answers the group question, from a fixed answer,
/// and counts how often it is asked.
class CountingCostModel : public VPlanCostModelInterface {
public:
  explicit CountingCostModel(bool Answer) : Answer(Answer) {}
  // The cost parameter is left unwritten; the fixed answer alone decides.
  bool isProfitableVLSGroup(const OVLSGroup &, VPInstructionCost *) override {
    ++Queries;
    return Answer;
  }
  // This and the following overrides answer with invalid costs or null and are not counted, so
  // Queries reflects group questions alone.
  VPInstructionCost getBlockRangeCost(const VPBasicBlock *, const VPBasicBlock *,
                                      const VPlanPeelingVariant *, raw_ostream *,
                                      StringRef) override {
    return VPInstructionCost::getInvalid();
  }
  PlanCost getCost(bool, const VPlanPeelingVariant *, raw_ostream *) override {
    return {VPInstructionCost::getInvalid(), VPInstructionCost::getInvalid()};
  }
  VPInstructionCost getLoadStoreCost(const VPLoadStoreInst *, Align, unsigned) override {
    return VPInstructionCost::getInvalid();
  }
  VPInstructionCost getZTTCost(Type *) override { return VPInstructionCost::getInvalid(); }
  const VPDependencyChain *getSingleDependencyChain() const override { return nullptr; }
  PlanCost getReductionOpCosts(const VPReductionFinal *, unsigned) override {
    return {VPInstructionCost::getInvalid(), VPInstructionCost::getInvalid()};
  }
  bool Answer;
  mutable int Queries = 0;
};

TEST_F(VLSAnalysis, TransformReplacesGroupsByWideAccesses) {
  LevelScope Level(VPlanVLSAlways);
  ImportedPlan P(*M, "pairs");
  VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, nullptr);
  Analysis.getOVLSMemrefs(*P.Plan, 4);
  // The collection above has to come first, since the transform works on the groups held by the
  // analysis. No cost model is passed, so nothing can turn a group down on price.
  applyVLSTransform(*P.Plan, Analysis, 4, nullptr, false);
  std::string Text = planText(*P.Plan);
  // The pairs became one wide load with two extracts and one wide store fed
  // by two inserts; the stored values and the accesses that were not
  // grouped stay.
  EXPECT_NE(Text.find("VLSLoad:vls.load VLSExtract:le VLSExtract:lo"), std::string::npos)
      << Text;
  EXPECT_NE(Text.find("VLSInsert:vls.insert VLSInsert:vls.insert VLSStore:vls.store"),
            std::string::npos)
      << Text;
  EXPECT_EQ(Text.find("load:le"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("load:lo"), std::string::npos) << Text;
  EXPECT_NE(Text.find("load:lvol"), std::string::npos) << Text;
  EXPECT_NE(Text.find("load:lind"), std::string::npos) << Text;
  size_t Stores = 0;
  for (VPBasicBlock &BB : *P.Plan)
    for (VPInstruction &I : BB) {
      // The two stores to b are the function's only ones and both belong to the pair. The wide
      // store has an opcode of its own, so this count has to end at zero.
      Stores += I.getOpcode() == Instruction::Store;
      if (auto *Wide = dyn_cast<VPVLSLoad>(&I)) {
        EXPECT_EQ(Wide->getGeometry().GroupSize, 2u);
        EXPECT_EQ(Wide->getGeometry().DistanceMagnitude, 2u);
        EXPECT_EQ(Wide->getGeometry().NumMembers, 2u);
        // Four lanes times a group of two gives eight i32 elements.
        EXPECT_EQ(I.getType(), FixedVectorType::get(Type::getInt32Ty(Ctx), 8));
      }
      if (auto *Extract = dyn_cast<VPVLSExtract>(&I)) {
        // The offset is the member's place within the pair: a[2i] is 0 and a[2i+1] is 1. The
        // suffix is compared because the result name may carry a prefix.
        EXPECT_EQ(Extract->getOffset(), Extract->getName().ends_with("le") ? 0u : 1u);
      }
    }
  EXPECT_EQ(Stores, 0u);
}

TEST_F(VLSAnalysis, TransformRecordsEachGroupInTheLoopsStatistics) {
  LevelScope Level(VPlanVLSAlways);
  // The report level is raised before the plan is imported and transformed, since the remarks are
  // written down during the transform.
  vpo_test::ReportVerbosity Report("high");
  ImportedPlan P(*M, "pairs");
  // The statistics are kept for each loop, so loop info has to exist before the transform records
  // into them.
  VPLoopInfo &LoopInfo = P.Plan->computeVPLoopInfo();
  ASSERT_FALSE(LoopInfo.empty());
  VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, nullptr);
  Analysis.getOVLSMemrefs(*P.Plan, 4);
  applyVLSTransform(*P.Plan, Analysis, 4, nullptr, false);
  // Loop info is fetched again after the transform instead of relying on the earlier reference.
  VPLoopInfo *LI = P.Plan->getVPLoopInfo();
  ASSERT_TRUE(LI && !LI->empty());
  std::vector<std::string> Remarks;
  // Two groups are recorded, each with a heading, one line for each member and a closing line. The
  // index load forms a group of one and is not expected to leave a remark.
  for (const auto &Record : P.Plan->getOptRptStatsForLoop(*LI->begin()).GeneralRemarks) {
    EXPECT_EQ(Record.Level, OptReportVerbosity::High);
    Remarks.push_back(std::to_string(Record.Remark.getRemarkID()) + " " +
                      formatRemarkMessage(Record.Remark));
  }
  // The load group names its members by their addresses; the stores are
  // numbered in group (address) order.
  EXPECT_EQ(Remarks,
            (std::vector<std::string>{
                "15597 -- VLS-optimized vector load replaces 2 independent loads of stride 2",
                "15598 load #1 from: pe", "15598 load #2 from: po",
                "15600 -- end VLS-optimized group",
                "15597 -- VLS-optimized vector store replaces 2 independent stores of stride 2",
                "15599 store #1 to: qe", "15599 store #2 to: qo",
                "15600 -- end VLS-optimized group"}));
}

// Without a report the groups are made the same and nothing is written
// down about them.
TEST_F(VLSAnalysis, TransformWithoutAReportRecordsNothing) {
  // No report level is set here. The steps otherwise match the test before, loop info included, so
  // the empty list cannot be put down to a missing loop.
  LevelScope Level(VPlanVLSAlways);
  ImportedPlan P(*M, "pairs");
  P.Plan->computeVPLoopInfo();
  VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, nullptr);
  Analysis.getOVLSMemrefs(*P.Plan, 4);
  applyVLSTransform(*P.Plan, Analysis, 4, nullptr, false);
  VPLoopInfo *LI = P.Plan->getVPLoopInfo();
  ASSERT_TRUE(LI && !LI->empty());
  unsigned Groups = 0;
  for (VPBasicBlock &BB : *P.Plan)
    for (VPInstruction &I : BB)
      Groups += isa<VPVLSLoad>(&I) || isa<VPVLSStore>(&I);
  // One wide load and one wide store: the rewriting itself must not depend on the report.
  EXPECT_EQ(Groups, 2u);
  EXPECT_TRUE(P.Plan->getOptRptStatsForLoop(*LI->begin()).GeneralRemarks.empty());
}

// With a stride of -2 elements, lane 0 has the highest address. The wide access has to begin at
// the last lane's pair, and the lanes are put back in order by a shuffle.
TEST_F(VLSAnalysis, TransformOfANegativeStrideReversesLanePairs) {
  LevelScope Level(VPlanVLSAlways);
  ImportedPlan P(*M, "reverse");
  VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, nullptr);
  Analysis.getOVLSMemrefs(*P.Plan, 4);
  applyVLSTransform(*P.Plan, Analysis, 4, nullptr, false);
  const VPGEPInstruction *Adjust = nullptr;
  const VPShuffleInst *Reverse = nullptr;
  for (VPBasicBlock &BB : *P.Plan)
    for (VPInstruction &I : BB) {
      // The address adjustment has no opcode that sets it apart from other address instructions,
      // so it is found by the end of its name.
      if (I.getName().ends_with(".reverse.adjust"))
        Adjust = dyn_cast<VPGEPInstruction>(&I);
      if (auto *Shuffle = dyn_cast<VPShuffleInst>(&I))
        Reverse = Shuffle;
    }
  ASSERT_NE(Adjust, nullptr) << planText(*P.Plan);
  auto *Index = dyn_cast<VPConstant>(Adjust->getOperand(1));
  ASSERT_NE(Index, nullptr);
  // Lane 3 of 4 lies 3 * -2 = -6 elements from lane 0, and that is where the wide load starts.
  EXPECT_EQ(cast<ConstantInt>(Index->getConstant())->getSExtValue(), -6);
  ASSERT_NE(Reverse, nullptr);
  // Pairs are reversed but not the members inside them: wide elements 6 and 7 are lane 0's two
  // values, elements 0 and 1 are lane 3's.
  EXPECT_EQ(std::vector<int>(Reverse->getShuffleMask().begin(), Reverse->getShuffleMask().end()),
            (std::vector<int>{6, 7, 4, 5, 2, 3, 0, 1}));
}

// In unit both loads read a[i], so the group steps by a single element. With the limited use of
// the cost model such a group is put to the model, and its answer decides whether a wide load
// appears.
TEST_F(VLSAnalysis, LimitedCostModelUseAsksForUnitStridedGroups) {
  LevelScope Level(VPlanVLSAlways);
  for (bool Agrees : {false, true}) {
    SCOPED_TRACE(Agrees);
    // The transform rewrites the plan, so each answer needs its own import.
    ImportedPlan P(*M, "unit");
    VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, nullptr);
    Analysis.getOVLSMemrefs(*P.Plan, 4);
    CountingCostModel CostModel(Agrees);
    applyVLSTransform(*P.Plan, Analysis, 4, &CostModel, /*LimitCostModel=*/true);
    std::string Text = planText(*P.Plan);
    EXPECT_GE(CostModel.Queries, 1);
    EXPECT_EQ(Text.find("VLSLoad:vls.load") != std::string::npos, Agrees) << Text;
  }
  // The strided pair of a[2i], a[2i+1] is rewritten without asking.
  ImportedPlan P(*M, "pairs");
  VPlanVLSAnalysisLLVM Analysis(M->getDataLayout(), nullptr, nullptr);
  Analysis.getOVLSMemrefs(*P.Plan, 4);
  // This model refuses every group, so a wide load in the result shows that its answer had no say
  // over the strided pair.
  CountingCostModel Refuses(false);
  applyVLSTransform(*P.Plan, Analysis, 4, &Refuses, /*LimitCostModel=*/true);
  EXPECT_NE(planText(*P.Plan).find("VLSLoad:vls.load VLSExtract:le VLSExtract:lo"),
            std::string::npos);
}

} // namespace
