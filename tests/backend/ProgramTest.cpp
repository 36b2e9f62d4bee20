/*
 * Drives CPUProgram through its life: hashing, kernel queries, finalisation, symbol lookup,
 * coverage write-out and release. Tests that need code write a small IR module and hand it to
 * JitProgram, which parses it, puts it in a fresh JIT and gives that JIT to a new program.
 * Kernels, global variables and the runtime service are set before Finalize, which then runs the
 * constructors, fills in variable addresses and maps blocks to kernels. Lookups are checked for
 * their results and for what they leave in the JIT session, first on one thread and then on eight
 * workers. State that worker tasks or JIT code must reach lives in namespace-level globals.
 */
#include "BackendTestSupport.h"

#include "TsanAnnotations.h"
#include "compiler/CPUCompiler.h"
#include "exceptions/Exceptions.h"
#include "kernel/Kernel.h"
#include "kernel/KernelProperties.h"
#include "program/CPUBlockToKernelMapper.h"
#include "program/CPUProgram.h"
#include "program/CodeContainers.h"

#include <gtest/gtest.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <atomic>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <cstring>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::ParseIR;

namespace {

// The expected hash is the two halves of the 16-byte MD5 digest XORed together. For "abc" the
// digest is 900150983cd24fb0 d6963f7d28e17f72, and 900150983cd24fb0 ^ d6963f7d28e17f72 =
// 46976fe5143330c2.
TEST(Program, HashFoldsTheMD5OfTheIRAndIsComputedOnce) {
  CPUProgram program;
  program.SetBitCodeContainer(new BitCodeContainer("abc", 3, "main"));
  EXPECT_EQ(program.GenerateHash(), "46976fe5143330c2");
  // Different bytes, same expected hash: the first call's value is kept, and a new container does
  // not reset it.
  program.SetBitCodeContainer(new BitCodeContainer("abd", 3, "main"));
  EXPECT_EQ(program.GenerateHash(), "46976fe5143330c2");
}

TEST(Program, WithoutKernelsQueriesAnswerTheirCodes) {
  CPUProgram program;
  // A non-null marker that is never dereferenced. Finding it unchanged below shows that neither
  // failing query wrote to its output argument.
  const ICLDevBackendKernel_* kernel = reinterpret_cast<const ICLDevBackendKernel_*>(0x1);
  EXPECT_EQ(program.GetKernelByName("k", &kernel), CL_DEV_INVALID_KERNEL_NAME);
  EXPECT_EQ(program.GetKernel(0, &kernel), CL_DEV_INVALID_OPERATION);
  EXPECT_EQ(kernel, reinterpret_cast<const ICLDevBackendKernel_*>(0x1));
  EXPECT_EQ(program.GetKernelsCount(), 0);
  EXPECT_EQ(program.GetNonBlockKernelsCount(), 0);
  EXPECT_STREQ(program.GetBuildLog(), "");
  EXPECT_FALSE(program.HasCachedExecutable());
  // Holding an object container is not enough to count as cached: these 17 bytes are no
  // executable, so the answer stays false.
  program.SetObjectCodeContainer(new ObjectCodeContainer("not an executable", 17));
  EXPECT_FALSE(program.HasCachedExecutable());
}

/// A program over its own JIT holding `ir`.
class JitProgram {
public:
  explicit JitProgram(const std::string& ir) {
    BackendTest::StartBackend();
    // Must precede the construction of the compiler, which takes this configuration. The test
    // modules declare or define what they need themselves.
    m_config.loadBuiltins = false;
    m_compiler = std::make_unique<CPUCompiler>(m_config);
    auto module = ParseIR(ir, *m_compiler->getLLVMContext());
    auto jit = m_compiler->CreateLLJIT(module.get(), nullptr, nullptr);
    // addIRModule returns an llvm::Error, which converts to true on failure. Adding a module
    // compiles nothing yet; that waits for the first lookup of one of its symbols.
    EXPECT_FALSE(jit->addIRModule(
        llvm::orc::ThreadSafeModule(std::move(module), BackendTest::NewContext())));
    m_program = std::make_unique<CPUProgram>();
    m_program->SetLLJIT(std::move(jit));
  }
  CPUProgram& operator*() { return *m_program; }
  CPUProgram* operator->() { return m_program.get(); }
  // Destroys the program early, while its compiler is still alive, so that a test can check what
  // the destructor does.
  void Release() { m_program.reset(); }

private:
  // Members are destroyed in reverse order: the program with its JIT first, then the compiler,
  // then the configuration. Keep the program last.
  BackendTest::TestCompilerConfig m_config;
  std::unique_ptr<CPUCompiler> m_compiler;
  std::unique_ptr<CPUProgram> m_program;
};

// Makes a kernel without arguments or an entry point; the name and the block flag are all that the
// counting, lookup and mapping checks need.
std::unique_ptr<Kernel> kernelNamed(const char* name, bool block) {
  auto* properties = new KernelProperties();
  properties->SetIsBlock(block);
  return std::make_unique<Kernel>(name, llvm::SmallVector<llvm::KernelArgument, 8>(), properties);
}

TEST(Program, AConstructorThatCallsExitFailsTheProgramNotTheProcess) {
  JitProgram program(R"(
target triple = "x86_64-pc-linux"
@inits = global i32 0
@llvm.global_ctors = appending global [1 x { i32, ptr, ptr }] [{ i32, ptr, ptr } { i32 65535, ptr @init, ptr null }]
declare void @__devicelib_exit() nounwind
define internal void @init() nounwind {
  store i32 1, ptr @inits
  call void @__devicelib_exit()
  unreachable
}
)");
  {
#if defined(__SANITIZE_ADDRESS__)
    // The exit unwinds through the JIT's initialisation, built without
    // exceptions: what its frames held stays allocated.
    __lsan::ScopedDisabler unwoundFrames;
#endif
    EXPECT_EQ(program->Finalize(), CL_DEV_ERROR_FAIL);
  }
  EXPECT_NE(std::string(program->GetBuildLog()).find("A program constructor called exit"),
            std::string::npos)
      << program->GetBuildLog();
  // The constructor stores 1 before it calls exit, so this shows that it really ran up to the
  // exit, and that globals can still be looked up after Finalize failed.
  EXPECT_EQ(*static_cast<int*>(program->GetPointerToGlobalValue("inits")), 1);
}

TEST(Program, FinalizeRunsConstructorsFillsVariablesAndMapsBlocks) {
  JitProgram program(R"(
target triple = "x86_64-pc-linux"
@inits = global i32 0
@gv = global i32 5
@llvm.global_ctors = appending global [1 x { i32, ptr, ptr }] [{ i32, ptr, ptr } { i32 65535, ptr @init, ptr null }]
define internal void @init() {
  %v = load i32, ptr @inits
  %n = add i32 %v, 1
  store i32 %n, ptr @inits
  ret void
}
define void @b1(ptr %a, ptr %w, ptr %r) { ret void }
define void @b2(ptr %a, ptr %w, ptr %r) { ret void }
define void @k(ptr %a, ptr %w, ptr %r) { ret void }
)");
  // The ordinary kernel sits between two blocks, so counting or mapping cannot get by on position:
  // 3 kernels in all, 1 of them not a block.
  auto kernels = std::make_unique<KernelSet>();
  kernels->AddKernel(kernelNamed("b1", true));
  kernels->AddKernel(kernelNamed("k", false));
  kernels->AddKernel(kernelNamed("b2", true));
  program->SetKernelSet(std::move(kernels));
  program->SetGlobalVariables({cl_prog_gv{strdup("gv"), strdup(""), 3, 0, 4, nullptr}});
  zemyx::RefCountThreadSafe<RuntimeServiceImpl> service(new RuntimeServiceImpl());
  // The service has to be in place before Finalize, because the block mapper that Finalize builds
  // is read back from it below.
  program->SetRuntimeService(service);

  EXPECT_EQ(program->GetKernelsCount(), 3);
  EXPECT_EQ(program->GetNonBlockKernelsCount(), 1);
  ASSERT_EQ(program->Finalize(), CL_DEV_SUCCESS);
  // The constructor adds 1 to a variable that starts at 0, so a second run would give 2 here.
  EXPECT_EQ(*static_cast<int*>(program->GetPointerToGlobalValue("inits")), 1);

  const cl_prog_gv* variables = nullptr;
  size_t count = 0;
  program->GetGlobalVariablePointers(&variables, &count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(variables[0].pointer, program->GetPointerToGlobalValue("gv"));
  EXPECT_EQ(*static_cast<int*>(variables[0].pointer), 5);

  const CPUBlockToKernelMapper* mapper = service->GetBlockToKernelMapper();
  ASSERT_TRUE(mapper);
  for (const char* name : {"b1", "b2"}) {
    const ICLDevBackendKernel_* expected = nullptr;
    ASSERT_EQ(program->GetKernelByName(name, &expected), CL_DEV_SUCCESS);
    // The mapper's key is the block's compiled entry address and its value is the same kernel
    // object that a lookup by name returns.
    EXPECT_EQ(mapper->Map(program->GetPointerToFunction(name)), expected) << name;
  }
  try {
    // "k" has a valid entry address but is not a block, so it was never entered in the map and Map
    // throws instead of returning null.
    mapper->Map(program->GetPointerToFunction("k"));
    ADD_FAILURE() << "a kernel that is no block was mapped";
  } catch (const Exceptions::DeviceBackendExceptionBase& e) {
    EXPECT_STREQ(e.what(), "CPUBlockToKernelMapper not found key in map. Key must be in map");
  }

  const ICLDevBackendKernel_* kernel = nullptr;
  EXPECT_EQ(program->GetKernelByName("nope", &kernel), CL_DEV_INVALID_KERNEL_NAME);
  // "b" is a prefix of both "b1" and "b2"; a name must match in full.
  EXPECT_EQ(program->GetKernelByName("b", &kernel), CL_DEV_INVALID_KERNEL_NAME);
  EXPECT_EQ(kernel, nullptr);
  try {
    // Valid indices are 0 to 2. Once a kernel set exists, an index past its end throws, whereas a
    // program without one answers with an error code.
    program->GetKernel(3, &kernel);
    ADD_FAILURE() << "index 3 of 3";
  } catch (const Exceptions::DeviceBackendExceptionBase& e) {
    EXPECT_STREQ(e.what(), "Index OOB while accessing the kernel set");
  }
  // The service lives on in the program's reference.
  service.release();
  program.Release();
}

TEST(Program, ALookupOfCodeThatCallsAMissingFunctionNamesIt) {
  JitProgram program(R"(
target triple = "x86_64-pc-linux"
declare void @_Z15no_such_builtini(i32)
define void @k(ptr %a, ptr %w, ptr %r) {
  call void @_Z15no_such_builtini(i32 1)
  ret void
}
)");
  try {
    // The module was added without complaint; the unresolved call only surfaces here, when the
    // lookup makes the JIT compile and link k.
    program->GetPointerToFunction("k");
    FAIL() << "resolved";
  } catch (const Exceptions::CompilerException& e) {
    const std::string text = e.what();
    // rfind with position 0 can match only at the start, so this is a prefix test. The missing
    // function's name is then looked for anywhere in the text.
    EXPECT_EQ(text.rfind("CompilerException Failed to lookup symbol k\n", 0), 0u) << text;
    EXPECT_NE(text.find("_Z15no_such_builtini"), std::string::npos) << text;
    EXPECT_EQ(e.GetErrorCode(), CL_DEV_ERROR_FAIL);
  }
}

/// Entries of the JIT's symbol-name pool, and how many of them nothing
/// refers to any more.
struct PoolCount {
  size_t entries = 0, dead = 0;
};
// Counts by printing the pool, one entry per line with its reference count after the last space. A
// line ending in " 0" is a dead entry: the text between that space and the newline is exactly "0".
// The ++at steps past the newline just found; without it the search would find the same one
// forever.
PoolCount countPool(CPUProgram& program) {
  std::string text;
  llvm::raw_string_ostream out(text);
  out << *program.GetLLJIT()->getExecutionSession().getSymbolStringPool();
  out.flush();
  PoolCount count;
  for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) {
    ++count.entries;
    const size_t begin = text.rfind(' ', at);
    if (text.compare(begin + 1, at - begin - 1, "0") == 0)
      ++count.dead;
  }
  return count;
}

// A device looks a program's entries up again and again (every function
// pointer query, every kernel made again from a reloaded program). Neither
// the lookups that resolve, nor those of names no library defines, nor the
// failing lookups of code that cannot be linked leave anything behind.
TEST(Program, RepeatedLookupsLeaveTheJITAsTheyFoundIt) {
  JitProgram good(R"(
target triple = "x86_64-pc-linux"
@g = global i32 7
define void @k(ptr %a, ptr %w, ptr %r) { ret void }
)");
  // These lookups compile the module and intern its names, so the baseline taken next already
  // includes that one-time growth.
  good->GetPointerToFunction("k");
  good->GetPointerToGlobalValue("g");
  const PoolCount before = countPool(*good);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_NE(good->GetPointerToFunction("k"), nullptr);
    ASSERT_NE(good->GetFunctionPointerFor("g"), 0u);
  }
  EXPECT_EQ(countPool(*good).entries, before.entries) << "resolved lookups";
  // Each name is new, so if failed lookups left their names behind the pool would grow by 2000
  // entries. The slack of 16 allows for a few awaiting clean-up, not for growth with the number of
  // lookups.
  for (int i = 0; i < 2000; ++i)
    EXPECT_THROW(good->GetPointerToFunction("no_such_entry_" + std::to_string(i)),
                 Exceptions::CompilerException);
  const PoolCount after = countPool(*good);
  EXPECT_LE(after.entries, before.entries + 16) << "names no library defines";
  EXPECT_LE(after.dead, before.dead + 16);

