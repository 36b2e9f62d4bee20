//===- InlineOptReport.cpp - Optimisation reports moved at inlining -------===//

#include "InlineOptReport.h"

#include "OptReport.h"
#include "OptReportOptions.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/IPO/AlwaysInliner.h"

#include <optional>
#include <vector>

using namespace llvm;

// Moves optimisation reports along with inlined code. For a single call, InlinedLoopReports
// replaces the reports in the callee's loop IDs with numbered tags before the body is copied.
// Afterwards inlineOptReport copies the callee's report tree, lets restore() exchange the tags for
// reports, and places the copy in the caller's tree. For the always-inliner, pass callbacks do the
// tagging and restoring around the whole pass. Each tagging must be followed by its restoration,
// since until then the loop IDs carry an index in place of their report.
static cl::opt<bool>
    PreserveInlinedOptReports("zemyx-opt-report-preserve-inlined", cl::init(false), cl::Hidden,
                              cl::desc("Show non-empty optimization reports for inlined functions"));

// Null means there is nothing to carry over: metadata reports are off, or the callee's report is
// absent or has neither children nor messages of its own.
MDTuple *llvm::getInlinableOptReport(const Function &Callee) {
  if (!OptReportOptions::shouldUseMetadataTree())
    return nullptr;
  OptReport R = OptReport::fromMetadata(Callee.getMetadata(OptReport::Tag));
  if (!R || (R.children().empty() && !R.hasMessagesShallow()))
    return nullptr;
  return R.getNode();
}

// Rewrites the whole tree under R so that its locations read as inlined at the call. CallLoc must
// not be null. InlinedAtNodes is passed along the walk so that nodes with a common inlined-at
// chain can share the rebuilt chain.
void llvm::inlineReportDebugLocs(OptReport R, DILocation *CallLoc, LLVMContext &Ctx,
                                 DenseMap<const MDNode *, MDNode *> &InlinedAtNodes) {
  // The outermost inlined-at node, made as the inliner makes it for the
  // copied instructions.
  DILocation *InlinedAt = DILocation::getDistinct(Ctx, CallLoc->getLine(), CallLoc->getColumn(),
                                                  CallLoc->getScope(), CallLoc->getInlinedAt());
  SmallVector<OptReport, 16> Work{R};
  while (!Work.empty()) {
    OptReport N = Work.pop_back_val();
    // A node with a location keeps it and gains the call at the outer end of its chain; a node
    // without one takes the call's location.
    if (DILocation *L = N.debugLoc())
      N.setDebugLoc(DebugLoc::appendInlinedAt(DebugLoc(L), InlinedAt, Ctx, InlinedAtNodes).get());
    else
      N.setDebugLoc(CallLoc);
    for (OptReport Child : N.children())
      Work.push_back(Child);
  }
}

namespace {

OptReport loopReport(const Loop *L) {
  return L ? OptReport::findOptReportInLoopID(L->getLoopID()) : OptReport();
}

} // namespace

// Tries places in order of preference: under the caller's own report, under the loop around the
// call, after a preceding loop, before a following loop. The first that accepts the report ends
// the search, and the plain insert() is the fallback.
void llvm::insertInlinedOptReport(OptReport R, Function &Caller, const BasicBlock *CallBlock) {
  OptReport::TreeInserter Inserter{ArrayRef<OptReport>(R)};
  if (Inserter.tryInsertionUsingAncestor(
          OptReport::fromMetadata(Caller.getMetadata(OptReport::Tag))))
    return;
  // The trees built below describe Caller, so a block of another function could not be looked up
  // in them.
  if (!CallBlock || CallBlock->getParent() != &Caller) {
    Inserter.insert();
    return;
  }
  DominatorTree DT(Caller);
  LoopInfo LI(DT);
  const Loop *CallLoop = LI.getLoopFor(CallBlock);
  if (OptReport Own = loopReport(CallLoop); Own && Inserter.tryInsertionUsingAncestor(Own))
    return;
  // A loop that comes before the call, found up the dominator tree up to the
  // call's loop header.
  for (DomTreeNode *N = DT.getNode(CallBlock); N; N = N->getIDom()) {
    const BasicBlock *BB = N->getBlock();
    const Loop *L = LI.getLoopFor(BB);
    // Blocks of the call's own loop are passed over, as its report was tried above. If an inner
    // loop precedes the call inside an outer loop, its header is met on the way up and the report
    // goes after that inner loop.
    if (L != CallLoop)
      if (OptReport Before = loopReport(L); Before && Inserter.tryInsertionUsingPredReport(Before))
        return;
    // Stopping at the header, once it has been examined, keeps the report from being placed beside
    // loops outside the call's loop.
    if (CallLoop && BB == CallLoop->getHeader())
      break;
  }
  // A loop that comes after the call, found down the post-dominator tree.
  PostDominatorTree PDT(Caller);
  for (DomTreeNode *N = PDT.getNode(CallBlock); N; N = N->getIDom()) {
    const BasicBlock *BB = N->getBlock();
    // The root of a post-dominator tree can be virtual and has no block.
    if (!BB)
      break;
    const Loop *L = LI.getLoopFor(BB);
    if (L != CallLoop)
      if (OptReport After = loopReport(L); After && Inserter.tryInsertionUsingSuccReport(After))
        return;
    if (CallLoop && BB == CallLoop->getHeader())
      break;
  }
  Inserter.insert();
}

