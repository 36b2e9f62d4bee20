//===- VPlanAllZeroBypass.cpp - Branches around regions of empty masks ----===//

#include "Vectorizer/VPlanAllZeroBypass.h"

#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/SESEIterator.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"
#include "Vectorizer/VPlanPredicator.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

// Branches around runs of blocks whose mask has no active lane. The two collectors only read the
// plan: they fill Regions with first and last blocks, and RegionsCollected with the blocks found
// for each mask, which stops a second region for the same mask from starting inside an earlier
// one. insertAllZeroBypasses then rewrites the plan region by region: it splits the ends off, adds
// a test that jumps to a join block, and merges values used behind the region through phis.
// Enclosing regions must precede the regions they enclose in the list.
static cl::opt<unsigned> RegionThreshold(
    "vplan-all-zero-bypass-region-threshold", cl::init(35), cl::Hidden,
    cl::desc("Tune bypass insertion based on cost of instructions in region"));
static cl::opt<bool> UsePredCache(
    "vplan-all-zero-bypass-use-pred-cache", cl::init(true), cl::Hidden,
    cl::desc("Cache predicates comparison during regions gathering"));
static cl::opt<bool> BypassIdBoundStores(
    "vplan-all-zero-bypass-id-bound-stores", cl::init(true), cl::Hidden,
    cl::desc("Bypass every region that stores under a mask comparing a "
             "strided value with a uniform one"));
static cl::opt<unsigned> EmitSSCMarkIf(
    "vplan-all-zero-bypass-emit-ssc-mark-if", cl::init(0), cl::Hidden,
    cl::desc("Emit SSC mark for the if condition of the AZB region"));
static cl::opt<unsigned> EmitSSCMarkBody(
    "vplan-all-zero-bypass-emit-ssc-mark-body", cl::init(0), cl::Hidden,
    cl::desc("Emit SSC mark for the body of the AZB region"));
static cl::opt<unsigned> EmitSSCMarkEndIf(
    "vplan-all-zero-bypass-emit-ssc-mark-endif", cl::init(0), cl::Hidden,
    cl::desc("Emit SSC mark for the end of the AZB region"));

/// The instructions of `Block` before its block-predicate instruction (all
/// of them without one): the prologue that computes predicates.
static void getUnpredicatedInstructions(VPBasicBlock *Block,
                                        SmallVectorImpl<VPInstruction *> &Out) {
  for (VPInstruction &I : *Block) {
    if (I.getOpcode() == VPInstruction::Pred)
      return;
    Out.push_back(&I);
  }
}

/// A marker the simulators recognise: an inline assembly that loads `N`
/// into a register between two register moves, with a three-byte no-op.
static void generateSSCMark(VPlanVector &Plan, VPBuilder &Builder, unsigned N) {
  LLVMContext &Ctx = Plan.getLLVMContext();
  auto *FTy = FunctionType::get(Type::getVoidTy(Ctx), {Type::getInt32Ty(Ctx)}, false);
  InlineAsm *IA = InlineAsm::get(
      FTy,
      "mov $(%rbx, %rax $|rax, rbx$);mov $($0, %ebx$|ebx, $0$); .byte 0x64, 0x67, 0x90; mov "
      "$(%rax, %rbx $|rbx, rax$);",
      "i,~{rax},~{dirflag},~{fpsr},~{flags}", /*hasSideEffects=*/true,
      /*isAlignStack=*/false, InlineAsm::AD_ATT, /*canThrow=*/false);
  VPInlineAsm *Callee = Plan.getExternals().getVPInlineAsm(IA);
  VPValue *Arg = Plan.getVPConstant(ConstantInt::get(Type::getInt32Ty(Ctx), N));
  auto *Call = Builder.create<VPCallInstruction>("ssc.mark", Callee, ArrayRef<VPValue *>(Arg),
                                                 FTy);
  if (DivergenceAnalysisBase *DA = Plan.getVPlanDA()) {
    DA->markUniform(*Call);
    DA->markUniform(*Callee);
  }
}

VPlanAllZeroBypass::VPlanAllZeroBypass(VPlanVector &Plan) : Plan(Plan) {}

