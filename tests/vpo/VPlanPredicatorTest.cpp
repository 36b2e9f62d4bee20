// The region walk over plan blocks and IR blocks, and predication through
// the plan-wide driver on imported loops: which plans are visited, one Not
// per negated condition, divergence kept current, masked plans' strides.

#include "DiamondChainIR.h"
#include "ImportedPlanSupport.h"

#include "Vectorizer/SESEIterator.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlanAllZeroBypass.h"
#include "Vectorizer/VPlanPredicator.h"
#include "planner/TransformAll.h"
#include "planner/ZemyxVPlanCostModel.h"
#include "OptionOverride.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/GenericIteratedDominanceFrontier.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace llvm;
using namespace llvm::vpo;
using vpo_test::PlanOf;

/// Free-standing plan blocks wired by name: "A>B,C" makes A branch to B and
/// C (on a placeholder condition) or to B alone.
class BlockGraph {
public:
  // Names become blocks on first mention, as source or as target, so the order of the entries does
  // not matter. An entry without an arrow just creates its block and leaves it without a
  // terminator: {"A>B", "B"} gives A one successor and B none.
  explicit BlockGraph(std::initializer_list<const char *> Edges) {
    Cond = std::make_unique<VPPHINode>(Type::getInt1Ty(Ctx));
    for (std::string Edge : Edges) {
      size_t Arrow = Edge.find('>');
      // Without an arrow, substr(0, npos) is the whole entry, so the block is made before the
      // early continue.
      VPBasicBlock *From = get(Edge.substr(0, Arrow));
      if (Arrow == std::string::npos)
        continue;
      std::string Rest = Edge.substr(Arrow + 1);
      size_t Comma = Rest.find(',');
      if (Comma == std::string::npos)
        From->setTerminator(get(Rest));
      else
        From->setTerminator(get(Rest.substr(0, Comma)), get(Rest.substr(Comma + 1)),
                            Cond.get());
    }
  }
  // Blocks refer to each other and to Cond through their terminators, so the references of all
  // blocks are dropped before the first one is destroyed. Without this a block would be freed
  // while others still point at it.
  ~BlockGraph() {
    for (auto &B : Blocks)
      B->dropAllReferences();
  }
  // Searches the names linearly and creates the block if it is missing. Returned pointers stay
  // valid while the vector grows, since it holds the blocks through unique_ptr. A name that no
  // edge mentions gives a new unconnected block rather than an error.
  VPBasicBlock *get(const std::string &Name) {
    for (auto &B : Blocks)
      if (B->getName() == Name)
        return B.get();
    Blocks.push_back(std::make_unique<VPBasicBlock>(Name, &Ctx));
    return Blocks.back().get();
  }
  // Joins the names in visiting order; with one-letter names the result reads directly as the
  // sequence of the walk.
  std::string walk(const std::string &Entry, const std::string &Exit) {
    std::string Out;
    for (VPBasicBlock *B : sese_depth_first(get(Entry), get(Exit)))
      Out += B->getName().str();
    return Out;
  }

private:
  // Declaration order fixes the teardown order: the blocks go first, then the placeholder
  // condition they branch on, then the context.
  LLVMContext Ctx;
  std::unique_ptr<VPPHINode> Cond;
  std::vector<std::unique_ptr<VPBasicBlock>> Blocks;
};

// The expected strings pin down preorder and the treatment of the exit. In the diamond the walk
// goes down B to D before it returns to C, giving ABDC; D is yielded but its successor E is not
// followed. In the loop case the edge from C back to B adds nothing, as B was already seen. In the
// last two cases F follows the exit D: it is left out when D is the one way to it, and visited
// when A also branches to it.
TEST(SESEBlockWalk, YieldsRegionBlocksOnceInPreorder) {
  struct Case {
    const char *What;
    std::initializer_list<const char *> Edges;
    const char *Entry, *Exit, *Expected;
  } Cases[] = {
      {"entry is exit", {"A>B", "B"}, "A", "A", "A"},
      {"diamond", {"A>B,C", "B>D", "C>D", "D>E", "E"}, "A", "D", "ABDC"},
      {"loop inside", {"A>B", "B>C", "C>B,D", "D>E", "E"}, "A", "D", "ABCD"},
      {"behind exit only", {"A>B,D", "B>D", "D>F", "F"}, "A", "D", "ABD"},
      {"behind exit and reachable", {"A>B,F", "B>D", "D>F", "F"}, "A", "D", "ABDF"},
  };
  for (const Case &C : Cases) {
    BlockGraph G(C.Edges);
    EXPECT_EQ(G.walk(C.Entry, C.Exit), C.Expected) << C.What;
  }
}

