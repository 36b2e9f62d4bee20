//===- AndersensSolver.cpp - The constraint solver --------------------------===//
//
// Inclusion-based solving over the constraint graph: difference propagation,
// two work lists ordered by stamp, lazy cycle detection on copy edges (a
// search from an edge whose two ends reached equal sets), the online half of
// hybrid cycle detection, union by rank with path compression, and online
// resolution of indirect calls. Searches use explicit stacks: chains of
// hundreds of thousands of copies run on small worker stacks.
//
//===----------------------------------------------------------------------===//

#include "AndersensAA.h"

#include "AndersensOptions.h"
#include "AndersensSupport.h"

#include "llvm/ADT/Hashing.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <algorithm>

using namespace llvm;
using namespace llvm::andersens;

namespace {

using Constraint = AndersensAAResult::Constraint;

// Lets a DenseSet hold constraints. Node numbers ~0u and ~1u are taken by the empty and tombstone
// keys, so no real constraint may equal either key.
struct ConstraintKeyInfo {
  static Constraint getEmptyKey() { return {Constraint::Copy, ~0u, ~0u, ~0u}; }
  static Constraint getTombstoneKey() { return {Constraint::Copy, ~1u, ~1u, ~1u}; }
  // The four fields mixed, not merely combined by exclusive-or: copies
  // between neighbouring nodes (n+1 from n) would all share a few hashes.
  static unsigned getHashValue(const Constraint &C) {
    return static_cast<unsigned>(hash_combine(C.Type, C.Dest, C.Src, C.Offset));
  }
  static bool isEqual(const Constraint &L, const Constraint &R) { return L == R; }
};

using ConstraintSet = DenseSet<Constraint, ConstraintKeyInfo>;

bool isSpecial(unsigned N) { return N < AndersensAAResult::FirstOrdinaryNode; }

/// Orders a work list as a min-heap by stamp.
template <typename Element> bool laterStamp(const Element &A, const Element &B) {
  // The standard heap functions keep the greatest element in front, so the reversed comparison
  // brings up the oldest stamp: of 4, 9 and 2, the 2 is popped first.
  return A.Stamp > B.Stamp;
}

} // namespace

// A RepLink of zero or more names the parent; a negative one marks a representative and holds its
// rank. The second walk links the whole path to the root: after 20 -> 15 -> 12, both 20 and 15
// link to 12. A lookup therefore writes to Nodes.
unsigned AndersensAAResult::FindNode(unsigned N) {
  unsigned Root = N;
  while (Nodes[Root].RepLink >= 0)
    Root = static_cast<unsigned>(Nodes[Root].RepLink);
  while (Nodes[N].RepLink >= 0) {
    const unsigned Parent = static_cast<unsigned>(Nodes[N].RepLink);
    Nodes[N].RepLink = static_cast<int>(Root);
    N = Parent;
  }
  return Root;
}

