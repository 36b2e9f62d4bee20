// The X86 IR passes of the code generator on the JIT's real road: complex
// routines resolved from the process with C99's infinity results, small-array
// gathers as permutations computing what the gather computes, folded gathers
// giving the unfolded loads' values (AVX-512 hosts), the core-type query
// failing at link for want of its run-time symbols, and rejected or unknown
// intrinsic calls failing their build while later builds work.

#include "AnalysisManagers.h"
#include "BackendTestSupport.h"
#include "IPORegistry.h"
#include "ScalarRegistry.h"
#include "analyses/TargetSettings.h"
#include "PipelineCorpusModules.h"

#include "compiler/CPUCompiler.h"
#include "compiler/ContextDiagnostics.h"

#include <gtest/gtest.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/ADT/SmallString.h>
#include <llvm/IR/LegacyPassManager.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/TargetParser/Host.h>

#include "X86NameBridge.h"
#include "codegen/ZemyxCodeGenOptions.h"

#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

bool hostHas(const char* feature) {
  const llvm::StringMap<bool> features = llvm::sys::getHostCPUFeatures();
  auto found = features.find(feature);
  return found != features.end() && found->second;
}

const std::string kHeader = "target triple = \"x86_64-pc-linux-gnu\"\n";

/// A machine for `cpu` at code-generation level 2 (a module without kernels
/// gets the compiler's level 0).
std::unique_ptr<llvm::TargetMachine> machineFor(const llvm::Module& module, const std::string& cpu,
                                                llvm::CodeGenOptLevel level = llvm::CodeGenOptLevel::Default) {
  std::string error;
  const llvm::Target* target = llvm::TargetRegistry::lookupTarget(module.getTargetTriple(), error);
  return std::unique_ptr<llvm::TargetMachine>(target->createTargetMachine(
      module.getTargetTriple(), cpu, "", llvm::TargetOptions(), llvm::Reloc::PIC_, std::nullopt, level));
}

/// `ir` as assembly for `cpu`, generated with our passes.
std::string assemblyOf(const std::string& ir, const std::string& cpu,
                       llvm::CodeGenOptLevel level = llvm::CodeGenOptLevel::Default) {
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  auto context = BackendTest::NewContext();
  auto module = BackendTest::ParseIR(ir, *context);
  std::unique_ptr<llvm::TargetMachine> machine = machineFor(*module, cpu, level);
  module->setDataLayout(machine->createDataLayout());
  llvm::ZemyxCodeGenMachines::Scope scope(*machine, compiler.GetCodeGenOptions());
  llvm::SmallString<0> text;
  llvm::raw_svector_ostream out(text);
  llvm::legacy::PassManager passes;
  EXPECT_FALSE(machine->addPassesToEmitFile(passes, out, nullptr, llvm::CodeGenFileType::AssemblyFile));
  passes.run(*module);
  return std::string(text.str());
}

/// A module JIT-compiled by the back end's compiler, and its functions.
class Jitted {
public:
  /// `ir` compiled for `cpu` at code-generation level 2 (an LLVM processor;
  /// the host's tier, at the compiler's level, when empty).
  explicit Jitted(const std::string& ir, const std::string& cpu = "",
                  llvm::CodeGenOptLevel level = llvm::CodeGenOptLevel::Default) {
    BackendTest::TestCompilerConfig config;
    config.loadBuiltins = false;
    m_compiler = std::make_unique<CPUCompiler>(config);
    auto context = BackendTest::NewContext();
    auto module = BackendTest::ParseIR(ir, *context);
    std::unique_ptr<llvm::TargetMachine> machine;
    if (cpu.empty()) {
      machine.reset(m_compiler->GetTargetMachine(module.get()));
    } else {
      machine = machineFor(*module, cpu, level);
    }
    module->setDataLayout(machine->createDataLayout());
    m_jit = m_compiler->CreateLLJIT(module.get(), std::move(machine), nullptr);
    m_jit->getExecutionSession().setErrorReporter(
        [this](llvm::Error error) { m_errors += llvm::toString(std::move(error)) + "\n"; });
    if (llvm::Error error =
            m_jit->addIRModule(llvm::orc::ThreadSafeModule(std::move(module), std::move(context))))
      m_errors += llvm::toString(std::move(error));
  }

  /// The address of `name`; null, with the reason in errors(), when the
  /// build or the link failed.
  template <typename F> F* lookup(const char* name) {
    auto address = m_jit->lookup(name);
    if (!address) {
      m_errors += llvm::toString(address.takeError());
      return nullptr;
    }
    return address->toPtr<F*>();
  }

  const std::string& errors() const { return m_errors; }

private:
  std::unique_ptr<CPUCompiler> m_compiler;
  std::unique_ptr<llvm::orc::LLJIT> m_jit;
  std::string m_errors;
};

class X86IRPasses : public ::testing::Test {
protected:
  void SetUp() override { BackendTest::StartBackend(); }
};

