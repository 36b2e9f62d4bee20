//===- WorkGroupJitTest.cpp - Barrier-free kernels, one entry call per group ===//
//
// Clang 22 kernels go through the work-group chain (stub collapse, the
// analyses, the work-group loops, implicit arguments or their thread-local
// globals, work-item queries, local buffers, the entry wrapper), are compiled
// by the JIT and called once per work-group the way the kernel runner calls
// them: an argument buffer laid out from "kernel_arg_properties" and completed
// by the runner's own fill code, the group record, and a memory block of the
// runner's size or none. Every result is compared with a host reference.
//
//===----------------------------------------------------------------------===//

#include "KernelPassHarness.h"
#include "WorkGroupGeometry.h"
#include "WorkGroupLaunch.h"

#include "metadata/KernelMetadataAPI.h"


#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace llvm;
using namespace geometry;
using Zemyx::OpenCL::DeviceBackend::UniformKernelArgs;

namespace {

/// The chain up to the work-group loops, then one of the two implicit-argument
/// modes, then the passes that need them.
const char *const LoopChain =
    "sycl-kernel-collapse-stubs,sycl-kernel-equalizer,sycl-kernel-linear-id-resolver,"
    "sycl-kernel-resolve-var-tid-call,sycl-kernel-analysis,sycl-kernel-wg-loop-bound,"
    "sycl-kernel-deduce-max-dim,"
    "sycl-kernel-wgloop-creator";
const char *const EntryChain =
    "sycl-kernel-resolve-wi-call,sycl-kernel-local-buffers,sycl-kernel-prepare-args";

/// One way of compiling the fixture.
struct Variant {
  const char *Fixture; ///< under lit/Inputs/clang22
  bool ThreadLocal;    ///< implicit arguments in thread-local globals
  bool Optimised;      ///< LLVM's O2 after the chain
  bool OpenCL12;       ///< the fixture is OpenCL C 1.2
};

std::string variantName(const ::testing::TestParamInfo<Variant> &info) {
  std::string name = info.param.Fixture;
  for (char &c : name)
    if (!isalnum(static_cast<unsigned char>(c)))
      c = '_';
  name += info.param.ThreadLocal ? "_tls" : "_args";
  name += info.param.Optimised ? "_O2" : "_chain";
  return name;
}

std::string pipelineFor(const Variant &V) {
  std::string pipeline = std::string(LoopChain) + "," +
                         (V.ThreadLocal ? "sycl-kernel-add-tls-globals"
                                        : "sycl-kernel-add-implicit-args") +
                         "," + EntryChain;
  return V.Optimised ? pipeline + ",default<O2>" : pipeline;
}

/// Compiles `V` once per process.
launch::CompiledModule &compiled(const Variant &V) {
  return launch::compileOnce(std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/clang22/" + V.Fixture,
                             pipelineFor(V));
}

using launch::CompiledKernel;
using launch::LaunchMode;
using launch::modeName;

/// Calls the entry once per group of `R`. With a block, canary bytes after it
/// must survive; `OnGroup` sees each group's block (null without one).
void launch(const CompiledKernel &K, const NDRange &R, const std::vector<uint64_t> &Values,
            LaunchMode Mode, const launch::GroupObserver &OnGroup = nullptr) {
  EXPECT_EQ(Values.size(), K.Layout.Arguments.size());
  EXPECT_EQ(launch::runGroups(K.Code, K.Layout, R, Values, Mode, OnGroup), 0u)
      << "groups overran the end of their block";
}

uint64_t address(const void *P) { return reinterpret_cast<uint64_t>(P); }

class WorkGroupKernels : public ::testing::TestWithParam<Variant> {
protected:
  void SetUp() override {
    launch::CompiledModule &c = compiled(GetParam());
    ASSERT_EQ(c.Error, "");
    m_compiled = &c;
  }

  const CompiledKernel &kernel(const std::string &Name) {
    return m_compiled->Kernels.at(Name);
  }

  /// The ranges this variant runs: OpenCL C 1.2 has no partial groups.
  std::vector<const NDRange *> ranges() const {
    std::vector<const NDRange *> result;
    for (const NDRange &R : Ranges)
      if (!GetParam().OpenCL12 || R.uniform())
        result.push_back(&R);
    return result;
  }

