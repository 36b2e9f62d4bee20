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

#include <map>

namespace llvm {
namespace loopopt {

class DDRef;
class HLNode;
class RegDDRef;

class DDRefGatherer {
public:
  using SymbaseGroups = std::map<unsigned, SmallVector<DDRef *, 32>>;

  /// The references dependences are computed between, appended to the
  /// group of their symbase. `Root` and its subtree are visited in program
  /// order (a loop's preheader, the loop, its body, its postexit; an if or
  /// switch before its branches or cases); with `BodyOnly`, a loop root
  /// contributes only its body's subtrees. In a node: the read operands,
  /// then the lval, then the fake references, each `RegDDRef` followed by
  /// its blob references. Constants, symbase 2 and address-of references
  /// are left out; their blob references are not.
  static void gatherDDRefs(HLNode *Root, bool BodyOnly, SymbaseGroups &Groups);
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
