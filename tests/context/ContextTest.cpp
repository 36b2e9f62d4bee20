/*
 * Exercises contexts from creation to destruction: argument checks, device and property queries,
 * reference counts, error and destructor callbacks, forced work-group sizes and the pool of OS
 * events. Most tests call the shared Module() with handles held by scoped wrappers. A test that
 * releases a handle by hand sets the wrapper's handle to null, so that the wrapper does not
 * release it again. State outlives a test in places: the devices, the environment and the static
 * callback logs are shared, so tests check or restore them.
 */
#include "ContextTestSupport.h"

#include "FrameworkUserLogger.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace ContextTests;

namespace
{

// A property key that creation is expected to refuse with CL_INVALID_PROPERTY.
constexpr cl_context_properties kUnknownKey = 0x4242;

// A non-null callback for cases that look at nothing but the result of creation.
void CL_CALLBACK IgnoreNotify(const char*, const void*, size_t, void*) {}

// Property lists are arrays of integers, so the platform handle has to be converted before it can
// be put in one.
cl_context_properties PlatformValue()
{
    return reinterpret_cast<cl_context_properties>(Platform().GetPlatformHandle());
}

// Several cases hold two mistakes at once, and the expected code tells which check runs first.
// Count 0 with an unknown device, for example, gives CL_INVALID_VALUE and not CL_INVALID_DEVICE.
TEST(ContextCreationTest, ChecksArgumentsInOrder)
{
    cl_device_id device = CpuDeviceId();
    int local = 0;
    // One array serves two cases: read from the start it gives a pointer to an int, read from the
    // second element a null handle.
    cl_device_id unknownDevices[] = {reinterpret_cast<cl_device_id>(&local), nullptr};
    ScopedContext other;
    // A live handle of the wrong kind, so a check that merely asks whether the module knows the
    // handle would not be enough.
    cl_device_id contextAsDevice = reinterpret_cast<cl_device_id>(other.handle);
    const cl_context_properties wrongPlatform = PlatformValue() + 64;

    struct Case
    {
        const char* name;
        std::vector<cl_context_properties> properties; // empty: null list
        cl_uint count;
        const cl_device_id* devices;
        ContextNotifyFn notify;
        void* userData;
        cl_int expected;
    };
    // Properties are expected to be checked from left to right. The same two bad pairs give
    // CL_INVALID_PLATFORM or CL_INVALID_PROPERTY depending on which stands first. A repeated key
    // is refused even when its value is the same.
    const Case cases[] = {
        {"null device array", {}, 1, nullptr, nullptr, nullptr, CL_INVALID_VALUE},
        {"count 0 with an array", {}, 0, &device, nullptr, nullptr, CL_INVALID_VALUE},
        {"user data without notify", {}, 1, &device, nullptr, &local, CL_INVALID_VALUE},
        {"bad count before bad device", {}, 0, unknownDevices, nullptr, nullptr, CL_INVALID_VALUE},
        {"unknown device", {}, 1, unknownDevices, nullptr, nullptr, CL_INVALID_DEVICE},
        {"null device handle", {}, 1, unknownDevices + 1, nullptr, nullptr, CL_INVALID_DEVICE},
        {"context handle as device", {}, 1, &contextAsDevice, nullptr, nullptr, CL_INVALID_DEVICE},
        {"wrong platform before unknown key",
         {CL_CONTEXT_PLATFORM, wrongPlatform, kUnknownKey, 1, 0}, 1, &device, nullptr, nullptr,
         CL_INVALID_PLATFORM},
        {"unknown key before wrong platform",
         {kUnknownKey, 1, CL_CONTEXT_PLATFORM, wrongPlatform, 0}, 1, &device, nullptr, nullptr,
         CL_INVALID_PROPERTY},
        {"platform repeated with the same value",
         {CL_CONTEXT_PLATFORM, PlatformValue(), CL_CONTEXT_PLATFORM, PlatformValue(), 0}, 1,
         &device, nullptr, nullptr, CL_INVALID_PROPERTY},
        {"interop key repeated", {CL_CONTEXT_INTEROP_USER_SYNC, 1, CL_CONTEXT_INTEROP_USER_SYNC, 1, 0},
         1, &device, nullptr, nullptr, CL_INVALID_PROPERTY},
        {"platform 0", {CL_CONTEXT_PLATFORM, 0, 0}, 1, &device, nullptr, nullptr, CL_SUCCESS},
        {"this platform and interop",
         {CL_CONTEXT_PLATFORM, PlatformValue(), CL_CONTEXT_INTEROP_USER_SYNC, 1, 0}, 1, &device,
         nullptr, nullptr, CL_SUCCESS},
        {"only the terminator", {0}, 1, &device, nullptr, nullptr, CL_SUCCESS},
        {"notify with user data", {}, 1, &device, IgnoreNotify, &local, CL_SUCCESS},
        {"notify without user data", {}, 1, &device, IgnoreNotify, nullptr, CL_SUCCESS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Not a value OpenCL uses, so the comparison below also shows that the call wrote its
        // error on success and on failure.
        cl_int error = 1;
        // An empty vector is passed as a null list, while {0} is passed as a real list holding
        // just the terminator; both must be accepted.
        cl_context context =
            Module().CreateContext(c.properties.empty() ? nullptr : c.properties.data(), c.count,
                                   c.devices, c.notify, c.userData, &error);
        EXPECT_EQ(c.expected, error);
        EXPECT_EQ(c.expected == CL_SUCCESS, context != nullptr);
        if (context)
        {
            EXPECT_EQ(CL_SUCCESS, Module().ReleaseContext(context));
        }
    }
    // A null code pointer is allowed on both paths.
    EXPECT_EQ(nullptr, Module().CreateContext(nullptr, 0, &device, nullptr, nullptr, nullptr));
    cl_context context = Module().CreateContext(nullptr, 1, &device, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseContext(context));
}

// Listing a device twice must not open it twice or report it twice. The device agent is the sign
// of an open instance: null before creation, set while the context lives and null again after one
// release.
TEST(ContextCreationTest, DeviceListedTwiceCountsAndOpensOnce)
{
    SharedPtr<Device> root = CpuRootDevice();
    // A precondition on the other tests: a context left alive on the CPU device would keep its
    // agent set and make the checks below meaningless.
    ASSERT_EQ(nullptr, root->GetDeviceAgent()) << "no context holds the device's instance";
    cl_device_id device = CpuDeviceId();
    cl_device_id twice[] = {device, device};
    cl_int error = 1;
    cl_context context = Module().CreateContext(nullptr, 2, twice, nullptr, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_NE(nullptr, root->GetDeviceAgent());

    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, Module().GetContextInfo(context, CL_CONTEXT_NUM_DEVICES, sizeof(count),
                                                  &count, nullptr));
    EXPECT_EQ(1u, count);
    size_t size = 0;
    // Two slots, so a duplicate would fit and show in the returned size instead of failing the
    // query.
    cl_device_id listed[2] = {};
    EXPECT_EQ(CL_SUCCESS, Module().GetContextInfo(context, CL_CONTEXT_DEVICES, sizeof(listed),
                                                  listed, &size));
    EXPECT_EQ(sizeof(cl_device_id), size);
    EXPECT_EQ(device, listed[0]);

    EXPECT_EQ(CL_SUCCESS, Module().ReleaseContext(context));
    EXPECT_EQ(nullptr, root->GetDeviceAgent()) << "the one instance the context opened is closed";
}

TEST(ContextCreationTest, FromTypeAsksThePlatformFirst)
{
    // Counts the creations that CreateContextFromType hands on. This works because the call goes
    // through the virtual CreateContext, which the override intercepts before passing it to the
    // base.
    struct CountingModule : ContextModule
    {
        using ContextModule::ContextModule;
        cl_context CreateContext(const cl_context_properties* properties, cl_uint count,
                                 const cl_device_id* devices, ContextNotifyFn notify,
                                 void* userData, cl_int* error) override
        {
            ++calls;
            lastCount = count;
            return ContextModule::CreateContext(properties, count, devices, notify, userData,
                                                error);
        }
        int calls = 0;
        cl_uint lastCount = 0;
    };
    CountingModule module(&Platform());
    module.Initialize(&FrameworkProxy::OclEntryPoints, nullptr);

    cl_int error = 1;
    EXPECT_EQ(nullptr, module.CreateContextFromType(nullptr, CL_DEVICE_TYPE_GPU, nullptr, nullptr,
                                                    &error));
    EXPECT_EQ(CL_DEVICE_NOT_FOUND, error);
    // With no GPU on the platform, the search for devices fails before a creation is attempted.
    EXPECT_EQ(0, module.calls);

    cl_context context =
        module.CreateContextFromType(nullptr, CL_DEVICE_TYPE_CPU, nullptr, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(1, module.calls);
    // The platform was asked for its CPU devices and one was passed on.
    EXPECT_EQ(1u, module.lastCount);
    EXPECT_EQ(CL_SUCCESS, module.ReleaseContext(context));

    int local = 0;
    // User data without a callback is not caught by the type lookup; the error comes from the
    // creation behind it.
    EXPECT_EQ(nullptr, module.CreateContextFromType(nullptr, CL_DEVICE_TYPE_CPU, nullptr, &local,
                                                    &error));
    EXPECT_EQ(CL_INVALID_VALUE, error) << "the notify rule is CreateContext's";
}

// The answer must tell a null list from a list with just a terminator: the first has 0 bytes, the
// second 8.
TEST(ContextInfoTest, PropertiesAreReportedAsGiven)
{
    const std::vector<cl_context_properties> onePair = {CL_CONTEXT_PLATFORM, PlatformValue(), 0};
    const std::vector<cl_context_properties> onlyZero = {0};
    struct Case
    {
        const std::vector<cl_context_properties>* list;
        // Eight bytes per entry with the terminator included: a key, its value and the closing 0
        // make 3 * 8 = 24.
        size_t bytes;
    } cases[] = {{nullptr, 0}, {&onlyZero, 8}, {&onePair, 24}};
    for (const Case& c : cases)
    {
        ScopedContext context(c.list ? c.list->data() : nullptr);
        // Starts at a value no case expects, so a size of 0 for the null list is known to have
        // been written.
        size_t size = 99;
        ASSERT_EQ(CL_SUCCESS, Module().GetContextInfo(context.handle, CL_CONTEXT_PROPERTIES, 0,
                                                      nullptr, &size));
        EXPECT_EQ(c.bytes, size);
        // Larger than the longest list and filled with -1, so entries the query leaves alone can
        // be told apart. For the null list the query succeeds and answer[0] stays -1.
        std::vector<cl_context_properties> answer(4, -1);
        ASSERT_EQ(CL_SUCCESS, Module().GetContextInfo(context.handle, CL_CONTEXT_PROPERTIES,
                                                      answer.size() * 8, answer.data(), nullptr));
        if (c.list)
            EXPECT_TRUE(std::equal(c.list->begin(), c.list->end(), answer.begin()));
        else
            EXPECT_EQ(-1, answer[0]);
    }
}

// The three vectors grow together, so one index describes one notification.
struct NotifyRecord
{
    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<cl_int> codes;
    std::vector<size_t> sizes;
};

// Copies the text and the code during the call instead of keeping the pointers. It reads
// privateInfo as a cl_int, so it suits notifications that carry an error code there.
void CL_CALLBACK RecordNotify(const char* text, const void* privateInfo, size_t size,
                              void* userData)
{
    auto* record = static_cast<NotifyRecord*>(userData);
    std::lock_guard<std::mutex> lock(record->mutex);
    record->texts.push_back(text);
    record->codes.push_back(*static_cast<const cl_int*>(privateInfo));
    record->sizes.push_back(size);
}

TEST(ContextInfoTest, FailedQueriesWriteNothingAndNotify)
{
    // Declared before the context so that it is destroyed after it; the context holds its address
    // as user data.
    NotifyRecord record;
    ScopedContext context(nullptr, RecordNotify, &record);
    // Recognizable values, so that a failed query writing to either output would be noticed.
    cl_uint value = 0xABCD;
    size_t size = 0x1234;
    EXPECT_EQ(CL_INVALID_VALUE,
              Module().GetContextInfo(context.handle, 0x1099, sizeof(value), &value, &size));
    // The parameter is valid, but 2 bytes are too few for a cl_uint.
    EXPECT_EQ(CL_INVALID_VALUE, Module().GetContextInfo(context.handle, CL_CONTEXT_NUM_DEVICES, 2,
                                                        &value, &size));
    EXPECT_EQ(0xABCDu, value);
    EXPECT_EQ(0x1234u, size);
    // Stops the test here on a wrong count, since the loop below indexes two entries.
    ASSERT_EQ(2u, record.texts.size());
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ("clGetContextInfo failed", record.texts[i]);
        EXPECT_EQ(CL_INVALID_VALUE, record.codes[i]);
        // The size of the cl_int handed over as private info.
        EXPECT_EQ(4u, record.sizes[i]);
    }
    EXPECT_EQ(CL_SUCCESS, Module().GetContextInfo(context.handle, CL_CONTEXT_NUM_DEVICES,
                                                  sizeof(value), &value, nullptr));
    EXPECT_EQ(2u, record.texts.size()) << "a successful query notifies nothing";
}

TEST(ContextUserLogTest, NotifyCallsAreLoggedWhenApiCallsAre)
{
    auto* userLogger = Zemyx::OpenCL::Utils::FrameworkUserLogger::GetInstance();
    // Logging is a setting of the whole process, so the test can run just where it was switched on
    // beforehand.
    if (!userLogger->IsApiLoggingEnabled())
        GTEST_SKIP() << "runs in the context_tests_user_log variant";
    NotifyRecord record;
    ScopedContext context(nullptr, RecordNotify, &record);
    cl_uint value = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(CL_INVALID_VALUE,
              Module().GetContextInfo(context.handle, 0x1099, sizeof(value), &value, nullptr));
    // Lines the logger still holds have to be written out before the capture ends, or the search
    // below could miss them.
    userLogger->Flush();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The address of the private info changes from run to run, so the match stops at 0x and the
    // end of the line, with the size 4, is looked for separately.
    EXPECT_NE(std::string::npos, out.find("clCreateContext callback(clGetContextInfo failed, 0x"))
        << out;
    EXPECT_NE(std::string::npos, out.find(", 4)\n")) << out;
    EXPECT_EQ(1u, record.texts.size());
}

TEST(ContextInfoTest, ReferenceCountFollowsRetainAndRelease)
{
    ScopedContext context;
    cl_context handle = context.handle;
    // The wrapper gives up the handle, because both references are released by hand below.
    context.handle = nullptr;
    EXPECT_EQ(CL_SUCCESS, Module().RetainContext(handle));
    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, Module().GetContextInfo(handle, CL_CONTEXT_REFERENCE_COUNT,
                                                  sizeof(count), &count, nullptr));
    // One reference from creation and one from the retain.
    EXPECT_EQ(2u, count);
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseContext(handle));
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseContext(handle));
    // Both references are gone, so the handle must be refused like one that was never valid, and a
    // retain cannot bring it back.
    EXPECT_EQ(CL_INVALID_CONTEXT, Module().ReleaseContext(handle));
    EXPECT_EQ(CL_INVALID_CONTEXT, Module().RetainContext(handle));
    EXPECT_EQ(CL_INVALID_CONTEXT, Module().GetContextInfo(handle, CL_CONTEXT_REFERENCE_COUNT,
                                                          sizeof(count), &count, nullptr));
}

