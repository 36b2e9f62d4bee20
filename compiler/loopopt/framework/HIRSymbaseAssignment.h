//===- HIRSymbaseAssignment.h - Symbases of memory references ---*- C++ -*-===//
//
// The last numbering phase of HIR construction: every memory reference of a
// region gets the symbase of its alias set, so that references with
// different symbases never alias and only equal symbases need a dependence
// test. Locations are the IR pointers the parser built the references from;
// a reference whose base varies inside the region moves the region to
// answers that hold across loop iterations. Past a saturation threshold all
// references of a region share one symbase.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRSYMBASEASSIGNMENT_H
#define ZEMYX_LOOPOPT_HIRSYMBASEASSIGNMENT_H

#include "HLNode.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/MemoryLocation.h"

namespace llvm {

class AAResults;
class BatchAAResults;
class MDNode;
class Value;

namespace loopopt {

class HIRFramework;
class HIRParser;
class HLRegion;
class RegDDRef;

/// How a reference whose base pointer varies inside the region is asked
/// about; shared with the dependence tests.
enum VaryingBaseMode : unsigned { QueryAlias = 0, AssumeAlias = 1, QueryLoopCarried = 2 };

/// Alias sets over memory locations, merged as locations are added (a
/// union-find keyed by pointer value: one pointer is in one set).
class HIRAliasSetTracker {
public:
  /// `LoopCarried` asks every set created here in cross-iteration mode.
  HIRAliasSetTracker(BatchAAResults &BAA, AAResults &AA, unsigned Threshold, bool LoopCarried);

  void add(const MemoryLocation &Loc);
  /// Moves every set of `Other` here, as sets of their own; `Other` is
  /// left empty.
  void absorb(HIRAliasSetTracker &Other);
  void clear();

  /// The live sets in creation order, each as its pointers in the order
  /// they joined.
  SmallVector<SmallVector<const Value *, 4>, 8> getSets() const;
  bool isSaturated() const { return Saturated; }
  unsigned getNumLocations() const { return NumLocations; }

private:
  struct AliasSet {
    SmallVector<MemoryLocation, 4> Locations;
    SmallVector<const Value *, 4> Pointers;
    bool LoopCarried = false;
    bool AliasAny = false;
    bool Live = true;
  };

  bool aliases(const AliasSet &S, const MemoryLocation &Loc);
  /// Moves set `From` into set `Into`.
  void merge(unsigned Into, unsigned From);
  void saturate();

  BatchAAResults &BAA;
  AAResults &AA;
  unsigned Threshold;
  bool LoopCarried;
  bool Saturated = false;
  unsigned NumLocations = 0;
  SmallVector<AliasSet, 8> Sets;
  DenseMap<const Value *, unsigned> SetOfPointer;
};

class HIRSymbaseAssignment {
public:
  HIRSymbaseAssignment(HIRFramework &HIRF, HIRParser &Parser, AAResults &AA);

  /// Numbers the memory references of every region, continuing the
  /// framework's symbase counter.
  void run();

  /// The location of `Ref`, built from `Ptr` with the scopes of `Stripped`
  /// removed from its alias metadata.
  static MemoryLocation getLocation(const RegDDRef *Ref, const Value *Ptr,
                                    const SmallPtrSetImpl<const MDNode *> &Stripped);
  /// The saturation threshold in force: the larger of LLVM's alias-set
  /// threshold and ours.
  static unsigned getSaturationThreshold();

private:
  void runOnRegion(HLRegion *Reg);
  void visit(HLNode *N);
  void visitRange(HLNodeList::iterator B, HLNodeList::iterator E);
  void addToAST(RegDDRef *Ref);

  HIRFramework &HIRF;
  HIRParser &Parser;
  AAResults &AA;

  // Per region.
  HIRAliasSetTracker *Plain = nullptr;
  HIRAliasSetTracker *LoopCarriedTracker = nullptr;
  bool UsingLoopCarried = false;
  MapVector<const Value *, SmallVector<RegDDRef *, 16>> RefsOfPointer;
  SmallPtrSet<const MDNode *, 4> StrippedScopes;
};

} // namespace loopopt
} // namespace llvm

#endif
