//===- OptReport.h - Report nodes and remarks kept as metadata --*- C++ -*-===//
//
// An optimisation report is a distinct metadata tuple tagged
// "zemyx.optreport", kept in a loop's loop ID, a function's or a directive
// call's "zemyx.optreport" attachment or the module's named metadata
// "zemyx.module.optreport". It holds named fields (title, name, location,
// remarks, origins) and its children, in one of two forms chosen process-wide
// (OptReportOptions::shouldUseMetadataTree):
//
//   legacy: !{"zemyx.optreport", field...}; children are linked through the
//           "first_child" and "next_sibling" fields.
//   tree:   !{"zemyx.optreport", location, parent, child..., field...}.
//
// A field is a uniqued tuple !{key, value...}; a remark is a uniqued tuple
// !{"zemyx.optreport.remark", i32 ID, argument...}, so equal remarks are one
// node. `OptReport` and `OptRemark` are one-pointer handles; a null handle
// means no report. Handles take no locks: a report belongs to the thread that
// compiles its module.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_OPTREPORT_H
#define ZEMYX_OPTREPORT_OPTREPORT_H

#include "OptRemark.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/iterator_range.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <optional>

namespace llvm {

class DILocation;
class LLVMContext;
class Module;
class raw_ostream;

class OptReport {
  static OptRemark asRemark(const MDOperand &Operand) {
    return OptRemark(dyn_cast_or_null<MDNode>(Operand.get()));
  }
  static OptReport asReport(const MDOperand &Operand) {
    return OptReport(cast<MDTuple>(Operand.get()));
  }

public:
  static constexpr StringLiteral Tag = "zemyx.optreport";
  static constexpr StringLiteral TitleKey = "zemyx.optreport.title";
  static constexpr StringLiteral NameKey = "zemyx.optreport.name";
  static constexpr StringLiteral DebugLocationKey = "zemyx.optreport.debug_location";
  static constexpr StringLiteral RemarksKey = "zemyx.optreport.remarks";
  static constexpr StringLiteral OriginKey = "zemyx.optreport.origin";
  static constexpr StringLiteral FirstChildKey = "zemyx.optreport.first_child";
  static constexpr StringLiteral NextSiblingKey = "zemyx.optreport.next_sibling";
  static constexpr StringLiteral ModuleReportName = "zemyx.module.optreport";
  static constexpr StringLiteral DefaultTitle = "LOOP";

  using RemarkRange =
      iterator_range<mapped_iterator<const MDOperand *, OptRemark (*)(const MDOperand &)>>;
  using ChildRange =
      iterator_range<mapped_iterator<const MDOperand *, OptReport (*)(const MDOperand &)>>;

  OptReport() = default;
  OptReport(std::nullptr_t) {}
  /// Wraps `Node`, which must be null or report metadata.
  explicit OptReport(MDTuple *Node) : Node(Node) {}

  MDTuple *getNode() const { return Node; }
  explicit operator bool() const { return Node; }
  bool operator==(const OptReport &Other) const = default;

  /// A new distinct report in the form in use: legacy !{tag}, tree
  /// !{tag, null, null}.
  static OptReport createEmptyOptReport(LLVMContext &Context);
  /// True for a tuple whose operand 0 is the string "zemyx.optreport".
  static bool isOptReportMetadata(const Metadata *MD);
  /// The report `MD` is, or a null report.
  static OptReport fromMetadata(Metadata *MD);

  /// The first report among operands 1 and up of `LoopID`, or null.
  static OptReport findOptReportInLoopID(MDNode *LoopID);
  /// A new self-referential loop ID: `LoopID`'s operands 1 and up (none for
  /// a null loop ID), then `R`. A report already there stays.
  static MDNode *addOptReportToLoopID(MDNode *LoopID, OptReport R, LLVMContext &Context);
  /// A new self-referential loop ID without `LoopID`'s reports; null when
  /// nothing but the self operand would remain.
  static MDNode *eraseOptReportFromLoopID(MDNode *LoopID, LLVMContext &Context);

  /// Drops every report of `M`: function and instruction attachments, the
  /// report operands of loop IDs and the module report. Returns whether any
  /// was there.
  static bool eraseAllOptReports(Module &M);

  /// The title, "LOOP" when there is no title field.
  StringRef title() const;
  /// "LOOP" removes the title field; any other text sets it.
  void setTitle(StringRef Title);
  std::optional<StringRef> name() const;
  void setName(std::optional<StringRef> Name);
  DILocation *debugLoc() const;
  /// Tree form: replaces the location. Legacy form: appends a location field
  /// (the first one is the one `debugLoc` reads).
  void setDebugLoc(DILocation *Location);

  void addRemark(OptRemark R);
  void addOrigin(OptRemark R);
  RemarkRange remarks() const;
  RemarkRange origin() const;
  /// True when the report has an origin or a remark.
  bool hasMessagesShallow() const;

  // Links of the legacy form (both forms use them for reports of objects
  // that disappeared).

  OptReport firstChild() const;
  OptReport nextSibling() const;
  /// Sets `C` as the first child or, when there is one, appends it to the
  /// first child's siblings. A report added to itself is a fatal error.
  void addChild(OptReport C);
  /// Appends `S` (and the chain after it) after the last report of this
  /// report's sibling chain, unless that would close the chain into a cycle.
  void addSibling(OptReport S);
  void eraseSiblings();

