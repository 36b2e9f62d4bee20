//===- InlineReport.cpp - The object form of the inline report ------------===//

#include "InlineReport.h"

#include "OptReportOptions.h"

#include "llvm/Demangle/Demangle.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>

using namespace llvm;
using namespace llvm::InlineReportTypes;

//===----------------------------------------------------------------------===//
// Value handles
//===----------------------------------------------------------------------===//

class InlineReport::Callback final : public CallbackVH {
public:
  Callback(Function *F, InlineReport &Report) : CallbackVH(F), Report(&Report) {}

private:
  // Passing true marks the call as coming from the handle, so a function the report has no node
  // for is not added just to be marked dead.
  void deleted() override {
    // This call destroys the handle: nothing may follow it.
    Report->removeFunctionReference(cast<Function>(getValPtr()), true);
  }

  // Not owned. The report owns this handle through its Callbacks map and clears that map before it
  // goes away itself.
  InlineReport *Report;
};

// A null CB leaves the handle watching nothing, which is how setCall lets go of a call.
void InlineReportCallSiteWatch::watch(CallBase *CB) { setValPtr(CB); }

void InlineReportCallSiteWatch::deleted() {
  Report->callDeleted(*Site, cast<CallBase>(getValPtr()));
}

// The list is threaded through the sites' own Next pointers, so walking it allocates nothing, and
// sites appended during a walk are reached by it.
InlineReportSiteList::iterator &InlineReportSiteList::iterator::operator++() {
  S = S->Next;
  return *this;
}

// Next is overwritten here, so a site can stand in one list at most: pushing it onto a second
// would cut the first list short after it.
void InlineReportSiteList::push_back(InlineReportCallSite &S) {
  S.Next = nullptr;
  if (Last)
    Last->Next = &S;
  else
    First = &S;
  Last = &S;
}

// The map slot is claimed first and the handle built only for a new function, so repeated calls
// for F keep a single handle.
void InlineReport::addCallback(Function *F) {
  auto [It, Inserted] = Callbacks.try_emplace(F);
  if (Inserted)
    It->second = std::make_unique<Callback>(F, *this);
}

void InlineReport::removeCallback(Function *F) { Callbacks.erase(F); }

// Keeps the raw pointer and the watching handle in step. The CallSites map is left alone: callers
// that change the call must update that entry themselves.
void InlineReport::setCall(InlineReportCallSite &S, CallBase *CB) {
  S.Call = CB;
  S.Watch.watch(CB);
}

// Reached while CB is being destroyed, so CB serves as a key to compare and is not read.
// Afterwards the site stays in its list and keeps its place in the report, without a call.
void InlineReport::callDeleted(InlineReportCallSite &S, CallBase *CB) {
  auto It = CallSites.find(CB);
  // The entry goes only if it still names this site; an entry naming another site for the same
  // call must stay.
  if (It != CallSites.end() && It->second == &S)
    CallSites.erase(It);
  // The inliner deletes the call it has just inlined. That is no deletion to report, so the reason
  // is left alone in this case; any other call is marked as deleted.
  if (CB == CurrentCall) {
    if (CurrentNode && CurrentNode != &S)
      setCall(*CurrentNode, nullptr);
  } else {
    S.Reason = NinlrDeleted;
  }
  // The slot is nulled, not removed, because OldCalls and NewCalls are paired by index. A null
  // copy is later reported as a deleted call by cloneBase.
  for (CallBase *&New : NewCalls)
    if (New == CB)
      New = nullptr;
  // The watch, which is the caller, only lets go of the call.
  setCall(S, nullptr);
}

// The lists inside the function nodes still point into the arena after this, so they must not be
// walked again.
void InlineReport::detachAll() {
  Callbacks.clear();
  CallSites.clear();
  // Each site's watch lets go of its call as the site is destroyed.
  Sites.DestroyAll();
}

// Sites come from an arena and are not freed one by one, so the plain pointers in lists, Parent
// links and CallSites hold until detachAll.
InlineReportCallSite *InlineReport::newSite() {
  return new (Sites.Allocate()) InlineReportCallSite(*this);
}

//===----------------------------------------------------------------------===//
// The report
//===----------------------------------------------------------------------===//

namespace {

// Anything that is not local, linkonce_odr or available_externally gets 'A', which takes in plain
// external functions as well as weak ones.
char linkageLetter(const Function &F) {
  if (F.hasLocalLinkage())
    return 'L';
  if (F.hasLinkOnceODRLinkage())
    return 'O';
  if (F.hasAvailableExternallyLinkage())
    return 'X';
  return 'A';
}

// Any value but exactly "fortran", a missing attribute included, gives 'C'. The letter also
// decides whether printedName may demangle.
char languageLetter(const Function &F) {
  return F.getFnAttribute("zemyx-lang").getValueAsString() == "fortran" ? 'F' : 'C';
}

// Initialized is kept apart from Report so that "no report wanted" is remembered too; a null
// Report alone would make each query work out the level again.
struct ThreadReport {
  bool Initialized = false;
  std::unique_ptr<InlineReport> Report;
};

// Each thread has its own state, so a report and its reset concern only the thread that calls.
ThreadReport &threadReport() {
  thread_local ThreadReport State;
  return State;
}

} // namespace

InlineReport::InlineReport(uint32_t Level, bool FromOptReport)
    : Level(Level), FromOptReport(FromOptReport) {}

InlineReport::~InlineReport() { detachAll(); }

bool InlineReport::isActive() const { return Level != 0 && !(Level & MetadataForm); }

