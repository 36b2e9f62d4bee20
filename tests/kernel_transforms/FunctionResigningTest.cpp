//===- FunctionResigningTest.cpp - Re-signing and implicit arguments ------===//

#include "IRFixtures.h"

#include "Utils/CompilationUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::CompilationUtils;

namespace {

CallInst *firstCall(Function *F) {
  for (Instruction &I : instructions(*F))
    if (auto *call = dyn_cast<CallInst>(&I))
      return call;
  return nullptr;
}

class Resigning : public testing::Test {
protected:
  void SetUp() override {
    M = loadFixture(context, "resigning.ll");
    ASSERT_TRUE(M);
    foo = M->getFunction("foo");
  }

  /// foo gains (i64 %extra, ptr noalias) with suffix "patched".
  Function *resignFoo() {
    AttributeSet noAlias =
        AttributeSet::get(context, {Attribute::get(context, Attribute::NoAlias)});
    return AddMoreArgsToFunc(foo, {Type::getInt64Ty(context), PointerType::get(context, 0)},
                             {"extra", ""}, {AttributeSet(), noAlias}, "patched");
  }

  LLVMContext context;
  std::unique_ptr<Module> M;
  Function *foo = nullptr;
};

TEST_F(Resigning, NewFunctionTakesNameBodyAndProperties) {
  Comdat *comdat = foo->getComdat();
  DISubprogram *subprogram = foo->getSubprogram();
  Function *newFoo = resignFoo();

  EXPECT_EQ(foo->getName(), "__foo_before.patched");
  EXPECT_TRUE(foo->isDeclaration());
  EXPECT_EQ(foo->getComdat(), nullptr);
  EXPECT_EQ(foo->getSubprogram(), nullptr);

  EXPECT_EQ(newFoo->getName(), "foo");
  EXPECT_EQ(M->getFunction("foo"), newFoo);
  EXPECT_FALSE(newFoo->isDeclaration());
  ASSERT_EQ(newFoo->arg_size(), 4u);
  EXPECT_EQ(newFoo->getArg(0)->getName(), "a");
  EXPECT_EQ(newFoo->getArg(1)->getName(), "b");
  EXPECT_EQ(newFoo->getArg(2)->getName(), "extra");
  EXPECT_FALSE(newFoo->getArg(3)->hasName());
  EXPECT_TRUE(newFoo->hasParamAttribute(0, Attribute::NoUndef));
  EXPECT_FALSE(newFoo->hasParamAttribute(2, Attribute::NoAlias));
  EXPECT_TRUE(newFoo->hasParamAttribute(3, Attribute::NoAlias));
  EXPECT_TRUE(newFoo->hasFnAttribute(Attribute::NoUnwind));
  EXPECT_EQ(newFoo->getFnAttribute("kernel-attr").getValueAsString(), "kept");
  EXPECT_EQ(newFoo->getLinkage(), GlobalValue::LinkOnceODRLinkage);
  EXPECT_NE(newFoo->getMetadata("kernel_arg_base_type"), nullptr);
  EXPECT_EQ(newFoo->getComdat(), comdat);
  EXPECT_EQ(newFoo->getSubprogram(), subprogram);
  // The body reads the new parameters.
  auto *store = cast<StoreInst>(&newFoo->getEntryBlock().front());
  EXPECT_EQ(store->getValueOperand(), newFoo->getArg(0));
  EXPECT_EQ(store->getPointerOperand(), newFoo->getArg(1));
  // Uses of the function itself are left to the caller.
  EXPECT_EQ(firstCall(M->getFunction("caller"))->getCalledFunction(), foo);
  EXPECT_MODULE_VALID(*M);
}

TEST_F(Resigning, CallsAndOtherUsesFollowTheNewFunction) {
  Function *newFoo = resignFoo();
  CallInst *old = firstCall(M->getFunction("caller"));
  Value *extra = ConstantInt::get(Type::getInt64Ty(context), 7);
  Value *pointer = M->getFunction("caller")->getArg(0);
  CallInst *call = AddMoreArgsToCall(old, {extra, pointer}, newFoo);
  old->eraseFromParent();

  EXPECT_EQ(call->getCalledFunction(), newFoo);
  ASSERT_EQ(call->arg_size(), 4u);
  EXPECT_FALSE(call->isTailCall());
  EXPECT_NE(call->getMetadata("my.tag"), nullptr);
  // Caller-side attributes for the old arguments, the callee's for the new.
  AttributeList attrs = call->getAttributes();
  EXPECT_TRUE(attrs.hasParamAttr(0, Attribute::SExt));
  EXPECT_FALSE(attrs.hasParamAttr(0, Attribute::NoUndef));
  EXPECT_TRUE(attrs.hasParamAttr(1, Attribute::NonNull));
  EXPECT_FALSE(attrs.hasParamAttr(2, Attribute::NoAlias));
  EXPECT_TRUE(attrs.hasParamAttr(3, Attribute::NoAlias));
  auto *store = cast<StoreInst>(call->getNextNode());
  EXPECT_EQ(store->getValueOperand(), call);

  SmallVector<User *, 8> users(foo->users());
  replaceFunctionUses(foo, newFoo, users);
  EXPECT_TRUE(foo->use_empty());
  EXPECT_FALSE(foo->isUsedByMetadata());
  EXPECT_EQ(cast<StoreInst>(store->getNextNode())->getValueOperand(), newFoo);
  EXPECT_EQ(M->getNamedGlobal("table")->getInitializer(), newFoo);
  auto *address = cast<ConstantExpr>(M->getNamedGlobal("address")->getInitializer());
  EXPECT_EQ(address->getOperand(0), newFoo);
  auto *named = M->getNamedMetadata("names")->getOperand(0);
  EXPECT_EQ(mdconst::extract<Function>(named->getOperand(0)), newFoo);
  foo->eraseFromParent();
  EXPECT_MODULE_VALID(*M);
}

TEST_F(Resigning, IndirectCallIsRebuiltThroughPointerCast) {
  Function *indirect = M->getFunction("indirect");
  CallInst *old = firstCall(indirect);
  Value *extra = ConstantInt::get(Type::getInt64Ty(context), 9);
  CallInst *call = addMoreArgsToIndirectCall(old, {extra});
  old->eraseFromParent();

  EXPECT_TRUE(call->isIndirectCall());
  EXPECT_EQ(call->getFunctionType()->getNumParams(), 2u);
  EXPECT_EQ(call->getFunctionType()->getParamType(1), Type::getInt64Ty(context));
  EXPECT_EQ(call->getCallingConv(), CallingConv::Fast);
  EXPECT_TRUE(call->paramHasAttr(0, Attribute::ZExt));
  EXPECT_NE(call->getMetadata("my.tag"), nullptr);
  EXPECT_EQ(cast<ReturnInst>(call->getNextNode())->getReturnValue(), call);
  auto *cast = dyn_cast<CastInst>(call->getCalledOperand());
  ASSERT_NE(cast, nullptr);
  EXPECT_EQ(cast->getOperand(0), indirect->getArg(0));
  EXPECT_MODULE_VALID(*M);
}

TEST(ResigningLinks, VectorizedKernelLinksFollowOnBothSides) {
  LLVMContext context;
  std::unique_ptr<Module> M = loadFixture(context, "vectorized-links.ll");
  ASSERT_TRUE(M);
  Type *i32 = Type::getInt32Ty(context);
  auto resign = [&](StringRef name) {
    return AddMoreArgsToFunc(M->getFunction(name), {i32}, {"n"}, {}, "patched");
  };
  using SYCLKernelMetadataAPI::KernelInternalMetadataAPI;

  Function *vec = resign("vec");
  Function *masked = resign("masked");
  Function *scalar = M->getFunction("scalar");
  EXPECT_EQ(KernelInternalMetadataAPI(scalar).VectorizedKernel.get(), vec);
  EXPECT_EQ(KernelInternalMetadataAPI(scalar).VectorizedMaskedKernel.get(), masked);

  Function *newScalar = resign("scalar");
  EXPECT_EQ(KernelInternalMetadataAPI(vec).ScalarKernel.get(), newScalar);
  EXPECT_EQ(KernelInternalMetadataAPI(masked).ScalarKernel.get(), newScalar);
  EXPECT_EQ(KernelInternalMetadataAPI(newScalar).VectorizedKernel.get(), vec);
  EXPECT_MODULE_VALID(*M);
}

TEST(ResigningDecls, ImportedDeclarations) {
  LLVMContext context;
  std::unique_ptr<Module> source = parseIR(context, R"(
declare i32 @f(i32) nounwind
)");
  std::unique_ptr<Module> dst = parseIR(context, "");
  ASSERT_TRUE(source && dst);
  Function *orig = source->getFunction("f");
  Function *first = importFunctionDecl(dst.get(), orig);
  EXPECT_EQ(importFunctionDecl(dst.get(), orig), first);
  EXPECT_TRUE(first->hasFnAttribute(Attribute::NoUnwind));
  Function *duplicate = importFunctionDecl(dst.get(), orig, true);
  EXPECT_NE(duplicate, first);
  EXPECT_NE(duplicate->getName(), "f");
  EXPECT_TRUE(duplicate->isDeclaration());
}

//===----------------------------------------------------------------------===//
// Implicit arguments
//===----------------------------------------------------------------------===//

constexpr const char *PlainModule = R"(
define void @k(i32 %x, ptr %a0, ptr %a1, ptr %a2, ptr %a3, ptr %a4, ptr %a5, ptr %a6) {
  ret void
}
define void @short(ptr %a, ptr %b) {
  ret void
}
)";

