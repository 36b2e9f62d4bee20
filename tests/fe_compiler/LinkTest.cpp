// The program linker and the framework's FrontEndCompiler wrapper.
#include "FeTestUtils.h"

#include "ClangFECompilerLinkTask.h"
#include "FrontEndCompiler.h"
#include "ProgramContainer.h"
#include "elf/CElfWriter.h"
#include "elf/CacheBinaryWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::ClangFE;
using namespace Zemyx::OpenCL::ClangFE::Test;

namespace {

// Holds copies of everything a link returns, so tests can check it after the result and names
// objects are released. The -1 in irType matches no type the tests expect, so a value that was not
// filled in shows up.
struct LinkOutcome {
  int code = 0;
  std::string ir;
  std::string log;
  std::string names;
  int irType = -1;
};

// Runs the link task directly, without the FrontEndCompiler wrapper, and expects both a result and
// a names object even when linking fails: neither pointer is checked before use.
LinkOutcome Link(const std::vector<std::string>& inputs, const char* options = "")
{
  std::vector<const void*> binaries;
  std::vector<size_t> sizes;
  // The pointers borrow from inputs, which outlives the link. Sizes travel separately because
  // bitcode may contain zero bytes. An empty list gives a count of 0.
  for (const std::string& input : inputs) {
    binaries.push_back(input.data());
    sizes.push_back(input.size());
  }
  OCLFELinkKernelNames* names = nullptr;
  FECompilerAPI::FELinkProgramsDescriptor descriptor{binaries.data(), static_cast<uint32_t>(inputs.size()),
                                                     sizes.data(), options, &names};
  IOCLFEBinaryResult* result = nullptr;
  LinkOutcome outcome;
  // The task is a temporary that is gone after this statement, while result and names are read
  // below, so neither may depend on it.
  outcome.code = ClangFECompilerLinkTask(&descriptor).Link(&result);
  if (result->GetIRSize())
    outcome.ir.assign(result->GetIR(), result->GetIRSize());
  outcome.log = result->GetErrorLog();
  outcome.irType = result->GetIRType();
  outcome.names = names->GetAllKernelNames();
  // Result and names are separate objects, each with its own Release, and all text must be copied
  // out before these calls.
  result->Release();
  names->Release();
  return outcome;
}

std::string Compile(const std::string& source)
{
  std::string ir, log;
  EXPECT_EQ(0, CompileSource(source, "", ir, log)) << log;
  return ir;
}

// Each call has its own context, declared before the module so that it is destroyed after it. The
// returned bytes no longer need either. Text that fails to parse records a failure and gives an
// empty string.
std::string FromAssembly(const std::string& text)
{
  llvm::LLVMContext context;
  auto module = ParseAssembly(text, context);
  return module ? WriteBitcode(*module) : std::string();
}

// Marks a module as OpenCL 1.2 through its version metadata. The leading newline keeps the
// metadata off the last line of the assembly it is appended to.
const char* kOclTail = "\n!opencl.ocl.version = !{!0}\n!0 = !{i32 1, i32 2}\n";


// Wraps bitcode in an ELF image under the ".ocl.ir" section. The section is added first because
// GetBinarySize then sizes the buffer that GetBinary fills.
std::string CacheContainer(const std::string& bitcode)
{
  ELFUtils::CacheBinaryWriter writer(CLElfLib::EM_X86_64, 0);
  EXPECT_TRUE(writer.AddSection(".ocl.ir", bitcode.data(), bitcode.size()));
  std::string image(writer.GetBinarySize(), '\0');
  EXPECT_TRUE(writer.GetBinary(image.data()));
  return image;
}

} // namespace

TEST(LinkTest, KernelNamesAndIRType)
{
  std::string a = Compile("kernel void k1(global int* a) { a[0] = 1; }\nkernel void k2(global int* a) { a[1] = 2; }");
  std::string b = Compile("kernel void k3(global int* a) { a[2] = 3; }");
  LinkOutcome linked = Link({a, b});
  EXPECT_EQ(0, linked.code) << linked.log;
  // A comma follows each kernel and a semicolon closes each input, in input order: the first
  // module gives "k1,k2,;" and the second "k3,;".
  EXPECT_EQ("k1,k2,;k3,;", linked.names);
  EXPECT_EQ(1, linked.irType);
  EXPECT_EQ("", linked.log);
  llvm::LLVMContext context;
  auto module = ParseBitcode(linked.ir, context);
  ASSERT_TRUE(module);
  EXPECT_TRUE(module->getFunction("k3"));
  EXPECT_FALSE(module->getFunction("k1")->hasFnAttribute("not-ocl-sycl"));

  // The library option changes the IR type from 1 to 2, also with another option beside it; an
  // unknown option leaves it at 1.
  EXPECT_EQ(2, Link({a, b}, "-create-library -cl-fast-relaxed-math").irType);
  EXPECT_EQ(1, Link({a}, "-unknown").irType);
}