// Returns the survivor, which need not be First, so callers must continue with the returned
// number. With UnionByRank both RepLink values are read as ranks, a meaning they have only for
// representatives.
unsigned AndersensAAResult::UniteNodes(unsigned First, unsigned Second, bool UnionByRank) {
  if (First == Second)
    return First;
  bool MergeSets = true;
  if (UnionByRank) {
    // The lower number is the higher rank. Two ranks of -1 make the survivor -2, while -3 against
    // -1 stays -3.
    const int A = Nodes[First].RepLink;
    const int B = Nodes[Second].RepLink;
    if (isSpecial(First)) {
      // A special node stays the representative whatever the ranks, and
      // takes no points-to members.
      if (B == A)
        Nodes[First].RepLink = A - 1;
      else if (B < A)
        Nodes[First].RepLink = B;
      Nodes[Second].RepLink = static_cast<int>(First);
      MergeSets = false;
    } else if (B >= A) {
      if (B == A)
        Nodes[First].RepLink = A - 1;
      Nodes[Second].RepLink = static_cast<int>(First);
    } else {
      // Second ranks higher, so the roles are exchanged and the block below makes the link,
      // checking also whether the new First is special.
      std::swap(First, Second);
      UnionByRank = false;
    }
  }
  if (!UnionByRank) {
    Nodes[Second].RepLink = static_cast<int>(First);
    if (isSpecial(First))
      MergeSets = false;
  }
  Node &F = Nodes[First];
  Node &S = Nodes[Second];
  if (MergeSets && !S.PointsTo.empty())
    F.PointsTo |= S.PointsTo;
  else if (!MergeSets && S.PointsTo.test(UniversalNode))
    F.PointsTo.set(UniversalNode);
  if (!S.CopyEdges.empty())
    F.CopyEdges |= S.CopyEdges;
  F.ComplexConstraints.insert(F.ComplexConstraints.end(), S.ComplexConstraints.begin(),
                              S.ComplexConstraints.end());
  std::vector<Constraint>().swap(S.ComplexConstraints);
  // The merged node propagates its whole set again.
  F.PropagatedPointsTo.clear();
  // Neither side's edges and constraints have seen the other side's members, so keeping a record
  // of what was propagated would hide members they still need.
  S.PropagatedPointsTo.clear();
  S.CopyEdges.clear();
  S.PointsTo.clear();
  if (HCDTableActive && Second < HCDTable.size() && First < HCDTable.size() &&
      HCDTable[Second] >= 0 && HCDTable[First] < 0)
    HCDTable[First] = HCDTable[Second];
  return First;
}

// The entry is valid only while the node keeps this stamp. If a node is queued twice with one
// stamp, the first entry popped stamps it anew and the second is dropped as stale.
void AndersensAAResult::insertNextWork(unsigned N) {
  NextWorkList.push_back({N, Nodes[N].Timestamp});
  std::push_heap(NextWorkList.begin(), NextWorkList.end(), laterStamp<WorkListElement>);
}

// Files a load under its source and a store under its destination, the nodes whose sets decide
// which edges the constraint creates. When such a set grows, the constraint is found on the same
// node.
void AndersensAAResult::CreateConstraintGraph() {
  for (const Constraint &C : ConstraintList) {
    switch (C.Type) {
    case Constraint::AddressOf:
      Nodes[C.Dest].PointsTo.set(C.Src);
      break;
    case Constraint::Load:
      Nodes[C.Src].ComplexConstraints.push_back(C);
      break;
    case Constraint::Store:
      Nodes[C.Dest].ComplexConstraints.push_back(C);
      break;
    case Constraint::Copy:
      if (C.Offset)
        Nodes[C.Src].ComplexConstraints.push_back(C);
      else
        Nodes[C.Src].CopyEdges.set(C.Dest);
      break;
    }
  }
}

