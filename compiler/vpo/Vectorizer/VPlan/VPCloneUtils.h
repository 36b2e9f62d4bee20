//===- VPCloneUtils.h - Copies of plan blocks -------------------*- C++ -*-===//
//
// Cloning is two passes over one value map: the first copies blocks and
// their instructions and records original-to-copy pairs, the copies still
// reading the original operands; the second (VPValueMapper) rewrites the
// copies' operands through the map.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPCLONEUTILS_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPCLONEUTILS_H

#include "Vectorizer/VPlan/VPlan.h"

namespace llvm {
namespace vpo {

class DivergenceAnalysis;

class VPCloneUtils {
public:
  /// Copies `B` into `DestPlan` (appended) or, without it, into `B`'s plan
  /// before `InsertPos`; the copy is named `Prefix`, `B`'s name and a unique
  /// number. With `DA`, each copied instruction gets the original's shape.
  static VPBasicBlock *cloneBasicBlock(VPBasicBlock *B, const Twine &Prefix,
                                       VPValueMapper::MapTy &Map, VPlan::iterator InsertPos,
                                       DivergenceAnalysis *DA = nullptr,
                                       VPlan *DestPlan = nullptr);
  /// Copies every block reached from `First` without going past `Last`;
  /// returns the copy of `First`. Without `DestPlan` the copies go right
  /// after `Last`, the latest first.
  static VPBasicBlock *cloneBlocksRange(VPBasicBlock *First, VPBasicBlock *Last,
                                        VPValueMapper::MapTy &Map,
                                        DivergenceAnalysis *DA = nullptr,
                                        const Twine &Prefix = "", VPlan *DestPlan = nullptr);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPCLONEUTILS_H