const char* const kComplexCalls =
    "declare <2 x float> @llvm.zemyx.complex.fmul.v2f32(<2 x float>, <2 x float>)\n"
    "declare <2 x double> @llvm.zemyx.complex.fdiv.v2f64(<2 x double>, <2 x double>)\n"
    "declare <2 x fp128> @llvm.zemyx.complex.fdiv.v2f128(<2 x fp128>, <2 x fp128>)\n"
    "define void @mul(ptr %a, ptr %b, ptr %r) {\n"
    "  %x = load <2 x float>, ptr %a, align 4\n"
    "  %y = load <2 x float>, ptr %b, align 4\n"
    "  %p = call <2 x float> @llvm.zemyx.complex.fmul.v2f32(<2 x float> %x, <2 x float> %y)\n"
    "  store <2 x float> %p, ptr %r, align 4\n"
    "  ret void\n}\n"
    "define void @div(ptr %a, ptr %b, ptr %r) {\n"
    "  %x = load <2 x double>, ptr %a, align 8\n"
    "  %y = load <2 x double>, ptr %b, align 8\n"
    "  %q = call <2 x double> @llvm.zemyx.complex.fdiv.v2f64(<2 x double> %x, <2 x double> %y)\n"
    "  store <2 x double> %q, ptr %r, align 8\n"
    "  ret void\n}\n"
    "define void @div128(ptr %a, ptr %b, ptr %r) {\n"
    "  %x = load <2 x fp128>, ptr %a, align 16\n"
    "  %y = load <2 x fp128>, ptr %b, align 16\n"
    "  %q = call <2 x fp128> @llvm.zemyx.complex.fdiv.v2f128(<2 x fp128> %x, <2 x fp128> %y)\n"
    "  store <2 x fp128> %q, ptr %r, align 16\n"
    "  ret void\n}\n";

// Without fast-math flags the expansion calls the process's __mulsc3 and
// __divdc3, which recover the infinities the textbook formula turns into
// NaN: (inf + inf i)(1 + 0i) and (1 + 1i) / 0, also in quad precision.
TEST_F(X86IRPasses, ComplexRoutinesComeFromTheProcessWithC99Results) {
  Jitted jitted(kHeader + kComplexCalls);
  auto* mul = jitted.lookup<void(const float*, const float*, float*)>("mul");
  auto* div = jitted.lookup<void(const double*, const double*, double*)>("div");
  auto* div128 = jitted.lookup<void(const __float128*, const __float128*, __float128*)>("div128");
  ASSERT_TRUE(mul && div && div128) << jitted.errors();

  const float inf = INFINITY;
  const struct {
    float a[2], b[2], product[2];
  } products[] = {
      {{1, 2}, {3, 4}, {-5, 10}},
      {{inf, inf}, {1, 0}, {inf, inf}},
  };
  for (const auto& p : products) {
    float r[2] = {0, 0};
    mul(p.a, p.b, r);
    EXPECT_EQ(r[0], p.product[0]);
    EXPECT_EQ(r[1], p.product[1]);
  }
  const double dinf = INFINITY;
  const struct {
    double a[2], b[2], quotient[2];
  } quotients[] = {
      {{1, 2}, {3, 4}, {0.44, 0.08}},
      {{1, 1}, {0, 0}, {dinf, dinf}},
  };
  for (const auto& q : quotients) {
    double r[2] = {0, 0};
    div(q.a, q.b, r);
    EXPECT_DOUBLE_EQ(r[0], q.quotient[0]);
    EXPECT_DOUBLE_EQ(r[1], q.quotient[1]);
  }
  // fp128 pairs come back through the routine's result slot.
  for (const auto& q : quotients) {
    alignas(16) const __float128 a[2] = {q.a[0], q.a[1]}, b[2] = {q.b[0], q.b[1]};
    alignas(16) __float128 r[2] = {0, 0};
    div128(a, b, r);
    EXPECT_DOUBLE_EQ(static_cast<double>(r[0]), q.quotient[0]);
    EXPECT_DOUBLE_EQ(static_cast<double>(r[1]), q.quotient[1]);
  }
}

