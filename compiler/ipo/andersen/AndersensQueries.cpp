//===- AndersensQueries.cpp - Alias and mod/ref answers --------------------===//
//
// Answers read the representative of a pointer's node and its points-to
// set. Lack of information answers MayAlias or ModRef: an analysis given up,
// a pointer of a function changed since solving, a pointer with no known
// pointee, or a query across loop iterations about one pointer.
//
//===----------------------------------------------------------------------===//

#include "AndersensAA.h"

#include "AndersensModRef.h"
#include "AndersensOptions.h"

#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/GlobalIFunc.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/Debug.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace {

/// Standard output: the runtime's stream accessor asked for it, or a load
/// of the declared stream.
bool isStdoutValue(const Value *V) {
  if (andersens::isMSVCStdoutCall(V))
    return true;
  const auto *L = dyn_cast_or_null<LoadInst>(V);
  if (!L)
    return false;
  const auto *G = dyn_cast<GlobalVariable>(L->getPointerOperand());
  // Only the declared global counts; a module that defines its own variable of that name gets
  // false.
  return G && G->isDeclaration() && G->getName() == "stdout";
}

// Accepts fresh memory from a noalias call or a global with internal linkage. Null, stack slots
// and globals with private linkage answer false and so count as not provably local.
bool isLocalValue(const Value *V) {
  if (!V)
    return false;
  if (isNoAliasCall(V))
    return true;
  const auto *G = dyn_cast<GlobalVariable>(V);
  return G && G->hasInternalLinkage();
}

const char *modRefName(ModRefInfo MRI) {
  switch (MRI) {
  case ModRefInfo::NoModRef:
    return "NoModRef";
  case ModRefInfo::Ref:
    return "Ref";
  case ModRefInfo::Mod:
    return "Mod";
  case ModRefInfo::ModRef:
    return "ModRef";
  }
  return "ModRef";
}

} // namespace

// Expects a representative, because a merged node's own set has been emptied. A node whose own
// value is local qualifies at once; otherwise every ordinary member must be local. Special members
// are skipped, and Any demands that at least one real object was seen, so a set holding only the
// null object answers false.
bool AndersensAAResult::pointsOnlyToLocalMemory(unsigned N) {
  if (N == UniversalNode)
    return false;
  const Node &Rep = Nodes[N];
  if (isLocalValue(Rep.IRValue))
    return true;
  if (Rep.PointsTo.empty() || Rep.PointsTo.test(UniversalNode))
    return false;
  bool Any = false;
  for (unsigned Member : Rep.PointsTo) {
    if (Member < FirstOrdinaryNode)
      continue;
    if (!isLocalValue(Nodes[Member].IRValue))
      return false;
    Any = true;
  }
  return Any;
}

