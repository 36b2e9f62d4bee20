//===- VPlanVerifier.cpp - Consistency checks of plans --------------------===//

#include "Vectorizer/VPlanVerifier.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/ErrorHandling.h"

#include <algorithm>

using namespace llvm;
using namespace llvm::vpo;

// Checks a plan by a single read-only walk: external value sets first, then the instructions of
// the blocks reachable from the entry, then the loops from the inside out. verifyVPlan drives the
// walk and stores the loop info and flags that the per-instruction checks read, so it has to run
// before they mean anything. Each check reports through fail, which ends the process in checking
// builds and returns in others. VPlanVerifierLLVM supplies the source loop nest for the optional
// loop count comparison.
static cl::opt<bool> DisableVerification("vplan-disable-verification", cl::init(false),
                                         cl::Hidden,
                                         cl::desc("Disable VPlan H-CFG verification"));

VPlanVerifier::~VPlanVerifier() = default;

// Callers carry on after a failed check when checking is compiled out, so the code following a
// call must still cope with the bad state it just reported.
void VPlanVerifier::fail(const char *Check, const Twine &Detail) {
#if !defined(NDEBUG) || defined(ZEMYX_VPLAN_CHECKING)
  std::string Msg = "plan verifier: ";
  Msg += Check;
  Msg += ": ";
  Msg += Detail.str();
  report_fatal_error(Twine(Msg));
#else
  (void)Check;
  (void)Detail;
#endif
}

/// Fails `Check` when `Items` holds one item twice.
template <typename T>
static void verifyUnique(const char *Check, ArrayRef<T> Items) {
  // Null items are skipped, so several entries without an underlying value do not count as
  // duplicates.
  SmallPtrSet<T, 32> Seen;
  for (T Item : Items)
    if (Item && !Seen.insert(Item).second)
      VPlanVerifier::fail(Check, "an item is there twice");
}


void VPlanVerifier::verifyCFGExternals(const VPlan *Plan) {
  const VPExternalValues &E = Plan->getExternals();
  SmallVector<const Value *, 32> Items;
  for (const auto &[Key, C] : E.constants()) {
    if (!C || C->getUnderlyingValue() != Key)
      fail("verifyVPConstants", "an entry does not hold its own constant");
    // C can still be null here when fail returned, hence the second test.
    Items.push_back(C ? C->getUnderlyingValue() : nullptr);
  }
  verifyUnique<const Value *>("verifyVPConstants", Items);
  Items.clear();
  for (const auto &D : E.externalDefs())
    Items.push_back(D->getUnderlyingValue());
  verifyUnique<const Value *>("verifyVPExternalDefs", Items);
  Items.clear();
  for (const auto &[Key, W] : E.metadataWrappers())
    Items.push_back(Key);
  verifyUnique<const Value *>("verifyVPMetadataAsValues", Items);
  Items.clear();
  for (const auto &U : E.externalUses())
    if (U)
      Items.push_back(U->getUnderlyingValue());
  verifyUnique<const Value *>("verifyVPExternalUses", Items);
}

// With flags 0 the externals, the instructions and the exits of the loops are checked; loop counts
// and shapes need their own bits.
void VPlanVerifier::verifyVPlan(const VPlanVector *Plan, unsigned NewFlags) {
  LoopInfo = Plan->getVPLoopInfo();
  Flags = NewFlags;
  if (DisableVerification)
    return;
  if (!(Flags & SkipExternals))
    verifyCFGExternals(Plan);
  if (Plan->empty())
    return;
  // The depth-first walk takes a mutable block pointer; nothing is changed through it. Blocks that
  // cannot be reached from the entry are not visited.
  VPBasicBlock *Entry = const_cast<VPBasicBlock *>(&Plan->front());
  for (VPBasicBlock *BB : depth_first(Entry))
    for (const VPInstruction &I : *BB)
      verifyInstruction(&I, BB);
  if (!LoopInfo || (Flags & SkipLoops) || LoopInfo->empty())
    return;
  const VPLoop *Top = *LoopInfo->begin();
  // Inner loops first.
  SmallVector<const VPLoop *, 8> PostOrder;
  // Each loop is pushed twice: first unexpanded, then marked expanded beneath its subloops, so it
  // is popped for good after them. For T holding A and B the order becomes B, A, T.
  SmallVector<std::pair<const VPLoop *, bool>, 8> Stack{{Top, false}};
  while (!Stack.empty()) {
    auto [L, Expanded] = Stack.pop_back_val();
    if (Expanded) {
      PostOrder.push_back(L);
      continue;
    }
    Stack.push_back({L, true});
    for (const VPLoop *Sub : *L)
      Stack.push_back({Sub, false});
  }
  for (const VPLoop *L : PostOrder)
    verifyHeaderExitPredicates(L);
  // Without a source loop the count would be 0 and never match, so the comparison is made only
  // when there is one.
  if (haveUnderlyingLoop() && (Flags & CompareLoopCounts)) {
    unsigned InPlan = countLoopsInLoop(Top), InSource = countLoopsInUnderlyingIR();
    if (InPlan != InSource)
      fail("countLoopsInLoop", Twine(InPlan) + " plan loops for " + Twine(InSource) +
                                   " source loops");
  }
}

