//===- VariantProcessors.h - Processors of SIMD variants --------*- C++ -*-===//
//
// The processor a variant of an x86 instruction-set class is built for
// ("x86-64" for SSE, the tiers "tarvo2", "tarvo3" and "tarvo4" for AVX, AVX2
// and AVX512), and what a processor name of a variant list means in LLVM
// terms: a generic LLVM processor plus the features the tier table gives.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECCLONE_VARIANTPROCESSORS_H
#define ZEMYX_VPO_VECCLONE_VARIANTPROCESSORS_H

#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/VFABIDemangler.h"

#include <optional>
#include <string>

namespace llvm {

class Function;
class TargetMachine;

namespace vpo {

/// An LLVM processor with every feature it has (names without sign).
struct VariantProcessor {
  std::string CPU;
  SmallVector<std::string, 48> Features;
};

/// The processor row of an x86 class; empty for the other classes.
StringRef getProcessorForISA(VFISAKind ISA);

/// A tier name or "x86-64" in LLVM terms; nothing for any other name.
std::optional<VariantProcessor> lookupVariantProcessor(StringRef Name);

/// The features `F` is built with: those of its "target-cpu" (the target
/// machine's processor when it has none) and the target machine's, then its
/// "target-features", each with what it implies. `TM` may be null.
StringMap<bool> getFunctionFeatures(const Function &F, const TargetMachine *TM);

/// Whether every feature of `Processor` (with what it implies) is among
/// `Features`.
bool hasAllFeatures(const StringMap<bool> &Features, const VariantProcessor &Processor);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECCLONE_VARIANTPROCESSORS_H