/// A gather of eight floats of a table by computed indices, and one of four
/// i32 lanes over a table of six with a lane off, under "advanced-optim"
/// `advanced`.
std::string smallTableGathers(bool advanced) {
  std::string ir = kHeader;
  ir += "define void @floats(ptr %table, ptr %indices, ptr %out) #0 {\n"
        "  %x = load <8 x i64>, ptr %indices, align 8\n"
        "  %i = and <8 x i64> %x, splat (i64 7)\n"
        "  %a = getelementptr inbounds [8 x float], ptr %table, i64 0, <8 x i64> %i\n"
        "  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> splat (i1 true), <8 x float> poison)\n"
        "  store <8 x float> %g, ptr %out, align 4\n"
        "  ret void\n}\n"
        "define void @ints(ptr %table, ptr %indices, ptr %out) #0 {\n"
        "  %x = load <4 x i32>, ptr %indices, align 4\n"
        "  %i = urem <4 x i32> %x, splat (i32 6)\n"
        "  %a = getelementptr inbounds [6 x i32], ptr %table, i64 0, <4 x i32> %i\n"
        "  %g = call <4 x i32> @llvm.masked.gather.v4i32.v4p0(<4 x ptr> align 4 %a, <4 x i1> <i1 true, i1 true, i1 false, i1 true>, <4 x i32> poison)\n"
        "  store <4 x i32> %g, ptr %out, align 4\n"
        "  ret void\n}\n";
  ir += std::string("attributes #0 = { \"advanced-optim\"=\"") + (advanced ? "true" : "false") + "\" }\n";
  return ir;
}

// The permutation computes the gather's lanes; the code built with it holds
// vpermps and no gather of the table, the code built without it none.
TEST_F(X86IRPasses, SmallTableGatherAsPermuteEqualsTheGather) {
  if (!hostHas("avx2"))
    GTEST_SKIP() << "the host has no AVX2";
  const std::string permuted = assemblyOf(smallTableGathers(true), "x86-64-v3");
  EXPECT_NE(permuted.find("vpermps"), std::string::npos) << permuted;
  EXPECT_NE(permuted.find("vpermd"), std::string::npos) << permuted;
  EXPECT_EQ(assemblyOf(smallTableGathers(false), "x86-64-v3").find("vperm"), std::string::npos);

  Jitted with(smallTableGathers(true), "x86-64-v3"), without(smallTableGathers(false), "x86-64-v3");
  auto* floatsWith = with.lookup<void(const float*, const int64_t*, float*)>("floats");
  auto* floatsWithout = without.lookup<void(const float*, const int64_t*, float*)>("floats");
  auto* intsWith = with.lookup<void(const int32_t*, const uint32_t*, int32_t*)>("ints");
  auto* intsWithout = without.lookup<void(const int32_t*, const uint32_t*, int32_t*)>("ints");
  ASSERT_TRUE(floatsWith && floatsWithout && intsWith && intsWithout) << with.errors() << without.errors();

  alignas(32) const float table[8] = {1.5f, -2.25f, 3, 4e10f, -0.0f, 6, 7.125f, -8};
  alignas(32) const int32_t ints[6] = {10, -20, 30, 40, -50, 60};
  const int64_t indexSets[][8] = {
      {0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}, {3, 3, 3, 3, 3, 3, 3, 3}, {8, 9, -1, 15, 16, 23, 1024, -8}};
  for (const auto& indices : indexSets) {
    alignas(32) float a[8], b[8];
    floatsWith(table, indices, a);
    floatsWithout(table, indices, b);
    for (int lane = 0; lane < 8; ++lane) {
      EXPECT_EQ(std::memcmp(&a[lane], &b[lane], sizeof(float)), 0) << "lane " << lane;
      EXPECT_EQ(std::memcmp(&a[lane], &table[indices[lane] & 7], sizeof(float)), 0) << "lane " << lane;
    }
    uint32_t narrow[4];
    for (int lane = 0; lane < 4; ++lane)
      narrow[lane] = static_cast<uint32_t>(indices[lane]);
    int32_t c[4], d[4];
    intsWith(ints, narrow, c);
    intsWithout(ints, narrow, d);
    for (int lane : {0, 1, 3}) {
      EXPECT_EQ(c[lane], d[lane]) << "lane " << lane;
      EXPECT_EQ(c[lane], ints[narrow[lane] % 6]) << "lane " << lane;
    }
  }
}

