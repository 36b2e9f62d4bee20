//===- BasicBlockMemRefAnalysis.cpp - Loads of a block by base address ----===//

#include "analyses/BasicBlockMemRefAnalysis.h"

#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Instructions.h"

#include <algorithm>

using namespace llvm;
using namespace llvm::vpmemrefanalysis;

template <typename MemInstT>
std::pair<bool, int64_t> BasicBlockMemRefAnalysis::isConstantOffset(MemInstT *A,
                                                                    MemInstT *B) const {
  Value *PtrA = A->getPointerOperand();
  Value *PtrB = B->getPointerOperand();
  if (PtrA->getType()->getPointerAddressSpace() != PtrB->getType()->getPointerAddressSpace())
    return {false, -1};
  const SCEV *Diff = SE.getMinusSCEV(SE.getSCEV(PtrB), SE.getSCEV(PtrA), SCEV::FlagNSW);
  const auto *Constant = dyn_cast<SCEVConstant>(Diff);
  if (!Constant)
    return {false, -1};
  const APInt &Value = Constant->getAPInt();
  // Wider than 64 bits: the low word.
  return {true, Value.getBitWidth() > 64 ? static_cast<int64_t>(Value.trunc(64).getZExtValue())
                                         : Value.getSExtValue()};
}

template std::pair<bool, int64_t>
BasicBlockMemRefAnalysis::isConstantOffset<LoadInst>(LoadInst *, LoadInst *) const;

void BasicBlockMemRefAnalysis::populateBasicBlockMemRefBuckets(BasicBlock *BB,
                                                               bool AllowScalars) {
  Buckets.clear();
  for (Instruction &I : *BB) {
    auto *L = dyn_cast<LoadInst>(&I);
    if (!L || (!AllowScalars && !L->getType()->isVectorTy()) || !L->isSimple())
      continue;
    bool Joined = false;
    for (Bucket &B : Buckets) {
      const auto [Known, Offset] = isConstantOffset(B.Base, L);
      if (!Known)
        continue;
      B.Members.push_back({L, L->getPointerOperand(), Offset});
      Joined = true;
      break;
    }
    if (!Joined) {
      Buckets.push_back({L, {}});
      Buckets.back().Members.push_back({L, L->getPointerOperand(), 0});
    }
  }
  sortBucketsByOffsetFromBasePointer();
}

void BasicBlockMemRefAnalysis::sortBucketsByOffsetFromBasePointer() {
  for (Bucket &B : Buckets)
    std::stable_sort(B.Members.begin(), B.Members.end(),
                     [](const auto &X, const auto &Y) { return X.Offset < Y.Offset; });
}
