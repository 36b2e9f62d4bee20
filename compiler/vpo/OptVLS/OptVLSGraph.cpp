//===- OptVLSGraph.cpp - Shuffle-graph synthesis of load sequences --------===//
//
// Describes a load group's wide loads and its members' vectors as nodes of a
// data-flow graph whose edges carry bit ranges, splits the elements into
// nodes of their own, merges those pairwise by shuffle cost into vectors of
// at most the group's vector length, and emits one shuffle per node that has
// no instruction.
//
//===----------------------------------------------------------------------===//

#include "OptVLS.h"

#include "llvm/IR/DerivedTypes.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>

using namespace llvm;

namespace OptVLS {

namespace {

/// A node's value has at most this many lanes.
constexpr uint32_t MaxNodeLanes = 256;
/// Merging stops above this many candidates.
constexpr size_t MaxMergeCandidates = 80;
constexpr uint32_t FreeLane = 0xFFFFFFFFu;

// Ids rise in creation order, so walking consumers by id gives the cost sums an order that does
// not hang on pointer values.
std::atomic<int32_t> NextNodeId{1};

class GraphNode;

// Carries Width bits from bit SourceIndex of Source's value to bit DrainIndex of Drain's. The
// drain owns the edge through Incoming, while the source lists a bare pointer in Outgoing, so
// rerouting an edge must update both sides.
struct Edge {
  GraphNode *Source; // null: undefined fill
  GraphNode *Drain;
  uint32_t SourceIndex;
  uint32_t Width;
  uint32_t DrainIndex;
};

// Either a load, which has its instruction from the start, or a vector put together from its
// incoming edges, whose Inst stays null until genShuffle. Incoming has no gaps: each edge starts
// where the one before it ends, and IncomingBits is the end of the last.
class GraphNode {
public:
  GraphNode(OVLSInstruction *Inst, OVLSType Type)
      : Id(NextNodeId.fetch_add(1, std::memory_order_relaxed)), Inst(Inst), Type(Type) {}

  int32_t Id;
  OVLSInstruction *Inst;
  std::vector<std::unique_ptr<Edge>> Incoming;
  OVLSVector<Edge *> Outgoing;
  uint32_t IncomingBits = 0;
  uint32_t IncomingEdgeCount = 0;
  OVLSType Type;

  bool isLoad() const { return Inst && Inst->getOperationCode() == OVLSInstruction::OC_Load; }

  // Covers a gap before DrainIndex with a sourceless fill: with 32 bits covered and DrainIndex 96,
  // a 64-bit fill goes to bit 32 and the edge to bit 96. A lower DrainIndex is ignored and the
  // edge goes to the end. The caller must enter the edge in its source's Outgoing.
  void addAnIncomingEdge(uint32_t DrainIndex, std::unique_ptr<Edge> NewEdge) {
    if (IncomingBits < DrainIndex) {
      uint32_t FillWidth = DrainIndex - IncomingBits;
      Incoming.push_back(std::make_unique<Edge>(Edge{nullptr, this, 0, FillWidth, IncomingBits}));
      IncomingBits += FillWidth;
    }
    NewEdge->Drain = this;
    NewEdge->DrainIndex = IncomingBits;
    IncomingBits += NewEdge->Width;
    if (NewEdge->Source)
      ++IncomingEdgeCount;
    Incoming.push_back(std::move(NewEdge));
  }

  void removeOutgoingEdge(Edge *Old) {
    auto It = std::find(Outgoing.begin(), Outgoing.end(), Old);
    if (It != Outgoing.end())
      Outgoing.erase(It);
  }

