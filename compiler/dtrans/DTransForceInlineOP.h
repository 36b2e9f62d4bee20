//===- DTransForceInlineOP.h - Inlining hints for class shapes --*- C++ -*-===//
//
// Marks the functions of the class shapes the data-layout transforms
// recognise: "noinline-dtrans" on functions and call sites the inliner must
// keep out of line, "prefer-inline-dtrans" on functions it should prefer to
// inline. Only attributes change. The shapes: a structure of arrays and the
// class of vector-like members around it, calls inside derived vector
// classes, memory-manager string allocators (under an option), and calls
// that pass one generic pointer on to callees expecting different
// structures.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSFORCEINLINEOP_H
#define ZEMYX_DTRANS_DTRANSFORCEINLINEOP_H

#include "llvm/IR/PassManager.h"

#include <functional>

namespace llvm {

class Function;
class TargetLibraryInfo;

namespace dtransOP {

class DTransTypeManager;
class TypeMetadataReader;

/// A function with a body whose entry block starts, past debug intrinsics,
/// with a return.
bool isEmptyFunction(Function *F);

class DTransForceInlineOPPass : public PassInfoMixin<DTransForceInlineOPPass> {
public:
  using GetTLIFn = std::function<const TargetLibraryInfo &(const Function &)>;

  /// Preserves every analysis: only attributes change.
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module's type metadata could be read.
  bool runImpl(Module &M, GetTLIFn GetTLI);
};

class DTransForceInlineOP {
public:
  bool run(Module &M, DTransForceInlineOPPass::GetTLIFn GetTLI);
  /// The memory-manager step: its auxiliary functions preferred for
  /// inlining, its methods kept out of line.
  void forceMemManageTransInline(Module &M, DTransForceInlineOPPass::GetTLIFn GetTLI,
                                 TypeMetadataReader &Reader, DTransTypeManager &TM);
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSFORCEINLINEOP_H