// At level 3 a fast frem becomes a truncating division in double and an or
// of disjoint bits an add: on the same inputs the code computes what level
// 2's does.
TEST_F(X86IRPasses, LevelThreeRewritesComputeAsLevelTwo) {
  const std::string ir = kHeader +
                         "define float @rem(float %x, float %y) {\n"
                         "  %r = frem fast float %x, %y\n"
                         "  ret float %r\n}\n"
                         "define void @join(ptr %a, ptr %b, ptr %out) {\n"
                         "  %x = load <8 x i32>, ptr %a, align 4\n"
                         "  %y = load <8 x i32>, ptr %b, align 4\n"
                         "  %h = shl <8 x i32> %x, splat (i32 16)\n"
                         "  %l = lshr <8 x i32> %y, splat (i32 16)\n"
                         "  %o = or <8 x i32> %h, %l\n"
                         "  store <8 x i32> %o, ptr %out, align 4\n"
                         "  ret void\n}\n";
  Jitted three(ir, "x86-64-v3", llvm::CodeGenOptLevel::Aggressive), two(ir, "x86-64-v3");
  EXPECT_NE(assemblyOf(ir, "x86-64-v3").find("fmodf"), std::string::npos) << "level 2 calls fmodf";
  EXPECT_EQ(assemblyOf(ir, "x86-64-v3", llvm::CodeGenOptLevel::Aggressive).find("fmodf"), std::string::npos)
      << "level 3 divides";
  auto* rem3 = three.lookup<float(float, float)>("rem");
  auto* rem2 = two.lookup<float(float, float)>("rem");
  auto* join3 = three.lookup<void(const int32_t*, const int32_t*, int32_t*)>("join");
  auto* join2 = two.lookup<void(const int32_t*, const int32_t*, int32_t*)>("join");
  ASSERT_TRUE(rem3 && rem2 && join3 && join2) << three.errors() << two.errors();
  const float pairs[][2] = {{7.5f, 2}, {-7.5f, 2}, {1e6f + 0.5f, 3.25f}, {5, 0.3f}, {-0.0f, 1}, {123.456f, -7}};
  for (const auto& p : pairs)
    EXPECT_EQ(rem3(p[0], p[1]), rem2(p[0], p[1])) << p[0] << " % " << p[1];
  const int32_t a[8] = {1, -1, 0x7fffffff, INT32_MIN, 0x12345678, 0, 65535, -65536};
  const int32_t b[8] = {-1, 1, INT32_MIN, 0x7fffffff, 0, 0x12345678, -65536, 65535};
  int32_t joined3[8], joined2[8];
  join3(a, b, joined3);
  join2(a, b, joined2);
  for (int lane = 0; lane < 8; ++lane)
    EXPECT_EQ(joined3[lane], joined2[lane]) << "lane " << lane;
}

// Sixteen lanes loaded from base[zext(idx[k])] fold into one gather on an
// AVX-512 tier; the gather gives what the loads give.
TEST_F(X86IRPasses, FoldedGatherGivesTheUnfoldedValues) {
  if (!hostHas("avx512f"))
    GTEST_SKIP() << "the host has no AVX-512: the folded gather is checked by the lit fixtures only";
  std::string ir = kHeader + "define void @f(ptr %base, ptr %indices, ptr %out) #0 {\n"
                             "  %idx = load <16 x i32>, ptr %indices, align 4\n";
  std::string previous = "undef";
  for (int k = 0; k < 16; ++k) {
    const std::string n = std::to_string(k);
    ir += "  %i" + n + " = extractelement <16 x i32> %idx, i64 " + n + "\n";
    ir += "  %z" + n + " = zext i32 %i" + n + " to i64\n";
    ir += "  %p" + n + " = getelementptr inbounds float, ptr %base, i64 %z" + n + "\n";
    ir += "  %l" + n + " = load float, ptr %p" + n + ", align 4\n";
    ir += "  %v" + n + " = insertelement <16 x float> " + previous + ", float %l" + n + ", i64 " + n + "\n";
    previous = "%v" + n;
  }
  ir += "  store <16 x float> " + previous + ", ptr %out, align 4\n  ret void\n}\n"
        "attributes #0 = { \"prefer-vector-width\"=\"512\" }\n";
  Jitted jitted(ir, "x86-64-v4");
  auto* f = jitted.lookup<void(const float*, const uint32_t*, float*)>("f");
  ASSERT_TRUE(f) << jitted.errors();
  std::vector<float> base(4096);
  for (size_t i = 0; i < base.size(); ++i)
    base[i] = static_cast<float>(i) * 0.5f - 7;
  uint32_t indices[16];
  for (uint32_t k = 0; k < 16; ++k)
    indices[k] = (k * 2654435761u) % 4096u;
  float out[16];
  f(base.data(), indices, out);
  for (int k = 0; k < 16; ++k)
    EXPECT_EQ(out[k], base[indices[k]]) << "lane " << k;
}

// The query's table and routines exist nowhere in this process: a kernel
// calling it fails at JIT link, naming what is missing.
TEST_F(X86IRPasses, CoreTypeQueryFailsAtLinkNamingItsSymbols) {
  Jitted jitted(kHeader + "declare i8 @llvm.x86.zemyx.fast.cpuid.coretype()\n"
                          "define i8 @f() {\n"
                          "  %t = call i8 @llvm.x86.zemyx.fast.cpuid.coretype()\n"
                          "  ret i8 %t\n}\n");
  EXPECT_EQ(jitted.lookup<int8_t()>("f"), nullptr);
  EXPECT_NE(jitted.errors().find("__cpu_core_type"), std::string::npos) << jitted.errors();
  EXPECT_EQ(jitted.errors().find("llvm.x86.zemyx.fast.cpuid.coretype"), std::string::npos)
      << "the query itself was lowered: " << jitted.errors();
}

