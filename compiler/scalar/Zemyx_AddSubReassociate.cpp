//===- Zemyx_AddSubReassociate.cpp - Shared sub-sums computed once --------===//

#include "Zemyx_AddSubReassociate.h"

#include "andersen/AndersensAA.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace llvm;
using namespace llvm::zemyx_addsubreassoc;

// Finds sums and products in a block that share part of their operands and computes the shared
// part once. The driver flattens expressions into trees of signed leaves, gathers trees with
// similar leaves into clusters, and looks for groups of leaves that several trees of a cluster
// have in common. When the saving is large enough, it detaches the trees from the IR, drops the
// shared leaves from them, and emits the group once with each tree using its value. Clusters are
// index ranges into the tree list, and groups point at trees, so these lists are rebuilt together.
// Leaves are held by tracking handles because rewriting one cluster can replace values that
// another one uses.
static cl::opt<bool> AddSubReassocEnable("addsub-reassoc-enable", cl::init(true), cl::Hidden,
                                         cl::desc("Enable addsub reassociation."));
// Further rounds see the code the previous round produced. A round that rewrites nothing ends the
// block early, and absorbing shared leaves happens in the first round only.
static cl::opt<unsigned> MaxBBIters(
    "addsub-reassoc-max-bb-iters", cl::init(1), cl::Hidden,
    cl::desc("Maximum number of times we try to perform reassociation in basic block."));
static cl::opt<bool> SimplifyTrunks("addsub-reassoc-simplify-trunks", cl::init(true), cl::Hidden,
                                    cl::desc("Enable simplification of trunks."));
static cl::opt<bool> SimplifyChains("addsub-reassoc-simplify-chains", cl::init(true), cl::Hidden,
                                    cl::desc("Enable simplification of chains."));
static cl::opt<bool> EnableGroupCanonicalization("addsub-reassoc-canonicalize-group",
                                                 cl::init(true), cl::Hidden,
                                                 cl::desc("Enable canonicalization of groups."));
static cl::opt<unsigned> MemCanonicalizationMaxGroupSize(
    "addsub-reassoc-memcan-max-group-size", cl::init(8), cl::Hidden,
    cl::desc("The maximum group size to be considered for mem canonicalization."));
static cl::opt<int> MemCanonicalizationMaxLookupDepth(
    "addsub-reassoc-memcan-max-lookup-depth", cl::init(32), cl::Hidden,
    cl::desc("The maximum distance we are going to search for matching groups within "
             "BestGroups."));
// Matching a group of n leaves recurses to depth n, so at the default of 4 a group of five or more
// leaves gets no order from its loads and falls back to Group::sort.
static cl::opt<int> MaxScoringSearchDepth(
    "addsub-reassoc-max-scoring-depth", cl::init(4), cl::Hidden,
    cl::desc("The maximum search depth to find the optimal scoring."));
// Zero turns distribution off altogether through canBeDistributed. Otherwise the limit counts the
// shifts accepted below the starting node in one growTree call.
static cl::opt<unsigned> MaxDistributedOps(
    "addsub-reassoc-max-distributed-instructions", cl::init(1), cl::Hidden,
    cl::desc("The maximum number of allowed operations to distribute into a tree (exploiting "
             "distributive property)."));
static cl::opt<bool> EnableSharedLeaves("addsub-reassoc-unshare-leaves", cl::init(true),
                                        cl::Hidden,
                                        cl::desc("Enable growing the trees towards shared leaves"));
// Accepted for the command lines that give it; it checks nothing.
static cl::opt<bool> EnableAddSubVerifier("addsub-reassoc-verifier", cl::init(false), cl::Hidden,
                                          cl::desc("Enable addsub verifier."));
// Counted per cluster: each absorbed leaf uses one attempt, so 32 allows 32 absorptions, and zero
// or less skips extendTrees' work.
static cl::opt<int> MaxSharedNodesIterations(
    "addsub-reassoc-max-unshared-leaves", cl::init(32), cl::Hidden,
    cl::desc("The maximum number of attempts for adding shared nodes to the trees."));
static cl::opt<float> MaxTreeSizeDiffForCluster(
    "addsub-reassoc-max-tree-size-diff", cl::init(0.5f), cl::Hidden,
    cl::desc("The maximum tree size difference allowed within a cluster of trees."));
static cl::opt<unsigned> MaxClusterSize("addsub-reassoc-max-cluster-size", cl::init(32),
                                        cl::Hidden,
                                        cl::desc("The maximum size of a cluster of trees."));
static cl::opt<unsigned> MaxClusterSearch(
    "addsub-reassoc-max-cluster-search", cl::init(32), cl::Hidden,
    cl::desc("Limit the search performed while forming clusters."));
static cl::opt<unsigned> TreeMatchThreshold(
    "addsub-reassoc-tree-match-threshold", cl::init(50), cl::Hidden,
    cl::desc("Trees match only if at least this number (%) of leaves match."));
static cl::opt<unsigned> MinClusterSize(
    "addsub-reassoc-min-cluster-size", cl::init(2), cl::Hidden,
    cl::desc("A cluster has to be at least this big to be considered for reassoc."));
static cl::opt<unsigned> MaxTreeSize("addsub-reassoc-max-tree-size", cl::init(64), cl::Hidden,
                                     cl::desc("Limit the size of the addsub reassoc expressions."));
static cl::opt<unsigned> MaxTreeCount("addsub-reassoc-max-tree-count", cl::init(0), cl::Hidden,
                                      cl::desc("Maximum number of trees to build."));

