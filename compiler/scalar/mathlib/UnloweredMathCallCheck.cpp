//===- UnloweredMathCallCheck.cpp - Math calls left for selection ---------===//

#include "UnloweredMathCallCheck.h"

#include "KvlmNaming.h"
#include "MathLibraryCatalogue.h"
#include "Zemyx_UVKUtils.h"
#include "codegen/CodeGenCallError.h"
#include "codegen/VectorMathTiers.h"
#include "codegen/ZemyxCodeGenOptions.h"

#include "llvm/CodeGen/TargetPassConfig.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Target/TargetMachine.h"

using namespace llvm;
using namespace libuvk_attr;

namespace {

/// Whether the tier's library exports `Name` for a call of type `FTy`.
bool isTierEntryPoint(StringRef Name, FunctionType *FTy, StringRef Tier,
                      const MathLibraryCatalogue &Catalogue) {
  VectorType *VTy = getVectorTypeForCKVLMFunction(FTy);
  if (!VTy || VTy->isScalableTy())
    return false;
  const unsigned Bits = VTy->getPrimitiveSizeInBits().getFixedValue();
  const unsigned Columns = Catalogue.entryColumns(Name);
  for (int C = 0; C < kvlm_naming::NumColumns; ++C)
    if ((Columns & (1u << C)) && kvlm_naming::tierExportsColumn(Tier.str(), C, Bits))
      return true;
  return false;
}

} // namespace

unsigned UnloweredMathCallCheckPass::check(const Function &F, const TargetMachine *TM,
                                           const MathLibraryCatalogue &Catalogue) {
  const ZemyxCodeGenOptions Options = ZemyxCodeGenOptions::forMachine(TM);
  std::string Tier;
  unsigned CC = 0;
  bool TierKnown = false;
  unsigned Errors = 0;
  for (const Instruction &I : instructions(F)) {
    const auto *CI = dyn_cast<CallInst>(&I);
    // The callee even where it is declared unlike the call.
    const Function *Callee = CI ? dyn_cast<Function>(CI->getCalledOperand()) : nullptr;
    if (!Callee)
      continue;
    StringRef Name = Callee->getName();
    if (Name.starts_with("llvm.fpbuiltin.")) {
      reportCodeGenCallError(*CI, "the call of " + Name +
                                      " was left for instruction selection: no implementation "
                                      "was selected for it");
      ++Errors;
      continue;
    }
    if (!Name.starts_with("__kvlm_"))
      continue;
    if (!TierKnown) {
      Tier = Options.vectorMathTier(TM, F);
      CC = getVectorMathCallingConv(Tier);
      TierKnown = true;
    }
    if (CI->getCallingConv() == CC && Callee->getFunctionType() == CI->getFunctionType() &&
        isTierEntryPoint(Name, CI->getFunctionType(), Tier, Catalogue))
      continue;
    reportCodeGenCallError(*CI, "the call of " + Name +
                                    " was left for instruction selection: the vector-math "
                                    "library of tier '" + Tier +
                                    "' has no entry point of that name, type and convention");
    ++Errors;
  }
  return Errors;
}

PreservedAnalyses UnloweredMathCallCheckPass::run(Function &F, FunctionAnalysisManager &) {
  check(F, m_TM, m_Catalogue ? *m_Catalogue : MathLibraryCatalogue::generated());
  return PreservedAnalyses::all();
}

namespace {

class UnloweredMathCallCheckLegacy : public FunctionPass {
public:
  static char ID;
  UnloweredMathCallCheckLegacy() : FunctionPass(ID) {
    initializeUnloweredMathCallCheckLegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "Check of math calls left for selection"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override { AU.setPreservesAll(); }

  bool runOnFunction(Function &F) override {
    auto *TPC = getAnalysisIfAvailable<TargetPassConfig>();
    UnloweredMathCallCheckPass::check(F, TPC ? &TPC->getTM<TargetMachine>() : nullptr, MathLibraryCatalogue::generated());
    return false;
  }
};

} // namespace

char UnloweredMathCallCheckLegacy::ID = 0;

INITIALIZE_PASS(UnloweredMathCallCheckLegacy, "unlowered-math-call-check",
                "Check of math calls left for selection", false, true)

FunctionPass *llvm::createUnloweredMathCallCheckPass() { return new UnloweredMathCallCheckLegacy(); }
