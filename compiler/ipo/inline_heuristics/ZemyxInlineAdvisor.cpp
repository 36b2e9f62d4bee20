//===- ZemyxInlineAdvisor.cpp - The system's inline advisor ---------------===//

#include "ZemyxInlineAdvisor.h"

#include "analyses/TargetSettings.h"
#include "analyses/WholeProgramAnalysis.h"
#include "inline_report/InlineReport.h"
#include "inline_report/InlineOptReport.h"
#include "inline_report/InlineReportBuilder.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/BlockFrequencyInfo.h"
#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/Analysis/ProfileSummaryInfo.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/BranchProbability.h"
#include "llvm/Support/CommandLine.h"

#include <algorithm>
#include <climits>

using namespace llvm;
using namespace llvm::InlineReportTypes;

namespace {

/// An LLVM option's value, or `Default` when it is not registered.
template <typename T> T llvmOption(StringRef Name, T Default) {
  // The registry hands back an untyped option and the cast is unchecked, so T must be the type the
  // option was declared with. A misspelt or unlinked name is not an error: the lookup quietly
  // yields Default.
  auto &Options = cl::getRegisteredOptions();
  auto It = Options.find(Name);
  if (It == Options.end())
    return Default;
  if (auto *Opt = static_cast<cl::opt<T> *>(It->second))
    return Opt->getValue();
  return Default;
}

// Adds in 64 bits and clamps the sum to the range of int, so a large bonus or penalty cannot wrap
// round and flip a decision. For example, INT_MAX plus 100 stays INT_MAX.
int saturatingAdd(int A, int64_t B) {
  return int(std::clamp<int64_t>(int64_t(A) + B, INT_MIN, INT_MAX));
}

// The order of the InlineReason enumerators is the priority here: the lowest value wins, whatever
// the order in which the rules pushed their reasons. Renumbering the enumeration therefore changes
// what the reports show.
InlineReason smallestOr(const InlineReasonList &Reasons, InlineReason Default) {
  return Reasons.empty() ? Default : *std::min_element(Reasons.begin(), Reasons.end());
}

/// The reason of a decision LLVM made without a cost, by its message.
InlineReason reasonForMessage(StringRef Message, bool Inlined) {
  // Only the empty callee has a reason of its own among acceptances; whatever else LLVM accepted
  // counts as profitable.
  if (Inlined)
    return Message == "empty function" ? InlrEmptyFunction : InlrProfitable;
  // Rows are matched as substrings from top to bottom and the first hit wins, so a more general
  // text belongs below a more specific one. The texts have to follow LLVM's wording. The "dynamic
  // alloca" row matters beyond reporting: decide() uses its reason to recognise a refusal that the
  // alloca exceptions may overturn.
  static const struct {
    const char *Text;
    InlineReason Reason;
  } Table[] = {
      {"noinline call site attribute", NinlrNoinlineCallsite},
      {"noinline function attribute", NinlrNoinlineAttribute},
      {"optnone attribute", NinlrOptNone},
      {"interposable", NinlrMayBeOverriden},
      {"conflicting attributes", NinlrMismatchedAttributes},
      {"null pointer", NinlrNullPtrMismatch},
      {"byval arguments without alloca", NinlrByvalNotAlloca},
      {"dynamic alloca", NinlrDynamicAlloca},
      {"indirect branch", NinlrIndirectBranch},
      {"blockaddress", NinlrBlockAddress},
      {"recursive", NinlrRecursive},
      {"returns twice", NinlrReturnsTwice},
      {"varargs", NinlrVarargs},
      {"stack", NinlrTooMuchStack},
      {"unsupported operand bundle", NinlrOpBundles},
      {"cost over benefit", NinlrNotProfitable},
  };
  for (const auto &Row : Table)
    if (Message.contains(Row.Text))
      return Row.Reason;
  return NinlrNotLegal;
}

/// A decision already known: "always" or "never" with its reason.
ZemyxInlineDecision fixedDecision(InlineCost Cost, InlineReason Reason) {
  // Also wraps the final variable cost in decide(), which then adds the early-exit figures where
  // it has them.
  ZemyxInlineDecision D;
  D.Cost = Cost;
  D.Reason = Reason;
  return D;
}

// The attribute counts on either side: on this one call site or on the callee as a whole.
bool hasStringAttr(const CallBase &CB, const Function &Callee, StringRef Kind) {
  return CB.getAttributes().hasFnAttr(Kind) || Callee.hasFnAttribute(Kind);
}

/// The call sits where inlining can only grow the code: before unreachable.
bool growthIsPointless(const CallBase &CB) {
  // An invoke is itself the terminator of its block, so the block's own terminator says nothing
  // about what follows. The normal destination is examined instead.
  if (const auto *II = dyn_cast<InvokeInst>(&CB))
    return isa<UnreachableInst>(II->getNormalDest()->getTerminator());
  return isa<UnreachableInst>(CB.getParent()->getTerminator());
}

/// The callee's only uses are two call sites that call it.
bool hasTwoCallUses(const Function &Callee) {
  // Both uses must be in callee position. A single call that passes the function to itself, f(f),
  // also has two uses, but one of them is an argument and the test fails.
  if (Callee.getNumUses() != 2)
    return false;
  for (const Use &U : Callee.uses()) {
    const auto *CB = dyn_cast<CallBase>(U.getUser());
    if (!CB || !CB->isCallee(&U))
      return false;
  }
  return true;
}

/// Every dynamic alloca of CB's callee is an exception; each is asked in
/// the order of the callee's body, up to the first that is not.
bool dynamicAllocasAreExceptions(CallBase &CB, Function &Callee, bool IsCallerRecursive,
                                 const ZemyxInlineHookContext &Hooks) {
  // Asking is not free of side effects: isDynamicAllocaException() may count the alloca in
  // Facts.DynamicAllocaCount, which limits how many later ones are admitted. Static allocas are
  // not asked about. Whoever calls this must afterwards reach zemyxFinalizeAnalysisForCall(),
  // which charges or drops the count.
  for (Instruction &I : instructions(Callee))
    if (auto *AI = dyn_cast<AllocaInst>(&I); AI && !AI->isStaticAlloca() &&
                                             !isDynamicAllocaException(*AI, CB,
                                                                       IsCallerRecursive, Hooks))
      return false;
  return true;
}

/// The calls F makes to itself.
unsigned countSelfCalls(const Function &F) {
  // Walks the uses of F instead of its body. A use inside F that merely passes F as an argument is
  // not counted, nor is a call from another function.
  unsigned Count = 0;
  for (const Use &U : F.uses()) {
    const auto *CB = dyn_cast<CallBase>(U.getUser());
    Count += CB && CB->isCallee(&U) && CB->getCaller() == &F;
  }
  return Count;
}

// This metadata is a short-lived marker. It is attached when a report update opens and removed in
// finishReport(), so it should not be seen by later passes.
const char *const CopyTagKindName = "zemyx.inlrpt.copy";

/// The thread's metadata-form builder while that form is on.
InlineReportBuilder *getActiveMDInlineReport() {
  InlineReportBuilder *Builder = getMDInlineReport();
  return Builder->isMDIREnabled() ? Builder : nullptr;
}

/// Tags every call of Callee (a report is on) with its index, so that the
/// copies InlineFunction makes can be paired with their originals.
SmallVector<CallBase *, 8> tagCalleeCalls(ZemyxInlineAdvisor &Advisor, Function &Callee,
                                          uint32_t Level) {
  // A call's tag equals its position in the returned vector: the third call that is not skipped
  // gets tag 2 and sits at Calls[2]. finishReport() depends on this to get from a copy back to its
  // original.
  SmallVector<CallBase *, 8> Calls;
  const unsigned Kind = Advisor.getCopyTagKind();
  for (Instruction &I : instructions(Callee)) {
    auto *CB = dyn_cast<CallBase>(&I);
    if (!CB || shouldSkipCallBase(CB, Level))
      continue;
    // Cloning an instruction copies its metadata, which is how the tag reaches the copy in the
    // caller.
    CB->setMetadata(Kind, Advisor.getCopyTag(static_cast<unsigned>(Calls.size())));
    Calls.push_back(CB);
  }
  return Calls;
}

// Passing a null kind value erases just this kind and leaves other metadata alone. Instructions
// that have at most a debug location cannot carry a tag and are skipped.
void stripCopyTags(Function *F, unsigned Kind) {
  if (!F)
    return;
  for (Instruction &I : instructions(*F))
    if (I.hasMetadataOtherThanDebugLoc())
      I.setMetadata(Kind, nullptr);
}

// One advice spans the whole life of an inlining attempt. Construction captures what must be known
// before the body changes, beginReport() opens the report update, and exactly one of the record
// methods closes it and settles the callee's loop reports. An advice that does not recommend
// inlining has its update closed in beginReport() already.
class ZemyxInlineAdvice : public InlineAdvice {
public:
  ZemyxInlineAdvice(ZemyxInlineAdvisor *Advisor, CallBase &CB, std::optional<InlineCost> OIC,
                    OptimizationRemarkEmitter &ORE, bool Mandatory)
      : InlineAdvice(Advisor, CB, ORE, OIC.has_value()), ZemyxAdvisor(Advisor), OriginalCB(&CB),
        OIC(OIC), Mandatory(Mandatory), CalleeOptReport(getInlinableOptReport(*Callee)) {
    // The loop reports are collected now, while the callee's body is still untouched. Later they
    // are either merged into the caller by moveOptReport() or put back by keepOptReport().
    if (CalleeOptReport && isInliningRecommended())
      CalleeLoops = std::make_unique<InlinedLoopReports>(*Callee);
    // Only self-calls need the count. With one self-call, inlining it removes one and copies one,
    // so the count stays at 1 and recursion may be inlined again. With two, one remains and two
    // are copied, giving 3 > 2, and recordInliningImpl() marks the function to stop further
    // growth.
    if (Caller == Callee)
      SelfCallsBefore = countSelfCalls(*Caller);
  }

