//===- HLNodeUtils.h - Owner and mutator of the HIR node tree ---*- C++ -*-===//
//
// One per function. It creates and deletes every node and makes every change
// of the tree, keeping parents, range separators, top-sort numbers, nesting
// levels and innermost flags consistent.
//
// Insertion numbers only the inserted nodes while the gap around them has
// room; otherwise the following nodes are renumbered up to the first one that
// is already consistent. Removal never renumbers. When a number would pass
// 2^32 - 1 the whole region is renumbered with a spacing that fits.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLNODEUTILS_H
#define ZEMYX_LOOPOPT_HLNODEUTILS_H

#include "HLGoto.h"
#include "HLIf.h"
#include "HLLabel.h"
#include "HLLoop.h"
#include "HLRegion.h"
#include "HLSwitch.h"

#include <llvm/ADT/DenseSet.h>
#include <llvm/ADT/STLFunctionalExtras.h>

#include <set>
#include <utility>
#include <vector>

namespace llvm {

class Function;
class LLVMContext;
class MDNode;
class Twine;

namespace loopopt {

class HIRFramework;
class IRRegion;

class HLNodeUtils {
public:
  using iterator = HLNodeList::iterator;

  explicit HLNodeUtils(HIRFramework &FW);
  HLNodeUtils(const HLNodeUtils &) = delete;
  HLNodeUtils &operator=(const HLNodeUtils &) = delete;
  /// Deletes every node still registered.
  ~HLNodeUtils();

  HIRFramework &getHIRFramework() const { return FW; }
  LLVMContext &getContext() const;
  Function &getFunction() const;
  DDRefUtils &getDDRefUtils() const { return *DDRU; }
  CanonExprUtils &getCanonExprUtils() const;
  BlobUtils &getBlobUtils() const;
  void setDDRefUtils(DDRefUtils *U) { DDRU = U; }
  /// The regions created so far, in creation order.
  ArrayRef<HLRegion *> getHIRRange() const { return Regions; }
  bool isRegistered(const HLNode *N) const { return Nodes.contains(N); }
  unsigned getNumRegisteredNodes() const { return Nodes.size(); }

  /// Forgets the factories and the marker; nodes stay.
  void reset(Function &F);

  // Creation. Every node starts detached.
  HLRegion *createHLRegion(IRRegion &IRReg);
  HLLoop *createHLLoop();
  HLLoop *createUnknownHLLoop();
  HLIf *createHLIf();
  HLSwitch *createHLSwitch(unsigned NumCases);
  HLLabel *createHLLabel(BasicBlock *SrcBB);
  /// The name is not kept.
  HLLabel *createHLLabel(const Twine &Name);
  HLGoto *createHLGoto(BasicBlock *SrcBB, BasicBlock *TargetBB);
  HLGoto *createHLGoto(HLLabel *Target);

  /// Deletes a detached node; its descendants are not touched.
  void destroy(HLNode *N);

  // Insertion of a detached node, or of all nodes of a free-standing list.
  void insertBefore(HLNode *Pos, HLNode *N);
  void insertBefore(HLNode *Pos, HLNodeList *L);
  void insertAfter(HLNode *Pos, HLNode *N);
  void insertAfter(HLNode *Pos, HLNodeList *L);
  void insertAsFirstChild(HLRegion *Reg, HLNode *N);
  void insertAsLastChild(HLRegion *Reg, HLNode *N);
  /// These four also accept a region, taken as its body front or end.
  void insertAsFirstChild(HLNode *Loop, HLNode *N);
  void insertAsLastChild(HLNode *Loop, HLNode *N);
  void insertAsFirstChildren(HLNode *Loop, HLNodeList *L);
  void insertAsLastChildren(HLNode *Loop, HLNodeList *L);
  void insertAsLastPreheaderNode(HLLoop *Loop, HLNode *N);
  void insertAsLastPreheaderNodes(HLLoop *Loop, HLNodeList *L);
  void insertAsFirstPostexitNode(HLLoop *Loop, HLNode *N);
  void insertAsFirstPostexitNodes(HLLoop *Loop, HLNodeList *L);
  void insertAsLastPostexitNode(HLLoop *Loop, HLNode *N);
  void insertAsLastPostexitNodes(HLLoop *Loop, HLNodeList *L);
  void insertAsFirstChild(HLIf *If, HLNode *N, bool IsThen);
  void insertAsFirstChildren(HLIf *If, HLNodeList *L, bool IsThen);
  void insertAsLastChild(HLIf *If, HLNode *N, bool IsThen);
  void insertAsLastChildren(HLIf *If, HLNodeList *L, bool IsThen);
  void insertAsFirstChild(HLSwitch *Switch, HLNode *N, unsigned CaseNum);
  void insertAsLastChild(HLSwitch *Switch, HLNode *N, unsigned CaseNum);
  void insertAsFirstDefaultChild(HLSwitch *Switch, HLNode *N);
  void insertAsLastDefaultChild(HLSwitch *Switch, HLNode *N);

