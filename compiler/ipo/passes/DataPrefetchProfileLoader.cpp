//===- DataPrefetchProfileLoader.cpp - Prefetch regions from cache-miss profiles -===//

#include "DataPrefetchProfileLoader.h"

#include "SampleProfileFile.h"

#include "DirectiveCalls.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <limits>

using namespace llvm;

static cl::opt<std::string> CacheMissesProfileFile("cache-misses-profile-file", cl::init(""),
                                                   cl::Hidden,
                                                   cl::desc("Path to the cache misses profile"));

static cl::opt<std::string> AllLoadsProfileFile("all-loads-profile-file", cl::init(""),
                                                cl::Hidden,
                                                cl::desc("Path to the all loads profile"));

static cl::opt<uint64_t> CacheMissThreshold(
    "profile-dataprefetch-threshold", cl::init(15), cl::Hidden,
    cl::desc("Percent of cache-misses after which a load should be concidered for data "
             "prefetching"));

namespace {

/// The directive call closest before the loop, along the preheader's single
/// predecessors, is the entry of a region: the loop is already under one.
bool isUnderDirective(const Loop &L) {
  SmallPtrSet<const BasicBlock *, 8> Seen;
  for (const BasicBlock *BB = L.getLoopPreheader(); BB && Seen.insert(BB).second;
       BB = BB->getSinglePredecessor()) {
    for (const Instruction &I : reverse(*BB)) {
      bool IsEntry = false;
      if (directive_calls::isRegionDirective(&I, &IsEntry))
        return IsEntry;
    }
  }
  return false;
}

/// The miss percentage M x 100 / A in single precision, truncated; counts
/// too large for the result give the largest value.
uint64_t missPercentage(uint64_t Misses, uint64_t Loads) {
  const float Percent = static_cast<float>(Misses) * 100.0f / static_cast<float>(Loads);
  if (!(Percent < 18446744073709551616.0f))
    return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(Percent);
}

} // namespace

bool DataPrefetchProfileLoaderPass::checkNeedToRun() {
  return !CacheMissesProfileFile.empty() && !AllLoadsProfileFile.empty();
}

bool DataPrefetchProfileLoaderPass::loadProfiles(LLVMContext &Ctx) {
  if (CacheMissReader && AllLoadsReader)
    return true;
  if (!checkNeedToRun())
    return false;
  if (!ReaderContext)
    ReaderContext = createSampleProfileReaderContext();
  if (!CacheMissReader) {
    CacheMissReader = readSampleProfileFile(CacheMissesProfileFile, *ReaderContext, Ctx);
    if (!CacheMissReader)
      return false;
  }
  AllLoadsReader = readSampleProfileFile(AllLoadsProfileFile, *ReaderContext, Ctx);
  return AllLoadsReader != nullptr;
}

bool DataPrefetchProfileLoaderPass::processFunction(Function &F, LoopInfo &LI) {
  const sampleprof::FunctionSamples *Misses = CacheMissReader->getSamplesFor(F);
  const sampleprof::FunctionSamples *Loads = AllLoadsReader->getSamplesFor(F);
  if (!Misses || !Loads)
    return false;

  SmallVector<Loop *, 8> Innermost;
  for (Loop *L : LI.getLoopsInPreorder())
    if (L->isInnermost())
      Innermost.push_back(L);

  Module &M = *F.getParent();
  LLVMContext &Ctx = M.getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  bool Changed = false;
  for (Loop *L : Innermost) {
    if (!L->getStartLoc() || isUnderDirective(*L) || !L->isLoopSimplifyForm())
      continue;
    BasicBlock *Exiting = L->getExitingBlock();
    BasicBlock *Exit = L->getExitBlock();
    if (!Exiting || !Exit)
      continue;
    BasicBlock *Preheader = L->getLoopPreheader();
    FunctionCallee Entry = M.getOrInsertFunction(directive_calls::DirectiveEntryName,
                                                 Type::getTokenTy(Ctx));

    SetVector<Value *> Bases;
    for (BasicBlock *BB : L->blocks()) {
      for (Instruction &I : *BB) {
        auto *Load = dyn_cast<LoadInst>(&I);
        if (!Load || !Load->getDebugLoc())
          continue;
        const DILocation *DIL = Load->getDebugLoc().get();
        const sampleprof::LineLocation Loc(sampleprof::FunctionSamples::getOffset(DIL),
                                           DIL->getColumn());
        const std::optional<uint64_t> MissCount = getBodySampleCount(*Misses, Loc);
        if (!MissCount || *MissCount == 0)
          continue;
        const std::optional<uint64_t> LoadCount = getBodySampleCount(*Loads, Loc);
        if (!LoadCount || *LoadCount == 0)
          continue;
        if (missPercentage(*MissCount, *LoadCount) < CacheMissThreshold)
          continue;
        Value *Base = getUnderlyingObject(Load->getPointerOperand(), 10);
        if (!Base)
          continue;
        if (auto *BaseLoad = dyn_cast<LoadInst>(Base))
          if (auto *Global = dyn_cast<GlobalValue>(BaseLoad->getPointerOperand()))
            Base = Global;
        auto *BaseInst = dyn_cast<Instruction>(Base);
        if (!BaseInst || !L->contains(BaseInst))
          Bases.insert(Base);
      }
    }
    if (Bases.empty())
      continue;

    SmallVector<OperandBundleDef, 8> Bundles;
    Bundles.emplace_back("DIR.PRAGMA.PREFETCH_LOOP", ArrayRef<Value *>());
    Bundles.emplace_back("QUAL.PRAGMA.ENABLE", ConstantInt::get(I32, 1));
    Constant *Unset = ConstantInt::getSigned(I32, -1);
    for (Value *Base : Bases) {
      Bundles.emplace_back("QUAL.PRAGMA.VAR", Base);
      Bundles.emplace_back("QUAL.PRAGMA.HINT", Unset);
      Bundles.emplace_back("QUAL.PRAGMA.DISTANCE", Unset);
    }
    CallInst *Begin =
        CallInst::Create(Entry, {}, Bundles, "", Preheader->getTerminator()->getIterator());
    FunctionCallee ExitFn = M.getOrInsertFunction(
        directive_calls::DirectiveExitName, Type::getVoidTy(Ctx), Type::getTokenTy(Ctx));
    OperandBundleDef End("DIR.PRAGMA.END.PREFETCH_LOOP", ArrayRef<Value *>());
    CallInst::Create(ExitFn, {Begin}, {End}, "", Exit->getFirstNonPHIOrDbg());
    Changed = true;
  }
  return Changed;
}

PreservedAnalyses DataPrefetchProfileLoaderPass::run(Module &M, ModuleAnalysisManager &MAM) {
  if (!loadProfiles(M.getContext()))
    return PreservedAnalyses::all();
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  bool Changed = false;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    if (processFunction(F, FAM.getResult<LoopAnalysis>(F))) {
      Changed = true;
      PreservedAnalyses PA;
      PA.preserveSet<CFGAnalyses>();
      FAM.invalidate(F, PA);
    }
  }
  if (!Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
