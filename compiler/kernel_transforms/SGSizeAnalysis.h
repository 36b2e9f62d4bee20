//===- SGSizeAnalysis.h - Emulation sizes of sub-group functions -*- C++ -*-===//
//
// Which functions run inside kernels whose sub-groups are emulated, and at
// which emulation sizes (lanes per emulated sub-group). A function has
// emulation sizes when it is a key of the result; every emulation pass
// leaves the other functions alone.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SGSIZEANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_SGSIZEANALYSIS_H

#include "llvm/IR/PassManager.h"

#include <map>
#include <set>

namespace llvm {

class Function;
class raw_ostream;

class SGSizeInfo {
public:
  using SizeSet = std::set<unsigned>;

  /// Fills the map from the kernels of "sycl.kernels" that have
  /// "kernel_has_sub_groups" and "sg_emu_size": each kernel and every
  /// defined function it reaches through direct calls gets the kernel's size.
  void analyzeModule(Module &M);

  bool hasEmuSize(const Function *F) const { return FuncToSizes.count(F) != 0; }
  /// The ascending sizes of `F`; empty for a function without sizes.
  const SizeSet &getEmuSizes(const Function *F) const;

  void print(raw_ostream &OS) const;

  /// Keeps the result unless the pass that ran last preserved it.
  bool invalidate(Module &, const PreservedAnalyses &PA,
                  ModuleAnalysisManager::Invalidator &);

private:
  std::map<const Function *, SizeSet> FuncToSizes;
};

/// "sycl-kernel-sg-size-analysis".
class SGSizeAnalysisPass : public AnalysisInfoMixin<SGSizeAnalysisPass> {
  friend AnalysisInfoMixin<SGSizeAnalysisPass>;
  static AnalysisKey Key;

public:
  using Result = SGSizeInfo;
  Result run(Module &M, ModuleAnalysisManager &MAM);
};

/// "print<sycl-kernel-sg-size-analysis>": one line per function with sizes,
/// "<name>: <size> <size> ...", in module order.
class SGSizeAnalysisPrinter : public PassInfoMixin<SGSizeAnalysisPrinter> {
public:
  explicit SGSizeAnalysisPrinter(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

private:
  raw_ostream &OS;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SGSIZEANALYSIS_H