  // The tree form only.

  ChildRange children() const;
  /// The first and the last child, or null; found without walking the
  /// children, which a function's report has one of per loop.
  OptReport frontChild() const;
  OptReport backChild() const;
  OptReport parent() const;
  /// The number of ancestors.
  unsigned depth() const;
  /// True when `A` is a proper ancestor.
  bool isDescendantOf(OptReport A) const;
  /// Null when the two reports have different roots.
  OptReport deepestCommonAncestor(OptReport B) const;
  /// The child before or after child `C`; null at either end.
  OptReport childBefore(OptReport C) const;
  OptReport childAfter(OptReport C) const;
  /// Leaves the parent; the report keeps its subtree.
  void removeDeep();
  /// Moves the children, in order, to just before this report in its parent,
  /// then leaves the parent.
  void removeShallow();
  /// Appends the remarks to the parent's, then `removeShallow`; origins are
  /// dropped.
  void collapse();
  /// Moves this report (and its subtree) just before or after `O`, which has
  /// a parent.
  void moveBeforeDeep(OptReport O);
  void moveAfterDeep(OptReport O);
  void moveAsFirstChildDeep(OptReport P);
  void moveAsLastChildDeep(OptReport P);
  /// Takes `O`'s place in `O`'s parent; `O` is left without a parent.
  void replaceDeep(OptReport O);

  /// A new report with the same origins, title and location (null for a null
  /// report).
  OptReport copyEmptyShallow() const;
  /// `copyEmptyShallow` plus the remarks.
  OptReport copyShallow() const;
  /// Legacy deep copy: `copyShallow`, then a copy of each child.
  OptReport copy() const;
  /// Tree deep copies, recorded in `VMap`'s metadata map: a report is copied
  /// once per map, so a subtree reached twice is shared.
  OptReport copyEmptyDeep(ValueToValueMapTy &VMap) const;
  OptReport copyDeep(ValueToValueMapTy &VMap) const;
  /// The copy `VMap` holds of this report, or null.
  OptReport getMappedReport(ValueToValueMapTy &VMap) const;

  /// Places a group of detached reports among existing ones (below).
  class TreeInserter;

  /// The text layout, at indentation 4 * `Depth`: an empty line, the header
  /// "TITLE BEGIN[ at file (line, column)]", origins, remarks, the children
  /// (`printDeep` only) and "TITLE END". A null report prints "<none>".
  void printDeep(raw_ostream &OS, unsigned Depth, bool AbsolutePaths) const;
  void printShallow(raw_ostream &OS, unsigned Depth, bool AbsolutePaths) const;

  /// Gathers a contiguous range of sibling subtrees below one report and
  /// moves them under a new parent report (tree form only).
  class TreeGrouper;

private:
  OptReport copyDeepImpl(ValueToValueMapTy &VMap, bool WithRemarks) const;

  MDTuple *Node = nullptr;
};

/// Places a group of detached reports among the children of a tree-form
/// report tree, from structural bounds offered one after the other (an
/// enclosing report, a report that comes before the group) and, when none
/// decides, from debug locations. The group stays contiguous and in array
/// order; a report of the group already in place is not moved.
class OptReport::TreeInserter {
public:
  explicit TreeInserter(ArrayRef<OptReport> Reports) : Reports(Reports) {}

  /// Each returns true at once when nothing is pending, false when `R` is
  /// out of the range the earlier bounds fix; otherwise `R` becomes the
  /// group's ancestor (or the report before it) and the result says
  /// whether the group was placed.
  bool tryInsertionUsingAncestor(OptReport R);
  bool tryInsertionUsingPredReport(OptReport R);
  bool tryInsertionUsingSuccReport(OptReport R);
  /// Places what is pending whatever the bounds: after the last earlier
  /// location, before the first later one, else at the end of the
  /// ancestor (or before the report after the group). Without an ancestor
  /// or a bound the reports stay where they are.
  void insert();

private:
  bool isInRange(OptReport R) const;
  bool attemptPlacement();
  /// The pending reports not under the parent of pending report `K` are
  /// moved next to it, in array order.
  void placeOtherReports(size_t K);
  std::optional<size_t> pendingIndex(OptReport R) const;
  bool setBoundToNearestDebugLoc(const DILocation *L, OptReport N, OptReport S, bool Backward);

  ArrayRef<OptReport> Reports;
  OptReport Ancestor, Before, After;
};

/// A grouper made over a null report gathers nothing.
class OptReport::TreeGrouper {
public:
  explicit TreeGrouper(OptReport P);
  /// Adds every child of `R`.
  void addChildrenOf(OptReport R);
  /// Widens the range to the branch holding `R`.
  void addDescendant(OptReport R);
  /// Moves what was added, in order, under `NewParent`, which takes their
  /// place; with nothing added `NewParent` becomes the last child.
  void groupUnder(OptReport NewParent);

private:
  bool isEnabled() const { return Depth >= 0; }

  OptReport Parent;
  int Depth;
  /// Operand indices of the grouped children of Parent; Begin 0 means
  /// nothing was added.
  unsigned Begin = 0;
  unsigned End = 0;
};

} // namespace llvm

#endif // ZEMYX_OPTREPORT_OPTREPORT_H
