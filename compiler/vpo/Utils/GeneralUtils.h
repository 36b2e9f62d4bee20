//===- GeneralUtils.h - Small IR helpers of the region model ----*- C++ -*-===//

#ifndef ZEMYX_VPO_UTILS_GENERALUTILS_H
#define ZEMYX_VPO_UTILS_GENERALUTILS_H

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <utility>

namespace llvm {

class BasicBlock;
class Constant;
class ConstantExpr;
class DominatorTree;
class Function;
class Instruction;
class IntegerType;
class LLVMContext;
class Loop;
class LoopInfo;
class Module;
class Type;
class Value;

/// "use-i1-mask-for-simd-funcs": SIMD function variants take their mask as
/// a vector of i1 rather than of the characteristic type.
extern bool Usei1MaskForSimdFunctions;

class GeneralUtils {
public:
  /// The loop that a region from `EntryBB` to `ExitBB` governs: the first
  /// two-predecessor block met depth-first that heads a loop; null if none.
  static Loop *getLoopFromLoopInfo(LoopInfo *LI, DominatorTree *DT, BasicBlock *EntryBB,
                                   BasicBlock *ExitBB);
  /// Appends the region's blocks breadth-first from `EntryBB`, `ExitBB`
  /// last (and never expanded).
  static void collectBBSet(BasicBlock *EntryBB, BasicBlock *ExitBB,
                           SmallVectorImpl<BasicBlock *> &BBSet);
  /// Replaces the constant-expression operands of `I` (only those in
  /// `ExprsToBreak` when given) by equivalent instructions, appended to
  /// `NewInsts` when given.
  static void breakExpressions(Instruction *I, SmallVectorImpl<Instruction *> *NewInsts = nullptr,
                               SmallPtrSetImpl<ConstantExpr *> *ExprsToBreak = nullptr);
  /// The instruction that runs right after `I`: the next one, or the first
  /// of the unique successor after a terminator.
  static Instruction *nextUniqueInstruction(Instruction *I);
  /// i64 when pointers of address space 0 are 64 bits wide, i32 otherwise.
  static IntegerType *getSizeTTy(Module *M);
  static IntegerType *getSizeTTy(Function *F);
  /// A global variable, or an address-space cast of one.
  static bool isOMPItemGlobalVAR(const Value *V);
  /// Not such a global, and of pointer type.
  static bool isOMPItemLocalVAR(const Value *V);
  /// (allocated type, element count) of the alloca under address-space
  /// casts of `V`; (`DefaultTy`, i32 1) for anything else.
  static std::pair<Type *, Value *> getOMPItemLocalVARPointerTypeAndNumElem(Value *V,
                                                                           Type *DefaultTy);
  /// A constant of `Ty` holding `V`: floating point for floating-point
  /// types, integer (truncated toward zero) for integer types, null for
  /// any other type.
  template <typename T> static Constant *getConstantValue(Type *Ty, LLVMContext &C, T V);
};

template <> Constant *GeneralUtils::getConstantValue<int>(Type *Ty, LLVMContext &C, int V);
template <>
Constant *GeneralUtils::getConstantValue<double>(Type *Ty, LLVMContext &C, double V);

} // namespace llvm

#endif // ZEMYX_VPO_UTILS_GENERALUTILS_H
