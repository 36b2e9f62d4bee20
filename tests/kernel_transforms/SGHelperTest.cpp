//===- SGHelperTest.cpp - Sub-group synchronisation points ----------------===//

#include "IRFixtures.h"

#include "Utils/CompilationUtils.h"
#include "Utils/SGHelper.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace {

// @k: a scoped barrier, a dummy barrier in a later block, a plain barrier and
// a dummy barrier in the entry block; @h: a barrier only; @p: a barrier
// called through a pointer of another type and the barrier passed as an
// argument (neither is a synchronisation point); @none: nothing.
constexpr const char *SyncModule = R"(
declare void @_Z17sub_group_barrierj(i32)
declare void @_Z17sub_group_barrierj12memory_scope(i32, i32)
declare void @dummy_sg_barrier()
declare void @take(ptr)

define void @k(i1 %c) !dbg !4 {
entry:
  call void @dummy_sg_barrier()
  call void @_Z17sub_group_barrierj(i32 1), !dbg !7
  br i1 %c, label %a, label %b
a:
  call void @_Z17sub_group_barrierj12memory_scope(i32 1, i32 3)
  br label %b
b:
  call void @dummy_sg_barrier()
  ret void, !dbg !7
}

define void @h() {
  call void @_Z17sub_group_barrierj(i32 2)
  ret void
}

define void @p() {
  call void @_Z17sub_group_barrierj(i64 1)
  call void @take(ptr @_Z17sub_group_barrierj)
  ret void
}

define void @none() {
  ret void
}
)";

/// The calls of `F` to the function named `Name`, in instruction order.
SmallVector<Instruction *, 4> callsTo(Function &F, StringRef Name) {
  // The name is compared on the called operand, not on getCalledFunction(), which is null when the
  // call's type differs from the callee's. This helper would therefore also return the i64 call in
  // @p, while the SGHelper under test must skip it.
  SmallVector<Instruction *, 4> Calls;
  for (Instruction &I : instructions(F))
    if (auto *Call = dyn_cast<CallInst>(&I))
      if (Call->getCalledOperand()->getName() == Name)
        Calls.push_back(&I);
  return Calls;
}

// Sets compare membership without order, which suits lists whose order is not promised. Duplicates
// collapse here, so a check that must exclude them also needs the size of the list.
std::set<Instruction *> asSet(const SGHelper::InstSet &Insts) {
  return {Insts.begin(), Insts.end()};
}

