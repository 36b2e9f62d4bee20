//===- FlushedFMAFixupPass.cpp - fma results that flushing loses ----------===//
//
// Why double holds the exact value of a*b + c for every lane the fix-up
// changes: the inputs the processor reads are zeros or normal floats (it
// reads denormals as zeros, and so does the conversion to double). The
// product of two floats has at most 48 significant bits, so a*b is exact in
// double. Where c is zero the sum is the product. Where c is normal and the
// sum is below 2^-125 in magnitude, a*b is below 2^-124, so the sum is a
// multiple of ulp(a)*ulp(b) >= 2^-174 and of ulp(c) >= 2^-149 below 2^-125:
// at most 49 bits, exact in double. Larger sums do not matter here: they are
// never closer to 2^-126 than the threshold below.
//
//===----------------------------------------------------------------------===//

#include "FlushedFMAFixupPass.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"

using namespace llvm;

PreservedAnalyses FlushedFMAFixupPass::run(Function &F, FunctionAnalysisManager &) {
  return runImpl(F) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

bool FlushedFMAFixupPass::runImpl(Function &F) {
  SmallVector<IntrinsicInst *, 8> calls;
  for (Instruction &I : instructions(F))
    if (auto *call = dyn_cast<IntrinsicInst>(&I);
        call && call->getIntrinsicID() == Intrinsic::fma &&
        call->getType()->getScalarType()->isFloatTy())
      calls.push_back(call);

  for (IntrinsicInst *call : calls) {
    IRBuilder<> builder(call->getNextNode());
    Type *floatType = call->getType();
    Type *doubleType = floatType->getWithNewType(builder.getDoubleTy());
    Value *a = builder.CreateFPExt(call->getArgOperand(0), doubleType);
    Value *b = builder.CreateFPExt(call->getArgOperand(1), doubleType);
    Value *c = builder.CreateFPExt(call->getArgOperand(2), doubleType);
    Value *exact = builder.CreateFAdd(builder.CreateFMul(a, b), c, "fma.exact");
    // 2^-126 - 2^-150 lies halfway between 2^-126 and the largest
    // denormal; the tie rounds to 2^-126, whose significand is even.
    Value *roundsUp = builder.CreateFCmpOGE(
        builder.CreateUnaryIntrinsic(Intrinsic::fabs, exact),
        ConstantFP::get(doubleType, 0x1p-126 - 0x1p-150));
    Value *flushed = builder.CreateFCmpOEQ(call, ConstantFP::get(floatType, 0.0));
    Value *leastNormal = builder.CreateFPTrunc(
        builder.CreateCopySign(ConstantFP::get(doubleType, 0x1p-126), exact), floatType);
    Value *fixed = builder.CreateSelect(builder.CreateAnd(flushed, roundsUp), leastNormal, call,
                                        "fma.fixed");
    call->replaceUsesWithIf(fixed, [&](Use &use) {
      return use.getUser() != fixed && use.getUser() != flushed;
    });
  }
  return !calls.empty();
}
