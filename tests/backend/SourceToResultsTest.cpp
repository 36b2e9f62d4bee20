// OpenCL C kernels with barriers from source to results: the front-end
// layer, the back end's build with its kernel pipeline, the JIT and the
// kernel runner on a TBB arena, against host models of each kernel.

#include "ServiceTestSupport.h"

#include "ClangFECompiler.h"
#include "compiler/CPUCompiler.h"
#include "compiler/ProgramBuildResult.h"
#include "FECompilerAPI.h"
#include "IOCLFEBinaryResult.h"
#include "kernel/Kernel.h"
#include "TsanAnnotations.h"

#include <gtest/gtest.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Object/ObjectFile.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <cstdint>
#include <type_traits>
#include <random>
#include <functional>
#include <latch>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL;
using DeviceBackend::Kernel;
using BackendTest::ArgumentBuffer;
using BackendTest::FindKernel;
using BackendTest::RunAllGroups;
using BackendTest::ServiceSession;

namespace {

// The __local arrays hold 256 ints, so no geometry may have larger groups. `reduce` adds pairs at
// doubling strides: in a group of 3, stride 1 adds item 1 to item 0, and stride 2 adds item 2. The
// barrier at the end of each round lets the next one read finished sums. `transpose` stays inside
// its tile, since i % h is below h and i / h is below w. `ids` writes 25 values per item and uses
// a macro that one of the kLinearId strings must define ahead of this text.
const char* const kSource = R"(
size_t local_linear(void) {
  return (get_local_id(2) * get_local_size(1) + get_local_id(1)) * get_local_size(0) +
         get_local_id(0);
}
size_t global_linear(void) {
  return ((get_global_id(2) - get_global_offset(2)) * get_global_size(1) +
          (get_global_id(1) - get_global_offset(1))) * get_global_size(0) +
         (get_global_id(0) - get_global_offset(0));
}
size_t group_items(void) {
  return get_local_size(0) * get_local_size(1) * get_local_size(2);
}

__kernel void reverse(__global const int* in, __global int* out) {
  __local int mirror[256];
  size_t l = local_linear();
  mirror[l] = in[global_linear()];
  barrier(CLK_LOCAL_MEM_FENCE);
  out[global_linear()] = mirror[group_items() - 1 - l];
}

__kernel void reduce(__global const int* in, __global int* out) {
  __local int sums[256];
  size_t l = local_linear(), n = group_items();
  sums[l] = in[global_linear()];
  barrier(CLK_LOCAL_MEM_FENCE);
  for (size_t stride = 1; stride < n; stride *= 2) {
    if (l % (2 * stride) == 0 && l + stride < n)
      sums[l] += sums[l + stride];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  out[global_linear()] = sums[0];
}

__kernel void transpose(__global const int* in, __global int* out, __local int* tile) {
  size_t w = get_local_size(0), h = get_local_size(1);
  size_t i = get_local_id(1) * w + get_local_id(0);
  tile[i] = in[global_linear()];
  barrier(CLK_LOCAL_MEM_FENCE);
  out[global_linear()] = tile[(i % h) * w + i / h];
}

__kernel void ids(__global ulong* out) {
  __global ulong* r = out + global_linear() * 25;
  r[0] = get_work_dim();
  for (uint d = 0; d < 3; ++d) {
    r[1 + d] = get_global_id(d);
    r[4 + d] = get_local_id(d);
    r[7 + d] = get_group_id(d);
    r[10 + d] = get_global_size(d);
    r[13 + d] = get_local_size(d);
    r[16 + d] = get_num_groups(d);
    r[19 + d] = get_global_offset(d);
  }
  r[22] = get_global_linear_id_or_zero();
  r[23] = local_linear();
  r[24] = 7;
}
)";

// CL1.2 has no get_global_linear_id: the source defines the slot's value
// itself.
const char* const kLinearId12 = "#define get_global_linear_id_or_zero() global_linear()\n";
// Here slot 22 of the id record comes from the built-in, so the host model checks
// get_global_linear_id itself and not the formula in the source.
const char* const kLinearId30 = "#define get_global_linear_id_or_zero() get_global_linear_id()\n";

// The three vectors run over the same dimensions and must have equal lengths, because the members
// and WorkItems index `local` and `offset` by the dimensions of `global`. Local sizes must not be
// zero, as they are used as divisors.
struct Geometry {
  std::vector<size_t> global, local, offset;
  // True when every group is full. A range of 67 in groups of 16 leaves 3 items over and is not
  // uniform. OpenCL 1.2 does not accept such ranges, so the CL1.2 variants skip them.
  bool Uniform() const {
    for (size_t d = 0; d < global.size(); ++d)
      if (global[d] % local[d])
        return false;
    return true;
  }
  // The start value is a size_t so that the product is computed in that type; a plain 1 would make
  // std::accumulate work in int.
  size_t Items() const {
    return std::accumulate(global.begin(), global.end(), size_t(1), std::multiplies<>());
  }
  std::string Name() const {
    std::string text = std::to_string(global.size()) + "D";
    for (size_t d = 0; d < global.size(); ++d)
      text.append(" ").append(std::to_string(global[d])).append("/")
          .append(std::to_string(local[d])).append("/").append(std::to_string(offset[d]));
    return text;
  }
};

// Each entry lists global size, local size and offset. Together they cover one to three
// dimensions, smaller last groups (67 by 16 leaves 3), nonzero offsets, groups of one item and the
// full 256 items that the __local arrays of kSource can hold. A new entry must keep the product of
// its local sizes at 256 or less.
const Geometry kGeometries[] = {
    {{64}, {16}, {0}},
    {{67}, {16}, {5}},
    {{1024}, {256}, {0}},
    {{10, 7}, {4, 3}, {2, 1}},
    {{64, 64}, {16, 16}, {0, 0}},
    {{5, 4, 3}, {2, 2, 2}, {1, 0, 7}},
    {{4, 4, 4}, {1, 1, 1}, {0, 0, 0}},
    {{1}, {1}, {0}},
};

/// One work-item of a geometry: everything a kernel may ask about it.
struct WorkItem {
  // Dimensions a geometry does not use keep these defaults, ids of 0 and sizes of 1, which are the
  // values OpenCL reports for them. They also let the linear-id formulas below work for one, two
  // or three dimensions without a special case.
  std::array<size_t, 3> gid{}, lid{}, group{}, gsize{1, 1, 1}, lsize{1, 1, 1}, groups{1, 1, 1},
      offset{};
  size_t dims = 1;
  // The offset is subtracted first, so the result runs from 0 whatever the offset is and can index
  // the input and output arrays. For gid (11, 7), offset (2, 1) and a global width of 10 it is 6 *
  // 10 + 9 = 69.
  size_t GlobalLinear() const {
    return ((gid[2] - offset[2]) * gsize[1] + (gid[1] - offset[1])) * gsize[0] +
           (gid[0] - offset[0]);
  }
  // This uses the size of the item's own group, so ids stay dense in a smaller last group.
  // GroupItems follows the same rule, which makes LocalLinear a valid index into an array of that
  // length.
  size_t LocalLinear() const { return (lid[2] * lsize[1] + lid[1]) * lsize[0] + lid[0]; }
  size_t GroupItems() const { return lsize[0] * lsize[1] * lsize[2]; }
};

// Computes what each work-item should see, in order of global linear id. Take global (10, 7),
// local (4, 3), offset (2, 1) and linear id 69: the indices are 9 and 6, so the global id is (11,
// 7), the group (2, 2), the local id (1, 0) and the size of that group (2, 1). The tests compare
// kernel output with this model, so it must not take any value from the back end.
std::vector<WorkItem> WorkItems(const Geometry& g) {
  std::vector<WorkItem> items(g.Items());
  for (WorkItem& item : items) {
    item.dims = g.global.size();
    for (size_t d = 0; d < item.dims; ++d) {
      item.gsize[d] = g.global[d];
      item.offset[d] = g.offset[d];
      // Rounds up so that a partial last group counts: 10 items in groups of 4 give 13 / 4 = 3
      // groups.
      item.groups[d] = (g.global[d] + g.local[d] - 1) / g.local[d];
    }
  }
  for (size_t linear = 0; linear < items.size(); ++linear) {
    WorkItem& item = items[linear];
    // Dimension 0 is taken off first because it varies fastest, which makes this the inverse of
    // GlobalLinear.
    size_t rest = linear;
    for (size_t d = 0; d < item.dims; ++d) {
      const size_t index = rest % g.global[d];
      rest /= g.global[d];
      item.gid[d] = index + g.offset[d];
      item.group[d] = index / g.local[d];
      item.lid[d] = index % g.local[d];
      // Groups are cut from the index without the offset, so an offset moves the global ids but
      // not the group borders. The last group gets what is left: with 10 items in groups of 4 it
      // starts at 8 and has a size of 2.
      const size_t start = item.group[d] * g.local[d];
      item.lsize[d] = std::min(g.local[d], g.global[d] - start);
    }
  }
  return items;
}

// One build configuration of the parameterised test. The first field selects the language version,
// and with it the linear-id macro and whether uneven ranges are run. Name gives the text from
// which the test's name is made, so two variants with the same text would clash.
struct Variant {
  bool cl30;
  bool optDisable;
  bool debug;
  /// The "sycl-optlevel" every kernel carries; none when negative (OpenCL C
  /// kernels carry none and build at O3).
  int level = -1;
  std::string Name() const {
    return std::string(cl30 ? "CL3.0" : "CL1.2") + (optDisable ? " -cl-opt-disable" : "") +
           (debug ? " -g" : "") + (level >= 0 ? " O" + std::to_string(level) : "");
  }
};

using BackendTest::CompileKernels;
using BackendTest::FrontEnd;

/// `bitcode` with "sycl-optlevel"=`level` on every kernel.
std::string WithKernelLevel(const std::string& bitcode, int level) {
  // The context is declared before the module because the module lives in it and must be destroyed
  // first. On a parse failure the error is consumed by the message and an empty string is
  // returned, after a failure has been recorded.
  llvm::LLVMContext context;
  auto module = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "kernels"), context);
  if (!module) {
    ADD_FAILURE() << llvm::toString(module.takeError());
    return {};
  }
  for (llvm::Function& kernel : **module)
    if (kernel.getCallingConv() == llvm::CallingConv::SPIR_KERNEL)
      kernel.addFnAttr("sycl-optlevel", std::to_string(level));
  std::string result;
  llvm::raw_string_ostream out(result);
  llvm::WriteBitcodeToFile(**module, out);
  return result;
}

// A missing kernel is recorded as a non-fatal failure and comes back as null, so callers have to
// assert the pointer before they dereference it.
const Kernel* KernelNamed(const DeviceBackend::ICLDevBackendProgram_* program, const char* name) {
  const DeviceBackend::ICLDevBackendKernel_* found = nullptr;
  EXPECT_EQ(program->GetKernelByName(name, &found), CL_DEV_SUCCESS) << name;
  return static_cast<const Kernel*>(found);
}

/// Runs `kernel` over `g` on four workers after `fill` set its arguments.
void RunOver(const Kernel& kernel, const Geometry& g,
             const std::function<void(ArgumentBuffer&)>& fill) {
  // The steps depend on one another: the arguments and the range go into the buffer, then the
  // offsets, then PrepareKernelArguments sees the complete buffer, and after that the groups run.
  // The worker count of 4 is given to all three calls and should be changed in all of them
  // together. A fatal assertion here returns from this function alone, so the caller still goes on
  // to compare its output.
  ArgumentBuffer buffer(kernel);
  fill(buffer);
  buffer.SetRange(g.global, g.local, 4);
  // The offset is not among the arguments of SetRange, so it is written into the uniform arguments
  // directly. This has to happen before PrepareKernelArguments is called.
  for (size_t d = 0; d < g.offset.size(); ++d)
    buffer.Uniform().GlobalOffset_[d] = g.offset[d];
  ASSERT_EQ(kernel.PrepareKernelArguments(buffer.Data(), nullptr, 0, 4, false), CL_DEV_SUCCESS);
  for (cl_dev_err_code result : RunAllGroups(kernel, buffer, 4))
    ASSERT_EQ(result, CL_DEV_SUCCESS);
}

/// Runs the id dump kernel over `g` and compares every work-item's record
/// with the host model.
void ExpectIdDump(const Kernel& ids, const Geometry& g, const std::vector<WorkItem>& items) {
  // The dump starts with all bits set, a value that no expected field has, so a slot the kernel
  // did not write fails its comparison. Slots 1 to 21 hold seven groups of three values, one for
  // each dimension. The first and last slots are checked with fatal assertions, which stops at the
  // first unwritten record and avoids a flood of messages.
  std::vector<uint64_t> dump(items.size() * 25, ~uint64_t(0));
  RunOver(ids, g, [&](ArgumentBuffer& b) { b.Set(0, dump.data()); });
  for (size_t i = 0; i < items.size(); ++i) {
    const WorkItem& item = items[i];
    const uint64_t* r = &dump[i * 25];
    ASSERT_EQ(r[0], item.dims) << "item " << i;
    for (size_t d = 0; d < 3; ++d) {
      // The model already holds 0 for the global id of an unused dimension. The explicit case
      // states that expectation without relying on the default.
      const bool used = d < item.dims;
      EXPECT_EQ(r[1 + d], used ? item.gid[d] : 0) << "global id " << d << ", item " << i;
      EXPECT_EQ(r[4 + d], item.lid[d]) << "local id " << d << ", item " << i;
      EXPECT_EQ(r[7 + d], item.group[d]) << "group id " << d << ", item " << i;
      EXPECT_EQ(r[10 + d], item.gsize[d]) << "global size " << d << ", item " << i;
      EXPECT_EQ(r[13 + d], item.lsize[d]) << "local size " << d << ", item " << i;
      EXPECT_EQ(r[16 + d], item.groups[d]) << "groups " << d << ", item " << i;
      EXPECT_EQ(r[19 + d], item.offset[d]) << "offset " << d << ", item " << i;
    }
    EXPECT_EQ(r[22], item.GlobalLinear()) << "item " << i;
    EXPECT_EQ(r[23], item.LocalLinear()) << "item " << i;
    ASSERT_EQ(r[24], 7u) << "item " << i;
  }
}

