//===- VPBasicBlock.h - Basic blocks of the plan IR -------------*- C++ -*-===//
//
// A plan's control flow is a flat list of blocks. A block's successors are
// the operands of its terminating branch, and its predecessors are the
// parents of the branches that use it as operand, in the order those uses
// were made. A block is a label-typed value precisely so that branches can
// name it.
//
// Graph walks ask for successors many times per block; reading them from
// the terminator costs two more records (the branch and its operand array)
// per question, which on plans larger than the caches are misses. A block
// therefore keeps the successors it last read, and forgets them on every
// edit that can change them: a change of its instruction list, or of the
// operands of a branch it holds (VPUser's operand edits report those).
//
// A block of a plan also has a number, given by the plan when the block
// joins it (see VPlan::getMaxBlockNumber): analyses keep their per-block
// records in arrays indexed by it instead of hashing the block's address.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPBASICBLOCK_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPBASICBLOCK_H

#include "Vectorizer/VPlan/VPInstruction.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/ilist.h"
#include "llvm/ADT/iterator.h"
#include "llvm/ADT/iterator_range.h"

#include <memory>

namespace llvm {

class BasicBlock;
class LLVMContext;
class raw_ostream;

namespace vpo {
class VPBasicBlock;
class VPBranchInst;
class VPPHINode;
class VPlan;
struct TripCountInfo;
} // namespace vpo

namespace vpo {
/// Traits of an owning list that keep each node's parent equal to the list's
/// owner, and the number of its nodes: the list itself counts by walking
/// every node, which on a large plan reads a record from memory per node.
template <typename NodeT, typename OwnerT>
struct VPParentListTraits : public ilist_alloc_traits<NodeT> {
  void addNodeToList(NodeT *N) {
    N->setParent(Owner);
    ++NumNodes;
  }
  void removeNodeFromList(NodeT *N) {
    N->setParent(nullptr);
    --NumNodes;
  }
  template <class Iterator>
  void transferNodesFromList(VPParentListTraits &From, Iterator First,
                             Iterator Last) {
    if (&From == this)
      return;
    for (; First != Last; ++First) {
      First->setParent(Owner);
      ++NumNodes;
      --From.NumNodes;
    }
  }

