//===- GlobalFMA.cpp - Target-independent core of global FMA --------------===//

#include "GlobalFMA.h"

#include "FMAExpr.h"
#include "FMAExprSP.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/CodeGen/MachineFunction.h"
#include "llvm/CodeGen/MachineRegisterInfo.h"

#include <algorithm>
#include <cmath>

using namespace llvm;

// Costs FMA trees and DAGs, decides which definitions to substitute into their users, and has the
// chosen DAGs emitted. Control runs from performOptimizations through optBasicBlock, where the
// target parses a block, to optParsedBasicBlock, which lets doFWS grow the trees and then looks
// for a DAG per tree. doFWS offers one definition at a time to its known users, and
// doFWSAndConsumeIfProfitable compares each user's best DAG with and without it. Both stages rank
// costs with this comparison: lexicographic if exactly one priority is set, otherwise by summed
// relative gains.
bool FMAPerfDesc::isBetterThan(const FMAPerfDesc &Other, bool LatencyFirst, bool OpsFirst) const {
  const unsigned Total = getTotal(), OtherTotal = Other.getTotal();
  if (OpsFirst != LatencyFirst) {
    const unsigned First = OpsFirst ? Total : Latency;
    const unsigned OtherFirst = OpsFirst ? OtherTotal : Other.Latency;
    const unsigned Second = OpsFirst ? Latency : Total;
    const unsigned OtherSecond = OpsFirst ? Other.Latency : OtherTotal;
    if (First != OtherFirst)
      return First < OtherFirst;
    if (Second != OtherSecond)
      return Second < OtherSecond;
    return FMAs < Other.FMAs;
  }
  // Positive when S is smaller, negative when larger, and of equal size if the two are swapped.
  // Latency 8 against 10 gives 0.25 and 3 operations against 2 give -0.5, so the sum of -0.25
  // means not better.
  auto Relative = [](double S, double O) { return S < O ? O / S - 1 : -(S / O - 1); };
  const double Gain = Relative(Latency, Other.Latency) + Relative(Total, OtherTotal);
  if (Gain > 0)
    return true;
  return Gain == 0 && FMAs < Other.FMAs;
}

GlobalFMA::~GlobalFMA() = default;

bool GlobalFMA::shouldSkipFMA4Precision(MachineInstr *, unsigned) const { return false; }

FMAPerfDesc GlobalFMA::getDagPerfDesc(const FMADag &Dag) const {
  const FMAOpsCounts Counts = Dag.getOpsDesc();
  FMAPerfDesc Desc;
  Desc.Adds = Counts.Adds;
  Desc.Muls = Counts.Muls;
  Desc.FMAs = Counts.FMAs;
  Desc.Latency = Dag.getLatency(MulLatency, AddLatency, FMALatency, 0);
  return Desc;
}

FMAPerfDesc GlobalFMA::getExprPerfDesc(const FMAExpr &E) const {
  // The nodes are collected in a set, so a subexpression shared within the tree is paid for once.
  SmallPtrSet<const FMAExpr *, 16> Nodes;
  E.putExprToExprSet(Nodes);
  FMAPerfDesc Desc;
  for (const FMAExpr *N : Nodes) {
    const FMANode *A = N->Operands[0], *B = N->Operands[1], *C = N->Operands[2];
    // A node stands for A * B + C. With a zero factor it is just C and costs nothing.
    if (A->isZero() || B->isZero())
      continue;
    // A factor of one leaves B + C or A + C, which is one add, or a plain copy when C is zero as
    // well.
    if (A->isOne() || B->isOne())
      Desc.Adds += C->isZero() ? 0 : 1;
    else if (C->isZero())
      ++Desc.Muls;
    else
      ++Desc.FMAs;
  }
  Desc.Latency = E.getLatency(AddLatency, MulLatency, FMALatency);
  return Desc;
}

bool GlobalFMA::isDagBetterThanInitialExpr(const FMADag &Dag, const FMAExpr &E) const {
  return AcceptAnyDag ||
         getDagPerfDesc(Dag).isBetterThan(getExprPerfDesc(E), LatencyFirst, OpsFirst);
}