  /// Opens the reports' update of the call (the object form first, then
  /// the metadata form; either may be off); tags the callee's calls.
  void beginReport(InlineReport *R, InlineReportBuilder *MD, InlineReason Reason,
                   const InlineCost &Cost,
                   std::optional<std::pair<int, int>> EarlyExit = std::nullopt) {
    // At least one of R and MD must be non-null, because the level for tagging is read from MD
    // when R is absent. When inlining is recommended the update stays open for finishReport();
    // otherwise it is closed before returning.
    Report = R;
    MDReport = MD;
    if (R)
      R->beginUpdate(OriginalCB);
    if (MD)
      MD->beginUpdate(OriginalCB);
    if (isInliningRecommended()) {
      if (R)
        R->setReasonIsInlined(OriginalCB, Reason, Cost);
      if (MD)
        setMDReasonIsInlined(OriginalCB, Reason, Cost);
      CalleeCalls = tagCalleeCalls(*ZemyxAdvisor, *Callee, R ? R->getLevel() : MD->getLevel());
      // The call disappears when it is inlined, so its predecessor is remembered as the anchor for
      // the search. It is null when the call is first in its block, and the weak handle becomes
      // null if that instruction is deleted.
      BeforeCall = OriginalCB->getPrevNode();
      return;
    }
    if (R) {
      R->setReasonNotInlined(OriginalCB, Reason, Cost, EarlyExit);
      R->endUpdate();
    }
    if (MD) {
      setMDReasonNotInlined(OriginalCB, Reason, Cost, EarlyExit);
      MD->endUpdate();
    }
    // Null pointers tell finishReport() that no update is open, so a later
    // recordUnattemptedInlining() does not end the same update twice.
    Report = nullptr;
    MDReport = nullptr;
  }

private:
  void finishReport(bool Inlined) {
    // No report means no call was tagged either, so there is nothing to pair or strip.
    if (!Report && !MDReport)
      return;
    if (Inlined) {
      // The copies carry the tag of their original; the originals stay in
      // the callee (also when the callee is the caller). The inliner puts
      // the copied code right after the block of the call, so the walk
      // starts there and ends once every original has its copy.
      const unsigned Kind = ZemyxAdvisor->getCopyTagKind();
      // When a function is inlined into itself, the originals live in the walked function and
      // carry the same tags as their copies. Without this set an original could be paired with
      // itself.
      SmallPtrSet<CallBase *, 8> Originals(CalleeCalls.begin(), CalleeCalls.end());
      size_t Found = 0;
      auto visit = [&](auto Instructions) {
        for (Instruction &I : Instructions) {
          if (Found == CalleeCalls.size())
            return;
          auto *CB = dyn_cast<CallBase>(&I);
          const MDNode *Tag = CB && CB->hasMetadataOtherThanDebugLoc() ? CB->getMetadata(Kind)
                                                                      : nullptr;
          if (!Tag || Originals.count(CB))
            continue;
          const auto *Index = mdconst::extract<ConstantInt>(Tag->getOperand(0));
          // Removing the tag once the copy is seen keeps it from being counted again when blocks
          // are searched a second time.
          CB->setMetadata(Kind, nullptr);
          ++Found;
          if (Index->getZExtValue() >= CalleeCalls.size())
            continue;
          if (Report)
            Report->addActiveCallSitePair(CalleeCalls[Index->getZExtValue()], CB);
          if (MDReport)
            MDReport->addActiveCallSitePair(CalleeCalls[Index->getZExtValue()], CB);
        }
      };
      // For a self-call the walk covers the whole function from its first block. Starting at the
      // call is only a shortcut that saves scanning a long caller.
      const bool StartsAtCall = Block && Block->getParent() == Caller && Caller != Callee;
      auto Start = StartsAtCall ? const_cast<BasicBlock *>(Block)->getIterator() : Caller->begin();
      // In the call's block, from the instruction that stood before the call.
      auto *Prev = dyn_cast_or_null<Instruction>(BeforeCall);
      // The copies can land in the call's own block, as when the callee is a single block. Only
      // the part after the remembered instruction is visited here, then Start moves on. If no such
      // instruction is left, Start stays and the loop below scans the whole block.
      if (StartsAtCall && Prev && Prev->getParent() == &*Start) {
        visit(make_range(std::next(Prev->getIterator()), Start->end()));
        ++Start;
      }
      for (auto It = Start; It != Caller->end() && Found < CalleeCalls.size(); ++It)
        visit(make_range(It->begin(), It->end()));
      // A copy folded away leaves the count short: the blocks before are
      // searched as well.
      if (StartsAtCall && Found < CalleeCalls.size())
        for (auto It = Caller->begin(); It != Start; ++It)
          visit(make_range(It->begin(), It->end()));
    }
    // Runs after a failed attempt as well, since the callee was tagged before the attempt. Copies
    // lose their tags in the walk above, so stripping the function that holds the originals is
    // enough for the rest.
    stripCopyTags(Caller == Callee ? Caller : Callee, ZemyxAdvisor->getCopyTagKind());
    // The call pairs must be recorded before inlineCallSite(), and the update ends last in both
    // forms.
    if (Report) {
      if (Inlined)
        Report->inlineCallSite();
      Report->endUpdate();
    }
    if (MDReport) {
      if (Inlined)
        MDReport->inlineCallSite();
      MDReport->endUpdate();
    }
    Report = nullptr;
    MDReport = nullptr;
  }