// Made on first use and null when the level is zero or asks for the metadata form. The level is
// fixed from then on: a changed option takes effect only after resetInlineReport.
InlineReport *llvm::getInlineReport() {
  ThreadReport &State = threadReport();
  if (!State.Initialized) {
    State.Initialized = true;
    const InlineReportLevel L = computeInlineReportLevel();
    if (L.Level != 0 && !(L.Level & MetadataForm)) {
      State.Report = std::make_unique<InlineReport>(L.Level, L.FromOptReport);
      // With RemainingFunctions set the option values are written here, once per report; print()
      // writes them itself when that bit is clear.
      if ((L.Level & ShowOptionValues) && (L.Level & RemainingFunctions))
        printOptionValues(OptReportOptions::getOutputStream(), true);
    }
  }
  return State.Report.get();
}

// Destroys the report, so pointers got from getInlineReport on this thread are dead afterwards.
// Clearing Initialized lets the next query read the options afresh.
void llvm::resetInlineReport() {
  ThreadReport &State = threadReport();
  State.Report.reset();
  State.Initialized = false;
}

void llvm::printAndResetInlineReport(raw_ostream &OS) {
  // The getter may create the report right here, so the begin and end lines come out even when
  // nothing was recorded.
  if (InlineReport *Report = getInlineReport())
    Report->print(OS);
  resetInlineReport();
}

// Indices start at 1: index 1 is FileTexts[0]. Index 0, meaning no file, and any index past the
// end give an empty text.
StringRef InlineReport::fileText(unsigned I) const {
  return I >= 1 && I <= FileTexts.size() ? StringRef(FileTexts[I - 1]) : StringRef();
}

// Finds the index in three steps: the last key used, then the cache per module and scope, then the
// table of distinct texts. Caching by scope relies on the text not depending on the line or column
// of the location.
unsigned InlineReport::fileIndexFor(const CallBase *CB) {
  const DILocation *DL = CB->getDebugLoc().get();
  // Without debug info, or when the level does not ask for it, the scope in the key is null, so
  // all such calls of one module share one entry.
  const bool FromDebugInfo = DL && (FromOptReport || (Level & FileFromDebugInfo));
  const std::pair<const Module *, const DIScope *> Key(CB->getModule(),
                                                       FromDebugInfo ? DL->getScope() : nullptr);
  // A LastFileIndex of zero means nothing is remembered yet, since real indices start at 1.
  if (LastFileIndex && Key == LastFileKey)
    return LastFileIndex;
  auto [Cached, New] = FileIndexOfScope.try_emplace(Key, 0);
  if (New) {
    const std::string Text = getInlineFileAndDirectoryName(Level, Key.first, DL, FromOptReport);
    // The new index is one past the current size: with two texts stored, a third gets index 3 and
    // lands in FileTexts[2]. Two scopes with equal text share one index.
    auto [It, Inserted] = FileIndices.try_emplace(Text, FileTexts.size() + 1);
    if (Inserted)
      FileTexts.push_back(Text);
    Cached->second = It->second;
  }
  LastFileKey = Key;
  LastFileIndex = Cached->second;
  return LastFileIndex;
}

bool InlineReport::hasSuppressMark(const Value &V) {
  const auto *F = dyn_cast<Function>(&V);
  const auto *I = dyn_cast<Instruction>(&V);
  // Values without metadata leave early, before the kind has to be looked up. A value that is
  // neither a function nor an instruction counts as unmarked.
  if (F ? !F->hasMetadata() : (!I || !I->hasMetadataOtherThanDebugLoc()))
    return false;
  // Metadata kind numbers belong to one LLVMContext, so the remembered number is looked up again
  // when a value from another context comes in.
  if (SuppressKindContext != &V.getContext()) {
    SuppressKindContext = &V.getContext();
    SuppressKind = V.getContext().getMDKindID("InlRpt.Suppress");
  }
  return F ? F->getMetadata(SuppressKind) : I->getMetadata(SuppressKind);
}

// FunctionSlots gives a position in Functions, which keeps the order in which functions were
// added; that is also the order of unsorted printing.
InlineReportFunction *InlineReport::findFunction(const Function *F) const {
  auto It = FunctionSlots.find(F);
  return It != FunctionSlots.end() ? Functions[It->second].second.get() : nullptr;
}

InlineReportFunction *InlineReport::addFunction(Function *F) {
  auto [It, Inserted] = FunctionSlots.try_emplace(F, static_cast<unsigned>(Functions.size()));
  if (Inserted) {
    auto Node = std::make_unique<InlineReportFunction>();
    // These properties are copied out of F because the node outlives it: a dead function is still
    // printed, and call sites go on naming it.
    Node->Declaration = F->isDeclaration();
    Node->LinkageChar = linkageLetter(*F);
    Node->LanguageChar = languageLetter(*F);
    Node->Name = std::string(F->getName());
    Node->Suppress = hasSuppressMark(*F);
    Functions.emplace_back(F, std::move(Node));
  }
  addCallback(F);
  return Functions[It->second].second.get();
}

InlineReportFunction *InlineReport::getOrAddFunction(Function *F) {
  InlineReportFunction *Node = findFunction(F);
  return Node ? Node : addFunction(F);
}

// The flag stops repeated listing, but initFunction clears it first, so a node can be listed
// twice. That does no harm: endSCC merely clears the flag again, and llvm::erase drops every copy.
void InlineReport::markCurrent(InlineReportFunction &Node) {
  if (!Node.Current)
    CurrentNodes.push_back(&Node);
  Node.Current = true;
}