namespace {

// Written by taggedInPlaceOfReport and compared by loopTagIndex and untagged, which recognise a
// tag by this string.
const char *const LoopTagName = "zemyx.inlrpt.loop";

/// The index a tagged loop ID carries, if any.
std::optional<unsigned> loopTagIndex(const MDNode *LoopID) {
  if (!LoopID)
    return std::nullopt;
  // Operand 0 of a loop ID is its reference to itself, so the properties start at 1.
  for (unsigned I = 1, E = LoopID->getNumOperands(); I < E; ++I) {
    const auto *Tag = dyn_cast_or_null<MDTuple>(LoopID->getOperand(I).get());
    if (!Tag || Tag->getNumOperands() != 2)
      continue;
    const auto *Name = dyn_cast_or_null<MDString>(Tag->getOperand(0).get());
    if (!Name || Name->getString() != LoopTagName)
      continue;
    if (auto *Index = mdconst::dyn_extract_or_null<ConstantInt>(Tag->getOperand(1)))
      return static_cast<unsigned>(Index->getZExtValue());
  }
  return std::nullopt;
}

/// LoopID without its tag; `R` added when given.
MDNode *untagged(MDNode *LoopID, OptReport R, LLVMContext &Ctx) {
  // LoopID must not be null; callers get here after loopTagIndex has found a tag in it. The null
  // entry holds the place of the self-reference.
  SmallVector<Metadata *, 4> Ops{nullptr};
  for (unsigned I = 1, E = LoopID->getNumOperands(); I < E; ++I) {
    Metadata *Op = LoopID->getOperand(I).get();
    const auto *Tag = dyn_cast_or_null<MDTuple>(Op);
    const auto *Name = Tag && Tag->getNumOperands() == 2
                           ? dyn_cast_or_null<MDString>(Tag->getOperand(0).get())
                           : nullptr;
    if (!Name || Name->getString() != LoopTagName)
      Ops.push_back(Op);
  }
  if (R)
    Ops.push_back(R.getNode());
  // Nothing but the self-reference is left, so the loop goes without an ID.
  if (Ops.size() == 1)
    return nullptr;
  // A distinct node with itself as first operand keeps loops with equal properties from sharing
  // one ID.
  MDNode *New = MDNode::getDistinct(Ctx, Ops);
  New->replaceOperandWith(0, New);
  return New;
}

/// LoopID with the tag of `Index` in place of its report.
MDNode *taggedInPlaceOfReport(MDNode *LoopID, size_t Index, LLVMContext &Ctx) {
  // Takes `{self, property, report}` with Index 2 to `{self, property, {"zemyx.inlrpt.loop", i32
  // 2}}`. The copied body then carries a number, which tells restore() which report each loop had.
  Metadata *IndexMD = ConstantAsMetadata::get(
      ConstantInt::get(Type::getInt32Ty(Ctx), static_cast<uint64_t>(Index)));
  MDNode *Tag = MDTuple::get(Ctx, {MDString::get(Ctx, LoopTagName), IndexMD});
  MDNode *Without = OptReport::eraseOptReportFromLoopID(LoopID, Ctx);
  SmallVector<Metadata *, 4> Ops{nullptr};
  if (Without)
    for (unsigned I = 1, E = Without->getNumOperands(); I < E; ++I)
      Ops.push_back(Without->getOperand(I).get());
  Ops.push_back(Tag);
  MDNode *TaggedID = MDNode::getDistinct(Ctx, Ops);
  TaggedID->replaceOperandWith(0, TaggedID);
  return TaggedID;
}

} // namespace