  JitProgram broken(R"(
target triple = "x86_64-pc-linux"
declare void @_Z15no_such_builtini(i32)
define void @k(ptr %a, ptr %w, ptr %r) {
  call void @_Z15no_such_builtini(i32 1)
  ret void
}
)");
  std::string first;
  for (int i = 0; i < 500; ++i) {
    try {
      broken->GetPointerToFunction("k");
      FAIL() << "resolved";
    } catch (const Exceptions::CompilerException& e) {
      if (i == 0)
        first = e.what();
      // Comparing whole texts catches errors that pile up in the session: a message that also
      // carried earlier failures would differ from the first one.
      ASSERT_EQ(e.what(), first) << "lookup " << i << " reports more than the first";
    }
  }
  EXPECT_NE(first.find("_Z15no_such_builtini"), std::string::npos) << first;
}

/// What the lookup workers share; read after the stated hand-off (TBB passes
/// work between threads in a library ThreadSanitizer does not see).
struct SharedLookups {
  CPUProgram* good;
  CPUProgram* broken;
  void* entry;
  void* global;
  // Counted by the workers and checked once on the main thread, so no assertion runs inside a
  // task.
  std::atomic<int> wrong{0};
};
// A global rather than a lambda capture, because captures would travel through TBB's own hand-off,
// which ThreadSanitizer cannot follow.
SharedLookups* g_lookups = nullptr;
// Only its address matters, as the key that pairs the release and acquire annotations; its value
// is never read.
int g_lookupsPublished = 0;