/// The program's four kernels of `kSource`, run over `g`, against their
/// host models.
void ExpectKernelResults(const DeviceBackend::ICLDevBackendProgram_* program, const Geometry& g) {
  // All four kernels are looked up before anything runs, so a missing one ends the check with a
  // message and no null pointer is used. `transpose` is looked up for every geometry but runs for
  // the two-dimensional ones, since it takes its tile from dimensions 0 and 1.
  const Kernel* reverse = KernelNamed(program, "reverse");
  const Kernel* reduce = KernelNamed(program, "reduce");
  const Kernel* transpose = KernelNamed(program, "transpose");
  const Kernel* ids = KernelNamed(program, "ids");
  ASSERT_TRUE(reverse && reduce && transpose && ids);
  const std::vector<WorkItem> items = WorkItems(g);
  std::vector<int32_t> in(items.size());
  // The inputs are distinct and start at 3. A value read from the wrong item is therefore visible,
  // and none of them equals the -1 that the output arrays start with.
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<int32_t>(i * 7 + 3);
  // Host models, indexed by global linear id: the group's items by their
  // local linear id, and each group's sum.
  std::map<std::array<size_t, 3>, std::vector<size_t>> groupItems;
  // Builds, for each group, a list that maps a local linear id to a global linear id. Every member
  // resizes the list to the same length, so the repeated resize keeps what is already stored. The
  // lists let the checks below find a neighbour in the group without repeating any id arithmetic.
  for (size_t i = 0; i < items.size(); ++i) {
    std::vector<size_t>& members = groupItems[items[i].group];
    members.resize(items[i].GroupItems());
    members[items[i].LocalLinear()] = i;
  }

  std::vector<int32_t> out(items.size(), -1);
  RunOver(*reverse, g, [&](ArgumentBuffer& b) {
    b.Set(0, in.data());
    b.Set(8, out.data());
  });
  // The item at local position l must receive the input of position n - 1 - l. In a last group of
  // 3, position 0 gets the value of position 2; a model that used the full group size of 16 would
  // look outside the group.
  for (size_t i = 0; i < items.size(); ++i) {
    const std::vector<size_t>& members = groupItems[items[i].group];
    ASSERT_EQ(out[i], in[members[members.size() - 1 - items[i].LocalLinear()]])
        << "reverse, item " << i;
  }

  // The output is reset because it still holds the results of `reverse`, which could hide an item
  // that `reduce` failed to write.
  std::fill(out.begin(), out.end(), -1);
  RunOver(*reduce, g, [&](ArgumentBuffer& b) {
    b.Set(0, in.data());
    b.Set(8, out.data());
  });
  for (size_t i = 0; i < items.size(); ++i) {
    int32_t sum = 0;
    for (size_t member : groupItems[items[i].group])
      sum += in[member];
    ASSERT_EQ(out[i], sum) << "reduce, item " << i;
  }

  if (g.global.size() == 2) {
    std::fill(out.begin(), out.end(), -1);
    RunOver(*transpose, g, [&](ArgumentBuffer& b) {
      b.Set(0, in.data());
      b.Set(8, out.data());
      // A __local pointer argument is passed as a size in bytes, not as an address. It is sized
      // for a full group, for example 4 * 3 * 4 = 48 bytes, which also covers the smaller groups
      // at the edges.
      b.Set<uint64_t>(16, g.local[0] * g.local[1] * sizeof(int32_t));
    });
    for (size_t i = 0; i < items.size(); ++i) {
      const WorkItem& item = items[i];
      const size_t w = item.lsize[0], h = item.lsize[1];
      const size_t k = item.lid[1] * w + item.lid[0];
      // Same formula as in the kernel, with the sizes of the item's own group. For w = 4, h = 3
      // and k = 5 the source is (5 % 3) * 4 + 5 / 3 = 9.
      const size_t source = (k % h) * w + k / h;
      const size_t member = groupItems[item.group][source];
      ASSERT_EQ(out[i], in[member]) << "transpose, item " << i;
    }
  }

  ExpectIdDump(*ids, g, items);
}

class SourceToResults : public ::testing::TestWithParam<Variant> {};

// Takes one variant from source to results. The front end receives the language version and all
// options, while the service's build receives -cl-opt-disable alone; debug information is already
// in the IR by then. The program must be finalised before its kernels run. Each variant compiles
// once and then runs on every geometry that its language version permits.
TEST_P(SourceToResults, BarrierKernelsEqualTheirHostModels) {
  const Variant v = GetParam();
  std::string options = v.cl30 ? "-cl-std=CL3.0" : "-cl-std=CL1.2";
  if (v.optDisable)
    options += " -cl-opt-disable";
  if (v.debug)
    options += " -g";
  // The macro text goes first because kSource uses get_global_linear_id_or_zero without defining
  // it. The macro for CL1.2 names global_linear, which is still declared in time, as macros expand
  // where they are used.
  std::string ir =
      CompileKernels(std::string(v.cl30 ? kLinearId30 : kLinearId12) + kSource, options);
  ASSERT_FALSE(ir.empty());
  // The attribute has to be on the kernels before the service sees the bitcode, so the IR is
  // rewritten here and not through a build option.
  if (v.level >= 0)
    ir = WithKernelLevel(ir, v.level);

  ServiceSession session;
  auto built = session.Build(ir, v.optDisable ? "-cl-opt-disable" : "");
  ASSERT_EQ(built.created, CL_DEV_SUCCESS);
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
  for (const Geometry& g : kGeometries) {
    if (!v.cl30 && !g.Uniform())
      continue;
    SCOPED_TRACE(g.Name());
    ExpectKernelResults(built.program, g);
  }
}

// Every sub-group construction mode remaps ids so that kernels, barrier ones
// too, see the ids and give the results of mode 0, offsets and smaller last
// groups included, along any dimension (the linear mode's groups then differ
// in size).
TEST(SubGroupConstruction, EveryModeGivesTheResultsOfModeZero) {
  for (int mode : {1, 2, -1}) {
    for (bool optDisable : {false, true}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (optDisable ? " -cl-opt-disable" : ""));
      const std::string ir = CompileKernels(std::string(kLinearId30) + kSource,
                                            optDisable ? "-cl-std=CL3.0 -cl-opt-disable"
                                                       : "-cl-std=CL3.0");
      ASSERT_FALSE(ir.empty());
      BackendTest::TestOptions options;
      // The mode is given to the service when the session is made, so each mode needs a session of
      // its own. Mode 0 is not run in this loop: the host model stands for its results, and
      // SourceToResults checks that model with default options.
      options.ints[DeviceBackend::CL_DEV_BACKEND_OPTION_SUB_GROUP_CONSTRUCTION] = mode;
      ServiceSession session(options);
      auto built = session.Build(ir, optDisable ? "-cl-opt-disable" : "");
      ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
      ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
      for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.Name());
        ExpectKernelResults(built.program, g);
      }
    }
  }
}

/// One launch of RunOnArena; its tasks reach it through the range they get.
struct ArenaLaunch {
  // The pointers are borrowed, so kernel and buffer must outlive the launch. `results` has one
  // element for each group and gets its full size before the tasks start. Each task writes its own
  // element, so the tasks need no lock.
  const Kernel* kernel;
  const ArgumentBuffer* buffer;
  size_t counts[3];
  std::vector<cl_dev_err_code> results;
};

/// Where RunOnArena states TBB's hand-offs to ThreadSanitizer: a global, so
/// that a thread reaches it before it reads any capture.
int g_arenaHandOff = 0;

/// Runs every group of a prepared launch on `arena`'s workers. Several
/// threads may call it at once with launches of their own.
bool RunOnArena(tbb::task_arena& arena, const Kernel& kernel, const ArgumentBuffer& buffer) {
  // The launch lives on the stack and the tasks hold it by reference. That works because
  // arena.execute returns after the loop has finished, so no task can touch the launch once this
  // function has returned.
  const auto& args = buffer.Uniform();
  ArenaLaunch launch{&kernel, &buffer,
                     {args.InternalNumGroups_[0], args.InternalNumGroups_[1],
                      args.InternalNumGroups_[2]},
                     {}};
  const size_t total = launch.counts[0] * launch.counts[1] * launch.counts[2];
  // Each result starts as a failure, so a group that was skipped is reported just like one that
  // failed.
  launch.results.assign(total, CL_DEV_ERROR_FAIL);
  const auto group = [&launch](size_t index) {
    ZEMYX_TSAN_ACQUIRE(&g_arenaHandOff);
    // The thread state is prepared and restored around each group, on the thread that runs it. TBB
    // may place any group on any worker, so this cannot be done once for the whole launch.
    DeviceBackend::ICLDevBackendKernelRunner::ICLDevExecutionState state;
    launch.kernel->PrepareThreadState(state);
    // Turns the flat index back into a group id, with dimension 0 varying fastest. With counts (3,
    // 3, 1), index 7 becomes (7 % 3, 7 / 3 % 3, 7 / 9) = (1, 2, 0).
    const size_t id[3] = {index % launch.counts[0], index / launch.counts[0] % launch.counts[1],
                          index / (launch.counts[0] * launch.counts[1])};
    launch.results[index] = launch.kernel->RunGroup(launch.buffer->Data(), id, nullptr, nullptr);
    launch.kernel->RestoreThreadState(state);
    ZEMYX_TSAN_RELEASE(&g_arenaHandOff);
  };
  // A full arena runs the loop on a thread already inside it.
  const auto loop = [&group, total] {
    ZEMYX_TSAN_ACQUIRE(&g_arenaHandOff);
    tbb::parallel_for(size_t(0), total, group);
  };
  // TBB hands the launch to its workers where ThreadSanitizer does not see.
  ZEMYX_TSAN_RELEASE(&g_arenaHandOff);
  arena.execute(loop);
  ZEMYX_TSAN_ACQUIRE(&g_arenaHandOff);
  return std::all_of(launch.results.begin(), launch.results.end(),
                     [](cl_dev_err_code result) { return result == CL_DEV_SUCCESS; });
}

/// The IR and build options of one thread's round.
struct RoundBuild {
  // The IR is borrowed, so the string must live until the threads are joined. The callers keep
  // their IR in arrays declared before the call to BuildOnThreads.
  const std::string* ir;
  std::string options;
};
/// Checks a program one round built: "" or what went wrong.
using RoundCheck = std::function<std::string(const DeviceBackend::ICLDevBackendProgram_*)>;

/// Starts `threads` application threads at once on one compile service;
/// each creates, builds and finalizes the program `choose` names for the
/// round, `rounds` times, runs `check` on it and releases it while the
/// others may still build. Each thread's first failure, "" when none.
std::vector<std::string> BuildOnThreads(int threads, int rounds,
                                        const std::function<RoundBuild(int, int)>& choose,
                                        const RoundCheck& check) {
  // The threads call the service directly and do not use ServiceSession::Build, which appends to a
  // vector without a lock and would keep each program until the session ends. Here a program is
  // released at the end of its round. The threads are joined before the function returns, so the
  // session and its service outlive every use.
  ServiceSession session;
  DeviceBackend::ICLDevBackendCompilationService* service = session.Get();
  // Sized before any thread starts and not resized later, so each thread can write its own element
  // without a lock. The strings are read again after the join.
  std::vector<std::string> failures(threads);
  // Each thread waits until all of them have been created. Without this the first one could be
  // through several rounds before the last one starts, and the builds would hardly overlap.
  std::latch start(threads);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t)
    running.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int r = 0; r < rounds && failures[t].empty(); ++r) {
        const RoundBuild build = choose(t, r);
        const std::string where = "thread " + std::to_string(t) + ", round " +
                                  std::to_string(r) + " (\"" + build.options + "\"): ";
        DeviceBackend::ICLDevBackendProgram_* program = nullptr;
        if (service->CreateProgram(build.ir->data(), build.ir->size(), &program) !=
            CL_DEV_SUCCESS) {
          // Nothing was created, so there is nothing to release, and the break skips
          // ReleaseProgram below. Failures after this point fall through to it.
          failures[t] = where + "not created";
          break;
        }
        if (service->BuildProgram(program, nullptr, build.options.c_str()) != CL_DEV_SUCCESS)
          failures[t] = where + "build failed: " +
                        (program->GetBuildLog() ? program->GetBuildLog() : "");
        else if (service->FinalizeProgram(program) != CL_DEV_SUCCESS)
          failures[t] = where + "not finalized";
        else if (std::string failure = check(program); !failure.empty())
          failures[t] = where + failure;
        // Reached after success as well as after a failed build, finalisation or check. The loop
        // condition then ends the thread's rounds if a failure was recorded.
        service->ReleaseProgram(program);
      }
    });
  for (std::thread& thread : running)
    thread.join();
  return failures;
}

// Application threads build the barrier kernels from source on one service
// at once, default and -cl-opt-disable builds interleaved, run the tree
// reduction on one shared TBB arena and release each program as soon as it
// ran, while the other threads are still building theirs: every build
// succeeds and every run gives each group's sum.
TEST(ConcurrentBuilds, ThreadsBuildRunAndReleaseProgramsOnOneService) {
  const std::string source = std::string(kLinearId30) + kSource;
  const std::string irs[2] = {CompileKernels(source, "-cl-std=CL3.0"),
                              CompileKernels(source, "-cl-std=CL3.0 -cl-opt-disable")};
  ASSERT_FALSE(irs[0].empty() || irs[1].empty());
  const Geometry g{{10, 7}, {4, 3}, {2, 1}};
  const std::vector<WorkItem> items = WorkItems(g);
  std::vector<int32_t> in(items.size());
  // The expected sum of each group, filled before the threads start. The check reads it with at(),
  // which does not insert, so the threads share a map that no longer changes.
  std::map<std::array<size_t, 3>, int32_t> sums;
  for (size_t i = 0; i < items.size(); ++i) {
    in[i] = static_cast<int32_t>(i * 5 + 1);
    sums[items[i].group] += in[i];
  }

  // Six application threads share four worker slots, so launches compete for the arena and a loop
  // may run on a thread that is already inside it.
  tbb::task_arena workers(4);
  constexpr int kThreads = 6;
  const std::vector<std::string> failures = BuildOnThreads(
      kThreads, 3,
      [&](int t, int round) {
        // Adjacent threads start with different builds and each thread alternates. Thread 0 builds
        // default, disabled, default, and thread 1 builds the reverse, so both kinds are in
        // progress together.
        const bool optDisable = (t + round) % 2 == 1;
        return RoundBuild{&irs[optDisable], optDisable ? "-cl-opt-disable" : ""};
      },
      [&](const DeviceBackend::ICLDevBackendProgram_* program) -> std::string {
        const DeviceBackend::ICLDevBackendKernel_* found = nullptr;
        if (program->GetKernelByName("reduce", &found) != CL_DEV_SUCCESS)
          return "no kernel";
        const Kernel& reduce = *static_cast<const Kernel*>(found);
        // Output and argument buffer belong to this call, so the threads have just the inputs and
        // the expected sums in common.
        std::vector<int32_t> out(items.size(), -1);
        ArgumentBuffer buffer(reduce);
        buffer.Set(0, in.data());
        buffer.Set(8, out.data());
        buffer.SetRange(g.global, g.local, 4);
        for (size_t d = 0; d < g.offset.size(); ++d)
          buffer.Uniform().GlobalOffset_[d] = g.offset[d];
        if (reduce.PrepareKernelArguments(buffer.Data(), nullptr, 0, 4, false) !=
                CL_DEV_SUCCESS ||
            !RunOnArena(workers, reduce, buffer))
          return "a group failed";
        for (size_t i = 0; i < items.size(); ++i)
          if (out[i] != sums.at(items[i].group))
            return "item " + std::to_string(i) + " has " + std::to_string(out[i]) + ", not " +
                   std::to_string(sums.at(items[i].group));
        return "";
      });
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(failures[t], "") << t;
}

