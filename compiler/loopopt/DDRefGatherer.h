//===- DDRefGatherer.h - Collecting and grouping references -------*- C++ -*-===//
//
// Collects the data references of a subtree and partitions memory
// references by the array they address.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_DDREFGATHERER_H
#define ZEMYX_LOOPOPT_DDREFGATHERER_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {
namespace loopopt {

class HLNode;
class RegDDRef;

class DDRefGatherer {
public:
  /// Appends every memory reference (operands and fake references) of `Root`
  /// and its descendants, in visiting order.
  static void gatherMemRefs(HLNode *Root, SmallVectorImpl<RegDDRef *> &Refs);
};

class DDRefIndexGrouping {
public:
  using Group = SmallVector<RegDDRef *, 8>;
  /// Partitions `Refs` by base pointer, keeping their order inside a group;
  /// groups come in the order of their first reference.
  static void groupByBasePtr(ArrayRef<RegDDRef *> Refs, SmallVectorImpl<Group> &Groups);
};

} // namespace loopopt
} // namespace llvm

#endif
