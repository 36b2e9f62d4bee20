//===- VFABIDemangle.h - Vector-function ABI names of vector variants -----===//
//
// Decodes the names that list a function's vector variants (the function
// attribute "vector-variants" and the built-in vector-variant table):
//
//   _ZGV <isa> <N|M> <vlen> <parameter codes> _ <scalar name> [(<vector name>)]
//
// isa: b SSE, c AVX, d AVX2, e AVX512, n Advanced SIMD, s SVE, r RVV,
// "_LLVM_" LLVM's own. Parameter codes: v vector, u uniform, l/R/L/U linear
// (plain, reference, value, unsigned value) with an optional step ("n" for a
// negative one, "s" and a parameter position for a step held in a uniform
// parameter), each optionally followed by "a" and an alignment. A masked
// variant ("M") gains a trailing global-predicate parameter. An empty
// parameter list is accepted. Without a vector name the whole name is the
// vector name.
//
//===----------------------------------------------------------------------===//

#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/VFABIDemangler.h"

#include <optional>
#include <string>

namespace llvm {
namespace CompilationUtils {

/// The variant that `MangledName` describes; nothing when it is not such a
/// name.
std::optional<VFInfo> demangleForVFABI(StringRef MangledName);

/// The variant name of a vector function, the inverse of demangleForVFABI:
/// "_ZGV", the ISA token, "M" or "N", `VF`, one code per parameter ("v",
/// "u", "l"/"R"/"L"/"U" with a step other than 1, "n" before a negative
/// one, "s" and a position for a step in a parameter, "a" and an
/// alignment), "_", `ScalarName`, and "(" `VectorName` ")" when
/// `VectorName` is not empty. A global-predicate parameter (the mask of a
/// masked variant) has no code.
std::string mangleVectorVariant(VFISAKind ISA, bool Masked, unsigned VF,
                                ArrayRef<VFParameter> Parameters,
                                StringRef ScalarName, StringRef VectorName);

/// The instruction-set class of an ISA token ("b", "c", "d", "e", "n", "s",
/// "r", "_LLVM_"); VFISAKind::Unknown for any other.
VFISAKind isaKindOfToken(StringRef Token);

/// The instruction-set class "sycl-vector-variant-isa-encoding-override"
/// gives in place of the target's; nothing when the option was not given.
std::optional<VFISAKind> getVectorVariantISAOverride();

} // namespace CompilationUtils
} // namespace llvm
