//===- VectorVariantSignature.cpp - Signatures of SIMD variants -----------===//

#include "VecClone/VectorVariantSignature.h"
#include "Utils/VFABIDemangle.h"

#include "llvm/IR/AttributeMask.h"
#include "llvm/IR/Attributes.h"
#include "llvm/IR/CallingConv.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// i1, or a vector of i1, with i8 elements.
Type *widenBoolean(Type *Ty) {
  // i1 becomes i8 and <4 x i1> becomes <4 x i8>; other types come back unchanged.
  Type *Element = Ty->getScalarType();
  if (!Element->isIntegerTy(1))
    return Ty;
  Type *Byte = Type::getInt8Ty(Ty->getContext());
  if (auto *Vector = dyn_cast<VectorType>(Ty))
    return VectorType::get(Byte, Vector->getElementCount());
  return Byte;
}

/// The physical type of one chunk of a logical argument of `Chunks` chunks.
Type *chunkType(Type *Logical, unsigned Chunks) {
  if (Chunks <= 1)
    return Logical;
  // <16 x float> in 2 chunks gives <8 x float>. The division must be exact or lanes would be lost;
  // the legalizer returns only counts that divide the lanes.
  auto *Vector = cast<FixedVectorType>(Logical);
  return FixedVectorType::get(Vector->getElementType(), Vector->getNumElements() / Chunks);
}

} // namespace

// The kinds passed as one value per lane. The signature builder widens by this test and the
// legalizer casts to a vector type by it, so both must keep using the same one.
bool vpo::isVectorKind(VFParamKind Kind) {
  return Kind == VFParamKind::Vector || Kind == VFParamKind::OMP_LinearVal ||
         Kind == VFParamKind::OMP_LinearValPos || Kind == VFParamKind::GlobalPredicate;
}

bool vpo::hasStepPosition(VFParamKind Kind) {
  // A range test that depends on the enumerators with a step position being contiguous in
  // VFParamKind.
  return Kind >= VFParamKind::OMP_LinearPos && Kind <= VFParamKind::OMP_LinearUValPos;
}

bool vpo::isKVLMDeviceScalarFunctionName(StringRef Name) {
  return Name.size() >= 14 && Name.starts_with("__kvlm_device_");
}

// Takes the return type or, for a void function, the type of the first vector parameter. With
// neither, or with a type such as a struct or vector, the answer is i32.
Type *vpo::calcCharacteristicType(const Function &F, const VFInfo &Info) {
  Type *Ty = F.getReturnType();
  if (Ty->isVoidTy()) {
    Ty = nullptr;
    for (const VFParameter &Parameter : Info.Shape.Parameters)
      if (Parameter.ParamKind == VFParamKind::Vector && Parameter.ParamPos < F.arg_size()) {
        Ty = F.getArg(Parameter.ParamPos)->getType();
        break;
      }
  }
  LLVMContext &C = F.getContext();
  if (!Ty)
    return Type::getInt32Ty(C);
  // A pointer counts as an integer of its address space's width, so a 64-bit pointer gives i64.
  if (auto *Pointer = dyn_cast<PointerType>(Ty))
    return Type::getIntNTy(C, F.getDataLayout().getPointerSizeInBits(Pointer->getAddressSpace()));
  if (Ty->isIntegerTy() || Ty->isFloatingPointTy() || Ty->isX86_AMXTy() || Ty->isTargetExtTy())
    return Ty;
  return Type::getInt32Ty(C);
}

bool vpo::isWidenableType(Type *Ty) {
  // A fixed vector is judged by its element type, since widening flattens it into one longer
  // vector.
  if (auto *Vector = dyn_cast<FixedVectorType>(Ty))
    Ty = Vector->getElementType();
  return VectorType::isValidElementType(Ty);
}

// With a VF of 4, float becomes <4 x float>, <3 x float> becomes <12 x float> and i1 becomes <4 x
// i8>.
Type *vpo::widenTypeForVariant(Type *Ty, unsigned VF) {
  Ty = widenBoolean(Ty);
  if (auto *Vector = dyn_cast<VectorType>(Ty))
    return FixedVectorType::get(Vector->getElementType(),
                                VF * Vector->getElementCount().getKnownMinValue());
  return FixedVectorType::get(Ty, VF);
}

void vpo::buildVectorVariantLogicalSignature(const Function &F, const VFInfo &Info,
                                             Type *MaskElementType,
                                             SmallVectorImpl<Type *> &LogicalArgTypes,
                                             Type *&LogicalReturnType) {
  const unsigned VF = Info.Shape.VF.getKnownMinValue();
  LogicalArgTypes.clear();
  for (const VFParameter &Parameter : Info.Shape.Parameters) {
    // The mask has no counterpart among the scalar function's arguments, so it is skipped here and
    // appended after the loop. Its place at the end is what the legalizer and the packed-mask code
    // below rely on.
    if (Parameter.ParamKind == VFParamKind::GlobalPredicate)
      continue;
    Type *Ty = F.getArg(Parameter.ParamPos)->getType();
    LogicalArgTypes.push_back(isVectorKind(Parameter.ParamKind) ? widenTypeForVariant(Ty, VF)
                                                                : Ty);
  }
  if (Info.isMasked())
    LogicalArgTypes.push_back(widenTypeForVariant(MaskElementType, VF));
  Type *Return = F.getReturnType();
  LogicalReturnType = Return->isVoidTy() ? Return : widenTypeForVariant(Return, VF);
}

