//===- MatrixLoadPairCombinePass.cpp - Paired B tile loads ----------------===//

#include "MatrixLoadPairCombinePass.h"
#include "JointMatrixCalls.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;

namespace {

// Turns two neighbouring tile loads of a block into one paired load and two extracts. The
// collecting step fills Candidates, keyed by load declaration and then block; the combining step
// walks each list in program order and hands every accepted pair to the rewriting step. The lists
// hold plain instruction pointers, and rewriting erases the loads behind them, so a list is good
// for one walk and run empties the map before it returns. Analyses are passed as callbacks, so a
// block without a plausible pair costs none.
enum LoadOperand { OpPtr = 0, OpStride, OpVolatile, OpRows, OpCols, OpMatL, OpMemL, OpScope, OpUse };

// The row count is left open here, since the combining step compares it between the two loads.
// What is fixed here (16 columns, row-major, B use) need not be compared again.
bool isCandidate(const CallInst &Load) {
  // Must come first: the operand indices below reach up to 8.
  if (Load.arg_size() != 9)
    return false;
  // A flag that is not a constant counts as volatile and rules the load out.
  auto *Flag = dyn_cast<ConstantInt>(Load.getArgOperand(OpVolatile));
  auto *Ty = dyn_cast<FixedVectorType>(Load.getType());
  return Flag && Flag->isZero() &&
         JointMatrix::constantOperand(Load, OpCols) == 16 &&
         JointMatrix::metadataString(Load, OpMemL) == "matrix.rowmajor" &&
         JointMatrix::metadataString(Load, OpUse) == "matrix.use.b" && Ty &&
         Ty->getElementType()->isIntegerTy(16);
}

/// Joint-matrix loads are declared by name and carry no attributes; by
/// their definition they only read memory and always return.
bool isMatrixLoad(const Instruction &I) {
  auto *Call = dyn_cast<CallInst>(&I);
  Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  if (!Callee || !Callee->getName().starts_with("llvm.experimental.matrix.load"))
    return false;
  // The name must end here or go on with a type suffix. "...load.x" leaves ".x" and passes, while
  // "...loadpair" leaves "pair" and is a different function.
  StringRef Rest = Callee->getName().drop_front(StringRef("llvm.experimental.matrix.load").size());
  if (!Rest.empty() && Rest.front() != '.')
    return false;
  if (Call->arg_size() != 9)
    return false;
  auto *Flag = dyn_cast<ConstantInt>(Call->getArgOperand(OpVolatile));
  return Flag && Flag->isZero();
}

/// True when `I` may write the memory read from `P` onwards.
bool mayWriteTile(AAResults &AA, Instruction &I, const CallInst &Load) {
  // The rows lie a stride apart and the stride may be unknown at compile time, so the extent is
  // left open: a write at any offset from the tile's start onwards counts.
  return isModSet(AA.getModRefInfo(&I, MemoryLocation::getAfter(Load.getArgOperand(OpPtr))));
}

} // namespace

