//===- WGBoundariesJitTest.cpp - Guards and clamps out of the group loops -===//
//
// Clang 22 kernels with id guards and id clamps, simplified as the pipeline
// does before the boundaries pass. First the boundaries functions alone,
// JIT-compiled with host geometry functions and called for chosen groups;
// then the whole work-group chain, whose results must equal a host
// reference over the geometry table and over ranges four times the data.
//
//===----------------------------------------------------------------------===//

#include "KernelPassHarness.h"
#include "WorkGroupGeometry.h"
#include "WorkGroupLaunch.h"

#include "Utils/LoopUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/Support/CommandLine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace llvm;
using namespace geometry;

namespace {

const std::string Fixture = std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/clang22/boundaries.ll";

/// What the pipeline has done to a kernel when the boundaries pass runs.
const char *const Simplified =
    "sycl-kernel-collapse-stubs,sycl-kernel-equalizer,sycl-kernel-linear-id-resolver,"
    "sycl-kernel-resolve-var-tid-call,default<O2>,sycl-kernel-analysis,function(simplifycfg),"
    "sycl-kernel-wg-loop-bound";

//===----------------------------------------------------------------------===//
// The boundaries functions alone
//===----------------------------------------------------------------------===//

/// The group a host geometry call answers for.
thread_local Dims HostLocalSize, HostBaseGid, HostGlobalSize, HostGlobalOffset;

extern "C" uint64_t hostLocalSize(uint32_t D) { return D < 3 ? HostLocalSize[D] : 1; }
extern "C" uint64_t hostBaseGid(uint32_t D) { return D < 3 ? HostBaseGid[D] : 0; }
extern "C" uint64_t hostGlobalSize(uint32_t D) { return D < 3 ? HostGlobalSize[D] : 1; }
extern "C" uint64_t hostGlobalOffset(uint32_t D) { return D < 3 ? HostGlobalOffset[D] : 0; }

using Probe = void(uint64_t *Result, const uint64_t *Arguments);

/// Compiles the boundaries functions of the fixture, each behind a probe
/// "probe." + kernel name that reads the kernel's arguments from an array of
/// 64-bit values and stores the 7 results. Everything else loses its body.
class BoundariesFunctions : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    auto context = std::make_unique<LLVMContext>();
    // Guards and clamps of (int)get_global_id(0) bound the id only where the
    // ids stay below 2^31, as these groups' ids do; by default they stay in
    // their kernels (the chain below runs them so).
    const char *promise = "sycl-less-than-two-gig-max-global-work-size";
    cl::getRegisteredOptions()[promise]->addOccurrence(0, promise, "true");
    std::unique_ptr<Module> M = harness::runPassesOnFile(Fixture, Simplified, *context, s_error);
    cl::getRegisteredOptions()[promise]->addOccurrence(0, promise, "auto");
    if (!M)
      return;
    SmallVector<Function *, 16> bounds;
    for (Function &F : *M)
      if (WGBoundDecoder::isWGBoundFunction(F.getName()) && !F.isDeclaration())
        bounds.push_back(&F);
      else if (!F.isDeclaration())
        F.deleteBody();
    for (Function *F : bounds) {
      s_names.insert(F->getName().str());
      IRBuilder<> b(*context);
      auto *ptrTy = b.getPtrTy();
      Function *probe = Function::Create(
          FunctionType::get(b.getVoidTy(), {ptrTy, ptrTy}, false), GlobalValue::ExternalLinkage,
          "probe." + F->getName().drop_front(strlen("WG.boundaries.")), M.get());
      b.SetInsertPoint(BasicBlock::Create(*context, "entry", probe));
      SmallVector<Value *, 8> arguments;
      for (Argument &a : F->args()) {
        Value *slot = b.CreateConstGEP1_64(b.getInt64Ty(), probe->getArg(1), a.getArgNo());
        Value *value = b.CreateLoad(b.getInt64Ty(), slot);
        arguments.push_back(a.getType()->isPointerTy() ? b.CreateIntToPtr(value, a.getType())
                                                       : b.CreateTrunc(value, a.getType()));
      }
      Value *result = b.CreateCall(F, arguments);
      for (unsigned i = 0; i < 7; ++i)
        b.CreateStore(b.CreateExtractValue(result, i),
                      b.CreateConstGEP1_64(b.getInt64Ty(), probe->getArg(0), i));
      b.CreateRetVoid();
    }
    s_jit = std::make_unique<harness::KernelJit>();
    if (!(s_error = s_jit->error()).empty())
      return;
    for (auto [name, host] : {std::pair<const char *, void *>{"_Z14get_local_sizej",
                                                              reinterpret_cast<void *>(&hostLocalSize)},
                              {"get_base_global_id.", reinterpret_cast<void *>(&hostBaseGid)},
                              {"_Z15get_global_sizej", reinterpret_cast<void *>(&hostGlobalSize)},
                              {"_Z17get_global_offsetj", reinterpret_cast<void *>(&hostGlobalOffset)}})
      if (s_error.empty())
        s_error = s_jit->defineSymbol(name, host);
    if (s_error.empty())
      s_error = s_jit->addModule(std::move(M), std::move(context));
  }
  static void TearDownTestSuite() { s_jit.reset(); }

  static std::string s_error;
  static std::set<std::string> s_names;
  static std::unique_ptr<harness::KernelJit> s_jit;
};

