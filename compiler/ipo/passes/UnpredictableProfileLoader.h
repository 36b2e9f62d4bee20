//===- UnpredictableProfileLoader.h - Unpredictable branches from a profile -*- C++ -*-===//
//
// Branches, switches and selects that a sampled misprediction profile shows
// mispredicting often, relative to an execution-frequency profile, get
// LLVM's `unpredictable` metadata.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_UNPREDICTABLEPROFILELOADER_H
#define ZEMYX_IPO_PASSES_UNPREDICTABLEPROFILELOADER_H

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/PassManager.h"
#include "llvm/ProfileData/SampleProfReader.h"
#include "llvm/Support/ErrorOr.h"

#include <memory>
#include <string>

namespace llvm {

class Instruction;

/// "unpredictable-profile-loader"
class UnpredictableProfileLoaderPass : public PassInfoMixin<UnpredictableProfileLoaderPass> {
public:
  /// `FrequencyProfile` is the baseline unless
  /// "unpredictable-hints-frequency-profile" is set.
  explicit UnpredictableProfileLoaderPass(StringRef FrequencyProfile = "");

  /// "unpredictable-hints-file" is set: pipelines without a sample profile
  /// add the pass only then.
  static bool hasHintsProfile();

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

  /// Both readers are loaded (now or by an earlier run).
  bool loadSampleProfile(Module &M);
  ErrorOr<double> getMispredictRatio(const sampleprof::FunctionSamples *Freq,
                                     const sampleprof::FunctionSamples *Hints,
                                     const Instruction *I);
  /// Whether an instruction was marked.
  bool addUpredictableMetadata(Function &F);

private:
  std::string FrequencyProfileFile;
  /// Where the readers report; declared first, so that it outlives them.
  std::unique_ptr<LLVMContext> ReaderContext;
  std::unique_ptr<sampleprof::SampleProfileReader> FreqReader;
  std::unique_ptr<sampleprof::SampleProfileReader> HintsReader;
};

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_UNPREDICTABLEPROFILELOADER_H