  /// Thread-local mode also runs its groups at once.
  std::vector<LaunchMode> modes() const {
    std::vector<LaunchMode> result{{true, false}, {false, false}};
    if (GetParam().ThreadLocal)
      result.push_back({true, true});
    return result;
  }

  launch::CompiledModule *m_compiled = nullptr;
};

constexpr unsigned IdFields = 27;

TEST_P(WorkGroupKernels, EveryWorkItemSeesItsGeometry) {
  const CompiledKernel &k = kernel("id_dump");
  const bool cl12 = GetParam().OpenCL12;
  for (const NDRange *R : ranges()) {
    std::vector<uint64_t> expected(bufferSize(*R) * IdFields, 0);
    forEachGroup(*R, [&](const std::vector<WorkItem> &items) {
      for (const WorkItem &wi : items) {
        uint64_t *record = &expected[wi.globalLinear() * IdFields];
        record[0] = R->WorkDim;
        for (unsigned d = 0; d < 3; ++d) {
          record[1 + d] = wi.globalId(d);
          record[4 + d] = wi.Local[d];
          record[7 + d] = wi.Group[d];
          record[10 + d] = R->Global[d];
          record[13 + d] = wi.LocalSize[d];
          record[16 + d] = R->Local[d];
          record[19 + d] = numGroups(*R, d);
          record[22 + d] = R->Offset[d];
        }
        record[25] = cl12 ? 0 : wi.globalLinear();
        record[26] = cl12 ? 0 : wi.localLinear();
      }
    });
    for (LaunchMode mode : modes()) {
      std::vector<uint64_t> out(expected.size(), 0);
      launch(k, *R, {address(out.data())}, mode);
      EXPECT_EQ(out, expected) << rangeName(*R) << ", " << modeName(mode);
    }
  }
}

TEST_P(WorkGroupKernels, GuardedVectorAdd) {
  const CompiledKernel &k = kernel("vector_add");
  for (const NDRange *R : ranges()) {
    std::vector<int32_t> a = inputFor(*R), b(a.size());
    for (size_t i = 0; i < b.size(); ++i)
      b[i] = static_cast<int32_t>(i * 3);
    // The guard leaves the last two global ids of dimension 0 alone.
    const uint32_t n = static_cast<uint32_t>(R->Global[0] + R->Offset[0] - 2);
    std::vector<int32_t> expected(a.size(), -1);
    forEachGroup(*R, [&](const std::vector<WorkItem> &items) {
      for (const WorkItem &wi : items)
        if (wi.globalId(0) < n)
          expected[wi.globalId(0)] = a[wi.globalId(0)] + b[wi.globalId(0)];
    });
    for (LaunchMode mode : modes()) {
      std::vector<int32_t> c(a.size(), -1);
      launch(k, *R, {address(a.data()), address(b.data()), address(c.data()), n}, mode);
      EXPECT_EQ(c, expected) << rangeName(*R) << ", " << modeName(mode);
    }
  }
}

constexpr unsigned LocalFields = 6;

// Two __local variables of the kernel and two __local pointer arguments: the
// values come back right, the four areas do not overlap, and with a block
// they lie inside it where the runner budgets them.
TEST_P(WorkGroupKernels, LocalVariablesAndLocalPointerArguments) {
  const CompiledKernel &k = kernel("locals");
  EXPECT_EQ(k.Layout.LocalBufferSize, 64 * 8 + 1u); // ulong[64], then a char
  for (const NDRange *R : ranges()) {
    const uint64_t groupItems = R->Local[0] * R->Local[1] * R->Local[2];
    const uint64_t pBytes = groupItems * 8, qBytes = groupItems * 4;
    std::vector<uint64_t> expected(bufferSize(*R) * LocalFields, 0);
    forEachGroup(*R, [&](const std::vector<WorkItem> &items) {
      for (const WorkItem &wi : items) {
        uint64_t l = wi.localLinear();
        expected[wi.globalLinear() * LocalFields] = l * 3 + l * 5 + l * 7 + 'x';
        expected[wi.globalLinear() * LocalFields + 5] = l;
      }
    });
    for (LaunchMode mode : modes()) {
      std::vector<uint64_t> out(expected.size(), 0);
      std::mutex checked;
      launch(k, *R, {address(out.data()), pBytes, qBytes}, mode,
             [&](const Dims &g, const unsigned char *block, size_t blockSize) {
               std::lock_guard<std::mutex> lock(checked);
               // The addresses the group's first work-item saw.
               uint64_t first = ((g[2] * R->Local[2] * R->Global[1] + g[1] * R->Local[1]) *
                                     R->Global[0] +
                                 g[0] * R->Local[0]) *
                                LocalFields;
               const uint64_t scratch = out[first + 1], p = out[first + 2],
                              q = out[first + 3], tag = out[first + 4];
               struct Area {
                 uint64_t Begin, Size;
               } areas[] = {{scratch, 512}, {p, pBytes}, {q, qBytes}, {tag, 1}};
               for (const Area &x : areas)
                 for (const Area &y : areas)
                   if (&x != &y) {
                     EXPECT_TRUE(x.Begin + x.Size <= y.Begin || y.Begin + y.Size <= x.Begin)
                         << "local areas overlap";
                   }
               if (!block)
                 return;
               const uint64_t base = address(block);
               const uint64_t localArea = (k.Layout.LocalBufferSize + 127) / 128 * 128 + 256;
               EXPECT_GE(scratch, base + 128);
               EXPECT_LE(tag + 1, base + 128 + k.Layout.LocalBufferSize);
               EXPECT_EQ(p, base + localArea);
               EXPECT_EQ(q, p + pBytes);
               EXPECT_LE(q + qBytes, base + blockSize);
             });
      for (size_t i = 0; i < out.size(); i += LocalFields) {
        EXPECT_EQ(out[i], expected[i]) << rangeName(*R) << ", " << modeName(mode)
                                       << ", record " << i / LocalFields;
        EXPECT_EQ(out[i + 5], expected[i + 5]);
        if (out[i] != expected[i])
          break;
      }
    }
  }
}

TEST_P(WorkGroupKernels, HelperThatIsNotInlinedReadsTheCallersIds) {
  const CompiledKernel &k = kernel("helper_caller");
  for (const NDRange *R : ranges()) {
    std::vector<uint64_t> expected(bufferSize(*R), 0);
    forEachGroup(*R, [&](const std::vector<WorkItem> &items) {
      for (const WorkItem &wi : items)
        expected[wi.globalLinear()] =
            wi.Group[0] * 1000000 + wi.Local[0] * 1000 + wi.globalId(1);
    });
    for (LaunchMode mode : modes()) {
      std::vector<uint64_t> out(expected.size(), 0);
      launch(k, *R, {address(out.data())}, mode);
      EXPECT_EQ(out, expected) << rangeName(*R) << ", " << modeName(mode);
    }
  }
}

// printf writes to the process's standard output: the kernel runs in a
// forked child whose output goes to a file.
TEST_P(WorkGroupKernels, PrintfLineOfEveryWorkItem) {
  const CompiledKernel &k = kernel("prints");
  for (const NDRange *R : ranges()) {
    std::multiset<std::string> expected;
    forEachGroup(*R, [&](const std::vector<WorkItem> &items) {
      for (const WorkItem &wi : items)
        expected.insert("item " + std::to_string(wi.globalId(0)) + " " +
                        std::to_string(wi.globalId(1)) + " " +
                        std::to_string(wi.globalId(2)));
    });
    char path[] = "/tmp/zemyx-printf-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(fd, STDOUT_FILENO);
      launch(k, *R, {}, {true, false});
      std::fflush(stdout);
      _exit(::testing::Test::HasFailure() ? 2 : 0);
    }
    close(fd);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << rangeName(*R);
    std::ifstream in(path);
    std::multiset<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.insert(line);
    unlink(path);
    EXPECT_EQ(lines, expected) << rangeName(*R);
  }
}

