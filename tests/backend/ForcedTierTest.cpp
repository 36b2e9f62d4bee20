// Every case here retargets the process-wide processor description, so they
// run in a ctest entry of their own.

#include "BackendTestSupport.h"

#include "CPUDetect.h"
#include "codegen/ZemyxCodeGenOptions.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/CPUCompiler.h"
#include "compiler/ProgramBuildResult.h"
#include "exceptions/Exceptions.h"

#include <gtest/gtest.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/LegacyPassManager.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <dlfcn.h>

using namespace Zemyx::OpenCL::DeviceBackend;
using Zemyx::OpenCL::Utils::CPUDetect;

namespace {

// Fixture for cases that force a tier by name. Building a CPUCompiler from a `forced`
// configuration also changes what `CPUDetect::GetInstance()` reports, and nothing here restores it
// afterwards. Each case therefore forces the tier it needs and reads the real host through a
// separate CPUDetect.
class ForcedTier : public ::testing::Test {
protected:
  void SetUp() override { BackendTest::StartBackend(); }

  // Built-ins stay off because the feature-list cases only inspect the compiler. Cases that build
  // a program or bind library calls switch `loadBuiltins` on in the returned copy before they
  // construct the compiler.
  static BackendTest::TestCompilerConfig forced(const std::string& name,
                                                const std::string& features = "") {
    BackendTest::TestCompilerConfig config;
    config.cpuArch = name;
    config.cpuFeatures = features;
    config.loadBuiltins = false;
    return config;
  }
};

// Expected from tarvo4 upwards. The order inside these lists matters, since the test compares
// whole lists element by element.
const std::vector<std::string> kAVX512 = {"+avx512f",  "+avx512cd", "+avx512bw",
                                          "+avx512dq", "+avx512vl", "+pku"};
// Added from tarvo6 upwards, after "+avx512vnni".
const std::vector<std::string> kTier6 = {"+avx512vbmi", "+avx512ifma", "+avx512vbmi2",
                                         "+avx512bitalg", "+avx512vpopcntdq"};
// Added from tarvo8 upwards, directly after the tier 6 group.
const std::vector<std::string> kAMX = {"+amx-tile", "+amx-int8", "+amx-bf16", "+avx512fp16",
                                       "+avx512bf16"};

// Concatenates the parts in the order given and keeps duplicates. For example, `join({{"F16C"},
// kAVX512, {"+clwb"}})` yields 1 + 6 + 1 = 8 entries.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(ForcedTier, EachTierAppendsItsFeaturesInTableOrder) {
  struct Case {
    const char* name;
    // Features requested by the configuration. They come before the tier's own, as the tarvo3 row
    // shows: "-fma" stays first and "+avx2" follows it.
    const char* features;
    std::vector<std::string> expected; // "+f16c" is added when the description reports it
    // The generic processor name handed to LLVM, which is coarser than the tier: tarvo1 and tarvo2
    // share x86-64-v2, and tarvo4 to tarvo10 share x86-64-v4.
    const char* llvmCPU;
  } cases[] = {
      {"tarvo1", "", {}, "x86-64-v2"},
      {"tarvo2", "", {"+avx", "F16C"}, "x86-64-v2"},
      {"tarvo3", "-fma", {"-fma", "+avx2", "F16C"}, "x86-64-v3"},
      {"tarvo4", "", join({{"F16C"}, kAVX512, {"+clwb"}}), "x86-64-v4"},
      {"tarvo5", "", join({{"F16C"}, kAVX512, {"+avx512vnni"}}), "x86-64-v4"},
      {"tarvo6", "", join({{"F16C"}, kAVX512, {"+avx512vnni"}, kTier6}), "x86-64-v4"},
      {"tarvo7", "", join({{"F16C"}, kAVX512, {"+avx512vnni"}, kTier6,
                           {"+wbnoinvd", "+clwb", "+pconfig"}}),
       "x86-64-v4"},
      {"tarvo8", "", join({{"F16C"}, kAVX512, {"+avx512vnni"}, kTier6, kAMX}), "x86-64-v4"},
      {"tarvo9", "", join({{"F16C"}, kAVX512, {"+avx512vnni"}, kTier6, kAMX,
                           {"+amx-fp16", "+prefetchi"}}),
       "x86-64-v4"},
      {"tarvo10", "", join({{"F16C"}, kAVX512, {"+avx512vnni"}, kTier6, kAMX,
                            {"+amx-fp16", "+prefetchi"}}),
       "x86-64-v4"},
  };
  for (const Case& c : cases) {
    // Support for f16c is asked of the description rather than fixed per tier, so the table holds
    // the placeholder "F16C" instead of a real feature string.
    const bool f16c = CPUDetect::GetInstance()->IsFeatureSupported(Zemyx::OpenCL::Utils::CFS_F16C);
    std::vector<std::string> expected;
    // Replaces the placeholder where it stands, or drops it, so the order of the rest is kept.
    // tarvo2 expects {"+avx", "+f16c"} with support and {"+avx"} without; tarvo1 has no
    // placeholder and expects an empty list either way.
    for (const std::string& feature : c.expected)
      if (feature != "F16C")
        expected.push_back(feature);
      else if (f16c)
        expected.push_back("+f16c");
    auto config = forced(c.name, c.features);
    CPUCompiler compiler(config);
    const auto& list = compiler.GetTargetFeatures();
    // Comparing complete vectors also catches a feature that is repeated, extra or out of order,
    // which a search for single names would miss.
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), expected) << c.name;
    EXPECT_EQ(CPUDetect::GetInstance()->GetCPUName(), c.name);
    EXPECT_EQ(compiler.GetTargetCPUName(), c.llvmCPU) << c.name;
  }
}

