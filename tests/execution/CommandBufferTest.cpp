// Command buffers through the execution module: creation and queries,
// recording checks, sync points, replays on the CPU device.

#include "TransferTestSupport.h"
#include "command_buffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace ExecutionTests
{
namespace
{

// The recording test expects this bit in both sync points it gets back from its buffer, and
// expects a wait list to be refused when the same value is passed with the bit cleared. The masks
// with ~kBit31 leave the running number.
constexpr cl_sync_point_khr kBit31 = 0x80000000u;

// Puts the command buffer helpers on top of a transfer fixture chosen by the template argument, so
// the same helpers serve the plain, the holding and the device-queue tests. Members of a base that
// depends on a template parameter are not found by plain lookup, which is why the using
// declarations, Base:: and this-> are needed here.
template <class Base> class CommandBufferFixtureOf : public Base
{
protected:
    using Base::module;
    using Base::queue;

    // Creates a buffer for a single queue and hands the caller its one reference. A failed
    // creation is reported by EXPECT only, so the test goes on with whatever handle came back; a
    // caller that needs a live handle has to assert it.
    cl_command_buffer_khr NewCommandBuffer(cl_command_queue on,
                                    const cl_command_buffer_properties_khr* properties = nullptr)
    {
        // OpenCL error codes are zero or negative, so starting at 1 makes a call that never writes
        // its error fail the check below.
        cl_int error = 1;
        cl_command_buffer_khr buffer =
            module->CreateCommandBufferKHR(1, &on, properties, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        return buffer;
    }
    // Records a fill whose pattern is the four bytes of value, so offset and size are byte counts
    // and must be multiples of 4 to be accepted. The count and the list go through unchecked,
    // which lets tests pass pairs that contradict each other. The null queue makes the command use
    // the queue the buffer was created for.
    cl_int RecordFill(cl_command_buffer_khr buffer, cl_mem memory, cl_uint value, size_t offset,
                size_t size, cl_uint count = 0, const cl_sync_point_khr* list = nullptr,
                cl_sync_point_khr* out = nullptr)
    {
        return module->CommandFillBufferKHR(buffer, nullptr, nullptr, memory, &value,
                                            sizeof(value), offset, size, count, list, out,
                                            nullptr);
    }
    // Offsets and size are in bytes, with the source offset first. As in RecordFill, count and
    // list are passed on as given, and out receives the sync point that a later command can list.
    cl_int RecordCopy(cl_command_buffer_khr buffer, cl_mem from, cl_mem to, size_t fromOffset,
                size_t toOffset, size_t size, cl_uint count = 0,
                const cl_sync_point_khr* list = nullptr, cl_sync_point_khr* out = nullptr)
    {
        return module->CommandCopyBufferKHR(buffer, nullptr, nullptr, from, to, fromOffset,
                                            toOffset, size, count, list, out, nullptr);
    }
    // Records a rectangle copy without any sync points. By the OpenCL rules region[0] and the
    // pitches are bytes, while region[1] counts rows and region[2] slices. A row pitch of 0 stands
    // for region[0], and a slice pitch of 0 for region[1] times the row pitch.
    cl_int RecordCopyRect(cl_command_buffer_khr buffer, cl_mem from, cl_mem to,
                          const size_t* fromOrigin, const size_t* toOrigin, const size_t* region,
                          size_t fromRowPitch, size_t fromSlicePitch, size_t toRowPitch,
                          size_t toSlicePitch)
    {
        return module->CommandCopyBufferRectKHR(buffer, nullptr, nullptr, from, to, fromOrigin,
                                                toOrigin, region, fromRowPitch, fromSlicePitch,
                                                toRowPitch, toSlicePitch, 0, nullptr, nullptr,
                                                nullptr);
    }
    // The recording state has the value 0, so a zero start could pass for a real answer when the
    // query fails. 99 is none of the states, and the comparison in the test then fails too.
    cl_uint State(cl_command_buffer_khr buffer)
    {
        cl_uint state = 99;
        EXPECT_EQ(CL_SUCCESS, module->GetCommandBufferInfoKHR(buffer, CL_COMMAND_BUFFER_STATE_KHR,
                                                              sizeof(state), &state, nullptr));
        return state;
    }
    cl_mem NewMemory(size_t size) { return Base::NewBuffer(size); }
    void FillHost(cl_mem memory, const std::function<unsigned char(size_t)>& byteAt)
    {
        Base::Fill(memory, byteAt);
    }
    // Reads the buffer back and views it as 32-bit words, the unit of the fill pattern. The
    // division rounds down, so a tail of fewer than four bytes is dropped: 10 bytes would give 2
    // words. Copying with memcpy avoids reading the byte vector through a pointer of another type.
    std::vector<cl_uint> Words(cl_mem memory)
    {
        std::vector<unsigned char> bytes = this->Contents(memory);
        std::vector<cl_uint> words(bytes.size() / sizeof(cl_uint));
        std::memcpy(words.data(), bytes.data(), words.size() * sizeof(cl_uint));
        return words;
    }
};

using CommandBufferTest = CommandBufferFixtureOf<TransferFixture>;
using HoldingCommandBufferTest = CommandBufferFixtureOf<HoldingTransferFixture>;
using DeviceQueueCommandBufferTest = CommandBufferFixtureOf<DeviceQueueTransferFixture>;

TEST_F(CommandBufferTest, TheDeviceAdvertisesTheCapabilitiesThatRun)
{
    // Simultaneous use: SimultaneousUseLetsReplaysOverlap; out-of-order
    // queues: AnInOrderBufferChainsItsCommandsOnAnyQueue; printf and
    // device-side enqueue: build_service's RecordedKernelTest.
    cl_device_command_buffer_capabilities_khr capabilities = 0;
    ASSERT_EQ(CL_SUCCESS, context->GetDevice(deviceHandle)
                              ->GetInfo(CL_DEVICE_COMMAND_BUFFER_CAPABILITIES_KHR,
                                        sizeof(capabilities), &capabilities, nullptr));
    // The comparison is for equality and not for a subset: a capability that is added to the
    // device fails here until this list names it, just as a lost one does.
    EXPECT_EQ(cl_device_command_buffer_capabilities_khr(
                  CL_COMMAND_BUFFER_CAPABILITY_KERNEL_PRINTF_KHR |
                  CL_COMMAND_BUFFER_CAPABILITY_DEVICE_SIDE_ENQUEUE_KHR |
                  CL_COMMAND_BUFFER_CAPABILITY_SIMULTANEOUS_USE_KHR |
                  CL_COMMAND_BUFFER_CAPABILITY_OUT_OF_ORDER_KHR),
              capabilities);
}

// Each refused creation must both return null and write the error. The row with an unknown queue
// and bad properties has two faults at once and expects the queue error, which fixes the order:
// the queue is judged before the property list.
TEST_F(DeviceQueueCommandBufferTest, CreationChecksItsArgumentsInOrder)
{
    cl_command_queue outOfOrder = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    // OpenCL allows an on-device queue only together with out-of-order execution, so both bits are
    // needed to get one at all.
    cl_command_queue deviceQueue = NewQueue(CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    cl_command_queue two[2] = {queue, queue};
    // A non-null pointer to memory that is no queue. The module has to recognise its own handles
    // and not take whatever the pointer leads to for a queue.
    cl_command_queue unknown = reinterpret_cast<cl_command_queue>(&two);
    // A property list is a run of name and value pairs closed by a single 0. The value 8 is the
    // first bit above the three that the loop at the end of this test has accepted.
    const cl_command_buffer_properties_khr flag8[] = {CL_COMMAND_BUFFER_FLAGS_KHR, 8, 0};
    // Both pairs would be valid alone, so the repetition is the only thing left to refuse.
    const cl_command_buffer_properties_khr repeated[] = {CL_COMMAND_BUFFER_FLAGS_KHR, 1,
                                                         CL_COMMAND_BUFFER_FLAGS_KHR, 1, 0};
    const cl_command_buffer_properties_khr unknownName[] = {0x1234, 0, 0};
    struct Case
    {
        const char* what;
        cl_uint count;
        const cl_command_queue* queues;
        const cl_command_buffer_properties_khr* properties;
        cl_int expected;
    } cases[] = {
        {"two queues", 2, two, nullptr, CL_INVALID_VALUE},
        {"no queue list", 1, nullptr, nullptr, CL_INVALID_VALUE},
        {"zero queues", 0, two, nullptr, CL_INVALID_VALUE},
        {"unknown queue, bad properties", 1, &unknown, flag8, CL_INVALID_COMMAND_QUEUE},
        {"device queue", 1, &deviceQueue, nullptr, CL_INVALID_COMMAND_QUEUE},
        {"flags 8", 1, &queue, flag8, CL_INVALID_VALUE},
        {"repeated name", 1, &queue, repeated, CL_INVALID_VALUE},
        {"unknown name", 1, &queue, unknownName, CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        cl_int error = 1;
        EXPECT_EQ(nullptr, module->CreateCommandBufferKHR(c.count, c.queues, c.properties, &error))
            << c.what;
        EXPECT_EQ(c.expected, error) << c.what;
    }
    // flags runs from 0 to 7, which covers each combination of the three low bits, on a queue of
    // either kind. Creation therefore accepts these flags whether or not a later test uses them.
    for (cl_command_queue on : {queue, outOfOrder})
        for (cl_command_buffer_properties_khr flags = 0; flags < 8; ++flags)
        {
            const cl_command_buffer_properties_khr properties[] = {CL_COMMAND_BUFFER_FLAGS_KHR,
                                                                   flags, 0};
            cl_command_buffer_khr buffer = NewCommandBuffer(on, properties);
            ASSERT_NE(nullptr, buffer);
            EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(buffer));
        }
}

// Two buffers are needed because the property query answers differently for a buffer made with a
// list and one made without.
TEST_F(CommandBufferTest, InformationQueries)
{
    const cl_command_buffer_properties_khr properties[] = {CL_COMMAND_BUFFER_FLAGS_KHR, 1, 0};
    cl_command_buffer_khr withProperties = NewCommandBuffer(queue, properties);
    cl_command_buffer_khr plain = NewCommandBuffer(queue);

    // There is room for two handles but the buffer has one queue, so the returned size must tell
    // the real amount, 8 bytes, and not the room that was offered.
    cl_command_queue queues[2] = {};
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, module->GetCommandBufferInfoKHR(plain, CL_COMMAND_BUFFER_QUEUES_KHR,
                                                          sizeof(queues), queues, &size));
    EXPECT_EQ(sizeof(cl_command_queue), size);
    EXPECT_EQ(queue, queues[0]);
    cl_uint number = 0;
    EXPECT_EQ(CL_SUCCESS, module->GetCommandBufferInfoKHR(plain, CL_COMMAND_BUFFER_NUM_QUEUES_KHR,
                                                          sizeof(number), &number, nullptr));
    EXPECT_EQ(1u, number);
    // The count goes from 1 to 2 and back to 1. The release must not be the last one, as the
    // queries below still use the buffer.
    EXPECT_EQ(CL_SUCCESS, module->RetainCommandBufferKHR(plain));
    EXPECT_EQ(CL_SUCCESS,
              module->GetCommandBufferInfoKHR(plain, CL_COMMAND_BUFFER_REFERENCE_COUNT_KHR,
                                              sizeof(number), &number, nullptr));
    EXPECT_EQ(2u, number);
    EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(plain));
    EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_RECORDING_KHR), State(plain));
    cl_context owner = nullptr;
    EXPECT_EQ(CL_SUCCESS, module->GetCommandBufferInfoKHR(plain, CL_COMMAND_BUFFER_CONTEXT_KHR,
                                                          sizeof(owner), &owner, &size));
    EXPECT_EQ(context->GetHandle(), owner);
    // A context handle is a pointer, 8 bytes in a 64-bit process.
    EXPECT_EQ(8u, size);

    // The nines make entries that the query did not write visible. A list that came back without
    // its closing 0 would still show a 9 in the third place.
    cl_command_buffer_properties_khr answer[4] = {9, 9, 9, 9};
    EXPECT_EQ(CL_SUCCESS,
              module->GetCommandBufferInfoKHR(withProperties,
                                              CL_COMMAND_BUFFER_PROPERTIES_ARRAY_KHR,
                                              sizeof(answer), answer, &size));
    // Three entries of 8 bytes each: the name, its value and the closing 0.
    EXPECT_EQ(24u, size);
    EXPECT_EQ(std::vector<cl_command_buffer_properties_khr>(properties, properties + 3),
              std::vector<cl_command_buffer_properties_khr>(answer, answer + 3));
    EXPECT_EQ(CL_SUCCESS,
              module->GetCommandBufferInfoKHR(plain, CL_COMMAND_BUFFER_PROPERTIES_ARRAY_KHR,
                                              sizeof(answer), answer, &size));
    // A buffer created without properties answers with the closing 0 alone. The query before left
    // the flags name in answer[0], so finding 0 there shows that this call wrote it.
    EXPECT_EQ(8u, size);
    EXPECT_EQ(0u, answer[0]);

    // The list needs 24 bytes. With room for 16 the query is refused and not cut short, since a
    // shortened list would lack its end mark.
    EXPECT_EQ(CL_INVALID_VALUE,
              module->GetCommandBufferInfoKHR(withProperties,
                                              CL_COMMAND_BUFFER_PROPERTIES_ARRAY_KHR, 16, answer,
                                              nullptr));
    // The state is a 4-byte value and 2 bytes cannot hold it, so the size is checked for scalar
    // answers as well.
    EXPECT_EQ(CL_INVALID_VALUE, module->GetCommandBufferInfoKHR(plain, CL_COMMAND_BUFFER_STATE_KHR,
                                                                2, &number, nullptr));
    // Here the room is large enough, which leaves the unknown query name as the one reason to
    // refuse.
    EXPECT_EQ(CL_INVALID_VALUE,
              module->GetCommandBufferInfoKHR(plain, 0x129A, sizeof(number), &number, nullptr));
}