// Tells whether the lanes active in P1 are known to be active in P2 too; false only means that
// this was not derived. An or needs both operands inside P2, a select one of its first two: with
// P2 = m, select(m, c, false) passes, while or(m, c) fails unless c is inside m as well. Compares
// and ands that are not P2 itself give false. So does a null P1, the predicate of an unmasked
// block.
bool VPlanAllZeroBypass::isStricterOrEqualPred(VPValue *P1, VPValue *P2,
                                               PredicateCacheTy &Cache) {
  if (!P1)
    return false;
  auto Key = std::make_pair(P1, P2);
  // The option controls only the reading; results are stored either way. Entries are keyed by
  // pointer and hold only while the masks stay as they are, so a cache must not outlive the
  // collecting step.
  if (UsePredCache)
    if (auto It = Cache.find(Key); It != Cache.end())
      return It->second;
  auto Compute = [&]() -> bool {
    if (P1 == P2)
      return true;
    auto *I1 = dyn_cast<VPInstruction>(P1);
    auto *I2 = dyn_cast_or_null<VPInstruction>(P2);
    // A loop's header mask starts as the mask it entered under and only
    // loses lanes: it implies its preheader's predicate.
    if (I1 && I2 && isa<VPPHINode>(I1))
      if (VPLoopInfo *LI = Plan.getVPLoopInfo())
        if (VPLoop *L = LI->getLoopFor(I1->getParent()))
          if (VPBasicBlock *PH = L->getLoopPreheader();
              PH && I2->getParent() == PH && I1->getParent() == L->getHeader() &&
              PH->getPredicate() == P2) {
            auto *Phi = cast<VPPHINode>(I1);
            int Idx = Phi->getBlockIndex(PH);
            return Idx >= 0 && Phi->getIncomingValue(unsigned(Idx)) == P2;
          }
    if (!I1)
      return false;
    if (I1->getOpcode() == Instruction::Or)
      return isStricterOrEqualPred(I1->getOperand(0), P2, Cache) &&
             isStricterOrEqualPred(I1->getOperand(1), P2, Cache);
    // The predicator's term selects are (a, b, false): a and b.
    if (I1->getOpcode() == Instruction::Select)
      return isStricterOrEqualPred(I1->getOperand(0), P2, Cache) ||
             isStricterOrEqualPred(I1->getOperand(1), P2, Cache);
    return false;
  };
  bool Result = Compute();
  Cache[Key] = Result;
  return Result;
}

// Looks only at regions recorded for the same mask value. A block inside a region of a different
// mask can still start its own, which gives nested bypasses.
bool VPlanAllZeroBypass::regionFoundForBlock(VPBasicBlock *Block, VPValue *Pred,
                                             const RegionsCollectedTy &RegionsCollected) const {
  auto [Begin, End] = RegionsCollected.equal_range(Pred);
  return std::any_of(Begin, End, [&](const auto &Entry) { return Entry.second.contains(Block); });
}

void VPlanAllZeroBypass::getRegionBlocks(VPBasicBlock *First, VPBasicBlock *Last,
                                         RegionBlocksTy &Blocks) {
  for (VPBasicBlock *BB : sese_depth_first(First, Last))
    Blocks.insert(BB);
}

// Recognises a loop whose latch branches on an all-zero check and returns the mask tested there.
// Null covers a missing loop, a loop without a single latch and other kinds of latch branch.
VPValue *VPlanAllZeroBypass::loopWasMadeUniform(const VPLoop *L) const {
  if (!L)
    return nullptr;
  VPBasicBlock *Latch = L->getLoopLatch();
  VPBranchInst *Br = Latch ? Latch->getTerminator() : nullptr;
  if (!Br || !Br->isConditional())
    return nullptr;
  auto *Check = dyn_cast<VPInstruction>(Br->getCondition());
  if (!Check || Check->getOpcode() != VPInstruction::AllZeroCheck)
    return nullptr;
  return Check->getOperand(0);
}

