//===- HIRFramework.h - Owner of one function's HIR -------------*- C++ -*-===//
//
// The framework owns everything the HIR of one function is made of: the
// blob table, the factories of expressions and references, and the symbase
// counter. Destroying it frees every object its factories still own.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRFRAMEWORK_H
#define ZEMYX_LOOPOPT_HIRFRAMEWORK_H

#include "DDRefUtils.h"
#include "HIRAnalysisBase.h"
#include "framework/HIRBlobTable.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace llvm {

class AAResults;
class DataLayout;
class DominatorTree;
class Function;
class LLVMContext;
class LoopInfo;
class Module;
class PostDominatorTree;
class ScalarEvolution;

namespace loopopt {

class HIRAnalysisBase;
class HIRAnalysisProvider;
class HIRCleanup;
class HIRCreation;
class HIRLoopFormation;
class HIRParser;
class HIRScalarSymbaseAssignment;
class HIRRegionIdentification;
class HIRSCCFormation;
class HLInst;
class HLNodeUtils;
class HLRegion;

/// "hir-framework-debug": the construction step after which the framework
/// stops, leaving HIR as that step made it.
enum class HIRFrameworkDebugEnum : unsigned {
  None = 0,
  Creation = 1,
  Cleanup = 2,
  LoopFormation = 3,
  ScalarSymbaseAssignment = 4,
  Parser = 5,
  SymbaseAssignment = 6,
};

/// Whether `F` is compiled from Fortran ("zemyx-lang"="fortran").
bool isFortran(const Function &F);

/// The framework's provider: one look-up per cached analysis, in the order
/// of `HIRAnalysisBase::HIRAnalysisVal`. A look-up returns the result
/// already computed for the function, or null; it never computes one.
class HIRFrameworkAnalysisProvider final : public HIRAnalysisProvider {
public:
  static constexpr unsigned NumAnalyses = 8;
  using LookupFn = std::function<HIRAnalysisBase *()>;

  HIRFrameworkAnalysisProvider() = default;
  explicit HIRFrameworkAnalysisProvider(std::array<LookupFn, NumAnalyses> Lookups)
      : Lookups(std::move(Lookups)) {}

  /// The cached result of analysis `ID`, or null.
  HIRAnalysisBase *get(unsigned ID) const;
  void forEachCached(function_ref<void(HIRAnalysisBase &)> Fn) const override;

private:
  std::array<LookupFn, NumAnalyses> Lookups;
};

class HIRFramework {
public:
  /// `BaseScalars` (may be null) names the value of each scalar symbase.
  HIRFramework(Function &F, ScalarEvolution &SE,
               const HIRBaseScalarSource *BaseScalars = nullptr, LoopInfo *LI = nullptr);
  /// Builds the HIR of every region region identification chose in `F`
  /// (stopping early under "hir-framework-debug").
  HIRFramework(Function &F, DominatorTree &DT, PostDominatorTree &PDT, LoopInfo &LI,
               AAResults &AA, HIRRegionIdentification &RI, HIRSCCFormation &SCCF,
               HIRFrameworkAnalysisProvider Provider);
  HIRFramework(const HIRFramework &) = delete;
  HIRFramework &operator=(const HIRFramework &) = delete;
  ~HIRFramework();

  Function &getFunction() const { return F; }
  Module &getModule() const;
  LLVMContext &getContext() const;
  const DataLayout &getDataLayout() const;
  ScalarEvolution &getSE() const { return SE; }
  /// The function's loops; null when the framework was made without them.
  LoopInfo *getLoopInfo() const { return LI; }
  /// Computed on the first call and kept: later CFG changes do not change
  /// the answer.
  bool functionHasIrreducibleCFG();
  /// See `HIRParser::isLiveoutCopy`.
  static bool isLiveoutCopy(const HLInst *I);

  HIRBlobTable &getBlobTable() { return Blobs; }
  DDRefUtils &getDDRefUtils() { return DDRU; }
  CanonExprUtils &getCanonExprUtils() { return DDRU.getCanonExprUtils(); }
  BlobUtils &getBlobUtils() { return DDRU.getBlobUtils(); }

