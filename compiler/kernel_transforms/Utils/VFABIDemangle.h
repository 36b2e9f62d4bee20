//===- VFABIDemangle.h - Vector-function ABI names of vector variants -----===//
//
// Decodes the names that list a function's vector variants (the function
// attribute "vector-variants" and the built-in vector-variant table):
//
//   _ZGV <isa> <N|M> <vlen> <parameter codes> _ <scalar name> [(<vector name>)]
//
// isa: b or x SSE, c or y AVX, d or Y AVX2, e or Z AVX512, n Advanced SIMD,
// s SVE, r RVV, any other letter or "_unknown_" unknown, "_LLVM_" LLVM's own
// (which needs the vector name). vlen: 1 to 4294967295, or "x" (scalable,
// SVE and RVV only). Parameter codes: v or t vector, u uniform, l/R/L/U
// linear (plain, reference, value, unsigned value) with an optional step
// ("n" negates it, no number means 1; it must fit in 32 bits) or "s" and the
// position of a uniform parameter holding it, each optionally followed by "a"
// and a power-of-two alignment. A masked variant ("M") gains a trailing
// global-predicate parameter. The scalar name runs to the first "(". Without
// a vector name the whole name is the vector name.
//
// A vector name beginning "_ZGV" with x, y, Y or Z in fifth place is a
// cmdtarget variant: the register-based convention of our own.
//
//===----------------------------------------------------------------------===//

#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/VFABIDemangler.h"

#include <optional>
#include <string>

namespace llvm {

class IntegerType;
class LLVMContext;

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

/// The canonical name of `Info`: decoding it gives `Info` back. The vector
/// name is written in parentheses unless it is the name itself.
std::string mangleVectorVariant(const VFInfo &Info);

/// A variant description together with its full name: the name that lists
/// it in "vector-variants", "<mangled name>(<vector name>)" or just the
/// mangled name when that is the vector name.
struct NamedVFInfo {
  VFInfo Info;
  std::string FullName;

  /// The variant of ISA, mask, `VF` and one parameter per kind (position
  /// i, no step, no alignment), a global-predicate parameter appended when
  /// `Masked`. Without `VectorName` the mangled name is both the vector name
  /// and the full name.
  static NamedVFInfo get(VFISAKind ISA, bool Masked, unsigned VF,
                         ArrayRef<VFParamKind> Kinds, StringRef ScalarName,
                         StringRef VectorName = "");

  /// Rebuilds the mangled name from the current ISA, VF, parameters (those
  /// before the first global predicate; masked when there is one) and
  /// scalar name. A vector name that was a mangled name ("_ZGV...") is
  /// replaced by the new one; any other is kept in the full name's
  /// parentheses.
  void recomputeNames();
};

/// The variant uses the cmdtarget convention (see above).
bool isZemyxVFABIMangling(const VFInfo &Info);

/// A masked cmdtarget AVX512 variant: its mask is an integer bit set.
bool hasPackedMask(const VFInfo &Info);

/// The integer that carries a packed mask of `Lanes` lanes: i32 up to 32
/// lanes, i64 above.
IntegerType *getPackedMaskArgumentTy(LLVMContext &Context, unsigned Lanes);

/// The instruction-set class of an ISA token ("b"/"x", "c"/"y", "d"/"Y",
/// "e"/"Z", "n", "s", "r", "_LLVM_"); VFISAKind::Unknown for any other.
VFISAKind isaKindOfToken(StringRef Token);

/// The instruction-set class "sycl-vector-variant-isa-encoding-override"
/// gives in place of the target's; nothing when the option was not given.
std::optional<VFISAKind> getVectorVariantISAOverride();

} // namespace CompilationUtils
} // namespace llvm