// A blend merges values by mask. If one incoming mask is not known to lie inside Pred, the blend
// may give a result to lanes the region's mask leaves out, so it has to stay behind the join and
// run even when Pred is empty. A null incoming mask counts as such a case.
bool VPlanAllZeroBypass::blendTerminatesRegion(const VPBlendInst &Blend, VPValue *Pred,
                                               PredicateCacheTy &Cache) {
  if (Blend.getNumOperands() < 2)
    return false;
  for (unsigned K = 0, E = Blend.getNumIncomingValues(); K != E; ++K)
    if (!isStricterOrEqualPred(Blend.getIncomingPredicate(K), Pred, Cache))
      return true;
  return false;
}

// Decides whether Block has to stay outside the region grown so far. It does if its prologue
// computes something other than masks inside Pred, if a predecessor is not yet in Region, or if
// its own mask is not known to be inside Pred. The predecessor test keeps the region single-entry,
// since the bypass guards only the way into its first block. It depends on the caller having
// inserted the earlier blocks, including those of a loop that leads here.
bool VPlanAllZeroBypass::endRegionAtBlock(VPBasicBlock *Block, VPValue *Pred,
                                          const RegionBlocksTy &Region,
                                          PredicateCacheTy &Cache) {
  SmallVector<VPInstruction *, 8> Prologue;
  getUnpredicatedInstructions(Block, Prologue);
  for (VPInstruction *I : Prologue) {
    if (isa<VPPHINode>(I) || isa<VPBranchInst>(I))
      continue;
    if (auto *Blend = dyn_cast<VPBlendInst>(I)) {
      if (blendTerminatesRegion(*Blend, Pred, Cache))
        return true;
      continue;
    }
    if (!isStricterOrEqualPred(I, Pred, Cache))
      return true;
  }
  if (any_of(Block->predecessors(), [&](VPBasicBlock *P) { return !Region.contains(P); }))
    return true;
  VPValue *BlockPred = Block->getPredicate();
  // An unmasked block may still join when its prologue passed, but not one that ends in a two-way
  // branch.
  if (!BlockPred && Block->getNumSuccessors() == 2)
    return true;
  return BlockPred && !isStricterOrEqualPred(BlockPred, Pred, Cache);
}

// Builds regions from the preheader of a masked loop to its exit block and stretches them along
// single successors. Outer loops come first; an inner preheader under the same mask then already
// lies in the outer region and is skipped. With the chain preheader(P), loop, exit, B(P), C(Q),
// the region ends at B.
void VPlanAllZeroBypass::collectAllZeroBypassLoopRegions(AllZeroBypassRegionsTy &Regions,
                                                         RegionsCollectedTy &RegionsCollected) {
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  if (!LI)
    return;
  for (VPLoop *L : LI->getLoopsInPreorder()) {
    VPBasicBlock *PH = L->getLoopPreheader();
    VPValue *P = PH ? PH->getPredicate() : nullptr;
    VPBasicBlock *Exit = L->getExitBlock();
    if (!P || !Exit || regionFoundForBlock(PH, P, RegionsCollected))
      continue;
    RegionBlocksTy Region;
    getRegionBlocks(PH, Exit, Region);
    VPBasicBlock *Last = Exit;
    PredicateCacheTy Cache;
    for (VPBasicBlock *S = Last->getSingleSuccessor(); S;) {
      VPLoop *SL = LI->getLoopFor(S);
      if (SL && SL->getHeader() == S) {
        VPBasicBlock *SExit = SL->getExitBlock();
        if (!SExit || !isStricterOrEqualPred(S->getPredicate(), P, Cache))
          break;
        getRegionBlocks(S, SExit, Region);
        Last = SExit;
      } else {
        // A plain block has to carry exactly P, unlike the header of a following loop, whose mask
        // may be narrower.
        if (S->getPredicate() != P)
          break;
        Region.insert(S);
        Last = S;
      }
      S = Last->getSingleSuccessor();
    }
    Regions.push_back({PH, Last});
    RegionsCollected.emplace(P, std::move(Region));
  }
}

