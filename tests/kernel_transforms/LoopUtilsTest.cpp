//===- LoopUtilsTest.cpp - Loop utilities and boundary encoding -----------===//

#include "IRFixtures.h"

#include "Utils/LoopUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace {

// Gives createLoop a single block that is header and latch at once and already holds a PHI of its
// own. The helper adds the pre-header, the exit, the induction variable and the latch branch;
// terminating the exit, rerouting the entry and completing the old PHI stay with the caller, and
// the module is valid only after all three.
TEST(LoopUtils, CreateLoopKeepsTheHeadersPhisFirst) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, std::string(X86Layout) + R"(
define void @f(i64 %n) {
entry:
  br label %body
body:
  %old = phi i64 [ 0, %entry ]
  %x = add i64 %old, 1
  unreachable
}
)");
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  BasicBlock *body = &*std::next(F->begin());
  // The parser needs a terminator in the block, but createLoop ends the latch with its own
  // conditional branch, and a block may hold only one.
  body->getTerminator()->eraseFromParent();
  // The loop is the one block: header and latch.
  Type *i64 = Type::getInt64Ty(context);
  // The compare takes the incremented value and its true edge leaves the loop, so with %n = 3 the
  // body sees 0, 1 and 2. The test sits at the bottom, so the body runs once before %n is looked
  // at.
  LoopUtils::LoopRegion region = LoopUtils::createLoop(
      body, body, ConstantInt::get(i64, 0), ConstantInt::get(i64, 1), F->getArg(0),
      CmpInst::ICMP_EQ, "dim_0_", context);
  // The exit block comes back without a terminator, so the caller has to end it.
  IRBuilder<> exitBuilder(region.Exit);
  exitBuilder.CreateRetVoid();
  // The caller routes the entry through the pre-header and completes its
  // own PHI.
  cast<BranchInst>(F->getEntryBlock().getTerminator())->setSuccessor(0, region.PreHeader);
  auto *old = cast<PHINode>(&body->front());
  // A PHI needs exactly one entry for each predecessor: the entry block no longer branches here,
  // the pre-header does, and the latch is a new one.
  old->setIncomingBlock(0, region.PreHeader);
  // The new induction PHI now sits between %old and the add, so two steps from %old reach %x.
  old->addIncoming(old->getNextNode()->getNextNode(), body);

  EXPECT_EQ(region.Header, body);
  EXPECT_EQ(region.PreHeader->getName(), "dim_0_pre_head");
  EXPECT_EQ(region.Exit->getName(), "dim_0_exit");
  EXPECT_EQ(region.Exit->getPrevNode(), body);
  EXPECT_EQ(region.PreHeader->getNextNode(), body);
  EXPECT_EQ(region.IndVar->getName(), "dim_0_ind_var");
  EXPECT_EQ(body->front().getName(), "old");
  // PHIs must stay grouped at the top of a block, so the new one goes right after the existing
  // one, ahead of the add.
  EXPECT_EQ(body->front().getNextNode(), region.IndVar);
  auto *compare = cast<ICmpInst>(body->getTerminator()->getPrevNode());
  EXPECT_EQ(compare->getName(), "dim_0_cmp.to.max");
  auto *next = cast<BinaryOperator>(compare->getOperand(0));
  EXPECT_EQ(next->getName(), "dim_0_inc_ind_var");
  EXPECT_TRUE(next->hasNoUnsignedWrap() && next->hasNoSignedWrap());
  EXPECT_EQ(cast<BranchInst>(body->getTerminator())->getSuccessor(0), region.Exit);
  EXPECT_MODULE_VALID(*M);
}

// Lane i of the mask is all ones when i is below the count, else zero: 8 lanes with count 3 give
// -1 in lanes 0 to 2 and 0 in lanes 3 to 7.
TEST(LoopUtils, RemainderMasks) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, X86Layout);
  ASSERT_TRUE(M);
  Function *F = Function::Create(FunctionType::get(Type::getVoidTy(context), false),
                                 GlobalValue::ExternalLinkage, "f", *M);
  BasicBlock *BB = BasicBlock::Create(context, "entry", F);
  struct Row {
    unsigned VF;
    Value *Count;
    int Lanes; // leading lanes that are all ones
  };
  Type *i64 = Type::getInt64Ty(context);
  Type *i32 = Type::getInt32Ty(context);
  // Covers an empty mask, a full one, and counts above the width, which saturate: 100 on 8 lanes
  // fills all 8. Counts come as i64 and i32, while the lanes are i32 either way.
  const Row rows[] = {
      {8, ConstantInt::get(i64, 3), 3}, {8, ConstantInt::get(i64, 0), 0},
      {8, ConstantInt::get(i64, 8), 8}, {8, ConstantInt::get(i64, 100), 8},
      {4, ConstantInt::get(i32, 5), 4}, {16, ConstantInt::get(i32, 5), 5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.VF << " lanes, count "
                                    << cast<ConstantInt>(row.Count)->getZExtValue());
    // A constant count must fold to a constant vector, with no instruction left as the result.
    auto *mask = dyn_cast<Constant>(LoopUtils::generateRemainderMask(row.VF, row.Count, BB));
    ASSERT_NE(mask, nullptr);
    auto *type = cast<FixedVectorType>(mask->getType());
    ASSERT_EQ(type->getNumElements(), row.VF);
    EXPECT_TRUE(type->getElementType()->isIntegerTy(32));
    for (unsigned i = 0; i < row.VF; ++i)
      EXPECT_EQ(cast<ConstantInt>(mask->getAggregateElement(i))->getSExtValue(),
                static_cast<int>(i) < row.Lanes ? -1 : 0);
  }
  // A variable count: the names of the compare and the widened mask.
  Function *G = Function::Create(FunctionType::get(Type::getVoidTy(context), {i32}, false),
                                 GlobalValue::ExternalLinkage, "g", *M);
  BasicBlock *entry = BasicBlock::Create(context, "entry", G);
  // An argument cannot fold, so the compare and its widening to i32 stay as instructions in the
  // block, which gets its return afterwards.
  Value *mask = LoopUtils::generateRemainderMask(4, G->getArg(0), entry);
  EXPECT_EQ(mask->getName(), "mask.i32");
  EXPECT_EQ(cast<Instruction>(mask)->getOperand(0)->getName(), "mask.i1");
  ReturnInst::Create(context, entry);
  ReturnInst::Create(context, BB);
  EXPECT_MODULE_VALID(*M);
}

