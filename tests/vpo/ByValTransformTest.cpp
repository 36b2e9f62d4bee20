// Private copies of by-value arguments of vector-variant calls: one
// private in the preheader and one copy before the call per vector
// argument; uniform parameters, serialised calls and the function pointer
// of an indirect-call routine are left alone.

#include "Vectorizer/VPlanByValTransform.h"

#include "ImportedPlanSupport.h"
#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;
using vpo_test::PlanOf;

namespace {

// %S is three i32, 12 bytes. In @calls, %p depends on the lane and %b does not. In the variant
// names v marks a vector parameter and u a uniform one; take_serial has no variant list, and the
// indirect routine's name describes only the argument after the function pointer. @none calls a
// variant function that takes no by-value argument.
constexpr const char *IR = R"IR(
%S = type { i32, i32, i32 }
declare i16 @llvm.vplan.laneid()
declare void @take(ptr byval(%S), i64) "vector-variants"="_ZGVbN4vv_take"
declare void @take_uniform(ptr byval(%S), i64) "vector-variants"="_ZGVbN4uv_take_uniform"
declare void @take_serial(ptr byval(%S), i64)
declare void @__zemyx_indirect_call_s(ptr byval(%S), ptr byval(%S)) "vector-variants"="_ZGVbN4v___zemyx_indirect_call_s"
declare void @plain(i64) "vector-variants"="_ZGVbN4v_plain"
define void @calls(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %p = getelementptr %S, ptr %a, i64 %l
  call void @take(ptr byval(%S) %p, i64 %l)
  call void @take_uniform(ptr byval(%S) %b, i64 %l)
  call void @take_serial(ptr byval(%S) %p, i64 %l)
  call void @__zemyx_indirect_call_s(ptr byval(%S) %b, ptr byval(%S) %p)
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}
define void @none(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  call void @plain(i64 %i)
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}
)IR";

// Parses the module afresh for each test. The context is declared before the module because
// members are destroyed in reverse order and the module must go first.
struct ByValTransform : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = [this] {
    SMDiagnostic Err;
    // A parse error is recorded and leaves a null module, which is why each test first asserts M.
    auto Parsed = parseAssemblyString(IR, Err, Ctx);
    if (!Parsed)
      ADD_FAILURE() << Err.getMessage().str();
    return Parsed;
  }();

  // Returns the first direct call of the named function in plan order. A call without a known
  // callee is skipped, and a missing one records a failure and gives null for the caller to assert
  // on.
  static VPCallInstruction *callTo(VPlanVector &Plan, StringRef Name) {
    for (VPBasicBlock &BB : Plan)
      for (VPInstruction &I : BB)
        if (auto *Call = dyn_cast<VPCallInstruction>(&I))
          if (Function *F = Call->getCalledFunction(); F && F->getName() == Name)
            return Call;
    ADD_FAILURE() << "no call to " << Name.str();
    return nullptr;
  }
};

TEST_F(ByValTransform, VectorArgumentsOfVariantCallsGetAPrivateCopyEach) {
  ASSERT_TRUE(M);
  PlanOf P(*M, "calls");
  VPlanVector &Plan = *P.Plan;
  VPCallInstruction *Take = callTo(Plan, "take");
  VPCallInstruction *Uniform = callTo(Plan, "take_uniform");
  VPCallInstruction *Serial = callTo(Plan, "take_serial");
  VPCallInstruction *Indirect = callTo(Plan, "__zemyx_indirect_call_s");
  ASSERT_TRUE(Take && Uniform && Serial && Indirect);
  // Both pointers are saved before the transform, since it replaces call operands and the
  // originals are needed for comparison.
  VPValue *PtrP = Take->getArgOperand(0);
  VPValue *PtrB = Uniform->getArgOperand(0);
  // Decisions made for another VF are made again for 4.
  CallVecDecisions(Plan).runForVF(8, nullptr, nullptr);
  // The decisions at hand are for 8 lanes while the variants have 4, so the scenarios checked next
  // must come from a new decision at 4.
  VPlanByValTransform(Plan, 4, nullptr, nullptr).transformByValArgs();
  EXPECT_EQ(Take->getVectorizationScenario(), VPCallInstruction::VectorVariant);
  EXPECT_EQ(Serial->getVectorizationScenario(), VPCallInstruction::Serialization);

  // The call now takes the private copy in place of the original pointer.
  auto *TakeAlloc = dyn_cast<VPAllocatePrivate>(Take->getArgOperand(0));
  ASSERT_NE(TakeAlloc, nullptr);
  EXPECT_EQ(TakeAlloc->getName(), PtrP->getName().str() + ".byval.alloc");
  EXPECT_EQ(TakeAlloc->getAllocatedType(), StructType::getTypeByName(Ctx, "S"));
  EXPECT_EQ(TakeAlloc->getEntityKind(), VPLoopEntity::PrivateID);
  VPLoop *L = *Plan.getVPLoopInfo()->begin();
  // Allocated in the preheader, the private is set up once before the loop and not again in each
  // iteration.
  EXPECT_EQ(TakeAlloc->getParent(), L->getLoopPreheader());
  // Each lane has its own copy, so the address must count as differing between lanes.
  EXPECT_TRUE(Plan.getVPlanDA()->isDivergent(*TakeAlloc));
  // The copy right before the call: (private, argument, 12, false).
  auto *Copy = dyn_cast<VPCallInstruction>(&*std::prev(Take->getIterator()));
  // Stepping back one instruction from the call shows that nothing stands between the copy and its
  // use.
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->getName(), "vp.byval.memcpy");
  EXPECT_EQ(Copy->getIntrinsicID(), Intrinsic::memcpy);
  EXPECT_EQ(Copy->getArgOperand(0), TakeAlloc);
  EXPECT_EQ(Copy->getArgOperand(1), PtrP);
  // Integer constants are unique within a context, so comparing pointers compares the values: 3
  // times 4 bytes is 12.
  EXPECT_EQ(Copy->getArgOperand(2)->getUnderlyingValue(),
            ConstantInt::get(Type::getInt64Ty(Ctx), 12));

  // Left alone: the uniform parameter, the serialised call, the indirect
  // routine's function pointer; its second (vector) argument is copied.
  EXPECT_EQ(Uniform->getArgOperand(0), PtrB);
  EXPECT_EQ(Serial->getArgOperand(0), PtrP);
  // The function pointer is operand 0 here and stays as it was, while operand 1, the
  // lane-dependent %p, gets a private.
  EXPECT_EQ(Indirect->getArgOperand(0), PtrB);
  EXPECT_TRUE(isa<VPAllocatePrivate>(Indirect->getArgOperand(1)));
}

// With no by-value argument to copy, the transform must not decide the calls again.
TEST_F(ByValTransform, ALoopWithoutByValArgumentsKeepsItsDecisions) {
  ASSERT_TRUE(M);
  PlanOf P(*M, "none");
  VPlanVector &Plan = *P.Plan;
  CallVecDecisions(Plan).runForVF(8, nullptr, nullptr);
  VPCallInstruction *Call = callTo(Plan, "plain");
  ASSERT_NE(Call, nullptr);
  VPlanByValTransform(Plan, 4, nullptr, nullptr).transformByValArgs();
  // The factor recorded with the decision tells who decided last: 8 is from the run above, and a
  // new decision by the transform would have left 4.
  EXPECT_EQ(Call->getVecProperties().VF, 8u);
}

} // namespace
