//===- AndersensOffline.cpp - Offline constraint optimisation -------------===//
//
// Before solving, the constraints shrink: address-taken nodes are numbered
// first (the possible members of points-to sets stay in few set elements);
// two offline pointer-equivalence analyses label every node by what it may
// point to, hash-based value numbering over the predecessor graph and then
// the HU algorithm over the condensed graph with the points-to sets the
// address constraints give; nodes of one label are united and constraints
// about non-pointers (label 0) dropped. Last, the offline half of hybrid
// cycle detection records, for each dereference that lies on a cycle of
// copies, the node into which the solver collapses its targets.
//
// The offline graph numbers node n's dereference RefBase + n and its
// address AdrBase + n. The values of indirect calls, the nodes of one
// function's block and the special nodes are never united offline: their
// sets grow when the solver links indirect-call targets, or their numbers
// and positions carry meaning.
//
// The labelling graphs follow copies, loads, and stores through pointers
// that surely point to an ordinary object, plus the edges that only close
// cycles (what a dereference holds); the values on one cycle end with one
// points-to set and are united. Edges into special nodes, which the solver
// never adds to, are left out.
//
// Before labelling, a load or store through a pointer whose only constraint
// is one address becomes a copy out of or into that object, so that an
// object and the value that holds what it holds share one node; after it,
// the address constraints of pointers that no constraint reads are solved
// in place. The escape analysis reads the solver's list together with the
// loads, stores and label-0 constraints set aside here.
//
// The depth-first searches use explicit stacks.
//
//===----------------------------------------------------------------------===//

#include "AndersensAA.h"

#include "AndersensOptions.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/Instructions.h"

#include <algorithm>
#include <deque>

using namespace llvm;

namespace llvm {
cl::opt<bool> AndersOfflineOpt(
    "anders-offline-opt", cl::ReallyHidden, cl::init(true),
    cl::desc("Shrink the points-to constraints offline before solving (off: only exact "
             "duplicates are dropped)"));
} // namespace llvm

namespace {

using Constraint = AndersensAAResult::Constraint;
using Bits = SparseBitVector<128>;
/// Graph edges of the offline searches. Most nodes have one or two, and a
/// repeated edge only repeats a visit, so lists serve better than sets.
using EdgeList = SmallVector<unsigned, 2>;

/// Sets compared by content.
struct BitmapKeyInfo {
  static Bits *getEmptyKey() { return reinterpret_cast<Bits *>(~uintptr_t(0)); }
  static Bits *getTombstoneKey() { return reinterpret_cast<Bits *>(~uintptr_t(1)); }
  static bool isSpecialKey(const Bits *B) { return B == getEmptyKey() || B == getTombstoneKey(); }
  static unsigned getHashValue(const Bits *B) {
    uint64_t H = 0x9E3779B97F4A7C15ull;
    for (unsigned M : *B)
      H = (H ^ M) * 0x100000001B3ull;
    return static_cast<unsigned>(H ^ (H >> 32));
  }
  static bool isEqual(const Bits *L, const Bits *R) {
    if (L == R)
      return true;
    if (isSpecialKey(L) || isSpecialKey(R))
      return false;
    return *L == *R;
  }
};

/// A node on the explicit stack of a depth-first search, with the
/// successors still to visit.
struct SearchFrame {
  unsigned N;
  unsigned Entry;
  SmallVector<unsigned, 8> Next;
  unsigned Pos = 0;
};

} // namespace

/// The optimiser's work data: one entry per node of the offline graph.
struct AndersensAAResult::OfflineState {
  unsigned RefBase = 0;
  unsigned AdrBase = 0;
  std::vector<unsigned> OfflineRep;
  std::vector<EdgeList> PredSet;
  /// Edges that only close cycles: they say what a node's dereference
  /// holds, not what the node points to, so labels never read them.
  std::vector<EdgeList> ImplicitPredSet;
  std::vector<Bits> PointsTo;
  std::vector<EdgeList> CopyEdges;
  std::vector<unsigned> InEdgeCount;
  std::vector<bool> LabelHashed;
  std::vector<bool> Direct;
  /// Nodes never united offline: the special nodes, those of a function's
  /// block and the values of indirect calls.
  std::vector<bool> Fixed;
  /// Pointer-equivalence labels; 0: points to nothing.
  std::vector<unsigned> Label;
  std::vector<unsigned> Visit;
  std::vector<bool> Visited;
  std::vector<bool> Finished;
  unsigned Counter = 0;
  std::vector<unsigned> Stack;
  /// The searches' frames, kept between searches.
  std::vector<SearchFrame> Frames;
  DenseMap<Bits *, unsigned, BitmapKeyInfo> LabelOfSet;
  /// Owner of HVN's key sets.
  std::deque<Bits> KeySets;
  unsigned NextLabel = 1;
  std::vector<int> LabelMergeNode;

