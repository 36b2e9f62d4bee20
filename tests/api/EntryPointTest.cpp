// The entry points of contexts, queues, memory objects, events and enqueues,
// called as an application calls them, over the framework and the CPU device.

#include "ApiCallFrame.h"
#include "BuildOptionString.h"
#include "CountdownAllocation.h"
#include "EntryPointSupport.h"

#include <CL/cl_ext_zemyx.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Framework;

namespace EntryPointTests
{
namespace
{

using QueueTest = ContextFixture;

/// The property array a queue answers.
std::vector<cl_queue_properties> PropertyArray(cl_command_queue queue)
{
    // Starts at 1 rather than 0 so that a query which succeeds without writing the size goes on to
    // the second call, instead of passing for a queue with no list.
    size_t size = 1;
    EXPECT_EQ(CL_SUCCESS,
              clGetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES_ARRAY, 0, nullptr, &size));
    // The answered size is in bytes: a recorded {CL_QUEUE_PROPERTIES, bits, 0} is 24 bytes, hence
    // three 8-byte elements. A queue made without a list answers 0 and yields an empty vector,
    // which the tests tell apart from a list holding just the terminator.
    std::vector<cl_queue_properties> array(size / sizeof(cl_queue_properties));
    if (size != 0)
    {
        EXPECT_EQ(CL_SUCCESS, clGetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES_ARRAY, size,
                                                    array.data(), nullptr));
    }
    return array;
}

// The CL_QUEUE_PROPERTIES bits a queue answers. The result starts as all ones, so a query that
// left it unwritten would not match the 0 that a plain queue is expected to give.
cl_command_queue_properties QueueBits(cl_command_queue queue)
{
    cl_command_queue_properties bits = ~0ull;
    EXPECT_EQ(CL_SUCCESS,
              clGetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES, sizeof(bits), &bits, nullptr));
    return bits;
}

TEST_F(QueueTest, BitFieldAndPropertyListMakeTheSameQueueAndOnlyTheListIsRecorded)
{
    for (cl_command_queue_properties bits :
         {cl_command_queue_properties{0}, cl_command_queue_properties{CL_QUEUE_PROFILING_ENABLE},
          cl_command_queue_properties{CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE}})
    {
        SCOPED_TRACE(bits);
        cl_int error = CL_INVALID_VALUE;
        cl_command_queue legacy = clCreateCommandQueue(context, device, bits, &error);
        ASSERT_EQ(CL_SUCCESS, error);
        EXPECT_EQ(bits, QueueBits(legacy));
        // A queue made from a bit field has no list to answer, whatever its bits are, so the array
        // is empty and does not hold a list made up from the bits.
        EXPECT_TRUE(PropertyArray(legacy).empty());
        EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(legacy));

        const cl_queue_properties list[] = {CL_QUEUE_PROPERTIES, bits, 0};
        cl_command_queue listed = clCreateCommandQueueWithProperties(context, device, list, &error);
        ASSERT_EQ(CL_SUCCESS, error);
        EXPECT_EQ(bits, QueueBits(listed));
        // The terminating 0 belongs to the recorded array. With bits equal to 0 the expected array
        // is still three elements long, because the middle 0 stands where a value is read and does
        // not end the list.
        EXPECT_EQ((std::vector<cl_queue_properties>{CL_QUEUE_PROPERTIES, bits, 0}),
                  PropertyArray(listed));
        EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(listed));
    }
}

TEST_F(QueueTest, PropertyListIsCopiedUpToItsTerminatingName)
{
    struct Case
    {
        const char* what;
        std::vector<cl_queue_properties> list; // empty: a null list
        std::vector<cl_queue_properties> recorded;
    };
    // A 0 ends the list only where a name is due. In {CL_QUEUE_PROPERTIES, 0, 0} the 0 at index 1
    // is a value, so copying goes on to index 2. In the last case the 0 at index 2 is a name, so
    // 0x1234, 7 and 0 behind it are neither refused as a property nor recorded.
    const Case cases[] = {
        {"null list", {}, {}},
        {"only the terminator", {0}, {0}},
        {"a pair whose value is 0", {CL_QUEUE_PROPERTIES, 0, 0}, {CL_QUEUE_PROPERTIES, 0, 0}},
        {"pairs after the terminator",
         {CL_QUEUE_PROPERTIES, CL_QUEUE_PROFILING_ENABLE, 0, 0x1234, 7, 0},
         {CL_QUEUE_PROPERTIES, CL_QUEUE_PROFILING_ENABLE, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cl_int error = CL_INVALID_VALUE;
        // The null pointer is passed explicitly because data() of an empty vector need not be
        // null.
        cl_command_queue made = clCreateCommandQueueWithProperties(
            context, device, c.list.empty() ? nullptr : c.list.data(), &error);
        ASSERT_EQ(CL_SUCCESS, error);
        EXPECT_EQ(c.recorded, PropertyArray(made));
        EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(made));
    }
}

// Compares the two creation calls with each other and does not fix which code they give, so a
// change in the refusal code passes as long as both calls change together.
TEST_F(QueueTest, BitsTheModuleRefusesGiveTheSameCodeThroughBothCalls)
{
    for (cl_command_queue_properties bits :
         {cl_command_queue_properties{1} << 20, cl_command_queue_properties{1} << 31,
          cl_command_queue_properties{CL_QUEUE_ON_DEVICE},
          cl_command_queue_properties{CL_QUEUE_ON_DEVICE_DEFAULT},
          cl_command_queue_properties{~0ull}})
    {
        SCOPED_TRACE(bits);
        // Both codes start at 1, which is no OpenCL status, so if just one of the two calls leaves
        // its code unwritten the comparison below fails.
        cl_int legacyError = 1;
        cl_command_queue legacy = clCreateCommandQueue(context, device, bits, &legacyError);
        const cl_queue_properties list[] = {CL_QUEUE_PROPERTIES, bits, 0};
        cl_int listError = 1;
        cl_command_queue listed =
            clCreateCommandQueueWithProperties(context, device, list, &listError);
        EXPECT_EQ(legacyError, listError);
        EXPECT_EQ(legacy == nullptr, listed == nullptr);
        // A queue may come back for some of these bits, since the test asks only that both calls
        // agree. Whatever was made has to be released here, before the next value is tried.
        if (legacy != nullptr)
        {
            EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(legacy));
        }
        if (listed != nullptr)
        {
            EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(listed));
        }
    }
    // Null errcode_ret is allowed.
    EXPECT_EQ(nullptr, clCreateCommandQueue(context, device, cl_command_queue_properties{1} << 20,
                                            nullptr));
}