  void recordInliningImpl() override {
    finishReport(true);
    moveOptReport();
    // Inlining a self-call that leaves more self-calls behind stops the
    // recursion from being inlined further.
    if (SelfCallsBefore && countSelfCalls(*Caller) > *SelfCallsBefore)
      Caller->addFnAttr("no-more-recursive-inlining");
    // The caller's blocks have changed, so a cached dominator tree or loop info would describe
    // code that no longer exists.
    ZemyxAdvisor->getLoopInfoCache().invalidateFunction(Caller);
    emitRemark();
  }
  void recordInliningWithCalleeDeletedImpl() override {
    finishReport(true);
    moveOptReport();
    ZemyxAdvisor->getLoopInfoCache().invalidateFunction(Caller);
    // The cache is keyed by the function's address. An entry left behind for a deleted callee
    // could be returned for a new function allocated at the same address.
    ZemyxAdvisor->getLoopInfoCache().invalidateFunction(Callee);
    emitRemark();
  }
  // The reports were opened with the reason for inlining, so that reason is replaced first. This
  // has to happen before finishReport(), which closes the updates and clears both pointers.
  void recordUnsuccessfulInliningImpl(const InlineResult &Result) override {
    if (Report)
      Report->setReasonNotInlined(OriginalCB,
                                  reasonForMessage(Result.getFailureReason(), false));
    if (MDReport)
      setMDReasonNotInlined(OriginalCB, reasonForMessage(Result.getFailureReason(), false));
    finishReport(false);
    keepOptReport();
    if (OIC && !Mandatory)
      setInlineRemark(*OriginalCB, std::string(Result.getFailureReason()) + "; " +
                                       inlineCostStr(*OIC));
    ORE.emit([&]() {
      return OptimizationRemarkMissed(Advisor->getAnnotatedInlinePassName(), "NotInlined", DLoc,
                                      Block)
             << "'" << ore::NV("Callee", Callee) << "' is not inlined into '"
             << ore::NV("Caller", Caller) << "': " << ore::NV("Reason", Result.getFailureReason());
    });
  }
  // For advice against inlining, finishReport() returns at once because beginReport() has closed
  // the update. Its real work here is for a recommendation that the inliner did not act on.
  void recordUnattemptedInliningImpl() override {
    finishReport(false);
    keepOptReport();
  }