// Function-pointer queries and kernel creation look a finished program up
// from any application thread at once: resolved names, names nothing
// defines (each clears the session's dead names) and lookups of code that
// failed to link (each reads the session's error text) on eight workers.
TEST(Program, ConcurrentLookupsOnWorkersAgree) {
  JitProgram good(R"(
target triple = "x86_64-pc-linux"
@g = global i32 7
define void @k(ptr %a, ptr %w, ptr %r) { ret void }
)");
  JitProgram broken(R"(
target triple = "x86_64-pc-linux"
declare void @_Z15no_such_builtini(i32)
define void @k(ptr %a, ptr %w, ptr %r) {
  call void @_Z15no_such_builtini(i32 1)
  ret void
}
)");
  // The first lookup compiles the module, on the thread that built it.
  SharedLookups shared{&*good, &*broken, good->GetPointerToFunction("k"),
                       good->GetPointerToGlobalValue("g")};
  // Makes the link failure happen before the workers start, so that their lookups of this k all
  // meet code that has already failed.
  EXPECT_THROW(broken->GetPointerToFunction("k"), Exceptions::CompilerException);
  g_lookups = &shared;
  ZEMYX_TSAN_RELEASE(&g_lookupsPublished);
  tbb::task_arena arena(8);
  arena.execute([] {
    // The 4000 indices split evenly by i % 4: 1000 function lookups, 1000 global lookups, 1000
    // undefined names and 1000 lookups of the broken k.
    tbb::parallel_for(0, 4000, [](int i) {
      ZEMYX_TSAN_ACQUIRE(&g_lookupsPublished);
      SharedLookups& s = *g_lookups;
      bool right = true;
      switch (i % 4) {
      case 0:
        right = s.good->GetPointerToFunction("k") == s.entry;
        break;
      case 1:
        right = s.good->GetFunctionPointerFor("g") == reinterpret_cast<cl_ulong>(s.global);
        break;
      case 2:
      case 3:
        try {
          CPUProgram* program = i % 4 == 2 ? s.good : s.broken;
          // With i % 4 == 2, i % 64 takes only the 16 values 2, 6, ..., 62, so workers keep asking
          // for the same missing names while others clear them. Reaching the next line means that
          // nothing was thrown, which counts as wrong.
          program->GetPointerToFunction(i % 4 == 2 ? "missing_" + std::to_string(i % 64) : "k");
          right = false;
        } catch (const Exceptions::CompilerException& e) {
          right = std::string(e.what()).find("Failed to lookup symbol") != std::string::npos;
        }
        break;
      }
      if (!right)
        s.wrong.fetch_add(1);
      // Pairs with the acquire after the arena returns, so that the main thread's later accesses
      // are ordered after the work of the tasks.
      ZEMYX_TSAN_RELEASE(&g_lookupsPublished);
    });
  });
  ZEMYX_TSAN_ACQUIRE(&g_lookupsPublished);
  // Cleared before `shared` leaves scope, so the global never points to a dead stack object.
  g_lookups = nullptr;
  EXPECT_EQ(shared.wrong.load(), 0);
  EXPECT_EQ(good->GetPointerToFunction("k"), shared.entry);
}