// Handles must be looked up rather than dereferenced, since reading through some of these pointers
// could crash.
TEST(ContextHandleTest, BadContextHandlesAreRefusedWithoutBeingRead)
{
    ScopedContext live;
    ScopedBuffer buffer(live.handle, 64);
    // Released to 0 while its buffer still holds the object.
    ScopedContext released;
    ScopedBuffer keeper(released.handle, 64);
    // Drops the application's reference while the buffer keeps the object in memory. The stale
    // handle thus points at an intact context, and it must still be refused.
    ASSERT_EQ(CL_SUCCESS, Module().ReleaseContext(released.handle));
    cl_context stale = released.handle;
    released.handle = nullptr;

    int local = 0;
    // In order: null, the address of an int, a made-up address, a live buffer, a live device and
    // the released context. Objects of other kinds are included because their memory is readable
    // but holds no context.
    const cl_context bad[] = {nullptr, reinterpret_cast<cl_context>(&local),
                              reinterpret_cast<cl_context>(uintptr_t(0xDEAD0000)),
                              reinterpret_cast<cl_context>(buffer.handle),
                              reinterpret_cast<cl_context>(CpuDeviceId()), stale};
    for (cl_context handle : bad)
    {
        cl_uint value = 0;
        cl_int error = 1;
        EXPECT_EQ(CL_INVALID_CONTEXT, Module().RetainContext(handle));
        EXPECT_EQ(CL_INVALID_CONTEXT, Module().ReleaseContext(handle));
        EXPECT_EQ(CL_INVALID_CONTEXT, Module().GetContextInfo(handle, CL_CONTEXT_NUM_DEVICES,
                                                              sizeof(value), &value, nullptr));
        EXPECT_EQ(CL_INVALID_CONTEXT,
                  Module().SetContextDestructorCallback(handle, [](cl_context, void*) {}, nullptr));
        // Returns a handle and not a code, so the refusal has to be read from the error output.
        EXPECT_EQ(nullptr, Module().CreateBuffer(handle, 0, 16, nullptr, &error));
        EXPECT_EQ(CL_INVALID_CONTEXT, error);
        EXPECT_FALSE(Module().GetContext(handle));
    }
}

