//===- InlineReportBuilder.cpp - Keeps the metadata report current --------===//

#include "InlineReportBuilder.h"

#include "MDInliningReport.h"
#include "OptReportOptions.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/InlineCost.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Debug.h"

#include <atomic>
#include <climits>
#include <functional>

using namespace llvm;
using namespace llvm::InlineReportTypes;

// Gates the dump that compact() makes before it compacts a function; the output goes to dbgs().
static cl::opt<bool> DumpFunctionNameIndexMap("dump-function-name-index-map", cl::init(false),
                                              cl::Hidden,
                                              cl::desc("Dump function name index map"));

//===----------------------------------------------------------------------===//
// Callbacks
//===----------------------------------------------------------------------===//

class InlineReportBuilder::InliningReportCallback final : public CallbackVH {
public:
  InliningReportCallback(Value *V, InlineReportBuilder &Builder)
      : CallbackVH(V), Builder(&Builder) {}

private:
  // LLVM calls this from the value's destructor, hence FromCallback is true on both removal paths:
  // the value still serves as a map key and for reading attachments, but its metadata is not
  // edited. A value that is neither a function nor a call only loses its entry.
  void deleted() override {
    // The entry is dropped, not only the handle cleared: a value made later
    // at the same address must be watchable again. Dropping it destroys this
    // callback, so nothing may follow the calls below.
    Value *V = getValPtr();
    if (auto *F = dyn_cast<Function>(V))
      Builder->removeFunctionReference(F, true);
    else if (auto *CB = dyn_cast<CallBase>(V))
      Builder->removeCallBaseReference(CB, NinlrDeleted, true);
    else
      Builder->removeCallback(V);
  }

  InlineReportBuilder *Builder;
};

// A value has at most one handle. try_emplace leaves an existing entry alone, so a second call for
// a watched value changes nothing and callers need not test first.
void InlineReportBuilder::addCallback(Value *V) {
  if (!V)
    return;
  auto [It, Inserted] = Callbacks.try_emplace(V);
  if (Inserted)
    It->second = std::make_unique<InliningReportCallback>(V, *this);
}

void InlineReportBuilder::removeCallback(Value *V) { Callbacks.erase(V); }

// Destroying the handles unregisters them without running deleted(), so no report is marked dead
// or deleted here. The destructor relies on this: a handle left behind would call back into a
// builder that is gone.
void InlineReportBuilder::detachAll() { Callbacks.clear(); }

//===----------------------------------------------------------------------===//
// The builder
//===----------------------------------------------------------------------===//

namespace {

// Initialized says whether the level has been read since the last reset; it is set together with
// Builder in getMDInlineReport and cleared together with it in resetMDInlineReport.
struct ThreadBuilder {
  bool Initialized = false;
  // In place, so that a thread at level 0 allocates nothing for it.
  std::optional<InlineReportBuilder> Builder;
};

// The state is created on a thread's first use and destroyed when that thread exits, which runs
// the builder's destructor and detaches its handles. No lock is needed, because no other thread
// gets at it through this function.
ThreadBuilder &threadBuilder() {
  thread_local ThreadBuilder State;
  return State;
}

} // namespace

InlineReportBuilder::InlineReportBuilder(uint32_t Level, bool OptReportIPO)
    : Level(Level), OptReportIPO(OptReportIPO ? 1 : 0) {}

InlineReportBuilder::~InlineReportBuilder() { detachAll(); }

// The result is not null, even at level 0: the builder is made at whatever level was read, and its
// methods test isMDIREnabled() themselves. The pointer refers into the thread's state and dangles
// after resetMDInlineReport().
InlineReportBuilder *llvm::getMDInlineReport() {
  ThreadBuilder &State = threadBuilder();
  if (!State.Initialized) {
    // Set before the level is read and the options are printed, so that a nested call from either
    // does not start the initialization again.
    State.Initialized = true;
    const InlineReportLevel L = computeInlineReportLevel();
    State.Builder.emplace(L.Level, L.FromOptReport);
    // The option values are printed once per initialization, thus again after a reset, and only if
    // all three level bits are set.
    if ((L.Level & ShowOptionValues) && (L.Level & RemainingFunctions) && (L.Level & MetadataForm))
      printOptionValues(OptReportOptions::getOutputStream(), true, 0, 0);
  }
  return &*State.Builder;
}

void llvm::resetMDInlineReport() {
  ThreadBuilder &State = threadBuilder();
  // Destroys the builder in place, and with it the index tables and the value handles. Clearing
  // the flag makes the next getMDInlineReport() on this thread compute the level afresh.
  State.Builder.reset();
  State.Initialized = false;
}

//===----------------------------------------------------------------------===//
// New functions and calls
//===----------------------------------------------------------------------===//

void InlineReportBuilder::addFunction(Function *F) {
  if (!isMDIREnabled() || !F)
    return;
  FunctionInliningReport Report(F, nullptr, /*IsDead=*/false, (Level & AlwaysCompact) != 0,
                                /*IsPrinted=*/false);
  addCallback(F);
  // Must run before the report is appended below: the index is taken from the current length of
  // the module list. With 5 reports listed, F gets index 5 and its report then becomes operand 5;
  // in the other order F would get 6.
  initFunctionTemps(F);
  getOrInsertModuleReportList(*F->getParent())->addOperand(Report.get());
  F->setMetadata(getFunctionReportKind(F->getContext()), Report.get());
}

void InlineReportBuilder::addCallSite(CallBase *CB) {
  if (!isMDIREnabled() || !CB)
    return;
  CallSiteInliningReport Report(CB, nullptr, NinlrNotTested, Level, OptReportIPO != 0);
  LLVMContext &C = CB->getContext();
  // The attachment has to be in place before initReason(), which finds the report to change
  // through the call and not through a parameter.
  CB->setMetadata(getCallSiteReportKind(C), Report.get());
  CallSiteInliningReport::initReason(CB);
  const Function *Callee = CB->getCalledFunction();
  setCallSiteReportField(Report.get(), CSMDIR_CalleeName, Callee ? Callee->getName() : "");
  // A call in a function without a report keeps its own report as an attachment, but it is neither
  // listed nor watched.
  MDTuple *CallerReport = getFunctionReport(CB->getFunction());
  if (!CallerReport)
    return;
  std::vector<MDTuple *> Reports = getCallSiteListReports(CallerReport->getOperand(FMDIR_CSs));
  Reports.push_back(Report.get());
  CallerReport->replaceOperandWith(FMDIR_CSs, makeCallSiteList(C, Reports));
  addCallback(CB);
}

// A call of a function with a body starts as newly created, a declared intrinsic as intrinsic,
// another declaration as extern. getCalledFunction() also yields null when the call's type differs
// from the function's, so such a call counts as indirect, like one through a pointer.
void CallSiteInliningReport::initReason(CallBase *CB) {
  const Function *Callee = CB->getCalledFunction();
  InlineReason Reason = NinlrIndirect;
  if (Callee)
    Reason = !Callee->isDeclaration() ? NinlrNewlyCreated
             : Callee->isIntrinsic()  ? NinlrIntrinsic
                                      : NinlrExtern;
  setMDReasonNotInlined(CB, Reason);
}

//===----------------------------------------------------------------------===//
// Function index table
//===----------------------------------------------------------------------===//

void InlineReportBuilder::initFunctionTemps(Function *F, Module *InM) {
  Module *Owner = InM ? InM : F->getParent();
  // The length of the list is the next free position. This function does not append the report;
  // the caller does so right after, and nothing may be appended in between.
  const unsigned Index = getOrInsertModuleReportList(*Owner)->getNumOperands();
  initFunctionTempsAtIndex(F, Index);
}

// Index is the position of the function's report in the module list, and the counts and compact
// tables are keyed by it. Both maps keep an entry they already have, while the three per-index
// tables are started anew, so calling this again for an index in use loses its counts.
void InlineReportBuilder::initFunctionTempsAtIndex(Function *F, unsigned Index) {
  if (!M)
    M = F->getParent();
  FunctionIndexMap.insert({F, Index});
  FunctionNameIndexMap.emplace(F->getName().str(), Index);
  ForCompactInlinedCallBases[Index] = std::make_unique<MapVector<unsigned, unsigned>>();
  CompactInlinedCallBases[Index] = std::make_unique<MapVector<unsigned, unsigned>>();
  InlineCounts[Index] = 0;
}

// Builds the tables from reports already in the module, for example ones read from bitcode. The
// work is done once per module; asking about a different module throws the tables away and starts
// over, so indices must not be kept across modules.
void InlineReportBuilder::ensureModuleTableIsInitialized(Module *InM) {
  if (!InM)
    return;
  // A table of another module describes nothing here.
  if (M && M != InM) {
    deleteAllFunctionTemps();
    ModuleTableInitialized = false;
  }
  if (ModuleTableInitialized)
    return;
  ModuleTableInitialized = true;
  NamedMDNode *List = InM->getNamedMetadata(ModuleInliningReportName);
  if (!M)
    M = InM;
  // A module without a list counts as initialized with empty tables. Functions then enter one at a
  // time, through addFunction() or the fallbacks of the index lookups.
  if (!List)
    return;
  // The index is the operand's position, so skipped operands still use up a number: with reports
  // at 0 and 2 and something else at 1, the second function gets 2. A report whose function is no
  // longer in the module gets no entry here; searchForFunctionName() can still find it by name.
  for (unsigned I = 0, E = List->getNumOperands(); I < E; ++I) {
    const MDNode *Report = List->getOperand(I);
    if (!isFunctionReport(Report))
      continue;
    if (Function *F = InM->getFunction(FunctionInliningReport(cast<MDTuple>(
                                           const_cast<MDNode *>(Report)))
                                           .getName()))
      initFunctionTempsAtIndex(F, I);
  }
}

// Tries three sources in turn: the table, then the report attached to F, which is appended to the
// module list and gets the new last index, and finally a search of the list by name. The middle
// step means that a lookup can lengthen the list.
unsigned InlineReportBuilder::getFunctionIndex(Function *F) {
  Module *Owner = F->getParent();
  ensureModuleTableIsInitialized(Owner);
  auto It = FunctionIndexMap.find(F);
  if (It != FunctionIndexMap.end())
    return It->second;
  if (MDTuple *Report = getFunctionReport(F)) {
    NamedMDNode *List = getOrInsertModuleReportList(*Owner);
    const unsigned Index = List->getNumOperands();
    List->addOperand(Report);
    initFunctionTempsAtIndex(F, Index);
    return Index;
  }
  return searchForFunctionName(Owner, F->getName());
}

// Works like getFunctionIndex() for callers that have just the name stored in a call-site report.
// The name table is asked first, and removal of a function does not erase its name there, so
// inlined calls of a dead function still resolve.
unsigned InlineReportBuilder::getFunctionIndexByName(Module *InM, StringRef Name) {
  ensureModuleTableIsInitialized(InM);
  auto It = FunctionNameIndexMap.find(Name.str());
  if (It != FunctionNameIndexMap.end())
    return It->second;
  Function *F = InM->getFunction(Name);
  if (MDTuple *Report = getFunctionReport(F)) {
    NamedMDNode *List = getOrInsertModuleReportList(*InM);
    const unsigned Index = List->getNumOperands();
    List->addOperand(Report);
    initFunctionTempsAtIndex(F, Index);
    return Index;
  }
  return searchForFunctionName(InM, Name);
}

// Linear in the number of reports, so it is the last resort of both lookups. A match whose
// function still exists is entered in the tables, and later lookups then skip the search.
unsigned InlineReportBuilder::searchForFunctionName(Module *InM, StringRef Name) {
  NamedMDNode *List = getOrInsertModuleReportList(*InM);
  for (unsigned I = 0, E = List->getNumOperands(); I < E; ++I) {
    MDNode *Report = List->getOperand(I);
    if (!isFunctionReport(Report) || FunctionInliningReport(cast<MDTuple>(Report)).getName() != Name)
      continue;
    if (Function *F = InM->getFunction(Name))
      initFunctionTempsAtIndex(F, I);
    return I;
  }
  // The length of the list stands for "not found": it is one past the last valid operand and must
  // not be used to fetch a report.
  return List->getNumOperands();
}

bool InlineReportBuilder::hasFunctionMetadata(const Function *F, const Function *G) const {
  return getFunctionReport(F) && getFunctionReport(G);
}

// M goes back to null with the tables, so that the next user binds them to its own module.
// ModuleTableInitialized is left as it is; the caller has to clear it to have the tables filled
// again.
void InlineReportBuilder::deleteAllFunctionTemps() {
  FunctionIndexMap.clear();
  FunctionNameIndexMap.clear();
  InlineCounts.clear();
  ForCompactInlinedCallBases.clear();
  CompactInlinedCallBases.clear();
  M = nullptr;
}

//===----------------------------------------------------------------------===//
// Deletions
//===----------------------------------------------------------------------===//

void InlineReportBuilder::removeCallBaseReference(CallBase *CB, InlineReason Reason,
                                                  bool FromCallback) {
  if (!CB)
    return;
  if (!FromCallback && shouldSkipCallBase(CB))
    return;
  // The call being inlined is left out: the inliner deletes it as part of the inlining, and its
  // report must keep the reason recorded for the decision instead of being marked deleted.
  if (isMDIREnabled() && CB != ActiveCallBase) {
    if (MDTuple *Report = getCallSiteReport(CB)) {
      setCallSiteReportField(Report, CSMDIR_Reason, int64_t(Reason));
      // A call being destroyed loses its attachments with it.
      if (!FromCallback)
        CB->setMetadata(getCallSiteReportKind(CB->getContext()), nullptr);
    }
  }
  // The slot is cleared, not erased, because ActiveInlinedCalls runs parallel to ActiveSourceCalls
  // by position. inlineCallSite() hands the null on, and the cloning code takes it as a call that
  // vanished.
  for (CallBase *&Inlined : ActiveInlinedCalls)
    if (Inlined == CB)
      Inlined = nullptr;
  // The callback's own entry goes last: dropping it destroys the callback.
  removeCallback(CB);
}

// To be called while the blocks still hold their instructions. For each call that is not skipped,
// the report gets the dead-code reason and the call loses both attachment and handle, so deleting
// it later cannot replace that reason with the deleted one.
void InlineReportBuilder::removeCallBasesInBasicBlocks(
    const SmallSetVector<BasicBlock *, 8> &Blocks) {
  for (BasicBlock *BB : Blocks)
    for (Instruction &I : *BB)
      if (auto *CB = dyn_cast<CallBase>(&I))
        removeCallBaseReference(CB, NinlrDeadCode, false);
}

