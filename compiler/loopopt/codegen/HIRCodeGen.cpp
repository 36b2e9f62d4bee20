//===- HIRCodeGen.cpp - From HIR back to LLVM IR --------------------------===//

#include "codegen/HIRCodeGen.h"

#include "codegen/CGVisitor.h"

#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLNodeVisitor.h"
#include "HLRegion.h"
#include "OptReport.h"
#include "OptReportOptions.h"
#include "OptimizationDiagInfo.h"
#include "andersen/AndersensAA.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/IRRegion.h"
#include "framework/ScopedScalarEvolution.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/CommandLine.h"

#include <string>

using namespace llvm;
using namespace llvm::loopopt;

static cl::opt<bool> PreserveRegionOptReport(
    "hir-cg-preserve-region-opt-report", cl::init(false), cl::Hidden,
    cl::desc("Show HIR regions as separate levels in optimization reports"));
// For the lowering of references.
static cl::opt<bool> ForceBasePtrSplat("hir-cg-force-baseptr-splat", cl::init(false), cl::Hidden,
                                cl::desc("Force broadcast of base pointer for vector type"));
static cl::opt<bool> ForceHIRCG("force-hir-cg", cl::init(false), cl::Hidden,
                                cl::desc("Force HIR CodeGen for all regions unconditionally."));
static cl::list<std::string> ForcedCGFunctionsList(
    "force-hir-cg-funcs", cl::CommaSeparated, cl::Hidden,
    cl::desc("List of functions where HIR CodeGen will be forced for them. If the function is "
             "not in the list, then it will take the regular path. Function names must be "
             "comma separated."));
static cl::list<unsigned> ForcedCGRegionsList(
    "force-hir-cg-region-nums", cl::CommaSeparated, cl::Hidden,
    cl::desc("List of HIR regions where HIR CodeGen will be forced for them. If the region is "
             "not in the list, then it will take only the regular path. Region numbers must be "
             "comma separated."));
static cl::opt<bool> DisableHIRCG("disable-hir-cg", cl::init(false), cl::Hidden,
                                  cl::desc("Disable HIR CodeGen for all regions unconditionally."));
static cl::list<std::string> DisabledCGFunctionsList(
    "disable-hir-cg-funcs", cl::CommaSeparated, cl::Hidden,
    cl::desc("List of functions where HIR CodeGen will be disabled for them. If the function is "
             "not in the list, then it will take the regular path. Function names must be "
             "comma separated."));
static cl::list<unsigned> DisabledCGRegionsList(
    "disable-hir-cg-region-nums", cl::CommaSeparated, cl::Hidden,
    cl::desc("List of HIR regions where HIR CodeGen will be disable for them. If the region is "
             "not in the list, then it will take only the regular path. Region numbers must be "
             "comma separated."));