TEST_F(ForcedTier, AnUnknownNameIsRejectedBeforeAnythingChanges) {
  auto before = forced("tarvo3");
  // Gives the process-wide description a known name first, so that a rejected name which still
  // changed something would show up below.
  CPUCompiler tier3(before);
  // An empty name, a wrong capital, a number one past the last tier and LLVM's own processor name:
  // the match must be exact, with no fallback to a default tier.
  for (const char* name : {"", "Tarvo3", "tarvo11", "x86-64-v3"}) {
    auto config = forced(name);
    try {
      CPUCompiler compiler(config);
      // Reached only if the constructor returns normally; the expected path leaves through the
      // exception.
      ADD_FAILURE() << "accepted " << name;
    } catch (const Exceptions::CompilerException& e) {
      EXPECT_STREQ(e.what(), "CompilerException Unsupported CPU Architecture");
      EXPECT_EQ(e.GetErrorCode(), CL_DEV_ERROR_FAIL);
    }
    // Checked after every name, so a partial change by any one rejected name is caught at that
    // name.
    EXPECT_EQ(CPUDetect::GetInstance()->GetCPUName(), "tarvo3");
  }
}

TEST_F(ForcedTier, RetargetingAppendsTheTierFeaturesAgain) {
  auto config = forced("tarvo3");
  CPUCompiler compiler(config);
  // Taken as a baseline instead of a fixed number, because the tier contributes one or two
  // features depending on f16c.
  const size_t once = compiler.GetTargetFeatures().size();
  compiler.SetBuiltinModules("tarvo3", "");
  compiler.SetBuiltinModules("tarvo3", "");
  // The constructor appended the tier's features once and each of the two calls appended them
  // again without clearing the list. A baseline of 2 therefore becomes 6.
  EXPECT_EQ(compiler.GetTargetFeatures().size(), 3 * once);
}

TEST_F(ForcedTier, TargetMachineGetsTheTiersGenericProcessorAndFeatures) {
  auto config = forced("tarvo5");
  CPUCompiler compiler(config);
  auto module = BackendTest::ParseIR("define void @k() { ret void }", *compiler.getLLVMContext());
  // The parsed text names no triple, so it is set before the target machine is requested for this
  // module.
  module->setTargetTriple(llvm::Triple("x86_64-pc-linux"));
  std::unique_ptr<llvm::TargetMachine> machine(compiler.GetTargetMachine(module.get()));
  EXPECT_EQ(machine->getTargetCPU(), "x86-64-v4");
  // Only a substring is looked for, because the feature string carries the tier's other features
  // as well.
  EXPECT_NE(machine->getTargetFeatureString().find("+avx512vnni"), std::string::npos)
      << machine->getTargetFeatureString().str();
}

