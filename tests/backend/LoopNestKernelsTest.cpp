// The loop-nest kernels (bench/support/loopnests/loopnests.cl) built by the
// back end and run over a small range: each fills its buffers as its host
// model says. The loop optimiser's option variants run this in processes of
// their own, so that every road gives the results of the option-off build.

#include "BackendTestSupport.h"
#include "FrontEndBitcode.h"
#include "ServiceTestSupport.h"

#include "HIRInvalidationUtils.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "codegen/ZemyxCodeGenOptions.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/BuiltinTier.h"
#include "compiler/CPUCompiler.h"
#include "compiler/OptimizerLTO.h"
#include "compiler/PipelineOptions.h"
#include "compiler/PipelinePassRegistry.h"
#include "config/BackendConfiguration.h"
#include "dd/HIRDDAnalysis.h"
#include "framework/HIRVerifier.h"
#include "framework/IRRegion.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "kernel/Kernel.h"
#include "services/CompileService.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/MCSubtargetInfo.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace Zemyx::OpenCL;
using namespace BackendTest;
using DeviceBackend::Kernel;

namespace {

uint64_t Address(const void* p) { return reinterpret_cast<uint64_t>(p); }

uint64_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits;
}

/// Small integers as floats: sums and products stay exact, so a fused
/// multiply-add gives the host's result.
std::vector<float> SmallFloats(std::mt19937& random, size_t count) {
  std::uniform_int_distribution<int> value(-3, 3);
  std::vector<float> out(count);
  for (float& f : out)
    f = static_cast<float>(value(random));
  return out;
}

std::vector<int32_t> SmallInts(std::mt19937& random, size_t count, int low, int high) {
  std::uniform_int_distribution<int> value(low, high);
  std::vector<int32_t> out(count);
  for (int32_t& v : out)
    v = value(random);
  return out;
}

class LoopNestKernels : public ::testing::Test {
protected:
  LoopNestKernels() = default;

  void SetUp() override {
    const std::string source =
        ReadFile(std::string(ZEMYX_LOOPNESTS_SOURCE_DIR) + "/loopnests.cl");
    const std::string ir = CompileKernels(source, "-cl-std=CL1.2 -DALL");
    ASSERT_FALSE(ir.empty());
    m_built = m_session.Build(ir, "");
    ASSERT_EQ(m_built.built, CL_DEV_SUCCESS) << m_built.log;
    ASSERT_EQ(m_session->FinalizeProgram(m_built.program), CL_DEV_SUCCESS);
  }

  /// Runs kernel `name` over `global` work-items in groups of `local`.
  void Run(const char* name, size_t argumentCount, std::initializer_list<uint64_t> arguments,
           size_t global, size_t local) {
    std::string error;
    const Kernel* kernel = FindKernel(m_built.program, name, argumentCount, error);
    ASSERT_NE(kernel, nullptr) << error;
    ArgumentBuffer buffer(*kernel);
    buffer.SetInOrder(*kernel, arguments);
    buffer.SetRange({global}, {local}, 1);
    ASSERT_EQ(kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false),
              CL_DEV_SUCCESS);
    for (cl_dev_err_code result : RunAllGroups(*kernel, buffer, 1))
      ASSERT_EQ(result, CL_DEV_SUCCESS) << name;
  }

  /// Runs every kernel over generated inputs and compares each buffer with
  /// the host model's.
  void ExpectHostModelResults();

  ServiceSession m_session;
  BuiltProgram m_built;
};

TEST_F(LoopNestKernels, FillTheirBuffersAsTheHostModelsSay) { ExpectHostModelResults(); }