const Variant Variants[] = {
    {"work_groups.ll", false, false, false},    {"work_groups.ll", false, true, false},
    {"work_groups.ll", true, false, false},     {"work_groups.ll", true, true, false},
    {"work_groups-g.ll", true, false, false},   {"work_groups-g.ll", true, true, false},
    {"work_groups-O0.ll", false, false, false}, {"work_groups-O0.ll", false, true, false},
    {"work_groups-cl12.ll", false, false, true}, {"work_groups-cl12.ll", false, true, true},
};

INSTANTIATE_TEST_SUITE_P(Chain, WorkGroupKernels, ::testing::ValuesIn(Variants), variantName);

// A local-pointer argument of 0 bytes the kernel leaves alone costs nothing
// and breaks nothing, on both roads; sized, it works as any other.
class LocalPointerArguments : public WorkGroupKernels {};

TEST_P(LocalPointerArguments, ZeroBytesOrSized) {
  const CompiledKernel &k = kernel("local_arg");
  for (const NDRange *R : ranges()) {
    const uint64_t groupItems = R->Local[0] * R->Local[1] * R->Local[2];
    for (uint32_t use : {0u, 1u}) {
      std::vector<int32_t> expected(bufferSize(*R), 7);
      forEachGroup(*R, [&](const std::vector<WorkItem> &items) {
        for (const WorkItem &wi : items) {
          int32_t i = static_cast<int32_t>(wi.globalId(0));
          expected[wi.globalId(0)] = use ? i + 1 : -i;
        }
      });
      for (LaunchMode mode : modes()) {
        std::vector<int32_t> out(expected.size(), 7);
        launch(k, *R, {use ? groupItems * 4 : 0, use, address(out.data())}, mode);
        EXPECT_EQ(out, expected) << rangeName(*R) << ", " << modeName(mode)
                                 << (use ? ", sized" : ", 0 bytes");
      }
    }
  }
}