PreservedAnalyses MatrixLoadPairCombinePass::run(Module &M, ModuleAnalysisManager &MAM) {
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  collectCandidateTileLoads(M);
  bool Changed = false;
  for (auto &[Decl, Blocks] : Candidates)
    for (auto &[BB, Loads] : Blocks) {
      // The map is keyed by block alone, so the function whose analyses are needed is taken from
      // the block.
      Function &F = *BB->getParent();
      // Asked of the manager once per block, not at every instruction
      // scanned.
      ScalarEvolution *SE = nullptr;
      AAResults *AA = nullptr;
      Changed |= combineTileLoadPair(
          BB, Loads,
          [&]() -> ScalarEvolution & {
            if (!SE)
              SE = &FAM.getResult<ScalarEvolutionAnalysis>(F);
            return *SE;
          },
          [&]() -> AAResults & {
            if (!AA)
              AA = &FAM.getResult<AAManager>(F);
            return *AA;
          });
    }
  // Paired loads have been erased by now, so these lists may hold dangling pointers.
  Candidates.clear();
  if (!Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  // Calls are swapped for other instructions inside a block; no block or branch changes.
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

void MatrixLoadPairCombinePass::collectCandidateTileLoads(Module &M) {
  Candidates.clear();
  for (Function *Decl : JointMatrix::declarationsOf(M, "load"))
    for (User *U : Decl->users()) {
      auto *Load = dyn_cast<CallInst>(U);
      // A call may also use the declaration as an argument, which does not make it a load.
      if (Load && Load->getCalledFunction() == Decl && isCandidate(*Load))
        Candidates[Decl][Load->getParent()].push_back(Load);
    }
  // A use list follows no program order, so each list is sorted. comesBefore needs both
  // instructions in one block, which the grouping by block ensures.
  for (auto &[Decl, Blocks] : Candidates)
    for (auto &[BB, Loads] : Blocks)
      std::stable_sort(Loads.begin(), Loads.end(),
                       [](CallInst *A, CallInst *B) { return A->comesBefore(B); });
}

// Pairing is greedy and each load joins at most one pair. With loads at byte offsets 0, 32, 64 and
// 96 in program order, and nothing in the way, the pairs are (0, 32) and (64, 96); without the
// last one, the load at 64 stays as it is.
bool MatrixLoadPairCombinePass::combineTileLoadPair(BasicBlock *BB,
                                                    SmallVector<CallInst *, 6> &Loads,
                                                    function_ref<ScalarEvolution &()> SE,
                                                    function_ref<AAResults &()> AA) {
  bool Changed = false;
  SmallPtrSet<CallInst *, 8> Paired;
  const size_t N = Loads.size();
  // Written as I + 1 < N because N - 1 would wrap around for an empty list.
  for (size_t I = 0; I + 1 < N; ++I) {
    CallInst *First = Loads[I];
    // A paired load is already erased. Its pointer may be compared with the set but not
    // dereferenced, so this test precedes any other use.
    if (Paired.contains(First))
      continue;
    BasicBlock::iterator Scan = First->getIterator();
    for (size_t J = I + 1; J < N; ++J) {
      CallInst *Second = Loads[J];
      if (Paired.contains(Second))
        continue;
      bool Blocked = false;
      for (; Scan != BB->end() && &*Scan != Second; ++Scan) {
        Instruction &Inst = *Scan;
        if (isMatrixLoad(Inst))
          continue;
        // The second load is moved up to the first. Passing an instruction that may throw or not
        // return would run the load on a path that did not reach it before. Alias analysis is
        // consulted only for instructions that may write.
        if (Inst.mayThrow() || !Inst.willReturn() || Inst.isVolatile() ||
            (Inst.mayWriteToMemory() &&
             (mayWriteTile(AA(), Inst, *First) || mayWriteTile(AA(), Inst, *Second)))) {
          Blocked = true;
          break;
        }
      }
      // Later loads in the list lie behind the same blocking instruction, so the search for this
      // first load ends.
      if (Blocked || Scan == BB->end())
        break;
      // Operands are compared as values, not by what they compute: two separate instructions
      // yielding the same stride do not match, while equal constants do, being unique objects.
      if (First->getArgOperand(OpStride) != Second->getArgOperand(OpStride) ||
          First->getArgOperand(OpRows) != Second->getArgOperand(OpRows) ||
          First->getArgOperand(OpScope) != Second->getArgOperand(OpScope))
        continue;
      ScalarEvolution &Evolution = SE();
      // The difference is second minus first, so a lower tile loaded after the upper one gives -32
      // and is not paired. A distance that does not fold to a constant is rejected too.
      const SCEV *Distance =
          Evolution.getMinusSCEV(Evolution.getSCEV(Second->getArgOperand(OpPtr)),
                                 Evolution.getSCEV(First->getArgOperand(OpPtr)));
      auto *Bytes = dyn_cast<SCEVConstant>(Distance);
      // 16 elements of 16 bits: the second tile starts 32 bytes on.
      if (!Bytes || Bytes->getAPInt() != 32)
        continue;
      Paired.insert(First);
      Paired.insert(Second);
      genTileLoadPairInst(First, Second);
      Changed = true;
      break;
    }
  }
  return Changed;
}

// Expects First to precede Second in the same block. The pair is created at First, so both members
// are defined ahead of every use of either load.
void MatrixLoadPairCombinePass::genTileLoadPairInst(Instruction *First, Instruction *Second) {
  auto *A = cast<CallInst>(First);
  auto *B = cast<CallInst>(Second);
  Module &M = *A->getModule();
  IRBuilder<> Builder(A);
  Value *P = Builder.CreatePointerBitCastOrAddrSpaceCast(A->getArgOperand(OpPtr),
                                                         Builder.getPtrTy(0));
  StructType *PairTy = StructType::get(M.getContext(), {A->getType(), B->getType()});
  // Stride, layout, scope and use are taken from the first load for both tiles, which relies on
  // the caller's comparison and on isCandidate.
  SmallVector<Value *, 10> Args = {P,
                                   A->getArgOperand(OpStride),
                                   A->getArgOperand(OpVolatile),
                                   A->getArgOperand(OpRows),
                                   A->getArgOperand(OpCols),
                                   B->getArgOperand(OpRows),
                                   B->getArgOperand(OpCols),
                                   A->getArgOperand(OpMemL),
                                   A->getArgOperand(OpScope),
                                   A->getArgOperand(OpUse)};
  CallInst *Pair = JointMatrix::createCall(M, "loadpair", {PairTy, P->getType()}, PairTy, Args,
                                           Builder, "matrix.pair");
  Value *Member0 = Builder.CreateExtractValue(Pair, 0);
  // The second member keeps the source location of the load it replaces.
  Builder.SetCurrentDebugLocation(B->getDebugLoc());
  Value *Member1 = Builder.CreateExtractValue(Pair, 1);
  // Uses must be moved before erasing, since an instruction that still has uses cannot be deleted.
  A->replaceAllUsesWith(Member0);
  B->replaceAllUsesWith(Member1);
  A->eraseFromParent();
  B->eraseFromParent();
}