namespace {

// Means that no load distance is known. Being the largest int64_t, it loses to any real score in a
// plain less-than comparison, so the search needs no separate flag.
constexpr int64_t NoDistance = std::numeric_limits<int64_t>::max();

// Leaves carry the operation that joins them to the running result, and a tree starts out with the
// positive one of its family. The default covers Add, Sub and disjoint Or, which are all rebuilt
// as integer additions and subtractions.
unsigned familyPositive(unsigned Opcode) {
  switch (Opcode) {
  case Instruction::FAdd:
  case Instruction::FSub:
    return Instruction::FAdd;
  case Instruction::FMul:
  case Instruction::FDiv:
    return Instruction::FMul;
  default:
    return Instruction::Add;
  }
}

unsigned familyNegative(unsigned Opcode) {
  switch (Opcode) {
  case Instruction::FAdd:
  case Instruction::FSub:
    return Instruction::FSub;
  case Instruction::FMul:
  case Instruction::FDiv:
    return Instruction::FDiv;
  default:
    return Instruction::Sub;
  }
}

/// The reverse of a leaf opcode.
unsigned reverseOpcode(unsigned Opcode) {
  // Applying this twice gives the opcode back, which growTree relies on for nested subtractions
  // and the groups rely on when they are negated and used negated.
  switch (Opcode) {
  case Instruction::Add:
    return Instruction::Sub;
  case Instruction::Sub:
    return Instruction::Add;
  case Instruction::FAdd:
    return Instruction::FSub;
  case Instruction::FSub:
    return Instruction::FAdd;
  case Instruction::FMul:
    return Instruction::FDiv;
  case Instruction::FDiv:
    return Instruction::FMul;
  default:
    return Opcode;
  }
}

bool isPositive(unsigned Opcode) {
  return Opcode == Instruction::Add || Opcode == Instruction::FAdd ||
         Opcode == Instruction::FMul || Opcode == Instruction::Or;
}

// The value a chain can start from without changing its result: 0 for sums, 1 for products, so a
// lone negative leaf x becomes 0 - x or 1.0 / x. Starting from 0.0 loses the sign of a negative
// zero, which the fast flags on these floating-point operations permit.
Constant *getIdentityValue(Type *Ty, unsigned Opcode) {
  switch (Opcode) {
  case Instruction::FAdd:
  case Instruction::FSub:
    return ConstantFP::get(Ty, 0.0);
  case Instruction::FMul:
  case Instruction::FDiv:
    return ConstantFP::get(Ty, 1.0);
  case Instruction::Mul:
  case Instruction::UDiv:
  case Instruction::SDiv:
    return ConstantInt::get(Ty, 1);
  default:
    return Constant::getNullValue(Ty);
  }
}

// A left shift by a constant distributes over integer addition modulo the type's width: (a + b) <<
// 2 equals (a << 2) + (b << 2). The amount must be constant because it is stored with the leaf and
// emitted again later, possibly at another place in the block.
bool canBeDistributed(const Instruction *I) {
  return MaxDistributedOps != 0 && I->getOpcode() == Instruction::Shl &&
         isa<Constant>(I->getOperand(1));
}

// The operands are checked too, so an instruction that uses a value from another block stays a
// leaf and is not taken apart.
bool areInSameBB(const Instruction *I, const BasicBlock *BB) {
  if (I->getParent() != BB)
    return false;
  for (const Value *Op : I->operands())
    if (const auto *OpI = dyn_cast<Instruction>(Op))
      if (OpI->getParent() != BB)
        return false;
  return true;
}

} // namespace

//===----------------------------------------------------------------------===//
// Data model
//===----------------------------------------------------------------------===//

unsigned OpcodeData::addDistributedOp(Instruction *I) {
  // A shift is distributed only by its amount (canBeDistributed): the
  // amount is operand 1 even when the shifted value is a constant too.
  DistributedOps.emplace_back(I->getOpcode(), cast<Constant>(I->getOperand(1)));
  // The index of the shift amount, which growTree skips so that only the shifted value is
  // expanded.
  return 1;
}

// The last leaf becomes the innermost operation of the emitted chain, so a positive leaf is moved
// there to avoid starting from the identity: [+a, -b] becomes [-b, +a], emitted as a - b instead
// of (0 - b) + a. False means that every leaf is negative.
bool CanonForm::simplify() {
  if (Leaves.empty())
    return true;
  for (unsigned Index = Leaves.size(); Index-- > 0;)
    if (isPositive(Leaves[Index].OpData.Opcode)) {
      if (Index != Leaves.size() - 1)
        swapLeaves(Index, Leaves.size() - 1);
      return true;
    }
  return false;
}

void CanonForm::reverseOpcodes() {
  for (CanonNode &Node : Leaves)
    Node.OpData.Opcode = reverseOpcode(Node.OpData.Opcode);
}

// Makes one link of a chain, with the leaf as operand 1 and an undef operand 0 that the caller
// must fill in. The recorded shifts are applied to the leaf first. Integer operations are created
// without nsw or nuw, since partial sums in the new order may wrap where the old ones did not.
Instruction *CanonForm::generateInstruction(const OpcodeData &D, Value *V, Instruction *Before) {
  Value *X = V;
  for (const auto &[Opcode, Amount] : D.DistributedOps)
    X = BinaryOperator::Create(static_cast<Instruction::BinaryOps>(Opcode), X, Amount, "",
                               Before->getIterator());
  Value *Undef = UndefValue::get(V->getType());
  BinaryOperator *R;
  switch (D.Opcode) {
  case Instruction::FAdd:
  case Instruction::FSub:
  case Instruction::FMul:
  case Instruction::FDiv:
    R = BinaryOperator::Create(static_cast<Instruction::BinaryOps>(D.Opcode), Undef, X, "",
                               Before->getIterator());
    // Sound because isLegalTrunkInstr admits a floating-point operation to a tree only when it is
    // already fast.
    R->setFast(true);
    return R;
  case Instruction::Sub:
  case Instruction::Mul:
  case Instruction::UDiv:
  case Instruction::SDiv:
    return BinaryOperator::Create(static_cast<Instruction::BinaryOps>(D.Opcode), Undef, X, "",
                                  Before->getIterator());
  default:
    return BinaryOperator::Create(Instruction::Add, Undef, X, "", Before->getIterator());
  }
}

// Emits the leaves from the outermost operation inwards: each new instruction goes before the
// previous one and becomes its operand 0. The first leaf is thus applied last, and the last leaf
// is computed first. With no leaves there is no value to return, and the result is null.
Value *CanonForm::generateCode(Instruction *Before, bool NoFold) {
  if (Leaves.empty())
    return nullptr;
  SmallVector<Instruction *, 16> Chain;
  Instruction *InsertBefore = Before;
  for (const CanonNode &Node : Leaves) {
    Instruction *R = generateInstruction(Node.OpData, Node.Leaf, InsertBefore);
    if (!Chain.empty())
      Chain.back()->setOperand(0, R);
    Chain.push_back(R);
    InsertBefore = R;
  }
  Instruction *Innermost = Chain.back();
  // A subtraction or division cannot lose its left operand, so the chain starts from the identity
  // there. NoFold keeps that start even for an addition or multiplication, where it could be
  // folded away.
  if (NoFold || !Innermost->isCommutative()) {
    Innermost->setOperand(0, getIdentityValue(Innermost->getType(), Innermost->getOpcode()));
    return Chain.front();
  }
  // The operation above stops using the innermost one before it goes.
  Value *Y = Innermost->getOperand(1);
  if (Chain.size() > 1)
    Chain[Chain.size() - 2]->setOperand(0, Y);
  Innermost->eraseFromParent();
  // A single positive leaf needs no operation of its own: the result is the leaf itself, or its
  // last shift if shifts were distributed onto it.
  return Chain.size() == 1 ? Y : Chain.front();
}

