//===- Zemyx_X86TransformToLibmSinCosCall.cpp - GNU sincos to libm --------===//

#include "Zemyx_X86TransformToLibmSinCosCall.h"

#include "codegen/ZemyxCodeGenOptions.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/CodeGen/TargetPassConfig.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Target/TargetMachine.h"

using namespace llvm;

namespace {

bool isGnuSinCos(const CallInst &CI) {
  const Function *Callee = CI.getCalledFunction();
  if (!Callee || Callee->getFunctionType() != CI.getFunctionType() || CI.arg_size() != 3 ||
      !CI.getType()->isVoidTy())
    return false;
  Type *T = CI.getArgOperand(0)->getType();
  if (!CI.getArgOperand(1)->getType()->isPointerTy() ||
      !CI.getArgOperand(2)->getType()->isPointerTy())
    return false;
  StringRef Name = Callee->getName();
  return (Name == "sincos" && T->isDoubleTy()) || (Name == "sincosf" && T->isFloatTy());
}

} // namespace

bool X86TransformToLibmSinCosCallImpl::runImpl(Function &F) {
  const ZemyxCodeGenOptions Options = ZemyxCodeGenOptions::forMachine(&m_TM);
  if (!Options.ApproxFuncFPMath || !Options.SupportLibraryAllowed ||
      F.hasFnAttribute("no-builtins") || !m_TM.getTargetTriple().isX86_64() ||
      F.isDeclaration() || !m_TM.getSubtargetImpl(F)->checkFeatures("+sse2"))
    return false;
  SmallVector<CallInst *, 4> Calls;
  ReversePostOrderTraversal<Function *> RPOT(&F);
  for (BasicBlock *BB : RPOT)
    for (Instruction &I : *BB)
      if (auto *CI = dyn_cast<CallInst>(&I); CI && isGnuSinCos(*CI))
        Calls.push_back(CI);
  bool Changed = false;
  for (CallInst *CI : Calls)
    Changed |= ProcessSinCosCall(CI);
  return Changed;
}

bool X86TransformToLibmSinCosCallImpl::ProcessSinCosCall(CallInst *CI) {
  Type *T = CI->getArgOperand(0)->getType();
  if (!T->isFloatTy() && !T->isDoubleTy())
    return false;
  const bool IsDouble = T->isDoubleTy();
  Function *Callee = CI->getCalledFunction();
  Module &M = *CI->getModule();
  Attribute Arch = CI->getFnAttr("zor-arch-consistency");
  if (Arch.isStringAttribute() && Arch.getValueAsString() == "true") {
    // The declaration takes the new name, so every call of it follows.
    const char *NewName = IsDouble ? "__bwr_sincos" : "__bwr_sincosf";
    if (Function *Existing = M.getFunction(NewName)) {
      if (Existing == Callee)
        return false;
      if (Existing->getFunctionType() != Callee->getFunctionType())
        return false;
      Callee->replaceAllUsesWith(Existing);
      return true;
    }
    Callee->setName(NewName);
    return true;
  }
  LLVMContext &Ctx = CI->getContext();
  StructType *Pair = StructType::create(Ctx, {T, T}, IsDouble ? "libm.sincos.pair" : "libm.sincosf.pair");
  FunctionCallee Libm = M.getOrInsertFunction(IsDouble ? "__libm_sse2_sincos" : "__libm_sse2_sincosf",
                                              FunctionType::get(Pair, {T}, false));
  IRBuilder<> Builder(CI);
  CallInst *Call = Builder.CreateCall(Libm, {CI->getArgOperand(0)});
  Builder.CreateStore(Builder.CreateExtractValue(Call, 0, "sin"), CI->getArgOperand(1));
  Builder.CreateStore(Builder.CreateExtractValue(Call, 1, "cos"), CI->getArgOperand(2));
  CI->eraseFromParent();
  return true;
}

PreservedAnalyses X86TransformToLibmSinCosCallPass::run(Function &F, FunctionAnalysisManager &) {
  if (!m_TM || !X86TransformToLibmSinCosCallImpl(*m_TM).runImpl(F))
    return PreservedAnalyses::all();
  return PreservedAnalyses::none();
}

namespace {

class X86TransformToLibmSinCosCallLegacy : public FunctionPass {
public:
  static char ID;
  X86TransformToLibmSinCosCallLegacy() : FunctionPass(ID) {
    initializeX86TransformToLibmSinCosCallLegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "transform GNU sincos call into libm version"; }

  bool runOnFunction(Function &F) override {
    if (skipFunction(F))
      return false;
    auto *TPC = getAnalysisIfAvailable<TargetPassConfig>();
    if (!TPC)
      return false;
    return X86TransformToLibmSinCosCallImpl(TPC->getTM<TargetMachine>()).runImpl(F);
  }
};

} // namespace

char X86TransformToLibmSinCosCallLegacy::ID = 0;

INITIALIZE_PASS(X86TransformToLibmSinCosCallLegacy, "transform-to-libm-sincos-call",
                "transform GNU sincos call into libm version", false, false)

FunctionPass *llvm::createX86TransformToLibmSinCosCallLegacy() {
  return new X86TransformToLibmSinCosCallLegacy();
}
