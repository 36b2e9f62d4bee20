//===- OptReportSetupPass.cpp - Skeleton of the report tree ---------------===//

#include "OptReportSetupPass.h"

#include "Utils/VPOAnalysisUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <string>

using namespace llvm;

namespace {

bool isFortranFunction(const Function &F) {
  return F.getFnAttribute("zemyx-lang").getValueAsString() == "fortran";
}

using vpo::VPOAnalysisUtils;

/// `I` as a call of the region-entry function ("llvm.directive.region.entry")
/// whose directive is an OpenMP one, or null.
CallInst *asOpenMPRegionEntry(Value *V) {
  auto *I = dyn_cast<Instruction>(V);
  bool IsEntry = false;
  if (!I || !VPOAnalysisUtils::isRegionDirective(I, &IsEntry) || !IsEntry ||
      !VPOAnalysisUtils::getDirectiveString(I).starts_with("DIR.OMP"))
    return nullptr;
  return cast<CallInst>(I);
}

} // namespace

PreservedAnalyses OptReportSetupPass::run(Module &M, ModuleAnalysisManager &MAM) {
  if (!OptReportOptions::shouldUseMetadataTree() ||
      OptReportOptions::getVerbosity() == OptReportVerbosity::None)
    return PreservedAnalyses::all();
  const OptReportBuilder Builder(M.getContext(), OptReportPhase::All);
  OptReport ModuleReport = Builder(M).getOrCreateOptReport();
  if (ModuleReport.frontChild())
    return PreservedAnalyses::all();
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    createFunctionReport(F, Builder, FAM).moveAsLastChildDeep(ModuleReport);
  }
  return PreservedAnalyses::all();
}

OptReport llvm::createFunctionReport(Function &F, const OptReportBuilder &Builder,
                                     FunctionAnalysisManager &FAM) {
  DominatorTree &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  LoopInfo &LI = FAM.getResult<LoopAnalysis>(F);
  FunctionOptReportTreeBuilder TreeBuilder(Builder, DT, LI,
                                           OptReportOptions::isOptReportOn(OptReportPhase::OpenMP));
  return TreeBuilder.buildOptReportTree(F);
}

OptReport FunctionOptReportTreeBuilder::buildOptReportTree(Function &F) {
  OptReport FunctionReport = Builder(F).getOrCreateOptReport();
  Visited.clear();
  Visited.resize(F.getMaxBlockNumber());
  NumVisited = 0;
  insertDominatedOptReports(DT.getRootNode(), FunctionReport, nullptr, nullptr);
  // Region entries the walk could not reach still get their reports. When
  // the walk reached as many blocks as there are block numbers, it reached
  // them all, and the function's blocks are not walked again: on a long
  // function that second walk costs a cache miss per block.
  if (!OpenMPReportsWanted || NumVisited == F.getMaxBlockNumber())
    return FunctionReport;
  for (BasicBlock &BB : F) {
    if (Visited.test(BB.getNumber()))
      continue;
    for (Instruction &I : BB) {
      CallInst *Entry = asOpenMPRegionEntry(&I);
      if (!Entry)
        continue;
      OptReport R = getOrCreateRegionOptReport(Entry);
      OptReport::TreeInserter Inserter(R);
      if (!Inserter.tryInsertionUsingAncestor(FunctionReport))
        Inserter.insert();
    }
  }
  return FunctionReport;
}

