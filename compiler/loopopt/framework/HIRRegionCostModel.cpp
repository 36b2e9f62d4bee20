//===- HIRRegionCostModel.cpp - Whether a loop is worth building HIR for --===//
//
// Counts the instructions, calls and conditions HIR would have to represent,
// limits their number and the nesting of conditions, restricts calls to those
// later transforms handle, and exempts some loop shapes at level 3 and above.
//
//===----------------------------------------------------------------------===//

#include "HIRGenerability.h"
#include "HIRRegionCostModel.h"
#include "HIRRegionIdentification.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstVisitor.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::loopopt;

// Decides for one loop at a time whether HIR is worth building. The entry point,
// shouldThrottleLoop at the end, first lets through a few loop shapes at level 3 and above, then
// hands the loop to a CostModelAnalyzer. The analyzer accepts or rejects on shape where it can and
// otherwise visits the loop's instructions block by block, adding to running counters. A visit
// that returns false ends the walk and rejects the loop. The counters are never reset, so one
// analyzer object serves one analysis.
static cl::opt<bool>
    CostModelThrottling("hir-cost-model-throttling", cl::init(true), cl::Hidden,
                        cl::desc("Throttles loops deemed non-profitable by the cost model"));

cl::opt<unsigned> llvm::loopopt::LoopOrBBInstThreshold(
    "hir-loop-or-bb-inst-threshold", cl::init(0), cl::Hidden,
    cl::desc("Threshold for maximum number of instructions allowed in a HIR loop or a non-loop "
             "basic block"));

// The zero default is not a limit here or in the next two options. The analyzer reads them only if
// they occur on the command line, so an explicit 0 really means none allowed.
static cl::opt<unsigned>
    LoopCallThreshold("hir-loop-call-threshold", cl::init(0), cl::Hidden,
                      cl::desc("Threshold for maximum number of call instructions allowed in a "
                               "HIR loop"));

static cl::opt<unsigned>
    LoopIfThreshold("hir-loop-if-threshold", cl::init(0), cl::Hidden,
                    cl::desc("Threshold for maximum number of ifs allowed in a HIR loop"));

static cl::opt<unsigned>
    LoopIfNestThreshold("hir-loop-if-nest-threshold", cl::init(0), cl::Hidden,
                        cl::desc("Threshold for maximum number of nested ifs allowed in a HIR "
                                 "loop"));

static cl::opt<unsigned>
    OuterIvdepBBThreshold("outer-ivdep-bb-threshold", cl::init(420), cl::Hidden,
                          cl::desc("Threshold for maximum number of bblocks allowed in outer "
                                   "ivdep loop"));

// Counts direct subloops of an outermost loop, not instructions or blocks.
static cl::opt<unsigned> HugeLoopSize("hir-huge-loop-size", cl::init(42), cl::Hidden,
                                      cl::desc("Threshold for huge loop size"));

unsigned llvm::loopopt::getLoopOrBBInstThreshold(unsigned OptLevel) {
  if (LoopOrBBInstThreshold.getNumOccurrences())
    return LoopOrBBInstThreshold;
  return OptLevel < 3 ? 200 : 400;
}

