//===- OptReport.cpp - Report nodes kept as metadata ----------------------===//

#include "OptReport.h"

#include "OptReportOptions.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/ErrorHandling.h"

using namespace llvm;

namespace {

/// Tree form: operand 1 is the location, 2 the parent, children start at 3.
constexpr unsigned LocationIndex = 1;
// setParent writes this slot by index, so it has to exist from creation on; it is null for a root.
constexpr unsigned ParentIndex = 2;
// Children come first from here on, then the fields. New fields go to the end and children are
// inserted before them, which the searches below rely on.
constexpr unsigned FirstChildIndex = 3;

// A node does not record which form it was built in, so the option must not change while reports
// are in use.
bool isTreeForm() { return OptReportOptions::shouldUseMetadataTree(); }

/// The key of a field-shaped operand: a tuple whose operand 0 is a string.
MDString *keyOf(const Metadata *MD) {
  // Null is accepted because operands may be empty, such as the parent slot of a root.
  const auto *Tuple = dyn_cast_or_null<MDTuple>(MD);
  if (!Tuple || Tuple->getNumOperands() == 0)
    return nullptr;
  return dyn_cast_or_null<MDString>(Tuple->getOperand(0).get());
}

bool hasKey(const Metadata *MD, StringRef Key) {
  const MDString *K = keyOf(MD);
  return K && K->getString() == Key;
}

/// The operand index of the field `Key`. The tree form looks from the last
/// operand down and stops at the children.
std::optional<unsigned> findField(const MDTuple &R, StringRef Key) {
  const unsigned N = R.getNumOperands();
  // Without the tree, fields may stand anywhere. Operand 0 is a plain string and not a tuple, so
  // the scan passes over the tag.
  if (!isTreeForm()) {
    for (unsigned I = 0; I != N; ++I)
      if (hasKey(R.getOperand(I), Key))
        return I;
    return std::nullopt;
  }
  if (N <= FirstChildIndex)
    return std::nullopt;
  for (unsigned I = N; I-- > FirstChildIndex;) {
    const MDString *K = keyOf(R.getOperand(I));
    if (!K)
      continue;
    // A child is a tuple keyed by the report tag, so meeting one means no fields are left. With
    // children at 3 and 4 and one field at 5, a search for another key ends at 4.
    if (K->getString() == OptReport::Tag)
      break;
    if (K->getString() == Key)
      return I;
  }
  return std::nullopt;
}

const MDTuple *getField(const MDTuple *R, StringRef Key) {
  if (!R)
    return nullptr;
  std::optional<unsigned> I = findField(*R, Key);
  return I ? cast<MDTuple>(R->getOperand(*I)) : nullptr;
}

/// The single value of the field `Key`, or null.
Metadata *getFieldValue(const MDTuple *R, StringRef Key) {
  const MDTuple *Field = getField(R, Key);
  // A field that holds nothing but its key has no value.
  return Field && Field->getNumOperands() > 1 ? Field->getOperand(1).get() : nullptr;
}

/// Report nodes are distinct and edited in place. A uniqued one (only foreign
/// IR can hold it) would be re-uniqued by an edit, under the feet of every
/// handle: it is refused.
MDTuple &editable(OptReport R) {
  assert(R && "editing a null report");
  MDTuple &Node = *R.getNode();
  if (!Node.isDistinct())
    report_fatal_error("optimization report node is not distinct and cannot be edited", false);
  return Node;
}

// Adds empty slots at the end, then shifts from the back so that no operand is overwritten before
// it has moved. Inserting one operand at 3 into a node of 5 moves 4 to 5 and 3 to 4, then fills 3.
void insertOperands(MDTuple &Node, unsigned At, ArrayRef<Metadata *> New) {
  const unsigned OldEnd = Node.getNumOperands();
  for (size_t K = 0; K != New.size(); ++K)
    Node.push_back(nullptr);
  for (unsigned I = OldEnd; I-- > At;)
    Node.replaceOperandWith(I + New.size(), Node.getOperand(I));
  for (size_t K = 0; K != New.size(); ++K)
    Node.replaceOperandWith(At + K, New[K]);
}

// Closes the gap from the front, then drops the leftover slots. Removing one operand at 3 from a
// node of 6 copies 4 to 3 and 5 to 4, then pops 5.
void removeOperands(MDTuple &Node, unsigned At, unsigned Count) {
  for (unsigned I = At; I + Count < Node.getNumOperands(); ++I)
    Node.replaceOperandWith(I, Node.getOperand(I + Count));
  for (unsigned K = 0; K != Count; ++K)
    Node.pop_back();
}

// Fields are uniqued and may be shared by several reports, so a value is changed by putting
// another tuple in the report's slot, not by editing the tuple.
MDTuple *makeField(LLVMContext &Context, StringRef Key, Metadata *Value) {
  return MDTuple::get(Context, {MDString::get(Context, Key), Value});
}

// An existing field keeps its slot; a new one goes to the end, which in the tree form keeps it
// behind the children.
void setSingleField(OptReport R, StringRef Key, Metadata *Value) {
  MDTuple &Node = editable(R);
  MDTuple *Field = makeField(Node.getContext(), Key, Value);
  if (std::optional<unsigned> I = findField(Node, Key))
    Node.replaceOperandWith(*I, Field);
  else
    Node.push_back(Field);
}

void removeField(OptReport R, StringRef Key) {
  MDTuple &Node = editable(R);
  if (std::optional<unsigned> I = findField(Node, Key))
    removeOperands(Node, *I, 1);
}

// Swaps the field for a longer one in the same slot: {key, a} given b becomes {key, a, b}. Values
// keep the order in which they were added, and equal ones are not merged.
void appendToField(OptReport R, StringRef Key, Metadata *Value) {
  MDTuple &Node = editable(R);
  LLVMContext &Context = Node.getContext();
  std::optional<unsigned> I = findField(Node, Key);
  if (!I) {
    Node.push_back(makeField(Context, Key, Value));
    return;
  }
  const auto *Field = cast<MDTuple>(Node.getOperand(*I));
  SmallVector<Metadata *, 8> Operands;
  for (const MDOperand &Operand : Field->operands())
    Operands.push_back(Operand.get());
  Operands.push_back(Value);
  Node.replaceOperandWith(*I, MDTuple::get(Context, Operands));
}

// An index past the end and an operand that is no report both give null, so callers may probe a
// slot without checking it first.
OptReport reportAt(const MDTuple &Node, unsigned I) {
  return I < Node.getNumOperands() ? OptReport::fromMetadata(Node.getOperand(I).get())
                                   : OptReport();
}

/// One past the last child operand (tree form).
unsigned childrenEnd(const MDTuple &Node) {
  // Stops at the first operand that is not a report, so a node without children gives 3 whether or
  // not fields follow.
  unsigned I = FirstChildIndex;
  while (I < Node.getNumOperands() && OptReport::isOptReportMetadata(Node.getOperand(I)))
    ++I;
  return I;
}

/// The same as childrenEnd for a well-formed node, found from the fields'
/// side: a function's report can hold a child per loop, its fields are few.
unsigned afterLastChild(const MDTuple &Node) {
  unsigned I = Node.getNumOperands();
  while (I > FirstChildIndex && !OptReport::isOptReportMetadata(Node.getOperand(I - 1)))
    --I;
  return I;
}

// Compares nodes by identity. The index goes stale as soon as an operand before it is inserted or
// removed.
std::optional<unsigned> childIndex(const MDTuple &Node, OptReport C) {
  for (unsigned I = FirstChildIndex, E = childrenEnd(Node); I < E; ++I)
    if (Node.getOperand(I).get() == C.getNode())
      return I;
  return std::nullopt;
}

// Writes only the child's side of the link. The caller has to update the parent's operands as
// well, or the two sides disagree.
void setParent(OptReport R, OptReport Parent) {
  editable(R).replaceOperandWith(ParentIndex, Parent.getNode());
}

/// Puts `R` among `Parent`'s children at operand `At`.
void insertChild(OptReport Parent, unsigned At, OptReport R) {
  insertOperands(editable(Parent), At, {R.getNode()});
  setParent(R, Parent);
}

// The first entry of `Operands` is a placeholder that is overwritten with the node itself, the
// self-reference LLVM expects in a loop ID. Callers therefore start their list with null.
MDNode *makeLoopID(LLVMContext &Context, ArrayRef<Metadata *> Operands) {
  MDNode *LoopID = MDNode::getDistinct(Context, Operands);
  LoopID->replaceOperandWith(0, LoopID);
  return LoopID;
}

/// The legacy deep copy; `Copied` holds every report copied so far, so a
/// report reached again through a cycle of links is not copied twice.
OptReport copyLinked(OptReport R, SmallPtrSetImpl<const MDNode *> &Copied) {
  // Recorded before the children are visited, so that a link back to `R` ends a walk further down
  // instead of recursing without end.
  Copied.insert(R.getNode());
  OptReport C = R.copyShallow();
  OptReport Last;
  // A report copied before ends the walk rather than being skipped: a chain B, C, B yields copies
  // of B and C.
  for (OptReport Child = R.firstChild(); Child && !Copied.contains(Child.getNode());
       Child = Child.nextSibling()) {
    OptReport ChildCopy = copyLinked(Child, Copied);
    // The last copy has no siblings: linking to it directly is what
    // addChild does after walking the chain.
    if (Last)
      Last.addSibling(ChildCopy);
    else
      C.addChild(ChildCopy);
    Last = ChildCopy;
  }
  return C;
}

} // namespace