TEST_F(QueueTest, EnterCallbacksChangeTheListTheModuleReceives)
{
    // Static so that the callback can name it without capturing it, and so that the array still
    // exists when the creation call reads the pointer put into its arguments.
    static const cl_queue_properties replacement[] = {CL_QUEUE_PROPERTIES,
                                                      CL_QUEUE_PROFILING_ENABLE, 0};
    TracingClient client({TracingId::clCreateCommandQueue,
                          TracingId::clCreateCommandQueueWithProperties},
                         [](cl_uint id, Tracing::TracingCallRecord& record) {
                             // The callback runs on entry and on exit of each traced call. Only a
                             // change made on entry can reach the function, so the exit is passed
                             // over.
                             if (record.site != Tracing::TRACING_SITE_ENTER)
                                 return;
                             // Argument index 2 is the third parameter of both functions, after
                             // context and device, but its type differs: a bit field by value in
                             // one, a pointer in the other. Argument<T> casts the slot unchecked,
                             // so T must be exactly the parameter's type.
                             if (id == TracingId::clCreateCommandQueue)
                                 Argument<cl_command_queue_properties>(record, 2) =
                                     CL_QUEUE_PROFILING_ENABLE;
                             else
                                 Argument<const cl_queue_properties*>(record, 2) = replacement;
                         });
    cl_int error = CL_INVALID_VALUE;
    cl_command_queue legacy = clCreateCommandQueue(context, device, 0, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(cl_command_queue_properties{CL_QUEUE_PROFILING_ENABLE}, QueueBits(legacy));
    EXPECT_TRUE(PropertyArray(legacy).empty());
    cl_command_queue listed = clCreateCommandQueueWithProperties(context, device, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // The caller passed null, so these three elements can only come from the rewritten pointer:
    // the list is read after the enter callback has run.
    EXPECT_EQ((std::vector<cl_queue_properties>(std::begin(replacement), std::end(replacement))),
              PropertyArray(listed));
    // Two traced calls with an enter and an exit each make 4. The clGetCommandQueueInfo calls
    // behind QueueBits and PropertyArray do not count, because the client chose only the two
    // creation functions.
    EXPECT_EQ(4, client.Calls());
    EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(legacy));
    EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(listed));
}

using TransferTest = ContextFixture;

