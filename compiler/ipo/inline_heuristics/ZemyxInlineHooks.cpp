//===- ZemyxInlineHooks.cpp - The refusal and bonus hooks -----------------===//

#include "ZemyxInlineHooks.h"

using namespace llvm;

// Supplies hooks without an opinion: the start and finalize hooks do nothing, and
// zemyxWorthInlining returns 0 and appends no reason.
void llvm::zemyxStartAnalysisForCall(CallBase &, const ZemyxInlineParams &) {}

int llvm::zemyxWorthInlining(CallBase &, const ZemyxInlineHookContext &, InlineReasonList &,
                             bool) {
  return 0;
}

void llvm::zemyxFinalizeAnalysisForCall(CallBase &, bool) {}
