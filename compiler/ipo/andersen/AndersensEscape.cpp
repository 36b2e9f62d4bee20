//===- AndersensEscape.cpp - Which objects unseen code may reach ----------===//
//
// A propagation over the solved graph marks the objects that code the
// analysis cannot see may reach, and the pointers that may point to them;
// use walks over the IR classify internal globals before and after solving.
// Every walk runs on an explicit stack.
//
// Besides globals, arguments, returns and calls, the propagation starts from
// the universal node (whatever may point anywhere points to escaped memory)
// and from the pointers that the constraints model as "anywhere" once they
// are converted, frozen or put into an aggregate, and from the contents of
// memory read as something other than a pointer.
//
//===----------------------------------------------------------------------===//

#include "AndersensAA.h"

#include "AndersensSupport.h"
#include "ZemyxIntrinsicNames.h"

#include "llvm/Analysis/MemoryBuiltins.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/AbstractCallSite.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Debug.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::andersens;

namespace {

using Constraint = AndersensAAResult::Constraint;

bool isSubscriptLike(const CallBase &CB) {
  const Function *F = CB.getCalledFunction();
  if (!F || F->getFunctionType() != CB.getFunctionType())
    return false;
  const ZemyxIntrinsic Kind = getZemyxIntrinsic(F->getName());
  return Kind == ZemyxIntrinsic::FakeLoad || isZemyxSubscript(Kind);
}

bool isMemoryIntrinsicCall(const CallBase &CB) {
  const Function *F = CB.getCalledFunction();
  return F && F->getFunctionType() == CB.getFunctionType() &&
         (isMemoryTransferIntrinsic(*F) || isMemorySetIntrinsic(*F));
}

bool isVolatileMemoryIntrinsic(const CallBase &CB) {
  const auto *MI = dyn_cast<MemIntrinsic>(&CB);
  return MI && MI->isVolatile();
}

/// Uses that turn an address into something the constraints read as
/// "anywhere": the address has escaped the model.
bool isLossyUse(const User *U) {
  if (const auto *CE = dyn_cast<ConstantExpr>(U))
    return CE->getOpcode() == Instruction::PtrToInt;
  return isa<PtrToIntInst>(U) || isa<InsertValueInst>(U) || isa<InsertElementInst>(U);
}

/// Whether a constant aggregate holding an address is used anywhere but in
/// global initialisers (which the constraints read element by element).
bool aggregateReachesInstruction(const Constant *C) {
  SmallVector<const Constant *, 8> Work{C};
  SmallPtrSet<const Constant *, 8> Seen;
  while (!Work.empty()) {
    const Constant *Cur = Work.pop_back_val();
    if (!Seen.insert(Cur).second)
      continue;
    for (const User *U : Cur->users()) {
      if (isa<GlobalVariable>(U))
        continue;
      const auto *Outer = dyn_cast<Constant>(U);
      if (!Outer || isa<GlobalValue>(Outer))
        return true;
      Work.push_back(Outer);
    }
  }
  return false;
}

/// A depth-first walk over users with a result per value, run on an
/// explicit stack. `Visit(V, U, Use, Walk)` classifies one use of V: it
/// returns true when the use makes V escape, and calls `Walk(W)` for a value
/// whose own uses decide (the walk's answer joins V's).
///
/// Users form cycles through PHIs. A value whose walk reaches a value still
/// being walked has only a partial answer until that value is done: the
/// values of one cycle are answered together, when the first of them to be
/// entered is done (Tarjan's components), so the cache that later walks
/// share never holds a partial "does not escape".
template <typename Key, typename VisitT>
bool walkUses(Key Root, DenseMap<std::pair<const Value *, unsigned>, bool> &Cache, VisitT Visit) {
  using Id = std::pair<const Value *, unsigned>;
  struct Frame {
    Key K;
    SmallVector<const Use *, 8> Uses;
    size_t Next = 0;
    /// Values a use handed on, walked one at a time as children.
    SmallVector<Key, 2> Walks;
    bool Escapes = false;
    unsigned Index = 0;
    /// The lowest index of a value of an unfinished cycle this one reaches.
    unsigned Low = 0;
  };
  std::vector<Frame> Stack;
  // The values entered and not yet answered, in the order entered, with
  // their indexes.
  std::vector<Id> Component;
  DenseMap<Id, unsigned> Indexes;
  unsigned NextIndex = 0;
  bool Answer = false;
  const auto enter = [&](Key K) {
    const Id I = K.id();
    auto It = Cache.find(I);
    if (It != Cache.end())
      return std::optional<bool>(It->second);
    auto Open = Indexes.find(I);
    if (Open != Indexes.end()) {
      // A cycle: the value's answer reaches this one through the value.
      Stack.back().Low = std::min(Stack.back().Low, Open->second);
      return std::optional<bool>(false);
    }
    Frame F;
    F.K = K;
    F.Index = F.Low = NextIndex++;
    for (const Use &U : K.V->uses())
      F.Uses.push_back(&U);
    Indexes[I] = F.Index;
    Component.push_back(I);
    Stack.push_back(std::move(F));
    return std::optional<bool>();
  };
  if (std::optional<bool> Cached = enter(Root))
    return *Cached;
  while (!Stack.empty()) {
    const size_t Top = Stack.size() - 1;
    if (!Stack[Top].Walks.empty()) {
      const Key W = Stack[Top].Walks.pop_back_val();
      if (std::optional<bool> Cached = enter(W))
        Stack[Top].Escapes |= *Cached;
      continue;
    }
    if (Stack[Top].Next == Stack[Top].Uses.size()) {
      const Frame Done = std::move(Stack[Top]);
      Stack.pop_back();
      Answer = Done.Escapes;
      const Id I = Done.K.id();
      // An escape is final at once; "does not escape" only for a whole
      // cycle.
      if (Answer)
        Cache[I] = true;
      if (Done.Low == Done.Index) {
        Id Member;
        do {
          Member = Component.back();
          Component.pop_back();
          Indexes.erase(Member);
          Cache[Member] = Answer;
        } while (Member != I);
      }
      if (!Stack.empty()) {
        Stack.back().Escapes |= Answer;
        Stack.back().Low = std::min(Stack.back().Low, Done.Low);
      }
      continue;
    }
    const Use *U = Stack[Top].Uses[Stack[Top].Next++];
    SmallVector<Key, 2> Walks;
    const bool Escapes = Visit(Stack[Top].K, *U, Walks);
    Stack[Top].Escapes |= Escapes;
    Stack[Top].Walks.append(Walks.begin(), Walks.end());
  }
  return Answer;
}

struct PlainKey {
  const Value *V;
  std::pair<const Value *, unsigned> id() const { return {V, false}; }
};

struct DerefKey {
  const Value *V;
  bool FollowLoads;
  unsigned LoadDepth;
  /// Whether the walk follows V's loads decides V's answer.
  std::pair<const Value *, unsigned> id() const { return {V, FollowLoads && LoadDepth == 0}; }
};

} // namespace

