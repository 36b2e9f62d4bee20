//===- ExpandComplex.cpp - Complex multiply and divide expansion ----------===//

#include "ExpandComplex.h"

#include "CodeGenCallError.h"

#include "llvm/CodeGen/TargetPassConfig.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Module.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/TargetParser/Triple.h"

using namespace llvm;

namespace {

constexpr StringLiteral ComplexMultiplyName = "llvm.zemyx.complex.fmul";
constexpr StringLiteral ComplexDivideName = "llvm.zemyx.complex.fdiv";

/// The routine of `T`'s complex multiply or divide; empty when there is none.
StringRef routineName(Type *T, bool IsMultiply) {
  if (T->isHalfTy())
    return IsMultiply ? "__mulhc3" : "__divhc3";
  if (T->isFloatTy())
    return IsMultiply ? "__mulsc3" : "__divsc3";
  if (T->isDoubleTy())
    return IsMultiply ? "__muldc3" : "__divdc3";
  if (T->isX86_FP80Ty())
    return IsMultiply ? "__mulxc3" : "__divxc3";
  if (T->isFP128Ty() || T->isPPC_FP128Ty())
    return IsMultiply ? "__multc3" : "__divtc3";
  return StringRef();
}

/// Whether `Name` is `Intrinsic`, alone or with its type suffixes.
bool isNameOf(StringRef Name, StringRef Intrinsic) {
  return Name.consume_front(Intrinsic) && (Name.empty() || Name.front() == '.');
}

bool isComplexMultiply(const CallInst &CI) {
  return isNameOf(CI.getCalledOperand()->getName(), ComplexMultiplyName);
}

/// A call of either intrinsic with two operands of one two-lane vector type
/// of floating-point elements, returning that type.
bool isComplexIntrinsicCall(const CallInst &CI) {
  const auto *Callee = dyn_cast<Function>(CI.getCalledOperand());
  if (!Callee || CI.arg_size() != 2)
    return false;
  const StringRef Name = Callee->getName();
  if (!isNameOf(Name, ComplexMultiplyName) && !isNameOf(Name, ComplexDivideName))
    return false;
  auto *VT = dyn_cast<FixedVectorType>(CI.getType());
  return VT && VT->getNumElements() == 2 && VT->getElementType()->isFloatingPointTy() &&
         CI.getArgOperand(0)->getType() == VT && CI.getArgOperand(1)->getType() == VT;
}

} // namespace

ComplexReturnKind llvm::getComplexReturnABI(const Triple &TT, Type *ElementType) {
  const uint64_t Bits = ElementType->getPrimitiveSizeInBits().getFixedValue();
  if (TT.isOSWindows())
    return Bits <= 32 ? ComplexReturnKind::AsInteger : ComplexReturnKind::InMemory;
  if (!TT.isArch64Bit()) {
    if (ElementType->isFloatTy())
      return ComplexReturnKind::AsInteger;
    if (ElementType->isHalfTy())
      return ComplexReturnKind::AsVector;
    return ComplexReturnKind::InMemory;
  }
  if (Bits <= 32)
    return ComplexReturnKind::AsVector;
  if (Bits <= 80)
    return ComplexReturnKind::AsStruct;
  return ComplexReturnKind::InMemory;
}