std::string BoundariesFunctions::s_error;
std::set<std::string> BoundariesFunctions::s_names;
std::unique_ptr<harness::KernelJit> BoundariesFunctions::s_jit;

/// Flag, then first id and count of dimensions 0, 1 and 2.
using Boundaries = std::array<uint64_t, 7>;

struct BoundaryCase {
  const char *Kernel;
  std::vector<uint64_t> Arguments;
  NDRange Range;
  Dims Group;
  uint64_t Flag;
  /// First id and count of dimensions 0 and 1; dimension 2 is never bounded.
  uint64_t First0, Count0, First1, Count1;
};

constexpr uint64_t minus(int64_t V) { return static_cast<uint64_t>(V); }

const NDRange OneD{1, {64, 1, 1}, {16, 1, 1}, {0, 0, 0}};
const NDRange TwoD{2, {12, 9, 1}, {4, 3, 1}, {0, 0, 0}};

const BoundaryCase BoundaryCases[] = {
    // if (i >= n) return; with int i and n: dimension 0 ends at n.
    {"guard_i32", {0, 0, 20}, OneD, {0, 0, 0}, 1, 0, 16, 0, 1},
    {"guard_i32", {0, 0, 20}, OneD, {1, 0, 0}, 1, 16, 4, 0, 1},
    {"guard_i32", {0, 0, 20}, OneD, {2, 0, 0}, 0, 32, minus(-12), 0, 1},
    {"guard_i32", {0, 0, 0}, OneD, {0, 0, 0}, 0, 0, 0, 0, 1},
    {"guard_i32", {0, 0, minus(-5)}, OneD, {0, 0, 0}, 0, 0, minus(-5), 0, 1},
    {"guard_u64", {0, 0, 33}, OneD, {2, 0, 0}, 1, 32, 1, 0, 1},
    // x >= w || y >= h: both bounds at once.
    {"guard_2d", {0, 5, 4}, TwoD, {1, 1, 0}, 1, 4, 1, 3, 1},
    {"guard_2d", {0, 5, 4}, TwoD, {0, 0, 0}, 1, 0, 4, 0, 3},
    {"guard_2d", {0, 5, 4}, TwoD, {2, 0, 0}, 0, 8, minus(-3), 0, 3},
    {"guard_2d", {0, 5, 4}, TwoD, {0, 2, 0}, 0, 0, 4, 6, minus(-2)},
    // A local-id guard bounds the group's own ids.
    {"guard_local", {0, 3}, OneD, {1, 0, 0}, 1, 16, 3, 0, 1},
    {"guard_local", {0, 0}, OneD, {1, 0, 0}, 0, 16, 0, 0, 1},
    // id - 4 >= 10 unsigned: ids 4 to 13.
    {"guard_offset", {0}, OneD, {0, 0, 0}, 1, 4, 10, 0, 1},
    {"guard_offset", {0}, OneD, {1, 0, 0}, 0, 16, minus(-2), 0, 1},
    {"uniform_exit", {0, 1}, OneD, {1, 0, 0}, 0, 16, 16, 0, 1},
    {"uniform_exit", {0, 0}, OneD, {1, 0, 0}, 1, 16, 16, 0, 1},
    // min(id, n - 1): an inclusive upper bound n - 1.
    {"clamp_min", {0, 0, 20}, OneD, {1, 0, 0}, 1, 16, 4, 0, 1},
    {"clamp_min", {0, 0, 20}, OneD, {3, 0, 0}, 0, 48, minus(-28), 0, 1},
    // n - 1 wraps to the largest id: nothing is clamped.
    {"clamp_min", {0, 0, 0}, OneD, {1, 0, 0}, 1, 16, 16, 0, 1},
    // id < n ? id : n: an inclusive upper bound n.
    {"clamp_select", {0, 0, 20}, OneD, {1, 0, 0}, 1, 16, 5, 0, 1},
    // max((int)id, first): an inclusive lower bound.
    {"clamp_max_i32", {0, 0, 20}, OneD, {1, 0, 0}, 1, 20, 12, 0, 1},
    {"clamp_max_i32", {0, 0, 20}, OneD, {0, 0, 0}, 0, 20, minus(-4), 0, 1},
    {"clamp_max_i32", {0, 0, minus(-3)}, OneD, {0, 0, 0}, 1, 0, 16, 0, 1},
    // Every id clamps to 100, past the ND-range: its last id still runs.
    {"clamp_max_i32", {0, 0, 100}, OneD, {3, 0, 0}, 1, 63, 1, 0, 1},
    {"clamp_max_i32", {0, 0, 100}, OneD, {2, 0, 0}, 0, 63, minus(-15), 0, 1},
};