//===----------------------------------------------------------------------===//
// Use walks.
//===----------------------------------------------------------------------===//

bool AndersensAAResult::analyzeGlobalEscape(const Value *V, const Function **OnlyFunction,
                                            UseWalkCache &Cache) {
  return walkUses(PlainKey{V}, Cache, [&](PlainKey K, const Use &Use,
                                          SmallVectorImpl<PlainKey> &Walk) {
    const User *U = Use.getUser();
    if (isLossyUse(U))
      return true;
    if (const auto *CE = dyn_cast<ConstantExpr>(U)) {
      Walk.push_back({CE});
      return getNodeForConstantPointer(CE) == UniversalNode;
    }
    const auto *I = dyn_cast<Instruction>(U);
    if (!I) {
      if (const auto *C = dyn_cast<Constant>(U))
        return !isa<GlobalValue>(C) && aggregateReachesInstruction(C);
      return false;
    }
    bool Escapes = false;
    const Function *F = I->getFunction();
    if (!*OnlyFunction) {
      *OnlyFunction = F;
    } else if (*OnlyFunction != F) {
      // A static variable used in two functions.
      Escapes = true;
      *OnlyFunction = nullptr;
    }
    if (const auto *L = dyn_cast<LoadInst>(I)) {
      if (L->isVolatile())
        return true;
      if (!L->getType()->getScalarType()->isPointerTy())
        PointerCarryingAccesses.insert(L);
      if (isa<GlobalValue>(K.V) || isa<ConstantExpr>(K.V))
        Walk.push_back({L});
      return Escapes;
    }
    if (const auto *S = dyn_cast<StoreInst>(I)) {
      if (S->isVolatile())
        return true;
      if (!isPointerOrPointerVector(S->getValueOperand()->getType()))
        PointerCarryingAccesses.insert(S);
      return Escapes;
    }
    if (isa<GetElementPtrInst>(I) || isa<BitCastInst>(I) || isa<SelectInst>(I)) {
      Walk.push_back({I});
      return Escapes;
    }
    if (const auto *Phi = dyn_cast<PHINode>(I)) {
      if (!Phi->getType()->isPointerTy())
        PointerCarryingAccesses.insert(Phi);
      Walk.push_back({Phi});
      return Escapes;
    }
    if (const auto *CB = dyn_cast<CallInst>(I)) {
      if (isSubscriptLike(*CB)) {
        Walk.push_back({CB});
        return Escapes;
      }
      if (isMemoryIntrinsicCall(*CB))
        return Escapes || isVolatileMemoryIntrinsic(*CB);
    }
    return Escapes;
  });
}

bool AndersensAAResult::analyzeEscapedPtrOrDerefPtr(Value *V, bool FollowLoads,
                                                    UseWalkCache &Cache) {
  if (!V->getType()->isPointerTy())
    return true;
  return walkUses(DerefKey{V, FollowLoads, 0}, Cache, [&](DerefKey K, const Use &Use,
                                                          SmallVectorImpl<DerefKey> &Walk) {
    const User *U = Use.getUser();
    const auto walk = [&](const Value *W, bool Follow, unsigned Depth) {
      // A value that is not an address escapes.
      if (!W->getType()->isPointerTy())
        return true;
      Walk.push_back({W, Follow, Depth});
      return false;
    };
    if (const auto *L = dyn_cast<LoadInst>(U)) {
      if (L->isVolatile())
        return true;
      if (K.FollowLoads && K.LoadDepth == 0)
        return walk(L, true, 1);
      return false;
    }
    if (const auto *S = dyn_cast<StoreInst>(U))
      return S->getValueOperand() == K.V || S->isVolatile();
    if (const auto *CB = dyn_cast<CallBase>(U)) {
      if (CB->isCallee(&Use))
        return false;
      if (CB->isArgOperand(&Use)) {
        if (isSubscriptLike(*CB))
          return walk(CB, K.FollowLoads, K.LoadDepth);
        AbstractCallSite ACS(&Use);
        if (ACS && ACS.isCallbackCall())
          return !ACS.isCallee(&Use);
        if (isa<MemIntrinsic>(CB) || isMemoryIntrinsicCall(*CB))
          return isVolatileMemoryIntrinsic(*CB);
        Function *Caller = const_cast<Function *>(CB->getFunction());
        const TargetLibraryInfo &TLI = GetTLI(*Caller);
        return getFreedOperand(CB, &TLI) != K.V;
      }
      if (CB->isBundleOperand(&Use)) {
        const Function *Callee = CB->getCalledFunction();
        return !(Callee && Callee->isDeclaration() &&
                 Callee->getFunctionType() == CB->getFunctionType() &&
                 !CB->mayReadOrWriteMemory());
      }
      // The extra operands of a call-branch.
      return !isa<CallBrInst>(CB);
    }
    if (isa<GetElementPtrInst>(U) || isa<BitCastInst>(U) || isa<AddrSpaceCastInst>(U))
      return walk(U, K.FollowLoads, K.LoadDepth);
    if (isa<PHINode>(U))
      return walk(U, K.FollowLoads, K.LoadDepth);
    if (const auto *Cmp = dyn_cast<ICmpInst>(U))
      return !isa<ConstantPointerNull>(Cmp->getOperand(1));
    if (const auto *CE = dyn_cast<ConstantExpr>(U)) {
      switch (CE->getOpcode()) {
      case Instruction::GetElementPtr:
      case Instruction::BitCast:
      case Instruction::AddrSpaceCast:
        return walk(CE, K.FollowLoads, K.LoadDepth);
      default:
        return !CE->use_empty();
      }
    }
    if (isa<Constant>(U))
      return !U->use_empty();
    return true;
  });
}