// The mutex is taken in the concurrent test; the single-threaded one writes without it.
struct CallbackLog
{
    std::mutex mutex;
    std::vector<int> order;
    cl_context seen = nullptr;
};

// The release of the context handle is not what ends the context here. The buffer holds it too, so
// the callbacks wait until the buffer goes.
TEST(ContextCallbackTest, DestructorCallbacksRunLastFirstWhenTheLastReferenceGoes)
{
    // Static so that the lambdas can reach it without a capture; with a capture they would not
    // convert to the plain function pointer the call takes. It keeps its contents if the test is
    // repeated, hence the clear below.
    static CallbackLog log;
    log.order.clear();
    ScopedContext context;
    cl_context handle = context.handle;
    context.handle = nullptr;
    // A null callback is refused and must not count as a registration: the final order holds two
    // entries.
    EXPECT_EQ(CL_INVALID_VALUE, Module().SetContextDestructorCallback(handle, nullptr, nullptr));
    auto a = [](cl_context c, void*) {
        log.order.push_back('A');
        log.seen = c;
    };
    auto b = [](cl_context, void*) { log.order.push_back('B'); };
    ASSERT_EQ(CL_SUCCESS, Module().SetContextDestructorCallback(handle, a, nullptr));
    ASSERT_EQ(CL_SUCCESS, Module().SetContextDestructorCallback(handle, b, nullptr));

    ScopedBuffer buffer(handle, 64);
    ASSERT_EQ(CL_SUCCESS, Module().ReleaseContext(handle));
    EXPECT_TRUE(log.order.empty()) << "the buffer still holds the context";
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(buffer.handle));
    buffer.handle = nullptr;
    // A was registered before B, so the reverse order is B, then A.
    EXPECT_EQ((std::vector<int>{'B', 'A'}), log.order);
    // The callback receives the same handle value the application used, although that handle had
    // already been released.
    EXPECT_EQ(handle, log.seen);
}

