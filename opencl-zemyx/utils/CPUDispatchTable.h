#pragma once

// The tables processor-dispatch code is built from and tested against: the
// processor-feature table of the feature indicator (a bit per feature, in
// two 64-bit words) and the dispatch processors, which are the processor
// tiers, each with its mangling letter, its generic LLVM processor and its
// features. The compiler builds run-time tests from them; the run time fills
// the indicator words in the same numbering.

#include <llvm/ADT/ArrayRef.h>
#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/StringRef.h>

#include <array>
#include <cstdint>
#include <string>

namespace llvm::X86
{

/// Two words of feature bits: bit (position mod 64) of word (position / 64).
using CpuFeatureBitmap = std::array<uint64_t, 2>;

/// One entry of the indicator's feature table.
struct CpuFeatureEntry
{
    const char* Name;      ///< LLVM feature name
    unsigned Bit;          ///< 0 to 127
    bool Dispatchable;     ///< may be tested to choose a clone
};

/// The 94 entries of the feature table, in bit order.
ArrayRef<CpuFeatureEntry> getCpuFeatureTable();

/// Sets the bit of every name found in the table (with `OnlyDispatchable`,
/// only of dispatchable entries); other names are ignored.
CpuFeatureBitmap getCpuFeatureBitmap(ArrayRef<StringRef> Features, bool OnlyDispatchable);

/// The indicator words of code built for the LLVM processor `CPU` with the
/// signed features `SignedFeatures` ("+name", "-name"): every feature the
/// processor and the "+" entries give, with what they imply, less the "-"
/// entries and what depends on them.
CpuFeatureBitmap getTargetFeatureIndicator(StringRef CPU, ArrayRef<std::string> SignedFeatures);

/// True when `CPU` names a dispatch processor: a tier ("tarvo1" ...
/// "tarvo10", "tarvo1b") or "generic".
bool getCPUDispatchSupported(StringRef CPU);

/// The letter a clone for `CPU` is named with; 0 for a name that is not a
/// dispatch processor.
char getCPUDispatchMangling(StringRef CPU);

/// The generic LLVM processor of `CPU` ("x86-64" ... "x86-64-v4"); empty for
/// a name that is not a dispatch processor.
StringRef getCPUDispatchLLVMCPU(StringRef CPU);

/// Whether code for `CPU` prefers 512-bit vectors.
bool getCPUDispatchPrefers512(StringRef CPU);

/// Every feature `CPU` has (without "+"), with the features they imply, in
/// name order; empty for a name that is not a dispatch processor.
SmallVector<std::string, 64> getCPUDispatchFeatures(StringRef CPU);

} // namespace llvm::X86