// Searches for strongly connected components with explicit frames in place of recursion. A node's
// visit number drops to the lowest one it reaches in an open component; a node that keeps its own
// number is a root and absorbs its component. VisitNumber and Finished outlive the call, so later
// searches of the same round skip finished nodes.
bool AndersensAAResult::QueryNode(unsigned Start) {
  // One frame per node on the search path; `Edges` is the node's copy-edge
  // set when the frame began (only finished nodes are united while a frame
  // is open, and the open node is never one of them).
  struct Frame {
    unsigned N;
    unsigned MyNumber;
    std::vector<unsigned> Edges;
    size_t Next = 0;
    SparseBitVector<128> ToErase;
    SparseBitVector<128> NewEdges;
    bool Changed = false;
    bool Waiting = false;
  };
  std::vector<Frame> Frames;
  const auto enter = [&](unsigned N) {
    Frame F;
    F.N = N;
    F.MyNumber = ++VisitCounter;
    VisitNumber[N] = F.MyNumber;
    for (unsigned D : Nodes[N].CopyEdges)
      F.Edges.push_back(D);
    Frames.push_back(std::move(F));
  };
  const auto visitOf = [&](unsigned N) -> unsigned {
    auto It = VisitNumber.find(N);
    return It == VisitNumber.end() ? 0 : It->second;
  };

  enter(Start);
  bool ChildResult = false;
  bool Result = false;
  while (!Frames.empty()) {
    const size_t Index = Frames.size() - 1;
    bool Descended = false;
    while (Frames[Index].Next < Frames[Index].Edges.size()) {
      Frame &F = Frames[Index];
      const unsigned D = F.Edges[F.Next];
      unsigned R;
      // The search below has returned. The same edge is taken up again with the child's result and
      // its representative, which a merge may have changed.
      if (F.Waiting) {
        F.Waiting = false;
        F.Changed |= ChildResult;
        R = FindNode(D);
        if (visitOf(R) < VisitNumber[F.N])
          VisitNumber[F.N] = visitOf(R);
      } else {
        R = FindNode(D);
        // Two old edges can lead to one merged node. If 21 and 22 are both represented by 20, the
        // first records 20 and the second is merely erased.
        if (R != D && F.NewEdges.test(R)) {
          F.ToErase.set(D);
          ++F.Next;
          continue;
        }
        // A finished node belongs to a closed component, so its number must not lower this one.
        if (!Finished.contains(R)) {
          if (visitOf(R) == 0) {
            // Set before enter, which may reallocate Frames and leave F dangling.
            F.Waiting = true;
            enter(R);
            Descended = true;
            break;
          }
          if (visitOf(R) < VisitNumber[F.N])
            VisitNumber[F.N] = visitOf(R);
        }
      }
      if (R != D) {
        F.ToErase.set(D);
        F.NewEdges.set(R);
      }
      ++F.Next;
    }
    if (Descended)
      continue;

    Frame &F = Frames[Index];
    unsigned N = F.N;
    Node &Current = Nodes[N];
    // Edges are rewritten to representatives before any merge, so the survivor inherits the
    // updated set.
    Current.CopyEdges.intersectWithComplement(F.ToErase);
    Current.CopyEdges |= F.NewEdges;
    bool Merged = false;
    // No edge leads back above this node, so it is the root. In 10 -> 11 -> 12 -> 10 the numbers
    // are 1, 2 and 3; 12 and then 11 drop to 1 and wait on the stack until 10 unites them.
    if (VisitNumber[N] == F.MyNumber) {
      while (!ComponentStack.empty() && visitOf(ComponentStack.back()) >= F.MyNumber) {
        N = UniteNodes(N, FindNode(ComponentStack.back()), true);
        ComponentStack.pop_back();
        Merged = true;
      }
      Finished.insert(N);
      if (Merged)
        insertNextWork(N);
    } else {
      ComponentStack.push_back(N);
    }
    const bool FrameResult = F.Changed || Merged;
    Frames.pop_back();
    ChildResult = FrameResult;
    Result = FrameResult;
  }
  return Result;
}

// Sends the whole source set across at once, because the source may have propagated it already and
// would send only later members along the new edge.
void AndersensAAResult::AddEdgeInGraph(unsigned Dest, unsigned Src) {
  const unsigned D = FindNode(Dest);
  const unsigned S = FindNode(Src);
  if (!Nodes[S].CopyEdges.test_and_set(D))
    return;
  if (D == S || Nodes[S].PointsTo.empty())
    return;
  // The union answers whether the set grew.
  if ((Nodes[D].PointsTo |= Nodes[S].PointsTo))
    insertNextWork(D);
}

// Treats the callee as unknown: the result and the pointer arguments receive what the universal
// node points to. The result test is wider, since a structure or array may carry pointers.
void AndersensAAResult::InitIndirectCallActualsToUniversalSet(CallBase *CB) {
  if (isPointerLike(CB->getType()))
    AddEdgeInGraph(getNode(CB), UniversalNode);
  for (Value *Actual : CB->args())
    if (isPointerOrPointerVector(Actual->getType()))
      AddEdgeInGraph(getNode(Actual), UniversalNode);
}