// Clearing Current forces makeCurrent to scan the body again, which picks up calls created since
// the last scan. Calls already recorded keep their sites.
InlineReportFunction *InlineReport::initFunction(Function *F) {
  InlineReportFunction *Node = getOrAddFunction(F);
  Node->Current = false;
  makeCurrent(F);
  if (Level & AlwaysCompact)
    Node->Compact = true;
  return Node;
}

// Returns true only if a call was newly recorded. Node stays valid although addCallSite may grow
// Functions, because each node is allocated on its own and the vector holds just the pointer.
bool InlineReport::makeCurrent(Function *F) {
  InlineReportFunction *Node = getOrAddFunction(F);
  if (Node->Current)
    return false;
  bool Added = false;
  if (!F->isDeclaration())
    for (Instruction &I : instructions(*F)) {
      auto *CB = dyn_cast<CallBase>(&I);
      // The CallSites check keeps a repeated scan from recording one call twice, and also leaves
      // alone copies already placed under an inlined site.
      if (!CB || shouldSkipCallBase(CB) || CallSites.count(CB))
        continue;
      addCallSite(CB, true);
      Added = true;
    }
  markCurrent(*Node);
  return Added;
}

// Moves the node out of the live table and into Dead, where it stays alive for printing and for
// the call sites that name it.
void InlineReport::removeFunctionReference(Function *F, bool FromCallback) {
  auto Slot = FunctionSlots.find(F);
  // A direct request for an unknown function adds it first, so that it can be listed as dead; an
  // unknown function from the handle is ignored.
  if (Slot != FunctionSlots.end() || !FromCallback) {
    InlineReportFunction *Node = getOrAddFunction(F);
    // Looked up again because getOrAddFunction may have inserted F, which makes the earlier
    // iterator useless.
    Slot = FunctionSlots.find(F);
    Node->Dead = true;
    std::unique_ptr<InlineReportFunction> Owned = std::move(Functions[Slot->second].second);
    // The entry is emptied, not erased: FunctionSlots holds positions, and erasing would shift
    // every later one. print() passes over entries without a node.
    Functions[Slot->second].first = nullptr;
    FunctionSlots.erase(Slot);
    llvm::erase(CurrentNodes, Node);
    // A second dead function of the same name keeps its node alive among
    // the owned ones, unlisted, since call sites may still point at it.
    auto [DeadIt, Inserted] = Dead.try_emplace(Node->Name);
    if (Inserted)
      DeadIt->second = std::move(Owned);
    else
      Unlisted.push_back(std::move(Owned));
  }
  // Must stay last, since it destroys the handle that may be calling, as described at
  // Callback::deleted.
  removeCallback(F);
}

// Gives the reason a site starts with, before any inliner has judged it. A callee with a body
// counts as newly created until a verdict is set.
InlineReason InlineReport::initReason(const Function *Callee) const {
  if (!Callee)
    return NinlrIndirect;
  if (Callee->isDeclaration())
    return Callee->isIntrinsic() ? NinlrIntrinsic : NinlrExtern;
  return NinlrNewlyCreated;
}

// Sets the map entry and the watch together. An older entry for CB is overwritten, unlike in
// replaceCallBaseWithCallBase, which keeps an existing one.
void InlineReport::enter(InlineReportCallSite &Node, CallBase *CB) {
  CallSites[CB] = &Node;
  setCall(Node, CB);
}

InlineReportCallSite *InlineReport::addCallSite(CallBase *CB, bool AddToCaller) {
  InlineReportCallSite *Node = newSite();
  // Null for an indirect call, and also when the callee's function type differs from the type of
  // the call.
  Function *Callee = CB->getCalledFunction();
  Node->Callee = Callee ? getOrAddFunction(Callee) : nullptr;
  Node->Reason = initReason(Callee);
  // Line and column are copied now because the call may be gone by the time the report is printed.
  if (const DILocation *DL = CB->getDebugLoc().get()) {
    Node->Line = DL->getLine();
    Node->Column = DL->getColumn();
  }
  Node->Suppress = hasSuppressMark(*CB);
  Node->FileIndex = fileIndexFor(CB);
  enter(*Node, CB);
  InlineReportFunction *Caller = getOrAddFunction(CB->getFunction());
  Node->Caller = Caller;
  // A site kept by no function stays in the arena: it may be pointed at.
  if (AddToCaller)
    Caller->CallSites.push_back(*Node);
  return Node;
}

InlineReportCallSite *InlineReport::getCallSite(CallBase *CB) const {
  auto It = CallSites.find(CB);
  return It != CallSites.end() ? It->second : nullptr;
}

InlineReportCallSite *InlineReport::getOrAddCallSite(CallBase *CB) {
  InlineReportCallSite *Node = getCallSite(CB);
  return Node ? Node : addCallSite(CB, true);
}

namespace {

/// The printed value of one side of a cost-benefit pair.
uint64_t clampCostBenefit(const APInt &V) {
  // The width is tested first because getZExtValue cannot return values wider than 64 bits. For
  // example 2^63 needs 64 bits, so it becomes 2^63-1, while 2^63-1 itself passes unchanged.
  return V.getActiveBits() > 63 ? uint64_t(INT64_MAX)
                                : std::min<uint64_t>(V.getZExtValue(), INT64_MAX);
}

// All three fields are written even without a pair, so figures from an earlier judgement of the
// same site do not linger.
void setCostBenefit(InlineReportCallSite &S, const InlineCost &IC) {
  const std::optional<CostBenefitPair> Pair = IC.getCostBenefit();
  S.HasCostBenefit = Pair.has_value();
  S.CostBenefitCost = Pair ? clampCostBenefit(Pair->getCost()) : 0;
  S.CostBenefitBenefit = Pair ? clampCostBenefit(Pair->getBenefit()) : 0;
}

} // namespace