bool AndersensAAResult::anyUnhandledUseEscaped(Value *V, UseWalkCache &Cache) {
  if (!V->getType()->isPointerTy())
    return false;
  return walkUses(PlainKey{V}, Cache, [&](PlainKey K, const Use &Use,
                                          SmallVectorImpl<PlainKey> &Walk) {
    const User *U = Use.getUser();
    const auto walk = [&](const Value *W) {
      if (W->getType()->isPointerTy())
        Walk.push_back({W});
      return false;
    };
    if (isLossyUse(U))
      return true;
    if (isa<LoadInst>(U) || isa<GetElementPtrInst>(U) || isa<BitCastInst>(U) ||
        isa<AddrSpaceCastInst>(U))
      return walk(U);
    if (const auto *CE = dyn_cast<ConstantExpr>(U)) {
      switch (CE->getOpcode()) {
      case Instruction::GetElementPtr:
      case Instruction::BitCast:
      case Instruction::AddrSpaceCast:
        return walk(CE);
      default:
        return false;
      }
    }
    if (isa<PHINode>(U))
      return walk(U);
    if (const auto *S = dyn_cast<StoreInst>(U)) {
      const Value *Address = S->getPointerOperand();
      if (const auto *Cast = dyn_cast<BitCastOperator>(Address))
        return Cast->getOperand(0) != K.V;
      return false;
    }
    if (const auto *CB = dyn_cast<CallBase>(U)) {
      if (isa<CallInst>(CB) && isSubscriptLike(*CB))
        return walk(CB);
      return false;
    }
    if (isa<ICmpInst>(U))
      return false;
    if (const auto *C = dyn_cast<Constant>(U))
      return !isa<GlobalValue>(C) && aggregateReachesInstruction(C);
    return true;
  });
}

void AndersensAAResult::InitEscAnalForGlobals(Module &M) {
  UseWalkCache Cache;
  for (GlobalVariable &G : M.globals()) {
    if (!G.hasLocalLinkage())
      continue;
    const Function *OnlyFunction = nullptr;
    if (!analyzeGlobalEscape(&G, &OnlyFunction, Cache))
      UnescapedGlobals.insert(&G);
  }
}

//===----------------------------------------------------------------------===//
// Propagation.
//===----------------------------------------------------------------------===//

void AndersensAAResult::markNode(unsigned N, unsigned Bit) {
  if (Nodes[N].EscapeFlags & Bit)
    return;
  Nodes[N].EscapeFlags |= Bit;
  unsigned Last = N;
  while (!Nodes[Last].isRep()) {
    const unsigned R = FindNode(Last);
    if (Nodes[R].EscapeFlags & Bit)
      return;
    Nodes[R].EscapeFlags |= Bit;
    Last = R;
  }
  EscapeWorkList.push_back(Last);
}

void AndersensAAResult::markEscaped(unsigned N) {
  if (Nodes[N].EscapeFlags & Opaque)
    return;
  Nodes[N].EscapeFlags |= Holding | Opaque | Prop;
  EscapeWorkList.push_back(N);
}

void AndersensAAResult::NewPropNode(unsigned N, unsigned Flags) {
  if (Flags & Prop) {
    if (Nodes[N].EscapeFlags & Prop)
      return;
    Nodes[N].EscapeFlags |= Prop;
    if (Nodes[N].isRep())
      EscapeWorkList.push_back(N);
    else
      NewPropNode(FindNode(N), Prop);
  }
  if (Flags & PropReturn)
    markNode(N, PropReturn);
}

void AndersensAAResult::ProcessCall(CallBase *CB) {
  if (isPointerOrPointerVector(CB->getType()))
    markNode(getNode(CB), Holding);
  for (Value *Actual : CB->args())
    if (isPointerOrPointerVector(Actual->getType()))
      NewPropNode(getNode(Actual), Prop);
}

