//===- IndirectCallCodeGenerator.h - Calls through variant tables -*- C++ -*-===//
//
// A call through a function-pointer table ("__zemyx_indirect_call...") whose
// first argument points at the callee's vector variants, in the order of the
// call's variant list. When every lane holds the same table the matched
// variant is called once through it; otherwise it is called once per
// distinct table, lowest lane first, with the mask of the lanes holding that
// table: the first table (lane 0's when that lane calls) and the second in
// straight-line code, then a loop over the others. Lanes picking one of two
// tables every lane shares, by a condition or by their index into a
// constant array of two, call each once with the lanes that pick it.
// Lanes with a null table or outside the block's mask are never called.
// A table the program defines holds the variants it was built with: its
// variant is called by name, and a table read from a constant array of two
// such tables calls the variant its index picks, behind a branch marked for
// the loops to be versioned on it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_INDIRECTCALLCODEGENERATOR_H
#define ZEMYX_VPO_VECTORIZER_INDIRECTCALLCODEGENERATOR_H

#include "llvm/ADT/SmallVector.h"

#include <tuple>
#include <utility>

namespace llvm {

class AllocaInst;
class BasicBlock;
class CallInst;
class Constant;
class Function;
class FunctionType;
class GlobalVariable;
class PHINode;
class Value;
struct VFInfo;

namespace vpo {

class CodeGenLLVM;
class DivergenceAnalysisBase;
class VPCallInstruction;
class VPValue;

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
  /// The variant at `Index` of `TablePointer` when that is a table the
  /// program defines, holding a function of type `FTy` there; null
  /// otherwise.
  static Function *knownEntry(Value *TablePointer, unsigned Index, FunctionType *FTy);
  /// When `Table` is read from a constant array of two tables the program
  /// defines, both holding a function of type `FTy` at `Index`: the index
  /// of the read and the two functions; nulls otherwise.
  static std::tuple<Value *, Function *, Function *>
  knownTablePair(Value *Table, unsigned Index, FunctionType *FTy);
  /// When `Table` is read from a constant array of two tables: the index of
  /// the read and the array; nulls otherwise.
  static std::pair<Value *, GlobalVariable *> constantPairRead(Value *Table);
  /// Whether `Entries`, a pair of tables, names two tables the program
  /// defines that never share an address.
  static bool distinctTables(Constant *Entries);
  /// The matched variant called through `Table` with the widened
  /// arguments: by name, behind a branch on the index, when `Table` is one
  /// of a known pair (the builder is then left where both calls join),
  /// otherwise loaded from it. The result, null for a void call.
  Value *emitCallOfTable(VPCallInstruction *Call, Value *Table);
  /// The variant's type: the call's result and the widened arguments.
  FunctionType *variantType(VPCallInstruction *Call) const;
  void vectorizeCallArgs(VPCallInstruction *Call);
  void generateCodeForUniformIndirectCall(VPCallInstruction *Call);
  void generateCodeForNonUniformIndirectCall(VPCallInstruction *Call);
  /// When the lanes' tables are `c ? t : f` with `t` and `f` the same for
  /// every lane, or read from a constant array of two tables, `t` called
  /// with the lanes of `c` (of index 1) and `f` with the others (one call
  /// with every lane when `t` is `f`); false, with nothing emitted,
  /// otherwise.
  bool generateCodeForTwoUniformTables(VPCallInstruction *Call);
  /// When `Tables` is a lane's read of a constant array of two tables,
  /// `tables[i]`, the index `i` and the array's initializer; nulls
  /// otherwise.
  std::pair<VPValue *, Constant *> constantTablePair(VPValue *Tables);
  /// When `Cond` tests a lane's parity, `(x & 1) == 0` (`Even` set) or
  /// `(x & 1) != 0`: the lanes' low bits of `x`; null otherwise. Taken
  /// as the bit itself, the test of lanes of consecutive `x` folds to one
  /// bit and a constant pattern.
  Value *parityLanes(VPValue *Cond, bool &Even);
  /// The matched variant loaded from `TablePointer` and called with the
  /// widened arguments.
  CallInst *generateIndirectCall(VPCallInstruction *Call, Value *TablePointer);
  /// The lanes holding `Table` among `Tables` (a vector mask), and the
  /// lanes of `ToServe` (one bit each) left after them.
  std::pair<Value *, Value *> tableLanes(Value *Table, Value *Tables, Value *ToServe);
  /// One call through `Table` with the lanes of `LaneMask`: the result with
  /// those lanes taken from the call and the others from `Before` (null
  /// for a void call).
  /// With `ByIndex`, a table of a known pair is called by name
  /// (`emitCallOfTable`) and the builder may be left in another block.
  Value *emitTableCall(VPCallInstruction *Call, Value *Table, Value *LaneMask, Value *Before,
                       bool ByIndex = false);
  /// The call through the table of the lowest lane of `ToServe` (one bit
  /// each, not empty) with the lanes holding it, none when that table is
  /// null: the lanes left after it, and the result with those lanes taken
  /// from the call and the others from `Before` (null for a void call).
  /// The builder is left in the block where both ways join.
  std::pair<Value *, Value *> emitNextTableCall(VPCallInstruction *Call, Value *ToServe,
                                                Value *Before);
  /// The first two calls, before the loop: the first through lane 0's
  /// table when that lane calls, else the lowest calling lane's, found by a
  /// search that leaves for the exit when no lane calls; the second through
  /// the table of the lowest lane the first left. The loop follows while a
  /// lane is left.
  void fillFirstIndirectCallBBs(VPCallInstruction *Call);
  /// The loop over the other tables: it calls the lowest lane's table with
  /// the lanes holding it, until every lane is served.
  void fillVectorIndirectCallBB(VPCallInstruction *Call);
  /// The exit merges the results of the first call and the loop.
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
  BasicBlock *SearchBB = nullptr;
  BasicBlock *FirstCallBB = nullptr;
  BasicBlock *SecondCallBB = nullptr;
  BasicBlock *SecondJoinBB = nullptr;
  BasicBlock *LoopJoinBB = nullptr;
  BasicBlock *VectorCallBB = nullptr;
  BasicBlock *ExitBB = nullptr;
  /// The lanes whose table is still to be called, one bit each.
  PHINode *FuncPtrsPhi = nullptr;
  PHINode *CurReturnPhi = nullptr;
  /// The lanes left and the result after the first call, the second call
  /// and a call of the loop.
  Value *FirstLeft = nullptr;
  Value *FirstResult = nullptr;
  Value *SecondLeft = nullptr;
  Value *SecondResult = nullptr;
  Value *LoopLeft = nullptr;
  Value *LoopResult = nullptr;
  /// The lanes' tables in memory, stored once before the loop.
  AllocaInst *FuncPtrsMem = nullptr;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_INDIRECTCALLCODEGENERATOR_H