// Empties a tree that another one has absorbed but leaves its slot in place, because clusters
// refer to trees by index. Without leaves it adds nothing to the groups.
void Tree::clear() {
  Root = nullptr;
  HasSharedLeaves = false;
  SharedLeafCost = 0;
  Leaves.clear();
}

// Erases nothing itself. It returns the instructions between the root and the leaves with operands
// before their users and the root last; detachTree walks the list backwards to delete users first.
// Stopping at leaf values keeps the tree's inputs out of the list.
SmallVector<Instruction *, 16> Tree::removeTreeFromIR() {
  SmallPtrSet<const Value *, 16> LeafValues;
  for (const CanonNode &Node : Leaves)
    LeafValues.insert(Node.Leaf);
  SmallVector<Instruction *, 16> Order;
  SmallPtrSet<Instruction *, 16> Visited;
  // Post-order without recursion: (instruction, next operand).
  SmallVector<std::pair<Instruction *, unsigned>, 16> Stack;
  Stack.emplace_back(Root, 0);
  Visited.insert(Root);
  while (!Stack.empty()) {
    auto &[I, Next] = Stack.back();
    if (Next == I->getNumOperands()) {
      Order.push_back(I);
      Stack.pop_back();
      continue;
    }
    auto *Op = dyn_cast<Instruction>(I->getOperand(Next++));
    if (Op && !LeafValues.contains(Op) && Visited.insert(Op).second)
      Stack.emplace_back(Op, 0);
  }
  return Order;
}

// Root is by now the placeholder that detachTree put in, so replacing and erasing it hands the new
// value to the users of the old expression. Root becomes null when the result is not an
// instruction, for example an argument or a constant.
Value *Tree::generateCode() {
  Value *V = CanonForm::generateCode(Root, /*NoFold=*/!SimplifyTrunks);
  if (!V)
    V = getIdentityValue(Root->getType(), familyPositive(Root->getOpcode()));
  Root->replaceAllUsesWith(V);
  Root->eraseFromParent();
  Root = dyn_cast<Instruction>(V);
  return V;
}

bool Group::simplify(TreeList &List) {
  if (CanonForm::simplify())
    return true;
  // A group of only negative leaves is negated as a whole, and each tree's flag is flipped to make
  // up for it: -a - b added to a tree becomes a + b subtracted from it. After this every leaf is
  // positive, so no swap is needed.
  reverseOpcodes();
  for (auto &Entry : List)
    Entry.second = !Entry.second;
  return true;
}

void Group::sort() {
  // Any fixed order of the constants within a run serves: their addresses.
  auto Less = [](const CanonNode &A, const CanonNode &B) {
    const auto *IA = dyn_cast<Instruction>(static_cast<Value *>(A.Leaf));
    const auto *IB = dyn_cast<Instruction>(static_cast<Value *>(B.Leaf));
    // Arguments and constants sort before instructions and tie with each other. Ties must compare
    // false both ways, as std::sort requires a strict weak order.
    if (!IA || !IB)
      return !IA && IB;
    if (IA->getOpcode() != IB->getOpcode())
      return IA->getOpcode() < IB->getOpcode();
    if (A.OpData.Opcode != B.OpData.Opcode)
      return A.OpData.Opcode < B.OpData.Opcode;
    return std::lexicographical_compare(
        A.OpData.DistributedOps.begin(), A.OpData.DistributedOps.end(),
        B.OpData.DistributedOps.begin(), B.OpData.DistributedOps.end(),
        [](const auto &X, const auto &Y) {
          if (X.first != Y.first)
            return X.first < Y.first;
          return std::less<const Constant *>()(X.second, Y.second);
        });
  };
  std::sort(Leaves.begin(), Leaves.end(), Less);
}

// A cheap filter that compares the number of leaves and looks for each opcode in the other group,
// ignoring how often it occurs. It is not symmetric: {+, +} is similar to {+, -}, but {+, -} is
// not similar to {+, +}.
bool Group::isSimilar(const Group &Other) const {
  if (Leaves.size() != Other.Leaves.size())
    return false;
  for (const CanonNode &Node : Leaves)
    if (none_of(Other.Leaves, [&](const CanonNode &O) {
          return O.OpData.Opcode == Node.OpData.Opcode;
        }))
      return false;
  return true;
}

// Gives the distinct shifts and then all shifts, which run weighs against each other: a << 2 and b
// << 2 count as one distinct shift, as (a + b) << 2 needs, but as two in total, as the emitted
// group needs.
std::pair<unsigned, unsigned> Group::collectDistributedOpsStatistics() const {
  SmallVector<std::pair<unsigned, Constant *>, 8> Distinct;
  unsigned Total = 0;
  for (const CanonNode &Node : Leaves)
    for (const auto &Op : Node.OpData.DistributedOps) {
      ++Total;
      if (!is_contained(Distinct, Op))
        Distinct.push_back(Op);
    }
  return {static_cast<unsigned>(Distinct.size()), Total};
}

//===----------------------------------------------------------------------===//
// Trees
//===----------------------------------------------------------------------===//

AddSubReassociate::AddSubReassociate(const DataLayout &DL, ScalarEvolution *SE, Function *F)
    : DL(DL), SE(SE), F(F), SQ(DL) {}

bool AddSubReassociate::isAddLike(const Instruction *I) const {
  switch (I->getOpcode()) {
  case Instruction::Add:
  case Instruction::Sub:
    return true;
  // Without common set bits there are no carries, so the result equals a sum: 4 | 3 is 7, just
  // like 4 + 3.
  case Instruction::Or:
    // LLVM states disjointness directly; otherwise prove it.
    return cast<PossiblyDisjointInst>(I)->isDisjoint() ||
           haveNoCommonBitsSet(I->getOperand(0), I->getOperand(1), SQ);
  default:
    return false;
  }
}