  /// The callee's optimisation report joins the caller's tree.
  void moveOptReport() {
    // CalleeLoops exists only if the callee had an optimisation report and inlining was
    // recommended, so it doubles as the test for whether there is anything to move.
    if (CalleeLoops)
      inlineOptReport(*Caller, *Callee, CalleeOptReport, Block, DLoc, *CalleeLoops);
    CalleeLoops.reset();
  }
  /// Nothing was inlined: the callee's loops get their reports back.
  void keepOptReport() {
    if (CalleeLoops)
      CalleeLoops->restore(Caller, nullptr);
    CalleeLoops.reset();
  }

  void emitRemark() {
    // Mandatory inlining has no computed cost to print. The other branch dereferences OIC, which
    // is set because only a recommended call can have been inlined.
    if (Mandatory)
      emitInlinedInto(ORE, DLoc, Block, *Callee, *Caller, /*IsMandatory=*/true, {},
                      Advisor->getAnnotatedInlinePassName());
    else
      emitInlinedIntoBasedOnCost(ORE, DLoc, Block, *Callee, *Caller, *OIC, false,
                                 Advisor->getAnnotatedInlinePassName());
  }

  ZemyxInlineAdvisor *ZemyxAdvisor;
  // After a successful inlining the instruction is gone, so the success paths use the saved Block
  // and DLoc and do not read through this pointer. The failure path may, because the call is still
  // in place.
  CallBase *const OriginalCB;
  std::optional<InlineCost> OIC;
  const bool Mandatory;
  // Each is non-null only while its report has an update open for this call.
  InlineReport *Report = nullptr;
  InlineReportBuilder *MDReport = nullptr;
  MDTuple *const CalleeOptReport;
  std::unique_ptr<InlinedLoopReports> CalleeLoops;
  // Indexed by copy tag, so the order must not change between tagging and finishReport().
  SmallVector<CallBase *, 8> CalleeCalls;
  /// The instruction before the call, where the copies begin.
  WeakVH BeforeCall;
  std::optional<unsigned> SelfCallsBefore;
};

} // namespace

ZemyxInlineAdvisor::ZemyxInlineAdvisor(Module &M, FunctionAnalysisManager &FAM,
                                       InlineParams Base, InlineContext IC)
    : InlineAdvisor(M, FAM, IC), LoopInfoCache(std::make_unique<InliningLoopInfoCache>()) {
  Params = extendInlineParams(Base, IC.LTOPhase == ThinOrFullLTOPhase::ThinLTOPreLink ||
                                        IC.LTOPhase == ThinOrFullLTOPhase::FullLTOPreLink,
                              IC.LTOPhase == ThinOrFullLTOPhase::ThinLTOPostLink ||
                                  IC.LTOPhase == ThinOrFullLTOPhase::FullLTOPostLink);
  // A forced level of 0 means none is forced, and the level from the parameters stays.
  if (const unsigned Forced = getForcedInlineOptLevel())
    Params.InlineOptLevel = Forced;
  // The loop stops after the first function with a body: module results are reached through a
  // function's proxy, so any definition will do. The proxy returns only results already computed.
  // If the target settings are not cached, or the module has no definitions, both flags keep their
  // initial values.
  for (Function &F : M)
    if (!F.isDeclaration()) {
      const auto &Proxy = FAM.getResult<ModuleAnalysisManagerFunctionProxy>(F);
      if (const TargetSettings *Settings = Proxy.getCachedResult<TargetSettingsAnalysis>(M))
      {
        LibVHQAllowed = Settings->isLibVHQAllowed();
        AdvancedOpt2 = Settings->isAdvancedOptEnabled(2);
      }
      break;
    }
}

unsigned ZemyxInlineAdvisor::getCopyTagKind() {
  if (!CopyTagKind)
    CopyTagKind = M.getContext().getMDKindID(CopyTagKindName);
  return *CopyTagKind;
}

// Tags are created on demand and kept for later advices. Asking for index 2 with an empty list
// creates nodes 0, 1 and 2, so that CopyTags[i] holds the number i.
MDNode *ZemyxInlineAdvisor::getCopyTag(unsigned Index) {
  LLVMContext &Ctx = M.getContext();
  while (CopyTags.size() <= Index)
    CopyTags.push_back(MDNode::get(
        Ctx, ConstantAsMetadata::get(ConstantInt::get(
                 Type::getInt32Ty(Ctx), static_cast<uint64_t>(CopyTags.size())))));
  return CopyTags[Index];
}

// The returned object comes from new and belongs to the receiver. With the switch off, LLVM's
// default advisor takes over and none of the rules in decide() apply.
InlineAdvisor *ZemyxInlineAdvisor::create(Module &M, FunctionAnalysisManager &FAM,
                                          InlineParams Params, InlineContext IC) {
  if (!isZemyxInlineAdvisorOn())
    return new DefaultInlineAdvisor(M, FAM, Params, IC);
  return new ZemyxInlineAdvisor(M, FAM, Params, IC);
}