/// The module's assembly for `machine`.
std::string assemblyOf(llvm::Module& module, llvm::TargetMachine& machine) {
  llvm::SmallString<0> text;
  llvm::raw_svector_ostream out(text);
  llvm::legacy::PassManager passes;
  // LLVM returns true here when the target cannot emit the requested file type.
  if (machine.addPassesToEmitFile(passes, out, nullptr, llvm::CodeGenFileType::AssemblyFile))
    ADD_FAILURE() << "no assembly printer";
  // Code generation passes may rewrite the IR while they run, so a caller that still needs the
  // module afterwards must pass in a clone.
  passes.run(module);
  return std::string(text.str());
}

// 512-bit tiers mark every function to prefer 512-bit vectors; without the
// mark x86-64-v4 code splits the same vectors into 256-bit halves.
TEST_F(ForcedTier, FiveHundredTwelveBitTiersUseFullRegisters) {
  BackendTest::TestCompilerConfig config = forced("tarvo4");
  // BuildProgram runs the full build on this module, so the built-ins that `forced` leaves off are
  // needed here.
  config.loadBuiltins = true;
  CPUCompiler compiler(config);
  auto module = BackendTest::ParseIR(BackendTest::kWideVectorKernel, *compiler.getLLVMContext());
  ProgramBuildResult result;
  std::unique_ptr<llvm::TargetMachine> machine;
  // Transforms the module in place and hands back the target machine through `machine`; both are
  // used by the rest of the case.
  compiler.BuildProgram(module.get(), "", &result, machine, "");
  EXPECT_NE(assemblyOf(*module, *machine).find("zmm"), std::string::npos);

  // The same kernel through LLVM's O2 for the same machine, without the mark.
  auto plain = BackendTest::ParseIR(BackendTest::kWideVectorKernel, *compiler.getLLVMContext());
  // Triple and data layout are copied from the built module, so the comparison runs for the same
  // target and differs in how the IR was optimised.
  plain->setTargetTriple(module->getTargetTriple());
  plain->setDataLayout(module->getDataLayout());
  // The managers refer to one another once the proxies are registered. Declaring them from loop to
  // module level has them destroyed in the opposite order, module level first.
  llvm::LoopAnalysisManager loops;
  llvm::FunctionAnalysisManager functions;
  llvm::CGSCCAnalysisManager cgscc;
  llvm::ModuleAnalysisManager modules;
  llvm::PassBuilder builder(machine.get());
  builder.registerModuleAnalyses(modules);
  builder.registerCGSCCAnalyses(cgscc);
  builder.registerFunctionAnalyses(functions);
  builder.registerLoopAnalyses(loops);
  // Lets passes at one level reach analyses of another level. It has to come before the pipeline
  // runs.
  builder.crossRegisterProxies(loops, functions, cgscc, modules);
  builder.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2).run(*plain, modules);
  const std::string halves = assemblyOf(*plain, *machine);
  // No zmm together with some ymm shows the vectors were split into halves, not that the kernel
  // was left scalar.
  EXPECT_EQ(halves.find("zmm"), std::string::npos);
  EXPECT_NE(halves.find("ymm"), std::string::npos);
}