//===----------------------------------------------------------------------===//
// Creation and loop IDs
//===----------------------------------------------------------------------===//

OptReport OptReport::createEmptyOptReport(LLVMContext &Context) {
  // The tree form reserves the location and parent slots, which are later written by index. Nodes
  // are distinct because uniqued empty reports would all be one node.
  MDString *TagString = MDString::get(Context, Tag);
  if (isTreeForm())
    return OptReport(MDTuple::getDistinct(Context, {TagString, nullptr, nullptr}));
  return OptReport(MDTuple::getDistinct(Context, {TagString}));
}

bool OptReport::isOptReportMetadata(const Metadata *MD) { return hasKey(MD, Tag); }

OptReport OptReport::fromMetadata(Metadata *MD) {
  return isOptReportMetadata(MD) ? OptReport(cast<MDTuple>(MD)) : OptReport();
}

OptReport OptReport::findOptReportInLoopID(MDNode *LoopID) {
  if (!LoopID)
    return nullptr;
  // Operand 0 is the loop ID itself. If there are several reports, the first one wins.
  for (unsigned I = 1, E = LoopID->getNumOperands(); I < E; ++I)
    if (OptReport R = fromMetadata(LoopID->getOperand(I).get()))
      return R;
  return nullptr;
}

// Builds a new loop ID and leaves the old one unchanged, so the caller has to attach the result. A
// report already in `LoopID` is carried over and would still be found first; erase it beforehand
// to replace it.
MDNode *OptReport::addOptReportToLoopID(MDNode *LoopID, OptReport R, LLVMContext &Context) {
  SmallVector<Metadata *, 4> Operands{nullptr};
  if (LoopID)
    for (unsigned I = 1, E = LoopID->getNumOperands(); I < E; ++I)
      Operands.push_back(LoopID->getOperand(I).get());
  Operands.push_back(R.getNode());
  return makeLoopID(Context, Operands);
}

// Null means that nothing but the self-reference would remain: {self, report} gives null, {self,
// hint, report} gives a new {self, hint}. An ID without a report is also rebuilt as a new node if
// it has other operands.
MDNode *OptReport::eraseOptReportFromLoopID(MDNode *LoopID, LLVMContext &Context) {
  if (!LoopID || LoopID->getNumOperands() <= 1)
    return nullptr;
  SmallVector<Metadata *, 4> Operands{nullptr};
  for (unsigned I = 1, E = LoopID->getNumOperands(); I < E; ++I)
    if (!isOptReportMetadata(LoopID->getOperand(I)))
      Operands.push_back(LoopID->getOperand(I).get());
  if (Operands.size() == 1)
    return nullptr;
  return makeLoopID(Context, Operands);
}

// Covers the module's named metadata, attachments on functions and instructions, and reports
// inside loop IDs. The result tells whether anything was erased.
bool OptReport::eraseAllOptReports(Module &M) {
  bool Erased = false;
  if (NamedMDNode *ModuleReport = M.getNamedMetadata(ModuleReportName)) {
    M.eraseNamedMetadata(ModuleReport);
    Erased = true;
  }
  LLVMContext &Context = M.getContext();
  const unsigned ReportKind = Context.getMDKindID(Tag);
  // One replacement per loop ID, so that latches sharing an ID still share
  // one.
  DenseMap<MDNode *, MDNode *> NewLoopIDs;
  for (Function &F : M) {
    if (F.hasMetadata(ReportKind)) {
      F.eraseMetadata(ReportKind);
      Erased = true;
    }
    for (BasicBlock &BB : F)
      for (Instruction &I : BB) {
        if (!I.hasMetadata())
          continue;
        if (I.getMetadata(ReportKind)) {
          I.setMetadata(ReportKind, nullptr);
          Erased = true;
        }
        MDNode *LoopID = I.getMetadata(LLVMContext::MD_loop);
        // IDs without a report are left alone, since rebuilding them would change their identity
        // for nothing.
        if (!LoopID || !findOptReportInLoopID(LoopID))
          continue;
        auto [It, Inserted] = NewLoopIDs.try_emplace(LoopID, nullptr);
        if (Inserted)
          It->second = eraseOptReportFromLoopID(LoopID, Context);
        // A null replacement removes the loop attachment altogether.
        I.setMetadata(LLVMContext::MD_loop, It->second);
        Erased = true;
      }
  }
  return Erased;
}

