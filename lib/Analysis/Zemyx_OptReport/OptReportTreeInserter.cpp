//===- OptReportTreeInserter.cpp - Placing reports in the tree form -------===//
//
// The order of sibling reports is the order a reader sees loops in the
// printed report. Structural bounds decide first; debug locations, compared
// at their outermost call site and only within one file, break the tie.
//
//===----------------------------------------------------------------------===//

#include "OptReport.h"

#include "llvm/IR/DebugInfoMetadata.h"

#include <algorithm>

using namespace llvm;

namespace {

/// True when A comes before B in tree order: neither is the other nor an
/// ancestor of it, they share a root, and A's branch is the earlier child of
/// their deepest common ancestor.
bool precedes(OptReport A, OptReport B) {
  if (!A || !B || A == B || A.isDescendantOf(B) || B.isDescendantOf(A))
    return false;
  unsigned DepthA = A.depth(), DepthB = B.depth();
  // Levels the two depths: with A at depth 4 and B at 2, A climbs two steps. The checks above
  // ruled out ancestry, so the two cannot meet here.
  for (; DepthA > DepthB; --DepthA)
    A = A.parent();
  for (; DepthB > DepthA; --DepthB)
    B = B.parent();
  // At equal depth both climb in step until they are siblings. Reports of different trees reach a
  // null parent together, which also ends the loop and gives false below.
  while (A.parent() != B.parent()) {
    A = A.parent();
    B = B.parent();
  }
  OptReport P = A.parent();
  if (!P)
    return false;
  for (OptReport C : P.children()) {
    if (C == A)
      return true;
    if (C == B)
      return false;
  }
  return false;
}

const DILocation *outermost(const DILocation *L) {
  // For inlined code the innermost location may belong to another file; the last call site lies in
  // the function that holds the loop.
  while (L && L->getInlinedAt())
    L = L->getInlinedAt();
  return L;
}

bool isEarlier(const DILocation *X, const DILocation *Y) {
  // A false result can also mean "not comparable" (a missing location or another file), so it must
  // not be read as "later".
  if (!X || !Y || X->getFilename() != Y->getFilename() ||
      X->getDirectory() != Y->getDirectory())
    return false;
  if (X->getLine() != Y->getLine())
    return X->getLine() < Y->getLine();
  return X->getColumn() < Y->getColumn();
}

} // namespace

std::optional<size_t> OptReport::TreeInserter::pendingIndex(OptReport R) const {
  // A null R gives no index, so callers can pass the result of a sibling lookup directly.
  for (size_t I = 0; I != Reports.size(); ++I)
    if (R && Reports[I] == R)
      return I;
  return std::nullopt;
}

bool OptReport::TreeInserter::isInRange(OptReport R) const {
  // An unset bound restricts nothing. The range excludes the bounds themselves, because precedes()
  // is false for equal reports; insert() therefore tests for them separately.
  return (!Ancestor || R.isDescendantOf(Ancestor)) && (!Before || precedes(Before, R)) &&
         (!After || precedes(R, After));
}

bool OptReport::TreeInserter::tryInsertionUsingAncestor(OptReport R) {
  // An empty list means the reports are already placed, so further tries report success without
  // touching the tree.
  if (Reports.empty())
    return true;
  if (!R || !isInRange(R))
    return false;
  // The tighter bound stays in force even when the attempt fails, so later tries and insert()
  // build on it.
  Ancestor = R;
  return attemptPlacement();
}

bool OptReport::TreeInserter::tryInsertionUsingPredReport(OptReport R) {
  if (Reports.empty())
    return true;
  if (!R || !isInRange(R))
    return false;
  Before = R;
  return attemptPlacement();
}

bool OptReport::TreeInserter::tryInsertionUsingSuccReport(OptReport R) {
  if (Reports.empty())
    return true;
  if (!R || !isInRange(R))
    return false;
  After = R;
  return attemptPlacement();
}