bool AddSubReassociate::isLegalTrunkInstr(const Instruction *I, const Instruction *Parent) const {
  if (!I)
    return false;
  if (Parent) {
    if (isAddLike(Parent) && !isAddLike(I) && !canBeDistributed(I))
      return false;
    switch (Parent->getOpcode()) {
    case Instruction::FAdd:
    case Instruction::FSub:
      if (I->getOpcode() != Instruction::FAdd && I->getOpcode() != Instruction::FSub)
        return false;
      break;
    case Instruction::FMul:
    case Instruction::FDiv:
      if (I->getOpcode() != Instruction::FMul && I->getOpcode() != Instruction::FDiv)
        return false;
      break;
    default:
      break;
    }
  } else {
    switch (I->getOpcode()) {
    case Instruction::FAdd:
    case Instruction::FSub:
    case Instruction::FMul:
    case Instruction::FDiv:
      break;
    default:
      if (!isAddLike(I))
        return false;
    }
  }
  // Reordering floating-point operations changes rounding, so each one taken into a tree must
  // carry the full set of fast flags.
  if (isa<FPMathOperator>(I) && !I->isFast())
    return false;
  return true;
}

// Expands the pending nodes into operands and returns the tree's total number of leaves. An
// operand is expanded further if the tree can own it, and becomes a leaf otherwise. Called with a
// fresh node on an existing tree, it adds to the leaves already there, which is how extendTrees
// uses it.
unsigned AddSubReassociate::growTree(Tree *T, unsigned MaxSize, WorkList &Nodes,
                                     SmallVectorImpl<Instruction *> *Expanded) {
  unsigned LeavesAdded = 0, DistributedAccepted = 0;
  while (!Nodes.empty()) {
    auto [I, D] = Nodes.pop_back_val();
    if (Expanded)
      Expanded->push_back(I);
    // A tree whose root is now an inner node of T.
    auto Owner = RootTrees.find(I);
    // Two trees must not both rewrite the same instructions, so the tree that used to start here
    // is emptied and forgotten.
    if (Owner != RootTrees.end() && Owner->second != T) {
      Owner->second->clear();
      RootTrees.erase(Owner);
    }
    int Skip = -1;
    if (canBeDistributed(I))
      Skip = static_cast<int>(D.addDistributedOp(I));
    for (unsigned Index = 0; Index < 2; ++Index) {
      if (static_cast<int>(Index) == Skip)
        continue;
      Value *Op = I->getOperand(Index);
      if (Op == I)
        continue;
      OpcodeData Child = D;
      // The right side of a subtraction or division changes sign. For a - (b - c), a is an Add
      // leaf, the inner subtraction is carried as Sub, b stays Sub, and c is reversed back to Add,
      // giving a - b + c.
      if (Index == 1 && !I->isCommutative())
        Child.Opcode = reverseOpcode(Child.Opcode);
      auto *OpI = dyn_cast<Instruction>(Op);
      // A single use means the instruction dies with the tree; with another user it would still be
      // computed and nothing would be saved. Each pending node counts as two future leaves, so the
      // size limit takes hold before the work list is drained.
      bool Trunk = OpI && OpI->hasOneUse() && 2 * Nodes.size() + LeavesAdded < MaxSize &&
                   areInSameBB(OpI, I->getParent()) && isLegalTrunkInstr(OpI, T->Root);
      if (Trunk && canBeDistributed(OpI))
        Trunk = ++DistributedAccepted <= MaxDistributedOps;
      if (Trunk) {
        Nodes.emplace_back(OpI, std::move(Child));
        continue;
      }
      T->Leaves.push_back({WeakTrackingVH(Op), std::move(Child)});
      ++LeavesAdded;
      // Marks a leaf that could be expanded but for its other users. extendTrees looks only at
      // trees with this mark.
      if (OpI && OpI->getNumUses() >= 2 && isLegalTrunkInstr(OpI, T->Root))
        T->HasSharedLeaves = true;
    }
  }
  return T->Leaves.size();
}

void AddSubReassociate::buildInitialTrees(BasicBlock *BB) {
  // The default of 0 means no limit, but a 0 given on the command line is obeyed and builds no
  // trees.
  const bool Limited = MaxTreeCount.getNumOccurrences() > 0 || MaxTreeCount != 0;
  // Going backwards meets a root before the instructions below it, and TrunkInstrs then keeps
  // those from starting trees of their own. Trees is therefore in reverse program order.
  for (Instruction &I : reverse(*BB)) {
    if (Limited && Trees.size() >= MaxTreeCount)
      return;
    if (!isLegalTrunkInstr(&I, nullptr) || TrunkInstrs.contains(&I))
      continue;
    auto T = std::make_unique<Tree>(&DL, &I);
    WorkList Nodes;
    Nodes.emplace_back(&I, OpcodeData(familyPositive(I.getOpcode())));
    SmallVector<Instruction *, 16> Expanded;
    if (growTree(T.get(), MaxTreeSize, Nodes, &Expanded) <= 1)
      continue;
    TrunkInstrs.insert(Expanded.begin(), Expanded.end());
    RootTrees[&I] = T.get();
    Trees.push_back(std::move(T));
  }
}

