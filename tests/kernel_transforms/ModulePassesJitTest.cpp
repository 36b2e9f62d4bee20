//===- ModulePassesJitTest.cpp - Module normalisation passes, then the JIT -===//
//
// Library code reaching the run-time objects through the accessors, a
// kernel whose pointer arguments may meet through a loaded pointer, a
// module full of target extension types, and private arrays moved to the
// heap block, run after the passes and compiled.
//
//===----------------------------------------------------------------------===//

#include "IRFixtures.h"
#include "KernelPassHarness.h"

#include "UniformKernelArgs.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

using namespace llvm;
using Zemyx::OpenCL::DeviceBackend::UniformKernelArgs;

namespace {

// The three accessors, twice the run-time handle, read by a library
// function; `run` hands it the implicit values as the kernel wrapper would.
const char *const AccessorsInArguments = R"(
declare ptr @__get_block_to_kernel_mapper()
declare ptr @__get_device_command_manager()
declare ptr @__get_runtime_handle()

define void @lib(ptr %out, ptr addrspace(3) %pLocalMemBase, ptr %pWorkDim, ptr %pWGId, [4 x i64] %BaseGlbId, ptr %pSpecialBuf, ptr %RuntimeHandle) {
  %m = call ptr @__get_block_to_kernel_mapper()
  store ptr %m, ptr %out
  %c = call ptr @__get_device_command_manager()
  %o1 = getelementptr ptr, ptr %out, i64 1
  store ptr %c, ptr %o1
  %h = call ptr @__get_runtime_handle()
  %o2 = getelementptr ptr, ptr %out, i64 2
  store ptr %h, ptr %o2
  %h2 = call ptr @__get_runtime_handle()
  %o3 = getelementptr ptr, ptr %out, i64 3
  store ptr %h2, ptr %o3
  ret void
}

define void @run(ptr %out, ptr %info, ptr %handle) {
  call void @lib(ptr %out, ptr addrspace(3) null, ptr %info, ptr null, [4 x i64] zeroinitializer, ptr null, ptr %handle)
  ret void
}
)";

const char *const AccessorsInGlobals = R"(
@__pWorkDim = internal thread_local global ptr undef
@__RuntimeHandle = internal thread_local global ptr undef

declare ptr @__get_block_to_kernel_mapper()
declare ptr @__get_device_command_manager()
declare ptr @__get_runtime_handle()

define void @lib(ptr %out) {
  %m = call ptr @__get_block_to_kernel_mapper()
  store ptr %m, ptr %out
  %c = call ptr @__get_device_command_manager()
  %o1 = getelementptr ptr, ptr %out, i64 1
  store ptr %c, ptr %o1
  %h = call ptr @__get_runtime_handle()
  %o2 = getelementptr ptr, ptr %out, i64 2
  store ptr %h, ptr %o2
  %h2 = call ptr @__get_runtime_handle()
  %o3 = getelementptr ptr, ptr %out, i64 3
  store ptr %h2, ptr %o3
  ret void
}

define void @run(ptr %out, ptr %info, ptr %handle) {
  store ptr %info, ptr @__pWorkDim
  store ptr %handle, ptr @__RuntimeHandle
  call void @lib(ptr %out)
  ret void
}
)";

TEST(PatchCallbackArgsJit, AccessorsReturnTheRunTimeObjects) {
  for (const char *text : {AccessorsInArguments, AccessorsInGlobals}) {
    const bool threadLocal = text == AccessorsInGlobals;
    SCOPED_TRACE(threadLocal ? "thread-local globals" : "implicit arguments");
    auto context = std::make_unique<LLVMContext>();
    std::unique_ptr<Module> M = parseIR(*context, std::string(X86Layout) + text);
    ASSERT_TRUE(M);
    harness::PassRun run = harness::runPasses(*M, "sycl-kernel-patch-callback-args,default<O2>");
    ASSERT_EQ(run.PipelineError, "");
    ASSERT_FALSE(run.SawError);
    harness::KernelJit jit(/*EmulatedTLS=*/true);
    ASSERT_EQ(jit.error(), "");
    ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
    auto *entry = jit.lookupFunction<void(void **, void *, void *)>("run");
    ASSERT_NE(entry, nullptr);

    UniformKernelArgs info{};
    int commandManager = 0, mapper = 0, handle = 0;
    info.RuntimeInterface = &commandManager;
    info.Block2KernelMapper = &mapper;
    void *out[4] = {};
    entry(out, &info, &handle);
    EXPECT_EQ(out[0], &mapper);
    EXPECT_EQ(out[1], &commandManager);
    EXPECT_EQ(out[2], &handle);
    EXPECT_EQ(out[3], &handle);
  }
}

