//===- InlineReportSetupPass.cpp - Reports for every function -------------===//

#include "InlineReportSetupPass.h"

#include "InlineReportBuilder.h"
#include "MDInliningReport.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <vector>

using namespace llvm;
using namespace llvm::InlineReportTypes;

namespace {

InlineReason startingReason(const CallBase *CB) {
  if (isa<IntrinsicInst>(CB))
    return NinlrIntrinsic;
  const Function *Callee = CB->getCalledFunction();
  if (!Callee)
    return NinlrIndirect;
  return Callee->isDeclaration() ? NinlrExtern : NinlrNotTested;
}

std::vector<CallBase *> reportedCalls(Function &F, const InlineReportBuilder &Builder) {
  std::vector<CallBase *> Calls;
  for (Instruction &I : instructions(F))
    if (auto *CB = dyn_cast<CallBase>(&I))
      if (!Builder.shouldSkipCallBase(CB))
        Calls.push_back(CB);
  return Calls;
}

/// The leaves of a function report still standing for calls, in order;
/// false when the tree is malformed: a list entry that is not a call-site
/// report, a list operand that is not a list, or a tuple met twice (shared
/// or cyclic).
bool collectLeaves(MDTuple *FunctionReport, std::vector<MDTuple *> &Leaves) {
  SmallPtrSet<const MDNode *, 32> Visited;
  Visited.insert(FunctionReport);
  // Depth first, children in order: a stack of pending lists and positions.
  struct Pending {
    std::vector<MDTuple *> Reports;
    size_t Next = 0;
  };
  auto Open = [](const Metadata *ListOp, Pending &P) {
    if (!ListOp)
      return true;
    const auto *List = dyn_cast<MDTuple>(ListOp);
    if (!isCallSiteList(List))
      return false;
    for (unsigned I = 1, E = List->getNumOperands(); I < E; ++I) {
      Metadata *Op = List->getOperand(I).get();
      if (!isCallSiteReport(Op))
        return false;
      P.Reports.push_back(cast<MDTuple>(Op));
    }
    return true;
  };
  std::vector<Pending> Stack(1);
  if (!Open(FunctionReport->getOperand(FMDIR_CSs).get(), Stack.back()))
    return false;
  while (!Stack.empty()) {
    Pending &Top = Stack.back();
    if (Top.Next == Top.Reports.size()) {
      Stack.pop_back();
      continue;
    }
    MDTuple *Report = Top.Reports[Top.Next++];
    if (!Visited.insert(Report).second)
      return false;
    Pending Children;
    if (!Open(Report->getOperand(CSMDIR_CSs).get(), Children))
      return false;
    if (!Children.Reports.empty()) {
      Stack.push_back(std::move(Children));
      continue;
    }
    if (getCallSiteReportVal(Report, CSMDIR_IsInlined, 0) != 0)
      continue;
    if (getCallSiteReportVal(Report, CSMDIR_Reason, NinlrNotTested) == NinlrDeleted)
      continue;
    Leaves.push_back(Report);
  }
  return true;
}

} // namespace

PreservedAnalyses InlineReportSetupPass::run(Module &M, ModuleAnalysisManager &) {
  InlineReportBuilder &Builder = *getMDInlineReport();
  if (!Builder.isMDIREnabled())
    return PreservedAnalyses::all();
  NamedMDNode *List = getOrInsertModuleReportList(M);
  removeDuplicatedFunctionMDNodes(List, Builder, M);
  for (Function &F : M)
    if (shouldCreateFunctionInliningReport(F, Builder.getLevel()))
      findOrCreateFunctionInliningReport(F, List, Builder);
  return PreservedAnalyses::all();
}

void InlineReportSetupPass::removeDuplicatedFunctionMDNodes(NamedMDNode *List,
                                                            InlineReportBuilder &Builder,
                                                            Module &M) {
  Builder.deleteAllFunctionTemps();
  std::vector<MDNode *> Kept;
  for (MDNode *Entry : List->operands()) {
    // Entries of other kinds describe nothing: they go.
    if (!isFunctionReport(Entry))
      continue;
    Function *F = M.getFunction(FunctionInliningReport(cast<MDTuple>(Entry)).getName());
    if (F) {
      const bool Survives = getFunctionReportVal(Entry, FMDIR_IsDeclaration, 0) == 0 ||
                            (F->isDeclaration() && getFunctionReport(F) == Entry);
      if (!Survives)
        continue;
      Builder.initFunctionTempsAtIndex(F, Kept.size());
    }
    Kept.push_back(Entry);
  }
  List->clearOperands();
  for (MDNode *Entry : Kept)
    List->addOperand(Entry);
}