std::unique_ptr<FMADag> GlobalFMA::getDagForExpression(FMAExpr &E, bool KeepCompactTerms) {
  std::unique_ptr<FMAExprSP> SP = E.generateSP();
  if (!SP)
    return nullptr;
  SmallVector<FMATerm *, 16> Saved = E.compactTerms(*SP);
  if (shouldSkipFMA4Precision(E.MI, static_cast<unsigned>(SP->Shape & 0xFFFFFFFFu)))
    return nullptr;
  std::unique_ptr<FMADag> Dag = Patterns->getDagForBestSPMatch(*SP);
  if (!KeepCompactTerms) {
    E.UsedTerms.clear();
    E.UsedTerms.insert_range(Saved);
  }
  return Dag;
}

std::unique_ptr<FMADag> GlobalFMA::getDagForFusedExpression(FMAExpr &User, FMAExpr &Def) {
  SmallVector<FMATerm *, 16> Saved;
  // The substitution is a trial: `Saved` carries what cancelConsume needs to undo it, and the undo
  // runs whether or not a DAG was found.
  User.startConsume(Def, Saved);
  std::unique_ptr<FMADag> Dag = getDagForExpression(User, false);
  User.cancelConsume(Def, Saved);
  return Dag;
}

bool GlobalFMA::performOptimizations(MachineFunction &MF) {
  bool Changed = false;
  for (MachineBasicBlock &MBB : MF)
    Changed |= optBasicBlock(MBB);
  return Changed;
}

bool GlobalFMA::optBasicBlock(MachineBasicBlock &MBB) {
  std::unique_ptr<FMABasicBlock> Block = parseBasicBlock(MBB);
  if (!Block)
    return false;
  return optParsedBasicBlock(*Block, &MBB.getParent()->getRegInfo());
}

bool GlobalFMA::optParsedBasicBlock(FMABasicBlock &Block, MachineRegisterInfo *MRI) {
  // Substitution ends before the first tree is emitted, so each DAG is chosen for the tree's final
  // form.
  doFWS(Block);
  bool Changed = false;
  for (const std::unique_ptr<FMAExpr> &E : Block.Exprs) {
    if (!E->isOptimizable())
      continue;
    std::unique_ptr<FMADag> Dag = getDagForExpression(*E, true);
    // MustRegenerate overrides the cost test: such a tree may read a register whose defining
    // instruction disappears, so keeping its old code is no option even if the DAG is no cheaper.
    if (Dag && (E->MustRegenerate || isDagBetterThanInitialExpr(*Dag, *E))) {
      generateOutputIR(*E, *Dag);
      Changed = true;
      continue;
    }
    for (FMATerm *Term : E->UsedTerms)
      if (Term->Kind == FMANode::RegisterTermKind)
        Term->LastUseMI = nullptr;
  }
  // Runs after the loop because replacing a tree's instructions can change which instruction reads
  // a register last.
  Block.updateIsKilledAttributeForTerms(MRI);
  return Changed;
}

namespace {
using ExprSet = SmallPtrSet<FMAExpr *, 8>;
} // namespace