TEST(SESEBlockWalk, BeginEqualsEndOnlyWhenBothStacksAreEmpty) {
  BlockGraph G({"A>B", "B"});
  auto Range = sese_depth_first(G.get("A"), G.get("B"));
  auto It = Range.begin();
  EXPECT_TRUE(It != Range.end());
  // This step brings the walk to the exit, which still has to be yielded, so the iterator differs
  // from end until one more step.
  ++It;
  EXPECT_TRUE(It != Range.end());
  ++It;
  EXPECT_TRUE(It == Range.end());
  // Two empty walks are equal whatever their exits.
  auto Other = sese_depth_first(G.get("B"), G.get("A"));
  EXPECT_TRUE(Range.end() == Other.end());
  // A walk that has not moved still holds its entry block, here A against B, so the two differ.
  EXPECT_FALSE(Range.begin() == Other.begin());
}

// The walk has to work on BasicBlock pointers as it does on plan blocks. The function repeats the
// diamond shape, so the order is abdc, and the block named after is left out because it lies
// behind the exit d.
TEST(SESEBlockWalk, WalksIRBlocks) {
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(R"(
define void @f(i1 %cond) {
a:
  br i1 %cond, label %b, label %c
b:
  br label %d
c:
  br label %d
d:
  br label %after
after:
  ret void
}
)",
                                                  Err, Ctx);
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  BasicBlock *Exit = nullptr;
  for (BasicBlock &BB : F)
    if (BB.getName() == "d")
      Exit = &BB;
  std::string Out;
  for (BasicBlock *BB : sese_depth_first(&F.getEntryBlock(), Exit))
    Out += BB->getName().str();
  EXPECT_EQ(Out, "abdc");
}

/// A lane loop of `Diamonds` sequential divergent diamonds, all on one
/// condition.
std::string sequentialDiamonds(unsigned Diamonds) {
  return vpo_test::diamondChainIR(Diamonds, /*OneCondition=*/true);
}

// The context is declared before the module so that the module is destroyed first. A parse failure
// is recorded with EXPECT, since ASSERT would need a return that a constructor cannot make; M is
// then null, and the tests that dereference it rely on the text being valid.
struct ParsedLoop {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  explicit ParsedLoop(const std::string &IR) {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    EXPECT_TRUE(M) << Err.getMessage().str();
  }
};

// Adds one for each matching instruction over all blocks. The opcode may be one of LLVM's own,
// such as Instruction::PHI, or one of VPInstruction's.
unsigned countOpcode(VPlan &Plan, unsigned Opcode) {
  unsigned N = 0;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      N += I.getOpcode() == Opcode;
  return N;
}

/// A map whose entries share plans that do not own themselves.
TransformAll::VPlanMap mapOf(std::initializer_list<std::pair<unsigned, VPlanVector *>> Entries) {
  TransformAll::VPlanMap Map;
  // The empty deleter leaves ownership with the caller, so the plans have to outlive the map. Each
  // entry gets its own shared_ptr control block, even for the same plan, so two entries can be
  // recognised as one plan by address but not by shared ownership.
  for (auto [VF, Plan] : Entries)
    Map[VF].MainPlan = std::shared_ptr<VPlanVector>(Plan, [](VPlanVector *) {});
  return Map;
}