  void resetSearch(size_t Size) {
    Visit.assign(Size, 0);
    Visited.assign(Size, false);
    Finished.assign(Size, false);
    Counter = 0;
    Stack.clear();
  }
  /// The successors of X in the labelling graphs: its edges, then those
  /// that only close cycles.
  void labelSuccessors(unsigned X, SmallVectorImpl<unsigned> &Out) const {
    Out.append(PredSet[X].begin(), PredSet[X].end());
    Out.append(ImplicitPredSet[X].begin(), ImplicitPredSet[X].end());
  }
  /// Member joins Root's component in a labelling search: Root takes its
  /// edges and is direct only if both were.
  void uniteLabelEdges(unsigned Root, unsigned Member) {
    Direct[Root] = Direct[Root] && Direct[Member];
    PredSet[Root].append(PredSet[Member].begin(), PredSet[Member].end());
    PredSet[Member].clear();
    ImplicitPredSet[Root].append(ImplicitPredSet[Member].begin(), ImplicitPredSet[Member].end());
    ImplicitPredSet[Member].clear();
  }
};

namespace {

/// Nuutila's strongly-connected-component search over `Succ` edges (mapped
/// through `Rep`), with an explicit stack. `Root(n)` runs when n closes a
/// component, after the members above n on the component stack were
/// handed to `Member(n, c)` and popped. `Frames` is empty on entry and on
/// return.
template <typename SuccFn, typename MemberFn, typename RootFn>
void nuutila(unsigned Start, std::vector<unsigned> &Rep, std::vector<unsigned> &Visit,
             std::vector<bool> &Visited, std::vector<bool> &Finished, unsigned &Counter,
             std::vector<unsigned> &Stack, std::vector<SearchFrame> &Frames, SuccFn Succ,
             MemberFn Member, RootFn Root) {
  using Frame = SearchFrame;
  const auto enter = [&](unsigned N) {
    Frame F{N, Counter, {}, 0};
    Visit[N] = Counter++;
    Visited[N] = true;
    Succ(N, F.Next);
    Frames.push_back(std::move(F));
  };
  enter(Start);
  while (!Frames.empty()) {
    Frame &F = Frames.back();
    if (F.Pos < F.Next.size()) {
      const unsigned J = Rep[F.Next[F.Pos++]];
      if (Finished[J])
        continue;
      if (!Visited[J]) {
        enter(J);
        continue;
      }
      Visit[F.N] = std::min(Visit[F.N], Visit[J]);
      continue;
    }
    const unsigned N = F.N;
    const unsigned Entry = F.Entry;
    Frames.pop_back();
    if (Visit[N] != Entry) {
      Stack.push_back(N);
    } else {
      while (!Stack.empty() && Visit[Stack.back()] >= Visit[N]) {
        const unsigned C = Stack.back();
        Stack.pop_back();
        Rep[C] = N;
        Member(N, C);
      }
      Finished[N] = true;
      Root(N);
    }
    if (!Frames.empty()) {
      Frame &Parent = Frames.back();
      Visit[Parent.N] = std::min(Visit[Parent.N], Visit[N]);
    }
  }
}

void collect(const EdgeList &B, SmallVectorImpl<unsigned> &Out) {
  Out.append(B.begin(), B.end());
}

bool isValueForIndirectSet(const Type *T) {
  return T->isPointerTy() || T->isStructTy() || T->isArrayTy() || T->isVectorTy();
}

} // namespace

void AndersensAAResult::removeDuplicateConstraints() {
  DenseSet<std::tuple<unsigned, unsigned, unsigned, unsigned>> Seen;
  std::vector<Constraint> Kept;
  Kept.reserve(ConstraintList.size());
  for (const Constraint &C : ConstraintList)
    if (Seen.insert({C.Type, C.Dest, C.Src, C.Offset}).second)
      Kept.push_back(C);
  ConstraintList = std::move(Kept);
}

