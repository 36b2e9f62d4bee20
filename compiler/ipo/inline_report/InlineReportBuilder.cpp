//===- InlineReportBuilder.cpp - Keeps the metadata report current --------===//

#include "InlineReportBuilder.h"

#include "MDInliningReport.h"
#include "OptReportOptions.h"

#include "llvm/Analysis/InlineCost.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <climits>

using namespace llvm;
using namespace llvm::InlineReportTypes;

//===----------------------------------------------------------------------===//
// Callbacks
//===----------------------------------------------------------------------===//

class InlineReportBuilder::InliningReportCallback final : public CallbackVH {
public:
  InliningReportCallback(Value *V, InlineReportBuilder &Builder)
      : CallbackVH(V), Builder(&Builder) {}

private:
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

void InlineReportBuilder::addCallback(Value *V) {
  if (!V)
    return;
  auto [It, Inserted] = Callbacks.try_emplace(V);
  if (Inserted)
    It->second = std::make_unique<InliningReportCallback>(V, *this);
}

void InlineReportBuilder::removeCallback(Value *V) { Callbacks.erase(V); }

void InlineReportBuilder::detachAll() { Callbacks.clear(); }

//===----------------------------------------------------------------------===//
// The builder
//===----------------------------------------------------------------------===//

namespace {

struct ThreadBuilder {
  bool Initialized = false;
  // In place, so that a thread at level 0 allocates nothing for it.
  std::optional<InlineReportBuilder> Builder;
};

ThreadBuilder &threadBuilder() {
  thread_local ThreadBuilder State;
  return State;
}

} // namespace

InlineReportBuilder::InlineReportBuilder(uint32_t Level, bool OptReportIPO)
    : Level(Level), OptReportIPO(OptReportIPO ? 1 : 0) {}

InlineReportBuilder::~InlineReportBuilder() { detachAll(); }

InlineReportBuilder *llvm::getMDInlineReport() {
  ThreadBuilder &State = threadBuilder();
  if (!State.Initialized) {
    State.Initialized = true;
    const InlineReportLevel L = computeInlineReportLevel();
    State.Builder.emplace(L.Level, L.FromOptReport);
    if ((L.Level & ShowOptionValues) && (L.Level & RemainingFunctions) && (L.Level & MetadataForm))
      printOptionValues(OptReportOptions::getOutputStream(), true, 0, 0);
  }
  return &*State.Builder;
}

void llvm::resetMDInlineReport() {
  ThreadBuilder &State = threadBuilder();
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
  initFunctionTemps(F);
  getOrInsertModuleReportList(*F->getParent())->addOperand(Report.get());
  F->setMetadata(getFunctionReportKind(F->getContext()), Report.get());
}

void InlineReportBuilder::addCallSite(CallBase *CB) {
  if (!isMDIREnabled() || !CB)
    return;
  CallSiteInliningReport Report(CB, nullptr, NinlrNotTested, Level, OptReportIPO != 0);
  LLVMContext &C = CB->getContext();
  CB->setMetadata(getCallSiteReportKind(C), Report.get());
  CallSiteInliningReport::initReason(CB);
  const Function *Callee = CB->getCalledFunction();
  setCallSiteReportField(Report.get(), CSMDIR_CalleeName, Callee ? Callee->getName() : "");
  MDTuple *CallerReport = getFunctionReport(CB->getFunction());
  if (!CallerReport)
    return;
  std::vector<MDTuple *> Reports = getCallSiteListReports(CallerReport->getOperand(FMDIR_CSs));
  Reports.push_back(Report.get());
  CallerReport->replaceOperandWith(FMDIR_CSs, makeCallSiteList(C, Reports));
  addCallback(CB);
}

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
  const unsigned Index = getOrInsertModuleReportList(*Owner)->getNumOperands();
  initFunctionTempsAtIndex(F, Index);
}

void InlineReportBuilder::initFunctionTempsAtIndex(Function *F, unsigned Index) {
  if (!M)
    M = F->getParent();
  FunctionIndexMap.insert({F, Index});
  FunctionNameIndexMap.emplace(F->getName().str(), Index);
  ForCompactInlinedCallBases[Index] = std::make_unique<MapVector<unsigned, unsigned>>();
  CompactInlinedCallBases[Index] = std::make_unique<MapVector<unsigned, unsigned>>();
  InlineCounts[Index] = 0;
}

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
  if (!List)
    return;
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
  return List->getNumOperands();
}

bool InlineReportBuilder::hasFunctionMetadata(const Function *F, const Function *G) const {
  return getFunctionReport(F) && getFunctionReport(G);
}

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
  if (isMDIREnabled() && CB != ActiveCallBase) {
    if (MDTuple *Report = getCallSiteReport(CB)) {
      setCallSiteReportField(Report, CSMDIR_Reason, Twine(static_cast<unsigned>(Reason)));
      // A call being destroyed loses its attachments with it.
      if (!FromCallback)
        CB->setMetadata(getCallSiteReportKind(CB->getContext()), nullptr);
    }
  }
  for (CallBase *&Inlined : ActiveInlinedCalls)
    if (Inlined == CB)
      Inlined = nullptr;
  // The callback's own entry goes last: dropping it destroys the callback.
  removeCallback(CB);
}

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
  if (It != FunctionIndexMap.end())
    FunctionIndexMap.erase(It);
  removeCallback(F);
}

//===----------------------------------------------------------------------===//
// Decisions
//===----------------------------------------------------------------------===//

void llvm::setMDReasonIsInlined(CallBase *CB, InlineReason Reason) {
  if (MDTuple *Report = getCallSiteReport(CB))
    setCallSiteReportField(Report, CSMDIR_Reason, Twine(static_cast<unsigned>(Reason)));
}

void llvm::setMDReasonNotInlined(CallBase *CB, InlineReason Reason) {
  MDTuple *Report = getCallSiteReport(CB);
  if (!Report)
    return;
  const int64_t Current = getCallSiteReportVal(Report, CSMDIR_Reason, 0);
  if (Reason == NinlrNotAlwaysInline && Current > NinlrFirst && Current < NinlrLast)
    return;
  setCallSiteReportField(Report, CSMDIR_Reason, Twine(static_cast<unsigned>(Reason)));
}

namespace {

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
  setCallSiteReportField(Report, CSMDIR_EarlyExitCost, Twine(EarlyExit ? EarlyExit->first : INT_MAX));
  setCallSiteReportField(Report, CSMDIR_EarlyExitThreshold,
                         Twine(EarlyExit ? EarlyExit->second : INT_MAX));
}