InlineAdvisor *llvm::createZemyxInlineAdvisor(Module &M, FunctionAnalysisManager &FAM,
                                              InlineParams Params, InlineContext IC) {
  return ZemyxInlineAdvisor::create(M, FAM, Params, IC);
}

// Other passes may have changed function bodies since the last entry, so loop information is not
// carried over from one run to the next. Without an SCC there is no list of functions to report on
// and the reports are left alone.
void ZemyxInlineAdvisor::onPassEntry(LazyCallGraph::SCC *SCC) {
  LoopInfoCache = std::make_unique<InliningLoopInfoCache>();
  InlineReport *Report = getInlineReport();
  InlineReportBuilder *MDReport = getActiveMDInlineReport();
  if ((Report || MDReport) && SCC) {
    SmallVector<Function *, 4> Functions;
    for (LazyCallGraph::Node &N : *SCC)
      Functions.push_back(&N.getFunction());
    if (Report)
      Report->beginSCC(Functions);
    if (MDReport)
      MDReport->beginSCC(Functions);
  }
}

void ZemyxInlineAdvisor::onPassExit(LazyCallGraph::SCC *) {
  LoopInfoCache = std::make_unique<InliningLoopInfoCache>();
  if (InlineReport *Report = getInlineReport())
    Report->endSCC();
}

