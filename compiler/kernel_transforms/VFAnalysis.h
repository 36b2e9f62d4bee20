//===- VFAnalysis.h - Vectorisation factor of every kernel ------*- C++ -*-===//
//
// Decides for every kernel how many work-items one vector kernel call
// handles (the vectorisation factor, VF), from the vectoriser mode, the
// hints "zemyx_vec_len_hint" and "zemyx_reqd_sub_group_size" of the kernel
// and its callees, and the weighted instruction count; and, for a kernel
// with sub-groups that stays scalar, the sub-group size its emulation must
// provide. Conflicting or unsupported situations are reported to the
// module's context as diagnostics; every kernel still gets a VF.
//
// While the vectoriser does not run (the scalar road) every kernel keeps
// VF 1: its hints then only choose the emulation size, which must be one the
// sub-group built-ins are implemented for.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_VFANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_VFANALYSIS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/VFABIDemangler.h"

#include <map>
#include <memory>
#include <string>

namespace llvm {

class CallGraph;
class LLVMContext;
class Twine;
class Function;
class raw_ostream;

class VFAnalysisInfo {
public:
  /// `ISA` gives way to "sycl-vector-variant-isa-encoding-override" when
  /// that option was given; the forced VF is "sycl-force-vf".
  explicit VFAnalysisInfo(VFISAKind ISA, bool ScalarRoad = false);
  ~VFAnalysisInfo();
  VFAnalysisInfo(VFAnalysisInfo &&);
  VFAnalysisInfo &operator=(VFAnalysisInfo &&);

  /// Decides every kernel of "sycl.kernels", in order. `GetDesiredVF` gives
  /// the cost model's VF of a kernel; it is asked only when the VF depends
  /// on it.
  void analyzeModule(Module &M, function_ref<unsigned(Function &)> GetDesiredVF);

  /// 0 for a function that is not an analysed kernel.
  unsigned getVF(const Function *Kernel) const { return m_kernelVF.lookup(Kernel); }
  /// 0: no emulation.
  unsigned getSubgroupEmulationSize(const Function *Kernel) const {
    return m_kernelSGEmuSize.lookup(Kernel);
  }
  VFISAKind getISA() const { return m_ISA; }

  /// One line per kernel: VF and emulation size.
  void print(raw_ostream &OS, Module &M) const;

private:
  bool hasConflictVFConstraints(Function *Kernel);
  bool hasUnsupportedPatterns(Function *Kernel);
  unsigned deduceVF(Function *Kernel, function_ref<unsigned()> DesiredVF);
  bool tryFallbackUnimplementedBuiltins(Function *Kernel,
                                        function_ref<unsigned()> DesiredVF);
  void deduceSGEmulationSize(Function *Kernel);
  bool isSubgroupBroken(Function *Kernel);
  /// The scalar road's check: the built-ins of a kernel emulated at `Size`
  /// lanes must exist at that width.
  bool hasUnimplementedEmulatedBuiltins(Function *Kernel, unsigned Size);
  void reportError(const Function *Kernel, const Twine &Tail) const;
  void reportWarning(const Function *Kernel, const Twine &Tail) const;
  void reportUnimplemented(const Function *Kernel) const;

  VFISAKind m_ISA;
  unsigned m_forcedVF;
  bool m_scalarRoad;
  LLVMContext *m_context = nullptr;
  /// Built-in declarations without an implementation at the VF a kernel got,
  /// in the order they were found; never cleared while a module is
  /// analysed, so a later kernel's report names the earlier ones too.
  MapVector<std::string, unsigned, std::map<std::string, unsigned>> m_unimplemented;
  DenseMap<const Function *, bool> m_fallbackPermitted;
  SmallDenseMap<const Function *, unsigned, 4> m_kernelVF;
  SmallDenseMap<const Function *, unsigned, 4> m_kernelSGEmuSize;
  std::unique_ptr<CallGraph> m_callGraph;
};

/// "sycl-kernel-vf-analysis".
class VFAnalysis : public AnalysisInfoMixin<VFAnalysis> {
  friend AnalysisInfoMixin<VFAnalysis>;
  static AnalysisKey Key;

public:
  using Result = VFAnalysisInfo;
  explicit VFAnalysis(VFISAKind ISA = VFISAKind::SSE) : m_ISA(ISA) {}
  Result run(Module &M, ModuleAnalysisManager &MAM);

private:
  VFISAKind m_ISA;
};

/// "print<sycl-kernel-vf-analysis>".
class VFAnalysisPrinter : public PassInfoMixin<VFAnalysisPrinter> {
public:
  explicit VFAnalysisPrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_VFANALYSIS_H