/// Every transfer row against one host model of two 256-byte buffers: a row
/// that passed its arguments out of order moves the wrong bytes.
TEST_F(TransferTest, EveryRowMovesTheBytesItsArgumentsName)
{
    constexpr size_t kSize = 256;
    cl_mem a = NewBuffer(kSize);
    cl_mem b = NewBuffer(kSize);
    std::array<unsigned char, kSize> modelA{}, modelB{}, host{};
    // Byte i holds the value i, and 256 distinct values just fit an unsigned char. Each byte
    // copied out of a therefore shows the offset it came from.
    std::iota(host.begin(), host.end(), 0);

    ASSERT_EQ(CL_SUCCESS, clEnqueueWriteBuffer(queue, a, CL_TRUE, 0, kSize, host.data(), 0,
                                               nullptr, nullptr));
    modelA = host;
    // A non-blocking write reads its source when it runs: not the model,
    // which changes below.
    const std::array<unsigned char, kSize> zeros{};
    ASSERT_EQ(CL_SUCCESS,
              clEnqueueWriteBuffer(queue, b, CL_FALSE, 0, kSize, zeros.data(), 0, nullptr,
                                   nullptr));
    // Copy 40 bytes from a+10 to b+100.
    ASSERT_EQ(CL_SUCCESS, clEnqueueCopyBuffer(queue, a, b, 10, 100, 40, 0, nullptr, nullptr));
    // The two offsets and the size all differ, so exchanging any two of them gives another result.
    // Here b[100] becomes 10 and b[139], the last byte copied, becomes 49.
    std::memcpy(&modelB[100], &modelA[10], 40);
    // Fill b+16 with 8 copies of a 2-byte pattern.
    const unsigned short pattern = 0xBEEF;
    ASSERT_EQ(CL_SUCCESS,
              clEnqueueFillBuffer(queue, b, &pattern, 2, 16, 16, 0, nullptr, nullptr));
    // The range ends at 32, the offset 16 plus the size 16. Copying the pattern with memcpy keeps
    // the model in the host's own byte order.
    for (size_t i = 16; i < 32; i += 2)
        std::memcpy(&modelB[i], &pattern, 2);
    // Rectangles over a 16-byte-row view: 3 x 2 bytes at (1, 2) of a into
    // (4, 5) of b; then from b at (0, 1) into the host at (2, 3).
    const size_t srcOrigin[3] = {1, 2, 0}, dstOrigin[3] = {4, 5, 0}, region[3] = {3, 2, 1};
    // An origin (x, y) lies at byte y * 16 + x: the rows start at 33 and 49 in a, and at 84 and
    // 100 in b. The second row overwrites b[100] to b[102], which the copy above had set to 10, 11
    // and 12, with 49, 50 and 51. The result thus depends on the order of the commands, and the
    // model must be updated in the same order.
    ASSERT_EQ(CL_SUCCESS, clEnqueueCopyBufferRect(queue, a, b, srcOrigin, dstOrigin, region, 16, 0,
                                                  16, 0, 0, nullptr, nullptr));
    for (size_t y = 0; y < 2; ++y)
        std::memcpy(&modelB[(5 + y) * 16 + 4], &modelA[(2 + y) * 16 + 1], 3);
    std::array<unsigned char, kSize> rect{};
    const size_t bufferOrigin[3] = {0, 1, 0}, hostOrigin[3] = {2, 3, 0};
    // Reads the rows at b[16] and b[32], the first from the filled range and the second just
    // behind it, into rect at 50 and 66. The call blocks, so rect is complete when it is compared
    // below and can then serve as the source of the next write.
    ASSERT_EQ(CL_SUCCESS,
              clEnqueueReadBufferRect(queue, b, CL_TRUE, bufferOrigin, hostOrigin, region, 16, 0,
                                      16, 0, rect.data(), 0, nullptr, nullptr));
    // Starts at zero like rect itself, so the comparison also shows that nothing outside the two
    // 3-byte rows was written.
    std::array<unsigned char, kSize> rectModel{};
    for (size_t y = 0; y < 2; ++y)
        std::memcpy(&rectModel[(3 + y) * 16 + 2], &modelB[(1 + y) * 16], 3);
    EXPECT_EQ(rectModel, rect);
    // And back: host (2, 3) into a at (8, 8).
    const size_t aOrigin[3] = {8, 8, 0};
    // The write does not block, so rect has to stay unchanged until it has run; the reads of the
    // whole buffers further down come after it on the same in-order queue. The rows land at a[136]
    // and a[152].
    ASSERT_EQ(CL_SUCCESS,
              clEnqueueWriteBufferRect(queue, a, CL_FALSE, aOrigin, hostOrigin, region, 16, 0, 16,
                                       0, rect.data(), 0, nullptr, nullptr));
    for (size_t y = 0; y < 2; ++y)
        std::memcpy(&modelA[(8 + y) * 16 + 8], &rect[(3 + y) * 16 + 2], 3);

    std::array<unsigned char, kSize> readA{}, readB{};
    cl_event done = nullptr;
    ASSERT_EQ(CL_SUCCESS, clEnqueueReadBuffer(queue, a, CL_FALSE, 0, kSize, readA.data(), 0,
                                              nullptr, &done));
    // readA may be looked at only after this wait, because its read was enqueued without blocking.
    // The read of b blocks instead, so both ways of waiting for data are used.
    ASSERT_EQ(CL_SUCCESS, clWaitForEvents(1, &done));
    ASSERT_EQ(CL_SUCCESS, clReleaseEvent(done));
    ASSERT_EQ(CL_SUCCESS, clEnqueueReadBuffer(queue, b, CL_TRUE, 0, kSize, readB.data(), 0,
                                              nullptr, nullptr));
    // Whole buffers are compared rather than the touched ranges, so a byte written to a wrong
    // place fails the test as well as one that is missing.
    EXPECT_EQ(modelA, readA);
    EXPECT_EQ(modelB, readB);
    EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(a));
    EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(b));
}