TEST(LinkTest, ContainersAndPlainBitcodeMix)
{
  std::string a = Compile("kernel void ka(global int* a) { a[0] = 1; }");
  std::string b = Compile("kernel void kb(global int* a) { a[0] = 2; }");
  std::string c = Compile("kernel void kc(global int* a) { a[0] = 3; }");
  // One link takes three input forms: a program container, a cache container and raw bitcode. A
  // name from each, in order, shows that every form was unwrapped.
  LinkOutcome linked = Link({ProgramContainer(CLElfLib::EH_TYPE_OPENCL_OBJECTS, a), CacheContainer(b), c});
  EXPECT_EQ(0, linked.code) << linked.log;
  EXPECT_EQ("ka,;kb,;kc,;", linked.names);
}

TEST(LinkTest, CallSignatureCheck)
{
  // In each case the caller declares a function one way and the callee defines it another.
  // Parameters in the log count from 1: for h the i32 matches and float meets i64, so parameter 2
  // is reported.
  struct Case {
    const char* caller;
    const char* callee;
    const char* log;
  } cases[] = {
      {"declare spir_func void @f(i32)\n"
       "define spir_kernel void @k() { call spir_func void @f(i32 1)\n ret void }",
       "define spir_func void @f(i32 %a, i32 %b) { ret void }",
       "Error: call of function(s) with different signature:\n"
       "f [wrong number of arguments to function call, expected 2, have 1]\n"},
      {"declare spir_func void @g(ptr addrspace(1))\n"
       "define spir_kernel void @k(ptr addrspace(1) %p) { call spir_func void @g(ptr addrspace(1) %p)\n ret void }",
       "define spir_func void @g(ptr %p) { ret void }",
       "Error: call of function(s) with different signature:\n"
       "g [passing parameter 1 with incompatible address space]\n"},
      {"declare spir_func void @h(i32, float)\n"
       "define spir_kernel void @k() { call spir_func void @h(i32 1, float 1.0)\n ret void }",
       "define spir_func void @h(i32 %a, i64 %b) { ret void }",
       "Error: call of function(s) with different signature:\n"
       "h [passing parameter 2 with incompatible type]\n"},
  };
  for (const Case& c : cases) {
    LinkOutcome linked = Link({FromAssembly(std::string(c.caller) + kOclTail),
                               FromAssembly(std::string(c.callee) + kOclTail)});
    EXPECT_EQ(-17, linked.code);
    EXPECT_EQ(c.log, linked.log);
    EXPECT_TRUE(linked.ir.empty());
    EXPECT_EQ(0, linked.irType);
    // Names are collected although the link fails: the caller gives "k,;" and the callee, having
    // no kernels, just ";".
    EXPECT_EQ("k,;;", linked.names);
  }
}

TEST(LinkTest, ForeignModulesAreMarked)
{
  std::string ocl = FromAssembly(std::string("define spir_kernel void @k() { ret void }") + kOclTail);
  // This module has neither the version metadata nor a kernel, so its function gets the
  // "not-ocl-sycl" mark while k from the other input stays unmarked.
  std::string foreign = FromAssembly("define void @helper() { ret void }");
  LinkOutcome linked = Link({ocl, foreign});
  ASSERT_EQ(0, linked.code) << linked.log;
  llvm::LLVMContext context;
  auto module = ParseBitcode(linked.ir, context);
  ASSERT_TRUE(module);
  EXPECT_EQ("true", module->getFunction("helper")->getFnAttribute("not-ocl-sycl").getValueAsString());
  EXPECT_FALSE(module->getFunction("k")->hasFnAttribute("not-ocl-sycl"));
}

// A module with kernels but no "opencl.ocl.version" (plain Clang output
// with that line removed) is OpenCL all the same: neither its kernels nor
// the functions they call are marked.
TEST(LinkTest, ModulesWithKernelsAreOpenCLWhateverMetadataTheyLack)
{
  std::string bare = FromAssembly("define spir_func i64 @helper() { ret i64 1 }\n"
                                  "define spir_kernel void @k() { call spir_func i64 @helper()\n ret void }");
  LinkOutcome linked = Link({bare});
  ASSERT_EQ(0, linked.code) << linked.log;
  llvm::LLVMContext context;
  auto module = ParseBitcode(linked.ir, context);
  ASSERT_TRUE(module);
  EXPECT_FALSE(module->getFunction("k")->hasFnAttribute("not-ocl-sycl"));
  EXPECT_FALSE(module->getFunction("helper")->hasFnAttribute("not-ocl-sycl"));
  EXPECT_EQ("k,;", linked.names);
}