// A rejected matrix call, a complex type without a routine or an llvm.* name
// LLVM does not know fails its build with its text and function; the
// application lives, and the next build works. A matrix call in a block no
// path reaches does not stop the build.
TEST_F(X86IRPasses, UnloweredIntrinsicCallsFailTheirBuildNamingThem) {
  const struct {
    const char* what;
    const char* ir;
    const char* message;
  } cases[] = {
      {"an intrinsic name LLVM does not know",
       "declare i32 @llvm.zemyx.no.such.operation(i32)\n"
       "define i32 @f(i32 %x) {\n"
       "  %r = call i32 @llvm.zemyx.no.such.operation(i32 %x)\n"
       "  ret i32 %r\n}\n",
       "the call of llvm.zemyx.no.such.operation reached instruction selection: this LLVM has no such "
       "intrinsic and no pass lowered it (in function 'f'"},
      {"a matrix transpose",
       "declare <256 x i16> @llvm.experimental.matrix.transpose.v256i16(<256 x i16>, i32, i32)\n"
       "define void @f(ptr %p) {\n"
       "  %m = load <256 x i16>, ptr %p\n"
       "  %t = call <256 x i16> @llvm.experimental.matrix.transpose.v256i16(<256 x i16> %m, i32 16, i32 16)\n"
       "  store <256 x i16> %t, ptr %p\n"
       "  ret void\n}\n",
       "Can't lowering transpose. (in function 'f'"},
      {"a bfloat complex division",
       "declare <2 x bfloat> @llvm.zemyx.complex.fdiv.v2bf16(<2 x bfloat>, <2 x bfloat>)\n"
       "define <2 x bfloat> @f(<2 x bfloat> %x, <2 x bfloat> %y) {\n"
       "  %r = call <2 x bfloat> @llvm.zemyx.complex.fdiv.v2bf16(<2 x bfloat> %x, <2 x bfloat> %y)\n"
       "  ret <2 x bfloat> %r\n}\n",
       "Cannot find libcall for intrinsic (in function 'f'"},
  };
  for (const auto& c : cases) {
    Jitted jitted(kHeader + c.ir);
    EXPECT_EQ(jitted.lookup<void()>("f"), nullptr) << c.what;
    EXPECT_NE(jitted.errors().find(c.message), std::string::npos) << c.what << ": " << jitted.errors();
  }

  Jitted later(kHeader + "declare <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr, i64, i1, i32, "
                         "i32, metadata, metadata, metadata, metadata)\n"
                         "define i32 @f(ptr %p) {\n"
                         "  ret i32 42\n"
                         "dead:\n"
                         "  %m = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr %p, i64 16, i1 "
                         "false, i32 16, i32 16, metadata !\"matrix.rowmajor\", metadata !\"matrix.rowmajor\", "
                         "metadata !\"scope.subgroup\", metadata !\"matrix.use.a\")\n"
                         "  ret i32 0\n}\n");
  auto* f = later.lookup<int32_t(void*)>("f");
  ASSERT_TRUE(f) << later.errors();
  EXPECT_EQ(f(nullptr), 42);
}

// The twenty corpus kernels, from the front end, generate code with every
// pass of ours without one build error: nothing is left for selection.
TEST_F(X86IRPasses, CorpusKernelsLeaveNoIntrinsicCallForSelection) {
  BenchSupport::PipelineCorpusModules& corpus = BenchSupport::PipelineCorpusModules::get();
  ASSERT_TRUE(corpus.error.empty()) << corpus.error;
  auto context = BackendTest::NewContext();
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  for (size_t index = 0; index < corpus.modules.size(); ++index) {
    // As text into a context whose errors are recorded.
    std::string text;
    llvm::raw_string_ostream print(text);
    corpus.modules[index]->print(print, nullptr);
    auto module = BackendTest::ParseIR(text, *context);
    ASSERT_TRUE(module) << "kernel " << index;
    llvm::ZemyxCodeGenMachines::Scope scope(*corpus.machine, compiler.GetCodeGenOptions());
    llvm::SmallString<0> object;
    llvm::raw_svector_ostream out(object);
    llvm::legacy::PassManager passes;
    ASSERT_FALSE(corpus.machine->addPassesToEmitFile(passes, out, nullptr, llvm::CodeGenFileType::ObjectFile));
    passes.run(*module);
    EXPECT_EQ(ContextDiagnostics::TakeErrors(*context), "") << "kernel " << index;
    EXPECT_FALSE(object.empty()) << "kernel " << index;
  }
}

