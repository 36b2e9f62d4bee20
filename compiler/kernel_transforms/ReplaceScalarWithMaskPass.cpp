//===- ReplaceScalarWithMaskPass.cpp - Kernels run their masked body ------===//

#include "ReplaceScalarWithMaskPass.h"

#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "Utils/SGHelper.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

PreservedAnalyses ReplaceScalarWithMaskPass::run(Module &M, ModuleAnalysisManager &) {
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

bool ReplaceScalarWithMaskPass::runImpl(Module &M) {
  SGHelper Helper;
  Helper.initialize(M);
  bool Changed = false;
  // The kernel list may name a masked variant this loop has already erased.
  SmallPtrSet<Function *, 4> Erased;
  for (Function *K : CompilationUtils::getAllKernels(M)) {
    if (Erased.contains(K) || K->hasOptNone())
      continue;
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI KIMD(K);
    if (KIMD.NoBarrierPath.hasValue() && KIMD.NoBarrierPath.get())
      continue;
    Function *VM = KIMD.VectorizedMaskedKernel.hasValue() ? KIMD.VectorizedMaskedKernel.get()
                                                          : nullptr;
    if (!VM || VM == K || VM->isDeclaration())
      continue;
    Function *VK = KIMD.VectorizedKernel.get();
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI VMMD(VM);
    unsigned VF = VMMD.VectorizedWidth.hasValue() ? VMMD.VectorizedWidth.get() : 0;
    // The masked body takes the kernel's parameters and a mask of VF lanes.
    bool Fits = VF != 0 && VM->arg_size() == K->arg_size() + 1 &&
                VM->getReturnType() == K->getReturnType();
    for (unsigned I = 0; Fits && I < K->arg_size(); ++I)
      Fits = VM->getArg(I)->getType() == K->getArg(I)->getType();
    if (Fits) {
      auto *MaskTy = dyn_cast<FixedVectorType>(VM->getArg(K->arg_size())->getType());
      Fits = MaskTy && MaskTy->getNumElements() == VF && MaskTy->getElementType()->isIntegerTy(32);
    }
    if (!Fits) {
      M.getContext().diagnose(OptimizationErrorDiagInfo(
          "kernel \"" + K->getName() + "\": its masked vector variant " + VM->getName() +
          " does not take the kernel's arguments and a mask of its width"));
      continue;
    }

    Instruction *First = &*VM->getEntryBlock().begin();
    Value *Size = Helper.createGetSubGroupSize(First);
    IntegerType *IndTy = LoopUtils::getIndTy(&M);
    if (!IndTy->isIntegerTy(32)) {
      auto *Extended = new ZExtInst(Size, IndTy, "sg.size.zext", First->getIterator());
      Extended->setDebugLoc(First->getDebugLoc());
      Size = Extended;
    }
    Value *Mask = LoopUtils::generateRemainderMask(VF, Size, First);
    VM->getArg(K->arg_size())->replaceAllUsesWith(Mask);

    K->deleteBody();
    SmallVector<BasicBlock *, 16> Blocks;
    for (BasicBlock &BB : *VM)
      Blocks.push_back(&BB);
    for (BasicBlock *BB : Blocks) {
      BB->removeFromParent();
      BB->insertInto(K);
    }
    for (unsigned I = 0; I < K->arg_size(); ++I) {
      VM->getArg(I)->replaceAllUsesWith(K->getArg(I));
      K->getArg(I)->takeName(VM->getArg(I));
    }
    SmallVector<std::pair<unsigned, MDNode *>, 8> Attachments;
    VM->getAllMetadata(Attachments);
    for (auto &[Kind, Node] : Attachments)
      K->addMetadata(Kind, *Node);
    KIMD.VectorizedMaskedKernel.set(K);
    KIMD.ScalarKernel.set(nullptr);
    KIMD.VectorizedKernel.set(VK);
    VM->replaceAllUsesWith(K);
    Erased.insert(VM);
    VM->eraseFromParent();
    Changed = true;
  }
  return Changed;
}
