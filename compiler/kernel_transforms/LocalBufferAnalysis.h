//===- LocalBufferAnalysis.h - __local variables of every function -*- C++ -*-===//
//
// Work-group memory (`__local` variables, address space 3) lives in one
// block per work-group. This analysis finds the variables every function
// uses, directly and through its callees, and gives each a fixed offset in
// its kernel's block.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_LOCALBUFFERANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_LOCALBUFFERANALYSIS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>

namespace llvm {

class CallGraph;
class Function;
class GlobalVariable;

class LocalBufferInfo {
public:
  using LocalSet = SetVector<GlobalVariable *>;
  using LocalsMap = DenseMap<Function *, LocalSet>;

  LocalBufferInfo(Module &M, CallGraph &CG);

  /// Function -> the address-space-3 globals its own instructions use.
  const LocalsMap &getDirectLocalsMap() const { return m_directLocals; }
  /// Function -> the globals it or any function it calls uses.
  const LocalsMap &getLocalUsageMap() const { return m_localUsage; }

  /// Lays out the block of every kernel of "sycl.kernels". Variables used by
  /// more than one kernel come first, in module order, at the same offsets
  /// in every kernel that uses them; each kernel's own follow.
  void computeSize();
  /// Bytes of the kernel's block; 0 for a function that is no kernel.
  uint64_t getLocalsSize(Function *F) const;
  /// Offset of the variable in the blocks that hold it; 0 when unknown.
  uint64_t getLocalGVToOffset(GlobalVariable *GV) const;

private:
  void computeDirectLocals();
  void computeLocalUsage(CallGraph &CG);

  Module *m_module;
  LocalsMap m_directLocals;
  LocalsMap m_localUsage;
  DenseMap<Function *, uint64_t> m_sizes;
  DenseMap<GlobalVariable *, uint64_t> m_offsets;
};

/// "sycl-kernel-local-buffer-analysis".
class LocalBufferAnalysis : public AnalysisInfoMixin<LocalBufferAnalysis> {
  friend AnalysisInfoMixin<LocalBufferAnalysis>;
  static AnalysisKey Key;

public:
  using Result = LocalBufferInfo;
  Result run(Module &M, ModuleAnalysisManager &MAM);
};

/// "print<sycl-kernel-local-buffer-analysis>": every kernel's variables with
/// their offsets and its block size.
class LocalBufferAnalysisPrinter
    : public PassInfoMixin<LocalBufferAnalysisPrinter> {
public:
  explicit LocalBufferAnalysisPrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_LOCALBUFFERANALYSIS_H
