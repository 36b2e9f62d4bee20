//===- HIRRegionIdentification.cpp - Which loop nests become HIR ----------===//

#include "HIRRegionIdentification.h"

#include "HIRGenerability.h"
#include "HIRRegionCostModel.h"

#include "analyses/KeltoOptLevel.h"

#include "OptReportOptions.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::loopopt;

// Chooses which loops of a function become HIR regions, all within the constructor. runImpl either
// makes one region of the whole function or lets formRegions search each top-level nest from the
// inside out. isGenerableLoopnest collects the largest acceptable loops, asking isSelfGenerable
// about structure, contents and, through the cost model, profit. The collected loops are grouped
// into spans, and createRegion turns each span into an IRRegion and marks its blocks as taken. The
// analysis and pass wrappers at the end compute, force or print the result.
StressTestingMode llvm::loopopt::StressTestingVal = StressOff;

// The value lives in the global above rather than in the option, so the cost model can read it
// too; StressMax turns throttling off there.
static cl::opt<StressTestingMode, true> StressTestingOption(
    "loopopt-stress-testing-mode", cl::location(StressTestingVal), cl::init(StressOff),
    cl::Hidden, cl::ValueOptional, cl::desc("Stress testing mode for loopopt"),
    cl::values(clEnumValN(StressOff, "0", "Disable stress testing mode"),
               clEnumValN(StressLow, "1", "Enable stress testing by relaxing thresholds a bit"),
               clEnumValN(StressMore, "2",
                          "Enable stress testing by relaxing thresholds more than in low mode"),
               clEnumValN(StressMax, "3",
                          "Enable stress testing by relaxing thresholds as much as we can"),
               clEnumValN(StressMore, "", "")));

static cl::list<std::string>
    DisableRegionsFuncList("disable-hir-regions-func-list", cl::CommaSeparated, cl::Hidden,
                           cl::desc("Disables HIR region creation for the given list of "
                                    "functions."));

static cl::opt<bool> CreateFunctionLevelRegion(
    "hir-create-function-level-region", cl::init(false), cl::Hidden,
    cl::desc("force HIR to create a single function level region instead of creating regions "
             "for individual loopnests"));

static cl::list<std::string> CreateFunctionLevelRegionFilterFunc(
    "hir-create-function-level-region-filter-func", cl::CommaSeparated, cl::ReallyHidden,
    cl::desc("force HIR to create a single region for the given function."));

static cl::opt<bool> DisableFusionRegions(
    "disable-hir-create-fusion-regions", cl::init(false), cl::Hidden,
    cl::desc("Disable HIR to create regions for multiple loopssuitable for loop fusion"));

static cl::opt<bool>
    DisablePragmaBailout("disable-hir-pragma-bailout", cl::init(false), cl::Hidden,
                         cl::desc("Disable HIR bailout for non unroll/vectorizer loop metadata"));

static cl::opt<unsigned> RegionNumberThreshold(
    "hir-region-number-threshold", cl::init(0), cl::Hidden,
    cl::desc("Threshold for number of regions to create HIR for, 0 means no threshold"));

static cl::opt<bool> RegionPrintCostModelStats(
    "hir-region-print-cost-model-stats", cl::init(false), cl::Hidden,
    cl::desc("Print statistics used by the cost model to decide whether to build HIR region"));

AnalysisKey HIRRegionIdentificationAnalysis::Key;

namespace {

// Names must match exactly; there are no patterns or prefixes.
bool isListed(const cl::list<std::string> &List, StringRef Name) {
  return llvm::any_of(List, [Name](const std::string &S) { return S == Name; });
}

/// Sets the current loop of the scoped analysis for one count query.
const SCEV *currentLoopCount(ScopedScalarEvolution &SE, const Loop &L) {
  SE.setCurrentLoop(&L);
  const SCEV *Count = SE.getBackedgeTakenCount(&L, ScalarEvolution::Exact);
  // Cleared again so that later queries do not run with this loop still set as the current one.
  SE.setCurrentLoop(nullptr);
  return Count;
}

const Loop *outermostAncestor(const Loop *L) {
  while (L->getParentLoop())
    L = L->getParentLoop();
  return L;
}

} // namespace