/// A loop nest `depth` deep adding, in its innermost loop, one IV (which
/// one by the parity of the innermost IV) into a[sum of the IVs & 63], and
/// a sign-extended 32-bit sum of 17 nodes that wraps into the 64-bit a[32 + i_depth].
std::string deepNest(const std::string& name, int depth, bool marked) {
  std::string ir = "define void @" + name + "(ptr %a, i32 %n, i64 %x)" + (marked ? " #0" : "") +
                   " {\nentry:\n  br label %h1\n";
  auto iv = [](int k) { return "%i" + std::to_string(k); };
  for (int k = 1; k <= depth; ++k) {
    const std::string K = std::to_string(k);
    const std::string from = k == 1 ? "entry" : "pre" + K;
    const std::string latch = k < depth ? "join" + K : "m";
    if (k > 1)
      ir += "pre" + K + ":\n  br label %h" + K + "\n";
    ir += "h" + K + ":\n  " + iv(k) + " = phi i32 [ 0, %" + from + " ], [ " + iv(k) + ".next, %" +
          latch + " ]\n";
    if (k < depth)
      ir += "  %g" + K + " = icmp sgt i32 %n, " + iv(k) + "\n  br i1 %g" + K + ", label %pre" +
            std::to_string(k + 1) + ", label %join" + K + "\n";
  }
  const std::string D = std::to_string(depth);
  std::string sum = iv(1);
  for (int k = 2; k <= depth; ++k) {
    ir += "  %s" + std::to_string(k) + " = add i32 " + sum + ", " + iv(k) + "\n";
    sum = "%s" + std::to_string(k);
  }
  ir += "  %slot = and i32 " + sum + ", 63\n  %p = getelementptr i32, ptr %a, i32 %slot\n";
  ir += "  %tx = trunc i64 %x to i32\n  %e1 = add i32 %tx, 2147483000\n";
  for (int c = 2; c <= 8; ++c)
    ir += "  %e" + std::to_string(c) + " = add i32 %e" + std::to_string(c - 1) + ", " +
          std::to_string(c * 97) + "\n";
  ir += "  %w = sext i32 %e8 to i64\n  %wslot = add i32 " + iv(depth) +
        ", 32\n  %wp = getelementptr i64, ptr %a, i32 %wslot\n  store i64 %w, ptr %wp, align 8\n";
  ir += "  %odd = trunc i32 " + iv(depth) + " to i1\n  br i1 %odd, label %t, label %m\n";
  ir += "t:\n  br label %m\nm:\n  %v = phi i32 [ %i1, %h" + D + " ], [ %i2, %t ]\n";
  ir += "  %old = load i32, ptr %p, align 4\n  %new = add i32 %old, %v\n  store i32 %new, ptr %p, align 4\n";
  ir += "  " + iv(depth) + ".next = add i32 " + iv(depth) + ", 1\n  %c" + D + " = icmp slt i32 " +
        iv(depth) + ".next, %n\n  br i1 %c" + D + ", label %h" + D + ", label %exit" + D + "\n";
  for (int k = depth - 1; k >= 1; --k) {
    const std::string K = std::to_string(k);
    ir += "exit" + std::to_string(k + 1) + ":\n  br label %join" + K + "\njoin" + K + ":\n  " + iv(k) +
          ".next = add i32 " + iv(k) + ", 1\n  %c" + K + " = icmp slt i32 " + iv(k) +
          ".next, %n\n  br i1 %c" + K + ", label %h" + K + ", label %" +
          (k > 1 ? "exit" + K : std::string("done")) + "\n";
  }
  return ir + "done:\n  ret void\n}\n";
}

// The split nest (and its 64-bit sum) computes on the JIT's level-3 road
// what the same nest unmarked computes: with a guard skipping inner loops,
// a PHI inside the inner loop reading outer IVs, and a sum that wraps.
TEST_F(X86IRPasses, SplitDeepNestComputesAsTheUnsplitOne) {
  const std::string ir = kHeader + deepNest("split", 8, true) + deepNest("plain", 8, false) +
                         "attributes #0 = { \"contains-rec-pro-clone\" }\n";
  Jitted jitted(ir, "x86-64-v3", llvm::CodeGenOptLevel::Aggressive);
  using Nest = void(void*, int32_t, int64_t);
  Nest* split = jitted.lookup<Nest>("split");
  Nest* plain = jitted.lookup<Nest>("plain");
  ASSERT_TRUE(split && plain) << jitted.errors();
  for (int32_t n : {0, 1, 3}) {
    for (int64_t x : {int64_t(5), int64_t(0x7fffffff), int64_t(-123456789012)}) {
      std::vector<int64_t> ours(32 + n + 1, 0), theirs(32 + n + 1, 0);
      split(ours.data(), n, x);
      plain(theirs.data(), n, x);
      EXPECT_EQ(ours, theirs) << "n " << n << " x " << x;
    }
  }
}

