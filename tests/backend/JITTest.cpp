#include "BackendTestSupport.h"

#include "compiler/CPUCompiler.h"
#include "compiler/ContextDiagnostics.h"
#include "compiler/ProgramBuildResult.h"
#include "exceptions/Exceptions.h"
#include "jit/BackendUtils.h"
#include "jit/ObjectCodeCache.h"
#include "jit/ObjectMemoryManager.h"
#include "jit/ProcessSymbolGenerator.h"
#include "program/CPUProgram.h"
#include "runtime_builtins/cpu_builtin_functions.h"

#include <gtest/gtest.h>
#include <llvm/ADT/ScopeExit.h>
#include <llvm/ExecutionEngine/JITSymbol.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/ExecutionEngine/Orc/TargetProcess/JITLoaderGDB.h>
#include <llvm/ExecutionEngine/RuntimeDyld.h>
#include <llvm/Object/ObjectFile.h>
#include <llvm/Support/Memory.h>
#include <llvm/Passes/OptimizationLevel.h>
#include <llvm/Target/TargetMachine.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::ParseIR;

// The debuggers' JIT interface of the process.
extern "C" jit_descriptor __jit_debug_descriptor;

namespace {

TEST(ObjectCodeCache, HandsItsObjectOverOnce) {
  llvm::LLVMContext context;
  ContextDiagnostics::InstallOn(context);
  llvm::Module module("m", context);
  const char object[] = "object bytes";

  ObjectCodeCache empty(&module, nullptr, 0);
  EXPECT_FALSE(empty.isObjectAvailable());
  EXPECT_FALSE(empty.getObject(&module));
  ObjectCodeCache noModule(nullptr, object, sizeof(object));
  EXPECT_FALSE(noModule.isObjectAvailable());

  ObjectCodeCache cached(&module, object, sizeof(object));
  EXPECT_TRUE(cached.isObjectAvailable());
  auto first = cached.getObject(&module);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->getBuffer(), llvm::StringRef(object, sizeof(object)));
  EXPECT_FALSE(cached.getObject(&module));
  EXPECT_TRUE(cached.isObjectAvailable());

  // A compiled object is copied in and becomes available.
  const char compiled[] = "compiled";
  empty.notifyObjectCompiled(&module, llvm::MemoryBufferRef(llvm::StringRef(compiled), "x"));
  EXPECT_TRUE(empty.isObjectAvailable());
  ASSERT_TRUE(empty.GetObjectBuffer());
  EXPECT_EQ(empty.GetObjectBuffer()->getBuffer(), "compiled");
}

TEST(BackendUtils, OptimisationLevelComesFromTheKernelsAttributes) {
  struct Case {
    const char* what;
    bool disableOpt;
    const char* ir;
    llvm::OptimizationLevel expected;
  } cases[] = {
      {"no functions", false, "", llvm::OptimizationLevel::O0},
      {"disabled", true, "define spir_kernel void @a() { ret void }", llvm::OptimizationLevel::O0},
      {"kernel without the attribute", false, "define spir_kernel void @a() { ret void }",
       llvm::OptimizationLevel::O3},
      {"1 and 2", false,
       "define spir_kernel void @a() #1 { ret void }\n"
       "define spir_kernel void @b() #2 { ret void }\n"
       "attributes #1 = { \"sycl-optlevel\"=\"1\" }\nattributes #2 = { \"sycl-optlevel\"=\"2\" }",
       llvm::OptimizationLevel::O2},
      {"1, 2 and one without", false,
       "define spir_kernel void @a() #1 { ret void }\n"
       "define spir_kernel void @b() #2 { ret void }\n"
       "define spir_kernel void @c() { ret void }\n"
       "attributes #1 = { \"sycl-optlevel\"=\"1\" }\nattributes #2 = { \"sycl-optlevel\"=\"2\" }",
       llvm::OptimizationLevel::O3},
      {"not a number beside 1", false,
       "define spir_kernel void @a() #1 { ret void }\n"
       "define spir_kernel void @b() #2 { ret void }\n"
       "attributes #1 = { \"sycl-optlevel\"=\"1\" }\nattributes #2 = { \"sycl-optlevel\"=\"x\" }",
       llvm::OptimizationLevel::O1},
      {"only optnone", false,
       "define spir_kernel void @a() #0 { ret void }\nattributes #0 = { noinline optnone }",
       llvm::OptimizationLevel::O0},
      {"above 3", false,
       "define spir_kernel void @a() #1 { ret void }\nattributes #1 = { \"sycl-optlevel\"=\"7\" }",
       llvm::OptimizationLevel::O3},
      {"functions, no kernels", false, "define void @f() { ret void }",
       llvm::OptimizationLevel::O0},
      {"kernel listed in sycl.kernels", false,
       "define void @a() { ret void }\n!sycl.kernels = !{!0}\n!0 = !{ptr @a}",
       llvm::OptimizationLevel::O3},
  };
  for (const Case& c : cases) {
    llvm::LLVMContext context;
    ContextDiagnostics::InstallOn(context);
    auto module = ParseIR(c.ir, context);
    ASSERT_TRUE(module) << c.what;
    EXPECT_TRUE(BackendUtils::getOptLevel(c.disableOpt, *module) == c.expected) << c.what;
  }
}