HIRRegionIdentification::HIRRegionIdentification(Function &F, LoopInfo &LI, DominatorTree &DT,
                                                 PostDominatorTree &PDT, AssumptionCache &AC,
                                                 ScalarEvolution &SE, TargetLibraryInfo &TLI,
                                                 unsigned OptLevel)
    : Func(&F), LI(&LI), DT(&DT), PDT(&PDT), SE(&SE), TLI(&TLI),
      ScopedSE(std::make_unique<ScopedScalarEvolution>(F, TLI, AC, DT, LI,
                                                       /*AllowNoWrapFallback=*/true)),
      OptLevel(OptLevel) {
  (void)RegionNumberThreshold;
  (void)RegionPrintCostModelStats;
  runImpl(F);
  // The post-dominator tree is needed only while regions are formed. After construction the
  // pointer is null, so isSelfGenerable and shouldThrottleLoop must not be called any more.
  this->PDT = nullptr;
}

HIRRegionIdentification::~HIRRegionIdentification() = default;

// Besides its own preservation, the result depends on the loop info, dominator tree and scalar
// evolution it keeps pointers to; if one of them is recomputed, the regions go too. The
// post-dominator tree is not checked because its pointer was dropped.
bool HIRRegionIdentification::invalidate(Function &F, const PreservedAnalyses &PA,
                                         FunctionAnalysisManager::Invalidator &Inv) {
  auto Checker = PA.getChecker<HIRRegionIdentificationAnalysis>();
  return !(Checker.preserved() || Checker.preservedSet<AllAnalysesOn<Function>>()) ||
         Inv.invalidate<LoopAnalysis>(F, PA) || Inv.invalidate<DominatorTreeAnalysis>(F, PA) ||
         Inv.invalidate<ScalarEvolutionAnalysis>(F, PA);
}

void HIRRegionIdentification::runImpl(Function &F) {
  if (F.hasOptNone() || isListed(DisableRegionsFuncList, F.getName()))
    return;
  bool Try = false;
  // A non-empty filter list takes precedence over the plain flag: functions it does not name can
  // then get a function-level region only through the tests further down.
  if (!CreateFunctionLevelRegionFilterFunc.empty() &&
      isListed(CreateFunctionLevelRegionFilterFunc, F.getName()))
    Try = true;
  else if (CreateFunctionLevelRegionFilterFunc.empty() && CreateFunctionLevelRegion)
    Try = true;
  else if (F.hasFnAttribute("prefer-function-level-region") || isLoopConcatenationCandidate())
    Try = true;
  else if (F.hasFnAttribute("has-local-scope-heap-alloc"))
    Try = hasStridedLocalHeapAllocation(F);
  // Wanting a function-level region is not enough. If the function does not qualify, the usual
  // loop regions are formed instead.
  if (Try && canFormFunctionLevelRegion(F))
    createFunctionLevelRegion(F);
  else
    formRegions(F);
}

void HIRRegionIdentification::formRegions(Function &F) {
  SmallVector<const Loop *, 32> GenerableLoops;
  const auto &TopLevel = LI->getTopLevelLoops();
  // The stock analysis keeps, per expression, a list of every loop and
  // block it was asked about (the constants of all counts among them) and
  // searches it linearly: past a few hundred loops it forgets everything
  // between nests, and the spans below read the counts kept here.
  constexpr unsigned LoopsBetweenForgets = 128;
  ScalarEvolution &Stock = ScopedSE->getUnscopedSE();
  unsigned LoopsSinceForget = 0;
  // LoopInfo keeps top-level loops in reverse program order, so walking backwards visits the nests
  // in program order.
  for (auto It = TopLevel.rbegin(), E = TopLevel.rend(); It != E; ++It) {
    unsigned Depth = 0;
    const size_t Before = GenerableLoops.size();
    isGenerableLoopnest(**It, Depth, GenerableLoops);
    // Only the loops added by this nest are handled, and their counts are stored before a forget
    // below can drop them.
    for (const Loop *G : drop_begin(GenerableLoops, Before))
      GenerableLoopCounts[G] = Stock.getBackedgeTakenCount(G);
    // Inner loops count as well. Nests of 100 and 40 loops reach 140, which is past 128, so the
    // analysis is cleared after the second nest and counting starts again at 0.
    LoopsSinceForget += (*It)->getLoopsInPreorder().size();
    if (LoopsSinceForget >= LoopsBetweenForgets) {
      Stock.forgetAllLoops();
      LoopsSinceForget = 0;
    }
  }
  if (DisableFusionRegions) {
    for (const Loop *G : GenerableLoops)
      createRegion({G}, nullptr);
  } else {
    SmallVector<LoopSpan, 8> Spans;
    computeLoopSpansForFusion(GenerableLoops, Spans);
    for (const LoopSpan &Span : Spans)
      createRegion(Span.first, &Span.second);
  }
  // Comes last, when RegionBBlocks already holds the blocks of every loop region.
  formRegionsForLoopMaterialization(F);
}

