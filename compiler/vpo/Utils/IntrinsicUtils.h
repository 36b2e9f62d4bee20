//===- IntrinsicUtils.h - Rebuilding directive calls ------------*- C++ -*-===//
//
// Operand bundles cannot be edited in place: every edit here builds a new
// call before the old one, moves the old call's name, calling convention,
// attributes, debug location, metadata and uses to it, and erases the old
// call. Callers continue with the returned call. Requests that change nothing
// return the call they were given.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_UTILS_INTRINSICUTILS_H
#define ZEMYX_VPO_UTILS_INTRINSICUTILS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/InstrTypes.h"

namespace llvm {

class CallInst;
class FunctionCallee;
class Instruction;
class Module;
class Value;

class IntrinsicUtils {
public:
  static StringRef getDirectiveString(int Id);
  static StringRef getClauseString(int Id);
  /// A call of either directive function.
  static bool isDirective(const Instruction *I);

  /// The directive functions of `M`, declared on first use: the entry
  /// returns a token, the exit takes one.
  static FunctionCallee getDirectiveEntryFunction(Module &M);
  static FunctionCallee getDirectiveExitFunction(Module &M);

  /// A new call like `CI` with exactly `Bundles`, in `CI`'s place. With
  /// `NotifyInlineReports` the inlining reports learn of the replacement.
  static CallInst *rebuildCallWithBundles(CallInst *CI, ArrayRef<OperandBundleDef> Bundles,
                                          bool NotifyInlineReports);

  /// Drops every bundle (the directive's too) that `Pred` accepts.
  static CallInst *removeOperandBundlesFromCall(
      CallInst *CI, function_ref<bool(const OperandBundleDef &)> Pred);
  /// Drops every "QUAL.OMP.PRIVATE" bundle whose first operand is `V`.
  static CallInst *removePrivateClauseForValue(CallInst *CI, const Value *V);
  /// Rebuilds `CI` with exactly `Bundles`, always.
  static CallInst *replaceOperandBundlesInCall(CallInst *CI, ArrayRef<OperandBundleDef> Bundles);
  /// Replaces, through `Map`, the first operand of each clause bundle that
  /// `Pred` accepts; the directive bundle is kept as it is.
  static CallInst *
  replaceFirstBundleOperandsInDirectiveIf(CallInst *Dir, SmallDenseMap<Value *, Value *, 8> &Map,
                                          function_ref<bool(const OperandBundleDef &)> Pred);
  /// An unnamed "DIR.OMP.END.SIMD" exit call on `Begin`'s token, inserted
  /// nowhere.
  static CallInst *createSimdDirectiveEnd(Module &M, CallInst *Begin);
  /// `Dir` is a "DIR.OMP.SIMD" begin with a private clause on `V`.
  static bool isValueUsedBySimdPrivateClause(const Instruction *Dir, const Value *V);
};

} // namespace llvm

#endif // ZEMYX_VPO_UTILS_INTRINSICUTILS_H