void AndersensAAResult::ClumpAddressTaken() {
  for (const Constraint &C : ConstraintList)
    if (C.Type == Constraint::AddressOf)
      Nodes[C.Src].IsAddressTaken = true;
  const unsigned N = Nodes.size();
  std::vector<unsigned> NewNumber(N);
  unsigned Next = 0;
  for (unsigned I = 0; I < FirstOrdinaryNode && I < N; ++I)
    NewNumber[I] = Next++;
  for (unsigned I = FirstOrdinaryNode; I < N; ++I)
    if (Nodes[I].IsAddressTaken)
      NewNumber[I] = Next++;
  for (unsigned I = FirstOrdinaryNode; I < N; ++I)
    if (!Nodes[I].IsAddressTaken)
      NewNumber[I] = Next++;

  const auto renumberMap = [&](auto &Map) {
    for (auto &Entry : Map)
      Entry.second = NewNumber[Entry.second];
  };
  renumberMap(ValueNodeMap);
  renumberMap(ObjectNodeMap);
  renumberMap(ReturnNodeMap);
  renumberMap(VarargNodeMap);
  DenseMap<unsigned, unsigned> Blocks;
  for (const auto &[First, Size] : FunctionBlockSize)
    Blocks[NewNumber[First]] = Size;
  FunctionBlockSize = std::move(Blocks);
  for (Constraint &C : ConstraintList) {
    C.Src = NewNumber[C.Src];
    C.Dest = NewNumber[C.Dest];
  }
  for (unsigned &Node : EscapedOperands)
    Node = NewNumber[Node];
  for (unsigned &Node : OpaqueReads)
    Node = NewNumber[Node];
  std::vector<Node> Moved(N);
  for (unsigned I = 0; I < N; ++I)
    Moved[NewNumber[I]] = std::move(Nodes[I]);
  Nodes = std::move(Moved);
}

void AndersensAAResult::CollectPossibleIndirectNodes() {
  IndirectSet.clear();
  for (CallBase *CB : IndirectCalls) {
    if (isValueForIndirectSet(CB->getType()))
      IndirectSet.insert(getNode(CB));
    for (Value *Arg : CB->args())
      if (isValueForIndirectSet(Arg->getType()))
        IndirectSet.insert(getNode(Arg));
  }
}

void AndersensAAResult::protectIndirectSet(OfflineState &S) {
  // Every value of an indirect call, also an argument that is the source of
  // no constraint yet: the solver links it to the callees' formals.
  for (unsigned N : IndirectSet)
    if (N < S.Direct.size())
      S.Direct[N] = false;
}

void AndersensAAResult::buildLabelGraph(OfflineState &S, bool AddressesAsPointsTo) {
  protectIndirectSet(S);
  const unsigned RefBase = S.RefBase, AdrBase = S.AdrBase;
  const std::vector<bool> Somewhere = pointsSomewhere();
  for (const Constraint &C : ConstraintList) {
    // The solver never adds to a special node through a copy or a load, so
    // an edge into one would close a cycle the solution does not have.
    const bool IntoSpecial = C.Dest < FirstOrdinaryNode;
    switch (C.Type) {
    case Constraint::AddressOf:
      S.Direct[C.Src] = false;
      Nodes[C.Src].IsAddressTaken = true;
      if (AddressesAsPointsTo)
        S.PointsTo[C.Dest].set(C.Src);
      else
        S.PredSet[C.Dest].push_back(AdrBase + C.Src);
      // What the object holds may be kept by the node it was united into.
      S.ImplicitPredSet[RefBase + C.Dest].push_back(FindNode(C.Src));
      break;
    case Constraint::Load:
      if (C.Offset != 0)
        S.Direct[C.Dest] = false;
      else if (!IntoSpecial)
        S.PredSet[C.Dest].push_back(RefBase + C.Src);
      break;
    case Constraint::Store:
      // What a store through p writes reaches every load through p only if
      // p points to an ordinary object: through a pointer that may end up
      // pointing nowhere, or only at special nodes, the store moves nothing,
      // and a cycle through it would unite values whose sets differ.
      if (C.Offset == 0 && Somewhere[C.Dest])
        S.PredSet[RefBase + C.Dest].push_back(C.Src);
      break;
    case Constraint::Copy:
      if (IntoSpecial)
        break;
      S.PredSet[C.Dest].push_back(C.Src);
      S.ImplicitPredSet[RefBase + C.Dest].push_back(RefBase + C.Src);
      break;
    }
  }
}