// One kernel from each area of the kernel compiler: structures by value to a
// helper that is not inlined, a private array over the heap threshold, a
// guard and a clamp the work-group boundaries take, 16-lane divisions and
// 64-bit conversions the lowering sends to the library, and collectives
// beside a barrier.
const char* const kAreasSource = R"(
typedef struct { float a, b; } FF;
typedef struct { long a, b, c; } BIG;
__attribute__((noinline)) long by_value(FF f, BIG b) {
  long r = (long)(f.a * 2.0f + f.b) + b.a + 3 * b.b + 5 * b.c;
  f.a = 0.0f;
  b.a = 0;
  return r;
}
kernel void structures(global const int* in, global long* out) {
  size_t g = get_global_id(0);
  int v = in[g];
  FF f = {v * 0.5f, v + 0.25f};
  BIG b = {v, 2L * v, (long)v << 32};
  out[g] = by_value(f, b) + b.a + (long)f.a;
}
kernel void heap_array(global const int* in, global int* out) {
  int a[70000];
  size_t g = get_global_id(0);
  for (int k = 0; k < 8; ++k)
    a[(g * 7919 + k * 8741) % 70000] = in[g] + k;
  int s = 0;
  for (int k = 0; k < 8; ++k)
    s += a[(g * 7919 + k * 8741) % 70000];
  out[g] = s;
}
kernel void guarded(global const int* in, global int* out, uint n) {
  size_t g = get_global_id(0);
  if (g >= n)
    return;
  out[g] = in[min(g + 3, (size_t)n - 1)] * 3;
}
kernel void divisions(global const int16* a, global const int16* b, global int16* q,
                      global int16* r, global const double* d, global ulong* u) {
  size_t g = get_global_id(0);
  q[g] = a[g] / b[g];
  r[g] = a[g] % b[g];
  u[g] = (ulong)d[g];
}
kernel void collect(global const int* in, global int* out) {
  size_t g = get_global_id(0);
  int x = in[g];
  out[g * 2] = work_group_reduce_add(x);
  barrier(CLK_GLOBAL_MEM_FENCE);
  out[g * 2 + 1] = work_group_scan_inclusive_add(x);
}
)";

/// Runs kernel `name` of `program` over `items` work-items in groups of
/// `local` on `arena`, its arguments in order; "" when every group ran.
std::string RunAreaKernel(tbb::task_arena& arena, const DeviceBackend::ICLDevBackendProgram_* program,
                          const char* name, size_t items, size_t local,
                          std::initializer_list<uint64_t> arguments) {
  // The kernel is looked up together with its expected number of arguments, and FindKernel's
  // message becomes the result when that fails. Failures are returned as text and not asserted, so
  // that BuildOnThreads can add the thread and the round to them.
  std::string error;
  const Kernel* found = FindKernel(program, name, arguments.size(), error);
  if (!found)
    return error;
  const Kernel& kernel = *found;
  ArgumentBuffer buffer(kernel);
  buffer.SetInOrder(kernel, arguments);
  buffer.SetRange({items}, {local}, 4);
  if (kernel.PrepareKernelArguments(buffer.Data(), nullptr, 0, 4, false) != CL_DEV_SUCCESS ||
      !RunOnArena(arena, kernel, buffer))
    return std::string(name) + ": a group failed";
  return "";
}

// Lets pointers and plain integers stand in one list of 64-bit values, which is the form
// RunAreaKernel takes its arguments in.
template <class T> uint64_t Address(T* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// Eight application threads build the kernels of every area of the compiler
// on one service at once, each round with other options (default,
// -cl-opt-disable, relaxed math), run them on one four-worker arena and
// release the program while the others still build: every build succeeds
// and every kernel gives the host's results.
TEST(ConcurrentBuilds, ThreadsBuildAndRunTheKernelsOfEveryArea) {
  // All expected results are computed on the host before the threads start and are read, not
  // written, after that. Each check allocates its own output arrays, so a mismatch points at the
  // build or the run and not at another thread's data.
  const char* const options[3] = {"", "-cl-opt-disable", "-cl-fast-relaxed-math"};
  std::string irs[3];
  for (int o = 0; o < 3; ++o) {
    irs[o] = CompileKernels(kAreasSource, std::string("-cl-std=CL3.0 ") + options[o]);
    ASSERT_FALSE(irs[o].empty()) << options[o];
  }
  // kGuard is below kItems so that items 90 to 95 take the early return in `guarded`. Their
  // expected value is the -1 that both the expected and the actual array start with.
  constexpr size_t kItems = 96, kLocal = 16, kGuard = 90;
  // int16 buffers keep the type's alignment, as OpenCL buffers do.
  struct alignas(64) Int16 {
    int32_t lanes[16];
    bool operator==(const Int16&) const = default;
  };
  std::vector<int32_t> in(kItems);
  std::vector<Int16> a(kItems), b(kItems), quotients(kItems), remainders(kItems);
  std::vector<double> d(kItems);
  std::vector<int64_t> structures(kItems);
  std::vector<int32_t> heap(kItems), guarded(kItems, -1), collect(kItems * 2);
  std::vector<uint64_t> conversions(kItems);
  for (size_t i = 0; i < kItems; ++i) {
    // The values lie between -40 and 60, so both signs go through the structure members and the
    // shifts.
    in[i] = static_cast<int32_t>(i * 37 % 101) - 40;
    // Every value is a whole number below 1000003 * 2^39, about 5.5e17, so it is exact in a double
    // and fits a ulong. The host cast further down is therefore well defined.
    d[i] = std::ldexp(static_cast<double>(i * 2654435761u % 1000003), static_cast<int>(i % 40));
    const float fa = in[i] * 0.5f, fb = in[i] + 0.25f;
    // The last two terms are the caller's own b.a and f.a, which the kernel reads after the call.
    // The helper clears its copies before returning, so the sum would be smaller in magnitude or
    // different if it had worked on the caller's memory.
    structures[i] = static_cast<int64_t>(fa * 2.0f + fb) + in[i] + 3 * (2 * int64_t(in[i])) +
                    5 * (int64_t(in[i]) << 32) + in[i] + static_cast<int64_t>(fa);
    // Eight elements hold in + 0 to in + 7, which add up to 8 * in + 28. This needs eight distinct
    // indices: the steps k * 8741 reach 61187 at most, which is below 70000, so none of them meet
    // after the modulo.
    heap[i] = 8 * in[i] + 28;
    conversions[i] = static_cast<uint64_t>(d[i]);
  }
  // The clamp makes the items near the guard read the same element: for i = 86 to 89, min(i + 3,
  // 89) is 89.
  for (size_t i = 0; i < kGuard; ++i)
    guarded[i] = in[std::min(i + 3, kGuard - 1)] * 3;
  for (size_t i = 0; i < kItems * 16; ++i) {
    int32_t& x = a[i / 16].lanes[i % 16];
    int32_t& y = b[i / 16].lanes[i % 16];
    x = static_cast<int32_t>(i * 2654435761u);
    y = static_cast<int32_t>(i % 23) - 11;
    // The divisor runs from -11 to 11. Here 0 becomes 3 and -1 becomes 2, so the host division
    // below can neither divide by zero nor overflow on INT_MIN / -1. Those cases are covered by
    // the division tests further down.
    y += y == 0 || y == -1 ? 3 : 0;
    quotients[i / 16].lanes[i % 16] = x / y;
    remainders[i / 16].lanes[i % 16] = x % y;
  }
  // In each group of 16 the even slots hold the sum of the whole group and the odd slots the
  // running sum up to and including the item. Items are visited in order of local id, which is the
  // order an inclusive scan follows.
  for (size_t group = 0; group < kItems / kLocal; ++group) {
    int32_t sum = 0, prefix = 0;
    for (size_t k = 0; k < kLocal; ++k)
      sum += in[group * kLocal + k];
    for (size_t k = 0; k < kLocal; ++k) {
      prefix += in[group * kLocal + k];
      collect[(group * kLocal + k) * 2] = sum;
      collect[(group * kLocal + k) * 2 + 1] = prefix;
    }
  }

  tbb::task_arena workers(4);
  constexpr int kThreads = 8;
  // Option and thread numbers are added modulo 3, so each thread goes through all three option
  // sets in its three rounds, and neighbouring threads are at different ones at any given round.
  // The same index picks the IR and the options, which keeps the front end and the back end on
  // matching settings.
  const std::vector<std::string> failures = BuildOnThreads(
      kThreads, 3,
      [&](int t, int round) { return RoundBuild{&irs[(t + round) % 3], options[(t + round) % 3]}; },
      [&](const DeviceBackend::ICLDevBackendProgram_* program) -> std::string {
        std::vector<int64_t> gotStructures(kItems, -1);
        std::vector<int32_t> gotHeap(kItems, -1), gotGuarded(kItems, -1), gotCollect(kItems * 2, -1);
        std::vector<Int16> gotQ(kItems), gotR(kItems);
        std::vector<uint64_t> gotU(kItems, 0);
        // All five kernels run while the list is being built, and the loop then returns the first
        // error found. The addresses must follow the order of each kernel's parameters. The guard
        // value is passed as 64 bits like the pointers, although the kernel declares a uint.
        for (const std::string& error :
             {RunAreaKernel(workers, program, "structures", kItems, kLocal,
                            {Address(in.data()), Address(gotStructures.data())}),
              RunAreaKernel(workers, program, "heap_array", kItems, kLocal,
                            {Address(in.data()), Address(gotHeap.data())}),
              RunAreaKernel(workers, program, "guarded", kItems, kLocal,
                            {Address(in.data()), Address(gotGuarded.data()), kGuard}),
              RunAreaKernel(workers, program, "divisions", kItems, kLocal,
                            {Address(a.data()), Address(b.data()), Address(gotQ.data()),
                             Address(gotR.data()), Address(d.data()), Address(gotU.data())}),
              RunAreaKernel(workers, program, "collect", kItems, kLocal,
                            {Address(in.data()), Address(gotCollect.data())})})
          if (!error.empty())
            return error;
        if (gotStructures != structures)
          return "structures by value differ";
        if (gotHeap != heap)
          return "the heap array differs";
        if (gotGuarded != guarded)
          return "the guarded kernel differs";
        if (gotQ != quotients || gotR != remainders)
          return "the divisions differ";
        if (gotU != conversions)
          return "the conversions differ";
        if (gotCollect != collect)
          return "the collectives differ";
        return "";
      });
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(failures[t], "") << t;
}

// `divide` pairs scalar and four-lane divisions, so both forms meet zero divisors and overflow.
// `relational` writes its sixteen scalar results in the order in which the test lists the expected
// ones, so the two must change together. In `shuffles` the inputs and masks are constants, and one
// mask has indices from 4 to 7 for a vector of four elements.
const char* const kLoweringSource = R"(
__kernel void divide(__global const int* a, __global const int* b, __global int* q,
                     __global int* r, __global const int4* a4, __global const int4* b4,
                     __global int4* q4, __global int4* r4) {
  size_t i = get_global_id(0);
  q[i] = a[i] / b[i];
  r[i] = a[i] % b[i];
  q4[i] = a4[i] / b4[i];
  r4[i] = a4[i] % b4[i];
}

__kernel void relational(__global const float* x, __global const float* y, __global int* out,
                         __global int4* out4, __global const int4* v) {
  size_t i = get_global_id(0);
  float a = x[i], b = y[i];
  __global int* o = out + i * 16;
  o[0] = isequal(a, b);
  o[1] = isnotequal(a, b);
  o[2] = isless(a, b);
  o[3] = islessequal(a, b);
  o[4] = isgreater(a, b);
  o[5] = isgreaterequal(a, b);
  o[6] = islessgreater(a, b);
  o[7] = isordered(a, b);
  o[8] = isunordered(a, b);
  o[9] = isnan(a);
  o[10] = isfinite(a);
  o[11] = isinf(a);
  o[12] = isnormal(a);
  o[13] = signbit(a);
  o[14] = any(v[i]);
  o[15] = all(v[i]);
  out4[i] = isequal((float4)(a, b, a, b), (float4)(b, b, a, a));
}

__kernel void shuffles(__global int4* out, __global uchar4* outc) {
  int4 x = (int4)(10, 11, 12, 13);
  int4 y = (int4)(20, 21, 22, 23);
  out[0] = shuffle(x, (uint4)(3, 2, 1, 0));
  out[1] = shuffle2(x, y, (uint4)(7, 0, 4, 3));
  out[2] = shuffle(x, (uint4)(5, 6, 7, 4));
  uchar4 c = (uchar4)(1, 2, 3, 4);
  outc[0] = shuffle(c, (uchar4)(0, 0, 3, 2));
}
)";

// The parameter says whether the build uses -cl-opt-disable, so that the same expectations hold
// for the optimised and the unoptimised form.
class BuiltinLowering : public ::testing::TestWithParam<bool> {};