void AddSubReassociate::extendTrees() {
  // Expands a leaf that only trees of this cluster use. For V = a + b in V + c and V + d, both
  // trees get a and b as leaves, V loses its last users on rewriting, and the groups can then
  // combine a and b with other leaves.
  for (const Cluster &C : Clusters) {
    ArrayRef<std::unique_ptr<Tree>> Members = clusterTrees(C);
    unsigned Largest = 0;
    for (const auto &T : Members)
      Largest = std::max<unsigned>(Largest, T->Leaves.size());
    int Iterations = MaxSharedNodesIterations;
    if (Iterations <= 0 || Largest >= MaxTreeSize)
      continue;
    bool Again = true;
    while (Again) {
      Again = false;
      bool Absorbed = false;
      for (const auto &T : Members) {
        if (!T->HasSharedLeaves)
          continue;
        for (unsigned LeafIndex = 0; LeafIndex < T->Leaves.size() && !Absorbed; ++LeafIndex) {
          auto *V = dyn_cast_or_null<Instruction>(static_cast<Value *>(T->Leaves[LeafIndex].Leaf));
          if (!V || V->getNumUses() < 2 || !isLegalTrunkInstr(V, T->Root) ||
              !areInSameBB(V, T->Root->getParent()))
            continue;
          // Every use of V must be a leaf of a different tree of the cluster.
          SmallVector<std::pair<Tree *, unsigned>, 16> Pairs;
          for (const auto &M : Members)
            for (unsigned Index = 0; Index < M->Leaves.size(); ++Index)
              if (M->Leaves[Index].Leaf == V) {
                Pairs.emplace_back(M.get(), Index);
                break;
              }
          // Pairs holds at most one entry per tree, so equality means that no use lies outside the
          // cluster and no tree uses V twice. Otherwise V would have to stay, and expanding it
          // would only duplicate its work.
          if (V->getNumUses() != Pairs.size())
            continue;
          const unsigned Budget = MaxTreeSize - Largest;
          // V was computed once, but each tree now holds its own copy of the expansion. The first
          // tree handled sets the growth and pays nothing, and the others are charged that amount:
          // with two new leaves and three trees, two trees pay 2 each. run subtracts this from the
          // cluster's score.
          std::optional<unsigned> Growth;
          for (auto &[M, Index] : reverse(Pairs)) {
            OpcodeData D = M->Leaves[Index].OpData;
            M->Leaves.erase(M->Leaves.begin() + Index);
            const unsigned Before = M->Leaves.size();
            WorkList Nodes;
            Nodes.emplace_back(V, std::move(D));
            const unsigned After = growTree(M, Budget, Nodes);
            if (Growth)
              M->SharedLeafCost += *Growth;
            else if (After > Before)
              Growth = After - Before;
            Largest = std::max(Largest, After);
          }
          Absorbed = true;
        }
        // The leaf lists have changed, and the expansion may have exposed new shared leaves, so
        // the scan starts over from the first tree.
        if (Absorbed)
          break;
        // No leaf of this tree qualified, so later scans skip it until growTree sets the mark
        // again.
        T->HasSharedLeaves = false;
      }
      if (Absorbed && Iterations >= 2) {
        --Iterations;
        Again = Largest < MaxTreeSize;
      }
    }
  }
}

//===----------------------------------------------------------------------===//
// Clusters and groups
//===----------------------------------------------------------------------===//

void AddSubReassociate::clusterTrees() {
  const unsigned N = Trees.size();
  // Greedy: the first tree not yet placed leads, and matching trees within the search window join
  // it. Trees that do not match keep their order and are considered as leaders later.
  for (unsigned A = 0; A < N;) {
    const Tree *Leader = Trees[A].get();
    unsigned Size = 1;
    // The sum is formed in 64 bits so that a very large search limit does not wrap around.
    const unsigned End = std::min<uint64_t>(uint64_t(A) + MaxClusterSearch + 1, N);
    for (unsigned Index = A + 1; Index < End; ++Index) {
      const Tree *T = Trees[Index].get();
      // Relative to the candidate's size, not the leader's. Against a leader of 4 leaves, a
      // candidate of 3 gives 1/3 and passes the default of 0.5, while one of 8 gives exactly 0.5
      // and fails.
      const double Diff =
          std::fabs(double(T->Leaves.size()) - double(Leader->Leaves.size())) /
          double(T->Leaves.size());
      if (!(double(MaxTreeSizeDiffForCluster) > Diff) || !T->Root ||
          !isLegalTrunkInstr(T->Root, Leader->Root))
        continue;
      SmallPtrSet<const Value *, 16> Distinct;
      for (const CanonNode &Node : T->Leaves)
        Distinct.insert(Node.Leaf);
      if (Distinct.empty())
        continue;
      unsigned Matches = 0;
      for (const CanonNode &Node : Leader->Leaves)
        Matches += Distinct.contains(Node.Leaf);
      // The percentage must exceed the threshold. Leader {a, b, c} and candidate {a, b, d} give
      // 200 / 3 = 66 and match at the default of 50; {a, b} and {a, c} give exactly 50 and do not.
      if (!((100 * Matches) / unsigned(Distinct.size()) > TreeMatchThreshold))
        continue;
      // Moves the match directly behind the cluster so that an index and a size describe it. With
      // the leader at 0 and a match at 3, the order 0, 1, 2, 3 becomes 0, 3, 1, 2, and the trees
      // passed over keep their order.
      std::rotate(Trees.begin() + A + Size, Trees.begin() + Index, Trees.begin() + Index + 1);
      if (++Size > MaxClusterSize)
        break;
    }
    if (Size >= MinClusterSize)
      Clusters.push_back({A, Size});
    A += Size;
  }
}

namespace {

/// The occurrences of one leaf value among the leaves of one tree.
struct LeafRecord {
  Tree *T;
  // Points into the tree's own leaf list, so the records are valid only while the leaves of the
  // cluster's trees stay as they are.
  SmallVector<OpcodeData *, 4> Occurrences;
};

struct LeafEntry {
  Value *V;
  SmallVector<LeafRecord, 16> Records;
};

} // namespace

