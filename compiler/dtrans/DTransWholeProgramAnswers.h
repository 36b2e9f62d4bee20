//===- DTransWholeProgramAnswers.h - Whole-program facts --------*- C++ -*-===//
//
// The safety analysis acts only on a whole program whose library calls are
// all allowed. This library does not compute those two answers: the library
// that owns the whole-program analysis uses this one, so it registers
// DTransWholeProgramAnswersAnalysis with the function that reads them from
// its result. Where nothing registered it, both answers are no.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSWHOLEPROGRAMANSWERS_H
#define ZEMYX_DTRANS_DTRANSWHOLEPROGRAMANSWERS_H

#include "llvm/IR/PassManager.h"

namespace llvm {
namespace dtransOP {

struct WholeProgramAnswers {
  bool WholeProgramSafe = false;
  bool LibVHQAllowedEverywhere = false;
};

class DTransWholeProgramAnswersAnalysis
    : public AnalysisInfoMixin<DTransWholeProgramAnswersAnalysis> {
  friend AnalysisInfoMixin<DTransWholeProgramAnswersAnalysis>;
  static AnalysisKey Key;

public:
  using ReadFn = WholeProgramAnswers (*)(Module &, ModuleAnalysisManager &);

  class Result {
  public:
    Result(WholeProgramAnswers Answers, AnalysisKey *Source) : Answers(Answers), Source(Source) {}
    const WholeProgramAnswers &get() const { return Answers; }
    /// Dropped with the result the answers were read from.
    bool invalidate(Module &M, const PreservedAnalyses &PA,
                    ModuleAnalysisManager::Invalidator &Inv);

  private:
    WholeProgramAnswers Answers;
    AnalysisKey *Source;
  };

  /// `Read` takes the answers from the result of the module analysis whose
  /// key is `Source`.
  DTransWholeProgramAnswersAnalysis(AnalysisKey *Source, ReadFn Read)
      : Source(Source), Read(Read) {}
  Result run(Module &M, ModuleAnalysisManager &MAM);

  /// The registered answers; both no without a registration.
  static WholeProgramAnswers get(Module &M, ModuleAnalysisManager &MAM);

private:
  AnalysisKey *Source;
  ReadFn Read;
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSWHOLEPROGRAMANSWERS_H
