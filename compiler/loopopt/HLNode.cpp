//===- HLNode.cpp - Base of the HIR node tree ------------------------------===//

#include "HLNode.h"

#include "BlobUtils.h"
#include "DDRefUtils.h"
#include "HLInst.h"
#include "HLNodeUtils.h"
#include "framework/HIRFramework.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/IRRegion.h"

#include <llvm/ADT/STLExtras.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/MDBuilder.h>
#include <llvm/IR/Metadata.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/FormattedStream.h>


using namespace llvm;
using namespace llvm::loopopt;

// Supplies the behaviour shared by HIR nodes: upward queries along Parent, neighbours within a
// child range, branch weights, cloning and the printed line prefix. The Parent chain has two
// readings: physically a loop's preheader and postexit nodes are its children, lexically they
// belong outside it. Constructing a node registers it with its HLNodeUtils, which owns it and
// maintains its links and top-sort numbers; tests that compare those numbers therefore need a
// numbered region. Cloning passes goto and label records down so that copied gotos can later be
// pointed at copied labels. Region queries draw on the IRRegion behind the region.
static cl::opt<bool> PrintTopSortNum("hir-details-topsort", cl::init(false), cl::Hidden,
                                     cl::desc("Print HLNode TopSort numbers"));
static cl::opt<bool> PrintLineNum("hir-details-line-num", cl::init(true), cl::Hidden,
                                  cl::desc("Print node origin line number"));
// Turns off the whole angle-bracket prefix in indent(): number, top-sort numbers, source line and
// column padding.
static cl::opt<bool> NoVerboseIndent(
    "hir-details-no-verbose-indent", cl::init(false), cl::Hidden,
    cl::desc("Do not print HLNode's unique number. To be used for CHECKs generation."));
// Read by the node printers.
static cl::opt<bool> PrintConstants("hir-details-constants", cl::init(false), cl::Hidden,
                                    cl::desc("Print constant DDRefs in detailed print"));

bool HLNode::printsConstantDetails() { return PrintConstants; }

HLNodeMapper::~HLNodeMapper() = default;

// Registration hands the node to the owner, whose destructor deletes what is registered, so a node
// has to be heap-allocated and must not be deleted behind the owner's back.
HLNode::HLNode(HLNodeUtils &Owner, unsigned Kind)
    : Owner(Owner), Kind(Kind), Number(Owner.takeNumber()) {
  Owner.registerNode(this);
}

// The int parameter only tells this constructor apart from the deleted copy constructor. Parent
// and both top-sort numbers keep their defaults, so the copy starts detached and unnumbered; the
// ProfileData pointer is shared with the original.
HLNode::HLNode(const HLNode &Other, int)
    : Owner(Other.Owner), Kind(Other.Kind), Number(Owner.takeNumber()),
      ProfileData(Other.ProfileData) {
  Owner.registerNode(this);
}

HLNode::~HLNode() = default;

// Follows physical parents, so a preheader or postexit node reports the loop it is attached to.
// The search starts above the node: a loop does not return itself.
HLLoop *HLNode::getParentLoop() const {
  for (HLNode *P = Parent; P; P = P->Parent)
    if (auto *L = dyn_cast<HLLoop>(P))
      return L;
  return nullptr;
}

// Starts above the node, so a region yields null for itself and isAttached() is false for it.
// Callers that accept a region as parent test for HLRegion separately.
HLRegion *HLNode::getParentRegion() const {
  for (HLNode *P = Parent; P; P = P->Parent)
    if (auto *R = dyn_cast<HLRegion>(P))
      return R;
  return nullptr;
}

HLLoop *HLNode::getOutermostParentLoop() const {
  HLLoop *Outermost = nullptr;
  for (HLLoop *L = getParentLoop(); L; L = L->getParentLoop())
    Outermost = L;
  return Outermost;
}