// Looks for groups used by as many trees as possible first, lowering Need when no group of two or
// more leaves remains at that count. An occurrence taken by one group is not available to the
// next, so no leaf is factored out of a tree twice.
void AddSubReassociate::buildMaxReuseGroups(unsigned ClusterIndex) {
  ArrayRef<std::unique_ptr<Tree>> Members = clusterTrees(Clusters[ClusterIndex]);
  std::vector<LeafEntry> Entries;
  DenseMap<Value *, unsigned> EntryOf;
  for (const auto &T : Members)
    for (CanonNode &Node : reverse(T->Leaves)) {
      Value *V = Node.Leaf;
      // The handle is null if the leaf was deleted after the tree was built, for instance while an
      // earlier cluster was rewritten.
      if (!V)
        continue;
      auto [It, Inserted] = EntryOf.try_emplace(V, Entries.size());
      if (Inserted)
        Entries.push_back({V, {}});
      auto &Records = Entries[It->second].Records;
      // The trees are visited one after another, so comparing with the last record is enough to
      // keep one record per tree.
      if (Records.empty() || Records.back().T != T.get())
        Records.push_back({T.get(), {}});
      Records.back().Occurrences.push_back(&Node.OpData);
    }
  if (Entries.empty())
    return;
  // Sorted keeps pointers into Entries, so it is filled only once Entries has stopped growing.
  std::vector<LeafEntry *> Sorted;
  for (LeafEntry &E : Entries)
    Sorted.push_back(&E);
  auto sortEntries = [&Sorted] {
    std::stable_sort(Sorted.begin(), Sorted.end(), [](const LeafEntry *A, const LeafEntry *B) {
      return A->Records.size() > B->Records.size();
    });
  };
  sortEntries();
  auto signedOpcode = [](unsigned Opcode, bool Same) { return Same ? Opcode : reverseOpcode(Opcode); };

  size_t Need = Sorted.front()->Records.size();
  while (Need > 1) {
    // Maps each tree of the group to true if it uses the group as it stands and false if it uses
    // it negated. The first leaf accepted fixes this set of trees, and further leaves must fit it.
    SmallDenseMap<Tree *, bool, 16> TreeMap;
    SmallVector<std::pair<LeafEntry *, OpcodeData>, 16> GroupLeaves;
    for (LeafEntry *E : Sorted) {
      if (E->Records.size() < Need)
        break;
      for (size_t Start = 0; Start + Need <= E->Records.size(); ++Start) {
        const bool Empty = GroupLeaves.empty();
        size_t Count = 0;
        OpcodeData D;
        for (size_t R = Start; R < E->Records.size() && Count < Need; ++R) {
          LeafRecord &Record = E->Records[R];
          // The seed leaf may have opposite signs in different trees. For a + b + c and d - a - b,
          // leaf a gives true for the first tree and false for the second; b then fits with the
          // same flags, so the group a + b is added to c and subtracted from d.
          if (Empty) {
            if (Count == 0) {
              D = *Record.Occurrences.front();
              TreeMap[Record.T] = true;
              Count = 1;
              continue;
            }
            for (OpcodeData *Occurrence : Record.Occurrences)
              if (Occurrence->sameDistributedOps(D)) {
                TreeMap[Record.T] = Occurrence->Opcode == D.Opcode;
                ++Count;
                break;
              }
            continue;
          }
          auto Flag = TreeMap.find(Record.T);
          if (Flag == TreeMap.end())
            continue;
          if (Count == 0) {
            D = *Record.Occurrences.front();
            // Translates the opcode from this tree's view to the group's, so that leaves seen
            // first in a negated tree are stored with the right sign.
            D.Opcode = signedOpcode(D.Opcode, Flag->second);
            Count = 1;
            continue;
          }
          const unsigned Wanted = signedOpcode(D.Opcode, Flag->second);
          if (any_of(Record.Occurrences, [&](const OpcodeData *Occurrence) {
                return Occurrence->Opcode == Wanted && Occurrence->sameDistributedOps(D);
              }))
            ++Count;
        }
        if (Count == Need) {
          GroupLeaves.emplace_back(E, std::move(D));
          break;
        }
        if (Empty)
          TreeMap.clear();
      }
    }
    // A single shared leaf has no operation to save. After a success Need stays the same, because
    // another group may have as many users.
    if (GroupLeaves.size() < 2) {
      --Need;
      continue;
    }
    Group G;
    for (auto &[E, D] : GroupLeaves)
      G.Leaves.push_back({WeakTrackingVH(E->V), D});
    Group::TreeList List;
    for (const auto &T : Members)
      if (auto Flag = TreeMap.find(T.get()); Flag != TreeMap.end())
        List.emplace_back(T.get(), Flag->second);
    // Consume the occurrences the group takes.
    unsigned Consumed = 0;
    for (auto &[E, D] : GroupLeaves)
      for (size_t R = 0; R < E->Records.size();) {
        LeafRecord &Record = E->Records[R];
        auto Flag = TreeMap.find(Record.T);
        if (Flag != TreeMap.end()) {
          const unsigned Wanted = signedOpcode(D.Opcode, Flag->second);
          auto *It = find_if(Record.Occurrences, [&](const OpcodeData *Occurrence) {
            return Occurrence->Opcode == Wanted && Occurrence->sameDistributedOps(D);
          });
          if (It != Record.Occurrences.end()) {
            Record.Occurrences.erase(It);
            ++Consumed;
          }
          // Empty records are dropped so that the number of records remains the number of trees
          // that can still supply this leaf. The next record moves into this position, so R is not
          // advanced.
          if (Record.Occurrences.empty()) {
            E->Records.erase(E->Records.begin() + R);
            continue;
          }
        }
        ++R;
      }
    // Without consumption the next pass would find the same group again, and the loop would not
    // end.
    if (Consumed == 0)
      return;
    sortEntries();
    if (EnableGroupCanonicalization && !memCanonicalizeGroup(G, List))
      G.sort();
    Groups.emplace_back(std::move(G), std::move(List));
    // The entry with the most users may have lost some, and no group can have more trees than that
    // entry has records.
    Need = std::min(Need, Sorted.front()->Records.size());
  }
}

// Walks the operands of both values in step while their opcodes agree and returns the byte
// distance between the first two loads that ScalarEvolution can relate by a constant. Loads from p
// and p + 8 give -8, and the same holds for two multiplications whose first operands are those
// loads.
std::optional<int64_t> AddSubReassociate::findLoadDistance(Value *V1, Value *V2,
                                                           unsigned MaxDepth) {
  SmallVector<std::tuple<Value *, Value *, unsigned>, 8> Stack;
  Stack.emplace_back(V1, V2, 0);
  while (!Stack.empty()) {
    auto [A, B, Depth] = Stack.pop_back_val();
    auto *IA = dyn_cast<Instruction>(A);
    auto *IB = dyn_cast<Instruction>(B);
    if (!IA || !IB || IA->getOpcode() != IB->getOpcode())
      continue;
    if (auto *LA = dyn_cast<LoadInst>(IA)) {
      auto *LB = cast<LoadInst>(IB);
      Value *PA = LA->getPointerOperand(), *PB = LB->getPointerOperand();
      if (PA->getType() != PB->getType() || !SE || !SE->isSCEVable(PA->getType()))
        continue;
      const SCEV *Difference = SE->getMinusSCEV(SE->getSCEV(PA), SE->getSCEV(PB));
      if (const auto *Distance = dyn_cast<SCEVConstant>(Difference))
        return Distance->getAPInt().getSExtValue();
      continue;
    }
    // Operands are pushed last to first, so the stack handles operand 0 and what lies below it
    // before the others.
    if (Depth < MaxDepth)
      for (unsigned Index = std::min(IA->getNumOperands(), IB->getNumOperands()); Index-- > 0;)
        Stack.emplace_back(IA->getOperand(Index), IB->getOperand(Index), Depth + 1);
  }
  return std::nullopt;
}

