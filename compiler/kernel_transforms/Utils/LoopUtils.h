//===- LoopUtils.h - Shared helpers of the work-group loop passes -*- C++ -*-===//
//
// The pieces of IR that work-group loops are made of (the index type,
// work-item built-in calls, one counted loop around existing blocks, lane
// masks of partial vector iterations), and the functions that reach a set
// of functions through their uses. Nothing here keeps state.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_LOOPUTILS_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_LOOPUTILS_H

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstrTypes.h"

#include <string>

namespace llvm {

class BasicBlock;
class CallInst;
class Function;
class Instruction;
class IntegerType;
class LLVMContext;
class Loop;
class LoopInfo;
class Module;
class PHINode;
class RuntimeService;
class Type;
class Value;

namespace LoopUtils {

using FuncSet = SetVector<Function *>;

/// What createLoop built.
struct LoopRegion {
  BasicBlock *PreHeader;
  BasicBlock *Header;
  BasicBlock *Exit;
  PHINode *IndVar;
};

/// The integer as wide as a pointer of address space 0 in `M`'s data layout
/// (i64 on x86-64): the type of work-item ids and sizes.
IntegerType *getIndTy(Module *M);

/// The module function `Name` whatever its type, or a new declaration
/// `RetTy(i32)`; null when the name belongs to something else.
Function *getWIFunc(Module *M, StringRef Name, Type *RetTy);

/// A call of getWIFunc(M, Name, RetTy) with `Dim`, appended to `InsertAtEnd`,
/// placed before `InsertBefore`, or at the builder's position.
CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, unsigned Dim,
                    BasicBlock *InsertAtEnd, const Twine &CallName = "");
CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, unsigned Dim,
                    Instruction *InsertBefore, const Twine &CallName = "");
CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, unsigned Dim,
                    IRBuilderBase &Builder, const Twine &CallName = "");
CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, Value *Dim,
                    BasicBlock *InsertAtEnd, const Twine &CallName = "");
CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, Value *Dim,
                    Instruction *InsertBefore, const Twine &CallName = "");
CallInst *getWICall(Module *M, StringRef Name, Type *RetTy, Value *Dim,
                    IRBuilderBase &Builder, const Twine &CallName = "");

/// Wraps the blocks from `Head` to `Latch` (which has no terminator yet) in
/// one counted loop: `Begin`, stepping by `Inc`, left when `Pred(next, End)`
/// holds. Value and block names start with `Prefix`.
LoopRegion createLoop(BasicBlock *Head, BasicBlock *Latch, Value *Begin,
                      Value *Inc, Value *End, CmpInst::Predicate Pred,
                      const std::string &Prefix, LLVMContext &Ctx);

/// A vector of `VF` i1 lanes, lane i true when i < `Count` (compared at the
/// index width of `M`, or at `IndexTy` when given).
Value *generateRemainderMaskBits(unsigned VF, Value *Count, IRBuilderBase &Builder,
                                 Module *M, const Twine &Name = "mask.i1",
                                 IntegerType *IndexTy = nullptr);
/// A vector of `VF` i32 lanes, lane i all ones when i < `Count`.
Value *generateRemainderMask(unsigned VF, Value *Count, IRBuilderBase &Builder,
                             Module *M, IntegerType *IndexTy = nullptr);
Value *generateRemainderMask(unsigned VF, Value *Count, BasicBlock *BB);
Value *generateRemainderMask(unsigned VF, Value *Count, Instruction *IP,
                             IntegerType *IndexTy = nullptr);

/// Adds to `Users`, in discovery order, every function that uses a root
/// directly or through other functions. A root is added only when it uses a
/// root itself.
void fillFuncUsersSet(const FuncSet &Roots, FuncSet &Users);
/// One step of fillFuncUsersSet: the functions holding instructions that
/// use a function of `Funcs`, not yet in `Users`, go to both sets.
void fillDirectUsers(const FuncSet *Funcs, FuncSet *Users, FuncSet *NewUsers);
/// Every instruction that uses `F`, looking through constant users.
void fillInstructionUsers(Function *F, SmallVectorImpl<Instruction *> &Out);

/// Transitive users of the declarations the predicate names.
void fillAtomicBuiltinUsers(Module &M, const RuntimeService &RTS,
                            FuncSet &Users);
void fillPrintfs(Module &M, FuncSet &Users);
void fillWorkItemPipeBuiltinUsers(Module &M, FuncSet &Users);

/// The innermost loop holding `BB` is not `L`.
bool inSubLoop(BasicBlock *BB, Loop *L, LoopInfo *LI);

} // namespace LoopUtils

/// Name and result layout of the per-kernel work-group boundaries function.
namespace WGBoundDecoder {

/// "WG.boundaries." + kernel name.
std::string encodeWGBound(StringRef KernelName);
bool isWGBoundFunction(StringRef Name);
/// "WG.id.guard." + kernel name: whether a work-item of the kernel passes
/// its early exits, from the kernel's arguments and the three global ids.
std::string encodeWGIdGuard(StringRef KernelName);
/// The attribute of the id guard function naming, as a mask, the
/// dimensions whose global ids its exits read narrowed to 32 bits.
inline constexpr const char *IdGuardNarrowedDims = "narrowed-id-dims";
inline unsigned getUniformIndex() { return 0; }
inline unsigned getIndexOfInitGidAtDim(unsigned Dim) { return 2 * Dim + 1; }
inline unsigned getIndexOfSizeAtDim(unsigned Dim) { return 2 * Dim + 2; }
inline unsigned getNumWGBoundArrayEntries(unsigned NumDims) {
  return 2 * NumDims + 1;
}

} // namespace WGBoundDecoder
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_LOOPUTILS_H