// Picks blocks that may start a region: masked, with one successor, and not already in a region of
// their mask. At VF 16 the predicator's hint is not required, at VF 32 and above it is; without a
// VF the limit does not apply.
void VPlanAllZeroBypass::getBypassRegionCandidates(
    const RegionsCollectedTy &RegionsCollected, VPLoopInfo &LI, std::optional<unsigned> VF,
    ArrayRef<VPBasicBlock *> RPO, SmallVectorImpl<VPBasicBlock *> &Candidates) {
  for (VPBasicBlock *B : RPO) {
    // Wide factors only bypass the blocks the predicator hinted.
    if (VF && *VF >= 32 && B->getPredicatorHint() != BypassEnforced)
      continue;
    VPValue *P = B->getPredicate();
    if (!P || !B->getSingleSuccessor())
      continue;
    // Only the block predicate and the branch: not worth a region.
    if (B->size() == 2)
      continue;
    if (regionFoundForBlock(B, P, RegionsCollected))
      continue;
    // Blocks under the mask of a loop made uniform are guarded by the
    // loop's own all-zero exit.
    if (VPValue *M = loopWasMadeUniform(LI.getLoopFor(B))) {
      if (P == M)
        continue;
      if (auto *Phi = dyn_cast<VPPHINode>(P); Phi && is_contained(Phi->operands(), M))
        continue;
    }
    Candidates.push_back(B);
  }
}

// Grows a region from First in reverse post-order and returns its last block, with the members in
// Region. If First has no single successor or is missing from RPO, the region is First alone. A
// loop header that is not taken as a whole loop ends the region in endRegionAtBlock, because its
// latch is a predecessor outside Region.
VPBasicBlock *VPlanAllZeroBypass::formNonLoopRegion(VPBasicBlock *First, VPValue *Pred,
                                                    VPLoopInfo &LI,
                                                    ArrayRef<VPBasicBlock *> RPO,
                                                    PredicateCacheTy &Cache,
                                                    RegionBlocksTy &Region) {
  Region.insert(First);
  VPBasicBlock *Last = First;
  auto It = find(RPO, First);
  if (It == RPO.end())
    return Last;
  // The walk starts at First's single successor: in reverse post-order of
  // a linearised region that is the next block.
  VPBasicBlock *Succ = First->getSingleSuccessor();
  It = std::find(It, RPO.end(), Succ);
  while (It != RPO.end()) {
    VPBasicBlock *X = *It;
    // A loop under the region's mask joins whole and the walk goes on at
    // its exit. An exit that ends the region would be skipped with the
    // loop although it may have active lanes or unmasked work: then the
    // loop stays outside and the region ends in front of it.
    VPLoop *XL = LI.getLoopFor(X);
    if (XL && XL->getHeader() == X && isStricterOrEqualPred(X->getPredicate(), Pred, Cache))
      if (VPBasicBlock *Exit = XL->getExitBlock(); Exit && Exit != X) {
        size_t SizeBefore = Region.size();
        // The loop's blocks go in before the exit is tested, because endRegionAtBlock wants the
        // exit's predecessors in Region. If the exit fails, popping back to the old size undoes
        // just these insertions, which relies on Region keeping insertion order.
        auto ExitIt = std::find(It, RPO.end(), Exit);
        for (auto LoopIt = It; LoopIt != ExitIt; ++LoopIt)
          Region.insert(*LoopIt);
        if (ExitIt == RPO.end() || endRegionAtBlock(Exit, Pred, Region, Cache)) {
          while (Region.size() > SizeBefore)
            Region.pop_back();
          break;
        }
        It = ExitIt;
        continue;
      }
    if (endRegionAtBlock(X, Pred, Region, Cache))
      break;
    Last = X;
    Region.insert(X);
    ++It;
  }
  return Last;
}

// Says whether a region skips the cost test. A predicator hint is enough. Otherwise only masked
// vector variants qualify, when First sits directly below the first loop's header or one block
// further, and the first operand of its mask, if an instruction, comes from that header. First
// also needs at least three instructions.
bool VPlanAllZeroBypass::checkRegionEnforced(VPBasicBlock *First,
                                             const RegionBlocksTy &) const {
  if (First->getPredicatorHint() == BypassEnforced)
    return true;
  if (Plan.getVectorVariantKind() != VPlan::MaskedVectorVariant)
    return false;
  auto *P = dyn_cast_or_null<VPInstruction>(First->getPredicate());
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  if (!P || !LI || LI->empty())
    return false;
  VPBasicBlock *H = (*LI->begin())->getHeader();
  auto *Op0 = dyn_cast<VPInstruction>(P->getOperand(0));
  if (Op0 && Op0->getParent() != H)
    return false;
  VPBasicBlock *Pred = First->getSinglePredecessor();
  if (!Pred || (Pred != H && Pred->getSinglePredecessor() != H))
    return false;
  return First->size() >= 3;
}