  /// Routes `Through` via `New`: the source feeds New, New feeds the old
  /// drain.
  void splitEdge(Edge *Through, GraphNode &New) {
    GraphNode *OldSource = Through->Source;
    auto Feed = std::make_unique<Edge>(
        Edge{OldSource, &New, Through->SourceIndex, Through->Width, 0});
    Edge *FeedEdge = Feed.get();
    uint32_t Start = New.IncomingBits;
    New.addAnIncomingEdge(New.IncomingBits, std::move(Feed));
    // Through keeps its drain, its DrainIndex and its slot in the drain's Incoming, so a caller
    // may be looping over that list.
    Through->Source = &New;
    Through->SourceIndex = Start;
    New.Outgoing.push_back(Through);
    if (OldSource) {
      OldSource->removeOutgoingEdge(Through);
      OldSource->Outgoing.push_back(FeedEdge);
    }
  }

  /// Appends the distinct sources of this node's edges (a fill's null
  /// included), in edge order.
  size_t getNumUniqueSources(OVLSVector<GraphNode *> &Sources) const {
    OVLSVector<GraphNode *> Own;
    for (const std::unique_ptr<Edge> &In : Incoming)
      if (std::find(Own.begin(), Own.end(), In->Source) == Own.end())
        Own.push_back(In->Source);
    Sources.append(Own.begin(), Own.end());
    return Sources.size();
  }

  // Turns each incoming edge into one lane of a two-operand shuffle, so an edge is taken to be one
  // element wide. Lanes of the second source are shifted by the first one's lane count: with four
  // 32-bit lanes in First, bit 64 of Second is lane 4 + 2 = 6.
  void genShuffle() {
    OVLSContext &Context = Inst ? Inst->getContext() : sourceContext();
    OVLSOperand *First = nullptr, *Second = nullptr;
    SmallVector<int32_t, 16> Lanes;
    uint32_t E = Type.getElementSize();
    for (const std::unique_ptr<Edge> &In : Incoming) {
      // A source without an instruction gives an undefined lane, so sources must be generated
      // before their drains.
      OVLSInstruction *Source = In->Source ? In->Source->Inst : nullptr;
      if (!Source) {
        Lanes.push_back(OVLSShuffle::UndefMask);
      } else if (!First || Source == First) {
        First = Source;
        Lanes.push_back(int32_t(In->SourceIndex / E));
      } else {
        Lanes.push_back(int32_t(First->getType().getNumElements() + In->SourceIndex / E));
        if (!Second)
          Second = Source;
      }
    }
    Lanes.resize(Type.getNumElements(), OVLSShuffle::UndefMask);
    if (!First)
      First = OVLSUndef::create(Context, Type);
    if (!Second)
      Second = OVLSUndef::create(Context, First->getType());
    Inst = OVLSShuffle::create(*First, *Second, OVLSType(32, uint32_t(Lanes.size())),
                               Lanes.data());
  }

private:
  OVLSContext &sourceContext() const {
    for (const std::unique_ptr<Edge> &In : Incoming)
      if (In->Source && In->Source->Inst)
        return In->Source->Inst->getContext();
    __builtin_trap();
  }
};

// Owns the nodes and, through them, the edges. Member nodes must be inserted first and in group
// order, because verifyInitialGraph matches them by position and simplifyAndOptimize reads the
// front node as a member.
class Graph {
public:
  Graph(uint32_t VectorLength, const OVLSCostModel &CostModel)
      : VectorBits(uint64_t(VectorLength) * 8), CostModel(CostModel) {}

  std::vector<std::unique_ptr<GraphNode>> Nodes;
  uint64_t VectorBits;
  const OVLSCostModel &CostModel;
  size_t NumLoads = 0;

  GraphNode *insert(std::unique_ptr<GraphNode> Node) {
    if (Node->isLoad())
      ++NumLoads;
    Nodes.push_back(std::move(Node));
    return Nodes.back().get();
  }

  void removeNode(GraphNode *Node) {
    auto It = std::find_if(Nodes.begin(), Nodes.end(),
                           [&](const std::unique_ptr<GraphNode> &N) { return N.get() == Node; });
    if (It == Nodes.end())
      return;
    if (Node->isLoad())
      --NumLoads;
    Nodes.erase(It);
  }