TEST_P(BuiltinLowering, DivisionsRelationalsAndShufflesGiveOpenCLResults) {
  const bool optDisable = GetParam();
  const std::string ir = CompileKernels(
      kLoweringSource, optDisable ? "-cl-std=CL3.0 -cl-opt-disable" : "-cl-std=CL3.0");
  ASSERT_FALSE(ir.empty());
  ServiceSession session;
  auto built = session.Build(ir, optDisable ? "-cl-opt-disable" : "");
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);

  // Division: no trap; x / 0 = x, x % 0 = 0, INT_MIN / -1 = INT_MIN,
  // INT_MIN % -1 = 0, lane by lane.
  constexpr int32_t kMin = INT32_MIN;
  // The pairs cover a zero divisor (5 / 0 and 7 / 0), the overflowing INT_MIN / -1, an ordinary
  // division of INT_MIN, and -9 / 2, which truncates toward zero to -4 with remainder -1. Results
  // for zero divisors come from this back end's rule, as OpenCL leaves the value open.
  const std::vector<int32_t> a = {5, kMin, kMin, 7, -9}, b = {0, -1, 3, 0, 2};
  const std::vector<int32_t> wantQ = {5, kMin, kMin / 3, 7, -4}, wantR = {0, 0, kMin % 3, 0, -1};
  std::vector<int32_t> q(a.size(), -1), r(a.size(), -1);
  // One vector holds an ordinary division in lanes 0 and 3, a zero divisor in lane 1 and the
  // overflow in lane 2. A guard that acted on the whole vector would spoil the ordinary lanes,
  // which must give 4 and 2.
  std::vector<std::array<int32_t, 4>> a4(a.size(), {8, 7, kMin, 10}),
      b4(a.size(), {2, 0, -1, 5}), q4(a.size()), r4(a.size());
  const Kernel* divide = KernelNamed(built.program, "divide");
  ASSERT_TRUE(divide);
  // The arguments are eight pointers, so they lie 8 bytes apart. A group size of 1 sends every
  // item through a group of its own.
  RunOver(*divide, Geometry{{a.size()}, {1}, {0}}, [&](ArgumentBuffer& buffer) {
    buffer.Set(0, a.data());
    buffer.Set(8, b.data());
    buffer.Set(16, q.data());
    buffer.Set(24, r.data());
    buffer.Set(32, a4.data());
    buffer.Set(40, b4.data());
    buffer.Set(48, q4.data());
    buffer.Set(56, r4.data());
  });
  EXPECT_EQ(q, wantQ);
  EXPECT_EQ(r, wantR);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(q4[i], (std::array<int32_t, 4>{4, 7, kMin, 2})) << i;
    EXPECT_EQ(r4[i], (std::array<int32_t, 4>{0, 0, 0, 0})) << i;
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float denormal = std::numeric_limits<float>::denorm_min();
  // Read with `y`, these give an equal pair, a greater one, a NaN, zeros of equal and of different
  // sign, equal infinities, a negative infinity and the smallest denormal against 0. The denormal
  // shows whether comparisons flush it: it must be greater than 0 and yet not normal.
  const std::vector<float> x = {1.0f, 2.0f, nan, 0.0f, -0.0f, inf, -inf, denormal};
  const std::vector<float> y = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, inf, 1.0f, 0.0f};
  // For any() and all() the top bit of a lane counts, not whether it is nonzero. So {1, 2, 3, 4}
  // and {0x7fffffff, 0, 0, 0} give 0 for both, while INT32_MIN in one lane makes any() true.
  const std::vector<std::array<int32_t, 4>> v = {{0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, -1, -1},
                                                 {1, 2, 3, 4}, {0, 0, 0, -5}, {-1, -2, -3, -4},
                                                 {INT32_MIN, 0, 0, 0}, {0x7fffffff, 0, 0, 0}};
  std::vector<int32_t> out(x.size() * 16, -7);
  std::vector<std::array<int32_t, 4>> out4(x.size());
  const Kernel* relational = KernelNamed(built.program, "relational");
  ASSERT_TRUE(relational);
  RunOver(*relational, Geometry{{x.size()}, {x.size()}, {0}}, [&](ArgumentBuffer& buffer) {
    buffer.Set(0, x.data());
    buffer.Set(8, y.data());
    buffer.Set(16, out.data());
    buffer.Set(24, out4.data());
    buffer.Set(32, v.data());
  });
  for (size_t i = 0; i < x.size(); ++i) {
    const float p = x[i], s = y[i];
    const bool unordered = std::isnan(p) || std::isnan(s);
    // NaN separates two similar functions: isnotequal is true for an unordered pair, while
    // islessgreater is false. Scalar relationals give 1 for true, so plain C++ comparisons serve
    // as expected values. signbit is turned into 0 or 1 because the host may return another
    // nonzero value.
    const int32_t want[16] = {p == s, unordered || p != s, p < s, p <= s, p > s, p >= s,
                              !unordered && p != s, !unordered, unordered, std::isnan(p),
                              std::isfinite(p), std::isinf(p), std::isnormal(p),
                              std::signbit(p) ? 1 : 0,
                              (v[i][0] < 0 || v[i][1] < 0 || v[i][2] < 0 || v[i][3] < 0),
                              (v[i][0] < 0 && v[i][1] < 0 && v[i][2] < 0 && v[i][3] < 0)};
    for (int k = 0; k < 16; ++k)
      EXPECT_EQ(out[i * 16 + k], want[k]) << "value " << i << ", result " << k;
    // Vector relationals give -1 in a true lane where scalars give 1. The lanes compare a with b,
    // b with b, a with a and b with a. For the item with a NaN in `x` and 1 in `y` the result is
    // {0, -1, 0, 0}, so comparing a value with itself is meaningful here.
    const std::array<int32_t, 4> wantVector = {p == s ? -1 : 0, s == s ? -1 : 0,
                                               p == p ? -1 : 0, s == p ? -1 : 0};
    EXPECT_EQ(out4[i], wantVector) << "value " << i;
  }

  std::vector<std::array<int32_t, 4>> shuffled(3);
  std::array<uint8_t, 4> bytes{};
  const Kernel* shuffles = KernelNamed(built.program, "shuffles");
  ASSERT_TRUE(shuffles);
  RunOver(*shuffles, Geometry{{1}, {1}, {0}}, [&](ArgumentBuffer& buffer) {
    buffer.Set(0, shuffled.data());
    buffer.Set(8, bytes.data());
  });
  EXPECT_EQ(shuffled[0], (std::array<int32_t, 4>{13, 12, 11, 10}));
  // With two inputs of four elements, indices 0 to 3 pick from the first and 4 to 7 from the
  // second. The mask (7, 0, 4, 3) gives 23, 10, 20, 13.
  EXPECT_EQ(shuffled[1], (std::array<int32_t, 4>{23, 10, 20, 13}));
  // Only the low bits of a mask element count.
  EXPECT_EQ(shuffled[2], (std::array<int32_t, 4>{11, 12, 13, 10}));
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{1, 1, 4, 3}));
}

// The vectors are read from a buffer, so the shuffles cannot be folded to constants and their
// instructions or calls remain to be seen in the IR. Two masks reach past their inputs: (5, 6, 7,
// 4) for one vector of four elements, and (1, 9, 2, 3) for two. An index of 7 is still in range
// for shuffle2.
const char* const kShuffleMasksSource = R"(
__kernel void shuffles(__global const int4* in, __global int4* out, __global uchar4* outc) {
  int4 x = in[0], y = in[1];
  out[0] = shuffle(x, (uint4)(3, 2, 1, 0));
  out[1] = shuffle2(x, y, (uint4)(7, 0, 4, 3));
  out[2] = shuffle(x, (uint4)(5, 6, 7, 4));
  out[3] = shuffle2(x, y, (uint4)(1, 9, 2, 3));
  uchar4 c = convert_uchar4(in[2]);
  outc[0] = shuffle(c, (uchar4)(0, 0, 3, 2));
  outc[1] = shuffle2(c, c, (uchar4)(7, 6, 5, 4));
}
)";

/// The function `name` as printed right after the first run of the pass
/// `passClass` in `dump` (LLVM's IR printing).
std::string FirstDumpAfter(const std::string& dump, const std::string& passClass,
                           const std::string& name) {
  // The text must match LLVM's dump header exactly, which is why the pass is named by its class
  // and not by its pipeline name. The result runs up to the next header, or to the end of the dump
  // if none follows, and is empty if the pass did not print this function.
  const std::string header = "*** IR Dump After " + passClass + " on " + name + " ***";
  const size_t start = dump.find(header);
  if (start == std::string::npos)
    return "";
  const size_t end = dump.find("*** IR Dump", start + header.size());
  return dump.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

/// Lines of `text` that hold `piece`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& piece) {
  // The lines come back in the order of the text, which lets the caller compare them by position
  // with the order of the statements in the kernel.
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    if (line.find(piece) != std::string::npos)
      lines.push_back(line);
  return lines;
}

// Runs with LLVM printing the shuffles kernel after each run of the built-in
// lowering. After its first run, at the start of the default pipeline,
// shuffles with constant masks (uchar masks too) are instructions; only the
// masks with an index past the inputs leave their calls, for the library.
// (With -cl-opt-disable the masks still come through memory there, and every
// call stays for the library.)
TEST(PipelineStartVariant, OnlyOutOfRangeShuffleMasksStayCalls) {
  // The printing option has to be in the environment before the back end starts, so the test
  // cannot switch it on for itself and is skipped without it.
  const char* options = std::getenv("CL_CONFIG_LLVM_OPTIONS");
  if (!options || !std::strstr(options, "-print-after=sycl-kernel-builtin-call-to-inst"))
    GTEST_SKIP() << "needs the IR printed after the built-in lowering";
  const std::string ir = CompileKernels(kShuffleMasksSource, "-cl-std=CL3.0");
  ASSERT_FALSE(ir.empty());
  ServiceSession session;
  ::testing::internal::CaptureStderr();
  // LLVM prints its dumps to stderr, so the capture encloses the build. It is ended before the
  // first assertion after it, so that an early return cannot leave stderr redirected.
  auto built = session.Build(ir, "");
  const std::string dump = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  const std::string first = FirstDumpAfter(dump, "BuiltinCallToInstPass", "shuffles");
  ASSERT_FALSE(first.empty()) << dump.substr(0, 2000);
  // Calls are narrowed to those whose line mentions a shuffle, because the kernel has other calls,
  // such as get-id or conversion functions, that are of no interest here.
  std::vector<std::string> calls = LinesWith(first, "call ");
  calls.erase(std::remove_if(calls.begin(), calls.end(),
                             [](const std::string& line) {
                               return line.find("shuffle") == std::string::npos;
                             }),
              calls.end());
  ASSERT_EQ(calls.size(), 2u) << first;
  EXPECT_NE(calls[0].find("<i32 5, i32 6, i32 7, i32 4>"), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find("<i32 1, i32 9, i32 2, i32 3>"), std::string::npos) << calls[1];
  // The kernel has six shuffles: two keep their calls, so four must be instructions. Their order
  // follows the source, with the two int shuffles ahead of the two uchar ones.
  const std::vector<std::string> shuffles = LinesWith(first, "shufflevector");
  ASSERT_EQ(shuffles.size(), 4u) << first;
  EXPECT_NE(shuffles[0].find("<4 x i32> <i32 3, i32 2, i32 1, i32 0>"), std::string::npos);
  EXPECT_NE(shuffles[1].find("<4 x i32> <i32 7, i32 0, i32 4, i32 3>"), std::string::npos);
  // The uchar masks, widened.
  EXPECT_NE(shuffles[2].find("<4 x i32> <i32 0, i32 0, i32 3, i32 2>"), std::string::npos);
  EXPECT_NE(shuffles[3].find("<4 x i32> <i32 7, i32 6, i32 5, i32 4>"), std::string::npos);
}

// Each item writes ten floats and four doubles, and the checks index them by these positions. The
// logarithms take `b`, which the test keeps positive, and the double one takes fabs(d) + 0.5,
// which is positive for any d.
const char* const kMathSource = R"(
__kernel void math(__global const float* x, __global const float* y, __global float* out,
                   __global const double* dx, __global double* dout) {
  size_t i = get_global_id(0);
  float a = x[i], b = y[i], c;
  __global float* o = out + i * 10;
  o[0] = sin(a);
  o[1] = cos(a);
  o[2] = exp(a);
  o[3] = exp2(a);
  o[4] = log(b);
  o[5] = log2(b);
  o[6] = a / b;
  o[7] = 1.0f / b;
  o[8] = sincos(a, &c);
  o[9] = c;
  double d = dx[i];
  __global double* p = dout + i * 4;
  p[0] = sin(d);
  p[1] = cos(d);
  p[2] = exp(d);
  p[3] = log(fabs(d) + 0.5);
}
)";

/// Error of `value` against `reference` in units in the last place of the
/// reference's binade (`mantissa` bits after the point, `minExponent` the
/// smallest normal exponent).
double UlpError(long double value, long double reference, int mantissa, int minExponent) {
  // Equal values return early, which also covers equal infinities, whose difference would be a
  // NaN. If `value` is a NaN the result is a NaN too, and the callers' "<= limit" test then fails
  // as it should.
  if (value == reference)
    return 0;
  // One unit is 2^(exponent - mantissa). For a float reference of 1.0 that is 2^-23, so a value of
  // 1 + 2^-22 is off by 2. The exponent is held at the smallest normal one, because denormals
  // share that spacing, and zero is treated apart since it has no exponent.
  const int exponent = reference == 0 ? minExponent : std::max(std::ilogb(reference), minExponent);
  return static_cast<double>(std::fabs(value - reference) /
                             std::ldexp(1.0L, exponent - mantissa));
}