// Works from the inside out and returns true only if the whole nest down from L can be part of a
// larger region. When L itself qualifies, it alone is added and stands for its subloops. Otherwise
// the loops collected from the children are passed up: if A qualifies and its sibling B does not,
// their parent is ruled out and A remains as a candidate of its own. Depth is the nest's height, 1
// for an innermost loop.
bool HIRRegionIdentification::isGenerableLoopnest(const Loop &L, unsigned &Depth,
                                                  SmallVectorImpl<const Loop *> &GenerableLoops) {
  Depth = 0;
  bool ChildFailed = false;
  SmallVector<const Loop *, 8> ChildGenerable;
  for (const Loop *Child : L.getSubLoops()) {
    unsigned ChildDepth = 0;
    if (isGenerableLoopnest(*Child, ChildDepth, ChildGenerable))
      Depth = std::max(Depth, ChildDepth);
    else
      ChildFailed = true;
  }
  // A loop whose count the stock analysis cannot compute safely is left
  // alone before anything asks for it.
  if (!ChildFailed && !ScopedSE->hasDeepExitTest(L)) {
    // The scope must be set before isSelfGenerable asks for the loop's count. It covers the whole
    // nest that contains L, not just L.
    ScopedSE->setScopeOverUnchangedIR({outermostAncestor(&L)});
    Depth += 1;
    bool IsUnknownLoop = false;
    if (isSelfGenerable(L, Depth, /*AssumeGenerable=*/false, IsUnknownLoop)) {
      GenerableLoops.push_back(&L);
      // A loop reported as unknown still becomes a candidate, but returning false keeps every
      // enclosing loop from absorbing it.
      return !IsUnknownLoop;
    }
  }
  GenerableLoops.append(ChildGenerable.begin(), ChildGenerable.end());
  return false;
}

// Checks structure first, then the blocks, then cost. With AssumeGenerable the block checks over
// the loop and the cost model are skipped, and IsUnknownLoop is left untouched.
bool HIRRegionIdentification::isSelfGenerable(const Loop &L, unsigned NestLevel,
                                              bool AssumeGenerable, bool &IsUnknownLoop) const {
  // The level counts from the innermost loop as 1, so nests of up to nine levels pass.
  if (NestLevel >= 10 || !L.isLoopSimplifyForm())
    return false;
  SmallVector<const BasicBlock *, 32> DirectiveBBs;
  const bool IsDirectiveLoop = isLoopWithDirective(L, *LI, &DirectiveBBs, nullptr, nullptr);
  // Loop metadata is checked only for loops without a directive. For directive loops the blocks
  // holding the directives are checked instead.
  if (MDNode *LoopID = L.getLoopID())
    if (!IsDirectiveLoop && !DisablePragmaBailout && !isSupportedMetadata(LoopID))
      return false;
  if (IsDirectiveLoop)
    for (const BasicBlock *BB : DirectiveBBs)
      if (!isGenerable(BB, &L))
        return false;
  const BasicBlock *Latch = L.getLoopLatch();
  if (!Latch || !DT->getNode(Latch) || !PDT->getNode(Latch))
    return false;
  // The loop must end in a conditional branch on an instruction; the cast further down relies on
  // that.
  const auto *LatchBr = dyn_cast<BranchInst>(Latch->getTerminator());
  if (!LatchBr || !LatchBr->isConditional() || !isa<Instruction>(LatchBr->getCondition()))
    return false;
  const SCEV *BTC = currentLoopCount(*ScopedSE, L);
  // An all-ones count would wrap to zero when one is added to get the iterations: for i32,
  // 4294967295 taken back edges mean 2^32 iterations, which i32 cannot hold.
  if (const auto *C = dyn_cast<SCEVConstant>(BTC))
    if (C->getAPInt().isAllOnes())
      return false;
  if (!AssumeGenerable && !areBBlocksGenerable(L))
    return false;
  // With large integers allowed, this still refuses a loop whose controlling induction variable is
  // wider than 64 bits.
  if (AllowLargeIntegers) {
    SmallPtrSet<const Instruction *, 8> Visited;
    const Instruction *IV =
        findIVDefInHeader(L, cast<Instruction>(LatchBr->getCondition()), Visited);
    if (IV && IV->getType()->isIntegerTy() && IV->getType()->getIntegerBitWidth() > 64)
      return false;
  }
  if (AssumeGenerable)
    return true;
  return !shouldThrottleLoop(L, BTC, IsUnknownLoop);
}

