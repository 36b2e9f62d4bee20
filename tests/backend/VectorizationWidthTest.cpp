// The vectorisation decisions each build makes for its own processor: the
// width the pipelines record per kernel on every tier, with the road of the
// vectoriser open (the pipelines keep it closed until the vectoriser runs
// kernels), the forced width of a vectoriser mode, and two builds for
// different tiers on two threads at once.

#include "CoreFloatKernels.h"
#include "BackendTestSupport.h"

#include "CPUDetect.h"
#include "compiler/OptimizerOCL.h"
#include "compiler/PipelinePassRegistry.h"
#include "metadata/KernelMetadataAPI.h"

#include <gtest/gtest.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Target/TargetOptions.h>

#include <chrono>
#include <future>
#include <map>
#include <set>
#include <string>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

// Vector add, saxpy, sgemm and mandelbrot, and the float kernels of the
// built-in lowering benchmark.
const std::string kFloatKernels = BackendTest::kCoreFloatKernels + R"(
kernel void relaxed_chain(global const float* in, global float* out) {
  size_t i = get_global_id(0);
  float x = in[i];
  out[i] = sin(x) * cos(x) + exp(x) / (1.0f + x * x);
}
kernel void invariant_exp(global const float* in, global float* out, float k) {
  size_t i = get_global_id(0);
  float acc = 0.0f;
  for (int j = 0; j < 64; ++j)
    acc += in[i] * exp(k) + (float)j;
  out[i] = acc;
}
kernel void fast_division(global const float* a, global const float* b, global float* out) {
  size_t i = get_global_id(0);
  out[i] = a[i] / b[i];
}
)";

// A kernel calling a sub-group built-in, as the front end makes it for
// OpenCL C 2.0 with cl_khr_subgroups (this process's front end has no
// sub-group extension).
const char* const kSubGroupKernel = R"(
target triple = "spir64-unknown-unknown"
declare spir_func i64 @_Z13get_global_idj(i32)
declare spir_func i32 @_Z20sub_group_reduce_addi(i32)
define spir_kernel void @reduce(ptr addrspace(1) %in, ptr addrspace(1) %out) !kernel_arg_addr_space !1 {
  %i = call spir_func i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr i32, ptr addrspace(1) %in, i64 %i
  %v = load i32, ptr addrspace(1) %p
  %r = call spir_func i32 @_Z20sub_group_reduce_addi(i32 %v)
  %q = getelementptr i32, ptr addrspace(1) %out, i64 %i
  store i32 %r, ptr addrspace(1) %q
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 1, i32 1}
)";

struct KernelDecision {
  int width = -1;     ///< "recommended_vector_length" or "vectorized_width", -1 without
  int emulation = 0;  ///< the emulated sub-groups' "vectorized_width", 0 without
  std::string preferredWidth; ///< "prefer-vector-width"
};

/// The forced width the process was started with ("sycl-force-vf" from
/// CL_CONFIG_LLVM_OPTIONS, as a vectoriser mode sets it); 0 when none.
unsigned ForcedWidth() {
  auto& options = llvm::cl::getRegisteredOptions();
  auto it = options.find("sycl-force-vf");
  if (it == options.end())
    return 0;
  return static_cast<llvm::cl::opt<unsigned>*>(it->second)->getValue();
}

std::unique_ptr<llvm::TargetMachine> MachineFor(const Utils::CPUDetect& cpu) {
  const Utils::LLVMTargetCPU target = Utils::CPUDetect::GetLLVMTargetCPU(cpu.GetCPU());
  const llvm::Triple triple("x86_64-pc-linux-gnu");
  std::string error;
  const llvm::Target* found = llvm::TargetRegistry::lookupTarget(triple, error);
  if (!found) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  return std::unique_ptr<llvm::TargetMachine>(found->createTargetMachine(
      triple, target.cpu, target.FeatureString(), llvm::TargetOptions(), std::nullopt));
}

