//===- PatchCallbackArgsPass.cpp - Run-time objects for library code ------===//

#include "PatchCallbackArgsPass.h"
#include "ImplicitArgsAnalysis.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/ImplicitArgsUtils.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

// Replaces calls to three run-time accessors with values taken from the caller's implicit
// arguments. For each calling function the work-group info and the runtime handle are obtained
// once, from thread-local globals if the module has them and otherwise from the function's
// arguments, and kept in m_values for later calls. Each call then gets the handle itself or a
// field read from the work-group info, cast to the call's type if needed. Callers without these
// values are reported as errors and their calls stay.
struct Accessor {
  const char *Name;
  unsigned ImplicitArg;
  unsigned Field; ///< NDInfo::LAST: the implicit argument itself
};

const Accessor Accessors[] = {
    {"__get_block_to_kernel_mapper", ImplicitArgsUtils::IA_WORK_GROUP_INFO,
     NDInfo::BLOCK2KERNEL_MAPPER},
    {"__get_device_command_manager", ImplicitArgsUtils::IA_WORK_GROUP_INFO,
     NDInfo::RUNTIME_INTERFACE},
    {"__get_runtime_handle", ImplicitArgsUtils::IA_RUNTIME_HANDLE, NDInfo::LAST},
};

} // namespace

bool PatchCallbackArgsPass::runImpl(Module &M, ImplicitArgsInfo &Info) {
  // Entries point into the IR of the module handled before, so they must not survive into a new
  // run.
  m_values.clear();
  const bool useTLS = CompilationUtils::hasTLSGlobals(M);
  GlobalVariable *workInfoGlobal =
      useTLS ? CompilationUtils::getTLSGlobal(&M, ImplicitArgsUtils::IA_WORK_GROUP_INFO)
             : nullptr;
  GlobalVariable *handleGlobal =
      useTLS ? CompilationUtils::getTLSGlobal(&M, ImplicitArgsUtils::IA_RUNTIME_HANDLE)
             : nullptr;
  SmallVector<CallInst *, 8> replaced;
  // Shared by all accessors, so a caller is reported once, under the first accessor found in it.
  SmallPtrSet<Function *, 4> refused;
  for (const Accessor &accessor : Accessors) {
    Function *F = M.getFunction(accessor.Name);
    if (!F)
      continue;
    for (User *user : F->users()) {
      auto *call = dyn_cast<CallInst>(user);
      if (!call)
        continue;
      Function *caller = call->getFunction();
      // One entry serves every accessor in the caller; first is the work-group info, second the
      // runtime handle.
      auto found = m_values.find(caller);
      if (found == m_values.end()) {
        std::pair<Value *, Value *> values{nullptr, nullptr};
        // If thread-local globals are in use but one of these two is missing, both values stay
        // null and the call is refused below.
        if (useTLS && workInfoGlobal && handleGlobal) {
          // Loading at the top of the entry block makes the values available to every call in the
          // function, whichever block it is in.
          Instruction *first = &*caller->getEntryBlock().getFirstInsertionPt();
          IRBuilder<> builder(first);
          builder.SetCurrentDebugLocation(first->getDebugLoc());
          const DataLayout &DL = M.getDataLayout();
          values.first = builder.CreateAlignedLoad(
              workInfoGlobal->getValueType(), workInfoGlobal,
              DL.getABITypeAlign(workInfoGlobal->getValueType()));
          values.second = builder.CreateAlignedLoad(
              handleGlobal->getValueType(), handleGlobal,
              DL.getABITypeAlign(handleGlobal->getValueType()));
        } else if (!useTLS) {
          CompilationUtils::getImplicitArgs(caller, nullptr, &values.first, nullptr,
                                            nullptr, nullptr, &values.second);
        }
        found = m_values.insert({caller, values}).first;
      }
      auto [workInfo, handle] = found->second;
      // Both values are required, even though a single accessor uses just one of them.
      if (!workInfo || !handle) {
        if (refused.insert(caller).second)
          M.getContext().diagnose(OptimizationErrorDiagInfo(
              Twine(accessor.Name) + " is called from " + caller->getName() +
              ", which has no implicit arguments"));
        continue;
      }
      Value *value = handle;
      // NDInfo::LAST marks the accessor that returns the handle as it is; the others read a field.
      if (accessor.Field != NDInfo::LAST) {
        IRBuilder<> builder(call);
        builder.SetCurrentDebugLocation(call->getDebugLoc());
        if (useTLS) {
          auto *load = cast<Instruction>(workInfo);
          // In thread-local mode workInfo is the load created above, and the field is read
          // directly after it instead of at the call. The next node exists because the handle's
          // load follows.
          builder.SetInsertPoint(load->getNextNode());
          builder.SetCurrentDebugLocation(load->getNextNode()->getDebugLoc());
        }
        value = Info.GenerateGetFromWorkInfo(accessor.Field, workInfo, builder);
      }
      Type *callType = call->getType();
      if (!callType->isVoidTy() && value->getType() != callType) {
        // CreatePointerCast can yield a pointer or an integer, so other result types are reported
        // and the call is kept.
        if (!callType->isPtrOrPtrVectorTy() && !callType->isIntegerTy()) {
          M.getContext().diagnose(OptimizationErrorDiagInfo(
              Twine(accessor.Name) + " is called from " + caller->getName() +
              " with a result that is neither a pointer nor an integer"));
          continue;
        }
        IRBuilder<> builder(call);
        value = builder.CreatePointerCast(value, callType);
        // The cast stands for the call: it takes the call's name.
        value->takeName(call);
      }
      call->replaceAllUsesWith(value);
      // Erasing is put off, because deleting a call here would alter the use list being walked.
      replaced.push_back(call);
    }
  }
  for (CallInst *call : replaced)
    call->eraseFromParent();
  return !replaced.empty();
}

PreservedAnalyses PatchCallbackArgsPass::run(Module &M, ModuleAnalysisManager &MAM) {
  ImplicitArgsInfo &info = MAM.getResult<ImplicitArgsAnalysis>(M);
  if (!runImpl(M, info))
    return PreservedAnalyses::all();
  PreservedAnalyses preserved;
  // The declared preservation binds runImpl: it may add loads and casts, but must not add or split
  // blocks.
  preserved.preserve<ImplicitArgsAnalysis>();
  preserved.preserveSet<CFGAnalyses>();
  return preserved;
}