TEST_F(BoundariesFunctions, GiveTheRangeWithWorkOfEachGroup) {
  ASSERT_EQ(s_error, "");
  for (const BoundaryCase &c : BoundaryCases) {
    SCOPED_TRACE(std::string(c.Kernel) + ", group " + std::to_string(c.Group[0]) + " " +
                 std::to_string(c.Group[1]) + ", " + rangeName(c.Range));
    std::string error;
    auto *probe =
        reinterpret_cast<Probe *>(s_jit->lookup(std::string("probe.") + c.Kernel, &error));
    ASSERT_NE(probe, nullptr) << error;
    for (unsigned d = 0; d < 3; ++d) {
      HostLocalSize[d] = groupLocalSize(c.Range, d, c.Group[d]);
      HostBaseGid[d] = c.Group[d] * c.Range.Local[d] + c.Range.Offset[d];
      HostGlobalSize[d] = c.Range.Global[d];
      HostGlobalOffset[d] = c.Range.Offset[d];
    }
    Boundaries result{};
    probe(result.data(), c.Arguments.data());
    result[0] = result[0] != 0;
    EXPECT_EQ(result, (Boundaries{c.Flag, c.First0, c.Count0, c.First1, c.Count1,
                                  HostBaseGid[2], HostLocalSize[2]}));
  }
}