// A loop counts as its own starting point. The climb ends at the first loop whose level is not
// above Level: from a node in a level 3 loop, Level 1 gives the outermost loop, while Level 5
// gives the level 3 loop itself, so the result can be shallower than asked for. Null when no loop
// remains.
HLLoop *HLNode::getParentLoopAtLevel(unsigned Level) const {
  const HLLoop *L = isa<HLLoop>(this) ? cast<HLLoop>(this) : getParentLoop();
  while (L && Level < L->getNestingLevel())
    L = L->getParentLoop();
  return const_cast<HLLoop *>(L);
}

/// Whether the node sits in its parent loop's preheader or postexit, and so
/// lexically belongs outside that loop.
static bool isInParentPreheaderPostexit(const HLNode *N) {
  auto *L = dyn_cast_or_null<HLLoop>(N->getParent());
  return L && L->isPreheaderOrPostexitNode(N);
}

// Only the direct parent is examined: a preheader node of a level 2 loop gets the level 1 loop,
// while a node inside an if in the body gets the nearest enclosing loop.
HLLoop *HLNode::getLexicalParentLoop() const {
  HLLoop *L = getParentLoop();
  if (L && isInParentPreheaderPostexit(this))
    return L->getParentLoop();
  return L;
}

HLNode *HLNode::getLexicalParent() const {
  if (isInParentPreheaderPostexit(this))
    return Parent->getParent();
  return Parent;
}

// A loop answers with its own level, other nodes with that of their lexical loop, and 0 means
// outside loops. A postexit instruction of a level 2 loop is thus at level 1.
unsigned HLNode::getNodeLevel() const {
  if (auto *L = dyn_cast<HLLoop>(this))
    return L->getNestingLevel();
  HLLoop *L = getLexicalParentLoop();
  return L ? L->getNestingLevel() : 0;
}

// A container keeps its child ranges in one list, divided by separator iterators. If the following
// position is a separator, the neighbour belongs to another range: the last then child gets null
// although an else child comes next in the list.
HLNode *HLNode::getNextNode() {
  if (!Parent)
    return nullptr;
  HLNodeList *List = HLNodeUtils::getChildList(Parent);
  auto It = std::next(HLNodeList::iterator(this));
  if (It == List->end() || HLNodeUtils::isRangeSeparator(Parent, It))
    return nullptr;
  return &*It;
}

// Here the node's own position is tested, because a separator designates the first node of a
// range; getNextNode() has to test the position after the node instead.
HLNode *HLNode::getPrevNode() {
  if (!Parent)
    return nullptr;
  HLNodeList *List = HLNodeUtils::getChildList(Parent);
  HLNodeList::iterator It(this);
  if (It == List->begin() || HLNodeUtils::isRangeSeparator(Parent, It))
    return nullptr;
  return &*std::prev(It);
}

// Preheader nodes are numbered before their loop, so the subtree's lower bound is the first
// preheader node and not the loop's own number.
unsigned HLNode::getMinTopSortNum() const {
  if (auto *L = dyn_cast<HLLoop>(this))
    if (L->hasPreheader())
      return L->getChildList().front().getTopSortNum();
  return TopSortNum;
}

DDRefUtils &HLNode::getDDRefUtils() const { return Owner.getDDRefUtils(); }
CanonExprUtils &HLNode::getCanonExprUtils() const { return Owner.getCanonExprUtils(); }
BlobUtils &HLNode::getBlobUtils() const { return Owner.getBlobUtils(); }