void FunctionOptReportTreeBuilder::insertDominatedOptReports(DomTreeNode *Root, OptReport Parent,
                                                             OptReport Pred, Loop *CurLoop) {
  if (!Root)
    return;
  struct Pending {
    DomTreeNode *Node;
    OptReport Parent, Pred;
    Loop *CurLoop;
  };
  SmallVector<Pending, 32> Work;
  Work.push_back({Root, Parent, Pred, CurLoop});
  while (!Work.empty()) {
    Pending Item = Work.pop_back_val();
    BasicBlock *BB = Item.Node->getBlock();
    Visited.set(BB->getNumber());
    ++NumVisited;
    // Leaving loops: the left loop's report comes before what follows, at
    // its own level. A block can leave more than one loop at once.
    while (Item.CurLoop && !Item.CurLoop->contains(BB)) {
      if (OptReport LoopReport = OptReport::findOptReportInLoopID(Item.CurLoop->getLoopID())) {
        Item.Pred = LoopReport;
        if (OptReport Up = LoopReport.parent())
          Item.Parent = Up;
      }
      Item.CurLoop = Item.CurLoop->getParentLoop();
    }
    Loop *L = LI.getLoopFor(BB);
    if (L && L->getHeader() == BB) {
      OptReport LoopReport = Builder(*L, LI).getOrCreateOptReport();
      // A loop that shares its latch with an enclosing loop shares its loop
      // ID, and so the enclosing loop's report: it is that loop's, and
      // placing it under itself would close a cycle.
      if (LoopReport != Item.Parent && !Item.Parent.isDescendantOf(LoopReport)) {
        placeOptReport(LoopReport, Item.Parent, Item.Pred);
        Item.Parent = LoopReport;
        Item.Pred = nullptr;
        Item.CurLoop = L;
      }
    }
    if (OpenMPReportsWanted) {
      for (Instruction &I : *BB) {
        bool IsEntry = false;
        if (!VPOAnalysisUtils::isRegionDirective(&I, &IsEntry) ||
            !VPOAnalysisUtils::getDirectiveString(&I).starts_with("DIR.OMP"))
          continue;
        auto *Call = cast<CallInst>(&I);
        if (!IsEntry) {
          // The exit's operand is its entry's token; anything else names no
          // region.
          CallInst *Entry =
              Call->arg_size() ? dyn_cast<CallInst>(Call->getArgOperand(0)) : nullptr;
          bool OperandIsEntry = false;
          if (!Entry || !VPOAnalysisUtils::isRegionDirective(Entry, &OperandIsEntry) ||
              !OperandIsEntry)
            continue;
          if (OptReport RegionReport = getRegionOptReport(Entry)) {
            Item.Pred = RegionReport;
            if (OptReport Up = RegionReport.parent())
              Item.Parent = Up;
          }
          continue;
        }
        OptReport RegionReport = getOrCreateRegionOptReport(Call);
        placeOptReport(RegionReport, Item.Parent, Item.Pred);
        Item.Parent = RegionReport;
        Item.Pred = nullptr;
      }
    }
    // Children in reverse, so that they are taken in order: the order of
    // the recursive walk.
    for (DomTreeNode *Child : reverse(Item.Node->children()))
      Work.push_back({Child, Item.Parent, Item.Pred, Item.CurLoop});
  }
}

OptReport FunctionOptReportTreeBuilder::getRegionOptReport(const CallInst *Entry) {
  return OptReport::fromMetadata(Entry->getMetadata(OptReport::Tag));
}

OptReport FunctionOptReportTreeBuilder::getOrCreateRegionOptReport(CallInst *Entry) {
  if (OptReport R = getRegionOptReport(Entry))
    return R;
  OptReport R = OptReport::createEmptyOptReport(Entry->getContext());
  if (DILocation *Location = Entry->getDebugLoc().get())
    R.setDebugLoc(Location);
  const Function *F = Entry->getFunction();
  const StringRef SourceName = VPOAnalysisUtils::getOmpDirectiveSourceName(
      VPOAnalysisUtils::getDirectiveID(Entry), F && isFortranFunction(*F));
  std::string Title = "OMP ";
  Title += SourceName.upper();
  R.setTitle(Title);
  Entry->setMetadata(OptReport::Tag, R.getNode());
  return R;
}

void FunctionOptReportTreeBuilder::placeOptReport(OptReport R, OptReport Parent, OptReport Pred) {
  OptReport::TreeInserter Inserter(R);
  if (Inserter.tryInsertionUsingAncestor(Parent))
    return;
  if (Pred && Inserter.tryInsertionUsingPredReport(Pred))
    return;
  Inserter.insert();
}