/// Builds `bitcode` for the processor `tier` through the hand-assembled
/// pipeline with the vectoriser's road (`vectorRoad`) or the scalar one, and
/// answers each kernel's decisions.
std::map<std::string, KernelDecision> Decide(const std::string& bitcode, int tier,
                                             bool vectorRoad, bool realVectorizer = false) {
  std::unique_ptr<Utils::CPUDetect> cpu = BackendTest::ProcessorAtTier(tier);
  std::unique_ptr<llvm::TargetMachine> machine = MachineFor(*cpu);
  if (!machine)
    return {};
  llvm::LLVMContext context;
  auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "kernels"), context);
  if (!parsed) {
    ADD_FAILURE() << llvm::toString(parsed.takeError());
    return {};
  }
  llvm::Module& module = **parsed;
  module.setTargetTriple(machine->getTargetTriple());
  module.setDataLayout(machine->createDataLayout());
  llvm::SmallVector<llvm::Module*, 2> builtins;
  zemyx::OptimizerConfig config;
  config.m_CPU = cpu.get();
  config.m_TargetMachine = machine.get();
  // The widths the kernels are cloned at: in the vectoriser's place (the
  // vectoriser and its stand-in both give up a clone whose loop they do not
  // take, and the road drops it) nothing runs, and the clones stay lane
  // loops that are built, never run.
  static const llvm::PipelinePassRegistry lanesLeft = [] {
    llvm::PipelinePassRegistry registry = llvm::PipelinePassRegistry::withStandInsFor({"vplan-vec"});
    registry.registerFunctionPass(
        "vplan-vec", [](llvm::FunctionPassManager&, const llvm::PipelinePassArgs&) {},
        llvm::PipelineInsertionPoint::Anywhere, /*IsStandIn=*/true);
    return registry;
  }();
  if (!realVectorizer)
    config.m_PassRegistry = &lanesLeft;
  OCLPipelineSwitches switches = OCLPipelineSwitches::fromCommandLine();
  switches.TransposeSize = vectorRoad ? -1 : 1;
  // Until the vectoriser runs, the clones stay loops over the lanes, which
  // the cost model would drop: every clone is kept, so that its width shows.
  switches.DisableVPlanCostModel = true;
  OptimizerOCL optimizer(module, builtins, config, switches);
  std::string log;
  llvm::raw_string_ostream stream(log);
  optimizer.Optimize(stream);
  EXPECT_FALSE(optimizer.hasFatalError()) << log;
  std::map<std::string, KernelDecision> decisions;
  for (llvm::Function* kernel : llvm::SYCLKernelMetadataAPI::KernelList(&module).getList()) {
    if (!kernel)
      continue;
    llvm::SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(kernel);
    KernelDecision& decision = decisions[kernel->getName().str()];
    // On the vectoriser's road the rebinding after the vectoriser drops
    // "recommended_vector_length": the work-group loops step by the width
    // the kernel was cloned at.
    if (internal.RecommendedVL.hasValue())
      decision.width = internal.RecommendedVL.get();
    else if (internal.VectorizedWidth.hasValue())
      decision.width = internal.VectorizedWidth.get();
    // The emulation passes turn "sg_emu_size" into the width the work-item
    // loops step by.
    if (internal.VectorizedWidth.hasValue())
      decision.emulation = internal.VectorizedWidth.get();
    decision.preferredWidth = kernel->getFnAttribute("prefer-vector-width").getValueAsString().str();
  }
  return decisions;
}

class VectorWidthVariant : public ::testing::Test {
protected:
  void SetUp() override { BackendTest::StartBackend(); }
};

// Mandelbrot's lane loop holds a loop with two exits. Loop massaging gives
// it one, so legality keeps every clone; without massaging the vectoriser
// refuses the loop. Its code generator lowers the inner loops of
// mandelbrot, invariant_exp and sgemm (whose fma is one correctly rounded
// operation per lane, called in its vector form) and calls the vector
// variants of relaxed_chain's math built-ins. A refused clone is marked and
// dropped, and the scalar kernel is built; the other kernels keep their
// clones, now vector code.
TEST_F(VectorWidthVariant, AClonesRefusedLoopLeavesTheScalarKernel) {
  const std::string bitcode = BackendTest::CompileKernels(kFloatKernels, "-cl-std=CL3.0");
  ASSERT_FALSE(bitcode.empty());
  if (ForcedWidth())
    GTEST_SKIP() << "a forced width";
  auto& options = llvm::cl::getRegisteredOptions();
  auto it = options.find("vplan-enable-loop-massaging");
  ASSERT_NE(it, options.end());
  auto* massaging = static_cast<llvm::cl::opt<bool, true>*>(it->second);
  const bool saved = massaging->getValue();
  for (const bool on : {true, false}) {
    std::set<std::string> scalar;
    if (!on)
      scalar.insert("mandelbrot");
    SCOPED_TRACE(on ? "massaging" : "no massaging");
    massaging->setValue(on);
    const auto decisions = Decide(bitcode, 3, /*vectorRoad=*/true, /*realVectorizer=*/true);
    // Restored before any assertion can end the test with the option off.
    massaging->setValue(saved);
    ASSERT_EQ(decisions.size(), 7u);
    for (const auto& [name, decision] : decisions)
      EXPECT_EQ(decision.width, scalar.count(name) ? 1 : 8) << name;
  }
}