bool HLNode::isUnconditionallyExecutedinParentNodeImpl(
    const HLNode *Ancestor, const SmallPtrSetImpl<const HLNode *> *IgnoreNodes,
    bool IgnoreMultiversionIfs) const {
  // Climbs until the target is reached; a null Ancestor makes the enclosing region the target. The
  // target test comes before the exemptions, so it also succeeds when the target is itself in
  // IgnoreNodes. An if or switch on the way ends the walk with false unless it is exempt, and so
  // does a chain that runs out before the target.
  for (const HLNode *P = Parent; P; P = P->getParent()) {
    if (Ancestor ? P == Ancestor : isa<HLRegion>(P))
      return true;
    if (IgnoreNodes && IgnoreNodes->contains(P))
      continue;
    // Loops have no zero-trip test yet, so every loop is transparent.
    if (isa<HLLoop>(P))
      continue;
    // An if with a nonzero multiversion tag is passed over only on request; other ifs make
    // execution conditional, whichever branch holds the node.
    if (auto *If = dyn_cast<HLIf>(P))
      if (IgnoreMultiversionIfs && If->getMVTag() != 0)
        continue;
    return false;
  }
  return false;
}

// ParentLoop must not be null here: the shared walk reads null as a request to climb to the
// region, which would answer a different question.
bool HLNode::isUnconditionallyExecutedinParentLoop(
    HLLoop *ParentLoop, const SmallPtrSetImpl<const HLNode *> *IgnoreNodes,
    bool IgnoreMultiversionIfs) const {
  return isUnconditionallyExecutedinParentNodeImpl(ParentLoop, IgnoreNodes,
                                                   IgnoreMultiversionIfs);
}

bool HLNode::isUnconditionallyExecutedinRegion(
    const SmallPtrSetImpl<const HLNode *> *IgnoreNodes, bool IgnoreMultiversionIfs) const {
  return isUnconditionallyExecutedinParentNodeImpl(nullptr, IgnoreNodes, IgnoreMultiversionIfs);
}

// Reads operand 0 without a count check, so callers first make sure that the metadata has
// operands.
static bool isBranchWeights(const MDNode *MD) {
  auto *Tag = dyn_cast<MDString>(MD->getOperand(0));
  return Tag && Tag->getString() == "branch_weights";
}

// Weights 2^33 and 2^32 are shifted twice, to 2^31 and 2^30; one shift would leave 2^32, which is
// one more than 32 bits hold. Bits shifted out are lost, so a very small partner can end as 0.
void HLNode::setProfileData(uint64_t TrueWeight, uint64_t FalseWeight) {
  // Scale both by one power of two so the larger fits 32 bits.
  while (std::max(TrueWeight, FalseWeight) > UINT32_MAX) {
    TrueWeight >>= 1;
    FalseWeight >>= 1;
  }
  MDBuilder MDB(Owner.getContext());
  ProfileData = MDB.createBranchWeights(uint32_t(TrueWeight), uint32_t(FalseWeight));
}

// The outputs are written only on success; on false the caller's variables keep their values.
bool HLNode::extractProfileData(uint64_t &TrueWeight, uint64_t &FalseWeight) const {
  if (!ProfileData || ProfileData->getNumOperands() < 3 || !isBranchWeights(ProfileData))
    return false;
  // Counting from the end finds the two weights even when another operand stands between the tag
  // and them.
  unsigned N = ProfileData->getNumOperands();
  auto *T = mdconst::dyn_extract<ConstantInt>(ProfileData->getOperand(N - 2));
  auto *F = mdconst::dyn_extract<ConstantInt>(ProfileData->getOperand(N - 1));
  if (!T || !F)
    return false;
  // getZExtValue() accepts at most 64 significant bits, so a wider constant is cut to its low 64
  // bits first.
  TrueWeight = T->getValue().getLoBits(64).getZExtValue();
  FalseWeight = F->getValue().getLoBits(64).getZExtValue();
  return true;
}