// Threads retain, query, register and release the same two objects at once. Afterwards the counts
// must balance and no registration may be lost or run twice.
TEST(ContextCallbackTest, ConcurrentUseOfOneContextAndBuffer)
{
    static CallbackLog log;
    log.order.clear();
    ScopedContext context;
    cl_context handle = context.handle;
    // The last references are released by hand after the threads have finished, so that the moment
    // the callbacks run is known.
    context.handle = nullptr;
    ScopedBuffer buffer(handle, 256);
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                EXPECT_EQ(CL_SUCCESS, Module().RetainContext(handle));
                EXPECT_EQ(CL_SUCCESS, Module().RetainMemObject(buffer.handle));
                cl_uint count = 0;
                EXPECT_EQ(CL_SUCCESS, Module().GetContextInfo(handle, CL_CONTEXT_REFERENCE_COUNT,
                                                              sizeof(count), &count, nullptr));
                // The thread's own retain and the reference from creation are both held at this
                // point; the other threads can add to the count but not take it below 2.
                EXPECT_GE(count, 2u);
                size_t size = 0;
                EXPECT_EQ(CL_SUCCESS, Module().GetMemObjectInfo(buffer.handle, CL_MEM_SIZE,
                                                                sizeof(size), &size, nullptr));
                // The user data packs thread and round into one number that the checks take apart
                // later: thread 2 in round 37 registers 237, and 237 / 100 gives 2 while 237 % 100
                // gives 37.
                EXPECT_EQ(CL_SUCCESS,
                          Module().SetContextDestructorCallback(
                              handle,
                              [](cl_context, void* data) {
                                  std::lock_guard<std::mutex> lock(log.mutex);
                                  log.order.push_back(static_cast<int>(
                                      reinterpret_cast<intptr_t>(data)));
                              },
                              reinterpret_cast<void*>(intptr_t(t * kRounds + i))));
                EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(buffer.handle));
                EXPECT_EQ(CL_SUCCESS, Module().ReleaseContext(handle));
            }
        });
    // All threads must be done before the counts are read, and before the context can be
    // destroyed.
    for (std::thread& thread : threads)
        thread.join();

    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, Module().GetContextInfo(handle, CL_CONTEXT_REFERENCE_COUNT, sizeof(count),
                                                  &count, nullptr));
    // The buffer is still alive and holds the context, yet the reported count is 1: it covers the
    // application's references and leaves out those of child objects.
    EXPECT_EQ(1u, count);
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseContext(handle));
    // This release removes the last hold on the context, so all 400 callbacks run before the log
    // is examined.
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(buffer.handle));
    buffer.handle = nullptr;

    // Every registration ran once, and each thread's in reverse order.
    ASSERT_EQ(size_t(kThreads * kRounds), log.order.size());
    // Starts one past the highest round, so the first value seen from a thread must be round 99,
    // the next 98, and so on down to 0. Entries of different threads may be mixed in between.
    std::vector<int> last(kThreads, kRounds);
    for (int value : log.order)
    {
        const int thread = value / kRounds;
        EXPECT_EQ(last[thread] - 1, value % kRounds);
        last[thread] = value % kRounds;
    }
}