int64_t AddSubReassociate::getSumAbsDistances(const CanonForm &F1, const CanonForm &F2) {
  int64_t Sum = 0;
  for (unsigned Index = 0; Index < F1.Leaves.size() && Index < F2.Leaves.size(); ++Index) {
    std::optional<int64_t> Distance =
        findLoadDistance(F1.Leaves[Index].Leaf, F2.Leaves[Index].Leaf, 2);
    // The smallest int64_t has no positive counterpart, so llabs could not represent its
    // magnitude.
    if (!Distance || *Distance == std::numeric_limits<int64_t>::min())
      return NoDistance;
    const int64_t Magnitude = std::llabs(*Distance);
    // Checked before adding so that the sum cannot overflow; a sum too large to hold counts as no
    // distance.
    if (Sum > NoDistance - Magnitude)
      return NoDistance;
    Sum += Magnitude;
  }
  return Sum;
}

// Tries the assignments of Rem1's leaves to the reference leaves in order, pairing only leaves
// with a known load distance. The remainders are passed by value so that each branch has its own,
// while Cur is shared and restored by the pop after each attempt.
int64_t AddSubReassociate::getBestSortedScore_rec(const CanonForm &G1, const CanonForm &G2,
                                                  CanonForm Rem1, CanonForm Rem2, CanonForm &Cur,
                                                  CanonForm &Best, int64_t &BestScore,
                                                  int Depth) {
  if (Depth > MaxScoringSearchDepth)
    return NoDistance;
  if (Rem2.Leaves.empty())
    return getSumAbsDistances(Cur, G2);
  const CanonNode N = Rem2.Leaves.front();
  Rem2.Leaves.erase(Rem2.Leaves.begin());
  SmallVector<CanonNode, 8> Candidates;
  for (const CanonNode &C : Rem1.Leaves)
    if (findLoadDistance(N.Leaf, C.Leaf, 2))
      Candidates.push_back(C);
  if (Candidates.empty())
    return NoDistance;
  for (const CanonNode &C : Candidates) {
    CanonForm Rest = Rem1;
    auto *It = find_if(Rest.Leaves, [&](const CanonNode &L) { return L.Leaf == C.Leaf; });
    Rest.Leaves.erase(It);
    Cur.Leaves.push_back(C);
    const int64_t Score =
        getBestSortedScore_rec(G1, G2, std::move(Rest), Rem2, Cur, Best, BestScore, Depth + 1);
    // BestScore is shared by the whole recursion, so the level that placed the last leaf records a
    // better order. Outer levels get the same value back and see no further improvement.
    if (Score < BestScore) {
      BestScore = Score;
      if (Cur.Leaves.size() == G1.Leaves.size())
        Best.Leaves = Cur.Leaves;
    }
    Cur.Leaves.pop_back();
  }
  return BestScore;
}

bool AddSubReassociate::getBestSortedLeaves(const Group &G1, const Group &G2, CanonForm &Out) {
  CanonForm Cur;
  int64_t BestScore = NoDistance;
  CanonForm Rem1, Rem2;
  Rem1.Leaves = G1.Leaves;
  Rem2.Leaves = G2.Leaves;
  getBestSortedScore_rec(G1, G2, std::move(Rem1), std::move(Rem2), Cur, Out, BestScore, 0);
  // Out is filled only when a full assignment with a known distance was found; otherwise it stays
  // empty and the caller leaves the group's order alone.
  return Out.Leaves.size() == G1.Leaves.size();
}

bool AddSubReassociate::memCanonicalizeGroupBasedOn(Group &G, const Group &Ref) {
  CanonForm Out;
  if (!getBestSortedLeaves(G, Ref, Out))
    return false;
  G.Leaves = std::move(Out.Leaves);
  return true;
}

bool AddSubReassociate::memCanonicalizeGroup(Group &G, Group::TreeList &List) {
  if (G.Leaves.size() > MemCanonicalizationMaxGroupSize)
    return false;
  int Visited = 0;
  // Starts from the most recent group. The first similar one decides: if the leaves cannot be
  // matched to it, older groups are not tried and the caller sorts instead. Groups that are not
  // similar still count towards the limit.
  for (auto It = Groups.rbegin(); It != Groups.rend() && Visited < MemCanonicalizationMaxLookupDepth;
       ++It, ++Visited) {
    const Group &Ref = It->first;
    if (!G.isSimilar(Ref))
      continue;
    if (!memCanonicalizeGroupBasedOn(G, Ref))
      return false;
    unsigned Same = 0;
    for (unsigned Index = 0; Index < G.Leaves.size(); ++Index)
      Same += G.Leaves[Index].OpData.Opcode == Ref.Leaves[Index].OpData.Opcode;
    // If the signs mostly disagree with the reference, the group is negated and its trees' flags
    // are flipped, which brings more positions to the same operation without changing any result.
    // For two leaves this happens only when neither agrees.
    if (Same < G.Leaves.size() / 2) {
      G.reverseOpcodes();
      for (auto &Entry : List)
        Entry.second = !Entry.second;
    }
    return true;
  }
  return false;
}

//===----------------------------------------------------------------------===//
// Rewrite and driver
//===----------------------------------------------------------------------===//

void AddSubReassociate::detachTree(Tree *T) {
  // Collected before anything changes, because the walk starts from the old root and needs the
  // operands still in place.
  SmallVector<Instruction *, 16> Old = T->removeTreeFromIR();
  Instruction *OldRoot = T->Root;
  const unsigned Opcode = familyPositive(OldRoot->getOpcode());
  Constant *Identity = getIdentityValue(OldRoot->getType(), Opcode);
  // A harmless operation on two identity values takes over the old root's place and its users. The
  // old instructions can then go, while the tree keeps a fixed position for new code and a value
  // that other trees' leaf handles can follow.
  Instruction *Placeholder =
      CanonForm::generateInstruction(OpcodeData(Opcode), Identity, OldRoot);
  Placeholder->setOperand(0, Identity);
  OldRoot->replaceAllUsesWith(Placeholder);
  T->Root = Placeholder;
  // The list has operands first, so the reverse order removes each user before testing what it
  // used.
  for (Instruction *I : reverse(Old))
    if (I->use_empty())
      I->eraseFromParent();
}

