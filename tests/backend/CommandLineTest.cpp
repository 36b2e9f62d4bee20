#include "BackendTestSupport.h"
#include "ForkedChild.h"

#include "ICLDevBackendOptions.h"
#include "compiler/CPUCompiler.h"
#include "compiler/Compiler.h"
#include "compiler/ProgramBuildResult.h"
#include "config/GlobalCompilerConfig.h"
#include "exceptions/Exceptions.h"

#include <gtest/gtest.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>

#include <iostream>
#include <map>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

struct FakeGlobalConfig : IGlobalCompilerConfig {
  bool timing = false;
  std::string infoFile;
  llvm::SmallVector<std::string, 32> options;

  bool EnableTiming() const override { return timing; }
  std::string InfoOutputFile() const override { return infoFile; }
  bool DisableStackDump() const override { return true; }
  const llvm::SmallVector<std::string, 32>& LLVMOptions() const override { return options; }
};

EnvironmentReader envOf(const std::map<std::string, std::string>& variables) {
  return [variables](std::string& value, const std::string& name) {
    auto found = variables.find(name);
    value = found == variables.end() ? std::string() : found->second;
    return found != variables.end();
  };
}

const std::vector<std::string> kFixedTail = {"-unroll-runtime=false",
                                             "-unroll-partial-threshold=30",
                                             "-inline-threshold=2048"};

std::vector<std::string> concat(std::vector<std::string> head, const std::vector<std::string>& a,
                                const std::vector<std::string>& b = {}) {
  head.insert(head.end(), a.begin(), a.end());
  head.insert(head.end(), b.begin(), b.end());
  return head;
}

TEST(CommandLine, BuildsTheArgumentVectorInOrder) {
  const std::string infer = "-infer-as-rewrite-opencl-bis";
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    bool timing;
    std::string infoFile;
    std::vector<std::string> configOptions;
    std::vector<std::string> expected;
  } cases[] = {
      {"defaults", {}, false, "", {}, concat({"OclBackend", infer}, kFixedTail)},
      {"DISABLE_INFER_AS empty", {{"DISABLE_INFER_AS", ""}}, false, "", {},
       concat({"OclBackend"}, kFixedTail)},
      {"DISABLE_INFER_AS x", {{"DISABLE_INFER_AS", "x"}}, false, "", {},
       concat({"OclBackend"}, kFixedTail)},
      {"timing with a file", {}, true, "t.txt", {},
       concat({"OclBackend", infer, "--time-passes", "-info-output-file=t.txt"}, kFixedTail)},
      {"timing without a file", {}, true, "", {}, concat({"OclBackend", infer}, kFixedTail)},
      {"configuration options before the fixed ones", {}, false, "", {"-x=1", "-y"},
       concat({"OclBackend", infer, "-x=1", "-y"}, kFixedTail)},
      {"environment options last, no empty pieces",
       {{"CL_CONFIG_LLVM_OPTIONS", " -a  -b "}}, false, "", {},
       concat({"OclBackend", infer}, kFixedTail, {"-a", "-b"})},
  };
  for (const Case& c : cases) {
    FakeGlobalConfig config;
    config.timing = c.timing;
    config.infoFile = c.infoFile;
    config.options.assign(c.configOptions.begin(), c.configOptions.end());
    EXPECT_EQ(Compiler::BuildGlobalCommandLine(config, envOf(c.env)), c.expected) << c.what;
  }
}

/// Parses `args` in a child process; the child prints the notes, then
/// "OK" or "FAILED: " and LLVM's message.
std::string parseInChild(const std::vector<std::string>& args) {
  ZemyxTest::ForkedChild child;
  const int code = child.Run([&]() -> int {
    std::string notes;
    llvm::raw_string_ostream noteStream(notes);
    std::string error;
    const bool parsed = Compiler::ParseCommandLine(args, noteStream, error);
    std::cout << notes << (parsed ? "OK" : "FAILED: " + error);
    // The parse needs no process end: the parent's static destructors would
    // tear down thread pools whose threads the child does not have.
    std::cout.flush();
    fflush(nullptr);
    _exit(0);
  });
  EXPECT_EQ(code, 0) << "the parse ended the process:\n" << child.Stderr();
  return child.Stdout();
}

