#pragma once

// How code calls the built-in library of a processor tier. The built-in
// bitcode calls the vector-math layer under tier-neutral names
// ("__ocl_kvlm_shared<name>"); code built for a tier calls the tier's
// vector-math library ("__ocl_kvlm_<sfx><name>") under that library's calling
// convention.

#include <llvm/ADT/StringRef.h>

namespace llvm {
class Module;
}

namespace Zemyx::OpenCL::DeviceBackend {

/// The calling convention of the vector-math entry points of a tier suffix
/// ("a1" to "a5"); the C convention for an unknown suffix.
unsigned GetVectorMathCallingConv(llvm::StringRef suffix);

/// Whether code of the tier prefers 512-bit vectors.
bool PrefersWideVectors(llvm::StringRef suffix);

/// Prepares an x86-64 module with imported built-ins for a tier: vector-math
/// calls get the tier's names and convention, the SPIR conventions become the
/// C convention, functions other than the tier clones of processor dispatch
/// lose their own processor attributes and, for the
/// 512-bit tiers, every defined function gets "prefer-vector-width"="512".
void ApplyBuiltinTier(llvm::Module& module, llvm::StringRef suffix);

} // namespace Zemyx::OpenCL::DeviceBackend