void InlineReportBuilder::removeFunctionReference(Function *F, bool FromCallback) {
  if (!F)
    return;
  // Looked up before anything is erased, since the index is also the way back to the report when F
  // has lost its attachment.
  auto It = FunctionIndexMap.find(F);
  if (isMDIREnabled()) {
    // A function being destroyed may have lost its attachments already: the
    // module list at its index holds the same report.
    MDNode *Report = getFunctionReport(F);
    if (!Report && It != FunctionIndexMap.end() && M) {
      NamedMDNode *List = M->getNamedMetadata(ModuleInliningReportName);
      if (List && It->second < List->getNumOperands())
        Report = List->getOperand(It->second);
    }
    if (isFunctionReport(Report))
      setFunctionReportField(Report, FMDIR_IsDead, "1");
  }
  // Only the pointer entry goes, because a new function may be allocated at the same address. The
  // name entry and the tables keyed by index stay: reports of calls inlined from F still refer to
  // them.
  if (It != FunctionIndexMap.end())
    FunctionIndexMap.erase(It);
  removeCallback(F);
}

//===----------------------------------------------------------------------===//
// Decisions
//===----------------------------------------------------------------------===//

void llvm::setMDReasonIsInlined(CallBase *CB, InlineReason Reason) {
  if (MDTuple *Report = getCallSiteReport(CB))
    setCallSiteReportField(Report, CSMDIR_Reason, int64_t(Reason));
}

void llvm::setMDReasonNotInlined(CallBase *CB, InlineReason Reason) {
  MDTuple *Report = getCallSiteReport(CB);
  if (!Report)
    return;
  // "Not always inline" is the weakest reason: it does not replace one already recorded strictly
  // between NinlrFirst and NinlrLast. Every other reason overwrites, so the last decision wins.
  const int64_t Current = getCallSiteReportVal(Report, CSMDIR_Reason, 0);
  if (Reason == NinlrNotAlwaysInline && Current > NinlrFirst && Current < NinlrLast)
    return;
  setCallSiteReportField(Report, CSMDIR_Reason, int64_t(Reason));
}

namespace {

// Cost and benefit are wide integers, and getLimitedValue() saturates them at Limit instead of
// truncating. Inlined calls pass UINT64_MAX and calls not inlined pass INT64_MAX, so the same huge
// value can be recorded differently on the two paths.
void setCostBenefit(MDTuple *Report, const CostBenefitPair &Pair, uint64_t Limit) {
  setCallSiteReportField(Report, CSMDIR_IsCostBenefit, "1");
  setCallSiteReportField(Report, CSMDIR_CBPairCost, Twine(Pair.getCost().getLimitedValue(Limit)));
  setCallSiteReportField(Report, CSMDIR_CBPairBenefit,
                         Twine(Pair.getBenefit().getLimitedValue(Limit)));
}

} // namespace

void llvm::setMDReasonIsInlined(CallBase *CB, InlineReason Reason, const InlineCost &IC) {
  MDTuple *Report = getCallSiteReport(CB);
  if (!Report)
    return;
  setMDReasonIsInlined(CB, Reason);
  if (std::optional<CostBenefitPair> Pair = IC.getCostBenefit()) {
    setCostBenefit(Report, *Pair, UINT64_MAX);
    return;
  }
  // getCost() and getThreshold() assert on a cost that is "always" or "never", so the fields are
  // written for a variable cost only. The same holds for the isNever/isAlways test in the function
  // below.
  if (!IC.isVariable())
    return;
  setCallSiteReportField(Report, CSMDIR_InlineCost, Twine(IC.getCost()));
  setCallSiteReportField(Report, CSMDIR_InlineThreshold, Twine(IC.getThreshold()));
}

void llvm::setMDReasonNotInlined(CallBase *CB, InlineReason Reason, const InlineCost &IC,
                                 std::optional<std::pair<int, int>> EarlyExit) {
  MDTuple *Report = getCallSiteReport(CB);
  if (!Report)
    return;
  setMDReasonNotInlined(CB, Reason);
  if (std::optional<CostBenefitPair> Pair = IC.getCostBenefit()) {
    setCostBenefit(Report, *Pair, INT64_MAX);
    return;
  }
  if (IC.isNever() || IC.isAlways())
    return;
  setCallSiteReportField(Report, CSMDIR_InlineCost, Twine(IC.getCost()));
  setCallSiteReportField(Report, CSMDIR_InlineThreshold, Twine(IC.getThreshold()));
  // INT_MAX in both fields means that the analysis did not stop early. The pair is written either
  // way, so values from an earlier decision on the same call do not linger.
  setCallSiteReportField(Report, CSMDIR_EarlyExitCost, Twine(EarlyExit ? EarlyExit->first : INT_MAX));
  setCallSiteReportField(Report, CSMDIR_EarlyExitThreshold,
                         Twine(EarlyExit ? EarlyExit->second : INT_MAX));
}

//===----------------------------------------------------------------------===//
// Copies of report metadata
//===----------------------------------------------------------------------===//

namespace {

/// Where a node sits in a report being copied.
enum MDDescentType : unsigned {
  MDDT_Other = 0,
  MDDT_FunctionReport = 1,
  MDDT_CallSiteReport = 2,
  MDDT_CallSiteList = 3,
};

/// Report trees from application bitcode may be cyclic or absurdly deep: a
/// walk stops at a tuple already on its path and below this depth.
constexpr unsigned MaxCopyDepth = 4096;

// Tells what an operand is from where its parent sits. Operand 2 holds the call-site list in
// function reports and call-site reports alike, and the operands of a list are call-site reports.
// The list's leading name string gets that kind too, which does no harm: strings are returned
// before the kind is looked at.
unsigned descentOfOperand(unsigned Descent, unsigned Op) {
  if (Descent == MDDT_CallSiteList)
    return MDDT_CallSiteReport;
  if ((Descent == MDDT_FunctionReport || Descent == MDDT_CallSiteReport) && Op == 2)
    return MDDT_CallSiteList;
  return MDDT_Other;
}

Metadata *copyMDImpl(LLVMContext &C, Metadata *MD, SmallPtrSetImpl<const MDNode *> &Path,
                     unsigned Depth) {
  // Strings are uniqued in the context and immutable, so a copy can share them. Metadata that is
  // neither string nor tuple becomes null in the copy.
  if (!MD || isa<MDString>(MD))
    return MD;
  auto *Tuple = dyn_cast<MDTuple>(MD);
  // Path holds only the tuples between the root and this one; each is erased again on the way out.
  // A tuple used in two places is therefore copied twice, while one that contains itself is cut
  // off with null at the second meeting.
  if (!Tuple || Depth > MaxCopyDepth || !Path.insert(Tuple).second)
    return nullptr;
  SmallVector<Metadata *, 22> Ops;
  for (const MDOperand &Op : Tuple->operands())
    Ops.push_back(copyMDImpl(C, Op.get(), Path, Depth + 1));
  Path.erase(Tuple);
  // Distinct tuples stay distinct, so that the copy has an identity of its own and editing one
  // report does not alter another with equal contents.
  return Tuple->isDistinct() ? MDTuple::getDistinct(C, Ops) : MDTuple::get(C, Ops);
}

StringRef directCalleeName(const CallBase *CB) {
  const Function *Callee = CB->getCalledFunction();
  return Callee ? Callee->getName() : StringRef();
}

/// The call-site report of a call that stands for `Model` with no history:
/// the same place and flags, reason 44.
MDTuple *makeFreshCopy(MDTuple *Model, uint32_t Level, bool OptReportIPO) {
  CallSiteInliningReport From(Model);
  unsigned Line = 0, Col = 0;
  From.getLineAndCol(&Line, &Col);
  CallSiteInliningReport Fresh(
      &Model->getContext(), From.getName(), nullptr, NinlrNotTested, /*IsInlined=*/false,
      /*IsSuppressPrint=*/false, -1, -1, -1, INT32_MAX, INT32_MAX, /*IsCostBenefit=*/false, -1,
      -1, InlICSNone, /*IsCompact=*/false, Line, Col, From.getFileName(), From.getModuleName(),
      From.getHasInlineAttr(), From.getIsCrossFile(), Level, OptReportIPO);
  return Fresh.get();
}

/// Fresh copies for the calls of one inlining. The first is made whole;
/// the others share its fields that do not depend on the model (reason 44,
/// no costs, flags clear), which are the same in every fresh copy.
class FreshCopyMaker {
public:
  FreshCopyMaker(uint32_t Level, bool OptReportIPO) : Level(Level), OptReportIPO(OptReportIPO) {}