using BackendTest::TestOptions;

TEST(CommandLine, EveryFixedOptionOfTheConfigurationParses) {
  BackendTest::ScopedEnv env;
  env.Set("CL_CONFIG_CPU_REQD_SUB_GROUP_SIZE", "k(8)")
      .Set("CL_CONFIG_CPU_O0_VECTORIZATION", "1")
      .Set("CL_CONFIG_LLVM_OPTIONS", nullptr)
      .Set("DISABLE_INFER_AS", nullptr);
  // Transpose size 1 turns the vectoriser driver off; 8 forces a factor.
  for (int transposeSize : {1, 8}) {
    TestOptions options;
    options.ints[CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE] = transposeSize;
    options.bools[CL_DEV_BACKEND_OPTION_SUBGROUP_EMULATION] = false;
    options.strings[CL_DEV_BACKEND_OPTION_TIME_PASSES] = "timing.txt";
    options.strings[CL_DEV_BACKEND_OPTION_LLVM_OPTIONS] = "-inline-threshold=100";
    GlobalCompilerConfig config;
    config.LoadConfig();
    config.ApplyRuntimeOptions(&options);
    const std::string out =
        parseInChild(Compiler::BuildGlobalCommandLine(config, [](std::string& v, const std::string& n) {
          const char* text = std::getenv(n.c_str());
          v = text ? text : "";
          return text != nullptr;
        }));
    EXPECT_NE(out.find("OK"), std::string::npos) << out;
    // The two options this LLVM lacks are left out, each with a note.
    EXPECT_NE(out.find("-vector-library=KVLM ignored"), std::string::npos) << out;
    EXPECT_NE(out.find("-region-splitting-iterate-threshold=100000000 ignored"), std::string::npos)
        << out;
  }
}

TEST(CommandLine, OptionsThatWouldEndTheProcessAreDroppedAndBadOnesReported) {
  struct Case {
    std::vector<std::string> args;
    bool parses;
    const char* text;
  } cases[] = {
      {{"OclBackend", "-help"}, true, "-help ignored"},
      {{"OclBackend", "--help-hidden"}, true, "--help-hidden ignored"},
      {{"OclBackend", "--version"}, true, "--version ignored"},
      {{"OclBackend", "-no-such-option"}, false, "Unknown command line argument '-no-such-option'"},
      {{"OclBackend", "-inline-threshold=abc"}, false, "invalid LLVM option '-inline-threshold=abc'"},
      {{"OclBackend", "-vplan-force-loop-vf=x:16"}, false,
       "invalid LLVM option '-vplan-force-loop-vf=x:16'"},
      {{"OclBackend", "-vplan-vec-range=2:x"}, false, "invalid LLVM option '-vplan-vec-range=2:x'"},
      {{"OclBackend", "-vplan-force-loop-uf=3:16"}, true, "OK"},
  };
  for (const Case& c : cases) {
    const std::string out = parseInChild(c.args);
    EXPECT_NE(out.find(c.parses ? "OK" : "FAILED: "), std::string::npos) << out;
    EXPECT_NE(out.find(c.text), std::string::npos) << c.args[1] << ": " << out;
  }
}

// Runs with CL_CONFIG_LLVM_OPTIONS=-no-such-option in a process of its own.
TEST(CommandLineVariant, BadOptionFailsEveryBuildWithLLVMsMessage) {
  BackendTest::StartBackend();
  EXPECT_NE(Compiler::GetCommandLineError().find("-no-such-option"), std::string::npos);
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  auto module = BackendTest::ParseIR("define void @k() { ret void }", *compiler.getLLVMContext());
  const BackendTest::BuildFailure failure = BackendTest::BuildExpectingFailure(compiler, *module);
  ASSERT_TRUE(failure.failed) << "the build succeeded";
  EXPECT_EQ(failure.code, CL_DEV_ERROR_FAIL);
  EXPECT_NE(failure.what.find("Unknown command line argument '-no-such-option'"),
            std::string::npos)
      << failure.what;
}

} // namespace