// Records the reason alone. IsInlined, which print() goes by, is set in inlineCallSite once the
// children have been copied.
void InlineReport::setReasonIsInlined(CallBase *CB, InlineReason Reason) {
  if (InlineReportCallSite *Node = getCallSite(CB))
    Node->Reason = Reason;
}

void InlineReport::setReasonIsInlined(CallBase *CB, InlineReason Reason, const InlineCost &IC) {
  InlineReportCallSite *Node = getCallSite(CB);
  if (!Node)
    return;
  Node->Reason = Reason;
  setCostBenefit(*Node, IC);
  // An always verdict carries no cost or threshold to read, and the getters assert on it, so the
  // numbers already in the node stay.
  if (!IC.isAlways()) {
    Node->InlineCost = IC.getCost();
    Node->InlineThreshold = IC.getThreshold();
  }
}

void InlineReport::setReasonNotInlined(CallBase *CB, InlineReason Reason) {
  InlineReportCallSite *Node = getCallSite(CB);
  // NinlrNotAlwaysInline is the weakest reason: it does not replace a not-inlined reason that is
  // already there, which says more.
  if (!Node || (Reason == NinlrNotAlwaysInline && IsNotInlinedReason(Node->Reason)))
    return;
  Node->Reason = Reason;
}

void InlineReport::setReasonNotInlined(CallBase *CB, InlineReason Reason, const InlineCost &IC,
                                       std::optional<std::pair<int, int>> EarlyExit) {
  InlineReportCallSite *Node = getCallSite(CB);
  if (!Node || (Reason == NinlrNotAlwaysInline && IsNotInlinedReason(Node->Reason)))
    return;
  Node->Reason = Reason;
  setCostBenefit(*Node, IC);
  // A never verdict has no cost to read either. The early-exit figures are stored only beside a
  // real cost, since they print inside the same parentheses.
  if (!IC.isNever()) {
    Node->InlineCost = IC.getCost();
    Node->InlineThreshold = IC.getThreshold();
    if (EarlyExit) {
      Node->EarlyExitCost = EarlyExit->first;
      Node->EarlyExitThreshold = EarlyExit->second;
    }
  }
}

void InlineReport::removeCallBaseReference(CallBase *CB, InlineReason Reason, bool FromCallback) {
  if (!FromCallback && shouldSkipCallBase(CB))
    return;
  if (CB != CurrentCall) {
    InlineReportCallSite *Node = getCallSite(CB);
    // A call the report has not met yet is recorded first, so that its removal still shows. A
    // deletion callback does not do this.
    if (!Node && !FromCallback)
      Node = addCallSite(CB, true);
    if (Node) {
      CallSites.erase(CB);
      setCall(*Node, nullptr);
      Node->Reason = Reason;
    }
  } else {
    // The call being inlined keeps its reason, and its node stays reachable through CurrentNode,
    // so inlineCallSite can still turn it into an inlined site.
    CallSites.erase(CB);
    if (CurrentNode)
      setCall(*CurrentNode, nullptr);
  }
  for (CallBase *&New : NewCalls)
    if (New == CB)
      New = nullptr;
}

// Moves the site of Old over to New, so the call keeps its place in the tree. Nothing happens when
// both calls are of the skipped kind.
void InlineReport::replaceCallBaseWithCallBase(CallBase *Old, CallBase *New, bool UpdateReason) {
  if (Old == New || (shouldSkipCallBase(Old) && shouldSkipCallBase(New)))
    return;
  // New is of a kind the report leaves out, so the old site keeps its place and reason but no
  // longer has a call.
  if (shouldSkipCallBase(New)) {
    if (InlineReportCallSite *Node = getCallSite(Old))
      setCall(*Node, nullptr);
    CallSites.erase(Old);
    return;
  }
  // The node must be found before Old leaves the map. If Old was of the skipped kind there is no
  // site to move, and New gets one of its own.
  InlineReportCallSite *Node =
      shouldSkipCallBase(Old) ? addCallSite(New, true) : getOrAddCallSite(Old);
  setCall(*Node, New);
  if (Function *Callee = New->getCalledFunction()) {
    Node->Callee = getOrAddFunction(Callee);
    if (UpdateReason)
      Node->Reason = initReason(Callee);
  } else {
    Node->Callee = nullptr;
    if (UpdateReason)
      Node->Reason = NinlrIndirect;
  }
  CallSites.erase(Old);
  // Does nothing if New already has an entry, as it does when addCallSite has just made the node.
  CallSites.try_emplace(New, Node);
}

//===----------------------------------------------------------------------===//
// Inlining
//===----------------------------------------------------------------------===//

void InlineReport::beginSCC(ArrayRef<Function *> SCC) {
  for (Function *F : SCC)
    initFunction(F);
}

// Clearing the flags makes the next makeCurrent scan these functions again, since passes may
// change their calls between SCCs.
void InlineReport::endSCC() {
  for (InlineReportFunction *Node : CurrentNodes)
    Node->Current = false;
  CurrentNodes.clear();
}

void InlineReport::beginUpdate(CallBase *CB) {
  // Inliners that announce no SCC (the module inliner) still find every
  // call of the caller in the report.
  makeCurrent(CB->getCaller());
  CurrentCall = CB;
  CurrentCaller = CB->getCaller();
  CurrentCallee = CB->getCalledFunction();
  // Fetched before the inlining, because afterwards the call may be deleted and could no longer
  // serve as a key.
  CurrentNode = getOrAddCallSite(CB);
  OldCalls.clear();
  NewCalls.clear();
}