TEST(SGHelper, InitializeRecordsDirectCallsOnly) {
  LLVMContext Context;
  // The metadata nodes !4 and !7 that @k refers to are not in SyncModule, so the text from
  // debugInfoFor has to be appended before the module can parse.
  std::unique_ptr<Module> M =
      parseIR(Context, std::string(X86Layout) + SyncModule + debugInfoFor("k"));
  ASSERT_TRUE(M);
  Function *K = M->getFunction("k"), *H = M->getFunction("h"), *P = M->getFunction("p");
  Function *None = M->getFunction("none");
  SGHelper Helper;
  EXPECT_FALSE(Helper.isInitialized());
  Helper.initialize(*M);
  EXPECT_TRUE(Helper.isInitialized());

  // Only functions with a barrier synchronise; @p's calls are not direct.
  EXPECT_EQ(std::set<Function *>(Helper.getAllSyncFunctions().begin(),
                                 Helper.getAllSyncFunctions().end()),
            (std::set<Function *>{K, H}));
  // callsTo matches the whole name, so the plain barrier's name, a prefix of the scoped one's,
  // selects only the call in the entry block.
  SmallVector<Instruction *, 4> Plain = callsTo(*K, "_Z17sub_group_barrierj");
  SmallVector<Instruction *, 4> Scoped = callsTo(*K, "_Z17sub_group_barrierj12memory_scope");
  SmallVector<Instruction *, 4> Dummies = callsTo(*K, "dummy_sg_barrier");
  // A fatal check, because Dummies[0] and Dummies[1] are indexed below.
  ASSERT_EQ(Dummies.size(), 2u);
  EXPECT_EQ(asSet(Helper.getBarriersForFunction(K)),
            (std::set<Instruction *>{Plain[0], Scoped[0]}));
  EXPECT_EQ(asSet(Helper.getDummyBarriersForFunction(K)),
            (std::set<Instruction *>{Dummies[0], Dummies[1]}));
  // Plain barriers are found before scoped ones; all barriers come before
  // the dummy barriers.
  SGHelper::InstSet Sync = Helper.getSyncInstsForFunction(K);
  // In the body of @k the order is dummy, plain, scoped, dummy; the combined list must read plain,
  // scoped, then the two dummies in either order. The size is asserted first because the lines
  // below index the list and step two elements past its start.
  ASSERT_EQ(Sync.size(), 4u);
  EXPECT_EQ(Sync[0], Plain[0]);
  EXPECT_EQ(Sync[1], Scoped[0]);
  EXPECT_EQ(asSet(SGHelper::InstSet(Sync.begin() + 2, Sync.end())),
            (std::set<Instruction *>{Dummies[0], Dummies[1]}));
  // Instruction order, not discovery order.
  EXPECT_EQ(Helper.getFirstDummyBarrier(K), Dummies[0]);
  // @h has a real barrier but no dummy barrier, so it is a synchronisation function for which this
  // query still returns null.
  EXPECT_EQ(Helper.getFirstDummyBarrier(H), nullptr);
  EXPECT_TRUE(Helper.getSyncInstsForFunction(P).empty());

  // @h is the contrast here: its barrier puts it among the synchronisation functions, yet without
  // a dummy barrier it must not be listed as needing emulation.
  SGHelper::FuncSet Emulated = Helper.getAllFunctionsNeedEmulation();
  EXPECT_EQ(Emulated.size(), 1u);
  EXPECT_TRUE(Emulated.contains(K));
  // Asking for a function's barriers makes it a key of the barrier map only.
  EXPECT_TRUE(Helper.getBarriersForFunction(None).empty());
  EXPECT_EQ(Helper.getAllFunctionsNeedEmulation().size(), 1u);
  EXPECT_FALSE(Helper.getAllSyncFunctions().contains(None));

  EXPECT_TRUE(SGHelper::isBarrier(Scoped[0]));
  EXPECT_FALSE(SGHelper::isBarrier(Dummies[0]));
  EXPECT_TRUE(SGHelper::isDummyBarrier(Dummies[0]));
  EXPECT_TRUE(SGHelper::isSyncCall(Plain[0]));
  // The first instruction of @p names the barrier but passes an i64 where the declaration takes an
  // i32. The function types differ, so it does not count as a direct call.
  EXPECT_FALSE(SGHelper::isSyncCall(&P->getEntryBlock().front()));

  Helper.invalidate();
  EXPECT_FALSE(Helper.isInitialized());
  EXPECT_TRUE(Helper.getAllSyncFunctions().empty());
  EXPECT_TRUE(Helper.getAllFunctionsNeedEmulation().empty());
}

TEST(SGHelper, ModuleWithoutSynchronisationLeavesEverythingEmpty) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parseIR(Context, std::string(X86Layout) + R"(
define void @k() {
  ret void
}
)");
  ASSERT_TRUE(M);
  SGHelper Helper;
  Helper.initialize(*M);
  EXPECT_TRUE(Helper.getAllSyncFunctions().empty());
  EXPECT_TRUE(Helper.getAllFunctionsNeedEmulation().empty());
  // A function the helper recorded nothing for gives null, the same answer as one that has only
  // real barriers.
  EXPECT_EQ(Helper.getFirstDummyBarrier(M->getFunction("k")), nullptr);
  // Nothing is declared until something is created.
  EXPECT_EQ(M->getFunction("dummy_sg_barrier"), nullptr);
  EXPECT_EQ(M->getFunction("_Z17sub_group_barrierj"), nullptr);
}

