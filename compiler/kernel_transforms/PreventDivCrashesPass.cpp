//===- PreventDivCrashesPass.cpp - Integer divisions that cannot trap -----===//

#include "PreventDivCrashesPass.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

// Rewrites a function's integer divisions in steps that must keep their order. Expanded remainders
// are folded back first, because guarding puts a select in the divisor's place and the product's
// factor would then no longer match it. Collection follows, so the remainders just made are listed
// and guarded as well. The list lives in the pass object and holds raw instruction pointers, so it
// is emptied before a function is scanned.
PreservedAnalyses PreventDivCrashesPass::run(Function &F, FunctionAnalysisManager &) {
  return runImpl(F) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

bool PreventDivCrashesPass::runImpl(Function &F) {
  const bool recomposed = recomposeRemainders(F);
  m_divInstructions.clear();
  findDivInstructions(F);
  if (m_divInstructions.empty())
    return recomposed;
  handleDiv();
  return true;
}

bool PreventDivCrashesPass::recomposeRemainders(Function &F) {
  // The remainder and the division its multiplication reads.
  SmallVector<std::pair<BinaryOperator *, BinaryOperator *>, 4> remainders;
  // Matches are only collected here; creating and erasing instructions during the walk would
  // disturb its iterator.
  for (Instruction &I : instructions(F)) {
    auto *sub = dyn_cast<BinaryOperator>(&I);
    if (!sub || sub->getOpcode() != Instruction::Sub)
      continue;
    auto *mul = dyn_cast<BinaryOperator>(sub->getOperand(1));
    if (!mul || mul->getOpcode() != Instruction::Mul)
      continue;
    // (X / Y) * Y or Y * (X / Y).
    for (unsigned side : {0u, 1u}) {
      auto *div = dyn_cast<BinaryOperator>(mul->getOperand(side));
      if (div && (div->getOpcode() == Instruction::UDiv || div->getOpcode() == Instruction::SDiv) &&
          div->getOperand(0) == sub->getOperand(0) &&
          div->getOperand(1) == mul->getOperand(1 - side)) {
        remainders.push_back({sub, div});
        break;
      }
    }
  }
  for (auto [sub, div] : remainders) {
    auto *mul = cast<BinaryOperator>(sub->getOperand(1));
    const Instruction::BinaryOps opcode =
        div->getOpcode() == Instruction::UDiv ? Instruction::URem : Instruction::SRem;
    BinaryOperator *rem = BinaryOperator::Create(opcode, div->getOperand(0), div->getOperand(1),
                                                 sub->getName() + ".rem", sub->getIterator());
    rem->setDebugLoc(sub->getDebugLoc());
    sub->replaceAllUsesWith(rem);
    sub->eraseFromParent();
    // A quotient kept only for the product goes too: guarded or the
    // library's, a dead division is still work done.
    if (mul->use_empty()) {
      // The product goes first, since it is itself a use of the division. When two subtractions
      // share one product, it survives until the second is rewritten.
      mul->eraseFromParent();
      if (div->use_empty())
        div->eraseFromParent();
    }
  }
  return !remainders.empty();
}

void PreventDivCrashesPass::findDivInstructions(Function &F) {
  for (Instruction &I : instructions(F))
    switch (I.getOpcode()) {
    case Instruction::UDiv:
    case Instruction::SDiv:
    case Instruction::URem:
    case Instruction::SRem:
      m_divInstructions.push_back(cast<BinaryOperator>(&I));
      break;
    default:
      break;
    }
}

// Swaps each divisor for a select placed just before the division, so the instruction itself stays
// and its users need no change. For <8, 9> / <0, 3> the select yields <1, 3> and the result is <8,
// 3>.
void PreventDivCrashesPass::handleDiv() {
  for (BinaryOperator *Div : m_divInstructions) {
    IRBuilder<> Builder(Div);
    Value *Dividend = Div->getOperand(0);
    Value *Divisor = Div->getOperand(1);
    Type *T = Div->getType();
    Type *Condition = CmpInst::makeCmpResultType(T);
    // Unsigned operations keep this constant false: all ones is then an ordinary large divisor,
    // not -1.
    Value *Overflow = ConstantInt::getFalse(Condition);
    const unsigned Opcode = Div->getOpcode();
    if (Opcode == Instruction::SDiv || Opcode == Instruction::SRem) {
      Value *IsDivisorNegOne =
          Builder.CreateICmpEQ(Divisor, Constant::getAllOnesValue(T), "IsDivisorNegOne");
      Value *IsDividendMinInt = Builder.CreateICmpEQ(
          Dividend,
          ConstantInt::get(T, APInt::getSignedMinValue(T->getScalarSizeInBits())),
          "IsDividendMinInt");
      // For i8, -128 / -1 sets both tests and divides by 1, giving -128; -127 / -1 sets only one,
      // keeps its divisor and gives 127.
      Overflow = Builder.CreateAnd(IsDivisorNegOne, IsDividendMinInt, "IsIntegerOverflow");
    }
    Value *IsDivisorZero =
        Builder.CreateICmpEQ(Divisor, Constant::getNullValue(T), "IsDivisorZero");
    Value *IsDivisorBad = Builder.CreateOr(Overflow, IsDivisorZero, "IsDivisorBad");
    Value *NewDivisor =
        Builder.CreateSelect(IsDivisorBad, ConstantInt::get(T, 1), Divisor, "NewDivisor");
    Div->setOperand(1, NewDivisor);
  }
}