  OwnerT *Owner = nullptr;
  size_t NumNodes = 0;
};
} // namespace vpo

/// An edit of a block's instruction list may change its last instruction,
/// and so its successors.
template <>
struct ilist_traits<vpo::VPInstruction>
    : public vpo::VPParentListTraits<vpo::VPInstruction, vpo::VPBasicBlock> {
  using Base = vpo::VPParentListTraits<vpo::VPInstruction, vpo::VPBasicBlock>;
  inline void addNodeToList(vpo::VPInstruction *I);
  inline void removeNodeFromList(vpo::VPInstruction *I);
  template <class Iterator>
  void transferNodesFromList(ilist_traits &From, Iterator First, Iterator Last);
};

namespace vpo {

class VPBasicBlock : public VPValue,
                     public ilist_node<VPBasicBlock, ilist_sentinel_tracking<true>> {
public:
  using InstListType = iplist<VPInstruction, ilist_sentinel_tracking<true>>;
  using iterator = InstListType::iterator;
  using const_iterator = InstListType::const_iterator;
  using reverse_iterator = InstListType::reverse_iterator;
  using const_reverse_iterator = InstListType::const_reverse_iterator;

  /// Iterates over the blocks that the operands of a terminator name, as
  /// the block last read them.
  using succ_iterator = VPBasicBlock *const *;

  /// Iterates over the parents of the branches among a block's users.
  class pred_iterator
      : public iterator_facade_base<pred_iterator, std::forward_iterator_tag,
                                    VPBasicBlock *, std::ptrdiff_t,
                                    VPBasicBlock **, VPBasicBlock *> {
  public:
    pred_iterator() = default;
    pred_iterator(VPUser *const *It, VPUser *const *End) : It(It), End(End) {
      skipNonBranches();
    }
    VPBasicBlock *operator*() const;
    pred_iterator &operator++() {
      ++It;
      skipNonBranches();
      return *this;
    }
    bool operator==(const pred_iterator &O) const { return It == O.It; }

  private:
    void skipNonBranches();
    VPUser *const *It = nullptr;
    VPUser *const *End = nullptr;
  };

  /// Named without the "vp." prefix.
  VPBasicBlock(const Twine &Name, LLVMContext *Context);
  VPBasicBlock(const Twine &Name, VPlan *Plan);
  /// Drops the references of the instructions, then destroys them.
  ~VPBasicBlock() override;

  VPlan *getParent() const { return Parent; }

  /// What a block outside any plan answers for its number: one below the
  /// largest unsigned value, so that tables indexed by the number plus one
  /// (LLVM's dominator trees) see it beyond their end too.
  static constexpr unsigned NoNumber = ~0u - 1;
  /// Below the plan's getMaxBlockNumber and unique in it while the plan's
  /// number epoch stays the same; NoNumber outside a plan.
  unsigned getNumber() const { return Number; }

  // Instruction list.
  iterator begin() { return Instructions.begin(); }
  iterator end() { return Instructions.end(); }
  const_iterator begin() const { return Instructions.begin(); }
  const_iterator end() const { return Instructions.end(); }
  reverse_iterator rbegin() { return Instructions.rbegin(); }
  reverse_iterator rend() { return Instructions.rend(); }
  bool empty() const { return Instructions.empty(); }
  /// Constant time: the list's traits count the instructions.
  size_t size() const { return Instructions.NumNodes; }
  VPInstruction &front() { return Instructions.front(); }
  VPInstruction &back() { return Instructions.back(); }
  const VPInstruction &front() const { return Instructions.front(); }
  const VPInstruction &back() const { return Instructions.back(); }
  InstListType &getInstList() { return Instructions; }

  /// Links `I` before `Pos`.
  void insert(iterator Pos, VPInstruction *I);
  /// Before `Before`; with null, before the terminator (or at the end of an
  /// empty block).
  void addInstruction(VPInstruction *I, VPInstruction *Before = nullptr);
  /// After `After`; with null, at the very beginning.
  void addInstructionAfter(VPInstruction *I, VPInstruction *After);
  /// Unlinks `I`, keeping its operands.
  void removeInstruction(VPInstruction *I);
  /// Drops `I`'s operands and unlinks it; a block in a plan hands it to the
  /// plan's unlinked-instructions list, a block outside any plan frees it.
  void eraseInstruction(VPInstruction *I);

  /// The last instruction when it is a branch; null otherwise (also for an
  /// empty block).
  VPBranchInst *getTerminator() const;
  /// Position of the last instruction; the block must not be empty.
  iterator terminator();
  iterator firstNonPhi();
  VPInstruction *getFirstNonPhi();
  static VPPHINode *asVPPHINode(VPInstruction &I);
  iterator_range<iterator> getNonPredicateInstructions();
  /// The operand of the block-predicate instruction, or null.
  VPValue *getPredicate() const;
  VPInstruction *getBlockPredicate() const { return BlockPredicate; }
  void setBlockPredicate(VPInstruction *Pred) { BlockPredicate = Pred; }
  iterator_range<iterator> phis();

  // Edges.
  /// Installs `Br` as terminator; an old branch passes its debug location
  /// on and is erased.
  void setTerminator(VPBranchInst *Br);
  void setTerminator();
  void setTerminator(VPBasicBlock *Succ);
  void setTerminator(VPBasicBlock *Succ0, VPBasicBlock *Succ1, VPValue *Cond);

  unsigned getNumSuccessors() const;
  VPBasicBlock *getSuccessor(unsigned I) const;
  succ_iterator succ_begin() const;
  succ_iterator succ_end() const;
  iterator_range<succ_iterator> successors() const {
    return make_range(succ_begin(), succ_end());
  }
  SmallVector<VPBasicBlock *, 2> getSuccessors() const;
  /// Null unless the terminator has exactly one successor operand.
  VPBasicBlock *getSingleSuccessor() const;
  /// Makes the next question about successors read the terminator again.
  void invalidateSuccessors() const { SuccessorsKnown = false; }

  pred_iterator pred_begin() const;
  pred_iterator pred_end() const;
  iterator_range<pred_iterator> predecessors() const {
    return make_range(pred_begin(), pred_end());
  }
  SmallVector<VPBasicBlock *, 4> getPredecessors() const;
  unsigned getNumPredecessors() const;
  /// Null when `I` is out of range.
  VPBasicBlock *getPredecessor(unsigned I) const;
  /// Null unless exactly one branch uses this block.
  VPBasicBlock *getSinglePredecessor() const;

  /// Operand 2 of a three-operand terminator, else null.
  VPValue *getCondBit() const;
  /// Replaces the condition and drops the terminator's branch weights.
  void setCondBit(VPValue *Cond);
  /// Every terminator operand equal to `Old` becomes `New`.
  void replaceSuccessor(VPBasicBlock *Old, VPBasicBlock *New);

  static VPBasicBlock *getVPUserParent(const VPUser *U);
  static bool isBranchInst(const VPUser *U);

  /// Drops the operands of every instruction of the block.
  void dropAllReferences();

  /// Splits before `Pos` (advanced over leading phis and blends): the new
  /// block, placed after this one, takes the instructions from `Pos` up to
  /// the terminator, the successors and the trip-count record.
  VPBasicBlock *splitBlock(iterator Pos, const Twine &Name = "");

  // Placement in a plan.
  void insertAfter(VPBasicBlock *BB);
  void insertBefore(VPBasicBlock *BB);

  BasicBlock *getOriginalBB() const { return OriginalBB; }
  void setOriginalBB(BasicBlock *BB) { OriginalBB = BB; }
  uint64_t getFrequency() const { return Frequency; }
  void setFrequency(uint64_t F) { Frequency = F; }
  /// A hint byte of the predicator, 0 at creation.
  unsigned char getPredicatorHint() const { return PredicatorHint; }
  void setPredicatorHint(unsigned char H) { PredicatorHint = H; }

  /// The trip-count record of a loop latch, or null.
  TripCountInfo *getTripCountInfo() const { return TCInfo.get(); }
  void setTripCountInfo(std::unique_ptr<TripCountInfo> Info);
  std::unique_ptr<TripCountInfo> takeTripCountInfo();

  void printAsOperand(raw_ostream &OS, bool PrintType = false) const;
  /// The block as the plan printer writes it.
  void print(raw_ostream &OS) const;
  /// For LLVM's loop templates: any block may receive hoisted code.
  bool isLegalToHoistInto() const { return true; }

  static bool classof(const VPValue *V) {
    return V->getVPValueID() == VPValue::VPBasicBlockSC;
  }

private:
  template <typename, typename> friend struct VPParentListTraits;
  friend class VPlan;
  friend struct llvm::ilist_traits<VPBasicBlock>;

  void setParent(VPlan *P) { Parent = P; }
  /// The successors as the terminator names them now.
  void readSuccessors() const;
  void ensureSuccessors() const {
    if (!SuccessorsKnown)
      readSuccessors();
  }

  InstListType Instructions;
  VPlan *Parent = nullptr;
  VPInstruction *BlockPredicate = nullptr;
  BasicBlock *OriginalBB = nullptr;
  std::unique_ptr<TripCountInfo> TCInfo;
  uint64_t Frequency = 0;
  unsigned char PredicatorHint = 0;
  // A branch names at most two successors.
  mutable unsigned char NumSuccessors = 0;
  mutable bool SuccessorsKnown = false;
  // In the padding before the successors: the record keeps its size.
  unsigned Number = NoNumber;
  mutable VPBasicBlock *Successors[2] = {nullptr, nullptr};
};

} // namespace vpo

void ilist_traits<vpo::VPInstruction>::addNodeToList(vpo::VPInstruction *I) {
  Base::addNodeToList(I);
  if (Owner)
    Owner->invalidateSuccessors();
}

void ilist_traits<vpo::VPInstruction>::removeNodeFromList(vpo::VPInstruction *I) {
  Base::removeNodeFromList(I);
  if (Owner)
    Owner->invalidateSuccessors();
}

template <class Iterator>
void ilist_traits<vpo::VPInstruction>::transferNodesFromList(ilist_traits &From,
                                                             Iterator First,
                                                             Iterator Last) {
  // A move inside one block can also change which instruction is last.
  Base::transferNodesFromList(From, First, Last);
  if (Owner)
    Owner->invalidateSuccessors();
  if (From.Owner)
    From.Owner->invalidateSuccessors();
}

namespace vpo {

inline raw_ostream &operator<<(raw_ostream &OS, const VPBasicBlock &BB) {
  BB.print(OS);
  return OS;
}

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPBASICBLOCK_H