bool InlineReportSetupPass::shouldCreateFunctionInliningReport(const Function &F,
                                                               uint32_t Level) {
  if (!F.isDeclaration())
    return true;
  for (const User *U : F.users()) {
    const auto *CB = dyn_cast<CallBase>(U);
    if (!CB || !shouldSkipCallBase(CB, Level))
      return true;
  }
  return false;
}

MDTuple *InlineReportSetupPass::createFunctionInliningReport(Function &F,
                                                             InlineReportBuilder &Builder) {
  const unsigned Kind = getCallSiteReportKind(F.getContext());
  std::vector<MDTuple *> Reports;
  for (CallBase *CB : reportedCalls(F, Builder)) {
    CallSiteInliningReport Report(CB, nullptr, startingReason(CB), Builder.getLevel(), false);
    CB->setMetadata(Kind, Report.get());
    Builder.addCallback(CB);
    Reports.push_back(Report.get());
  }
  FunctionInliningReport Report(&F, &Reports, false, (Builder.getLevel() & AlwaysCompact) != 0,
                                false);
  Builder.addCallback(&F);
  return Report.get();
}

bool InlineReportSetupPass::verifyFunctionInliningReport(Function &F,
                                                         InlineReportBuilder &Builder) {
  MDTuple *Report = getFunctionReport(&F);
  if (!F.hasName() || !Report)
    return false;
  std::vector<MDTuple *> Leaves;
  if (!collectLeaves(Report, Leaves))
    return false;
  // Each reported call must carry one of the leaves, each leaf once.
  const std::vector<CallBase *> Calls = reportedCalls(F, Builder);
  if (Calls.size() != Leaves.size())
    return false;
  SmallPtrSet<const MDTuple *, 32> Open(Leaves.begin(), Leaves.end());
  for (CallBase *CB : Calls)
    if (!Open.erase(getCallSiteReport(CB)))
      return false;
  for (CallBase *CB : Calls)
    Builder.addCallback(CB);
  return true;
}

void InlineReportSetupPass::findOrCreateFunctionInliningReport(Function &F, NamedMDNode *List,
                                                               InlineReportBuilder &Builder) {
  if (!F.hasName())
    return;
  const unsigned FunctionKind = getFunctionReportKind(F.getContext());
  std::optional<unsigned> Position;
  MDTuple *Old = getFunctionReport(&F);
  if (Old) {
    for (unsigned I = 0, E = List->getNumOperands(); I < E && !Position; ++I)
      if (List->getOperand(I) == Old)
        Position = I;
    if (Builder.getLevel() & KeepModuleReports) {
      if (!Position) {
        Position = List->getNumOperands();
        Builder.initFunctionTemps(&F);
        List->addOperand(Old);
      }
      if (verifyFunctionInliningReport(F, Builder)) {
        Builder.addCallback(&F);
        return;
      }
      MDTuple *Fresh = createFunctionInliningReport(F, Builder);
      List->setOperand(*Position, Fresh);
      F.setMetadata(FunctionKind, Fresh);
      return;
    }
  }
  MDTuple *Fresh = createFunctionInliningReport(F, Builder);
  if (auto *CloneInfo = dyn_cast_or_null<MDTuple>(F.getMetadata("function.clone.info"))) {
    setFunctionReportField(Fresh, FMDIR_CloneInfo, getOpStr(CloneInfo, StringRef()));
    F.setMetadata("function.clone.info", nullptr);
  } else if (Old) {
    // The attachment went into the report this one replaces.
    StringRef Origin = getFunctionReportStr(Old, FMDIR_CloneInfo);
    if (!Origin.empty())
      setFunctionReportField(Fresh, FMDIR_CloneInfo, Origin);
  }
  F.setMetadata(FunctionKind, Fresh);
  if (Position) {
    List->setOperand(*Position, Fresh);
    return;
  }
  Builder.initFunctionTemps(&F);
  List->addOperand(Fresh);
}
