//===- JointMatrixCalls.h - Operands of the joint-matrix calls --*- C++ -*-===//
//
// Joint-matrix code reaches the kernel compiler as calls whose names begin
// with "llvm.experimental.matrix.". They are no LLVM intrinsics: the calls
// are matched and declared by name, the overloads spelt as LLVM spells
// intrinsic suffixes. Shapes are 32-bit constants and layouts, scope and use
// metadata strings; a call whose operands are not so cannot be lowered, and
// the passes report it as an optimisation error naming the function.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_JOINTMATRIXCALLS_H
#define ZEMYX_KERNEL_TRANSFORMS_JOINTMATRIXCALLS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/Alignment.h"

#include <optional>
#include <string>
#include <tuple>

namespace llvm {

class FixedVectorType;
class Function;
class Module;

namespace JointMatrix {

/// The full name of the joint-matrix call `Base` ("load", "fill", ...).
std::string intrinsicName(StringRef Base, ArrayRef<Type *> Overloads);

/// The declarations of the joint-matrix call `Base`, one per overload.
SmallVector<Function *, 4> declarationsOf(Module &M, StringRef Base);

/// The string of a metadata operand, or none.
inline std::optional<StringRef> metadataString(const Value *Operand) {
  if (auto *AsValue = dyn_cast<MetadataAsValue>(Operand))
    if (auto *S = dyn_cast<MDString>(AsValue->getMetadata()))
      return S->getString();
  return std::nullopt;
}
/// The string of metadata operand `Op`, or none.
inline std::optional<StringRef> metadataString(const CallInst &Call, unsigned Op) {
  if (Op >= Call.arg_size())
    return std::nullopt;
  return metadataString(Call.getArgOperand(Op));
}
/// The value of constant integer operand `Op`, or none.
inline std::optional<uint64_t> constantOperand(const CallInst &Call, unsigned Op) {
  if (Op >= Call.arg_size())
    return std::nullopt;
  if (auto *C = dyn_cast<ConstantInt>(Call.getArgOperand(Op)))
    return C->getZExtValue();
  return std::nullopt;
}

/// A metadata string as a call operand.
Value *metadataOperand(LLVMContext &C, StringRef S);

/// A call of the joint-matrix operation `Base` overloaded on `Overloads`,
/// declared when absent with the types of `Args`.
CallInst *createCall(Module &M, StringRef Base, ArrayRef<Type *> Overloads,
                     Type *RetTy, ArrayRef<Value *> Args, IRBuilderBase &Builder,
                     const Twine &Name = "");

/// What one pass run builds with: the callees of the joint-matrix calls,
/// kept by operation and overload types; the metadata strings of what it
/// builds; and one builder, moved to each place the run inserts at (a fresh
/// builder there would be the same). Each name is spelt and looked up once
/// per run. Valid while no declaration of the module is erased or renamed.
/// Names and strings are kept by their text, so a caller may pass text it
/// builds and frees.
class Emitter {
public:
  explicit Emitter(Module &M);
  Emitter(const Emitter &) = delete;
  Emitter &operator=(const Emitter &) = delete;

  Module &getModule() const { return M; }
  /// The run's builder, inserting before `I` at `I`'s debug location.
  IRBuilderBase &at(Instruction *I) {
    Builder.SetInsertPoint(I);
    return Builder;
  }
  /// The run's builder, inserting at the start of `F`'s entry block.
  IRBuilderBase &atEntry(Function &F);
  /// As `createCall`'s callee: the module's `Base` overloaded on `Overloads`,
  /// declared when absent with the types of `Args`.
  FunctionCallee get(StringRef Base, ArrayRef<Type *> Overloads, Type *RetTy,
                     ArrayRef<Value *> Args);
  /// `CompilationUtils::getOrInsertCallee(M, Name, RetTy, Args)`.
  FunctionCallee getNamed(StringRef Name, Type *RetTy, ArrayRef<Value *> Args);
  ConstantInt *getInt(IntegerType *Ty, uint64_t V) { return ConstantInt::get(Ty, V); }
  ConstantInt *getInt32(uint64_t V) { return getSmallInt(SmallInt32s, Int32Ty, V); }
  ConstantInt *getInt64(uint64_t V) { return getSmallInt(SmallInt64s, Int64Ty, V); }
  Constant *getNull(Type *Ty) { return Constant::getNullValue(Ty); }
  /// `metadataOperand(Context, S)`.
  Value *metadata(StringRef S);
  /// The data layout's preferred alignment of `Ty`.
  Align prefTypeAlign(Type *Ty) const;

private:
  static constexpr size_t SmallInts = 128;
  ConstantInt *getSmallInt(ConstantInt *(&Table)[SmallInts], IntegerType *Ty, uint64_t V) {
    if (V >= SmallInts)
      return getInt(Ty, V);
    ConstantInt *&C = Table[V];
    if (!C)
      C = getInt(Ty, V);
    return C;
  }

  /// The default insertion, but a new instruction given no name is not
  /// named at all (naming it "" would change nothing).
  class Inserter final : public IRBuilderDefaultInserter {
  public:
    void InsertHelper(Instruction *I, const Twine &Name,
                      BasicBlock::iterator InsertPt) const override {
      if (!Name.isTriviallyEmpty() || I->hasName())
        IRBuilderDefaultInserter::InsertHelper(I, Name, InsertPt);
      else if (InsertPt.isValid())
        I->insertInto(InsertPt.getNodeParent(), InsertPt);
    }
  };

  Module &M;
  IRBuilder<ConstantFolder, Inserter> Builder;
  IntegerType *Int32Ty;
  IntegerType *Int64Ty;
  /// The shapes, counts, strides and indices most calls take.
  ConstantInt *SmallInt32s[SmallInts] = {};
  ConstantInt *SmallInt64s[SmallInts] = {};
  /// What is kept for a text is found by where the text was (a cheap hash)
  /// and taken only while the text there is still the same; other text in
  /// the same place replaces it.
  template <typename ValueT> struct ForText {
    std::string Text;
    ValueT Value;
  };
  using Spelling = std::pair<const char *, size_t>;
  static Spelling spelling(StringRef S) { return {S.data(), S.size()}; }
  using CalleeKey = std::tuple<const char *, size_t, Type *, Type *>;
  using CalleeMap = DenseMap<CalleeKey, ForText<FunctionCallee>>;
  CalleeMap Known;
  /// The entry of `Known` the last `get` took, taken again after each
  /// lookup (entries move only when a key is added).
  CalleeMap::value_type *LastKnown = nullptr;
  DenseMap<Spelling, ForText<FunctionCallee>> Named;
  DenseMap<Spelling, ForText<Value *>> Strings;
};

/// `createCall` through the callees of `Decls`, at `Builder`.
CallInst *createCall(Emitter &Decls, StringRef Base, ArrayRef<Type *> Overloads,
                     Type *RetTy, ArrayRef<Value *> Args, IRBuilderBase &Builder,
                     const Twine &Name = "");

/// Reports `Message` as the optimisation error of `Call`'s function.
void reportError(const CallInst &Call, const Twine &Message);

/// Rows and columns of `Call` at operands `RowsOp` and `ColsOp` when both are
/// constants and their product is the element count of `Matrix`; otherwise
/// reports the fault and returns none.
std::optional<std::pair<unsigned, unsigned>>
checkedShape(const CallInst &Call, unsigned RowsOp, unsigned ColsOp, Type *Matrix);

} // namespace JointMatrix
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_JOINTMATRIXCALLS_H
