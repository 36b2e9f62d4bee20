//===- HIRRegionIdentification.h - Which loop nests become HIR ---*- C++ -*-===//
//
// The function analysis that picks the regions the loop optimiser lifts into
// HIR: loop nests, spans of sibling nests suited to fusion, the whole
// function, or straight-line blocks for loop materialisation. It also owns
// the scoped scalar evolution the later construction phases share, and
// answers their questions about header phis, reachability and region
// membership. Rejections are silent.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRREGIONIDENTIFICATION_H
#define ZEMYX_LOOPOPT_HIRREGIONIDENTIFICATION_H

#include "IRRegion.h"
#include "ScopedScalarEvolution.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

#include <memory>
#include <utility>

namespace llvm {

class AssumptionCache;
class BasicBlock;
class CallInst;
class DominatorTree;
class GEPOperator;
class Instruction;
class Loop;
class LoopInfo;
class PHINode;
class PostDominatorTree;
class ScalarEvolution;
class TargetLibraryInfo;
class Type;
class User;
class Value;

/// A call of "llvm.zemyx.subscript" or its non-exact form (the inlining
/// heuristics' test).
bool isSubscriptCall(const Value *V);

namespace loopopt {

/// "loopopt-stress-testing-mode": how far the profitability thresholds of
/// the loop optimiser are relaxed.
enum StressTestingMode : unsigned { StressOff = 0, StressLow = 1, StressMore = 2, StressMax = 3 };
extern StressTestingMode StressTestingVal;

/// An address computation: a `getelementptr` (instruction or constant
/// expression) or a call of "llvm.zemyx.subscript" or its non-exact form.
using GEPOrSubsOperator = User;
using llvm::isSubscriptCall;

class HIRRegionIdentification {
public:
  /// Kept out of line: an IRRegion is about 2 KB, and the analysis result is
  /// moved into the analysis manager once built, which then takes the buffer
  /// instead of moving every region.
  using RegionList = SmallVector<IRRegion, 0>;
  using LoopSpan = std::pair<SmallVector<const Loop *, 4>, SmallPtrSet<const BasicBlock *, 4>>;

  HIRRegionIdentification(Function &F, LoopInfo &LI, DominatorTree &DT, PostDominatorTree &PDT,
                          AssumptionCache &AC, ScalarEvolution &SE, TargetLibraryInfo &TLI,
                          unsigned OptLevel);
  HIRRegionIdentification(HIRRegionIdentification &&) = default;
  ~HIRRegionIdentification();

  bool invalidate(Function &F, const PreservedAnalyses &PA,
                  FunctionAnalysisManager::Invalidator &Inv);

  RegionList::iterator begin() { return IRRegions.begin(); }
  RegionList::iterator end() { return IRRegions.end(); }
  RegionList::const_iterator begin() const { return IRRegions.begin(); }
  RegionList::const_iterator end() const { return IRRegions.end(); }
  unsigned getNumRegions() const { return IRRegions.size(); }
  ArrayRef<IRRegion> getRegions() const { return IRRegions; }

  ScopedScalarEvolution &getScopedSE() { return *ScopedSE; }
  unsigned getOptLevel() const { return OptLevel; }

  /// Prints the regions, numbered from 1.
  void print(raw_ostream &OS) const;

  // Queries of the later phases.

  bool isRegionBBlock(const BasicBlock *BB) const;
  bool isReachableFrom(const BasicBlock *BB, const SmallPtrSetImpl<const BasicBlock *> &EndBBs,
                       const SmallPtrSetImpl<const BasicBlock *> &FromBBs) const;
  bool isHeaderPhi(const PHINode *Phi) const;
  Value *getHeaderPhiOperand(const PHINode *Phi, bool IsInit) const;
  const Instruction *findIVDefInHeader(const Loop &L, const Instruction *I,
                                       SmallPtrSetImpl<const Instruction *> &Visited) const;
  Type *findPhiElementType(const PHINode *Phi) const;
  const GEPOperator *tracebackToGEPOp(const Value *V,
                                      SmallPtrSetImpl<const Value *> &Visited) const;

  // Acceptance rules usable without an object.