//===----------------------------------------------------------------------===//
// Fields
//===----------------------------------------------------------------------===//

StringRef OptReport::title() const {
  // A null report, a missing field and a value that is not a string all read as the default title.
  if (const auto *Title = dyn_cast_or_null<MDString>(getFieldValue(Node, TitleKey)))
    return Title->getString();
  return DefaultTitle;
}

void OptReport::setTitle(StringRef Title) {
  // The default title is represented by the absence of the field, so setting it removes whatever
  // was stored.
  if (Title == DefaultTitle)
    removeField(*this, TitleKey);
  else
    setSingleField(*this, TitleKey, MDString::get(Node->getContext(), Title));
}

std::optional<StringRef> OptReport::name() const {
  if (const auto *Name = dyn_cast_or_null<MDString>(getFieldValue(Node, NameKey)))
    return Name->getString();
  return std::nullopt;
}

void OptReport::setName(std::optional<StringRef> Name) {
  // An empty name is stored and differs from no name, which removes the field.
  if (Name)
    setSingleField(*this, NameKey, MDString::get(Node->getContext(), *Name));
  else
    removeField(*this, NameKey);
}

DILocation *OptReport::debugLoc() const {
  if (!Node)
    return nullptr;
  if (isTreeForm())
    return Node->getNumOperands() > LocationIndex
               ? dyn_cast_or_null<DILocation>(Node->getOperand(LocationIndex).get())
               : nullptr;
  return dyn_cast_or_null<DILocation>(getFieldValue(Node, DebugLocationKey));
}

void OptReport::setDebugLoc(DILocation *Location) {
  MDTuple &Tuple = editable(*this);
  if (isTreeForm()) {
    // The slot exists from creation on, so a null location just clears it.
    Tuple.replaceOperandWith(LocationIndex, Location);
    return;
  }
  Tuple.push_back(makeField(Tuple.getContext(), DebugLocationKey, Location));
}

void OptReport::addRemark(OptRemark R) {
  appendToField(*this, RemarksKey, const_cast<MDNode *>(R.getNode()));
}

void OptReport::addOrigin(OptRemark R) {
  appendToField(*this, OriginKey, const_cast<MDNode *>(R.getNode()));
}

