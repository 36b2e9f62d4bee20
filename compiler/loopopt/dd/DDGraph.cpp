//===- DDGraph.cpp - Dependence edges, region graphs and their views -------===//

#include "dd/DDGraph.h"

#include "BlobDDRef.h"
#include "DDRefGatherer.h"
#include "HLIf.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "RegDDRef.h"
#include "framework/HIRPrinter.h"

#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::loopopt;

// Only a RegDDRef can be an lval, so any other kind of reference counts as a read.
static bool isWrite(const DDRef *Ref) {
  const auto *R = dyn_cast<RegDDRef>(Ref);
  return R && R->isLval();
}

/// The node that holds the reference; null for a detached one.
static const HLNode *nodeOf(const DDRef *Ref) { return Ref->getHLDDNode(); }

// The type follows from the two ends alone: a source `A[i] = x` with a sink `y = A[i]` gives FLOW,
// and the same pair with its ends swapped gives ANTI.
DDEdge::DepType DDEdge::getEdgeType() const {
  const bool SrcWrites = isWrite(Src), SinkWrites = isWrite(Sink);
  if (SrcWrites)
    return SinkWrites ? OUTPUT : FLOW;
  return SinkWrites ? ANTI : INPUT;
}

// When the ends lie in different nodes, both must be held by a node, since their topological
// numbers are read without a null check.
bool DDEdge::isForwardDep(bool ConsiderIfBranches) const {
  const HLNode *SrcNode = nodeOf(Src), *SinkNode = nodeOf(Sink);
  // In `A[i] = A[i] + 1` the edge from the read to the write is forward and the one from the write
  // to the read is backward.
  if (SrcNode == SinkNode)
    return !isWrite(Src);
  // Numbers alone would order a then-branch node against an else-branch node, though one execution
  // of the if runs only one of them.
  if (ConsiderIfBranches)
    if (auto *If = dyn_cast_or_null<HLIf>(
            HLNodeUtils::getLexicalLowestCommonAncestorParent(SrcNode, SinkNode)))
      if (If->isThenChild(SrcNode) != If->isThenChild(SinkNode))
        return false;
  return SrcNode->getTopSortNum() < SinkNode->getTopSortNum();
}

// Levels count from 1 while the vector is indexed from 0. The edge matters only if its LT bit is
// set at this level and it runs lexically backward. With `x = A[i]` before `A[i+1] = y`, the FLOW
// edge goes from the later write to the earlier read of the next iteration, so the result is true;
// with the write first, it is false.
bool DDEdge::preventsVectorization(unsigned Level) const {
  if (DV.isIndepFromLevel(Level) || !(DV[Level - 1] & LT) || Src == Sink)
    return false;
  return !isForwardDep(true);
}

/// A reference as the project's printer writes it.
static void printRef(raw_ostream &OS, const DDRef *Ref) {
  if (const auto *R = dyn_cast<RegDDRef>(Ref))
    HIRPrinter::printRef(OS, R);
  else if (const CanonExpr *CE = Ref->getSingleCanonExpr())
    HIRPrinter::printExpr(OS, *CE);
}

void DDEdge::print(raw_ostream &OS) const {
  const HLNode *SrcNode = nodeOf(Src), *SinkNode = nodeOf(Sink);
  // An end without a node prints as number 0.
  OS << (SrcNode ? SrcNode->getNumber() : 0) << ":" << (SinkNode ? SinkNode->getNumber() : 0)
     << " ";
  printRef(OS, Src);
  OS << " --> ";
  printRef(OS, Sink);
  OS << " " << getEdgeType() << " ";
  DV.print(OS);
  Dist.print(OS);
  if (FirstIterPeelingRemovesDep)
    OS << " FirstIterPeelingRemovesDep";
  OS << " \n";
}

std::string DDEdge::getOptReportStr() const {
  std::string S;
  raw_string_ostream OS(S);
  OS << "assumed " << getEdgeType() << " dependence";
  std::string SrcName = Src->getNameAndDbgLocForOptRpt();
  std::string SinkName = Sink->getNameAndDbgLocForOptRpt();
  // A name that carries a debug location already ends in a blank.
  if (!SrcName.empty() && !SinkName.empty())
    OS << " between " << SrcName << "and " << SinkName;
  return S;
}

raw_ostream &llvm::loopopt::operator<<(raw_ostream &OS, DDEdge::DepType Type) {
  // The order must match the values of DepType, which index this table.
  static const char *const Names[] = {"OUTPUT", "INPUT", "ANTI", "FLOW"};
  if (Type <= DDEdge::FLOW)
    OS << Names[Type];
  return OS;
}

//===----------------------------------------------------------------------===//
// Views.
//===----------------------------------------------------------------------===//