void GlobalFMA::doFWS(FMABasicBlock &Block) {
  const unsigned NumExprs = Block.Exprs.size();
  SmallVector<ExprSet, 16> FailedDefs(NumExprs), UnprofitableDefs(NumExprs);
  // Once U's tree may have changed, earlier verdicts about it are stale both as a user (its own
  // two sets) and as a definition (its entry in the sets of others).
  auto Forget = [&](FMAExpr *U) {
    FailedDefs[U->Index].clear();
    UnprofitableDefs[U->Index].clear();
    for (unsigned I = 0; I < NumExprs; ++I) {
      FailedDefs[I].erase(U);
      UnprofitableDefs[I].erase(U);
    }
  };
  bool SingleUserPhase = false;
  // Every successful sweep substitutes a definition; the bound only guards
  // against a tree that keeps growing and shrinking without end.
  for (unsigned Sweep = 0; Sweep < 4 * NumExprs + 4; ++Sweep) {
    bool Changed = false;
    for (unsigned Index = 0; Index < NumExprs; ++Index) {
      FMAExpr &E = *Block.Exprs[Index];
      if (E.IsConsumed)
        continue;
      // Definitions offered to E in this sweep that changed nothing.
      SmallPtrSet<FMAExpr *, 8> PassedOver;
      // The term list is searched from the start after each attempt, since a substitution changes
      // E's terms. PassedOver keeps a rejected definition from being picked again forever.
      while (!E.IsConsumed) {
        FMAExpr *Def = nullptr;
        ExprSet Users;
        for (FMATerm *T : E.UsedTerms) {
          if (T->Kind != FMANode::RegisterTermKind)
            continue;
          FMAExpr *D = Block.DefToExpr.lookup(static_cast<FMARegisterTerm *>(T));
          if (!D || D == &E || D->ResultTerm->DefHasUnknownUsers ||
              FailedDefs[Index].contains(D) || PassedOver.contains(D))
            continue;
          // The single-user phase retries unprofitable pairs, because there a lone user may take a
          // definition even at a loss. Failed pairs stay excluded in both phases.
          if (!SingleUserPhase && UnprofitableDefs[Index].contains(D))
            continue;
          Block.findKnownUsers(T, Users);
          if (SingleUserPhase && Users.size() >= 2)
            continue;
          Def = D;
          break;
        }
        if (!Def)
          break;
        ExprSet Failed, Unprofitable;
        const bool Consumed =
            doFWSAndConsumeIfProfitable(*Def, Users, Failed, Unprofitable, SingleUserPhase);
        if (Consumed) {
          Changed = true;
          for (FMAExpr *U : Users)
            Forget(U);
        }
        // These verdicts are stored after Forget, which would otherwise wipe them out for the
        // users just examined.
        for (FMAExpr *X : Failed)
          FailedDefs[X->Index].insert(Def);
        for (FMAExpr *X : Unprofitable)
          UnprofitableDefs[X->Index].insert(Def);
        if (!Consumed)
          PassedOver.insert(Def);
      }
    }
    // A success in either phase leads back to the first one, as grown trees may make shared
    // definitions pay. The loop ends when a single-user sweep changes nothing.
    if (Changed)
      SingleUserPhase = false;
    else if (!SingleUserPhase)
      SingleUserPhase = true;
    else
      break;
  }
}

