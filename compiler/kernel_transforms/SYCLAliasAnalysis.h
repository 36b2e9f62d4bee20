//===- SYCLAliasAnalysis.h - Disjoint OpenCL address spaces -----*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SYCLALIASANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_SYCLALIASANALYSIS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/ValueHandle.h"

namespace llvm {

/// Alias facts of the OpenCL memory model: pointers into two different ones
/// of the private, global, constant and local address spaces never alias,
/// and constant memory is never written. A pointer's address space is the
/// one specific space found in the web of pointers joined to it by element
/// address computations and casts; two specific spaces, or an integer
/// converted to a pointer, leave it unresolved.
class SYCLAAResult : public AAResultBase {
public:
  struct ResolveResult {
    bool Resolved = false;
    unsigned AddressSpace = 0;
  };

  /// Keeps a cache entry in step with its value.
  class AACallbackVH final : public CallbackVH {
    SYCLAAResult *m_result;
    void deleted() override;
    void allUsesReplacedWith(Value *New) override;

  public:
    AACallbackVH(Value *V, SYCLAAResult *Result = nullptr)
        : CallbackVH(V), m_result(Result) {}
  };

  SYCLAAResult() = default;
  SYCLAAResult(SYCLAAResult &&Other);
  SYCLAAResult(const SYCLAAResult &) = delete;

  AliasResult alias(const MemoryLocation &LocA, const MemoryLocation &LocB,
                    AAQueryInfo &AAQI, const Instruction *CtxI);
  ModRefInfo getModRefInfoMask(const MemoryLocation &Loc, AAQueryInfo &AAQI,
                               bool IgnoreLocals);
  using AAResultBase::getModRefInfoMask;

  /// Stays valid until a pass abandons the analysis explicitly.
  bool invalidate(Function &F, const PreservedAnalyses &PA,
                  FunctionAnalysisManager::Invalidator &Inv);

  ResolveResult resolveAddressSpace(const Value *V, bool SkipCache = false);
  /// Walks over pointer webs made so far (cache misses).
  unsigned webWalks() const { return m_webWalks; }
  /// Values with a cached result.
  unsigned cachedValues() const { return m_cache.size(); }

private:
  friend class AACallbackVH;
  void deleteValue(Value *V);
  void rauwValue(Value *Old, Value *New);

  /// Address spaces 0 to 3 are disjoint from each other.
  static constexpr uint32_t DisjointAddressSpaces = 15;
  DenseMap<AACallbackVH, ResolveResult, DenseMapInfo<Value *>> m_cache;
  unsigned m_webWalks = 0;
};

/// "sycl-kernel-aa".
class SYCLAliasAnalysis : public AnalysisInfoMixin<SYCLAliasAnalysis> {
  friend AnalysisInfoMixin<SYCLAliasAnalysis>;
  static AnalysisKey Key;

public:
  using Result = SYCLAAResult;
  SYCLAAResult run(Function &F, FunctionAnalysisManager &FAM);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SYCLALIASANALYSIS_H