// Builds a kernel that calls a vector built-in for every tier; runs it where
// this host can.
TEST_F(ForcedTier, EveryTierBuildsAndTheHostsTiersRun) {
  Zemyx::OpenCL::Utils::HostCPUInfoSource host;
  // Built from the host source directly, because the shared instance reports whichever tier was
  // forced last.
  const int hostTier = CPUDetect(host).GetCPU();
  const char* ir = R"(
target triple = "spir64-unknown-unknown"
declare spir_func <8 x float> @_Z3sinDv8_f(<8 x float>)
define spir_kernel void @k(ptr addrspace(1) %in, ptr addrspace(1) %out) {
  %x = load <8 x float>, ptr addrspace(1) %in, align 4
  %y = call spir_func <8 x float> @_Z3sinDv8_f(<8 x float> %x)
  store <8 x float> %y, ptr addrspace(1) %out, align 4
  ret void
}
)";
  for (int tier = 1; tier <= 10; ++tier) {
    const std::string name = "tarvo" + std::to_string(tier);
    BackendTest::TestCompilerConfig config = forced(name);
    // The kernel only declares the 8-lane sine, so its definition has to come from the tier's
    // built-ins.
    config.loadBuiltins = true;
    CPUCompiler compiler(config);
    auto module = BackendTest::ParseIR(ir, *compiler.getLLVMContext());
    ProgramBuildResult result;
    std::unique_ptr<llvm::TargetMachine> machine;
    compiler.BuildProgram(module.get(), "", &result, machine, "");
    auto jit = compiler.CreateLLJIT(module.get(), std::move(machine), nullptr);
    // An `llvm::Error` converts to true on failure, so a false value is the success case.
    ASSERT_FALSE(jit->addIRModule(llvm::orc::ThreadSafeModule(
        std::move(module), BackendTest::NewContext())));
    // The JIT compiles on lookup, so this line generates code even for tiers the host cannot
    // execute.
    auto address = jit->lookup("k");
    ASSERT_TRUE(!!address) << name << ": " << llvm::toString(address.takeError());
    // Code for a higher tier may contain instructions this processor lacks, so it is built but not
    // called. The loop goes on, so the remaining tiers still get built.
    if (tier > hostTier)
      continue;
    // Covers zero, both signs and arguments beyond one period, such as 10.0.
    const float in[8] = {0.25f, -1.0f, 2.0f, 3.0f, 0.0f, 1.5f, -2.5f, 10.0f};
    float out[8] = {};
    ASSERT_TRUE(BackendTest::RunOneWorkItem(address->toPtr<void*>(), {in, out})) << name;
    for (int i = 0; i < 8; ++i)
      EXPECT_NEAR(out[i], std::sin(in[i]), 1e-6f) << name << " lane " << i;
  }
}

/// The number of calls of `callee` in the assembly.
size_t callsOf(const std::string& assembly, const std::string& callee) {
  size_t count = 0;
  // Restarts one character past the last match, so the scan always advances and ends when no
  // further "call" is found.
  for (size_t at = assembly.find("call"); at != std::string::npos; at = assembly.find("call", at + 1)) {
    // On a last line without a newline `end` is npos, and `substr` then clips the length to the
    // end of the text.
    const size_t end = assembly.find('\n', at);
    const std::string line = assembly.substr(at, end - at);
    // The callee must be followed by "@", as in an "@PLT" suffix, or end the line. A search for
    // `__kvlm_powf8_mask` thus does not count a call of `__kvlm_powf8_mask_a3`. The size check
    // keeps the subtraction from wrapping on short lines.
    if (line.find(callee + "@") != std::string::npos || line.find(callee + "\n") != std::string::npos ||
        (line.size() >= callee.size() && line.compare(line.size() - callee.size(), callee.size(), callee) == 0))
      ++count;
  }
  return count;
}