TEST(TransformAllWalk, VisitsEachDistinctPlanOnceAndNeverTheScalarEntry) {
  ParsedLoop L(sequentialDiamonds(1));
  PlanOf P(*L.M, "f");
  unsigned Visits = 0;
  auto OnlyScalar = mapOf({{1, P.Plan.get()}});
  TransformAll::transformAllVPlans(OnlyScalar, [&](VPlanVector &) { ++Visits; });
  EXPECT_EQ(Visits, 0u);

  // One plan sits under three factors and, one line later, in the masked slot of factor 8 as well,
  // yet the count may go no further than 1.
  auto Shared = mapOf({{1, P.Plan.get()}, {4, P.Plan.get()}, {8, P.Plan.get()}});
  Shared[8].MaskedModePlan = Shared[4].MainPlan;
  TransformAll::transformAllVPlans(Shared, [&](VPlanVector &) { ++Visits; });
  EXPECT_EQ(Visits, 1u);

  // Predicated once: a second run would add a second mask to every block.
  TransformAll::predicate(Shared);
  // A single diamond is expected to need two block masks, one for each arm, and one blend for the
  // value joined behind them.
  EXPECT_EQ(countOpcode(*P.Plan, VPInstruction::Pred), 2u);
  EXPECT_EQ(countOpcode(*P.Plan, VPInstruction::Blend), 1u);
}

// All six diamonds branch on the same condition, so every else arm needs the same negated value
// and one Not has to serve them. The joins share nothing: each gets its own blend, six in total.
TEST(Predicator, MakesOneNotPerConditionWhateverItsUsers) {
  ParsedLoop L(sequentialDiamonds(6));
  PlanOf P(*L.M, "f");
  TransformAll::predicate(*P.Plan);
  EXPECT_EQ(countOpcode(*P.Plan, VPInstruction::Not), 1u);
  EXPECT_EQ(countOpcode(*P.Plan, VPInstruction::Blend), 6u);
  EXPECT_EQ(countOpcode(*P.Plan, Instruction::PHI), 1u) << "only the induction stays a PHI";
}

// Predication changes the plan after divergence has been computed. The answers the plan holds
// afterwards are compared, instruction by instruction, with an analysis computed from scratch on
// the same predicated plan.
TEST(Predicator, KeepsDivergenceCurrent) {
  // The function g calls the lane intrinsic without declaring it, so it has to be parsed together
  // with the text in front of it. Its inner loop goes on while %j.next is below %l, so lanes leave
  // at different times: lane 3 runs three rounds and lane 5 runs five.
  ParsedLoop L(sequentialDiamonds(3) + R"(
define void @g(ptr %a, i64 %n, i64 %u) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %p = getelementptr i64, ptr %a, i64 %l
  %c1 = icmp sgt i64 %l, 2
  br i1 %c1, label %pre, label %latch
pre:
  br label %inner
inner:
  %j = phi i64 [0, %pre], [%j.next, %inner]
  %s = phi i64 [0, %pre], [%s.next, %inner]
  %s.next = add i64 %s, %j
  %j.next = add i64 %j, 1
  %ic = icmp slt i64 %j.next, %l
  br i1 %ic, label %inner, label %inner.exit
inner.exit:
  %s.lcssa = phi i64 [%s.next, %inner]
  store i64 %s.lcssa, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)");
  for (const char *Name : {"f", "g"}) {
    PlanOf P(*L.M, Name);
    TransformAll::predicate(*P.Plan);
    EXPECT_EQ(countOpcode(*P.Plan, VPInstruction::AllZeroCheck), Name[0] == 'g' ? 1u : 0u)
        << "the inner loop runs under a loop mask";
    auto &Kept = *cast<DivergenceAnalysis>(P.Plan->getVPlanDA());
    // The answers are copied into Held before setVPlanDA installs another analysis below; Kept
    // must not be read after that point.
    DenseMap<const VPInstruction *, bool> Held;
    for (VPBasicBlock &BB : *P.Plan)
      for (VPInstruction &I : BB)
        if (I.getType() && !I.getType()->isVoidTy() && !I.isBranch())
          Held[&I] = Kept.isDivergent(I);
    // Guards against an empty comparison: with no entries in Held the final loop would pass
    // without having checked anything.
    ASSERT_GT(Held.size(), 10u) << Name;
    P.Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(16));
    P.Plan->computeDA();
    auto &Fresh = *cast<DivergenceAnalysis>(P.Plan->getVPlanDA());
    for (auto &[I, Divergent] : Held)
      EXPECT_EQ(Fresh.isDivergent(*I), Divergent)
          << Name << ": " << I->getOrigName().str() << " (" << I->getOpcodeName() << ")";
  }
}

