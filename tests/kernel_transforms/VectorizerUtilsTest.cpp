//===- VectorizerUtilsTest.cpp - Helpers of the vector-variant passes -----===//

#include "IRFixtures.h"

#include "Utils/VectorizerUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace {

// A broadcast is an "insert" at lane 0 then a "vector" shuffle with an
// all-zero mask, before the given instruction; it takes the debug location of
// an instruction it broadcasts, and none for a constant.
TEST(VectorizerUtils, BroadcastInsertsThenShufflesWithTheValuesLocation) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, std::string(X86Layout) + R"(
define float @f(float %x) !dbg !4 {
  %y = fadd float %x, 1.0, !dbg !7
  ret float %y, !dbg !8
}
)" + debugInfoFor("f") +
                                             "!8 = !DILocation(line: 3, column: 1, scope: !4)\n");
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  Instruction *y = &F->getEntryBlock().front();
  Instruction *ret = F->getEntryBlock().getTerminator();

  for (Value *value : {static_cast<Value *>(y),
                       static_cast<Value *>(ConstantFP::get(Type::getFloatTy(context), 2.0))}) {
    Value *broadcast = VectorizerUtils::createBroadcast(value, 8, ret);
    auto *shuffle = dyn_cast<ShuffleVectorInst>(broadcast);
    ASSERT_NE(shuffle, nullptr);
    auto *insert = dyn_cast<InsertElementInst>(shuffle->getOperand(0));
    ASSERT_NE(insert, nullptr);
    EXPECT_TRUE(insert->getName().starts_with("insert"));
    EXPECT_TRUE(shuffle->getName().starts_with("vector"));
    EXPECT_EQ(insert->getOperand(1), value);
    EXPECT_TRUE(cast<ConstantInt>(insert->getOperand(2))->isZero());
    EXPECT_TRUE(isa<UndefValue>(insert->getOperand(0)));
    EXPECT_EQ(cast<FixedVectorType>(shuffle->getType())->getNumElements(), 8u);
    EXPECT_TRUE(all_of(shuffle->getShuffleMask(), [](int lane) { return lane == 0; }));
    EXPECT_EQ(insert->getNextNode(), shuffle);
    EXPECT_EQ(shuffle->getNextNode(), ret);
    DebugLoc expected = isa<Instruction>(value) ? y->getDebugLoc() : DebugLoc();
    EXPECT_EQ(insert->getDebugLoc(), expected);
    EXPECT_EQ(shuffle->getDebugLoc(), expected);
  }
}

} // namespace