void AndersensAAResult::IndirectCallActualsToFormals(CallBase *CB, Function *F) {
  if (F->isDeclaration() || !hasAnalysableDefinition(*F)) {
    InitIndirectCallActualsToUniversalSet(CB);
    return;
  }
  // Pointer results flow from the callee's return node. Where only one side is a pointer, or an
  // aggregate is involved, the two do not correspond and the call receives the universal node.
  Type *CallType = CB->getType();
  Type *ReturnType = F->getReturnType();
  if (isPointerOrPointerVector(CallType) && isPointerOrPointerVector(ReturnType))
    AddEdgeInGraph(getNode(CB), getReturnNode(F));
  else if (isPointerLike(CallType) || isPointerLike(ReturnType))
    AddEdgeInGraph(getNode(CB), UniversalNode);

  linkActualsToFormals(
      *CB, *F, F->isVarArg() ? getVarargNode(F) : UniversalNode, UniversalNode,
      [this](const Value *V) { return getNode(V); },
      [this](unsigned Dest, unsigned Src) { AddEdgeInGraph(Dest, Src); },
      /*FillMissingFormals=*/false);
}

void AndersensAAResult::ProcessIndirectCall(CallBase *CB) {
  const unsigned R = FindNode(getNode(CB->getCalledOperand()));
  SparseBitVector<128> &Linked = ResolvedTargets[CB];
  // A copy, because linking may grow the very set being walked. With {A, B} in the set and A
  // already linked for this call, only B is handled.
  SparseBitVector<128> New = Nodes[R].PointsTo;
  New.intersectWithComplement(Linked);
  if (New.empty())
    return;
  Linked |= New;
  for (unsigned D : New) {
    if (D == NullPointerNode || D == NullObjectNode)
      continue;
    if (D == UniversalNode) {
      InitIndirectCallActualsToUniversalSet(CB);
      continue;
    }
    // D is not passed through FindNode: the function is the value of the original object node,
    // even after that node was united with another.
    auto *F = dyn_cast_or_null<Function>(Nodes[D].IRValue);
    if (!F)
      continue;
    // A target whose arity cannot match is not this call's callee.
    if (F->isVarArg() || F->arg_size() == CB->arg_size())
      IndirectCallActualsToFormals(CB, F);
  }
}

