//===- PragmaOmpOrderedSimdExtractPass.cpp - Ordered-SIMD bodies out ------===//

#include "Transforms/PragmaOmpOrderedSimdExtractPass.h"

#include "Analysis/WRegionInfo.h"
#include "InlineReportHooks.h"
#include "Utils/VFABIDemangle.h"
#include "WRegionInfo/WRegion.h"
#include "WRegionInfo/WRegionKinds.h"
#include "andersen/AndersensAA.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/CodeExtractor.h"

#include <string>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// The blocks reached depth first from `Entry` without going past `Exit`
/// (which is included).
SmallVector<BasicBlock *, 16> seseDepthFirst(BasicBlock *Entry, BasicBlock *Exit) {
  // Blocks are marked when pushed, not when popped, so a block with several predecessors is listed
  // once. Entry comes out first, which matters because CodeExtractor takes the first block as the
  // region's header.
  SmallVector<BasicBlock *, 16> Blocks;
  SmallPtrSet<BasicBlock *, 16> Seen;
  SmallVector<BasicBlock *, 16> Stack{Entry};
  Seen.insert(Entry);
  while (!Stack.empty()) {
    BasicBlock *BB = Stack.pop_back_val();
    Blocks.push_back(BB);
    if (BB == Exit)
      continue;
    // Reversed so that the first successor is visited first.
    SmallVector<BasicBlock *, 4> Succs(successors(BB));
    for (BasicBlock *Succ : reverse(Succs))
      if (Seen.insert(Succ).second)
        Stack.push_back(Succ);
  }
  return Blocks;
}

/// The vector-function-ABI name of an outlined region of `F`:
/// "_Z" when the scalar name starts with a digit, the scalar name, what
/// follows F's name in the outlined function's name, "_" and `Number`.
std::string vectorVariantRegionName(const Function &F, const Function &Outlined,
                                    unsigned Number) {
  // A name that does not demangle leaves the outlined function's own name in use.
  std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(F.getName());
  if (!Info)
    return Outlined.getName().str();
  std::string Name;
  if (!Info->ScalarName.empty() && isDigit(Info->ScalarName.front()))
    Name = "_Z";
  Name += Info->ScalarName;
  const StringRef Current = Outlined.getName();
  // For F named _ZGVbN4v_foo with scalar name foo, an outlined _ZGVbN4v_foo.ordered.simd.region
  // and Number 2 give foo.ordered.simd.region_2.
  const size_t At = Current.find(F.getName());
  if (At != StringRef::npos)
    Name += Current.substr(At + F.getName().size()).str();
  Name += "_";
  Name += std::to_string(Number);
  return Name;
}

} // namespace

// Only records the region; extraction waits until the whole graph has been walked, since it
// changes the blocks the graph refers to.
void OrderedSimdWRegionVisitor::preVisit(WRegionNode *W) {
  if (W->getWRegionKindID() == WRegionNode::WRN_KIND_WRNOrderedNode && W->getIsSIMD())
    Regions.push_back(W);
}

bool PragmaOmpOrderedSimdExtractImpl::runImpl(Module &M,
                                              function_ref<DominatorTree *(Function &)> GetDT,
                                              function_ref<WRegionInfo *(Function &)> GetWRInfo,
                                              LoopOptLimiter Limiter) {
  // Listed up front because extraction adds functions to the module, and those must not be visited
  // in their turn.
  SmallVector<Function *, 16> Functions;
  for (Function &F : M)
    if (!F.isDeclaration() && doesLoopOptPipelineAllowToRun(Limiter, F))
      Functions.push_back(&F);

  for (unsigned FIdx = 0; FIdx < Functions.size(); ++FIdx) {
    Function &F = *Functions[FIdx];
    DominatorTree *DT = GetDT(F);
    WRegionInfo *WRInfo = GetWRInfo(F);
    WRInfo->buildWRGraph();
    SmallVector<WRegionNode *, 4> Regions;
    OrderedSimdWRegionVisitor Visitor(Regions);
    // Depth first, children in order.
    std::function<void(WRegionNode *)> Visit = [&](WRegionNode *W) {
      Visitor.preVisit(W);
      for (WRegionNode *Child : W->getChildren())
        Visit(Child);
    };
    if (auto *Graph = WRInfo->getWRGraph())
      for (WRegionNode *W : *Graph)
        Visit(W);

    for (unsigned RIdx = 0; RIdx < Regions.size(); ++RIdx) {
      WRegionNode *R = Regions[RIdx];
      SmallVector<BasicBlock *, 16> Blocks =
          seseDepthFirst(R->getEntryBBlock(), R->getExitBBlock());
      // Inputs and outputs are passed as separate arguments rather than in one struct, and blocks
      // that contain allocas are accepted.
      CodeExtractor Extractor(Blocks, DT, /*AggregateArgs=*/false, /*BFI=*/nullptr,
                              /*BPI=*/nullptr, /*AC=*/nullptr, /*AllowVarArgs=*/false,
                              /*AllowAlloca=*/true, /*AllocationBlock=*/nullptr,
                              "ordered.simd.region");
      // Built anew for each region because the cache describes F's blocks and allocas, which the
      // previous extraction may have changed.
      CodeExtractorAnalysisCache Cache(F);
      // A region that cannot be extracted stays in place, and the loop goes on with the next.
      if (!Extractor.isEligible())
        continue;
      Function *Outlined = Extractor.extractCodeRegion(Cache);
      if (!Outlined)
        continue;
      // The sum is not unique by itself: function 1 with region 2 and function 2 with region 1
      // both give 3. If the full name is already taken in the module, setName makes it distinct.
      if (F.getName().size() >= 4 && F.getName().starts_with("_ZGV"))
        Outlined->setName(vectorVariantRegionName(F, *Outlined, FIdx + RIdx));
      // Must go before AlwaysInline is added, as LLVM's verifier rejects a function that has both
      // attributes.
      Outlined->removeFnAttr(Attribute::NoInline);
      Outlined->addFnAttr(Attribute::AlwaysInline);
      // The extractor copies F's string attributes to the new function, so a list meant for F
      // would otherwise stay on the region.
      Outlined->removeFnAttr("vector-variants");
      // The extractor makes one call of the new function, in F.
      for (User *U : Outlined->users())
        if (auto *Call = dyn_cast<CallBase>(U); Call && Call->getFunction() == &F) {
          InlineReportHooks::doOutlining(F, *Outlined, *Call);
          break;
        }
    }
  }
  // Reports a change even when no region was found.
  return true;
}

PreservedAnalyses PragmaOmpOrderedSimdExtractPass::run(Module &M, ModuleAnalysisManager &MAM) {
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  // Analyses are fetched per function when runImpl asks for them, so functions it skips cost
  // nothing here.
  auto GetDT = [&](Function &F) { return &FAM.getResult<DominatorTreeAnalysis>(F); };
  auto GetWRInfo = [&](Function &F) { return &FAM.getResult<WRegionInfoAnalysis>(F); };
  PragmaOmpOrderedSimdExtractImpl().runImpl(M, GetDT, GetWRInfo, LoopOptLimiter::None);
  // Extraction rewrites control flow and adds functions, so all but the two alias analyses below
  // are given up, whatever runImpl returned.
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.preserve<AndersensAA>();
  PA.preserve<GlobalsAA>();
  return PA;
}