// Later stages run only if the earlier ones left the call undecided. From
// zemyxStartAnalysisForCall() on, each return is preceded by zemyxFinalizeAnalysisForCall(): it
// charges the dynamic allocas admitted on the way to the caller if the call is inlined, and drops
// them if not. A new return in that range must keep this up.
ZemyxInlineDecision ZemyxInlineAdvisor::decide(CallBase &CB) {
  Function *Callee = CB.getCalledFunction();
  if (!Callee)
    return fixedDecision(InlineCost::getNever("indirect call"), NinlrIndirect);
  Function &Caller = *CB.getCaller();
  TargetTransformInfo &CalleeTTI = FAM.getResult<TargetIRAnalysis>(*Callee);
  auto GetTLI = [this](Function &F) -> const TargetLibraryInfo & {
    return FAM.getResult<TargetLibraryAnalysis>(F);
  };
  auto GetAssumptionCache = [this](Function &F) -> AssumptionCache & {
    return FAM.getResult<AssumptionAnalysis>(F);
  };
  auto GetBFI = [this](Function &F) -> BlockFrequencyInfo & {
    return FAM.getResult<BlockFrequencyAnalysis>(F);
  };

  // 1. User directives and what makes inlining impossible.
  if (std::optional<InlineResult> UserDecision =
          getAttributeBasedInliningDecision(CB, Callee, CalleeTTI, GetTLI)) {
    if (UserDecision->isSuccess())
      return fixedDecision(InlineCost::getAlways("always inline attribute"),
                           CB.getAttributes().hasFnAttr(Attribute::AlwaysInline)
                               ? InlrAlwaysInline
                               : InlrCalleeAlwaysInline);
    return fixedDecision(InlineCost::getNever(UserDecision->getFailureReason()),
                         reasonForMessage(UserDecision->getFailureReason(), false));
  }
  // This string attribute is not part of LLVM's own decision above, so viability has to be checked
  // here. A callee that is not viable is not refused at this point; it goes on to the ordinary
  // rules.
  const bool SiteAlwaysRecursive = CB.getAttributes().hasFnAttr("alwaysinline_recursive");
  if ((SiteAlwaysRecursive || Callee->hasFnAttribute("alwaysinline_recursive")) &&
      isInlineViable(*Callee).isSuccess())
    return fixedDecision(InlineCost::getAlways("always inline attribute"),
                         SiteAlwaysRecursive ? InlrAlwaysInlineRecursive
                                             : InlrCalleeAlwaysInlineRecursive);

  // 2. The threshold rules, on a copy of the inliner's parameters whose
  // adjustments LLVM would otherwise repeat.
  const InlineParams &Base = Params.Base;
  InlineParams P = Base;
  // With these fields unset LLVM makes no hint, size, hot or cold adjustment of its own. The rules
  // below read the values from Base and pass their combined result on in P.DefaultThreshold.
  P.HintThreshold.reset();
  P.ColdThreshold.reset();
  P.OptSizeThreshold.reset();
  P.OptMinSizeThreshold.reset();
  P.HotCallSiteThreshold.reset();
  P.LocallyHotCallSiteThreshold.reset();
  P.ColdCallSiteThreshold.reset();
  const bool Kelto = isInlineForKeltoOn();
  // Only a cached summary is available from here, so PSI may be null; HasSummary covers both a
  // missing analysis and a missing profile.
  ProfileSummaryInfo *PSI = FAM.getResult<ModuleAnalysisManagerFunctionProxy>(Caller)
                                .getCachedResult<ProfileSummaryAnalysis>(M);
  const bool HasSummary = PSI && PSI->hasProfileSummary();
  InlineReasonList YesReasons;
  InlineReasonList NoReasons;
  int Threshold = Base.DefaultThreshold;
  // An unset threshold changes nothing. Starting from 225, raiseTo(325) gives 325 and lowerTo(45)
  // gives 45, while raiseTo(45) leaves 225.
  auto lowerTo = [&Threshold](std::optional<int> T) {
    if (T)
      Threshold = std::min(Threshold, *T);
  };
  auto raiseTo = [&Threshold](std::optional<int> T) {
    if (T)
      Threshold = std::max(Threshold, *T);
  };
  // Set for calls that should not grow the code: pointless growth, a cold call site or a cold
  // callee. It withholds the last-call bonus and the single-block refund further down.
  bool NoBonuses = false;
  const bool MinSize = Caller.hasMinSize();
  const bool OptSize = Caller.hasOptSize();
  const bool NoGrowth =
      growthIsPointless(CB) || zemyxCallTerminatesUnreachable(CB, LibVHQAllowed);
  if (NoGrowth) {
    // With a threshold of 0, the bonuses withheld and the attribute and profile rules skipped,
    // little but a body no larger than the call itself can still pass.
    Threshold = 0;
    NoBonuses = true;
  } else {
    // hasOptSize() is also true for a function marked minsize, so the stricter attribute has to be
    // tested first.
    if (MinSize) {
      lowerTo(Base.OptMinSizeThreshold);
    } else if (OptSize && Base.OptSizeThreshold) {
      lowerTo(Kelto ? getInlineOptSizeThreshold() : *Base.OptSizeThreshold);
    }
    if (!MinSize) {
      const bool Hinted = Callee->hasFnAttribute(Attribute::InlineHint) ||
                          CB.getAttributes().hasFnAttr(Attribute::InlineHint) ||
                          hasStringAttr(CB, *Callee, "inlinehint_recursive");
      if (Hinted) {
        raiseTo(Base.HintThreshold);
        if (Callee->hasLinkOnceODRLinkage() && hasTwoCallUses(*Callee))
          raiseTo(Params.DoubleCallSiteHintThreshold);
      }
      BlockFrequencyInfo &CallerBFI = GetBFI(Caller);
      const BlockFrequency SiteFreq = CallerBFI.getBlockFreq(CB.getParent());
      const BlockFrequency EntryFreq = CallerBFI.getEntryFreq();
      std::optional<int> HotCandidate;
      if (HasSummary && PSI->isHotCallSite(CB, &CallerBFI)) {
        HotCandidate = Base.HotCallSiteThreshold;
      } else if (Base.LocallyHotCallSiteThreshold) {
        // Without a hot profile entry, a site is hot when it runs at least the given multiple of
        // the entry's frequency. With an entry frequency of 8 and a factor of 60, the limit is
        // 480. If the product overflows there is no limit to reach, and the site is not hot.
        std::optional<BlockFrequency> Limit =
            EntryFreq.mul(llvmOption<int>("hot-callsite-rel-freq", 60));
        if (Limit && SiteFreq >= *Limit)
          HotCandidate = Base.LocallyHotCallSiteThreshold;
      }
      if (HotCandidate && zemyxNotHotCallee(*Callee, Params.isPreLTO()))
        HotCandidate.reset();
      // Spares such a callee the cold-site penalty before linking; the checks on the callee's own
      // hotness still apply.
      const bool MempoolException =
          Callee->hasFnAttribute("zemyx-mempool-destructor") && Params.isPreLTO();
      auto isColdSite = [&] {
        if (HasSummary)
          return PSI->isColdCallSite(CB, &CallerBFI);
        // Without a profile, a site is cold below a percentage of the entry's frequency. At 2
        // percent and an entry frequency of 1000, sites below 20 are cold.
        const BranchProbability ColdProb(llvmOption<int>("cold-callsite-rel-freq", 2), 100);
        return SiteFreq < EntryFreq * ColdProb;
      };
      if (!OptSize && HotCandidate) {
        // This replaces the threshold instead of raising it, so a hint applied earlier has no
        // effect on a hot site. A size-optimised caller does not get here and is still tested for
        // coldness.
        Threshold = *HotCandidate;
        YesReasons.push_back(InlrHotCallsite);
      } else if (!MempoolException && isColdSite()) {
        lowerTo(Base.ColdCallSiteThreshold);
        NoBonuses = true;
        NoReasons.push_back(NinlrColdCallsite);
      } else if (PSI) {
        const bool HotAttribute = Callee->hasFnAttribute(Attribute::Hot) &&
                                  !(isDTransInlineHeuristicsOn() && LibVHQAllowed);
        if (HotAttribute || (HasSummary && PSI->isFunctionEntryHot(Callee))) {
          raiseTo(Base.HintThreshold);
          YesReasons.push_back(InlrHotCallee);
        } else if (PSI->isFunctionEntryCold(Callee)) {
          lowerTo(Base.ColdThreshold);
          NoBonuses = true;
          NoReasons.push_back(NinlrCalleeCold);
        }
      }
    }
  }
  // The one channel by which all the rules above reach LLVM's analysis, which starts from this
  // value.
  P.DefaultThreshold = Threshold;

  // The last-call bonus: LLVM gives it to local callees; ours also to
  // link-once-ODR ones and to none that is huge.
  int LastCallBonus = 0;
  const bool BonusLinkage =
      Callee->hasLocalLinkage() || (Kelto && Callee->hasLinkOnceODRLinkage());
  // Once its only live use is inlined, the body can be dropped, so the code hardly grows. The size
  // test keeps huge callees from being pulled in by this bonus alone.
  if (!NoBonuses && BonusLinkage && Callee->hasOneLiveUse() && CB.getCalledFunction() == Callee &&
      !isHugeFunction(Callee, LoopInfoCache.get(), LibVHQAllowed, Params.isPreLTO(),
                      Params.isLTO(), isSYCLHost(), Params.SYCLOptimizationMode.value_or(false))) {
    LastCallBonus = CalleeTTI.getInliningLastCallToStaticBonus();
    YesReasons.push_back(InlrSingleLocalCall);
  }

  // Forgivable conditions: a size-optimised caller pays one instruction less
  // for each, and keeps the single-block bonus when all branches are such.
  int64_t CostDelta = 0;
  // For example, with an instruction cost of 5 and three branching blocks that are all forgivable,
  // the cost falls by 15. If the final threshold is 50 and the caller is not minsize, another 25
  // comes off, making CostDelta -40. One unforgivable branch among them would forfeit the 25 but
  // not the rest.
  if (Kelto && !NoGrowth && (OptSize || MinSize)) {
    unsigned MultiSuccessor = 0;
    unsigned Forgivable = 0;
    for (BasicBlock &BB : *Callee) {
      const Instruction *Terminator = BB.getTerminator();
      if (!Terminator || Terminator->getNumSuccessors() < 2)
        continue;
      ++MultiSuccessor;
      Forgivable += forgivableCondition(Terminator);
    }
    CostDelta -= int64_t(Forgivable) * InlineConstants::getInstrCost();
    if (Forgivable && Forgivable == MultiSuccessor && !MinSize && !NoBonuses) {
      const int64_t Final = (int64_t(Threshold) + CalleeTTI.adjustInliningThreshold(&CB)) *
                            CalleeTTI.getInliningThresholdMultiplier();
      CostDelta -= Final * 50 / 100;
    }
  }

  // 3. The refusal hook.
  TargetLibraryInfo &CallerTLI = FAM.getResult<TargetLibraryAnalysis>(Caller);
  const WholeProgramInfo *WPI = FAM.getResult<ModuleAnalysisManagerFunctionProxy>(Caller)
                                    .getCachedResult<WholeProgramAnalysis>(M);
  // The dope vector types are loaded by the first decision that gets this far and reused for later
  // ones.
  if (!Facts.DopeVectors)
    Facts.DopeVectors.emplace().loadDopeVectorTypeMap(M);
  const ZemyxInlineHookContext Hooks{
      Params, &CallerTLI, CalleeTTI, PSI, LoopInfoCache.get(), &QueuedCallers, &Facts, WPI,
      LibVHQAllowed, AdvancedOpt2, &*Facts.DopeVectors};
  zemyxStartAnalysisForCall(CB, Hooks);
  if (std::optional<InlineResult> Refusal = zemyxWorthNotInlining(CB, Hooks, NoReasons)) {
    // A result that reports success is no refusal, and the analysis continues.
    if (!Refusal->isSuccess()) {
      zemyxFinalizeAnalysisForCall(CB, false, Hooks);
      return fixedDecision(InlineCost::getNever(Refusal->getFailureReason()),
                           smallestOr(NoReasons, NinlrNotProfitable));
    }
  }

  // 4. The bonus hook.
  int Bonus = 0;
  // Any call inside the caller that mentions the caller counts, even one that only passes it as an
  // argument. This is broader than countSelfCalls().
  const bool IsCallerRecursive = any_of(Caller.users(), [&Caller](const User *U) {
    const auto *Call = dyn_cast<CallBase>(U);
    return Call && Call->getCaller() == &Caller;
  });
  if (Kelto && CB.getCalledOperand() == Callee) {
    Bonus = zemyxWorthInlining(CB, Hooks, YesReasons, IsCallerRecursive);
    if (Bonus == InlineBonusAlways && isInlineViable(*Callee).isSuccess()) {
      // The certain bonus decides without LLVM's analysis, which would stop
      // at the first dynamic alloca that is no exception.
      const bool Inlinable = dynamicAllocasAreExceptions(CB, *Callee, IsCallerRecursive, Hooks);
      zemyxFinalizeAnalysisForCall(CB, Inlinable, Hooks);
      if (!Inlinable)
        return fixedDecision(InlineCost::getNever("dynamic alloca"), NinlrDynamicAlloca);
      return fixedDecision(InlineCost::getAlways("worth inlining"),
                           smallestOr(YesReasons, InlrProfitable));
    }
  }
  // CostDelta is added to the cost, so a negative bonus favours inlining.
  CostDelta += Bonus;

  const bool CallsCaller = !HasSummary && calleeCallsCaller(*Callee, Caller);
  // LLVM may stop as soon as the cost reaches the threshold, and a cut-off cost must not be
  // reduced afterwards. If the walk stopped at 230 in a body worth 900, a delta of -100 would make
  // it 130 and pass a threshold of 225. The same holds for a last-call bonus that LLVM does not
  // know of, given to a callee without local linkage.
  if (CostDelta < 0 || (LastCallBonus > 0 && !Callee->hasLocalLinkage()))
    P.ComputeFullInlineCost = true;
  const bool WantsEarlyExit = [] {
    InlineReport *Report = getInlineReport();
    InlineReportBuilder *MDReport = getActiveMDInlineReport();
    return (Report && (Report->getLevel() & ShowEarlyExitCost)) ||
           (MDReport && (MDReport->getLevel() & ShowEarlyExitCost));
  }();
  // Remembered before the reports force a full analysis, so that the early-exit figures are worked
  // out only where the analysis would really have stopped early.
  const bool FullCostNeeded = P.ComputeFullInlineCost.value_or(false);
  if (WantsEarlyExit)
    P.ComputeFullInlineCost = true;

  // 5. LLVM's cost analysis.
  InlineCost Cost = getInlineCost(CB, P, CalleeTTI, GetAssumptionCache, GetTLI, GetBFI, PSI);
  // Only a refusal for a dynamic alloca can be reopened, and only if every such alloca in the
  // callee is an exception. If no estimate can be made, LLVM's refusal stands.
  if (Cost.isNever() && reasonForMessage(Cost.getReason(), false) == NinlrDynamicAlloca &&
      dynamicAllocasAreExceptions(CB, *Callee, IsCallerRecursive, Hooks)) {
    // LLVM refuses every dynamic alloca in its own walk; where it still
    // estimates the cost, the exceptions are decided by that estimate.
    if (std::optional<int> Estimate = getInliningCostEstimate(CB, CalleeTTI, GetAssumptionCache,
                                                              GetBFI, GetTLI, PSI))
      Cost = InlineCost::get(saturatingAdd(*Estimate, CostDelta), P.DefaultThreshold);
  }
  // An "always" or "never" has no number to adjust, so the bonuses above do not touch it.
  if (!Cost.isVariable()) {
    zemyxFinalizeAnalysisForCall(CB, bool(Cost), Hooks);
    return fixedDecision(Cost, Cost ? (YesReasons.empty()
                                           ? reasonForMessage(Cost.getReason(), true)
                                           : smallestOr(YesReasons, InlrProfitable))
                                    : reasonForMessage(Cost.getReason(), false));
  }
  // LLVM's cost already has its own last-call bonus taken off, so that is added back before ours
  // is subtracted. With a cost of -14900 after a bonus of 15000 and none granted by the rules
  // above, the result is 100.
  const int LLVMBonus = Cost.getStaticBonusApplied();
  if (CostDelta != 0 || LLVMBonus != LastCallBonus || CallsCaller) {
    int Adjusted = saturatingAdd(Cost.getCost(), int64_t(LLVMBonus) - LastCallBonus + CostDelta);
    int StaticBonusApplied = LastCallBonus;
    // Works on the figures after the bonuses have been exchanged, so it must come after that step
    // and before the cost is rebuilt.
    if (CallsCaller)
      adjustCostForCallToCaller(&Caller, Adjusted, StaticBonusApplied, NoReasons);
    Cost = InlineCost::get(Adjusted, Cost.getThreshold(), StaticBonusApplied);
  }
  zemyxFinalizeAnalysisForCall(CB, bool(Cost), Hooks);
  ZemyxInlineDecision Decision = fixedDecision(
      Cost, Cost ? smallestOr(YesReasons, InlrProfitable)
                 : smallestOr(NoReasons, NinlrNotProfitable));
  // Only a rejected call gets a second analysis, and only for the reports; the decision itself is
  // already made and does not change.
  if (WantsEarlyExit && !Cost && !FullCostNeeded) {
    // The analysis again, allowed to stop where the cost first reaches the
    // threshold.
    InlineParams EarlyExitParams = P;
    EarlyExitParams.ComputeFullInlineCost = false;
    const InlineCost Early =
        getInlineCost(CB, EarlyExitParams, CalleeTTI, GetAssumptionCache, GetTLI, GetBFI, PSI);
    // Only an analysis that did stop early has an early-exit cost.
    if (Early.isVariable()) {
      // Gets the same adjustments as the full cost, so that the two figures can be compared; a
      // pair equal to the final one is not recorded.
      const int EarlyCost = saturatingAdd(
          Early.getCost(), int64_t(Early.getStaticBonusApplied()) - LastCallBonus + CostDelta);
      if (EarlyCost != Cost.getCost() || Early.getThreshold() != Cost.getThreshold())
        Decision.EarlyExit = {EarlyCost, Early.getThreshold()};
    }
  }
  return Decision;
}

