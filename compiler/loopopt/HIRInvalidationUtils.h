//===- HIRInvalidationUtils.h - Telling cached analyses of changes -*- C++ -*-===//
//
// After a change of HIR, a transform tells every cached analysis of the
// function what changed, except the analyses it names as template arguments
// (those it kept up to date itself). The analyses are found through the
// framework's provider; with no provider, or none computed, nothing happens.
//
//   HIRInvalidationUtils::invalidateBody<HIRDDAnalysis>(Loop);
//
// Each analysis to leave alone is a class with
// `static bool classof(const HIRAnalysisBase *)`.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRINVALIDATIONUTILS_H
#define ZEMYX_LOOPOPT_HIRINVALIDATIONUTILS_H

#include "HIRAnalysisBase.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "framework/HIRFramework.h"

namespace llvm {
namespace loopopt {
namespace HIRInvalidationUtils {

namespace detail {
/// Calls `Fn` on each cached analysis of `N`'s function not in `Except`.
template <typename... Except, typename FnTy> void forEachInvalidated(const HLNode *N, FnTy Fn) {
  const HIRAnalysisProvider *P = N->getHLNodeUtils().getHIRFramework().getAnalysisProvider();
  if (!P)
    return;
  P->forEachCached([&](HIRAnalysisBase &A) {
    if (!(Except::classof(&A) || ...))
      Fn(A);
  });
}
} // namespace detail

template <typename... Except> void invalidateBody(const HLLoop *Lp) {
  detail::forEachInvalidated<Except...>(Lp, [&](HIRAnalysisBase &A) { A.markLoopBodyModified(Lp); });
}

template <typename... Except> void invalidateBounds(const HLLoop *Lp) {
  detail::forEachInvalidated<Except...>(Lp,
                                        [&](HIRAnalysisBase &A) { A.markLoopBoundsModified(Lp); });
}

template <typename... Except> void invalidateNonLoopRegion(const HLRegion *Reg) {
  detail::forEachInvalidated<Except...>(
      Reg, [&](HIRAnalysisBase &A) { A.markNonLoopRegionModified(Reg); });
}

/// The body of `N`'s parent loop, else `N`'s region outside its loops;
/// nothing for a node with neither.
template <typename... Except> void invalidateParentLoopBodyOrRegion(const HLNode *N) {
  if (const HLLoop *Lp = N->getParentLoop())
    invalidateBody<Except...>(Lp);
  else if (const HLRegion *Reg = N->getParentRegion())
    invalidateNonLoopRegion<Except...>(Reg);
}

/// The body of every loop of the nest rooted at `Lp`.
template <typename... Except> void invalidateLoopNestBody(const HLLoop *Lp) {
  auto *Root = const_cast<HLLoop *>(Lp);
  invalidateBody<Except...>(Lp);
  HLNodeUtils::walkRange(Root, Root->child_begin(), Root->child_end(), [](HLNode *N) {
    if (auto *Inner = dyn_cast<HLLoop>(N))
      invalidateBody<Except...>(Inner);
    return true;
  });
}

} // namespace HIRInvalidationUtils
} // namespace loopopt
} // namespace llvm

#endif
