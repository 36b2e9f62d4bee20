// Profiler tasks of the device commands, seen through recording tracing
// entry points. The executor is process-wide, so the record it hands the
// device is set in a process of its own (ZEMYX_TEST_PROFILING).

#include "CommandTestSupport.h"
#include "KernelDouble.h"
#include "TestDoubles.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL;
using namespace CPUDeviceTests;

namespace
{

// One call of a tracing entry point. `what` is the kind of call, `name` the task name or metadata
// key, and `values` the metadata widened to 64 bits; fields that a kind does not use stay empty.
struct TracingEvent
{
    std::string what;
    std::string name;
    std::vector<uint64_t> values;
};

// Guards g_events, since kernels and their tracing calls can run on several workers at once. Both
// are globals because the entry points are plain function pointers, and a lambda converts to one
// only if it captures nothing.
std::mutex g_eventsMutex;
std::vector<TracingEvent> g_events;

// A task begun without a name is recorded as "(null)", which lets a test count unnamed tasks.
std::string NameOf(const __tvq_string_handle* handle) { return handle ? handle->strA : "(null)"; }

void Record(TracingEvent event)
{
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    g_events.push_back(std::move(event));
}

class ProfilingVariant : public CommandTest
{
protected:
    void SetUp() override
    {
        // GoogleTest still calls TearDown after a skip in SetUp, so TearDown repeats this check;
        // otherwise it would tear down a base fixture that was never set up.
        if (!std::getenv("ZEMYX_TEST_PROFILING"))
            GTEST_SKIP() << "configuration variant only";
        g_events.clear();
        __tvq_id_create = [](const __tvq_domain*, __tvq_id) { Record({"create", "", {}}); };
        __tvq_id_destroy = [](const __tvq_domain*, __tvq_id) { Record({"destroy", "", {}}); };
        __tvq_task_begin = [](const __tvq_domain*, __tvq_id, __tvq_id, __tvq_string_handle* name)
        { Record({"begin", NameOf(name), {}}); };
        __tvq_task_end = [](const __tvq_domain*) { Record({"end", "", {}}); };
        // The element width follows the type: 32-bit values have to be read as such, or two
        // neighbours would merge into one number. The values are copied at once, so the record
        // does not depend on the caller's buffer afterwards.
        __tvq_metadata_add = [](const __tvq_domain*, __tvq_id, __tvq_string_handle* key, int type,
                                size_t count, const void* data)
        {
            std::vector<uint64_t> values;
            for (size_t i = 0; i < count; ++i)
                values.push_back(type == TVQ_METADATA_U32 ? static_cast<const uint32_t*>(data)[i]
                                                          : static_cast<const uint64_t*>(data)[i]);
            Record({"meta", NameOf(key), values});
        };
        // Comes after the entry points are set, so that calls made during the base set-up are
        // recorded too.
        CommandTest::SetUp();
    }
    void TearDown() override
    {
        if (!std::getenv("ZEMYX_TEST_PROFILING"))
            return;
        // The base fixture closes first, while the entry points are still in place for tracing
        // calls made on the way down.
        CommandTest::TearDown();
        __tvq_id_create = nullptr;
        __tvq_id_destroy = nullptr;
        __tvq_task_begin = nullptr;
        __tvq_task_end = nullptr;
        __tvq_metadata_add = nullptr;
    }