void LoopNestKernels::ExpectHostModelResults() {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int n = 1 + static_cast<int>(seed) * 2; // 3, 5, 7
    const size_t items = 4;

    // matmul: one n x n product per work-item.
    {
      const std::vector<float> a = SmallFloats(random, items * n * n);
      const std::vector<float> b = SmallFloats(random, items * n * n);
      std::vector<float> c(items * n * n, -1.0f), expected(c.size());
      for (size_t g = 0; g < items; ++g)
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < n; ++k)
              sum += a[g * n * n + i * n + k] * b[g * n * n + k * n + j];
            expected[g * n * n + i * n + j] = sum;
          }
      Run("matmul", 4, {Address(a.data()), Address(b.data()), Address(c.data()), uint64_t(n)},
          items, items);
      EXPECT_EQ(c, expected) << "matmul";
    }
    // stencil over an n x (n + 1) grid.
    {
      const int rows = n, cols = n + 1;
      const std::vector<float> in = SmallFloats(random, rows * cols);
      std::vector<float> out(rows * cols, 9.0f), expected = out;
      for (int r = 1; r < rows - 1; ++r)
        for (int q = 1; q < cols - 1; ++q)
          expected[r * cols + q] =
              0.2f * (in[r * cols + q] + in[(r - 1) * cols + q] + in[(r + 1) * cols + q] +
                      in[r * cols + q - 1] + in[r * cols + q + 1]);
      Run("stencil", 4, {Address(in.data()), Address(out.data()), uint64_t(rows), uint64_t(cols)},
          1, 1);
      EXPECT_EQ(out, expected) << "stencil";
    }
    // reduction: every work-item sums the squares.
    {
      const std::vector<int32_t> in = SmallInts(random, 64, -100, 100);
      std::vector<int32_t> out(items, -1), expected(items);
      int32_t sum = 0;
      for (int i = 0; i < 8 * n; ++i)
        sum += in[i] * in[i];
      std::fill(expected.begin(), expected.end(), sum);
      Run("reduction", 3, {Address(in.data()), Address(out.data()), uint64_t(8 * n)}, items,
          items);
      EXPECT_EQ(out, expected) << "reduction";
    }
    // triangular: the lower triangle halved.
    {
      std::vector<float> m = SmallFloats(random, n * n), expected = m;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
          expected[i * n + j] *= 0.5f;
      Run("triangular", 2, {Address(m.data()), uint64_t(n)}, 1, 1);
      EXPECT_EQ(m, expected) << "triangular";
    }
    // collatz: steps to 1 per work-item.
    {
      const std::vector<int32_t> in = SmallInts(random, items, 0, 1000);
      std::vector<uint32_t> steps(items, 12345), expected(items);
      for (size_t g = 0; g < items; ++g) {
        uint32_t x = static_cast<uint32_t>(in[g]), count = 0;
        while (x > 1) {
          x = (x & 1) ? 3 * x + 1 : x / 2;
          ++count;
        }
        expected[g] = count;
      }
      Run("collatz", 2, {Address(in.data()), Address(steps.data())}, items, items);
      EXPECT_EQ(steps, expected) << "collatz";
    }
    // search: the first index of the key, or -1.
    {
      const std::vector<int32_t> in = SmallInts(random, 16, 0, 9);
      for (int key : {int(seed), 42}) {
        std::vector<int32_t> found(items, 7), expected(items, -1);
        for (int i = 0; i < 16; ++i)
          if (in[i] == key) {
            std::fill(expected.begin(), expected.end(), i);
            break;
          }
        Run("search", 4, {Address(in.data()), Address(found.data()), 16, uint64_t(key)}, items,
            items);
        EXPECT_EQ(found, expected) << "search " << key;
      }
    }
    // classify: a switch on the low bits.
    {
      const std::vector<int32_t> in = SmallInts(random, 32, -50, 50);
      std::vector<int32_t> out(32, 99), expected = out;
      for (int i = 0; i < 4 * n; ++i) {
        switch (in[i] & 3) {
        case 0: expected[i] = in[i] * 2; break;
        case 1: expected[i] = in[i] + 7; break;
        case 2: expected[i] = -in[i]; break;
        default: expected[i] = 0; break;
        }
      }
      Run("classify", 3, {Address(in.data()), Address(out.data()), uint64_t(4 * n)}, 1, 1);
      EXPECT_EQ(out, expected) << "classify";
    }
    // particles: x, y, z, tag.
    {
      struct Particle {
        float x, y, z;
        int32_t tag;
      };
      std::vector<Particle> p(n), expected;
      const std::vector<float> values = SmallFloats(random, 3 * n);
      for (int i = 0; i < n; ++i)
        p[i] = {values[3 * i], values[3 * i + 1], values[3 * i + 2], -1};
      expected = p;
      const float dt = 0.5f;
      for (Particle& q : expected) {
        q.x += dt * q.y;
        q.y += dt * q.z;
        q.tag = q.x > 0.0f;
      }
      Run("particles", 3, {Address(p.data()), uint64_t(n), FloatBits(dt)}, 1, 1);
      ASSERT_EQ(std::memcmp(p.data(), expected.data(), n * sizeof(Particle)), 0) << "particles";
    }
    // walk: doubles [begin, end) and sums a list of links.
    {
      std::vector<float> data = SmallFloats(random, 16), expected = data;
      for (int i = 0; i < n; ++i)
        expected[i] *= 2.0f;
      std::vector<int32_t> nodes(32, 0);
      int32_t sum = 0;
      for (int i = 0; i < n; ++i) {
        nodes[2 * i] = 10 * i + 1;
        nodes[2 * i + 1] = i + 1 < n ? i + 1 : -1;
        sum += nodes[2 * i];
      }
      std::vector<int32_t> out(1, 0);
      Run("walk", 4,
          {Address(data.data()), Address(data.data() + n), Address(nodes.data()),
           Address(out.data())},
          1, 1);
      EXPECT_EQ(data, expected) << "walk";
      EXPECT_EQ(out[0], sum) << "walk";
    }
    // unrolled: a * a + 1.
    {
      std::vector<float> a = SmallFloats(random, 32), expected = a;
      for (int i = 0; i < 3 * n; ++i)
        expected[i] = expected[i] * expected[i] + 1.0f;
      Run("unrolled", 2, {Address(a.data()), uint64_t(3 * n)}, 1, 1);
      EXPECT_EQ(a, expected) << "unrolled";
    }
    // convolution: a 3x3 window over an n x (n + 2) grid.
    {
      const int rows = n, cols = n + 2;
      const std::vector<float> in = SmallFloats(random, rows * cols);
      const std::vector<float> weights = SmallFloats(random, 9);
      std::vector<float> out(rows * cols, 5.0f), expected = out;
      for (int r = 1; r < rows - 1; ++r)
        for (int q = 1; q < cols - 1; ++q) {
          float sum = 0.0f;
          for (int u = -1; u <= 1; ++u)
            for (int v = -1; v <= 1; ++v)
              sum += weights[(u + 1) * 3 + v + 1] * in[(r + u) * cols + q + v];
          expected[r * cols + q] = sum;
        }
      Run("convolution", 5,
          {Address(in.data()), Address(weights.data()), Address(out.data()), uint64_t(rows),
           uint64_t(cols)},
          1, 1);
      EXPECT_EQ(out, expected) << "convolution";
    }
    // prefix_sum: an inclusive scan; the element after the range stays.
    {
      const std::vector<int32_t> in = SmallInts(random, 32, -20, 20);
      std::vector<int32_t> out(32, 77), expected = out;
      const int count = 4 * n;
      expected[0] = in[0];
      for (int i = 1; i < count; ++i)
        expected[i] = expected[i - 1] + in[i];
      Run("prefix_sum", 3, {Address(in.data()), Address(out.data()), uint64_t(count)}, 1, 1);
      EXPECT_EQ(out, expected) << "prefix_sum";
    }
    // histogram: sixteen bins, counted onto what they held.
    {
      const std::vector<int32_t> values = SmallInts(random, 64, 0, 1000);
      const std::vector<uint32_t> in(values.begin(), values.end());
      std::vector<uint32_t> bins(17, 3), expected = bins;
      for (int i = 0; i < 8 * n; ++i)
        ++expected[in[i] & 15];
      Run("histogram", 3, {Address(in.data()), Address(bins.data()), uint64_t(8 * n)}, 1, 1);
      EXPECT_EQ(bins, expected) << "histogram";
    }
    // escape: iterations until the fixed-point orbit leaves radius 2.
    {
      const std::vector<int32_t> cx = SmallInts(random, items, -600, 200);
      const std::vector<int32_t> cy = SmallInts(random, items, -300, 300);
      for (int budget : {1, 5 * n}) {
        std::vector<int32_t> count(items, -1), expected(items);
        for (size_t g = 0; g < items; ++g) {
          int32_t x = 0, y = 0, k = 0;
          do {
            const int32_t xx = (x * x) >> 8, yy = (y * y) >> 8;
            y = ((2 * x * y) >> 8) + cy[g];
            x = xx - yy + cx[g];
            ++k;
          } while (((x * x + y * y) >> 8) < 4 * 256 && k < budget);
          expected[g] = k;
        }
        Run("escape", 4,
            {Address(cx.data()), Address(cy.data()), Address(count.data()), uint64_t(budget)},
            items, items);
        EXPECT_EQ(count, expected) << "escape " << budget;
      }
    }
    // reversed: a count-down copy and the differences of pairs.
    {
      const int count = 2 * n;
      const std::vector<int32_t> in = SmallInts(random, 16, -100, 100);
      std::vector<int32_t> out(16, 11), pairs(16, 13), expectedOut = out, expectedPairs = pairs;
      for (int i = count - 1; i >= 0; --i)
        expectedOut[i] = in[count - 1 - i] * 3;
      for (int i = 0; i < count - 1; i += 2)
        expectedPairs[i / 2] = in[i] - in[i + 1];
      Run("reversed", 4,
          {Address(in.data()), Address(out.data()), Address(pairs.data()), uint64_t(count)}, 1,
          1);
      EXPECT_EQ(out, expectedOut) << "reversed";
      EXPECT_EQ(pairs, expectedPairs) << "reversed, by two";
    }
    // float3_walk: every third element, 16 bytes each.
    {
      const int count = 3 * n + 1;
      const std::vector<float> v = SmallFloats(random, 4 * count);
      std::vector<float> out(16, 8.0f), expected = out;
      for (int i = 0; i < count; i += 3)
        expected[i / 3] = v[4 * i] + v[4 * i + 1] * v[4 * i + 2];
      Run("float3_walk", 3, {Address(v.data()), Address(out.data()), uint64_t(count)}, 1, 1);
      EXPECT_EQ(out, expected) << "float3_walk";
    }
    // wide_ivs: uint rows, a long column index counting down.
    {
      const uint32_t rows = static_cast<uint32_t>(n);
      const int64_t columns = n + 1;
      const std::vector<int32_t> values = SmallInts(random, 64, 0, 100000);
      const std::vector<uint32_t> in(values.begin(), values.end());
      std::vector<uint32_t> out(16, 21), expected = out;
      for (uint32_t i = 0; i < rows; ++i) {
        uint32_t sum = 0;
        for (int64_t j = columns - 1; j >= 0; --j)
          sum += in[i * uint32_t(columns) + uint32_t(j)] * uint32_t(j + 1);
        expected[i] = sum;
      }
      Run("wide_ivs", 4,
          {Address(in.data()), Address(out.data()), uint64_t(rows), uint64_t(columns)}, 1, 1);
      EXPECT_EQ(out, expected) << "wide_ivs";
    }
    // builtins: fmax, fabs, floor, fmin; clamp, abs, min.
    {
      const int count = 4 * n;
      const std::vector<float> a = SmallFloats(random, 32);
      const std::vector<int32_t> b = SmallInts(random, 32, -60, 60);
      std::vector<float> f(32, 2.0f), expectedF = f;
      std::vector<int32_t> k(32, 4), expectedK = k;
      for (int i = 0; i < count; ++i) {
        expectedF[i] =
            std::fmax(std::fabs(a[i]), std::floor(a[i] * 0.5f)) + std::fmin(a[i], 1.0f);
        expectedK[i] = std::clamp(std::abs(b[i]), 2, 40) + std::min(b[i], 0);
      }
      Run("builtins", 5,
          {Address(a.data()), Address(b.data()), Address(f.data()), Address(k.data()),
           uint64_t(count)},
          1, 1);
      EXPECT_EQ(f, expectedF) << "builtins";
      EXPECT_EQ(k, expectedK) << "builtins";
    }
  }
}

/// What the verifying pass saw over the builds of one process.
struct VerifiedBuilds {
  std::mutex lock;
  unsigned functions = 0;
  unsigned regions = 0;
  unsigned loops = 0;
  std::string failures;
};

/// Builds the function's HIR, verifies it and checks that every region's
/// loops are HLLoops nested as in LoopInfo, with the same headers; changes
/// nothing.
class VerifyHIRPass : public llvm::PassInfoMixin<VerifyHIRPass> {
public:
  explicit VerifyHIRPass(VerifiedBuilds* seen) : m_seen(seen) {}