TEST(BackendUtils, ConstructorsAreRecordedByPriorityThenModuleOrder) {
  llvm::LLVMContext context;
  ContextDiagnostics::InstallOn(context);
  auto module = ParseIR(R"(
@llvm.global_ctors = appending global [4 x { i32, ptr, ptr }] [
  { i32, ptr, ptr } { i32 65535, ptr @late, ptr null },
  { i32, ptr, ptr } { i32 101, ptr @early, ptr null },
  { i32, ptr, ptr } { i32 65535, ptr @later, ptr null },
  { i32, ptr, ptr } { i32 101, ptr @skipped, ptr @external }]
@llvm.global_dtors = appending global [1 x { i32, ptr, ptr }] [
  { i32, ptr, ptr } { i32 65535, ptr @dtor, ptr null }]
@external = external global i32
define internal void @late() { ret void }
define void @early() { ret void }
define void @later() { ret void }
define void @skipped() { ret void }
define void @dtor() { ret void }
)",
                        context);
  ASSERT_TRUE(module);
  std::vector<std::string> ctors, dtors;
  BackendUtils::recordGlobalCtorDtors(*module, ctors, dtors);
  EXPECT_EQ(ctors, (std::vector<std::string>{"early", "late", "later"}));
  EXPECT_EQ(dtors, (std::vector<std::string>{"dtor"}));
  // An internal constructor becomes reachable by name.
  llvm::Function* late = module->getFunction("late");
  EXPECT_TRUE(late->hasExternalLinkage());
  EXPECT_TRUE(late->hasHiddenVisibility());
}

class JITTest : public ::testing::Test {
protected:
  void SetUp() override { BackendTest::StartBackend(); }
};

TEST_F(JITTest, TheCacheReceivesTheCompiledObjectAndAReloadSkipsCompiling) {
  BackendTest::TestCompilerConfig config;
  CPUCompiler compiler(config);
  const char* ir = "define i32 @seven() { ret i32 7 }";
  std::string object;
  {
    auto module = ParseIR(ir, *compiler.getLLVMContext());
    module->setTargetTriple(llvm::Triple("x86_64-pc-linux"));
    ObjectCodeCache cache(nullptr, nullptr, 0);
    auto jit = compiler.CreateLLJIT(module.get(), nullptr, &cache);
    ASSERT_FALSE(jit->addIRModule(llvm::orc::ThreadSafeModule(
        std::move(module), BackendTest::NewContext())));
    auto seven = jit->lookup("seven");
    ASSERT_TRUE(!!seven) << llvm::toString(seven.takeError());
    EXPECT_EQ(seven->toPtr<int (*)()>()(), 7);
    ASSERT_TRUE(cache.isObjectAvailable());
    object = cache.GetObjectBuffer()->getBuffer().str();
  }
  // The same name backed by the cached object: the module's own body (42) is
  // never compiled.
  auto module = ParseIR("define i32 @seven() { ret i32 42 }", *compiler.getLLVMContext());
  module->setTargetTriple(llvm::Triple("x86_64-pc-linux"));
  ObjectCodeCache cache(module.get(), object.data(), object.size());
  auto jit = compiler.CreateLLJIT(module.get(), nullptr, &cache);
  ASSERT_FALSE(jit->addIRModule(
      llvm::orc::ThreadSafeModule(std::move(module), BackendTest::NewContext())));
  auto seven = jit->lookup("seven");
  ASSERT_TRUE(!!seven) << llvm::toString(seven.takeError());
  EXPECT_EQ(seven->toPtr<int (*)()>()(), 7);
}

