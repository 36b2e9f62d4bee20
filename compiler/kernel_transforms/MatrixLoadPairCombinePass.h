//===- MatrixLoadPairCombinePass.h - Paired B tile loads ---------*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_MATRIXLOADPAIRCOMBINEPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_MATRIXLOADPAIRCOMBINEPASS_H

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class AAResults;
class BasicBlock;
class CallInst;
class Function;
class Instruction;
class ScalarEvolution;

/// "sycl-kernel-matrix-loadpair-combine": two row-major 16 x 16-column B
/// tiles of 16-bit elements that lie side by side in memory (the second 32
/// bytes after the first), loaded in one block with nothing between them
/// that may write either tile, become one paired tile load.
class MatrixLoadPairCombinePass : public PassInfoMixin<MatrixLoadPairCombinePass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

  void collectCandidateTileLoads(Module &M);
  /// The analyses of the block's function are asked for when first needed:
  /// scalar evolution for a distance, alias analysis for an instruction
  /// that may write memory.
  bool combineTileLoadPair(BasicBlock *BB, SmallVector<CallInst *, 6> &Loads,
                           function_ref<ScalarEvolution &()> SE,
                           function_ref<AAResults &()> AA);
  void genTileLoadPairInst(Instruction *First, Instruction *Second);

private:
  /// Load declaration -> block -> candidate loads in program order.
  MapVector<Function *, MapVector<BasicBlock *, SmallVector<CallInst *, 6>>> Candidates;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_MATRIXLOADPAIRCOMBINEPASS_H
