/*
 * Prepares LLVM modules for code generation through three independent helpers: choosing an
 * optimisation level, listing global constructors and destructors, and removing leftover ssa.copy
 * calls. The last two modify the module they are given.
 */
#include "jit/BackendUtils.h"

#include "Utils/CompilationUtils.h"

#include <llvm/ExecutionEngine/Orc/ExecutionUtils.h>
#include <llvm/IR/CallingConv.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Intrinsics.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/OptimizationLevel.h>

#include <algorithm>
#include <map>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

void record(llvm::iterator_range<llvm::orc::CtorDtorIterator> entries,
            std::vector<std::string>& names) {
  // Stable within a priority: the multimap keeps insertion order of equal keys.
  std::multimap<unsigned, llvm::Function*> byPriority;
  for (const llvm::orc::CtorDtorIterator::Element& entry : entries) {
    if (!entry.Func)
      continue;
    // An entry tied to a global that this module only declares is skipped, as the definition lies
    // elsewhere.
    if (auto* data = llvm::dyn_cast_or_null<llvm::GlobalValue>(entry.Data))
      if (data->isDeclaration())
        continue;
    if (entry.Func->hasLocalLinkage()) {
      entry.Func->setLinkage(llvm::GlobalValue::ExternalLinkage);
      entry.Func->setVisibility(llvm::GlobalValue::HiddenVisibility);
    }
    byPriority.emplace(entry.Priority, entry.Func);
  }
  // Entries with priorities 200, 100, 100 come out as the two 100s in module order, then the 200.
  for (const auto& [priority, function] : byPriority)
    names.push_back(function->getName().str());
}

} // namespace

llvm::OptimizationLevel BackendUtils::getOptLevel(bool disableOpt, llvm::Module& module) {
  if (disableOpt || module.empty())
    return llvm::OptimizationLevel::O0;
  const llvm::SetVector<llvm::Function*> listed = llvm::CompilationUtils::getAllKernels(module);
  unsigned level = 0;
  for (llvm::Function& function : module) {
    // A kernel is recognised by its calling convention or by the module's kernel list; either is
    // enough.
    if (function.getCallingConv() != llvm::CallingConv::SPIR_KERNEL && !listed.contains(&function))
      continue;
    if (function.hasFnAttribute(llvm::Attribute::OptimizeNone))
      continue;
    // One kernel without the attribute settles the result, whatever the others ask for.
    if (!function.hasFnAttribute("sycl-optlevel"))
      return llvm::OptimizationLevel::O3;
    unsigned value = 0;
    // getAsInteger returns true on failure, so an unreadable value leaves the level as it is.
    // Kernels with 1 and 2 give O2; a value of 5 reaches the default case and gives O3.
    if (!function.getFnAttribute("sycl-optlevel").getValueAsString().getAsInteger(10, value))
      level = std::max(level, value);
  }
  switch (level) {
  case 0:
    return llvm::OptimizationLevel::O0;
  case 1:
    return llvm::OptimizationLevel::O1;
  case 2:
    return llvm::OptimizationLevel::O2;
  default:
    return llvm::OptimizationLevel::O3;
  }
}

void BackendUtils::recordGlobalCtorDtors(llvm::Module& module, std::vector<std::string>& ctors,
                                         std::vector<std::string>& dtors) {
  record(llvm::orc::getConstructors(module), ctors);
  record(llvm::orc::getDestructors(module), dtors);
}

} // namespace Zemyx::OpenCL::DeviceBackend

void Zemyx::OpenCL::DeviceBackend::BackendUtils::removeSSACopies(llvm::Module& module) {
  for (llvm::Function& function : module) {
    if (!function.isIntrinsic() || function.getIntrinsicID() != llvm::Intrinsic::ssa_copy)
      continue;
    // The iterator moves on before the body runs, because erasing the call removes the current use
    // from the list.
    for (llvm::User* user : llvm::make_early_inc_range(function.users())) {
      auto* call = llvm::dyn_cast<llvm::CallInst>(user);
      // Skips users that merely mention the intrinsic, for example as an argument, rather than
      // call it.
      if (!call || call->getCalledFunction() != &function)
        continue;
      // Uses must move to the operand first; erasing a call that still has uses is invalid.
      call->replaceAllUsesWith(call->getArgOperand(0));
      call->eraseFromParent();
    }
  }
}