unsigned HIRRegionIdentification::getInstThreshold() const {
  return getLoopOrBBInstThreshold(OptLevel);
}

// Builds one region from a non-empty list of loops. The entry defaults to the first loop's header
// and the exit to the last loop's latch; a preheader or directive blocks can change that. Blocks
// outside the loops are gathered in NonLoopBBs and appended after the loop blocks.
void HIRRegionIdentification::createRegion(
    ArrayRef<const Loop *> Loops, const SmallPtrSetImpl<const BasicBlock *> *IntermediateBBs) {
  const Loop *First = Loops.front();
  const Loop *Last = Loops.back();
  IRRegion::BBlockList NonLoopBBs;
  if (IntermediateBBs && !IntermediateBBs->empty()) {
    // In function order, so that regions do not depend on where blocks sit
    // in memory.
    if (BlockOrder.empty()) {
      // The numbering is built on first need and reused by later regions, so the function's blocks
      // are walked only once.
      unsigned Index = 0;
      for (const BasicBlock &BB : *Func)
        BlockOrder[&BB] = Index++;
    }
    NonLoopBBs.append(IntermediateBBs->begin(), IntermediateBBs->end());
    llvm::sort(NonLoopBBs, [this](const BasicBlock *A, const BasicBlock *B) {
      return BlockOrder.lookup(A) < BlockOrder.lookup(B);
    });
  }
  BasicBlock *EntryBB = First->getHeader();
  BasicBlock *ExitBB = nullptr;

  // The preheader is considered for an innermost first loop with a constant count below 16, so at
  // most 16 iterations, or for a first loop with one exiting block and two middle convolution
  // subloops.
  if (BasicBlock *P = First->getLoopPreheader()) {
    bool Candidate = false;
    if (First->isInnermost()) {
      if (const auto *C = dyn_cast<SCEVConstant>(SE->getBackedgeTakenCount(First)))
        Candidate = C->getAPInt().ult(16);
    } else {
      Candidate = First->getExitingBlock() && First->getSubLoops().size() == 2 &&
                  isMiddleConvolutionLoop(*First->getSubLoops()[0]) &&
                  isMiddleConvolutionLoop(*First->getSubLoops()[1]);
    }
    auto isDirectiveLoop = [&] {
      if (!First->getExitBlock())
        return false;
      Instruction *Begin = getBeginLoopDirective(*First, *LI);
      return Begin && Begin->getParent();
    };
    // The block may not be the function's entry or belong to an earlier region, and must itself be
    // generable and below the instruction limit, its terminator not counted. Directive loops are
    // left out, and every loop of the region needs a single exiting block.
    if (Candidate && P != &P->getParent()->getEntryBlock() && !RegionBBlocks.contains(P) &&
        !isDirectiveLoop() &&
        llvm::all_of(Loops, [](const Loop *L) { return L->getExitingBlock() != nullptr; }) &&
        isGenerable(P, nullptr) && P->size() - 1 < getInstThreshold()) {
      EntryBB = P;
      NonLoopBBs.push_back(P);
    }
  }

  IRRegion::BBlockList BBlocks;
  for (const Loop *L : Loops) {
    // Only the first loop is given the entry block to change and only the last the exit block, so
    // loops in the middle cannot move the region's bounds.
    isLoopWithDirective(*L, *LI, &NonLoopBBs, L == First ? &EntryBB : nullptr,
                        L == Last ? &ExitBB : nullptr);
    BBlocks.append(L->block_begin(), L->block_end());
  }
  // Must follow the loop above, which may still add directive blocks to NonLoopBBs.
  BBlocks.append(NonLoopBBs.begin(), NonLoopBBs.end());

  OptReport Report;
  // When reports are kept as metadata, the existing reports of the region's loops are gathered
  // under a new node titled "HIR". Loops without a report are skipped.
  if (OptReportOptions::getVerbosity() != 0 && OptReportOptions::shouldUseMetadataTree()) {
    OptReport::TreeGrouper Grouper(OptReport::fromMetadata(Func->getMetadata(OptReport::Tag)));
    for (const Loop *L : Loops)
      if (OptReport R = OptReport::findOptReportInLoopID(L->getLoopID()))
        Grouper.addDescendant(R);
    Report = OptReport::createEmptyOptReport(Func->getContext());
    Report.setTitle("HIR");
    Grouper.groupUnder(Report);
  }

  if (!ExitBB)
    ExitBB = Last->getLoopLatch();
  IRRegions.emplace_back(EntryBB, ExitBB, BBlocks, NonLoopBBs, Loops, Report,
                         /*IsLoopMaterializationCandidate=*/false, /*IsFunctionLevel=*/false);
  // Later calls consult this set before they take a preheader into their own region.
  RegionBBlocks.insert(BBlocks.begin(), BBlocks.end());
}

