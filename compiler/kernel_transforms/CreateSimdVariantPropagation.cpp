//===- CreateSimdVariantPropagation.cpp - Requested SIMD variants ---------===//

#include "CreateSimdVariantPropagation.h"

#include "Utils/VectorizerUtils.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <set>
#include <string>
#include <vector>

using namespace llvm;

// Gathers variant requests from calls to creator functions, then writes them to the target
// functions named by the first argument. Collecting before writing lets several calls for one
// target merge, with equal request strings kept once and first-seen order preserved. Nothing
// happens when the option is off, and run turns the result into the set of preserved analyses.
bool CreateSimdVariantPropagation::runImpl(Module &M) {
  if (!SYCLEnableVectorVariantPasses)
    return false;
  MapVector<Function *, SetVector<std::string, std::vector<std::string>, std::set<std::string>>>
      Requests;
  for (Function &Creator : M) {
    if (Creator.hasOptNone() || !VectorizerUtils::isSimdVariantCreator(Creator.getName()))
      continue;
    for (User *U : Creator.users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledOperand() != &Creator || Call->arg_size() == 0)
        continue;
      auto *Target = dyn_cast<Function>(Call->getArgOperand(0)->stripPointerCasts());
      if (!Target || !Call->hasFnAttr("vector-variants"))
        continue;
      Requests[Target].insert(Call->getFnAttr("vector-variants").getValueAsString().str());
    }
  }
  for (auto &[F, Names] : Requests) {
    // With "a" already present and requests "b", "c" and "b", the attribute becomes "a,b,c".
    std::string Value;
    if (F->hasFnAttribute("vector-variants")) {
      Value = F->getFnAttribute("vector-variants").getValueAsString().str();
      Value += ',';
    }
    Value += join(Names, ",");
    F->addFnAttr("vector-variants", Value);
  }
  return !Requests.empty();
}

PreservedAnalyses CreateSimdVariantPropagation::run(Module &M, ModuleAnalysisManager &) {
  if (!runImpl(M))
    return PreservedAnalyses::all();
  // Only function attributes change, so the call graph and control flow stay valid.
  PreservedAnalyses PA;
  PA.preserve<CallGraphAnalysis>();
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
