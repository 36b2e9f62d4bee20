//===- VPlanLCSSA.h - Loop-closed SSA form of plans -------------*- C++ -*-===//
//
// Every value a plan loop defines and uses outside reaches its outside users
// through a PHI of the loop's exit block.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANLCSSA_H
#define ZEMYX_VPO_VECTORIZER_VPLANLCSSA_H

#include "llvm/ADT/SmallVector.h"

namespace llvm {
namespace vpo {

class VPLoop;
class VPlanVector;

/// Closes every loop of `Plan`, inner loops first; with `SkipOutermost`,
/// loops without parent are not closed themselves. Dominator tree and loop
/// info must be current. A loop without a unique exit block, or whose exit
/// block has several predecessors, is left unchanged and appended to
/// `Skipped`; the result is false when any was.
bool formLCSSA(VPlanVector &Plan, bool SkipOutermost,
               SmallVectorImpl<const VPLoop *> *Skipped = nullptr);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANLCSSA_H