namespace {

void printBlockList(raw_ostream &OS, StringRef Label, ArrayRef<const BasicBlock *> Blocks) {
  OS << "  " << Label << ":";
  for (const BasicBlock *BB : Blocks) {
    OS << ' ';
    BB->printAsOperand(OS, /*PrintType=*/false);
  }
  OS << '\n';
}

} // namespace

// Regions are numbered from 1 in the order they were created, and blocks appear in the order
// stored, so the output is stable only as long as createRegion keeps its ordering.
void HIRRegionIdentification::print(raw_ostream &OS) const {
  OS << "HIR regions of " << Func->getName() << ": " << IRRegions.size() << '\n';
  unsigned Number = 0;
  for (const IRRegion &R : IRRegions) {
    OS << "Region " << ++Number << '\n';
    OS << "  EntryBBlock: ";
    R.getEntryBBlock()->printAsOperand(OS, false);
    OS << "\n  ExitBBlock: ";
    if (R.getExitBBlock())
      R.getExitBBlock()->printAsOperand(OS, false);
    else
      OS << "none";
    OS << '\n';
    printBlockList(OS, "BBlocks", R.getBBlocks());
    printBlockList(OS, "NonLoopBBlocks", R.getNonLoopBBlocks());
    OS << "  OutermostLoops:";
    for (const Loop *L : R.getOutermostLoops()) {
      OS << ' ';
      L->getHeader()->printAsOperand(OS, false);
    }
    OS << "\n  IsLoopMaterializationCandidate: "
       << (R.isLoopMaterializationCandidate() ? "true" : "false")
       << "\n  IsFunctionLevel: " << (R.isFunctionLevel() ? "true" : "false") << '\n';
  }
}

HIRRegionIdentification HIRRegionIdentificationAnalysis::run(Function &F,
                                                             FunctionAnalysisManager &FAM) {
  auto &LI = FAM.getResult<LoopAnalysis>(F);
  auto &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  auto &PDT = FAM.getResult<PostDominatorTreeAnalysis>(F);
  auto &AC = FAM.getResult<AssumptionAnalysis>(F);
  auto &SE = FAM.getResult<ScalarEvolutionAnalysis>(F);
  auto &TLI = FAM.getResult<TargetLibraryAnalysis>(F);
  // Where no optimization level analysis is registered, level 2 is assumed, which also selects the
  // lower limits of the cost model.
  const unsigned OptLevel = FAM.isPassRegistered<KeltoOptLevelAnalysis>()
                               ? FAM.getResult<KeltoOptLevelAnalysis>(F).getOptLevel()
                               : KeltoOptLevel(2).getOptLevel();
  return HIRRegionIdentification(F, LI, DT, PDT, AC, SE, TLI, OptLevel);
}

PreservedAnalyses HIRRegionIdentificationRequirePass::run(Function &F,
                                                         FunctionAnalysisManager &FAM) {
  // Asking the manager for an unregistered analysis is an error, hence the test. The result is
  // discarded here; the call is made so that it is computed and cached for later passes.
  if (FAM.isPassRegistered<HIRRegionIdentificationAnalysis>())
    (void)FAM.getResult<HIRRegionIdentificationAnalysis>(F);
  return PreservedAnalyses::all();
}

PreservedAnalyses HIRRegionIdentificationPrinterPass::run(Function &F,
                                                          FunctionAnalysisManager &FAM) {
  FAM.getResult<HIRRegionIdentificationAnalysis>(F).print(OS);
  return PreservedAnalyses::all();
}