// The vectorisers' generic vector-math calls reach the tier library's
// widest entries through the JIT's code generator: the 16-lane sine as two
// 8-lane AVX2 calls at a3 and one 16-lane call at a4, the masked 8-lane
// power as one call; the results are the reference ones where this host
// runs the tier (off lanes of the power return its first argument).
TEST_F(ForcedTier, VectorMathCallsReachTheTiersWidestEntries) {
  Zemyx::OpenCL::Utils::HostCPUInfoSource host;
  const int hostTier = CPUDetect(host).GetCPU();
  // This module does not go through BuildProgram, so attribute set #0 states the 512-bit
  // preference in the IR itself.
  const char* ir = R"(
target triple = "x86_64-pc-linux-gnu"
declare <16 x float> @__kvlm_sinf16(<16 x float>)
declare <8 x float> @__kvlm_powf8_mask(<8 x float>, <8 x float>, <8 x i32>)
define void @run(ptr %in, ptr %y, ptr %mask, ptr %out) #0 {
  %x = load <16 x float>, ptr %in, align 4
  %s = call <16 x float> @__kvlm_sinf16(<16 x float> %x) #1
  store <16 x float> %s, ptr %out, align 4
  %x8 = load <8 x float>, ptr %in, align 4
  %y8 = load <8 x float>, ptr %y, align 4
  %m8 = load <8 x i32>, ptr %mask, align 4
  %p = call <8 x float> @__kvlm_powf8_mask(<8 x float> %x8, <8 x float> %y8, <8 x i32> %m8) #2
  %tail = getelementptr float, ptr %out, i64 16
  store <8 x float> %p, ptr %tail, align 4
  ret void
}
attributes #0 = { "prefer-vector-width"="512" }
attributes #1 = { "zor-max-error"="4" "zor-use-kvlm"="true" }
attributes #2 = { "zor-max-error"="16" "zor-use-kvlm"="true" }
)";
  const struct {
    const char* cpu;
    int tier;
    const char* sine;
    // Sixteen lanes divided by the entry's width: 16 / 8 = 2 calls for `sinf8_a3` and 16 / 16 = 1
    // for `sinf16_a4`.
    size_t sineCalls;
    const char* power;
  } cases[] = {
      {"tarvo3", 3, "__kvlm_sinf8_a3", 2, "__kvlm_powf8_mask_a3"},
      {"tarvo4", 4, "__kvlm_sinf16_a4", 1, "__kvlm_powf8_mask_a4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cpu);
    BackendTest::TestCompilerConfig config = forced(c.cpu);
    config.loadBuiltins = true;
    CPUCompiler compiler(config);
    auto module = BackendTest::ParseIR(ir, *compiler.getLLVMContext());
    std::unique_ptr<llvm::TargetMachine> machine(compiler.GetTargetMachine(module.get()));
    // The layout comes from the machine, so the machine has to be created first.
    module->setDataLayout(machine->createDataLayout());
    {
      // The same code generator as the JIT's, printing assembly.
      std::unique_ptr<llvm::Module> copy = llvm::CloneModule(*module);
      // Holds the compiler's code generation options for this machine while the assembly is
      // emitted. The block closes it before the machine is moved into the JIT.
      llvm::ZemyxCodeGenMachines::Scope scope(*machine, compiler.GetCodeGenOptions());
      const std::string assembly = assemblyOf(*copy, *machine);
      EXPECT_EQ(callsOf(assembly, c.sine), c.sineCalls) << assembly;
      EXPECT_EQ(callsOf(assembly, c.power), 1u) << assembly;
      // The trailing "@" limits the search to the name without a tier suffix; `__kvlm_sinf16_a4@`
      // does not match.
      EXPECT_EQ(assembly.find("__kvlm_sinf16@"), std::string::npos) << "no generic call is left";
    }
    auto jit = compiler.CreateLLJIT(module.get(), std::move(machine), nullptr);
    ASSERT_FALSE(jit->addIRModule(llvm::orc::ThreadSafeModule(std::move(module), BackendTest::NewContext())));
    auto address = jit->lookup("run");
    ASSERT_TRUE(!!address) << llvm::toString(address.takeError());
    // Prints a note and continues, because GTEST_SKIP would return from the whole test and leave
    // out the other tier.
    if (c.tier > hostTier) {
      std::cout << "[ SKIPPED ] running " << c.cpu << "'s vector-math entries: the host lacks its features\n";
      continue;
    }
    // `out` holds 16 sine lanes followed by 8 power lanes, matching the offset of 16 floats that
    // the IR uses for %tail.
    float in[16], y[8], out[24];
    int32_t mask[8];
    // All inputs are positive, from 0.1 to 5.65, so they are valid bases for the fractional
    // exponents below.
    for (int i = 0; i < 16; ++i)
      in[i] = 0.1f + 0.37f * float(i);
    for (int i = 0; i < 8; ++i) {
      y[i] = 0.5f * float(i) - 1.0f;
      // Lanes 1, 4 and 7 are off. An active lane is -1, which sets every bit of the 32-bit mask
      // element.
      mask[i] = i % 3 == 1 ? 0 : -1;
    }
    reinterpret_cast<void (*)(const float*, const float*, const int32_t*, float*)>(address->toPtr<void*>())(
        in, y, mask, out);
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(out[i], std::sin(in[i]), 4e-7f * std::max(1.0f, std::fabs(std::sin(in[i])))) << "sine lane " << i;
    for (int i = 0; i < 8; ++i) {
      // An off lane must return its base unchanged, so lane 1 yields 0.47 whatever its exponent
      // is.
      const float want = mask[i] ? std::pow(in[i], y[i]) : in[i];
      // The bound is absolute up to 1 and relative above it. Lane 6 computes 2.32 to the power
      // 2.0, about 5.38, and may differ by about 1.1e-6.
      EXPECT_NEAR(out[16 + i], want, 2e-7f * std::max(1.0f, std::fabs(want))) << "power lane " << i;
    }
  }
}