  llvm::PreservedAnalyses run(llvm::Function& f, llvm::FunctionAnalysisManager& fam) {
    using namespace llvm::loopopt;
    HIRFramework& hir = fam.getResult<HIRFrameworkAnalysis>(f).get();
    llvm::LoopInfo& li = fam.getResult<llvm::LoopAnalysis>(f);
    std::string failures;
    llvm::raw_string_ostream os(failures);
    if (!HIRVerifier::verifyAll(hir, os))
      os << f.getName() << ": the verifier failed\n";
    unsigned regions = 0, loops = 0;
    for (HLRegion* region : hir.getRegions()) {
      ++regions;
      std::map<const llvm::Loop*, const HLLoop*> formed;
      HLNodeUtils::walkRange(region, region->getChildren().begin(), region->getChildren().end(),
                             [&](HLNode* node) {
                               if (auto* loop = llvm::dyn_cast<HLLoop>(node))
                                 formed[loop->getOrigLoop()] = loop;
                               return true;
                             });
      unsigned expected = 0;
      for (const llvm::Loop* outer : region->getIRRegion().getOutermostLoops())
        for (const llvm::Loop* loop : outer->getLoopsInPreorder()) {
          ++expected;
          auto it = formed.find(loop);
          const std::string header = loop->getHeader()->getName().str();
          if (it == formed.end()) {
            os << f.getName() << ": no HLLoop for the loop at " << header << "\n";
            continue;
          }
          const HLLoop* hl = it->second;
          const HLLoop* parent = hl->getParentLoop();
          if (hl->getNestingLevel() != loop->getLoopDepth() - outer->getLoopDepth() + 1 ||
              (parent ? parent->getOrigLoop() : nullptr) !=
                  (loop == outer ? nullptr : loop->getParentLoop()) ||
              li.getLoopFor(hl->getOrigLoop()->getHeader()) != loop)
            os << f.getName() << ": the HLLoop of " << header << " is misplaced\n";
        }
      if (formed.size() != expected)
        os << f.getName() << ": " << formed.size() << " HLLoops for " << expected << " loops\n";
      loops += expected;
    }
    std::lock_guard<std::mutex> guard(m_seen->lock);
    ++m_seen->functions;
    m_seen->regions += regions;
    m_seen->loops += loops;
    m_seen->failures += failures;
    return llvm::PreservedAnalyses::all();
  }

private:
  VerifiedBuilds* m_seen;
};

/// The loop-nest set after `defines` through the front end for `machine`;
/// null, with `error` said, when the front end fails.
std::unique_ptr<llvm::Module> LoopNestModule(const std::string& defines,
                                             llvm::LLVMContext& context,
                                             llvm::TargetMachine& machine, std::string& error) {
  return BenchSupport::FrontEndModule(
      defines + ReadFile(std::string(ZEMYX_LOOPNESTS_SOURCE_DIR) + "/loopnests.cl"), context,
      machine, error);
}

/// `original` through the kernel pipeline with the passes of `registry`,
/// as text; the build's log goes to `log`.
std::string Optimised(const llvm::Module& original, const llvm::PipelinePassRegistry& registry,
                      llvm::TargetMachine* machine, std::string& log);

/// The loop-nest kernels, built through the back end's API and run against
/// the host models; then optimised once more with the verifying pass in
/// place of HIR temp clean-up. Its ctest entry runs it with
/// "-loopopt-framework-only".
class LoopNestKernelsVerifiedHIRVariant : public LoopNestKernels {};

// Every region of every kernel builds HIR that verifies and matches
// LoopInfo; the kernels fill their buffers as the host models (and so the
// option-off build) say.
TEST_F(LoopNestKernelsVerifiedHIRVariant, EveryRegionVerifiesAndMatchesLoopInfo) {
  ExpectHostModelResults();
  std::string error;
  std::unique_ptr<llvm::TargetMachine> machine = BenchSupport::HostTargetMachine(error);
  ASSERT_TRUE(machine) << error;
  llvm::LLVMContext context;
  std::unique_ptr<llvm::Module> kernels = LoopNestModule("#define ALL\n", context, *machine, error);
  ASSERT_TRUE(kernels) << error;

  VerifiedBuilds verified;
  llvm::PipelinePassRegistry verifying = llvm::PipelinePassRegistry::getDefault();
  verifying.registerFunctionPass(
      "hir-temp-cleanup",
      llvm::limitedFunctionPassFactory(
          [&verified](const llvm::PipelinePassArgs&) { return VerifyHIRPass(&verified); }));
  std::string log;
  Optimised(*kernels, verifying, machine.get(), log);
  EXPECT_EQ(verified.failures, "");
  EXPECT_GT(verified.functions, 0u);
  // Every kernel with a loop has a region.
  EXPECT_GE(verified.regions, 8u);
  EXPECT_GT(verified.loops, verified.regions);
}

/// What the graph requests saw over one build.
struct GraphRequests {
  unsigned regions = 0;
  unsigned loops = 0;
  uint64_t testedPairs = 0;
};

/// Asks for the dependence graph of every region and every loop, innermost
/// loops first as transforms do, and changes nothing.
class RequestEveryGraphPass : public llvm::PassInfoMixin<RequestEveryGraphPass> {
public:
  explicit RequestEveryGraphPass(GraphRequests* seen) : seen(seen) {}

  llvm::PreservedAnalyses run(llvm::Function& function, llvm::FunctionAnalysisManager& analyses) {
    using namespace llvm::loopopt;
    HIRFramework& framework = analyses.getResult<HIRFrameworkAnalysis>(function).get();
    if (framework.getRegions().empty())
      return llvm::PreservedAnalyses::all();
    HIRDDAnalysis& dependences = analyses.getResult<HIRDDAnalysisPass>(function);
    for (HLRegion* region : framework.getRegions()) {
      std::vector<HLLoop*> loops;
      HLNodeUtils::walkRange(region, region->getChildren().begin(), region->getChildren().end(),
                             [&](HLNode* node) {
                               if (auto* loop = llvm::dyn_cast<HLLoop>(node))
                                 loops.push_back(loop);
                               return true;
                             });
      for (auto it = loops.rbegin(); it != loops.rend(); ++it)
        dependences.getGraph(*it);
      dependences.getGraph(region);
      ++seen->regions;
      seen->loops += static_cast<unsigned>(loops.size());
    }
    seen->testedPairs += dependences.getNumTestedPairs();
    return llvm::PreservedAnalyses::all();
  }

private:
  GraphRequests* seen;
};

/// Sets "-loopopt" for the scope and restores the process's value after.
class ScopedLoopOpt {
public:
  using Option = llvm::cl::opt<llvm::LoopOptMode>;
  explicit ScopedLoopOpt(llvm::LoopOptMode value)
      : option(static_cast<Option*>(llvm::cl::getRegisteredOptions().lookup("loopopt"))) {
    if (option) {
      old = option->getValue();
      option->setValue(value);
    }
  }
  ~ScopedLoopOpt() {
    if (option)
      option->setValue(old);
  }
  bool found() const { return option != nullptr; }

private:
  Option* option;
  llvm::LoopOptMode old = llvm::LoopOptMode::None;
};

std::string Optimised(const llvm::Module& original, const llvm::PipelinePassRegistry& registry,
                      llvm::TargetMachine* machine, std::string& log) {
  std::unique_ptr<llvm::Module> copy = llvm::CloneModule(original);
  llvm::SmallVector<llvm::Module*, 2> builtins;
  zemyx::OptimizerConfig config;
  config.m_TargetMachine = machine;
  config.m_PassRegistry = &registry;
  DeviceBackend::OptimizerLTO optimizer(*copy, builtins, config);
  llvm::raw_string_ostream logStream(log);
  optimizer.Optimize(logStream);
  EXPECT_FALSE(optimizer.hasFatalError()) << log;
  std::string text;
  llvm::raw_string_ostream stream(text);
  copy->print(stream, nullptr);
  return text;
}

/// One build of `Optimised` in a forked child, with what its graph requests
/// saw. Each build so starts from the process state the other started from,
/// as two processes would: the vectoriser numbers the blocks it makes with
/// one counter for the whole process, so a second build in the same process
/// names them differently. The child has one thread; a build runs on one.
struct ChildBuild {
  bool ran = false;
  std::string text, log;
  GraphRequests seen;
};

