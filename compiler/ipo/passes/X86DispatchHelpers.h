//===- X86DispatchHelpers.h - Run-time processor tests ----------*- C++ -*-===//
//
// The IR that processor-dispatch code uses to learn the processor's features
// at run time: the feature initialisation routine of the compiler's run-time
// support, its two-word feature indicator, and the test of a list of
// features against it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_X86DISPATCHHELPERS_H
#define ZEMYX_IPO_PASSES_X86DISPATCHHELPERS_H

#include "CPUDispatchTable.h"

#include "llvm/ADT/APSInt.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/IRBuilder.h"

namespace llvm {

class Function;

/// One candidate of a resolver: the function it returns when the test
/// holds, a processor model and the features it needs.
struct MultiVersionResolverOption {
  Function *Fn = nullptr;
  StringRef Architecture;
  SmallVector<std::string, 8> Features;
};

namespace X86 {

/// "__zemyx_cpu_feature_indicator" (`Flag`) or its "_x" twin.
StringRef getCpuFeatureIndicatorName(bool Flag);
/// "__zemyx_cpu_features_init" (`Flag`) or its "_x" twin.
StringRef getCpuFeaturesInitName(bool Flag);

/// Tests every non-zero page against the indicator of `Flag`; the constant
/// true when every page is zero.
Value *mayIUseCpuFeatureHelper(IRBuilderBase &B, ArrayRef<APSInt> Pages, bool Flag);

/// Calls the initialisation routine of `Flag` (`Call`), or registers it as a
/// constructor of priority 0 when the module does not declare it yet.
void emitCpuFeaturesInit(IRBuilderBase &B, bool Call, bool Flag);

} // namespace X86

/// The `i1` test of `Option`: with `UseFeatureBitmap`, the indicator test of
/// its dispatchable features. Processor-model tests and LLVM's own feature
/// test do not exist on this target: an option that asks for them gets the
/// constant false (never chosen).
Value *formResolverCondition(IRBuilderBase &B, const MultiVersionResolverOption &Option,
                             bool UseFeatureBitmap, bool Flag);

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_X86DISPATCHHELPERS_H