// Clamps whose dropped work-items still print, count atomically, write the
// cell of their group or call a function that reads their ids keep their
// clamp; every other kernel of the fixture gets a boundaries function.
TEST_F(BoundariesFunctions, OnlyKernelsThatLoseNothing) {
  ASSERT_EQ(s_error, "");
  const std::set<std::string> expected{
      "WG.boundaries.guard_i32",   "WG.boundaries.guard_u64",    "WG.boundaries.guard_2d",
      "WG.boundaries.guard_local", "WG.boundaries.guard_offset", "WG.boundaries.uniform_exit",
      "WG.boundaries.clamp_min",   "WG.boundaries.clamp_select", "WG.boundaries.clamp_max_i32",
      "WG.boundaries.guard_below"};
  EXPECT_EQ(s_names, expected);
}

//===----------------------------------------------------------------------===//
// The whole chain
//===----------------------------------------------------------------------===//

std::string chainFor(bool Optimised) {
  std::string pipeline = std::string(Simplified) +
                         ",sycl-kernel-deduce-max-dim,sycl-kernel-wgloop-creator,"
                         "sycl-kernel-add-implicit-args,sycl-kernel-resolve-wi-call,"
                         "sycl-kernel-local-buffers,sycl-kernel-prepare-args";
  return Optimised ? pipeline + ",default<O2>" : pipeline;
}

uint64_t address(const void *P) { return reinterpret_cast<uint64_t>(P); }

// The library built-ins the fixture calls, as the host has them.
extern "C" uint64_t hostMinULong(uint64_t A, uint64_t B) { return A < B ? A : B; }
extern "C" int32_t hostMaxInt(int32_t A, int32_t B) { return A > B ? A : B; }
extern "C" int32_t hostAtomicInc(int32_t *P) { return __atomic_fetch_add(P, 1, __ATOMIC_SEQ_CST); }

/// The fixture through the chain, compiled once per process and variant.
launch::CompiledModule &compiledChain(bool Optimised) {
  static std::map<bool, std::unique_ptr<launch::CompiledModule>> cache;
  std::unique_ptr<launch::CompiledModule> &entry = cache[Optimised];
  if (entry)
    return *entry;
  entry = std::make_unique<launch::CompiledModule>();
  launch::CompiledModule &result = *entry;
  auto context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M =
      harness::runPassesOnFile(Fixture, chainFor(Optimised), *context, result.Error);
  if (!M)
    return result;
  for (Function *kernel : SYCLKernelMetadataAPI::KernelList(M.get()).getList())
    result.Kernels[kernel->getName().str()].Layout = launch::KernelLayout::of(kernel);
  result.Jit = std::make_unique<harness::KernelJit>(/*EmulatedTLS=*/true);
  if (!(result.Error = result.Jit->error()).empty())
    return result;
  for (auto [name, host] : {std::pair<const char *, void *>{"_Z3minmm", reinterpret_cast<void *>(&hostMinULong)},
                            {"_Z3maxii", reinterpret_cast<void *>(&hostMaxInt)},
                            {"_Z10atomic_incPU3AS1Vi", reinterpret_cast<void *>(&hostAtomicInc)}})
    if (!(result.Error = result.Jit->defineSymbol(name, host)).empty())
      return result;
  if (!(result.Error = result.Jit->addModule(std::move(M), std::move(context))).empty())
    return result;
  for (auto &[name, kernel] : result.Kernels) {
    std::string failed;
    kernel.Code = reinterpret_cast<launch::Entry *>(result.Jit->lookup(name, &failed));
    if (!kernel.Code) {
      result.Error = name + ": " + failed;
      break;
    }
  }
  return result;
}

/// The geometry table, plus ranges four times the data the guards let
/// through.
std::vector<NDRange> rangesOfFourN() {
  std::vector<NDRange> ranges(std::begin(Ranges), std::end(Ranges));
  ranges.push_back({1, {64, 1, 1}, {16, 1, 1}, {0, 0, 0}});
  ranges.push_back({1, {80, 1, 1}, {8, 1, 1}, {3, 0, 0}});
  ranges.push_back({2, {20, 12, 1}, {4, 4, 1}, {1, 2, 0}});
  return ranges;
}