  // Six fields come from the model and are overwritten on every call after the first; the rest are
  // taken from the first copy. If makeFreshCopy() takes another field from its model, it has to be
  // set here as well, or later copies would carry the first call's value.
  MDTuple *make(MDTuple *Model) {
    if (Shared.empty()) {
      MDTuple *First = makeFreshCopy(Model, Level, OptReportIPO);
      for (const MDOperand &Op : First->operands())
        Shared.push_back(Op.get());
      return First;
    }
    LLVMContext &C = Model->getContext();
    CallSiteInliningReport From(Model);
    unsigned Line = 0, Col = 0;
    From.getLineAndCol(&Line, &Col);
    SmallVector<Metadata *, CSMDIR_Size> Ops(Shared.begin(), Shared.end());
    auto Field = [&](unsigned Op, StringRef Value) {
      Ops[Op] = makeReportField(C, CallSiteReportKeys[Op], Value);
    };
    auto Flag = [&](unsigned Op, bool Value) {
      Ops[Op] = makeReportField(C, CallSiteReportKeys[Op], int64_t(Value ? 1 : 0));
    };
    Field(CSMDIR_CalleeName, From.getName());
    Ops[CSMDIR_LineAndCol] = makeLineAndColumn(C, Line, Col);
    Field(CSMDIR_ModuleName, From.getModuleName());
    Field(CSMDIR_FileName, From.getFileName());
    Flag(CSMDIR_HasInlineAttr, From.getHasInlineAttr());
    Flag(CSMDIR_IsCrossFile, From.getIsCrossFile());
    // Distinct, because two calls at the same place with the same callee would otherwise get one
    // uniqued tuple and share later decisions.
    return MDTuple::getDistinct(C, Ops);
  }

private:
  const uint32_t Level;
  const bool OptReportIPO;
  SmallVector<Metadata *, CSMDIR_Size> Shared;
};

// The map returned lives on the heap behind the table's pointer, so the reference stays good when
// the table itself grows. Asking for an unknown index creates an empty entry.
MapVector<unsigned, unsigned> &tableEntry(
    MapVector<unsigned, std::unique_ptr<MapVector<unsigned, unsigned>>> &Table, unsigned Index) {
  std::unique_ptr<MapVector<unsigned, unsigned>> &Entry = Table[Index];
  if (!Entry)
    Entry = std::make_unique<MapVector<unsigned, unsigned>>();
  return *Entry;
}

} // namespace

Metadata *InlineReportBuilder::copyMD(LLVMContext &C, Metadata *MD) {
  SmallPtrSet<const MDNode *, 16> Path;
  return copyMDImpl(C, MD, Path, 0);
}

//===----------------------------------------------------------------------===//
// Inlining
//===----------------------------------------------------------------------===//

void InlineReportBuilder::beginSCC(ArrayRef<Function *> SCC) {
  if (!isMDIREnabled() || SCC.empty() || !SCC.front())
    return;
  const NamedMDNode *List = SCC.front()->getParent()->getNamedMetadata(ModuleInliningReportName);
  if (!List || List->getNumOperands() == 0)
    return;
  for (Function *F : SCC)
    beginFunction(F);
}

// Brings F's report up to date at the start of an inliner run. Handles are placed after the split,
// on calls that carry a report; calls without one are not watched.
void InlineReportBuilder::beginFunction(Function *F) {
  MDTuple *Report = getFunctionReport(F);
  if (!isMDIREnabled() || !Report)
    return;
  setFunctionReportField(Report, FMDIR_Linkage, getLinkageStr(F));
  setFunctionReportField(Report, FMDIR_Language, getLanguageStr(F));
  addCallback(F);
  // Passes that ran since the last inliner may have copied calls with their
  // attachments: each copy gets a report of its own before any inlining.
  splitSharedCallSiteReports(*F);
  for (Instruction &I : instructions(*F))
    if (auto *CB = dyn_cast<CallBase>(&I); CB && getCallSiteReport(CB))
      addCallback(CB);
}

// Opens the update of one inlining; addActiveCallSitePair() and inlineCallSite() follow, and
// endUpdate() closes it. The call's report is remembered on its own because the call may be gone
// by the time inlineCallSite() runs.
void InlineReportBuilder::beginUpdate(CallBase *CB) {
  ActiveCaller = CB->getCaller();
  Function *Callee = dyn_cast<Function>(CB->getCalledOperand());
  // A callee whose type does not match the call is treated as unknown, and inlineCallSite() then
  // records nothing.
  ActiveCallee = Callee && Callee->getFunctionType() == CB->getFunctionType() ? Callee : nullptr;
  ActiveCallSiteMD = getCallSiteReport(CB);
  ActiveCallBase = CB;
  ActiveSourceCalls.clear();
  ActiveInlinedCalls.clear();
}

// Pairs with no clone, an unreported source or a skipped clone are left out. For a source left out
// this way, cloneInliningReport() finds no live clone and may mark the copied report as deleted.
void InlineReportBuilder::addActiveCallSitePair(CallBase *Source, CallBase *Clone) {
  if (!Clone || !getCallSiteReport(Source) || shouldSkipCallBase(Clone))
    return;
  ActiveSourceCalls.push_back(Source);
  ActiveInlinedCalls.push_back(Clone);
  addCallback(Clone);
}

// Used when a copied call is rewritten during the inlining. New takes Old's slot and keeps its
// pairing with the source; dropping Old's handle keeps Old's deletion from reaching the reports.
void InlineReportBuilder::updateActiveCallSiteTarget(CallBase *Old, CallBase *New) {
  for (CallBase *&Inlined : ActiveInlinedCalls)
    if (Inlined == Old) {
      Inlined = New;
      removeCallback(Old);
      addCallback(New);
      return;
    }
}

void InlineReportBuilder::endUpdate() {
  ActiveSourceCalls.clear();
  ActiveInlinedCalls.clear();
  ActiveCallBase = nullptr;
  ActiveCallSiteMD = nullptr;
  ActiveCaller = nullptr;
  ActiveCallee = nullptr;
}