TEST(LinkTest, Failures)
{
  // Linking nothing counts as success, with no IR, no names and type 0.
  LinkOutcome none = Link({});
  EXPECT_EQ(0, none.code);
  EXPECT_TRUE(none.ir.empty());
  EXPECT_EQ(0, none.irType);
  EXPECT_EQ("", none.names);

  std::string good = FromAssembly(std::string("define spir_kernel void @k() { ret void }") + kOclTail);
  // The unreadable input comes second, so k is already listed. It adds no ";" of its own, unlike a
  // readable module without kernels.
  LinkOutcome garbage = Link({good, std::string("not bitcode at all")});
  EXPECT_EQ(-17, garbage.code);
  EXPECT_FALSE(garbage.log.empty());
  EXPECT_TRUE(garbage.ir.empty());
  EXPECT_EQ("k,;", garbage.names);

  std::string f1 = FromAssembly(std::string("define spir_func void @f() { ret void }") + kOclTail);
  // Linking the same module twice defines the external function f twice, which LLVM's linker
  // refuses.
  LinkOutcome conflict = Link({f1, f1});
  EXPECT_EQ(-17, conflict.code);
  // Finding the text at position 0 means the log starts with it.
  EXPECT_EQ(0u, conflict.log.find("linkModules failed: ")) << conflict.log;
  EXPECT_NE(std::string::npos, conflict.log.find("multiply defined")) << conflict.log;
  EXPECT_EQ('\n', conflict.log.back());

  // A container that claims to be a program binary but has no IR section.
  std::string empty = ProgramContainer(CLElfLib::EH_TYPE_OPENCL_OBJECTS, std::string());
  EXPECT_EQ(-17, Link({empty}).code);
}

TEST(FrontEndCompilerTest, WrapperCopiesResults)
{
  Framework::FrontEndCompiler compiler;
  ASSERT_EQ(0, compiler.Initialize(&CpuDeviceInfo(), sizeof(FECompilerAPI::CLANG_DEV_INFO)));

  char* binary = nullptr;
  // Starts at 1 so that the 0 expected after the failed compile proves the wrapper wrote it.
  size_t size = 1;
  char* log = nullptr;
  EXPECT_EQ(-15, compiler.CompileProgram("kernel void k( {", 0, nullptr, nullptr, nullptr, &binary, &size, &log));
  EXPECT_EQ(0u, size);
  EXPECT_EQ(nullptr, binary);
  ASSERT_TRUE(log);
  EXPECT_NE(nullptr, std::strstr(log, "error"));
  // The wrapper hands out arrays that the caller must free with delete[].
  delete[] log;

  log = nullptr;
  EXPECT_EQ(0, compiler.CompileProgram("kernel void k(global int* a) { a[0] = 1; }", 0, nullptr, nullptr, "",
                                       &binary, &size, &log));
  ASSERT_NE(0u, size);
  ASSERT_TRUE(log);
  EXPECT_STREQ("", log); // an empty log is still a one-byte array
  // Copied before the array is freed, because both links below read the object through inputs.
  std::string object(binary, size);
  delete[] binary;
  delete[] log;

  const void* inputs[] = {object.data()};
  size_t sizes[] = {object.size()};
  std::vector<char> linkLog;
  char* names = nullptr;
  binary = nullptr;
  EXPECT_EQ(0, compiler.LinkProgram(inputs, 1, sizes, "-create-library", &binary, &size, linkLog, nullptr, &names));
  EXPECT_NE(0u, size);
  // An empty link log still holds one byte, as the compile log does.
  EXPECT_EQ(1u, linkLog.size());
  ASSERT_TRUE(names);
  EXPECT_STREQ("k,;", names);
  delete[] binary;
  delete[] names;

  bool isLibrary = false;
  // The two link calls swap which optional output is null: first the library flag, now the kernel
  // names.
  EXPECT_EQ(0, compiler.LinkProgram(inputs, 1, sizes, "-create-library", &binary, &size, linkLog, &isLibrary,
                                    nullptr));
  EXPECT_TRUE(isLibrary);
  delete[] binary;

  char rejected[32];
  // The refused option is copied into the buffer, which must hold its text and the terminator.
  EXPECT_FALSE(compiler.CheckCompileOptions("-foo", rejected, sizeof(rejected)));
  EXPECT_STREQ("-foo", rejected);
  EXPECT_FALSE(compiler.CheckLinkOptions("-foo", rejected, sizeof(rejected)));
  EXPECT_EQ(-59, compiler.GetInfo(0, 0, nullptr, nullptr));
  EXPECT_STREQ("FrontEndCompiler", compiler.GetTypeName());
}

