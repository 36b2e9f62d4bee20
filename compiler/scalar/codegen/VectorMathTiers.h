//===- VectorMathTiers.h - Processor tiers of the vector-math libraries -*- C++ -*-===//
//
// Each processor tier ("a1" ... "a5") has a vector-math library of its own,
// libocl_kvlm_<tier>.so. The built-in library's calls into it and the calls
// the math-library mapping makes both use the tier's calling convention.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_CODEGEN_VECTORMATHTIERS_H
#define ZEMYX_SCALAR_CODEGEN_VECTORMATHTIERS_H

#include "llvm/ADT/StringRef.h"

namespace llvm {

class MCSubtargetInfo;

/// The calling convention of the vector-math entry points of a tier suffix;
/// the C convention for an unknown suffix.
unsigned getVectorMathCallingConv(StringRef Suffix);

/// Whether code of the tier prefers 512-bit vectors.
bool prefersWideVectors(StringRef Suffix);

/// Width in bits of the widest vector register the tier's library uses; 0
/// for an unknown suffix.
unsigned getVectorMathRegisterBits(StringRef Suffix);

/// The 64-bit tier whose library code a subtarget runs: "a4" with
/// AVX-512F, "a3" with AVX2, "a2" with AVX, else "a1". Machines the
/// compiler core makes carry their tier in their options record; this
/// serves the others (tools, tests).
StringRef getVectorMathTierForSubtarget(const MCSubtargetInfo &STI);

} // namespace llvm

#endif // ZEMYX_SCALAR_CODEGEN_VECTORMATHTIERS_H