void InlineReport::addActiveCallSitePair(CallBase *Old, CallBase *New) {
  if (!New || shouldSkipCallBase(New))
    return;
  // Nothing runs between the pairing and inlineCallSite that could delete
  // New: its site, made there, watches it from then on.
  OldCalls.push_back(Old);
  // Both vectors must grow together: inlineCallSite pairs their entries by index.
  NewCalls.push_back(New);
}

// Must follow every beginUpdate. While CurrentCall is set, the deletion of that call is taken as
// part of an inlining and not reported as a deletion.
void InlineReport::endUpdate() {
  OldCalls.clear();
  NewCalls.clear();
  CurrentCall = nullptr;
  CurrentCaller = nullptr;
  CurrentCallee = nullptr;
  CurrentNode = nullptr;
}

// Copies what was decided and printed about S. The call, caller, parent and list links are left
// for whoever places the copy; children are not copied here.
InlineReportCallSite *InlineReport::copyBase(const InlineReportCallSite &S,
                                             InlineReportFunction *Callee) {
  InlineReportCallSite *C = newSite();
  C->Callee = Callee ? Callee : S.Callee;
  C->IsInlined = S.IsInlined;
  C->Reason = S.Reason;
  C->InlineCost = S.InlineCost;
  C->OuterInlineCost = S.OuterInlineCost;
  C->InlineThreshold = S.InlineThreshold;
  C->HasCostBenefit = S.HasCostBenefit;
  C->CostBenefitCost = S.CostBenefitCost;
  C->CostBenefitBenefit = S.CostBenefitBenefit;
  C->IsCompact = S.IsCompact;
  C->IsCrossFile = S.IsCrossFile;
  C->ICSMethod = S.ICSMethod;
  C->BrokerTarget = S.BrokerTarget;
  C->Line = S.Line;
  C->Column = S.Column;
  C->FileIndex = S.FileIndex;
  return C;
}

/// The copy of S for the inlining whose copied calls `Map` pairs, without
/// its call (the caller enters that) and without children; none when S
/// stands for nothing that was copied.
InlineReportCallSite *InlineReport::cloneBase(const InlineReportCallSite &S,
                                              const MapVector<CallBase *, CallBase *> &Map) {
  // An inlined site has no call left to look up in Map, so it is copied for its history alone.
  if (S.IsInlined)
    return copyBase(S, nullptr);
  // The site lost its call before this inlining, so there was nothing to copy into the caller.
  if (!S.Call)
    return nullptr;
  // The current call is the callee's own recursive call: its copy is keyed
  // by none.
  CallBase *Key = S.Call == CurrentCall ? nullptr : S.Call;
  auto It = Map.find(Key);
  // The callee still has the call but the caller got no copy, for instance because the cloner
  // dropped it as unreachable, so the copy is shown as deleted.
  if (It == Map.end() || !It->second) {
    InlineReportCallSite *C = copyBase(S, nullptr);
    C->Reason = NinlrDeleted;
    return C;
  }
  CallBase *Image = It->second;
  // The copy of the recursive call has not been judged yet. The verdict and cost of the current
  // call belong to the original, so just the callee and the location are carried over.
  if (!Key) {
    InlineReportCallSite *C = newSite();
    C->Callee = S.Callee;
    C->Reason = NinlrNotTested;
    C->Line = S.Line;
    C->Column = S.Column;
    C->FileIndex = S.FileIndex;
    C->Call = Image;
    return C;
  }
  InlineReportFunction *Callee = S.Callee;
  // A call that is indirect in the callee can be direct in the copy, once a function passed as an
  // argument has been put in.
  if (!Callee)
    if (Function *F = Image->getCalledFunction())
      Callee = getOrAddFunction(F);
  InlineReportCallSite *C = copyBase(S, Callee);
  C->Call = Image;
  return C;
}

// Rebuilds the callee's tree under Parent. Every copy takes Parent's caller, so sites deep in the
// tree also name the function that now holds the code.
void InlineReport::cloneChildren(const InlineReportSiteList &Sites, InlineReportCallSite &Parent,
                                 const MapVector<CallBase *, CallBase *> &Map) {
  for (InlineReportCallSite &S : Sites) {
    InlineReportCallSite *C = cloneBase(S, Map);
    if (!C)
      continue;
    C->Caller = Parent.Caller;
    C->Parent = &Parent;
    Parent.Children.push_back(*C);
    // The copy's call is entered, and watched, from here on.
    if (CallBase *Image = C->Call) {
      // cloneBase leaves the new call in the field without a watch or a map entry. It is cleared
      // and set again through enter, which does all three.
      C->Call = nullptr;
      enter(*C, Image);
    }
    if (S.IsInlined)
      cloneChildren(S.Children, *C, Map);
  }
}

void InlineReportFunction::compact() {
  // Counts inlined sites at every depth by callee, with a work list in place of recursion. If g
  // was inlined twice and h once inside each g, the counts are g 2 and h 2. A second run would
  // count everything again, so the caller tests Compact first.
  SmallVector<const InlineReportCallSite *, 16> Work;
  for (const InlineReportCallSite &S : CallSites)
    if (S.IsInlined)
      Work.push_back(&S);
  while (!Work.empty()) {
    const InlineReportCallSite *S = Work.pop_back_val();
    if (S->Callee)
      ++CompactCounts[S->Callee];
    for (const InlineReportCallSite &Child : S->Children)
      if (Child.IsInlined)
        Work.push_back(&Child);
  }
  Compact = true;
}