void AndersensAAResult::substituteKnownTargets(OfflineState &S) {
  // A pointer whose only constraint is `p = &o` points to o alone for good:
  // nothing else writes the value, and the solver adds to it only if it is
  // a value of an indirect call or of a function's block. A load or store
  // through it is then a copy out of or into o, which the labels can follow
  // and unite. The escape walks keep reading the load or store itself.
  const unsigned N = Nodes.size();
  std::vector<unsigned> Target(N, 0);
  std::vector<bool> Other(N, false);
  for (const Constraint &C : ConstraintList) {
    // A store writes what its Dest points to, not Dest itself.
    if (C.Type == Constraint::Store)
      continue;
    // The address of a special node is a target of its own (0 is the
    // universal node, and 0 in the table means none seen yet).
    if (C.Type == Constraint::AddressOf && C.Src >= FirstOrdinaryNode && Target[C.Dest] == 0)
      Target[C.Dest] = C.Src;
    else
      Other[C.Dest] = true;
  }
  const auto knownTarget = [&](unsigned P) -> unsigned {
    if (P < FirstOrdinaryNode || S.Fixed[P] || Nodes[P].IsAddressTaken || Other[P])
      return 0;
    const unsigned O = Target[P];
    return O >= FirstOrdinaryNode && !S.Fixed[O] ? O : 0;
  };
  SolverOnlyConstraints.assign(ConstraintList.size(), false);
  bool Any = false;
  for (size_t I = 0, E = ConstraintList.size(); I != E; ++I) {
    Constraint &C = ConstraintList[I];
    if (C.Offset != 0 || C.Src < FirstOrdinaryNode || C.Dest < FirstOrdinaryNode)
      continue;
    unsigned O = 0;
    if (C.Type == Constraint::Load && (O = knownTarget(C.Src)) != 0) {
      EscapeOnlyConstraints.push_back(C);
      C = {Constraint::Copy, C.Dest, O, 0};
    } else if (C.Type == Constraint::Store && (O = knownTarget(C.Dest)) != 0) {
      EscapeOnlyConstraints.push_back(C);
      C = {Constraint::Copy, O, C.Src, 0};
    } else {
      continue;
    }
    SolverOnlyConstraints[I] = true;
    Any = true;
  }
  if (!Any)
    std::vector<bool>().swap(SolverOnlyConstraints);
}

void AndersensAAResult::solveLeafAddresses(const OfflineState &S) {
  // A pointer that only takes addresses, and that no other constraint
  // reads, writes or dereferences (no value of an indirect call or of a
  // function's block), starts the solve with those addresses in its node's
  // set, and the solver is not handed the address constraints. The set is
  // final unless the node is an object: stores through pointers to it
  // still add to it, and loads copy all of it. (The slots whose loads and
  // stores became copies of their object are such pointers.)
  const unsigned N = Nodes.size();
  std::vector<bool> Read(N, false);
  for (const Constraint &C : ConstraintList)
    if (C.Type != Constraint::AddressOf) {
      Read[C.Src] = true;
      Read[C.Dest] = true;
    }
  const auto isLeaf = [&](const Constraint &C) {
    return C.Type == Constraint::AddressOf && C.Dest >= FirstOrdinaryNode && !Read[C.Dest] &&
           !S.Fixed[C.Dest] && Nodes[C.Dest].isRep();
  };
  const bool Marked = !SolverOnlyConstraints.empty();
  size_t Kept = 0;
  for (size_t I = 0, E = ConstraintList.size(); I != E; ++I) {
    const Constraint C = ConstraintList[I];
    if (isLeaf(C)) {
      Nodes[C.Dest].PointsTo.set(C.Src);
      continue;
    }
    if (Marked)
      SolverOnlyConstraints[Kept] = SolverOnlyConstraints[I];
    ConstraintList[Kept++] = C;
  }
  ConstraintList.resize(Kept);
  if (Marked)
    SolverOnlyConstraints.resize(Kept);
}