/// Values of n for a range: a quarter of dimension 0, none, all of it, one
/// past the end, and one in the middle of a group.
std::vector<int64_t> limitsFor(const NDRange &R) {
  const int64_t end = static_cast<int64_t>(R.Global[0] + R.Offset[0]);
  return {end / 4, 0, end, end + 1, static_cast<int64_t>(R.Offset[0] + R.Local[0] / 2 + 1)};
}

class BoundariesChain : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    launch::CompiledModule &c = compiledChain(GetParam());
    ASSERT_EQ(c.Error, "");
    m_compiled = &c;
  }
  const launch::CompiledKernel &kernel(const std::string &Name) {
    return m_compiled->Kernels.at(Name);
  }
  void run(const std::string &Name, const NDRange &R, const std::vector<uint64_t> &Values,
           launch::LaunchMode Mode = {}) {
    EXPECT_EQ(launch::runGroups(kernel(Name).Code, kernel(Name).Layout, R, Values, Mode), 0u)
        << "groups overran the end of their block";
  }
  launch::CompiledModule *m_compiled = nullptr;
};

/// Every work-item of `R`, with its ids.
void forEachItem(const NDRange &R, const std::function<void(const WorkItem &)> &Body) {
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    for (const WorkItem &wi : items)
      Body(wi);
  });
}

// Each kernel's output equals what its source says, with the guard or clamp
// run per work-item, for every range and limit.
TEST_P(BoundariesChain, GuardsAndClampsGiveTheHostResults) {
  for (const NDRange &R : rangesOfFourN()) {
    const size_t cells = std::max<size_t>(bufferSize(R), 64 * 64) + 2;
    const std::vector<int32_t> in = [&] {
      std::vector<int32_t> v(cells);
      for (size_t i = 0; i < cells; ++i)
        v[i] = static_cast<int32_t>((i * 7919 + 13) % 1000) - 500;
      return v;
    }();
    for (int64_t n : limitsFor(R)) {
      SCOPED_TRACE(rangeName(R) + ", n " + std::to_string(n));
      const uint64_t un = static_cast<uint64_t>(n);
      struct Row {
        const char *Kernel;
        bool TakesInput; ///< the first argument is `in`, the next `out`
        std::vector<uint64_t> Rest;
        std::function<void(std::vector<int32_t> &, const WorkItem &)> Reference;
      };
      const Row rows[] = {
          {"guard_i32", true, {un},
           [&](std::vector<int32_t> &out, const WorkItem &wi) {
             int32_t i = static_cast<int32_t>(wi.globalId(0));
             if (i < n)
               out[i] = in[i] * 2 + 1;
           }},
          {"guard_u64", true, {un},
           [&](std::vector<int32_t> &out, const WorkItem &wi) {
             if (wi.globalId(0) < un)
               out[wi.globalId(0)] = in[wi.globalId(0)] - 7;
           }},
          {"guard_2d", false, {un, un / 2},
           [&](std::vector<int32_t> &out, const WorkItem &wi) {
             int32_t x = static_cast<int32_t>(wi.globalId(0)),
                     y = static_cast<int32_t>(wi.globalId(1));
             if (x < n && y < n / 2)
               out[y * 64 + x] = x * 100 + y;
           }},
          {"guard_local", false, {un % 5},
           [&](std::vector<int32_t> &out, const WorkItem &wi) {
             if (wi.Local[0] < un % 5)
               out[wi.globalId(0)] = static_cast<int32_t>(wi.Local[0]) + 1;
           }},
          // n 0 passes the largest ulong: no id lies past it, and a lower
          // bound one past it must not wrap around to id 0.
          {"guard_below", false, {un - 1},
           [&](std::vector<int32_t> &out, const WorkItem &wi) {
             if (wi.globalId(0) > un - 1)
               out[wi.globalId(0)] = 4;
           }},
          {"guard_offset", false, {},
           [&](std::vector<int32_t> &out, const WorkItem &wi) {
             if (wi.globalId(0) - 4 < 10)
               out[wi.globalId(0)] = 5;
           }},
          {"uniform_exit", false, {un & 1},
           [&](std::vector<int32_t> &out, const WorkItem &wi) {
             if (!(un & 1))
               out[wi.globalId(0)] = 3;
           }},
          {"clamp_min", true, {un},
           [&](std::vector<int32_t> &out, const WorkItem &wi) {
             uint64_t i = std::min<uint64_t>(wi.globalId(0), un - 1);
             if (i < cells)
               out[i] = in[i] + 1;
           }},
          {"clamp_select", true, {un},
           [&](std::vector<int32_t> &out, const WorkItem &wi) {
             uint64_t i = std::min<uint64_t>(wi.globalId(0), un);
             out[i] = in[i] * 3;
           }},
          {"clamp_max_i32", true, {un},
           [&](std::vector<int32_t> &out, const WorkItem &wi) {
             int32_t i = std::max<int32_t>(static_cast<int32_t>(wi.globalId(0)),
                                           static_cast<int32_t>(n));
             out[i] = in[i] + 9;
           }},
      };
      for (const Row &row : rows)
        for (launch::LaunchMode mode : {launch::LaunchMode{true, false}, {false, true}}) {
          std::vector<int32_t> expected(cells, -1), out(cells, -1);
          forEachItem(R, [&](const WorkItem &wi) { row.Reference(expected, wi); });
          std::vector<uint64_t> values;
          if (row.TakesInput)
            values.push_back(address(in.data()));
          values.push_back(address(out.data()));
          values.insert(values.end(), row.Rest.begin(), row.Rest.end());
          run(row.Kernel, R, values, mode);
          EXPECT_EQ(out, expected) << row.Kernel << ", " << launch::modeName(mode);
        }
    }
  }
}