TEST_F(TransferTest, EventsAnswerTheirQueriesAndCountReferences)
{
    cl_mem buffer = NewBuffer(64);
    int value = 5;
    cl_event written = nullptr;
    ASSERT_EQ(CL_SUCCESS, clEnqueueWriteBuffer(queue, buffer, CL_FALSE, 0, sizeof(value), &value,
                                               0, nullptr, &written));
    cl_event marker = nullptr;
    // Each command waits for the one before it: the marker for the write, the barrier for the
    // marker, and clEnqueueWaitForEvents below for the barrier. The older marker call takes no
    // wait list and relies on its place in the queue.
    ASSERT_EQ(CL_SUCCESS, clEnqueueMarkerWithWaitList(queue, 1, &written, &marker));
    cl_event barrier = nullptr;
    ASSERT_EQ(CL_SUCCESS, clEnqueueBarrierWithWaitList(queue, 1, &marker, &barrier));
    cl_event legacyMarker = nullptr;
    ASSERT_EQ(CL_SUCCESS, clEnqueueMarker(queue, &legacyMarker));
    ASSERT_EQ(CL_SUCCESS, clEnqueueWaitForEvents(queue, 1, &barrier));
    ASSERT_EQ(CL_SUCCESS, clEnqueueBarrier(queue));
    ASSERT_EQ(CL_SUCCESS, clFlush(queue));
    const cl_event all[] = {written, marker, barrier, legacyMarker};
    ASSERT_EQ(CL_SUCCESS, clWaitForEvents(4, all));

    struct Expected
    {
        cl_event event;
        cl_command_type type;
    };
    // clEnqueueWaitForEvents and clEnqueueBarrier hand out no event, so four of the six commands
    // can be queried. Both marker calls must report the same command type.
    for (Expected e : {Expected{written, CL_COMMAND_WRITE_BUFFER},
                       Expected{marker, CL_COMMAND_MARKER}, Expected{barrier, CL_COMMAND_BARRIER},
                       Expected{legacyMarker, CL_COMMAND_MARKER}})
    {
        cl_command_type type = 0;
        EXPECT_EQ(CL_SUCCESS,
                  clGetEventInfo(e.event, CL_EVENT_COMMAND_TYPE, sizeof(type), &type, nullptr));
        EXPECT_EQ(e.type, type);
        // CL_COMPLETE is 0, so the status starts at another value; an unwritten result would
        // otherwise pass.
        cl_int status = 1;
        EXPECT_EQ(CL_SUCCESS, clGetEventInfo(e.event, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                             sizeof(status), &status, nullptr));
        EXPECT_EQ(CL_COMPLETE, status);
        cl_command_queue owner = nullptr;
        EXPECT_EQ(CL_SUCCESS, clGetEventInfo(e.event, CL_EVENT_COMMAND_QUEUE, sizeof(owner),
                                             &owner, nullptr));
        EXPECT_EQ(queue, owner);
    }
    // Profiling was not asked for.
    cl_ulong time = 0;
    // The fixture makes its queue from a null property list, without CL_QUEUE_PROFILING_ENABLE.
    // The query is refused for that reason alone, since the event has completed by now.
    EXPECT_EQ(CL_PROFILING_INFO_NOT_AVAILABLE,
              clGetEventProfilingInfo(written, CL_PROFILING_COMMAND_END, sizeof(time), &time,
                                      nullptr));

    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, clRetainEvent(written));
    EXPECT_EQ(CL_SUCCESS, clGetEventInfo(written, CL_EVENT_REFERENCE_COUNT, sizeof(count), &count,
                                         nullptr));
    // One reference from the enqueue and one from clRetainEvent. The marker that waited for this
    // event does not show in the count. It is also why written stands twice in the release list
    // below.
    EXPECT_EQ(2u, count);
    for (cl_event event : {written, written, marker, barrier, legacyMarker})
        EXPECT_EQ(CL_SUCCESS, clReleaseEvent(event));
    // With this retain the buffer holds two references, so the first release must leave it alive
    // for the second one to succeed.
    EXPECT_EQ(CL_SUCCESS, clRetainMemObject(buffer));
    EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(buffer));
    EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(buffer));
}

TEST_F(TransferTest, ProfilingQueueAnswersTimes)
{
    cl_int error = CL_INVALID_VALUE;
    cl_command_queue profiled =
        clCreateCommandQueue(context, device, CL_QUEUE_PROFILING_ENABLE, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    cl_event marker = nullptr;
    ASSERT_EQ(CL_SUCCESS, clEnqueueMarkerWithWaitList(profiled, 0, nullptr, &marker));
    // The end time exists only once the marker has completed, so the queue is finished before the
    // times are asked for.
    ASSERT_EQ(CL_SUCCESS, clFinish(profiled));
    cl_ulong queued = 0, end = 0;
    EXPECT_EQ(CL_SUCCESS, clGetEventProfilingInfo(marker, CL_PROFILING_COMMAND_QUEUED,
                                                  sizeof(queued), &queued, nullptr));
    EXPECT_EQ(CL_SUCCESS, clGetEventProfilingInfo(marker, CL_PROFILING_COMMAND_END, sizeof(end),
                                                  &end, nullptr));
    // Equal times are accepted, as a marker does no work and the clock may not advance in between.
    // The check against 0 shows that the end time was really written.
    EXPECT_LE(queued, end);
    EXPECT_NE(0u, end);
    EXPECT_EQ(CL_SUCCESS, clReleaseEvent(marker));
    EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(profiled));
}

using HandleTest = ContextFixture;