ChildBuild OptimisedInChild(const llvm::Module& original,
                            const llvm::PipelinePassRegistry& registry,
                            llvm::TargetMachine* machine, const GraphRequests* seen) {
  ChildBuild build;
  char path[] = "/tmp/zemyx-graph-requests-XXXXXX";
  const int file = mkstemp(path);
  EXPECT_GE(file, 0);
  if (file < 0)
    return build;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0) {
    std::string log;
    const std::string text = Optimised(original, registry, machine, log);
    const bool failed = ::testing::Test::HasFailure();
    // The sizes and counts first, then the two texts.
    const std::string out = std::to_string(text.size()) + " " + std::to_string(log.size()) +
                            " " + std::to_string(seen->regions) + " " +
                            std::to_string(seen->loops) + " " +
                            std::to_string(seen->testedPairs) + "\n" + text + log;
    size_t done = 0;
    while (!failed && done < out.size()) {
      const ssize_t n = write(file, out.data() + done, out.size() - done);
      if (n <= 0)
        break;
      done += static_cast<size_t>(n);
    }
    _exit(!failed && done == out.size() ? 0 : 1);
  }
  close(file);
  int status = 0;
  const bool waited = child > 0 && waitpid(child, &status, 0) == child;
  const std::string out = ReadFile(path);
  unlink(path);
  EXPECT_TRUE(waited && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the build failed in its child, status " << status;
  size_t textSize = 0, logSize = 0;
  unsigned long long regions = 0, loops = 0, pairs = 0;
  int header = 0;
  if (std::sscanf(out.c_str(), "%zu %zu %llu %llu %llu\n%n", &textSize, &logSize, &regions,
                  &loops, &pairs, &header) != 5 ||
      header <= 0 || out.size() - static_cast<size_t>(header) != textSize + logSize)
    return build;
  build.ran = true;
  build.text = out.substr(static_cast<size_t>(header), textSize);
  build.log = out.substr(static_cast<size_t>(header) + textSize);
  build.seen.regions = static_cast<unsigned>(regions);
  build.seen.loops = static_cast<unsigned>(loops);
  build.seen.testedPairs = pairs;
  return build;
}

// The loop transforms ask for graphs as they go, and the graphs they leave
// cached are notified of every change after. With "-loopopt=2" and a pass
// where loop reversal goes that asks for every region's and loop's graph,
// each loop-nest kernel builds to the IR, and the log, of the same build
// without the requests. Identical code gives identical buffers: the
// "-loopopt" processes of this fixture check those against the host models.
void ExpectGraphRequestsChangeNoKernel(const std::string& defines) {
  StartBackend();
  std::string error;
  std::unique_ptr<llvm::TargetMachine> machine = BenchSupport::HostTargetMachine(error);
  ASSERT_TRUE(machine) << error;
  llvm::LLVMContext context;
  std::unique_ptr<llvm::Module> kernels = LoopNestModule(defines, context, *machine, error);
  ASSERT_TRUE(kernels) << error;

  GraphRequests seen;
  llvm::PipelinePassRegistry requesting = llvm::PipelinePassRegistry::getDefault();
  requesting.registerFunctionPass(
      "hir-loop-reversal", llvm::limitedFunctionPassFactory([&seen](const llvm::PipelinePassArgs&) {
        return RequestEveryGraphPass(&seen);
      }));

  // Also in the processes started with the framework alone.
  ScopedLoopOpt loopOpt(llvm::LoopOptMode::Full);
  auto* frameworkOnly = static_cast<llvm::cl::opt<bool>*>(
      llvm::cl::getRegisteredOptions().lookup("loopopt-framework-only"));
  ASSERT_TRUE(loopOpt.found() && frameworkOnly);
  const bool wasFrameworkOnly = frameworkOnly->getValue();
  frameworkOnly->setValue(false);
  // Names are compared too: scratch values the requests make and drop
  // must not shift the suffixes of later clashing names.
  const ChildBuild requested = OptimisedInChild(*kernels, requesting, machine.get(), &seen);
  const ChildBuild plain = OptimisedInChild(*kernels, llvm::PipelinePassRegistry::getDefault(),
                                            machine.get(), &seen);
  frameworkOnly->setValue(wasFrameworkOnly);
  ASSERT_TRUE(requested.ran && plain.ran);
  // The requests really ran: every kernel with a loop has a region.
  EXPECT_GE(requested.seen.regions, defines.find("ALL") != std::string::npos ? 8u : 1u);
  EXPECT_GT(requested.seen.loops, requested.seen.regions);
  EXPECT_GT(requested.seen.testedPairs, 0u);
  EXPECT_EQ(plain.seen.regions, 0u);
  EXPECT_EQ(requested.text, plain.text);
  EXPECT_EQ(requested.log, plain.log);
}

TEST_F(LoopNestKernels, GraphRequestsAmongTheLoopPassesChangeNoKernel) {
  ExpectGraphRequestsChangeNoKernel("#define ALL\n");
}

// The convolution alone: with "-loopopt -force-hir-cg" its "gepload" loads
// once took other suffixes when the graphs were requested, since each
// address the dependence tests asked for was a named scratch instruction.
TEST_F(LoopNestKernels, GraphRequestsChangeNoValueNameOfTheConvolution) {
  ExpectGraphRequestsChangeNoKernel("#define KERNEL_convolution\n");
}

/// What the rewriting pass did over one build.
struct RewrittenLoops {
  unsigned regions = 0;
  /// Regions it changed, so marked for lowering.
  unsigned changed = 0;
  /// Loops moved off their normal form, and loops normalize brought back.
  unsigned shifted = 0;
  unsigned normalised = 0;
  /// Alignment peel loops made, and first iterations peeled.
  unsigned aligned = 0;
  unsigned peeled = 0;
  /// Regions from which the clean-up removed nodes.
  unsigned cleaned = 0;
  /// The functions with a changed region.
  std::vector<std::string> functions;
  /// What the HIR verifier said of the rewritten functions.
  std::string failures;
};

/// Rewrites every region as a loop transform might: every loop normalised;
/// in front of every innermost counted loop an alignment peel loop for its
/// first access (a vector of four), which leaves the loop a symbolic lower
/// bound that normalize takes away; the first iteration of every innermost
/// loop peeled; then redundant nodes removed. Each rewrite declines where
/// its guard says so. The framework forms every counted loop in normal
/// form, so each is first moved off it: DO i = 0, U becomes DO i = 3, U + 3
/// with its body reading i - 3 (exact while U + 3 does not wrap, as for
/// every size the tests run). A region it changed is marked as changed, so
/// that HIR code generation lowers it, and the cached HIR analyses are told
/// of each changed loop and of the rest of the region; the HIR verifier
/// checks every changed function.
class RewriteEveryLoopPass : public llvm::PassInfoMixin<RewriteEveryLoopPass> {
public:
  explicit RewriteEveryLoopPass(RewrittenLoops* seen) : m_seen(seen) {}

  llvm::PreservedAnalyses run(llvm::Function& function, llvm::FunctionAnalysisManager& analyses) {
    using namespace llvm::loopopt;
    HIRFramework& framework = analyses.getResult<HIRFrameworkAnalysis>(function).get();
    bool functionChanged = false;
    for (HLRegion* region : framework.getRegions()) {
      ++m_seen->regions;
      bool changed = false;
      for (HLLoop* loop : LoopsOf(region)) {
        if (!Shift(loop, 3))
          continue;
        ++m_seen->shifted;
        changed = true;
        if (loop->normalize() && loop->isNormalized())
          ++m_seen->normalised;
      }
      for (HLLoop* loop : LoopsOf(region)) {
        const RegDDRef* access = loop->isInnermost() ? FirstAccess(loop) : nullptr;
        if (access && loop->generatePeelLoop(access, 4)) {
          ++m_seen->aligned;
          changed = true;
        }
      }
      for (HLLoop* loop : LoopsOf(region)) {
        if (loop->isInnermost() && loop->peelFirstIteration(/*UpdateMainLoop=*/true)) {
          ++m_seen->peeled;
          changed = true;
        }
      }
      if (framework.getHLNodeUtilsPtr()->removeRedundantNodes(region, true)) {
        ++m_seen->cleaned;
        changed = true;
      }
      if (!changed)
        continue;
      ++m_seen->changed;
      functionChanged = true;
      region->setModified();
      for (HLLoop* loop : LoopsOf(region)) {
        HIRInvalidationUtils::invalidateBounds(loop);
        HIRInvalidationUtils::invalidateBody(loop);
      }
      HIRInvalidationUtils::invalidateNonLoopRegion(region);
    }
    if (!functionChanged)
      return llvm::PreservedAnalyses::all();
    m_seen->functions.push_back(function.getName().str());
    llvm::raw_string_ostream os(m_seen->failures);
    if (!HIRVerifier::verifyAll(framework, os))
      os << function.getName() << ": the rewritten HIR does not verify\n";
    return llvm::PreservedAnalyses::all();
  }

private:
  /// Moves normalised loop `loop` with a plain upper bound `amount` up.
  static bool Shift(llvm::loopopt::HLLoop* loop, int64_t amount) {
    using namespace llvm::loopopt;
    if (loop->isUnknown() || !loop->isNormalized())
      return false;
    RegDDRef* lower = loop->getLowerDDRef();
    RegDDRef* upper = loop->getUpperDDRef();
    if (!lower || !upper || lower->isMemRef() || upper->isMemRef() ||
        upper->getSingleCanonExpr()->getDenominator() != 1)
      return false;
    lower->getSingleCanonExpr()->setConstant(amount);
    CanonExpr* bound = upper->getSingleCanonExpr();
    bound->setConstant(bound->getConstant() + amount);
    loop->shiftLoopBodyRegDDRefs(-amount);
    return true;
  }

