//===- IndirectCallCodeGenerator.h - Calls through variant tables -*- C++ -*-===//
//
// A call through a function-pointer table ("__zemyx_indirect_call...") whose
// first argument points at the callee's vector variants, in the order of the
// call's variant list. When every lane holds the same table the matched
// variant is called once through it; otherwise a loop over the lanes calls
// it once per distinct table, lowest lane first, with the mask of the lanes
// holding that table.
// Lanes with a null table or outside the block's mask are never called.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_INDIRECTCALLCODEGENERATOR_H
#define ZEMYX_VPO_VECTORIZER_INDIRECTCALLCODEGENERATOR_H

#include "llvm/ADT/SmallVector.h"

namespace llvm {

class AllocaInst;
class BasicBlock;
class CallInst;
class PHINode;
class Value;
struct VFInfo;

namespace vpo {

class CodeGenLLVM;
class DivergenceAnalysisBase;
class VPCallInstruction;

class IndirectCallCodeGenerator {
public:
  explicit IndirectCallCodeGenerator(CodeGenLLVM &CG);
  ~IndirectCallCodeGenerator();

  /// Whether `Call`, a call through a table, can be vectorised at `VF`:
  /// its variant has `VF` lanes, vector or uniform parameters of scalar
  /// types, a mask unless the call's block has none, and is the entry of
  /// the call's variant list at the decision's index.
  static bool canVectorize(const VPCallInstruction &Call, unsigned VF,
                           const DivergenceAnalysisBase &DA);

  /// Emits `Call`; its result goes to the generator's vector map.
  bool vectorize(VPCallInstruction *Call);

private:
  void vectorizeCallArgs(VPCallInstruction *Call);
  void generateCodeForUniformIndirectCall(VPCallInstruction *Call);
  void generateCodeForNonUniformIndirectCall(VPCallInstruction *Call);
  /// The matched variant loaded from `TablePointer` and called with the
  /// widened arguments.
  CallInst *generateIndirectCall(VPCallInstruction *Call, Value *TablePointer);
  /// The loop over the distinct tables: its entry tests whether a lane is
  /// left, its call block calls the lowest lane's table with the lanes
  /// holding it, its exit merges the results.
  void fillIndirectCallLoopEntryBB(VPCallInstruction *Call);
  void fillVectorIndirectCallBB(VPCallInstruction *Call);
  void fillIndirectCallLoopExitBB(VPCallInstruction *Call);
  /// `Mask` in the variant's mask parameter form.
  Value *createVectorMaskArg(VPCallInstruction *Call, Value *Mask);

  CodeGenLLVM &CG;
  unsigned VF;
  /// The block's mask when the call was reached, or null.
  Value *MaskValue;
  const VFInfo *Variant = nullptr;
  SmallVector<Value *, 4> VecArgs;

  /// The divergent path's values: the tables with masked-off lanes null,
  /// and the blocks and PHIs of the loop over the tables.
  Value *VectorOfFuncPtrs = nullptr;
  Value *NullFuncPtrs = nullptr;
  BasicBlock *CallBlock = nullptr;
  BasicBlock *EntryBB = nullptr;
  BasicBlock *VectorCallBB = nullptr;
  BasicBlock *ExitBB = nullptr;
  /// The lanes whose table is still to be called, one bit each.
  PHINode *FuncPtrsPhi = nullptr;
  PHINode *CurReturnPhi = nullptr;
  Value *CurrentFuncPtr = nullptr;
  /// The lanes' tables in memory, stored once before the loop.
  AllocaInst *FuncPtrsMem = nullptr;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_INDIRECTCALLCODEGENERATOR_H
