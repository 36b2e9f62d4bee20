//===- DTransFieldModRefAnalysis.h - Provable field accessors ---*- C++ -*-===//
//
// The field mod/ref analyzer proves, for the fields of structures that
// passed the layout safety analysis, the complete set of functions that read
// or write each field and the memory a pointer field points to, and fills
// the "dtrans-module-fieldmodref-result" holder with them. A field
// qualifies only when nothing can reach it behind the analysis' back: its
// address never escapes, no function that touches it is reachable through
// an unknown function pointer, and the memory a pointer field holds is
// freshly allocated and only used in ways that name their function.
//
// Two module analyses run it; they differ only in the order in which they
// request their inputs. Nothing on the kernel road requests them.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSFIELDMODREFANALYSIS_H
#define ZEMYX_DTRANS_DTRANSFIELDMODREFANALYSIS_H

#include "DTransFieldModRefResult.h"

#include "llvm/IR/PassManager.h"

#include <string>
#include <vector>

namespace llvm {

class raw_ostream;

namespace dtransOP {
class DTransSafetyInfo;
struct WholeProgramAnswers;
} // namespace dtransOP

/// What one run decided, for the printer: why it stopped, the functions
/// whose address escapes to unknown uses and every function they reach,
/// and the state of each field of each structure it looked at.
struct FieldModRefRunReport {
  /// "populated", or why no entry was made.
  std::string Outcome;
  std::vector<std::string> Unknown;
  std::vector<std::string> Reach;
  /// One line per field: structure, index, state.
  std::vector<std::string> Fields;
};

class DTransModRefAnalyzer {
public:
  /// Empties Holder, then fills it when the safety result may be used and
  /// the module is whole-program safe. True when results were populated.
  static bool runAnalysis(Module &M, dtransOP::DTransSafetyInfo &Safety,
                          const dtransOP::WholeProgramAnswers &WholeProgram,
                          FieldModRefResult &Holder, FieldModRefRunReport *Report = nullptr);
  /// The conditions that make every field of a structure unprovable, under
  /// the given out-of-bounds rule; the readers and writers of the other
  /// structures' fields are what the analysis relies on.
  static uint64_t getDisqualifyingConditions(bool OutOfBoundsOK);
};

/// The result of the two computing analyses: a copy of the filled holder
/// and the run's report. Dropped unless preserved, and with the holder.
template <typename AnalysisT> struct FieldModRefAnalysisResult {
  FieldModRefResult Result;
  FieldModRefRunReport Report;
  bool invalidate(Module &M, const PreservedAnalyses &PA,
                  ModuleAnalysisManager::Invalidator &Inv) {
    auto PAC = PA.getChecker<AnalysisT>();
    if (!PAC.preserved() && !PAC.template preservedSet<AllAnalysesOn<Module>>())
      return true;
    return Inv.invalidate<DTransFieldModRefResult>(M, PA);
  }
};

/// "dtrans-fieldmodref-analysis": requests the whole-program answers, then
/// the safety result, then the holder.
class DTransFieldModRefAnalysis : public AnalysisInfoMixin<DTransFieldModRefAnalysis> {
  friend AnalysisInfoMixin<DTransFieldModRefAnalysis>;
  static AnalysisKey Key;

public:
  using Result = FieldModRefAnalysisResult<DTransFieldModRefAnalysis>;
  Result run(Module &M, ModuleAnalysisManager &MAM);
};

/// "dtrans-fieldmodrefop-analysis": requests the holder first, then the
/// safety result and the whole-program answers.
class DTransFieldModRefOPAnalysis : public AnalysisInfoMixin<DTransFieldModRefOPAnalysis> {
  friend AnalysisInfoMixin<DTransFieldModRefOPAnalysis>;
  static AnalysisKey Key;

public:
  using Result = FieldModRefAnalysisResult<DTransFieldModRefOPAnalysis>;
  Result run(Module &M, ModuleAnalysisManager &MAM);
};

/// "print<dtrans-fieldmodref>": runs the analyzer and prints what it
/// decided and the filled holder.
class DTransFieldModRefPrinterPass : public PassInfoMixin<DTransFieldModRefPrinterPass> {
public:
  explicit DTransFieldModRefPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSFIELDMODREFANALYSIS_H
