//===- ZemyxInlineHooks.cpp - The refusal and bonus hooks -----------------===//

#include "ZemyxInlineHooks.h"

using namespace llvm;

void llvm::zemyxStartAnalysisForCall(CallBase &, const ZemyxInlineParams &) {}

std::optional<InlineResult> llvm::zemyxWorthNotInlining(CallBase &, const ZemyxInlineHookContext &,
                                                        InlineReasonList &) {
  return std::nullopt;
}

int llvm::zemyxWorthInlining(CallBase &, const ZemyxInlineHookContext &, InlineReasonList &,
                             bool) {
  return 0;
}

void llvm::zemyxFinalizeAnalysisForCall(CallBase &, bool) {}
