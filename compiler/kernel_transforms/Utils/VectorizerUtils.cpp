//===- VectorizerUtils.cpp - Helpers of the vector-variant passes ---------===//

#include "Utils/VectorizerUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/VFABIDemangler.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

bool llvm::SYCLEnableO0Vectorization = false;
static cl::opt<bool, true> EnableO0VectorizationOption(
    "sycl-enable-o0-vectorization", cl::location(SYCLEnableO0Vectorization),
    cl::Hidden, cl::desc("Enable vectorization at O0 optimization level"));

bool llvm::SYCLEnableSubGroupEmulation = true;
static cl::opt<bool, true> EnableSubGroupEmulationOption(
    "sycl-enable-subgroup-emulation", cl::location(SYCLEnableSubGroupEmulation),
    cl::Hidden, cl::desc("Enable sub-group emulation"));

bool llvm::SYCLEnableByvalByrefFunctionCallVectorization = false;
static cl::opt<bool, true> EnableByvalByrefFunctionCallVectorizationOption(
    "sycl-enable-byval-byref-function-call-vectorization",
    cl::location(SYCLEnableByvalByrefFunctionCallVectorization), cl::Hidden,
    cl::desc("Enable direct function call vectorization for byval/byref functions"));

bool llvm::SYCLEnableVectorVariantPasses = true;
static cl::opt<bool, true> EnableVectorVariantPassesOption(
    "sycl-enable-vector-variant-passes", cl::location(SYCLEnableVectorVariantPasses),
    cl::Hidden, cl::desc("Enable vector-variant/vector_function_ptrs attributes processing."));

Value *VectorizerUtils::createBroadcast(Value *V, unsigned Width,
                                        Instruction *InsertBefore) {
  auto *vectorTy = FixedVectorType::get(V->getType(), Width);
  LLVMContext &context = V->getContext();
  auto *insert = InsertElementInst::Create(
      UndefValue::get(vectorTy), V, ConstantInt::get(Type::getInt32Ty(context), 0),
      "insert", InsertBefore->getIterator());
  auto *zeros = ConstantAggregateZero::get(
      FixedVectorType::get(Type::getInt32Ty(context), Width));
  auto *shuffle = new ShuffleVectorInst(insert, UndefValue::get(vectorTy), zeros,
                                        "vector", InsertBefore->getIterator());
  if (auto *I = dyn_cast<Instruction>(V)) {
    insert->setDebugLoc(I->getDebugLoc());
    shuffle->setDebugLoc(I->getDebugLoc());
  }
  return shuffle;
}

unsigned VectorizerUtils::getVFLength(const VFInfo &Info) {
  return Info.Shape.VF.getKnownMinValue();
}

bool VectorizerUtils::VFParamIsVector(const VFParameter &Param) {
  return Param.ParamKind == VFParamKind::Vector ||
         Param.ParamKind == VFParamKind::GlobalPredicate;
}

bool VectorizerUtils::VFParamIsUniform(const VFParameter &Param) {
  return Param.ParamKind == VFParamKind::OMP_Uniform;
}

bool VectorizerUtils::VFIsMasked(const VFInfo &Info) {
  return !Info.Shape.Parameters.empty() &&
         Info.Shape.Parameters.back().ParamKind == VFParamKind::GlobalPredicate;
}

bool VectorizerUtils::isSafeIntrinsic(Intrinsic::ID ID) {
  switch (ID) {
  case Intrinsic::annotation:
  case Intrinsic::assume:
  case Intrinsic::dbg_declare:
  case Intrinsic::dbg_label:
  case Intrinsic::dbg_value:
  case Intrinsic::invariant_end:
  case Intrinsic::invariant_start:
  case Intrinsic::lifetime_end:
  case Intrinsic::lifetime_start:
  case Intrinsic::ptr_annotation:
  case Intrinsic::var_annotation:
    return true;
  default:
    return false;
  }
}

Value *VectorizerUtils::createVectorMaskArg(IRBuilderBase &Builder, Type *CharacteristicType,
                                           Value *Mask) {
  const unsigned Lanes = cast<FixedVectorType>(Mask->getType())->getNumElements();
  unsigned Width = CharacteristicType->getPrimitiveSizeInBits().getFixedValue();
  if (CharacteristicType->isIntegerTy(1))
    Width = 8;
  auto *IntegerMaskTy =
      FixedVectorType::get(Builder.getIntNTy(Width), Lanes);
  Value *Extended = Builder.CreateSExt(Mask, IntegerMaskTy, "maskext");
  if (CharacteristicType->isIntegerTy())
    return Extended;
  return Builder.CreateBitCast(Extended, FixedVectorType::get(CharacteristicType, Lanes),
                               "maskcast");
}