// head->val = 1; n = head->next; n->val = 2; head->out = head->val; with
// head->next == head the result is 2. A noalias on head would let O2 keep 1.
TEST(InferArgumentAliasJit, PointerLoadedFromMemoryMayBeTheArgument) {
  auto context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M = parseIR(*context, std::string(X86Layout) + R"(
%node = type { i32, ptr addrspace(1), i32 }
define void @k(ptr addrspace(1) %head) {
  store i32 1, ptr addrspace(1) %head
  %nextp = getelementptr %node, ptr addrspace(1) %head, i32 0, i32 1
  %n = load ptr addrspace(1), ptr addrspace(1) %nextp
  store i32 2, ptr addrspace(1) %n
  %v = load i32, ptr addrspace(1) %head
  %outp = getelementptr %node, ptr addrspace(1) %head, i32 0, i32 2
  store i32 %v, ptr addrspace(1) %outp
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k}
)");
  ASSERT_TRUE(M);
  harness::PassRun run = harness::runPasses(*M, "sycl-kernel-infer-argument-alias,default<O2>");
  ASSERT_EQ(run.PipelineError, "");
  EXPECT_FALSE(M->getFunction("k")->getArg(0)->hasNoAliasAttr());
  harness::KernelJit jit;
  ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
  auto *k = jit.lookupFunction<void(void *)>("k");
  ASSERT_NE(k, nullptr);
  struct Node {
    int32_t Val;
    Node *Next;
    int32_t Out;
  } node{0, nullptr, 0};
  node.Next = &node;
  k(&node);
  EXPECT_EQ(node.Out, 2);
}

bool holdsTargetType(Type *T, SmallPtrSetImpl<Type *> &Seen) {
  if (!Seen.insert(T).second)
    return false;
  if (T->isTargetExtTy())
    return true;
  return any_of(T->subtypes(), [&](Type *Inner) { return holdsTargetType(Inner, Seen); });
}

/// Every place a type can hide: globals, signatures and attribute types,
/// identified structures, instruction results, operands, allocations,
/// element addresses and call types.
std::string firstTargetType(Module &M) {
  SmallPtrSet<Type *, 32> seen;
  auto holds = [&](Type *T) {
    seen.clear();
    return T && holdsTargetType(T, seen);
  };
  for (GlobalVariable &G : M.globals())
    if (holds(G.getValueType()))
      return "global " + G.getName().str();
  for (StructType *S : M.getIdentifiedStructTypes())
    if (holds(S))
      return "structure " + S->getName().str();
  for (Function &F : M) {
    if (holds(F.getFunctionType()))
      return "signature of " + F.getName().str();
    for (Argument &A : F.args())
      if (holds(A.getPointeeInMemoryValueType()))
        return "attribute type of " + F.getName().str();
    for (Instruction &I : instructions(F)) {
      if (holds(I.getType()) || any_of(I.operands(), [&](Value *V) { return holds(V->getType()); }))
        return "instruction in " + F.getName().str();
      if (auto *A = dyn_cast<AllocaInst>(&I); A && holds(A->getAllocatedType()))
        return "alloca in " + F.getName().str();
      if (auto *G = dyn_cast<GetElementPtrInst>(&I); G && holds(G->getSourceElementType()))
        return "element address in " + F.getName().str();
      if (auto *C = dyn_cast<CallBase>(&I); C && holds(C->getFunctionType()))
        return "call in " + F.getName().str();
    }
  }
  return "";
}

// Code generation aborts on a target extension type: after lowering none is
// left anywhere and the module compiles; the kernel runs and an event
// zeroinitializer reaches its callee as a null pointer.
TEST(TargetExtTypeLowerJit, NoTargetTypeIsLeftAndTheModuleCompiles) {
  auto context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M = parseIR(*context, std::string(X86Layout) + R"(
%img = type target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0)
%holder = type { i32, target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) }
@table = internal global [2 x %holder] zeroinitializer