void InlineReport::cloneChildrenCompact(InlineReportFunction &CallerNode,
                                        InlineReportFunction &CalleeNode,
                                        InlineReportCallSite &Current,
                                        const MapVector<CallBase *, CallBase *> &Map) {
  // The counts go to the caller's printed summary. A compact caller also adds them to its own
  // CompactCounts, so that they travel on when it is inlined in turn.
  for (const auto &[Node, Count] : CalleeNode.CompactCounts) {
    CallerNode.SummaryCounts[Node] += Count;
    if (CallerNode.Compact)
      CallerNode.CompactCounts[Node] += Count;
  }
  // The <C> tag is set only when there are inlinings folded into the counts.
  if (CalleeNode.Compact && !CalleeNode.CompactCounts.empty())
    Current.IsCompact = true;
  // Walks the copied calls, not the callee's tree, so calls from deep inside nested inlinings
  // become direct children of the current site.
  for (const auto &[Old, New] : Map) {
    // A null key stands for the callee's own recursive call, whose site is the current one.
    InlineReportCallSite *Source = Old ? getCallSite(Old) : &Current;
    if (!Source)
      continue;
    InlineReportCallSite *C = cloneBase(*Source, Map);
    if (!C)
      continue;
    C->Caller = Current.Caller;
    C->Parent = &Current;
    Current.Children.push_back(*C);
    if (CallBase *Image = C->Call) {
      C->Call = nullptr;
      enter(*C, Image);
    }
  }
  // The callee itself counts once on top of what it held: inlining g with a count of h 2 adds h 2
  // and g 1. This follows the loop above because in a recursive inlining both nodes are the same,
  // and a new key could upset that walk.
  if (CallerNode.Compact)
    ++CallerNode.CompactCounts[&CalleeNode];
}

// Turns the current site into an inlined one, with the callee's sites copied below it. It needs
// the state from beginUpdate and the pairs added since, so it must run before endUpdate.
void InlineReport::inlineCallSite() {
  if (!CurrentNode || !CurrentCallee)
    return;
  InlineReportFunction *CallerNode = getOrAddFunction(CurrentCaller);
  // Another callee is scanned again for calls not yet recorded. In a recursive inlining the body
  // already holds the copied calls, and a scan would enter them as calls of the function's own.
  InlineReportFunction *CalleeNode = CurrentCallee == CurrentCaller
                                         ? getOrAddFunction(CurrentCallee)
                                         : initFunction(CurrentCallee);
  CurrentNode->Callee = CalleeNode;
  if ((Level & ShowCrossFile) && callIsCrossFile(CurrentCaller, CurrentCallee))
    CurrentNode->IsCrossFile = true;
  MapVector<CallBase *, CallBase *> &Map = CopyMap;
  Map.clear();
  // The recursive call is keyed by null, matching the lookup in cloneBase.
  for (size_t I = 0; I < OldCalls.size(); ++I)
    Map.insert({OldCalls[I] == CurrentCall ? nullptr : OldCalls[I], NewCalls[I]});
  // The tree is given up for counts once the callee holds more inlinings than the threshold; a
  // count equal to it still gets the full tree. A compacted callee stays compact.
  const bool Compact = CalleeNode->Compact || (Level & AlwaysCompact) ||
                       CalleeNode->InlineCount > getInlineReportCompactThreshold();
  if (Compact) {
    if (!CalleeNode->Compact)
      CalleeNode->compact();
    cloneChildrenCompact(*CallerNode, *CalleeNode, *CurrentNode, Map);
  } else {
    cloneChildren(CalleeNode->CallSites, *CurrentNode, Map);
  }
  // Set after the copying on purpose: in a recursive inlining the current site is itself in the
  // list being copied, and cloneChildren would otherwise descend into the children it is adding.
  CurrentNode->IsInlined = true;
  if (CurrentNode->Call) {
    CallSites.erase(CurrentNode->Call);
    setCall(*CurrentNode, nullptr);
  }
  // Adds the callee's inlinings and this one: a callee holding 3 adds 4. In a recursive inlining
  // both nodes are the same, so 3 becomes 7.
  CallerNode->InlineCount += CalleeNode->InlineCount + 1;
}

//===----------------------------------------------------------------------===//
// Printing
//===----------------------------------------------------------------------===//

namespace {

std::string printedName(const InlineReportFunction &F, uint32_t Level, bool FromOptReport) {
  // The optimisation report's own name format wins over DemangleNames.
  if (FromOptReport)
    return OptReportOptions::formatFunctionName(F.Name);
  if ((Level & DemangleNames) && F.LanguageChar == 'C')
    return demangle(F.Name);
  return F.Name;
}

/// Writes printedName's text without making a string for the plain name.
void printName(raw_ostream &OS, const InlineReportFunction &F, uint32_t Level,
               bool FromOptReport) {
  // Must test the same conditions as printedName, or the two would print different names for one
  // function.
  if (FromOptReport || ((Level & DemangleNames) && F.LanguageChar == 'C'))
    OS << printedName(F, Level, FromOptReport);
  else
    OS << F.Name;
}

void printFunctionPrefix(raw_ostream &OS, const InlineReportFunction &F, uint32_t Level) {
  if (Level & ShowLinkage)
    OS << F.LinkageChar << " ";
  if (Level & ShowLanguage)
    OS << F.LanguageChar << " ";
}

bool isSorted(uint32_t Level) { return Level & SortCallSites; }

} // namespace