  /// The first memory reference of the loop's own body that moves with its
  /// IV; null when none.
  static const llvm::loopopt::RegDDRef* FirstAccess(llvm::loopopt::HLLoop* loop) {
    using namespace llvm::loopopt;
    for (HLNode& node : llvm::make_range(loop->child_begin(), loop->child_end()))
      if (auto* instruction = llvm::dyn_cast<HLDDNode>(&node))
        for (const RegDDRef* ref : instruction->op_ddrefs())
          if (ref && ref->isMemRef() && ref->hasIV(loop->getNestingLevel()))
            return ref;
    return nullptr;
  }

  /// The region's loops, outermost first.
  static std::vector<llvm::loopopt::HLLoop*> LoopsOf(llvm::loopopt::HLRegion* region) {
    using namespace llvm::loopopt;
    std::vector<HLLoop*> loops;
    HLNodeUtils::walkRange(region, region->getChildren().begin(), region->getChildren().end(),
                           [&](HLNode* node) {
                             if (auto* loop = llvm::dyn_cast<HLLoop>(node))
                               loops.push_back(loop);
                             return true;
                           });
    return loops;
  }

  RewrittenLoops* m_seen;
};

/// The kernel pipeline's passes with RewriteEveryLoopPass in the slot of
/// loop reversal, which runs on the "-loopopt" road before HIR code
/// generation.
llvm::PipelinePassRegistry RewritingRegistry(RewrittenLoops& seen) {
  llvm::PipelinePassRegistry rewriting = llvm::PipelinePassRegistry::getDefault();
  rewriting.registerFunctionPass(
      "hir-loop-reversal", llvm::limitedFunctionPassFactory([&seen](const llvm::PipelinePassArgs&) {
        return RewriteEveryLoopPass(&seen);
      }));
  return rewriting;
}

/// Sets a switch of the LLVM command line for the scope and restores the
/// process's value after.
class ScopedSwitch {
public:
  ScopedSwitch(const char* name, bool value)
      : m_option(static_cast<llvm::cl::opt<bool>*>(llvm::cl::getRegisteredOptions().lookup(name))) {
    if (m_option) {
      m_old = m_option->getValue();
      m_option->setValue(value);
    }
  }
  ~ScopedSwitch() {
    if (m_option)
      m_option->setValue(m_old);
  }
  bool found() const { return m_option != nullptr; }

private:
  llvm::cl::opt<bool>* m_option;
  bool m_old = false;
};

/// `bitcode` optimised by the kernel pipeline with the passes of
/// `registry`, as the compiler of `session`'s compile service optimises a
/// build (its context, built-in modules, processor, settings and target
/// machine), then given the built-in tier as its build does; the module as
/// text, with its use lists' order, so that code generation reads it as it
/// would the module itself. Empty, with a failure said, when the session
/// has no CPU compiler.
std::string OptimisedAsTheServiceWould(ServiceSession& session, const std::string& bitcode,
                                       const llvm::PipelinePassRegistry& registry) {
  using namespace DeviceBackend;
  auto* service = dynamic_cast<CompileService*>(session.Get());
  auto* compiler =
      service ? dynamic_cast<CPUCompiler*>(service->GetProgramBuilder()->GetCompiler()) : nullptr;
  if (!compiler || !compiler->GetCPUDetect()) {
    ADD_FAILURE() << "the compile service has no CPU compiler";
    return "";
  }
  const TestOptions options;
  const std::unique_ptr<ICompilerConfig> settings =
      BackendConfiguration::GetInstance()->GetCPUCompilerConfig(&options, false);

  const std::unique_ptr<llvm::MemoryBuffer> buffer =
      llvm::MemoryBuffer::getMemBuffer(bitcode, "", /*RequiresNullTerminator=*/false);
  std::unique_ptr<llvm::Module> module = compiler->ParseModuleIR(buffer.get());
  Compiler::materializeSpirTriple(module.get());
  std::unique_ptr<llvm::TargetMachine> machine(compiler->GetTargetMachine(module.get()));
  module->setDataLayout(machine->createDataLayout());

  zemyx::OptimizerConfig config;
  config.m_CPU = compiler->GetCPUDetect();
  config.m_TransposeSize = settings->GetTransposeSize();
  config.m_TargetMachine = machine.get();
  config.m_RTLoopUnrollFactor = settings->GetRTLoopUnrollFactor();
  config.m_StreamingAlways = settings->GetStreamingAlways();
  config.m_ExpensiveMemOpts = settings->GetExpensiveMemOpts();
  config.m_SubGroupConstructionMode = settings->GetSubGroupConstructionMode();
  config.m_PassRegistry = &registry;
  // The target settings as the compiler derives them from its machine.
  const llvm::ZemyxCodeGenOptions codeGen = llvm::ZemyxCodeGenOptions::forMachine(machine.get());
  config.m_LibVHQAllowed = codeGen.SupportLibraryAllowed;
  config.m_ZemyxLibMAllowed = codeGen.MathLibraryAllowed;
  config.m_AdvancedOptim = codeGen.AdvancedOptimization;
  const struct {
    unsigned level;
    const char* feature;
    bool needsSwitch;
  } levels[] = {{0, "+sse4.2", true}, {1, "+avx", true}, {2, "+avx2", true},
                {3, "+avx2", false}, {4, "+avx512f", true}};
  for (const auto& level : levels)
    if ((!level.needsSwitch || codeGen.AdvancedOptimization) &&
        machine->getMCSubtargetInfo()->checkFeatures(level.feature))
      config.m_AdvancedOptLevels |= 1u << level.level;

  std::string log;
  {
    llvm::raw_string_ostream logStream(log);
    std::unique_ptr<Optimizer> optimizer = Compiler::CreateOptimizer(
        settings->GetPassManagerType(), *module, compiler->GetBuiltinModuleList(), config);
    optimizer->Optimize(logStream);
    EXPECT_FALSE(optimizer->hasFatalError()) << log;
  }
  ApplyBuiltinTier(*module, GetBuiltinTierSuffix(*compiler->GetCPUDetect()));
  std::string text;
  llvm::raw_string_ostream stream(text);
  module->print(stream, nullptr, /*ShouldPreserveUseListOrder=*/true);
  return text;
}

/// A build of `bitcode` by a new compile service whose kernel pipeline takes
/// its passes from `registry`. The service's pipeline always takes the
/// default registry: the test optimises the module (OptimisedAsTheServiceWould)
/// and the build takes the result as its module after the optimiser
/// (CL_CONFIG_REPLACE_IR_AFTER_OPTIMIZER). `text` receives the module.
struct RegistryBuild {
  std::unique_ptr<ServiceSession> session;
  BuiltProgram built;
  std::string text;
};

RegistryBuild BuildWithRegistry(const std::string& bitcode,
                                const llvm::PipelinePassRegistry& registry) {
  RegistryBuild build;
  build.session = std::make_unique<ServiceSession>();
  build.text = OptimisedAsTheServiceWould(*build.session, bitcode, registry);
  if (build.text.empty()) {
    build.built.built = CL_DEV_ERROR_FAIL;
    return build;
  }
  // The n-th build of the process with the variable set takes the n-th
  // file of its list: every earlier one of this process was made here.
  static unsigned replaced = 0;
  const TempDir directory;
  const std::string file = directory.Write("optimised.ll", build.text);
  std::string files = file;
  for (unsigned earlier = 0; earlier < replaced; ++earlier)
    files += "," + file;
  ++replaced;
  ScopedEnv env;
  env.Set("CL_CONFIG_REPLACE_IR_AFTER_OPTIMIZER", files.c_str());
  build.built = build.session->Build(bitcode, "");
  const std::string taken = "WARNING: replace module IR after optimizer : " + file + "\n";
  EXPECT_NE(build.built.log.find(taken), std::string::npos) << build.built.log;
  return build;
}

