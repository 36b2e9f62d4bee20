//===- IndirectCallInfoTest.cpp - Which calls may reach which functions ---===//

#include "IRFixtures.h"

#include "Utils/IndirectCallInfo.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <optional>

using namespace llvm;

namespace {

TEST(IndirectCallInfo, CandidatesByTypeAndParameterPassing) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, R"(
@slot = global ptr null
declare void @take(ptr)
declare void @llvm.assume(i1)

define void @only_called(i32 %x) {
  ret void
}
define void @stored(i32 %x) {
  ret void
}
define void @passed(i64 %x) {
  ret void
}
define void @marked(ptr %p) "indirectly-callable" {
  ret void
}
define void @by_value(ptr byval(i32) %p) {
  ret void
}
define void @sret_result(ptr sret(i32) %p) {
  ret void
}

define void @caller(ptr %fn) {
  call void @only_called(i32 1)
  store ptr @stored, ptr @slot
  call void @take(ptr @passed)
  call void %fn(i32 1)
  call void %fn(i64 1)
  call void %fn(ptr null)
  call void %fn(ptr byval(i32) null)
  call void %fn(ptr sret(i32) null)
  ret void
}
)");
  ASSERT_TRUE(M);
  IndirectCallInfo info(*M);

  struct Row {
    const char *Function;
    bool Callable;
    unsigned Calls;
  };
  const Row rows[] = {
      {"only_called", false, 1}, // i32 call: the type decides, not the address
      {"stored", true, 1},
      {"passed", true, 1},
      {"marked", true, 1},       // only the plain ptr call
      {"by_value", false, 1},    // only the byval call
      {"sret_result", false, 1}, // only the sret call
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Function);
    Function *F = M->getFunction(row.Function);
    EXPECT_EQ(info.isIndirectlyCallable(F), row.Callable);
    EXPECT_EQ(info.getIndirectCalls(F).size(), row.Calls);
  }
  EXPECT_TRUE(info.hasIndirectCallInFunc(M->getFunction("caller")));
  EXPECT_FALSE(info.hasIndirectCallInFunc(M->getFunction("stored")));
  EXPECT_TRUE(info.getIndirectCalls(M->getFunction("by_value")).front()->paramHasAttr(
      0, Attribute::ByVal));

  // Replacing a call by one of another type moves it between the sets; a
  // type whose last call went is gone.
  CallInst *i64Call = nullptr;
  CallInst *i32Call = nullptr;
  for (Instruction &I : instructions(*M->getFunction("caller")))
    if (auto *call = dyn_cast<CallInst>(&I); call && call->isIndirectCall()) {
      if (call->getArgOperand(0)->getType()->isIntegerTy(64))
        i64Call = call;
      else if (call->getArgOperand(0)->getType()->isIntegerTy(32))
        i32Call = call;
    }
  ASSERT_TRUE(i64Call && i32Call);
  info.replaceIndirectCall(i64Call, i32Call);
  EXPECT_TRUE(info.getIndirectCalls(M->getFunction("passed")).empty());
  EXPECT_EQ(info.getIndirectCalls(M->getFunction("stored")).size(), 1u);

  info.replaceIndirectlyCalledFunc(M->getFunction("stored"), M->getFunction("only_called"));
  EXPECT_FALSE(info.isIndirectlyCallable(M->getFunction("stored")));
  EXPECT_TRUE(info.isIndirectlyCallable(M->getFunction("only_called")));
}

// Passes run between the record's queries: what they delete leaves the
// record, a call whose callee became known is no longer reported, and the
// record still follows its values after it was moved (as into the analysis
// manager).
TEST(IndirectCallInfo, ForgetsWhatPassesDeleteOrMakeDirect) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, R"(
@slot = global [2 x ptr] [ptr @target, ptr @erased_target]

define void @target(i32 %x) {
  ret void
}
define void @erased_target(i32 %x) {
  ret void
}
define void @caller(ptr %fn, ptr %other, ptr %third) {
  call void %fn(i32 1)
  call void %other(i32 2)
  call void %third(i32 3)
  ret void
}
define void @erased_caller(ptr %fn) {
  call void %fn(i32 4)
  ret void
}
)");
  ASSERT_TRUE(M);
  std::optional<IndirectCallInfo> built(std::in_place, *M);
  IndirectCallInfo info(std::move(*built));
  built.reset();
  Function *target = M->getFunction("target");
  Function *caller = M->getFunction("caller");
  ASSERT_EQ(info.getIndirectCalls(target).size(), 4u);
  ASSERT_EQ(info.getIndirectlyCallableFunctions().size(), 2u);

  SmallVector<CallBase *, 4> calls = info.getIndirectCalls(target);
  calls[0]->eraseFromParent();             // deleted
  calls[1]->setCalledOperand(target);      // made direct
  M->getFunction("erased_caller")->eraseFromParent();
  Function *erasedTarget = M->getFunction("erased_target");
  erasedTarget->replaceAllUsesWith(PoisonValue::get(erasedTarget->getType()));
  erasedTarget->eraseFromParent();

  SmallVector<CallBase *, 4> left = info.getIndirectCalls(target);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front(), calls[2]);
  EXPECT_TRUE(info.hasIndirectCallInFunc(caller));
  EXPECT_EQ(info.getIndirectlyCallableFunctions().size(), 1u);
  EXPECT_TRUE(info.isIndirectlyCallable(target));

  // A call put in the record by a pass is followed too; the last call of a
  // type gone leaves no call of that type behind.
  CallBase *rebuilt = cast<CallBase>(calls[2]->clone());
  rebuilt->insertBefore(calls[2]->getIterator());
  info.replaceIndirectCall(calls[2], rebuilt);
  calls[2]->eraseFromParent();
  EXPECT_EQ(info.getIndirectCalls(target), (SmallVector<CallBase *, 4>{rebuilt}));
  rebuilt->eraseFromParent();
  EXPECT_TRUE(info.getIndirectCalls(target).empty());
  EXPECT_FALSE(info.hasIndirectCallInFunc(caller));

  std::string printed;
  raw_string_ostream OS(printed);
  info.print(OS);
  EXPECT_EQ(printed, "Indirectly callable functions:\n  target\nIndirect calls by type:\n");
}

TEST(IndirectCallInfo, ModuleWithoutIndirectCallsAnswersNone) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, R"(
define void @f() {
  call void @g()
  ret void
}
define void @g() {
  ret void
}
)");
  ASSERT_TRUE(M);
  IndirectCallInfo info(*M);
  for (Function &F : *M) {
    EXPECT_TRUE(info.getIndirectCalls(&F).empty());
    EXPECT_FALSE(info.hasIndirectCallInFunc(&F));
    EXPECT_FALSE(info.isIndirectlyCallable(&F));
  }
  EXPECT_TRUE(info.getIndirectlyCallableFunctions().empty());
}

} // namespace
