//===- UnpredictableProfileLoader.cpp - Unpredictable branches from a profile -===//

#include "UnpredictableProfileLoader.h"

#include "SampleProfileFile.h"

#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

static cl::opt<std::string> UnpredictableHintsFile(
    "unpredictable-hints-file", cl::init(""), cl::Hidden,
    cl::desc("Path to the unpredictability hints profile"));

static cl::opt<std::string> FrequencyProfileOption(
    "unpredictable-hints-frequency-profile", cl::init(""), cl::Hidden,
    cl::desc("Path to an execution frequency profile to use as a baseline for "
             "unpredictability"));

static cl::opt<double> MinimumRatio(
    "unpredictable-hints-min-ratio", cl::init(0.1), cl::Hidden,
    cl::desc("Absolute minimum branch miss ratio to apply MD_unpredictable from"));

// Applied before the comparison with the minimum: at factor 2, 6 mispredictions in 100 executions
// give 0.12 and pass the default 0.1.
static cl::opt<double> RatioFactor("unpredictable-hints-factor", cl::init(1.0), cl::ReallyHidden,
                                   cl::desc("Multiply all ratios by this factor"));

UnpredictableProfileLoaderPass::UnpredictableProfileLoaderPass(StringRef FrequencyProfile)
    : FrequencyProfileFile(FrequencyProfileOption.empty() ? FrequencyProfile.str()
                                                          : FrequencyProfileOption.getValue()) {}

bool UnpredictableProfileLoaderPass::hasHintsProfile() { return !UnpredictableHintsFile.empty(); }

// Hints are read before the baseline, and true needs both. A loaded reader is kept, so after a
// failed baseline a later call retries that file alone. An empty file name gives false without a
// warning.
bool UnpredictableProfileLoaderPass::loadSampleProfile(Module &M) {
  if (FreqReader && HintsReader)
    return true;
  if (!ReaderContext)
    ReaderContext = createSampleProfileReaderContext();
  if (!HintsReader) {
    if (UnpredictableHintsFile.empty())
      return false;
    HintsReader = readSampleProfileFile(UnpredictableHintsFile, *ReaderContext, M.getContext());
    if (!HintsReader)
      return false;
  }
  if (FrequencyProfileFile.empty())
    return false;
  FreqReader = readSampleProfileFile(FrequencyProfileFile, *ReaderContext, M.getContext());
  return FreqReader != nullptr;
}

// Looks up one source position in both profiles and divides the counts. An error means there is no
// evidence: no debug location, no record in one of the profiles, or no executions. The caller then
// leaves the instruction alone.
ErrorOr<double>
UnpredictableProfileLoaderPass::getMispredictRatio(const sampleprof::FunctionSamples *Freq,
                                                   const sampleprof::FunctionSamples *Hints,
                                                   const Instruction *I) {
  const DILocation *DIL = I->getDebugLoc().get();
  const std::error_code NoRecord = std::make_error_code(std::errc::no_such_file_or_directory);
  if (!DIL)
    return NoRecord;
  auto countIn = [&](const sampleprof::FunctionSamples *Top,
                     sampleprof::SampleProfileReader &Reader) -> ErrorOr<uint64_t> {
    const sampleprof::FunctionSamples *Frame =
        Top->findFunctionSamples(DIL, Reader.getRemapper());
    if (!Frame)
      return NoRecord;
    return Frame->findSamplesAt(sampleprof::FunctionSamples::getOffset(DIL),
                                DIL->getBaseDiscriminator());
  };
  ErrorOr<uint64_t> Executions = countIn(Freq, *FreqReader);
  if (!Executions)
    return Executions.getError();
  ErrorOr<uint64_t> Mispredictions = countIn(Hints, *HintsReader);
  if (!Mispredictions)
    return Mispredictions.getError();
  // Without this test, 5 mispredictions over 0 executions would give infinity, which passes any
  // finite minimum.
  if (*Executions == 0)
    return NoRecord;
  // By default 30 mispredictions in 200 executions give 0.15 and a mark, while 10 give 0.05 and
  // none. The counts come from separate profiles, so the ratio can exceed 1.
  return static_cast<double>(*Mispredictions) * RatioFactor / static_cast<double>(*Executions);
}

// Call it only after loadSampleProfile() returned true, as both readers are dereferenced here. A
// function absent from either profile is left as it is.
bool UnpredictableProfileLoaderPass::addUpredictableMetadata(Function &F) {
  const sampleprof::FunctionSamples *Freq = FreqReader->getSamplesFor(F);
  const sampleprof::FunctionSamples *Hints = HintsReader->getSamplesFor(F);
  if (!Freq || !Hints)
    return false;
  bool Changed = false;
  for (BasicBlock &BB : F) {
    for (Instruction &I : BB) {
      if (!isa<BranchInst>(I) && !isa<SwitchInst>(I) && !isa<SelectInst>(I))
        continue;
      // A mark already present is kept and does not count as a change.
      if (I.hasMetadata(LLVMContext::MD_unpredictable))
        continue;
      ErrorOr<double> Ratio = getMispredictRatio(Freq, Hints, &I);
      // A NaN ratio (a NaN factor) compares false: never marked.
      if (!Ratio || !(*Ratio >= MinimumRatio))
        continue;
      I.setMetadata(LLVMContext::MD_unpredictable, MDNode::get(F.getContext(), {}));
      Changed = true;
    }
  }
  return Changed;
}

PreservedAnalyses UnpredictableProfileLoaderPass::run(Module &M, ModuleAnalysisManager &) {
  if (!loadSampleProfile(M))
    return PreservedAnalyses::all();
  bool Changed = false;
  for (Function &F : M)
    Changed |= addUpredictableMetadata(F);
  if (!Changed)
    return PreservedAnalyses::all();
  // Starts from nothing preserved. Only metadata was attached, so blocks and edges still stand and
  // the CFG analyses stay valid.
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
