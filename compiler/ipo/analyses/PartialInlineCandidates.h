//===- PartialInlineCandidates.h - Functions a partial inliner could split -*- C++ -*-===//
//
// Small predicate functions that split into an inlinable entry region and an
// outlined rest: a boolean function that tests a pointer argument at its
// entry to leave early and carries the same argument into a loop whose
// result also decides the return.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANALYSES_PARTIALINLINECANDIDATES_H
#define ZEMYX_IPO_ANALYSES_PARTIALINLINECANDIDATES_H

#include "llvm/IR/PassManager.h"

#include <functional>

namespace llvm {

class Function;
class LoopInfo;

/// F has the candidate's shape. `GetLI` gives F's loops;
/// `AllowEntrySuccessor` lets the entry block's single successor hold the
/// early test.
bool isZemyxPartialInlineCandidate(Function *F, std::function<LoopInfo &(Function &)> &GetLI,
                                   bool AllowEntrySuccessor);

/// "print<partial-inline-candidates>": each defined function's answer,
/// without and with the entry successor.
class PartialInlineCandidatesPrinterPass
    : public PassInfoMixin<PartialInlineCandidatesPrinterPass> {
public:
  explicit PartialInlineCandidatesPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace llvm

#endif // ZEMYX_IPO_ANALYSES_PARTIALINLINECANDIDATES_H