// Every entry point tried here must give the same error for a handle that was released, a pointer
// to something else, a live handle of another kind, and null. The answer has to come from looking
// the handle up, because the memory behind it may be gone or too small to read.
TEST_F(CommandBufferTest, HandlesThatAreNotLiveBuffersAreRefusedUnread)
{
    cl_command_buffer_khr released = NewCommandBuffer(queue);
    ASSERT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(released));
    int notABuffer = 0;
    // The int is only 4 bytes long, so code that read a whole object through this pointer would
    // run past it. The queue handle shows that being a live object of the module is not enough.
    cl_command_buffer_khr handles[] = {released, reinterpret_cast<cl_command_buffer_khr>(&notABuffer),
                                       reinterpret_cast<cl_command_buffer_khr>(queue), nullptr};
    // The memory object is valid and the fill range fits it, so the handle is the only wrong
    // argument in the recording below.
    cl_mem memory = NewMemory(64);
    for (cl_command_buffer_khr handle : handles)
    {
        cl_uint state = 0;
        EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR, module->RetainCommandBufferKHR(handle));
        EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR, module->ReleaseCommandBufferKHR(handle));
        EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR, module->FinalizeCommandBufferKHR(handle));
        EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR,
                  module->GetCommandBufferInfoKHR(handle, CL_COMMAND_BUFFER_STATE_KHR,
                                                  sizeof(state), &state, nullptr));
        EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR,
                  module->EnqueueCommandBufferKHR(0, nullptr, handle, 0, nullptr, nullptr));
        EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR, RecordFill(handle, memory, 0, 0, 64));
        EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR,
                  module->CommandBarrierWithWaitListKHR(handle, nullptr, nullptr, 0, nullptr,
                                                        nullptr, nullptr));
    }
}

// The two fills at the start are the known content of the buffer. The table then makes calls that
// must all be refused, and the replay at the end shows whether one of them left something behind.
TEST_F(CommandBufferTest, RecordingChecksComeInTheirOrderAndAFailedRecordChangesNothing)
{
    cl_command_buffer_khr buffer = NewCommandBuffer(queue);
    cl_command_buffer_khr other = NewCommandBuffer(queue);
    cl_mem memory = NewMemory(256);
    // 0xEE differs from the recorded values 1 and 2 and from the 0 that the refused fills carry,
    // so a stray write shows up in the final comparison.
    FillHost(memory, [](size_t) -> unsigned char { return 0xEE; });
    cl_sync_point_khr first = 0;
    cl_sync_point_khr second = 0;
    ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, memory, 1, 0, 64, 0, nullptr, &first));
    ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, memory, 2, 64, 64, 1, &first, &second));
    // The low 31 bits count up by one per recorded command. If first were 0x80000001, second would
    // be 0x80000002. Both sides are masked before comparing, so the check is about the number
    // alone.
    EXPECT_EQ(kBit31, first & kBit31);
    EXPECT_EQ(kBit31, second & kBit31);
    EXPECT_EQ((first + 1) & ~kBit31, second & ~kBit31);
    // A sync point of another buffer must be refused, so the values of two buffers may not
    // coincide. If both buffers numbered from the same start, foreign would equal first and the
    // table row would be accepted. The buffer it comes from is never replayed, so a 3 in memory
    // would be an error as well.
    cl_sync_point_khr foreign = 0;
    ASSERT_EQ(CL_SUCCESS, RecordFill(other, memory, 3, 0, 64, 0, nullptr, &foreign));

    cl_mem second256 = NewMemory(256);
    FillHost(second256, [](size_t) -> unsigned char { return 0xEE; });
    // kMax - 3 is 2^64 - 4 with a 64-bit size_t, still a multiple of 4. Adding a size of 8 wraps
    // round to 4, which looks well inside a buffer of 256 bytes. The rows using it therefore fail
    // for a range check that simply adds offset and size.
    constexpr size_t kMax = ~size_t(0);
    const cl_sync_point_khr withoutBit31 = first & ~kBit31;
    // No recording on this buffer has returned this number. It stays that way while the table
    // runs, because a row that did succeed would already fail its own expectation.
    const cl_sync_point_khr neverGiven = second + 1;
    const cl_uint pattern = 0;
    const cl_command_properties_khr kernelProperties[] = {1, 0, 0};
    cl_mutable_command_khr mutableCommand = nullptr;
    // Rows aim at one check each, with the other arguments kept valid where the order of checks
    // does not matter. The overlapping copy moves bytes 0 to 99 onto 50 to 149, all inside the 256
    // bytes, so only the overlap is wrong. In the next row 200 + 100 = 300 passes the end, and the
    // two ranges do not overlap.
    struct Case
    {
        const char* what;
        // The calls are stored and run later, in the loop after the table. They capture by
        // reference, so the locals they use have to stay alive and unchanged until then.
        std::function<cl_int()> call;
        cl_int expected;
    } cases[] = {
        {"queue given", [&] {
             // Even the queue the buffer was made for is refused. A recorded command must leave
             // the queue null.
             return module->CommandFillBufferKHR(buffer, queue, nullptr, memory, &pattern, 4, 0, 4,
                                                 0, nullptr, nullptr, nullptr);
         }, CL_INVALID_COMMAND_QUEUE},
        {"mutable handle asked for", [&] {
             return module->CommandFillBufferKHR(buffer, nullptr, nullptr, memory, &pattern, 4, 0,
                                                 4, 0, nullptr, nullptr, &mutableCommand);
         }, CL_INVALID_VALUE},
        {"count without list", [&] { return RecordFill(buffer, memory, 0, 0, 4, 1, nullptr); },
         CL_INVALID_SYNC_POINT_WAIT_LIST_KHR},
        {"list without count", [&] { return RecordFill(buffer, memory, 0, 0, 4, 0, &first); },
         CL_INVALID_SYNC_POINT_WAIT_LIST_KHR},
        {"count of 2^32-1 without list",
         [&] { return RecordFill(buffer, memory, 0, 0, 4, 0xFFFFFFFFu, nullptr); },
         CL_INVALID_SYNC_POINT_WAIT_LIST_KHR},
        {"sync point without bit 31", [&] { return RecordFill(buffer, memory, 0, 0, 4, 1, &withoutBit31); },
         CL_INVALID_SYNC_POINT_WAIT_LIST_KHR},
        {"sync point never handed out", [&] { return RecordFill(buffer, memory, 0, 0, 4, 1, &neverGiven); },
         CL_INVALID_SYNC_POINT_WAIT_LIST_KHR},
        {"another buffer's sync point", [&] { return RecordFill(buffer, memory, 0, 0, 4, 1, &foreign); },
         CL_INVALID_SYNC_POINT_WAIT_LIST_KHR},
        {"barrier on a bad sync point", [&] {
             // A barrier has no memory arguments, but its wait list goes through the same rule as
             // that of a fill.
             return module->CommandBarrierWithWaitListKHR(buffer, nullptr, nullptr, 1, &neverGiven,
                                                          nullptr, nullptr);
         }, CL_INVALID_SYNC_POINT_WAIT_LIST_KHR},
        {"fill pattern of 3 bytes", [&] {
             // Size and offset are multiples of 3, so the pattern length itself is what gets
             // refused: OpenCL allows only powers of two here.
             return module->CommandFillBufferKHR(buffer, nullptr, nullptr, memory, &pattern, 3, 0,
                                                 3, 0, nullptr, nullptr, nullptr);
         }, CL_INVALID_VALUE},
        {"copy onto itself", [&] { return RecordCopy(buffer, memory, memory, 0, 50, 100); },
         CL_MEM_COPY_OVERLAP},
        {"copy past the end", [&] { return RecordCopy(buffer, memory, memory, 0, 200, 100); },
         CL_INVALID_VALUE},
        {"copy of no object", [&] { return RecordCopy(buffer, nullptr, memory, 0, 0, 4); },
         CL_INVALID_MEM_OBJECT},
        {"copy source offset wrapping",
         [&] { return RecordCopy(buffer, memory, second256, kMax - 3, 0, 8); }, CL_INVALID_VALUE},
        {"copy size wrapping",
         [&] { return RecordCopy(buffer, memory, second256, 8, 0, kMax - 3); }, CL_INVALID_VALUE},
        {"fill offset wrapping", [&] { return RecordFill(buffer, memory, 0, kMax - 3, 8); },
         CL_INVALID_VALUE},
        {"rectangle row pitch wrapping", [&] {
             // The row pitch is 2^63. The third row would begin at 2 * 2^63 = 2^64, which wraps to
             // 0, so a plain multiplication puts the end of the rectangle at byte 8 and finds
             // nothing wrong.
             const size_t origin[3] = {0, 0, 0};
             const size_t region[3] = {8, 3, 1};
             return RecordCopyRect(buffer, memory, second256, origin, origin, region,
                                   kMax / 2 + 1, 0, 16, 0);
         }, CL_INVALID_VALUE},
        {"rectangle origin wrapping", [&] {
             // The origin is row 2^60 and the row pitch is 16, so the start is 2^64 and wraps to
             // 0. Unless the product is checked, the copy seems to begin at the first byte.
             const size_t origin[3] = {0, kMax / 16 + 1, 0};
             const size_t zero[3] = {0, 0, 0};
             const size_t region[3] = {8, 1, 1};
             return RecordCopyRect(buffer, memory, second256, origin, zero, region, 16, 0, 16, 0);
         }, CL_INVALID_VALUE},
        {"rectangle of 2^63 slices", [&] {
             // With a slice pitch of 2, the total 2^63 * 2 wraps to 0. A check on that product
             // would see an empty span, although the last slice begins at 2^64 - 2.
             const size_t zero[3] = {0, 0, 0};
             const size_t region[3] = {1, 1, size_t(1) << 63};
             return RecordCopyRect(buffer, memory, second256, zero, zero, region, 1, 2, 1, 2);
         }, CL_INVALID_VALUE},
        {"kernel properties", [&] {
             // The kernel is null as well, yet the answer is the one for the properties. So the
             // property list is judged before the kernel handle is looked up.
             size_t global = 1;
             return module->CommandNDRangeKernelKHR(buffer, nullptr, kernelProperties, nullptr, 1,
                                                    nullptr, &global, nullptr, 0, nullptr,
                                                    nullptr, nullptr);
         }, CL_INVALID_VALUE},
        {"work dimension 0", [&] {
             // Again the kernel is null and the work dimension decides the answer, which places
             // this check ahead of the kernel lookup too.
             size_t global = 1;
             return module->CommandNDRangeKernelKHR(buffer, nullptr, nullptr, nullptr, 0, nullptr,
                                                    &global, nullptr, 0, nullptr, nullptr,
                                                    nullptr);
         }, CL_INVALID_WORK_DIMENSION},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.call()) << c.what;

    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    // Finalizing is a one-way step: a second call is an error, and from here on fills and barriers
    // are refused with the same code.
    EXPECT_EQ(CL_INVALID_OPERATION, module->FinalizeCommandBufferKHR(buffer));
    EXPECT_EQ(CL_INVALID_OPERATION, RecordFill(buffer, memory, 0, 0, 4));
    EXPECT_EQ(CL_INVALID_OPERATION, module->CommandBarrierWithWaitListKHR(
                                        buffer, nullptr, nullptr, 0, nullptr, nullptr, nullptr));
    // The queue check comes before the state check.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->CommandFillBufferKHR(buffer, queue, nullptr, memory, &pattern, 4, 0, 4, 0,
                                           nullptr, nullptr, nullptr));

    // The two fills are all the buffer holds: a refused recording would have
    // run with them.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, nullptr));
    // The replay was enqueued without asking for an event, so finishing the queue is the way to
    // know that its writes are done.
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    // 256 bytes are 64 words. Each fill covered 64 bytes, so words 0 to 15 hold 1, words 16 to 31
    // hold 2, and the remaining 32 keep the starting bytes.
    std::vector<cl_uint> expected(64, 0xEEEEEEEEu);
    std::fill(expected.begin(), expected.begin() + 16, 1u);
    std::fill(expected.begin() + 16, expected.begin() + 32, 2u);
    EXPECT_EQ(expected, Words(memory));
    // This buffer was the target of the wrapping copies and rectangles only, so it must come back
    // untouched.
    EXPECT_EQ(std::vector<cl_uint>(64, 0xEEEEEEEEu), Words(second256));
}

// Follows a buffer through its states: refused while recording, executable once finalized, pending
// while a replay is outstanding, then executable again. The argument checks sit between finalizing
// and the first good enqueue, so the state cannot be the reason for their errors.
TEST_F(CommandBufferTest, EnqueueChecksAndStates)
{
    // On an out-of-order queue nothing but the buffer's own markers orders
    // the replay after its wait list.
    cl_command_queue outOfOrder = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    cl_command_buffer_khr buffer = NewCommandBuffer(outOfOrder);
    EXPECT_EQ(CL_INVALID_OPERATION,
              module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    // Created ahead of the argument checks because the case of a list with a count of 0 needs a
    // real event, which leaves the contradiction as its only fault.
    cl_event user = nullptr;
    {
        cl_int error = 1;
        user = module->CreateUserEvent(context->GetHandle(), &error);
    }
    // Both entries are valid handles. The enqueue naming two queues is refused for their number,
    // as the buffer was created for one.
    cl_command_queue two[2] = {queue, queue};
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueCommandBufferKHR(1, nullptr, buffer, 0, nullptr,
                                                                nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueCommandBufferKHR(0, two, buffer, 0, nullptr,
                                                                nullptr));
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              module->EnqueueCommandBufferKHR(0, nullptr, buffer, 1, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, &user, nullptr));
    // A pointer to a local array, standing for an event handle that the module never gave out. It
    // must be refused as a wait list entry.
    cl_event unknownEvent = reinterpret_cast<cl_event>(&two);
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              module->EnqueueCommandBufferKHR(0, nullptr, buffer, 1, &unknownEvent, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueCommandBufferKHR(2, two, buffer, 0, nullptr,
                                                                nullptr));
    cl_command_queue unknownQueue = reinterpret_cast<cl_command_queue>(&two);
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueCommandBufferKHR(1, &unknownQueue, buffer, 0, nullptr, nullptr));

    // An empty buffer behind a user event: pending until it is set.
    cl_event replay = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, buffer, 1, &user, &replay));
    EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_PENDING_KHR), State(buffer));
    // The buffer was created without the simultaneous-use flag, so a second replay is not allowed
    // while the first is pending, although the buffer is finalized and the arguments are good.
    EXPECT_EQ(CL_INVALID_OPERATION,
              module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, nullptr));
    EXPECT_EQ(CL_COMMAND_COMMAND_BUFFER_KHR, CommandType(replay));
    // OpenCL uses 0 for complete, positive values for the stages before it and negative ones for
    // failures. A status above CL_COMPLETE thus means that the replay has neither ended nor
    // failed.
    cl_int status = 0;
    module->GetEventInfo(replay, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status,
                         nullptr);
    EXPECT_GT(status, CL_COMPLETE) << "the replay completed before its wait list";
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    EXPECT_TRUE(WaitAndRelease(replay));
    // The state is read after the queue has been drained, so the check does not depend on whether
    // the replay's event or the change of state comes first.
    EXPECT_EQ(CL_SUCCESS, module->Finish(outOfOrder));
    EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_EXECUTABLE_KHR), State(buffer));
    module->ReleaseEvent(user);
}

// Both replays wait for the same user event, which guarantees that they are outstanding at the
// same time without relying on timing.
TEST_F(CommandBufferTest, SimultaneousUseLetsReplaysOverlap)
{
    const cl_command_buffer_properties_khr properties[] = {CL_COMMAND_BUFFER_FLAGS_KHR,
                                                           CL_COMMAND_BUFFER_SIMULTANEOUS_USE_KHR,
                                                           0};
    cl_command_buffer_khr buffer = NewCommandBuffer(queue, properties);
    cl_mem memory = NewMemory(64);
    ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, memory, 7, 0, 64));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    cl_int error = 1;
    cl_event user = module->CreateUserEvent(context->GetHandle(), &error);
    cl_event first = nullptr;
    cl_event second = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, buffer, 1, &user, &first));
    // Without the flag this call would answer CL_INVALID_OPERATION, as EnqueueChecksAndStates
    // expects for a plain buffer.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, buffer, 1, &user, &second));
    EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_PENDING_KHR), State(buffer));
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    EXPECT_TRUE(WaitAndRelease(first));
    EXPECT_TRUE(WaitAndRelease(second));
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    // The buffer leaves the pending state only when no replay is left, so both must have ended by
    // now.
    EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_EXECUTABLE_KHR), State(buffer));
    EXPECT_EQ(std::vector<cl_uint>(16, 7), Words(memory));
    module->ReleaseEvent(user);
}

// Records a small chain of data through three memory objects and replays it with fresh host data
// each time. A replay that reused an earlier result or skipped a command would leave wrong words.
// Both queue kinds take the same recording, which therefore carries all the ordering it needs.
TEST_F(CommandBufferTest, ReplaysAreRightEachTimeWhateverTheHostDidBetween)
{
    for (cl_command_queue_properties bits :
         {cl_command_queue_properties(0),
          cl_command_queue_properties(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE)})
    {
        cl_command_queue on = NewQueue(bits);
        cl_command_buffer_khr buffer = NewCommandBuffer(on);
        // The buffers hold 256 words or 1024 bytes. The recorded sizes of kWords * 2 are bytes, so
        // they cover 512 bytes, or the first 128 words.
        constexpr size_t kWords = 256;
        cl_mem a = NewMemory(kWords * 4);
        cl_mem b = NewMemory(kWords * 4);
        cl_mem dropped = NewMemory(kWords * 4);
        cl_sync_point_khr filled = 0;
        cl_sync_point_khr copied = 0;
        // a[0..128) = 5; b[0..128) = a[0..128); barrier; a[128..256) = b[0..128)
        // via the released buffer.
        ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, a, 5, 0, kWords * 2, 0, nullptr, &filled));
        // The copy reads what the fill writes, so it lists the fill's sync point. On the
        // out-of-order queue nothing else would keep the two in order.
        ASSERT_EQ(CL_SUCCESS, RecordCopy(buffer, a, b, 0, 0, kWords * 2, 1, &filled, &copied));
        // A barrier without a list waits for all commands recorded before it and holds back those
        // after it. Here it makes sure that b is filled before the next copy reads it.
        ASSERT_EQ(CL_SUCCESS, module->CommandBarrierWithWaitListKHR(buffer, nullptr, nullptr, 0,
                                                                    nullptr, nullptr, nullptr));
        ASSERT_EQ(CL_SUCCESS, RecordCopy(buffer, b, dropped, 0, 0, kWords * 2));
        // The second barrier does the same for the intermediate buffer, which the last copy reads.
        ASSERT_EQ(CL_SUCCESS, module->CommandBarrierWithWaitListKHR(buffer, nullptr, nullptr, 0,
                                                                    nullptr, nullptr, nullptr));
        // The target offset of 512 bytes is word 128, so the chain ends by writing the upper half
        // of a. Together with the fill, all 256 words of a become 5.
        ASSERT_EQ(CL_SUCCESS, RecordCopy(buffer, dropped, a, 0, kWords * 2, kWords * 2));
        ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
        // A memory object released after recording still serves.
        ASSERT_EQ(CL_SUCCESS, contextModule->ReleaseMemObject(dropped));
        // The reference was given up just above, so the entry has to leave the fixture's list as
        // well.
        buffers.erase(std::find(buffers.begin(), buffers.end(), dropped));
        for (int round = 0; round < 3; ++round)
        {
            // Adding the round number changes the bytes each time: a starts 0, 1, 2, 3 in round 0
            // and 1, 2, 3, 4 in round 1. The words come out as 5 only if this round's replay wrote
            // them.
            FillHost(a, [&](size_t i) { return static_cast<unsigned char>(i + round); });
            FillHost(b, [](size_t) { return 0xEE; });
            cl_event event = nullptr;
            ASSERT_EQ(CL_SUCCESS,
                      module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, &event));
            ASSERT_TRUE(WaitAndRelease(event)) << round;
            std::vector<cl_uint> words = Words(a);
            EXPECT_EQ(std::vector<cl_uint>(kWords, 5), words) << "round " << round;
            std::vector<cl_uint> copiedWords = Words(b);
            EXPECT_EQ(std::vector<cl_uint>(kWords / 2, 5),
                      std::vector<cl_uint>(copiedWords.begin(), copiedWords.begin() + kWords / 2));
            // Word 128 is the first one past the copied half. It must still hold the host's bytes,
            // so the copy did not run too far.
            EXPECT_EQ(0xEEEEEEEEu, copiedWords[kWords / 2]);
        }
        // Another queue of the context replays it too.
        cl_command_queue another = NewQueue(0);
        FillHost(a, [](size_t) { return 0; });
        ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(1, &another, buffer, 0, nullptr,
                                                              nullptr));
        ASSERT_EQ(CL_SUCCESS, module->Finish(another));
        EXPECT_EQ(std::vector<cl_uint>(kWords, 5), Words(a));
        EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(buffer));
    }
}

// Each command writes its own index to its own word, so a lost, repeated or misplaced command can
// be pinned to a single word.
TEST_F(CommandBufferTest, TenThousandRecordedCommandsReplayRight)
{
    cl_command_buffer_khr buffer = NewCommandBuffer(queue);
    constexpr cl_uint kCommands = 10000;
    cl_mem memory = NewMemory(kCommands * 4);
    for (cl_uint i = 0; i < kCommands; ++i)
        ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, memory, i, i * 4, 4));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    for (int round = 0; round < 2; ++round)
    {
        // 0xFFFFFFFF is no valid index below 10000. Refilling in each round keeps the second one
        // from passing on what the first one left.
        FillHost(memory, [](size_t) { return 0xFF; });
        ASSERT_EQ(CL_SUCCESS,
                  module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, nullptr));
        ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
        std::vector<cl_uint> words = Words(memory);
        // ASSERT stops at the first wrong word, which keeps one fault from printing thousands of
        // lines.
        for (cl_uint i = 0; i < kCommands; ++i)
            ASSERT_EQ(i, words[i]) << "word " << i;
    }
}

// The handle and the object have different lifetimes here. The last release makes the handle
// invalid at once, while the pending replay still needs the recorded commands.
TEST_F(CommandBufferTest, ABufferReleasedWhileItRunsGoesAfterItsEndMarker)
{
    cl_command_buffer_khr buffer = NewCommandBuffer(queue);
    cl_mem memory = NewMemory(64);
    ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, memory, 9, 0, 64));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    cl_int error = 1;
    cl_event user = module->CreateUserEvent(context->GetHandle(), &error);
    cl_event replay = nullptr;
    // The user event keeps the replay from running, so the release below is certain to come while
    // it is pending.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, buffer, 1, &user, &replay));
    ASSERT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(buffer));
    // The lookup must fail even though the object is still in use by the replay.
    cl_uint state = 0;
    EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR,
              module->GetCommandBufferInfoKHR(buffer, CL_COMMAND_BUFFER_STATE_KHR, sizeof(state),
                                              &state, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    EXPECT_TRUE(WaitAndRelease(replay));
    EXPECT_EQ(std::vector<cl_uint>(16, 9), Words(memory));
    module->ReleaseEvent(user);
}

// Counts the registered events around many replays. The replays may use events of their own inside
// the module, but these must not stay in the registry once the replays are done.
TEST_F(CommandBufferTest, ReplayHandlesAreGivenBack)
{
    const cl_command_buffer_properties_khr properties[] = {CL_COMMAND_BUFFER_FLAGS_KHR,
                                                           CL_COMMAND_BUFFER_SIMULTANEOUS_USE_KHR,
                                                           0};
    cl_command_buffer_khr buffer = NewCommandBuffer(queue, properties);
    cl_mem memory = NewMemory(64);
    ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, memory, 1, 0, 32));
    ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, memory, 2, 32, 32));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    // Taken after recording and finalizing, so the difference measured below comes from the
    // replays alone.
    const size_t registered = module->GetEventsManager()->RegisteredCount();
    cl_event last = nullptr;
    for (int i = 0; i < 1000; ++i)
    {
        // Only the newest event is kept. Releasing the one before must take it out of the registry
        // even if its replay has not finished.
        if (last != nullptr)
            module->ReleaseEvent(last);
        ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr,
                                                              &last));
    }
    // One more than before: the event held in last. The other 999 are gone, whether or not their
    // replays have run.
    EXPECT_EQ(registered + 1, module->GetEventsManager()->RegisteredCount());
    ASSERT_TRUE(WaitAndRelease(last));
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(registered, module->GetEventsManager()->RegisteredCount());
}

// ---- many application threads on the real device --------------------------

constexpr cl_command_buffer_properties_khr kSimultaneous[] = {
    CL_COMMAND_BUFFER_FLAGS_KHR, CL_COMMAND_BUFFER_SIMULTANEOUS_USE_KHR, 0};