// Inserted points are recorded as `initialize` would find them; removal takes
// them out of the lists and the module, but a function stays a
// synchronisation function.
TEST(SGHelper, InsertAndRemoveKeepTheListsEqualToTheModule) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parseIR(Context, std::string(X86Layout) + R"(
define void @k(i32 %x) !dbg !4 {
  %y = add i32 %x, 1, !dbg !7
  ret void, !dbg !7
}
)" + debugInfoFor("k"));
  ASSERT_TRUE(M);
  Function *K = M->getFunction("k");
  // Both anchors are fetched before anything is inserted; afterwards the front of the block would
  // be the new dummy barrier instead of the add.
  Instruction *Add = &K->getEntryBlock().front();
  Instruction *Ret = K->getEntryBlock().getTerminator();
  SGHelper Helper;
  Helper.initialize(*M);

  // The block starts as Add, Ret. The three insertions turn it into Before, Add, After, Barrier,
  // Ret, which the neighbour checks below confirm pair by pair.
  CallInst *Barrier = Helper.insertBarrierBefore(Ret);
  CallInst *Before = Helper.insertDummyBarrierBefore(Add);
  CallInst *After = Helper.insertDummyBarrierAfter(Add);
  EXPECT_EQ(Before->getNextNode(), Add);
  EXPECT_EQ(Add->getNextNode(), After);
  EXPECT_EQ(Barrier->getNextNode(), Ret);
  EXPECT_EQ(Barrier->getDebugLoc(), Ret->getDebugLoc());
  // The add carries !7, so an empty location shows that a dummy barrier does not inherit one from
  // its anchor, whereas the real barrier takes the location of the return.
  EXPECT_FALSE(After->getDebugLoc());
  Function *BarrierDecl = M->getFunction("_Z17sub_group_barrierj");
  ASSERT_NE(BarrierDecl, nullptr);
  // LLVM keeps one object per function type in a context, so comparing pointers compares the
  // signatures.
  EXPECT_EQ(BarrierDecl->getFunctionType(),
            FunctionType::get(Type::getVoidTy(Context), {Type::getInt32Ty(Context)}, false));
  EXPECT_TRUE(cast<ConstantInt>(Barrier->getArgOperand(0))->isOne());
  Function *DummyDecl = M->getFunction("dummy_sg_barrier");
  ASSERT_NE(DummyDecl, nullptr);
  EXPECT_EQ(DummyDecl->getFunctionType(), FunctionType::get(Type::getVoidTy(Context), false));
  EXPECT_TRUE(SGHelper::isBarrier(Barrier));
  EXPECT_TRUE(SGHelper::isDummyBarrier(After));
  // Position in the block decides, not the order of creation or the kind of call: Barrier was
  // created first, but Before is the first dummy barrier in the block.
  EXPECT_EQ(Helper.getFirstDummyBarrier(K), Before);
  EXPECT_MODULE_VALID(*M);

  // A second helper scans the finished module from scratch and serves as the reference for the
  // lists the first one updated step by step. Instructions are compared as sets because the two
  // may have collected them in different orders.
  SGHelper Fresh;
  Fresh.initialize(*M);
  EXPECT_EQ(asSet(Fresh.getSyncInstsForFunction(K)), asSet(Helper.getSyncInstsForFunction(K)));
  EXPECT_EQ(Fresh.getAllSyncFunctions(), Helper.getAllSyncFunctions());

  // An empty list must be accepted and leave the recorded barrier in place.
  Helper.removeBarriers({});
  EXPECT_EQ(Helper.getBarriersForFunction(K).size(), 1u);
  // From here on only Add, After and Ret are inspected, since Barrier and Before have left the
  // module.
  Helper.removeBarriers({Barrier});
  Helper.removeDummyBarriers({Before});
  EXPECT_TRUE(Helper.getBarriersForFunction(K).empty());
  EXPECT_EQ(Helper.getDummyBarriersForFunction(K).size(), 1u);
  EXPECT_TRUE(Helper.getAllSyncFunctions().contains(K));
  EXPECT_EQ(Helper.getFirstDummyBarrier(K), After);
  // With Before gone the add is first in the block again, and with Barrier gone After sits
  // directly ahead of the return.
  EXPECT_EQ(Add->getPrevNode(), nullptr);
  EXPECT_EQ(Ret->getPrevNode(), After);
  EXPECT_MODULE_VALID(*M);
}