// Under -cl-fast-relaxed-math float math takes the relaxed forms (native_
// before OpenCL 2.0, _rm after) and stays within the relaxed limits; double
// keeps the full-profile limits. Without the option float keeps them too.
TEST(RelaxedMath, FloatMeetsTheRelaxedLimitsAndDoubleTheFullOnes) {
  constexpr size_t kCount = 4096;
  // The fixed seed gives each run the same inputs with a given standard library, so a failing item
  // number can be looked at again.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f), near1(0.5f, 2.0f);
  std::uniform_real_distribution<float> wide(-20.0f, 20.0f);
  std::uniform_real_distribution<double> dangle(-100.0, 100.0);
  std::vector<float> x(kCount), y(kCount);
  std::vector<double> dx(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    // Every fourth input comes from the wide range, which exercises larger exponents and angles.
    // The rest stay within [-pi, pi], where the relaxed sine and cosine have a bound to be checked
    // against.
    x[i] = i % 4 == 3 ? wide(random) : angle(random);
    // Half of the logarithms on [0.5, 2], the rest over many binades.
    y[i] = i % 2 ? near1(random) : std::ldexp(near1(random), int(i % 40) - 20);
    dx[i] = dangle(random);
  }
  // Inputs are made once and shared by the four builds, so a difference between them comes from
  // the language version or the options.
  for (const char* standard : {"-cl-std=CL1.2", "-cl-std=CL3.0"})
    for (const char* options : {"-cl-fast-relaxed-math", ""}) {
      const bool relaxed = *options != 0;
      SCOPED_TRACE(std::string(standard) + " " + options);
      const std::string ir = CompileKernels(kMathSource, std::string(standard) + " " + options);
      ASSERT_FALSE(ir.empty());
      ServiceSession session;
      auto built = session.Build(ir, options);
      ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
      ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
      const Kernel* math = KernelNamed(built.program, "math");
      ASSERT_TRUE(math);
      std::vector<float> out(kCount * 10);
      std::vector<double> dout(kCount * 4);
      RunOver(*math, Geometry{{kCount}, {64}, {0}}, [&](ArgumentBuffer& buffer) {
        buffer.Set(0, x.data());
        buffer.Set(8, y.data());
        buffer.Set(16, out.data());
        buffer.Set(24, dx.data());
        buffer.Set(32, dout.data());
      });
      int failures = 0;
      // Messages stop after ten failures for each build, because a broken function would otherwise
      // report thousands of items. The first failures are enough to mark the test as failed.
      auto check = [&](bool ok, const char* what, size_t i, long double got, long double want) {
        if (!ok && ++failures <= 10)
          ADD_FAILURE() << what << " of item " << i << ": " << double(got) << ", want "
                        << double(want);
      };
      for (size_t i = 0; i < kCount; ++i) {
        const long double a = x[i], b = y[i];
        const float* o = &out[i * 10];
        // Relaxed sin and cos are bounded on [-pi, pi] only.
        const bool inPi = std::fabs(a) <= 3.14159L;
        // Without the option the limit is 4 units in the last place at any angle. With it the
        // error is absolute, at most 2^-11, and angles outside [-pi, pi] pass unchecked. The
        // reference is computed in long double, so its own rounding hardly counts at float
        // precision.
        auto trig = [&](float got, long double want) {
          if (!relaxed)
            return UlpError(got, want, 23, -126) <= 4;
          return !inPi || std::fabs(got - want) <= 0x1p-11L;
        };
        check(trig(o[0], sinl(a)), "sin", i, o[0], sinl(a));
        check(trig(o[8], sinl(a)), "sincos (sine)", i, o[8], sinl(a));
        check(trig(o[1], cosl(a)), "cos", i, o[1], cosl(a));
        check(trig(o[9], cosl(a)), "sincos (cosine)", i, o[9], cosl(a));
        // The relaxed limit grows with the argument: for x = 1.3 it is 3 + floor(2.6) = 5 units,
        // and for x = -20 it is 43. Without the option it stays at 3.
        const double expLimit = relaxed ? 3 + std::floor(std::fabs(2 * x[i])) : 3;
        check(UlpError(o[2], expl(a), 23, -126) <= expLimit, "exp", i, o[2], expl(a));
        check(UlpError(o[3], exp2l(a), 23, -126) <= expLimit, "exp2", i, o[3], exp2l(a));
        // Near 1 the logarithm goes to zero and its units in the last place become tiny, so the
        // relaxed limit on [0.5, 2] is an absolute error of 2^-21. Outside that range, and without
        // the option, 3 units apply.
        const bool nearOne = b >= 0.5L && b <= 2.0L;
        check(relaxed && nearOne ? std::fabs(o[4] - logl(b)) <= 0x1p-21L
                                 : UlpError(o[4], logl(b), 23, -126) <= 3,
              "log", i, o[4], logl(b));
        check(relaxed && nearOne ? std::fabs(o[5] - log2l(b)) <= 0x1p-21L
                                 : UlpError(o[5], log2l(b), 23, -126) <= 3,
              "log2", i, o[5], log2l(b));
        // Quotients with a numerator below 2^-62 in magnitude are left out of this check. The
        // reciprocal below has a constant numerator and is checked for every item.
        if (std::fabs(a) >= 0x1p-62L)
          check(UlpError(o[6], a / b, 23, -126) <= 2.5, "x / y", i, o[6], a / b);
        check(UlpError(o[7], 1 / b, 23, -126) <= 2.5, "1 / x", i, o[7], 1 / b);

        const long double d = dx[i];
        const double* p = &dout[i * 4];
        check(UlpError(p[0], sinl(d), 52, -1022) <= 4, "double sin", i, p[0], sinl(d));
        check(UlpError(p[1], cosl(d), 52, -1022) <= 4, "double cos", i, p[1], cosl(d));
        check(UlpError(p[2], expl(d), 52, -1022) <= 3, "double exp", i, p[2], expl(d));
        // The sum is formed in double, as in the kernel, and widened afterwards. Adding in long
        // double would give a slightly different argument and charge that difference to the
        // logarithm.
        const long double logArg = std::fabs(dx[i]) + 0.5;
        check(UlpError(p[3], logl(logArg), 52, -1022) <= 3, "double log", i, p[3], logl(logArg));
      }
    }
}

/// Zeroed elements on a 128-byte boundary, as OpenCL aligns vector buffers.
template <class T> class AlignedArray {
public:
  // std::aligned_alloc expects a size that is a multiple of the alignment, so the byte count is
  // rounded up: 10 ints take 40 bytes and get 128. The array owns its memory and frees it in the
  // destructor, which is why it cannot be copied. `T` should be a plain type, as no element
  // destructors are run.
  explicit AlignedArray(size_t count)
      : m_count(count),
        m_data(static_cast<T*>(std::aligned_alloc(128, (count * sizeof(T) + 127) / 128 * 128))) {
    std::fill_n(m_data, count, T());
  }
  AlignedArray(const AlignedArray&) = delete;
  AlignedArray& operator=(const AlignedArray&) = delete;
  ~AlignedArray() { std::free(m_data); }
  T& operator[](size_t i) { return m_data[i]; }
  const T& operator[](size_t i) const { return m_data[i]; }
  T* data() { return m_data; }
  size_t size() const { return m_count; }

private:
  size_t m_count;
  T* m_data;
};

// The macro pastes the type into the kernel's name, so DIVISIONS(int8) defines div_int8. The test
// asks for the kernels by these names.
const char* const kIntegerDivisionSource = R"(
#define DIVISIONS(T)                                                                  \
  __kernel void div_##T(__global const T* a, __global const T* b, __global T* q,     \
                        __global T* r) {                                              \
    size_t i = get_global_id(0);                                                      \
    q[i] = a[i] / b[i];                                                               \
    r[i] = a[i] % b[i];                                                               \
  }
DIVISIONS(int8)
DIVISIONS(int16)
DIVISIONS(uint8)
DIVISIONS(uint16)
)";

/// OpenCL's results of a lane where division would trap: x / 0 = x,
/// x % 0 = 0, INT_MIN / -1 = INT_MIN, INT_MIN % -1 = 0.
template <class T> std::pair<T, T> HostDivision(T a, T b) {
  // The trapping cases are handled before the host divides, since the host's own division would
  // fault on them. Both return the dividend with remainder 0; for INT_MIN / -1 the dividend
  // already is the wrapped quotient.
  if (b == 0)
    return {a, 0};
  // The check for a signed type matters because for uint the minimum is 0 and T(-1) is the largest
  // value. That pair divides normally.
  if (std::is_signed_v<T> && a == std::numeric_limits<T>::min() && b == T(-1))
    return {a, 0};
  return {T(a / b), T(a % b)};
}

template <class T>
void ExpectDivisions(const DeviceBackend::ICLDevBackendProgram_* program, const char* name,
                     size_t lanes) {
  constexpr size_t kVectors = 64;
  std::mt19937 random(5);
  AlignedArray<T> a(kVectors * lanes), b(a.size()), q(a.size()), r(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = T(random());
    // The cases repeat every five elements, and 5 shares no factor with 8 or 16 lanes, so over the
    // 64 vectors each lane meets each case. One vector mixes trapping and ordinary lanes. Small
    // divisors from 1 to 17 give large quotients, while fully random ones mostly give small
    // quotients. The random ones may be 0 too, which HostDivision handles.
    switch (i % 5) {
    case 0:
      b[i] = 0;
      break;
    case 1:
      a[i] = std::numeric_limits<T>::min();
      b[i] = T(-1);
      break;
    case 2:
      b[i] = T(random() % 17) + 1;
      break;
    default:
      b[i] = T(random());
    }
  }
  const Kernel* kernel = KernelNamed(program, name);
  ASSERT_TRUE(kernel);
  RunOver(*kernel, Geometry{{kVectors}, {16}, {0}}, [&](ArgumentBuffer& buffer) {
    buffer.Set(0, a.data());
    buffer.Set(8, b.data());
    buffer.Set(16, q.data());
    buffer.Set(24, r.data());
  });
  for (size_t i = 0; i < a.size(); ++i) {
    const auto [wantQ, wantR] = HostDivision(a[i], b[i]);
    EXPECT_EQ(q[i], wantQ) << name << " lane " << i << ": " << +a[i] << " / " << +b[i];
    EXPECT_EQ(r[i], wantR) << name << " lane " << i << ": " << +a[i] << " % " << +b[i];
  }
}

// 8- and 16-lane divisions call the library at the default level and stay
// guarded instructions at -cl-opt-disable; both give OpenCL's results,
// zero divisors and INT_MIN / -1 lanes included, without a trap.
TEST(VectorDivision, LibraryCallsAndGuardedInstructionsAgree) {
  // Both builds are compared with HostDivision and not with each other, so an error that they
  // share would still be found.
  for (const char* options : {"", "-cl-opt-disable"}) {
    SCOPED_TRACE(*options ? options : "default");
    const std::string ir =
        CompileKernels(kIntegerDivisionSource, std::string("-cl-std=CL3.0 ") + options);
    ASSERT_FALSE(ir.empty());
    ServiceSession session;
    auto built = session.Build(ir, options);
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    ExpectDivisions<int32_t>(built.program, "div_int8", 8);
    ExpectDivisions<int32_t>(built.program, "div_int16", 16);
    ExpectDivisions<uint32_t>(built.program, "div_uint8", 8);
    ExpectDivisions<uint32_t>(built.program, "div_uint16", 16);
  }
}

// `scalar` writes nine values per item and `wide` seven vectors. Subtracting 2^63 moves the
// unsigned test values into the range of a signed long, so the same inputs serve both signs of
// conversion. Floating-point results are stored as their bit patterns, which lets the test compare
// integers and notice a difference in the last bit.
const char* const kConversionSource = R"(
__kernel void scalar(__global const double* d, __global const float* f, __global const long* l,
                     __global const ulong* u, __global ulong* out) {
  size_t i = get_global_id(0);
  __global ulong* o = out + i * 9;
  o[0] = (ulong)d[i];
  o[1] = (ulong)f[i];
  o[2] = (uint)d[i];
  o[3] = as_ulong((double)l[i]);
  o[4] = (ulong)(long)(d[i] - 9223372036854775808.0);
  o[5] = (ulong)(long)(f[i] - 9223372036854775808.0f);
  o[6] = as_uint((float)l[i]);
  o[7] = as_ulong((double)u[i]);
  o[8] = as_uint((float)u[i]);
}
__kernel void wide(__global const double16* d, __global const float16* f,
                   __global const long16* l, __global const ulong16* u, __global ulong16* out) {
  size_t i = get_global_id(0);
  __global ulong16* o = out + i * 7;
  o[0] = __builtin_convertvector(d[i], ulong16);
  o[1] = __builtin_convertvector(f[i], ulong16);
  o[2] = as_ulong16(__builtin_convertvector(d[i] - 9223372036854775808.0, long16));
  o[3] = as_ulong16(__builtin_convertvector(f[i] - 9223372036854775808.0f, long16));
  o[4] = convert_ulong16(as_uint16(__builtin_convertvector(l[i], float16)));
  o[5] = as_ulong16(__builtin_convertvector(u[i], double16));
  o[6] = convert_ulong16(as_uint16(__builtin_convertvector(u[i], float16)));
}
)";

