//===- InlineLists.h - Inlining forced from the command line ----*- C++ -*-===//
//
// "inlinelists" turns the functions and call sites named by the inline,
// no-inline and recursive-inline list options into inlining attributes;
// "inlineforceinline" turns inline hints into forced inlining under
// "inline-forceinline". Both run before any inliner.
//
// LLVM 22 has no attribute kinds for recursive inlining: "alwaysinline_recursive"
// and "inlinehint_recursive" are string attributes. No inliner of ours reads
// them yet; they stay for the one that will.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_INLINELISTS_H
#define ZEMYX_IPO_PASSES_INLINELISTS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class InlineListsPass : public PassInfoMixin<InlineListsPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

class InlineForceInlinePass : public PassInfoMixin<InlineForceInlinePass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_INLINELISTS_H
