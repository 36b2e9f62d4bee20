//===- X86DispatchHelpers.cpp - Run-time processor tests ------------------===//

#include "X86DispatchHelpers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/ModuleUtils.h"

using namespace llvm;

StringRef X86::getCpuFeatureIndicatorName(bool Flag) {
  return Flag ? "__zemyx_cpu_feature_indicator" : "__zemyx_cpu_feature_indicator_x";
}

// Flag selects the suffix as it does for the indicator, so equal flags give a matching pair of
// names.
StringRef X86::getCpuFeaturesInitName(bool Flag) {
  return Flag ? "__zemyx_cpu_features_init" : "__zemyx_cpu_features_init_x";
}

// Emits a test that all feature bits in Pages are set. Pages[I] is the mask for indicator word I,
// and the array has two words, so Pages may hold at most two. The tests in a module share one
// indicator variable, found by name.
Value *X86::mayIUseCpuFeatureHelper(IRBuilderBase &B, ArrayRef<APSInt> Pages, bool Flag) {
  Module *M = B.GetInsertBlock()->getModule();
  LLVMContext &C = M->getContext();
  Type *Int64 = Type::getInt64Ty(C);
  ArrayType *IndicatorTy = ArrayType::get(Int64, 2);
  const StringRef Name = getCpuFeatureIndicatorName(Flag);
  Value *Indicator = M->getNamedValue(Name);
  if (!Indicator)
    Indicator = new GlobalVariable(*M, IndicatorTy, /*isConstant=*/false,
                                   GlobalValue::ExternalLinkage, nullptr, Name);
  Value *Result = nullptr;
  for (unsigned I = 0; I < Pages.size(); ++I) {
    // An empty mask would match whatever the word holds, so no load is emitted for it.
    if (Pages[I].isZero())
      continue;
    Value *Offset =
        B.CreateConstInBoundsGEP2_64(IndicatorTy, Indicator, 0, I, "cpu_feature_offset");
    // Programs finalised on several threads at once run their constructors
    // together: each stores the same words while the others test them.
    LoadInst *Word = B.CreateAlignedLoad(Int64, Offset, Align(8), "cpu_feature_indicator");
    Word->setAtomic(AtomicOrdering::Monotonic);
    Constant *Page = ConstantInt::get(Int64, Pages[I].getZExtValue());
    Value *Join = B.CreateAnd(Word, Page, "cpu_feature_join");
    // Comparing with the mask, not with zero, requires all its bits: mask 5 against word 4 leaves
    // 4, and the test fails.
    Value *Check = B.CreateICmpEQ(Join, Page, "cpu_feature_check");
    Result = Result ? B.CreateAnd(Result, Check, "page_join") : Check;
  }
  return Result ? Result : ConstantInt::getTrue(C);
}

// Runs the initialiser either at the builder's position (Call) or as a global constructor. Without
// Call, a function already in the module ends the work, so repeated requests list the constructor
// once.
void X86::emitCpuFeaturesInit(IRBuilderBase &B, bool Call, bool Flag) {
  Module *M = B.GetInsertBlock()->getModule();
  const StringRef Name = getCpuFeaturesInitName(Flag);
  if (Function *Existing = M->getFunction(Name)) {
    // The convention is copied because a call that disagrees with its callee's is undefined
    // behaviour in LLVM IR.
    if (Call)
      B.CreateCall(Existing->getFunctionType(), Existing)->setCallingConv(
          Existing->getCallingConv());
    return;
  }
  // The run time's entry points use the C calling convention.
  FunctionType *Ty = FunctionType::get(B.getVoidTy(), /*isVarArg=*/false);
  Function *Init = Function::Create(Ty, GlobalValue::ExternalLinkage, Name, M);
  Init->setCallingConv(CallingConv::C);
  // Priority 0 puts the constructor ahead of those with the default 65535.
  if (Call)
    B.CreateCall(Ty, Init);
  else
    appendToGlobalCtors(*M, Init, /*Priority=*/0);
}

Value *llvm::formResolverCondition(IRBuilderBase &B, const MultiVersionResolverOption &Option,
                                   bool UseFeatureBitmap, bool Flag) {
  Value *ModelTest = nullptr;
  if (!Option.Architecture.empty())
    ModelTest = B.getFalse();
  // An option naming neither architecture nor features gets a constant true and so matches on any
  // processor.
  if (Option.Features.empty())
    return ModelTest ? ModelTest : B.getTrue();
  Value *FeatureTest = nullptr;
  if (UseFeatureBitmap) {
    SmallVector<StringRef, 16> Names(Option.Features.begin(), Option.Features.end());
    const X86::CpuFeatureBitmap Bitmap = X86::getCpuFeatureBitmap(Names, true);
    // Bitmap words 0 and 1 become the masks for indicator words 0 and 1.
    const APSInt Pages[] = {APSInt(APInt(64, Bitmap[0]), /*isUnsigned=*/true),
                            APSInt(APInt(64, Bitmap[1]), /*isUnsigned=*/true)};
    FeatureTest = X86::mayIUseCpuFeatureHelper(B, Pages, Flag);
  } else {
    FeatureTest = B.getFalse();
  }
  return ModelTest ? B.CreateAnd(ModelTest, FeatureTest) : FeatureTest;
}