TEST(SGHelper, SizeAndLocalIdCallsAreNamedAndLocated) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parseIR(Context, std::string(X86Layout) + R"(
declare i32 @_Z22get_sub_group_local_idv()
define void @k() !dbg !4 {
  ret void, !dbg !7
}
)" + debugInfoFor("k"));
  ASSERT_TRUE(M);
  // The lookup uses the library's own mangled name. If that ever stopped matching the declaration
  // written in the text above, this check would fail before the reuse checks below lost their
  // meaning.
  Function *Existing = M->getFunction(CompilationUtils::mangledGetSubGroupLocalId());
  ASSERT_NE(Existing, nullptr);
  Instruction *Ret = M->getFunction("k")->getEntryBlock().getTerminator();
  SGHelper Helper;
  Helper.initialize(*M);
  // Each call goes directly before Ret, so they end up in creation order: Size, LId, LId2, Ret.
  CallInst *Size = Helper.createGetSubGroupSize(Ret);
  CallInst *LId = Helper.createGetSubGroupLId(Ret);
  CallInst *LId2 = Helper.createGetSubGroupLId(Ret);
  // Only the prefix is checked, because LLVM makes value names unique within a function by adding
  // a suffix where needed.
  EXPECT_TRUE(Size->getName().starts_with("sg.size."));
  EXPECT_TRUE(LId->getName().starts_with("sg.lid."));
  EXPECT_EQ(Size->getCalledFunction()->getName(), CompilationUtils::mangledGetSubGroupSize());
  // Both id calls must use the declaration that was already there. A second function of that name
  // would be renamed by LLVM and no longer be the built-in.
  EXPECT_EQ(LId->getCalledFunction(), Existing);
  EXPECT_EQ(LId2->getCalledFunction(), Existing);
  EXPECT_TRUE(Size->getType()->isIntegerTy(32));
  EXPECT_EQ(Size->getDebugLoc(), Ret->getDebugLoc());
  EXPECT_EQ(LId->getDebugLoc(), Ret->getDebugLoc());
  EXPECT_EQ(Size->getNextNode(), LId);
  EXPECT_EQ(LId2->getNextNode(), Ret);
  EXPECT_MODULE_VALID(*M);
  EXPECT_TRUE(Helper.getConstZero()->isZero());
  EXPECT_TRUE(Helper.getConstOne()->isOne());
  EXPECT_TRUE(Helper.getConstOne()->getType()->isIntegerTy(32));
}