/// Whether `P` compares a strided value with a uniform one, alone or as a
/// term of an and (also in its select form) of masks.
static bool comparesStridedWithUniform(VPValue *P, const DivergenceAnalysisBase &DA,
                                       unsigned Depth = 0) {
  auto *I = dyn_cast_or_null<VPInstruction>(P);
  if (!I)
    return false;
  if (auto *Cmp = dyn_cast<VPCmpInst>(I)) {
    if (Cmp->getNumOperands() != 2)
      return false;
    auto strided = [&](VPValue *V) {
      VPVectorShape::ShapeKind K = DA.getVectorShape(*V).getShapeKind();
      return K == VPVectorShape::UnitStride || K == VPVectorShape::Strided;
    };
    auto uniform = [&](VPValue *V) { return !DA.isDivergent(*V); };
    VPValue *A = Cmp->getOperand(0), *B = Cmp->getOperand(1);
    return (strided(A) && uniform(B)) || (uniform(A) && strided(B));
  }
  // The search goes one level deep: in and(c1, c2) both terms are tested, but in and(and(c1, c2),
  // c3) only c3 can match.
  if (Depth > 0)
    return false;
  if (I->getOpcode() == Instruction::And && I->getNumOperands() == 2)
    return comparesStridedWithUniform(I->getOperand(0), DA, 1) ||
           comparesStridedWithUniform(I->getOperand(1), DA, 1);
  // select c, x, false is the and of c and x.
  if (I->getOpcode() == Instruction::Select && I->getNumOperands() == 3)
    if (auto *F = dyn_cast<VPConstant>(I->getOperand(2));
        F && F->getConstant()->isNullValue())
      return comparesStridedWithUniform(I->getOperand(0), DA, 1) ||
             comparesStridedWithUniform(I->getOperand(1), DA, 1);
  return false;
}

bool VPlanAllZeroBypass::isIdBoundStoreRegion(VPValue *P, const RegionBlocksTy &Region) const {
  const DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  if (!BypassIdBoundStores || !DA || !comparesStridedWithUniform(P, *DA))
    return false;
  for (VPBasicBlock *B : Region)
    for (VPInstruction &I : *B)
      if (I.getOpcode() == Instruction::Store)
        return true;
  return false;
}

void VPlanAllZeroBypass::collectAllZeroBypassNonLoopRegions(
    AllZeroBypassRegionsTy &Regions, RegionsCollectedTy &RegionsCollected, bool OnlyEnforced,
    VPlanCostModelInterface *CM, std::optional<unsigned> VF) {
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  if (!LI || Plan.empty())
    return;
  SmallVector<VPBasicBlock *, 32> RPO;
  for (VPBasicBlock *BB : ReversePostOrderTraversal<VPBasicBlock *>(&Plan.front()))
    RPO.push_back(BB);
  SmallVector<VPBasicBlock *, 16> Candidates;
  getBypassRegionCandidates(RegionsCollected, *LI, VF, RPO, Candidates);
  auto *DA = Plan.getVPlanDA();
  PredicateCacheTy Cache;
  for (VPBasicBlock *B : Candidates) {
    VPValue *P = B->getPredicate();
    RegionBlocksTy Region;
    VPBasicBlock *Last = formNonLoopRegion(B, P, *LI, RPO, Cache, Region);
    // Asked again because this loop adds regions itself: if A and B share a mask and A's region
    // took in B, B gets no region of its own.
    if (regionFoundForBlock(B, P, RegionsCollected))
      continue;
    // A mask comparing a run of ids with a bound is all zero or all ones
    // in all but one vector iteration of the run (a tree reduction's
    // "lid < s", a guard "gid < n"); the test costs little beside the
    // masked stores it skips.
    if (!checkRegionEnforced(B, Region) && !isIdBoundStoreRegion(P, Region)) {
      if (OnlyEnforced)
        continue;
      unsigned T = RegionThreshold;
      if (VF) {
        // A predicate that is an or of masks, or a select of two divergent
        // masks, keeps the full threshold: its mask is seldom all zero.
        auto *PI = dyn_cast<VPInstruction>(P);
        // An instruction other than a select keeps the full threshold, and so does a select whose
        // first two operands are divergent. The rest scale with the width: 35 becomes 70 at VF 2,
        // stays 35 at VF 4, and drops to 17 at VF 8 and 8 at VF 16. Without a divergence analysis
        // a select is scaled too.
        bool KeepFull = PI && (PI->getOpcode() != Instruction::Select ||
                               (DA && DA->isDivergent(*PI->getOperand(0)) &&
                                DA->isDivergent(*PI->getOperand(1))));
        if (!KeepFull && *VF != 0)
          T = uint32_t(T * 4u) / *VF;
      }
      // Starting at the threshold lets a region pass when there is no cost model. With one, a cost
      // equal to the threshold still passes; an invalid cost does not.
      VPInstructionCost C(T);
      if (CM)
        C = CM->getBlockRangeCost(B, Last, nullptr, nullptr, "");
      if (!C.isValid() || C < VPInstructionCost(T))
        continue;
    }
    // Puts the new region ahead of the first listed one that starts inside it, so the enclosing
    // region is handled first. Nested regions may share their last block: splitting for the outer
    // one first leaves its join behind the inner one's, as in last block, inner join, outer join.
    auto Pos = find_if(Regions, [&](const auto &R) { return Region.contains(R.first); });
    Regions.insert(Pos, {B, Last});
    RegionsCollected.emplace(P, std::move(Region));
  }
}