// Counts the blocks whose condition bit is set, which is how a two-way branch shows in a plan
// block.
unsigned countConditionalBranches(VPlan &Plan) {
  unsigned N = 0;
  for (VPBasicBlock &BB : Plan)
    N += BB.getCondBit() != nullptr;
  return N;
}

// The condition %cu depends on %u alone, so it is the same in all lanes and its branch may stay a
// real one. When linearisation is forced, that branch goes, %r becomes a blend and the block t
// gets a mask. The IR has two conditional branches, on %cu and on %c, so the forced run goes from
// 2 to 1 while the other stays at 2.
TEST(Predicator, ForcedLinearisationStraightensUniformBranchesButNotLatches) {
  ParsedLoop L(R"(
declare i16 @llvm.vplan.laneid()
define void @f(ptr %a, i64 %n, i64 %u) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %p = getelementptr i64, ptr %a, i64 %l
  %cu = icmp sgt i64 %u, 2
  br i1 %cu, label %t, label %e
t:
  br label %j
e:
  br label %j
j:
  %r = phi i64 [1, %t], [2, %e]
  store i64 %r, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)");
  for (bool Force : {false, true}) {
    // Predication rewrites the plan in place, so each run imports its own. The flag has to be set
    // before predicate is called.
    PlanOf P(*L.M, "f");
    P.Plan->setForceFullLinearization(Force);
    unsigned Before = countConditionalBranches(*P.Plan);
    TransformAll::predicate(*P.Plan);
    EXPECT_EQ(countConditionalBranches(*P.Plan), Force ? Before - 1 : Before) << Force;
    // The latch branch decides between another iteration and the exit, so it has to survive even
    // the forced run.
    EXPECT_NE(P.block("latch")->getCondBit(), nullptr) << "the latch keeps its branch";
    EXPECT_EQ(countOpcode(*P.Plan, VPInstruction::Blend), Force ? 1u : 0u) << Force;
    EXPECT_EQ(P.block("t")->getBlockPredicate() != nullptr, Force) << Force;
  }
}

TEST(Predicator, MarksRareSuccessorsOnlyForTwoWellFormedWeights) {
  ParsedLoop L(sequentialDiamonds(1));
  struct Case {
    const char *What;
    // With {1, 9} the then arm gets 1/10 of the weight and is marked. The last pair sums to
    // 4294967297, which is 2^32 + 1 and would wrap to 1 in 32 bits; summed in 64 bits, the else
    // arm holds about 6.9 percent and is the one marked. A list that does not hold exactly two
    // weights marks neither arm.
    std::vector<uint32_t> Weights;
    bool MarkThen, MarkElse;
  } Cases[] = {
      {"1/9", {1, 9}, true, false},
      {"three weights", {1, 9, 9}, false, false},
      {"one weight", {1}, false, false},
      {"sum past 32 bits", {4000000000u, 294967297u}, false, true},
  };
  for (const Case &C : Cases) {
    PlanOf P(*L.M, "f");
    LLVMContext &Ctx = L.Ctx;
    // Builds the layout of LLVM's branch weight metadata: the name string first, then one i32 for
    // each successor, the first for t0 and the second for e0.
    SmallVector<Metadata *, 4> Ops{MDString::get(Ctx, "branch_weights")};
    for (uint32_t W : C.Weights)
      Ops.push_back(ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(Ctx), W)));
    // The weights are attached before predication, because the hints checked below are set during
    // that call.
    P.block("d0")->getTerminator()->setBranchWeights(MDNode::get(Ctx, Ops));
    TransformAll::predicate(*P.Plan);
    EXPECT_EQ(P.block("t0")->getPredicatorHint() == BypassEnforced, C.MarkThen) << C.What;
    EXPECT_EQ(P.block("e0")->getPredicatorHint() == BypassEnforced, C.MarkElse) << C.What;
  }
}