template <class To, class From> To Bits(From value) {
  // Copies the bytes, since reading a value through a pointer of another type is undefined in C++.
  // Both types must have the same size, which is checked at compile time.
  static_assert(sizeof(To) == sizeof(From));
  To bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// Conversions between 64-bit integers and floating point, scalar and 16
// wide, equal the host's C conversions bit for bit over in-range values,
// whichever road the processor's tier gives them (library call or
// instruction).
TEST(Conversions, SixtyFourBitConversionsEqualTheHostBitForBit) {
  constexpr size_t kCount = 64;
  std::mt19937_64 random(3);
  // These are edges of the integer ranges: 2^31, the largest uint, a value just past 2^53, 2^63,
  // and the largest double below 2^64. A conversion built on signed instructions tends to go wrong
  // from 2^63 on.
  const double special[] = {0, 0x1p31, 4294967295.0, 0x1p53 + 2, 0x1p63, 18446744073709549568.0};
  AlignedArray<double> d(kCount);
  AlignedArray<float> f(kCount);
  AlignedArray<int64_t> l(kCount);
  AlignedArray<uint64_t> u(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    // 53 random bits times at most 2^11 stay below 2^64, so each value is a whole number that fits
    // a ulong.
    d[i] = i < std::size(special) ? special[i] : std::ldexp(double(random() >> 11), int(i % 12));
    // As a float the largest special value would round up to 2^64, which no ulong can hold, so
    // 2^63 takes its place. The random floats have 24 bits and a factor of at most 2^39, which
    // keeps them below 2^63.
    f[i] = i < std::size(special) ? float(special[i] == 18446744073709549568.0 ? 0x1p63 : special[i])
                                   : std::ldexp(float(random() >> 40), int(i % 40));
    // The growing shift spreads the integers over many magnitudes, from full 64-bit values that
    // must be rounded to small ones that convert exactly. The shift of the signed value keeps
    // negative numbers in the set.
    l[i] = int64_t(random()) >> (i % 60);
    u[i] = random() >> (i % 60);
  }
  for (const char* options : {"", "-cl-opt-disable"}) {
    SCOPED_TRACE(*options ? options : "default");
    const std::string ir =
        CompileKernels(kConversionSource, std::string("-cl-std=CL3.0 ") + options);
    ASSERT_FALSE(ir.empty());
    ServiceSession session;
    auto built = session.Build(ir, options);
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);

    // Holds the host's results in the slot order of the `scalar` kernel. The remainder modulo 2^32
    // keeps the cast to uint32_t defined for large inputs, although the loop below does not
    // compare that slot for them.
    auto expected = [&](size_t i) {
      return std::array<uint64_t, 9>{
          uint64_t(d[i]),
          uint64_t(f[i]),
          uint64_t(uint32_t(std::fmod(d[i], 4294967296.0))),
          Bits<uint64_t>(double(l[i])),
          uint64_t(int64_t(d[i] - 0x1p63)),
          uint64_t(int64_t(f[i] - 0x1p63f)),
          Bits<uint32_t>(float(l[i])),
          Bits<uint64_t>(double(u[i])),
          Bits<uint32_t>(float(u[i]))};
    };
    AlignedArray<uint64_t> out(kCount * 9);
    const Kernel* scalar = KernelNamed(built.program, "scalar");
    ASSERT_TRUE(scalar);
    RunOver(*scalar, Geometry{{kCount}, {8}, {0}}, [&](ArgumentBuffer& buffer) {
      buffer.Set(0, d.data());
      buffer.Set(8, f.data());
      buffer.Set(16, l.data());
      buffer.Set(24, u.data());
      buffer.Set(32, out.data());
    });
    for (size_t i = 0; i < kCount; ++i) {
      const auto want = expected(i);
      for (size_t k = 0; k < want.size(); ++k) {
        if (k == 2 && d[i] >= 4294967296.0) // (uint)double: only below 2^32
          continue;
        EXPECT_EQ(out[i * 9 + k], want[k]) << "scalar conversion " << k << " of item " << i;
      }
    }

    // Four items write seven vectors of 16 lanes each, 448 values, which equals kCount * 7.
    AlignedArray<uint64_t> wide(kCount * 7);
    const Kernel* wideKernel = KernelNamed(built.program, "wide");
    ASSERT_TRUE(wideKernel);
    RunOver(*wideKernel, Geometry{{kCount / 16}, {1}, {0}}, [&](ArgumentBuffer& buffer) {
      buffer.Set(0, d.data());
      buffer.Set(8, f.data());
      buffer.Set(16, l.data());
      buffer.Set(24, u.data());
      buffer.Set(32, wide.data());
    });
    for (size_t i = 0; i < kCount; ++i) {
      const auto want = expected(i);
      // Element 37 is lane 5 of vector 2, and the results of that vector start at 2 * 7 * 16 =
      // 224. Its seven results then lie 16 elements apart.
      const size_t vector = i / 16, lane = i % 16;
      const uint64_t* o = &wide[vector * 7 * 16];
      const uint64_t got[7] = {o[lane],      o[16 + lane], o[32 + lane], o[48 + lane],
                               o[64 + lane], o[80 + lane], o[96 + lane]};
      // `wide` has no counterpart for scalar slots 2 and 3, the uint and the long-to-double
      // conversions, so the expected values skip these two.
      const uint64_t wanted[7] = {want[0], want[1], want[4], want[5], want[6], want[7], want[8]};
      for (size_t k = 0; k < 7; ++k)
        EXPECT_EQ(got[k], wanted[k]) << "16-wide conversion " << k << " of item " << i;
    }
  }
}

// The calls cover the forms that a C library optimiser likes to replace: a constant line, a lone
// character, a string with a newline and a bare newline. The character and its newline come from
// two calls, so the expected lines also need these two to follow each other directly for each
// work-item.
const char* const kPrintfSource = R"(
__kernel void hello(__global int* unused) {
  printf("hi\n");
  printf("%d\n", (int)get_global_id(0));
  printf("%s\n", "ab");
  printf("%c", (char)('a' + get_global_id(0)));
  printf("\n");
}
)";

/// The symbols the program's object takes from outside.
std::vector<std::string> UndefinedSymbols(const DeviceBackend::ICLDevBackendProgram_* program) {
  // Takes the object file from the program's cached executable and parses it with LLVM. The
  // container must stay alive while `object` points into it. Callers get an empty list together
  // with a recorded failure when there is no object or it cannot be parsed.
  std::vector<std::string> names;
  auto container = BackendTest::ReadContainer(ServiceSession::Binary(program));
  EXPECT_TRUE(container);
  const std::string* object = container ? container->Section(".ocl.obj") : nullptr;
  EXPECT_TRUE(object);
  if (!object)
    return names;
  auto file = llvm::object::ObjectFile::createObjectFile(llvm::MemoryBufferRef(*object, "obj"));
  if (!file) {
    ADD_FAILURE() << llvm::toString(file.takeError());
    return names;
  }
  for (const llvm::object::SymbolRef& symbol : (*file)->symbols()) {
    auto flags = symbol.getFlags();
    auto name = symbol.getName();
    // LLVM's Expected values must have their errors consumed, or a build with its checks enabled
    // aborts. The name's error is handled in the second branch and that of the flags below, so a
    // symbol that fails at both is covered.
    if (flags && name && (*flags & llvm::object::SymbolRef::SF_Undefined))
      names.push_back(name->str());
    else if (!name)
      llvm::consumeError(name.takeError());
    if (!flags)
      llvm::consumeError(flags.takeError());
  }
  return names;
}

// printf with and without arguments, with a string or a character, reaches
// the run-time printf only (no library call turns it into puts or putchar),
// and every line shows.
TEST(Printf, EveryCallGoesToTheRuntimePrintfAndEveryLineShows) {
  for (bool optDisable : {false, true}) {
    SCOPED_TRACE(optDisable ? "-cl-opt-disable" : "default");
    const std::string ir = CompileKernels(
        kPrintfSource, optDisable ? "-cl-std=CL3.0 -cl-opt-disable" : "-cl-std=CL3.0");
    ASSERT_FALSE(ir.empty());
    ServiceSession session;
    auto built = session.Build(ir, optDisable ? "-cl-opt-disable" : "");
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    // The symbols are taken before finalisation, from the object as built. The count of 1 for
    // __opencl_printf shows that the calls are there at all; without it, an object with no printf
    // would pass the checks for the library names.
    const std::vector<std::string> undefined = UndefinedSymbols(built.program);
    for (const char* library : {"puts", "putchar", "printf"})
      EXPECT_EQ(std::count(undefined.begin(), undefined.end(), library), 0) << library;
    EXPECT_EQ(std::count(undefined.begin(), undefined.end(), "__opencl_printf"), 1);
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    const Kernel* hello = KernelNamed(built.program, "hello");
    ASSERT_TRUE(hello);

    // mkstemp replaces the X's in place, so the path must be a writable array. The file collects
    // what the child prints, because the run-time printf writes to the standard output of the
    // process.
    char path[] = "/tmp/zemyx-printf-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    // Anything still buffered would be copied into the child by fork and then written to the file,
    // where it would appear as extra lines.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      // The parent's workers do not exist here: the child runs the groups
      // on its one thread.
      dup2(file, STDOUT_FILENO);
      int dummy = 0;
      ArgumentBuffer buffer(*hello);
      buffer.Set(0, &dummy);
      // Six items in groups of 2 make three groups, which is the bound of the loop below. The two
      // have to be changed together.
      buffer.SetRange({6}, {2});
      bool ran = hello->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false) ==
                 CL_DEV_SUCCESS;
      for (size_t group = 0; ran && group < 3; ++group) {
        const size_t id[3] = {group, 0, 0};
        ran = hello->RunGroup(buffer.Data(), id, nullptr, nullptr) == CL_DEV_SUCCESS;
      }
      // _exit does not flush stdio, so this has to be done by hand. It is used because a normal
      // exit would run the parent's exit handlers in the child. The exit code carries the result
      // back, as an assertion failing in the child would not reach the parent's report.
      std::fflush(stdout);
      _exit(ran ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> lines;
    {
      std::istringstream text(BackendTest::ReadFile(path));
      for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    }
    close(file);
    unlink(path);
    // The order in which work-items print is not fixed, so the lines are compared as a sorted
    // list. Six items with four lines each give 24 lines: the numbers 0 to 5, the letters a to f,
    // and six each of "ab" and "hi".
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"0",  "1",  "2",  "3",  "4",  "5",  "a",
                                               "ab", "ab", "ab", "ab", "ab", "ab", "b",
                                               "c",  "d",  "e",  "f",  "hi", "hi", "hi",
                                               "hi", "hi", "hi"}));
  }
}

// The broadcast needs as many ids as the range has dimensions, hence the three branches. The
// source is the last item along dimension 0 and, in three dimensions, along dimension 2 as well,
// so a mode that mixed up the ids would pick another item.
const char* const kCollectivesSource = R"(
kernel void collect(global const int* in, global int* out, global const float* fin,
                    global float* fout) {
  size_t g = get_global_linear_id();
  int x = in[g];
  float f = fin[g];
  global int* o = out + g * 4;
  o[0] = work_group_reduce_add(x);
  o[1] = work_group_scan_inclusive_add(x);
  o[2] = work_group_scan_exclusive_max(x);
  uint d = get_work_dim();
  if (d == 1)
    o[3] = work_group_broadcast(x, get_local_size(0) - 1);
  else if (d == 2)
    o[3] = work_group_broadcast(x, get_local_size(0) - 1, 0);
  else
    o[3] = work_group_broadcast(x, get_local_size(0) - 1, 0, get_local_size(2) - 1);
  fout[g * 2] = work_group_scan_inclusive_add(f);
  fout[g * 2 + 1] = work_group_reduce_add(f);
}
)";

// Every sub-group construction mode runs a group's work-items in the user's
// linear order and names broadcast sources in the user's ids: reductions,
// scans (float bit for bit) and 1-, 2- and 3-D broadcasts give mode 0's
// host model.
TEST(SubGroupConstruction, CollectivesGiveTheResultsOfModeZero) {
  const Geometry geometries[] = {{{1000}, {64}, {0}},
                                 {{10, 7}, {4, 3}, {2, 1}},
                                 {{5, 4, 3}, {2, 2, 2}, {1, 0, 7}},
                                 {{1}, {1}, {0}}};
  // The IR does not depend on the mode, so it is compiled once and each mode gets its own session
  // and build.
  const std::string ir = CompileKernels(kCollectivesSource, "-cl-std=CL3.0");
  ASSERT_FALSE(ir.empty());
  for (int mode : {0, 1, 2, -1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    BackendTest::TestOptions options;
    options.ints[DeviceBackend::CL_DEV_BACKEND_OPTION_SUB_GROUP_CONSTRUCTION] = mode;
    ServiceSession session(options);
    auto built = session.Build(ir);
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    const Kernel* collect = KernelNamed(built.program, "collect");
    ASSERT_TRUE(collect);
    for (const Geometry& g : geometries) {
      SCOPED_TRACE(g.Name());
      const std::vector<WorkItem> items = WorkItems(g);
      std::map<std::array<size_t, 3>, std::vector<size_t>> groupItems;
      for (size_t i = 0; i < items.size(); ++i) {
        std::vector<size_t>& members = groupItems[items[i].group];
        members.resize(items[i].GroupItems());
        members[items[i].LocalLinear()] = i;
      }
      std::vector<int32_t> in(items.size()), out(items.size() * 4, -1);
      std::vector<float> fin(items.size()), fout(items.size() * 2, -1.0f);
      for (size_t i = 0; i < items.size(); ++i) {
        // The inputs have both signs, so an exclusive maximum that started from 0 and not from
        // INT_MIN would be noticed.
        in[i] = static_cast<int32_t>((i * 7919) % 2001) - 1000;
        // Division by 7 gives values that a float cannot hold exactly, so their sums depend on the
        // order of the additions. This is what lets the bitwise comparison show that the items
        // were added in linear order.
        fin[i] = static_cast<float>((i * 7919) % 1000) / 7.0f - 50.0f;
      }
      RunOver(*collect, g, [&](ArgumentBuffer& b) {
        b.Set(0, in.data());
        b.Set(8, out.data());
        b.Set(16, fin.data());
        b.Set(24, fout.data());
      });
      for (size_t i = 0; i < items.size(); ++i) {
        const WorkItem& item = items[i];
        const std::vector<size_t>& members = groupItems[item.group];
        // `before` starts at the identity of the maximum, which is what the first item of a group
        // must get, as nothing precedes it. The exclusive scan takes positions below the item's
        // own and the inclusive one adds its own. For item 2 they cover positions 0 to 1 and 0 to
        // 2.
        int32_t sum = 0, prefix = 0, before = std::numeric_limits<int32_t>::min();
        float fsum = 0.0f, fprefix = 0.0f;
        for (size_t k = 0; k < members.size(); ++k) {
          sum += in[members[k]];
          fsum += fin[members[k]];
          if (k < item.LocalLinear())
            before = std::max(before, in[members[k]]);
          if (k <= item.LocalLinear()) {
            prefix += in[members[k]];
            fprefix += fin[members[k]];
          }
        }
        // Gives the local linear id of the broadcast source. In one and two dimensions it is the
        // end of the first row. In three it moves to the last plane: sizes (2, 2, 2) give 1 + 2 *
        // 2 * 1 = 5.
        size_t source = item.lsize[0] - 1;
        if (item.dims == 3)
          source += item.lsize[0] * item.lsize[1] * (item.lsize[2] - 1);
        const int32_t* o = &out[i * 4];
        ASSERT_EQ(o[0], sum) << "reduce, item " << i;
        ASSERT_EQ(o[1], prefix) << "inclusive scan, item " << i;
        ASSERT_EQ(o[2], before) << "exclusive scan, item " << i;
        ASSERT_EQ(o[3], in[members[source]]) << "broadcast, item " << i;
        // Compares the bits, since a tolerance would hide a change in the order of the additions.
        ASSERT_EQ(std::memcmp(&fout[i * 2], &fprefix, sizeof(float)), 0)
            << "float scan " << fout[i * 2] << " want " << fprefix << ", item " << i;
        ASSERT_EQ(std::memcmp(&fout[i * 2 + 1], &fsum, sizeof(float)), 0)
            << "float reduce " << fout[i * 2 + 1] << " want " << fsum << ", item " << i;
      }
    }
  }
}

// Kernels calling kernels. B holds a __local array; A, with a __local
// array of its own that stays live across them, calls B twice; C calls A, so
// B's body is reached from three kernels, each with its own copy of B's
// array.
const char* const kCalledKernelsSource = R"(
kernel void B(global const int *in, global int *out) {
  local int l[64];
  size_t i = get_local_id(0), n = get_local_size(0);
  l[i] = in[get_global_id(0)];
  barrier(CLK_LOCAL_MEM_FENCE);
  out[get_global_id(0)] = l[n - 1 - i];
}

kernel void A(global const int *in, global int *tmp, global int *out) {
  local int mine[64];
  size_t i = get_local_id(0), n = get_local_size(0);
  mine[i] = in[get_global_id(0)] * 3;
  B(in, tmp);
  barrier(CLK_GLOBAL_MEM_FENCE);
  B(tmp, out);
  out[get_global_id(0)] += mine[n - 1 - i];
}

kernel void C(global const int *in, global int *tmp, global int *out) {
  A(in, tmp, out);
}
)";