// Must run before the callee's body is copied, so that the copies inherit the tags.
InlinedLoopReports::InlinedLoopReports(Function &Callee) {
  LLVMContext &Ctx = Callee.getContext();
  DenseMap<MDNode *, MDNode *> Tagged;
  for (BasicBlock &BB : Callee) {
    Instruction *Term = BB.getTerminator();
    MDNode *LoopID = Term ? Term->getMetadata(LLVMContext::MD_loop) : nullptr;
    OptReport R = LoopID ? OptReport::findOptReportInLoopID(LoopID) : OptReport();
    if (!R)
      continue;
    // Latches of one loop share its ID and must go on doing so. Two latches with the same ID get
    // one tagged ID and one entry in Reports, while both are listed in Originals.
    auto [It, New] = Tagged.try_emplace(LoopID, nullptr);
    if (New) {
      It->second = taggedInPlaceOfReport(LoopID, Reports.size(), Ctx);
      Reports.push_back(R.getNode());
    }
    Term->setMetadata(LLVMContext::MD_loop, It->second);
    Originals.push_back(Term);
  }
}

// Swaps tags back for reports on both sides. The callee's own terminators regain the original
// nodes; tagged terminators in Caller get the copies found through Copies, or lose the tag without
// a report when Copies is null. A null Caller restores the callee alone.
void InlinedLoopReports::restore(Function *Caller, ValueToValueMapTy *Copies) {
  auto fix = [&](Instruction *Term, bool Original) {
    MDNode *LoopID = Term->getMetadata(LLVMContext::MD_loop);
    std::optional<unsigned> Index = loopTagIndex(LoopID);
    if (!Index)
      return;
    OptReport R;
    // An index beyond Reports yields an empty report, so the tag is still removed.
    if (*Index < Reports.size()) {
      R = OptReport(Reports[*Index]);
      if (!Original)
        R = Copies ? R.getMappedReport(*Copies) : OptReport();
    }
    Term->setMetadata(LLVMContext::MD_loop, untagged(LoopID, R, Term->getContext()));
  };
  // In a self-recursive call Caller holds originals and copies side by side; the set tells them
  // apart.
  SmallPtrSet<Instruction *, 8> IsOriginal;
  for (Instruction *Term : Originals) {
    IsOriginal.insert(Term);
    fix(Term, true);
  }
  if (Caller)
    for (BasicBlock &BB : *Caller)
      if (Instruction *Term = BB.getTerminator(); Term && !IsOriginal.count(Term))
        fix(Term, false);
  Originals.clear();
}

// The deep copy comes first because it fills VMap, which restore() needs to find the copied loop
// reports. restore() runs ahead of the early return, so the tags are removed even when there is no
// report to insert.
void llvm::inlineOptReport(Function &Caller, const Function &Callee, MDTuple *CalleeReport,
                           const BasicBlock *CallBlock, const DebugLoc &CallLoc,
                           InlinedLoopReports &Loops) {
  OptReport From(CalleeReport);
  ValueToValueMapTy VMap;
  OptReport R = From ? From.copyDeep(VMap) : OptReport();
  // The copied loops take the copies of their reports; the callee's loops
  // take theirs back.
  Loops.restore(&Caller, &VMap);
  if (!R || (R.children().empty() && !R.hasMessagesShallow()))
    return;
  R.setTitle("INLINE " + OptReportOptions::formatFunctionName(
                             std::string_view(Callee.getName().data(), Callee.getName().size())));
  LLVMContext &Ctx = Caller.getContext();
  if (DILocation *Loc = CallLoc.get()) {
    DenseMap<const MDNode *, MDNode *> InlinedAtNodes;
    inlineReportDebugLocs(R, Loc, Ctx, InlinedAtNodes);
  }
  insertInlinedOptReport(R, Caller, CallBlock);
  // Collapsing waits until the report is in the tree, and one that ended up without a parent stays
  // as it is.
  if (!PreserveInlinedOptReports && R.parent())
    R.collapse();
}