// Turns the logical signature into the physical one and declares the variant. VariantType is an
// output, set even when the result is null.
Function *vpo::getOrInsertVectorVariantFunction(FunctionType *&VariantType, Function &F,
                                                const VFInfo &Info,
                                                ArrayRef<Type *> LogicalArgTypes,
                                                Type *LogicalReturnType,
                                                ArrayRef<unsigned> ArgChunks,
                                                unsigned ReturnChunks) {
  const bool PackedMask = CompilationUtils::hasPackedMask(Info);
  const bool Chunked =
      ReturnChunks > 1 || any_of(ArgChunks, [](unsigned Chunks) { return Chunks > 1; });
  SmallVector<Type *, 8> Params;
  Type *Return = LogicalReturnType;
  if (PackedMask || Chunked) {
    // Each logical argument expands in place into its chunks: <16 x float> in 2 chunks becomes two
    // neighbouring <8 x float> parameters. A packed mask is recognised by its last position and
    // typed by the lanes of one chunk, not of the whole variant.
    for (auto [Index, Logical] : enumerate(LogicalArgTypes)) {
      const unsigned Chunks = ArgChunks[Index];
      Type *Chunk = chunkType(Logical, Chunks);
      if (PackedMask && Index + 1 == LogicalArgTypes.size())
        Chunk = CompilationUtils::getPackedMaskArgumentTy(
            F.getContext(), cast<FixedVectorType>(Chunk)->getNumElements());
      Params.append(std::max(Chunks, 1u), Chunk);
    }
    // A split return comes back as a literal struct with one field per chunk, so <16 x float> in 2
    // chunks is { <8 x float>, <8 x float> }.
    if (ReturnChunks > 1)
      Return = StructType::get(F.getContext(),
                               SmallVector<Type *, 4>(ReturnChunks,
                                                      chunkType(LogicalReturnType, ReturnChunks)));
  } else {
    Params.assign(LogicalArgTypes.begin(), LogicalArgTypes.end());
  }
  VariantType = FunctionType::get(Return, Params, /*isVarArg=*/false);

  Module &M = *F.getParent();
  // An existing function is reused only if its type matches exactly, and its attributes are left
  // as they are. Creating a second one would make LLVM rename it, and the variant would lose its
  // ABI name.
  if (Function *Existing = M.getFunction(Info.VectorName))
    return Existing->getFunctionType() == VariantType ? Existing : nullptr;
  Function *Variant =
      Function::Create(VariantType, F.getLinkage(), F.getAddressSpace(), Info.VectorName, &M);
  updateVectorVariantAttributes(*Variant, F, Info, LogicalArgTypes, ArgChunks);
  return Variant;
}

void vpo::updateVectorVariantAttributes(Function &Variant, const Function &F, const VFInfo &Info,
                                        ArrayRef<Type *> LogicalArgTypes,
                                        ArrayRef<unsigned> ArgChunks) {
  const AttributeList Scalar = F.getAttributes();
  LLVMContext &C = F.getContext();
  SmallVector<AttributeSet, 8> ParamAttrs;
  for (auto [Index, Logical] : enumerate(LogicalArgTypes)) {
    // The mask lies past the scalar function's arguments and starts with no attributes.
    AttributeSet Set =
        Index < F.arg_size() ? Scalar.getParamAttrs(Index) : AttributeSet();
    // Widening makes some attributes invalid: signext on an i32, for example, cannot stay on a
    // vector of i32.
    Set = Set.removeAttributes(C, AttributeFuncs::typeIncompatible(Logical, Set));
    if (Logical->isVectorTy())
      Set = Set.removeAttribute(C, Attribute::ByVal).removeAttribute(C, Attribute::StructRet);
    // The set is repeated per chunk so that attribute positions match the physical parameters. An
    // argument in 2 chunks takes two slots and moves all later ones up by one.
    ParamAttrs.append(ArgChunks[Index], Set);
  }
  AttributeSet ReturnAttrs = Scalar.getRetAttrs();
  ReturnAttrs = ReturnAttrs.removeAttributes(
      C, AttributeFuncs::typeIncompatible(Variant.getReturnType(), ReturnAttrs));

  // Must come first: it also copies the scalar function's attribute list and calling convention,
  // which the lines below replace. Run later, it would bring back parameter attributes that no
  // longer line up.
  Variant.copyAttributesFrom(&F);
  Variant.setAttributes(AttributeList::get(C, Scalar.getFnAttrs(), ReturnAttrs, ParamAttrs));
  // Limits such as memory(none) on the scalar function are not carried over to the variant.
  Variant.setMemoryEffects(MemoryEffects::unknown());
  if (CompilationUtils::isZemyxVFABIMangling(Info))
    Variant.setCallingConv(CallingConv::X86_RegCall);
  Variant.setVisibility(F.getVisibility());
}