TEST_F(VectorWidthVariant, FloatKernelsGetTheirTiersWidth) {
  const std::string bitcode = BackendTest::CompileKernels(kFloatKernels, "-cl-std=CL3.0");
  ASSERT_FALSE(bitcode.empty());
  const unsigned forced = ForcedWidth();
  // tarvo1 is SSE4.2, tarvo2 AVX (8 for float-dominated kernels, 4 for
  // integer-dominated ones: sgemm's loop has more index arithmetic than
  // multiply-adds), tarvo3 AVX2, tarvo4 a 512-bit tier.
  // The code generator's preferred width is the registers' (AVX's 256-bit
  // registers only hold floats, so 128 there).
  const struct {
    int tier;
    int width;
    const char* preferred;
  } rows[] = {{1, 4, "128"}, {2, 8, "128"}, {3, 8, "256"}, {4, 16, "512"}};
  for (const auto& row : rows) {
    const auto decisions = Decide(bitcode, row.tier, /*vectorRoad=*/true);
    ASSERT_EQ(decisions.size(), 7u) << "tier " << row.tier;
    for (const auto& [name, decision] : decisions) {
      const int width = row.tier == 2 && name == "sgemm" ? 4 : row.width;
      EXPECT_EQ(decision.width, forced ? static_cast<int>(forced) : width)
          << name << " at tier " << row.tier;
      EXPECT_EQ(decision.preferredWidth, row.preferred) << name << " at tier " << row.tier;
    }
  }
}

TEST_F(VectorWidthVariant, TheScalarRoadKeepsWidthOneAndEmulatesAtTheTiersSize) {
  const std::string bitcode = BackendTest::BitcodeOf(kSubGroupKernel);
  ASSERT_FALSE(bitcode.empty());
  const unsigned forced = ForcedWidth();
  for (const auto& [tier, size] : {std::pair{1, 4}, {2, 4}, {3, 8}, {4, 16}}) {
    const KernelDecision decision = Decide(bitcode, tier, /*vectorRoad=*/false)["reduce"];
    EXPECT_EQ(decision.width, 1) << tier;
    // A forced width is no vector length: the emulation keeps the tier's.
    EXPECT_EQ(decision.emulation, size) << tier << " forced " << forced;
  }
}

// Each build takes its instruction set from its own processor: nothing
// process-wide is written, so two builds at once keep their own.
TEST_F(VectorWidthVariant, TwoTiersOnTwoThreadsKeepTheirOwnDecisions) {
  const std::string floats = BackendTest::CompileKernels(kFloatKernels, "-cl-std=CL3.0");
  const std::string subGroups = BackendTest::BitcodeOf(kSubGroupKernel);
  ASSERT_FALSE(floats.empty());
  ASSERT_FALSE(subGroups.empty());
  const unsigned forced = ForcedWidth();
  auto build = [&](int tier) {
    std::pair<int, int> result;
    for (int round = 0; round < 3; ++round) {
      result.first = Decide(floats, tier, /*vectorRoad=*/true)["saxpy"].width;
      result.second = Decide(subGroups, tier, /*vectorRoad=*/false)["reduce"].emulation;
    }
    return result;
  };
  auto narrow = std::async(std::launch::async, build, 1);
  auto wide = std::async(std::launch::async, build, 4);
  // A hang guard only: the builds take seconds.
  ASSERT_EQ(narrow.wait_for(std::chrono::minutes(10)), std::future_status::ready);
  ASSERT_EQ(wide.wait_for(std::chrono::minutes(10)), std::future_status::ready);
  EXPECT_EQ(narrow.get(), std::make_pair(forced ? static_cast<int>(forced) : 4, 4));
  EXPECT_EQ(wide.get(), std::make_pair(forced ? static_cast<int>(forced) : 16, 16));
}

} // namespace