/// Handles of every kind that the modules do not hold come back with the
/// module's code; creations give null and the code in errcode_ret.
TEST_F(HandleTest, UnknownHandlesGetTheModulesCode)
{
    // One block of real, aligned memory stands in for every kind of handle, so a lookup that peeks
    // at the object reads valid storage and still has to find that the handle is not one of its
    // own.
    alignas(64) static char foreign[256] = {};
    auto* badContext = reinterpret_cast<cl_context>(foreign);
    auto* badQueue = reinterpret_cast<cl_command_queue>(foreign);
    auto* badMem = reinterpret_cast<cl_mem>(foreign);
    auto* badEvent = reinterpret_cast<cl_event>(foreign);
    char bytes[64] = {};
    size_t sizeRet = 0;

    struct Case
    {
        const char* call;
        cl_int result;
        cl_int expected;
    };
    // The calls run while this table is being filled, in the order written, and the loop below
    // only compares the results. An unknown queue is reported ahead of an unknown buffer:
    // clEnqueueReadBuffer gives the queue's code when both are bad, and the buffer's code once the
    // queue is real.
    const Case cases[] = {
        {"clRetainContext", clRetainContext(badContext), CL_INVALID_CONTEXT},
        {"clReleaseContext", clReleaseContext(badContext), CL_INVALID_CONTEXT},
        {"clGetContextInfo",
         clGetContextInfo(badContext, CL_CONTEXT_NUM_DEVICES, sizeof(bytes), bytes, &sizeRet),
         CL_INVALID_CONTEXT},
        {"clSetContextDestructorCallback",
         clSetContextDestructorCallback(badContext, [](cl_context, void*) {}, nullptr),
         CL_INVALID_CONTEXT},
        {"clRetainCommandQueue", clRetainCommandQueue(badQueue), CL_INVALID_COMMAND_QUEUE},
        {"clReleaseCommandQueue", clReleaseCommandQueue(badQueue), CL_INVALID_COMMAND_QUEUE},
        {"clGetCommandQueueInfo",
         clGetCommandQueueInfo(badQueue, CL_QUEUE_CONTEXT, sizeof(bytes), bytes, nullptr),
         CL_INVALID_COMMAND_QUEUE},
        {"clFinish", clFinish(badQueue), CL_INVALID_COMMAND_QUEUE},
        {"clFlush", clFlush(badQueue), CL_INVALID_COMMAND_QUEUE},
        {"clRetainMemObject", clRetainMemObject(badMem), CL_INVALID_MEM_OBJECT},
        {"clReleaseMemObject", clReleaseMemObject(badMem), CL_INVALID_MEM_OBJECT},
        {"clGetMemObjectInfo",
         clGetMemObjectInfo(badMem, CL_MEM_SIZE, sizeof(bytes), bytes, nullptr),
         CL_INVALID_MEM_OBJECT},
        {"clGetImageInfo", clGetImageInfo(badMem, CL_IMAGE_WIDTH, sizeof(bytes), bytes, nullptr),
         CL_INVALID_MEM_OBJECT},
        {"clGetPipeInfo",
         clGetPipeInfo(badMem, CL_PIPE_PACKET_SIZE, sizeof(bytes), bytes, nullptr),
         CL_INVALID_MEM_OBJECT},
        {"clSetMemObjectDestructorCallback",
         clSetMemObjectDestructorCallback(badMem, [](cl_mem, void*) {}, nullptr),
         CL_INVALID_MEM_OBJECT},
        {"clRetainEvent", clRetainEvent(badEvent), CL_INVALID_EVENT},
        {"clReleaseEvent", clReleaseEvent(badEvent), CL_INVALID_EVENT},
        {"clGetEventInfo",
         clGetEventInfo(badEvent, CL_EVENT_REFERENCE_COUNT, sizeof(bytes), bytes, nullptr),
         CL_INVALID_EVENT},
        {"clGetEventProfilingInfo",
         clGetEventProfilingInfo(badEvent, CL_PROFILING_COMMAND_END, sizeof(bytes), bytes,
                                 nullptr),
         CL_INVALID_EVENT},
        {"clWaitForEvents", clWaitForEvents(1, &badEvent), CL_INVALID_EVENT},
        {"clEnqueueMarker", clEnqueueMarker(badQueue, nullptr), CL_INVALID_COMMAND_QUEUE},
        {"clEnqueueBarrier", clEnqueueBarrier(badQueue), CL_INVALID_COMMAND_QUEUE},
        {"clEnqueueReadBuffer",
         clEnqueueReadBuffer(badQueue, badMem, CL_TRUE, 0, 1, bytes, 0, nullptr, nullptr),
         CL_INVALID_COMMAND_QUEUE},
        {"clEnqueueReadBuffer of an unknown buffer",
         clEnqueueReadBuffer(queue, badMem, CL_TRUE, 0, 1, bytes, 0, nullptr, nullptr),
         CL_INVALID_MEM_OBJECT},
        {"clSetDefaultDeviceCommandQueue",
         clSetDefaultDeviceCommandQueue(badContext, device, queue), CL_INVALID_CONTEXT},
        // A host queue is no device queue to make the default.
        {"clSetDefaultDeviceCommandQueue of a host queue",
         clSetDefaultDeviceCommandQueue(context, device, queue), CL_INVALID_COMMAND_QUEUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.result) << c.call;
    // Only clGetContextInfo was given sizeRet, so this shows that a refused query leaves the
    // caller's size alone.
    EXPECT_EQ(0u, sizeRet);

    struct Creation
    {
        const char* call;
        // Returns void* so that functions creating different handle types fit one table. The call
        // is kept as a function, not a result, because it is made twice below, with and without an
        // error pointer.
        std::function<void*(cl_int*)> make;
        cl_int expected;
    };
    const Creation creations[] = {
        {"clCreateBuffer",
         [&](cl_int* e) { return clCreateBuffer(badContext, 0, 16, nullptr, e); },
         CL_INVALID_CONTEXT},
        {"clCreateBufferWithProperties",
         [&](cl_int* e) {
             return clCreateBufferWithProperties(badContext, nullptr, 0, 16, nullptr, e);
         },
         CL_INVALID_CONTEXT},
        {"clCreateSubBuffer",
         [&](cl_int* e) {
             // The region itself is acceptable, which leaves the parent handle as the only reason
             // to refuse.
             const cl_buffer_region region = {0, 8};
             return clCreateSubBuffer(badMem, 0, CL_BUFFER_CREATE_TYPE_REGION, &region, e);
         },
         CL_INVALID_MEM_OBJECT},
        {"clCreateCommandQueue",
         [&](cl_int* e) { return clCreateCommandQueue(badContext, device, 0, e); },
         CL_INVALID_CONTEXT},
        {"clCreateCommandQueueWithProperties",
         [&](cl_int* e) { return clCreateCommandQueueWithProperties(badContext, device, nullptr, e); },
         CL_INVALID_CONTEXT},
        {"clCreateContext without devices",
         [&](cl_int* e) { return clCreateContext(nullptr, 0, nullptr, nullptr, nullptr, e); },
         CL_INVALID_VALUE},
        {"clCreateContextFromType of no device",
         [&](cl_int* e) {
             // CL_DEVICE_TYPE_GPU is a valid type, so the expected answer is that no such device
             // was found, not that the type is wrong. The test relies on the platform having no
             // GPU device.
             return clCreateContextFromType(nullptr, CL_DEVICE_TYPE_GPU, nullptr, nullptr, e);
         },
         CL_DEVICE_NOT_FOUND},
    };
    for (const Creation& c : creations)
    {
        // Starts as success, so a creation that returned null without writing its code would be
        // caught.
        cl_int error = CL_SUCCESS;
        EXPECT_EQ(nullptr, c.make(&error)) << c.call;
        EXPECT_EQ(c.expected, error) << c.call;
        EXPECT_EQ(nullptr, c.make(nullptr)) << c.call << " without errcode_ret";
    }
}

// A buffer whose creation runs out of memory at any one allocation, and one
// larger than the memory that can back it: null with an out-of-memory code,
// or a buffer that works. Nothing of a failed creation stays behind (the leak
// checker of the AddressSanitizer build looks at the process's end).
TEST_F(HandleTest, BufferCreationsThatRunOutOfMemoryLeaveNothing)
{
    // Each round moves the failure one allocation further, and the loop ends with the first round
    // in which none struck, when creation got through all its allocations. The number of
    // allocations therefore need not be known here.
    for (int n = 1;; ++n)
    {
        cl_int error = 12345;
        ZemyxTest::FailAllocationAfter(n);
        cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, 64, nullptr, &error);
        // Disarmed straight after the call and before any expectation, because the test framework
        // allocates too and could otherwise take the failure meant for the creation.
        const bool failed = ZemyxTest::DisarmAllocationFailure();
        // A buffer may come back even in a round where an allocation failed, if creation could do
        // without it. It must then report success and be releasable.
        if (buffer != nullptr)
        {
            EXPECT_EQ(CL_SUCCESS, error) << n;
            EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(buffer));
        }
        else
        {
            EXPECT_TRUE(error == CL_OUT_OF_HOST_MEMORY || error == CL_OUT_OF_RESOURCES ||
                        error == CL_MEM_OBJECT_ALLOCATION_FAILURE)
                << "allocation " << n << ": " << error;
        }
        if (!failed)
            break;
        // Keeps the loop finite should every round go on reporting a failure.
        ASSERT_LT(n, 10000) << "allocations never ran out";
    }
    cl_ulong largest = 0;
    ASSERT_EQ(CL_SUCCESS, clGetDeviceInfo(device, CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(largest),
                                          &largest, nullptr));
    for (cl_mem_flags flags : {cl_mem_flags{CL_MEM_READ_WRITE}, cl_mem_flags{CL_MEM_ALLOC_HOST_PTR}})
    {
        cl_int error = 12345;
        cl_mem buffer = clCreateBuffer(context, flags, largest, nullptr, &error);
        // Whether the largest permitted size can be backed depends on the machine, so both a
        // buffer and an out-of-memory code are accepted here. One byte more, below, has a fixed
        // answer: it is refused for its size under both flags.
        if (buffer != nullptr)
            EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(buffer));
        else
            EXPECT_TRUE(error == CL_OUT_OF_HOST_MEMORY || error == CL_MEM_OBJECT_ALLOCATION_FAILURE)
                << error;
        EXPECT_EQ(nullptr, clCreateBuffer(context, flags, largest + 1, nullptr, &error));
        EXPECT_EQ(CL_INVALID_BUFFER_SIZE, error);
    }
}