/// A nest `depth` deep over 64-bit IVs whose 32-bit sum of the IVs grows one
/// term per loop, each loop adding its own; the innermost loop adds the sum
/// into a[sum & 63].
std::string sumNest(const std::string& name, int depth, bool marked) {
  auto K = [](int k) { return std::to_string(k); };
  std::string ir = "define void @" + name + "(ptr %a, i64 %n)" + (marked ? " #0" : "") +
                   " {\nentry:\n  br label %h1\nh1:\n  %i1 = phi i64 [ 0, %entry ], [ %i1.next, %latch1 ]\n"
                   "  br label %b1\nb1:\n  %s1 = trunc i64 %i1 to i32\n  br label %h2\n";
  for (int k = 2; k <= depth; ++k) {
    const std::string from = k == 2 ? "b1" : "h" + K(k - 1);
    const std::string latch = k < depth ? "latch" + K(k) : "h" + K(k);
    ir += "h" + K(k) + ":\n  %i" + K(k) + " = phi i64 [ 0, %" + from + " ], [ %i" + K(k) + ".next, %" +
          latch + " ]\n  %t" + K(k) + " = trunc i64 %i" + K(k) + " to i32\n  %s" + K(k) + " = add i32 %s" +
          K(k - 1) + ", %t" + K(k) + "\n";
    if (k < depth)
      ir += "  br label %h" + K(k + 1) + "\n";
  }
  const std::string D = K(depth);
  ir += "  %slot = and i32 %s" + D + ", 63\n  %p = getelementptr i32, ptr %a, i32 %slot\n"
        "  %old = load i32, ptr %p, align 4\n  %new = add i32 %old, %s" + D +
        "\n  store i32 %new, ptr %p, align 4\n";
  for (int k = depth; k >= 1; --k) {
    if (k < depth)
      ir += "latch" + K(k) + ":\n";
    ir += "  %i" + K(k) + ".next = add i64 %i" + K(k) + ", 1\n  %c" + K(k) + " = icmp slt i64 %i" + K(k) +
          ".next, %n\n  br i1 %c" + K(k) + ", label %h" + K(k) + ", label %" +
          (k > 1 ? "latch" + K(k - 1) : std::string("done")) + "\n";
  }
  return ir + "done:\n  ret void\n}\n";
}

// The outermost loop's truncated IV sinks into the innermost sum, which is
// reassociated there: the sums equal those of the unmarked nest.
TEST_F(X86IRPasses, SunkSumOfTheSplitNestComputesAsTheUnsplitOne) {
  const std::string ir = kHeader + sumNest("split", 8, true) + sumNest("plain", 8, false) +
                         "attributes #0 = { \"contains-rec-pro-clone\" }\n";
  Jitted jitted(ir, "x86-64-v3", llvm::CodeGenOptLevel::Aggressive);
  using Nest = void(void*, int64_t);
  Nest* split = jitted.lookup<Nest>("split");
  Nest* plain = jitted.lookup<Nest>("plain");
  ASSERT_TRUE(split && plain) << jitted.errors();
  for (int64_t n : {0, 1, 2, 4}) {
    std::vector<int32_t> ours(64, 0), theirs(64, 0);
    split(ours.data(), n);
    plain(theirs.data(), n);
    EXPECT_EQ(ours, theirs) << "n " << n;
  }
}

