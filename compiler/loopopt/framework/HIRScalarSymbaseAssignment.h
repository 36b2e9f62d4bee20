//===- HIRScalarSymbaseAssignment.h - Symbases of scalar temps -*- C++ -*-===//
//
// Scalar symbase assignment decides which LLVM values are one HIR temp and
// gives each temp its alias class: 1 for every constant, 3 and up for the
// temps in creation order (symbase S is represented by base scalar S - 3).
// Values of one phi component, and copies sharing an "in.de.ssa" name,
// share a symbase. It also records each region's live-in and live-out
// temps and the temps live out of each HIR loop.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRSCALARSYMBASEASSIGNMENT_H
#define ZEMYX_LOOPOPT_HIRSCALARSYMBASEASSIGNMENT_H

#include "framework/HIRBlobTable.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringMap.h"

#include <optional>

namespace llvm {

class Function;
class Instruction;
class Loop;
class LoopInfo;
class StringRef;
class Value;

namespace loopopt {

class HIRLoopFormation;
class HIRRegionIdentification;
class HIRSCCFormation;
class HLLoop;
class HLNodeUtils;
class IRRegion;
class ScopedScalarEvolution;

class HIRScalarSymbaseAssignment final : public HIRBaseScalarSource {
public:
  HIRScalarSymbaseAssignment(LoopInfo &LI, ScopedScalarEvolution &SE, HIRRegionIdentification &RI,
                             HIRSCCFormation &SCCF, HIRLoopFormation &LoopFormation,
                             HLNodeUtils &HNU);

  /// Every region in order: component and entry phis, then live-outs.
  void run();

  /// True for constant data and constant aggregates (arrays, structures and
  /// vectors of constants, undef, poison, zero aggregates, data sequences,
  /// integers, floating-point values, target-none, null pointers and none
  /// tokens). Globals, functions, constant expressions and block addresses
  /// are temps, as is every non-constant.
  static bool isConstant(const Value *V);

  /// 0 when `V` has no symbase.
  unsigned getScalarSymbase(const Value *V, const IRRegion &Reg);
  /// Creates a symbase when there is none. When a phi becomes the base
  /// scalar of a named symbase, `OldBase` (if given) receives the previous.
  unsigned getOrAssignScalarSymbase(const Value *V, const IRRegion &Reg,
                                    const Value **OldBase = nullptr);
  /// The base scalar of a temp symbase; null for any other symbase.
  Value *getBaseScalar(unsigned Symbase) const override;
  /// The number of base scalars plus 2: 2 with no temps.
  unsigned getMaxScalarSymbase() const { return BaseScalars.size() + 2; }

  /// `V`'s value through phis of one input inside the region (or marked
  /// "traceback.de.ssa"), stopping before a non-instruction.
  static const Value *traceSingleOperandPhis(const Value *V, const IRRegion &Reg);
  /// The component's root for a root copy of the region; else `I`.
  const Instruction *getOutermostLoopHeaderSCCPhi(const Instruction *I, const IRRegion &Reg) const;
  /// The deepest innermost loop of the members of the component whose root
  /// copy is `I`, preferring loops that enclose `L`; null without one.
  const Loop *getDeepestSCCLoop(const Instruction *I, const Loop *L, const IRRegion &Reg) const;

private:
  unsigned getOrAssignScalarSymbaseImpl(const Value *V, const IRRegion &Reg, bool Assign,
                                        const Value **OldBase);
  unsigned assignTempSymbase(const Value *V);
  void insertTempSymbase(const Value *V, unsigned Symbase);
  static std::optional<StringRef> getInstMDString(const Instruction *I);
  void populateRegionPhiLiveins(IRRegion &Reg);
  void populateRegionLiveouts(IRRegion &Reg);
  void populateLoopLiveouts(const Instruction *I, unsigned Symbase, const IRRegion &Reg);
  void populateLoopSCCPhiLiveouts(const Instruction *N, unsigned Symbase, const IRRegion &Reg);
  void handleLoopExitLiveoutPhi(const Instruction *Phi, unsigned Symbase);
  /// Adds `Symbase` to `From` and its enclosing loops, stopping before
  /// `Stop` (or after the outermost when the walk never meets it).
  static void addLiveOutUpTo(HLLoop *From, const HLLoop *Stop, unsigned Symbase);
  HLLoop *findHLLoopOf(const Instruction *I) const;

  LoopInfo &LI;
  ScopedScalarEvolution &SE;
  HIRRegionIdentification &RI;
  HIRSCCFormation &SCCF;
  HIRLoopFormation &LoopFormation;
  HLNodeUtils &HNU;
  Function *F = nullptr;
  SmallVector<const Value *, 32> BaseScalars;
  SmallDenseMap<const Value *, unsigned, 64> TempSymbases;
  StringMap<unsigned> NamedSymbases;
};

} // namespace loopopt
} // namespace llvm

#endif
