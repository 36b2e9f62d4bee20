//===- ResolveMatrixLayoutPass.cpp - Layouts the matrix code generator takes ===//

#include "ResolveMatrixLayoutPass.h"
#include "JointMatrixCalls.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

static cl::opt<bool> MatrixLayoutHasQTX(
    "matrix-layout-has-qtx", cl::init(false), cl::ReallyHidden,
    cl::desc("Enable QTX processor's new feature for resolving matrix layout. "
             "This option is for testing purpose."));

namespace {

constexpr StringLiteral RowMajor = "matrix.rowmajor";
constexpr StringLiteral ColMajor = "matrix.columnmajor";
constexpr StringLiteral Packed = "matrix.packed";
constexpr StringLiteral PackedB = "matrix.packed.b";
constexpr StringLiteral UseA = "matrix.use.a";
constexpr StringLiteral UseB = "matrix.use.b";
constexpr StringLiteral UseAcc = "matrix.use.accumulator";
constexpr StringLiteral UseNone = "matrix.use.unnecessary";

constexpr StringLiteral RowMajorToVNNI8 = "_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4cS0_iii";
constexpr StringLiteral RowMajorToVNNI16 = "_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4sS0_iii";
constexpr StringLiteral ColToRow8 = "_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4cS0_iii";
constexpr StringLiteral ColToRow16 = "_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4sS0_iii";
constexpr StringLiteral ColToRowF32 = "_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4fS0_iii";
constexpr StringLiteral RowToColF32 = "_Z44matrix_layout_transform_rowmajor_to_colmajorPU3AS4fS0_iii";
constexpr StringLiteral VNNIToRow16 = "_Z40matrix_layout_transform_vnni_to_rowmajorPU3AS4sS0_iii";

enum class ElemKind { F32, I8, I16, Other };

/// Operand positions of a load; a store has the stored value in front.
enum LoadOperand { OpPtr = 0, OpStride, OpVolatile, OpRows, OpCols, OpMatL, OpMemL, OpScope, OpUse };

struct MatrixCall {
  CallInst *Call;
  /// 0 for a load, 1 for a store.
  unsigned Shift;
  FixedVectorType *Ty;
  StringRef U, L, M;
  ElemKind E;
  unsigned NRows, NCols;