constexpr const char *HeapModule = R"(
define void @k(i32 %x, ptr %a0, ptr %a1, ptr %a2, ptr %a3, ptr %a4, ptr %a5, ptr %a6) !no_barrier_path !1 !private_memory_size !2 {
  ret void
}
define void @short(ptr %a, ptr %b) {
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i1 true}
!2 = !{i64 1048576}
)";

TEST(ImplicitArgs, TrailingParametersWithAndWithoutHeap) {
  for (bool heap : {false, true}) {
    SCOPED_TRACE(heap ? "private heap" : "no private heap");
    LLVMContext context;
    std::unique_ptr<Module> M = parseIR(context, heap ? HeapModule : PlainModule);
    ASSERT_TRUE(M);
    Function *k = M->getFunction("k");
    Value *untouched = UndefValue::get(Type::getInt8Ty(context));
    Value *out[7];
    std::fill(std::begin(out), std::end(out), untouched);
    getImplicitArgs(k, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6]);
    // Six implicit arguments end at %a5 without the heap; with it, %a0..%a6
    // are the seven trailing parameters.
    unsigned first = heap ? 1 : 2;
    for (unsigned i = 0; i < 6; ++i)
      EXPECT_EQ(out[i], k->getArg(first + i)) << i;
    EXPECT_EQ(out[6], heap ? k->getArg(7) : untouched);

    // Null out-pointers are skipped.
    Value *handle = untouched;
    getImplicitArgs(k, nullptr, nullptr, nullptr, nullptr, nullptr, &handle);
    EXPECT_EQ(handle, k->getArg(first + 5));

    // Too few parameters: nothing is written.
    std::fill(std::begin(out), std::end(out), untouched);
    getImplicitArgs(M->getFunction("short"), &out[0], &out[1], &out[2], &out[3], &out[4],
                    &out[5], &out[6]);
    for (Value *value : out)
      EXPECT_EQ(value, untouched);
  }
}

