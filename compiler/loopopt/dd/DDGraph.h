//===- DDGraph.h - Dependence edges, region graphs and their views -*- C++ -*-===//
//
// One graph of dependence edges per HIR region (`HIRGraph<DDRef, DDEdge>`),
// owned by the dependence analysis, and `DDGraph`, the view of it that
// transforms get for a region or one of its loops. A view is two pointers;
// it filters lazily, so asking a loop for its edges copies nothing. A view
// and every edge or range obtained from it die when the analysis clears or
// rebuilds the region's graph.
//
// An edge's type and lexical order are computed from its references and
// their nodes on demand; an edge holds two pointers, two inline vectors and
// two flags.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_DD_DDGRAPH_H
#define ZEMYX_LOOPOPT_DD_DDGRAPH_H

#include "dd/DDTests.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/iterator_range.h"

#include <functional>
#include <list>
#include <string>

namespace llvm {

class raw_ostream;

namespace loopopt {

class DDRef;
class HLNode;

/// One dependence from Src to Sink. It does not own its references.
class DDEdge {
public:
  enum DepType : uint8_t { OUTPUT = 0, INPUT = 1, ANTI = 2, FLOW = 3 };

  DDEdge(DDRef *Src, DDRef *Sink, const DirectionVector &DV, const DistanceVector &Dist,
         bool DominatedTempRead, bool FirstIterPeelingRemovesDep)
      : Src(Src), Sink(Sink), DV(DV), Dist(Dist), DominatedTempRead(DominatedTempRead),
        FirstIterPeelingRemovesDep(FirstIterPeelingRemovesDep) {}

  DDRef *getSrc() const { return Src; }
  DDRef *getSink() const { return Sink; }
  const DirectionVector &getDV() const { return DV; }
  const DistanceVector &getDist() const { return Dist; }
  /// Forward edges only: the temp is written in a node that dominates its
  /// read.
  bool isDominatedTempRead() const { return DominatedTempRead; }
  /// Backward edges only: peeling the first iteration removes the
  /// dependence.
  bool isFirstIterPeelingRemovesDep() const { return FirstIterPeelingRemovesDep; }

  /// From whether each end writes: a blob reference always reads.
  DepType getEdgeType() const;
  bool isFlow() const { return getEdgeType() == FLOW; }
  bool isOutput() const { return getEdgeType() == OUTPUT; }
  bool isAnti() const { return getEdgeType() == ANTI; }
  /// Whether Src comes before Sink in lexical order. Inside one node the
  /// operands are read before the lval is written. With
  /// `ConsiderIfBranches`, two nodes in different branches of one if are
  /// never forward.
  bool isForwardDep(bool ConsiderIfBranches) const;
  /// Whether this edge forbids vectorising the loop at nesting level
  /// `Level`.
  bool preventsVectorization(unsigned Level) const;

