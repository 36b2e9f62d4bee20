//===- Zemyx_AddSubReassociate.h - Shared sub-sums computed once -*- C++ -*-===//
//
// AddSubReassociatePass ("addsub-reassoc") flattens, block by block, the
// expression trees of one family of associative operations into signed
// leaves: add, sub and `or` of disjoint operands (a `shl` by a constant may
// be pushed into the leaves below it); fadd and fsub, or fmul and fdiv,
// carrying every fast-math flag. Trees of similar size that share many
// leaves form a cluster; the leaves that the same trees of a cluster share
// form a group, which is computed once and used by each of its trees, and
// the trees are rebuilt on top of it when that saves instructions.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_ADDSUBREASSOCIATE_H
#define ZEMYX_SCALAR_ZEMYX_ADDSUBREASSOCIATE_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/SimplifyQuery.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/ValueHandle.h"

#include <memory>
#include <optional>
#include <utility>

namespace llvm {

class BasicBlock;
class Constant;
class DataLayout;
class Instruction;
class ScalarEvolution;
class Type;

namespace zemyx_addsubreassoc {

/// How a leaf enters its tree: the opcode (add, fadd, fmul positive; sub,
/// fsub, fdiv negative) and the operations applied to the leaf value first,
/// outermost first ((shl, amount) pairs in practice).
struct OpcodeData {
  unsigned Opcode = 0;
  SmallVector<std::pair<unsigned, Constant *>, 1> DistributedOps;

  OpcodeData() = default;
  explicit OpcodeData(unsigned Opcode) : Opcode(Opcode) {}

  /// Appends the `shl` I with its shift amount; returns the index of that
  /// operand.
  unsigned addDistributedOp(Instruction *I);
  bool sameDistributedOps(const OpcodeData &Other) const {
    return DistributedOps == Other.DistributedOps;
  }
  bool operator==(const OpcodeData &Other) const {
    return Opcode == Other.Opcode && sameDistributedOps(Other);
  }
};

/// One leaf. The handle follows replace-all-uses-with, so a leaf keeps
/// naming the right value while other trees are rewritten.
struct CanonNode {
  WeakTrackingVH Leaf;
  OpcodeData OpData;
};

/// The family's identity combined with each leaf in turn.
class CanonForm {
public:
  virtual ~CanonForm() = default;

  /// Puts a positive leaf last, where the identity can be folded into it;
  /// false when there is none. An empty form is simple.
  bool simplify();
  void swapLeaves(unsigned A, unsigned B) { std::swap(Leaves[A], Leaves[B]); }
  void reverseOpcodes();
  /// `V` after `D`'s distributed operations, then `D`'s operation with an
  /// undef operand 0 for the caller to set; inserted before `Before`.
  static Instruction *generateInstruction(const OpcodeData &D, Value *V, Instruction *Before);
  /// The chain of the leaves before `Before`; the identity stays in it when
  /// `NoFold` is set or its innermost operation does not commute. Null
  /// without leaves.
  Value *generateCode(Instruction *Before, bool NoFold);

  SmallVector<CanonNode, 16> Leaves;
};

/// One expression tree of a block.
class Tree : public CanonForm {
public:
  Tree(const DataLayout *DL, Instruction *Root) : DL(DL), Root(Root) {}

  /// Takes the tree out of every further step.
  void clear();
  /// The tree's old instructions, operands before users (the root last).
  SmallVector<Instruction *, 16> removeTreeFromIR();
  /// Rebuilds the tree from its leaves in place of `Root`.
  Value *generateCode();

  const DataLayout *DL;
  Instruction *Root;
  /// Some leaf is a legal inner node with several uses.
  bool HasSharedLeaves = false;
  /// Leaves recomputed because another tree of the cluster was grown
  /// through the same shared node.
  unsigned SharedLeafCost = 0;
};

/// The leaves several trees of a cluster share, in the group's own signs.
class Group : public CanonForm {
public:
  using TreeList = SmallVector<std::pair<Tree *, bool>, 16>;

  /// As CanonForm::simplify; an all-negative group is made positive and
  /// its trees subtract (divide by) it instead.
  bool simplify(TreeList &Trees);
  void sort();
  bool isSimilar(const Group &Other) const;
  /// (distinct, total) distributed operations of the leaves.
  std::pair<unsigned, unsigned> collectDistributedOpsStatistics() const;
};

/// The worker of one function run.
class AddSubReassociate {
public:
  AddSubReassociate(const DataLayout &DL, ScalarEvolution *SE, Function *F);

  bool run();

  // The steps, in the order the driver takes them.
  void buildInitialTrees(BasicBlock *BB);
  void clusterTrees();
  void extendTrees();
  void buildMaxReuseGroups(unsigned Cluster);
  void removeCommonNodes();
  void generateCode(ArrayRef<Tree *> Trees);

  bool isAddLike(const Instruction *I) const;
  bool isLegalTrunkInstr(const Instruction *I, const Instruction *Parent) const;

  /// A cluster: `Size` trees of `Trees` from `Begin`.
  struct Cluster {
    unsigned Begin = 0, Size = 0;
  };
  using WorkList = SmallVector<std::pair<Instruction *, OpcodeData>, 16>;

  SmallVector<std::unique_ptr<Tree>, 16> Trees;
  SmallVector<Cluster, 8> Clusters;
  SmallVector<std::pair<Group, Group::TreeList>, 4> Groups;

private:
  unsigned growTree(Tree *T, unsigned MaxSize, WorkList &Nodes,
                    SmallVectorImpl<Instruction *> *Expanded = nullptr);
  ArrayRef<std::unique_ptr<Tree>> clusterTrees(const Cluster &C) const {
    return ArrayRef(Trees).slice(C.Begin, C.Size);
  }
  bool memCanonicalizeGroup(Group &G, Group::TreeList &List);
  bool memCanonicalizeGroupBasedOn(Group &G, const Group &Ref);
  bool getBestSortedLeaves(const Group &G1, const Group &G2, CanonForm &Out);
  int64_t getBestSortedScore_rec(const CanonForm &G1, const CanonForm &G2, CanonForm Rem1,
                                 CanonForm Rem2, CanonForm &Cur, CanonForm &Best,
                                 int64_t &BestScore, int Depth);
  int64_t getSumAbsDistances(const CanonForm &F1, const CanonForm &F2);
  std::optional<int64_t> findLoadDistance(Value *V1, Value *V2, unsigned MaxDepth);
  void detachTree(Tree *T);

  const DataLayout &DL;
  ScalarEvolution *SE;
  Function *F;
  SimplifyQuery SQ;
  /// Every inner node of the trees kept so far in the block, and the tree
  /// of each root: the look-ups of the tree search, without a walk of each
  /// tree per instruction.
  DenseSet<const Instruction *> TrunkInstrs;
  DenseMap<const Instruction *, Tree *> RootTrees;
};

} // namespace zemyx_addsubreassoc

class AddSubReassociatePass : public PassInfoMixin<AddSubReassociatePass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool runImpl(Function *F, ScalarEvolution *SE);
};

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_ADDSUBREASSOCIATE_H