TEST(ImplicitArgs, ThreadLocalModeFromOneGlobal) {
  LLVMContext context;
  std::unique_ptr<Module> tls = parseIR(context, "@__RuntimeHandle = internal global ptr null\n"
                                                 "@__pWorkDim_not = global ptr null\n");
  std::unique_ptr<Module> plain = parseIR(context, "@__pWorkDim_not = global ptr null\n");
  ASSERT_TRUE(tls && plain);
  EXPECT_TRUE(hasTLSGlobals(*tls));
  EXPECT_FALSE(hasTLSGlobals(*plain));
  EXPECT_EQ(getTLSGlobal(tls.get(), 5), tls->getNamedGlobal("__RuntimeHandle"));
  EXPECT_EQ(getTLSGlobal(tls.get(), 1), nullptr);
  EXPECT_EQ(getTLSGlobal(tls.get(), 9), nullptr);
  EXPECT_EQ(getTLSLocalIdsName(), "__LocalIds");
}

TEST(ImplicitArgs, ElementTypes) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, "target datalayout = \"e-p:32:32\"\n");
  ASSERT_TRUE(M);
  EXPECT_TRUE(getSLMBufferElementType(context)->isIntegerTy(8));
  EXPECT_TRUE(getWorkGroupIDElementType(M.get())->isIntegerTy(32));
  Type *i64 = Type::getInt64Ty(context);
  StructType *info = getWorkGroupInfoElementType(context, {i64, i64});
  EXPECT_TRUE(info->isLiteral());
  EXPECT_FALSE(info->isPacked());
  EXPECT_EQ(info->getNumElements(), 2u);
}