// Runs after the IR was inlined and the pairs were recorded. It copies the callee's calls below
// the active call's report, either as a full tree or in compact form, then marks the call inlined
// and updates the caller's count.
void InlineReportBuilder::inlineCallSite() {
  if (!isMDIREnabled() || !ActiveCallee || !ActiveCallSiteMD)
    return;
  ReportFieldScope Fields(ActiveCallee->getContext());
  MapVector<CallBase *, CallBase *> VMap;
  for (size_t I = 0, E = ActiveSourceCalls.size(); I < E; ++I) {
    CallBase *Source = ActiveSourceCalls[I];
    // In a self-recursive inlining the callee contains the very call being inlined. That source is
    // stored as null, so that later steps take its report from ActiveCallSiteMD and do not touch a
    // call that may be deleted.
    VMap.insert({Source == ActiveCallBase ? nullptr : Source, ActiveInlinedCalls[I]});
  }
  setCallSiteReportField(ActiveCallSiteMD, CSMDIR_CalleeName, ActiveCallee->getName());
  // Compaction comes before the choice below, which reads the flag that compact() sets: the
  // inlining that crosses the threshold already uses the compact form.
  if (shouldCompactCallBase(ActiveCaller, ActiveCallee, (Level & AlwaysCompact) != 0))
    compact(ActiveCallee);
  const bool BothReported = hasFunctionMetadata(ActiveCaller, ActiveCallee);
  MDTuple *Copy = BothReported && getIsCompact(ActiveCallee)
                      ? cloneInliningReportCompact(ActiveCaller, ActiveCallee, VMap)
                      : cloneInliningReport(ActiveCallee, VMap);
  if (!Copy) {
    // The callee keeps no tree to copy (it has no name, or its report was
    // dropped): the call was inlined all the same, and each copied call owns
    // a report of its own at the caller's top level.
    for (auto &[Source, Clone] : VMap)
      if (Source && Clone && getCallSiteReport(Clone) == getCallSiteReport(Source))
        cloneCallBaseToCallBase(Source, Clone);
    setCallSiteReportField(ActiveCallSiteMD, CSMDIR_IsInlined, "1");
    return;
  }
  // The copy is a temporary function report of which only the call-site list matters. That list
  // becomes the children of the active call.
  ActiveCallSiteMD->replaceOperandWith(CSMDIR_CSs, Copy->getOperand(FMDIR_CSs).get());
  if ((Level & ShowCrossFile) && callIsCrossFile(ActiveCaller, ActiveCallee))
    setCallSiteReportField(ActiveCallSiteMD, CSMDIR_IsCrossFile, "1");
  setCallSiteReportField(ActiveCallSiteMD, CSMDIR_IsInlined, "1");
  if (BothReported) {
    const unsigned CallerIndex = getFunctionIndex(ActiveCaller);
    // The caller gains the inlined call itself plus everything inlined into the callee earlier. A
    // caller at 2 that inlines a callee at 3 ends at 2 + 3 + 1 = 6.
    const unsigned CalleeCount = getInlineCount(getFunctionIndex(ActiveCallee));
    InlineCounts[CallerIndex] += CalleeCount + 1;
  }
}

MDTuple *InlineReportBuilder::cloneInliningReport(Function *Callee,
                                                  const MapVector<CallBase *, CallBase *> &VMap) {
  MDTuple *Report = getFunctionReport(Callee);
  if (!Report)
    return nullptr;
  LLVMContext &C = Callee->getContext();
  // From each original tuple to its copy. It keeps shared tuples shared and later leads from a
  // source call's report to the report its clone must carry.
  DenseMap<const MDNode *, MDTuple *> Map;
  // Copied reports of calls that were not inlined and have nothing below them. A report leaves the
  // set once a live clone is attached to it; those left over at the end stand for calls that
  // disappeared while being copied.
  SetVector<MDTuple *, SmallVector<MDTuple *, 16>> LeafSet;
  SmallPtrSet<const MDNode *, 16> Path;
  std::function<Metadata *(Metadata *, unsigned, unsigned)> Copy =
      [&](Metadata *MD, unsigned Descent, unsigned Depth) -> Metadata * {
    if (!MD || isa<MDString>(MD))
      return MD;
    auto *Tuple = dyn_cast<MDTuple>(MD);
    if (!Tuple)
      return nullptr;
    if (auto It = Map.find(Tuple); It != Map.end())
      return It->second;
    // Reached when the callee's tree lists the call being inlined, as in self-recursion. The copy
    // starts fresh and without children, since the original is about to receive the whole list as
    // its own children.
    if (Tuple == ActiveCallSiteMD) {
      MDTuple *Fresh = makeFreshCopy(Tuple, Level, OptReportIPO != 0);
      Map[Tuple] = Fresh;
      return Fresh;
    }
    if (Depth > MaxCopyDepth || !Path.insert(Tuple).second)
      return nullptr;
    SmallVector<Metadata *, 22> Ops;
    for (unsigned I = 0, E = Tuple->getNumOperands(); I < E; ++I)
      Ops.push_back(Copy(Tuple->getOperand(I).get(), descentOfOperand(Descent, I), Depth + 1));
    Path.erase(Tuple);
    MDTuple *Result = Tuple->isDistinct() ? MDTuple::getDistinct(C, Ops) : MDTuple::get(C, Ops);
    // A report with a call-site list is no leaf even if it was not inlined: an indirect call with
    // targets added below it is not marked deleted merely because no clone claims it.
    if (Descent == MDDT_CallSiteReport && isCallSiteReport(Result) &&
        getCallSiteReportVal(Result, CSMDIR_IsInlined, 0) == 0 &&
        !isCallSiteList(Result->getOperand(CSMDIR_CSs).get()))
      LeafSet.insert(Result);
    Map[Tuple] = Result;
    return Result;
  };
  Metadata *List = Copy(Report->getOperand(FMDIR_CSs).get(), MDDT_CallSiteList, 1);
  const unsigned Kind = getCallSiteReportKind(C);
  for (const auto &[Source, Clone] : VMap) {
    MDTuple *SourceReport = Source ? getCallSiteReport(Source) : ActiveCallSiteMD;
    if (!SourceReport || !Clone)
      continue;
    auto It = Map.find(SourceReport);
    if (It == Map.end() || !isCallSiteReport(It->second)) {
      // A call the callee's tree does not list: its clone still must not
      // share the callee's report.
      if (Source && getCallSiteReport(Clone) == SourceReport)
        cloneCallBaseToCallBase(Source, Clone);
      continue;
    }
    // Cloning an instruction copies its attachments, so until here Clone carries the callee's
    // report. Replacing it gives the caller's call its own history.
    Clone->setMetadata(Kind, It->second);
    LeafSet.remove(It->second);
    addCallback(Clone);
  }
  for (MDTuple *Vanished : LeafSet)
    setCallSiteReportField(Vanished, CSMDIR_Reason, int64_t(NinlrDeleted));
  // Only the call-site list of the copy is used.
  return MDTuple::get(C, {MDString::get(C, FunctionInliningReportName), nullptr, List});
}

