//===- KernelTransformsRegistry.h - Registering the kernel passes -*- C++ -*-===//
//
// One registration serves every user of the kernel passes: the pass driver,
// the optimisation pipelines and the tests. It registers the analyses with
// the data they are built from and every pass by its name, so that pipeline
// strings can name them.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_KERNELTRANSFORMSREGISTRY_H
#define ZEMYX_KERNEL_TRANSFORMS_KERNELTRANSFORMSREGISTRY_H

#include "SYCLEqualizerPass.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/VFABIDemangler.h"
#include "llvm/Support/Error.h"

#include <string>

namespace llvm {

class Module;
class PassBuilder;
class TargetLibraryInfoImpl;
class TargetMachine;

/// What the passes and analyses are constructed with.
struct KernelTransformsOptions {
  /// Built-in library modules in search order; not owned. Empty: the
  /// built-in analysis loads the files of "sycl-kernel-builtin-lib".
  SmallVector<Module *, 2> BuiltinModules;
  /// The target executes AMX tile instructions, and their half forms.
  bool IsAMX = false;
  bool IsAMXFP16 = false;
  /// Processor tier of the vector-math entry points ("a3"); empty takes
  /// "sycl-kernel-cpu-prefix".
  std::string CPUPrefix;
  /// The vector instruction set of the build's processor, which the
  /// vectorisation decisions and the cost model take;
  /// "sycl-vector-variant-isa-encoding-override" replaces it when given.
  VFISAKind ISA = VFISAKind::SSE;
  /// (name, alias) pairs for the equalizer; not copied. Empty: the alias
  /// file of "sycl-builtin-alias".
  ArrayRef<SYCLEqualizerPass::AliasPair> BuiltinAliases;
  /// Alias analyses of runKernelPassPipeline, in the syntax of
  /// "-aa-pipeline=" ("sycl-kernel-aa" among them); empty: LLVM's default.
  std::string AAPipeline;
  /// The library information runKernelPassPipeline's passes see (a
  /// build's, with the vector forms of its tier's math library); not
  /// owned. Null: LLVM's for the module's triple.
  const TargetLibraryInfoImpl *LibraryInfo = nullptr;
};

/// Registers the kernel analyses (by callback, so every analysis manager the
/// builder fills gets them) and the pass names, printers and
/// "require<...>"/"invalidate<...>" forms of the analyses.
void registerKernelTransforms(PassBuilder &PB,
                              const KernelTransformsOptions &Options = {});

/// Runs the textual pipeline `Pipeline` (the syntax of "-passes=") on `M`
/// with the kernel passes registered, and those `RegisterMore` registers
/// (passes of the libraries built on this one, which win over the stand-ins
/// of their names). Diagnostics go to `M`'s
/// context; the error is a pipeline that does not parse.
Error runKernelPassPipeline(
    Module &M, StringRef Pipeline, const KernelTransformsOptions &Options = {},
    TargetMachine *TM = nullptr, bool DebugPassManager = false,
    function_ref<void(PassBuilder &)> RegisterMore = nullptr);

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_KERNELTRANSFORMSREGISTRY_H