namespace {

// A null count is treated as not computable. Callers for which null means "do not check the count"
// therefore test for null first.
bool isComputable(const SCEV *S) { return S && !isa<SCEVCouldNotCompute>(S); }

// Matches an unsigned integer loaded through a two-index struct GEP and converted to floating
// point, the cast of something like `p[i].f`. A field address with any other number of indices
// does not match.
bool isStructFieldLoadCast(const Value *V) {
  const auto *Cast = dyn_cast<UIToFPInst>(V);
  const auto *Load = Cast ? dyn_cast<LoadInst>(Cast->getOperand(0)) : nullptr;
  const auto *GEP = Load ? dyn_cast<GetElementPtrInst>(Load->getPointerOperand()) : nullptr;
  return GEP && GEP->getNumIndices() == 2 && GEP->getSourceElementType()->isStructTy();
}

// Recognizes a double sum `s += (double)p[i].f * w`: the phi's only use is an fadd in its own
// block, which feeds back into the phi and adds an fmul. On a match the count of the other factor,
// `w`, goes up by one, so sums sharing a multiplier add up under one key. The caller looks only at
// Counts.
bool checkConvolutionReduction(const PHINode *Phi, SmallDenseMap<const Value *, unsigned, 2> &Counts) {
  if (!Phi->getType()->isDoubleTy())
    return false;
  // Debug records are not uses, so only the one-use form occurs.
  if (!Phi->hasOneUse())
    return false;
  const auto *Add = dyn_cast<BinaryOperator>(*Phi->user_begin());
  if (!Add || Add->getOpcode() != Instruction::FAdd || Add->getParent() != Phi->getParent())
    return false;
  // Without this the fadd would merely use the phi and not carry the sum to the next iteration.
  if (!llvm::is_contained(Phi->incoming_values(), Add))
    return false;
  const Value *Other = Add->getOperand(0) == Phi ? Add->getOperand(1) : Add->getOperand(0);
  const auto *Mul = dyn_cast<BinaryOperator>(Other);
  if (!Mul || Mul->getOpcode() != Instruction::FMul)
    return false;
  // The field may be either factor of the product, so both orders are tried. If both factors
  // match, only the second one is counted.
  if (isStructFieldLoadCast(Mul->getOperand(0))) {
    ++Counts[Mul->getOperand(1)];
    return true;
  }
  if (isStructFieldLoadCast(Mul->getOperand(1))) {
    ++Counts[Mul->getOperand(0)];
    return true;
  }
  return false;
}

bool isInnermostConvolutionLoop(const Loop &L) {
  if (!L.isInnermost() || !L.getExitingBlock())
    return false;
  SmallDenseMap<const Value *, unsigned, 2> Counts;
  for (const PHINode &Phi : L.getHeader()->phis())
    checkConvolutionReduction(&Phi, Counts);
  // At least three sums must share one multiplier. Three header phis that each add a field times
  // `w` give Counts[w] = 3 and match; two sums with `w` and two with `v` do not.
  return llvm::any_of(Counts, [](const auto &Entry) { return Entry.second > 2; });
}

bool isOuterConvolutionLoop(const Loop &L, const SCEV *BTC) {
  if (L.isInnermost() || !L.getExitingBlock())
    return false;
  // Null means the caller has no count for this loop and wants only the shape checked, as
  // isOutermostConvolutionLoop does.
  if (BTC && !isComputable(BTC))
    return false;
  return L.getSubLoops().size() == 2 && isMiddleConvolutionLoop(*L.getSubLoops()[0]) &&
         isMiddleConvolutionLoop(*L.getSubLoops()[1]);
}

bool isOutermostConvolutionLoop(const Loop &L) {
  return L.getExitingBlock() && L.getSubLoops().size() == 1 &&
         isOuterConvolutionLoop(*L.getSubLoops()[0], nullptr);
}

// Follows the chain of single subloops from Inner down to the innermost loop and looks there for a
// switch whose value does not change within Outer. A loop with several subloops on the way ends
// the search with false.
bool containsInvariantSwitchInInnermostLoop(const Loop *Outer, const Loop *Inner,
                                            PostDominatorTree &PDT) {
  while (!Inner->isInnermost()) {
    if (Inner->getSubLoops().size() != 1)
      return false;
    Inner = Inner->getSubLoops()[0];
  }
  for (const BasicBlock *BB : Inner->blocks()) {
    const auto *Switch = dyn_cast<SwitchInst>(BB->getTerminator());
    if (!Switch)
      continue;
    // Arguments, constants and instructions outside Outer count as invariant; only an instruction
    // inside Outer disqualifies the switch.
    const auto *Cond = dyn_cast<Instruction>(Switch->getCondition());
    if (Cond && Outer->contains(Cond))
      continue;
    // The switch block must post-dominate the header, so a switch sitting under some other
    // condition of the loop body does not count.
    if (PDT.dominates(BB, Inner->getHeader()))
      return true;
  }
  return false;
}

bool containsInvariantSwitchInInnermostLoop(const Loop *L, const SCEV *BTC,
                                            PostDominatorTree &PDT) {
  return isComputable(BTC) && containsInvariantSwitchInInnermostLoop(L, L, PDT);
}

bool isHugeOutermostLoop(const Loop *L, const SCEV *BTC) {
  if (BTC && !isComputable(BTC))
    return false;
  return L->getExitingBlock() && !L->getParentLoop() && L->getSubLoops().size() >= HugeLoopSize;
}

// Applies to the opposite case of isHugeOutermostLoop: the loop's own count must be missing or not
// computable. It must also be innermost, directly inside a huge outermost loop, and the last in
// that parent's subloop list. The parent is checked with a null count, so only its shape matters.
bool hasHugeOutermostParentLoop(const Loop *L, const SCEV *BTC) {
  if (BTC && isComputable(BTC))
    return false;
  const Loop *Parent = L->getParentLoop();
  return L->getExitingBlock() && L->isInnermost() && Parent && !Parent->getParentLoop() &&
         isHugeOutermostLoop(Parent, nullptr) && Parent->getSubLoops().back() == L;
}

} // namespace