TEST(ForcedWorkGroupSizeTest, ParsesCommaListsWithPrefixedRadix)
{
    // The value expected in all three places when the text cannot be parsed.
    constexpr uint64_t kPad = 4294967295u;
    // Short lists are filled up with 1 to three sizes, while a fourth size is kept. The prefix
    // sets the radix, so 0x10 is 16 and 010 is octal 8. An empty item is skipped, as in 8,,4. One
    // bad item spoils the whole list, as do a sign, a leading space or a value of 2^64; 2^64 - 1
    // is still accepted.
    struct Case
    {
        const char* text;
        bool parsed;
        std::vector<uint64_t> sizes;
    } cases[] = {
        {"16", true, {16, 1, 1}},
        {"8,4", true, {8, 4, 1}},
        {"0x10", true, {16, 1, 1}},
        {"010", true, {8, 1, 1}},
        {"1,2,3,4", true, {1, 2, 3, 4}},
        {"8,,4", true, {8, 4, 1}},
        {"abc", false, {kPad, kPad, kPad}},
        {"8,x", false, {kPad, kPad, kPad}},
        {"-1", false, {kPad, kPad, kPad}},
        {"18446744073709551616", false, {kPad, kPad, kPad}},
        {"18446744073709551615", true, {18446744073709551615u, 1, 1}},
        {" 8", false, {kPad, kPad, kPad}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Passed in empty, so the three padding values after a failure must come from the parser.
        std::vector<uint64_t> sizes;
        EXPECT_EQ(c.parsed, Context::ParseForcedWGSize(c.text, sizes));
        EXPECT_EQ(c.sizes, sizes);
    }
}

TEST(ForcedWorkGroupSizeTest, ContextReadsTheConfigurationAtCreation)
{
    {
        // Created before the variable is set: without a configured size the list is empty, not
        // padded with 1. The test relies on the variable being unset in the environment it starts
        // from.
        ScopedContext context;
        EXPECT_TRUE(context.Get()->GetForcedWGSize().empty());
    }
    ASSERT_EQ(0, setenv("CL_CONFIG_CPU_FORCE_WORK_GROUP_SIZE", "8,4", 1));
    {
        // A new context is needed, since the setting is taken up when a context is created.
        ScopedContext context;
        EXPECT_EQ((std::vector<uint64_t>{8, 4, 1}), context.Get()->GetForcedWGSize());
    }
    // The environment belongs to the process, so contexts created by later tests would otherwise
    // pick up the forced size.
    unsetenv("CL_CONFIG_CPU_FORCE_WORK_GROUP_SIZE");
}

// Tells whether the event is already signalled by waiting on it in another thread for up to 50 ms.
// The event does not come out untouched: when the wait times out, the function signals it itself,
// so this is a one-time check per event.
bool Signalled(Zemyx::OpenCL::Utils::OclOsDependentEvent* event)
{
    auto waiter = std::async(std::launch::async, [event] { event->Wait(); });
    if (waiter.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready)
        return true;
    // Frees the blocked waiter. Without it the wait below, and the destructor of the future, would
    // not return.
    event->Signal();
    waiter.wait();
    return false;
}

// The pool must hand out recycled events in the order they came back, and must clear their signal
// first, or the next user's wait would return at once.
TEST(OSEventPoolTest, RecycledEventsComeBackResetOldestFirst)
{
    ScopedContext scoped;
    SharedPtr<Context> context = scoped.Get();
    auto* first = context->GetOSEvent();
    auto* second = context->GetOSEvent();
    ASSERT_NE(first, second);
    // Both events are signalled before they are recycled; otherwise the check for a reset would
    // pass without one.
    first->Signal();
    second->Signal();
    context->RecycleOSEvent(first);
    context->RecycleOSEvent(second);
    auto* again = context->GetOSEvent();
    // The first event went back before the second, so it comes out first.
    EXPECT_EQ(first, again);
    EXPECT_FALSE(Signalled(again));
    EXPECT_EQ(second, context->GetOSEvent());
    // The pool is empty again: the next one is new.
    auto* fresh = context->GetOSEvent();
    // Both earlier events are in use again at this point, so handing out either one would give two
    // users the same event.
    EXPECT_NE(first, fresh);
    EXPECT_NE(second, fresh);
    EXPECT_FALSE(Signalled(fresh));
    // The pool owns whatever is recycled; the context frees it.
    for (auto* event : {first, second, fresh})
        context->RecycleOSEvent(event);
}

} // namespace