define internal { target("spirv.Sampler"), i64 } @pack(target("spirv.Sampler") %s, i64 %n) noinline {
  %r = insertvalue { target("spirv.Sampler"), i64 } poison, target("spirv.Sampler") %s, 0
  %r2 = insertvalue { target("spirv.Sampler"), i64 } %r, i64 %n, 1
  ret { target("spirv.Sampler"), i64 } %r2
}
define internal i64 @is_null(target("spirv.Event") %e) noinline {
  %copy = alloca [2 x target("spirv.Event")]
  store target("spirv.Event") %e, ptr %copy
  %back = load ptr, ptr %copy
  %null = icmp eq ptr %back, null
  %r = zext i1 %null to i64
  ret i64 %r
}
define internal i64 @through(ptr byval(%holder) %h) noinline {
  %local = alloca [3 x %holder]
  %slot = getelementptr [3 x %holder], ptr %local, i64 0, i64 2
  call void @llvm.memcpy.p0.p0.i64(ptr %slot, ptr %h, i64 16, i1 false)
  %f = getelementptr %holder, ptr %slot, i32 0, i32 1
  %img = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), ptr %f
  %t = getelementptr [2 x %holder], ptr @table, i64 0, i64 1, i32 1
  store target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, ptr %t
  %v = getelementptr %holder, ptr %slot, i32 0, i32 0
  %n = load i32, ptr %v
  %w = sext i32 %n to i64
  ret i64 %w
}
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)

define spir_kernel void @k(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, target("spirv.Sampler") %smp, ptr addrspace(1) %out) !kernel_arg_addr_space !0 {
  %p = call { target("spirv.Sampler"), i64 } @pack(target("spirv.Sampler") %smp, i64 40)
  %n = extractvalue { target("spirv.Sampler"), i64 } %p, 1
  %z = call i64 @is_null(target("spirv.Event") zeroinitializer)
  %h = alloca %holder
  %hv = getelementptr %holder, ptr %h, i32 0, i32 0
  store i32 1, ptr %hv
  %hi = getelementptr %holder, ptr %h, i32 0, i32 1
  store target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, ptr %hi
  %one = call i64 @through(ptr byval(%holder) %h)
  %s1 = add i64 %n, %z
  %s2 = add i64 %s1, %one
  store i64 %s2, ptr addrspace(1) %out
  ret void
}
!0 = !{i32 1, i32 0, i32 1}
)");
  ASSERT_TRUE(M);
  ASSERT_NE(firstTargetType(*M), "") << "the fixture shows target types";
  harness::PassRun run = harness::runPasses(*M, "sycl-kernel-target-ext-type-lower");
  ASSERT_EQ(run.PipelineError, "");
  ASSERT_FALSE(run.SawError);
  EXPECT_EQ(firstTargetType(*M), "");
  harness::KernelJit jit;
  ASSERT_EQ(jit.error(), "");
  ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
  auto *k = jit.lookupFunction<void(void *, void *, int64_t *)>("k");
  ASSERT_NE(k, nullptr);
  int image = 0, sampler = 0;
  int64_t out = 0;
  k(&image, &sampler, &out);
  EXPECT_EQ(out, 40 + 1 + 1);
}

// A kernel and the helper it calls each hold a 300000-byte array, both over
// the private maximum: both move to the heap block, the kernel's at offset 0
// and the helper's past it (the kernel's 300000 bytes rounded to 300032).
// Each fills every 74th element and sums it back after the other has run,
// so a helper part that overlapped the kernel's would show in the sums.
// `run` hands the kernel a block, or a null block (then both arrays fall
// back to the stack).
const char *const HeapArrayLoops = R"(
define i64 @sum_scaled(ptr %in, i64 %n, i32 %scale, ptr %array) {
entry:
  br label %fill
fill:
  %i = phi i64 [ 0, %entry ], [ %i1, %fill ]
  %pi = getelementptr i32, ptr %in, i64 %i
  %v = load i32, ptr %pi
  %scaled = mul i32 %v, %scale
  %slot = mul i64 %i, 74
  %pa = getelementptr i32, ptr %array, i64 %slot
  store volatile i32 %scaled, ptr %pa
  %i1 = add i64 %i, 1
  %filled = icmp eq i64 %i1, %n
  br i1 %filled, label %done, label %fill
done:
  ret i64 0
}