  // Removal: the nodes stay alive, owned, with their subtrees and numbers.
  void remove(HLNode *N, bool RemoveReports = false);
  /// Inclusive node range.
  void remove(HLNode *First, HLNode *Last, bool RemoveReports = false);
  /// Half-open iterator range.
  void remove(iterator First, iterator Last, bool RemoveReports = false);
  void remove(HLNodeList *Dest, HLNode *First, HLNode *Last);
  void remove(HLNodeList *Dest, iterator First, iterator Last);
  /// Detaches and deletes `N`; its descendants stay registered.
  void erase(HLNode *N);

  // Moves: removal, then the insertion of the same name.
  void moveBefore(HLNode *Pos, HLNode *N);
  void moveBefore(HLNode *Pos, iterator First, iterator Last);
  void moveAfter(HLNode *Pos, HLNode *N);
  void moveAfter(HLNode *Pos, iterator First, iterator Last);
  void moveAsFirstChild(HLNode *Loop, HLNode *N);
  void moveAsLastChild(HLNode *Loop, HLNode *N);
  void moveAsFirstChildren(HLNode *Loop, iterator First, iterator Last);
  void moveAsLastChildren(HLNode *Loop, iterator First, iterator Last);
  void moveAsFirstChild(HLIf *If, HLNode *N, bool IsThen);
  void moveAsLastChild(HLIf *If, HLNode *N, bool IsThen);
  void moveAsFirstChildren(HLIf *If, iterator First, iterator Last, bool IsThen);
  void moveAsLastChildren(HLIf *If, iterator First, iterator Last, bool IsThen);
  void moveAsFirstThenChildren(HLIf *If, iterator First, iterator Last);
  void moveAsLastDefaultChild(HLSwitch *Switch, HLNode *N);
  void moveAsLastPreheaderNode(HLLoop *Loop, HLNode *N);
  void moveAsLastPreheaderNodes(HLLoop *Loop, iterator First, iterator Last);
  void moveAsFirstPreheaderNodes(HLLoop *Loop, iterator First, iterator Last);
  void moveAsFirstPostexitNode(HLLoop *Loop, HLNode *N);
  void moveAsFirstPostexitNodes(HLLoop *Loop, iterator First, iterator Last);
  void moveAsLastPostexitNodes(HLLoop *Loop, iterator First, iterator Last);

  // Replacement.
  void replace(HLNode *Old, HLNode *New, bool RemoveReports = false);
  void replace(HLNode *Old, iterator First, iterator Last, bool RemoveReports = false);
  std::pair<iterator, iterator> replaceNodeWithBody(HLIf *If, bool ThenBody);
  std::pair<iterator, iterator> replaceNodeWithBody(HLSwitch *Switch, unsigned CaseNum);
  HLNode *getOrCreateMarkerNode();

  /// Clones First .. Last (inclusive; First alone when Last is null) into
  /// `Dest`; gotos to labels cloned in the same call are retargeted.
  void cloneSequenceImpl(HLNodeList *Dest, const HLNode *First, const HLNode *Last,
                         HLNodeMapper *Mapper = nullptr);

  /// The clone of a container with all of its descendants, made with an
  /// explicit stack; descendants are reported to `Mapper`, the root is not.
  HLNode *cloneTree(const HLNode *Root, HLGotoList *GotoList, HLLabelMap *LabelMap,
                    HLNodeMapper *Mapper);