// Takes one matching occurrence per group leaf out of each tree, with the sign the tree sees. This
// has to precede generateCode, which adds the group's value as a leaf: a leaf left behind would be
// counted twice. A second occurrence in the same tree stays.
void AddSubReassociate::removeCommonNodes() {
  for (auto &[G, List] : Groups)
    for (auto &[T, Same] : List)
      for (const CanonNode &N : G.Leaves) {
        const unsigned Wanted = Same ? N.OpData.Opcode : reverseOpcode(N.OpData.Opcode);
        auto *It = find_if(T->Leaves, [&](const CanonNode &L) {
          return L.Leaf == N.Leaf && L.OpData.Opcode == Wanted &&
                 L.OpData.sameDistributedOps(N.OpData);
        });
        if (It != T->Leaves.end())
          T->Leaves.erase(It);
      }
}

void AddSubReassociate::generateCode(ArrayRef<Tree *> Rewritten) {
  for (auto &[G, List] : Groups) {
    if (G.Leaves.empty() || List.empty())
      continue;
    if (SimplifyChains)
      G.simplify(List);
    // Before the first root of the block among the trees (the last one
    // found, the search going backwards): every group leaf is a leaf of
    // each tree, so it comes before each root.
    Instruction *First = List.back().first->Root;
    for (auto &Entry : List)
      if (Entry.first->Root->comesBefore(First))
        First = Entry.first->Root;
    Value *V = G.generateCode(First, /*NoFold=*/!SimplifyChains);
    for (auto &[T, Same] : reverse(List)) {
      const unsigned RootOpcode = T->Root->getOpcode();
      // The tree gains a single leaf in place of those removed, added or subtracted as its flag
      // says. The flag is read after G.simplify, which may have flipped it.
      T->Leaves.push_back({WeakTrackingVH(V), OpcodeData(Same ? familyPositive(RootOpcode)
                                                             : familyNegative(RootOpcode))});
    }
  }
  // Trees are emitted only after the last group has been placed, since one tree can take values
  // from several groups.
  for (Tree *T : Rewritten) {
    if (SimplifyTrunks)
      T->simplify();
    T->generateCode();
  }
}

bool AddSubReassociate::run() {
  if (!AddSubReassocEnable)
    return false;
  bool Changed = false;
  ReversePostOrderTraversal<Function *> RPOT(F);
  for (BasicBlock *BB : RPOT) {
    for (unsigned Iteration = 0; Iteration < MaxBBIters; ++Iteration) {
      // The data of the previous block or round refers to instructions that may be gone, so it is
      // dropped before new trees are built.
      Trees.clear();
      Clusters.clear();
      TrunkInstrs.clear();
      RootTrees.clear();
      buildInitialTrees(BB);
      if (!Trees.empty()) {
        clusterTrees();
        if (Iteration == 0 && EnableSharedLeaves)
          extendTrees();
      }
      if (Clusters.empty())
        break;
      bool IterationChanged = false;
      for (unsigned ClusterIndex = 0; ClusterIndex < Clusters.size(); ++ClusterIndex) {
        Groups.clear();
        buildMaxReuseGroups(ClusterIndex);
        if (Groups.empty())
          continue;
        SmallVector<Tree *, 16> Used;
        int32_t Score = 0;
        bool Complete = true;
        for (const auto &[G, List] : Groups) {
          const auto [Distinct, Total] = G.collectDistributedOpsStatistics();
          const int32_t T = List.size(), N = G.Leaves.size();
          // Operations before minus operations after. Two trees sharing three unshifted leaves
          // need 2 * 2 = 4 operations before and 2 after, which scores 2. Shifts count once per
          // distinct shift in each tree before, but once per leaf after.
          Score += T * (N - 1 + int32_t(Distinct)) - (N - 1 + int32_t(Total));
          for (const auto &[Member, Same] : List)
            if (!is_contained(Used, Member))
              Used.push_back(Member);
          for (const CanonNode &Leaf : G.Leaves)
            Complete &= Leaf.Leaf != nullptr;
        }
        for (const Tree *T : Used) {
          Score -= int32_t(T->SharedLeafCost);
          Complete &= T->Root != nullptr;
          for (const CanonNode &Leaf : T->Leaves)
            Complete &= Leaf.Leaf != nullptr;
        }
        // Each tree also needs an operation to take in the shared value. Two trees sharing three
        // leaves score 2 - 2 = 0 and are rewritten; two trees sharing only two leaves score 1 - 2
        // = -1 and are left alone. An incomplete cluster, with a deleted leaf or an emptied tree,
        // is skipped before any IR changes.
        if (!Complete || Score - int32_t(Used.size()) < 0)
          continue;
        // The order matters: the trees are detached while their leaf lists still mark where to
        // stop, then the shared leaves are removed, and only then is new code emitted in front of
        // the placeholders.
        for (Tree *T : Used)
          detachTree(T);
        removeCommonNodes();
        generateCode(Used);
        IterationChanged = Changed = true;
      }
      if (!IterationChanged)
        break;
    }
  }
  Trees.clear();
  Clusters.clear();
  Groups.clear();
  return Changed;
}

// SE serves only to order groups by load distance. With a null SE no distance is found and groups
// fall back to the plain sort.
bool AddSubReassociatePass::runImpl(Function *F, ScalarEvolution *SE) {
  return AddSubReassociate(F->getDataLayout(), SE, F).run();
}

PreservedAnalyses AddSubReassociatePass::run(Function &F, FunctionAnalysisManager &FAM) {
  ScalarEvolution &SE = FAM.getResult<ScalarEvolutionAnalysis>(F);
  if (!runImpl(&F, &SE))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  // Instructions are replaced within their blocks, and no branch or block is changed.
  PA.preserveSet<CFGAnalyses>();
  PA.preserve<GlobalsAA>();
  // Integer and floating-point sums only: no pointer is rewritten.
  PA.preserve<AndersensAA>();
  return PA;
}