std::vector<bool> AndersensAAResult::pointsSomewhere() const {
  // Least solution of: p = &o with o ordinary, or p = q (no offset) with q
  // pointing somewhere. The solver keeps every such member, so each of
  // these pointers points to an ordinary object in the solution.
  const size_t Size = Nodes.size();
  const auto isPlainCopy = [](const Constraint &C) {
    return C.Type == Constraint::Copy && C.Offset == 0 && C.Dest >= FirstOrdinaryNode;
  };
  std::vector<unsigned> Start(Size + 1, 0);
  for (const Constraint &C : ConstraintList)
    if (isPlainCopy(C))
      ++Start[C.Src + 1];
  for (size_t I = 0; I < Size; ++I)
    Start[I + 1] += Start[I];
  std::vector<unsigned> Succ(Start[Size]);
  std::vector<unsigned> Fill(Start.begin(), Start.end() - 1);
  for (const Constraint &C : ConstraintList)
    if (isPlainCopy(C))
      Succ[Fill[C.Src]++] = C.Dest;
  std::vector<bool> Somewhere(Size, false);
  std::vector<unsigned> Work;
  for (const Constraint &C : ConstraintList)
    if (C.Type == Constraint::AddressOf && C.Src >= FirstOrdinaryNode &&
        C.Dest >= FirstOrdinaryNode && !Somewhere[C.Dest]) {
      Somewhere[C.Dest] = true;
      Work.push_back(C.Dest);
    }
  while (!Work.empty()) {
    const unsigned N = Work.back();
    Work.pop_back();
    for (unsigned I = Start[N]; I < Start[N + 1]; ++I)
      if (!Somewhere[Succ[I]]) {
        Somewhere[Succ[I]] = true;
        Work.push_back(Succ[I]);
      }
  }
  return Somewhere;
}

void AndersensAAResult::HVN(OfflineState &S) {
  const unsigned RefBase = S.RefBase;
  buildLabelGraph(S, /*AddressesAsPointsTo=*/false);
  S.NextLabel = 1;
  S.resetSearch(S.OfflineRep.size());
  for (unsigned I = 0; I < RefBase; ++I) {
    const unsigned N = S.OfflineRep[I];
    if (S.Visited[N])
      continue;
    nuutila(
        N, S.OfflineRep, S.Visit, S.Visited, S.Finished, S.Counter, S.Stack, S.Frames,
        [&](unsigned X, SmallVectorImpl<unsigned> &Out) { S.labelSuccessors(X, Out); },
        [&](unsigned Root, unsigned Member) { S.uniteLabelEdges(Root, Member); },
        [&](unsigned Root) {
          unsigned &RootLabel = S.Label[Root];
          if (!S.Direct[Root]) {
            RootLabel = S.NextLabel++;
            return;
          }
          Bits Labels;
          bool AllEqual = true;
          unsigned First = 0;
          for (unsigned P : S.PredSet[Root]) {
            const unsigned J = S.OfflineRep[P];
            const unsigned L = S.Label[J];
            if (J == Root || L == 0)
              continue;
            if (First == 0)
              First = L;
            else if (L != First)
              AllEqual = false;
            Labels.set(L);
          }
          if (Labels.empty()) {
            RootLabel = 0;
          } else if (AllEqual) {
            RootLabel = First;
          } else if (auto It = S.LabelOfSet.find(&Labels); It != S.LabelOfSet.end()) {
            RootLabel = It->second;
          } else {
            RootLabel = S.NextLabel++;
            S.KeySets.push_back(std::move(Labels));
            S.LabelOfSet[&S.KeySets.back()] = RootLabel;
          }
        });
  }
  S.LabelOfSet.clear();
  S.KeySets.clear();
}