TEST_F(HandleTest, WaitListsThatDisagreeWithTheirCountAreRefused)
{
    cl_event marker = nullptr;
    ASSERT_EQ(CL_SUCCESS, clEnqueueMarkerWithWaitList(queue, 0, nullptr, &marker));
    cl_mem buffer = NewBuffer(16);
    int value = 0;
    struct Case
    {
        cl_uint count;
        const cl_event* list;
    };
    // The two ways to disagree: a count of 1 without a list, and a list with a count of 0.
    for (Case c : {Case{1, nullptr}, Case{0, &marker}})
    {
        // A marker value that is compared but not dereferenced. If a refused call stored anything
        // here, even null, the check at the end of the loop would fail.
        cl_event event = reinterpret_cast<cl_event>(0x1);
        EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
                  clEnqueueMarkerWithWaitList(queue, c.count, c.list, &event));
        EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
                  clEnqueueBarrierWithWaitList(queue, c.count, c.list, &event));
        EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
                  clEnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, sizeof(value), &value, c.count,
                                       c.list, &event));
        EXPECT_EQ(reinterpret_cast<cl_event>(0x1), event) << "refused calls leave *event";
    }
    // Here the event list is what the call is about, not a list of things to wait for first, and
    // the same two mismatches give CL_INVALID_VALUE instead of CL_INVALID_EVENT_WAIT_LIST.
    EXPECT_EQ(CL_INVALID_VALUE, clWaitForEvents(0, &marker));
    EXPECT_EQ(CL_INVALID_VALUE, clWaitForEvents(1, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, clEnqueueWaitForEvents(queue, 0, &marker));
    EXPECT_EQ(CL_INVALID_VALUE, clEnqueueWaitForEvents(queue, 1, nullptr));
    EXPECT_EQ(CL_SUCCESS, clReleaseEvent(marker));
    EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(buffer));
}