bool GlobalFMA::doFWSAndConsumeIfProfitable(FMAExpr &Def, const SmallPtrSetImpl<FMAExpr *> &Users,
                                            SmallPtrSetImpl<FMAExpr *> &Failed,
                                            SmallPtrSetImpl<FMAExpr *> &Unprofitable,
                                            bool SingleUserPhase) {
  const unsigned N = Users.size();
  if (SingleUserPhase && N > 1)
    return false;
  // Block order, so that the result does not depend on pointer values.
  SmallVector<FMAExpr *, 8> Ordered(Users.begin(), Users.end());
  llvm::sort(Ordered, [](const FMAExpr *A, const FMAExpr *B) { return A->Index < B->Index; });

  SmallVector<FMAExpr *, 8> Profitable, Unprofitables;
  int ExtraAdds = 0, ExtraMuls = 0, ExtraFMAs = 0;
  for (FMAExpr *U : Ordered) {
    if (Failed.contains(U) || (!SingleUserPhase && Unprofitable.contains(U)))
      continue;
    std::unique_ptr<FMADag> Alone = getDagForExpression(*U, false);
    if (!Alone) {
      Failed.insert(U);
      continue;
    }
    std::unique_ptr<FMADag> Fused = getDagForFusedExpression(*U, Def);
    if (!Fused) {
      Failed.insert(U);
      continue;
    }
    const FMAPerfDesc FusedCost = getDagPerfDesc(*Fused), AloneCost = getDagPerfDesc(*Alone);
    // Both priorities are off here whatever the member settings say, so substitution is judged by
    // the balanced gain.
    if (FusedCost.isBetterThan(AloneCost, false, false)) {
      Profitable.push_back(U);
      continue;
    }
    Unprofitables.push_back(U);
    // The differences are signed: a user going from one add to one FMA contributes -1 add and +1
    // FMA, in total 0.
    ExtraAdds += int(FusedCost.Adds) - int(AloneCost.Adds);
    ExtraMuls += int(FusedCost.Muls) - int(AloneCost.Muls);
    ExtraFMAs += int(FusedCost.FMAs) - int(AloneCost.FMAs);
  }

  const uint64_t MaxShape = Patterns->getMaxShape();
  bool Result = false;
  // Counts users that have not absorbed the definition yet, so consume learns whether others still
  // need it. With three users, a failed one keeps the count above zero.
  unsigned Remaining = N;
  if (!Profitable.empty()) {
    SmallPtrSet<const FMAExpr *, 8> FusedSet(Profitable.begin(), Profitable.end());
    SmallPtrSet<const FMAExpr *, 8> Others(Unprofitables.begin(), Unprofitables.end());
    Others.insert(Failed.begin(), Failed.end());
    Others.insert(Unprofitable.begin(), Unprofitable.end());
    if (N == 1 || isSafeToFuse(Def.ResultTerm, FusedSet, Others)) {
      for (FMAExpr *U : Profitable) {
        --Remaining;
        Result = U->consume(Def, MaxShape, Remaining != 0);
        // A user left with its old instruction would read the definition's
        // register after another user's new code erased its instruction.
        if (N >= 2)
          U->MustRegenerate = true;
      }
    } else {
      // The profitable users cannot be split from the rest, so they join the decision on
      // substituting into everyone at once.
      Unprofitables.append(Profitable.begin(), Profitable.end());
    }
  }
  if (Unprofitables.empty())
    return Result;
  // Taking the definition at a loss is repaid by dropping its own operations. That is impossible
  // while an unknown or failed user still reads it.
  if (Def.ResultTerm->DefHasUnknownUsers || !Failed.empty()) {
    Unprofitable.insert(Unprofitables.begin(), Unprofitables.end());
    return Result;
  }
  const FMAPerfDesc Own = getExprPerfDesc(Def);
  const int Extra = ExtraAdds + ExtraMuls + ExtraFMAs;
  const int OwnTotal = int(Own.getTotal());
  // A definition of one mul with two users that each go from one add to one FMA gives Extra 0 < 1,
  // so it is absorbed. At equal totals the users may not gain more FMAs than the definition had.
  if (!(Extra < OwnTotal || (Extra == OwnTotal && ExtraFMAs <= int(Own.FMAs)))) {
    if (!SingleUserPhase || Unprofitables.size() != 1) {
      Unprofitable.insert(Unprofitables.begin(), Unprofitables.end());
      return Result;
    }
    // A MustRegenerate tree is emitted without the cost test in optParsedBasicBlock, so a trial at
    // a loss is limited to pairs where that test can still decline. The pair is recorded as failed
    // because the single-user phase ignores unprofitable marks.
    if (Def.MustRegenerate || Unprofitables.front()->MustRegenerate) {
      Failed.insert(Unprofitables.front());
      return Result;
    }
  }
  for (FMAExpr *U : Unprofitables) {
    --Remaining;
    Result = U->consume(Def, MaxShape, Remaining != 0);
    if (N >= 2 || Def.MustRegenerate)
      U->MustRegenerate = true;
  }
  for (FMAExpr *U : Profitable)
    U->MustRegenerate = true;
  Def.IsConsumed = true;
  return Result;
}

bool GlobalFMA::isSafeToFuse(const FMATerm *DefTerm, const SmallPtrSetImpl<const FMAExpr *> &Fused,
                             const SmallPtrSetImpl<const FMAExpr *> &Others) {
  if (Others.empty())
    return true;
  SmallPtrSet<const FMAExpr *, 16> FusedReaders, OtherReaders;
  for (const FMAExpr *U : Fused)
    U->insertImmediateUsersOfTo(DefTerm, FusedReaders);
  for (const FMAExpr *U : Others)
    U->insertImmediateUsersOfTo(DefTerm, OtherReaders);
  // A subexpression that reads the term on behalf of both groups forbids the split: if fusing
  // users read it through nodes n1 and n2 and another user through n2, the answer is false.
  return llvm::none_of(FusedReaders,
                       [&](const FMAExpr *E) { return OtherReaders.contains(E); });
}