void VPlanVerifier::verifyInstruction(const VPInstruction *I, const VPBasicBlock *Block) const {
  if (auto *Phi = dyn_cast<VPPHINode>(I)) {
    SmallVector<const VPBasicBlock *, 4> Incoming(Phi->blocks().begin(), Phi->blocks().end());
    SmallVector<const VPBasicBlock *, 4> Preds;
    for (VPBasicBlock *P : Block->getPredecessors())
      Preds.push_back(P);
    // Sorting by pointer and dropping repeats turns both lists into sets that compare directly:
    // incoming A, B, A equals predecessors A, B, while a missing or extra block still differs.
    for (auto *List : {&Incoming, &Preds}) {
      llvm::sort(*List);
      List->erase(std::unique(List->begin(), List->end()), List->end());
    }
    // As sets: a predecessor reaching the block by two edges may be named
    // once per edge.
    if (Incoming != Preds) {
      std::string Name = I->getName().str();
      fail("PHI incoming blocks", "'" + Name + "' in '" + Block->getName() +
                                      "' does not name exactly its predecessors");
    }
  }
  if (I->getOpcode() == VPInstruction::VLSInsert)
    verifyVLSInsert(I);
  // SkipShapes wins when both shape bits are set.
  const VPlan *Plan = Block->getParent();
  if (Plan && isa<VPlanVector>(Plan) && !(Flags & SkipShapes) && Plan->getVPlanDA() &&
      (Flags & CheckShapes))
    verifyDAShape(I);
}

void VPlanVerifier::verifyVLSInsert(const VPInstruction *) const {}

void VPlanVerifier::verifyDAShape(const VPInstruction *I) const {
  // Opcodes from OtherOpsEnd upwards are the plan's own and are not checked. An instruction
  // without a recorded shape is passed over before the lookup.
  auto *DA = dyn_cast<DivergenceAnalysis>(I->getParent()->getParent()->getVPlanDA());
  if (!DA || !DA->getPlan() || I->getOpcode() >= Instruction::OtherOpsEnd ||
      !DA->hasVectorShape(*I))
    return;
  VPVectorShape Held = DA->getVectorShape(*I);
  // The shape is recomputed from the rule for this instruction and compared with the recorded one.
  VPVectorShape Fresh = const_cast<DivergenceAnalysis *>(DA)->computeVectorShape(I);
  std::optional<int64_t> HeldStride = Held.getConstantStride();
  // A different kind is always stale. Strides matter only if the recorded one is constant: 1
  // recorded against 2 recomputed is stale, while an unknown recorded stride accepts any. A
  // recomputed SOAStrided shape is compared by kind alone.
  bool Stale = Fresh.getShapeKind() != Held.getShapeKind() ||
               (HeldStride && Fresh.getShapeKind() != VPVectorShape::SOAStrided &&
                Fresh.getConstantStride() != HeldStride);
  if (Stale) {
    std::string Name = I->getName().str();
    fail("verifyDAShape", "the shape of '" + Name + "' is stale");
  }
}

void VPlanVerifier::verifyHeaderExitPredicates(const VPLoop *L) const {
  SmallVector<VPBasicBlock *, 4> Exiting;
  L->getExitingBlocks(Exiting);
  for (const VPBasicBlock *BB : Exiting) {
    SmallVector<VPBasicBlock *, 2> Succs = BB->getSuccessors();
    // Two successors outside give 2 and fail just as a block with a single successor does.
    unsigned Outside = count_if(Succs, [L](VPBasicBlock *S) { return !L->contains(S); });
    if (Succs.size() != 2 || Outside != 1)
      fail("verifyHeaderExitPredicates",
           "exiting block '" + BB->getName() +
               "' does not end in a two-way branch with one successor outside its loop");
  }
}

// Counts the loop itself plus all nested ones: a loop with two subloops, one of which holds
// another, gives 4.
unsigned VPlanVerifier::countLoopsInLoop(const VPLoop *L) {
  unsigned N = 1;
  for (const VPLoop *Sub : *L)
    N += countLoopsInLoop(Sub);
  return N;
}

unsigned VPlanVerifier::countLoopsInLoop(const Loop *L) {
  unsigned N = 1;
  for (const Loop *Sub : *L)
    N += countLoopsInLoop(Sub);
  return N;
}

unsigned VPlanVerifierLLVM::countLoopsInUnderlyingIR() const {
  return SourceLoop ? countLoopsInLoop(SourceLoop) : 0;
}

void VPlanVerifierLLVM::verify(const VPlanVector *Plan, const Loop *L, unsigned Flags) {
  // A plan without a data layout is not verified at all, since the verifier keeps a reference to
  // it.
  const DataLayout *DL = Plan->getDataLayout();
  if (!DL)
    return;
  VPlanVerifierLLVM(L, *DL).verifyVPlan(Plan, Flags);
}
