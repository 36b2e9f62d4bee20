// The code-generation layer: where the JIT's X86 pipeline runs our passes at
// each level, that machines the compiler core did not make get none of
// them, the X86 name bridge against this LLVM, and math calls no pass could
// implement, which fail the build and leave the application running.

#include "BackendTestSupport.h"

#include "X86NameBridge.h"
#include "ZemyxCodeGenExtension.h"
#include "codegen/ZemyxCodeGenOptions.h"
#include "compiler/CPUCompiler.h"
#include "compiler/ContextDiagnostics.h"
#include "compiler/ProgramBuildResult.h"

#include <gtest/gtest.h>
#include <llvm/ADT/SmallString.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/CodeGen/TargetSubtargetInfo.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/LegacyPassManager.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/MCContext.h>
#include <llvm/MC/MCInstrInfo.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Pass.h>
#include <llvm/PassRegistry.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

/// Records the registered name of every pass the pipeline adds.
class RecordingPassManager : public llvm::legacy::PassManager {
public:
  void add(llvm::Pass* pass) override {
    const llvm::PassInfo* info = llvm::PassRegistry::getPassRegistry()->getPassInfo(pass->getPassID());
    names.push_back(info ? info->getPassArgument().str() : pass->getPassName().str());
    llvm::legacy::PassManager::add(pass);
  }
  std::vector<std::string> names;
};

class CodeGenLayer : public ::testing::Test {
protected:
  void SetUp() override { BackendTest::StartBackend(); }

  /// The pipeline the JIT's code generator builds for a kernel of
  /// "sycl-optlevel" `optLevel`, with the core's registration of its
  /// machine or, without `registered`, as anybody else's machine.
  std::vector<std::string> pipeline(int optLevel, bool registered, unsigned* codeGenLevel = nullptr) {
    BackendTest::TestCompilerConfig config;
    config.loadBuiltins = false;
    CPUCompiler compiler(config);
    auto module = BackendTest::ParseIR(
        BackendTest::OneKernelModule("x86_64-pc-linux-gnu", optLevel, "", false),
        *compiler.getLLVMContext());
    std::unique_ptr<llvm::TargetMachine> machine(compiler.GetTargetMachine(module.get()));
    if (codeGenLevel)
      *codeGenLevel = static_cast<unsigned>(machine->getOptLevel());
    std::optional<llvm::ZemyxCodeGenMachines::Scope> scope;
    if (registered)
      scope.emplace(*machine, compiler.GetCodeGenOptions());
    RecordingPassManager passes;
    llvm::MCContext* context = nullptr;
    llvm::SmallString<0> object;
    llvm::raw_svector_ostream out(object);
    EXPECT_FALSE(machine->addPassesToEmitMC(passes, context, out));
    return passes.names;
  }
};