  Value *op(unsigned LoadOp) const { return Call->getArgOperand(LoadOp + Shift); }
};

bool isIntOfWidth(const Value *V, unsigned Bits) {
  auto *T = dyn_cast<IntegerType>(V->getType());
  return T && T->getBitWidth() == Bits;
}

ElemKind elemKind(Type *T) {
  if (T->isFloatTy())
    return ElemKind::F32;
  if (T->isIntegerTy(8))
    return ElemKind::I8;
  if (T->isIntegerTy(16))
    return ElemKind::I16;
  return ElemKind::Other;
}

std::optional<MatrixCall> classify(CallInst *Call, bool IsStore) {
  MatrixCall MC{Call, IsStore ? 1u : 0u, nullptr, {}, {}, {}, ElemKind::Other, 0, 0};
  // The operands go on to the copy's load and to the transform built-ins,
  // which take 32-bit rows and columns and a 64-bit stride.
  if (Call->arg_size() != 9 + MC.Shift || !isIntOfWidth(MC.op(OpStride), 64) ||
      !isIntOfWidth(MC.op(OpVolatile), 1) || !MC.op(OpPtr)->getType()->isPointerTy() ||
      !isIntOfWidth(MC.op(OpRows), 32) || !isIntOfWidth(MC.op(OpCols), 32)) {
    JointMatrix::reportError(*Call, Call->getCalledFunction()->getName() +
                                        " has operands of another form");
    return std::nullopt;
  }
  Type *Matrix = IsStore ? Call->getArgOperand(0)->getType() : Call->getType();
  auto Shape = JointMatrix::checkedShape(*Call, OpRows + MC.Shift, OpCols + MC.Shift, Matrix);
  if (!Shape)
    return std::nullopt;
  // The operand count is checked above.
  auto U = JointMatrix::metadataString(MC.op(OpUse));
  auto L = JointMatrix::metadataString(MC.op(OpMatL));
  auto M = JointMatrix::metadataString(MC.op(OpMemL));
  if (!U || !L || !M || !JointMatrix::metadataString(MC.op(OpScope))) {
    JointMatrix::reportError(*Call, "a metadata operand of " +
                                        Call->getCalledFunction()->getName() +
                                        " is not a string");
    return std::nullopt;
  }
  MC.Ty = cast<FixedVectorType>(Matrix);
  MC.U = *U;
  MC.L = *L;
  MC.M = *M;
  MC.E = elemKind(MC.Ty->getElementType());
  MC.NRows = Shape->first;
  MC.NCols = Shape->second;
  return MC;
}

void reportUnsupported(const MatrixCall &MC) {
  std::string Text = "Unsuppoted combination of matrix.use&matL&memL:\n";
  Text += "Unsuppoted matrix.use:";
  Text += MC.U;
  Text += "!\nUnsuppoted matL:";
  Text += MC.L;
  Text += "!\nUnsuppoted memL:";
  Text += MC.M;
  Text += "!";
  MC.Call->getContext().diagnose(OptimizationErrorDiagInfo(Text));
}

/// Rules 1 to 5, the same for loads and stores: forms the code generator
/// takes as they are.
bool isAccepted(const MatrixCall &MC) {
  return (MC.U == UseNone && MC.L == MC.M) || (MC.U == UseB && MC.M == Packed) ||
         (MC.U == UseA && MC.M == RowMajor) || (MC.U == UseAcc && MC.M == RowMajor) ||
         (MC.U == UseB && MC.M == RowMajor && MC.E == ElemKind::F32);
}

AllocaInst *createMatrixAllocaInst(JointMatrix::Emitter &Decls, Function &F,
                                   FixedVectorType *Ty) {
  const unsigned AddrSpace = F.getDataLayout().getAllocaAddrSpace();
  return Decls.atEntry(F).Insert(new AllocaInst(Ty, AddrSpace, nullptr, Decls.prefTypeAlign(Ty)));
}

/// The temporary of a matrix in `MemLayout`. A packed matrix whose rows
/// are no multiple of the rows one packed row interleaves ends in a partial
/// packed row, which takes a whole one in memory.
FixedVectorType *temporaryType(const MatrixCall &MC, StringRef MemLayout) {
  if (MemLayout != Packed && MemLayout != PackedB)
    return MC.Ty;
  const unsigned Interleaved = MC.E == ElemKind::I8 ? 4 : 2;
  const unsigned PaddedRows = (MC.NRows + Interleaved - 1) / Interleaved * Interleaved;
  return FixedVectorType::get(MC.Ty->getElementType(), PaddedRows * MC.NCols);
}

Value *genericPointer(Value *P, IRBuilderBase &Builder) {
  return Builder.CreatePointerBitCastOrAddrSpaceCast(P, Builder.getPtrTy(0));
}

/// The stride operand, in elements, scaled to bytes by a 64-bit multiply.
Value *byteStride(JointMatrix::Emitter &Decls, const MatrixCall &MC, unsigned ElemBytes,
                  IRBuilderBase &Builder) {
  Value *S = MC.op(OpStride);
  if (ElemBytes == 1)
    return S;
  return Builder.CreateMul(S, Decls.getInt64(ElemBytes)); // The stride is 64-bit.
}

void generateTransformCall(JointMatrix::Emitter &Decls, StringRef Name,
                           ArrayRef<Value *> Args, IRBuilderBase &Builder) {
  Builder.CreateCall(Decls.getNamed(Name, Builder.getVoidTy(), Args), Args);
}

Value *CreateMatrixTranspose(JointMatrix::Emitter &Decls, Value *Matrix, unsigned NRows,
                             unsigned NCols, Value *ScopeV, IRBuilderBase &Builder,
                             const Twine &Name) {
  return JointMatrix::createCall(Decls, "transpose", {Matrix->getType()}, Matrix->getType(),
                                 {Matrix, Builder.getInt32(NRows), Builder.getInt32(NCols), ScopeV},
                                 Builder, Name);
}

/// Copies the user's memory into a temporary with `Transform` and loads
/// the temporary in `NewMemL`.
CallInst *resolveMatrixLayoutLoadHelper(JointMatrix::Emitter &Decls, const MatrixCall &MC,
                                        StringRef Transform, unsigned ElemBytes,
                                        uint64_t TempStride, StringRef NewMemL) {
  CallInst *Call = MC.Call;
  AllocaInst *Temp =
      createMatrixAllocaInst(Decls, *Call->getFunction(), temporaryType(MC, NewMemL));
  IRBuilderBase &Builder = Decls.at(Call);
  Value *Src = genericPointer(MC.op(OpPtr), Builder);
  Value *Dst = genericPointer(Temp, Builder);
  generateTransformCall(
      Decls, Transform,
      {Src, Dst, MC.op(OpRows), MC.op(OpCols), byteStride(Decls, MC, ElemBytes, Builder)},
      Builder);
  return JointMatrix::createCall(
      Decls, "load", {MC.Ty, Builder.getPtrTy(0)}, MC.Ty,
      {Dst, Decls.getInt64(TempStride), MC.op(OpVolatile), MC.op(OpRows), MC.op(OpCols),
       MC.op(OpMatL), Decls.metadata(NewMemL), MC.op(OpScope), MC.op(OpUse)},
      Builder);
}

/// Stores the matrix into a temporary in `NewMemL` and copies it to the
/// user's memory with `Transform`.
void resolveMatrixLayoutStoreHelper(JointMatrix::Emitter &Decls, const MatrixCall &MC,
                                    StringRef Transform, unsigned ElemBytes,
                                    uint64_t TempStride, StringRef NewMemL) {
  CallInst *Call = MC.Call;
  AllocaInst *Temp =
      createMatrixAllocaInst(Decls, *Call->getFunction(), temporaryType(MC, NewMemL));
  IRBuilderBase &Builder = Decls.at(Call);
  Value *Dst = genericPointer(MC.op(OpPtr), Builder);
  Value *TempPtr = genericPointer(Temp, Builder);
  JointMatrix::createCall(Decls, "store", {MC.Ty, Builder.getPtrTy(0)}, Builder.getVoidTy(),
                          {Call->getArgOperand(0), TempPtr, Decls.getInt64(TempStride),
                           MC.op(OpVolatile), MC.op(OpRows), MC.op(OpCols), MC.op(OpMatL),
                           Decls.metadata(NewMemL), MC.op(OpScope), MC.op(OpUse)},
                          Builder);
  generateTransformCall(
      Decls, Transform,
      {TempPtr, Dst, MC.op(OpRows), MC.op(OpCols), byteStride(Decls, MC, ElemBytes, Builder)},
      Builder);
}

/// Loads the transposed shape, `Factor` logical rows per loaded column,
/// and transposes it in registers.
Value *resolveMatrixLayoutLoadOptHelper(JointMatrix::Emitter &Decls, const MatrixCall &MC,
                                        unsigned Factor, StringRef NewMemL) {
  CallInst *Call = MC.Call;
  IRBuilderBase &Builder = Decls.at(Call);
  Value *P = genericPointer(MC.op(OpPtr), Builder);
  Value *NewRows = Builder.CreateMul(MC.op(OpCols), Builder.getInt32(Factor));
  Value *NewCols = Builder.CreateSDiv(MC.op(OpRows), Builder.getInt32(Factor));
  CallInst *Load = JointMatrix::createCall(
      Decls, "load", {MC.Ty, Builder.getPtrTy(0)}, MC.Ty,
      {P, MC.op(OpStride), MC.op(OpVolatile), NewRows, NewCols, MC.op(OpMatL),
       Decls.metadata(NewMemL), MC.op(OpScope), MC.op(OpUse)},
      Builder);
  return CreateMatrixTranspose(Decls, Load, MC.NRows, MC.NCols, MC.op(OpScope), Builder, "");
}

void resolveMatrixLayoutStoreOptHelper(JointMatrix::Emitter &Decls, const MatrixCall &MC) {
  CallInst *Call = MC.Call;
  IRBuilderBase &Builder = Decls.at(Call);
  Value *Transposed = CreateMatrixTranspose(Decls, Call->getArgOperand(0), MC.NCols, MC.NRows,
                                            MC.op(OpScope), Builder, "");
  Value *P = genericPointer(MC.op(OpPtr), Builder);
  JointMatrix::createCall(
      Decls, "store", {MC.Ty, Builder.getPtrTy(0)}, Builder.getVoidTy(),
      {Transposed, P, MC.op(OpStride), MC.op(OpVolatile), MC.op(OpRows), MC.op(OpCols), MC.op(OpMatL),
       Decls.metadata(RowMajor), MC.op(OpScope), MC.op(OpUse)},
      Builder);
}

} // namespace