namespace {

/// A result object that records its release.
class StubResult final : public IOCLFEBinaryResult {
public:
  // Keeps the log pointer and the flag reference without owning them, so both must outlive the
  // object. A null log is allowed, and the last ResultCopier case needs it.
  StubResult(std::string ir, const char* log, bool& released) : m_ir(std::move(ir)), m_log(log), m_released(released) {}
  size_t GetIRSize() const override { return m_ir.size(); }
  const char* GetIR() const override { return m_ir.data(); }
  const char* GetIRName() const override { return ""; }
  int GetIRType() const override { return 3; }
  const char* GetErrorLog() const override { return m_log; }
  // The object deletes itself, so it must come from new and not be touched afterwards. The flag
  // belongs to the test and stays readable.
  void Release() override
  {
    m_released = true;
    delete this;
  }

private:
  std::string m_ir;
  const char* m_log;
  bool& m_released;
};

} // namespace

TEST(FrontEndCompilerTest, ResultCopier)
{
  bool released = false;
  char* binary = nullptr;
  size_t size = 7;
  char* log = nullptr;
  // For this code the log is not copied although the stub has one, yet the result is still
  // released. The codes in the loop below do get their log.
  EXPECT_EQ(-6, Framework::FrontEndCompiler::ProcessResults(-6, new StubResult("ir", "log", released), &binary,
                                                            &size, &log));
  EXPECT_TRUE(released);
  EXPECT_EQ(nullptr, log);

  // A failure passes on as its own code, after the log is copied: a bad
  // option stays apart from a bad program.
  for (int code : {-44, -66, -42, -15}) {
    // Adds the current code to any failure message from this pass of the loop.
    SCOPED_TRACE(code);
    released = false;
    log = nullptr;
    EXPECT_EQ(code, Framework::FrontEndCompiler::ProcessResults(code, new StubResult("", "why", released), &binary,
                                                                &size, &log));
    EXPECT_TRUE(released);
    EXPECT_EQ(0u, size);
    EXPECT_EQ(nullptr, binary);
    ASSERT_TRUE(log);
    EXPECT_STREQ("why", log);
    delete[] log;
  }
  log = nullptr;

  log = nullptr;
  released = false;
  // A null log stays null on success, whereas an empty log becomes a one-byte array.
  EXPECT_EQ(0, Framework::FrontEndCompiler::ProcessResults(0, new StubResult("bits", nullptr, released), &binary,
                                                           &size, &log));
  EXPECT_EQ(nullptr, log);
  ASSERT_EQ(4u, size);
  // Built with an explicit size, so the check needs no terminator after the four bytes.
  EXPECT_EQ("bits", std::string(binary, size));
  delete[] binary;
}

TEST(LinkTest, MissingInputsFailCleanly)
{
  size_t sizes[] = {10};
  // A null pointer with a size of 10 must be refused before any byte is read. The descriptor is
  // built by hand because the Link helper takes strings, whose data is not null.
  const void* inputs[] = {nullptr};
  OCLFELinkKernelNames* names = nullptr;
  FECompilerAPI::FELinkProgramsDescriptor descriptor{inputs, 1, sizes, nullptr, &names};
  IOCLFEBinaryResult* result = nullptr;
  EXPECT_EQ(-17, ClangFECompilerLinkTask(&descriptor).Link(&result));
  EXPECT_EQ(0u, result->GetIRSize());
  result->Release();
  names->Release();
}

TEST(LinkTest, LinkRunsWhileACompileRuns)
{
  // These compiles also create the shared compiler before the thread starts, so the loops overlap
  // compiling with linking and not with setup.
  std::string first = Compile("kernel void k1(global int* a) { a[0] = 1; }");
  std::string second = Compile("kernel void k2(global int* a) { a[0] = 1; }");
  std::thread compiler([] {
    for (int i = 0; i < 3; ++i) {
      std::string ir, log;
      EXPECT_EQ(0, CompileSource("kernel void c(global int* a) { a[0] = 2; }", "", ir, log)) << log;
    }
  });
  // Uses EXPECT and not ASSERT, since an early return would destroy a thread that is still
  // joinable and end the process.
  for (int i = 0; i < 3; ++i) {
    LinkOutcome linked = Link({first, second}, "-create-library");
    EXPECT_EQ(0, linked.code) << linked.log;
    EXPECT_EQ("k1,;k2,;", linked.names);
  }
  compiler.join();
}