// The "__kvlm_" names recur in every tier library under the tier's own
// convention: a tier's JIT binds them to its own library even where the
// process loaded another tier's first, and to no other.
TEST_F(ForcedTier, VectorMathNamesBindToTheirTiersLibrary) {
  // tarvo3 goes first so that its library is already in the process when the JIT for tarvo1
  // resolves the same names.
  std::vector<std::string> order = {"tarvo3", "tarvo1"};
  for (const std::string& name : order) {
    SCOPED_TRACE(name);
    BackendTest::TestCompilerConfig config = forced(name);
    config.loadBuiltins = true;
    CPUCompiler compiler(config);
    auto module = BackendTest::ParseIR("target triple = \"x86_64-pc-linux-gnu\"\n"
                                       "define void @k() { ret void }\n",
                                       *compiler.getLLVMContext());
    std::unique_ptr<llvm::TargetMachine> machine(compiler.GetTargetMachine(module.get()));
    auto jit = compiler.CreateLLJIT(module.get(), std::move(machine), nullptr);
    auto found = jit->lookup("__kvlm_sinf4");
    ASSERT_TRUE(!!found) << llvm::toString(found.takeError());
    const std::string suffix = GetBuiltinTierSuffix(*compiler.GetCPUDetect());
    const std::string path = LoadedVectorMathLibrary(suffix);
    ASSERT_FALSE(path.empty()) << suffix;
    // RTLD_NOLOAD returns a handle only for a library that is already loaded, so the test cannot
    // satisfy the check by loading it itself.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << path;
    EXPECT_EQ(found->toPtr<void*>(), dlsym(library, "__kvlm_sinf4")) << suffix;
    // A name the other tier's library has and this one's lacks (tarvo1 has
    // no 256-bit forms) is never taken from the other, whose conventions
    // differ: it stays unresolved.
    if (name == "tarvo1") {
      EXPECT_EQ(dlsym(library, "__kvlm_acos4"), nullptr);
      // Shows that a process-wide search does find the name in the other tier's library, which
      // gives the null result on the next line its meaning.
      EXPECT_NE(dlsym(RTLD_DEFAULT, "__kvlm_acos4"), nullptr);
      EXPECT_EQ(BackendTest::LinkedAddress(*jit, "__kvlm_acos4"), nullptr);
    }
    // Balances the reference that `dlopen` added, even though that call loaded nothing new.
    dlclose(library);
  }
}