bool HLNode::divideProfileData(uint64_t Divisor) {
  if (Divisor == 0 || !ProfileData || ProfileData->getNumOperands() < 2 ||
      !isBranchWeights(ProfileData))
    return false;
  // A new metadata node is built instead of changing the old one, because clones share the
  // ProfileData pointer.
  LLVMContext &Ctx = Owner.getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  SmallVector<Metadata *, 4> Ops{MDString::get(Ctx, "branch_weights")};
  for (const MDOperand &Op : drop_begin(ProfileData->operands())) {
    // Operands that are not integer constants are dropped, so the rebuilt node holds just the tag
    // and the scaled weights.
    auto *W = mdconst::dyn_extract<ConstantInt>(Op);
    if (!W)
      continue;
    uint64_t V = W->getValue().getLoBits(64).getZExtValue();
    // A nonzero weight stays nonzero, so a rarely taken branch does not turn into one that is
    // never taken. With divisor 4, weight 0 stays 0, 3 becomes 1 and 10 becomes 2.
    uint64_t Q = V == 0 ? 0 : V < Divisor ? 1 : V / Divisor;
    // A 64-bit weight divided by a small divisor may still pass 32 bits.
    Ops.push_back(ConstantAsMetadata::get(
        ConstantInt::get(I32, std::min<uint64_t>(Q, UINT32_MAX))));
  }
  ProfileData = MDNode::get(Ctx, Ops);
  return true;
}

void HLNode::swapProfileData() {
  assert(ProfileData && "no profile data to swap");
  ProfileData = HLNodeUtils::swapProfMetadata(Owner.getContext(), ProfileData);
}

// Loops, ifs and switches take the sequence path even for one node, since their subtree may hold
// gotos whose labels are copied too and need retargeting. The copy is unlinked from the temporary
// list before it is returned; the list does not own its nodes.
HLNode *HLNode::clone(HLNodeMapper *Mapper) const {
  if (isa<HLLoop, HLIf, HLSwitch>(this)) {
    HLNodeList Tmp;
    Owner.cloneSequenceImpl(&Tmp, this, nullptr, Mapper);
    HLNode *Clone = &Tmp.front();
    Tmp.remove(*Clone);
    return Clone;
  }
  return cloneBaseImpl(this, nullptr, nullptr, Mapper);
}

HLNode *HLNode::cloneBaseImpl(const HLNode *N, HLGotoList *GotoList, HLLabelMap *LabelMap,
                              HLNodeMapper *Mapper) {
  HLNode *Clone = N->cloneImpl(GotoList, LabelMap, Mapper);
  // The mapper is told after the copy exists. cloneTree() reports descendants but not its root, so
  // the pair for the root comes from here.
  if (Mapper)
    Mapper->map(N, Clone);
  return Clone;
}

void HLNode::indent(formatted_raw_ostream &OS, unsigned Depth) const {
  if (!NoVerboseIndent) {
    OS << "<" << Number;
    if (PrintTopSortNum)
      OS << ":" << TopSortNum << "(" << MaxTopSortNum << ")";
    DebugLoc Loc = getDebugLoc();
    if (PrintLineNum && Loc)
      OS << ":" << Loc.getLine();
    OS << ">";
    // The number part varies in width; padding aligns the tree behind it, at column 13 with the
    // default options and at 16 when top-sort numbers are printed too.
    OS.PadToColumn((PrintTopSortNum ? 13 : 10) + (PrintLineNum ? 3 : 0));
  }
  // The guide is built outermost last; a local buffer, since printers may run
  // on several threads at once.
  SmallVector<StringRef, 16> Segments;
  const HLNode *Cur = Parent;
  // A preheader or postexit instruction is drawn with blanks in place of its loop's bar, because
  // it lies lexically outside that loop. This uses up one depth level and continues from the
  // loop's parent.
  if (Depth > 0 && getHLNodeID() == HLInstVal && isInParentPreheaderPostexit(this)) {
    Segments.push_back("   ");
    Cur = Cur->getParent();
    --Depth;
  }
  for (; Depth > 0 && Cur; --Depth, Cur = Cur->getParent())
    Segments.push_back(isa<HLLoop>(Cur) ? "|   " : "   ");
  // Depth now holds the levels for which no ancestor was found, as when a detached subtree is
  // printed; they become plain blanks. With Depth 2 and one ancestor, three blanks precede that
  // ancestor's segment.
  OS.indent(3 * Depth);
  for (StringRef S : reverse(Segments))
    OS << S;
}

