//===- SetPreferVectorWidthPass.cpp - Vector width for code generation ----===//

#include "SetPreferVectorWidthPass.h"
#include "Utils/VFABIDemangle.h"

#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

// Picks one register width for the whole module, from the option or the ISA, and stamps it on the
// functions that have not stated their own.
static cl::opt<unsigned> ForcePreferVectorWidth("sycl-force-prefer-vector-width", cl::init(0),
                                                cl::Hidden);

SetPreferVectorWidthPass::SetPreferVectorWidthPass(VFISAKind ISA)
    : m_ISA(CompilationUtils::getVectorVariantISAOverride().value_or(ISA)) {}

PreservedAnalyses SetPreferVectorWidthPass::run(Module &M, ModuleAnalysisManager &) {
  unsigned Width = ForcePreferVectorWidth;
  // Zero stands for "not forced", so the option cannot ask for a width of 0.
  if (Width == 0)
    Width = m_ISA == VFISAKind::AVX512 ? 512 : m_ISA == VFISAKind::AVX2 ? 256 : 128;
  const std::string Value = std::to_string(Width);
  bool Changed = false;
  for (Function &F : M) {
    if (F.getName().starts_with("llvm.") || F.hasFnAttribute("prefer-vector-width"))
      continue;
    F.addFnAttr("prefer-vector-width", Value);
    Changed = true;
  }
  // Cached analyses may rest on the old attributes, so a single changed function drops them all.
  return Changed ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
