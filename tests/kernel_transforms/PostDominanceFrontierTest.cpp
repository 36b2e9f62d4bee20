//===- PostDominanceFrontierTest.cpp - Post-dominance frontiers -----------===//

#include "Utils/PostDominanceFrontier.h"

#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace llvm;

namespace {

/// A function of `Count` blocks, each ending in a return, an unreachable,
/// a branch or a two-way branch to random blocks: some blocks are
/// unreachable from the entry, some never reach an exit.
Function *randomCFG(Module &M, std::mt19937 &Random, unsigned Count) {
  LLVMContext &Context = M.getContext();
  auto *Type = FunctionType::get(Type::getVoidTy(Context), {Type::getInt1Ty(Context)}, false);
  Function *F = Function::Create(Type, Function::ExternalLinkage, "f", M);
  std::vector<BasicBlock *> Blocks;
  for (unsigned I = 0; I < Count; ++I)
    Blocks.push_back(BasicBlock::Create(Context, "b" + Twine(I), F));
  // The entry has no predecessors.
  std::uniform_int_distribution<unsigned> Pick(1, Count - 1), Kind(0, 9);
  for (BasicBlock *BB : Blocks) {
    IRBuilder<> Builder(BB);
    const unsigned K = Kind(Random);
    if (K == 0)
      Builder.CreateRetVoid();
    else if (K == 1)
      Builder.CreateUnreachable();
    else if (K < 5)
      Builder.CreateBr(Blocks[Pick(Random)]);
    else {
      // The false successor is drawn first, in a statement of its own: a
      // call's arguments come in no fixed order.
      BasicBlock *False = Blocks[Pick(Random)];
      Builder.CreateCondBr(F->getArg(0), Blocks[Pick(Random)], False);
    }
  }
  return F;
}

/// Y is in the frontier of X: X post-dominates a successor of Y but does
/// not strictly post-dominate Y.
std::set<const BasicBlock *> bruteForce(const PostDominatorTree &PDT, BasicBlock *X) {
  std::set<const BasicBlock *> Frontier;
  for (BasicBlock &Y : *X->getParent()) {
    if (!PDT.getNode(&Y) || PDT.properlyDominates(X, &Y))
      continue;
    for (BasicBlock *Succ : successors(&Y))
      if (PDT.dominates(X, Succ))
        Frontier.insert(&Y);
  }
  return Frontier;
}

TEST(PostDominanceFrontier, EqualsTheDefinitionOnRandomGraphs) {
  std::mt19937 Random(76);
  unsigned Unreachable = 0, NoExit = 0;
  for (unsigned Round = 0; Round < 400; ++Round) {
    LLVMContext Context;
    Module M("m", Context);
    Function *F = randomCFG(M, Random, 2 + Round % 14);
    ASSERT_FALSE(verifyFunction(*F, &errs()));
    PostDominatorTree PDT(*F);
    PostDominanceFrontier Frontiers(PDT);
    for (BasicBlock &X : *F) {
      Unreachable += pred_empty(&X) && &X != &F->getEntryBlock();
      NoExit += isa<UnreachableInst>(X.getTerminator());
      const PostDominanceFrontier::FrontierSet *Found = Frontiers.find(&X);
      if (!PDT.getNode(&X)) {
        EXPECT_EQ(Found, nullptr) << X.getName().str();
        continue;
      }
      ASSERT_NE(Found, nullptr) << "round " << Round << " " << X.getName().str();
      std::set<const BasicBlock *> Got(Found->begin(), Found->end());
      EXPECT_EQ(Got, bruteForce(PDT, &X)) << "round " << Round << " " << X.getName().str();
    }
  }
  // The generated graphs covered both shapes.
  EXPECT_GT(Unreachable, 0u);
  EXPECT_GT(NoExit, 0u);
}

} // namespace
