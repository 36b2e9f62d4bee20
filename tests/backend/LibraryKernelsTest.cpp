// The library kernels the build writes beside the library: every tier's
// object defines every kernel the module lists, and the compile service's
// library program runs them over memory exactly, on a TBB arena.

#include "ServiceTestSupport.h"

#include "compiler/CPUCompiler.h"
#include "kernel/Kernel.h"
#include "metadata/KernelMetadataAPI.h"

#include <gtest/gtest.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/MemoryBuffer.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::ArgumentBuffer;
using BackendTest::RunAllGroups;
using BackendTest::ServiceSession;

namespace {

// The expected list is compared as one string, so the order of the kernels counts as well as their
// names.
constexpr const char* kNames = "copy;set;set_zero";

std::string LibraryFile(const std::string& name) {
  return BackendTest::BuiltinLibraryDir() + "/" + name;
}

TEST(LibraryKernels, EveryTiersObjectDefinesEveryListedKernel) {
  BackendTest::StartBackend();
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  // The string has to outlive every module parse below, since each memory buffer refers to its
  // bytes without copying them.
  const std::string rtl = BackendTest::ReadFile(LibraryFile("vexakernlib.rtl"));
  for (const char* suffix : {"a1", "a2", "a3", "a4", "a5"}) {
    SCOPED_TRACE(suffix);
    const std::string path = LibraryFile(std::string("vexakernlib") + suffix + ".o");
    ASSERT_TRUE(std::filesystem::exists(path));
    auto bitcode = llvm::MemoryBuffer::getMemBuffer(rtl, "vexakernlib.rtl", false);
    std::unique_ptr<llvm::Module> module = compiler.ParseModuleIR(bitcode.get());
    std::string names;
    // Joins the names from the module's kernel metadata with semicolons, the form in which the
    // service reports them in the next test.
    for (llvm::Function* kernel : llvm::SYCLKernelMetadataAPI::KernelList(module.get()).getList())
      names.append(names.empty() ? "" : ";").append(kernel->getName().str());
    EXPECT_EQ(kNames, names);

    // Resolving a kernel links the whole object: its calls reach the
    // process (memcpy, memset, half conversions) and nothing stays undefined.
    std::unique_ptr<llvm::orc::LLJIT> jit = compiler.CreateLLJIT(module.get(), nullptr, nullptr);
    auto object = llvm::MemoryBuffer::getFile(path);
    ASSERT_TRUE(object);
    // The call yields an error value that tests true on failure, so the assertion expects false.
    ASSERT_FALSE(jit->addObjectFile(std::move(*object)));
    for (llvm::Function* kernel : llvm::SYCLKernelMetadataAPI::KernelList(module.get()).getList()) {
      // A failed lookup is recorded without stopping, so the remaining kernels are still tried.
      // Its error must then be consumed, because LLVM can abort when an unhandled one is
      // destroyed.
      auto address = jit->lookup(kernel->getName());
      EXPECT_TRUE(static_cast<bool>(address)) << kernel->getName().str();
      if (address)
        EXPECT_NE(address->getValue(), 0u);
      else
        llvm::consumeError(address.takeError());
    }
  }
}

// Starts from null, so a lookup that sets nothing returns null, and the caller must test the
// result before using it.
const Kernel* LibraryKernel(const ICLDevBackendProgram_* program, const char* name) {
  const ICLDevBackendKernel_* found = nullptr;
  EXPECT_EQ(program->GetKernelByName(name, &found), CL_DEV_SUCCESS) << name;
  return static_cast<const Kernel*>(found);
}

// Runs each kernel on a range with guard bytes on both sides, then compares the whole allocation,
// so both a missed byte and a write outside the range show up.
TEST(LibraryKernels, CopySetAndSetZeroChangeExactlyTheirRange) {
  ServiceSession session;
  ICLDevBackendProgram_* library = nullptr;
  const char* names = nullptr;
  ASSERT_EQ(session->GetLibraryProgram(&library, &names), CL_DEV_SUCCESS);
  ASSERT_STREQ(kNames, names);

  constexpr size_t kBytes = 4096;
  constexpr size_t kGuard = 64;
  // A case pairs a function that stores the arguments with one that gives the expected byte at
  // index i of the range. The arguments go in by byte offset: the destination pointer at 0, and
  // the source pointer or the one-byte fill value at 8.
  struct Case {
    const char* kernel;
    std::function<void(ArgumentBuffer&, uint8_t* range, const uint8_t* source)> set;
    std::function<uint8_t(size_t i, const uint8_t* source)> expected;
  } cases[] = {
      {"copy",
       [](ArgumentBuffer& b, uint8_t* range, const uint8_t* source) {
         b.Set(0, range);
         b.Set(8, source);
       },
       [](size_t i, const uint8_t* source) { return source[i]; }},
      {"set",
       [](ArgumentBuffer& b, uint8_t* range, const uint8_t*) {
         b.Set(0, range);
         b.Set(8, uint8_t(0xA5));
       },
       [](size_t, const uint8_t*) { return uint8_t(0xA5); }},
      {"set_zero", [](ArgumentBuffer& b, uint8_t* range, const uint8_t*) { b.Set(0, range); },
       [](size_t, const uint8_t*) { return uint8_t(0); }},
  };
  std::vector<uint8_t> source(kBytes);
  // The values start 3, 10, 17 and wrap at 256, so index 37 gives 6. As 7 is odd, any 256
  // consecutive bytes all differ, and a copy shifted by a few bytes is noticed.
  for (size_t i = 0; i < kBytes; ++i)
    source[i] = uint8_t(i * 7 + 3);

  // Groups that divide the range, and groups whose last one is smaller.
  for (size_t local : {size_t(256), size_t(100), size_t(1)}) {
    // 4096 bytes make 16 groups of 256, or 4096 groups of 1. In groups of 100 they make 40 full
    // groups and a last one of 96.
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.kernel) + " in groups of " + std::to_string(local));
      const Kernel* kernel = LibraryKernel(library, c.kernel);
      ASSERT_TRUE(kernel);
      // Fresh memory for each run keeps one kernel's output from passing as the next one's. The
      // filler 0x5C differs from both fill values, 0xA5 and 0.
      std::vector<uint8_t> memory(kGuard + kBytes + kGuard, 0x5C);
      ArgumentBuffer buffer(*kernel);
      c.set(buffer, memory.data() + kGuard, source.data());
      buffer.SetRange({kBytes}, {local}, 4);
      // The arguments and the range must be in the buffer by now, as this call works on its data
      // before the groups run.
      ASSERT_EQ(kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 4, false),
                CL_DEV_SUCCESS);
      for (cl_dev_err_code result : RunAllGroups(*kernel, buffer, 4))
        ASSERT_EQ(result, CL_DEV_SUCCESS);
      // Mismatches are counted and reported once, instead of as up to 4224 separate failures.
      size_t wrong = 0;
      for (size_t i = 0; i < memory.size(); ++i) {
        // The range covers indices 64 to 4159; everything else is guard and must still hold the
        // filler.
        const bool inside = i >= kGuard && i < kGuard + kBytes;
        const uint8_t want = inside ? c.expected(i - kGuard, source.data()) : uint8_t(0x5C);
        wrong += memory[i] != want;
      }
      EXPECT_EQ(0u, wrong);
    }
  }
}

} // namespace
