//===- GlobalFMA.h - Target-independent core of global FMA ------*- C++ -*-===//
//
// For every machine block: parse the block into expression trees (the
// target's job), grow the trees by substituting definitions into their users
// where that pays, then replace every tree whose best DAG from the pattern
// table is cheaper than the tree by that DAG (the target's job again).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_GLOBALFMA_H
#define ZEMYX_X86_GLOBALFMA_H

#include "FMADag.h"
#include "FMAPatterns.h"

#include "llvm/ADT/SmallPtrSet.h"

#include <memory>

namespace llvm {

class FMABasicBlock;
class FMAExpr;
class FMATerm;
class MachineBasicBlock;
class MachineFunction;
class MachineInstr;
class MachineRegisterInfo;

/// Cost of a DAG or of an expression tree.
struct FMAPerfDesc {
  unsigned Adds = 0;
  unsigned Muls = 0;
  unsigned FMAs = 0;
  unsigned Latency = 0;

  unsigned getTotal() const { return Adds + Muls + FMAs; }
  bool isBetterThan(const FMAPerfDesc &Other, bool LatencyFirst, bool OpsFirst) const;
};

class GlobalFMA {
public:
  explicit GlobalFMA(std::unique_ptr<FMAPatterns> Patterns) : Patterns(std::move(Patterns)) {}
  virtual ~GlobalFMA();

  bool performOptimizations(MachineFunction &MF);
  bool optBasicBlock(MachineBasicBlock &MBB);
  bool optParsedBasicBlock(FMABasicBlock &Block, MachineRegisterInfo *MRI);
  void doFWS(FMABasicBlock &Block);
  bool doFWSAndConsumeIfProfitable(FMAExpr &Def, const SmallPtrSetImpl<FMAExpr *> &Users,
                                   SmallPtrSetImpl<FMAExpr *> &Failed,
                                   SmallPtrSetImpl<FMAExpr *> &Unprofitable,
                                   bool SingleUserPhase);
  static bool isSafeToFuse(const FMATerm *DefTerm, const SmallPtrSetImpl<const FMAExpr *> &Fused,
                           const SmallPtrSetImpl<const FMAExpr *> &Others);

  FMAPerfDesc getDagPerfDesc(const FMADag &Dag) const;
  FMAPerfDesc getExprPerfDesc(const FMAExpr &E) const;
  bool isDagBetterThanInitialExpr(const FMADag &Dag, const FMAExpr &E) const;
  /// The best DAG for the tree, or null. With `KeepCompactTerms` the tree's
  /// `UsedTerms` are left in the DAG's compact numbering.
  std::unique_ptr<FMADag> getDagForExpression(FMAExpr &E, bool KeepCompactTerms);
  /// The best DAG for `User` with `Def` substituted; `User` is left as it was.
  std::unique_ptr<FMADag> getDagForFusedExpression(FMAExpr &User, FMAExpr &Def);

  unsigned AddLatency = 3;
  unsigned MulLatency = 5;
  unsigned FMALatency = 5;
  bool AcceptAnyDag = false;
  bool LatencyFirst = false;
  bool OpsFirst = false;
  std::unique_ptr<FMAPatterns> Patterns;

protected:
  virtual std::unique_ptr<FMABasicBlock> parseBasicBlock(MachineBasicBlock &MBB) = 0;
  virtual void generateOutputIR(FMAExpr &E, const FMADag &Dag) = 0;
  /// The target may refuse a DAG for an instruction of this shape.
  virtual bool shouldSkipFMA4Precision(MachineInstr *MI, unsigned Shape) const;
};

} // namespace llvm

#endif // ZEMYX_X86_GLOBALFMA_H