void AndersensAAResult::RewriteConstraints(OfflineState &S) {
  std::vector<int> &MergeNode = S.LabelMergeNode;
  MergeNode.assign(S.NextLabel + 1, -1);
  LabelFirstNode.assign(S.NextLabel + 1, -1);
  const auto labelOf = [&](unsigned N) { return S.Label[S.OfflineRep[N]]; };
  const auto isMergeable = [&](unsigned X) {
    return !Nodes[X].IsAddressTaken && S.Direct[X];
  };
  const bool Marked = !SolverOnlyConstraints.empty();
  const auto solverOnly = [&](size_t I) { return Marked && SolverOnlyConstraints[I]; };
  // Visit(Src, LS, Dest, LD) for each constraint whose ends both have a
  // label, with its ends' representatives and labels as it starts.
  const auto forEachLabelled = [&](auto Visit) {
    for (const Constraint &C : ConstraintList) {
      const unsigned Src = FindNode(C.Src);
      const unsigned Dest = FindNode(C.Dest);
      const unsigned LD = labelOf(Dest);
      const unsigned LS = labelOf(Src);
      if (LD == 0 || LS == 0 || (C.Type == Constraint::Copy && C.Src == C.Dest))
        continue;
      Visit(Src, LS, Dest, LD);
    }
  };
  // Each label's merge node: its first direct, not address-taken node in
  // constraint order.
  forEachLabelled([&](unsigned Src, unsigned LS, unsigned Dest, unsigned LD) {
    for (const auto &[X, L] : {std::pair{Src, LS}, std::pair{Dest, LD}})
      if (isMergeable(X) && MergeNode[L] == -1)
        MergeNode[L] = LabelFirstNode[L] = static_cast<int>(X);
  });
  const auto equivalent = [&](unsigned X, unsigned L) -> unsigned {
    if (!isMergeable(X)) {
      // An object and the values of its label share one node: the label
      // says they hold the same pointers. The object's contents may also
      // change through pointers the offline graph did not follow; the node
      // is the object's, which is not direct. Two objects of one label may
      // share it but stay two places (points-to sets name the objects).
      // Nodes of a function's block, of indirect calls and the special
      // nodes keep their own.
      if (MergeNode[L] != -1 && Nodes[X].IsAddressTaken && !S.Fixed[X]) {
        const unsigned Into = static_cast<unsigned>(MergeNode[L]);
        if (Into == X || Nodes[Into].IsAddressTaken)
          return UniteNodes(Into, X, false);
        // The first object of the label takes the values' node over and
        // stays its own representative, as it is when kept apart.
        UniteNodes(X, Into, false);
        MergeNode[L] = LabelFirstNode[L] = static_cast<int>(X);
        return X;
      }
      // Otherwise the solver unites an address-taken node with the first
      // node of its label. Members of one cycle share its root's label:
      // only the root may stand for it.
      if (LabelFirstNode[L] == -1 && S.OfflineRep[X] == X)
        LabelFirstNode[L] = static_cast<int>(X);
      return X;
    }
    const unsigned Into = static_cast<unsigned>(MergeNode[L]);
    return Into == X ? X : UniteNodes(Into, X, false);
  };
  // The classes first, in constraint order; then each constraint names
  // its ends' representatives, so a node an object took over later leaves
  // no constraint behind.
  forEachLabelled([&](unsigned Src, unsigned LS, unsigned Dest, unsigned LD) {
    equivalent(Src, LS);
    equivalent(FindNode(Dest), LD);
  });
  DenseSet<std::tuple<unsigned, unsigned, unsigned, unsigned, unsigned>> Kept;
  std::vector<Constraint> Retained;
  std::vector<bool> RetainedSolverOnly;
  Retained.reserve(ConstraintList.size());
  for (size_t I = 0, E = ConstraintList.size(); I != E; ++I) {
    Constraint C = ConstraintList[I];
    const unsigned Src = FindNode(C.Src);
    const unsigned Dest = FindNode(C.Dest);
    // A constraint about a value that points nowhere (label 0) moves no
    // pointer, but the escape walks still follow it (the own form of a
    // substituted one is already set aside).
    if (labelOf(Dest) == 0 || labelOf(Src) == 0) {
      if (!solverOnly(I))
        EscapeOnlyConstraints.push_back(C);
      continue;
    }
    if (C.Type == Constraint::Copy && C.Src == C.Dest)
      continue;
    // The object of an address stays itself: points-to sets name places.
    if (C.Type != Constraint::AddressOf)
      C.Src = Src;
    C.Dest = Dest;
    if (C.Type == Constraint::Copy && C.Src == C.Dest)
      continue;
    if (!Kept.insert({C.Type, C.Dest, C.Src, C.Offset, unsigned{solverOnly(I)}}).second)
      continue;
    Retained.push_back(C);
    if (Marked)
      RetainedSolverOnly.push_back(solverOnly(I));
  }
  for (int &First : LabelFirstNode)
    if (First >= 0)
      First = static_cast<int>(FindNode(static_cast<unsigned>(First)));
  ConstraintList = std::move(Retained);
  SolverOnlyConstraints = std::move(RetainedSolverOnly);
  std::vector<int>().swap(MergeNode);
}