TEST_F(CommandBufferTest, EightThreadsReplayAndEnqueueOnOneOutOfOrderQueue)
{
    // Each thread replays a buffer of its own in a chain (each replay lists
    // the one before) and a buffer all threads share, between direct writes,
    // markers and now and then a barrier, all on one out-of-order queue.
    constexpr int kThreads = 8;
    constexpr int kRounds = 150;
    cl_command_queue on = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    // The baseline comes before the threads start, and the count must return to it when they have
    // released their events.
    const size_t registered = module->GetEventsManager()->RegisteredCount();
    cl_mem sharedFrom = NewMemory(256);
    cl_mem sharedTo = NewMemory(256);
    cl_command_buffer_khr shared = NewCommandBuffer(on, kSimultaneous);
    cl_sync_point_khr sharedFilled = 0;
    // The copy depends on the fill through its sync point. On this out-of-order queue the copy
    // could otherwise read sharedFrom before it holds the fives.
    ASSERT_EQ(CL_SUCCESS, RecordFill(shared, sharedFrom, 5, 0, 256, 0, nullptr, &sharedFilled));
    ASSERT_EQ(CL_SUCCESS, RecordCopy(shared, sharedFrom, sharedTo, 0, 0, 256, 1, &sharedFilled));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(shared));
    std::vector<cl_command_buffer_khr> own(kThreads);
    std::vector<cl_mem> ownFrom(kThreads), ownTo(kThreads), written(kThreads);
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread has memory and a buffer of its own, which leaves the shared buffer and its
        // two memory objects as the only data that several threads write through replays.
        ownFrom[t] = NewMemory(128);
        ownTo[t] = NewMemory(128);
        written[t] = NewMemory(64);
        own[t] = NewCommandBuffer(on, kSimultaneous);
        cl_sync_point_khr filled = 0;
        ASSERT_EQ(CL_SUCCESS, RecordFill(own[t], ownFrom[t], 100 + t, 0, 128, 0, nullptr, &filled));
        ASSERT_EQ(CL_SUCCESS, RecordCopy(own[t], ownFrom[t], ownTo[t], 0, 0, 128, 1, &filled));
        ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(own[t]));
    }
    // The threads only count their failures. The main thread checks the total after joining them.
    std::atomic<int> failures{0};
    // Replays of the shared buffer write the same memory: each waits for the
    // one before, several of them pending at once.
    std::mutex sharedOrder;
    cl_event lastShared = nullptr;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            cl_event previous = nullptr;
            cl_event previousWrite = nullptr;
            std::vector<cl_uint> host(16);
            for (int round = 0; round < kRounds; ++round)
            {
                cl_event replay = nullptr;
                // In the first round there is no predecessor, so both the count and the list must
                // be empty: a list with a count of 0 would be refused.
                if (module->EnqueueCommandBufferKHR(0, nullptr, own[t], previous ? 1 : 0,
                                                    previous ? &previous : nullptr,
                                                    &replay) != CL_SUCCESS)
                    ++failures;
                // The new replay has been enqueued, so the caller's reference to its predecessor
                // is no longer needed. OpenCL keeps an event alive for the commands that wait for
                // it.
                if (previous != nullptr)
                    module->ReleaseEvent(previous);
                previous = replay;
                {
                    // The lock spans the enqueue and the update of lastShared. Without it two
                    // threads could name the same predecessor, and their replays would then write
                    // sharedTo at the same time.
                    std::lock_guard<std::mutex> lock(sharedOrder);
                    cl_event replayShared = nullptr;
                    if (module->EnqueueCommandBufferKHR(0, nullptr, shared, lastShared ? 1 : 0,
                                                        lastShared ? &lastShared : nullptr,
                                                        &replayShared) != CL_SUCCESS)
                        ++failures;
                    if (lastShared != nullptr)
                        module->ReleaseEvent(lastShared);
                    lastShared = replayShared;
                }
                // Staged writes of an out-of-order queue are ordered only by
                // their wait lists.
                std::fill(host.begin(), host.end(), cl_uint(round));
                cl_event write = nullptr;
                // The write is blocking, so host may be refilled in the next round. It lists the
                // previous write because both go to the same memory, and the last round's value
                // has to win.
                if (module->EnqueueWriteBuffer(on, written[t], CL_TRUE, 0, 64, host.data(),
                                               previousWrite ? 1 : 0,
                                               previousWrite ? &previousWrite : nullptr, &write,
                                               nullptr) != CL_SUCCESS)
                    ++failures;
                if (previousWrite != nullptr)
                    module->ReleaseEvent(previousWrite);
                previousWrite = write;
                cl_event marker = nullptr;
                // Rounds 15, 31 and so on up to 143 use a barrier, which makes 9 per thread. The
                // other rounds use a marker on this round's own replay.
                const cl_int markerResult =
                    round % 16 == 15
                        ? module->EnqueueBarrierWithWaitList(on, 0, nullptr, &marker, nullptr)
                        : module->EnqueueMarkerWithWaitList(on, 1, &previous, &marker, nullptr);
                if (markerResult != CL_SUCCESS)
                    ++failures;
                else
                    module->ReleaseEvent(marker);
            }
            // Each replay waits for the one before it, so the end of the last one means that the
            // thread's whole chain is done.
            if (previous == nullptr || !WaitAndRelease(previous))
                ++failures;
            if (previousWrite == nullptr || !WaitAndRelease(previousWrite))
                ++failures;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    ASSERT_EQ(CL_SUCCESS, module->Finish(on));
    // All threads are joined, so lastShared can be read without the mutex.
    if (lastShared != nullptr)
        module->ReleaseEvent(lastShared);
    EXPECT_EQ(registered, module->GetEventsManager()->RegisteredCount());
    EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_EXECUTABLE_KHR), State(shared));
    EXPECT_EQ(std::vector<cl_uint>(64, 5), Words(sharedTo));
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_EXECUTABLE_KHR), State(own[t])) << t;
        EXPECT_EQ(std::vector<cl_uint>(32, 100 + t), Words(ownTo[t])) << t;
        // Round 149 is the last one, and its value can only be left in memory if the 150 writes
        // ran in the order of their wait lists.
        EXPECT_EQ(std::vector<cl_uint>(16, kRounds - 1), Words(written[t])) << t;
        EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(own[t]));
    }
    EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(shared));
}

TEST_F(CommandBufferTest, FiveThousandChainedReplaysCompleteInTheirOrder)
{
    // A chain of replays, each listing the one before, held at its head by a
    // user event: setting it completes the whole chain, in order, on
    // whichever threads, without deep recursion.
    constexpr int kReplays = 5000;
    cl_command_queue on = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    cl_mem memory = NewMemory(64);
    cl_command_buffer_khr buffer = NewCommandBuffer(on, kSimultaneous);
    ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, memory, 3, 0, 64));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    cl_int error = 1;
    cl_event user = module->CreateUserEvent(context->GetHandle(), &error);
    // Shared by all callbacks, which may run on several threads; hence the atomics. next counts
    // the callbacks that have run, outOfOrder those that came at the wrong place.
    struct Order
    {
        std::atomic<int> next{0};
        std::atomic<int> outOfOrder{0};
    } order;
    // The user data of one callback: where to count, and which position in the chain its replay
    // has.
    struct Step
    {
        Order* order;
        int index;
        static void CL_CALLBACK Done(cl_event, cl_int, void* self)
        {
            auto* step = static_cast<Step*>(self);
            // fetch_add returns the count before the increment. The first callback must therefore
            // be index 0, and one with index 7 must find that 7 have run already.
            if (step->order->next.fetch_add(1) != step->index)
                ++step->order->outOfOrder;
        }
    };
    // Sized once and never grown, so the addresses passed to the callbacks stay valid until the
    // last one has run.
    std::vector<Step> steps(kReplays);
    // The first replay waits for the user event itself. This one link holds back all 5000.
    cl_event previous = user;
    std::vector<cl_event> replays(kReplays);
    for (int i = 0; i < kReplays; ++i)
    {
        ASSERT_EQ(CL_SUCCESS,
                  module->EnqueueCommandBufferKHR(0, nullptr, buffer, 1, &previous, &replays[i]));
        steps[i] = Step{&order, i};
        ASSERT_EQ(CL_SUCCESS,
                  module->SetEventCallback(replays[i], CL_COMPLETE, &Step::Done, &steps[i]));
        previous = replays[i];
    }
    // Nothing may complete while the user event is unset, not even the first replay.
    EXPECT_EQ(0, order.next.load());
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    EXPECT_TRUE(WaitAndRelease(replays.back()));
    ASSERT_EQ(CL_SUCCESS, module->Finish(on));
    EXPECT_EQ(kReplays, order.next.load());
    EXPECT_EQ(0, order.outOfOrder.load());
    // The last event was already released by WaitAndRelease, so the loop stops one short of it.
    for (int i = 0; i + 1 < kReplays; ++i)
        module->ReleaseEvent(replays[i]);
    module->ReleaseEvent(user);
    EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_EXECUTABLE_KHR), State(buffer));
}

TEST_F(CommandBufferTest, TheLastReleaseWhileThreadsReplayLeavesEveryReplayRight)
{
    // Four threads retain the buffer, queue replays behind a user event and
    // release it again; the application's last release comes while they are
    // all pending. Every replay still runs right, and the buffer goes after
    // its last end marker (ASan checks the order). The replays fill the same
    // memory: an in-order queue runs them one after another.
    cl_command_queue on = NewQueue(0);
    cl_mem memory = NewMemory(64);
    cl_command_buffer_khr buffer = NewCommandBuffer(on, kSimultaneous);
    ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, memory, 8, 0, 64));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    cl_int error = 1;
    cl_event user = module->CreateUserEvent(context->GetHandle(), &error);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 100;
    std::vector<std::vector<cl_event>> replays(kThreads);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The main thread takes the reference before it starts the thread that will give it back.
        // If the thread did so itself, the main thread's release could come first and end the
        // handle's life before the thread had used it.
        ASSERT_EQ(CL_SUCCESS, module->RetainCommandBufferKHR(buffer));
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                cl_event replay = nullptr;
                if (module->EnqueueCommandBufferKHR(0, nullptr, buffer, 1, &user, &replay) !=
                    CL_SUCCESS)
                    ++failures;
                // Each thread appends to its own inner vector, and the outer one has its full size
                // from the start, so no lock is needed.
                replays[t].push_back(replay);
            }
            if (module->ReleaseCommandBufferKHR(buffer) != CL_SUCCESS)
                ++failures;
        });
    }
    // The main thread gives up the creation reference at any point of the threads' work. The
    // handle lives on through the references of the threads that have not finished yet.
    ASSERT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(buffer));
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    // All five references are gone by now, the first one and four from the threads. The handle can
    // no longer be found, although 400 replays are still waiting.
    EXPECT_EQ(nullptr, module->getCommandBuffer(buffer).GetPtr());
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    for (std::vector<cl_event>& list : replays)
        for (cl_event replay : list)
            EXPECT_TRUE(WaitAndRelease(replay));
    ASSERT_EQ(CL_SUCCESS, module->Finish(on));
    EXPECT_EQ(std::vector<cl_uint>(16, 8), Words(memory));
    module->ReleaseEvent(user);
}