void OptReport::TreeInserter::placeOtherReports(size_t K) {
  // Reports[K] is the anchor: it stays where it is, and the others are lined up around it under
  // its parent. For [X, Y, Z] with K = 1 and only Y under P, Z goes after Y and X before it,
  // giving X, Y, Z.
  const OptReport P = Reports[K].parent();
  if (P) {
    OptReport Prev = Reports[K];
    for (size_t I = K + 1; I < Reports.size(); ++I) {
      OptReport R = Reports[I];
      if (R.parent() != P)
        R.moveAfterDeep(Prev);
      // A report that is already a child of P is not moved but still becomes the reference for the
      // next one.
      Prev = R;
    }
    OptReport Next = Reports[K];
    for (size_t I = K; I-- > 0;) {
      OptReport R = Reports[I];
      if (R.parent() != P)
        R.moveBeforeDeep(Next);
      Next = R;
    }
  }
  Reports = {};
}

bool OptReport::TreeInserter::attemptPlacement() {
  // Acts only when the bounds and the children already in the tree settle a spot; it then returns
  // true with Reports emptied. Otherwise it returns false and has moved nothing, so the caller can
  // tighten a bound and try again.
  if (Ancestor) {
    const OptReport First = Ancestor.frontChild(), Last = Ancestor.backChild();
    if (!First) {
      for (OptReport R : Reports)
        R.moveAsLastChildDeep(Ancestor);
      Reports = {};
      return true;
    }
    if (First == Reports.front() && Last == Reports.back()) {
      placeOtherReports(0);
      return true;
    }
    // The candidate gap runs from the first child of Ancestor up to After.
    if (After && After.parent() == Ancestor) {
      if (First == Reports.front()) {
        if (First == After) {
          placeOtherReports(0);
          return true;
        }
        // The gap starts and ends with pending reports. With children R0, X, R1, After the child
        // before After is R1, so index 1 becomes the anchor.
        if (std::optional<size_t> I = pendingIndex(Ancestor.childBefore(After))) {
          placeOtherReports(*I);
          return true;
        }
      } else if (First == After) {
        // Each report goes to the very front, so the list is walked backwards: for [A, B], B is
        // placed first and A then lands ahead of it.
        for (OptReport R : reverse(Reports))
          R.moveAsFirstChildDeep(Ancestor);
        Reports = {};
        return true;
      }
    }
    // The mirror case: the gap runs from Before to the last child of Ancestor.
    if (Before && Before.parent() == Ancestor) {
      if (Last == Reports.back()) {
        if (Last == Before) {
          placeOtherReports(Reports.size() - 1);
          return true;
        }
        if (std::optional<size_t> I = pendingIndex(Ancestor.childAfter(Before))) {
          placeOtherReports(*I);
          return true;
        }
      } else if (Last == Before) {
        for (OptReport R : Reports)
          R.moveAsLastChildDeep(Ancestor);
        Reports = {};
        return true;
      }
    }
  }
  // Both bounds are siblings, so only the children between them matter; O is the first one after
  // Before, or After itself when the gap is empty.
  if (Before && After && Before.parent() && Before.parent() == After.parent()) {
    const OptReport P = Before.parent();
    const OptReport O = P.childAfter(Before);
    if (Before == Reports.back() && O == After) {
      placeOtherReports(Reports.size() - 1);
      return true;
    }
    if (std::optional<size_t> I = pendingIndex(O)) {
      if (O == After) {
        placeOtherReports(*I);
        return true;
      }
      // O opens the gap with a pending report; the report just ahead of After must be pending as
      // well before one of them can serve as anchor.
      if (std::optional<size_t> J = pendingIndex(P.childBefore(After))) {
        placeOtherReports(*J);
        return true;
      }
    }
    // Nothing lies between the bounds. Inserting each report directly before After keeps list
    // order.
    if (O == After) {
      for (OptReport R : Reports)
        R.moveBeforeDeep(After);
      Reports = {};
      return true;
    }
  }
  return false;
}

