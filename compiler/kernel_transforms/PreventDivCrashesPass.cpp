//===- PreventDivCrashesPass.cpp - Integer divisions that cannot trap -----===//

#include "PreventDivCrashesPass.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

PreservedAnalyses PreventDivCrashesPass::run(Function &F, FunctionAnalysisManager &) {
  return runImpl(F) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

bool PreventDivCrashesPass::runImpl(Function &F) {
  m_divInstructions.clear();
  findDivInstructions(F);
  if (m_divInstructions.empty())
    return false;
  handleDiv();
  return true;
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

void PreventDivCrashesPass::handleDiv() {
  for (BinaryOperator *Div : m_divInstructions) {
    IRBuilder<> Builder(Div);
    Value *Dividend = Div->getOperand(0);
    Value *Divisor = Div->getOperand(1);
    Type *T = Div->getType();
    Type *Condition = CmpInst::makeCmpResultType(T);
    Value *Overflow = ConstantInt::getFalse(Condition);
    const unsigned Opcode = Div->getOpcode();
    if (Opcode == Instruction::SDiv || Opcode == Instruction::SRem) {
      Value *IsDivisorNegOne =
          Builder.CreateICmpEQ(Divisor, Constant::getAllOnesValue(T), "IsDivisorNegOne");
      Value *IsDividendMinInt = Builder.CreateICmpEQ(
          Dividend,
          ConstantInt::get(T, APInt::getSignedMinValue(T->getScalarSizeInBits())),
          "IsDividendMinInt");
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