void AndersensAAResult::AnalyzeCalls() {
  for (CallBase *CB : IndirectCalls)
    ProcessCall(CB);
  for (CallBase *CB : DirectCalls) {
    const auto *C = dyn_cast<Function>(CB->getCalledOperand());
    const bool SameType = C && C->getFunctionType() == CB->getFunctionType();
    if (isa<CallInst>(CB) && SameType) {
      switch (C->getIntrinsicID()) {
      case Intrinsic::dbg_assign:
      case Intrinsic::dbg_declare:
      case Intrinsic::dbg_label:
      case Intrinsic::dbg_value:
      case Intrinsic::memset:
      case Intrinsic::memset_element_unordered_atomic:
      case Intrinsic::memset_inline:
        continue;
      default:
        break;
      }
    }
    if (!SameType || hasAnalysableDefinition(*C)) {
      ProcessCall(CB);
      continue;
    }
    // A declaration, an intrinsic or a replaceable definition. A string
    // tokenizer returns pointers into its argument, which its model reads
    // as "anywhere": it is not among the calls that keep arguments local.
    if (IsLibFunction(C) || isMemoryTransferIntrinsic(*C))
      continue;
    static const char *const KeepsArgumentsLocal[] = {
        "malloc", "calloc", "free", "memmove", "realloc", "strchr", "strrchr", "strstr",
        nullptr};
    if (findNameInTable(C->getName(), KeepsArgumentsLocal))
      continue;
    ProcessCall(CB);
  }
}

void AndersensAAResult::InitEscAnal(Module &M) {
  for (GlobalVariable &G : M.globals()) {
    if (UnescapedGlobals.contains(&G))
      continue;
    auto It = ObjectNodeMap.find(&G);
    if (It != ObjectNodeMap.end())
      markEscaped(It->second);
  }
  for (auto &Entry : ObjectNodeMap) {
    if (isa<GlobalValue>(Entry.first))
      continue;
    // What the object holds is its class's set: one united with another
    // object or with a node of a function's block (offline or online)
    // holds what it holds when kept apart.
    if (Nodes[FindNode(Entry.second)].PointsTo.test(UniversalNode))
      markEscaped(Entry.second);
  }
  for (Function &F : M) {
    if (isPointerOrPointerVector(F.getReturnType()) && ReturnNodeMap.count(&F))
      markNode(getReturnNode(&F), PropReturn);
    if (F.isVarArg())
      markNode(getVarargNode(&F), Holding);
    for (Argument &A : F.args())
      if (isPointerOrPointerVector(A.getType()))
        markNode(getNode(&A), Holding);
  }
  AnalyzeCalls();

  markEscaped(UniversalNode);
  for (unsigned N : EscapedOperands)
    NewPropNode(N, Prop);
  DenseSet<unsigned> ReadReps;
  for (unsigned P : OpaqueReads) {
    const unsigned R = FindNode(P);
    if (!ReadReps.insert(R).second)
      continue;
    for (unsigned Object : Nodes[R].PointsTo)
      NewPropNode(Object, Prop);
  }
  std::vector<unsigned>().swap(EscapedOperands);
  std::vector<unsigned>().swap(OpaqueReads);
}

void AndersensAAResult::PerformEscAnal(Module &M) {
  EscapeSets.assign(Nodes.size(), EscapeEdges());
  // Keyed by representative: a constraint on any member of a united class
  // is a constraint on the class.
  const unsigned Count = ConstraintList.size() + EscapeOnlyConstraints.size();
  for (unsigned I = 0; I != Count; ++I) {
    const Constraint &C = escapeConstraint(I);
    if (C.Type == Constraint::AddressOf ||
        (I < SolverOnlyConstraints.size() && SolverOnlyConstraints[I]))
      continue;
    EscapeSets[FindNode(C.Dest)].InConstraintSet.set(I);
    EscapeSets[FindNode(C.Src)].OutConstraintSet.set(I);
  }
  for (unsigned R = 0, E = Nodes.size(); R != E; ++R)
    if (Nodes[R].isRep())
      for (unsigned Member : Nodes[R].PointsTo)
        EscapeSets[Member].ReverseSet.set(R);

  InitEscAnal(M);

  // What a node's handlers do depends only on its flags (and on sets that
  // no longer change); a node pushed again without a new bit has nothing
  // left to give.
  std::vector<unsigned> ProcessedFlags(Nodes.size(), 0);
  while (!EscapeWorkList.empty()) {
    const unsigned N = EscapeWorkList.front();
    EscapeWorkList.pop_front();
    const unsigned Flags = Nodes[N].EscapeFlags;
    if (Flags == ProcessedFlags[N])
      continue;
    ProcessedFlags[N] = Flags;
    if (Flags & (Prop | PropReturn))
      ProcessPropNode(N);
    if (Flags & Holding)
      ProcessHoldingNode(N);
    if (Flags & Opaque)
      ProcessOpaqueNode(N);
  }

  for (const Node &N : Nodes)
    if ((N.EscapeFlags & Opaque) && N.IRValue)
      UnescapedGlobals.erase(N.IRValue);
  std::vector<EscapeEdges>().swap(EscapeSets);
}

