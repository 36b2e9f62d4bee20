//===- DataPrefetchProfileLoader.h - Prefetch regions from cache-miss profiles -*- C++ -*-===//
//
// Innermost loops whose loads miss the cache often, by a cache-miss and an
// all-loads sample profile, are wrapped in a prefetch pragma region naming
// the loop-invariant bases of those loads; the loop optimiser reads such
// regions as prefetch pragmas.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_DATAPREFETCHPROFILELOADER_H
#define ZEMYX_IPO_PASSES_DATAPREFETCHPROFILELOADER_H

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/PassManager.h"
#include "llvm/ProfileData/SampleProfReader.h"

#include <memory>

namespace llvm {

class LoopInfo;

/// "data-prefetch-profile-loader"
class DataPrefetchProfileLoaderPass : public PassInfoMixin<DataPrefetchProfileLoaderPass> {
public:
  /// Both "cache-misses-profile-file" and "all-loads-profile-file" are set.
  static bool checkNeedToRun();

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

  /// Both readers are loaded (now or by an earlier run).
  bool loadProfiles(LLVMContext &Ctx);
  /// Whether a region was inserted.
  bool processFunction(Function &F, LoopInfo &LI);

private:
  /// Where the readers report; declared first, so that it outlives them.
  std::unique_ptr<LLVMContext> ReaderContext;
  std::unique_ptr<sampleprof::SampleProfileReader> CacheMissReader;
  std::unique_ptr<sampleprof::SampleProfileReader> AllLoadsReader;
};

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_DATAPREFETCHPROFILELOADER_H