// LLVM's own handler would end the process on the code generator's error;
// the compiler's contexts report it as a failed compilation instead.
TEST_F(JITTest, ACodeGenerationErrorFailsTheCompilationNotTheProcess) {
  BackendTest::TestCompilerConfig config;
  CPUCompiler compiler(config);
  const char* ir = R"(
target triple = "x86_64-pc-linux"
define void @k() {
  call void asm sideeffect "no_such_instruction %eax", ""()
  ret void
}
)";
  for (bool fresh : {false, true}) {
    llvm::LLVMContext* context =
        fresh ? compiler.resetLLVMContextForCurrentThread() : compiler.getLLVMContext();
    auto module = ParseIR(ir, *context);
    try {
      compiler.SimpleCompile(module.get(), nullptr);
      ADD_FAILURE() << "compiled, fresh context " << fresh;
    } catch (const Exceptions::CompilerException& error) {
      EXPECT_STREQ(error.what(), "CompilerException Failed to compile module using SimpleCompiler");
    }
    auto jit = compiler.CreateLLJIT(module.get(), nullptr, nullptr);
    ASSERT_FALSE(jit->addIRModule(
        llvm::orc::ThreadSafeModule(std::move(module), BackendTest::NewContext())));
    CPUProgram program;
    program.SetLLJIT(std::move(jit));
    try {
      program.GetPointerToFunction("k");
      ADD_FAILURE() << "looked up, fresh context " << fresh;
    } catch (const Exceptions::CompilerException& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("invalid instruction mnemonic"), std::string::npos) << message;
    }
  }
}

// The loop optimiser's copies are gone before instruction selection, which
// cannot lower a used one, whichever pipeline left them: through the JIT and
// through a plain compile.
TEST_F(JITTest, UsedSSACopiesReachNoInstructionSelector) {
  BackendTest::TestCompilerConfig config;
  CPUCompiler compiler(config);
  const char* ir = R"(
target triple = "x86_64-pc-linux"
declare i32 @llvm.ssa.copy.i32(i32 returned)
define i32 @twice(i32 %x) {
  %c = call i32 @llvm.ssa.copy.i32(i32 %x), !out.de.ssa !0
  %d = call i32 @llvm.ssa.copy.i32(i32 %c)
  %r = add i32 %c, %d
  ret i32 %r
}
!0 = !{}
)";
  auto module = ParseIR(ir, *compiler.getLLVMContext());
  ASSERT_TRUE(compiler.SimpleCompile(module.get(), nullptr));
  EXPECT_EQ(module->getFunction("llvm.ssa.copy.i32")->getNumUses(), 0u);
  module = ParseIR(ir, *compiler.getLLVMContext());
  auto jit = compiler.CreateLLJIT(module.get(), nullptr, nullptr);
  ASSERT_FALSE(jit->addIRModule(
      llvm::orc::ThreadSafeModule(std::move(module), BackendTest::NewContext())));
  auto twice = jit->lookup("twice");
  ASSERT_TRUE(!!twice) << llvm::toString(twice.takeError());
  EXPECT_EQ(twice->toPtr<int (*)(int)>()(21), 42);
}

TEST_F(JITTest, SimpleCompileGivesAnObjectFile) {
  BackendTest::TestCompilerConfig config;
  CPUCompiler compiler(config);
  auto module = ParseIR("define i32 @f() { ret i32 1 }", *compiler.getLLVMContext());
  module->setTargetTriple(llvm::Triple("x86_64-pc-linux"));
  auto object = compiler.SimpleCompile(module.get(), nullptr);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->getBuffer().substr(0, 4), "\x7f" "ELF");
}