PreservedAnalyses ResolveMatrixLayoutPass::run(Module &M, ModuleAnalysisManager &) {
  if (!runImpl(M))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

bool ResolveMatrixLayoutPass::runImpl(Module &M) {
  if (MatrixLayoutHasQTX)
    HasQTX = true;
  Failed = false;
  JointMatrix::Emitter Emit(M);
  bool Changed = false;
  SmallVector<Function *, 8> MatrixDecls = JointMatrix::declarationsOf(M, "store");
  MatrixDecls.append(JointMatrix::declarationsOf(M, "load"));
  for (Function *Decl : MatrixDecls) {
    const bool IsStore = Decl->getName().starts_with("llvm.experimental.matrix.store");
    // Each user once, so no entry is reached after its call is erased. Only
    // the entry being handled is erased, and the loads appended later are
    // new: an erased call's memory they may take is never looked at again.
    SmallVector<User *, 6> Worklist;
    SmallPtrSet<User *, 16> Listed;
    for (User *U : Decl->users())
      if (Listed.insert(U).second)
        Worklist.push_back(U);
    const size_t FromDecl = Worklist.size();
    for (size_t I = 0; I < Worklist.size() && !Failed; ++I) {
      auto *Call = dyn_cast<CallInst>(Worklist[I]);
      // Loads appended by the rewrite may call another overload.
      if (!Call || !Call->getCalledFunction() ||
          (Call->getCalledFunction() != Decl && I < FromDecl))
        continue;
      auto [Resolved, Replacement] = IsStore ? resolveMatrixLayoutStore(Call, Worklist, Emit)
                                             : resolveMatrixLayoutLoad(Call, Worklist, Emit);
      if (!Resolved)
        continue;
      if (Replacement)
        Call->replaceAllUsesWith(Replacement);
      Call->eraseFromParent();
      Changed = true;
    }
    if (Failed)
      break;
  }
  return Changed;
}

std::pair<bool, Value *>
ResolveMatrixLayoutPass::resolveMatrixLayoutLoad(CallInst *Call, SmallVector<User *, 6> &Worklist,
                                                 JointMatrix::Emitter &Decls) {
  std::optional<MatrixCall> Info = classify(Call, /*IsStore=*/false);
  if (!Info) {
    Failed = true;
    return {false, nullptr};
  }
  const MatrixCall &MC = *Info;
  if (isAccepted(MC))
    return {false, nullptr};
  auto fail = [&]() -> std::pair<bool, Value *> {
    reportUnsupported(MC);
    Failed = true;
    return {false, nullptr};
  };

  if (MC.M == RowMajor && (MC.U == UseB || (MC.U == UseNone && MC.L == PackedB))) {
    StringRef NewMemL = MC.U == UseNone ? PackedB : Packed;
    if (MC.E == ElemKind::I8)
      return {true, resolveMatrixLayoutLoadHelper(Decls, MC, RowMajorToVNNI8, 1,
                                                  uint64_t(MC.NCols) * 4, NewMemL)};
    if (MC.E == ElemKind::I16) {
      if (HasQTX && MC.NCols % 2 == 0)
        return {false, nullptr};
      return {true, resolveMatrixLayoutLoadHelper(Decls, MC, RowMajorToVNNI16, 2,
                                                  uint64_t(MC.NCols) * 2, NewMemL)};
    }
    return fail();
  }

  if (MC.M == ColMajor &&
      (MC.U == UseA || MC.U == UseAcc || (MC.U == UseNone && MC.L == RowMajor))) {
    switch (MC.E) {
    case ElemKind::F32:
      if (HasQTX)
        return {true, resolveMatrixLayoutLoadOptHelper(Decls, MC, 1, RowMajor)};
      return {true, resolveMatrixLayoutLoadHelper(Decls, MC, ColToRowF32, 4, MC.NCols, RowMajor)};
    case ElemKind::I8:
      return {true, resolveMatrixLayoutLoadHelper(Decls, MC, ColToRow8, 1, MC.NCols, RowMajor)};
    case ElemKind::I16:
      return {true, resolveMatrixLayoutLoadHelper(Decls, MC, ColToRow16, 2, MC.NCols, RowMajor)};
    case ElemKind::Other:
      return fail();
    }
  }

  if (MC.M == ColMajor && (MC.U == UseB || (MC.U == UseNone && MC.L == PackedB))) {
    CallInst *RowMajorLoad = nullptr;
    if (MC.E == ElemKind::I8) {
      if (HasQTX && MC.NRows % 4 == 0)
        return {true, resolveMatrixLayoutLoadOptHelper(Decls, MC, 4, Packed)};
      RowMajorLoad = resolveMatrixLayoutLoadHelper(Decls, MC, ColToRow8, 1, MC.NCols, RowMajor);
    } else if (MC.E == ElemKind::I16) {
      if (HasQTX && MC.NRows % 2 == 0)
        return {true, resolveMatrixLayoutLoadOptHelper(Decls, MC, 2, Packed)};
      RowMajorLoad = resolveMatrixLayoutLoadHelper(Decls, MC, ColToRow16, 2, MC.NCols, RowMajor);
    } else {
      return fail();
    }
    // The row-major copy is packed in its turn.
    Worklist.push_back(RowMajorLoad);
    return {true, RowMajorLoad};
  }
  return fail();
}

std::pair<bool, Value *>
ResolveMatrixLayoutPass::resolveMatrixLayoutStore(CallInst *Call, SmallVector<User *, 6> &,
                                                  JointMatrix::Emitter &Decls) {
  std::optional<MatrixCall> Info = classify(Call, /*IsStore=*/true);
  if (!Info) {
    Failed = true;
    return {false, nullptr};
  }
  const MatrixCall &MC = *Info;
  if (isAccepted(MC))
    return {false, nullptr};
  if (MC.M == ColMajor && MC.E == ElemKind::F32 &&
      (MC.U == UseA || MC.U == UseAcc || (MC.U == UseNone && MC.L == RowMajor))) {
    if (HasQTX)
      resolveMatrixLayoutStoreOptHelper(Decls, MC);
    else
      resolveMatrixLayoutStoreHelper(Decls, MC, RowToColF32, 4, MC.NCols, RowMajor);
    return {true, nullptr};
  }
  if (MC.U == UseB && MC.M == RowMajor && MC.E == ElemKind::I16) {
    resolveMatrixLayoutStoreHelper(Decls, MC, VNNIToRow16, 2, uint64_t(MC.NCols) * 2, Packed);
    return {true, nullptr};
  }
  reportUnsupported(MC);
  Failed = true;
  return {false, nullptr};
}