// Operand 0 of a field is its key, so the values start at 1. Without a field both ends are null,
// which makes an empty range.
static OptReport::RemarkRange valuesOf(const MDTuple *Field,
                                       OptRemark (*AsRemark)(const MDOperand &)) {
  const MDOperand *Begin = Field ? Field->op_begin() + 1 : nullptr;
  const MDOperand *End = Field ? Field->op_end() : nullptr;
  return make_range(map_iterator(Begin, AsRemark), map_iterator(End, AsRemark));
}

OptReport::RemarkRange OptReport::remarks() const {
  return valuesOf(getField(Node, RemarksKey), &asRemark);
}

OptReport::RemarkRange OptReport::origin() const {
  return valuesOf(getField(Node, OriginKey), &asRemark);
}

// Looks at this node alone; messages of its children do not count, nor do its title and name.
bool OptReport::hasMessagesShallow() const {
  return !remarks().empty() || !origin().empty();
}

//===----------------------------------------------------------------------===//
// Legacy links
//===----------------------------------------------------------------------===//

OptReport OptReport::firstChild() const {
  // In the legacy form a report links to its first child only, and the others are reached through
  // nextSibling.
  return fromMetadata(getFieldValue(Node, FirstChildKey));
}

OptReport OptReport::nextSibling() const {
  return fromMetadata(getFieldValue(Node, NextSiblingKey));
}

void OptReport::addChild(OptReport C) {
  // Catches a report made its own child. A further child goes to the end of the first child's
  // sibling chain.
  if (C == *this)
    report_fatal_error("Found a parent/child cycle when generating opt-report. "
                       "Proceeding will cause an infinite loop.",
                       false);
  if (OptReport First = firstChild())
    First.addSibling(C);
  else
    setSingleField(*this, FirstChildKey, C.getNode());
}

// Links `S`, with the chain it brings, behind the last sibling. If the two chains share a report
// nothing is changed: with A linked to B, adding B to A finds B in `Chain` and returns. Both walks
// stop at a repeated node, so they end even on a circular chain.
void OptReport::addSibling(OptReport S) {
  SmallPtrSet<const MDNode *, 16> Chain;
  OptReport Last = *this;
  Chain.insert(Last.getNode());
  for (OptReport Next = Last.nextSibling(); Next && Chain.insert(Next.getNode()).second;
       Next = Last.nextSibling())
    Last = Next;
  // Nor may the chain `S` brings close one.
  SmallPtrSet<const MDNode *, 16> Brought;
  for (OptReport X = S; X && Brought.insert(X.getNode()).second; X = X.nextSibling())
    if (Chain.contains(X.getNode()))
      return;
  setSingleField(Last, NextSiblingKey, S.getNode());
}

// Cuts this report's link only; the siblings behind it stay linked to each other.
void OptReport::eraseSiblings() { removeField(*this, NextSiblingKey); }

//===----------------------------------------------------------------------===//
// Tree form
//===----------------------------------------------------------------------===//

OptReport::ChildRange OptReport::children() const {
  // The iterators point into the node's operands, so do not add, move or remove children while
  // looping over the range.
  const MDOperand *Begin = nullptr, *End = nullptr;
  if (Node && Node->getNumOperands() > FirstChildIndex) {
    Begin = Node->op_begin() + FirstChildIndex;
    End = Node->op_begin() + childrenEnd(*Node);
  }
  return make_range(map_iterator(Begin, &asReport), map_iterator(End, &asReport));
}

OptReport OptReport::frontChild() const {
  return Node ? reportAt(*Node, FirstChildIndex) : nullptr;
}

OptReport OptReport::backChild() const {
  if (!Node)
    return nullptr;
  const unsigned End = afterLastChild(*Node);
  return End > FirstChildIndex ? reportAt(*Node, End - 1) : nullptr;
}

OptReport OptReport::parent() const { return Node ? reportAt(*Node, ParentIndex) : nullptr; }