// Every program has its own JIT and its own target machine (small code, PIC);
// code of each reaches the run-time built-ins, the process's functions and its
// own data however far from them its memory lands.
TEST_F(JITTest, TwoHundredProgramsLiveSideBySide) {
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  const char* ir = R"(
target triple = "x86_64-pc-linux"
declare i64 @__get_time_counter()
declare i64 @strlen(ptr)
@bias = global i32 0
@text = constant [4 x i8] c"abc\00"
define void @k(ptr %out, i32 %n) {
  %t = call i64 @__get_time_counter()
  %pos = icmp sgt i64 %t, 0
  %b = load i32, ptr @bias
  %l = call i64 @strlen(ptr @text)
  %l32 = trunc i64 %l to i32
  %s = add i32 %n, %b
  %m = add i32 %s, %l32
  %r = select i1 %pos, i32 %m, i32 -1
  store i32 %r, ptr %out
  ret void
}
)";
  std::vector<std::unique_ptr<llvm::orc::LLJIT>> jits;
  std::vector<void (*)(int*, int)> kernels;
  for (int i = 0; i < 200; ++i) {
    auto module = ParseIR(ir, *compiler.getLLVMContext());
    std::unique_ptr<llvm::TargetMachine> machine(compiler.GetTargetMachine(module.get()));
    module->setDataLayout(machine->createDataLayout());
    auto jit = compiler.CreateLLJIT(module.get(), std::move(machine), nullptr);
    ASSERT_FALSE(jit->addIRModule(
        llvm::orc::ThreadSafeModule(std::move(module), BackendTest::NewContext())));
    auto k = jit->lookup("k");
    ASSERT_TRUE(!!k) << i << ": " << llvm::toString(k.takeError());
    kernels.push_back(k->toPtr<void (*)(int*, int)>());
    jits.push_back(std::move(jit));
  }
  for (int i = 0; i < 200; ++i) {
    int out = 0;
    kernels[i](&out, i);
    EXPECT_EQ(out, i + 3);
  }
}

/// Maps pages as the process does and counts the mappings.
class CountingMapper : public llvm::SectionMemoryManager::MemoryMapper {
public:
  llvm::sys::MemoryBlock allocateMappedMemory(llvm::SectionMemoryManager::AllocationPurpose,
                                              size_t bytes, const llvm::sys::MemoryBlock* near,
                                              unsigned flags, std::error_code& error) override {
    ++mappings;
    return llvm::sys::Memory::allocateMappedMemory(bytes, near, flags, error);
  }
  std::error_code protectMappedMemory(const llvm::sys::MemoryBlock& block,
                                      unsigned flags) override {
    return llvm::sys::Memory::protectMappedMemory(block, flags);
  }
  std::error_code releaseMappedMemory(llvm::sys::MemoryBlock& block) override {
    return llvm::sys::Memory::releaseMappedMemory(block);
  }
  int mappings = 0;
};

int64_t addFive(int64_t value) { return value + 5; }

/// Resolves the one host function the fixture below calls.
class HostResolver : public llvm::LegacyJITSymbolResolver {
public:
  llvm::JITSymbol findSymbol(const std::string& name) override {
    if (name == "zemyxTestAddFive")
      return llvm::JITSymbol(reinterpret_cast<uint64_t>(&addFive),
                             llvm::JITSymbolFlags::Exported);
    return nullptr;
  }
  llvm::JITSymbol findSymbolInLogicalDylib(const std::string&) override { return nullptr; }
};