static void printCallSites(const InlineReport &Report, raw_ostream &OS,
                           const InlineReportSiteList &Sites, unsigned Indent, uint32_t Level) {
  auto printOne = [&](const InlineReportCallSite &S) {
    // Returning before the recursion hides everything below a suppressed site as well.
    if (S.Suppress)
      return;
    S.print(Report, OS, Indent, Level);
    if (!S.Children.empty())
      printCallSites(Report, OS, S.Children, Indent + 1, Level);
  };
  if (!isSorted(Level)) {
    for (const InlineReportCallSite &S : Sites)
      printOne(S);
    return;
  }
  SmallVector<const InlineReportCallSite *, 16> Order;
  for (const InlineReportCallSite &S : Sites)
    Order.push_back(&S);
  {
    const bool ByFile = Level & (ShowFileName | FileFromDebugInfo | AbsolutePaths);
    const bool ByLine = Level & ShowLineColumn;
    // Sorts siblings by file and then by line and column, so (12,3) comes before (12,9). Sites
    // that compare equal keep their recorded order, and so does the whole list when the level
    // shows neither files nor lines.
    std::stable_sort(Order.begin(), Order.end(),
                     [&](const InlineReportCallSite *A, const InlineReportCallSite *B) {
                       if (ByFile) {
                         const int C = Report.fileText(A->FileIndex)
                                           .compare(Report.fileText(B->FileIndex));
                         if (C != 0)
                           return C < 0;
                       }
                       if (ByLine)
                         return std::make_pair(A->Line, A->Column) <
                                std::make_pair(B->Line, B->Column);
                       return false;
                     });
  }
  for (const InlineReportCallSite *S : Order)
    printOne(*S);
}

// IsInlined is tested before the reason, so for an inlined site the reason only decides whether a
// cost is shown.
void InlineReportCallSite::print(const InlineReport &Report, raw_ostream &OS, unsigned Indent,
                                 uint32_t Level) const {
  const bool FromOptReport = Report.isFromOptReport();
  auto calleePart = [&] {
    if (Callee) {
      if (Level & ShowIndirectCalls) {
        static const char *const Tags[] = {"", "(GPT) ", "(SFA) ", "(PGO) "};
        // ICSMethod is used directly as an index, so it must stay within 0 to 3 and a new method
        // needs a tag here.
        OS << Tags[ICSMethod];
      }
      printFunctionPrefix(OS, *Callee, Level);
      printName(OS, *Callee, Level, FromOptReport);
    }
    StringRef File = Report.fileText(FileIndex);
    if (!File.empty())
      OS << " " << File;
    if ((Level & ShowLineColumn) && (Line || Column))
      OS << " (" << Line << "," << Column << ")";
  };
  auto costPart = [&] {
    if (!(Level & ShowCost))
      return;
    // The sign follows the outcome, not a comparison: an inlined site prints as (45<=225), one
    // that was not as (300>225).
    const char *Relation = IsInlined ? "<=" : ">";
    if (HasCostBenefit) {
      OS << " (" << CostBenefitCost << Relation << CostBenefitBenefit << ")";
      return;
    }
    OS << " (" << InlineCost << Relation << InlineThreshold;
    // INT_MAX means that no early exit was recorded.
    if ((Level & ShowEarlyExitCost) && !IsInlined && EarlyExitCost != INT_MAX)
      OS << " [EE:" << EarlyExitCost << ">" << EarlyExitThreshold << "]";
    OS << ")";
  };
  const InlinePrtType Kind = InlineReasonText[Reason].Type;
  if (IsInlined) {
    printIndentCount(OS, Indent);
    OS << (IsCompact ? "-> <C> INLINE: " : "-> INLINE: ");
    if ((Level & ShowCrossFile) && IsCrossFile)
      OS << "(XF) ";
    calleePart();
    if (Kind == InlPrtCost)
      costPart();
    OS << "\n";
    return;
  }
  if (Kind == InlPrtDeleted) {
    printIndentCount(OS, Indent);
    OS << "-> DELETE: ";
    calleePart();
    OS << "\n";
    return;
  }
  if (Kind == InlPrtSpecial) {
    switch (Reason) {
    case NinlrExtern:
      if (!(Level & ShowExternCalls))
        return;
      printIndentCount(OS, Indent);
      OS << "-> EXTERN: ";
      break;
    case NinlrIndirect:
      if (!(Level & ShowIndirectCalls))
        return;
      printIndentCount(OS, Indent);
      // No blank after the colon: without a callee, the file and the location printed next bring
      // their own leading blank.
      OS << "-> INDIRECT:";
      break;
    case NinlrIndirectConverted:
      if (!(Level & ShowIndirectCalls))
        return;
      printIndentCount(OS, Indent);
      OS << "-> INDIRECT: DELETE:";
      break;
    case NinlrOuterInlining:
      printIndentCount(OS, Indent);
      OS << "-> ";
      calleePart();
      // Three figures are chained here, the outer cost first, then the site's own cost and the
      // threshold, so costPart is not used.
      if (Level & ShowCost)
        OS << " (" << OuterInlineCost << ">" << InlineCost << ">" << InlineThreshold << ")";
      OS << "\n";
      return;
    case NinlrBrokerFunction:
      printIndentCount(OS, Indent);
      OS << "-> BROKER: ";
      calleePart();
      // Without a recorded target the parentheses are printed empty.
      OS << "(" << (BrokerTarget ? printedName(*BrokerTarget, Level, FromOptReport) : "")
         << ")\n";
      return;
    default:
      printIndentCount(OS, Indent);
      OS << "-> ";
      break;
    }
    calleePart();
    OS << "\n";
    return;
  }
  printIndentCount(OS, Indent);
  OS << "-> ";
  // The attribute is read from the live call, so a site whose call is gone gets no tag.
  if ((Level & ShowManual) && Call && callHasInlineAttr(*Call))
    OS << "(MANUAL) ";
  calleePart();
  if (Kind == InlPrtCost)
    costPart();
  OS << "\n";
}