HLRegion::HLRegion(HLNodeUtils &Owner, IRRegion &IRReg, unsigned Index)
    : HLNode(Owner, HLRegionVal), IRReg(IRReg), Index(Index) {
  IRReg.setParentRegion(this);
}

// Tells whether control can reach the region's entry again within one call. Without loop
// information the answer is the conservative true.
bool HLRegion::canBeReentered() const {
  HIRFramework &FW = getHLNodeUtils().getHIRFramework();
  LoopInfo *LI = FW.getLoopInfo();
  if (!LI)
    return true;
  BasicBlock *Entry = IRReg.getEntryBBlock();
  ArrayRef<const Loop *> Loops = IRReg.getOutermostLoops();
  // If the entry lies in the region's first outermost loop, that loop is part of the region and
  // does not count, so the search starts at its parent. Otherwise the innermost loop around the
  // entry counts.
  const Loop *L = !Loops.empty() && Loops.front()->contains(Entry) ? Loops.front()->getParentLoop()
                                                                   : LI->getLoopFor(Entry);
  // LoopInfo describes natural loops only; a cycle with several entries shows up solely through
  // the irreducible-CFG test.
  return L || FW.functionHasIrreducibleCFG();
}

void HLRegion::replaceIROptReport() {
  if (Report)
    Report.replaceDeep(IRReg.getOptReport());
}

void HLRegion::collapseIROptReport() {
  if (OptReport R = IRReg.getOptReport())
    R.collapse();
}

bool HLRegion::isLiveIn(unsigned Symbase) const { return IRReg.getLiveIns().count(Symbase); }
bool HLRegion::isLiveOut(unsigned Symbase) const { return IRReg.getLiveOuts().count(Symbase); }

HLNode *HLRegion::cloneImpl(HLGotoList *, HLLabelMap *, HLNodeMapper *) const {
  llvm_unreachable("regions are never cloned");
}

HLNode *HLRegion::clone(HLNodeMapper *) const { llvm_unreachable("regions are never cloned"); }

HLNode *HLLabel::cloneImpl(HLGotoList *, HLLabelMap *LabelMap, HLNodeMapper *) const {
  auto *Clone = new HLLabel(*this);
  // The original-to-copy entry is what cloneSequenceImpl() looks up to retarget copied gotos. A
  // lone label clone passes no map.
  if (LabelMap)
    (*LabelMap)[this] = Clone;
  return Clone;
}

HLNode *HLLabel::clone(HLNodeMapper *Mapper) const {
  return cloneBaseImpl(this, nullptr, nullptr, Mapper);
}

// Compares with the loop's upper bound only, so it needs valid numbering. A goto without a label
// counts as an exit; a label numbered within the loop does not.
bool HLGoto::isEarlyExit(const HLLoop *Loop) const {
  return !TargetLabel || TargetLabel->getTopSortNum() > Loop->getMaxTopSortNum();
}

HLNode *HLGoto::cloneImpl(HLGotoList *GotoList, HLLabelMap *, HLNodeMapper *) const {
  auto *Clone = new HLGoto(*this);
  // The copy still targets the original label here. It is recorded so that cloneSequenceImpl() can
  // retarget it once the labels have been copied; without a label there is nothing to retarget.
  if (GotoList && TargetLabel)
    GotoList->push_back(Clone);
  return Clone;
}

HLNode *HLGoto::clone(HLNodeMapper *Mapper) const {
  return cloneBaseImpl(this, nullptr, nullptr, Mapper);
}

void HLRegion::addLiveInTemp(unsigned Symbase, const Value *V) {
  IRReg.addLiveInTemp(Symbase, V);
}

bool HLRegion::containsBBlock(const BasicBlock *BB) const { return IRReg.containsBBlock(BB); }