  // Appends N2's lanes to N1 and destroys N2. Edges that read N2 are shifted by N1's old width:
  // with 64 bits in N1, a read at bit 32 of N2 becomes one at bit 96 of N1. The edge objects stay
  // put, so the pointers in their sources' Outgoing remain valid.
  void merge(GraphNode &N1, GraphNode &N2) {
    uint32_t Before = N1.IncomingBits;
    for (std::unique_ptr<Edge> &In : N2.Incoming)
      N1.addAnIncomingEdge(N1.IncomingBits, std::move(In));
    N2.Incoming.clear();
    for (Edge *Out : N2.Outgoing) {
      Out->Source = &N1;
      Out->SourceIndex += Before;
      N1.Outgoing.push_back(Out);
    }
    N2.Outgoing.clear();
    N1.Type = OVLSType(N1.Type.getElementSize(), N1.IncomingBits / N1.Type.getElementSize());
    removeNode(&N2);
  }

  bool verifyInitialGraph(const OVLSGroup &Group) const {
    size_t Count = 0;
    for (const std::unique_ptr<GraphNode> &Node : Nodes) {
      if (Node->isLoad())
        continue;
      if (Count >= Group.size() ||
          Node->Type.getSize() != Group.getMembers()[Count]->getType().getSize())
        return false;
      for (const std::unique_ptr<Edge> &In : Node->Incoming)
        if (!In->Source || !In->Source->isLoad())
          return false;
      ++Count;
    }
    return Count == Group.size();
  }

  // A shuffle takes two operands, so no node may draw on more than two sources; a fill counts as
  // one here.
  bool verifyGraph() const {
    for (const std::unique_ptr<GraphNode> &Node : Nodes) {
      OVLSVector<GraphNode *> Sources;
      if (Node->getNumUniqueSources(Sources) > 2 || Node->Type.getNumElements() > MaxNodeLanes)
        return false;
    }
    return true;
  }

  // Does nothing with at most one load, where the members have a single source already, or when
  // the first member has fewer than three lanes. Otherwise puts a one-element node on each edge
  // from a load to a member and merges those nodes.
  void simplifyAndOptimize() {
    if (NumLoads <= 1 || Nodes.empty() || Nodes.front()->Type.getNumElements() < 3)
      return;
    // Collected apart because inserting into Nodes inside the loop would invalidate its iterators.
    std::vector<std::unique_ptr<GraphNode>> Made;
    for (const std::unique_ptr<GraphNode> &Node : Nodes) {
      for (const std::unique_ptr<Edge> &In : Node->Incoming) {
        if (!In->Source)
          continue;
        auto Single = std::make_unique<GraphNode>(nullptr, OVLSType(In->Width, 1));
        Node->splitEdge(In.get(), *Single);
        Made.push_back(std::move(Single));
      }
    }
    for (std::unique_ptr<GraphNode> &Single : Made)
      insert(std::move(Single));
    std::vector<GraphNode *> Candidates;
    for (const std::unique_ptr<GraphNode> &Node : Nodes)
      if (!Node->isLoad() && !Node->Outgoing.empty())
        Candidates.push_back(Node.get());
    // The loop ends because a pass that returns true has removed at least one candidate.
    while (mergeNodes(Candidates)) {
    }
  }