unsigned OptReport::depth() const {
  // A root has depth 0. The depth is counted anew on each call by following the parent links.
  unsigned Depth = 0;
  for (OptReport P = parent(); P; P = P.parent())
    ++Depth;
  return Depth;
}

bool OptReport::isDescendantOf(OptReport A) const {
  for (OptReport P = parent(); P; P = P.parent())
    if (P == A)
      return true;
  return false;
}

// Brings both reports to the same depth, then climbs in step until they meet. With depths 3 and 1,
// A first climbs two levels. If one report lies above the other, it is the result itself; reports
// of separate trees reach null together, which ends the loop and gives null.
OptReport OptReport::deepestCommonAncestor(OptReport B) const {
  OptReport A = *this;
  unsigned DepthA = A.depth(), DepthB = B.depth();
  for (; DepthA > DepthB; --DepthA)
    A = A.parent();
  for (; DepthB > DepthA; --DepthB)
    B = B.parent();
  while (A != B) {
    A = A.parent();
    B = B.parent();
  }
  return A;
}

OptReport OptReport::childBefore(OptReport C) const {
  // Gives null if `C` is the first child or no child of this report. This report must not be null.
  std::optional<unsigned> I = childIndex(*Node, C);
  return I && *I > FirstChildIndex ? reportAt(*Node, *I - 1) : nullptr;
}

OptReport OptReport::childAfter(OptReport C) const {
  std::optional<unsigned> I = childIndex(*Node, C);
  return I && *I + 1 < childrenEnd(*Node) ? reportAt(*Node, *I + 1) : nullptr;
}

// Unlinks both sides and keeps the subtree, so the report becomes a root. A report that is a root
// already is left as it is.
void OptReport::removeDeep() {
  OptReport P = parent();
  if (!P)
    return;
  if (std::optional<unsigned> I = childIndex(*P.getNode(), *this))
    removeOperands(editable(P), *I, 1);
  setParent(*this, nullptr);
}

void OptReport::removeShallow() {
  // Copied first because the moves below change the operands that children() iterates over.
  SmallVector<OptReport, 8> Children(children());
  if (OptReport P = parent()) {
    // Each child lands directly before this report and so behind the child moved earlier. With
    // children a and b, the parent's list X, this, Y becomes X, a, this, Y and then X, a, b, this,
    // Y.
    for (OptReport C : Children)
      C.moveBeforeDeep(*this);
  } else {
    // A root has nowhere to put its children: they become roots.
    for (OptReport C : Children)
      C.removeDeep();
  }
  removeDeep();
}

void OptReport::collapse() {
  // Only remarks pass to the parent, behind its own; origins, title and location stay on the
  // removed node. A root keeps its remarks, having no parent to take them.
  if (OptReport P = parent())
    for (OptRemark R : remarks())
      P.addRemark(R);
  removeShallow();
}

/// Moves `R` (and its subtree) into `O`'s parent, `Offset` slots after `O`'s.
static void moveNextTo(OptReport R, OptReport O, unsigned Offset) {
  // Otherwise `R` would be detached first and have no parent left to be put back into.
  if (O == R)
    return;
  // Detaching comes first because `R` may be an earlier sibling: with `R` at 3 and `O` at 5, `O`
  // is at 4 when its index is read. If `O` is a root, `R` ends up as one too. `O` must lie outside
  // the subtree of `R`, or `R` would land beneath itself.
  R.removeDeep();
  OptReport P = O.parent();
  if (!P)
    return;
  if (std::optional<unsigned> I = childIndex(*P.getNode(), O))
    insertChild(P, *I + Offset, R);
}

void OptReport::moveBeforeDeep(OptReport O) { moveNextTo(*this, O, 0); }

void OptReport::moveAfterDeep(OptReport O) { moveNextTo(*this, O, 1); }

void OptReport::moveAsFirstChildDeep(OptReport P) {
  removeDeep();
  insertChild(P, FirstChildIndex, *this);
}

void OptReport::moveAsLastChildDeep(OptReport P) {
  removeDeep();
  // The position is looked up after the removal, which shortens the list if `P` was the parent
  // already.
  insertChild(P, afterLastChild(*P.getNode()), *this);
}