  /// The largest symbase handed out so far in the function.
  unsigned getMaxSymbase() const { return MaxSymbase; }
  void setMaxSymbase(unsigned Symbase) { MaxSymbase = Symbase; }
  /// A fresh symbase: the counter + 1, stored back.
  unsigned getNewSymbase() { return ++MaxSymbase; }
  /// The cached analyses' provider; null until one is connected, and then
  /// every invalidation finds no analysis.
  const HIRAnalysisProvider *getAnalysisProvider() const { return AnalysisProvider; }
  void setAnalysisProvider(const HIRAnalysisProvider *P) { AnalysisProvider = P; }

  // Construction results; null or empty for a framework made only for the
  // blob table and factories.

  /// The node utilities made by the constructing framework.
  HLNodeUtils *getHLNodeUtilsPtr() const { return HNU.get(); }
  /// The regions in region order.
  ArrayRef<HLRegion *> getRegions() const { return Regions; }
  HIRCreation *getHIRCreation() const { return Creation.get(); }
  HIRCleanup *getHIRCleanup() const { return Cleanup.get(); }
  HIRLoopFormation *getHIRLoopFormation() const { return LoopFormation.get(); }
  HIRScalarSymbaseAssignment *getHIRScalarSymbaseAssignment() const { return ScalarSA.get(); }
  /// The parser; null until construction reached it.
  HIRParser *getHIRParser() const { return Parser.get(); }
  DominatorTree *getDomTree() const { return DT; }
  PostDominatorTree *getPostDomTree() const { return PDT; }
  AAResults *getAA() const { return AA; }
  HIRRegionIdentification *getRegionIdentification() const { return RI; }
  HIRSCCFormation *getSCCFormation() const { return SCCF; }

  /// Makes array dimensions that start at a constant other than zero start
  /// at zero (the lower folded into the subscript), per base pointer, in
  /// every dimension position where all references of that base allow it.
  void normalizeLowerBounds(HLRegion *Reg);
  /// The same over the given references.
  static void normalizeLowerBounds(ArrayRef<RegDDRef *> Refs);

  /// Attaches the zero-trip tests loop formation left for after parsing:
  /// a pair is taken only when the loop is still in a region and counted,
  /// the if has no else branch and is the loop's parent, and the test can
  /// be set up. The temps the test reads become live into the loop.
  void processDeferredZtts();

  /// Runs the verifier when "hir-verify" is on; true when HIR is sound.
  bool verify() const;

private:
  void runImpl();
  /// Gives the memory references of each region the symbases of their
  /// alias sets.
  void assignMemorySymbases();
  /// Bounds the trip counts of loops without a constant count by their
  /// upper bounds and by the arrays they index.
  class MaxTripCountEstimator;
  void estimateMaxTripCounts();

  Function &F;
  ScalarEvolution &SE;
  LoopInfo *LI;
  std::optional<bool> IrreducibleCFG;
  /// Symbases 1 (constants) and 2 (computed terminal expressions) are
  /// reserved, so the first temp or memory class is 3.
  unsigned MaxSymbase = 2;
  const HIRAnalysisProvider *AnalysisProvider = nullptr;
  /// The blob table's view of the base scalars: the constructing framework
  /// points it at scalar symbase assignment once that exists.
  struct BaseScalarForwarder final : HIRBaseScalarSource {
    Value *getBaseScalar(unsigned Symbase) const override {
      return Target ? Target->getBaseScalar(Symbase) : nullptr;
    }
    const HIRBaseScalarSource *Target = nullptr;
  } BaseScalarsOfPhases;
  // The table outlives the factories, whose objects name its entries.
  HIRBlobTable Blobs;
  DDRefUtils DDRU;
  DominatorTree *DT = nullptr;
  PostDominatorTree *PDT = nullptr;
  AAResults *AA = nullptr;
  HIRRegionIdentification *RI = nullptr;
  HIRSCCFormation *SCCF = nullptr;
  HIRFrameworkAnalysisProvider Provider;
  // Declared before the phases: destroyed after them, so every node still
  // exists while a phase is torn down.
  std::unique_ptr<HLNodeUtils> HNU;
  std::unique_ptr<HIRCreation> Creation;
  std::unique_ptr<HIRCleanup> Cleanup;
  std::unique_ptr<HIRLoopFormation> LoopFormation;
  std::unique_ptr<HIRScalarSymbaseAssignment> ScalarSA;
  std::unique_ptr<HIRParser> Parser;
  SmallVector<HLRegion *, 4> Regions;
};

} // namespace loopopt
} // namespace llvm

#endif