// Finds values defined in the region and used behind it, together with those users. External uses
// and live-outs count as outside. A user that reads the value in two operands can turn up twice,
// so duplicates are dropped. Nothing is replaced here, because changing operands would alter the
// user lists being walked.
void VPlanAllZeroBypass::collectRegionLiveOuts(VPBasicBlock *First, VPBasicBlock *Last,
                                               LiveOutUsersMapTy &LiveOuts) {
  SmallPtrSet<VPBasicBlock *, 16> Blocks;
  SmallVector<VPBasicBlock *, 16> Order;
  for (VPBasicBlock *BB : sese_depth_first(First, Last))
    if (Blocks.insert(BB).second)
      Order.push_back(BB);
  for (VPBasicBlock *BB : Order)
    for (VPInstruction &I : *BB)
      for (VPUser *U : I.users()) {
        bool Outside = false;
        if (auto *UI = dyn_cast<VPInstruction>(U))
          Outside = !Blocks.contains(UI->getParent());
        else
          Outside = isa<VPExternalUse>(U) || isa<VPLiveOutValue>(U);
        if (!Outside)
          continue;
        SmallVector<VPUser *, 4> &Users = LiveOuts[&I];
        if (!is_contained(Users, U))
          Users.push_back(U);
      }
}

// Adds a phi per live-out to Join: the value itself when the region ran, a null constant when it
// was bypassed. The constant stands in for lanes that were all inactive, and for a mask it reads
// as all false. Users were gathered beforehand, so the phi's own operand V is not rewritten.
void VPlanAllZeroBypass::createLiveOutPhisAndReplaceUsers(VPBasicBlock *RegionEnd,
                                                          VPBasicBlock *First,
                                                          VPBasicBlock *Join,
                                                          LiveOutUsersMapTy &LiveOuts) {
  Builder.setInsertPoint(Join, Join->begin());
  auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan.getVPlanDA());
  for (auto &[V, Users] : LiveOuts) {
    VPPHINode *Phi = Builder.createPhiInstruction(V->getType());
    if (DA)
      DA->updateVectorShape(Phi, DA->getVectorShape(*V));
    else if (DivergenceAnalysisBase *Base = Plan.getVPlanDA())
      Base->isDivergent(*V) ? Base->markDivergent(*Phi) : Base->markUniform(*Phi);
    Phi->addIncoming(V, RegionEnd);
    Phi->addIncoming(Plan.getVPConstant(Constant::getNullValue(V->getType())), First);
    for (VPUser *U : Users)
      U->replaceUsesOfWith(V, Phi);
  }
}

