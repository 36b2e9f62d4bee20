//===- SGSizeAnalysis.cpp - Emulation sizes of sub-group functions --------===//

#include "SGSizeAnalysis.h"

#include "Utils/CompilationUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Maps functions to the emulation sizes of the kernels that reach them, by walking the call graph
// from each kernel that has sub-groups and a size. The pass below builds the map once per module
// and the analysis manager caches it; the lookups and the printer only read it.
AnalysisKey SGSizeAnalysisPass::Key;

void SGSizeInfo::analyzeModule(Module &M) {
  CallGraph CG(M);
  for (Function *Kernel : CompilationUtils::getAllKernels(M)) {
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI KIMD(Kernel);
    // A kernel skipped here adds no size, but its callees can still get one from another kernel.
    if (!KIMD.KernelHasSubgroups.hasValue() || !KIMD.KernelHasSubgroups.get())
      continue;
    if (!KIMD.SubgroupEmuSize.hasValue())
      continue;
    unsigned Size = KIMD.SubgroupEmuSize.get();
    FuncToSizes[Kernel].insert(Size);

    // Depth first over the call graph, each node once per kernel. The
    // external node (unknown callees) and declarations end a path.
    SmallPtrSet<const CallGraphNode *, 32> Visited;
    SmallVector<const CallGraphNode *, 32> Work{CG[Kernel]};
    while (!Work.empty()) {
      const CallGraphNode *Node = Work.pop_back_val();
      if (!Visited.insert(Node).second)
        continue;
      const Function *F = Node->getFunction();
      if (!F || F->isDeclaration())
        continue;
      // A helper reached from kernels of sizes 8 and 16 ends up with both.
      FuncToSizes[F].insert(Size);
      for (const CallGraphNode::CallRecord &Record : *Node)
        Work.push_back(Record.second);
    }
  }
}

const SGSizeInfo::SizeSet &SGSizeInfo::getEmuSizes(const Function *F) const {
  // A shared empty set allows returning a reference without adding a key, which would make
  // hasEmuSize true.
  static const SizeSet Empty;
  auto It = FuncToSizes.find(F);
  return It == FuncToSizes.end() ? Empty : It->second;
}

void SGSizeInfo::print(raw_ostream &OS) const {
  if (FuncToSizes.empty())
    return;
  const Module *M = FuncToSizes.begin()->first->getParent();
  // The map is ordered by address, so walking the module instead keeps the output order stable
  // between runs.
  for (const Function &F : *M) {
    auto It = FuncToSizes.find(&F);
    if (It == FuncToSizes.end())
      continue;
    OS << F.getName() << ":";
    for (unsigned Size : It->second)
      OS << " " << Size;
    OS << "\n";
  }
}

bool SGSizeInfo::invalidate(Module &, const PreservedAnalyses &PA,
                            ModuleAnalysisManager::Invalidator &) {
  // The result is dropped unless the pass preserved this analysis or all module analyses.
  auto Checker = PA.getChecker<SGSizeAnalysisPass>();
  return !Checker.preserved() && !Checker.preservedSet<AllAnalysesOn<Module>>();
}

SGSizeInfo SGSizeAnalysisPass::run(Module &M, ModuleAnalysisManager &) {
  SGSizeInfo Info;
  Info.analyzeModule(M);
  return Info;
}

PreservedAnalyses SGSizeAnalysisPrinter::run(Module &M, ModuleAnalysisManager &MAM) {
  OS << "SGSizeInfo for module " << M.getName() << "\n";
  MAM.getResult<SGSizeAnalysisPass>(M).print(OS);
  return PreservedAnalyses::all();
}
