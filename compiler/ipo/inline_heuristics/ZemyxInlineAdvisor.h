//===- ZemyxInlineAdvisor.h - The system's inline advisor -------*- C++ -*-===//
//
// The advisor every LLVM inliner asks (registered as the plug-in advisor of
// the module analysis manager). Each call site passes the attribute rules,
// the system's threshold rules, the refusal hook, the bonus hook and LLVM's
// cost analysis, in that order; each decision carries the inlining reason
// the inline report prints.
//
// LLVM's cost analysis has no hook points of its own. The threshold rules
// become the threshold of a per-call copy of the inliner's parameters, whose
// hint, hot, cold and size fields are cleared so that the analysis does not
// apply them a second time. The rules that change the cost (the last-call
// bonus where LLVM would not give it or where it must be withheld, the
// forgivable conditions of size-optimised callers, a callee that calls its
// caller back, the bonus hook) are applied to the cost the analysis returns;
// a rule that lowers the cost asks the analysis for the full cost first, so
// that its early exit cannot decide against a call the bonus would save.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_HEURISTICS_ZEMYXINLINEADVISOR_H
#define ZEMYX_IPO_INLINE_HEURISTICS_ZEMYXINLINEADVISOR_H

#include "InlineHeuristicsUtils.h"
#include "InliningLoopInfoCache.h"
#include "ZemyxInlineHooks.h"
#include "ZemyxInlineParams.h"

#include "llvm/Analysis/InlineAdvisor.h"

#include <memory>

namespace llvm {

/// One call site's decision.
struct ZemyxInlineDecision {
  InlineCost Cost = InlineCost::getNever("not analysed");
  InlineReportTypes::InlineReason Reason = InlineReportTypes::NinlrNotTested;
  /// For the report: the cost and threshold where the analysis would have
  /// stopped early, when it was asked for the full cost.
  std::optional<std::pair<int, int>> EarlyExit;
};

class ZemyxInlineAdvisor : public InlineAdvisor {
public:
  ZemyxInlineAdvisor(Module &M, FunctionAnalysisManager &FAM, InlineParams Params,
                     InlineContext IC);

  /// The factory of the plug-in advisor analysis: ours, or LLVM's default
  /// advisor while "zemyx-inline-advisor" is off.
  static InlineAdvisor *create(Module &M, FunctionAnalysisManager &FAM, InlineParams Params,
                               InlineContext IC);

  /// The decision for CB, without the inliner's deferral.
  ZemyxInlineDecision decide(CallBase &CB);

  void onPassEntry(LazyCallGraph::SCC *SCC) override;
  void onPassExit(LazyCallGraph::SCC *SCC) override;

  /// The loop-info cache of the current inliner run.
  InliningLoopInfoCache &getLoopInfoCache() { return *LoopInfoCache; }

  /// The metadata kind of the temporary tags that pair a callee's calls
  /// with the copies inlining makes, and the tag of index `Index`; both are
  /// made once per advisor.
  unsigned getCopyTagKind();
  MDNode *getCopyTag(unsigned Index);

private:
  std::unique_ptr<InlineAdvice> getAdviceImpl(CallBase &CB) override;
  std::unique_ptr<InlineAdvice> getMandatoryAdvice(CallBase &CB, bool Advice) override;

  ZemyxInlineParams Params;
  bool LibVHQAllowed = false;
  bool AdvancedOpt2 = false;
  std::unique_ptr<InliningLoopInfoCache> LoopInfoCache;
  SmallPtrSet<Function *, 16> QueuedCallers;
  InlineModuleFacts Facts;
  std::optional<unsigned> CopyTagKind;
  SmallVector<MDNode *, 16> CopyTags;
};

/// The advisor's factory, for a plug-in advisor analysis.
InlineAdvisor *createZemyxInlineAdvisor(Module &M, FunctionAnalysisManager &FAM,
                                        InlineParams Params, InlineContext IC);

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_HEURISTICS_ZEMYXINLINEADVISOR_H