// Works in rounds up to a fixed point. Each round searches the cycle candidates left by the one
// before, drains the current list, links new indirect targets and swaps in the nodes queued
// meanwhile. It ends when a round queues nothing; the sets stay on the representatives for the
// queries.
void AndersensAAResult::SolveConstraints() {
  // A limit of -1 means none. With a limit of 100, 101 indirect calls turn resolution off for all
  // of them; any other negative limit turns it off even when there are no such calls.
  IndirectCallsEnabled =
      AndersIndirectCallsLimit == -1 ||
      (IndirectCalls.size() <= 0x7fffffffu &&
       static_cast<long long>(IndirectCalls.size()) <= AndersIndirectCallsLimit);

  CreateConstraintGraph();

  // Address-taken nodes that the offline labels found equivalent.
  for (unsigned I = 0, E = Nodes.size(); I != E; ++I) {
    const Node &N = Nodes[I];
    if (!N.IsAddressTaken || !N.isRep() || N.PointerLabel == 0 ||
        N.PointerLabel >= LabelFirstNode.size() || LabelFirstNode[N.PointerLabel] < 0)
      continue;
    UniteNodes(I, static_cast<unsigned>(LabelFirstNode[N.PointerLabel]), true);
  }
  std::vector<int>().swap(LabelFirstNode);

  for (unsigned I = 0, E = Nodes.size(); I != E; ++I) {
    Node &N = Nodes[I];
    if (N.isRep() && !N.PointsTo.empty() &&
        (!N.CopyEdges.empty() || !N.ComplexConstraints.empty())) {
      // Stamped before queuing, so that the entry matches the node; otherwise the main loop would
      // drop it.
      N.Stamp();
      CurrentWorkList.push_back({I, N.Timestamp});
      std::push_heap(CurrentWorkList.begin(), CurrentWorkList.end(), laterStamp<WorkListElement>);
    }
  }

  ConstraintSet Seen;
  std::vector<unsigned> SpecialMembers;
  std::vector<std::pair<unsigned, unsigned>> CalleeSeen(IndirectCalls.size(), {~0u, ~0u});
  while (!CurrentWorkList.empty()) {
    if (!CycleCandidates.empty()) {
      VisitNumber.clear();
      Finished.clear();
      VisitCounter = 0;
      while (!CycleCandidates.empty()) {
        const unsigned N = CycleCandidates.front();
        CycleCandidates.pop_front();
        if (!Finished.contains(N) && Nodes[N].isRep() && !VisitNumber.count(N))
          QueryNode(N);
      }
    }

    while (!CurrentWorkList.empty()) {
      std::pop_heap(CurrentWorkList.begin(), CurrentWorkList.end(), laterStamp<WorkListElement>);
      const WorkListElement Element = CurrentWorkList.back();
      CurrentWorkList.pop_back();
      const unsigned Cur = Element.NodeIndex;
      if (!Nodes[Cur].isRep() || Element.Stamp != Nodes[Cur].Timestamp)
        continue;
      Nodes[Cur].Stamp();

      // Only members added since the last visit are worked on: {10, 12, 15} with {10, 12} already
      // propagated leaves {15}.
      SparseBitVector<128> Diff = Nodes[Cur].PointsTo;
      Diff.intersectWithComplement(Nodes[Cur].PropagatedPointsTo);
      if (Diff.empty())
        continue;
      Nodes[Cur].PropagatedPointsTo |= Diff;

      bool Hybrid = false;
      if (HCDTableActive && Cur < HCDTable.size() && HCDTable[Cur] >= 0) {
        Hybrid = true;
        // The new members are merged into the node named by the table instead of being linked one
        // by one. Special nodes stay out of the merge and are handled through edges. Rep is listed
        // after the loop because each merge may change it.
        unsigned Rep = FindNode(static_cast<unsigned>(HCDTable[Cur]));
        SpecialMembers.clear();
        for (unsigned M : Diff) {
          const unsigned R = FindNode(M);
          if (isSpecial(R))
            SpecialMembers.push_back(R);
          else
            Rep = UniteNodes(Rep, R, true);
        }
        SpecialMembers.push_back(Rep);
        insertNextWork(Rep);
        // Cur may have been merged away itself. Its constraints then belong to the survivor, which
        // was queued just above.
        if (!Nodes[Cur].isRep())
          continue;
      }

      const auto addEdgeAndPropagate = [this](unsigned From, unsigned To) {
        if (!Nodes[From].CopyEdges.test_and_set(To))
          return;
        if (From != To && (Nodes[To].PointsTo |= Nodes[From].PointsTo))
          insertNextWork(To);
      };

      Seen.clear();
      std::vector<Constraint> &List = Nodes[Cur].ComplexConstraints;
      size_t Kept = 0;
      for (size_t I = 0; I < List.size(); ++I) {
        Constraint C = List[I];
        C.Src = FindNode(C.Src);
        C.Dest = FindNode(C.Dest);
        // Merges can make constraints equal: stores from 20 and 21 become one when 20 represents
        // 21. The repeat is dropped for good.
        if (!Seen.insert(C).second)
          continue;
        const bool IsLoad = C.Type == Constraint::Load;
        if (!IsLoad && C.Type != Constraint::Store) {
          List[Kept++] = C;
          continue;
        }
        bool Keep = true;
        if (Hybrid && C.Offset == 0) {
          // One edge for Rep stands in for all collapsed members. A load stays in the list because
          // a special node entering the set later would be a new source; as a store's destination
          // it is skipped anyway.
          for (unsigned Member : SpecialMembers) {
            const unsigned SrcSide = IsLoad ? Member : C.Src;
            const unsigned DestSide = IsLoad ? C.Dest : Member;
            if (isSpecial(DestSide))
              continue;
            addEdgeAndPropagate(SrcSide, DestSide);
          }
          // Every later member unites with the collapse node: a store is
          // fully represented by the edges just made.
          Keep = IsLoad;
        } else {
          for (unsigned M : Diff) {
            unsigned Member;
            if (C.Offset != 0) {
              // The offset counts from M itself, not from its representative, since only the
              // original numbering keeps a block together. With a size of 3, offset 2 from 40
              // gives 42 and offset 4 is skipped, as is a member without an entry.
              auto Size = FunctionBlockSize.find(M);
              if ((Size == FunctionBlockSize.end() ? 0u : Size->second) < C.Offset)
                continue;
              Member = FindNode(M + C.Offset);
            } else {
              Member = FindNode(M);
            }
            const unsigned SrcSide = IsLoad ? Member : C.Src;
            const unsigned DestSide = IsLoad ? C.Dest : Member;
            if (isSpecial(DestSide))
              continue;
            addEdgeAndPropagate(SrcSide, DestSide);
          }
        }
        if (Keep)
          List[Kept++] = C;
      }
      List.resize(Kept);

      SparseBitVector<128> ToErase;
      SparseBitVector<128> NewEdges;
      // Changes to the edges are collected and applied after the loop, so the set is not altered
      // while it is walked.
      for (unsigned D : Nodes[Cur].CopyEdges) {
        const unsigned R = FindNode(D);
        if (R == Cur) {
          ToErase.set(D);
          continue;
        }
        if (R != D && NewEdges.test(R)) {
          ToErase.set(D);
          continue;
        }
        // Equal sets at both ends hint at a cycle. Remembering the pair limits it to one search,
        // which waits for the next round because merging now would change nodes in use here.
        if (!TestedPairs.contains({Cur, R}) && Nodes[R].PointsTo == Nodes[Cur].PointsTo) {
          TestedPairs.insert({Cur, R});
          CycleCandidates.push_back(R);
        }
        // Diff is enough here: a new edge received the full set when it was made.
        if (!isSpecial(R) && (Nodes[R].PointsTo |= Diff))
          insertNextWork(R);
        if (R != D) {
          ToErase.set(D);
          NewEdges.set(R);
        }
      }
      Nodes[Cur].CopyEdges.intersectWithComplement(ToErase);
      Nodes[Cur].CopyEdges |= NewEdges;

      // Once "anywhere" has been propagated from this node, every earlier
      // member already points anywhere: only the new members need it.
      if (Nodes[Cur].PointsTo.test(UniversalNode)) {
        const SparseBitVector<128> &Members =
            Diff.test(UniversalNode) ? Nodes[Cur].PointsTo : Diff;
        // If Cur is among its own members, the bit is already set, so the set being walked does
        // not change.
        for (unsigned M : Members) {
          const unsigned R = FindNode(M);
          if (Nodes[R].PointsTo.test_and_set(UniversalNode))
            insertNextWork(R);
        }
      }
    }

    // A callee whose set did not change since its call was last processed
    // has nothing new to link: every change to a set puts its node on the
    // next work list, and processing the node stamps it again.
    if (IndirectCallsEnabled)
      for (size_t I = 0, E = IndirectCalls.size(); I != E; ++I) {
        const unsigned Callee = FindNode(getNode(IndirectCalls[I]->getCalledOperand()));
        const std::pair<unsigned, unsigned> Seen{Callee, Nodes[Callee].Timestamp};
        if (CalleeSeen[I] == Seen)
          continue;
        // Recorded before processing: if linking grows the callee's own set, that node is queued
        // and stamped again, and the call is looked at once more.
        CalleeSeen[I] = Seen;
        ProcessIndirectCall(IndirectCalls[I]);
      }

    std::swap(CurrentWorkList, NextWorkList);
  }

  ResolvedTargets.clear();
  ResolvedTargets.shrink_and_clear();
  for (Node &N : Nodes) {
    N.PropagatedPointsTo.clear();
    N.CopyEdges.clear();
  }
  // Switched off together with the table, so that UniteNodes no longer consults it.
  HCDTableActive = false;
  std::vector<int>().swap(HCDTable);
  TestedPairs.clear();
  VisitNumber.clear();
  Finished.clear();
  CycleCandidates.clear();
  ComponentStack.clear();
}