std::unique_ptr<InlineAdvice> ZemyxInlineAdvisor::getAdviceImpl(CallBase &CB) {
  Function &Caller = *CB.getCaller();
  OptimizationRemarkEmitter &ORE = FAM.getResult<OptimizationRemarkEmitterAnalysis>(Caller);
  Function &Callee = *CB.getCalledFunction();
  TargetTransformInfo &CalleeTTI = FAM.getResult<TargetIRAnalysis>(Callee);
  std::optional<ZemyxInlineDecision> Own;
  // shouldInline() also asks for the cost of calls to the caller when it weighs deferral. Only the
  // answer for CB itself is kept, or the report would show another call's reason.
  auto GetInlineCost = [&](CallBase &Call) {
    ZemyxInlineDecision D = decide(Call);
    if (&Call == &CB)
      Own = D;
    return D.Cost;
  };
  std::optional<InlineCost> OIC =
      shouldInline(CB, CalleeTTI, GetInlineCost, ORE,
                   Params.Base.EnableDeferral.value_or(llvmOption<bool>("inline-deferral", false)));
  auto Advice = std::make_unique<ZemyxInlineAdvice>(this, CB, OIC, ORE, /*Mandatory=*/false);
  InlineReport *Report = getInlineReport();
  InlineReportBuilder *MDReport = getActiveMDInlineReport();
  if ((Report || MDReport) && Own) {
    // Inlining that a high outer cost deferred has a reason of its own.
    const InlineReason Reason = OIC || !Own->Cost ? Own->Reason : NinlrOuterInlining;
    // If the call's own cost was acceptable but shouldInline() returned nothing, the call was
    // deferred and the report says NinlrOuterInlining. In the other cases the reason found by
    // decide() is used.
    Advice->beginReport(Report, MDReport, Reason, Own->Cost, Own->EarlyExit);
  }
  return Advice;
}

// No cost analysis takes place here. The "always" cost serves to mark the advice as a
// recommendation; without it the advice counts as a refusal and its report is closed immediately.
std::unique_ptr<InlineAdvice> ZemyxInlineAdvisor::getMandatoryAdvice(CallBase &CB, bool Advice) {
  OptimizationRemarkEmitter &ORE = getCallerORE(CB);
  std::optional<InlineCost> OIC;
  if (Advice)
    OIC = InlineCost::getAlways("always inline attribute");
  auto Result = std::make_unique<ZemyxInlineAdvice>(this, CB, OIC, ORE, /*Mandatory=*/true);
  InlineReport *Report = getInlineReport();
  InlineReportBuilder *MDReport = getActiveMDInlineReport();
  if (Report || MDReport)
    Result->beginReport(Report, MDReport,
                        Advice ? InlrCalleeAlwaysInline : InlineReportTypes::NinlrNotAlwaysInline,
                        Advice ? *OIC : InlineCost::getNever("not mandatory"));
  return Result;
}
