//===- MathLibraryFunctionsReplacement.cpp - Divisions as library calls ---===//

#include "passes/MathLibraryFunctionsReplacement.h"

#include "andersen/AndersensAA.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/BasicAliasAnalysis.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/Analysis/ScalarEvolutionAliasAnalysis.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

// Ends run() before it scans the function, while "mf-x86-target" is consulted only after the scan;
// the IR stays unchanged in both cases.
static cl::opt<bool> DisableMFReplacement(
    "disable-mf-replacement", cl::init(false), cl::Hidden,
    cl::desc("Disable replacement of math-instruction like u/i-div and i/s-rem with scalar "
             "KVLM function."));

// Read through its occurrence count: given at all, whatever its value, it
// turns the division rewrite off.
static cl::opt<bool> MFX86Target("mf-x86-target", cl::init(false), cl::Hidden,
                                 cl::desc("Perform only conversions for x86 targets."));

namespace {

/// The library function that replaces each opcode.
StringRef divRemFunctionName(Instruction::BinaryOps Opcode) {
  switch (Opcode) {
  case Instruction::UDiv:
    return "_Z4udivjj";
  case Instruction::SDiv:
    return "_Z4idivii";
  case Instruction::URem:
    return "_Z4uremjj";
  case Instruction::SRem:
    return "_Z4iremii";
  default:
    // The empty name doubles as the answer "not a division or remainder" for
    // collectMathInstructions().
    return {};
  }
}

/// Neither C nor -C, as 32-bit values, is a power of two; INT_MIN is its
/// own negation and a power of two as an unsigned value.
bool isReplacedConstantDivisor(const ConstantInt &C) {
  // 7 is replaced. 8 and -8 are not, since one of the value and its negation is 8, and neither are
  // 1 and -1. Zero is no power of two either way, so it counts as replaced.
  const APInt Value = C.getValue();
  return !Value.isPowerOf2() && !(-Value).isPowerOf2();
}

} // namespace

// With these attributes the optimizer may merge equal calls and drop unused ones, much as it could
// with the instructions they replace.
AttributeList llvm::getPureAttr(LLVMContext &Ctx) {
  AttrBuilder B(Ctx);
  B.addAttribute(Attribute::NoUnwind);
  B.addAttribute(Attribute::WillReturn);
  B.addMemoryAttr(MemoryEffects::none());
  return AttributeList::get(Ctx, AttributeList::FunctionIndex, B);
}

// Only gathers candidates, because erasing instructions during the walk would upset the iterator.
void MathLibraryFunctionsReplacement::collectMathInstructions(Function &F) {
  for (Instruction &I : instructions(F)) {
    auto *BO = dyn_cast<BinaryOperator>(&I);
    if (!BO || divRemFunctionName(BO->getOpcode()).empty())
      continue;
    Value *Divisor = BO->getOperand(1);
    // Only a scalar 32-bit divisor qualifies, so i64 and vector divisions stay. Poison is an
    // UndefValue too and is skipped with it.
    if (!Divisor->getType()->isIntegerTy(32) || isa<UndefValue>(Divisor))
      continue;
    if (auto *C = dyn_cast<ConstantInt>(Divisor); C && !isReplacedConstantDivisor(*C))
      continue;
    DivRems.push_back(BO);
  }
}

bool MathLibraryFunctionsReplacement::transformDivRem(Module *M) {
  bool Changed = false;
  // Operands are read when an entry's turn comes, so chains work: in (a / 7) / 7 the second
  // division already sees the call that replaced the first.
  for (BinaryOperator *I : DivRems) {
    Type *I32 = I->getOperand(1)->getType();
    FunctionType *FTy =
        FunctionType::get(I32, {I->getOperand(0)->getType(), I->getOperand(1)->getType()},
                          /*isVarArg=*/false);
    const StringRef Name = divRemFunctionName(I->getOpcode());
    // An existing function of that name is used as it is.
    const bool Existed = M->getFunction(Name) != nullptr;
    FunctionCallee Callee = M->getOrInsertFunction(Name, FTy);
    // Only a declaration created here gets the attributes. If the name belongs to something other
    // than a function, such as an alias, Existed is false but the cast yields null and nothing is
    // set.
    if (!Existed)
      if (auto *Fn = dyn_cast<Function>(Callee.getCallee()))
        Fn->setAttributes(getPureAttr(M->getContext()));
    CallInst *Call =
        CallInst::Create(Callee, {I->getOperand(0), I->getOperand(1)}, Name, I->getIterator());
    // Keeps the source position of the division, which is erased below.
    Call->setDebugLoc(I->getDebugLoc());
    I->replaceAllUsesWith(Call);
    I->eraseFromParent();
    Changed = true;
  }
  // The entries now point to erased instructions, so the list must not outlive this call.
  DivRems.clear();
  return Changed;
}

PreservedAnalyses MathLibraryFunctionsReplacementPass::run(Function &F,
                                                           FunctionAnalysisManager &) {
  if (DisableMFReplacement)
    return PreservedAnalyses::all();
  MathLibraryFunctionsReplacement Worker;
  Worker.collectMathInstructions(F);
  // Unless transformDivRem() ran and replaced something, the function is as it was, since
  // collecting only reads it; all analyses then remain valid.
  if (MFX86Target.getNumOccurrences() != 0 || !ReplaceDivRem ||
      !Worker.transformDivRem(F.getParent()))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<AllAnalysesOn<Loop>>();
  PA.preserve<AAManager>();
  PA.preserve<BasicAA>();
  PA.preserve<GlobalsAA>();
  PA.preserve<SCEVAA>();
  PA.preserve<AndersensAA>();
  return PA;
}