void OptReport::replaceDeep(OptReport O) {
  if (O == *this)
    return;
  // Done before the index lookup, since both reports may have the same parent. If `O` is a root,
  // this report just stays detached.
  removeDeep();
  OptReport P = O.parent();
  if (!P)
    return;
  if (std::optional<unsigned> I = childIndex(*P.getNode(), O)) {
    // Reusing the slot keeps the other children in place; `O` leaves as a root with its own
    // subtree.
    editable(P).replaceOperandWith(*I, Node);
    setParent(*this, P);
    setParent(O, nullptr);
  }
}

//===----------------------------------------------------------------------===//
// Grouping
//===----------------------------------------------------------------------===//

OptReport::TreeGrouper::TreeGrouper(OptReport P)
    : Parent(P), Depth(P ? static_cast<int>(P.depth()) : -1) {}

void OptReport::TreeGrouper::addChildrenOf(OptReport R) {
  if (!isEnabled() || !R)
    return;
  // Begin is an operand index, and 0 can never be a child, so it marks a group without members. If
  // `R` is the current parent or lies above it, the full child list of `R` covers everything
  // grouped so far and replaces the range. Otherwise `R` itself joins, bringing its children
  // along.
  if (Begin != 0 && R != Parent && !Parent.isDescendantOf(R)) {
    addDescendant(R);
    return;
  }
  Parent = R;
  Depth = static_cast<int>(R.depth());
  Begin = FirstChildIndex;
  End = childrenEnd(*R.getNode());
}

// Stretches the group to take in `R`, moving it up to a common parent where needed. A group is one
// run of siblings from Begin up to but excluding End, so those in between are taken in as well.
void OptReport::TreeGrouper::addDescendant(OptReport R) {
  if (!isEnabled() || !R)
    return;
  if (Begin == 0) {
    // The first member sets the parent, whatever it was before, and is the whole range.
    OptReport P = R.parent();
    std::optional<unsigned> I = P ? childIndex(*P.getNode(), R) : std::nullopt;
    if (!I)
      return;
    Parent = P;
    Depth = static_cast<int>(P.depth());
    Begin = *I;
    End = *I + 1;
    return;
  }
  unsigned DepthR = R.depth();
  if (DepthR > static_cast<unsigned>(Depth) && R.isDescendantOf(Parent)) {
    // The range counts direct children of Parent, so climb to the one whose subtree holds `R`.
    // With Begin 4 and End 5, a branch at 7 makes the range 4 to 8.
    OptReport Branch = R;
    while (Branch.parent() != Parent)
      Branch = Branch.parent();
    std::optional<unsigned> I = childIndex(*Parent.getNode(), Branch);
    if (!I)
      return;
    if (*I < Begin)
      Begin = *I;
    else if (*I >= End)
      End = *I + 1;
    return;
  }
  // Here `R` is not below Parent. Climb from both to the level where they hang under the same
  // report Q; A is then the child on the side of `R` and B the one on the side of the group. If
  // `R` is Parent or lies above it, both are `R` itself.
  OptReport A = R, B = Parent;
  unsigned DepthB = static_cast<unsigned>(Depth);
  for (; DepthR > DepthB; --DepthR)
    A = A.parent();
  for (; DepthB > DepthR; --DepthB)
    B = B.parent();
  while (A && B && A.parent() != B.parent()) {
    A = A.parent();
    B = B.parent();
  }
  OptReport Q = A ? A.parent() : nullptr;
  // Two roots have no common parent, so the group stays as it was.
  if (!Q || !B)
    return;
  std::optional<unsigned> IA = childIndex(*Q.getNode(), A);
  std::optional<unsigned> IB = childIndex(*Q.getNode(), B);
  if (!IA || !IB)
    return;
  Parent = Q;
  Depth = static_cast<int>(Q.depth());
  // The old range lies within B and needs no indexes of its own any more. With A at 3 and B at 5,
  // the new range is 3 to 6.
  Begin = std::min(*IA, *IB);
  End = std::max(*IA, *IB) + 1;
}

