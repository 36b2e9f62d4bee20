// The address emitters the loop optimiser's code generator and the subscript
// lowering share: subscript addresses, masked stores and scatters.

#include "IRFixtures.h"

#include "Utils/VPOUtils.h"
#include "Utils/ZemyxIntrinsics.h"

#include "llvm/ADT/APInt.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Operator.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// A function `@f(ptr %p, i64 %n, <4 x i64> %v)` whose entry block is empty,
/// with a builder at its end.
struct EmitterFixture {
  LLVMContext C;
  std::unique_ptr<Module> M;
  Function *F = nullptr;
  std::unique_ptr<IRBuilder<>> B;

  EmitterFixture() {
    M = parseIR(C, std::string(X86Layout) +
                       "define void @f(ptr %p, i64 %n, <4 x i64> %v, <4 x ptr> %ps, "
                       "<4 x i1> %m, <4 x float> %x) {\nentry:\n  ret void\n}\n");
    F = M->getFunction("f");
    B = std::make_unique<IRBuilder<>>(&F->getEntryBlock().front());
  }
  Value *arg(unsigned N) { return F->getArg(N); }
  Type *type(StringRef Text) {
    SMDiagnostic Error;
    Type *T = parseType(Text, Error, *M);
    EXPECT_NE(T, nullptr) << Text.str();
    return T;
  }
};

TEST(SubscriptAddress, StrideDecidesBetweenBaseElementAndByteSteps) {
  // Index and lower bound are constants so that the byte offset of the
  // emitted step is known; "-" strides use the function's i64 argument.
  struct Row {
    const char *Element;
    std::optional<int64_t> Stride;
    int64_t Index, Lower;
    bool Exact;
    const char *Step; // "base", or the step type of the address computation
  } Rows[] = {
      {"float", 0, 5, 0, true, "base"},
      {"float", 4, 5, 0, true, "float"},
      {"float", 4, 5, 2, false, "float"},
      {"float", 8, 5, 1, false, "float"},
      {"float", -4, 7, 0, true, "float"},
      // float3 takes 16 bytes: walking by three elements steps 48 bytes.
      {"<3 x float>", 48, 2, 0, true, "<3 x float>"},
      // A 12-byte step through 16-byte elements, promised exact or not, is a
      // byte step: no element count gives it.
      {"<3 x float>", 12, 3, 0, true, "i8"},
      {"<3 x float>", 12, 3, 1, false, "i8"},
      {"i32", 6, 3, 0, false, "i8"},
      {"{}", 4, 3, 0, true, "i8"},
      {"[8 x i16]", 32, 3, 1, true, "[8 x i16]"},
      {"float", std::nullopt, 3, 0, true, "i8"},
  };
  for (const Row &R : Rows) {
    EmitterFixture X;
    Type *I64 = X.B->getInt64Ty();
    Type *Element = X.type(R.Element);
    Value *Stride = R.Stride ? ConstantInt::get(I64, *R.Stride, true) : X.arg(1);
    Value *Address = EmitSubsValue(*X.B, X.M->getDataLayout(), Element, X.arg(0),
                                   ConstantInt::get(I64, R.Lower, true),
                                   ConstantInt::get(I64, R.Index, true), Stride,
                                   /*InBounds=*/true, R.Exact);
    std::string Case = std::string(R.Element) + " stride " +
                       (R.Stride ? std::to_string(*R.Stride) : std::string("n"));
    if (StringRef(R.Step) == "base") {
      EXPECT_EQ(Address, X.arg(0)) << Case;
      continue;
    }
    auto *GEP = dyn_cast<GetElementPtrInst>(Address);
    ASSERT_NE(GEP, nullptr) << Case;
    std::string Step;
    raw_string_ostream(Step) << *GEP->getSourceElementType();
    EXPECT_EQ(Step, R.Step) << Case;
    EXPECT_TRUE(GEP->isInBounds()) << Case;
    EXPECT_EQ(GEP->getPointerOperand(), X.arg(0)) << Case;
    if (R.Stride) {
      APInt Offset(64, 0);
      ASSERT_TRUE(GEP->accumulateConstantOffset(X.M->getDataLayout(), Offset)) << Case;
      EXPECT_EQ(Offset.getSExtValue(), (R.Index - R.Lower) * *R.Stride) << Case;
    }
    EXPECT_MODULE_VALID(*X.M);
  }
}