  static bool isGenerable(const BasicBlock *BB, const Loop *L);
  static bool containsUnsupportedTy(const Instruction *I, const Loop *L);
  static bool containsUnsupportedTy(const GEPOrSubsOperator *G, const Loop *L);
  static bool containsUnsupportedIdx(const GEPOrSubsOperator *G, const Loop *L);
  static bool isSupported(Type *Ty, bool IsGEPRelated, const Instruction *I, const Loop *L,
                          bool AllowVector);
  static bool isOnePastEndConstGEP(const GEPOperator *G);

  bool areBBlocksGenerable(const Loop &L) const;
  bool areBBlocksGenerable(Function &F) const;

  /// Whether the function's shape asks for loop concatenation: four or
  /// sixteen single-block top-level loops of four iterations over one local
  /// array.
  bool isLoopConcatenationCandidate() const;
  static bool isLoopConcatenationCandidate(BasicBlock *Header);

private:
  class CostModelAnalyzer;

  void runImpl(Function &F);
  void formRegions(Function &F);
  bool isGenerableLoopnest(const Loop &L, unsigned &Depth,
                           SmallVectorImpl<const Loop *> &GenerableLoops);
  bool isSelfGenerable(const Loop &L, unsigned NestLevel, bool AssumeGenerable,
                       bool &IsUnknownLoop) const;
  void createRegion(ArrayRef<const Loop *> Loops,
                    const SmallPtrSetImpl<const BasicBlock *> *IntermediateBBs);
  bool shouldThrottleLoop(const Loop &L, const SCEV *BTC, bool &IsUnknownLoop) const;
  void computeLoopSpansForFusion(const SmallVectorImpl<const Loop *> &Loops,
                                 SmallVectorImpl<LoopSpan> &Spans) const;
  bool collectIntermediateBBs(const Loop *First, const Loop *Second,
                              SmallPtrSetImpl<const BasicBlock *> &BBs) const;
  bool canFormFunctionLevelRegion(Function &F);
  void createFunctionLevelRegion(Function &F);
  void formRegionsForLoopMaterialization(Function &F);
  /// A constant-size "malloc" marked "local-scope-heap-alloc" whose memory
  /// is only accessed with a constant stride other than its element size.
  bool hasStridedLocalHeapAllocation(Function &F);
  unsigned getLexicalInsertionPos(const BasicBlock *B) const;
  unsigned getInstThreshold() const;

  const unsigned MaxFusionTripCountDiff = 3;
  const unsigned MaxIntermediateBBs = 10;
  const unsigned MinFusionTripCount = 16;

  RegionList IRRegions;
  DenseSet<const BasicBlock *> RegionBBlocks;
  DenseSet<const BasicBlock *> MaterializationBBlocks;
  /// Block positions in the function, made when a span first needs them.
  DenseMap<const BasicBlock *, unsigned> BlockOrder;
  /// The counts of the generable loops, taken while the stock analysis
  /// still held them.
  DenseMap<const Loop *, const SCEV *> GenerableLoopCounts;
  Function *Func;
  LoopInfo *LI;
  DominatorTree *DT;
  /// Read during construction only: later phases change the function.
  PostDominatorTree *PDT;
  ScalarEvolution *SE;
  TargetLibraryInfo *TLI;
  std::unique_ptr<ScopedScalarEvolution> ScopedSE;
  unsigned OptLevel;
};

class HIRRegionIdentificationAnalysis
    : public AnalysisInfoMixin<HIRRegionIdentificationAnalysis> {
  friend AnalysisInfoMixin<HIRRegionIdentificationAnalysis>;
  static AnalysisKey Key;

public:
  using Result = HIRRegionIdentification;
  Result run(Function &F, FunctionAnalysisManager &FAM);
};

/// "require<hir-region-identification>": computes the regions when the
/// analysis manager knows the analysis (pipelines built without the loop
/// optimiser's registration skip it).
class HIRRegionIdentificationRequirePass
    : public PassInfoMixin<HIRRegionIdentificationRequirePass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }
};

/// "print<hir-region-identification>".
class HIRRegionIdentificationPrinterPass
    : public PassInfoMixin<HIRRegionIdentificationPrinterPass> {
public:
  explicit HIRRegionIdentificationPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace loopopt
} // namespace llvm

#endif // ZEMYX_LOOPOPT_HIRREGIONIDENTIFICATION_H
