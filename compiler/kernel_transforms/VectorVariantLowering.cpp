//===- VectorVariantLowering.cpp - Target ISA for call-site variants ------===//

#include "VectorVariantLowering.h"

#include "Utils/VFABIDemangle.h"
#include "Utils/VectorizerUtils.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/InstrTypes.h"

using namespace llvm;

// Rewrites the "vector-variants" list of each call so that entries with an unknown instruction set
// name the pass's own ISA. runImpl walks the calls of every defined function not marked optnone,
// rebuilds the list entry by entry, and replaces the attribute only if an entry was recoded; run
// turns its result into the set of preserved analyses.
bool VectorVariantLowering::runImpl(Module &M) {
  if (!SYCLEnableVectorVariantPasses)
    return false;
  bool Changed = false;
  for (Function &F : M) {
    if (F.isDeclaration() || F.hasOptNone())
      continue;
    for (Instruction &I : instructions(F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call || !Call->getAttributes().hasFnAttr("vector-variants"))
        continue;
      SmallVector<StringRef, 4> Names;
      SplitString(Call->getAttributes().getFnAttr("vector-variants").getValueAsString(), Names,
                  ",");
      SmallVector<std::string, 4> Rebuilt;
      bool Recoded = false;
      for (StringRef Name : Names) {
        std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Name);
        // Names that do not demangle and names with a known ISA are copied as they are, so the
        // list keeps its length and order.
        if (!Info || Info->ISA != VFISAKind::Unknown) {
          Rebuilt.push_back(Name.str());
          continue;
        }
        CompilationUtils::NamedVFInfo Variant{*Info, Name.str()};
        Variant.Info.ISA = m_ISA;
        Variant.recomputeNames();
        // The full name, so that the entry still reads as a variant.
        Rebuilt.push_back(Variant.FullName);
        Recoded = true;
      }
      if (!Recoded)
        continue;
      Call->removeFnAttr("vector-variants");
      Call->addFnAttr(Attribute::get(Call->getContext(), "vector-variants", join(Rebuilt, ",")));
      Changed = true;
    }
  }
  return Changed;
}

PreservedAnalyses VectorVariantLowering::run(Module &M, ModuleAnalysisManager &) {
  if (!runImpl(M))
    return PreservedAnalyses::all();
  // Only attribute strings on calls change, so call edges and basic blocks stay as they were.
  PreservedAnalyses PA;
  PA.preserve<CallGraphAnalysis>();
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