  void getInstructions(OVLSVector<OVLSInstruction *> &Insts,
                       const std::map<const GraphNode *, OVLSMemref *> &NodeToMemref,
                       OVLSMap<OVLSMemref *, OVLSInstruction *> *MemrefToInstMap) {
    for (GraphNode *Node : getTopSortedNodes()) {
      if (!Node->Inst)
        Node->genShuffle();
      Insts.push_back(Node->Inst);
      auto Member = NodeToMemref.find(Node);
      if (MemrefToInstMap && Member != NodeToMemref.end())
        MemrefToInstMap->insert({Member->second, Node->Inst});
    }
  }

private:
  // Queues a node once its last sourced edge is counted off; two edges between the same nodes
  // count twice, as they do in IncomingEdgeCount. Outgoing must therefore mirror the drains'
  // sourced edges exactly. The countdown uses up the counts, so they are rebuilt at the end.
  std::vector<GraphNode *> getTopSortedNodes() {
    std::deque<GraphNode *> Queue;
    for (const std::unique_ptr<GraphNode> &Node : Nodes)
      if (Node->IncomingEdgeCount == 0)
        Queue.push_back(Node.get());
    std::vector<GraphNode *> Order;
    while (!Queue.empty()) {
      GraphNode *Node = Queue.front();
      Queue.pop_front();
      Order.push_back(Node);
      for (Edge *Out : Node->Outgoing)
        if (--Out->Drain->IncomingEdgeCount == 0)
          Queue.push_back(Out->Drain);
    }
    for (const std::unique_ptr<GraphNode> &Node : Nodes)
      Node->IncomingEdgeCount = uint32_t(std::count_if(
          Node->Incoming.begin(), Node->Incoming.end(),
          [](const std::unique_ptr<Edge> &In) { return In->Source != nullptr; }));
    return Order;
  }

  int64_t maskCost(ArrayRef<uint32_t> Mask, uint32_t ElementSize) const {
    if (Mask.empty())
      return 0;
    auto *VecTy = FixedVectorType::get(IntegerType::get(CostModel.getContext(), ElementSize),
                                       unsigned(Mask.size()));
    return CostModel.getShuffleCost(Mask, VecTy);
  }

  /// One mask per consumer of N1 or N2, in increasing id order.
  int64_t getPossibleOutgoingMasksCost(const GraphNode &N1, const GraphNode &N2) const {
    // Prices the consumers' shuffles as if N1 and N2 were already joined, N2's lanes after N1's. A
    // consumer fed by both gets one mask, and lanes it takes from other nodes stay FreeLane.
    std::map<int32_t, std::pair<const GraphNode *, SmallVector<uint32_t, 16>>> Masks;
    auto Add = [&](const GraphNode &From, uint64_t Offset) {
      for (const Edge *Out : From.Outgoing) {
        const GraphNode &D = *Out->Drain;
        auto &Entry = Masks[D.Id];
        if (!Entry.first) {
          Entry.first = &D;
          Entry.second.assign(D.Type.getNumElements(), FreeLane);
        }
        uint32_t C = From.Type.getElementSize();
        uint32_t DrainElement = D.Type.getElementSize();
        if (C == 0 || DrainElement == 0)
          continue;
        // With N1 64 bits wide and 32-bit elements, an edge from bit 32 of N2 gives (64 + 32) / 32
        // = lane 3 of the joined vector.
        uint64_t First = (Offset + Out->SourceIndex) / C;
        for (uint32_t K = 0; K < Out->Width / C; ++K) {
          uint64_t Lane = Out->DrainIndex / DrainElement + K;
          if (Lane < Entry.second.size())
            Entry.second[Lane] = uint32_t(First + K);
        }
      }
    };
    Add(N1, 0);
    Add(N2, N1.Type.getSize());
    int64_t Sum = 0;
    for (auto &[Id, Entry] : Masks)
      Sum = saturate(Sum + maskCost(Entry.second, N1.Type.getElementSize()));
    return Sum;
  }

  // The search in mergeNodes starts at INT32_MAX and wants less, so a pair clamped to that maximum
  // is not merged.
  static int64_t saturate(int64_t Value) {
    return std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX);
  }

