//===- VPCloneUtils.h - Copies of plan blocks -------------------*- C++ -*-===//
//
// Cloning is two passes over one value map: the first copies blocks and
// their instructions and records original-to-copy pairs, the copies still
// reading the original operands; the second (VPValueMapper) rewrites the
// copies' operands through the map.
//
// A whole plan is copied in one walk instead (clonePlanBody): every block
// exists before the first instruction is copied, and an instruction's copy
// reads its mapped operands from the start, except those defined later in
// block order, which it gets as soon as their copies exist. Nothing joins
// an original's user list on the way.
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
  /// Copies every block of `Src`, in order, to the end of `Dest`, with
  /// the instructions' operands, phi blocks, block predicates and copied
  /// scopes mapped as the two passes would map them; the copies' user lists
  /// come out as the two passes make them too. `Mapper` must have an
  /// instruction table: it gets every instruction of `Src`, at `Src`'s
  /// numbers, and the copy of an instruction in slot N carries number N in
  /// `Dest`; the map gets the blocks, the scopes and identity entries for
  /// instructions from outside `Src`. Live-ins must be registered before,
  /// live-outs after.
  static void clonePlanBody(VPlan &Src, VPlan &Dest, VPValueMapper &Mapper);
  static VPBasicBlock *cloneBlocksRange(VPBasicBlock *First, VPBasicBlock *Last,
                                        VPValueMapper::MapTy &Map,
                                        DivergenceAnalysis *DA = nullptr,
                                        const Twine &Prefix = "", VPlan *DestPlan = nullptr);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPCLONEUTILS_H
