//===- ZemyxInlineHooks.h - The refusal and bonus hooks ---------*- C++ -*-===//
//
// The points where the system's heuristics join a decision: the start and
// end of one call site's analysis, the reasons not to inline (a refusal that
// ends the analysis) and the reasons to inline (a cost bonus). A hook with
// no heuristic behind it answers "no opinion".
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_HEURISTICS_ZEMYXINLINEHOOKS_H
#define ZEMYX_IPO_INLINE_HEURISTICS_ZEMYXINLINEHOOKS_H

#include "inline_report/InlineReportTypes.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/InlineCost.h"

#include <optional>

namespace llvm {

class CallBase;
class DopeVectorTypeInfo;
class InliningLoopInfoCache;
class ProfileSummaryInfo;
class TargetLibraryInfo;
class AllocaInst;
class TargetTransformInfo;
class Type;
class WholeProgramInfo;
struct InlineModuleFacts;
struct ZemyxInlineParams;

using InlineReasonList = SmallVector<InlineReportTypes::InlineReason, 2>;

/// The bonus that makes a call certain to be inlined.
constexpr int InlineBonusAlways = -2000000000;

/// What the hooks of one call site are given beside the call.
struct ZemyxInlineHookContext {
  const ZemyxInlineParams &Params;
  TargetLibraryInfo *TLI;
  const TargetTransformInfo &TTI;
  ProfileSummaryInfo *PSI;
  InliningLoopInfoCache *ILIC;
  SmallPtrSetImpl<Function *> *QueuedCallers;
  InlineModuleFacts *Facts;
  const WholeProgramInfo *WPI;
  /// The build's target settings.
  bool LibVHQAllowed = false;
  bool AdvancedOpt2 = false;
  /// The module's array-descriptor types; none are known when null.
  const DopeVectorTypeInfo *DopeVectors = nullptr;
};

/// Opens the dynamic-alloca budget of one call's analysis.
void zemyxStartAnalysisForCall(CallBase &CB, const ZemyxInlineHookContext &Ctx);
/// A failure ends the analysis with its message and the reason it appended.
std::optional<InlineResult> zemyxWorthNotInlining(CallBase &CB, const ZemyxInlineHookContext &Ctx,
                                                  InlineReasonList &NoReasons);
/// A cost delta: 0 for no opinion, negative for a bonus; appends at most one
/// reason.
int zemyxWorthInlining(CallBase &CB, const ZemyxInlineHookContext &Ctx,
                       InlineReasonList &YesReasons, bool IsCallerRecursive);
/// Charges the caller with the allocas admitted when the call is inlinable.
void zemyxFinalizeAnalysisForCall(CallBase &CB, bool Inlinable,
                                  const ZemyxInlineHookContext &Ctx);
/// The dynamic alloca AI of CB's callee need not keep the call from being
/// inlined.
bool isDynamicAllocaException(AllocaInst &AI, CallBase &CB, bool IsCallerRecursive,
                              const ZemyxInlineHookContext &Ctx);

/// The call site or its callee asks for the data-layout transformation to
/// keep it ("prefer-inline-dtrans").
bool preferInlineDtrans(CallBase &CB);

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_HEURISTICS_ZEMYXINLINEHOOKS_H