std::atomic<int> g_writeOuts{0};

// Writes the host address of g_writeOuts into the IR as an integer, so the JIT-compiled function
// adds to the counter directly, without a symbol to resolve. The text is valid only in the running
// process.
std::string writeOutModule() {
  return "target triple = \"x86_64-pc-linux\"\n"
         "define void @llvm_writeout_files() {\n"
         "  atomicrmw add ptr inttoptr (i64 " +
         std::to_string(reinterpret_cast<uintptr_t>(&g_writeOuts)) +
         " to ptr), i32 1 seq_cst\n"
         "  ret void\n"
         "}\n";
}

TEST(Program, CoverageDataIsWrittenOnceWhenTheProgramIsReleased) {
  BackendTest::ScopedEnv env;
  env.Set("CL_CONFIG_FORCE_PROFILE_LIB_PATH", nullptr);
  // The counter is shared by the coverage tests, so each one resets it before creating its
  // program.
  g_writeOuts = 0;
  JitProgram program(writeOutModule());
  program->SetProfilingKind(2);
  program->LoadProfileLib();
  // Loading the library must not write anything; the single write belongs to the program's
  // destruction.
  EXPECT_EQ(g_writeOuts.load(), 0);
  program.Release();
  EXPECT_EQ(g_writeOuts.load(), 1);
}