    // An empty name matches every event of the kind, so unnamed tasks have to be asked for as
    // "(null)". The comparison adds 1 for a match and 0 otherwise.
    static size_t Count(const std::string& what, const std::string& name = "")
    {
        std::lock_guard<std::mutex> lock(g_eventsMutex);
        size_t n = 0;
        for (const TracingEvent& e : g_events)
            n += e.what == what && (name.empty() || e.name == name);
        return n;
    }
    static std::vector<std::vector<uint64_t>> Metadata(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(g_eventsMutex);
        std::vector<std::vector<uint64_t>> found;
        for (const TracingEvent& e : g_events)
            if (e.what == "meta" && e.name == key)
                found.push_back(e.values);
        return found;
    }
};

TEST_F(ProfilingVariant, LaunchRunsOneTaskAndOneTaskPerChunk)
{
    // Lives on the test's stack and is handed over by address, so it has to outlast the run.
    __tvq_string_handle kernelName{"k", {}};
    KernelDouble kernel;
    LaunchDouble launch(kernel, 1, {16}, {4});
    launch.record.profilerName = &kernelName;
    Run(&launch.desc);

    EXPECT_GE(Count("create"), 1u);
    // The launch's own task plus one per chunk, each with the kernel's name,
    // and every task ended.
    const size_t chunks = Count("begin", "k") - 1;
    // How the 4 groups are split is left to the executor, so the number of chunks is not fixed,
    // only that there is at least one.
    EXPECT_GE(chunks, 1u);
    EXPECT_EQ(Count("begin"), Count("end"));
    // Per chunk: all 4 groups of the launch (32-bit), the chunk's group count,
    // and its first and last group in the one dimension.
    for (const auto& total : Metadata("Number of Work Groups"))
        EXPECT_EQ(total, std::vector<uint64_t>{4});
    // Whatever the split, the chunks' group counts add up to the launch: chunks of 3 and 1 give 4,
    // as do four chunks of 1.
    uint64_t groups = 0;
    for (const auto& range : Metadata("Work Group Range"))
        groups += range.at(0);
    EXPECT_EQ(groups, 4u);
    EXPECT_EQ(Metadata("Start W/H/D").size(), chunks);
    // The end is the last group itself, not one past it: for 4 groups it is at most 3.
    for (const auto& last : Metadata("End W/H/D"))
        EXPECT_LT(last.at(0), 4u);
}

TEST_F(ProfilingVariant, MapRunsAnEmptyTaskNamedForMaps)
{
    cl_dev_cmd_param_map params{};
    cl_dev_cmd_desc desc{};
    desc.type = CL_DEV_CMD_MAP;
    desc.data = &params;
    desc.params = &params;
    Run(&desc);
    EXPECT_EQ(Count("begin", "Map MemoryObject"), 1u);
    EXPECT_EQ(Count("end"), 1u);
}

TEST_F(ProfilingVariant, EveryChildOfALaunchFillingTheWorkersIsATaskOfItsOwn)
{
    // Each group of a launch with a group for every worker enqueues like
    // children on an unprofiled queue, which could otherwise run as part of
    // one another: the tracer still sees each child made, begun and ended.
    constexpr int kChildren = 40;
    cl_dev_cmd_list queueList = MakeList(CL_DEV_LIST_OUT_OF_ORDER);
    void* queue = m_device->clDevGetCommandListPtr(queueList);
    // The concurrency gives the parent its size: 4 * workers items in groups of 4 are one group
    // per worker.
    const unsigned workers = m_device->clDevGetCommandListPtr(MakeList())->GetDeviceConcurency();
    // Atomic because the hooks of parent and children can run on several workers at the same time.
    std::atomic<int> ran{0}, refused{0};
    KernelDouble child;
    child.hook = [&](const void*, const size_t*, void*)
    {
        ran.fetch_add(1);
        return CL_DEV_SUCCESS;
    };
    KernelDouble parent;
    // Runs once per parent group and enqueues 40 children through the runtime interface found in
    // the kernel's uniform arguments. The handle received here is passed on with each child.
    parent.hook = [&](const void* args, const size_t*, void* handle)
    {
        auto* manager = static_cast<IDeviceCommandManager*>(
            parent.Uniform(const_cast<void*>(args))->RuntimeInterface);
        unsigned char literal[24] = {24};
        _ndrange_t range{};
        range.workDimension = 1;
        // Global and local size are equal, so a child is a single group and its hook runs once.
        // That makes `ran` a count of children.
        range.globalWorkSize[0] = range.localWorkSize[0] = 4;
        for (int i = 0; i < kChildren; ++i)
            if (manager->EnqueueKernel(queue, 0, 0, nullptr, nullptr, &child, literal,
                                       sizeof(literal), nullptr, 0, &range, handle) != 0)
                refused.fetch_add(1);
        return CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {4 * workers}, {4});
    Run(&launch.desc);
    const size_t children = size_t(kChildren) * workers;
    EXPECT_EQ(refused.load(), 0);
    // Read right after Run, so the launch may not complete before its children have. With 4
    // workers, 40 * 4 = 160 are expected.
    EXPECT_EQ(ran.load(), int(children));
    // The extra one is the parent launch. This and the next check are lower bounds, since the
    // parent's side may add tasks of its own.
    EXPECT_GE(Count("create"), children + 1);
    EXPECT_GE(Count("begin", "(null)"), children) << "a child's own task, unnamed";
    EXPECT_EQ(Count("begin"), Count("end"));
}

} // namespace
