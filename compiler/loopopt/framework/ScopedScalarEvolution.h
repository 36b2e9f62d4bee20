//===- ScopedScalarEvolution.h - Scalar evolution relative to loops -*- C++ -*-===//
//
// The scalar-evolution analysis HIR construction uses. It owns one stock
// ScalarEvolution over the function's real LoopInfo (also the "unscoped"
// analysis) and answers every query relative to a scope: a list of
// outermost loops. Add-recurrences of loops that are neither scope loops nor
// nested in one are rewritten into the unknown of that loop's header phi,
// so expressions of the scoped analysis vary only inside the scope.
//
// The SSA-deconstruction markers change the answers too: an instruction
// carrying "out.de.ssa" or "live.range.de.ssa" is the unknown of itself, an
// "in.de.ssa" copy is its operand's expression, and an instruction whose
// operands reach a marked one is rebuilt from its operands' expressions.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_SCOPEDSCALAREVOLUTION_H
#define ZEMYX_LOOPOPT_SCOPEDSCALAREVOLUTION_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/ScalarEvolution.h"

#include <optional>

namespace llvm {

class AssumptionCache;
class BranchInst;
class DominatorTree;
class Function;
class Instruction;
class Loop;
class LoopInfo;
class MDNode;
class TargetLibraryInfo;

namespace loopopt {

/// The kinds of the SSA-deconstruction markers, by metadata kind.
enum class HIRLiveKind : unsigned {
  LiveIn = 0,     ///< "in.de.ssa"
  LiveOut = 1,    ///< "out.de.ssa"
  LiveRange = 2,  ///< "live.range.de.ssa"
  Traceback = 3,  ///< "traceback.de.ssa"
};

/// Registers the four marker kinds in their order, so that their ids (and
/// the order in which an instruction's markers print) do not depend on
/// which kind is asked for first.
void registerHIRMDKinds(LLVMContext &Context);
/// The metadata kind id of the marker.
unsigned getHIRMDKindID(LLVMContext &Context, HIRLiveKind Kind);
/// The instruction's marker node of `Kind`, or null.
MDNode *getHIRMetadata(const Instruction *I, HIRLiveKind Kind);
/// True when `S` contains an add-recurrence of `L`.
bool containsLoopAddRecurrence(const SCEV *S, const Loop *L);

class HIRRegionIdentification;

/// True when an exit test of `L` sits above a chain of instructions the
/// stock analysis holds opaque, so long that computing the count (which
/// recurses once per link) could overflow a worker's stack. Such a loop is
/// neither counted nor taken into a region.
bool hasDeepExitTestChain(const Loop &L);

/// Whether taking `Br` towards its true (with `IsElse` its false) successor
/// implies that `L`'s latch comparison holds for the IV's value one step
/// before its start: the branch guards the loop's first iteration.
/// `AtScope` gives the expressions of the comparison's operands (default:
/// the stock analysis at `L`).
bool isLoopZtt(ScalarEvolution &SE, const Loop *L, const BranchInst *Br, bool IsElse,
               function_ref<const SCEV *(Value *)> AtScope = nullptr);

class ScopedScalarEvolution {
public:
  /// `AllowNoWrapFallback` is accepted for the callers' sake: the stock
  /// analysis is the unscoped one, so its no-wrap flags are already those
  /// of the unscoped expressions.
  ScopedScalarEvolution(Function &F, TargetLibraryInfo &TLI, AssumptionCache &AC,
                        DominatorTree &DT, LoopInfo &LI, bool AllowNoWrapFallback);
  ScopedScalarEvolution(const ScopedScalarEvolution &) = delete;
  ScopedScalarEvolution &operator=(const ScopedScalarEvolution &) = delete;
  ~ScopedScalarEvolution();

  /// Replaces the scope, drops the façade's caches and makes the stock
  /// analysis forget every loop (expression nodes stay valid), so that
  /// answers follow changes the construction phases made to the IR.
  void setScope(ArrayRef<const Loop *> Loops);
  ArrayRef<const Loop *> getScope() const { return Scope; }
  /// `setScope` for the phases that go region by region and report every
  /// value they change through `forgetValue` (their block splits change no
  /// expression and no trip count): the façade's caches are dropped, the
  /// stock analysis keeps its answers, as forgetting every loop (or each
  /// region's loops with all their users) per region makes long functions
  /// quadratic.
  void setScopeOfRegion(ArrayRef<const Loop *> Loops);
  /// `setScopeOfRegion` for the first phase after SSA deconstruction: the
  /// marked instructions are found again; the stock analysis keeps its
  /// answers, as the deconstruction reported every value it changed and
  /// every loop nest whose blocks it split.
  void setScopeOfMarkedIR(ArrayRef<const Loop *> Loops);
  /// Drops the façade's caches and what the stock analysis holds for the
  /// outermost loop around `L` and every loop inside it; nothing for null.
  void forgetLoopNest(const Loop *L);