TEST(Program, AMissingProfileLibraryFailsTheLoadAndReleaseStillWorks) {
  BackendTest::ScopedEnv env;
  env.Set("CL_CONFIG_FORCE_PROFILE_LIB_PATH", "/nonexistent/libclang_rt.profile.a");
  g_writeOuts = 0;
  JitProgram program(writeOutModule());
  program->SetProfilingKind(2);
  try {
    program->LoadProfileLib();
    FAIL() << "loaded";
  } catch (const Exceptions::DeviceBackendExceptionBase& e) {
    EXPECT_STREQ(e.what(), "Clang profile library is not found");
    EXPECT_EQ(e.GetErrorCode(), CL_DEV_ERROR_FAIL);
  }
  program.Release();
  // The module does define the write-out function, yet release does not call it, because the
  // profile library was never loaded.
  EXPECT_EQ(g_writeOuts.load(), 0);
}

TEST(RuntimeService, TheLastReferenceDeletesTheServiceAndItsMapper) {
  zemyx::RefCountThreadSafe<RuntimeServiceImpl> first(new RuntimeServiceImpl());
  EXPECT_EQ(first.use_count(), 1u);
  {
    zemyx::RefCountThreadSafe<RuntimeServiceImpl> second = first;
    EXPECT_EQ(first.use_count(), 2u);
    CPUProgram empty;
    // The service takes over the mapper, so the mapper must survive the end of this scope, where
    // `second` and the program it was built from go away.
    second->SetBlockToKernelMapper(new CPUBlockToKernelMapper(&empty));
  }
  EXPECT_EQ(first.use_count(), 1u);
  EXPECT_TRUE(first->GetBlockToKernelMapper() != nullptr);
  // Gives up the only remaining reference, after which the handle itself tests as empty.
  first.release();
  EXPECT_FALSE(first);
}

} // namespace
