//===- ExternalizeGlobalVariablesPass.cpp - Device globals made external --===//

#include "ExternalizeGlobalVariablesPass.h"
#include "Utils/CompilationUtils.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

// Makes selected module-level variables external, so that they can be referred to by name from
// outside the module. runImpl chooses one of two routes: in a module generated from OpenMP nearly
// every named local global changes linkage, in other modules only non-constant globals with a
// host-access decoration do. The second route also brings decorations in the earlier numbering up
// to the current one and attaches the matching tuple to the global as metadata of its own. Both
// routes report whether they touched anything, and run turns that into the set of preserved
// analyses.
constexpr uint64_t HostAccessDecoration = 6188;
/// The number the host-access decoration had before; its access modes were
/// one lower, with "none" last.
constexpr uint64_t EarlierHostAccessDecoration = 6147;

bool externalizeOffloadingGlobals(Module &M) {
  SmallPtrSet<GlobalVariable *, 8> implicitGlobals;
  for (unsigned i = 0; i < 7; ++i)
    if (GlobalVariable *global = CompilationUtils::getTLSGlobal(&M, i))
      implicitGlobals.insert(global);
  bool changed = false;
  for (GlobalVariable &global : M.globals()) {
    // An unnamed global could not be found by name, and names starting with `llvm.` are reserved
    // for LLVM, so these keep their linkage, as do the implicit globals collected above.
    if (implicitGlobals.contains(&global) || !global.hasName() ||
        global.getName().starts_with("llvm.") || !global.hasLocalLinkage())
      continue;
    global.setLinkage(GlobalValue::ExternalLinkage);
    changed = true;
  }
  return changed;
}

std::optional<uint64_t> integerOperand(const MDNode *Tuple, unsigned Index) {
  // A null or non-integer operand gives no value. The width is tested first because getZExtValue
  // needs a value that fits in 64 bits.
  auto *constant = mdconst::dyn_extract_or_null<ConstantInt>(Tuple->getOperand(Index));
  if (!constant || constant->getBitWidth() > 64)
    return std::nullopt;
  return constant->getZExtValue();
}

bool externalizeDeviceGlobals(Module &M) {
  LLVMContext &ctx = M.getContext();
  bool changed = false;
  for (GlobalVariable &global : M.globals()) {
    MDNode *decorations = global.getMetadata("spirv.Decorations");
    if (global.isConstant() || !decorations)
      continue;
    for (unsigned i = 0, e = decorations->getNumOperands(); i < e; ++i) {
      auto *tuple = dyn_cast_or_null<MDNode>(decorations->getOperand(i).get());
      if (!tuple || tuple->getNumOperands() != 3)
        continue;
      std::optional<uint64_t> kind = integerOperand(tuple, 0);
      if (kind != HostAccessDecoration && kind != EarlierHostAccessDecoration)
        continue;
      global.setLinkage(GlobalValue::ExternalLinkage);
      if (kind == EarlierHostAccessDecoration) {
        std::optional<uint64_t> mode = integerOperand(tuple, 1);
        // Earlier modes 0, 1 and 2 become 1, 2 and 3; the earlier 3 ("none") and an unreadable
        // operand become 0.
        uint64_t current = mode && *mode + 1 <= 3 ? *mode + 1 : 0;
        // Other globals may share these uniqued nodes, so a new tuple and a new list are built
        // instead of editing them in place.
        SmallVector<Metadata *, 3> operands(tuple->operands());
        operands[1] = ConstantAsMetadata::get(
            ConstantInt::get(Type::getInt32Ty(ctx), current));
        MDNode *renumbered = MDNode::get(ctx, operands);
        SmallVector<Metadata *, 4> list(decorations->operands());
        list[i] = renumbered;
        global.setMetadata("spirv.Decorations", MDNode::get(ctx, list));
        tuple = renumbered;
      }
      global.setMetadata("spirv.Decorations.HostAccess", tuple);
      changed = true;
      break;
    }
  }
  return changed;
}

} // namespace

bool ExternalizeGlobalVariablesPass::runImpl(Module &M) {
  if (CompilationUtils::isGeneratedFromOMP(M))
    return externalizeOffloadingGlobals(M);
  return externalizeDeviceGlobals(M);
}

PreservedAnalyses ExternalizeGlobalVariablesPass::run(Module &M,
                                                      ModuleAnalysisManager &) {
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