/// The loop of `sequentialDiamonds(1)` as a masked plan.
struct MaskedPlanOf {
  // Members are declared in the order they depend on each other: LI is computed from DT, and the
  // plan is constructed on Externals and Unlinked, so these come first and are destroyed last.
  DominatorTree DT;
  LoopInfo LI;
  VPExternalValues Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanMasked> Plan;
  std::unique_ptr<VPlanLoopCFGBuilder> Builder;
  MaskedPlanOf(Module &M, StringRef Name)
      : DT(*M.getFunction(Name)), LI(DT), Externals(&M),
        Plan(std::make_unique<VPlanMasked>(Externals, Unlinked)) {
    // The builder is handed this cache through the plan, so it has to be set before the builder is
    // made.
    Plan->setVPlanAssumptionCache(std::make_unique<VPlanAssumptionCache>(nullptr, nullptr));
    // The first top-level loop is taken without a check, so the named function must contain one.
    Builder = std::make_unique<VPlanLoopCFGBuilder>(Plan.get(), *LI.begin(), &LI, nullptr,
                                                    Plan->getVPlanAssumptionCache());
    Builder->buildCFG();
    // Divergence is computed on the blocks that buildCFG has just made, so it cannot come earlier.
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(16));
    Plan->computeDA();
  }
  ~MaskedPlanOf() {
    // The builder was given the plan's raw pointer, so it goes before the plan.
    Builder.reset();
    Plan.reset();
  }
};

// Counts the loads and stores that are still allowed to be accessed in reverse.
unsigned countReversible(VPlan &Plan) {
  unsigned N = 0;
  for (VPBasicBlock &BB : Plan)
    for (VPInstruction &I : BB)
      if (auto *Mem = dyn_cast<VPLoadStoreInst>(&I))
        N += Mem->isReverseAccessAllowed();
  return N;
}

TEST(TransformAllWalk, MaskedPlansWithAnExactTripCountNeverReverseStrides) {
  ParsedLoop L(sequentialDiamonds(2));
  struct Case {
    bool Exact;
    bool ExpectCleared;
  } Cases[] = {{true, true}, {false, false}};
  for (const Case &C : Cases) {
    MaskedPlanOf Masked(*L.M, "f");
    PlanOf NonMasked(*L.M, "f");
    VPLoop *Loop = *Masked.Plan->getVPLoopInfo()->begin();
    // A default TripCountInfo carries no exact count. The non-masked plan gets an exact count in
    // both cases, so if it stays unchanged that is due to its kind and not to a missing count.
    Loop->setTripCountInfo(C.Exact ? TripCountInfo::getExact(64) : TripCountInfo());
    (*NonMasked.Plan->getVPLoopInfo()->begin())->setTripCountInfo(TripCountInfo::getExact(64));
    // Both plans come from the same loop, so this one number is the starting count for both. The
    // assertion after it keeps a plan without any reversible access from passing as cleared.
    unsigned Before = countReversible(*Masked.Plan);
    ASSERT_GT(Before, 0u);
    auto Map = mapOf({{4, NonMasked.Plan.get()}});
    Map[4].MaskedModePlan = std::shared_ptr<VPlanVector>(Masked.Plan.get(), [](VPlanVector *) {});
    TransformAll::disableNegOneStrideOptInMaskedModeVPlans(Map);
    EXPECT_EQ(countReversible(*Masked.Plan), C.ExpectCleared ? 0u : Before) << C.Exact;
    EXPECT_EQ(countReversible(*NonMasked.Plan), Before) << "a non-masked plan is untouched";
  }
}


/// LLVM's calculator over the whole dominator tree, for comparison.
std::vector<VPBasicBlock *> referenceIDF(VPDominatorTree &DT, ArrayRef<VPBasicBlock *> Defs,
                                         ArrayRef<VPBasicBlock *> LiveIns) {
  // IDFCalculatorBase keeps pointers to both sets, so they have to live until calculate returns.
  // Its false argument selects dominators rather than post-dominators.
  SmallPtrSet<VPBasicBlock *, 8> DefSet(Defs.begin(), Defs.end());
  SmallPtrSet<VPBasicBlock *, 32> LiveInSet(LiveIns.begin(), LiveIns.end());
  IDFCalculatorBase<VPBasicBlock, false> IDF(DT);
  IDF.setDefiningBlocks(DefSet);
  IDF.setLiveInBlocks(LiveInSet);
  SmallVector<VPBasicBlock *, 8> Out;
  IDF.calculate(Out);
  return {Out.begin(), Out.end()};
}