namespace {

/// A loop report taken out of its loop ID while the always-inliner runs.
struct GuardedLoopReport {
  // Becomes null if the always-inliner deletes the function, so the comparison with a live
  // function then fails.
  WeakVH Owner;
  MDTuple *Report;
};

/// One entry per always-inliner run in progress on this thread.
thread_local std::vector<std::vector<GuardedLoopReport>> GuardedRuns;

// The pointer form of any_cast gives null when the pass ran on something other than a module.
Module *moduleOf(Any IR) {
  const Module *const *M = llvm::any_cast<const Module *>(&IR);
  return M ? const_cast<Module *>(*M) : nullptr;
}

void guardAlwaysInlineLoops(Module &M) {
  // A run is pushed even when no function has a report to guard, because the callback after the
  // pass pops one entry regardless.
  std::vector<GuardedLoopReport> &Guarded = GuardedRuns.emplace_back();
  LLVMContext &Ctx = M.getContext();
  for (Function &F : M) {
    if (F.isDeclaration() || !F.hasFnAttribute(Attribute::AlwaysInline))
      continue;
    DenseMap<MDNode *, MDNode *> Tagged;
    for (BasicBlock &BB : F) {
      Instruction *Term = BB.getTerminator();
      MDNode *LoopID = Term ? Term->getMetadata(LLVMContext::MD_loop) : nullptr;
      OptReport R = LoopID ? OptReport::findOptReportInLoopID(LoopID) : OptReport();
      if (!R)
        continue;
      auto [It, New] = Tagged.try_emplace(LoopID, nullptr);
      if (New) {
        // Indices run on through the module: if the first function has two reports, 0 and 1, the
        // next one starts at 2.
        It->second = taggedInPlaceOfReport(LoopID, Guarded.size(), Ctx);
        Guarded.push_back({WeakVH(&F), R.getNode()});
      }
      Term->setMetadata(LLVMContext::MD_loop, It->second);
    }
  }
}

// Looks at every function, not just the guarded ones, since tagged copies can now sit in any
// caller.
void restoreAlwaysInlineLoops(Module &M, const std::vector<GuardedLoopReport> &Guarded) {
  if (Guarded.empty())
    return;
  for (Function &F : M) {
    // One new loop ID per tagged ID and function, so latches of one loop
    // keep sharing their ID.
    DenseMap<MDNode *, MDNode *> Untagged;
    for (BasicBlock &BB : F) {
      Instruction *Term = BB.getTerminator();
      MDNode *LoopID = Term ? Term->getMetadata(LLVMContext::MD_loop) : nullptr;
      std::optional<unsigned> Index = loopTagIndex(LoopID);
      if (!Index)
        continue;
      auto [It, New] = Untagged.try_emplace(LoopID, nullptr);
      if (New) {
        OptReport R;
        // The report returns to the function it was taken from. Copies in other functions lose
        // their tag and get no report, so one report node is not shared between functions.
        if (*Index < Guarded.size() && Guarded[*Index].Owner == &F)
          R = OptReport(Guarded[*Index].Report);
        It->second = untagged(LoopID, R, M.getContext());
      }
      Term->setMetadata(LLVMContext::MD_loop, It->second);
    }
  }
}

bool isAlwaysInliner(StringRef PassID) { return PassID == AlwaysInlinerPass::name(); }

} // namespace

// Ties the guard to each always-inliner run. GuardedRuns works as a stack: the callback before the
// pass pushes, and one of the two after it pops, so the last entry belongs to the innermost run.
void llvm::registerAlwaysInlinerLoopReportGuard(PassInstrumentationCallbacks &PIC) {
  PIC.registerBeforeNonSkippedPassCallback([](StringRef PassID, Any IR) {
    if (!isAlwaysInliner(PassID))
      return;
    if (Module *M = moduleOf(IR))
      guardAlwaysInlineLoops(*M);
  });
  PIC.registerAfterPassCallback([](StringRef PassID, Any IR, const PreservedAnalyses &) {
    // Asks for a module just as the callback before the pass does, so a run that pushed nothing
    // pops nothing.
    if (!isAlwaysInliner(PassID) || !moduleOf(IR) || GuardedRuns.empty())
      return;
    // Moved out first, since pop_back() destroys the element.
    std::vector<GuardedLoopReport> Guarded = std::move(GuardedRuns.back());
    GuardedRuns.pop_back();
    restoreAlwaysInlineLoops(*moduleOf(IR), Guarded);
  });
  // This callback receives no IR, so there is nothing to restore into; the entry is dropped to
  // keep the stack in step.
  PIC.registerAfterPassInvalidatedCallback([](StringRef PassID, const PreservedAnalyses &) {
    if (isAlwaysInliner(PassID) && !GuardedRuns.empty())
      GuardedRuns.pop_back();
  });
}