MDTuple *InlineReportBuilder::cloneInliningReportCompact(
    Function *Caller, Function *Callee, const MapVector<CallBase *, CallBase *> &VMap) {
  // Comes before the callee itself is counted below. In a self-recursive inlining both use the
  // same table entry, and the other order would pass on the inlining at hand as well.
  inheritCompactCallBases(Caller, Callee);
  if (getIsSummarized(Callee))
    setCallSiteReportField(ActiveCallSiteMD, CSMDIR_IsCompact, "1");
  const unsigned CallerIndex = getFunctionIndex(Caller);
  addCompactInlinedCallBase(CallerIndex, getFunctionIndex(Callee), 1);
  LLVMContext &C = Callee->getContext();
  MDTuple *List = cloneCompactCS(C, VMap);
  const MapVector<unsigned, unsigned> &For = tableEntry(ForCompactInlinedCallBases, CallerIndex);
  if (!For.empty()) {
    SmallVector<Metadata *, 8> Indices, Counts;
    for (const auto &[Index, Count] : For) {
      Indices.push_back(makeReportField(C, "Index: ", Twine(Index)));
      Counts.push_back(makeReportField(C, "Count: ", Twine(Count)));
    }
    MDTuple *CallerReport = getFunctionReport(Caller);
    CallerReport->replaceOperandWith(FMDIR_SummaryIndices, MDTuple::getDistinct(C, Indices));
    CallerReport->replaceOperandWith(FMDIR_SummaryCounts, MDTuple::getDistinct(C, Counts));
  }
  return MDTuple::get(C, {MDString::get(C, FunctionInliningReportName), nullptr, List});
}

// Lists just the calls that survive in the caller, each as a fresh report without the callee's
// history. Unlike in the full form, a source whose clone vanished is left out and not marked
// deleted.
MDTuple *InlineReportBuilder::cloneCompactCS(LLVMContext &C,
                                             const MapVector<CallBase *, CallBase *> &VMap) {
  SmallVector<Metadata *, 8> Ops;
  Ops.push_back(MDString::get(C, CallSitesInliningReportName));
  const unsigned Kind = getCallSiteReportKind(C);
  FreshCopyMaker Fresh(Level, OptReportIPO != 0);
  for (const auto &[Source, Clone] : VMap) {
    MDTuple *SourceReport = Source ? getCallSiteReport(Source) : nullptr;
    if (!SourceReport || !Clone)
      continue;
    MDTuple *Copy = Fresh.make(SourceReport);
    Ops.push_back(Copy);
    Clone->setMetadata(Kind, Copy);
  }
  // The copied calls of the recursive call itself get no report of the
  // callee's: they are new calls of the caller.
  for (const auto &[Source, Clone] : VMap)
    if (!Source && Clone && getCallSiteReport(Clone) == ActiveCallSiteMD)
      Clone->setMetadata(Kind, Fresh.make(ActiveCallSiteMD));
  return MDTuple::getDistinct(C, Ops);
}

//===----------------------------------------------------------------------===//
// The compact form
//===----------------------------------------------------------------------===//

unsigned InlineReportBuilder::getInlineCount(unsigned Index) const {
  // Uses find() so that asking does not add an entry; an unknown index counts as nothing inlined.
  auto It = InlineCounts.find(Index);
  return It == InlineCounts.end() ? 0 : It->second;
}

// A callee that is already compact answers false, which keeps compact() from counting its calls a
// second time. Otherwise the count has to exceed the threshold: with a threshold of 10, a count of
// 10 stays in full form and 11 is compacted.
bool InlineReportBuilder::shouldCompactCallBase(Function *Caller, Function *Callee, bool Force) {
  if (!hasFunctionMetadata(Caller, Callee) || getIsCompact(Callee))
    return false;
  if (Force)
    return true;
  return getInlineCount(getFunctionIndex(Callee)) > getInlineReportCompactThreshold();
}

bool InlineReportBuilder::getIsCompact(Function *F) const {
  return getFunctionReportVal(getFunctionReport(F), FMDIR_IsCompact, 0) != 0;
}

// A compact function with an empty table has nothing to summarize, so a call of it is not flagged
// as compact.
bool InlineReportBuilder::getIsSummarized(Function *F) {
  if (!getIsCompact(F))
    return false;
  auto It = CompactInlinedCallBases.find(getFunctionIndex(F));
  return It != CompactInlinedCallBases.end() && It->second && !It->second->empty();
}

void InlineReportBuilder::setIsCompact(Function *F, bool Value) {
  setFunctionReportField(getFunctionReport(F), FMDIR_IsCompact, Value ? "1" : "0");
}

void InlineReportBuilder::addCompactInlinedCallBase(unsigned Index, unsigned CalleeIndex,
                                                    unsigned Count) {
  tableEntry(CompactInlinedCallBases, Index)[CalleeIndex] += Count;
}

void InlineReportBuilder::addForCompactInlinedCallBase(unsigned Index, unsigned CalleeIndex,
                                                       unsigned Count) {
  tableEntry(ForCompactInlinedCallBases, Index)[CalleeIndex] += Count;
}

void InlineReportBuilder::inheritCompactCallBases(Function *Caller, Function *Callee) {
  const unsigned CallerIndex = getFunctionIndex(Caller);
  const bool CallerCompact = getIsCompact(Caller);
  // Copied first: the caller's entry may be the callee's own.
  const MapVector<unsigned, unsigned> From =
      tableEntry(CompactInlinedCallBases, getFunctionIndex(Callee));
  // Counts add up by callee index. If the callee has {4: 2, 7: 1} and the caller's summary holds
  // {4: 1}, the summary becomes {4: 3, 7: 1}.
  for (const auto &[Index, Count] : From) {
    addForCompactInlinedCallBase(CallerIndex, Index, Count);
    if (CallerCompact)
      addCompactInlinedCallBase(CallerIndex, Index, Count);
  }
}

void InlineReportBuilder::compact(Function *F) {
  MDTuple *Report = getFunctionReport(F);
  if (!Report)
    return;
  if (DumpFunctionNameIndexMap)
    dumpFunctionNameIndexMap(F);
  SmallPtrSet<const MDNode *, 16> Seen;
  compactChildren(getFunctionIndex(F), Report, Seen);
  setIsCompact(F, true);
}

// Walks the tree below Report, descending through inlined calls only, and adds one to the table
// for each such call under its callee's index. Seen ends the walk on cyclic trees and visits a
// shared report once.
void InlineReportBuilder::compactChildren(unsigned Index, MDTuple *Report,
                                          SmallPtrSetImpl<const MDNode *> &Seen) {
  if (!Seen.insert(Report).second)
    return;
  // compact() has already called getFunctionIndex(), which binds M to the function's module, so
  // names are resolved in the right module.
  Module *Owner = M;
  for (MDTuple *CS : getCallSiteListReports(Report->getOperand(2).get())) {
    if (getCallSiteReportVal(CS, CSMDIR_IsInlined, 0) == 0)
      continue;
    if (Owner)
      addCompactInlinedCallBase(Index,
                                getFunctionIndexByName(Owner, CallSiteInliningReport(CS).getName()),
                                1);
    compactChildren(Index, CS, Seen);
  }
}

void InlineReportBuilder::dumpFunctionNameIndexMap(Function *F) {
  // Shared by all threads, each with its own builder; being atomic, it gives every dump a
  // different number.
  static std::atomic<unsigned> Counter{0};
  dbgs() << "BEGIN DUMPING FunctionNameIndexMap: " << Counter++ << "\n";
  dbgs() << "COMPACTING: " << F->getName() << "\n";
  for (const auto &[Name, Index] : FunctionNameIndexMap)
    dbgs() << "  " << Index << " " << Name << "\n";
  dbgs() << "END DUMPING FunctionNameIndexMap\n";
}