// Two calculators get the same random definitions and live-in blocks and must find the same joins.
// Each function is tried before and after predication, since that changes the block graph: 2
// functions, 2 states and 200 rounds make 800 comparisons.
TEST(Predicator, LiveInFrontierIsLLVMsIteratedFrontierOnRandomDefinitionsAndRegions) {
  // Guarded diamonds (kept uniform edges, blend blocks after predication),
  // an inner loop whose header is a join through its back edge, and
  // diamonds nested three deep whose joins pass the frontier on.
  ParsedLoop L(vpo_test::diamondChainIR(4, /*OneCondition=*/false, /*Guarded=*/true) + R"(
define void @g(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %c1 = icmp sgt i64 %l, 2
  br i1 %c1, label %a1, label %b1
a1:
  %c2 = icmp sgt i64 %l, 4
  br i1 %c2, label %a2, label %b2
a2:
  %c3 = icmp sgt i64 %l, 6
  br i1 %c3, label %a3, label %j3
a3:
  br label %j3
j3:
  br label %j2
b2:
  br label %inner
inner:
  %k = phi i64 [0, %b2], [%k.next, %inner]
  %k.next = add i64 %k, 1
  %ic = icmp slt i64 %k.next, %l
  br i1 %ic, label %inner, label %j2
j2:
  br label %j1
b1:
  br label %j1
j1:
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)");
  // The seed is fixed and the raw output is reduced with %, so the sequence does not depend on a
  // library's distributions and a failing round can be run again.
  std::mt19937 Rng(86);
  unsigned Compared = 0, NonEmpty = 0;
  for (const char *Name : {"f", "g"})
    for (bool Predicated : {false, true}) {
      PlanOf P(*L.M, Name);
      if (Predicated)
        TransformAll::predicate(*P.Plan);
      // Computed after the optional predication, so that the tree describes the blocks as they are
      // now.
      P.Plan->computeDT();
      VPDominatorTree &DT = *P.Plan->getDT();
      std::vector<VPBasicBlock *> Blocks;
      for (VPBasicBlock &BB : *P.Plan)
        Blocks.push_back(&BB);
      // The index in plan order is the sort key; sorting by pointer value would make the printed
      // order change from run to run.
      auto Position = [&](VPBasicBlock *B) { return find(Blocks, B) - Blocks.begin(); };
      auto Sorted = [&](std::vector<VPBasicBlock *> V) {
        llvm::sort(V, [&](VPBasicBlock *X, VPBasicBlock *Y) { return Position(X) < Position(Y); });
        return V;
      };
      for (unsigned Round = 0; Round < 200; ++Round) {
        std::vector<VPBasicBlock *> Defs, LiveIns;
        // The count is drawn once, giving one to three definitions. The same block may be drawn
        // twice, so repeated definitions are covered as well.
        for (unsigned D = 1 + Rng() % 3; D; --D)
          Defs.push_back(Blocks[Rng() % Blocks.size()]);
        // Every fourth round, 50 of 200, marks all blocks live, which leaves the plain iterated
        // frontier. In the other rounds a block is live about two times in three.
        bool AllLive = Round % 4 == 0;
        for (VPBasicBlock *B : Blocks)
          if (AllLive || Rng() % 3)
            LiveIns.push_back(B);
        SmallVector<VPBasicBlock *, 8> Got;
        calculateLiveInIDF(DT, Defs, LiveIns, Got);
        std::vector<VPBasicBlock *> Expected = referenceIDF(DT, Defs, LiveIns);
        std::vector<VPBasicBlock *> Mine(Got.begin(), Got.end());
        SmallPtrSet<VPBasicBlock *, 8> Distinct(Got.begin(), Got.end());
        ASSERT_EQ(Mine.size(), Distinct.size()) << "a block found twice";
        std::string Where = std::string(Name) + (Predicated ? " predicated" : "") +
                            ", round " + std::to_string(Round);
        // Both sides are sorted because the two calculators may list the same blocks in a
        // different order.
        ASSERT_EQ(Sorted(Mine), Sorted(Expected)) << Where;
        ++Compared;
        NonEmpty += !Expected.empty();
      }
    }
  EXPECT_GT(NonEmpty, Compared / 4) << "the cases must reach joins";
}

/// Prices every block range at one cost; the plan-wide questions are not
/// asked of it.
class OneRangePrice final : public VPlanCostModelInterface {
public:
  explicit OneRangePrice(VPInstructionCost Price) : Price(Price) {}
  // Asked goes up with each question, so a test can tell a region refused for its price from one
  // that was not priced at all.
  VPInstructionCost getBlockRangeCost(const VPBasicBlock *, const VPBasicBlock *,
                                      const VPlanPeelingVariant *, raw_ostream *,
                                      StringRef) override {
    ++Asked;
    return Price;
  }
  // Invalid costs are returned after the failure is recorded, so the test runs on and is still
  // reported as failed.
  PlanCost getCost(bool, const VPlanPeelingVariant *, raw_ostream *) override {
    ADD_FAILURE() << "a plan cost was asked for";
    return {VPInstructionCost::getInvalid(), VPInstructionCost::getInvalid()};
  }
  VPInstructionCost getLoadStoreCost(const VPLoadStoreInst *, Align, unsigned) override {
    return VPInstructionCost(1);
  }
  VPInstructionCost getZTTCost(Type *) override { return VPInstructionCost(1); }
  const VPDependencyChain *getSingleDependencyChain() const override { return nullptr; }
  PlanCost getReductionOpCosts(const VPReductionFinal *, unsigned) override {
    return {VPInstructionCost(1), VPInstructionCost(1)};
  }
  unsigned Asked = 0;

private:
  VPInstructionCost Price;
};

// A lane loop with a divergent if whose arm computes a value read after it,
// and stores it unless `ArmStores` is false; `Condition` defines %c from the
// lane %l (its address %p, the uniform %n).
std::string divergentArmIR(const std::string &Condition, bool ArmStores = true) {
  // The condition text is pasted into the loop block after %p, so it may use %l, %p and %n and
  // span several lines, but it has to define %c as an i1. %x4 leaves the arm through the phi %r,
  // so the arm has a value read after it whether or not it stores.
  return R"(
declare i16 @llvm.vplan.laneid()
define void @f(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %p = getelementptr i64, ptr %a, i64 %l
  )" + Condition + R"(
  br i1 %c, label %arm, label %latch
arm:
  %x1 = mul i64 %l, 3
  %x2 = add i64 %x1, 7
  %x3 = xor i64 %x2, %l
  %x4 = mul i64 %x3, %x3
  )" + (ArmStores ? "store i64 %x4, ptr %p" : "") + R"(
  br label %latch
latch:
  %r = phi i64 [%x4, %arm], [0, %loop]
  %q = getelementptr i64, ptr %a, i64 %i
  store i64 %r, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}
)";
}