TEST_F(HandleTest, RectanglesWithoutOriginOrRegionAreRefused)
{
    cl_mem buffer = NewBuffer(256);
    char host[256] = {};
    const size_t origin[3] = {0, 0, 0}, region[3] = {4, 4, 1};
    // Each round drops one pointer and keeps the other two valid: 0 the first origin, 1 the
    // second, 2 the region.
    for (int missing = 0; missing < 3; ++missing)
    {
        SCOPED_TRACE(missing);
        const size_t* a = missing == 0 ? nullptr : origin;
        const size_t* b = missing == 1 ? nullptr : origin;
        const size_t* r = missing == 2 ? nullptr : region;
        EXPECT_EQ(CL_INVALID_VALUE, clEnqueueWriteBufferRect(queue, buffer, CL_TRUE, a, b, r, 16,
                                                             0, 16, 0, host, 0, nullptr, nullptr));
        EXPECT_EQ(CL_INVALID_VALUE, clEnqueueReadBufferRect(queue, buffer, CL_TRUE, a, b, r, 16, 0,
                                                            16, 0, host, 0, nullptr, nullptr));
        // Source and destination are the same buffer, yet the expected code is the one for a
        // missing pointer and not one for overlapping regions.
        EXPECT_EQ(CL_INVALID_VALUE, clEnqueueCopyBufferRect(queue, buffer, buffer, a, b, r, 16, 0,
                                                            16, 0, 0, nullptr, nullptr));
    }
    EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(buffer));
}

using NotBuiltTest = ContextFixture;

/// Migrations run, and a buffer is no image and no pipe.
TEST_F(NotBuiltTest, MigrationRunsAndABufferIsNoImageAndNoPipe)
{
    cl_mem buffer = NewBuffer(16);
    EXPECT_EQ(CL_SUCCESS, clEnqueueMigrateMemObjects(queue, 1, &buffer, 0, 0, nullptr, nullptr));
    EXPECT_EQ(CL_SUCCESS, clFinish(queue));
    // The buffer is no image and no pipe.
    size_t width = 0;
    EXPECT_EQ(CL_INVALID_MEM_OBJECT,
              clGetImageInfo(buffer, CL_IMAGE_WIDTH, sizeof(width), &width, nullptr));
    cl_uint packet = 0;
    // The handle is a live memory object, only of another kind, and it gets the same code that a
    // wholly unknown handle gets.
    EXPECT_EQ(CL_INVALID_MEM_OBJECT,
              clGetPipeInfo(buffer, CL_PIPE_PACKET_SIZE, sizeof(packet), &packet, nullptr));
    EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(buffer));
}

TEST_F(NotBuiltTest, TheTwoSettersRefuseAndTouchNothing)
{
    cl_command_queue_properties old = 0x77;
    alignas(64) static char foreign[64] = {};
    // A live queue, null and an unknown handle all get CL_INVALID_OPERATION, so the refusal does
    // not depend on the handle. A lookup first would give CL_INVALID_COMMAND_QUEUE for the last
    // two.
    for (cl_command_queue target : {queue, static_cast<cl_command_queue>(nullptr),
                                    reinterpret_cast<cl_command_queue>(foreign)})
    {
        EXPECT_EQ(CL_INVALID_OPERATION,
                  clSetCommandQueueProperty(target, CL_QUEUE_PROFILING_ENABLE, CL_TRUE, &old));
        EXPECT_EQ(0x77u, old);
    }
    // The callback would count here if it were run or kept for later. The null program likewise
    // gets the code for the operation, not one for the program.
    int calls = 0;
    EXPECT_EQ(CL_INVALID_OPERATION,
              clSetProgramReleaseCallback(nullptr, [](cl_program, void* n) { ++*static_cast<int*>(n); },
                                          &calls));
    EXPECT_EQ(0, calls);
}

TEST_F(HandleTest, UnloadingAnswersForThePlatformAlone)
{
    alignas(64) static char foreign[64] = {};
    EXPECT_EQ(CL_SUCCESS, clUnloadPlatformCompiler(nullptr));
    EXPECT_EQ(CL_SUCCESS, clUnloadPlatformCompiler(platform));
    // Tries a live handle of another kind and then a block that is no handle at all; both must be
    // told apart from the real platform.
    EXPECT_EQ(CL_INVALID_PLATFORM,
              clUnloadPlatformCompiler(reinterpret_cast<cl_platform_id>(device)));
    EXPECT_EQ(CL_INVALID_PLATFORM,
              clUnloadPlatformCompiler(reinterpret_cast<cl_platform_id>(foreign)));
    EXPECT_EQ(CL_SUCCESS, clUnloadCompiler());
    // The platform keeps working after its compilers were asked to unload.
    cl_mem buffer = NewBuffer(16);
    EXPECT_NE(nullptr, buffer);
    EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(buffer));
}

TEST_F(NotBuiltTest, RowsWithoutTracingNeverCountThemselvesIn)
{
    std::atomic<int> callbacks{0};
    TracingClient client([&](cl_uint, Tracing::TracingCallRecord&) { ++callbacks; });
    // Read after the client was enabled, so whatever enabling does to this state is already
    // included and any difference below comes from the call.
    const std::uint32_t before = Tracing::tracingState.load();
    size_t size = 0;
    cl_int error = CL_SUCCESS;
    EXPECT_EQ(nullptr, clCreatePipeZEMYX(context, 0, 4, 16, nullptr, nullptr, &size, &error));
    EXPECT_EQ(0, callbacks.load());
    EXPECT_EQ(before, Tracing::tracingState.load());
    // A traced row on the same client does call it.
    cl_mem pipe = clCreatePipe(context, 0, 4, 16, nullptr, &error);
    EXPECT_NE(nullptr, pipe);
    // Entry and exit of clCreatePipe. The count is checked before the pipe is released, because
    // the client listens at every tracing point and the release could add to it.
    EXPECT_EQ(2, callbacks.load());
    EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(pipe));
}