size_t indexOf(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

const char* const kOurPasses[] = {"fold-loads-to-gather",
                                  "x86-gather-to-load-permute",
                                  "transform-to-libm-sincos-call",
                                  "x86-lower-matrix-intrinsics",
                                  "x86-inst-combine",
                                  "x86-masked-run-specialization",
                                  "expand-complex",
                                  "uvk-trans",
                                  "fpbuiltin-fn-selection",
                                  "x86-pre-isel-intrinsic-lowering",
                                  "unlowered-math-call-check",
                                  "unknown-intrinsic-call-check",
                                  "global-fma",
                                  "x86-cfma",
                                  "x86-mi-peephole-opt",
                                  "x86-generate-lea-opt",
                                  "x86-pra-pseudo"};

TEST_F(CodeGenLayer, JITPipelineRunsOurPassesWhereTheOverviewPlacesThem) {
  // Each of ours: the passes of LLVM's pipeline (or ours) it comes after and
  // before; `adjacent` when it must follow `after` (or precede `before`)
  // directly.
  enum Adjacency { None, DirectlyAfter, DirectlyBefore };
  struct Placement {
    const char* pass;
    const char* after;
    const char* before;
    Adjacency adjacent;
  };
  const Placement placements[] = {
      // X86 IR passes: after atomic expansion, the matrix lowering last and
      // directly before LLVM's AMX lowering.
      {"fold-loads-to-gather", "atomic-expand", "x86-gather-to-load-permute", None},
      {"x86-gather-to-load-permute", "fold-loads-to-gather", "x86-lower-matrix-intrinsics", None},
      {"transform-to-libm-sincos-call", "atomic-expand", "x86-lower-amx-intrinsics", None},
      {"x86-lower-matrix-intrinsics", "atomic-expand", "x86-lower-amx-intrinsics", DirectlyBefore},
      // Generic IR passes: right after the shadow-stack GC lowering; later
      // the complex expansion, before select optimisation and the mapping.
      {"x86-inst-combine", "shadow-stack-gc-lowering", "expand-reductions", DirectlyAfter},
      {"x86-masked-run-specialization", "x86-inst-combine", "expand-reductions", None},
      {"expand-complex", "expand-reductions", "uvk-trans", None},
      {"uvk-trans", "shadow-stack-gc-lowering", "indirectbr-expand", None},
      // After the target's IR passes, before code-generation preparation.
      {"fpbuiltin-fn-selection", "indirectbr-expand", "callbrprepare", None},
      // The core-type query before code-generation preparation and the stack
      // protector; the checks are the last IR passes before selection.
      {"x86-pre-isel-intrinsic-lowering", "fpbuiltin-fn-selection", "stack-protector", None},
      {"unlowered-math-call-check", "stack-protector", "unknown-intrinsic-call-check", None},
      {"unknown-intrinsic-call-check", "unlowered-math-call-check", "x86-isel", None},
      // Global FMA directly after machine sinking.
      {"global-fma", "machine-sink", "peephole-opt", DirectlyAfter},
      {"x86-cfma", "global-fma", "peephole-opt", DirectlyAfter},
      // Stack-load narrowing closes machine SSA optimisation.
      {"x86-mi-peephole-opt", "peephole-opt", "lrshrink", DirectlyAfter},
      // LEA generation after the SETcc fix-up, before LLVM's LEA optimisation.
      {"x86-generate-lea-opt", "x86-fixup-setcc", "x86-optimize-leas", DirectlyAfter},
      // Mask constants through a general register, before allocation.
      {"x86-pra-pseudo", "x86-dyn-alloca-expander", "phi-node-elimination", DirectlyAfter},
  };
  const std::vector<std::string> everyLevel = {
      "x86-lower-matrix-intrinsics", "x86-inst-combine",          "expand-complex",
      "uvk-trans",                   "fpbuiltin-fn-selection",    "x86-pre-isel-intrinsic-lowering",
      "unlowered-math-call-check",   "unknown-intrinsic-call-check"};
  // The pre-allocation expansion runs at every level, after all the others.
  auto withEveryLevelLast = [](std::vector<std::string> ours) {
    ours.push_back("x86-pra-pseudo");
    return ours;
  };
  auto withOptimising = [&](bool sincos) {
    std::vector<std::string> ours = {"fold-loads-to-gather", "x86-gather-to-load-permute"};
    if (sincos)
      ours.push_back("transform-to-libm-sincos-call");
    ours.insert(ours.end(), everyLevel.begin(), everyLevel.end());
    ours.insert(std::find(ours.begin(), ours.end(), "x86-inst-combine") + 1,
                "x86-masked-run-specialization");
    ours.push_back("global-fma");
    ours.push_back("x86-cfma");
    ours.push_back("x86-mi-peephole-opt");
    ours.push_back("x86-generate-lea-opt");
    ours.push_back("x86-pra-pseudo");
    return ours;
  };
  const struct {
    int optLevel;
    unsigned codeGenLevel;
    std::vector<std::string> ours; ///< in pipeline order
  } cases[] = {
      {0, 0, withEveryLevelLast(everyLevel)},
      {1, 1, withOptimising(false)},
      {2, 2, withOptimising(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("optimisation level " + std::to_string(c.optLevel));
    unsigned level = 99;
    std::vector<std::string> names = pipeline(c.optLevel, true, &level);
    ASSERT_EQ(level, c.codeGenLevel);
    std::vector<std::string> ours;
    for (const std::string& name : names)
      if (std::find(std::begin(kOurPasses), std::end(kOurPasses), name) != std::end(kOurPasses))
        ours.push_back(name);
    EXPECT_EQ(ours, c.ours) << "each of ours once, in the Overview's order";
    for (const Placement& p : placements) {
      if (std::find(c.ours.begin(), c.ours.end(), p.pass) == c.ours.end())
        continue;
      const size_t at = indexOf(names, p.pass), after = indexOf(names, p.after),
                   before = indexOf(names, p.before);
      ASSERT_LT(after, names.size()) << p.after << " is not in the pipeline";
      ASSERT_LT(before, names.size()) << p.before << " is not in the pipeline";
      EXPECT_EQ(std::count(names.begin(), names.end(), p.after), 1) << p.after << " anchors once";
      EXPECT_LT(after, at) << p.pass << " after " << p.after;
      EXPECT_LT(at, before) << p.pass << " before " << p.before;
      if (p.adjacent == DirectlyAfter) {
        EXPECT_EQ(after + 1, at) << p.pass << " directly after " << p.after;
      }
      if (p.adjacent == DirectlyBefore) {
        EXPECT_EQ(at + 1, before) << p.pass << " directly before " << p.before;
      }
    }
    // Select optimisation runs only when optimising; the complex expansion
    // comes before it.
    const size_t selectOptimize = indexOf(names, "select-optimize");
    if (selectOptimize < names.size()) {
      EXPECT_LT(indexOf(names, "expand-complex"), selectOptimize);
    }
  }
}

// Induction-variable splitting joins the JIT's pipeline at level 3 only,
// after loop strength reduction and before the pre-selection lowering.
TEST_F(CodeGenLayer, IVSplitRunsAtLevelThreeAfterLoopStrengthReduction) {
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  const llvm::Triple triple("x86_64-pc-linux-gnu");
  std::string error;
  const llvm::Target* target = llvm::TargetRegistry::lookupTarget(triple, error);
  ASSERT_NE(target, nullptr) << error;
  for (llvm::CodeGenOptLevel level : {llvm::CodeGenOptLevel::Default, llvm::CodeGenOptLevel::Aggressive}) {
    std::unique_ptr<llvm::TargetMachine> machine(target->createTargetMachine(
        triple, "x86-64-v3", "", llvm::TargetOptions(), llvm::Reloc::PIC_, std::nullopt, level));
    llvm::ZemyxCodeGenMachines::Scope scope(*machine, compiler.GetCodeGenOptions());
    RecordingPassManager passes;
    llvm::MCContext* context = nullptr;
    llvm::SmallString<0> object;
    llvm::raw_svector_ostream out(object);
    ASSERT_FALSE(machine->addPassesToEmitMC(passes, context, out));
    const std::vector<std::string>& names = passes.names;
    const size_t split = indexOf(names, "iv-split");
    if (level != llvm::CodeGenOptLevel::Aggressive) {
      EXPECT_EQ(split, names.size());
      continue;
    }
    ASSERT_LT(split, names.size());
    EXPECT_EQ(std::count(names.begin(), names.end(), "iv-split"), 1);
    EXPECT_LT(indexOf(names, "loop-reduce"), split);
    EXPECT_LT(indexOf(names, "fpbuiltin-fn-selection"), split);
    EXPECT_LT(split, indexOf(names, "x86-pre-isel-intrinsic-lowering"));
    EXPECT_LT(indexOf(names, "x86-pre-isel-intrinsic-lowering"), names.size());
  }
}

TEST_F(CodeGenLayer, OtherMachinesGetNoneOfOurPasses) {
  for (int level : {0, 2}) {
    std::vector<std::string> names = pipeline(level, false);
    ASSERT_FALSE(names.empty());
    for (const char* ours : kOurPasses)
      EXPECT_EQ(indexOf(names, ours), names.size()) << ours << " at level " << level;
  }
}

TEST_F(CodeGenLayer, DisabledMappingIsNotInserted) {
  auto* option = static_cast<llvm::cl::opt<bool>*>(
      llvm::cl::getRegisteredOptions().lookup("disable-uvk-trans"));
  ASSERT_NE(option, nullptr);
  option->setValue(true);
  std::vector<std::string> names = pipeline(2, true);
  option->setValue(false);
  EXPECT_EQ(indexOf(names, "uvk-trans"), names.size());
  EXPECT_LT(indexOf(names, "fpbuiltin-fn-selection"), names.size());
}

TEST_F(CodeGenLayer, InsertionPlanNamesOnlyRegisteredPasses) {
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  auto module = BackendTest::ParseIR(BackendTest::OneKernelModule("x86_64-pc-linux-gnu", 2, "", false),
                                     *compiler.getLLVMContext());
  std::unique_ptr<llvm::TargetMachine> machine(compiler.GetTargetMachine(module.get()));
  std::vector<std::string> missing;
  std::vector<llvm::CodeGenInsertion> plan =
      llvm::planZemyxCodeGenInsertions(*machine, compiler.GetCodeGenOptions(), &missing);
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_EQ(plan.size(), std::size(kOurPasses));
}

TEST_F(CodeGenLayer, NameBridgeResolvesEveryNameOurPassesUse) {
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  auto module = BackendTest::ParseIR(
      "define void @f() #0 { ret void }\n"
      "attributes #0 = { \"prefer-vector-width\"=\"512\" \"min-legal-vector-width\"=\"abc\" }",
      *compiler.getLLVMContext());
  module->setTargetTriple(llvm::Triple("x86_64-pc-linux-gnu"));
  std::unique_ptr<llvm::TargetMachine> machine(compiler.GetTargetMachine(module.get()));
  const llvm::X86NameBridge& bridge = llvm::X86NameBridge::get(*machine);
  for (const std::string& name : bridge.missingNames())
    ADD_FAILURE() << "this LLVM has no " << name;
  // Memory references start after the defined registers.
  const struct {
    const char* opcode;
    int memoryStart;
  } opcodes[] = {{"MOV64rm", 1}, {"MOV64mr", 0}, {"LEA64r", 1}, {"VFMADD213PSr", -1}};
  for (const auto& o : opcodes) {
    std::optional<unsigned> opcode = bridge.opcode(o.opcode);
    ASSERT_TRUE(opcode) << o.opcode;
    EXPECT_EQ(bridge.opcodeName(*opcode), o.opcode);
    EXPECT_EQ(bridge.memoryOperandStart(*opcode), o.memoryStart) << o.opcode;
  }
  EXPECT_FALSE(bridge.opcode("NOSUCHOPCODE"));
  EXPECT_FALSE(bridge.registerClass("NOSUCHCLASS"));
  EXPECT_EQ(bridge.memoryOperandStart(~0u), -1);
  EXPECT_EQ(&bridge, &llvm::X86NameBridge::get(*machine)) << "built once";

  llvm::Function& f = *module->getFunction("f");
  const llvm::TargetSubtargetInfo& subtarget = *machine->getSubtargetImpl(f);
  EXPECT_TRUE(llvm::X86NameBridge::hasFeature(subtarget, "sse2"));
  EXPECT_FALSE(llvm::X86NameBridge::hasFeature(subtarget, "no-such-feature"));
  EXPECT_EQ(llvm::X86NameBridge::preferVectorWidth(f), 512u);
  EXPECT_EQ(llvm::X86NameBridge::minLegalVectorWidth(f), 0u) << "not a number";
}

TEST_F(CodeGenLayer, NameBridgeOutlivesTheMachineItWasBuiltFrom) {
  // Every build makes a machine of its own and drops it; the bridge the
  // target's machines share must answer from what it holds, not from the
  // first machine's instruction descriptions.
  std::string error;
  const llvm::Target* target = llvm::TargetRegistry::lookupTarget(llvm::Triple("x86_64-pc-linux-gnu"), error);
  ASSERT_TRUE(target) << error;
  const auto makeMachine = [&] {
    return std::unique_ptr<llvm::TargetMachine>(target->createTargetMachine(
        llvm::Triple("x86_64-pc-linux-gnu"), "x86-64-v3", "", llvm::TargetOptions(), std::nullopt));
  };
  const llvm::X86NameBridge* bridge = nullptr;
  {
    std::unique_ptr<llvm::TargetMachine> first = makeMachine();
    bridge = &llvm::X86NameBridge::get(*first);
  }
  std::unique_ptr<llvm::TargetMachine> second = makeMachine();
  EXPECT_EQ(bridge, &llvm::X86NameBridge::get(*second));
  std::optional<unsigned> load = bridge->opcode("MOV64rm");
  ASSERT_TRUE(load);
  EXPECT_EQ(bridge->opcodeName(*load), "MOV64rm");
  EXPECT_EQ(bridge->memoryOperandStart(*load), 1);
  EXPECT_EQ(bridge->opcodeName(*load), second->getMCInstrInfo()->getName(*load));
}

/// What the JIT reports (as a program records it) when asked for `ir`'s
/// function "f"; empty when it compiles.
std::string jitError(const std::string& ir) {
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  auto context = BackendTest::NewContext();
  auto module = BackendTest::ParseIR(ir, *context);
  std::unique_ptr<llvm::TargetMachine> machine(compiler.GetTargetMachine(module.get()));
  module->setDataLayout(machine->createDataLayout());
  auto jit = compiler.CreateLLJIT(module.get(), std::move(machine), nullptr);
  std::string reported;
  jit->getExecutionSession().setErrorReporter(
      [&reported](llvm::Error error) { reported += llvm::toString(std::move(error)) + "\n"; });
  if (llvm::Error error =
          jit->addIRModule(llvm::orc::ThreadSafeModule(std::move(module), std::move(context))))
    return llvm::toString(std::move(error));
  auto address = jit->lookup("f");
  if (address)
    return reported;
  return reported + llvm::toString(address.takeError());
}

TEST_F(CodeGenLayer, MathCallsLeftForSelectionFailTheBuildNamingThem) {
  const std::string header = "target triple = \"x86_64-pc-linux-gnu\"\n";
  // An fpbuiltin call plain IR implements compiles.
  EXPECT_EQ(jitError(header +
                     "declare float @llvm.fpbuiltin.fdiv.f32(float, float)\n"
                     "define float @f(float %x, float %y) {\n"
                     "  %r = call float @llvm.fpbuiltin.fdiv.f32(float %x, float %y) #0\n"
                     "  ret float %r\n}\n"
                     "attributes #0 = { \"fpbuiltin-max-error\"=\"0.5\" }\n"),
            "");
  const struct {
    const char* what;
    const char* ir;
    const char* message;
  } cases[] = {
      {"an fpbuiltin without an implementation",
       "declare float @llvm.fpbuiltin.sin.f32(float)\n"
       "define float @f(float %x) {\n"
       "  %r = call float @llvm.fpbuiltin.sin.f32(float %x) #0\n"
       "  ret float %r\n}\n"
       "attributes #0 = { \"fpbuiltin-max-error\"=\"4.0\" }\n",
       "llvm.fpbuiltin.sin.f32 was called with required accuracy = 4 but no suitable "
       "implementation was found. (in function 'f'"},
      {"an fpbuiltin call with an operand its operation does not take, a metadata one",
       "declare float @llvm.fpbuiltin.fadd.f32(float, metadata)\n"
       "define float @f(float %x) {\n"
       "  %r = call float @llvm.fpbuiltin.fadd.f32(float %x, metadata !0)\n"
       "  ret float %r\n}\n"
       "!0 = !{!\"x\"}\n",
       "llvm.fpbuiltin.fadd.f32 was called with operands its operation does not take"},
      {"a vector-math call whose callee is typed unlike it",
       "declare <4 x float> @__kvlm_sinf8(<4 x float>)\n"
       "define <8 x float> @f(<8 x float> %x) {\n"
       "  %r = call <8 x float> @__kvlm_sinf8(<8 x float> %x) #0\n"
       "  ret <8 x float> %r\n}\n"
       "attributes #0 = { \"zor-max-error\"=\"4\" \"zor-use-kvlm\"=\"true\" }\n",
       "the call of __kvlm_sinf8 was left for instruction selection"},
  };
  for (const auto& c : cases) {
    std::string error = jitError(header + c.ir);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

/// `module` compiled to an object by `machine`, with the core's
/// registration of the machine (our passes) or without.
std::string objectOf(const llvm::Module& module, llvm::TargetMachine& machine,
                     const llvm::ZemyxCodeGenOptions* options) {
  std::unique_ptr<llvm::Module> copy = llvm::CloneModule(module);
  std::optional<llvm::ZemyxCodeGenMachines::Scope> scope;
  if (options)
    scope.emplace(machine, *options);
  llvm::SmallString<0> object;
  llvm::raw_svector_ostream out(object);
  llvm::legacy::PassManager passes;
  EXPECT_FALSE(machine.addPassesToEmitFile(passes, out, nullptr, llvm::CodeGenFileType::ObjectFile));
  passes.run(*copy);
  return std::string(object.str());
}

// Until the vectorisers make vector-math calls, our passes change nothing in
// real kernels: clang's OpenCL C kernels, built by the kernel compiler with
// the built-in library, give the same object with and without them.
TEST_F(CodeGenLayer, RealKernelsCompileAlikeWithAndWithoutOurPasses) {
  BackendTest::TestCompilerConfig config;
  CPUCompiler compiler(config);
  auto module = BackendTest::ParseIR(BackendTest::ReadFixture("clang_kernels.ll"), *compiler.getLLVMContext());
  ProgramBuildResult result;
  std::unique_ptr<llvm::TargetMachine> machine;
  compiler.BuildProgram(module.get(), "", &result, machine, "");
  ASSERT_TRUE(machine);
  const llvm::ZemyxCodeGenOptions options = compiler.GetCodeGenOptions();
  const std::string with = objectOf(*module, *machine, &options);
  const std::string without = objectOf(*module, *machine, nullptr);
  ASSERT_FALSE(with.empty());
  EXPECT_TRUE(with == without) << "objects of " << with.size() << " and " << without.size() << " bytes differ";
}

// Builds on many threads at once each see their own machine's record:
// vector-math calls built for tier a1 (an SSE4.2 machine) take a1's
// convention and generic names, those for a3 (an AVX2 machine) a3's
// convention and AVX2 names; the catalogue's index is built once under
// them all, and nothing is left for instruction selection.
TEST_F(CodeGenLayer, ConcurrentBuildsEachUseTheirMachinesRecord) {
  const char* ir = "target triple = \"x86_64-pc-linux-gnu\"\n"
                   "declare <4 x float> @__kvlm_sinf4(<4 x float>)\n"
                   "define <4 x float> @f(<4 x float> %x) {\n"
                   "  %r = call <4 x float> @__kvlm_sinf4(<4 x float> %x) #0\n"
                   "  ret <4 x float> %r\n}\n"
                   "attributes #0 = { \"zor-max-error\"=\"4\" \"zor-use-kvlm\"=\"true\" }\n";
  const struct {
    const char* cpu;
    const char* tier;
    unsigned convention;
    const char* entry;
  } tiers[] = {{"x86-64-v2", "a1", 77, "__kvlm_sinf4"}, {"x86-64-v3", "a3", 216, "__kvlm_sinf4_a3"}};
  std::string error;
  const llvm::Triple triple("x86_64-pc-linux-gnu");
  const llvm::Target* target = llvm::TargetRegistry::lookupTarget(triple, error);
  ASSERT_NE(target, nullptr) << error;
  constexpr int kThreads = 8, kRounds = 4;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const auto& tier = tiers[t % 2];
      for (int round = 0; round < kRounds && failures[t].empty(); ++round) {
        auto context = BackendTest::NewContext();
        llvm::SMDiagnostic parseError;
        std::unique_ptr<llvm::Module> module = llvm::parseAssemblyString(ir, parseError, *context);
        std::unique_ptr<llvm::TargetMachine> machine(target->createTargetMachine(
            triple, tier.cpu, "", llvm::TargetOptions(), llvm::Reloc::PIC_));
        module->setDataLayout(machine->createDataLayout());
        llvm::ZemyxCodeGenOptions options = llvm::ZemyxCodeGenOptions::fromCommandLine();
        options.VectorMathTier = tier.tier;
        llvm::ZemyxCodeGenMachines::Scope scope(*machine, options);
        llvm::legacy::PassManager passes;
        llvm::SmallString<0> object;
        llvm::raw_svector_ostream out(object);
        llvm::MCContext* mc = nullptr;
        if (machine->addPassesToEmitMC(passes, mc, out)) {
          failures[t] = "no object emission";
          return;
        }
        passes.run(*module);
        const std::string errors = ContextDiagnostics::TakeErrors(*context);
        if (!errors.empty())
          failures[t] = errors;
        const llvm::Function* entry = module->getFunction(tier.entry);
        if (!entry || entry->getCallingConv() != tier.convention)
          failures[t] += std::string(tier.entry) + " is not declared under convention " +
                         std::to_string(tier.convention);
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(failures[t], "") << "thread " << t;
}

} // namespace
