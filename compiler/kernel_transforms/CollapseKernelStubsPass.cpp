//===- CollapseKernelStubsPass.cpp - One function per kernel --------------===//

#include "CollapseKernelStubsPass.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Cloning.h"

using namespace llvm;

namespace {

// Folds each kernel's separately emitted body back into the kernel. findKernels gathers the
// kernels up front, since collapse may erase functions and must not do so while walking the
// module's list. For each kernel, collapse looks up the body by name, inlines its direct calls,
// then erases it or, if uses remain, strips its argument metadata. For kernel "foo" the name
// looked up is "__clang_ocl_kern_imp_foo".
constexpr StringLiteral KernelImplPrefix = "__clang_ocl_kern_imp_";

SetVector<Function *> findKernels(Module &M) {
  SetVector<Function *> kernels;
  for (Function &F : M)
    if (!F.isDeclaration() && F.getCallingConv() == CallingConv::SPIR_KERNEL)
      kernels.insert(&F);
  SYCLKernelMetadataAPI::KernelList list(&M);
  for (Function *F : list.getList())
    if (F && !F->isDeclaration())
      kernels.insert(F);
  return kernels;
}

/// True when `F` had some.
bool dropKernelArgumentMetadata(Function &F) {
  // The attachments are copied out first, so removing one cannot disturb the loop. A metadata kind
  // is an index into the context's name table.
  SmallVector<std::pair<unsigned, MDNode *>, 8> attached;
  F.getAllMetadata(attached);
  SmallVector<StringRef, 32> kindNames;
  F.getContext().getMDKindNames(kindNames);
  bool dropped = false;
  for (auto &[kind, node] : attached)
    if (kind < kindNames.size() && kindNames[kind].starts_with("kernel_arg_")) {
      F.setMetadata(kind, nullptr);
      dropped = true;
    }
  return dropped;
}

} // namespace

bool CollapseKernelStubsPass::collapse(Module &M) {
  bool changed = false;
  for (Function *kernel : findKernels(M)) {
    Function *body = M.getFunction((KernelImplPrefix + kernel->getName()).str());
    if (!body || body == kernel || body->isDeclaration())
      continue;
    // Calls are gathered before inlining, which rewrites the blocks the instruction walk goes
    // through.
    SmallVector<CallBase *, 2> calls;
    for (Instruction &I : instructions(*kernel))
      if (auto *call = dyn_cast<CallBase>(&I))
        if (call->getCalledFunction() == body)
          calls.push_back(call);
    for (CallBase *call : calls) {
      // InlineFunction does not look at noinline or optnone: those only
      // steer the inliner passes.
      InlineFunctionInfo info;
      changed |= InlineFunction(*call, info).isSuccess();
    }
    // Casts of the body made for annotations may outlive their users.
    body->removeDeadConstantUsers();
    if (body->use_empty()) {
      body->eraseFromParent();
      changed = true;
    } else {
      // A call that could not be inlined also leaves a use, so the body ends up here.
      changed |= dropKernelArgumentMetadata(*body);
    }
  }
  return changed;
}

PreservedAnalyses CollapseKernelStubsPass::run(Module &M, ModuleAnalysisManager &) {
  return collapse(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
