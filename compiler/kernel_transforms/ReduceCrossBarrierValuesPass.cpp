//===- ReduceCrossBarrierValuesPass.cpp - Recompute cheap values after barriers ===//

#include "ReduceCrossBarrierValuesPass.h"

#include "BarrierRegionInfo.h"
#include "BuiltinLibInfoAnalysis.h"
#include "DataPerBarrierPass.h"
#include "DataPerValuePass.h"
#include "Utils/BarrierUtils.h"
#include "WIRelatedValuePass.h"

#include "llvm/Analysis/DominanceFrontier.h"
#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

// Recomputes work-item related values in the barrier region that uses them, so that the use no
// longer reads a value computed before the barrier. Crossing uses are taken in region order; for
// each one the instructions behind it are gathered and checked, then cloned at the region's header
// or merged there by a PHI. The copies are remembered per region and traced back to their
// originals, so later uses share them. Instructions left without readers are erased only after the
// last use, because the maps and the saved insertion points hold plain pointers until then.
#define DEBUG_TYPE "sycl-kernel-reduce-cross-barrier-values"

static cl::opt<unsigned> CopyInstructionThreshold(
    "sycl-barrier-copy-instruction-threshold", cl::init(15), cl::Hidden,
    cl::desc("Largest number of work-item related instructions copied after a "
             "barrier for one use of a value that crosses it"));

namespace {

/// One function's rewrite.
class CrossBarrierReduction {
public:
  CrossBarrierReduction(DataPerBarrier &DPB, WIRelatedValue &WRV, RuntimeService &RS,
                        BarrierRegionInfo &RI)
      : m_dataPerBarrier(DPB), m_wiRelated(WRV), m_runtime(RS), m_regions(RI) {}

  /// The number of crossing uses redirected to copies.
  unsigned run(const DataPerValue::CrossBarrierUses &Crossing);

private:
  bool collectDependencies(Use *U, SmallVectorImpl<Use *> &Dependencies);
  bool isSafeToCopy(Instruction *I);
  void copyAndReplaceUses(ArrayRef<Use *> Dependencies, BasicBlock *Header,
                          Instruction *InsertPoint);
  Instruction *insertPointOf(BasicBlock *Header);
  Value *copyIn(BasicBlock *Header, Value *V) {
    auto region = m_copies.find(Header);
    if (region == m_copies.end())
      return nullptr;
    return region->second.lookup(sourceOf(V));
  }
  // One lookup is enough: a copy is recorded under the original it stems from, never under another
  // copy.
  Value *sourceOf(Value *V) {
    auto found = m_sources.find(V);
    return found == m_sources.end() ? V : found->second;
  }

  DataPerBarrier &m_dataPerBarrier;
  WIRelatedValue &m_wiRelated;
  RuntimeService &m_runtime;
  BarrierRegionInfo &m_regions;

  // Region header, then original value, then the copy that serves this region.
  DenseMap<BasicBlock *, MapVector<Value *, Value *>> m_copies;
  DenseMap<Value *, Value *> m_sources;
  DenseMap<BasicBlock *, Instruction *> m_insertPoints;
  // Instructions that may have lost their last reader: displaced originals and the copies
  // themselves. It can hold duplicates.
  SmallVector<Instruction *, 16> m_candidates;
};

/// The block a use is made in: the incoming block for a PHI node.
BasicBlock *useBlock(const Use *U) {
  auto *user = cast<Instruction>(U->getUser());
  if (auto *phi = dyn_cast<PHINode>(user))
    return phi->getIncomingBlock(*U);
  return user->getParent();
}

/// The function `Call` calls directly, when its type is the call's.
Function *directCallee(const CallBase *Call) {
  auto *callee = dyn_cast<Function>(Call->getCalledOperand()->stripPointerCasts());
  return callee && callee->getFunctionType() == Call->getFunctionType() ? callee : nullptr;
}

} // namespace

// The point is fixed at the first request. Looked up again after a clone was inserted, it would be
// that clone, and new clones would land above the ones they read.
Instruction *CrossBarrierReduction::insertPointOf(BasicBlock *Header) {
  Instruction *&point = m_insertPoints[Header];
  if (!point) {
    point = &*Header->getFirstNonPHIIt();
    if (BarrierUtils::isBarrierOrDummyBarrierCall(point))
      point = point->getNextNode();
  }
  return point;
}

// A clone must give the same value at a later place. Memory may have changed across the barrier, a
// cloned alloca would be different storage, and a PHI has meaning only in its own block. Calls are
// accepted solely on the runtime service's word about the callee's name.
bool CrossBarrierReduction::isSafeToCopy(Instruction *I) {
  if (auto *call = dyn_cast<CallBase>(I)) {
    Function *callee = directCallee(call);
    return callee && m_runtime.isSafeToSpeculativeExecute(callee->getName());
  }
  if (isa<AllocaInst>(I) || I->mayReadOrWriteMemory())
    return false;
  if (I->isTerminator() || isa<PHINode>(I) || I->isEHPad())
    return false;
  return !I->mayThrow();
}