void OptReport::TreeGrouper::groupUnder(OptReport NewParent) {
  if (!isEnabled() || !NewParent)
    return;
  // With no members chosen, the new report simply becomes the last child of Parent.
  if (Begin == 0) {
    NewParent.moveAsLastChildDeep(Parent);
    return;
  }
  MDTuple &Node = *Parent.getNode();
  // Clamped because the child list may have become shorter since the range was set.
  const unsigned Last = std::min(End, childrenEnd(Node));
  // Handles are collected before anything moves, as each move shifts the indexes.
  SmallVector<OptReport, 8> Taken;
  for (unsigned I = Begin; I < Last; ++I)
    Taken.push_back(reportAt(Node, I));
  NewParent.removeDeep();
  // Inserting at the front in reverse keeps the order: for a and b, b goes in first and a then
  // lands before it.
  for (auto It = Taken.rbegin(), E = Taken.rend(); It != E; ++It)
    It->moveAsFirstChildDeep(NewParent);
  // The clamp keeps the new child ahead of the fields.
  insertChild(Parent, std::min(Begin, childrenEnd(Node)), NewParent);
}

//===----------------------------------------------------------------------===//
// Copies
//===----------------------------------------------------------------------===//

OptReport OptReport::copyEmptyShallow() const {
  if (!Node)
    return nullptr;
  // Location, title and origin are carried over. Name, remarks, children, siblings and parent are
  // not, so the copy stands alone.
  OptReport C = createEmptyOptReport(Node->getContext());
  if (DILocation *Location = debugLoc())
    C.setDebugLoc(Location);
  if (const MDTuple *Title = getField(Node, TitleKey))
    C.getNode()->push_back(const_cast<MDTuple *>(Title));
  // Field tuples are uniqued: the copy shares the same one.
  if (const MDTuple *Origin = getField(Node, OriginKey))
    C.getNode()->push_back(const_cast<MDTuple *>(Origin));
  return C;
}

OptReport OptReport::copyShallow() const {
  OptReport C = copyEmptyShallow();
  if (const MDTuple *Remarks = getField(Node, RemarksKey))
    C.getNode()->push_back(const_cast<MDTuple *>(Remarks));
  return C;
}

OptReport OptReport::copy() const {
  if (!Node)
    return nullptr;
  SmallPtrSet<const MDNode *, 16> Copied;
  // Follows the legacy links downwards from this report; its own siblings are not copied.
  return copyLinked(*this, Copied);
}

OptReport OptReport::copyDeepImpl(ValueToValueMapTy &VMap, bool WithRemarks) const {
  if (!Node)
    return nullptr;
  // The map also remembers earlier copies: a second call with the same `VMap` returns the first
  // copy, whatever `WithRemarks` says.
  if (OptReport Mapped = getMappedReport(VMap))
    return Mapped;
  OptReport C = WithRemarks ? copyShallow() : copyEmptyShallow();
  // Appending each copy keeps the order of the children. The copy of a child mapped earlier is
  // moved here from wherever it stands.
  for (OptReport Child : children())
    Child.copyDeepImpl(VMap, WithRemarks).moveAsLastChildDeep(C);
  // The tracking reference follows the copy if its node is replaced later.
  VMap.MD()[Node] = TrackingMDRef(C.getNode());
  return C;
}

OptReport OptReport::copyEmptyDeep(ValueToValueMapTy &VMap) const {
  return copyDeepImpl(VMap, /*WithRemarks=*/false);
}

OptReport OptReport::copyDeep(ValueToValueMapTy &VMap) const {
  return copyDeepImpl(VMap, /*WithRemarks=*/true);
}

OptReport OptReport::getMappedReport(ValueToValueMapTy &VMap) const {
  // hasMD is asked first because MD() would create the map just to search it.
  if (!Node || !VMap.hasMD())
    return nullptr;
  auto It = VMap.MD().find(Node);
  // An entry that does not hold a report reads as null, like a missing one.
  return It == VMap.MD().end() ? OptReport() : fromMetadata(It->second.get());
}