void VPlanAllZeroBypass::insertBypassForRegion(
    VPBasicBlock *First, VPBasicBlock *Last, VPDominatorTree *DT, VPPostDominatorTree *PDT,
    VPLoopInfo *LI, SmallVectorImpl<std::pair<VPBasicBlock *, VPBasicBlock *>> &Inserted) {
  bool IsLoopRegion = false;
  // The loop test, the mask and the name are taken before the split: afterwards First leads to
  // Body instead of the loop, and its old name goes to Body. The name is copied into a string
  // because First is renamed while it is still needed.
  if (VPBasicBlock *S = First->getSingleSuccessor(); S && LI)
    if (VPLoop *L = LI->getLoopFor(S))
      IsLoopRegion = L->getLoopPreheader() == First;
  VPValue *P = First->getPredicate();
  std::string FirstName = First->getName().str();
  VPBasicBlock *Body = VPBlockUtils::splitBlockAtPredicate(First, LI, DT, PDT);
  First->setName(VPlanUtils::createUniqueName("all.zero.bypass.begin"));
  Body->setName(FirstName);
  // For a one-block region the masked part now lives in Body, so that is where the region ends;
  // First keeps just the prologue.
  VPBasicBlock *RegionEnd = First == Last ? Body : Last;
  VPBasicBlock *Join = VPBlockUtils::splitBlockEnd(RegionEnd, LI, DT, PDT);
  Join->setName(VPlanUtils::createUniqueName("all.zero.bypass.end"));

  insertAllZeroBranch(First, Body, RegionEnd, Join, P, DT && PDT);
  if (!IsLoopRegion) {
    if (EmitSSCMarkIf) {
      Builder.setInsertPoint(First, First->terminator());
      generateSSCMark(Plan, Builder, EmitSSCMarkIf);
    }
    if (EmitSSCMarkBody) {
      Builder.setInsertPoint(Body, Body->begin());
      generateSSCMark(Plan, Builder, EmitSSCMarkBody);
    }
    if (EmitSSCMarkEndIf) {
      Builder.setInsertPoint(Join, Join->firstNonPhi());
      generateSSCMark(Plan, Builder, EmitSSCMarkEndIf);
    }
  }
  Inserted.push_back({First, Join});
}

// Jumps from Test to Join when no lane of Mask is set and into Body otherwise. Live-outs are
// collected from Body on, not from Test: values of Test are computed on both paths and need no
// phi. The join must already be split off, so that uses in it count as outside.
void VPlanAllZeroBypass::insertAllZeroBranch(VPBasicBlock *Test, VPBasicBlock *Body,
                                             VPBasicBlock *RegionEnd, VPBasicBlock *Join,
                                             VPValue *Mask, bool UpdateDomTrees) {
  Builder.setInsertPoint(Test, Test->terminator());
  VPInstruction *Check = Builder.createAllZeroCheck(Mask, "all.zero.check");
  if (DivergenceAnalysisBase *DA = Plan.getVPlanDA())
    DA->markUniform(*Check);
  Test->setTerminator(Join, Body, Check);
  if (UpdateDomTrees)
    VPBlockUtils::updateDomTrees(Join, Body, Test);
  LiveOutUsersMapTy LiveOuts;
  collectRegionLiveOuts(Body, RegionEnd, LiveOuts);
  createLiveOutPhisAndReplaceUsers(RegionEnd, Test, Join, LiveOuts);
}

void VPlanAllZeroBypass::insertAllZeroBypasses(AllZeroBypassRegionsTy &Regions) {
  // Both trees must exist before the first split; they are rebuilt after each region, so the next
  // one starts from fresh trees.
  Plan.computeDT();
  Plan.computePDT();
  SmallVector<std::pair<VPBasicBlock *, VPBasicBlock *>, 8> Inserted;
  for (auto &[First, Last] : Regions) {
    // Every bypass changes the trees an enclosed region is split with.
    insertBypassForRegion(First, Last, Plan.getDT(), Plan.getPDT(), Plan.getVPLoopInfo(),
                          Inserted);
    Plan.computeDT();
    Plan.computePDT();
  }
  if (!Regions.empty())
    Plan.clearSVA();
}

} // namespace vpo
} // namespace llvm
