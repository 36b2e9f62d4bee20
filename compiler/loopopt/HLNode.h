//===- HLNode.h - Base of the HIR node tree ---------------------*- C++ -*-===//
//
// Every node of a region's HIR tree: regions, loops, ifs, switches,
// instructions, labels and gotos. Nodes are created, linked, moved and deleted
// only by the HLNodeUtils of their function; a node never links itself.
//
// Lexical order queries compare top-sort numbers: pre-order numbers with gaps
// (a loop's preheader nodes come before the loop itself), valid while the
// region is numbered; 0 means not numbered.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLNODE_H
#define ZEMYX_LOOPOPT_HLNODE_H

#include <llvm/ADT/DenseMap.h>
#include <llvm/ADT/SmallPtrSet.h>
#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/simple_ilist.h>
#include <llvm/IR/DebugLoc.h>

#include <cstdint>

namespace llvm {

class MDNode;
class formatted_raw_ostream;

namespace loopopt {

class BlobUtils;
class CanonExprUtils;
class DDRefUtils;
class HLGoto;
class HLLabel;
class HLLoop;
class HLNode;
class HLNodeUtils;
class HLRegion;

/// Observer of cloning: records which clone was made from which node.
class HLNodeMapper {
public:
  virtual const HLNode *getMappedImpl(const HLNode *Orig) const = 0;
  virtual ~HLNodeMapper();
  virtual void map(const HLNode *Orig, HLNode *Clone) = 0;
};

using HLNodeList = simple_ilist<HLNode>;
using HLGotoList = SmallVector<HLGoto *, 16>;
using HLLabelMap = SmallDenseMap<const HLLabel *, HLLabel *, 16>;

class HLNode : public ilist_node<HLNode> {
public:
  /// Kinds 0 to 3 may contain other nodes.
  enum HLNodeKind : uint8_t {
    HLRegionVal = 0,
    HLLoopVal = 1,
    HLIfVal = 2,
    HLSwitchVal = 3,
    HLInstVal = 4,
    HLLabelVal = 5,
    HLGotoVal = 6,
  };

  HLNode(const HLNode &) = delete;
  HLNode &operator=(const HLNode &) = delete;

  unsigned getHLNodeID() const { return Kind; }
  bool isContainer() const { return Kind <= HLSwitchVal; }
  HLNodeUtils &getHLNodeUtils() const { return Owner; }
  HLNode *getParent() const { return Parent; }
  unsigned getNumber() const { return Number; }
  unsigned getTopSortNum() const { return TopSortNum; }
  unsigned getMaxTopSortNum() const { return MaxTopSortNum; }
  MDNode *getProfileData() const { return ProfileData; }
  void setProfileData(MDNode *MD) { ProfileData = MD; }

  HLLoop *getParentLoop() const;
  HLRegion *getParentRegion() const;
  HLRegion *getParentRegionImpl() const { return getParentRegion(); }
  bool isAttached() const { return getParentRegion() != nullptr; }
  HLLoop *getOutermostParentLoop() const;
  HLLoop *getParentLoopAtLevel(unsigned Level) const;
  HLLoop *getLexicalParentLoop() const;
  HLNode *getLexicalParent() const;
  unsigned getNodeLevel() const;

  /// The neighbour inside the same child range, null at the range's edge.
  HLNode *getNextNode();
  HLNode *getPrevNode();
  const HLNode *getNextNode() const { return const_cast<HLNode *>(this)->getNextNode(); }
  const HLNode *getPrevNode() const { return const_cast<HLNode *>(this)->getPrevNode(); }
  /// The same, found from the list separators alone.
  HLNode *getNextNodeWithoutUsingTopSortNum() { return getNextNode(); }
  HLNode *getPrevNodeWithoutUsingTopSortNum() { return getPrevNode(); }

  /// The smallest number of the subtree: a loop's first preheader node.
  unsigned getMinTopSortNum() const;

  DDRefUtils &getDDRefUtils() const;
  CanonExprUtils &getCanonExprUtils() const;
  BlobUtils &getBlobUtils() const;

  bool isUnconditionallyExecutedinParentLoop(HLLoop *ParentLoop,
                                             const SmallPtrSetImpl<const HLNode *> *IgnoreNodes,
                                             bool IgnoreMultiversionIfs) const;
  bool isUnconditionallyExecutedinRegion(const SmallPtrSetImpl<const HLNode *> *IgnoreNodes,
                                         bool IgnoreMultiversionIfs) const;

  /// Branch weights; each weight pair is scaled by one power of two until the
  /// larger fits 32 bits, so the ratio survives.
  void setProfileData(uint64_t TrueWeight, uint64_t FalseWeight);
  bool extractProfileData(uint64_t &TrueWeight, uint64_t &FalseWeight) const;
  /// False, changing nothing, without weights or with a zero divisor.
  bool divideProfileData(uint64_t Divisor);
  void swapProfileData();

  virtual HLNode *cloneImpl(HLGotoList *GotoList, HLLabelMap *LabelMap,
                            HLNodeMapper *Mapper) const = 0;
  virtual ~HLNode();
  virtual HLNode *clone(HLNodeMapper *Mapper = nullptr) const;
  virtual void print(formatted_raw_ostream &OS, unsigned Depth, bool Detailed) const = 0;
  virtual void verify() const {}
  virtual DebugLoc getDebugLoc() const { return DebugLoc(); }

  static HLNode *cloneBaseImpl(const HLNode *N, HLGotoList *GotoList, HLLabelMap *LabelMap,
                               HLNodeMapper *Mapper);

  /// The line prefix of the node printers.
  void indent(formatted_raw_ostream &OS, unsigned Depth) const;
  /// Whether "hir-details-constants" is on: detailed prints show constants.
  static bool printsConstantDetails();

protected:
  HLNode(HLNodeUtils &Owner, unsigned Kind);
  /// A copy: same owner, kind and profile data; fresh number, detached.
  HLNode(const HLNode &Other, int /*CopyTag*/);

private:
  friend class HLNodeUtils;
  // An attached zero-trip test has its loop as parent.
  friend class HLLoop;

  bool isUnconditionallyExecutedinParentNodeImpl(
      const HLNode *Ancestor, const SmallPtrSetImpl<const HLNode *> *IgnoreNodes,
      bool IgnoreMultiversionIfs) const;

  HLNodeUtils &Owner;
  uint8_t Kind;
  HLNode *Parent = nullptr;
  unsigned Number;
  unsigned TopSortNum = 0;
  unsigned MaxTopSortNum = 0;
  MDNode *ProfileData = nullptr;
};

} // namespace loopopt
} // namespace llvm

#endif