  // Sets F to the first source when the pair passes. With a 128-bit limit, 64 + 64 bits fit and 96
  // + 64 do not. Refusing empty nodes also guarantees that Sources[0] exists.
  bool qualifies(const GraphNode &N1, const GraphNode &N2, const GraphNode *&F) const {
    if (N1.Type.getElementSize() != N2.Type.getElementSize() || N1.IncomingBits == 0 ||
        N2.IncomingBits == 0 || uint64_t(N1.IncomingBits) + N2.IncomingBits > VectorBits)
      return false;
    OVLSVector<GraphNode *> Sources;
    // Both calls append to one list without comparing across nodes, so a source read by both
    // counts twice, and a node that already has two sources is merged no further.
    N1.getNumUniqueSources(Sources);
    if (N2.getNumUniqueSources(Sources) > 2 || !Sources[0] ||
        Sources[0]->Type.getElementSize() != N1.Type.getElementSize())
      return false;
    // Both sources need the same type because mergeCost numbers the second one's lanes from the
    // first one's lane count.
    if (Sources.size() == 2 && (!Sources[1] || Sources[1]->Type != Sources[0]->Type))
      return false;
    F = Sources[0];
    return true;
  }

  // Adds the price of the shuffle that builds the joined node to that of its consumers. With F of
  // four 32-bit lanes, N1 reading bit 32 of F and N2 bit 64 of the other source, the mask is 1, 4
  // + 2 = 6, padded with FreeLane to four lanes.
  int64_t mergeCost(const GraphNode &N1, const GraphNode &N2, const GraphNode &F) const {
    uint32_t FElement = F.Type.getElementSize();
    SmallVector<uint32_t, 16> Mask;
    for (const GraphNode *Node : {&N1, &N2})
      for (const std::unique_ptr<Edge> &In : Node->Incoming) {
        if (!In->Source)
          Mask.push_back(FreeLane);
        else
          Mask.push_back(In->SourceIndex / FElement +
                         (In->Source == &F ? 0 : F.Type.getNumElements()));
      }
    if (Mask.size() < F.Type.getNumElements())
      Mask.resize(F.Type.getNumElements(), FreeLane);
    int64_t Cost = maskCost(Mask, N1.Type.getElementSize());
    return saturate(saturate(Cost) + getPossibleOutgoingMasksCost(N1, N2));
  }

  // One greedy pass: each candidate takes the cheapest qualifying later one, the earliest on a
  // tie. Returns whether a merge left room for more. With a 128-bit limit and eight 32-bit nodes
  // that all qualify, the first pass makes four of 64 bits; the next makes two of 128 and returns
  // false.
  bool mergeNodes(std::vector<GraphNode *> &Candidates) {
    if (Candidates.size() > MaxMergeCandidates)
      return false;
    bool Changed = false;
    for (size_t I = 0; I < Candidates.size(); ++I) {
      GraphNode &N1 = *Candidates[I];
      size_t Best = 0;
      int64_t BestCost = INT32_MAX;
      for (size_t J = I + 1; J < Candidates.size(); ++J) {
        const GraphNode *F = nullptr;
        if (!qualifies(N1, *Candidates[J], F))
          continue;
        int64_t Cost = mergeCost(N1, *Candidates[J], *F);
        if (Cost < BestCost) {
          BestCost = Cost;
          Best = J;
        }
      }
      // J starts above I, so 0 can only mean that no partner was found.
      if (Best == 0)
        continue;
      GraphNode *Partner = Candidates[Best];
      // The partner leaves the list before merge destroys its node, and as Best is above I, the
      // loop index still points at N1.
      Candidates.erase(Candidates.begin() + std::ptrdiff_t(Best));
      merge(N1, *Partner);
      if (N1.IncomingBits < VectorBits)
        Changed = true;
    }
    return Changed;
  }
};

} // namespace