// On success the list holds the uses to copy, operands first; copyAndReplaceUses takes its last
// entry as the crossing use. On failure it may be partly filled and must be dropped.
bool CrossBarrierReduction::collectDependencies(Use *U,
                                                SmallVectorImpl<Use *> &Dependencies) {
  // A call through a pointer may reach a function with synchronisation as
  // well, whose arguments travel the same way.
  if (auto *call = dyn_cast<CallBase>(U->getUser())) {
    if (call->isIndirectCall())
      return false;
    if (Function *callee = directCallee(call);
        callee && m_dataPerBarrier.hasSyncInstruction(callee))
      return false;
  }

  // Post-order over the operand uses: every operand before its value, `U`
  // last.
  SmallPtrSet<Use *, 16> visited;
  // The flag marks an entry whose operands are already on the stack. For a use of c = a + b, the
  // order becomes a, b, c.
  SmallVector<std::pair<Use *, bool>, 16> stack{{U, false}};
  SmallVector<Use *, 16> order;
  while (!stack.empty()) {
    auto [W, expanded] = stack.pop_back_val();
    if (expanded) {
      order.push_back(W);
      continue;
    }
    if (!visited.insert(W).second)
      continue;
    stack.push_back({W, true});
    if (auto *I = dyn_cast<Instruction>(W->get()))
      for (Use &operand : reverse(I->operands()))
        stack.push_back({&operand, false});
  }

  SmallPtrSet<Instruction *, 16> distinct;
  for (Use *W : order) {
    auto *I = dyn_cast<Instruction>(W->get());
    // Other values are not copied, so a clone goes on reading the original.
    if (!I || !m_wiRelated.isWIRelated(I))
      continue;
    distinct.insert(I);
    // Instructions are counted once but each use is kept, since every operand needs redirecting: g
    // * g adds one for g yet lists two uses of it. With the default of 15, a sixteenth instruction
    // rejects the whole use.
    if (distinct.size() > CopyInstructionThreshold || !isSafeToCopy(I))
      return false;
    Dependencies.push_back(W);
  }
  return !distinct.empty();
}

void CrossBarrierReduction::copyAndReplaceUses(ArrayRef<Use *> Dependencies,
                                               BasicBlock *Header,
                                               Instruction *InsertPoint) {
  MapVector<Value *, Value *> &copies = m_copies[Header];
  SmallPtrSet<Value *, 8> phiMade;
  // A header that does not start with a barrier is reached from other regions, which may already
  // hold the value.
  const bool joinPoint =
      !BarrierUtils::isBarrierOrDummyBarrierCall(&*Header->getFirstNonPHIIt());
  for (Use *W : Dependencies) {
    if (phiMade.contains(W->getUser()))
      continue;
    // An earlier rewrite may have made this operand a copy from another region; the original is
    // the key all regions share.
    auto *source = cast<Instruction>(sourceOf(W->get()));
    if (copies.count(source))
      continue;
    Value *copy = nullptr;
    if (joinPoint && !pred_empty(Header)) {
      SmallVector<Value *, 4> incoming;
      // A PHI needs the value from every predecessor, either the original or that region's copy.
      // If regions A and B both have one, the PHI merges them; if B has none, the list is emptied
      // and the instruction is cloned instead.
      for (BasicBlock *pred : predecessors(Header)) {
        BasicBlock *predHeader = m_regions.getRegionHeaderFor(pred);
        if (predHeader == source->getParent()) {
          incoming.push_back(source);
        } else if (Value *there = copyIn(predHeader, source)) {
          incoming.push_back(there);
        } else {
          incoming.clear();
          break;
        }
      }
      if (!incoming.empty()) {
        PHINode *phi = PHINode::Create(source->getType(), incoming.size(), "",
                                       Header->begin());
        unsigned i = 0;
        // Both walks must see the predecessors in the same order, as values are paired with blocks
        // by position.
        for (BasicBlock *pred : predecessors(Header))
          phi->addIncoming(incoming[i++], pred);
        phiMade.insert(W->get());
        copy = phi;
      }
    }
    if (!copy) {
      Instruction *clone = source->clone();
      // Operands come earlier in the list, so their copies already stand above this clone. It
      // still reads the original operands until the loop below redirects them.
      clone->insertBefore(InsertPoint->getIterator());
      clone->setDebugLoc(InsertPoint->getDebugLoc());
      copy = clone;
    }
    copies[source] = copy;
    m_sources[copy] = source;
    copy->setName(source->getName() + ".copy");
    // Later walks can reach this copy as an operand and must still treat it as work-item related.
    m_wiRelated.setWIRelated(copy, true);
    // A copy may end up unread, for instance when its only user received a PHI instead of a clone.
    m_candidates.push_back(cast<Instruction>(copy));
  }

  // The crossing use reads the copy; every copied instruction reads the
  // copies of its operands.
  Use *U = Dependencies.back();
  if (auto *old = dyn_cast<Instruction>(U->get()))
    m_candidates.push_back(old);
  U->set(copies.lookup(sourceOf(U->get())));
  for (Use *W : reverse(Dependencies.drop_back())) {
    auto *user = dyn_cast<Instruction>(copies.lookup(sourceOf(W->getUser())));
    // A PHI's operands are its incoming values, so the original's operand numbers do not apply to
    // it.
    if (!user || isa<PHINode>(user))
      continue;
    Value *operandCopy = copies.lookup(sourceOf(W->get()));
    if (!operandCopy)
      continue;
    if (auto *old = dyn_cast<Instruction>(user->getOperand(W->getOperandNo())))
      m_candidates.push_back(old);
    // A clone keeps its original's operand layout, so the number fits: y.copy = x * 2 becomes
    // y.copy = x.copy * 2.
    user->setOperand(W->getOperandNo(), operandCopy);
  }
}