/// `bitcode` with every call of a kernel's implementation function calling
/// the kernel itself, as modules from other producers do (the calls keep
/// their calling convention: calls with the kernel one are not valid IR).
std::string CallKernelsDirectly(const std::string& bitcode) {
  llvm::LLVMContext context;
  auto module = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "kernels"), context);
  if (!module) {
    ADD_FAILURE() << llvm::toString(module.takeError());
    return {};
  }
  for (llvm::Function& kernel : **module) {
    if (kernel.getCallingConv() != llvm::CallingConv::SPIR_KERNEL)
      continue;
    // The front end puts the body of a called kernel into a function with this prefix. A kernel
    // for which no such function exists is left alone.
    llvm::Function* impl =
        (*module)->getFunction(("__clang_ocl_kern_imp_" + kernel.getName()).str());
    if (!impl)
      continue;
    // Changing the callee removes the entry from the list being walked, so the iterator has to
    // advance before the body runs.
    for (llvm::User* user : llvm::make_early_inc_range(impl->users()))
      if (auto* call = llvm::dyn_cast<llvm::CallInst>(user)) {
        call->setCalledFunction(&kernel);
      }
    // A function must have no uses left when it is erased. This records a use that was not a plain
    // call, such as a stored address, by the name of the function.
    EXPECT_TRUE(impl->use_empty()) << impl->getName().str();
    impl->eraseFromParent();
  }
  std::string result;
  llvm::raw_string_ostream out(result);
  llvm::WriteBitcodeToFile(**module, out);
  return result;
}

// `direct` selects the rewriting by CallKernelsDirectly, which happens between the front end and
// the build. The same source then reaches the back end in both shapes, and the results must agree.
struct CalledKernelsCase {
  const char* name;
  const char* options;
  bool direct;
};

// A kernel called from kernels runs with its callers' work-items; every
// kernel's __local arrays stay its own.
TEST(CalledKernels, EveryKernelGivesItsHostModelsResults) {
  const CalledKernelsCase cases[] = {
      {"through implementation functions", "", false},
      {"through implementation functions, -cl-opt-disable", "-cl-opt-disable", false},
      {"through implementation functions, -g", "-g", false},
      {"kernels calling kernels", "", true},
      {"kernels calling kernels, -cl-opt-disable", "-cl-opt-disable", true},
  };
  // The kernels' __local arrays hold 64 ints, so the group size may not exceed 64. A range of 200
  // in groups of 64 ends with a group of 8, which shows whether a called kernel sees its caller's
  // actual group size.
  const Geometry geometries[] = {
      {{64}, {16}, {0}}, {{200}, {64}, {0}}, {{24}, {24}, {0}}, {{1}, {1}, {0}}};
  for (const CalledKernelsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ir = CompileKernels(kCalledKernelsSource, std::string("-cl-std=CL3.0 ") + c.options);
    ASSERT_FALSE(ir.empty());
    if (c.direct)
      ir = CallKernelsDirectly(ir);
    ServiceSession session;
    const bool optDisable = std::string(c.options) == "-cl-opt-disable";
    auto built = session.Build(ir, optDisable ? "-cl-opt-disable" : "");
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    const Kernel* kernels[] = {KernelNamed(built.program, "B"), KernelNamed(built.program, "A"),
                               KernelNamed(built.program, "C")};
    ASSERT_TRUE(kernels[0] && kernels[1] && kernels[2]);

    for (const Geometry& g : geometries) {
      SCOPED_TRACE(g.Name());
      const std::vector<WorkItem> items = WorkItems(g);
      std::vector<int32_t> in(items.size());
      for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<int32_t>(i * 5 + 1);
      // The global index of the work-item mirrored in its own group.
      auto mirror = [&](size_t i) {
        // Goes back to the start of the item's group and then to the mirrored position. For item
        // 195 of 200 in groups of 64 the local id is 3 in a group of 8, so the mirror is 195 - 3 +
        // 4 = 196. This suits the one-dimensional ranges used here.
        const WorkItem& item = items[i];
        return i - item.lid[0] + (item.lsize[0] - 1 - item.lid[0]);
      };
      for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k == 0 ? "B" : k == 1 ? "A" : "C");
        std::vector<int32_t> tmp(items.size(), -1), out(items.size(), -1);
        // B takes input and output, while A and C have a temporary buffer between them. So the
        // output sits at byte 8 for B and at byte 16 for the other two.
        RunOver(*kernels[k], g, [&](ArgumentBuffer& b) {
          b.Set(0, in.data());
          if (k == 0) {
            b.Set(8, out.data());
          } else {
            b.Set(8, tmp.data());
            b.Set(16, out.data());
          }
        });
        for (size_t i = 0; i < items.size(); ++i) {
          // A calls B twice, which mirrors the input into `tmp` and back again, so `out` first
          // gets in[i]. Then it adds its own array at the mirrored place, which is 3 * in[mirror].
          // If B's array shared memory with A's, the second term would be wrong.
          const int32_t expected = k == 0 ? in[mirror(i)] : in[i] + 3 * in[mirror(i)];
          ASSERT_EQ(out[i], expected) << "item " << i;
          if (k != 0) {
            // Checks the state after the first call of B, which tells a fault in that call from
            // one in the second.
            ASSERT_EQ(tmp[i], in[mirror(i)]) << "item " << i;
          }
        }
      }
    }
  }
}

// Structures passed by value to helpers that are not inlined, one helper per
// shape the x86-64 classification treats apart: register pieces (float
// pairs, mixed integer and float eightbytes, three bytes, pointer and long),
// memory (24 bytes, packed, a vector field, a three-byte array, an integer
// pair after six integer arguments), and two structures in one call; a
// three-byte structure returned (through memory); three shorts (i48) beside a
// constant and the work-item's index, and five chars (i40). The three-, five-
// and six-byte structures travel as integers that do not fill their
// allocation, which the helpers' vector forms hold lane by lane. Every
// helper writes its copy after reading it, so a caller that lent its own
// memory instead of a copy reads the damage back.
const char* const kStructuresSource = R"(
typedef struct { float a, b; } FF;
typedef struct { float a, b, c; } FFF;
typedef struct { double d; int i; } DI;
typedef struct { int i; float f; } IF;
typedef struct { char a, b, c; } CCC;
typedef struct { global const int* p; long l; } PL;
typedef struct { long a, b; } LL;
typedef struct { long a, b, c; } BIG;
typedef struct __attribute__((packed)) { char c; int i; } PACKED;
typedef struct { float2 v; } VEC;
typedef struct { char c[3]; } BYTES;
typedef struct { short a, b, c; } SSS;
typedef struct { char a, b, c, d, e; } C5;

#define HELPER __attribute__((noinline))
HELPER long h_ff(FF s) { long r = (long)(s.a * 4.0f + s.b * 8.0f); s.a = -1.0f; return r; }
HELPER long h_fff(FFF s) { long r = (long)(s.a + s.b * 2.0f + s.c * 4.0f); s.c = 0.0f; return r; }
HELPER long h_di(DI s) { long r = (long)(s.d * 2.0) + s.i * 3; s.i = 0; return r; }
HELPER long h_if(IF s) { long r = s.i * 5 + (long)(s.f * 2.0f); s.f = 0.0f; return r; }
HELPER long h_ccc(CCC s) { long r = s.a + s.b * 10 + s.c * 100; s.b = 0; return r; }
HELPER long h_pl(PL s) { long r = *s.p * 7 + s.l; s.l = 0; return r; }
HELPER long h_big(BIG s) { long r = s.a + s.b * 3 + s.c * 9; s.a = s.b = s.c = 0; return r; }
HELPER long h_packed(PACKED s) { long r = s.c + s.i * 2; s.i = 0; return r; }
HELPER long h_vec(VEC s) { long r = (long)(s.v.x * 2.0f + s.v.y * 6.0f); s.v = (float2)(0.0f); return r; }
HELPER long h_bytes(BYTES s) { long r = s.c[0] + s.c[1] * 4 + s.c[2] * 16; s.c[1] = 0; return r; }
HELPER long h_budget(int a, int b, int c, int d, int e, int f, LL s) {
  long r = a + b + c + d + e + f + s.a * 11 + s.b * 13; s.a = 0; return r;
}
HELPER long h_two(FF x, IF y) { long r = (long)(x.a * 3.0f - x.b) + y.i * 17 + (long)y.f; x.b = 0.0f; y.i = 0; return r; }
HELPER CCC h_ret3(int v) { CCC r = {(char)(v % 7), (char)(v & 3), (char)(v % 9)}; return r; }
HELPER long h_sss(SSS s, int k, long n) { long r = s.a + s.b * k + s.c * 64 + n * 3; s.b = 0; return r; }
HELPER long h_c5(C5 s) { long r = s.a + s.b * 3 + s.c * 9 + s.d * 27 + s.e * 81; s.e = 0; return r; }

kernel void structures(global const int* in, global long* out) {
  size_t g = get_global_id(0);
  int v = in[g];
  FF ff = {v * 0.5f, v + 0.25f};
  FFF fff = {v * 1.0f, v + 0.5f, v * 0.25f};
  DI di = {v * 1.5, v - 3};
  IF fi = {v + 1, v * 0.5f};
  CCC ccc = {(char)(v & 7), (char)(v % 5), (char)(v % 3)};
  PL pl = {in + g, (long)v << 20};
  LL ll = {(long)v * 3, (long)v - 100};
  BIG big = {(long)v, (long)v * 2 + 1, (long)v << 33};
  PACKED packed = {(char)(v % 100), v * 9};
  VEC vec = {(float2)(v * 0.5f, v * 0.25f)};
  BYTES bytes = {{(char)(v & 15), (char)(v % 11), (char)(v % 13)}};
  SSS sss = {(short)(v * 300), (short)(v & 31), (short)(v % 4 - 2)};
  C5 c5 = {(char)(v % 6), (char)v, (char)(v % 10), (char)(v >> 2), (char)(v % 4)};
  global long* o = out + g * 15;
  o[0] = h_ff(ff) + (long)ff.a;
  o[1] = h_fff(fff) + (long)fff.c;
  o[2] = h_di(di) + di.i;
  o[3] = h_if(fi) + (long)fi.f;
  o[4] = h_ccc(ccc) + ccc.b;
  o[5] = h_pl(pl) + pl.l;
  o[6] = h_big(big) + big.a + big.b + big.c;
  o[7] = h_packed(packed) + packed.i;
  o[8] = h_vec(vec) + (long)vec.v.y;
  o[9] = h_bytes(bytes) + bytes.c[1];
  o[10] = h_budget(v, 1, 2, 3, 4, 5, ll) + ll.a;
  o[11] = h_two(ff, fi) + (long)ff.b + fi.i;
  CCC r3 = h_ret3(v);
  o[12] = r3.a + r3.b * 10 + r3.c * 100;
  o[13] = h_sss(sss, 5, (long)g) + sss.b;
  o[14] = h_c5(c5) + c5.e;
}
)";

/// What work-item `v` of kStructuresSource writes, in the host's C.
std::array<int64_t, 15> StructureResults(int32_t v, int64_t g) {
  // Repeats the kernel's initialisers with the same types and widths, because the conversions are
  // part of the result: OpenCL's char is signed, its long has 64 bits, and casts from float
  // truncate. A change to a structure or helper in kStructuresSource has to be made here as well.
  const float ffa = v * 0.5f, ffb = v + 0.25f;
  const float fffa = v * 1.0f, fffb = v + 0.5f, fffc = v * 0.25f;
  const double did = v * 1.5;
  const int32_t dii = v - 3;
  const int32_t ifi = v + 1;
  const float iff = v * 0.5f;
  const int8_t ca = static_cast<int8_t>(v & 7), cb = static_cast<int8_t>(v % 5),
               cc = static_cast<int8_t>(v % 3);
  const int64_t pll = static_cast<int64_t>(v) << 20;
  const int64_t lla = int64_t(v) * 3, llb = int64_t(v) - 100;
  const int64_t biga = v, bigb = int64_t(v) * 2 + 1, bigc = int64_t(v) << 33;
  const int8_t pc = static_cast<int8_t>(v % 100);
  const int32_t pi = v * 9;
  const float vx = v * 0.5f, vy = v * 0.25f;
  const int8_t b0 = static_cast<int8_t>(v & 15), b1 = static_cast<int8_t>(v % 11),
               b2 = static_cast<int8_t>(v % 13);
  const int8_t r0 = static_cast<int8_t>(v % 7), r1 = static_cast<int8_t>(v & 3),
               r2 = static_cast<int8_t>(v % 9);
  const int16_t sa = static_cast<int16_t>(v * 300), sb = static_cast<int16_t>(v & 31),
                sc = static_cast<int16_t>(v % 4 - 2);
  const int8_t c0 = static_cast<int8_t>(v % 6), c1 = static_cast<int8_t>(v),
               c2 = static_cast<int8_t>(v % 10), c3 = static_cast<int8_t>(v >> 2),
               c4 = static_cast<int8_t>(v % 4);
  // Apart from the returned structure, each entry adds the caller's field after the call to the
  // helper's result. For v = 10 the first is (long)(5 * 4 + 10.25 * 8) + 5 = 107. Had the helper's
  // write of -1 reached the caller's copy, the kernel would give 101. The entries follow the order
  // of the output slots.
  return {static_cast<int64_t>(ffa * 4.0f + ffb * 8.0f) + static_cast<int64_t>(ffa),
          static_cast<int64_t>(fffa + fffb * 2.0f + fffc * 4.0f) + static_cast<int64_t>(fffc),
          static_cast<int64_t>(did * 2.0) + dii * 3 + dii,
          ifi * 5 + static_cast<int64_t>(iff * 2.0f) + static_cast<int64_t>(iff),
          ca + cb * 10 + cc * 100 + cb,
          int64_t(v) * 7 + pll + pll,
          biga + bigb * 3 + bigc * 9 + biga + bigb + bigc,
          pc + int64_t(pi) * 2 + pi,
          static_cast<int64_t>(vx * 2.0f + vy * 6.0f) + static_cast<int64_t>(vy),
          b0 + b1 * 4 + b2 * 16 + b1,
          int64_t(v) + 1 + 2 + 3 + 4 + 5 + lla * 11 + llb * 13 + lla,
          static_cast<int64_t>(ffa * 3.0f - ffb) + ifi * 17 + static_cast<int64_t>(iff) +
              static_cast<int64_t>(ffb) + ifi,
          r0 + r1 * 10 + r2 * 100,
          sa + sb * 5 + sc * 64 + g * 3 + sb,
          c0 + c1 * 3 + c2 * 9 + c3 * 27 + c4 * 81 + c4};
}