const Variant LocalArgumentVariants[] = {
    {"local_args.ll", false, false, false},
    {"local_args.ll", false, true, false},
    {"local_args.ll", true, false, false},
    {"local_args.ll", true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Chain, LocalPointerArguments,
                         ::testing::ValuesIn(LocalArgumentVariants), variantName);

// Kernels whose entry block feeds PHIs (a loop right at the start, a switch
// reaching one block over several edges) through the entry chain alone, one
// work-item per group, as they are and at O2 afterwards.
TEST(EntryBlockPhis, KernelsGiveTheirResultsInEveryGroup) {
  for (bool optimised : {false, true}) {
    SCOPED_TRACE(optimised ? "O2" : "chain");
    auto context = std::make_unique<LLVMContext>();
    std::string error;
    std::string pipeline = std::string("sycl-kernel-add-implicit-args,") + EntryChain +
                           (optimised ? ",default<O2>" : "");
    std::unique_ptr<Module> M = harness::runPassesOnFile(
        std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/entry_phi.ll", pipeline, *context, error);
    ASSERT_TRUE(M) << error;
    std::map<std::string, CompiledKernel> kernels;
    for (Function *kernel : SYCLKernelMetadataAPI::KernelList(M.get()).getList())
      kernels[kernel->getName().str()].Layout = launch::KernelLayout::of(kernel);
    harness::KernelJit jit;
    ASSERT_EQ(jit.error(), "");
    ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
    for (auto &[name, kernel] : kernels) {
      kernel.Code = reinterpret_cast<launch::Entry *>(jit.lookup(name, &error));
      ASSERT_NE(kernel.Code, nullptr) << name << ": " << error;
    }
    const NDRange R{1, {6, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    for (int32_t n : {0, 1, 2, 3, 4, 100}) {
      std::vector<int32_t> loop(6, -1), choice(6, -1);
      launch(kernels.at("loop_first"), R, {address(loop.data()), uint64_t(n)}, {});
      launch(kernels.at("switch_first"), R, {address(choice.data()), uint64_t(n)}, {});
      for (int32_t g = 0; g < 6; ++g) {
        // The loop body runs once even for n = 0 (the test is at its end).
        int32_t sum = n > 0 ? n * (n + 1) / 2 : n;
        EXPECT_EQ(loop[g], g + sum) << "n " << n << ", group " << g;
        EXPECT_EQ(choice[g], g + (n == 3 ? 2 * n : n)) << "n " << n << ", group " << g;
      }
    }
  }
}

} // namespace