// Mapping on against mapping off: the same IR, JIT-compiled at the host's
// tier once with its vector-math calls bound to the tier library (split,
// widened, masks converted, pairs returned) and once in stress mode (one
// scalar library call per lane), computes the same within the entries'
// claims on random inputs, off lanes of masked calls included.
TEST_F(ForcedTier, MappedVectorMathComputesAsScalarCallsDo) {
  Zemyx::OpenCL::Utils::HostCPUInfoSource host;
  const int hostTier = CPUDetect(host).GetCPU();
  // Both builds are executed, so the tier must be one the host supports: a host at tier 3 or above
  // uses tarvo3, and one at tier 2 falls back to tarvo1.
  const char* cpu = hostTier >= 3 ? "tarvo3" : "tarvo1";
  const char* ir = R"(
target triple = "x86_64-pc-linux-gnu"
declare <16 x float> @__kvlm_sinf16(<16 x float>)
declare <4 x float> @__kvlm_expf4(<4 x float>)
declare <16 x float> @__kvlm_powf16_mask(<16 x float>, <16 x i1>, <16 x float>, <16 x float>)
declare <4 x float> @__kvlm_cosf4_mask(<4 x float>, <4 x i32>)
declare { <8 x float>, <8 x float> } @__kvlm_sincosf8(<8 x float>)
declare <4 x double> @__kvlm_log4(<4 x double>)
define void @run(ptr %in, ptr %y, ptr %mask, ptr %d, ptr %out, ptr %dout) {
  %x16 = load <16 x float>, ptr %in, align 4
  %y16 = load <16 x float>, ptr %y, align 4
  %mb = load <16 x i32>, ptr %mask, align 4
  %m16 = icmp ne <16 x i32> %mb, zeroinitializer
  %x4 = load <4 x float>, ptr %in, align 4
  %m4 = load <4 x i32>, ptr %mask, align 4
  %x8 = load <8 x float>, ptr %in, align 4
  %d4 = load <4 x double>, ptr %d, align 8
  %s = call <16 x float> @__kvlm_sinf16(<16 x float> %x16) #0
  store <16 x float> %s, ptr %out, align 4
  %e = call <4 x float> @__kvlm_expf4(<4 x float> %x4) #0
  %o1 = getelementptr float, ptr %out, i64 16
  store <4 x float> %e, ptr %o1, align 4
  %p = call <16 x float> @__kvlm_powf16_mask(<16 x float> %y16, <16 x i1> %m16, <16 x float> %x16, <16 x float> %y16) #0
  %o2 = getelementptr float, ptr %out, i64 20
  store <16 x float> %p, ptr %o2, align 4
  %c = call <4 x float> @__kvlm_cosf4_mask(<4 x float> %x4, <4 x i32> %m4) #0
  %o3 = getelementptr float, ptr %out, i64 36
  store <4 x float> %c, ptr %o3, align 4
  %sc = call { <8 x float>, <8 x float> } @__kvlm_sincosf8(<8 x float> %x8) #0
  %sin8 = extractvalue { <8 x float>, <8 x float> } %sc, 0
  %cos8 = extractvalue { <8 x float>, <8 x float> } %sc, 1
  %o4 = getelementptr float, ptr %out, i64 40
  store <8 x float> %sin8, ptr %o4, align 4
  %o5 = getelementptr float, ptr %out, i64 48
  store <8 x float> %cos8, ptr %o5, align 4
  %l = call <4 x double> @__kvlm_log4(<4 x double> %d4) #0
  store <4 x double> %l, ptr %dout, align 8
  ret void
}
attributes #0 = { "zor-max-error"="4" "zor-use-kvlm"="true" }
)";
  using Run = void (*)(const float*, const float*, const int32_t*, const double*, float*, double*);
  // Found by name in LLVM's option registry, where a missing entry gives null. The option is
  // global to the process, so its value affects every compilation made while it is set.
  auto* stress =
      static_cast<llvm::cl::opt<bool>*>(llvm::cl::getRegisteredOptions().lookup("kvlm-trans-stress-mode"));
  ASSERT_NE(stress, nullptr);
  // Keeps the compiler alive alongside its JIT. Members are destroyed in reverse order, so the JIT
  // goes before the compiler, and `run` is valid only as long as `jit` exists.
  struct Build {
    CPUCompiler compiler;
    std::unique_ptr<llvm::orc::LLJIT> jit;
    Run run = nullptr;
    explicit Build(const BackendTest::TestCompilerConfig& config) : compiler(config) {}
  };
  std::unique_ptr<Build> builds[2];
  for (int scalar = 0; scalar < 2; ++scalar) {
    BackendTest::TestCompilerConfig config = forced(cpu);
    config.loadBuiltins = true;
    builds[scalar] = std::make_unique<Build>(config);
    Build& b = *builds[scalar];
    auto module = BackendTest::ParseIR(ir, *b.compiler.getLLVMContext());
    std::unique_ptr<llvm::TargetMachine> machine(b.compiler.GetTargetMachine(module.get()));
    module->setDataLayout(machine->createDataLayout());
    b.jit = b.compiler.CreateLLJIT(module.get(), std::move(machine), nullptr);
    ASSERT_FALSE(b.jit->addIRModule(llvm::orc::ThreadSafeModule(std::move(module), BackendTest::NewContext())));
    // Set right around the lookup because that is when the code is generated. It is cleared before
    // the assertion, so a failed lookup cannot leave stress mode on for later cases.
    stress->setValue(scalar != 0);
    auto address = b.jit->lookup("run");
    stress->setValue(false);
    ASSERT_TRUE(!!address) << llvm::toString(address.takeError());
    b.run = address->toPtr<Run>();
  }
  // Maps a floating-point value to an integer that grows with it, so neighbouring values differ by
  // 1. Negative bit patterns are mirrored: -0.0f has the bits of the minimum and maps to 0 like
  // +0.0f, and the smallest negative float maps to -1.
  auto ordered = [](auto v) {
    using Bits = std::conditional_t<sizeof(v) == 4, int32_t, int64_t>;
    Bits bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits < 0 ? std::numeric_limits<Bits>::min() - bits : bits;
  };
  auto ulps = [&](auto a, auto b) -> double {
    // Two NaNs count as equal whatever their bits. A NaN on one side only gives a distance that
    // exceeds every bound used below.
    if (std::isnan(a) || std::isnan(b))
      return std::isnan(a) && std::isnan(b) ? 0 : 1e30;
    return std::fabs(double(ordered(a)) - double(ordered(b)));
  };
  // Labels for the 56 floats in the order the IR stores them: 16 + 4 + 16 + 4 + 8 + 8, starting at
  // offsets 0, 16, 20, 36, 40 and 48.
  const char* what[56] = {};
  for (int i = 0; i < 56; ++i)
    what[i] = i < 16 ? "sin" : i < 20 ? "exp" : i < 36 ? "masked pow" : i < 40 ? "masked cos" : i < 48 ? "sincos sine" : "sincos cosine";
  // A fixed seed makes every run draw the same sequence, so a reported round can be reproduced.
  std::mt19937 random(93);
  std::uniform_real_distribution<float> angle(-200.0f, 200.0f), base(0.0f, 8.0f), power(-6.0f, 6.0f);
  std::uniform_real_distribution<double> positive(1e-300, 1e300);
  for (int round = 0; round < 500; ++round) {
    float in[16], y[16], out[2][56];
    int32_t mask[16];
    double d[4], dout[2][4];
    for (int i = 0; i < 16; ++i) {
      // The first four lanes also feed the exponential, so they stay within about ±84, where the
      // result still fits a float. The other lanes alternate between bases from 0 to 8 and angles
      // up to ±200; negative ones can make the power NaN in both builds.
      in[i] = i < 4 ? power(random) * 14.0f : i % 2 ? base(random) : angle(random);
      y[i] = power(random);
      // Turns off about a third of the lanes; those are compared between the builds like the rest.
      mask[i] = random() % 3 == 0 ? 0 : -1;
    }
    for (double& v : d) {
      // One draw a statement: the operands of `*` come in no fixed order.
      const double mantissa = positive(random);
      // A uniform draw up to 1e300 is almost always huge, so the power of ten spreads the
      // magnitudes. For exponents of 324 and more that power underflows to 0, so the logarithm
      // also sees zeros. The conversion to double comes before the minus sign, because negating
      // the unsigned remainder would wrap.
      v = mantissa * std::pow(10.0, -double(random() % 600));
    }
    // Both builds get identical inputs; index 0 is the mapped code and index 1 the scalar calls.
    for (int k = 0; k < 2; ++k)
      builds[k]->run(in, y, mask, d, out[k], dout[k]);
    for (int i = 0; i < 56; ++i)
      ASSERT_LE(ulps(out[0][i], out[1][i]), 5.0)
          << what[i] << " lane " << i << ": mapped " << out[0][i] << ", scalar " << out[1][i] << " (round " << round << ")";
    for (int i = 0; i < 4; ++i)
      ASSERT_LE(ulps(dout[0][i], dout[1][i]), 3.0) << "log lane " << i << " of " << d[i];
  }
}

} // namespace