// The arm's condition on a value loaded per lane: a random mask, priced.
const char *const LoadedCondition = "%v = load i64, ptr %p\n  %c = icmp sgt i64 %v, 5";

// The region's price against the threshold (35 at VF 8 under a predicate
// that is not a select): a bypass only for a valid price at or above it.
TEST(AllZeroBypassRegions, OnlyAValidPriceAtTheThresholdFormsARegion) {
  const struct {
    const char *What;
    // The prices 34 and 35 sit on either side of the threshold. Adding an invalid cost to 1000
    // leaves an invalid cost, so the large number in it must not count as reaching 35.
    VPInstructionCost Price;
    size_t Regions;
  } Cases[] = {
      {"invalid", VPInstructionCost::getInvalid(), 0},
      {"invalid after a sum", VPInstructionCost(1000) + VPInstructionCost::getInvalid(), 0},
      {"below", VPInstructionCost(34), 0},
      {"at", VPInstructionCost(35), 1},
      {"far above", VPInstructionCost(1000), 1},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.What);
    ParsedLoop L(divergentArmIR(LoadedCondition));
    PlanOf P(*L.M, "f");
    TransformAll::predicate(*P.Plan);
    if (!P.Plan->getVPLoopInfo())
      P.Plan->computeVPLoopInfo();
    OneRangePrice CM(C.Price);
    VPlanAllZeroBypass Bypass(*P.Plan);
    VPlanAllZeroBypass::AllZeroBypassRegionsTy Regions;
    VPlanAllZeroBypass::RegionsCollectedTy Collected;
    Bypass.collectAllZeroBypassNonLoopRegions(Regions, Collected, false, &CM, 8u);
    // The arm is the one candidate, so exactly one price is asked, also in the cases where the
    // region is then refused.
    EXPECT_EQ(CM.Asked, 1u);
    ASSERT_EQ(Regions.size(), C.Regions);
    if (C.Regions) {
      EXPECT_EQ(Regions.front().first, P.block("arm"));
    }
    // Only enforced regions: nothing is priced, and this one is not one.
    OneRangePrice Unasked(C.Price);
    // Both containers are emptied first, so that what the priced pass left in them cannot affect
    // the second pass or its result.
    Regions.clear();
    Collected.clear();
    Bypass.collectAllZeroBypassNonLoopRegions(Regions, Collected, true, &Unasked, 8u);
    EXPECT_EQ(Unasked.Asked, 0u);
    EXPECT_TRUE(Regions.empty());
  }
}

