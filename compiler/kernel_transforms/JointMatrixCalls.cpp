//===- JointMatrixCalls.cpp - Operands of the joint-matrix calls ----------===//

#include "JointMatrixCalls.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace llvm::JointMatrix {

constexpr StringLiteral Prefix = "llvm.experimental.matrix.";

std::string intrinsicName(StringRef Base, ArrayRef<Type *> Overloads) {
  std::string Name;
  Name.reserve(Prefix.size() + Base.size() + 16 * Overloads.size());
  Name += Prefix;
  Name += Base;
  for (Type *T : Overloads) {
    bool HasUnnamedType = false;
    Name += '.';
    CompilationUtils::appendMangledTypeStr(Name, T, HasUnnamedType);
  }
  return Name;
}

SmallVector<Function *, 4> declarationsOf(Module &M, StringRef Base) {
  std::string Exact = Prefix.str();
  Exact += Base;
  const std::string Overloaded = Exact + ".";
  SmallVector<Function *, 4> Decls;
  for (Function &F : M)
    if (F.isDeclaration() &&
        (F.getName() == Exact || F.getName().starts_with(Overloaded))) {
      // "load" must not take "loadpair": the overload suffix is types only.
      StringRef Rest = F.getName().drop_front(Exact.size());
      if (Rest.empty() || Rest.front() == '.')
        Decls.push_back(&F);
    }
  return Decls;
}

Value *metadataOperand(LLVMContext &C, StringRef S) {
  return MetadataAsValue::get(C, MDString::get(C, S));
}

CallInst *createCall(Module &M, StringRef Base, ArrayRef<Type *> Overloads,
                     Type *RetTy, ArrayRef<Value *> Args, IRBuilderBase &Builder,
                     const Twine &Name) {
  FunctionCallee Callee =
      CompilationUtils::getOrInsertCallee(M, intrinsicName(Base, Overloads), RetTy, Args);
  return Builder.CreateCall(Callee, Args, RetTy->isVoidTy() ? Twine() : Name);
}

Emitter::Emitter(Module &M)
    : M(M), Builder(M.getContext()), Int32Ty(Type::getInt32Ty(M.getContext())),
      Int64Ty(Type::getInt64Ty(M.getContext())) {}

IRBuilderBase &Emitter::atEntry(Function &F) {
  BasicBlock &Entry = F.getEntryBlock();
  Builder.SetInsertPoint(&Entry, Entry.begin());
  return Builder;
}

FunctionCallee Emitter::get(StringRef Base, ArrayRef<Type *> Overloads, Type *RetTy,
                            ArrayRef<Value *> Args) {
  if (Overloads.size() > 2)
    return CompilationUtils::getOrInsertCallee(M, intrinsicName(Base, Overloads), RetTy, Args);
  const CalleeKey Key{Base.data(), Base.size(), Overloads.empty() ? nullptr : Overloads[0],
                      Overloads.size() < 2 ? nullptr : Overloads[1]};
  // Rewrites in a row mostly build the same call: the last one is looked
  // at first.
  CalleeMap::value_type *Entry = LastKnown && LastKnown->first == Key ? LastKnown : nullptr;
  bool New = false;
  if (!Entry) {
    auto [It, Inserted] = Known.try_emplace(Key);
    Entry = LastKnown = &*It;
    New = Inserted;
  }
  ForText<FunctionCallee> &Kept = Entry->second;
  // Another name in the same place, or other operand types than the
  // overload's last call had.
  if (New || StringRef(Kept.Text) != Base ||
      !CompilationUtils::isCalleeTypeOf(Kept.Value.getFunctionType(), RetTy, Args)) {
    Kept.Text.assign(Base.data(), Base.size());
    Kept.Value =
        CompilationUtils::getOrInsertCallee(M, intrinsicName(Base, Overloads), RetTy, Args);
  }
  return Kept.Value;
}

FunctionCallee Emitter::getNamed(StringRef Name, Type *RetTy, ArrayRef<Value *> Args) {
  auto [It, New] = Named.try_emplace(spelling(Name));
  ForText<FunctionCallee> &Kept = It->second;
  if (New || StringRef(Kept.Text) != Name ||
      !CompilationUtils::isCalleeTypeOf(Kept.Value.getFunctionType(), RetTy, Args)) {
    Kept.Text.assign(Name.data(), Name.size());
    Kept.Value = CompilationUtils::getOrInsertCallee(M, Name, RetTy, Args);
  }
  return Kept.Value;
}

Value *Emitter::metadata(StringRef S) {
  auto [It, New] = Strings.try_emplace(spelling(S));
  ForText<Value *> &Kept = It->second;
  if (New || StringRef(Kept.Text) != S) {
    Kept.Text.assign(S.data(), S.size());
    Kept.Value = metadataOperand(M.getContext(), S);
  }
  return Kept.Value;
}

Align Emitter::prefTypeAlign(Type *Ty) const { return M.getDataLayout().getPrefTypeAlign(Ty); }

CallInst *createCall(Emitter &Decls, StringRef Base, ArrayRef<Type *> Overloads,
                     Type *RetTy, ArrayRef<Value *> Args, IRBuilderBase &Builder,
                     const Twine &Name) {
  return Builder.CreateCall(Decls.get(Base, Overloads, RetTy, Args), Args,
                            RetTy->isVoidTy() ? Twine() : Name);
}

void reportError(const CallInst &Call, const Twine &Message) {
  Call.getContext().diagnose(OptimizationErrorDiagInfo(
      "Function \"" + Call.getFunction()->getName() + "\": " + Message));
}

std::optional<std::pair<unsigned, unsigned>>
checkedShape(const CallInst &Call, unsigned RowsOp, unsigned ColsOp, Type *Matrix) {
  const unsigned Args = Call.arg_size();
  auto *RowsC = RowsOp < Args ? dyn_cast<ConstantInt>(Call.getArgOperand(RowsOp)) : nullptr;
  auto *ColsC = ColsOp < Args ? dyn_cast<ConstantInt>(Call.getArgOperand(ColsOp)) : nullptr;
  if (!RowsC || !ColsC) {
    reportError(Call, "the rows and columns of " + Call.getCalledFunction()->getName() +
                          " are not constants");
    return std::nullopt;
  }
  const uint64_t Rows = RowsC->getZExtValue(), Cols = ColsC->getZExtValue();
  auto *Vec = dyn_cast<FixedVectorType>(Matrix);
  if (!Vec || Rows > UINT32_MAX || Cols > UINT32_MAX || Rows * Cols != Vec->getNumElements()) {
    reportError(Call, "the shape " + Twine(Rows) + " x " + Twine(Cols) + " of " +
                          Call.getCalledFunction()->getName() +
                          " does not match its matrix type");
    return std::nullopt;
  }
  return std::make_pair(unsigned(Rows), unsigned(Cols));
}

} // namespace llvm::JointMatrix