// A call of a function outside the object goes through a stub that jumps
// through a table entry the linker adds after placing the sections. That entry
// must lie in the object's one reservation: a second mapping may land out of
// the stub's 32-bit reach (under a sanitizer's heap reservation it lands
// terabytes away), and the truncated jump then leaves for an unmapped page.
TEST_F(JITTest, CallStubsAndTheirTableShareTheObjectsOneMapping) {
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  auto module = ParseIR(R"(
target triple = "x86_64-pc-linux"
declare i64 @zemyxTestAddFive(i64)
define i64 @callHost(i64 %a) {
  %r = call i64 @zemyxTestAddFive(i64 %a)
  %s = call i64 @zemyxTestAddFive(i64 %r)
  ret i64 %s
}
)",
                        *compiler.getLLVMContext());
  ASSERT_TRUE(module);
  auto object = compiler.SimpleCompile(module.get(), nullptr);
  ASSERT_TRUE(object);

  CountingMapper mapper;
  ObjectMemoryManager memory(*object, &mapper);
  EXPECT_GT(memory.GetOffsetTableReserve(), 0u);
  HostResolver resolver;
  llvm::RuntimeDyld linker(memory, resolver);
  auto file = llvm::object::ObjectFile::createObjectFile(object->getMemBufferRef());
  ASSERT_TRUE(!!file) << llvm::toString(file.takeError());
  ASSERT_TRUE(linker.loadObject(**file));
  linker.finalizeWithMemoryManagerLocking();
  // The unwinder forgets the object's frames before its memory goes.
  llvm::scope_exit forgetFrames([&memory] { memory.deregisterEHFrames(); });
  ASSERT_FALSE(linker.hasError()) << linker.getErrorString().str();
  EXPECT_EQ(mapper.mappings, 1);

  auto callHost = reinterpret_cast<int64_t (*)(int64_t)>(linker.getSymbolLocalAddress("callHost"));
  ASSERT_NE(callHost, nullptr);
  EXPECT_EQ(callHost(32), 42);
}

/// The entries of the debuggers' list, first to last, with its links checked
/// both ways.
std::vector<const jit_code_entry*> DebuggerEntries() {
  std::vector<const jit_code_entry*> entries;
  const jit_code_entry* previous = nullptr;
  for (const jit_code_entry* entry = __jit_debug_descriptor.first_entry; entry;
       entry = entry->next_entry) {
    EXPECT_EQ(entry->prev_entry, previous);
    entries.push_back(entry);
    previous = entry;
  }
  return entries;
}

// Each object a JIT links is put in front of the debuggers' list, its entry
// pointing at an object image, and leaves the list when its JIT is freed,
// whichever JIT goes first; the descriptor names what changed and how.
TEST_F(JITTest, DebuggersSeeEachLinkedObjectUntilItsJITIsFreed) {
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  const std::vector<const jit_code_entry*> before = DebuggerEntries();
  auto link = [&](const char* ir, const char* name) {
    auto module = ParseIR(ir, *compiler.getLLVMContext());
    module->setTargetTriple(llvm::Triple("x86_64-pc-linux"));
    auto jit = compiler.CreateLLJIT(module.get(), nullptr, nullptr);
    EXPECT_FALSE(jit->addIRModule(
        llvm::orc::ThreadSafeModule(std::move(module), BackendTest::NewContext())));
    auto function = jit->lookup(name);
    EXPECT_TRUE(!!function) << llvm::toString(function.takeError());
    return jit;
  };
  auto first = link("define i32 @one() { ret i32 1 }", "one");
  const std::vector<const jit_code_entry*> withFirst = DebuggerEntries();
  ASSERT_GT(withFirst.size(), before.size());
  const std::vector<const jit_code_entry*> ofFirst(withFirst.begin(),
                                                   withFirst.end() - before.size());
  EXPECT_EQ(__jit_debug_descriptor.relevant_entry, withFirst.front());
  EXPECT_EQ(__jit_debug_descriptor.action_flag, uint32_t(JIT_REGISTER_FN));
  for (const jit_code_entry* entry : ofFirst) {
    ASSERT_GE(entry->symfile_size, 4u);
    EXPECT_EQ(llvm::StringRef(entry->symfile_addr, 4), "\x7f" "ELF");
  }

  auto second = link("define i32 @two() { ret i32 2 }", "two");
  const std::vector<const jit_code_entry*> withBoth = DebuggerEntries();
  ASSERT_GT(withBoth.size(), withFirst.size());
  std::vector<const jit_code_entry*> ofSecond(withBoth.begin(), withBoth.end() - withFirst.size());

  // The older JIT first: entries in the middle of the list go.
  first.reset();
  EXPECT_NE(std::find(ofFirst.begin(), ofFirst.end(), __jit_debug_descriptor.relevant_entry),
            ofFirst.end());
  EXPECT_EQ(__jit_debug_descriptor.action_flag, uint32_t(JIT_UNREGISTER_FN));
  std::vector<const jit_code_entry*> expected = ofSecond;
  expected.insert(expected.end(), before.begin(), before.end());
  EXPECT_EQ(DebuggerEntries(), expected);
  second.reset();
  EXPECT_NE(std::find(ofSecond.begin(), ofSecond.end(), __jit_debug_descriptor.relevant_entry),
            ofSecond.end());
  EXPECT_EQ(DebuggerEntries(), before);
}

