//===- TablePickUnswitchPass.h - Loops versioned on a table pick -*- C++ -*-===//
//
// The vectoriser calls the variant of a table read from a constant array of
// two tables by name, behind a branch on the read's index that it marks
// ("zemyx.table.pick"). Where that index is invariant in the loop holding
// the branch, the branch is taken once before the loop: the loop is
// versioned on the branch's condition, true in one copy and false in the
// other, so that each copy calls one variant straight through. Only small
// innermost loops that can be cloned are versioned, each at most once;
// other branches are left as they are.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_TRANSFORMS_TABLEPICKUNSWITCHPASS_H
#define ZEMYX_VPO_TRANSFORMS_TABLEPICKUNSWITCHPASS_H

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/PassManager.h"

namespace llvm {
namespace vpo {

/// The metadata kind marking the branch that picks a variant by the index
/// of a table read from a constant array of two.
inline constexpr StringLiteral TablePickMetadataName = "zemyx.table.pick";

class TablePickUnswitchPass : public PassInfoMixin<TablePickUnswitchPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_TRANSFORMS_TABLEPICKUNSWITCHPASS_H