bool llvm::loopopt::isMiddleConvolutionLoop(const Loop &L) {
  return L.getExitingBlock() && L.getSubLoops().size() == 1 &&
         isInnermostConvolutionLoop(*L.getSubLoops()[0]);
}

// Visitor whose bool result means "keep going". Branches and calls have their own handlers, which
// pass on to visitInstruction when the instruction should be counted; everything else goes there
// directly.
class HIRRegionIdentification::CostModelAnalyzer
    : public InstVisitor<CostModelAnalyzer, bool> {
public:
  CostModelAnalyzer(const HIRRegionIdentification &RI, const Loop &Lp, const SCEV *BTC,
                    bool &IsUnknownLoopOut)
      : RI(RI), Lp(Lp), HeaderDomNode(RI.DT->getNode(Lp.getHeader())),
        IsInnermostLoop(Lp.isInnermost()), HasSingleExitingBlock(Lp.getExitingBlock()),
        IsUnknownLoop(!isComputable(BTC)), OptLevel(RI.OptLevel) {
    // The count is of taken back edges, one less than the iterations, so a constant 16 (17
    // iterations) is still small and 17 is not.
    if (const auto *C = dyn_cast_or_null<SCEVConstant>(BTC))
      IsSmallTripLoop = C->getAPInt().getLoBits(64).getZExtValue() < 17;
    MaxInstThreshold = getLoopOrBBInstThreshold(OptLevel);
    MaxCallThreshold = LoopCallThreshold.getNumOccurrences() ? LoopCallThreshold.getValue() : 60;
    // Without the option, 15 ifs are allowed only for an innermost loop at level 3 or above with
    // one exiting block and a computable count; failing any of these gives 7.
    if (LoopIfThreshold.getNumOccurrences())
      MaxIfThreshold = LoopIfThreshold;
    else
      MaxIfThreshold =
          OptLevel >= 3 && IsInnermostLoop && HasSingleExitingBlock && !IsUnknownLoop ? 15 : 7;
    if (LoopIfNestThreshold.getNumOccurrences())
      MaxIfNestThreshold = LoopIfNestThreshold;
    else
      MaxIfNestThreshold = OptLevel < 3 ? 3 : 7;
    IsUnknownLoopOut = IsUnknownLoop;
  }

  void analyze() { IsProfitable = analyzeImpl(); }
  bool isProfitable() const { return IsProfitable; }

  // Memory accesses, calls that are not free and values scalar evolution cannot model cost one
  // each, except phis of such values. Integer instructions are collected into runs instead, and
  // only the longest run is charged, once per check in analyzeImpl. For add, mul, load, add, store
  // the cost is 2 plus a longest run of 2, so 4.
  bool visitInstruction(const Instruction &I) {
    if (isa<LoadInst>(I) || isa<StoreInst>(I)) {
      ++InstCount;
      endRun();
    } else if (const auto *Call = dyn_cast<CallInst>(&I)) {
      if (!isFreeCall(*Call)) {
        ++InstCount;
        ++CallCount;
      }
      endRun();
    } else if (!RI.SE->isSCEVable(I.getType())) {
      // A phi outside scalar evolution, such as a floating-point one, costs one per incoming
      // value.
      if (const auto *Phi = dyn_cast<PHINode>(&I))
        InstCount += Phi->getNumIncomingValues();
      else
        ++InstCount;
      endRun();
    } else if (I.getType()->isIntegerTy()) {
      ++ScevRunLength;
    } else {
      endRun();
    }
    return InstCount <= MaxInstThreshold && CallCount <= MaxCallThreshold;
  }

  // In an innermost loop that is small or compiled at level 3 or above, any call is acceptable and
  // only the count limits it. Elsewhere the callee must be known with a matching type, which
  // excludes indirect calls, and must be an intrinsic, an available library function or one with a
  // vector form.
  bool visitCallInst(const CallInst &CI) {
    if (IsInnermostLoop && (IsSmallTripLoop || OptLevel >= 3))
      return visitInstruction(CI);
    const Function *Callee = CI.getCalledFunction();
    if (!Callee || Callee->getFunctionType() != CI.getFunctionType())
      return false;
    LibFunc Func;
    const bool Acceptable =
        Callee->isIntrinsic() ||
        (RI.TLI->getLibFunc(Callee->getName(), Func) && RI.TLI->has(Func)) ||
        RI.TLI->isFunctionVectorizable(Callee->getName()) ||
        Callee->hasFnAttribute("vector-variants");
    if (!Acceptable)
      return false;
    return visitInstruction(CI);
  }

  bool visitBranchInst(const BranchInst &BI) {
    if (BI.isUnconditional())
      return visitInstruction(BI);
    // The conditional branch costs nothing itself, so the run that ends here has to be recorded by
    // hand. analyzeImpl clears the current run before the next block.
    MaxScevRunLength = std::max(MaxScevRunLength, ScevRunLength);
    const BasicBlock *BB = BI.getParent();
    if (BB == Lp.getHeader() || BB == Lp.getLoopLatch())
      return true;
    // Climbs the dominator tree from this block up to, but not including, the header and counts
    // the blocks that have one predecessor and end in a branch. The block itself is included; join
    // blocks are not. With two such blocks the result is 2, and the check below compares 3 with
    // the limit.
    unsigned IfNest = 0;
    for (const DomTreeNode *N = RI.DT->getNode(BB); N && N != HeaderDomNode; N = N->getIDom()) {
      const BasicBlock *Block = N->getBlock();
      if (Block->getSinglePredecessor() && isa<BranchInst>(Block->getTerminator()))
        ++IfNest;
    }
    // A top-level if on a value from outside the innermost loop is accepted without using up the
    // if limit.
    if (IfNest == 0 && IsInnermostLoop) {
      const auto *Cond = dyn_cast<Instruction>(BI.getCondition());
      if (!Cond || !Lp.contains(Cond))
        return true;
    }
    if (IfNest + 1 > MaxIfNestThreshold)
      return false;
    if (++IfCount > MaxIfThreshold)
      return false;
    if (!HasSingleExitingBlock)
      return true;
    const BasicBlock *T = BI.getSuccessor(0);
    const BasicBlock *F = BI.getSuccessor(1);
    // Each successor must either be reached only through this block, like a then arm, or lie on
    // every path out of it, like the join. A jump into a block shared with other code meets
    // neither test.
    auto structured = [&](const BasicBlock *S) {
      return RI.DT->dominates(BB, S) || RI.PDT->dominates(S, BB);
    };
    return structured(T) && structured(F);
  }

private:
  void endRun() {
    MaxScevRunLength = std::max(MaxScevRunLength, ScevRunLength);
    ScevRunLength = 0;
  }

  // Free calls are subscript intrinsics and those LLVM treats like an assume. They still end a run
  // of integer instructions.
  static bool isFreeCall(const CallInst &Call) {
    const Function *Callee = Call.getCalledFunction();
    if (!Callee || Callee->getFunctionType() != Call.getFunctionType() || !Callee->isIntrinsic())
      return false;
    if (isSubscriptCall(&Call))
      return true;
    const auto *II = dyn_cast<IntrinsicInst>(&Call);
    return II && II->isAssumeLikeIntrinsic();
  }

  // The order matters: the first three checks accept a loop outright, before the exit and
  // unknown-count checks could reject it and before anything is counted.
  bool analyzeImpl() {
    if (Lp.getExitBlock()) {
      Instruction *Begin = getBeginLoopDirective(Lp, *RI.LI);
      if (Begin && Begin->getParent())
        return true;
    }
    // The first instruction is a phi and the second is not, so this is a one-block loop with
    // exactly one phi.
    if (OptLevel >= 3 && !IsUnknownLoop && Lp.getNumBlocks() == 1) {
      const BasicBlock *Header = Lp.getHeader();
      if (isa<PHINode>(Header->front()) && Header->getFirstNonPHIIt() == std::next(Header->begin()))
        return true;
    }
    if (MDNode *LoopID = Lp.getLoopID()) {
      for (const MDOperand &Op : drop_begin(LoopID->operands())) {
        const auto *N = dyn_cast_or_null<MDNode>(Op.get());
        if (!N || N == LoopID || N->getNumOperands() == 0)
          continue;
        const auto *Name = dyn_cast_or_null<MDString>(N->getOperand(0).get());
        if (!Name || !Name->getString().starts_with("llvm.loop.vectorize.ivdep"))
          continue;
        // An outer loop with more blocks than the threshold gets no shortcut and goes through the
        // ordinary checks below.
        if (IsInnermostLoop || Lp.getNumBlocks() <= OuterIvdepBBThreshold)
          return true;
        break;
      }
    }
    if (!HasSingleExitingBlock && !IsInnermostLoop) {
      SmallVector<BasicBlock *, 4> Exits;
      Lp.getUniqueExitBlocks(Exits);
      if (Exits.empty())
        return false;
      // Exits that end in unreachable are ignored: one returning exit plus several aborting ones
      // pass, two returning exits do not.
      unsigned NotUnreachable = 0;
      for (const BasicBlock *Exit : Exits)
        if (!isa<UnreachableInst>(Exit->getTerminator()))
          ++NotUnreachable;
      if (NotUnreachable > 1)
        return false;
    }
    if (IsUnknownLoop) {
      if (OptLevel < 3 && Lp.getNumBlocks() > 1)
        return false;
      if (!IsInnermostLoop)
        return false;
    }
    // For an outer loop only its own blocks are counted; blocks of subloops are skipped.
    for (BasicBlock *BB : Lp.blocks()) {
      if (!IsInnermostLoop && RI.LI->getLoopFor(BB) != &Lp)
        continue;
      const unsigned Size = BB->size();
      // Cheap test on raw size before visiting. With a limit of 200 and 50 already counted, a
      // block of 351 instructions is refused at once, since 401 exceeds 400.
      if (InstCount + Size > 2 * MaxInstThreshold) {
        InstCount += Size;
        return false;
      }
      ScevRunLength = 0;
      for (Instruction &I : *BB)
        if (!visit(I))
          return false;
      // The longest run so far is added for the comparison only; on success InstCount stays
      // without it, so it is not charged again for each block.
      if (InstCount + MaxScevRunLength > MaxInstThreshold) {
        InstCount += MaxScevRunLength;
        return false;
      }
    }
    return true;
  }

  const HIRRegionIdentification &RI;
  const Loop &Lp;
  const DomTreeNode *HeaderDomNode;
  bool IsInnermostLoop;
  bool HasSingleExitingBlock;
  bool IsUnknownLoop;
  bool IsSmallTripLoop = false;
  bool IsProfitable = true;
  unsigned OptLevel;
  unsigned InstCount = 0;
  unsigned CallCount = 0;
  unsigned IfCount = 0;
  unsigned ScevRunLength = 0;
  unsigned MaxScevRunLength = 0;
  unsigned MaxInstThreshold;
  unsigned MaxCallThreshold;
  unsigned MaxIfThreshold;
  unsigned MaxIfNestThreshold;
};

// True means no HIR for this loop. The early returns keep the loop and leave IsUnknownLoop as the
// caller set it; only the analyzer's constructor writes it.
bool HIRRegionIdentification::shouldThrottleLoop(const Loop &L, const SCEV *BTC,
                                                 bool &IsUnknownLoop) const {
  if (!CostModelThrottling || StressTestingVal == StressMax)
    return false;
  if (OptLevel >= 3 &&
      (isOuterConvolutionLoop(L, BTC) || isOutermostConvolutionLoop(L) ||
       containsInvariantSwitchInInnermostLoop(&L, BTC, *PDT) ||
       hasHugeOutermostParentLoop(&L, BTC) || isHugeOutermostLoop(&L, BTC)))
    return false;
  CostModelAnalyzer Analyzer(*this, L, BTC, IsUnknownLoop);
  Analyzer.analyze();
  return !Analyzer.isProfitable();
}