// A store under a mask that compares a lane's id with a uniform bound gets
// its bypass at any price and when only enforced regions count; a mask on a
// loaded value, an arm that does not store, and the option off leave it to
// the price.
TEST(AllZeroBypassRegions, StoresUnderAnIdBoundAreBypassedAtAnyPrice) {
  const struct {
    const char *What;
    // In the row with a further and, one operand compares the id with a bound: a lane passes the
    // and only if it passes that bound, so the rule still holds. The squared id is computed from
    // the lane but is no longer the id itself, so that row falls back to the price.
    std::string Condition;
    bool ArmStores;
    bool Option;
    bool Bypassed;
  } Cases[] = {
      {"id against a constant", "%c = icmp sgt i64 %l, 5", true, true, true},
      {"id against an argument", "%c = icmp ult i64 %l, %n", true, true, true},
      {"argument against the id", "%c = icmp ugt i64 %n, %l", true, true, true},
      {"equal to an id", "%c = icmp eq i64 %l, 0", true, true, true},
      {"under a further and", "%c0 = icmp ult i64 %l, %n\n  %d = load i64, ptr %p\n"
                              "  %c1 = icmp ne i64 %d, 0\n  %c = and i1 %c1, %c0",
       true, true, true},
      {"a loaded value", LoadedCondition, true, true, false},
      {"id of a lane times itself", "%sq = mul i64 %l, %l\n  %c = icmp ult i64 %sq, %n", true,
       true, false},
      {"no store in the arm", "%c = icmp ult i64 %l, %n", false, true, false},
      {"option off", "%c = icmp ult i64 %l, %n", true, false, false},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.What);
    vpo_test::OptionOverride<bool> Option("vplan-all-zero-bypass-id-bound-stores", C.Option);
    // The option is looked up by its name string; if the name does not match, the test stops here
    // instead of running the cases at whatever value is in force.
    ASSERT_TRUE(Option.found());
    ParsedLoop L(divergentArmIR(C.Condition, C.ArmStores));
    PlanOf P(*L.M, "f");
    TransformAll::predicate(*P.Plan);
    if (!P.Plan->getVPLoopInfo())
      P.Plan->computeVPLoopInfo();
    for (bool OnlyEnforced : {false, true}) {
      SCOPED_TRACE(OnlyEnforced ? "only enforced" : "priced");
      // A price of 1 is far below the threshold of 35, so a region found here cannot owe its place
      // to the price.
      OneRangePrice Cheap(VPInstructionCost(1));
      VPlanAllZeroBypass Bypass(*P.Plan);
      VPlanAllZeroBypass::AllZeroBypassRegionsTy Regions;
      VPlanAllZeroBypass::RegionsCollectedTy Collected;
      Bypass.collectAllZeroBypassNonLoopRegions(Regions, Collected, OnlyEnforced, &Cheap, 8u);
      ASSERT_EQ(Regions.size(), C.Bypassed ? 1u : 0u);
      if (C.Bypassed) {
        EXPECT_EQ(Regions.front().first, P.block("arm"));
      }
    }
  }
}

} // namespace