unsigned CrossBarrierReduction::run(const DataPerValue::CrossBarrierUses &Crossing) {
  // Region order, then program order within a block.
  DenseMap<BasicBlock *, unsigned> regionIndex;
  unsigned index = 0;
  for (auto &[header, blocks] : m_regions.Regions)
    regionIndex[header] = index++;
  auto rank = [&](BasicBlock *BB) { return regionIndex.lookup(m_regions.getRegionHeaderFor(BB)); };

  SmallVector<Use *, 16> uses;
  for (auto &[I, set] : Crossing)
    uses.append(set.begin(), set.end());
  // Earlier regions go first, so their copies exist when a later join looks for them in its
  // predecessors.
  llvm::stable_sort(uses, [&](Use *A, Use *B) {
    auto *userA = cast<Instruction>(A->getUser());
    auto *userB = cast<Instruction>(B->getUser());
    if (userA->getParent() == userB->getParent())
      return userA != userB && userA->comesBefore(userB);
    return rank(userA->getParent()) < rank(userB->getParent());
  });

  unsigned count = 0;
  for (Use *U : uses) {
    BasicBlock *header = m_regions.getRegionHeaderFor(useBlock(U));
    SmallVector<Use *, 16> dependencies;
    if (!collectDependencies(U, dependencies))
      continue;
    copyAndReplaceUses(dependencies, header, insertPointOf(header));
    ++count;
  }
  if (!count)
    return 0;

  SetVector<Instruction *> candidates(m_candidates.begin(), m_candidates.end());
  // Repeats because erasing a reader can free its operand: with x listed before y = x * 2, the
  // first round removes y and the second x.
  for (bool erased = true; erased;) {
    erased = false;
    for (Instruction *&I : m_candidates)
      if (I && candidates.contains(I) && I->use_empty()) {
        candidates.remove(I);
        I->eraseFromParent();
        erased = true;
      }
  }
  return count;
}

PreservedAnalyses ReduceCrossBarrierValuesPass::run(Module &M, ModuleAnalysisManager &MAM) {
  auto &DPV = MAM.getResult<DataPerValueAnalysis>(M);
  auto &DPB = MAM.getResult<DataPerBarrierAnalysis>(M);
  auto &WRV = MAM.getResult<WIRelatedValueAnalysis>(M);
  RuntimeService &RS = MAM.getResult<BuiltinLibInfoAnalysis>(M).getRuntimeService();
  auto &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();

  bool changed = false;
  for (Function &F : M) {
    if (F.isDeclaration() || F.hasOptNone())
      continue;
    const DataPerValue::CrossBarrierUses &crossing = DPV.getCrossBarrierUses(&F);
    if (crossing.empty())
      continue;
    auto &DT = FAM.getResult<DominatorTreeAnalysis>(F);
    auto &DF = FAM.getResult<DominanceFrontierAnalysis>(F);
    BarrierRegionInfo regions(&F, &DF, &DT);
    if (!regions.Valid)
      continue;
    unsigned count = CrossBarrierReduction(DPB, WRV, RS, regions).run(crossing);
    if (!count)
      continue;
    changed = true;
    FAM.getResult<OptimizationRemarkEmitterAnalysis>(F).emit([&] {
      return OptimizationRemark(DEBUG_TYPE, "ReduceCrossBarrierValues", &F)
             << Twine(count).str() << " cross-barrier uses are erased in function "
             << F.getName();
    });
  }
  if (!changed)
    return PreservedAnalyses::all();
  // Instructions change but blocks and edges do not, and the work-item marks were updated along
  // the way. The per-value analysis is left out, since its crossing uses are now outdated.
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  PA.preserve<DataPerBarrierAnalysis>();
  PA.preserve<WIRelatedValueAnalysis>();
  PA.preserve<DominatorTreeAnalysis>();
  PA.preserve<DominanceFrontierAnalysis>();
  return PA;
}