/// Streaming loops: three i32 stores filling each 12-byte period, an
/// under-aligned 16-byte store behind a top-tested exit, a store to every
/// third element alone, and an inner loop entered once per row; each exit
/// is also reached straight from the entry.
const char* const kStreamingLoops = R"(
define void @triple(ptr %p, i32 %seed, i64 %n) {
entry:
  %none = icmp eq i64 %n, 0
  br i1 %none, label %exit, label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %t = trunc i64 %i to i32
  %x = mul i32 %t, -1640531535
  %v0 = add i32 %x, %seed
  %v1 = xor i32 %v0, 12345
  %v2 = sub i32 %v1, %t
  %k = mul i64 %i, 3
  %a0 = getelementptr inbounds i32, ptr %p, i64 %k
  store i32 %v0, ptr %a0, align 1, !nontemporal !0
  %a1 = getelementptr inbounds i32, ptr %a0, i64 1
  store i32 %v1, ptr %a1, align 1, !nontemporal !0
  %a2 = getelementptr inbounds i32, ptr %a0, i64 2
  store i32 %v2, ptr %a2, align 1, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @wide(ptr %p, i32 %seed, i64 %n) {
entry:
  br label %head
head:
  %i = phi i64 [ 0, %entry ], [ %i.next, %body ]
  %c = icmp ult i64 %i, %n
  br i1 %c, label %body, label %exit
body:
  %t = trunc i64 %i to i32
  %s = add i32 %t, %seed
  %v = insertelement <4 x i32> <i32 -1, i32 7, i32 -9, i32 5>, i32 %s, i64 2
  %a = getelementptr inbounds <4 x i32>, ptr %p, i64 %i
  store <4 x i32> %v, ptr %a, align 1, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  br label %head
exit:
  ret void
}

define void @middle(ptr %p, i32 %seed, i64 %n) {
entry:
  %none = icmp eq i64 %n, 0
  br i1 %none, label %exit, label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %t = trunc i64 %i to i32
  %v = add i32 %t, %seed
  %k = mul i64 %i, 3
  %k1 = add i64 %k, 1
  %a = getelementptr inbounds i32, ptr %p, i64 %k1
  store i32 %v, ptr %a, align 1, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @rows(ptr %p, i32 %seed, i64 %n) {
entry:
  %none = icmp eq i64 %n, 0
  br i1 %none, label %exit, label %outer
outer:
  %r = phi i64 [ 0, %entry ], [ %r.next, %outer.latch ]
  %base = mul i64 %r, %n
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %e = add i64 %base, %j
  %w = trunc i64 %e to i32
  %v = mul i32 %w, %seed
  %wide = sext i32 %v to i64
  %a = getelementptr inbounds i64, ptr %p, i64 %e
  store i64 %wide, ptr %a, align 2, !nontemporal !0
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %n
  br i1 %cj, label %inner, label %outer.latch
outer.latch:
  %r.next = add nuw nsw i64 %r, 1
  %cr = icmp ult i64 %r.next, 3
  br i1 %cr, label %outer, label %exit
exit:
  ret void
}

!0 = !{i32 1}
)";

/// `ir` after the streaming-store buffering with the support library
/// allowed at advanced level 2.
std::string withBufferedStreamingStores(const std::string& ir) {
  auto context = BackendTest::NewContext();
  auto module = BackendTest::ParseIR(ir, *context);
  llvm::PassBuilder PB;
  llvm::TargetSettings settings;
  settings.LibVHQAllowed = true;
  settings.AdvancedOptLevels = 1u << 2;
  llvm::registerIPOPasses(PB, nullptr, settings);
  llvm::registerScalarPasses(PB, nullptr);
  ZemyxTest::AnalysisManagers managers(PB);
  llvm::ModulePassManager MPM;
  if (llvm::Error error = PB.parsePassPipeline(
          MPM, "require<zemyx-target-settings>,function(unaligned-nontemporal)")) {
    ADD_FAILURE() << llvm::toString(std::move(error));
    return "";
  }
  MPM.run(*module, managers.MAM);
  std::string text;
  llvm::raw_string_ostream out(text);
  module->print(out, nullptr);
  return text;
}

// The buffered loops write, through the drain routine, the bytes the plain
// loops write: at every offset within a line, for counts around a full
// buffer and far past it, with guard bytes around the destination, on many
// threads at once.
TEST_F(X86IRPasses, BufferedStreamingStoresWriteThePlainLoopsBytes) {
  const std::string plainIR = kHeader + kStreamingLoops;
  const std::string bufferedIR = withBufferedStreamingStores(plainIR);
  // Three loops are rewritten; the lone store to every third element is not.
  size_t drains = 0;
  for (size_t at = bufferedIR.find(".nt_buf_drain:"); at != std::string::npos;
       at = bufferedIR.find(".nt_buf_drain:", at + 1))
    ++drains;
  EXPECT_EQ(drains, 3u) << bufferedIR;
  Jitted plain(plainIR);
  Jitted buffered(bufferedIR);
  using Loop = void(void*, int32_t, int64_t);
  struct Kernel {
    const char* name;
    size_t bytesPerStep;
    bool rows;
  } kernels[] = {{"triple", 12, false}, {"wide", 16, false}, {"middle", 12, false},
                 {"rows", 8, true}};
  const int64_t counts[] = {0, 1, 2, 255, 256, 257, 341, 342, 343, 1000, 40000};
  std::vector<std::pair<Loop*, Loop*>> compiled;
  for (const Kernel& kernel : kernels) {
    compiled.emplace_back(buffered.lookup<Loop>(kernel.name), plain.lookup<Loop>(kernel.name));
    ASSERT_TRUE(compiled.back().first && compiled.back().second)
        << kernel.name << ": " << plain.errors() << buffered.errors();
  }
  std::vector<std::thread> threads;
  std::vector<std::string> failures(16);
  for (unsigned t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&, t] {
      for (size_t k = 0; k < std::size(kernels); ++k) {
        const Kernel& kernel = kernels[k];
        auto [ours, theirs] = compiled[k];
        for (int64_t n : counts) {
          const size_t steps = static_cast<size_t>(kernel.rows ? 3 * n : n);
          const size_t offset = (t * 7 + static_cast<size_t>(n)) % 64;
          const size_t size = steps * kernel.bytesPerStep + offset + 64;
          std::vector<unsigned char> a(size, 0xa5), b(size, 0xa5);
          const int32_t seed = static_cast<int32_t>(t * 977 + n);
          ours(a.data() + offset, seed, n);
          theirs(b.data() + offset, seed, n);
          if (a != b) {
            failures[t] = std::string(kernel.name) + " n " + std::to_string(n) + " offset " +
                          std::to_string(offset);
            return;
          }
        }
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (const std::string& failure : failures)
    EXPECT_EQ(failure, "");
  EXPECT_EQ(plain.errors() + buffered.errors(), "");
}

} // namespace