// The log line reaches enqueue operations only while API-call lines are on:
// without them the operation receives null, on the fast road and in the whole
// frame alike.
TEST(EnqueueLoggerTest, OperationsReceiveNullWhileTheLogIsOff)
{
    cl_uint count = 0;
    ASSERT_EQ(CL_SUCCESS, clGetPlatformIDs(0, nullptr, &count));
    auto call = [] {
        // Starts as a non-null value, so a null result proves that the operation ran and was
        // handed null.
        Zemyx::OpenCL::Utils::ApiLogger* received =
            reinterpret_cast<Zemyx::OpenCL::Utils::ApiLogger*>(0x1);
        const cl_int result = ApiCall<ApiFunction::clEnqueueMarker>(
            WithApiLogger{[&](FrameworkProxy&, Zemyx::OpenCL::Utils::ApiLogger* logger,
                              cl_command_queue, cl_event*) {
                received = logger;
                return CL_SUCCESS;
            }},
            [](ApiCallFrame&, Zemyx::OpenCL::Utils::ApiLogger&, cl_command_queue, cl_event*) {},
            static_cast<cl_command_queue>(nullptr), static_cast<cl_event*>(nullptr));
        EXPECT_EQ(CL_SUCCESS, result);
        return received;
    };
    EXPECT_EQ(nullptr, call());
    {
        // The client has no function to run, but its callback still counts each call. Its purpose
        // here is to be enabled, which takes the next call off the fast path.
        TracingClient client({TracingId::clEnqueueMarker}, {});
        // Confirms the detour first. If the fast path were still open, the second call would
        // repeat the first and show nothing about the whole frame.
        ASSERT_EQ(nullptr, ApiFrameState::FastPathProxy(true));
        EXPECT_EQ(nullptr, call());
        EXPECT_EQ(2, client.Calls());
    }
}

TEST(BuildOptionStringTest, CallerOptionsThenTheEnvironmentsAfterOneBlank)
{
    // The case added below expects two blanks in the middle: one is the separator, the other is
    // the first character of the variable's own value. The option also stays doubled, as equal
    // options are not merged.
    std::vector<BuildOptionCase> cases = BuildOptionCases();
    // Nothing is trimmed or compared.
    cases.push_back({" -DX ", "-DX", "-DX  -DX "});
    // The variable changes from case to case within one process, so BuildOptionString must look it
    // up on each call; a value kept from the first case would fail the later ones.
    ForEachBuildOptionCase(cases, [](const BuildOptionCase& c) {
        EXPECT_EQ(c.expected, BuildOptionString(c.options));
    });
}

/// Many threads make and release contexts' objects and enqueue through the
/// entry points while another thread keeps enabling and disabling a tracing
/// client over every function.
TEST_F(TransferTest, ConcurrentCallsWhileTracingComesAndGoes)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::atomic<bool> stop{false};
    std::thread toggler([&] {
        while (!stop.load())
        {
            // Each pass creates, enables and destroys one client over every tracing point, so
            // worker calls meet tracing in all stages of coming and going.
            TracingClient client([](cl_uint, Tracing::TracingCallRecord&) {});
        }
    });
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    // The thread index is captured by value because the loop goes on changing it while the workers
    // run. The rest is captured by reference, which is why all threads are joined before the test
    // returns.
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            cl_int error = CL_INVALID_VALUE;
            // Each worker has a queue of its own, while the context and device are shared by all
            // of them.
            cl_command_queue own =
                clCreateCommandQueueWithProperties(context, device, nullptr, &error);
            if (error != CL_SUCCESS)
            {
                ++failures;
                return;
            }
            for (int round = 0; round < kRounds; ++round)
            {
                cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, 64, nullptr, &error);
                int in[16], out[16] = {};
                // A thread's values stay within its own thousand, since round + i is at most 199 +
                // 15 = 214: thread 1 writes 1000 to 1214 and thread 2 starts at 2000. Data from
                // another thread's buffer would thus be noticed.
                for (int i = 0; i < 16; ++i)
                    in[i] = t * 1000 + round + i;
                cl_event written = nullptr;
                // The chain stops at the first step that fails, so later steps do not use a null
                // buffer or event, and a round adds at most one failure. The final read blocks and
                // waits for the write, so out is complete when compared and in is no longer needed
                // afterwards.
                if (buffer == nullptr ||
                    clEnqueueWriteBuffer(own, buffer, CL_FALSE, 0, sizeof(in), in, 0, nullptr,
                                         &written) != CL_SUCCESS ||
                    clEnqueueMarkerWithWaitList(own, 1, &written, nullptr) != CL_SUCCESS ||
                    clEnqueueReadBuffer(own, buffer, CL_TRUE, 0, sizeof(out), out, 1, &written,
                                        nullptr) != CL_SUCCESS ||
                    std::memcmp(in, out, sizeof(in)) != 0)
                    ++failures;
                // Still null when the write failed or was not reached, hence the check. Releasing
                // happens on failed rounds too.
                if (written != nullptr)
                    clReleaseEvent(written);
                if (buffer != nullptr)
                    clReleaseMemObject(buffer);
            }
            if (clFinish(own) != CL_SUCCESS || clReleaseCommandQueue(own) != CL_SUCCESS)
                ++failures;
        });
    for (std::thread& worker : workers)
        worker.join();
    // Set only after the workers are done, so that clients come and go for as long as calls are
    // being made.
    stop = true;
    toggler.join();
    EXPECT_EQ(0, failures.load());
}

} // namespace
} // namespace EntryPointTests