void AndersensAAResult::HU(OfflineState &S) {
  const unsigned RefBase = S.RefBase;
  buildLabelGraph(S, /*AddressesAsPointsTo=*/true);
  const unsigned Size = S.OfflineRep.size();
  S.NextLabel = 1;
  S.resetSearch(Size);
  const auto isRepresentative = [&](unsigned I) { return I >= Nodes.size() || Nodes[I].isRep(); };
  for (unsigned I = 0; I < RefBase; ++I) {
    if (!isRepresentative(I))
      continue;
    const unsigned N = S.OfflineRep[I];
    if (S.Visited[N])
      continue;
    nuutila(
        N, S.OfflineRep, S.Visit, S.Visited, S.Finished, S.Counter, S.Stack, S.Frames,
        [&](unsigned X, SmallVectorImpl<unsigned> &Out) { S.labelSuccessors(X, Out); },
        [&](unsigned Root, unsigned Member) {
          S.uniteLabelEdges(Root, Member);
          S.PointsTo[Root] |= S.PointsTo[Member];
          S.PointsTo[Member].clear();
        },
        [&](unsigned Root) {
          for (unsigned P : S.PredSet[Root])
            ++S.InEdgeCount[S.OfflineRep[P]];
        });
  }

  S.Visit.assign(Size, 0);
  S.Finished.assign(Size, false);
  S.Visited.assign(Size, false);
  S.LabelOfSet.reserve(Nodes.size());
  const auto labelOf = [&](unsigned N) -> unsigned & { return S.Label[N]; };

  struct Frame {
    unsigned N;
    SmallVector<unsigned, 8> Next;
    unsigned Pos = 0;
    bool Waiting = false;
  };
  std::vector<Frame> Frames;
  // Steps before a node's predecessors: whether it is done at once.
  const auto enter = [&](unsigned N) {
    S.Visited[N] = true;
    if (N >= RefBase) {
      const unsigned J = S.OfflineRep[FindNode(N - RefBase)];
      // A visited node's set may already be freed: its label tells.
      if (S.Direct[J] && S.PredSet[J].empty() &&
          (S.Visited[J] ? labelOf(J) == 0 : S.PointsTo[J].empty()))
        return;
    }
    Frame F{N, {}, 0, false};
    collect(S.PredSet[N], F.Next);
    Frames.push_back(std::move(F));
  };
  const auto consume = [&](unsigned N, unsigned J) {
    if (J == N || labelOf(J) == 0) {
      --S.InEdgeCount[J];
      return;
    }
    if (--S.InEdgeCount[J] == 0 && !S.LabelHashed[J]) {
      // The last reader of a set that is no key takes it whole.
      if (S.PointsTo[N].empty())
        std::swap(S.PointsTo[N], S.PointsTo[J]);
      else
        S.PointsTo[N] |= S.PointsTo[J];
      S.PointsTo[J].clear();
      return;
    }
    S.PointsTo[N] |= S.PointsTo[J];
  };
  const auto finish = [&](unsigned N) {
    if (!S.Direct[N])
      S.PointsTo[N].set(RefBase + N);
    if (S.PointsTo[N].empty())
      return;
    if (S.Direct[N]) {
      auto [It, Inserted] = S.LabelOfSet.try_emplace(&S.PointsTo[N], 0);
      if (Inserted) {
        It->second = S.NextLabel++;
        S.LabelHashed[N] = true;
      }
      labelOf(N) = It->second;
    } else {
      labelOf(N) = S.NextLabel++;
    }
  };
  for (unsigned I = 0; I < RefBase; ++I) {
    if (!isRepresentative(I))
      continue;
    const unsigned N0 = S.OfflineRep[I];
    if (S.Visited[N0])
      continue;
    enter(N0);
    while (!Frames.empty()) {
      Frame &F = Frames.back();
      if (F.Waiting) {
        F.Waiting = false;
        consume(F.N, S.OfflineRep[F.Next[F.Pos - 1]]);
        continue;
      }
      if (F.Pos < F.Next.size()) {
        const unsigned J = S.OfflineRep[F.Next[F.Pos++]];
        if (!S.Visited[J]) {
          F.Waiting = true;
          const size_t Depth = Frames.size();
          enter(J);
          if (Frames.size() == Depth) {
            // Done at once: consume now.
            Frames.back().Waiting = false;
            consume(Frames.back().N, J);
          }
          continue;
        }
        consume(F.N, J);
        continue;
      }
      const unsigned N = F.N;
      Frames.pop_back();
      finish(N);
    }
  }
  S.LabelOfSet.clear();
}