/// The loop-nest kernels built with a registry of the test's choosing (see
/// BuildWithRegistry) and run against the host models. Its ctest entry runs
/// it with "-loopopt", so that the loop transforms' slots are in the
/// pipeline.
class LoopNestKernelsRoundTripVariant : public LoopNestKernels {
protected:
  void SetUp() override {
    const std::string source =
        ReadFile(std::string(ZEMYX_LOOPNESTS_SOURCE_DIR) + "/loopnests.cl");
    m_bitcode = CompileKernels(source, "-cl-std=CL1.2 -DALL");
    ASSERT_FALSE(m_bitcode.empty());
  }

  /// Builds the kernels with `registry` into m_built.
  void BuildWith(const llvm::PipelinePassRegistry& registry) {
    m_build = BuildWithRegistry(m_bitcode, registry);
    ASSERT_EQ(m_build.built.built, CL_DEV_SUCCESS) << m_build.built.log;
    ASSERT_EQ((*m_build.session)->FinalizeProgram(m_build.built.program), CL_DEV_SUCCESS);
    m_built = m_build.built;
  }

  std::string m_bitcode;
  RegistryBuild m_build;
};

/// The text of each function of a printed module, by name.
std::map<std::string, std::string> FunctionTexts(const std::string& module) {
  std::map<std::string, std::string> texts;
  size_t at = 0;
  while ((at = module.find("\ndefine ", at)) != std::string::npos) {
    const size_t name = module.find('@', at);
    const size_t open = module.find('(', name);
    const size_t end = module.find("\n}\n", at);
    if (name == std::string::npos || open == std::string::npos || end == std::string::npos)
      break;
    texts[module.substr(name + 1, open - name - 1)] = module.substr(at + 1, end + 2 - at);
    at = end;
  }
  return texts;
}

// The harness itself: the default passes, optimised by the test and handed
// to the build, give the object code of the service's own build.
TEST_F(LoopNestKernelsRoundTripVariant, TheDefaultPassesBuildAsTheServiceDoes) {
  BuildWith(llvm::PipelinePassRegistry::getDefault());
  ServiceSession session;
  const BuiltProgram own = session.Build(m_bitcode, "");
  ASSERT_EQ(own.built, CL_DEV_SUCCESS) << own.log;
  const auto replaced = ReadContainer(ServiceSession::Binary(m_built.program));
  const auto built = ReadContainer(ServiceSession::Binary(own.program));
  ASSERT_TRUE(replaced && built);
  ASSERT_TRUE(replaced->Section(".ocl.obj") && built->Section(".ocl.obj"));
  EXPECT_TRUE(*replaced->Section(".ocl.obj") == *built->Section(".ocl.obj"));
}

// Every region of every kernel moved off its normal form and normalised,
// the first iteration of each innermost loop peeled and redundant nodes
// removed, in the pipeline's slot of loop reversal: the changed regions are
// lowered without "-force-hir-cg" (each changed kernel differs from the
// plain "-loopopt" build, which lowers none) and every kernel fills its
// buffers as the host models, so the option-off build, say. So does the
// plain "-loopopt -force-hir-cg" build, which lowers every region
// unchanged: the rewrites changed each kernel's code from it too.
TEST_F(LoopNestKernelsRoundTripVariant, RewrittenLoopsFillTheirBuffersAsTheHostModelsSay) {
  RewrittenLoops seen;
  BuildWith(RewritingRegistry(seen));
  // Every kernel with a counted loop has a region the rewrites change.
  EXPECT_GE(seen.regions, 8u);
  EXPECT_GE(seen.changed, 8u);
  EXPECT_EQ(seen.normalised, seen.shifted);
  EXPECT_GT(seen.aligned, 0u);
  EXPECT_GT(seen.peeled, 0u);
  EXPECT_EQ(seen.failures, "");
  ExpectHostModelResults();
  const std::map<std::string, std::string> rewritten = FunctionTexts(m_build.text);
  const auto expectChanged = [&](const std::string& from, const char* road) {
    const std::map<std::string, std::string> plain = FunctionTexts(from);
    for (std::string name : seen.functions) {
      // A vector variant's code ends in its kernel.
      if (name.rfind("_ZGV", 0) == 0 && !plain.count(name))
        name = name.substr(name.find('_', 4) + 1);
      auto before = plain.find(name), after = rewritten.find(name);
      ASSERT_TRUE(before != plain.end() && after != rewritten.end()) << name;
      EXPECT_NE(before->second, after->second) << name << " against " << road;
    }
  };
  expectChanged(OptimisedAsTheServiceWould(*m_build.session, m_bitcode,
                                           llvm::PipelinePassRegistry::getDefault()),
                "-loopopt");

  ScopedSwitch force("force-hir-cg", true);
  ASSERT_TRUE(force.found());
  BuildWith(llvm::PipelinePassRegistry::getDefault());
  ExpectHostModelResults();
  expectChanged(m_build.text, "-loopopt -force-hir-cg");
}

// The escape loops built by the vectoriser and without it (a transpose size
// of 1): the same counts, bit for bit, and the host model's. The orbits
// leave at different iterations, so the lanes of one vector leave the
// do-while loop apart; the budget-first form once sent the code generator
// into endless recursion (a lane taken from the first active lane was
// thought to differ per lane). Budgets of 0 and below still run once.
TEST(LoopNestKernelsVectoriser, EscapeLoopsCountAsWithoutTheVectoriser) {
  const std::string source =
      ReadFile(std::string(ZEMYX_LOOPNESTS_SOURCE_DIR) + "/loopnests.cl");
  const std::string ir = CompileKernels(
      source, "-cl-std=CL1.2 -DKERNEL_escape -DKERNEL_escape_budget_first");
  ASSERT_FALSE(ir.empty());
  TestOptions scalarOptions;
  scalarOptions.ints[DeviceBackend::CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE] = 1;
  ServiceSession vectorSession, scalarSession(scalarOptions);
  const BuiltProgram vector = vectorSession.Build(ir, "");
  ASSERT_EQ(vector.built, CL_DEV_SUCCESS) << vector.log;
  const BuiltProgram scalar = scalarSession.Build(ir, "");
  ASSERT_EQ(scalar.built, CL_DEV_SUCCESS) << scalar.log;
  for (const char* name : {"escape", "escape_budget_first"}) {
    const std::string said = std::string("Kernel \"") + name + "\" was successfully vectorized";
    EXPECT_NE(vector.log.find(said), std::string::npos) << vector.log;
    EXPECT_EQ(scalar.log.find(said), std::string::npos) << scalar.log;
  }
  ASSERT_EQ(vectorSession->FinalizeProgram(vector.program), CL_DEV_SUCCESS);
  ASSERT_EQ(scalarSession->FinalizeProgram(scalar.program), CL_DEV_SUCCESS);

  // Groups of whole vectors, and groups whose last items run without them
  // (12 at a width of 8); four workers. A group's worth of words after the
  // range must stay as they are.
  constexpr size_t kItems = 64, kSlack = 16;
  std::mt19937 random(106);
  std::vector<int32_t> cx = SmallInts(random, kItems, -600, 200);
  std::vector<int32_t> cy = SmallInts(random, kItems, -300, 300);
  // Points that never leave: their lanes run the whole budget.
  for (size_t g = 0; g < kItems; g += 7)
    cx[g] = cy[g] = 0;
  const auto run = [&](const BuiltProgram& built, const char* name, int budget, size_t global,
                       size_t local) {
    std::vector<int32_t> count(kItems + kSlack, -1);
    std::string error;
    const Kernel* kernel = FindKernel(built.program, name, 4, error);
    EXPECT_NE(kernel, nullptr) << error;
    if (!kernel)
      return count;
    ArgumentBuffer buffer(*kernel);
    buffer.SetInOrder(*kernel, {Address(cx.data()), Address(cy.data()), Address(count.data()),
                                static_cast<uint64_t>(static_cast<uint32_t>(budget))});
    buffer.SetRange({global}, {local}, 4);
    EXPECT_EQ(kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false),
              CL_DEV_SUCCESS);
    for (cl_dev_err_code result : RunAllGroups(*kernel, buffer, 4))
      EXPECT_EQ(result, CL_DEV_SUCCESS) << name;
    return count;
  };
  struct Range {
    size_t global, local;
  };
  for (const Range range : {Range{64, 16}, Range{60, 12}}) {
    for (const bool budgetFirst : {false, true}) {
      const char* name = budgetFirst ? "escape_budget_first" : "escape";
      for (const int budget : {-5, 0, 1, 2, 7, 40}) {
        SCOPED_TRACE(std::string(name) + ", budget " + std::to_string(budget) + ", " +
                     std::to_string(range.global) + " items in groups of " +
                     std::to_string(range.local));
        std::vector<int32_t> expected(kItems + kSlack, -1);
        for (size_t g = 0; g < range.global; ++g) {
          int32_t x = 0, y = 0, k = 0;
          bool more;
          do {
            const int32_t xx = (x * x) >> 8, yy = (y * y) >> 8;
            y = ((2 * x * y) >> 8) + cy[g];
            x = xx - yy + cx[g];
            ++k;
            const bool inside = ((x * x + y * y) >> 8) < 4 * 256;
            more = budgetFirst ? (k < budget && inside) : (inside && k < budget);
          } while (more);
          expected[g] = k;
        }
        const std::vector<int32_t> withVectoriser =
            run(vector, name, budget, range.global, range.local);
        EXPECT_EQ(withVectoriser, run(scalar, name, budget, range.global, range.local));
        EXPECT_EQ(withVectoriser, expected);
      }
    }
  }
}