// Each test relies on the ones before it. By the time the sets are compared both are non-empty,
// and the last NoAlias is reached only when neither holds the universal node and they share no
// member that counts.
AliasResult AndersensAAResult::alias(const MemoryLocation &LocA, const MemoryLocation &LocB,
                                     AAQueryInfo &AAQI, const Instruction *) {
  if (ValueNodeMap.empty())
    return AliasResult::MayAlias;
  const Value *V1 = LocA.Ptr;
  const Value *V2 = LocB.Ptr;
  // Across iterations one pointer may be two addresses.
  const bool CrossIteration = AAQI.MayBeCrossIteration;
  if (!CrossIteration && V1 == V2)
    return AliasResult::MustAlias;
  if (!isTrustedValue(V1) || !isTrustedValue(V2))
    return AliasResult::MayAlias;

  const bool Trace = PrintAndersAliasQueries;
  raw_ostream &OS = dbgs();
  if (Trace)
    OS << " Alias_Begin \n";
  // Replaces V, taken by reference, with the operand of a bitcast, one level deep. It does so only
  // when the cast has no node of its own, which getNode reports as UniversalNode, and the operand
  // does; the cast alone would count as an unknown pointer.
  const auto lookThroughCast = [&](const Value *&V, const char *Label) {
    const auto *Cast = dyn_cast<BitCastInst>(V);
    if (!Cast || getNode(V) != UniversalNode)
      return;
    const Value *Op = Cast->getOperand(0);
    if (Op == V || getNode(Op) == UniversalNode || !isTrustedValue(Op))
      return;
    if (Trace)
      OS << Label << *V << "\n";
    V = Op;
  };
  lookThroughCast(V1, " V1: using operand of bitcast ");
  lookThroughCast(V2, " V2: using operand of bitcast ");
  // Repeated because a cast can hide equality: p and a bitcast of p differ as values until the
  // step above turns both into p.
  if (!CrossIteration && V1 == V2)
    return AliasResult::MustAlias;

  // Merging moves the points-to set to the representative and empties the other node's, so reading
  // a node without FindNode could find an empty set.
  const unsigned N1 = FindNode(getNode(V1));
  const unsigned N2 = FindNode(getNode(V2));
  if (Trace) {
    OS << "Loc 1: " << *V1 << "\n"
       << "Loc 2: " << *V2 << "\n"
       << " Node 1: ";
    PrintNode(&Nodes[N1]);
    OS << " \n Node 2: ";
    PrintNode(&Nodes[N2]);
    OS << " \n";
  }
  const auto answer = [&](AliasResult Result, const char *Why) {
    if (Trace)
      OS << Why << " Alias_End \n";
    return Result;
  };

  Node &Node1 = Nodes[N1];
  Node &Node2 = Nodes[N2];
  // Nothing known to be pointed to is not "points nowhere": the value may
  // come from what the constraints did not see.
  if (Node1.PointsTo.empty() || Node2.PointsTo.empty())
    return answer(AliasResult::MayAlias, " Result: MayAlias -- empty points-to set \n");

  // This comes before the universal tests because the stdout side may itself hold the universal
  // node. Only the other side has to be proved local.
  if (WholeProgramSafe && ((isStdoutValue(V1) && pointsOnlyToLocalMemory(N2)) ||
                           (isStdoutValue(V2) && pointsOnlyToLocalMemory(N1))))
    return answer(AliasResult::NoAlias, " Result: NoAlias -- Local Memory Ptr and stdout\n");

  const bool U1 = Node1.PointsTo.test(UniversalNode);
  const bool U2 = Node2.PointsTo.test(UniversalNode);
  if (U1 && U2)
    return answer(AliasResult::MayAlias, " both of them are Universal \n");

  // The null object is left out, so {null, A} and {null, B} count as disjoint.
  const bool Disjoint = !Node1.intersectsIgnoring(&Node2, NullObjectNode);
  if (Disjoint && getNode(V1) != UniversalNode && getNode(V2) != UniversalNode) {
    const auto flagged = [this](unsigned N) {
      return N == UniversalNode || (Nodes[N].EscapeFlags & EscapeBits);
    };
    const auto escapesFrom = [&](unsigned N) {
      return Nodes[N].PointsTo.test(UniversalNode) || flagged(N);
    };
    // One side may reach escaped memory while the other pointer carries no escape flag. With
    // {universal} against {A} and N2 unflagged, the answer is NoAlias; if both nodes are flagged,
    // neither half holds and the U1 || U2 test below answers MayAlias.
    if ((escapesFrom(N1) && !flagged(N2)) || (escapesFrom(N2) && !flagged(N1)))
      return answer(AliasResult::NoAlias, " Result: NoAlias -- from escape analysis \n");
  }
  if (U1 || U2)
    return answer(AliasResult::MayAlias,
                  " one of them is Universal and the other one escapes \n");
  if (!Disjoint)
    return answer(AliasResult::MayAlias, " Can't determine using points-to \n");
  return answer(AliasResult::NoAlias, " Result: NoAlias \n");
}

// A location without a pointer is passed on as it is; the null test here protects only the trace.
ModRefInfo AndersensAAResult::getModRefInfo(const CallBase *Call, const MemoryLocation &Loc,
                                            AAQueryInfo &AAQI) {
  const bool Trace = PrintAndersModRefQueries;
  raw_ostream &OS = dbgs();
  if (Trace) {
    OS << " getModRefInfo_begin\n"
       << "Call:  " << *Call << "\n"
       << "Loc: ";
    if (Loc.Ptr)
      OS << *Loc.Ptr;
    OS << "\n";
  }
  // Only the per-function sets narrow the answer.
  const ModRefInfo Result = UseZemyxModRef && ModRef
                                ? ModRef->impl().getModRefInfo(Call, Loc, AAQI)
                                : ModRefInfo::ModRef;
  if (Trace)
    OS << "Result: " << modRefName(Result) << "\n"
       << " getModRefInfo_end\n";
  return Result;
}

