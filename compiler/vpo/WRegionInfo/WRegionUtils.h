//===- WRegionUtils.h - Queries over region trees ---------------*- C++ -*-===//

#ifndef ZEMYX_VPO_WREGIONINFO_WREGIONUTILS_H
#define ZEMYX_VPO_WREGIONINFO_WREGIONUTILS_H

#include <cstdint>

namespace llvm {
namespace vpo {

class ItemBase;
class ItemScan;
class ReductionItem;
class WRNScanNode;
class WRegionNode;

class WRegionUtils {
public:
  /// The children of `W` that are parallel kinds or generic loops; adds
  /// the generic loops to `GenericLoops` and those with a reduction to
  /// `GenericLoopsWithReduction`. With `Recursive`, each child's subtree
  /// counts after the child.
  static int countParallelOrGenericLoop(const WRegionNode *W, int &GenericLoops,
                                        int &GenericLoopsWithReduction, bool Recursive);
  /// The first reduction, inclusive or exclusive item of `W` (each list
  /// only when the kind can hold it) whose inscan id is `Idx`; null if none.
  static ItemBase *getClauseItemForInscanIdx(const WRegionNode *W, uint64_t Idx);
  /// The reduction item of the scan's parent that pairs with `I`.
  static ReductionItem *getReductionItemForInclusiveExclusiveItem(const WRNScanNode *S,
                                                                  const ItemScan *I);
  /// The scan item of the first scan region among the children of `W`
  /// that pairs with the inscan reduction `R`; null otherwise.
  static ItemScan *getInclusiveExclusiveItemForReductionItem(const WRegionNode *W,
                                                             const ReductionItem *R);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_WREGIONINFO_WREGIONUTILS_H