TEST(SubscriptAddress, InBoundsFlagAndVectorIndices) {
  EmitterFixture X;
  const DataLayout &DL = X.M->getDataLayout();
  Type *I64 = X.B->getInt64Ty();
  Value *Zero = ConstantInt::get(I64, 0);
  Value *Plain = EmitSubsValue(*X.B, DL, X.B->getFloatTy(), X.arg(0), Zero, X.arg(1),
                               ConstantInt::get(I64, 4), /*InBounds=*/false, true);
  ASSERT_TRUE(isa<GetElementPtrInst>(Plain));
  EXPECT_FALSE(cast<GetElementPtrInst>(Plain)->isInBounds());

  // A vector index makes a vector of pointers over a splat base, for every
  // kind of step, the zero stride too.
  Value *Strides[] = {ConstantInt::get(I64, 4), ConstantInt::get(I64, 6), X.arg(1), Zero};
  for (unsigned Row = 0; Row != std::size(Strides); ++Row) {
    Value *Stride = Strides[Row];
    Value *Lanes = EmitSubsValue(*X.B, DL, X.B->getFloatTy(), X.arg(0), Zero, X.arg(2), Stride,
                                 true, true);
    auto *VT = dyn_cast<FixedVectorType>(Lanes->getType());
    ASSERT_NE(VT, nullptr) << "stride " << Row;
    EXPECT_EQ(VT->getNumElements(), 4u);
    EXPECT_TRUE(VT->getElementType()->isPointerTy());
  }
  // A vector lower bound with a scalar index does the same.
  Value *Bound = EmitSubsValue(*X.B, DL, X.B->getFloatTy(), X.arg(0), X.arg(2), X.arg(1),
                               ConstantInt::get(I64, 4), true, true);
  EXPECT_TRUE(Bound->getType()->isVectorTy());
  EXPECT_MODULE_VALID(*X.M);
}

TEST(SubscriptAddress, WrapFlagsFollowInBoundsAndStride) {
  // An in-bounds address cannot lie a wrapped offset away from its base, so
  // its product is no-signed-wrap; the index difference is too unless a
  // stride that may be zero at run time makes any difference valid, or the
  // operands are narrower than the offset and cannot wrap at all.
  struct Row {
    const char *Case;
    bool InBounds;
    int64_t Stride; // 0: the function's %n
    bool Narrow;    // index and lower bound i32 rather than i64
    bool SubNSW, MulNSW;
  } Rows[] = {
      {"in bounds, element step", true, 8, false, true, true},
      {"in bounds, byte step", true, 6, false, true, true},
      {"in bounds, variable stride", true, 0, false, false, true},
      {"in bounds, variable stride, narrow", true, 0, true, true, true},
      {"not in bounds", false, 8, false, false, false},
      {"not in bounds, narrow", false, 6, true, true, false},
  };
  for (const Row &R : Rows) {
    EmitterFixture X;
    Type *I64 = X.B->getInt64Ty();
    Value *Index = X.arg(1);
    Value *Lower = ConstantInt::get(I64, 1);
    if (R.Narrow) {
      Index = X.B->CreateTrunc(X.arg(1), X.B->getInt32Ty());
      Lower = X.B->CreateLShr(Index, 3);
    }
    Value *Stride = R.Stride ? ConstantInt::get(I64, R.Stride) : X.arg(1);
    Value *Address = EmitSubsValue(*X.B, X.M->getDataLayout(), X.B->getFloatTy(), X.arg(0), Lower,
                                   Index, Stride, R.InBounds, /*Exact=*/false);
    auto *GEP = dyn_cast<GetElementPtrInst>(Address);
    ASSERT_NE(GEP, nullptr) << R.Case;
    auto *Mul = dyn_cast<BinaryOperator>(GEP->getOperand(1));
    ASSERT_TRUE(Mul && Mul->getOpcode() == Instruction::Mul) << R.Case;
    EXPECT_EQ(Mul->hasNoSignedWrap(), R.MulNSW) << R.Case;
    auto *Sub = dyn_cast<BinaryOperator>(Mul->getOperand(0));
    ASSERT_TRUE(Sub && Sub->getOpcode() == Instruction::Sub) << R.Case;
    EXPECT_EQ(Sub->hasNoSignedWrap(), R.SubNSW) << R.Case;
    EXPECT_MODULE_VALID(*X.M);
  }
}

TEST(MaskedMemoryCalls, StoreAndScatterCarryMaskAndAlignment) {
  struct Row {
    bool Scatter;
    unsigned Align;
    uint64_t Expected;
  } Rows[] = {{false, 0, 1}, {false, 1, 1}, {false, 16, 16}, {true, 0, 1}, {true, 4, 4},
              {true, 32, 32}};
  for (const Row &R : Rows) {
    EmitterFixture X;
    CallInst *Call =
        R.Scatter ? VPOUtils::createMaskedScatterCall(X.arg(3), X.arg(5), *X.B, R.Align, X.arg(4))
                  : VPOUtils::createMaskedStoreCall(X.arg(0), X.arg(5), *X.B, R.Align, X.arg(4));
    auto *Intrinsic = dyn_cast<IntrinsicInst>(Call);
    ASSERT_NE(Intrinsic, nullptr);
    EXPECT_EQ(Intrinsic->getIntrinsicID(),
              R.Scatter ? Intrinsic::masked_scatter : Intrinsic::masked_store);
    // Value, address, mask: the value stored goes first.
    EXPECT_EQ(Call->getArgOperand(0), X.arg(5));
    EXPECT_EQ(Call->getArgOperand(1), R.Scatter ? X.arg(3) : X.arg(0));
    EXPECT_EQ(Call->getArgOperand(2), X.arg(4));
    EXPECT_EQ(Call->getParamAlign(1).valueOrOne().value(), R.Expected)
        << (R.Scatter ? "scatter " : "store ") << R.Align;
    // Emitted at the builder's position: before the return.
    EXPECT_EQ(Call->getNextNode(), X.F->getEntryBlock().getTerminator());
    EXPECT_MODULE_VALID(*X.M);
  }
}

} // namespace