// For a function that still exists but counts as dead. Its handle stays, so its later destruction
// still goes through removeFunctionReference().
void InlineReportBuilder::setDead(Function *F) {
  MDTuple *Report = getFunctionReport(F);
  if (!isMDIREnabled() || !Report)
    return;
  setFunctionReportField(Report, FMDIR_IsDead, "1");
  FunctionIndexMap.erase(F);
}

//===----------------------------------------------------------------------===//
// IR changes
//===----------------------------------------------------------------------===//

void InlineReportBuilder::replaceCallBaseWithCallBase(CallBase *Old, CallBase *New,
                                                      bool UpdateReason) {
  if (!isMDIREnabled() || !Old || !New || Old == New || !Old->hasMetadata())
    return;
  MDTuple *Report = getCallSiteReport(Old);
  if (!Report)
    return;
  // The new call is not reported. Old's handle goes as well, so its deletion leaves the last
  // recorded reason in the report.
  if (shouldSkipCallBase(New)) {
    removeCallback(Old);
    return;
  }
  // The report is handed over, not copied: the caller's tree lists this tuple, so New takes over
  // Old's place and history. Old keeps its attachment until it is erased.
  New->setMetadata(getCallSiteReportKind(New->getContext()), Report);
  setCallSiteReportField(Report, CSMDIR_CalleeName, directCalleeName(New));
  if (UpdateReason) {
    const Function *Callee = New->getCalledFunction();
    const InlineReason Reason = !Callee                   ? NinlrIndirect
                                : !Callee->isDeclaration() ? NinlrNewlyCreated
                                : Callee->isIntrinsic()    ? NinlrIntrinsic
                                                           : NinlrExtern;
    setCallSiteReportField(Report, CSMDIR_Reason, int64_t(Reason));
  }
  // The order of these three steps matters. copyAndUpdateIRBuilder() returns unless both calls are
  // watched, so New is registered first and Old released last. Releasing Old is also required: its
  // deletion would otherwise mark the report deleted that New now carries.
  addCallback(New);
  copyAndUpdateIRBuilder(Old, New);
  removeCallback(Old);
}

void InlineReportBuilder::copyAndUpdateIRBuilder(CallBase *Old, CallBase *New) {
  // One builder serves the thread, so only the active pairs move.
  if (!isWatched(Old) || !isWatched(New))
    return;
  for (CallBase *&Inlined : ActiveInlinedCalls)
    if (Inlined == Old)
      Inlined = New;
}

// Gives New a deep copy of Old's report and appends it to the top level of the caller's list. New
// must already sit in a function with a report; otherwise nothing changes and New may still share
// Old's report, which callers here check for.
void InlineReportBuilder::cloneCallBaseToCallBase(CallBase *Old, CallBase *New) {
  if (!isMDIREnabled() || !Old || !New || Old == New || shouldSkipCallBase(New))
    return;
  MDTuple *Report = getCallSiteReport(Old);
  MDTuple *CallerReport = getFunctionReport(New->getFunction());
  if (!Report || !CallerReport)
    return;
  LLVMContext &C = New->getContext();
  auto *Copy = dyn_cast_or_null<MDTuple>(copyMD(C, Report));
  if (!isCallSiteReport(Copy))
    return;
  setCallSiteReportField(Copy, CSMDIR_CalleeName, directCalleeName(New));
  New->setMetadata(getCallSiteReportKind(C), Copy);
  std::vector<MDTuple *> Reports = getCallSiteListReports(CallerReport->getOperand(FMDIR_CSs));
  Reports.push_back(Copy);
  CallerReport->replaceOperandWith(FMDIR_CSs, makeCallSiteList(C, Reports));
  addCallback(New);
}

void InlineReportBuilder::setCalledFunction(CallBase *CB, Function *F) {
  if (isMDIREnabled() && F)
    setCallSiteReportField(getCallSiteReport(CB), CSMDIR_CalleeName, F->getName());
}

// A null F stores an empty target name. The reason is set to the broker one, so any reason
// recorded before is replaced.
void InlineReportBuilder::setBrokerTarget(CallBase *CB, Function *F) {
  MDTuple *Report = getCallSiteReport(CB);
  if (!isMDIREnabled() || !Report)
    return;
  setCallSiteReportField(Report, CSMDIR_BrokerTargetName, F ? F->getName() : "");
  setMDReasonNotInlined(CB, NinlrBrokerFunction);
}

// The direct call made from an indirect one is listed below the indirect call, not at the caller's
// top level. CB itself is not marked inlined, so compactChildren() passes over these targets as
// long as that holds.
void InlineReportBuilder::addIndirectCallBaseTarget(InlICSType Method, CallBase *CB,
                                                    CallBase *NewCB) {
  MDTuple *Report = getCallSiteReport(CB);
  if (!isMDIREnabled() || !Report || !NewCB)
    return;
  CallSiteInliningReport Target(NewCB, nullptr, NinlrNewlyCreated, Level, OptReportIPO != 0);
  LLVMContext &C = NewCB->getContext();
  NewCB->setMetadata(getCallSiteReportKind(C), Target.get());
  setCallSiteReportField(Target.get(), CSMDIR_CalleeName, directCalleeName(NewCB));
  setCallSiteReportField(Target.get(), CSMDIR_ICSMethod, Twine(static_cast<unsigned>(Method)));
  std::vector<MDTuple *> Reports = getCallSiteListReports(Report->getOperand(CSMDIR_CSs));
  Reports.push_back(Target.get());
  Report->replaceOperandWith(CSMDIR_CSs, makeCallSiteList(C, Reports));
  addCallback(NewCB);
}

void InlineReportBuilder::replaceFunctionWithFunction(Function *Old, Function *New) {
  MDTuple *Report = getFunctionReport(Old);
  if (!isMDIREnabled() || !Old || !New || Old == New || !Report)
    return;
  // Fetched while Old is still in the table. New takes over the same index, so the inline count
  // and the compact tables carry on and no second entry joins the module list.
  const unsigned Index = getFunctionIndex(Old);
  FunctionIndexMap.erase(Old);
  FunctionIndexMap[New] = Index;
  setFunctionReportField(Report, FMDIR_Name, New->getName());
  setFunctionReportField(Report, FMDIR_Linkage, getLinkageStr(New));
  setFunctionReportField(Report, FMDIR_Language, getLanguageStr(New));
  New->setMetadata(getFunctionReportKind(New->getContext()), Report);
  // Both functions refer to one report at this point. Without this, destroying Old would mark
  // New's report dead.
  removeCallback(Old);
  addCallback(New);
}

namespace {

/// The call-site reports of the calls now in F, in instruction order.
std::vector<MDTuple *> reportsOfCallsIn(Function &F) {
  std::vector<MDTuple *> Reports;
  for (Instruction &I : instructions(F))
    if (MDTuple *R = getCallSiteReport(dyn_cast<CallBase>(&I)))
      Reports.push_back(R);
  return Reports;
}

} // namespace