  // Numbering.
  void initTopSortNum();
  void updateTopSortNum(HLNode *Parent, iterator First, iterator Last);
  void distributeTopSortNum(HLNode *Parent, iterator First, iterator Last, unsigned Lower,
                            unsigned Upper);
  static bool isInTopSortNumRange(const HLNode *N, const HLNode *First, const HLNode *Last);
  static bool isInTopSortNumMaxRange(const HLNode *N, const HLNode *First, const HLNode *Last);
  static void sortInTopOrderAndUniq(std::vector<HLNode *> &Nodes);

  // Loops.
  void updateNumLoopExits(HLNode *N);

  // Clean-up.
  /// Removes (detaches) ifs, loops and switches left without contents,
  /// innermost first; a loop's preheader and postexit nodes stay in its
  /// place. With `RemoveEmptyParents`, ancestors emptied by this are removed
  /// too. True when something was removed.
  bool removeEmptyNodes(HLNode *N, bool RemoveEmptyParents);
  bool removeEmptyNodesRange(iterator First, iterator Last, bool RemoveEmptyParents);
  /// Erases the gotos of `Gotos` that jump to where control goes anyway and
  /// adds the target labels of the others to `RequiredLabels`.
  void eliminateRedundantGotos(const SmallVectorImpl<HLGoto *> &Gotos,
                               std::set<HLLabel *, LabelNumberCompareLess> &RequiredLabels);

  // Lexical structure.
  /// The node that runs next after `N` completes, without following gotos
  /// or back edges; null when none.
  static HLNode *getLexicalControlFlowSuccessor(HLNode *N);
  /// The child list of a container, null for a leaf.
  static HLNodeList *getChildList(HLNode *N);
  /// Whether `It` begins one of the child ranges of `Parent` after the first.
  static bool isRangeSeparator(HLNode *Parent, iterator It);
  static bool isLexicalFirstChildOfParent(const HLNode *N);
  static bool isLexicalLastChildOfParent(const HLNode *N);
  /// The first (last) node of the child range that holds `N`.
  static HLNode *getFirstLexicalChild(const HLNode *N);
  static HLNode *getLastLexicalChild(const HLNode *N);
  /// Whether `Parent` is a proper ancestor of `N`.
  static bool contains(const HLNode *Parent, const HLNode *N);
  static HLLoop *getLowestCommonAncestorLoop(const HLNode *A, const HLNode *B);
  /// Whether the subtree range [First, Last) of `Parent` holds a loop.
  static bool containsLoop(HLNode *Parent, iterator First, iterator Last);

  /// Visits the nodes of [First, Last) of `Parent` and their descendants in
  /// lexical order, until `Visit` returns false. Uses no native stack depth.
  static void walkRange(HLNode *Parent, iterator First, iterator Last,
                        function_ref<bool(HLNode *)> Visit);

  static MDNode *swapProfMetadata(LLVMContext &Ctx, MDNode *Prof);

private:
  friend class HLNode;

  HLNode *registerNode(HLNode *N);
  unsigned takeNumber() { return NextNodeNumber++; }
  void insertImpl(HLNode *Parent, iterator Pos, HLNodeList *Src, HLNode *Single,
                  bool UpdateSeparator, bool UpdatePostexit, int CaseNum);
  void removeImpl(iterator First, iterator Last, HLNodeList *Dest, bool Erase);
  /// Takes [First, Last) out, then lets \p Insert place it: a position
  /// is taken after the removal.
  void moveImpl(iterator First, iterator Last, function_ref<void(HLNodeList *)> Insert);
  std::pair<iterator, iterator> replaceBodyImpl(HLNode *Container, iterator First,
                                                iterator Last);
  /// Removes `N` when the container rule of the empty-node walk says so.
  bool removeIfEmpty(HLNode *N);
  void updateNesting(HLNode *Parent, iterator First, iterator Last);
  unsigned numberBefore(HLNode *Parent, iterator It) const;
  unsigned numberAfter(HLNode *Parent, iterator It) const;
  void renumberRegion(HLRegion *Reg);
  void renumberFollowing(HLNode *LastTop, uint64_t Next, unsigned Step);

  HIRFramework &FW;
  DenseSet<const HLNode *> Nodes;
  unsigned NextNodeNumber = 0;
  DDRefUtils *DDRU;
  SmallVector<HLRegion *, 4> Regions;
  HLNode *MarkerNode = nullptr;
};

} // namespace loopopt
} // namespace llvm

#endif