TEST(ImplicitArgs, NumGroupsCallsShareOneDeclaration) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, R"(
target datalayout = "e-m:e-i64:64-n8:16:32:64-S128"
define i64 @k(ptr %ids, i32 %dim) {
entry:
  ret i64 0
}
)");
  ASSERT_TRUE(M);
  Function *k = M->getFunction("k");
  IRBuilder<> builder(k->getEntryBlock().getTerminator());
  Value *linear = createGetNumsGroupLinearResult(builder, M.get());
  Value *single = createGetNumsGroup(1, builder, M.get());
  ArrayType *idsType = ArrayType::get(builder.getInt64Ty(), 3);
  Value *constantDim = createGetPtrToLocalId(k->getArg(0), idsType, builder.getInt32(2), builder);
  Value *variableDim = createGetPtrToLocalId(k->getArg(0), idsType, k->getArg(1), builder);
  cast<ReturnInst>(k->getEntryBlock().getTerminator())->setOperand(0, linear);

  Function *decl = M->getFunction(mangledGetNumGroups());
  ASSERT_NE(decl, nullptr);
  EXPECT_EQ(decl->getNumUses(), 4u);
  EXPECT_TRUE(decl->doesNotAccessMemory());
  EXPECT_TRUE(decl->hasFnAttribute(Attribute::NoUnwind));
  // LLVM makes the repeated name unique.
  EXPECT_TRUE(single->getName().starts_with("NumsGroups_1"));
  std::vector<std::string> names;
  for (Instruction &I : k->getEntryBlock())
    if (I.hasName())
      names.push_back(I.getName().str());
  EXPECT_EQ(names, (std::vector<std::string>{"NumsGroups_2", "NumsGroups_1", "NumsGroups_0",
                                             "NumsGroup.p0", "NumsGroup.p1", single->getName().str(),
                                             "pLocalId_2", "pLocalId_var"}));
  auto *product = cast<BinaryOperator>(linear);
  EXPECT_EQ(product->getName(), "NumsGroup.p1");
  EXPECT_TRUE(product->hasNoUnsignedWrap());
  EXPECT_TRUE(product->hasNoSignedWrap());
  EXPECT_TRUE(cast<GetElementPtrInst>(constantDim)->isInBounds());
  (void)variableDim;
  EXPECT_MODULE_VALID(*M);
}

} // namespace