// Calls the helpers for 40 items in groups of 8 on a single worker, so a failure does not depend
// on how groups are spread over threads. Both builds matter, because the optimised one may widen
// the helpers into vector forms while the other keeps them scalar.
TEST(StructuresByValue, HelpersThatAreNotInlinedGetIntactCopies) {
  constexpr size_t kItems = 40;
  std::vector<int32_t> in(kItems);
  // Yields values from -90 to 120, so negative numbers pass through the char and short members and
  // their remainders.
  for (size_t i = 0; i < kItems; ++i)
    in[i] = static_cast<int32_t>(i * 37 % 211) - 90;
  for (bool optDisable : {false, true}) {
    SCOPED_TRACE(optDisable ? "-cl-opt-disable" : "default");
    const std::string ir = CompileKernels(
        kStructuresSource, optDisable ? "-cl-std=CL3.0 -cl-opt-disable" : "-cl-std=CL3.0");
    ASSERT_FALSE(ir.empty());
    ServiceSession session;
    auto built = session.Build(ir, optDisable ? "-cl-opt-disable" : "");
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    const Kernel* kernel = KernelNamed(built.program, "structures");
    ASSERT_TRUE(kernel);
    std::vector<int64_t> out(kItems * 15, -1);
    ArgumentBuffer buffer(*kernel);
    buffer.Set(0, in.data());
    buffer.Set(8, out.data());
    buffer.SetRange({kItems}, {8});
    ASSERT_EQ(kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false),
              CL_DEV_SUCCESS);
    for (cl_dev_err_code result : RunAllGroups(*kernel, buffer, 1))
      ASSERT_EQ(result, CL_DEV_SUCCESS);
    // The names stand in the order of the output slots and serve the failure message, so that it
    // points at the structure shape that went wrong.
    static const char* const helpers[15] = {"h_ff",    "h_fff",   "h_di",     "h_if",  "h_ccc",
                                            "h_pl",    "h_big",   "h_packed", "h_vec", "h_bytes",
                                            "h_budget", "h_two",  "h_ret3",   "h_sss", "h_c5"};
    for (size_t i = 0; i < kItems; ++i) {
      const std::array<int64_t, 15> expected = StructureResults(in[i], static_cast<int64_t>(i));
      for (size_t k = 0; k < 15; ++k)
        EXPECT_EQ(out[i * 15 + k], expected[k]) << helpers[k] << ", work-item " << i;
    }
  }
}

// A store through a pointer loaded from memory may reach the bytes of a
// kernel argument: with head->next == head the last store reads back 2, at
// every level and with the address-space alias analysis.
TEST(AliasHoldOver, AStoreThroughALoadedPointerIsSeenThroughTheArgument) {
  const char* const source = R"(
typedef struct Node { int val; __global struct Node* next; int out; } Node;
__kernel void hold_over(__global Node* head) {
  head->val = 1;
  __global Node* n = head->next;
  n->val = 2;
  head->out = head->val;
}
)";
  // Must have the same layout as Node in the kernel source, since the kernel writes straight into
  // this object. On a 64-bit host both put the pointer at byte 8 and `out` at byte 16.
  struct Node {
    int val;
    Node* next;
    int out;
  };
  for (bool optDisable : {false, true}) {
    SCOPED_TRACE(optDisable ? "-cl-opt-disable" : "default");
    const std::string ir = CompileKernels(
        source, optDisable ? "-cl-std=CL3.0 -cl-opt-disable" : "-cl-std=CL3.0");
    ASSERT_FALSE(ir.empty());
    ServiceSession session;
    auto built = session.Build(ir, optDisable ? "-cl-opt-disable" : "");
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    const Kernel* kernel = KernelNamed(built.program, "hold_over");
    ASSERT_TRUE(kernel);
    Node node{0, nullptr, 0};
    // The node is its own successor, so the kernel's store through `next` lands on head->val. A
    // compiler that assumed the two apart would forward the first store and leave 1 in `out`.
    node.next = &node;
    ArgumentBuffer buffer(*kernel);
    buffer.Set(0, &node);
    buffer.SetRange({1}, {1});
    ASSERT_EQ(kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false),
              CL_DEV_SUCCESS);
    for (cl_dev_err_code result : RunAllGroups(*kernel, buffer, 1))
      ASSERT_EQ(result, CL_DEV_SUCCESS);
    EXPECT_EQ(node.val, 2);
    EXPECT_EQ(node.out, 2);
  }
}

/// The module the front end's SPIR-V reader makes of the fixture `file`.
std::string ParseSpirvFixture(const std::string& file) {
  // Reads the fixture, hands it to the front end and copies the IR out before the result is
  // released, as the text belongs to that object. When the front end yields no result object the
  // function returns an empty string, so callers have to check for that.
  const std::string spirv = BackendTest::ReadFile(std::string(ZEMYX_FE_FIXTURES_DIR) + "/" + file);
  EXPECT_FALSE(spirv.empty()) << file;
  FECompilerAPI::FESPIRVProgramDescriptor descriptor{spirv.data(), spirv.size(), "", 0, nullptr,
                                                      nullptr};
  ClangFE::IOCLFEBinaryResult* result = nullptr;
  const int code = FrontEnd().ParseSPIRV(&descriptor, &result);
  std::string ir;
  if (result) {
    if (result->GetIRSize())
      ir.assign(result->GetIR(), result->GetIRSize());
    EXPECT_EQ(code, 0) << result->GetErrorLog();
    result->Release();
  }
  return ir;
}

// One kernel taking an image, a sampler, a pointer, a pipe, an image buffer
// and a queue, from OpenCL C (Clang 22 gives the opaque arguments target
// extension types) and from SPIR-V (the translator gives plain pointers):
// both builds lay the arguments out alike, kind, size, offset and memory
// object flag, and so do the image kernels of the image tests.
TEST(ArgumentRecords, AKernelFromSpirvTakesTheArgumentsOfItsOpenCLTwin) {
  // The kernel and its SPIR-V twin must declare the same parameters in the same order, because the
  // records are compared by position. A change to this source needs a matching fixture.
  const char* const extTypes = R"(
kernel void k(read_only image2d_t img, sampler_t smp, global float4* out, read_only pipe int p,
              write_only image1d_buffer_t buf, queue_t q) {
  out[0] = read_imagef(img, smp, (int2)(0, 0));
  out[1] = (float4)(get_pipe_num_packets(p));
  write_imagef(buf, 0, out[0]);
}
)";
  const char* const imageKernels = R"(
__constant sampler_t kEdge = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
kernel void sample_2d(read_only image2d_t img, sampler_t s, global const float4* at, global float4* out)
{ size_t n = get_global_id(0); out[n] = read_imagef(img, s, at[n].xy); }
kernel void sample_2d_constant(read_only image2d_t img, global const float4* at, global float4* out)
{ size_t n = get_global_id(0); out[n] = read_imagef(img, kEdge, at[n].xy); }
kernel void copy_2d(read_only image2d_t src, write_only image2d_t dst, global int* q)
{ int2 c = (int2)(get_global_id(0), get_global_id(1));
  write_imagef(dst, c, read_imagef(src, c));
  if (c.x == 0 && c.y == 0) { q[0] = get_image_width(src); q[1] = get_image_height(dst);
    q[2] = get_image_channel_order(src); q[3] = get_image_channel_data_type(dst); } }
)";
  // Links a source text to its SPIR-V file and to the kernels compared between them. The names
  // must exist in both forms.
  struct Twin {
    const char* source;
    const char* spirv;
    std::vector<const char*> kernels;
  } twins[] = {{extTypes, "ext_types.spv", {"k"}},
               {imageKernels, "image_kernels.spv", {"sample_2d", "sample_2d_constant", "copy_2d"}}};
  for (const Twin& twin : twins) {
    SCOPED_TRACE(twin.spirv);
    const std::string fromSource = CompileKernels(twin.source, "-cl-std=CL2.0");
    const std::string fromSpirv = ParseSpirvFixture(twin.spirv);
    ASSERT_FALSE(fromSource.empty() || fromSpirv.empty());
    // Both programs live in one session, which keeps them alive while their kernels' argument
    // records are read side by side.
    ServiceSession session;
    auto source = session.Build(fromSource);
    auto spirv = session.Build(fromSpirv);
    ASSERT_EQ(source.built, CL_DEV_SUCCESS) << source.log;
    ASSERT_EQ(spirv.built, CL_DEV_SUCCESS) << spirv.log;
    for (const char* name : twin.kernels) {
      SCOPED_TRACE(name);
      const Kernel* a = KernelNamed(source.program, name);
      const Kernel* b = KernelNamed(spirv.program, name);
      ASSERT_TRUE(a && b);
      // Fatal, because the loop below uses the first kernel's count to index the records of both.
      ASSERT_EQ(a->GetKernelParamsCount(), b->GetKernelParamsCount());
      for (int i = 0; i < a->GetKernelParamsCount(); ++i) {
        const llvm::KernelArgument &x = a->GetKernelParams()[i], &y = b->GetKernelParams()[i];
        EXPECT_EQ(x.Kind, y.Kind) << "argument " << i;
        EXPECT_EQ(x.Size, y.Size) << "argument " << i;
        EXPECT_EQ(x.Offset, y.Offset) << "argument " << i;
        EXPECT_EQ(x.IsMemoryObject, y.IsMemoryObject) << "argument " << i;
      }
    }
  }
}

// Clang gives a sampler argument address space 0, and the program lowers
// samplers there; the library lowers its own to 2. The import casts such
// calls to the definition's type: after the build every call of a function
// with a body has that function's type (else it could not be inlined and
// would reach the code generator as an indirect call).
TEST(LibraryAgreement, EveryCallOfADefinedFunctionHasThatFunctionsType) {
  // `both` is marked noinline so that a call of a defined function remains to be examined even
  // after optimisation. The sampler comes in once as an argument and once as a program constant,
  // and the coordinates are integer and float, which brings in several library functions.
  const char* const source = R"(
constant sampler_t kEdge = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
float4 __attribute__((noinline)) both(read_only image2d_t img, sampler_t s, int2 at) {
  return read_imagef(img, s, at) + read_imagef(img, kEdge, at);
}
kernel void sample(read_only image2d_t img, sampler_t s, global const int2* at, global float4* out) {
  size_t i = get_global_id(0);
  out[i] = both(img, s, at[i]) + read_imagef(img, kEdge, (float2)(0.5f, 0.5f)) +
           read_imagef(img, s, (float2)(1.5f, 0.5f));
}
)";
  // No ServiceSession is made here, so the back end has to be started explicitly. The test drives
  // CPUCompiler directly because it needs the module after the build, which it can then walk
  // instruction by instruction.
  BackendTest::StartBackend();
  for (bool optDisable : {true, false}) {
    SCOPED_TRACE(optDisable ? "-cl-opt-disable" : "default");
    // OpenCL C 2.0: this front end's 3.0 feature list has no images.
    const std::string bitcode = CompileKernels(
        source, optDisable ? "-cl-std=CL2.0 -cl-opt-disable" : "-cl-std=CL2.0");
    ASSERT_FALSE(bitcode.empty());
    BackendTest::TestCompilerConfig config;
    DeviceBackend::CPUCompiler compiler(config);
    // The buffer refers to the bytes of `bitcode` without copying them, so the string must outlive
    // it. The last argument says that no terminating zero is required.
    auto buffer = llvm::MemoryBuffer::getMemBuffer(bitcode, "sample", false);
    std::unique_ptr<llvm::Module> module = compiler.ParseModuleIR(buffer.get());
    ASSERT_TRUE(module);
    DeviceBackend::ProgramBuildResult result;
    std::unique_ptr<llvm::TargetMachine> machine;
    compiler.BuildProgram(module.get(), optDisable ? "-cl-opt-disable" : "", &result, machine,
                          "");
    unsigned definedCalls = 0;
    for (llvm::Function& F : *module)
      for (llvm::Instruction& I : llvm::instructions(F)) {
        auto* call = llvm::dyn_cast<llvm::CallBase>(&I);
        if (!call)
          continue;
        // getCalledFunction returns null when the call's type differs from the function's, which
        // is just the case looked for here. So the operand is taken and its casts are stripped.
        // Declarations are skipped, as they have no body that could be inlined.
        auto* callee = llvm::dyn_cast<llvm::Function>(call->getCalledOperand()->stripPointerCasts());
        if (!callee || callee->isDeclaration())
          continue;
        ++definedCalls;
        // The types are compared as text so that a failure prints both signatures.
        auto text = [](llvm::Type* type) {
          std::string out;
          llvm::raw_string_ostream stream(out);
          type->print(stream);
          return out;
        };
        EXPECT_EQ(text(call->getFunctionType()), text(callee->getFunctionType()))
            << F.getName().str() << " calls " << callee->getName().str();
      }
    // "both" stays a call at every level.
    EXPECT_GT(definedCalls, 0u);
  }
}

// The generator turns the flag into a readable test name; without it the cases would be numbered
// by index.
INSTANTIATE_TEST_SUITE_P(Levels, BuiltinLowering, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "OptDisable" : "Default");
                         });

// The first eight variants are all combinations of language version, -cl-opt-disable and -g. The
// last four add explicit optimisation levels 0 to 3 to a plain CL3.0 build.
INSTANTIATE_TEST_SUITE_P(Builds, SourceToResults,
                         ::testing::Values(Variant{false, false, false}, Variant{false, false, true},
                                           Variant{false, true, false}, Variant{false, true, true},
                                           Variant{true, false, false}, Variant{true, false, true},
                                           Variant{true, true, false}, Variant{true, true, true},
                                           Variant{true, false, false, 0},
                                           Variant{true, false, false, 1},
                                           Variant{true, false, false, 2},
                                           Variant{true, false, false, 3}),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                           // GoogleTest accepts letters, digits and underscores in these names, so
                           // other characters are replaced: "CL3.0 -g" becomes "CL3_0__g". The
                           // names must still differ after the replacement, or the suite cannot be
                           // registered.
                           std::string name = info.param.Name();
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           return name;
                         });

} // namespace