// Level comes from the caller and may differ from the report's own, as in printFunction.
// Declarations print nothing, since they have no body to report on.
void InlineReportFunction::print(const InlineReport &Report, raw_ostream &OS,
                                 uint32_t Level) const {
  if (Level == 0 || (Level & MetadataForm) || Declaration)
    return;
  OS << "COMPILE FUNC: ";
  printFunctionPrefix(OS, *this, Level);
  printName(OS, *this, Level, Report.isFromOptReport());
  OS << "\n";
  printCallSites(Report, OS, CallSites, 1, Level);
  if (!SummaryCounts.empty()) {
    OS << "  SUMMARIZED INLINED CALL SITE COUNTS\n";
    for (const auto &[Node, Count] : SummaryCounts)
    {
      OS << "    " << format("%5s", " ") << Count << " ";
      printName(OS, *Node, Level, Report.isFromOptReport());
      OS << "\n";
    }
  }
}

// Works from the node's saved fields alone, because the function itself no longer exists.
void InlineReport::printDead(raw_ostream &OS, const InlineReportFunction &F) const {
  OS << "DEAD STATIC FUNC: ";
  printFunctionPrefix(OS, F, Level);
  OS << printedName(F, Level, FromOptReport) << "\n\n";
}

// Small writes gather in the member buffer and reach Out in blocks.
BufferedReportStream::BufferedReportStream(raw_ostream &Out) : Out(Out) {
  SetBuffer(Buffer, sizeof(Buffer));
}

// The flush has to happen here: once the base class destructor runs, write_impl of this class can
// no longer be called.
BufferedReportStream::~BufferedReportStream() { flush(); }

// Written counts what has been passed on to Out; bytes still in the buffer are not in it yet.
void BufferedReportStream::write_impl(const char *Ptr, size_t Size) {
  Out.write(Ptr, Size);
  Written += Size;
}

// Functions already marked Printed are left out, so a later call adds just those not shown before.
void InlineReport::print(raw_ostream &Out) {
  if (!isActive())
    return;
  BufferedReportStream OS(Out);
  const bool Remaining = Level & RemainingFunctions;
  OS << (Remaining ? "---- Begin Inlining Report: Remaining Functions ----\n\n"
                   : "---- Begin Inlining Report ----\n");
  if ((Level & ShowOptionValues) && !Remaining)
    printOptionValues(OS, false);
  const bool Sort = Level & SortFunctions;
  SmallVector<InlineReportFunction *, 32> List;
  SmallPtrSet<const InlineReportFunction *, 16> DeadNodes;
  if (Level & ShowDeadStatics)
    for (auto &[Name, Node] : Dead) {
      if (Node->Suppress)
        continue;
      DeadNodes.insert(Node.get());
      if (Sort)
        List.push_back(Node.get());
      else
        printDead(OS, *Node);
    }
  for (auto &[F, Node] : Functions) {
    // The node is null where a function died; its entry was kept to hold the positions.
    if (!Node || Node->Printed)
      continue;
    // Read again because linkage may have changed since the node was made. F is alive here, as a
    // dead function's entry has lost its node.
    Node->LinkageChar = linkageLetter(*F);
    if (Node->Suppress || Node->Declaration)
      continue;
    // With sorting, dead and live functions are gathered into one list and ordered by printed
    // name. Without it, all dead functions come first.
    if (Sort) {
      List.push_back(Node.get());
      continue;
    }
    Node->print(*this, OS, Level);
    Node->Printed = true;
    OS << "\n";
  }
  if (Sort) {
    auto key = [this](const InlineReportFunction *F) {
      return printedName(*F, Level, FromOptReport);
    };
    std::stable_sort(List.begin(), List.end(),
                     [&](const InlineReportFunction *A, const InlineReportFunction *B) {
                       return key(A) < key(B);
                     });
    for (InlineReportFunction *Node : List) {
      if (DeadNodes.count(Node)) {
        printDead(OS, *Node);
        continue;
      }
      Node->print(*this, OS, Level);
      Node->Printed = true;
      OS << "\n";
    }
  }
  OS << (Remaining ? "---- End Inlining Report: Remaining Functions ------\n\n"
                   : "---- End Inlining Report ------\n");
}

void InlineReport::printFunction(Function *F, raw_ostream &Out, uint32_t PrintLevel) {
  InlineReportFunction *Node = findFunction(F);
  if (!Node)
    return;
  BufferedReportStream OS(Out);
  Node->print(*this, OS, PrintLevel);
  // Keeps the final print() from showing this function a second time.
  Node->Printed = true;
}

//===----------------------------------------------------------------------===//
// Passes
//===----------------------------------------------------------------------===//

PreservedAnalyses InlineReportMakeCurrentPass::run(Function &F, FunctionAnalysisManager &) {
  // All analyses are kept when there is no report or when the scan recorded no new call.
  InlineReport *Report = getInlineReport();
  if (!Report || !Report->makeCurrent(&F))
    return PreservedAnalyses::all();
  return PreservedAnalyses::none();
}