TEST(SGHelper, WidenedTypes) {
  LLVMContext C;
  Type *I1 = Type::getInt1Ty(C), *I8 = Type::getInt8Ty(C), *I12 = Type::getIntNTy(C, 12);
  Type *I16 = Type::getInt16Ty(C), *I32 = Type::getInt32Ty(C), *F32 = Type::getFloatTy(C);
  Type *Ptr = PointerType::get(C, 1);
  // The explicit return type turns the vector type into a plain Type *, as the table's fields and
  // the comparisons expect.
  auto V = [](Type *E, unsigned N) -> Type * { return FixedVectorType::get(E, N); };
  // N multiplies the lanes: a float at 4 becomes 4 lanes, and 3 floats at 8 become 24. Integer
  // elements of odd width are rounded up, i1 to i8 and i12 to i16, while pointers keep their
  // address space. Arrays and structures have no vector form and give null.
  struct Row {
    Type *From;
    unsigned N;
    Type *Expected;
  } Rows[] = {
      {V(I1, 2), 8, V(I8, 16)},   {F32, 4, V(F32, 4)},      {I1, 16, V(I8, 16)},
      {V(F32, 3), 8, V(F32, 24)}, {V(F32, 4), 8, V(F32, 32)}, {I32, 64, V(I32, 64)},
      {I12, 4, V(I16, 4)},        {Ptr, 4, V(Ptr, 4)},
      {ArrayType::get(F32, 4), 8, nullptr},
      {StructType::get(C, {I32, F32}), 8, nullptr},
  };
  // The loop variable must stay a reference, since the failure message computes the row number
  // from its address within the array.
  for (const Row &R : Rows)
    EXPECT_EQ(SGHelper::getVectorType(R.From, R.N), R.Expected)
        << "row " << (&R - Rows);

  // Only vectors of integers are promoted here: 4 lanes of i1 become 4 lanes of i8, but a scalar
  // i1 comes back unchanged, unlike in getVectorType, where it is widened to i8 lanes.
  EXPECT_EQ(SGHelper::getPromotedIntVecType(V(I1, 4)), V(I8, 4));
  EXPECT_EQ(SGHelper::getPromotedIntVecType(V(I16, 4)), V(I16, 4));
  EXPECT_EQ(SGHelper::getPromotedIntVecType(I1), I1);
  EXPECT_EQ(SGHelper::getPromotedIntVecType(V(F32, 4)), V(F32, 4));
}

TEST(SGHelper, ZExtOrTruncProxyOnlyBetweenIntegers) {
  LLVMContext C;
  std::unique_ptr<Module> M = parseIR(C, std::string(X86Layout) + R"(
define void @f(float %f, i1 %b, i64 %l, <8 x i1> %m, i32 %i) {
  ret void
}
)");
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  // Casts are inserted ahead of the return, which keeps the block well formed for the final
  // verification. Their operands are function arguments, so the builder cannot fold a cast into a
  // constant and the dyn_casts below see real instructions.
  IRBuilder<> Builder(F->getEntryBlock().getTerminator());
  Type *I8 = Type::getInt8Ty(C), *I32 = Type::getInt32Ty(C);
  Value *FloatArg = F->getArg(0), *Bool = F->getArg(1), *Long = F->getArg(2);
  Value *Mask = F->getArg(3), *Int = F->getArg(4);

  // The value itself comes back when the source is not an integer, when the target is not one, or
  // when both types already agree.
  EXPECT_EQ(SGHelper::createZExtOrTruncProxy(FloatArg, I32, Builder), FloatArg);
  EXPECT_EQ(SGHelper::createZExtOrTruncProxy(Int, Type::getFloatTy(C), Builder), Int);
  EXPECT_EQ(SGHelper::createZExtOrTruncProxy(Int, I32, Builder), Int);
  // Widening has to be a zero extension: a true i1 becomes 1 in i8, where a sign extension would
  // give -1.
  auto *Ext = dyn_cast<ZExtInst>(SGHelper::createZExtOrTruncProxy(Bool, I8, Builder));
  ASSERT_NE(Ext, nullptr);
  EXPECT_EQ(Ext->getOperand(0), Bool);
  auto *Trunc = dyn_cast<TruncInst>(SGHelper::createZExtOrTruncProxy(Long, I32, Builder));
  ASSERT_NE(Trunc, nullptr);
  EXPECT_TRUE(Trunc->getName().empty());
  // Vectors of integers are converted lane by lane, so the target needs the same 8 lanes as the
  // mask.
  auto *VecExt = dyn_cast<ZExtInst>(
      SGHelper::createZExtOrTruncProxy(Mask, FixedVectorType::get(I8, 8), Builder));
  ASSERT_NE(VecExt, nullptr);
  EXPECT_MODULE_VALID(*M);
}

} // namespace