  /// "<src node>:<sink node> <src> --> <sink> <type> <dv><dist>" then
  /// " FirstIterPeelingRemovesDep" when set, and " \n".
  void print(raw_ostream &OS) const;
  /// "assumed FLOW dependence", with " between <src>and <sink>" when both
  /// references have report names.
  std::string getOptReportStr() const;

private:
  DDRef *Src;
  DDRef *Sink;
  DirectionVector DV;
  DistanceVector Dist;
  bool DominatedTempRead;
  bool FirstIterPeelingRemovesDep;
};

raw_ostream &operator<<(raw_ostream &OS, DDEdge::DepType Type);

/// A graph whose edges own nothing but name a source and a sink node. Edges
/// keep their addresses while the graph lives.
template <typename NodeTy, typename EdgeTy> class HIRGraph {
public:
  using EdgeList = SmallVector<EdgeTy *, 4>;
  using edge_iterator = typename EdgeList::const_iterator;

  EdgeTy *addEdge(EdgeTy &&E) {
    Edges.push_back(std::move(E));
    addEdgeImpl(Edges.back());
    return &Edges.back();
  }
  EdgeTy *addEdge(const EdgeTy &E) {
    Edges.push_back(E);
    addEdgeImpl(Edges.back());
    return &Edges.back();
  }

  /// The edges whose sink (source) is `N`, unfiltered, in insertion order.
  /// A look-up never inserts: a range held while another node is asked
  /// stays valid.
  iterator_range<edge_iterator> incoming(const NodeTy *N) const { return edgesOf(Incoming, N); }
  iterator_range<edge_iterator> outgoing(const NodeTy *N) const { return edgesOf(Outgoing, N); }

  static NodeTy *SinkFun(EdgeTy *E) { return E->getSink(); }
  using children_iterator = mapped_iterator<edge_iterator, NodeTy *(*)(EdgeTy *)>;
  children_iterator children_begin(const NodeTy *N) const {
    return children_iterator(outgoing(N).begin(), &SinkFun);
  }
  children_iterator children_end(const NodeTy *N) const {
    return children_iterator(outgoing(N).end(), &SinkFun);
  }

  /// Every edge in creation order.
  const std::list<EdgeTy> &edges() const { return Edges; }
  bool empty() const { return Edges.empty(); }

  void clear() {
    Incoming.clear();
    Outgoing.clear();
    Edges.clear();
  }

  /// Every edge, in creation order (`EdgeTy::print`); no headers.
  void print(raw_ostream &OS) const {
    for (const EdgeTy &E : Edges)
      E.print(OS);
  }

private:
  using EdgeMap = DenseMap<const NodeTy *, EdgeList>;
  static iterator_range<edge_iterator> edgesOf(const EdgeMap &Map, const NodeTy *N) {
    auto It = Map.find(N);
    if (It == Map.end())
      return make_range(edge_iterator(), edge_iterator());
    return make_range(It->second.begin(), It->second.end());
  }

  void addEdgeImpl(EdgeTy &E) {
    Incoming[E.getSink()].push_back(&E);
    Outgoing[E.getSrc()].push_back(&E);
  }

  EdgeMap Incoming;
  EdgeMap Outgoing;
  std::list<EdgeTy> Edges;
};

using DDRegionGraph = HIRGraph<DDRef, DDEdge>;

/// The dependences of one region or loop: the region graph seen through
/// the node. A loop's view shows only the edges whose other end lies in the
/// loop's body and that are possible at the loop's level.
class DDGraph {
public:
  /// Which end of an edge the view tests: the source for incoming edges
  /// (true), the sink for outgoing ones.
  template <bool TestSrc> class DDGraphFilter {
  public:
    explicit DDGraphFilter(const HLNode *Node);
    bool operator()(const DDEdge *E) const;

  private:
    unsigned MinTopSortNum = 0;
    unsigned MaxTopSortNum = 0;
    unsigned Level = 0;
  };

  using edge_iterator =
      filter_iterator<DDRegionGraph::edge_iterator, std::function<bool(const DDEdge *)>>;
  using edge_range = iterator_range<edge_iterator>;

  DDGraph(const HLNode *Node, DDRegionGraph *G) : Node(Node), G(G) {}

  const HLNode *getNode() const { return Node; }

  edge_range incoming(const DDRef *Ref) const;
  edge_range outgoing(const DDRef *Ref) const;
  edge_iterator incoming_edges_begin(const DDRef *Ref) const { return incoming(Ref).begin(); }
  edge_iterator incoming_edges_end(const DDRef *Ref) const { return incoming(Ref).end(); }
  edge_iterator outgoing_edges_begin(const DDRef *Ref) const { return outgoing(Ref).begin(); }
  edge_iterator outgoing_edges_end(const DDRef *Ref) const { return outgoing(Ref).end(); }

  unsigned getNumIncomingEdges(const DDRef *Ref) const;
  unsigned getNumOutgoingEdges(const DDRef *Ref) const;
  bool hasIncomingEdges(const DDRef *Ref) const { return !incoming(Ref).empty(); }
  bool hasOutgoingEdges(const DDRef *Ref) const { return !outgoing(Ref).empty(); }
  bool hasIncomingOrOutgoingEdges(const DDRef *Ref) const {
    return hasIncomingEdges(Ref) || hasOutgoingEdges(Ref);
  }

  /// The FLOW edges into `Ref` plus every edge into its blob references.
  unsigned getTotalNumIncomingFlowEdges(const DDRef *Ref) const;
  /// The ANTI edges out of `Ref` plus every edge out of its blob
  /// references.
  unsigned getTotalNumOutgoingAntiEdges(const DDRef *Ref) const;

  /// The outgoing edges of every reference the node holds, by ascending
  /// symbase and in gathering order within a symbase.
  void print(raw_ostream &OS) const;

private:
  const HLNode *Node;
  DDRegionGraph *G;
};

} // namespace loopopt
} // namespace llvm

#endif