// The set's kernels that the vectoriser takes and whose work-items write
// only their own words, built with it and without it and run over whole
// vectors and a scalar remainder on four workers: every buffer the same, bit
// for bit. (The host-model tests run groups narrower than a vector.)
TEST(LoopNestKernelsVectoriser, PerItemKernelsGiveTheScalarBuildsBuffers) {
  const std::string source =
      ReadFile(std::string(ZEMYX_LOOPNESTS_SOURCE_DIR) + "/loopnests.cl");
  const std::string ir = CompileKernels(source, "-cl-std=CL1.2 -DALL");
  ASSERT_FALSE(ir.empty());
  TestOptions scalarOptions;
  scalarOptions.ints[DeviceBackend::CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE] = 1;
  ServiceSession vectorSession, scalarSession(scalarOptions);
  const BuiltProgram vector = vectorSession.Build(ir, "");
  ASSERT_EQ(vector.built, CL_DEV_SUCCESS) << vector.log;
  const BuiltProgram scalar = scalarSession.Build(ir, "");
  ASSERT_EQ(scalar.built, CL_DEV_SUCCESS) << scalar.log;
  ASSERT_EQ(vectorSession->FinalizeProgram(vector.program), CL_DEV_SUCCESS);
  ASSERT_EQ(scalarSession->FinalizeProgram(scalar.program), CL_DEV_SUCCESS);

  constexpr size_t kItems = 64;
  // A kernel, its count of 4-byte words per buffer, and its scalar
  // arguments after the buffers.
  struct Case {
    const char* name;
    std::vector<size_t> words;
    std::vector<uint64_t> scalars;
    int low, high;
  };
  const Case cases[] = {
      {"matmul", {kItems * 9, kItems * 9, kItems * 9}, {3}, -3, 3},
      {"reduction", {64, kItems}, {40}, -100, 100},
      {"collatz", {kItems, kItems}, {}, 0, 1000},
      {"search", {16, kItems}, {16, 4}, 0, 9},
      {"search", {16, kItems}, {16, 42}, 0, 9},
  };
  for (const Case& c : cases) {
    const std::string said =
        std::string("Kernel \"") + c.name + "\" was successfully vectorized";
    EXPECT_NE(vector.log.find(said), std::string::npos) << vector.log;
    for (const size_t local : {size_t(16), size_t(12)}) {
      const size_t global = kItems / local * local;
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(global) + " items in groups of " +
                   std::to_string(local));
      std::mt19937 random(static_cast<unsigned>(local));
      std::vector<std::vector<int32_t>> inputs;
      for (size_t words : c.words)
        inputs.push_back(SmallInts(random, words, c.low, c.high));
      if (std::string(c.name) == "matmul")
        for (auto& buffer : inputs)
          for (int32_t& word : buffer)
            word = static_cast<int32_t>(FloatBits(static_cast<float>(word)));
      const auto run = [&](const BuiltProgram& built) {
        std::vector<std::vector<int32_t>> buffers = inputs;
        std::string error;
        const Kernel* kernel =
            FindKernel(built.program, c.name, buffers.size() + c.scalars.size(), error);
        EXPECT_NE(kernel, nullptr) << error;
        if (!kernel)
          return buffers;
        std::vector<uint64_t> arguments;
        for (auto& buffer : buffers)
          arguments.push_back(Address(buffer.data()));
        arguments.insert(arguments.end(), c.scalars.begin(), c.scalars.end());
        ArgumentBuffer buffer(*kernel);
        const llvm::KernelArgument* params = kernel->GetKernelParams();
        for (size_t at = 0; at < arguments.size(); ++at) {
          if (params[at].Size == 4)
            buffer.Set(params[at].Offset, static_cast<uint32_t>(arguments[at]));
          else
            buffer.Set(params[at].Offset, arguments[at]);
        }
        buffer.SetRange({global}, {local}, 4);
        EXPECT_EQ(kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false),
                  CL_DEV_SUCCESS);
        for (cl_dev_err_code result : RunAllGroups(*kernel, buffer, 4))
          EXPECT_EQ(result, CL_DEV_SUCCESS) << c.name;
        return buffers;
      };
      EXPECT_EQ(run(vector), run(scalar));
    }
  }
}

/// A seeded generator of loop nests in OpenCL C: kernel `nest<seed>` runs a
/// nest 1 to 4 deep per work-item, its loops with int, long or uint IVs,
/// constant or argument bounds, forward, reversed or by two; bodies read
/// `in`, sum into an unsigned and a float accumulator, store into the
/// work-item's own 256 words of `out`, branch on ifs and switches and leave
/// loops early. Unsigned arithmetic and masked indices keep every kernel
/// free of undefined behaviour and inside its buffers.
class NestGenerator {
public:
  explicit NestGenerator(unsigned seed) : m_random(seed), m_seed(seed) {}

  std::string Kernel() {
    m_text.clear();
    m_text += "kernel void nest" + std::to_string(m_seed) +
              "(global uint* out, global const uint* in, global float* fout, int n, int m) {\n"
              "  const uint g = (uint)get_global_id(0);\n"
              "  uint acc = g;\n  float facc = 0.0f;\n";
    Loop(0, Pick(1, 4));
    m_text += "  out[1024 + g] = acc;\n  fout[g] = facc;\n}\n";
    return m_text;
  }

private:
  /// One draw. Two draws in one expression would come in the order the
  /// compiler gives its operands: each is made in a statement of its own,
  /// so that a seed gives one kernel whichever compiler built the test.
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
  std::string Indent(unsigned level) const { return std::string(2 * (level + 1), ' '); }

  /// A subscript over the IVs in scope, as an unsigned.
  std::string Index() {
    std::string text = "(uint)(" + std::to_string(Pick(0, 9));
    for (unsigned level = 0; level < m_ivs; ++level)
      if (Pick(0, 2))
        text += " + " + std::to_string(Pick(1, 5)) + "u * (uint)i" + std::to_string(level);
    return text + ")";
  }
  std::string Read() { return "in[" + Index() + " & 1023u]"; }