template <bool TestSrc> DDGraph::DDGraphFilter<TestSrc>::DDGraphFilter(const HLNode *Node) {
  const HLNode *First = nullptr, *Last = nullptr;
  if (auto *L = dyn_cast_or_null<HLLoop>(Node)) {
    auto *ML = const_cast<HLLoop *>(L);
    First = ML->getFirstChild();
    Last = ML->getLastChild();
    // Only a loop sets a level; for a region it stays 0, which turns the direction test off.
    Level = L->getNestingLevel();
  } else if (auto *R = dyn_cast_or_null<HLRegion>(Node)) {
    auto *MR = const_cast<HLRegion *>(R);
    First = MR->getFirstChild();
    Last = MR->getLastChild();
  }
  // An empty body (or no node) shows nothing: the range stays [1, 0].
  if (!First || !Last) {
    // The maximum is still 0, so every number is either below 1 or above 0 and each edge is
    // rejected.
    MinTopSortNum = 1;
    return;
  }
  MinTopSortNum = First->getMinTopSortNum();
  MaxTopSortNum = Last->getMaxTopSortNum();
}

template <bool TestSrc> bool DDGraph::DDGraphFilter<TestSrc>::operator()(const DDEdge *E) const {
  const DDRef *End = TestSrc ? E->getSrc() : E->getSink();
  const HLNode *N = nodeOf(End);
  // This comes before the number is read, as a detached node has no place in the range.
  if (!N || !N->isAttached())
    return false;
  const unsigned Num = N->getTopSortNum();
  if (Num < MinTopSortNum || Num > MaxTopSortNum)
    return false;
  if (Level == 0)
    return true;
  const DirectionVector &DV = E->getDV();
  // An edge whose vector is too short for this level is hidden, as is one with no direction left
  // there. For a loop at level 2, a vector of one element fails the size test before it is
  // indexed.
  return DV.size() >= Level && DV[Level - 1] != NONE;
}

// The members are defined in this file, so both variants are instantiated here for users of the
// header.
template class llvm::loopopt::DDGraph::DDGraphFilter<true>;
template class llvm::loopopt::DDGraph::DDGraphFilter<false>;

DDGraph::edge_range DDGraph::incoming(const DDRef *Ref) const {
  auto Edges = G->incoming(Ref);
  // The filter copies the node's number range now, so a range obtained before nodes are renumbered
  // tests against old bounds. Adding edges to the graph can also invalidate its iterators.
  std::function<bool(const DDEdge *)> Pred = DDGraphFilter<true>(Node);
  return make_filter_range(Edges, std::move(Pred));
}

DDGraph::edge_range DDGraph::outgoing(const DDRef *Ref) const {
  auto Edges = G->outgoing(Ref);
  std::function<bool(const DDEdge *)> Pred = DDGraphFilter<false>(Node);
  return make_filter_range(Edges, std::move(Pred));
}

unsigned DDGraph::getNumIncomingEdges(const DDRef *Ref) const {
  // Counting walks the filtered list on each call.
  return static_cast<unsigned>(llvm::range_size(incoming(Ref)));
}

unsigned DDGraph::getNumOutgoingEdges(const DDRef *Ref) const {
  return static_cast<unsigned>(llvm::range_size(outgoing(Ref)));
}

// With one FLOW and one OUTPUT edge into the reference and two edges into its blobs, the result is
// 1 + 2 = 3.
unsigned DDGraph::getTotalNumIncomingFlowEdges(const DDRef *Ref) const {
  unsigned N = 0;
  for (const DDEdge *E : incoming(Ref))
    N += E->isFlow();
  // Blob references read: every edge into one is a FLOW edge.
  if (const auto *R = dyn_cast<RegDDRef>(Ref))
    for (auto It = R->blob_begin(), End = R->blob_end(); It != End; ++It)
      N += getNumIncomingEdges(*It);
  return N;
}

unsigned DDGraph::getTotalNumOutgoingAntiEdges(const DDRef *Ref) const {
  unsigned N = 0;
  for (const DDEdge *E : outgoing(Ref))
    N += E->isAnti();
  if (const auto *R = dyn_cast<RegDDRef>(Ref))
    for (auto It = R->blob_begin(), End = R->blob_end(); It != End; ++It)
      N += getNumOutgoingEdges(*It);
  return N;
}

// Each edge is reached through its source, so it prints once, and an edge entering the node from
// outside does not appear.
void DDGraph::print(raw_ostream &OS) const {
  if (!Node)
    return;
  DDRefGatherer::SymbaseGroups Groups;
  DDRefGatherer::gatherDDRefs(const_cast<HLNode *>(Node), false, Groups);
  for (auto &[Symbase, Refs] : Groups)
    for (const DDRef *Ref : Refs)
      for (const DDEdge *E : outgoing(Ref))
        E->print(OS);
}
