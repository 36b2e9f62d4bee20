//===- VectorVariantSignature.h - Signatures of SIMD variants ---*- C++ -*-===//
//
// How a scalar function's signature becomes that of one of its SIMD
// variants: the characteristic type, the logical (widened) signature, the
// physical one after legalisation into register-sized chunks, and the
// variant's attributes.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECCLONE_VECTORVARIANTSIGNATURE_H
#define ZEMYX_VPO_VECCLONE_VECTORVARIANTSIGNATURE_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/VFABIDemangler.h"

namespace llvm {

class DataLayout;
class Function;
class FunctionType;
class Type;

namespace vpo {

/// Kinds whose values differ per lane and travel as vectors.
bool isVectorKind(VFParamKind Kind);
/// The linear kinds whose step is held in a parameter.
bool hasStepPosition(VFParamKind Kind);

/// The name of a device math function of the vector-math library.
bool isKVLMDeviceScalarFunctionName(StringRef Name);

/// The type the variant's lanes are counted in: the return type, else the
/// first vector parameter's, else i32; pointers as integers of their width,
/// vectors and other non-scalar types as i32.
Type *calcCharacteristicType(const Function &F, const VFInfo &Info);

/// Whether `Ty` can be widened across lanes.
bool isWidenableType(Type *Ty);
/// `Ty` for `VF` lanes: i1 elements become i8; a scalar becomes a vector of
/// `VF`, a vector of N elements one of `VF` × N.
Type *widenTypeForVariant(Type *Ty, unsigned VF);

/// The variant's logical signature: vector kinds widened, the others as
/// they are, the widened `MaskElementType` appended for a masked variant.
void buildVectorVariantLogicalSignature(const Function &F, const VFInfo &Info,
                                        Type *MaskElementType,
                                        SmallVectorImpl<Type *> &LogicalArgTypes,
                                        Type *&LogicalReturnType);

/// The variant function: the module's function named `Info.VectorName`
/// (null when its type is not the physical signature), or a new one of the
/// physical signature (each logical argument split into its chunks, a
/// packed mask as an integer, a chunked return as a structure) with `F`'s
/// linkage and the variant's attributes.
Function *getOrInsertVectorVariantFunction(FunctionType *&VariantType, Function &F,
                                           const VFInfo &Info,
                                           ArrayRef<Type *> LogicalArgTypes,
                                           Type *LogicalReturnType,
                                           ArrayRef<unsigned> ArgChunks, unsigned ReturnChunks);

/// Writes the variant's attributes from `F`'s: parameter attributes that
/// suit the new types, repeated per chunk; `F`'s function attributes and
/// global properties; unrestricted memory; the register convention for
/// cmdtarget variants; no byval or sret on vectors.
void updateVectorVariantAttributes(Function &Variant, const Function &F, const VFInfo &Info,
                                   ArrayRef<Type *> LogicalArgTypes, ArrayRef<unsigned> ArgChunks);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECCLONE_VECTORVARIANTSIGNATURE_H