  void Statement(unsigned level, unsigned depthLeft, bool inLoop) {
    const std::string at = Indent(level);
    switch (Pick(0, inLoop && depthLeft ? 7 : 6)) {
    case 0:
    case 1: {
      const std::string factor = std::to_string(Pick(1, 9));
      m_text += at + "acc += " + Read() + " * " + factor + "u;\n";
      return;
    }
    case 2: {
      const std::string mask = std::to_string(Pick(0, 99));
      m_text += at + "out[g * 256u + (" + Index() + " & 255u)] = acc ^ " + mask + "u;\n";
      return;
    }
    case 3:
      m_text += at + "facc += (float)(" + Read() + " & 7u) * 0.5f;\n";
      return;
    case 4: {
      const std::string value = std::to_string(Pick(0, 3));
      m_text += at + "if ((" + Read() + " & 3u) == " + value + "u) {\n";
      Statement(level + 1, 0, inLoop);
      m_text += at + "} else {\n";
      Statement(level + 1, 0, inLoop);
      m_text += at + "}\n";
      return;
    }
    case 5:
      m_text += at + "switch (" + Read() + " & 3u) {\n";
      for (const char* label : {"case 0:", "case 2:", "default:"}) {
        m_text += at + label + "\n";
        Statement(level + 1, 0, inLoop);
        m_text += at + "  break;\n";
      }
      m_text += at + "}\n";
      return;
    case 6:
      if (inLoop) {
        const std::string value = std::to_string(Pick(10, 15));
        m_text += at + "if (" + Read() + " == " + value + "u) break;\n";
        return;
      }
      m_text += at + "acc ^= " + Read() + ";\n";
      return;
    default:
      Loop(level, depthLeft);
    }
  }

  /// One loop at `level`, with `depth` loops in all down from it.
  void Loop(unsigned level, unsigned depth) {
    if (depth == 0)
      return;
    const std::string at = Indent(level);
    const std::string iv = "i" + std::to_string(m_ivs);
    const char* types[] = {"int", "long", "uint"};
    const std::string type = types[Pick(0, 2)];
    std::string bound = std::to_string(Pick(1, 6));
    if (Pick(0, 1))
      bound = "((" + std::string(Pick(0, 1) ? "n" : "m") + " & 3) + " + bound + ")";
    const int shape = Pick(0, 2);
    if (shape == 0)
      m_text += at + "for (" + type + " " + iv + " = 0; " + iv + " < (" + type + ")" + bound + "; " +
                iv + "++) {\n";
    else if (shape == 1 && type != "uint")
      m_text += at + "for (" + type + " " + iv + " = (" + type + ")" + bound + " - 1; " + iv +
                " >= 0; " + iv + "--) {\n";
    else if (shape == 1)
      m_text += at + "for (uint " + iv + " = (uint)" + bound + "; " + iv + "-- > 0u;) {\n";
    else
      m_text += at + "for (" + type + " " + iv + " = 0; " + iv + " < (" + type + ")" + bound +
                " * 2; " + iv + " += 2) {\n";
    ++m_ivs;
    const int statements = Pick(1, 3);
    bool inner = false;
    for (int k = 0; k < statements; ++k)
      Statement(level + 1, depth - 1, true);
    if (depth > 1 && Pick(0, 1)) {
      Loop(level + 1, depth - 1);
      inner = true;
    }
    if (!inner || Pick(0, 1))
      Statement(level + 1, 0, true);
    --m_ivs;
    m_text += at + "}\n";
  }

  std::mt19937 m_random;
  unsigned m_seed;
  unsigned m_ivs = 0;
  std::string m_text;
};

/// The seeds: ZEMYX_GENERATED_NESTS="first,count" (default 1, 48).
std::pair<unsigned, unsigned> GeneratedSeeds() {
  unsigned first = 1, count = 48;
  if (const char* range = std::getenv("ZEMYX_GENERATED_NESTS"))
    std::sscanf(range, "%u,%u", &first, &count);
  return {first, count};
}

/// A finalised program built from bitcode; null, with a failure said, when
/// the build fails.
using ProgramMaker =
    std::function<const DeviceBackend::ICLDevBackendProgram_*(const std::string& bitcode)>;

/// Generated nests: the process without loop-optimiser options writes every
/// kernel's buffers, as run from the program `make` builds, to
/// ZEMYX_GENERATED_NESTS_FILE; the processes with the loop optimiser's roads
/// (CL_CONFIG_LLVM_OPTIONS) read it and must give the same bytes, kernel by
/// kernel.
void ExpectGeneratedNestBuffers(const ProgramMaker& make) {
  const char* file = std::getenv("ZEMYX_GENERATED_NESTS_FILE");
  ASSERT_NE(file, nullptr) << "set ZEMYX_GENERATED_NESTS_FILE";
  const char* options = std::getenv("CL_CONFIG_LLVM_OPTIONS");
  const bool writing = !options || !*options;
  const auto [first, count] = GeneratedSeeds();
  std::string source;
  for (unsigned seed = first; seed < first + count; ++seed)
    source += NestGenerator(seed).Kernel();
  const std::string ir = CompileKernels(source, "-cl-std=CL1.2");
  ASSERT_FALSE(ir.empty()) << source;
  const DeviceBackend::ICLDevBackendProgram_* program = make(ir);
  ASSERT_NE(program, nullptr);

  constexpr size_t kItems = 4;
  std::string bytes;
  for (unsigned seed = first; seed < first + count; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint32_t> word(0, 15);
    std::vector<uint32_t> in(1024), out(1024 + kItems, 0);
    for (uint32_t& w : in)
      w = word(random);
    std::vector<float> fout(kItems, 0.0f);
    const int n = std::uniform_int_distribution<int>(0, 7)(random);
    const int m = std::uniform_int_distribution<int>(0, 7)(random);
    const std::string name = "nest" + std::to_string(seed);
    std::string error;
    const Kernel* kernel = FindKernel(program, name.c_str(), 5, error);
    ASSERT_NE(kernel, nullptr) << error;
    ArgumentBuffer buffer(*kernel);
    buffer.SetInOrder(*kernel, {Address(out.data()), Address(in.data()), Address(fout.data()),
                                static_cast<uint64_t>(n), static_cast<uint64_t>(m)});
    buffer.SetRange({kItems}, {kItems}, 1);
    ASSERT_EQ(kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false),
              CL_DEV_SUCCESS);
    for (cl_dev_err_code result : RunAllGroups(*kernel, buffer, 1))
      ASSERT_EQ(result, CL_DEV_SUCCESS) << name;
    bytes.append(reinterpret_cast<const char*>(out.data()), out.size() * sizeof(uint32_t));
    bytes.append(reinterpret_cast<const char*>(fout.data()), fout.size() * sizeof(float));
  }
  if (writing) {
    std::FILE* f = std::fopen(file, "wb");
    ASSERT_NE(f, nullptr) << file;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return;
  }
  const std::string expected = ReadFile(file);
  ASSERT_EQ(expected.size(), bytes.size()) << "written by another seed range";
  const size_t perKernel = (1024 + kItems) * sizeof(uint32_t) + kItems * sizeof(float);
  for (unsigned k = 0; k < count; ++k)
    EXPECT_EQ(std::memcmp(expected.data() + k * perKernel, bytes.data() + k * perKernel,
                          perKernel),
              0)
        << "nest" << (first + k) << " under " << options << ":\n"
        << NestGenerator(first + k).Kernel();
}

TEST(GeneratedLoopNestsVariant, GiveTheBuffersOfTheBuildWithoutTheLoopOptimiser) {
  ServiceSession session;
  ExpectGeneratedNestBuffers([&session](const std::string& bitcode) {
    const BuiltProgram built = session.Build(bitcode, "");
    EXPECT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    const bool finalised =
        built.built == CL_DEV_SUCCESS && session->FinalizeProgram(built.program) == CL_DEV_SUCCESS;
    EXPECT_TRUE(finalised);
    return finalised ? built.program : nullptr;
  });
}

// The generated nests with their loops rewritten as the loop-nest kernels'
// are (RewriteEveryLoopPass): the same bytes.
TEST(GeneratedLoopNestsRewrittenVariant, GiveTheBuffersOfTheBuildWithoutTheLoopOptimiser) {
  RewrittenLoops seen;
  const llvm::PipelinePassRegistry rewriting = RewritingRegistry(seen);
  RegistryBuild build;
  ExpectGeneratedNestBuffers([&](const std::string& bitcode) {
    build = BuildWithRegistry(bitcode, rewriting);
    EXPECT_EQ(build.built.built, CL_DEV_SUCCESS) << build.built.log;
    const bool finalised = build.built.built == CL_DEV_SUCCESS &&
                           (*build.session)->FinalizeProgram(build.built.program) == CL_DEV_SUCCESS;
    EXPECT_TRUE(finalised);
    return finalised ? build.built.program : nullptr;
  });
  EXPECT_GT(seen.normalised, 0u);
  EXPECT_GT(seen.aligned, 0u);
  EXPECT_GT(seen.peeled, 0u);
  EXPECT_EQ(seen.failures, "");
}
} // namespace