// The race may end either way for a given command, so the test does not expect a fixed number of
// records. It requires that the result code, the sync point and the replayed memory agree with one
// another.
TEST_F(CommandBufferTest, RecordingThreadsRacingTheFinalizeLoseNothing)
{
    // Eight threads record one-word fills until the buffer refuses them; the
    // main thread finalizes meanwhile. Every record that succeeded is in the
    // buffer with its own sync point and replays; every other one left
    // nothing behind.
    constexpr int kThreads = 8;
    constexpr cl_uint kWords = 4096;
    cl_mem memory = NewMemory(kWords * 4);
    FillHost(memory, [](size_t) { return 0xFF; });
    cl_command_buffer_khr buffer = NewCommandBuffer(queue);
    // Each word number is handed out once, so no two threads record a fill of the same word.
    std::atomic<cl_uint> nextWord{0};
    std::atomic<bool> go{false};
    std::vector<std::vector<std::pair<cl_uint, cl_sync_point_khr>>> recorded(kThreads);
    std::atomic<int> unexpected{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The threads spin until all of them have been created, so that they record at the
            // same time and not one after another.
            while (!go.load())
                std::this_thread::yield();
            for (;;)
            {
                const cl_uint word = nextWord.fetch_add(1);
                if (word >= kWords)
                    return;
                cl_sync_point_khr point = 0;
                const cl_int result = RecordFill(buffer, memory, word, word * 4, 4, 0, nullptr,
                                                 &point);
                // The buffer has been finalized. The word this thread had just claimed stays out
                // of recorded and must keep its 0xFF bytes.
                if (result == CL_INVALID_OPERATION)
                    return;
                if (result != CL_SUCCESS)
                    ++unexpected;
                else
                    recorded[t].emplace_back(word, point);
            }
        });
    go.store(true);
    // Waits until 1024 of the 4096 words have been claimed, so the finalize falls into the middle
    // of the recording. Should the threads use up all words first, they leave by the range check
    // and the checks below still hold.
    while (nextWord.load() < kWords / 4)
        std::this_thread::yield();
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, unexpected.load());
    std::set<cl_sync_point_khr> points;
    std::vector<bool> filled(kWords, false);
    size_t successes = 0;
    for (const auto& list : recorded)
        for (const auto& [word, point] : list)
        {
            // The insertion reports false if the value is already there. Two threads that recorded
            // at the same moment must not have been given the same number.
            EXPECT_TRUE(points.insert(point).second) << "sync point given twice";
            filled[word] = true;
            ++successes;
        }
    // Without a single success the comparisons below would pass on untouched memory and show
    // nothing.
    EXPECT_GT(successes, 0u);
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    std::vector<cl_uint> words = Words(memory);
    // A recorded word holds its own number, at most 4095, which cannot be mistaken for the
    // 0xFFFFFFFF of a word that was not recorded.
    for (cl_uint i = 0; i < kWords; ++i)
        ASSERT_EQ(filled[i] ? i : 0xFFFFFFFFu, words[i]) << "word " << i;
}

TEST_F(HoldingCommandBufferTest, AnInOrderBufferChainsItsCommandsOnAnyQueue)
{
    // Recorded on an in-order queue, replayed on an out-of-order one: each
    // copy still waits for the one before. An out-of-order buffer sends its
    // two independent copies together.
    cl_command_queue outOfOrder = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    cl_mem a = NewMemory(64);
    cl_mem b = NewMemory(64);
    for (cl_command_queue recordOn : {queue, outOfOrder})
    {
        cl_command_buffer_khr buffer = NewCommandBuffer(recordOn);
        cl_sync_point_khr first = 0;
        ASSERT_EQ(CL_SUCCESS, RecordCopy(buffer, a, b, 0, 0, 16, 0, nullptr, &first));
        ASSERT_EQ(CL_SUCCESS, RecordCopy(buffer, a, b, 16, 16, 16, recordOn == queue ? 1 : 0,
                                   recordOn == queue ? &first : nullptr));
        ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
        // The counters are cleared in each pass, so the two copies counted at the end belong to
        // this replay alone.
        Agent().ResetTypeCounts();
        cl_event event = nullptr;
        ASSERT_EQ(CL_SUCCESS,
                  module->EnqueueCommandBufferKHR(1, &outOfOrder, buffer, 0, nullptr, &event));
        ASSERT_TRUE(Agent().WaitForHeld(1));
        if (recordOn == queue)
        {
            // The second copy must not have reached the device while the first is held there.
            // Releasing the first one completes it, and only then can the second one arrive and be
            // held in turn.
            EXPECT_EQ(1u, Agent().HeldCount());
            Agent().Release();
            ASSERT_TRUE(Agent().WaitForHeld(1));
        }
        else
        {
            // Both copies are at the device before anything was released, so neither waited for
            // the other. They touch bytes 0 to 15 and 16 to 31, which makes running them together
            // harmless.
            ASSERT_TRUE(Agent().WaitForHeld(2));
        }
        Agent().Release();
        EXPECT_TRUE(WaitAndRelease(event));
        EXPECT_EQ(2, Agent().TypeCount(CL_DEV_CMD_COPY));
    }
}

TEST_F(HoldingCommandBufferTest, OnAnOutOfOrderQueueOnlyItsWaitListOrdersAReplayAfterAStagedWrite)
{
    // A blocking write returns once its data is staged, while the device may
    // still be writing it. On an out-of-order queue a replay enqueued after
    // it is not ordered behind it: the replay's fill goes to the device while
    // the write is held. Named in the replay's wait list, the write holds the
    // whole replay back, and the copy lands after the written data. Unordered,
    // the write goes to a buffer of its own: two unordered commands writing
    // one buffer would race.
    cl_command_queue outOfOrder = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    cl_mem a = NewMemory(64);
    cl_mem b = NewMemory(64);
    cl_mem elsewhere = NewMemory(64);
    cl_command_buffer_khr buffer = NewCommandBuffer(outOfOrder);
    cl_sync_point_khr filled = 0;
    ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, a, 7, 0, 64, 0, nullptr, &filled));
    ASSERT_EQ(CL_SUCCESS, RecordCopy(buffer, a, b, 0, 0, 32, 1, &filled));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    const std::vector<cl_uint> host(16, 0xEEEEEEEEu);
    for (bool ordered : {false, true})
    {
        // The pass before switched holding off at its end, so it has to be switched on again
        // before the write is sent.
        Agent().holding = true;
        Agent().ResetTypeCounts();
        cl_event written = nullptr;
        ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(outOfOrder, ordered ? b : elsewhere,
                                                         CL_TRUE, 0, 64, host.data(), 0,
                                                         nullptr, &written, nullptr));
        // Returned with the write still at the device.
        ASSERT_EQ(1u, Agent().HeldCount());
        cl_event replay = nullptr;
        ASSERT_EQ(CL_SUCCESS,
                  module->EnqueueCommandBufferKHR(0, nullptr, buffer, ordered ? 1 : 0,
                                                  ordered ? &written : nullptr, &replay));
        if (ordered)
        {
            EXPECT_EQ(1u, Agent().HeldCount());
            // The device sees a buffer fill as the command type CL_DEV_CMD_FILL_IMAGE. A count of
            // 0 shows that not even the replay's first command was sent.
            EXPECT_EQ(0, Agent().TypeCount(CL_DEV_CMD_FILL_IMAGE));
        }
        else
        {
            // The held commands are the write and the fill. The replay's copy is not among them,
            // because it waits for the fill's sync point.
            ASSERT_TRUE(Agent().WaitForHeld(2));
            EXPECT_EQ(1, Agent().TypeCount(CL_DEV_CMD_FILL_IMAGE));
        }
        // Holding goes off before the release. The copy that follows the fill is sent only
        // afterwards, and it would otherwise be held with nobody to let it go.
        Agent().holding = false;
        Agent().Release();
        EXPECT_TRUE(WaitAndRelease(replay)) << ordered;
        EXPECT_TRUE(WaitAndRelease(written)) << ordered;
        if (ordered)
        {
            // The copy covers 32 bytes, or 8 words. Sevens in the first half and the written bytes
            // in the second mean that the write landed first; the other order would have left 0xEE
            // throughout.
            std::vector<cl_uint> expected(16, 0xEEEEEEEEu);
            std::fill(expected.begin(), expected.begin() + 8, 7u);
            EXPECT_EQ(expected, Words(b));
        }
    }
}