bool OptReport::TreeInserter::setBoundToNearestDebugLoc(const DILocation *L, OptReport N,
                                                       OptReport S, bool Backward) {
  // Backward sets Before to the last report earlier than L; forward sets
  // After to the first later one. The walk leaves S's siblings on its side,
  // nearest first, and descends into the first one with children.
  OptReport &Bound = Backward ? Before : After;
  while (N) {
    SmallVector<OptReport, 8> Side;
    // Without S the walk has just entered N from above, or has no starting sibling, so all
    // children of N are on the wanted side.
    bool Past = !S;
    for (OptReport C : N.children()) {
      if (C == S) {
        if (Backward)
          break;
        Past = true;
      } else if (Backward || Past) {
        Side.push_back(C);
      }
    }
    // Children a, b, S give the side list a, b; reversed, b comes first as the nearest to S.
    if (Backward)
      std::reverse(Side.begin(), Side.end());
    OptReport Descend;
    for (OptReport R : Side) {
      // Reaching the current bound means that no tighter one exists on this side.
      if (R == Bound)
        return false;
      const DILocation *RL = outermost(R.debugLoc());
      if (Backward ? isEarlier(RL, L) : isEarlier(L, RL)) {
        Bound = R;
        return attemptPlacement();
      }
      if (R.frontChild()) {
        Descend = R;
        break;
      }
    }
    if (Descend) {
      N = Descend;
      S = nullptr;
      continue;
    }
    // Reports outside Ancestor can't be bounds, so the climb stops here; without an Ancestor it
    // ends past the root.
    if (N == Ancestor)
      return false;
    S = N;
    N = N.parent();
  }
  return false;
}

void OptReport::TreeInserter::insert() {
  if (Reports.empty())
    return;
  // A bound outside Ancestor would contradict it, so Ancestor wins and the bound is dropped.
  if (Ancestor) {
    if (Before && !Before.isDescendantOf(Ancestor))
      Before = nullptr;
    if (After && !After.isDescendantOf(Ancestor))
      After = nullptr;
  }
  // Two bounds may allow a deeper ancestor than the one given, which also shortens the debug
  // location walk below.
  if (Before && After)
    Ancestor = Before.deepestCommonAncestor(After);
  // A report that already sits within the bounds, or is itself a bound, becomes the anchor. With
  // no bounds set the first report qualifies.
  for (size_t I = 0; I != Reports.size(); ++I) {
    const OptReport R = Reports[I];
    if (R == Before || R == After || isInRange(R)) {
      placeOtherReports(I);
      return;
    }
  }
  // Only the first report with a location is used to look for a lower bound; if that fails, the
  // loop below uses the last one with a location to look for an upper bound. A Before found here
  // is kept and becomes the start of that second walk.
  for (OptReport R : Reports) {
    if (const DILocation *L = outermost(R.debugLoc())) {
      const OptReport Start = After ? After.parent() : Ancestor;
      if (Start && setBoundToNearestDebugLoc(L, Start, After, /*Backward=*/true))
        return;
      break;
    }
  }
  for (OptReport R : reverse(Reports)) {
    if (const DILocation *L = outermost(R.debugLoc())) {
      const OptReport Start = Before ? Before.parent() : Ancestor;
      if (Start && setBoundToNearestDebugLoc(L, Start, Before, /*Backward=*/false))
        return;
      break;
    }
  }
  // No location settled the spot, so the reports go, in list order, right before After or else at
  // the end of Ancestor.
  if (After && After.parent()) {
    for (OptReport R : Reports)
      R.moveBeforeDeep(After);
  } else if (Ancestor) {
    for (OptReport R : Reports)
      R.moveAsLastChildDeep(Ancestor);
  }
  Reports = {};
}