TEST(LoopUtils, FunctionUsersThroughCallsAndConstants) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, std::string(X86Layout) + R"(
@table = global [1 x ptr] [ptr @root]
declare void @root()
define void @reads_table() {
  %fn = load ptr, ptr @table
  call void %fn()
  ret void
}
define void @direct() {
  call void @root()
  ret void
}
define void @above() {
  call void @direct()
  call void @reads_table()
  ret void
}
define void @recursive() {
  call void @recursive()
  ret void
}
define void @unrelated() {
  ret void
}
)");
  ASSERT_TRUE(M);
  // The table's initializer uses @root; the table is not an instruction, so
  // its users count, and their functions are found.
  LoopUtils::FuncSet roots;
  roots.insert(M->getFunction("root"));
  LoopUtils::FuncSet users;
  // The walk is transitive: reads_table is found through its load of the table, since its indirect
  // call never names the root, and above is found through its callees but held once in the set.
  LoopUtils::fillFuncUsersSet(roots, users);
  EXPECT_TRUE(users.contains(M->getFunction("direct")));
  EXPECT_TRUE(users.contains(M->getFunction("reads_table")));
  EXPECT_TRUE(users.contains(M->getFunction("above")));
  EXPECT_FALSE(users.contains(M->getFunction("root")));
  EXPECT_FALSE(users.contains(M->getFunction("unrelated")));
  EXPECT_EQ(users.size(), 3u);

  // A root is its own user only when it calls itself.
  LoopUtils::FuncSet self;
  self.insert(M->getFunction("recursive"));
  LoopUtils::FuncSet selfUsers;
  LoopUtils::fillFuncUsersSet(self, selfUsers);
  // The self-call forms a cycle, so this also shows that the walk ends on one.
  EXPECT_EQ(selfUsers.size(), 1u);
  EXPECT_TRUE(selfUsers.contains(M->getFunction("recursive")));
}

TEST(LoopUtils, WorkItemFunctionsAndBoundaryNames) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, std::string(X86Layout) + R"(
declare i32 @_Z13get_global_idj(i64)
@taken = global i32 0
)");
  ASSERT_TRUE(M);
  Type *i64 = Type::getInt64Ty(context);
  // An existing function is returned whatever its type.
  EXPECT_EQ(LoopUtils::getWIFunc(M.get(), "_Z13get_global_idj", i64),
            M->getFunction("_Z13get_global_idj"));
  // A missing function is declared with the requested return type and a single i32 parameter.
  Function *made = LoopUtils::getWIFunc(M.get(), "_Z12get_local_idj", i64);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getFunctionType(),
            FunctionType::get(i64, {Type::getInt32Ty(context)}, false));
  // The name belongs to a variable, not a function, so the result is null and callers must be
  // ready for it.
  EXPECT_EQ(LoopUtils::getWIFunc(M.get(), "taken", i64), nullptr);
  EXPECT_EQ(LoopUtils::getIndTy(M.get()), i64);

  // The match is on the prefix including its final dot, so the prefix with an empty kernel name
  // still counts.
  EXPECT_TRUE(WGBoundDecoder::isWGBoundFunction("WG.boundaries."));
  EXPECT_TRUE(WGBoundDecoder::isWGBoundFunction(WGBoundDecoder::encodeWGBound("k")));
  EXPECT_FALSE(WGBoundDecoder::isWGBoundFunction("WG.boundaries"));
  EXPECT_EQ(WGBoundDecoder::encodeWGBound("k"), "WG.boundaries.k");
  EXPECT_EQ(WGBoundDecoder::getUniformIndex(), 0u);
  // Entry 0 is the uniform flag, followed by an initial id and a size per dimension: dimension 2
  // lands on 1 + 2 * 2 = 5 and on 6, and three dimensions take 1 + 2 * 3 = 7 entries.
  EXPECT_EQ(WGBoundDecoder::getIndexOfInitGidAtDim(2), 5u);
  EXPECT_EQ(WGBoundDecoder::getIndexOfSizeAtDim(2), 6u);
  EXPECT_EQ(WGBoundDecoder::getNumWGBoundArrayEntries(3), 7u);
}

} // namespace
