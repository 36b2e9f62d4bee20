//===- Zemyx_UVKUtils.h - Math-library call utilities -------------*- C++ -*-===//
//
// What the passes that create or lower vector-math calls share: the
// vector-math calling-convention numbers of the catalogue's names, the
// vector type a vector-math function works on, and the accuracy attributes
// a call carries.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_MATHLIB_ZEMYX_UVKUTILS_H
#define ZEMYX_SCALAR_MATHLIB_ZEMYX_UVKUTILS_H

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/Attributes.h"

#include <optional>

namespace llvm {

class CallInst;
class FunctionType;
class VectorType;

/// The conventions of the catalogue, by register width: legacy 212 (up to
/// 128 bits), 213 (256), 214 (512); unified = legacy + 6; 222 for 256-bit
/// calls of entry points written with AVX or AVX2 code; 221 for the CPU
/// feature initialisation routines. Code generation uses the tier's
/// convention (getVectorMathCallingConv); these numbers describe the width.
namespace KVLMCallingConv {
enum : unsigned {
  Legacy128 = 212,
  Legacy256 = 213,
  Legacy512 = 214,
  Unified128 = 218,
  Unified256 = 219,
  Unified512 = 220,
  FeaturesInit = 221,
  AvxImplementation256 = 222,
};
} // namespace KVLMCallingConv

/// True for 212, 213, 214, 218, 219, 220 and 222.
bool isKVLMCallingConv(unsigned CC);

/// The legacy number of a unified convention (CC - 6).
unsigned getLegacyCKVLMCallingConvFromUnified(unsigned CC);

/// The function's return type, or the first member of a returned non-empty
/// structure, when that is a vector; else null.
VectorType *getVectorTypeForCKVLMFunction(FunctionType *FTy);

/// The unified convention of a "__kvlm_" name by its vector width (218,
/// 219, 220), or of an "__ocl_kvlm_" name by its dispatch code; none for
/// other names and widths.
std::optional<unsigned> getKVLMCallingConvByNameAndType(StringRef Name, FunctionType *FTy);

/// The convention of an "__ocl_kvlm_<code>_..." name by its dispatch code.
std::optional<unsigned> getOCLKVLMCallingConvByName(StringRef Name);

/// The call's string function attributes whose kind begins with "zor-", in
/// attribute-set order.
AttrBuilder getZORAttributes(CallInst *CI);

/// True for the seven CPU-feature initialisation routines, which take the
/// convention 221.
bool shouldUseZemyxFeaturesInitCallConv(StringRef Name);

} // namespace llvm

#endif // ZEMYX_SCALAR_MATHLIB_ZEMYX_UVKUTILS_H