void AndersensAAResult::HCD(OfflineState &S) {
  const unsigned RefBase = S.RefBase;
  const unsigned Size = 2 * RefBase;
  std::vector<unsigned> HCDRep(Size);
  for (unsigned I = 0; I < Size; ++I)
    HCDRep[I] = I;
  S.CopyEdges.assign(Size, EdgeList());
  for (const Constraint &C : ConstraintList) {
    switch (C.Type) {
    case Constraint::AddressOf:
      break;
    case Constraint::Load:
      if (C.Offset == 0)
        S.CopyEdges[C.Dest].push_back(RefBase + C.Src);
      break;
    case Constraint::Store:
      if (C.Offset == 0)
        S.CopyEdges[RefBase + C.Dest].push_back(C.Src);
      break;
    case Constraint::Copy:
      S.CopyEdges[C.Dest].push_back(C.Src);
      break;
    }
  }
  S.resetSearch(Size);
  HCDTable.assign(RefBase, -1);
  std::vector<unsigned> Members;
  for (unsigned I = 0; I < Size; ++I) {
    const unsigned N = HCDRep[I];
    if (S.Finished[N] || S.Visited[N])
      continue;
    nuutila(
        N, HCDRep, S.Visit, S.Visited, S.Finished, S.Counter, S.Stack, S.Frames,
        [&](unsigned X, SmallVectorImpl<unsigned> &Out) { collect(S.CopyEdges[X], Out); },
        [&](unsigned, unsigned Member) { Members.push_back(Member); },
        [&](unsigned Root) {
          if (Members.empty())
            return;
          Members.push_back(Root);
          const unsigned Smallest = *std::min_element(Members.begin(), Members.end());
          for (unsigned M : Members)
            if (M >= RefBase && Smallest < RefBase)
              HCDTable[M - RefBase] = static_cast<int>(Smallest);
          Members.clear();
        });
  }
  S.CopyEdges.clear();
  S.Stack.clear();
}

void AndersensAAResult::OptimizeConstraints() {
  HCDTableActive = false;
  // A function's nodes keep their relative positions and are never united;
  // the special nodes keep their numbers and meaning.
  std::vector<std::pair<unsigned, unsigned>> Blocks(FunctionBlockSize.begin(),
                                                    FunctionBlockSize.end());
  llvm::sort(Blocks);
  for (const auto &[First, Size] : Blocks)
    for (unsigned I = First; I < First + Size && I < Nodes.size(); ++I) {
      Nodes[I].IsAddressTaken = true;
      Nodes[I].IsDirect = false;
    }
  for (unsigned I = 0; I < FirstOrdinaryNode && I < Nodes.size(); ++I)
    Nodes[I].IsDirect = false;
  ClumpAddressTaken();
  removeDuplicateConstraints();
  EscapeOnlyConstraints.clear();

  OfflineState S;
  const unsigned N = Nodes.size();
  S.RefBase = N;
  S.AdrBase = 2 * N;
  S.OfflineRep.resize(3 * N);
  for (unsigned I = 0; I < 3 * N; ++I)
    S.OfflineRep[I] = I;
  S.Direct.assign(3 * N, false);
  S.Label.assign(3 * N, 0);
  for (unsigned I = 0; I < N; ++I)
    S.Direct[I] = Nodes[I].IsDirect;
  S.PredSet.assign(3 * N, EdgeList());
  S.ImplicitPredSet.assign(3 * N, EdgeList());
  CollectPossibleIndirectNodes();
  S.Fixed.assign(N, false);
  for (unsigned I = 0; I < FirstOrdinaryNode && I < N; ++I)
    S.Fixed[I] = true;
  for (const auto &[First, Size] : FunctionBlockSize)
    for (unsigned I = First; I < First + Size && I < N; ++I)
      S.Fixed[I] = true;
  for (unsigned I : IndirectSet)
    if (I < N)
      S.Fixed[I] = true;
  substituteKnownTargets(S);
  HVN(S);
  S.PredSet.clear();
  S.ImplicitPredSet.clear();
  RewriteConstraints(S);

  // HU over the ordinary and dereference nodes.
  S.OfflineRep.resize(2 * N);
  S.Direct.resize(2 * N);
  for (unsigned I = 0; I < 2 * N; ++I)
    S.OfflineRep[I] = I;
  S.Label.assign(2 * N, 0);
  S.PredSet.assign(2 * N, EdgeList());
  S.ImplicitPredSet.assign(2 * N, EdgeList());
  S.PointsTo.assign(2 * N, Bits());
  S.InEdgeCount.assign(2 * N, 0);
  S.LabelHashed.assign(2 * N, false);
  HU(S);
  RewriteConstraints(S);

  S.PredSet.clear();
  S.ImplicitPredSet.clear();
  S.PointsTo.clear();

  HCD(S);
  HCDTableActive = true;
  for (unsigned I = 0; I < N; ++I) {
    Nodes[I].IsDirect = S.Direct[I];
    // Only a component's root carries the label the solver reads.
    Nodes[I].PointerLabel = S.OfflineRep[I] == I ? S.Label[I] : 0;
  }
  solveLeafAddresses(S);
}