namespace {

constexpr const char *SSADeconstructedAttr = "hir_ssa_deconstructed";
constexpr const char *PreLoopOptAttr = "pre_loopopt";

template <typename ListT, typename ValueT> bool listHas(const ListT &List, const ValueT &V) {
  return llvm::is_contained(List, V);
}

/// Fails the build with `What` said of a region of `F`.
void diagnoseRegion(Function &F, const Twine &What) {
  F.getContext().diagnose(OptimizationErrorDiagInfo("Function \"" + F.getName() + "\": " + What));
}

/// A changed region that the lowering cannot handle yet fails the build:
/// keeping its old code would drop the transform's work.
void refuseLowering(Function &F, const HLRegion *Region) {
  diagnoseRegion(F, "lowering HIR region " + Twine(Region->getIndex()) +
                        " back to IR is not supported yet");
}

/// An instruction of a kind that HIR has no lowering for fails the build,
/// whether or not a transform changed its region.
void refuseInstruction(Function &F, const HLRegion *Region, const Instruction &I) {
  diagnoseRegion(F, "HIR region " + Twine(Region->getIndex()) + " holds a \"" +
                        I.getOpcodeName() + "\" instruction, which HIR code generation cannot lower");
}

/// The HLLoops of a region at every depth.
struct LoopGatherer : HLNodeVisitor<LoopGatherer> {
  using HLNodeVisitor<LoopGatherer>::visit;
  void visit(HLLoop *L) { Loops.push_back(L); }
  SmallVector<HLLoop *, 16> Loops;
};

/// The loops' own reports replace those in their LLVM loops' IDs, each LLVM
/// loop once.
void writeLoopReportsIntoLoopIDs(HLRegion *Region, HLNodeUtils &HNU) {
  LoopGatherer Gatherer;
  HNU.visit(Gatherer, Region);
  SmallPtrSet<const Loop *, 16> Seen;
  for (HLLoop *HL : Gatherer.Loops) {
    const Loop *L = HL->getOrigLoop();
    if (!L || !Seen.insert(L).second)
      continue;
    OptReport R = HL->getOptReport();
    if (!R)
      continue;
    LLVMContext &Context = L->getHeader()->getContext();
    MDNode *LoopID = OptReport::eraseOptReportFromLoopID(L->getLoopID(), Context);
    L->setLoopID(OptReport::addOptReportToLoopID(LoopID, R, Context));
  }
}

/// Takes SSA deconstruction's copies and marks out of `F`; whether there
/// was one.
bool removeDeconstructionMarks(Function &F) {
  LLVMContext &Context = F.getContext();
  const unsigned LiveIn = getHIRMDKindID(Context, HIRLiveKind::LiveIn);
  const unsigned LiveOut = getHIRMDKindID(Context, HIRLiveKind::LiveOut);
  const unsigned LiveRange = getHIRMDKindID(Context, HIRLiveKind::LiveRange);
  const unsigned Traceback = getHIRMDKindID(Context, HIRLiveKind::Traceback);
  SmallVector<Instruction *, 16> Erased;
  bool Changed = false;
  for (BasicBlock &BB : F) {
    for (Instruction &I : BB) {
      if (!I.hasMetadataOtherThanDebugLoc())
        continue;
      // A copy stands for its operand; any other marked instruction
      // computes something of its own and only loses the mark.
      auto *Copy = dyn_cast<IntrinsicInst>(&I);
      const bool IsCopy = Copy && Copy->getIntrinsicID() == Intrinsic::ssa_copy;
      if (I.getMetadata(LiveIn) || I.getMetadata(LiveOut)) {
        if (IsCopy)
          Erased.push_back(&I);
        else {
          I.setMetadata(LiveIn, nullptr);
          I.setMetadata(LiveOut, nullptr);
        }
        Changed = true;
      } else if (I.getMetadata(LiveRange) || I.getMetadata(Traceback)) {
        I.setMetadata(LiveRange, nullptr);
        I.setMetadata(Traceback, nullptr);
        Changed = true;
      }
    }
  }
  // Readers of a copy, debug records included, read the copied value.
  for (Instruction *I : Erased) {
    I->replaceAllUsesWith(I->getOperand(0));
    I->eraseFromParent();
  }
  return Changed;
}

} // namespace

ShouldCodeGenUtils::ShouldCodeGenUtils(const Function &F) {
  if (ForceHIRCG)
    return;
  FuncDisabled = listHas(DisabledCGFunctionsList, F.getName().str());
  FuncForced = listHas(ForcedCGFunctionsList, F.getName().str());
  if ((!ForcedCGFunctionsList.empty() || !DisabledCGFunctionsList.empty()) && !FuncDisabled &&
      !FuncForced) {
    FuncDisabled = HasForcedRegions = HasDisabledRegions = false;
    return;
  }
  HasForcedRegions = !ForcedCGRegionsList.empty();
  HasDisabledRegions = !DisabledCGRegionsList.empty();
}

bool ShouldCodeGenUtils::codeGenHasBeenDisabled(unsigned RegionNum) const {
  if (HasDisabledRegions)
    return listHas(DisabledCGRegionsList, RegionNum);
  if (FuncDisabled)
    return !(HasForcedRegions && listHas(ForcedCGRegionsList, RegionNum));
  return false;
}