// The loader is asked for a name without the data layout's global prefix, and
// only for names that carry it and that the filter wants; names it lacks
// stay undefined.
TEST(ProcessSymbolGenerator, AsksTheLoaderForPrefixedWantedNames) {
  auto jit = llvm::orc::LLJITBuilder().create();
  ASSERT_TRUE(!!jit) << llvm::toString(jit.takeError());
  llvm::orc::ExecutionSession& session = (*jit)->getExecutionSession();
  void* process = ProcessSymbolGenerator::ProcessHandle();
  ASSERT_NE(process, nullptr);
  void* const strlenAddress = dlsym(process, "strlen");
  const struct {
    char prefix;
    ProcessSymbolGenerator::NameFilter wanted;
    const char* name;
    void* expected;
  } cases[] = {
      {'\0', nullptr, "strlen", strlenAddress},
      {'_', nullptr, "_strlen", strlenAddress},
      {'_', nullptr, "strlen", nullptr},
      {'\0', [](llvm::StringRef name) { return name != "strlen"; }, "strlen", nullptr},
      {'_', [](llvm::StringRef name) { return name == "strlen"; }, "_strlen", strlenAddress},
      {'\0', nullptr, "zemyx_no_process_has_this_name", nullptr},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    llvm::orc::JITDylib& library =
        session.createBareJITDylib("process" + std::to_string(index++));
    library.addGenerator(std::make_unique<ProcessSymbolGenerator>(process, c.prefix, c.wanted));
    auto found = session.lookup({&library}, session.intern(c.name));
    if (!c.expected) {
      EXPECT_FALSE(!!found);
      llvm::consumeError(found.takeError());
      continue;
    }
    ASSERT_TRUE(!!found) << llvm::toString(found.takeError());
    EXPECT_EQ(found->getAddress().toPtr<void*>(), c.expected);
  }
}

// A program's JIT binds the process's own names through the loader; the
// run-time built-ins win over the process's names of the same spelling, and
// kernels get the built-in atexit.
TEST_F(JITTest, KernelsBindProcessNamesBuiltinsFirst) {
  BackendTest::TestCompilerConfig config;
  CPUCompiler compiler(config);
  auto module = ParseIR("define void @f() { ret void }", *compiler.getLLVMContext());
  module->setTargetTriple(llvm::Triple("x86_64-pc-linux"));
  auto jit = compiler.CreateLLJIT(module.get(), nullptr, nullptr);
  void* atexitEntry = nullptr;
  for (const CPUBuiltinEntry& entry : GetCPUBuiltinEntries())
    if (entry.name == "atexit")
      atexitEntry = entry.address;
  ASSERT_NE(atexitEntry, nullptr);
  const struct {
    const char* name;
    void* expected;
  } cases[] = {
      {"strlen", dlsym(RTLD_DEFAULT, "strlen")},
      {"memset", dlsym(RTLD_DEFAULT, "memset")},
      {"atexit", atexitEntry},
      {"memcpy", reinterpret_cast<void*>(&CopyToAlignedDestination)},
      {"zemyx_no_process_has_this_name", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BackendTest::LinkedAddress(*jit, c.name), c.expected) << c.name;
}

TEST_F(JITTest, AMissingTargetMachineIsMadeFromTheTriple) {
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  auto module = ParseIR("define void @f() { ret void }", *compiler.getLLVMContext());
  module->setTargetTriple(llvm::Triple("no-such-arch-unknown"));
  try {
    compiler.CreateLLJIT(module.get(), nullptr, nullptr);
    FAIL() << "a JIT for an unknown target";
  } catch (const Exceptions::CompilerException& e) {
    EXPECT_STREQ(e.what(), "CompilerException createTargetMachine failed");
  }
}

} // namespace