define i64 @sum_back(i64 %n, ptr %array) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i1, %loop ]
  %acc = phi i64 [ 0, %entry ], [ %acc1, %loop ]
  %slot = mul i64 %i, 74
  %pa = getelementptr i32, ptr %array, i64 %slot
  %v = load volatile i32, ptr %pa
  %w = sext i32 %v to i64
  %acc1 = add i64 %acc, %w
  %i1 = add i64 %i, 1
  %summed = icmp eq i64 %i1, %n
  br i1 %summed, label %done, label %loop
done:
  ret i64 %acc1
}

)";

const char *const HeapArraysInArguments = R"(
define i64 @helper(ptr %in, i64 %n, ptr addrspace(3) %pLocalMemBase, ptr %pWorkDim, ptr %pWGId, [4 x i64] %BaseGlbId, ptr %pSpecialBuf, ptr %RuntimeHandle, ptr %pPrivateHeapMem) noinline {
  %b = alloca [75000 x i32], align 16
  call i64 @sum_scaled(ptr %in, i64 %n, i32 5, ptr %b)
  %s = call i64 @sum_back(i64 %n, ptr %b)
  ret i64 %s
}

define void @k(ptr %in, ptr %out, i64 %n, ptr addrspace(3) %pLocalMemBase, ptr %pWorkDim, ptr %pWGId, [4 x i64] %BaseGlbId, ptr %pSpecialBuf, ptr %RuntimeHandle, ptr %pPrivateHeapMem) !no_barrier_path !1 !private_memory_size !2 {
  %a = alloca [75000 x i32], align 16
  call i64 @sum_scaled(ptr %in, i64 %n, i32 3, ptr %a)
  %h = call i64 @helper(ptr %in, i64 %n, ptr addrspace(3) %pLocalMemBase, ptr %pWorkDim, ptr %pWGId, [4 x i64] %BaseGlbId, ptr %pSpecialBuf, ptr %RuntimeHandle, ptr %pPrivateHeapMem)
  %s = call i64 @sum_back(i64 %n, ptr %a)
  store i64 %s, ptr %out
  %o1 = getelementptr i64, ptr %out, i64 1
  store i64 %h, ptr %o1
  ret void
}

define void @run(ptr %in, ptr %out, i64 %n, ptr %heap) {
  call void @k(ptr %in, ptr %out, i64 %n, ptr addrspace(3) null, ptr null, ptr null, [4 x i64] zeroinitializer, ptr null, ptr null, ptr %heap)
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i1 true}
!2 = !{i64 600000}
)";

const char *const HeapArraysInGlobals = R"(
@__pPrivateHeapMem = internal thread_local global ptr undef

define i64 @helper(ptr %in, i64 %n) noinline {
  %b = alloca [75000 x i32], align 16
  call i64 @sum_scaled(ptr %in, i64 %n, i32 5, ptr %b)
  %s = call i64 @sum_back(i64 %n, ptr %b)
  ret i64 %s
}

define void @k(ptr %in, ptr %out, i64 %n) !no_barrier_path !1 !private_memory_size !2 {
  %a = alloca [75000 x i32], align 16
  call i64 @sum_scaled(ptr %in, i64 %n, i32 3, ptr %a)
  %h = call i64 @helper(ptr %in, i64 %n)
  %s = call i64 @sum_back(i64 %n, ptr %a)
  store i64 %s, ptr %out
  %o1 = getelementptr i64, ptr %out, i64 1
  store i64 %h, ptr %o1
  ret void
}

define void @run(ptr %in, ptr %out, i64 %n, ptr %heap) {
  store ptr %heap, ptr @__pPrivateHeapMem
  call void @k(ptr %in, ptr %out, i64 %n)
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i1 true}
!2 = !{i64 600000}
)";