void AndersensAAResult::ProcessPropNode(unsigned N) {
  const unsigned Flags = Nodes[N].EscapeFlags;
  const unsigned R = FindNode(N);
  for (unsigned I : EscapeSets[R].InConstraintSet) {
    const Constraint &C = escapeConstraint(I);
    if (C.Type == Constraint::Copy)
      NewPropNode(C.Src, Flags);
  }
  if (Flags & (Opaque | Prop | PropReturn))
    for (unsigned Member : Nodes[R].PointsTo)
      markEscaped(Member);
}

void AndersensAAResult::ProcessHoldingNode(unsigned N) {
  const unsigned Flags = Nodes[N].EscapeFlags;
  const unsigned R = FindNode(N);
  if (Flags & Holding)
    for (unsigned I : EscapeSets[R].OutConstraintSet) {
      const Constraint &C = escapeConstraint(I);
      if (C.Type == Constraint::Copy || C.Type == Constraint::Load)
        markNode(C.Dest, Holding);
    }
  for (unsigned I : EscapeSets[R].InConstraintSet) {
    const Constraint &C = escapeConstraint(I);
    if (C.Type == Constraint::Store)
      NewPropNode(C.Src, Prop);
  }
}

void AndersensAAResult::ProcessOpaqueNode(unsigned N) {
  const bool WasHolding = Nodes[N].EscapeFlags & Holding;
  Nodes[N].EscapeFlags |= Holding | Opaque | Prop;
  for (unsigned P : EscapeSets[N].ReverseSet) {
    if (WasHolding)
      markNode(P, Holding);
    Nodes[P].EscapeFlags |= PointsToOpaque;
  }
}

//===----------------------------------------------------------------------===//
// Escape queries.
//===----------------------------------------------------------------------===//

bool AndersensAAResult::escapes(const Value *V) const { return !UnescapedGlobals.contains(V); }

bool AndersensAAResult::mayEscape(const MemoryLocation &Loc) {
  if (ValueNodeMap.empty())
    return true;
  const Value *Ptr = Loc.Ptr;
  if (!isTrustedValue(Ptr))
    return true;
  if (const auto *G = dyn_cast<GlobalVariable>(Ptr)) {
    if (NonEscapingGlobals.contains(G))
      return false;
  } else if (const auto *L = dyn_cast<LoadInst>(getUnderlyingObject(Ptr, 6))) {
    const auto *G = dyn_cast<GlobalVariable>(L->getPointerOperand());
    if (G && G->getValueType()->isPointerTy() && NonEscapingGlobals.contains(G))
      return false;
  }
  const unsigned N = FindNode(getNode(Ptr));
  if (Nodes[N].PointsTo.test(UniversalNode))
    return true;
  if (N != UniversalNode && !(Nodes[N].EscapeFlags & EscapeBits))
    return false;
  return true;
}

void AndersensAAResult::PrintNonEscapes() const {
  raw_ostream &OS = dbgs();
  OS << "Non-Escape-Static-Vars_Begin \n";
  for (const Value *V : UnescapedGlobals) {
    auto It = ObjectNodeMap.find(V);
    if (It != ObjectNodeMap.end())
      PrintNode(&Nodes[It->second]);
    OS << "\n";
  }
  OS << "Non-Escape-Static-Vars_End \n";
}