void InlineReportBuilder::cloneFunction(Function *Old, Function *New, ValueToValueMapTy &VMap) {
  MDTuple *OldReport = getFunctionReport(Old);
  if (!isMDIREnabled() || !Old || !New || Old == New || !OldReport)
    return;
  LLVMContext &C = New->getContext();
  auto *Report = dyn_cast_or_null<MDTuple>(copyMD(C, OldReport));
  if (!isFunctionReport(Report))
    return;
  setFunctionReportField(Report, FMDIR_Name, New->getName());
  setFunctionReportField(Report, FMDIR_Linkage, getLinkageStr(New));
  New->setMetadata(getFunctionReportKind(C), Report);
  addCallback(New);
  // Old's module is passed because its list receives the report. As in addFunction(), the index
  // must be taken before the append that follows.
  initFunctionTemps(New, Old->getParent());
  getOrInsertModuleReportList(*Old->getParent())->addOperand(Report);
  // The top-level reports of Old, copied one by one; calls below inlined
  // calls of Old are found in no copy and stay unreported in New.
  DenseMap<const MDNode *, MDTuple *> Copies;
  std::vector<MDTuple *> List;
  // The deep copy above already holds copies of these reports, but gives no way from an original
  // to its copy. They are copied again here with that mapping, and the list built from them
  // replaces the first one at the end.
  for (MDTuple *CS : getCallSiteListReports(OldReport->getOperand(FMDIR_CSs))) {
    auto *Copy = dyn_cast_or_null<MDTuple>(copyMD(C, CS));
    if (!Copy)
      continue;
    Copies.try_emplace(CS, Copy);
    List.push_back(Copy);
  }
  const unsigned Kind = getCallSiteReportKind(C);
  for (Instruction &I : instructions(*Old)) {
    auto *CB = dyn_cast<CallBase>(&I);
    MDTuple *CS = getCallSiteReport(CB);
    if (!CS)
      continue;
    // No image means that cloning dropped or simplified the call. Its copied report stays in New's
    // list without an instruction.
    auto *Image = dyn_cast_or_null<CallBase>(VMap.lookup(CB));
    if (!Image)
      continue;
    if (auto It = Copies.find(CS); It != Copies.end()) {
      Image->setMetadata(Kind, It->second);
      addCallback(Image);
    } else if (getCallSiteReport(Image) == CS) {
      // The cloned instruction brought Old's report along. It is detached, or decisions on New's
      // call would be written into Old's tree.
      Image->setMetadata(Kind, nullptr);
    }
  }
  Report->replaceOperandWith(FMDIR_CSs, makeCallSiteList(C, List));
}

// To be called after the code has moved and CB is in place in F: both lists are rebuilt from the
// attachments of the calls each function now holds, so a moved call takes its report with it.
void InlineReportBuilder::doOutlining(Function *F, Function *Outlined, CallBase *CB) {
  MDTuple *FReport = getFunctionReport(F);
  if (!isMDIREnabled() || !FReport || !Outlined || !CB)
    return;
  LLVMContext &C = F->getContext();
  auto *Report = dyn_cast_or_null<MDTuple>(copyMD(C, FReport));
  if (!isFunctionReport(Report))
    return;
  setFunctionReportField(Report, FMDIR_Name, Outlined->getName());
  setFunctionReportField(Report, FMDIR_Linkage, getLinkageStr(Outlined));
  Outlined->setMetadata(getFunctionReportKind(C), Report);
  initFunctionTemps(Outlined, F->getParent());
  getOrInsertModuleReportList(*F->getParent())->addOperand(Report);
  addCallback(Outlined);

  std::vector<MDTuple *> FList = reportsOfCallsIn(*F);
  // CB's earlier report, if any, is dropped from the list because a new one is made for it below;
  // otherwise the call would be listed twice.
  llvm::erase(FList, getCallSiteReport(CB));
  // Reason 93: the call of the code moved out.
  const auto OutlinedCall = static_cast<InlineReason>(93);
  CallSiteInliningReport CBReport(CB, nullptr, OutlinedCall, Level, OptReportIPO != 0);
  CB->setMetadata(getCallSiteReportKind(C), CBReport.get());
  setMDReasonNotInlined(CB, OutlinedCall);
  setCalledFunction(CB, Outlined);
  FList.push_back(CBReport.get());
  FReport->replaceOperandWith(FMDIR_CSs, makeCallSiteList(C, FList));
  addCallback(CB);
  // Replaces the list that came with the copy of F's report, which described F's calls and not
  // those of the new function.
  Report->replaceOperandWith(FMDIR_CSs, makeCallSiteList(C, reportsOfCallsIn(*Outlined)));
}

// Updates reports only and leaves the IR alone. The walk reads the current uses of Old, so it has
// to run before those uses are moved to New.
void InlineReportBuilder::replaceAllUsesWith(Function *Old, Function *New) {
  replaceUsesWithIf(Old, New, [](Use &) { return true; });
}

void InlineReportBuilder::replaceUsesWithIf(Function *Old, Function *New,
                                            function_ref<bool(Use &)> ShouldReplace) {
  if (!isMDIREnabled() || !Old || !New)
    return;
  for (Use &U : Old->uses())
    if (auto *CB = dyn_cast<CallBase>(U.getUser()); CB && ShouldReplace(U))
      setCalledFunction(CB, New);
}

void InlineReportBuilder::updateName(Function *F) {
  MDTuple *Report = getFunctionReport(F);
  if (!isMDIREnabled() || !Report)
    return;
  setFunctionReportField(Report, FMDIR_Name, F->getName());
  // The calls take over the very field just written to the function's report, so both show the
  // same name. The test on the called operand leaves out calls that merely pass F as an argument.
  Metadata *Field = Report->getOperand(FMDIR_Name).get();
  for (User *U : F->users())
    if (auto *CB = dyn_cast<CallBase>(U); CB && CB->getCalledOperand() == F)
      if (MDTuple *CS = getCallSiteReport(CB))
        CS->replaceOperandWith(CSMDIR_CalleeName, Field);
}

void InlineReportBuilder::splitSharedCallSiteReports(
    Function &F, DenseMap<const MDNode *, CallBase *> &Owners) {
  const unsigned Kind = getCallSiteReportKind(F.getContext());
  for (Instruction &I : instructions(F)) {
    auto *CB = dyn_cast<CallBase>(&I);
    MDTuple *Report = getCallSiteReport(CB);
    if (!Report)
      continue;
    // The first call met with a report keeps it; each later call with the same one gets a copy. Of
    // three calls sharing a report, the second and third end up with new ones, listed in their own
    // functions.
    auto [It, First] = Owners.try_emplace(Report, CB);
    if (First || It->second == CB)
      continue;
    cloneCallBaseToCallBase(It->second, CB);
    // A call whose function keeps no report cannot list a copy; it loses
    // the shared one.
    if (getCallSiteReport(CB) == Report)
      CB->setMetadata(Kind, nullptr);
  }
}

void InlineReportBuilder::splitSharedCallSiteReports(Function &F) {
  if (!isMDIREnabled())
    return;
  // A table for this function alone: sharing with a call in another function is not noticed here.
  // The module version passes one table through all functions and catches that too.
  DenseMap<const MDNode *, CallBase *> Owners;
  splitSharedCallSiteReports(F, Owners);
}

void InlineReportBuilder::splitSharedCallSiteReports(Module &InM) {
  if (!isMDIREnabled())
    return;
  DenseMap<const MDNode *, CallBase *> Owners;
  for (Function &F : InM)
    splitSharedCallSiteReports(F, Owners);
}