// Global 8, local 2, n 4: work-items past the clamp still print, write the
// cell of their group, and have a called function write their own cell.
TEST_P(BoundariesChain, ClampsKeepWorkItemsThatDoSomethingOfTheirOwn) {
  const NDRange R{1, {8, 1, 1}, {2, 1, 1}, {0, 0, 0}};
  {
    std::vector<int32_t> out(8, 0);
    run("clamp_group_cell", R, {address(out.data()), 4});
    EXPECT_EQ(out, (std::vector<int32_t>{2, 4, 4, 4, 0, 0, 0, 0}));
  }
  {
    std::vector<int32_t> out(72, 0);
    run("clamp_callee", R, {address(out.data()), 4});
    std::vector<int32_t> expected(72, 0);
    for (int i = 0; i < 8; ++i)
      expected[i] = 1;
    for (int i = 64; i < 68; ++i)
      expected[i] = 2;
    EXPECT_EQ(out, expected);
  }
  {
    std::vector<int32_t> out(8, 0);
    int32_t count = 0;
    run("clamp_atomic", R, {address(out.data()), address(&count), 4});
    EXPECT_EQ(count, 8);
    EXPECT_EQ(out, (std::vector<int32_t>{1, 1, 1, 1, 0, 0, 0, 0}));
  }
  // printf writes to the process's standard output: the kernel runs in a
  // forked child whose output goes to a file.
  char path[] = "/tmp/zemyx-clamp-printf-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::fflush(stdout);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(fd, STDOUT_FILENO);
    run("clamp_printf", R, {4});
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 2 : 0);
  }
  close(fd);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream file(path);
  std::multiset<std::string> lines;
  for (std::string line; std::getline(file, line);)
    lines.insert(line);
  unlink(path);
  EXPECT_EQ(lines, (std::multiset<std::string>{"clamped 0", "clamped 1", "clamped 2",
                                                "clamped 3", "clamped 3", "clamped 3",
                                                "clamped 3", "clamped 3"}));
}

INSTANTIATE_TEST_SUITE_P(Chain, BoundariesChain, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "O2" : "chain");
                         });

} // namespace