bool ShouldCodeGenUtils::shouldLower(unsigned RegionNum, bool Modified) const {
  if (DisableHIRCG)
    return false;
  if (ForceHIRCG)
    return true;
  const bool Disabled = listHas(DisabledCGRegionsList, RegionNum);
  const bool Forced = listHas(ForcedCGRegionsList, RegionNum);
  bool Veto = false;
  if (HasDisabledRegions)
    Veto = Disabled;
  else if (FuncDisabled) {
    if (!HasForcedRegions)
      return false;
    Veto = !Forced;
  }
  if (HasForcedRegions)
    return Forced && !Veto;
  if (FuncForced)
    return !(HasDisabledRegions && Disabled) && !Veto;
  return !Veto && Modified;
}

PreservedAnalyses HIRCodeGenPass::run(Function &F, FunctionAnalysisManager &FAM) {
  if (!F.hasFnAttribute(SSADeconstructedAttr))
    return PreservedAnalyses::all();
  PreservedAnalyses Unchanged = PreservedAnalyses::all();
  Unchanged.abandon<HIRFrameworkAnalysis>();
  if (DisableHIRCG) {
    F.removeFnAttr(SSADeconstructedAttr);
    return Unchanged;
  }
  // A pass manager without the loop optimiser's analyses has no regions;
  // nor has a function whose regions, still cached, are none: no HIR is
  // built for it.
  bool Changed = false;
  const bool Registered = FAM.isPassRegistered<HIRFrameworkAnalysis>() &&
                          FAM.isPassRegistered<HIRRegionIdentificationAnalysis>();
  const HIRRegionIdentification *Identified =
      Registered ? FAM.getCachedResult<HIRRegionIdentificationAnalysis>(F) : nullptr;
  const bool NoRegions = Identified && Identified->getNumRegions() == 0 &&
                         !FAM.getCachedResult<HIRFrameworkAnalysis>(F);
  if (Registered && !NoRegions) {
    HIRFramework &HIR = FAM.getResult<HIRFrameworkAnalysis>(F).get();
    CGVisitor Lowering(F, HIR, ForceBasePtrSplat, PreserveRegionOptReport);
    const ShouldCodeGenUtils Should(F);
    const unsigned Verbosity = OptReportOptions::getVerbosity();
    const bool MetadataTree = OptReportOptions::shouldUseMetadataTree();
    for (HLRegion *Region : HIR.getRegions()) {
      const unsigned Num = Region->getIndex();
      // A region the lowering cannot handle keeps its old code, cleaned,
      // when no transform changed it. A lowered region has handed on its
      // reports.
      if (Should.shouldLower(Num, Region->isModified())) {
        if (Lowering.lower(Region)) {
          Changed = true;
          continue;
        }
        if (const Instruction *I = Lowering.getUnloweredInstruction())
          refuseInstruction(F, Region, *I);
        else if (Region->isModified())
          refuseLowering(F, Region);
      }
      if (Verbosity != OptReportVerbosity::None && MetadataTree) {
        if (!PreserveRegionOptReport)
          Region->collapseIROptReport();
      } else if (!MetadataTree && Verbosity >= OptReportVerbosity::Medium &&
                 !Should.codeGenHasBeenDisabled(Num) && HIR.getHLNodeUtilsPtr()) {
        writeLoopReportsIntoLoopIDs(Region, *HIR.getHLNodeUtilsPtr());
      }
    }
    // Once every region is done, whose HIR may name the copies of others:
    // deconstruction marks inside the regions and outside them (the roots
    // of live ranges before a region, the live-out phis at its successor).
    Changed |= removeDeconstructionMarks(F);
    if (HLNodeUtils *HNU = HIR.getHLNodeUtilsPtr(); HNU && HNU->getFirstDummyInst()) {
      HNU->eraseDummyInsts();
      Changed = true;
    }
  }
  // The markers are read by no analysis: dropping them keeps every result
  // valid.
  F.removeFnAttr(PreLoopOptAttr);
  F.removeFnAttr(SSADeconstructedAttr);
  if (!Changed)
    return Unchanged;
  // The regions' code is new and their successors read values equal to
  // the old live-outs; the copies that go stood for their operands.
  PreservedAnalyses PA;
  PA.preserve<GlobalsAA>();
  PA.preserve<AndersensAA>();
  return PA;
}