// Insts and MemrefToInstMap are written only by the final getInstructions call, so a false return
// leaves both as they were.
bool synthesizeLoadSequence(const OVLSGroup &Group, const OVLSCostModel &CostModel,
                            OVLSVector<OVLSInstruction *> &Insts,
                            OVLSMap<OVLSMemref *, OVLSInstruction *> *MemrefToInstMap) {
  const OVLSMemref *FirstMember = Group.getFirstMember();
  if (!FirstMember || !isLoadKind(Group.getAccessKind()))
    return false;
  uint32_t Lanes = FirstMember->getType().getNumElements();
  if (Lanes == 0 || Lanes > MaxNodeLanes)
    return false;
  Graph G(Group.getVectorLength(), CostModel);
  std::map<const GraphNode *, OVLSMemref *> NodeToMemref;

  // T becomes the loads' element size. With 32-bit and 64-bit members it is 32, and a 64-bit
  // element takes two load lanes.
  uint32_t T = 64;
  for (const OVLSMemref *Member : Group.getMembers())
    T = std::min(T, Member->getType().getElementSize());
  if (T == 0)
    return false;

  // The wide loads take the members' elements one after another, so each
  // member must start where the previous one ends.
  std::vector<GraphNode *> MemberNodes;
  const OVLSMemref *LastWithNode = nullptr;
  uint64_t Expected = 0;
  for (OVLSMemref *Member : Group.getMembers()) {
    if (LastWithNode) {
      std::optional<int64_t> Apart = Member->getConstDistanceFrom(*LastWithNode);
      if (Apart && *Apart == 0)
        continue;
    }
    std::optional<int64_t> FromFirst = Member->getConstDistanceFrom(*FirstMember);
    if (!FromFirst || (LastWithNode && uint64_t(*FromFirst) != Expected))
      return false;
    Expected = uint64_t(*FromFirst) + Member->getType().getElementByteSize();
    GraphNode *Node = G.insert(std::make_unique<GraphNode>(nullptr, Member->getType()));
    NodeToMemref[Node] = Member;
    MemberNodes.push_back(Node);
    LastWithNode = Member;
  }

  OVLSType FirstType = FirstMember->getType();
  // The type and the empty mask are placeholders that the loop below replaces with each element it
  // adds.
  auto NewLoad = [&](int64_t Offset) {
    OVLSLoad *Load = OVLSLoad::create(FirstType, *OVLSAddress::create(*FirstMember, Offset),
                                      APInt(FirstType.getNumElements(), 0));
    return G.insert(std::make_unique<GraphNode>(Load, FirstType));
  };
  GraphNode *Load = NewLoad(0);
  uint32_t Elements = 0, Position = 0;
  uint64_t Placed = 0;
  int64_t Offset = 0;
  APInt ElementMask;
  // A new load starts when the next element would overrun the vector length. Two members A and B
  // of four 32-bit lanes and a length of 16 bytes give A0 B0 A1 B1 in the load at offset 0 and A2
  // B2 A3 B3 in the one at offset 16.
  for (uint32_t Lane = 0; Lane < Lanes; ++Lane) {
    for (GraphNode *MemberNode : MemberNodes) {
      uint32_t E = MemberNode->Type.getElementSize();
      uint32_t B = E / 8;
      if (Placed + B > Group.getVectorLength()) {
        Load = NewLoad(Offset);
        Elements = Position = 0;
        Placed = 0;
        // zext cannot narrow, so the mask must start small again for each load.
        ElementMask = APInt();
      }
      uint32_t Added = E / T;
      if (Elements + Added > MaxNodeLanes)
        return false;
      Elements += Added;
      ElementMask = ElementMask.zext(Elements);
      ElementMask.setBits(Position, Position + Added);
      Load->Inst->setTypeAndMask(OVLSType(T, Elements), ElementMask);
      Load->Type = OVLSType(T, Elements);
      auto In = std::make_unique<Edge>(Edge{Load, MemberNode, uint32_t(Placed * 8), E, 0});
      Load->Outgoing.push_back(In.get());
      MemberNode->addAnIncomingEdge(Lane * E, std::move(In));
      Placed += B;
      Offset += B;
      Position += Added;
    }
  }

  if (!G.verifyInitialGraph(Group))
    return false;
  G.simplifyAndOptimize();
  // Merging may stop while a member still has more than two sources, and genShuffle cannot express
  // such a node.
  if (!G.verifyGraph())
    return false;
  G.getInstructions(Insts, NodeToMemref, MemrefToInstMap);
  return true;
}

} // namespace OptVLS