// A symbase is invariant when its temp blob exists (index 0 means none was found) and the value
// entering the region is the very value the blob stands for.
bool HLRegion::isInvariant(unsigned Symbase) const {
  BlobUtils &BU = getBlobUtils();
  unsigned Index = BU.findTempBlobIndex(Symbase);
  if (Index == 0)
    return false;
  auto It = IRReg.getLiveIns().find(Symbase);
  return It != IRReg.getLiveIns().end() && It->second == BU.getTempBlobValue(Index);
}

// Only the region's last child is inspected, so a return elsewhere in the tree does not count.
bool HLRegion::exitsFunction() const {
  auto *Last = dyn_cast_or_null<HLInst>(const_cast<HLRegion *>(this)->getLastChild());
  return Last && isa<ReturnInst, UnreachableInst>(Last->getLLVMInstruction());
}

/// A direct call of a declared intrinsic `Base` (or an overload of it)
/// whose function type matches the call.
static bool isCallOfIntrinsicNamed(const CallInst *Call, ArrayRef<StringLiteral> Bases) {
  const Function *F = Call->getCalledFunction();
  if (!F || !F->isDeclaration() || F->getFunctionType() != Call->getFunctionType())
    return false;
  StringRef Name = F->getName();
  // After the base name, the rest must be empty or begin with a dot: "llvm.memset.p0.i64" matches
  // "llvm.memset", whereas a longer word such as "llvm.memsetx" would not.
  return any_of(Bases, [&](StringRef B) {
    StringRef Rest = Name;
    return Rest.consume_front(B) && (Rest.empty() || Rest.front() == '.');
  });
}

bool HLRegion::containsAllDereferences(const AllocaInst *Alloca, bool AllowStores) const {
  static constexpr StringLiteral Writers[] = {
      "llvm.memcpy", "llvm.memcpy.element.unordered.atomic", "llvm.memcpy.inline",
      "llvm.memmove", "llvm.memmove.element.unordered.atomic", "llvm.memset",
      "llvm.memset.element.unordered.atomic", "llvm.memset.inline"};
  SmallVector<const Value *, 8> Work{Alloca};
  SmallPtrSet<const Value *, 16> Seen{Alloca};
  // Seen keeps each address on the worklist at most once, so cycles through phis end.
  auto Follow = [&](const Value *V) {
    if (Seen.insert(V).second)
      Work.push_back(V);
  };
  while (!Work.empty()) {
    const Value *V = Work.pop_back_val();
    for (const User *U : V->users()) {
      // Derived addresses are followed wherever they are computed; merely computing one outside
      // the region is not a dereference.
      if (isa<GetElementPtrInst, BitCastInst>(U) || isSubscriptCall(U)) {
        Follow(U);
        continue;
      }
      auto *I = dyn_cast<Instruction>(U);
      auto *Call = dyn_cast<CallInst>(U);
      if (Call && HLInst::isSideEffectFreeIntrinsicCall(Call))
        continue;
      if (AllowStores) {
        // A store is exempt only if V is the address written to. Storing the pointer V itself
        // elsewhere lets it escape and falls through to the region check.
        if (auto *St = dyn_cast<StoreInst>(U); St && St->getPointerOperand() == V)
          continue;
        // Argument 0 of these intrinsics is the destination, so a copy that reads from V is not
        // exempt.
        if (Call && Call->arg_size() != 0 && Call->getArgOperand(0) == V &&
            isCallOfIntrinsicNamed(Call, Writers))
          continue;
      }
      // Whatever use remains, such as a load, a call or a store, has to lie in the region; one
      // outside it decides the answer.
      if (!I || !IRReg.containsBBlock(I->getParent()))
        return false;
      // The address may travel on through a choice of pointers; its uses
      // must then lie in the region too.
      if (isa<PHINode, SelectInst, AddrSpaceCastInst>(U))
        Follow(U);
    }
  }
  return true;
}

// The label must be a direct child of the loop it heads; with a null parent the answer is false.
bool HLLabel::isUnknownLoopHeaderLabel() const {
  auto *L = dyn_cast_or_null<HLLoop>(getParent());
  return L && L->getHeaderLabel() == this;
}
