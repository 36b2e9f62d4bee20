//===- ModulePassesJitTest.cpp - Module normalisation passes, then the JIT -===//
//
// Library code reaching the run-time objects through the accessors, and a
// kernel whose pointer arguments may meet through a loaded pointer, run
// after the passes and compiled.
//
//===----------------------------------------------------------------------===//

#include "IRFixtures.h"
#include "KernelPassHarness.h"

#include "UniformKernelArgs.h"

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

} // namespace