// Two calls are not compared at all: the widest answer is given whatever they are.
ModRefInfo AndersensAAResult::getModRefInfo(const CallBase *Call1, const CallBase *Call2,
                                            AAQueryInfo &) {
  if (PrintAndersModRefQueries)
    dbgs() << " getModRefInfo_begin\n"
           << "Call1: " << *Call1 << "\n"
           << "Call2: " << *Call2 << "\n"
           << "Result: " << "ModRef" << "\n"
           << " getModRefInfo_end\n";
  return ModRefInfo::ModRef;
}

// The result is a mask on what an access can do to the location. NoModRef says the memory is
// constant, so it must hold for every pointee: one writable global among constant ones gives
// ModRef.
ModRefInfo AndersensAAResult::getModRefInfoMask(const MemoryLocation &Loc, AAQueryInfo &,
                                                bool) {
  if (ValueNodeMap.empty() || !isTrustedValue(Loc.Ptr))
    return ModRefInfo::ModRef;
  const bool Trace = PrintAndersConstMemQueries;
  raw_ostream &OS = dbgs();
  const unsigned N = FindNode(getNode(Loc.Ptr));
  if (Trace) {
    OS << " ConstMem_Begin \n"
       << "Loc : " << *Loc.Ptr << "\n"
       << " Node : ";
    PrintNode(&Nodes[N]);
    OS << "\n";
  }
  const auto answer = [&](ModRefInfo Result, const char *Why) {
    if (Trace)
      OS << Why << " ConstMem_End \n";
    return Result;
  };
  // No known pointee is no evidence of constant memory.
  if (Nodes[N].PointsTo.empty())
    return answer(ModRefInfo::ModRef, " Points-to can't decide (empty set)\n");
  for (unsigned Member : Nodes[N].PointsTo) {
    const Node &Pointee = Nodes[Member];
    if (Pointee.IsInvalidated)
      return answer(ModRefInfo::ModRef, " Points-to can't decide (Invalidated node)\n");
    if (Trace) {
      OS << " Pointee : ";
      PrintNode(&Pointee);
      OS << "\n";
    }
    // A pointee without an IR value cannot be shown to be constant, so it ends the search, with
    // the null object as the only exception.
    const Value *V = Pointee.IRValue;
    if (V) {
      const auto *G = dyn_cast<GlobalVariable>(V);
      if (!isa<Function>(V) && !isa<GlobalAlias>(V) && !isa<GlobalIFunc>(V) &&
          !(G && G->isConstant()))
        return answer(ModRefInfo::ModRef, " Points-to can't decide \n");
    } else if (Member != NullObjectNode) {
      return answer(ModRefInfo::ModRef, " Points-to can't decide \n");
    }
  }
  return answer(ModRefInfo::NoModRef, " Result: NoModRef\n");
}

// Returns bits: 1 for known pointees appended to Out, 2 for the universal node, 4 for no usable
// answer, with Out emptied. A set of {universal, A, B} gives 3 and two values. An empty set, or
// one with just the null object, gives 0 and leaves Out as the caller passed it.
int AndersensAAResult::getPointsToSet(const Value *V, std::vector<Value *> &Out) {
  if (ValueNodeMap.empty() || !isTrustedValue(V)) {
    Out.clear();
    return 4;
  }
  const unsigned N = FindNode(getNode(V));
  if (Nodes[N].PointsTo.empty())
    return 0;
  int Flags = 0;
  for (unsigned Member : Nodes[N].PointsTo) {
    if (Member == UniversalNode) {
      Flags |= 2;
      continue;
    }
    if (Member == NullObjectNode)
      continue;
    Value *Pointee = Nodes[Member].IRValue;
    // Such a member cannot be handed out as a Value, so the partial list is dropped instead of
    // being returned as if it were complete.
    if (Member == NullPointerNode || !Pointee) {
      Out.clear();
      return 4;
    }
    Out.push_back(Pointee);
    Flags |= 1;
  }
  return Flags;
}