TEST(PrivateToHeapJit, ArraysUseTheBlockPastTheCallersPartOrTheStackWithoutOne) {
  constexpr size_t kItems = 1000, kStride = 74, kHelperOffset = 300032;
  std::vector<int32_t> in(kItems);
  int64_t expectedKernel = 0, expectedHelper = 0;
  for (size_t i = 0; i < kItems; ++i) {
    in[i] = static_cast<int32_t>(i * 7 % 1009) - 500;
    expectedKernel += int64_t(in[i]) * 3;
    expectedHelper += int64_t(in[i]) * 5;
  }
  for (const char *text : {HeapArraysInArguments, HeapArraysInGlobals})
    for (const char *pipeline :
         {"sycl-kernel-private-to-heap", "sycl-kernel-private-to-heap,default<O2>"}) {
      const bool threadLocal = text == HeapArraysInGlobals;
      SCOPED_TRACE(std::string(threadLocal ? "thread-local globals, " : "implicit arguments, ") +
                   pipeline);
      auto context = std::make_unique<LLVMContext>();
      std::unique_ptr<Module> M = parseIR(*context, std::string(X86Layout) + HeapArrayLoops + text);
      ASSERT_TRUE(M);
      harness::PassRun run = harness::runPasses(*M, pipeline);
      ASSERT_EQ(run.PipelineError, "");
      ASSERT_FALSE(run.SawError);
      for (const char *name : {"k", "helper"})
        for (Instruction &I : instructions(*M->getFunction(name)))
          if (auto *alloca = dyn_cast<AllocaInst>(&I)) {
            EXPECT_FALSE(alloca->getAllocatedType()->isArrayTy())
                << name << " kept its array on the stack";
          }
      harness::KernelJit jit(/*EmulatedTLS=*/threadLocal);
      ASSERT_EQ(jit.error(), "");
      ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
      auto *entry = jit.lookupFunction<void(const int32_t *, int64_t *, int64_t, void *)>("run");
      ASSERT_NE(entry, nullptr);

      std::vector<int32_t> block((kHelperOffset + 300000) / sizeof(int32_t), 0);
      int64_t out[2] = {};
      entry(in.data(), out, kItems, block.data());
      EXPECT_EQ(out[0], expectedKernel);
      EXPECT_EQ(out[1], expectedHelper);
      for (size_t i = 0; i < kItems; ++i) {
        ASSERT_EQ(block[i * kStride], in[i] * 3) << "kernel element " << i;
        ASSERT_EQ(block[kHelperOffset / sizeof(int32_t) + i * kStride], in[i] * 5)
            << "helper element " << i;
      }

      out[0] = out[1] = 0;
      entry(in.data(), out, kItems, nullptr);
      EXPECT_EQ(out[0], expectedKernel) << "null block";
      EXPECT_EQ(out[1], expectedHelper) << "null block";
    }
}

// Runs with -sycl-spec-constant=7:i32:42 in a process of its own (the option
// is read once per process): the compiled code stores the set value for id 7
// and the call's default for id 5, which no option names.
TEST(SpecConstantVariant, SetValuesAndDefaultsReachTheCompiledCode) {
  auto context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M = parseIR(*context, std::string(X86Layout) + R"(
declare i32 @__spirv_SpecConstant(i32, ...)
define void @k(ptr %out) {
  %set = call i32 (i32, ...) @__spirv_SpecConstant(i32 7, i32 1)
  store i32 %set, ptr %out
  %unset = call i32 (i32, ...) @__spirv_SpecConstant(i32 5, i32 -3)
  %o1 = getelementptr i32, ptr %out, i64 1
  store i32 %unset, ptr %o1
  ret void
}
)");
  ASSERT_TRUE(M);
  harness::PassRun run = harness::runPasses(*M, "sycl-kernel-spec-constant");
  ASSERT_EQ(run.PipelineError, "");
  ASSERT_FALSE(run.SawError);
  EXPECT_EQ(run.Diagnostics, std::vector<std::string>{});
  EXPECT_EQ(M->getFunction("__spirv_SpecConstant"), nullptr);
  harness::KernelJit jit;
  ASSERT_EQ(jit.error(), "");
  ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
  auto *k = jit.lookupFunction<void(int32_t *)>("k");
  ASSERT_NE(k, nullptr);
  int32_t out[2] = {};
  k(out);
  EXPECT_EQ(out[0], 42);
  EXPECT_EQ(out[1], -3);
}

} // namespace