bool llvm::expandComplexInstruction(CallInst *II, const Triple &TT) {
  Type *OperandType = II->getArgOperand(0)->getType();
  Type *T = OperandType->getScalarType();
  const bool IsMultiply = isComplexMultiply(*II);
  const FastMathFlags Flags = II->getFastMathFlags();
  const DataLayout &DL = II->getDataLayout();

  bool UseFormula;
  if (II->hasFnAttr("complex-limited-range"))
    UseFormula = true;
  else if (IsMultiply)
    UseFormula = Flags.noNaNs() || Flags.noInfs();
  else
    UseFormula = (Flags.noNaNs() || Flags.noInfs()) && II->hasFnAttr("complex-no-scale");
  if (UseFormula && IsMultiply && CustomLowerComplexMultiply(OperandType))
    return false;

  StringRef Routine;
  if (!UseFormula) {
    Routine = routineName(T, IsMultiply);
    if (Routine.empty()) {
      reportCodeGenCallError(*II, "Cannot find libcall for intrinsic");
      return false;
    }
  }

  IRBuilder<> Builder(II);
  Builder.setFastMathFlags(Flags);
  auto Lane = [&](Value *V, unsigned Index) { return Builder.CreateExtractElement(V, Builder.getInt64(Index)); };
  Value *A = Lane(II->getArgOperand(0), 0), *B = Lane(II->getArgOperand(0), 1);
  Value *C = Lane(II->getArgOperand(1), 0), *D = Lane(II->getArgOperand(1), 1);

  Value *Re = nullptr, *Im = nullptr;
  if (UseFormula && IsMultiply) {
    Value *AC = Builder.CreateFMul(A, C), *BD = Builder.CreateFMul(B, D);
    Re = Builder.CreateFSub(AC, BD);
    Value *BC = Builder.CreateFMul(B, C), *AD = Builder.CreateFMul(A, D);
    Im = Builder.CreateFAdd(BC, AD);
  } else if (UseFormula) {
    Value *CC = Builder.CreateFMul(C, C), *DD = Builder.CreateFMul(D, D);
    Value *Denominator = Builder.CreateFAdd(CC, DD);
    Value *AC = Builder.CreateFMul(A, C), *BD = Builder.CreateFMul(B, D);
    Re = Builder.CreateFDiv(Builder.CreateFAdd(AC, BD), Denominator);
    Value *BC = Builder.CreateFMul(B, C), *AD = Builder.CreateFMul(A, D);
    Im = Builder.CreateFDiv(Builder.CreateFSub(BC, AD), Denominator);
  } else {
    Module &M = *II->getModule();
    LLVMContext &Ctx = M.getContext();
    auto *Pair = StructType::get(Ctx, {T, T});
    auto *VectorPair = FixedVectorType::get(T, 2);
    Value *Arguments[] = {A, B, C, D};
    switch (getComplexReturnABI(TT, T)) {
    case ComplexReturnKind::InMemory: {
      BasicBlock &Entry = II->getFunction()->getEntryBlock();
      IRBuilder<> EntryBuilder(&Entry, Entry.begin());
      AllocaInst *Slot = EntryBuilder.CreateAlloca(Pair, DL.getAllocaAddrSpace());
      Type *Parameters[] = {Slot->getType(), T, T, T, T};
      FunctionCallee Callee =
          M.getOrInsertFunction(Routine, FunctionType::get(Type::getVoidTy(Ctx), Parameters, false));
      if (auto *Declaration = dyn_cast<Function>(Callee.getCallee()); Declaration && Declaration->arg_size() == 5)
        Declaration->addParamAttr(0, Attribute::getWithStructRetType(Ctx, Pair));
      CallInst *Call = Builder.CreateCall(Callee, {Slot, A, B, C, D});
      Call->addParamAttr(0, Attribute::getWithStructRetType(Ctx, Pair));
      Re = Builder.CreateLoad(T, Builder.CreateStructGEP(Pair, Slot, 0));
      Im = Builder.CreateLoad(T, Builder.CreateStructGEP(Pair, Slot, 1));
      break;
    }
    case ComplexReturnKind::AsVector: {
      FunctionCallee Callee =
          M.getOrInsertFunction(Routine, FunctionType::get(VectorPair, {T, T, T, T}, false));
      Value *Call = Builder.CreateCall(Callee, Arguments);
      II->replaceAllUsesWith(Call);
      II->eraseFromParent();
      return true;
    }
    case ComplexReturnKind::AsStruct: {
      FunctionCallee Callee = M.getOrInsertFunction(Routine, FunctionType::get(Pair, {T, T, T, T}, false));
      Value *Call = Builder.CreateCall(Callee, Arguments);
      Re = Builder.CreateExtractValue(Call, 0);
      Im = Builder.CreateExtractValue(Call, 1);
      break;
    }
    case ComplexReturnKind::AsInteger: {
      auto *Integer = IntegerType::get(Ctx, VectorPair->getPrimitiveSizeInBits().getFixedValue());
      FunctionCallee Callee = M.getOrInsertFunction(Routine, FunctionType::get(Integer, {T, T, T, T}, false));
      Value *Result = Builder.CreateBitCast(Builder.CreateCall(Callee, Arguments), VectorPair);
      II->replaceAllUsesWith(Result);
      II->eraseFromParent();
      return true;
    }
    }
  }

  // Reads of one lane take the scalar at once; a vector is rebuilt only for
  // the other users.
  bool OnlyLaneReads = true;
  for (User *U : make_early_inc_range(II->users())) {
    auto *Extract = dyn_cast<ExtractElementInst>(U);
    auto *Index = Extract ? dyn_cast<ConstantInt>(Extract->getIndexOperand()) : nullptr;
    if (!Index || Extract->getVectorOperand() != II) {
      OnlyLaneReads = false;
      continue;
    }
    Extract->replaceAllUsesWith(Index->isZero() ? Re : Im);
  }
  if (OnlyLaneReads) {
    II->replaceAllUsesWith(UndefValue::get(II->getType()));
  } else {
    Value *Rebuilt = Builder.CreateInsertElement(UndefValue::get(II->getType()), Re, Builder.getInt64(0));
    Rebuilt = Builder.CreateInsertElement(Rebuilt, Im, Builder.getInt64(1));
    II->replaceAllUsesWith(Rebuilt);
  }
  II->eraseFromParent();
  return true;
}

bool llvm::expandComplexIntrinsics(Function &F, const Triple &TT) {
  SmallVector<CallInst *, 8> Calls;
  for (Instruction &I : instructions(F))
    if (auto *CI = dyn_cast<CallInst>(&I); CI && isComplexIntrinsicCall(*CI))
      Calls.push_back(CI);
  bool Changed = false;
  for (CallInst *CI : Calls)
    Changed |= expandComplexInstruction(CI, TT);
  return Changed;
}

PreservedAnalyses ExpandComplexPass::run(Function &F, FunctionAnalysisManager &) {
  const Triple &TT = m_TM ? m_TM->getTargetTriple() : F.getParent()->getTargetTriple();
  if (!expandComplexIntrinsics(F, TT))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

namespace {

class ExpandComplex : public FunctionPass {
public:
  static char ID;
  ExpandComplex() : FunctionPass(ID) { initializeExpandComplexPass(*PassRegistry::getPassRegistry()); }

  StringRef getPassName() const override { return "Expand complex intrinsics"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<TargetPassConfig>();
    AU.setPreservesCFG();
  }

  bool runOnFunction(Function &F) override {
    const TargetMachine &TM = getAnalysis<TargetPassConfig>().getTM<TargetMachine>();
    return expandComplexIntrinsics(F, TM.getTargetTriple());
  }
};

} // namespace

char ExpandComplex::ID = 0;

INITIALIZE_PASS_BEGIN(ExpandComplex, "expand-complex", "Expand complex intrinsics", false, false)
INITIALIZE_PASS_DEPENDENCY(TargetPassConfig)
INITIALIZE_PASS_END(ExpandComplex, "expand-complex", "Expand complex intrinsics", false, false)

FunctionPass *llvm::createExpandComplexPass() { return new ExpandComplex(); }
