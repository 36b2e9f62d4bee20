//===- Zemyx_SYCLKernelVecClone.h - SIMD clones of kernels ------*- C++ -*-===//
//
// "sycl-kernel-vec-clone": the SIMD cloner for kernels. Before cloning it
// marks the built-ins whose results are uniform across work-items and the
// synchronising calls, and gives every kernel chosen for a width above 1
// its "vector-variants". In each clone it rewrites the work-item ids per
// lane, links the clone and its kernel in the kernel metadata, and lists on
// each built-in call the vector variants of the built-in library at the
// clone's width.
//
// The hooks use the kernel passes' utilities, so they live with the cloner
// they extend, above the kernel pass library.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_TRANSFORMS_ZEMYX_SYCLKERNELVECCLONE_H
#define ZEMYX_VPO_TRANSFORMS_ZEMYX_SYCLKERNELVECCLONE_H

#include "Utils/BuiltinVectInfo.h"
#include "Utils/VecCloneWorkItemIds.h"
#include "VecClone/VecCloneImpl.h"
#include "VectorizationDimensionAnalysis.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

#include <memory>
#include <optional>

namespace llvm {

class CallInst;

class SYCLKernelVecCloneImpl : public vpo::VecCloneImpl {
public:
  SYCLKernelVecCloneImpl(ArrayRef<CompilationUtils::VectorVariantRow> VectInfos,
                         VFISAKind ISA);

  void handleLanguageSpecifics(Function &F, PHINode *LaneIndex, Function *Clone,
                               BasicBlock *EntryBlock, const VFInfo &Variant,
                               ValueToValueMapTy &VMap) override;
  void languageSpecificInitializations(Module &M) override;

  /// Set before each run: whether the module is OpenCL C, and the cached
  /// dimension analysis (may be null).
  void setModuleInfo(bool IsOCLC, const VectorizationDimensionAnalysis::Result *DimInfo) {
    m_isOCLC = IsOCLC;
    m_dimInfo = DimInfo;
  }

private:
  /// Lists on the built-in calls of `Clone` the table's variants at `VF`.
  void addBuiltinVariants(Function &Clone, unsigned VF);
  /// Lists on `Call`, a call of a built-in whose arguments and result are
  /// vectors of one length, the library's overloads of the same built-in
  /// that take the vectors of several lanes at once, as mappings for at
  /// most `VF` lanes.
  void addWiderOverloads(CallInst &Call, Function &Callee, unsigned VF);
  /// The module's function that computes `Callee` on two lanes' vectors
  /// (each parameter and the result twice as long), by a call of `Callee`
  /// on each lane's half with the attributes of `Call`; made when missing,
  /// null when the name is taken otherwise.
  Function *getLanePair(const CallInst &Call, Function &Callee);

  ArrayRef<CompilationUtils::VectorVariantRow> m_vectInfos;
  VFISAKind m_ISA;
  bool m_isOCLC = true;
  SmallVector<Function *, 8> m_kernels;
  /// The functions that kernels with sub-groups call, directly or not.
  SmallPtrSet<Function *, 16> m_subGroupCallees;
  const VectorizationDimensionAnalysis::Result *m_dimInfo = nullptr;
  /// The work-item built-in calls of each function with variants, with
  /// what the rewriting does with them.
  MapVector<Function *, SmallVector<std::pair<CallInst *, WorkItemCallAction>, 8>>
      m_workItemCalls;
  /// The built-in table of this run, and its rows by scalar name.
  std::optional<CompilationUtils::VectInfoSnapshot> m_table;
  std::shared_ptr<const StringMap<SmallVector<unsigned, 4>>> m_rowsByName;
};

class SYCLKernelVecClonePass : public PassInfoMixin<SYCLKernelVecClonePass> {
public:
  explicit SYCLKernelVecClonePass(ArrayRef<CompilationUtils::VectorVariantRow> VectInfos = {},
                                  VFISAKind ISA = VFISAKind::SSE)
      : Impl(VectInfos, ISA) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

private:
  SYCLKernelVecCloneImpl Impl;
};

} // namespace llvm

#endif // ZEMYX_VPO_TRANSFORMS_ZEMYX_SYCLKERNELVECCLONE_H
