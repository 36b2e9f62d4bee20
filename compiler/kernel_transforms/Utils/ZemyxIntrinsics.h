//===- ZemyxIntrinsics.h - The compiler's own llvm.zemyx calls --*- C++ -*-===//
//
// Calls that no front end of ours writes but application bitcode and the loop
// optimiser may carry:
//   llvm.zemyx.subscript, llvm.zemyx.subscript.nonexact: the address of one
//     array dimension's element: (i8 rank, lower bound, stride in bytes,
//     base with `elementtype`, index, i64 extent);
//   llvm.zemyx.fakeload(ptr P, metadata tag): P, whose accesses carry `tag`;
//   llvm.zemyx.std.container.ptr(.iter)(ptr P): P, a container's data pointer
//     (an iterator's pointer) just loaded.
// LLVM knows none of them (getIntrinsicID() is not_intrinsic), so they are
// recognised by name: the family's name, alone or followed by "." and type
// suffixes (ZemyxIntrinsicNames.h). None may reach code generation.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_ZEMYXINTRINSICS_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_ZEMYXINTRINSICS_H

#include "ZemyxIntrinsicNames.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"

#include <string>

namespace llvm {

class DataLayout;
class Module;

/// Why `Call` of family `Kind` is not a call the passes can lower or remove
/// (operand count and types, the call's type against the declaration's, a
/// constant rank, `elementtype`, a metadata tag); empty when it is one.
std::string whyMalformedZemyxCall(const CallBase &Call, ZemyxIntrinsic Kind);

/// Reports `Call`, which `Why` says is malformed, as an error of its
/// function naming both, and erases it (its uses become poison): the build
/// fails and nothing downstream meets the call. True when the call ended
/// its block (an invoke or call-branch), which then ends in unreachable.
bool refuseMalformedZemyxCall(CallBase &Call, StringRef Why);

/// Reports, as an optimisation error naming the function and the callee,
/// every function of `M` that still calls an llvm.zemyx function: run after
/// the pipeline, it keeps such calls (one of no family the passes know, say)
/// from code generation, which would take them for undefined symbols or,
/// with a metadata operand, crash. True when one was found.
bool diagnoseRemainingZemyxCalls(Module &M);

/// The declarations, named with explicit type suffixes and carrying our
/// attributes (nounwind willreturn speculatable memory(none)).
FunctionCallee getOrInsertSubscript(Module &M, bool Exact, Type *ResultTy,
                                    Type *LowerBoundTy, Type *StrideTy,
                                    Type *BaseTy, Type *IndexTy, Type *ExtentTy);
FunctionCallee getOrInsertFakeLoad(Module &M, Type *PointerTy);
FunctionCallee getOrInsertStdContainerMarker(Module &M, bool Iterator,
                                             Type *PointerTy);

/// A call of llvm.zemyx.subscript or llvm.zemyx.subscript.nonexact. The
/// accessors assume a well-formed call (whyMalformedZemyxCall is empty).
class SubscriptInst : public CallInst {
public:
  enum Operand { RankOp, LowerBoundOp, StrideOp, BaseOp, IndexOp, ExtentOp };

  unsigned getRank() const;
  Value *getLowerBound() const { return getArgOperand(LowerBoundOp); }
  Value *getStride() const { return getArgOperand(StrideOp); }
  Value *getPointerOperand() const { return getArgOperand(BaseOp); }
  Value *getIndex() const { return getArgOperand(IndexOp); }
  Value *getExtent() const { return getArgOperand(ExtentOp); }
  /// The `elementtype` of the base operand.
  Type *getElementType() const { return getParamElementType(BaseOp); }
  /// llvm.zemyx.subscript: the stride is a whole multiple of the element
  /// size.
  bool isExact() const;
  /// The lanes of a vector result; 0 for a scalar one.
  unsigned getResultVectorNumElements() const;
  /// "stride-may-be-zero": a stride that is not a constant may be zero.
  bool canVarDimStrideBeZero() const;
  /// The rank plus the array levels of the element type.
  unsigned getTypeRank() const;

  static bool classof(const CallInst *I);
  static bool classof(const Value *V) {
    return isa<CallInst>(V) && classof(cast<CallInst>(V));
  }
};

/// A subscript call at the builder's position: exact or not, with
/// `ElementType` as the base's `elementtype`. The result is a vector of
/// pointers when any operand is a vector.
CallInst *CreateSubscript(IRBuilderBase &Builder, unsigned Rank,
                          Value *LowerBound, Value *Stride, Value *Base,
                          Type *ElementType, Value *Index, bool Exact,
                          Value *Extent);

/// Emits Base + (Index - LowerBound) * Stride bytes at the builder's position
/// and returns it; never fails. A constant zero stride gives the base. A
/// constant stride that is a multiple of the element's allocation size gives
/// a GEP over `ElementType` by (Index - LowerBound) * (Stride / size); any
/// other stride (also for an element of size 0 or unknown size, and for an
/// `Exact` promise the stride breaks) a byte GEP. Scalar operands are
/// splatted against vector ones; integers are sign-extended or truncated to
/// the base's index width.
Value *EmitSubsValue(IRBuilderBase &Builder, const DataLayout &DL,
                     Type *ElementType, Value *Base, Value *LowerBound,
                     Value *Index, Value *Stride, bool InBounds, bool Exact,
                     const Twine &Name = "");

/// The address the well-formed subscript call `Subscript` computes, emitted
/// at the builder's position (in bounds).
Value *EmitSubsValue(IRBuilderBase &Builder, const DataLayout &DL,
                     User *Subscript);

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_ZEMYXINTRINSICS_H