TEST_F(HoldingCommandBufferTest, AReplayEventOutwaitsTheReplaysCommandsAfterAFailure)
{
    // Two independent commands: the fill fails on the device at once, the
    // copy is held. The replay ends only once the copy is done too, with the
    // fill's failure; until then the buffer stays pending.
    cl_command_queue outOfOrder = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    cl_mem a = NewMemory(64);
    cl_mem b = NewMemory(64);
    cl_mem c = NewMemory(64);
    FillHost(b, [](size_t) { return 0x11; });
    cl_command_buffer_khr buffer = NewCommandBuffer(outOfOrder);
    ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, a, 7, 0, 64));
    ASSERT_EQ(CL_SUCCESS, RecordCopy(buffer, b, c, 0, 0, 64));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    // Set after the host has filled b and before the replay, so the fill that fails is the
    // recorded one.
    Agent().failType = CL_DEV_CMD_FILL_IMAGE;
    cl_event replay = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, &replay));
    // The copy has arrived at the device and is held there, which gives the checks below a steady
    // moment between the failure and the end of the replay.
    ASSERT_TRUE(Agent().WaitForHeld(1));
    cl_int status = 0;
    ASSERT_EQ(CL_SUCCESS, module->GetEventInfo(replay, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                               sizeof(status), &status, nullptr));
    // A failure would be negative. The event must not show it yet, since a caller that sees the
    // replay ended may touch memory the copy still uses.
    EXPECT_GT(status, CL_COMPLETE);
    EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_PENDING_KHR), State(buffer));
    Agent().holding = false;
    Agent().Release();
    // The second argument is the final status the event is expected to have, here the device's
    // failure of the fill.
    EXPECT_TRUE(WaitAndRelease(replay, CL_OUT_OF_RESOURCES));
    EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_EXECUTABLE_KHR), State(buffer));
    // The copy did not depend on the fill, so its data must have arrived in spite of the failure.
    EXPECT_EQ(std::vector<cl_uint>(16, 0x11111111u), Words(c));
}

TEST_F(HoldingCommandBufferTest, FailedReplaysAnswerWhatFailed)
{
    // fill a; copy a -> b after it; copy source -> other, after both on an
    // in-order buffer, on its own on an out-of-order one.
    struct Case
    {
        const char* name;
        cl_command_queue_properties bits;
        bool failedWaitList;
        int failType;
        bool refuse;
        cl_int enqueueResult;
        cl_int eventStatus; // with enqueueResult 0
        bool copied;
        bool otherCopied;
    };
    // The shift is done in the 64-bit property type. Shifting a plain int by 31 would reach its
    // sign bit and widen to a value with all the upper bits set.
    const cl_command_queue_properties kImmediate = cl_command_queue_properties(1) << 31;
    const Case cases[] = {
        // A caller-side queue refuses a wait list with a failure, as for any
        // command, and nothing runs.
        {"immediate, failed wait list", kImmediate, true, -1, false,
         CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, 0, false, false},
        {"out-of-order, failed wait list", CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, true, -1, false,
         CL_SUCCESS, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, false, false},
        {"in-order, failed wait list", 0, true, -1, false, CL_SUCCESS,
         CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, false, false},
        // A command failing on the device: what depends on it does not run,
        // the rest does, the replay's event carries the failure.
        {"immediate, fill fails on the device", kImmediate, false, CL_DEV_CMD_FILL_IMAGE, false,
         CL_SUCCESS, CL_OUT_OF_RESOURCES, false, false},
        {"immediate out-of-order, fill fails on the device",
         kImmediate | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, false, CL_DEV_CMD_FILL_IMAGE, false,
         CL_SUCCESS, CL_OUT_OF_RESOURCES, false, true},
        {"out-of-order, fill fails on the device", CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, false,
         CL_DEV_CMD_FILL_IMAGE, false, CL_SUCCESS, CL_OUT_OF_RESOURCES, false, true},
        // A caller-side queue answers a command it could not start.
        {"immediate, device refuses", kImmediate, false, -1, true, CL_OUT_OF_RESOURCES, 0, false,
         false},
    };
    // Nothing needs to be held in this test; commands run through as they are sent.
    Agent().holding = false;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cl_command_queue on = NewQueue(c.bits);
        cl_mem a = NewMemory(64);
        cl_mem b = NewMemory(64);
        cl_mem other = NewMemory(64);
        cl_mem source = NewMemory(64);
        // Each buffer gets bytes of its own, so the final contents tell what happened: b keeps
        // 0x33 if its copy did not run, and other keeps 0x44.
        FillHost(source, [](size_t) { return 0x55; });
        FillHost(a, [](size_t) { return 0x22; });
        FillHost(b, [](size_t) { return 0x33; });
        FillHost(other, [](size_t) { return 0x44; });
        cl_command_buffer_khr buffer = NewCommandBuffer(on);
        cl_sync_point_khr filled = 0;
        ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, a, 7, 0, 64, 0, nullptr, &filled));
        ASSERT_EQ(CL_SUCCESS, RecordCopy(buffer, a, b, 0, 0, 64, 1, &filled));
        ASSERT_EQ(CL_SUCCESS, RecordCopy(buffer, source, other, 0, 0, 64));
        ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
        cl_int error = 1;
        cl_event user = module->CreateUserEvent(context->GetHandle(), &error);
        // The user event is settled before the replay is enqueued, so a caller-side queue can
        // answer within the call. A negative status marks the event as failed.
        ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, c.failedWaitList
                                                                   ? CL_OUT_OF_RESOURCES
                                                                   : CL_COMPLETE));
        // The faults are switched on after the host fills and the recording, and off again before
        // the memory is read back, so that only the replay meets them.
        Agent().failType = c.failType;
        Agent().refuse = c.refuse;
        cl_event replay = nullptr;
        EXPECT_EQ(c.enqueueResult,
                  module->EnqueueCommandBufferKHR(0, nullptr, buffer, 1, &user, &replay));
        // The failure is reported in one of two places. If the enqueue itself succeeds, the event
        // carries it; if the enqueue is refused, no event is created and the pointer stays null.
        if (c.enqueueResult == CL_SUCCESS)
            EXPECT_TRUE(WaitAndRelease(replay, c.eventStatus));
        else
            EXPECT_EQ(nullptr, replay);
        EXPECT_EQ(CL_SUCCESS, module->Finish(on));
        Agent().failType = -1;
        Agent().refuse = false;
        // Holds for the refused enqueues as well: an attempt that failed must not leave the buffer
        // pending, or it could never be replayed again.
        EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_EXECUTABLE_KHR), State(buffer));
        // If the copy ran, b holds the 7 that the recorded fill put into a. The 0x22 bytes of a
        // must not turn up here in any case.
        EXPECT_EQ(std::vector<cl_uint>(16, c.copied ? 7u : 0x33333333u), Words(b));
        EXPECT_EQ(std::vector<cl_uint>(16, c.otherCopied ? 0x55555555u : 0x44444444u), Words(other));
        module->ReleaseEvent(user);
        EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(buffer));
    }
}

TEST_F(HoldingCommandBufferTest, AReplayWhoseCommandTheDeviceRefusedLeavesTheBufferEnqueueable)
{
    cl_command_buffer_khr buffer = NewCommandBuffer(queue);
    cl_mem memory = NewMemory(64);
    ASSERT_EQ(CL_SUCCESS, RecordFill(buffer, memory, 3, 0, 64));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    Agent().holding = false;
    Agent().refuse = true;
    cl_event event = nullptr;
    // On this queue the enqueue succeeds although the device will not take the command. The
    // refusal shows up in the event's status.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, &event));
    // The result is not checked, because waiting for an event that ends in failure reports an
    // error by itself. The status read below is what counts.
    module->WaitForEvents(1, &event);
    cl_int status = 0;
    module->GetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status, nullptr);
    EXPECT_LT(status, 0);
    module->ReleaseEvent(event);
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    // Checked after the queue is drained: the failed replay has ended and no longer counts as
    // pending.
    EXPECT_EQ(cl_uint(CL_COMMAND_BUFFER_STATE_EXECUTABLE_KHR), State(buffer));
    Agent().refuse = false;
    // The same buffer is replayed once the device accepts commands again. The recording must have
    // survived the failure, which the threes in memory confirm.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, &event));
    EXPECT_TRUE(WaitAndRelease(event));
    EXPECT_EQ(std::vector<cl_uint>(16, 3), Words(memory));
}

} // namespace
} // namespace ExecutionTests
