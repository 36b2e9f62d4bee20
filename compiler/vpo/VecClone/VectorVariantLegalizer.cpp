//===- VectorVariantLegalizer.cpp - Register chunks of variants -----------===//

#include "VecClone/VectorVariantLegalizer.h"
#include "Utils/VFABIDemangle.h"
#include "VecClone/VariantProcessors.h"
#include "VecClone/VectorVariantSignature.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Target/TargetMachine.h"

using namespace llvm;
using namespace llvm::vpo;

// Works out in how many equal pieces each widened argument and the return value are passed.
// calcVectorVariantLegalizationInfo starts from one piece everywhere and, for variants that
// qualify, asks getNumberOfParts about each vector. The count comes from the target info of a
// dummy declaration that rowTTI creates on first use and keeps per class, so it follows the
// variant's class and not the scalar function's attributes. A count of 0 rejects the variant.
bool vpo::VecCloneLegalizeEnabled = true;

static cl::opt<bool, true> VecCloneLegalizeEnabledOpt(
    "vec-clone-legalize-enabled", cl::Hidden, cl::location(VecCloneLegalizeEnabled),
    cl::init(true),
    cl::desc("Enable arguments and return value legalization for -vecabi=cmdtarget vector "
             "variants."));

VectorVariantLegalizer::VectorVariantLegalizer(const TargetMachine *TM, const Module &M)
    : TM(TM), Rows(std::make_unique<Module>("vec-clone-processor-rows", M.getContext())) {
  // The scratch module needs the real module's layout and triple, since type sizes and part counts
  // are computed against them.
  Rows->setDataLayout(M.getDataLayout());
  Rows->setTargetTriple(M.getTargetTriple());
}

// Defined here, where TargetTransformInfo is complete, because the header only declares it and the
// map owns such objects.
VectorVariantLegalizer::~VectorVariantLegalizer() = default;

// Needs a non-null TM, which calcVectorVariantLegalizationInfo checks before it gets here. A class
// without a known processor gets a declaration with no attributes.
const TargetTransformInfo &VectorVariantLegalizer::rowTTI(VFISAKind ISA) {
  std::unique_ptr<TargetTransformInfo> &Slot = RowTTIs[static_cast<unsigned>(ISA)];
  if (!Slot) {
    Function *Row = Function::Create(FunctionType::get(Type::getVoidTy(Rows->getContext()), false),
                                     GlobalValue::ExternalLinkage, "", Rows.get());
    if (std::optional<VariantProcessor> Processor =
            lookupVariantProcessor(getProcessorForISA(ISA))) {
      Row->addFnAttr("target-cpu", Processor->CPU);
      Row->addFnAttr("target-features", (Twine("+") + join(Processor->Features, ",+")).str());
    }
    Slot = std::make_unique<TargetTransformInfo>(TM->getTargetTransformInfo(*Row));
  }
  return *Slot;
}

unsigned VectorVariantLegalizer::getNumberOfParts(VFISAKind ISA, FixedVectorType *Ty) {
  const unsigned Lanes = Ty->getNumElements();
  // Zero means "cannot be passed" throughout this method; the lane limit is 128 for AVX512 and 32
  // for the other classes.
  if (Lanes > (ISA == VFISAKind::AVX512 ? 128u : 32u))
    return 0;
  Type *Element = Ty->getElementType();
  const bool IntegerLike = Element->isIntegerTy() || Element->isPointerTy();
  if (ISA == VFISAKind::AVX && IntegerLike && !isPowerOf2_32(Lanes))
    return 0;
  unsigned Parts = rowTTI(ISA).getNumberOfParts(Ty);
  // Integer and pointer vectors of the AVX class are passed in halves once they exceed 128 bits.
  // For <8 x i32>, 256 bits, a reported count of 1 becomes 2, so each chunk holds 4 lanes.
  if (ISA == VFISAKind::AVX && IntegerLike &&
      Lanes * Rows->getDataLayout().getTypeSizeInBits(Element).getFixedValue() > 128)
    Parts *= 2;
  // A chunk holds whole lanes.
  return Parts && Lanes % Parts == 0 ? Parts : 0;
}

bool VectorVariantLegalizer::calcVectorVariantLegalizationInfo(
    SmallVectorImpl<unsigned> &ArgChunks, unsigned &ReturnChunks,
    ArrayRef<Type *> LogicalArgTypes, Type *LogicalReturnType, const VFInfo &Info) {
  // Set before the early exit, so callers get valid counts of 1 even when nothing is split.
  ArgChunks.assign(LogicalArgTypes.size(), 1);
  ReturnChunks = 1;
  const VFISAKind ISA = Info.ISA;
  const bool X86Class = ISA == VFISAKind::SSE || ISA == VFISAKind::AVX ||
                        ISA == VFISAKind::AVX2 || ISA == VFISAKind::AVX512;
  if (!VecCloneLegalizeEnabled || !TM || !TM->getTargetTriple().isX86() || !X86Class ||
      !CompilationUtils::isZemyxVFABIMangling(Info))
    return true;

  // Logical arguments follow the parameters, the mask last.
  for (auto [Index, Logical] : enumerate(LogicalArgTypes)) {
    const VFParamKind Kind = Index < Info.Shape.Parameters.size()
                                 ? Info.Shape.Parameters[Index].ParamKind
                                 : VFParamKind::GlobalPredicate;
    if (!isVectorKind(Kind))
      continue;
    // The cast relies on the logical signature having widened exactly the kinds that isVectorKind
    // accepts; the mask, past the end of the parameters, is treated as one of them.
    ArgChunks[Index] = getNumberOfParts(ISA, cast<FixedVectorType>(Logical));
    if (ArgChunks[Index] == 0)
      return false;
  }
  if (!LogicalReturnType->isVoidTy()) {
    ReturnChunks = getNumberOfParts(ISA, cast<FixedVectorType>(LogicalReturnType));
    if (ReturnChunks == 0)
      return false;
  }
  return true;
}