  /// Drops what the façade and the stock analysis hold for `V` and the
  /// values computed from it, so that a marker added to `V` or a changed
  /// operand of a user shows in the next answers.
  void forgetValue(Value *V);

  /// The loop whose backedge-taken count is asked next; null for none.
  void setCurrentLoop(const Loop *L) { CurrentLoop = L; }
  const Loop *getCurrentLoop() const { return CurrentLoop; }

  /// The stock analysis over the whole function, without scope or markers.
  ScalarEvolution &getUnscopedSE() { return SE; }

  bool isSCEVable(Type *Ty) const { return SE.isSCEVable(Ty); }
  const SCEV *getSCEV(Value *V);
  /// At `L`; with no loop, at the scope loops' common parent.
  const SCEV *getSCEVAtScope(const SCEV *S, const Loop *L);
  const SCEV *getSCEVAtScope(Value *V, const Loop *L);
  const SCEV *getBackedgeTakenCount(const Loop *L, ScalarEvolution::ExitCountKind Kind =
                                                       ScalarEvolution::Exact);
  const SCEV *getCouldNotCompute() { return SE.getCouldNotCompute(); }
  /// The values whose scoped expression is `S`, in the order asked.
  ArrayRef<Value *> getSCEVValues(const SCEV *S) const;

  /// True when the scope loops hold `L` (or `L` is one of them).
  bool isInScope(const Loop *L) const;

  /// True when `Br`'s condition on the side `IsElse` names (the false side
  /// when true) implies that `L` runs at least once.
  bool isLoopZtt(const Loop *L, const BranchInst *Br, bool IsElse);

  /// True when the stock analysis, evaluating `S` at a scope, would recurse
  /// so deep (once per expression level and per link of the instruction
  /// chains below its unknowns) that a worker's stack could overflow. Such
  /// an expression is answered unevaluated.
  bool isTooDeepForStockAnalysis(const SCEV *S);
  /// True when computing `L`'s count could recurse that deep: an exit test
  /// above a long opaque chain (`hasDeepExitTestChain`) or comparing
  /// expressions too deep for the stock analysis. Such a loop is neither
  /// counted nor taken into a region.
  bool hasDeepExitTest(const Loop &L);

private:
  friend class HIRRegionIdentification;
  /// `setScope` for a caller that has not changed the IR since the last
  /// one: the stock analysis's answers do not depend on the scope, so they
  /// are kept (forgetting them once per loop nest makes long functions
  /// quadratic in the stock analysis).
  void setScopeOverUnchangedIR(ArrayRef<const Loop *> Loops);
  const SCEV *computeSCEV(Value *V);
  const SCEV *rebuildFromOperands(Instruction *I);
  /// True when the expression of `I` is made from its operands' façade
  /// expressions (a copy, or an instruction rebuilt for the markers).
  bool asksForOperands(const Instruction *I);
  /// `S` with every add-recurrence outside the scope rewritten; nullopt when
  /// one cannot be expressed through a header phi.
  std::optional<const SCEV *> rewriteOutOfScope(const SCEV *S);
  /// The instructions whose answers the markers change.
  const DenseSet<const Instruction *> &getMarkedClosure();
  void clearCaches();
  /// Drops the depths below expressions and exit tests, after the IR
  /// changed.
  void forgetDepths();

  Function &F;
  LoopInfo &LI;
  ScalarEvolution SE;
  SmallVector<const Loop *, 8> Scope;
  const Loop *CurrentLoop = nullptr;
  DenseMap<const Value *, const SCEV *> ValueExprMap;
  DenseMap<const SCEV *, SmallSetVector<Value *, 2>> ExprValueMap;
  /// The recursion depth of the stock analysis below an expression, and
  /// whether a loop's exit test (or the chain below it) is too deep; kept
  /// while the IR is unchanged.
  DenseMap<const SCEV *, unsigned> StockDepth;
  DenseMap<const Loop *, bool> DeepExitTests;
  DenseMap<const Loop *, bool> DeepExitChains;
  std::optional<DenseSet<const Instruction *>> MarkedClosure;
};

} // namespace loopopt
} // namespace llvm

#endif // ZEMYX_LOOPOPT_SCOPEDSCALAREVOLUTION_H
