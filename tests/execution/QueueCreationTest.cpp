/*
 * Exercises command queue creation, property queries, reference counting and the default device
 * queue against a fake device whose agent notes what it was asked for. Queues are made through the
 * module from legacy bits or from a property list that ends in 0. The tests then compare what the
 * application sees, meaning handles, error codes and info answers, with what the device saw,
 * meaning the properties of the last list and the number of lists released. The second fixture
 * builds on the first and adds a default on-device queue. Error variables start at 1, which is no
 * OpenCL error code, so a call that leaves its error unwritten cannot pass for CL_SUCCESS.
 */
#include "ExecutionTestSupport.h"

#include "device_queue.h"

#include <cstdint>

namespace ExecutionTests
{
namespace
{

// CreateQueue takes legacy bits and CreateWith takes a property list, so a test can send the same
// request down either route and compare the results.
class QueueCreationTest : public ExecutionFixture
{
protected:
    // A null list is passed on as null. Any other list must end in a 0 name, because no length
    // travels with it.
    cl_command_queue CreateWith(const cl_queue_properties* properties, cl_int* error)
    {
        return module->CreateCommandQueue(ContextHandle(), DeviceHandle(), properties, true,
                                          error);
    }
    // Asks twice: first without a buffer to learn the byte count, then with a vector of exactly
    // that size. A list of one pair plus its terminator answers 24 bytes and so gives three
    // values.
    std::vector<cl_queue_properties> PropertiesArray(cl_command_queue queue)
    {
        size_t size = 1;
        EXPECT_EQ(CL_SUCCESS, module->GetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES_ARRAY, 0,
                                                          nullptr, &size));
        std::vector<cl_queue_properties> values(size / sizeof(cl_queue_properties));
        // For a queue made without a list the size is 0 and data() may be null, so the query has
        // to succeed with an empty buffer as well.
        EXPECT_EQ(CL_SUCCESS, module->GetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES_ARRAY, size,
                                                          values.data(), nullptr));
        return values;
    }
};

// A queue made without a list must answer an array of no elements, not one that holds just a
// terminator, whichever route created it.
TEST_F(QueueCreationTest, LegacyBitsZeroAndNullPropertiesGiveInOrderQueueWithEmptyArray)
{
    cl_int error = 1;
    cl_command_queue legacy = CreateQueue(0, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    cl_command_queue nullList = CreateWith(nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    for (cl_command_queue queue : {legacy, nullList})
    {
        EXPECT_TRUE(HostQueue(queue));
        EXPECT_TRUE(PropertiesArray(queue).empty());
    }
}

TEST_F(QueueCreationTest, PropertiesFormStoresTheGivenList)
{
    const cl_queue_properties properties[] = {CL_QUEUE_PROPERTIES, CL_QUEUE_PROFILING_ENABLE, 0};
    cl_int error = 1;
    cl_command_queue queue = CreateWith(properties, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // The range of three covers the closing 0: the list is answered as it was given, with its end
    // marker.
    EXPECT_EQ(std::vector<cl_queue_properties>(properties, properties + 3),
              PropertiesArray(queue));
    cl_command_queue_properties bits = 0;
    // The same queue also answers its bits as a single value, which has to be the value paired
    // with the name and not the list.
    EXPECT_EQ(CL_SUCCESS, module->GetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES, sizeof(bits),
                                                      &bits, nullptr));
    EXPECT_EQ(CL_QUEUE_PROFILING_ENABLE, bits);
}

// Three pairs repeat one name and creation still succeeds. The answer keeps all seven entries,
// duplicates and terminator included, instead of a merged list.
TEST_F(QueueCreationTest, RepeatedNamesLastWinsAndTheWholeListIsAnswered)
{
    // The second pair has 0 as its value, so the end may be looked for only where a name is
    // expected. A scan that stopped at the first 0 would keep four entries instead of seven.
    const cl_queue_properties properties[] = {
        CL_QUEUE_PROPERTIES, CL_QUEUE_PROFILING_ENABLE, CL_QUEUE_PROPERTIES, 0,
        CL_QUEUE_PROPERTIES, CL_QUEUE_PROFILING_ENABLE, 0};
    cl_int error = 1;
    cl_command_queue queue = CreateWith(properties, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(std::vector<cl_queue_properties>(properties, properties + 7),
              PropertiesArray(queue));
}

// With the size first, the on-device bit that permits a size has not been read yet. Whether the
// size is allowed can therefore be judged only after the whole list was walked.
TEST_F(QueueCreationTest, DeviceQueueSizeInEitherPairOrder)
{
    const cl_queue_properties sizeFirst[] = {
        CL_QUEUE_SIZE, 1024, CL_QUEUE_PROPERTIES,
        CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, 0};
    const cl_queue_properties sizeLast[] = {
        CL_QUEUE_PROPERTIES, CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE,
        CL_QUEUE_SIZE, 1024, 0};
    for (const cl_queue_properties* properties : {sizeFirst, sizeLast})
    {
        cl_int error = 1;
        cl_command_queue queue = CreateWith(properties, &error);
        ASSERT_EQ(CL_SUCCESS, error);
        EXPECT_TRUE(module->GetCommandQueue(queue).DynamicCast<DeviceQueue>());
        // The size goes in as a 64-bit list entry but is answered as a 32-bit cl_uint.
        cl_uint size = 0;
        EXPECT_EQ(CL_SUCCESS,
                  module->GetCommandQueueInfo(queue, CL_QUEUE_SIZE, sizeof(size), &size, nullptr));
        EXPECT_EQ(1024u, size);
        cl_command_queue_properties bits = 0;
        EXPECT_EQ(CL_SUCCESS, module->GetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES,
                                                          sizeof(bits), &bits, nullptr));
        EXPECT_EQ(CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, bits);
        // The device list is made out of order, without the default bit,
        // and carries the size in KiB.
        EXPECT_EQ(CL_DEV_LIST_OUT_OF_ORDER | (1u << CL_DEV_LIST_QUEUE_SIZE_SHIFT),
                  device->agent.lastListProps.load());
    }
    // A size that is no whole number of KiB is rounded up.
    const cl_queue_properties odd[] = {
        CL_QUEUE_PROPERTIES, CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE,
        CL_QUEUE_SIZE, 1025, 0};
    cl_int error = 1;
    CreateWith(odd, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // 1025 bytes need two KiB units, since one covers only 1024. Rounding down would give the
    // device less room than the application asked for.
    EXPECT_EQ(2u, device->agent.lastListProps.load() >> CL_DEV_LIST_QUEUE_SIZE_SHIFT);
}

// Each list must give a null queue together with its own error. Unknown names, unknown bits and
// contradictory combinations give CL_INVALID_VALUE, while a size beyond what the device offers
// gives CL_INVALID_QUEUE_PROPERTIES.
TEST_F(QueueCreationTest, RejectsBadPropertyLists)
{
    // Valid bits for the size rows, so that the size alone can be the reason for the refusal.
    const cl_queue_properties onDevice = CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE;
    // Two rows guard against narrowing: bit 32 would vanish in a 32-bit value, and a size of 2^32
    // + 16 would turn into an acceptable 16, so both must be judged in 64 bits. The size row above
    // the maximum uses 262145, one more than 256 KiB. In the last row a valid pair follows a bad
    // one with the same name, and the earlier bad value still counts although a later one replaces
    // it.
    struct Case
    {
        const char* what;
        std::vector<cl_queue_properties> list;
        cl_int expected;
    } cases[] = {
        {"unknown name", {0x1096, 1, 0}, CL_INVALID_VALUE},
        {"bit 4", {CL_QUEUE_PROPERTIES, 0x10, 0}, CL_INVALID_VALUE},
        {"bit 30", {CL_QUEUE_PROPERTIES, cl_queue_properties(1) << 30, 0}, CL_INVALID_VALUE},
        {"bit 32", {CL_QUEUE_PROPERTIES, cl_queue_properties(1) << 32, 0}, CL_INVALID_VALUE},
        {"on device without out of order", {CL_QUEUE_PROPERTIES, CL_QUEUE_ON_DEVICE, 0},
         CL_INVALID_VALUE},
        {"default without on device",
         {CL_QUEUE_PROPERTIES, CL_QUEUE_ON_DEVICE_DEFAULT | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE,
          0},
         CL_INVALID_VALUE},
        {"size without on device", {CL_QUEUE_SIZE, 1024, 0}, CL_INVALID_VALUE},
        {"size above the device maximum",
         {CL_QUEUE_PROPERTIES, onDevice, CL_QUEUE_SIZE, 256 * 1024 + 1, 0},
         CL_INVALID_QUEUE_PROPERTIES},
        {"size that wraps to 16 in 32 bits",
         {CL_QUEUE_PROPERTIES, onDevice, CL_QUEUE_SIZE, (cl_queue_properties(1) << 32) + 16, 0},
         CL_INVALID_QUEUE_PROPERTIES},
        {"bad bits first, good bits last",
         {CL_QUEUE_PROPERTIES, 0x10, CL_QUEUE_PROPERTIES, 0, 0}, CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        // Set anew for each row, so that the code left by the row before cannot satisfy this one.
        cl_int error = 1;
        EXPECT_EQ(nullptr, CreateWith(c.list.data(), &error)) << c.what;
        EXPECT_EQ(c.expected, error) << c.what;
    }
}

TEST_F(QueueCreationTest, RejectsUnknownContextAndForeignDevice)
{
    cl_int error = 1;
    // The address of a local variable: not null, but never registered as a context, so it has to
    // be recognised as unknown.
    cl_context unknown = reinterpret_cast<cl_context>(&error);
    EXPECT_EQ(nullptr, module->CreateCommandQueue(unknown, DeviceHandle(), nullptr, true, &error));
    EXPECT_EQ(CL_INVALID_CONTEXT, error);
    // A real device with a real handle that is simply not part of the fixture's context, so the
    // error concerns the device and not the context.
    SharedPtr<FakeDevice> other(new FakeDevice());
    EXPECT_EQ(nullptr, module->CreateCommandQueue(ContextHandle(), other->GetHandle(), nullptr,
                                                  true, &error));
    EXPECT_EQ(CL_INVALID_DEVICE, error);
}

// The immediate bit outranks the others: combined with out-of-order and on-device it still gives
// an ImmediateCommandQueue. Next comes on-device, which turns an out-of-order request into a
// DeviceQueue. Profiling does not change the kind.
TEST_F(QueueCreationTest, ThePropertyBitsChooseTheQueueKindAndAreAnswered)
{
    // Bit 31 is accepted here, while its neighbours 30 and 32 are refused as unknown in
    // RejectsBadPropertyLists.
    constexpr cl_command_queue_properties immediate = cl_command_queue_properties(1) << 31;
    constexpr cl_command_queue_properties outOfOrder = CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE;
    struct Case
    {
        cl_command_queue_properties bits;
        const char* kind;
        // What the agent must have been asked for. Profiling adds nothing to it, and an immediate
        // queue does not pass its out-of-order bit on to the list.
        cl_dev_cmd_list_props listProps;
    } cases[] = {
        {0, "InOrderCommandQueue", 0},
        {CL_QUEUE_PROFILING_ENABLE, "InOrderCommandQueue", 0},
        {outOfOrder, "OutOfOrderCommandQueue", CL_DEV_LIST_OUT_OF_ORDER},
        {outOfOrder | CL_QUEUE_PROFILING_ENABLE, "OutOfOrderCommandQueue",
         CL_DEV_LIST_OUT_OF_ORDER},
        {immediate, "ImmediateCommandQueue", CL_DEV_LIST_IN_PLACE},
        {immediate | outOfOrder, "ImmediateCommandQueue", CL_DEV_LIST_IN_PLACE},
        {immediate | outOfOrder | CL_QUEUE_ON_DEVICE, "ImmediateCommandQueue",
         CL_DEV_LIST_IN_PLACE},
        {outOfOrder | CL_QUEUE_ON_DEVICE, "DeviceQueue", CL_DEV_LIST_OUT_OF_ORDER},
    };
    for (const Case& c : cases)
    {
        cl_int error = 1;
        cl_command_queue queue = CreateQueue(c.bits, &error);
        ASSERT_EQ(CL_SUCCESS, error) << c.kind;
        SharedPtr<OclCommandQueue> object = module->GetCommandQueue(queue);
        // Fatal on failure, because the object is dereferenced in the next check.
        ASSERT_TRUE(object);
        EXPECT_STREQ(c.kind, object->GetTypeName()) << c.bits;
        // Below the size bits of a device queue.
        EXPECT_EQ(c.listProps, device->agent.lastListProps.load() & 0xFFFFu) << c.bits;
        cl_command_queue_properties bits = 0;
        EXPECT_EQ(CL_SUCCESS, module->GetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES,
                                                          sizeof(bits), &bits, nullptr));
        // The bits come back as requested, including those that had no influence on the kind, such
        // as out-of-order on an immediate queue.
        EXPECT_EQ(c.bits, bits);
        EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(queue));
    }
}

// Covers the out-of-order and the immediate kind; the in-order kind follows in the next test. A
// refused list has to surface as an error of the creation call, not when the queue is first used.
TEST_F(QueueCreationTest, AQueueWhoseDeviceListIsRefusedIsNotCreated)
{
    device->agent.refuseLists = true;
    for (cl_command_queue_properties bits :
         {cl_command_queue_properties(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE),
          cl_command_queue_properties(1) << 31})
    {
        cl_int error = 1;
        EXPECT_EQ(nullptr, CreateQueue(bits, &error));
        EXPECT_EQ(CL_OUT_OF_RESOURCES, error) << bits;
    }
}

TEST_F(QueueCreationTest, CommandListRefusedGivesOutOfResourcesAndNoQueue)
{
    device->agent.refuseLists = true;
    cl_int error = 1;
    EXPECT_EQ(nullptr, CreateQueue(0, &error));
    EXPECT_EQ(CL_OUT_OF_RESOURCES, error);
}

TEST_F(QueueCreationTest, InfoQueriesReportSizesAndErrors)
{
    cl_command_queue queue = CreateQueue(CL_QUEUE_PROFILING_ENABLE);
    cl_uint small = 0;
    size_t size = 0;
    // Four bytes are too few for the 64-bit bits. The call fails but still reports the 8 bytes it
    // needs, so a caller can retry with a larger buffer.
    EXPECT_EQ(CL_INVALID_VALUE,
              module->GetCommandQueueInfo(queue, CL_QUEUE_PROPERTIES, 4, &small, &size));
    EXPECT_EQ(8u, size);
    // Only a device queue has a size. Asking a host queue for it is answered as a fault of the
    // queue and not of the arguments.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->GetCommandQueueInfo(queue, CL_QUEUE_SIZE, 4, &small, nullptr));
    // Preset to a value that no answer here has, so that the 0 checked below must have been
    // written by the failing call.
    size = 5;
    EXPECT_EQ(CL_INVALID_VALUE, module->GetCommandQueueInfo(queue, 0x1096, 4, &small, &size));
    EXPECT_EQ(0u, size);

    cl_context contextOut = nullptr;
    cl_device_id deviceOut = nullptr;
    cl_uint refCount = 0;
    EXPECT_EQ(CL_SUCCESS, module->GetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof(contextOut),
                                                      &contextOut, nullptr));
    EXPECT_EQ(CL_SUCCESS, module->GetCommandQueueInfo(queue, CL_QUEUE_DEVICE, sizeof(deviceOut),
                                                      &deviceOut, nullptr));
    EXPECT_EQ(CL_SUCCESS, module->GetCommandQueueInfo(queue, CL_QUEUE_REFERENCE_COUNT,
                                                      sizeof(refCount), &refCount, nullptr));
    EXPECT_EQ(ContextHandle(), contextOut);
    EXPECT_EQ(DeviceHandle(), deviceOut);
    EXPECT_EQ(1u, refCount);
    // The queue asked is a host queue, and this test made no default device queue. The answer is
    // an error and not a null handle with CL_SUCCESS.
    EXPECT_EQ(CL_INVALID_VALUE, module->GetCommandQueueInfo(queue, CL_QUEUE_DEVICE_DEFAULT, 8,
                                                            &deviceOut, nullptr));
}

// An ICD loader finds the dispatch table through the first word of a handle. Each queue and event
// record must therefore carry the tables of its context, and its object word must lead back to the
// object behind it.
TEST_F(QueueCreationTest, HandlesCarryTheContextsTablesAndPointBackToTheirObjects)
{
    const _cl_context_int* contextRecord = context->GetHandleRecord();
    // Without this check the comparisons of the tables below could succeed by comparing null with
    // null.
    ASSERT_NE(nullptr, contextRecord->entryPoints.icdDispatch);
    cl_command_queue first = CreateQueue();
    cl_command_queue second = CreateQueue();
    cl_event user = NewUserEvent();
    cl_event marker = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarkerWithWaitList(first, 0, nullptr, &marker, nullptr));

    SharedPtr<OclCommandQueue> firstQueue = module->GetCommandQueue(first);
    SharedPtr<OclCommandQueue> secondQueue = module->GetCommandQueue(second);
    EventsManager* events = module->GetEventsManager();
    struct Handle
    {
        const char* what;
        const void* handle;
        const void* object; // the OCLObject part the record must point to
        const _cl_context_int* parent;
    };
    using QueueObject = OCLObject<_cl_command_queue_int, _cl_context_int>;
    using EventObject = OCLObject<_cl_event_int, _cl_context_int>;
    // The casts matter. The address of a base part may differ from the address of the whole
    // object, and once the pointer is stored as const void* no conversion can adjust it any more.
    const Handle handles[] = {
        {"first queue", first, static_cast<QueueObject*>(firstQueue.GetPtr()),
         firstQueue->GetParentHandle()},
        {"second queue", second, static_cast<QueueObject*>(secondQueue.GetPtr()),
         secondQueue->GetParentHandle()},
        {"user event", user, static_cast<EventObject*>(events->GetEvent(user).GetPtr()),
         events->GetEvent(user)->GetParentHandle()},
        {"marker event", marker, static_cast<EventObject*>(events->GetEvent(marker).GetPtr()),
         events->GetEvent(marker)->GetParentHandle()},
    };
    for (const Handle& entry : handles)
    {
        // Every record has the same three words: two tables, then the object.
        auto* record = static_cast<const _cl_object*>(entry.handle);
        EXPECT_EQ(contextRecord->entryPoints.icdDispatch, record->entryPoints.icdDispatch)
            << entry.what;
        EXPECT_EQ(contextRecord->entryPoints.crtDispatch, record->entryPoints.crtDispatch)
            << entry.what;
        EXPECT_EQ(entry.object, record->object) << entry.what;
        EXPECT_EQ(contextRecord, entry.parent) << entry.what;
    }
    EXPECT_NE(0u, firstQueue->GetId());
    EXPECT_EQ(firstQueue->GetId() + 1, secondQueue->GetId()) << "queue ids count per kind";
    // The user event was made before the marker, so its id must be lower. Unlike the queue ids,
    // the two need not be adjacent.
    EXPECT_LT(events->GetEvent(user)->GetId(), events->GetEvent(marker)->GetId());
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(marker));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(user));
}

// Creation gives one reference and the retain makes it two. The first release leaves one, so the
// handle stays valid; the second removes the last, and from then on both release and retain refuse
// the handle. The device gets its list back once, although release was called three times.
TEST_F(QueueCreationTest, ReleaseTwiceGivesSuccessThenInvalidQueue)
{
    cl_command_queue queue = CreateQueue();
    EXPECT_EQ(CL_SUCCESS, module->RetainCommandQueue(queue));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(queue));
    EXPECT_TRUE(module->IsValidQueueHandle(queue));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(queue));
    EXPECT_FALSE(module->IsValidQueueHandle(queue));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->ReleaseCommandQueue(queue));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->RetainCommandQueue(queue));
    EXPECT_EQ(1, device->agent.releasedLists.load());
}

TEST_F(QueueCreationTest, QueueReleasedWithPendingCommandLivesUntilItCompletes)
{
    cl_command_queue queue = CreateQueue();
    TestDeviceCommand* command = NewDeviceCommand(queue);
    cl_event event = nullptr;
    ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 0, nullptr, &event, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(queue));
    EXPECT_FALSE(module->IsValidQueueHandle(queue));
    // The handle is dead for the application at once, but the pending command still needs the
    // queue, so its list must not have gone back to the device yet.
    EXPECT_EQ(0, device->agent.releasedLists.load());

    std::vector<cl_dev_cmd_desc*> pending = device->agent.TakePending();
    ASSERT_EQ(1u, pending.size());
    // The checks that follow run at once, so they count on the completion being over when this
    // call returns.
    FakeAgent::CompleteOnThread(pending);
    EXPECT_EQ(CL_COMPLETE, ExecutionStatus(event));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
    // Read after the event is given up as well, when the test holds nothing more that belongs to
    // the command or its queue.
    EXPECT_EQ(1, device->agent.releasedLists.load());
}

class DeviceQueueTest : public QueueCreationTest
{
protected:
    // All three bits are needed: the default bit without on-device is refused, and so is on-device
    // without out-of-order, as RejectsBadPropertyLists shows.
    cl_command_queue CreateDefault(cl_int* error)
    {
        const cl_queue_properties properties[] = {
            CL_QUEUE_PROPERTIES,
            CL_QUEUE_ON_DEVICE | CL_QUEUE_ON_DEVICE_DEFAULT |
                CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE,
            0};
        return CreateWith(properties, error);
    }
};

TEST_F(DeviceQueueTest, SecondDefaultReturnsTheFirstWithOneMoreReference)
{
    cl_int error = 1;
    cl_command_queue first = CreateDefault(&error);
    ASSERT_EQ(CL_SUCCESS, error);
    // The default bit reaches the device list too. An ordinary device queue is made without it.
    EXPECT_EQ(CL_DEV_LIST_OUT_OF_ORDER | CL_DEV_LIST_DEFAULT_QUEUE,
              device->agent.lastListProps.load() & 0xFFFFu);
    error = 1;
    // Success with the same handle, not a second queue. Each such call adds a reference that the
    // application has to release again.
    EXPECT_EQ(first, CreateDefault(&error));
    EXPECT_EQ(CL_SUCCESS, error);
    cl_uint refCount = 0;
    EXPECT_EQ(CL_SUCCESS, module->GetCommandQueueInfo(first, CL_QUEUE_REFERENCE_COUNT,
                                                      sizeof(refCount), &refCount, nullptr));
    EXPECT_EQ(2u, refCount);
    cl_command_queue defaultQueue = nullptr;
    EXPECT_EQ(CL_SUCCESS, module->GetCommandQueueInfo(first, CL_QUEUE_DEVICE_DEFAULT, 8,
                                                      &defaultQueue, nullptr));
    EXPECT_EQ(first, defaultQueue);
}

TEST_F(DeviceQueueTest, ReleasedDefaultIsNeverHandedOutAgain)
{
    cl_int error = 1;
    cl_command_queue first = CreateDefault(&error);
    // Something else still holds the queue object after the application let
    // go of it.
    SharedPtr<OclCommandQueue> stillHeld = module->GetCommandQueue(first);
    ASSERT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(first));
    // The device forgets its default with the application's last release, not when the object is
    // destroyed: stillHeld keeps the object alive at this point.
    EXPECT_EQ(nullptr, device->GetDefaultDeviceQueue());
    cl_command_queue second = CreateDefault(&error);
    ASSERT_EQ(CL_SUCCESS, error);
    // The second default has to be a fresh queue. Reviving the held object would hand out a handle
    // that the module already dropped.
    EXPECT_NE(first, second);
    EXPECT_TRUE(module->IsValidQueueHandle(second));
}

// Host commands do not go into a device queue, so Finish, markers and barriers refuse it, while
// Flush accepts it.
TEST_F(DeviceQueueTest, DeviceQueueFlushesButCannotFinishOrTakeMarkers)
{
    cl_int error = 1;
    cl_command_queue queue = CreateDefault(&error);
    EXPECT_EQ(CL_SUCCESS, module->Flush(queue));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->Finish(queue));
    cl_event event = nullptr;
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->EnqueueMarker(queue, &event, nullptr));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->EnqueueBarrier(queue, nullptr));
    cl_command_queue host = CreateQueue();
    // A host queue cannot become the device's default. The same call with the device queue
    // succeeds next, so the refusal is due to the queue alone.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->SetDefaultDeviceCommandQueue(ContextHandle(), DeviceHandle(), host));
    EXPECT_EQ(CL_SUCCESS,
              module->SetDefaultDeviceCommandQueue(ContextHandle(), DeviceHandle(), queue));
}

TEST_F(DeviceQueueTest, DefaultMustBeAQueueOfTheSameContextAndDevice)
{
    // A second context on a second device, with a device queue of its own.
    SharedPtr<FakeDevice> otherDevice(new FakeDevice());
    // The Context constructor takes an array of FissionableDevice pointers. This variable is that
    // array, with one element.
    SharedPtr<FissionableDevice> otherRef(otherDevice);
    cl_int outcome = CL_SUCCESS;
    SharedPtr<Context> otherContext(new Context(nullptr, 1, &otherRef, &NotifyLog::Record,
                                                &notifications, &outcome, &kFakeEntryPoints,
                                                nullptr, *contextModule));
    ASSERT_EQ(CL_SUCCESS, outcome);
    // Makes the context known by its handle before a queue is created on it. RemoveObject at the
    // end takes the entry out again.
    ASSERT_EQ(CL_SUCCESS, contextModule->GetContextsMap().AddObject(otherContext, true));
    const cl_queue_properties properties[] = {
        CL_QUEUE_PROPERTIES, CL_QUEUE_ON_DEVICE | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, 0};
    cl_int error = 1;
    cl_command_queue foreign = module->CreateCommandQueue(
        otherContext->GetHandle(), otherDevice->GetHandle(), properties, true, &error);
    ASSERT_EQ(CL_SUCCESS, error);

    cl_command_queue own = CreateDefault(&error);
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->SetDefaultDeviceCommandQueue(ContextHandle(), DeviceHandle(), foreign));
    // Had the foreign queue become this device's default, its destruction
    // would clear only its own device and leave this one pointing at freed
    // memory.
    EXPECT_EQ(module->GetCommandQueue(own).GetPtr(), device->GetDefaultDeviceQueue());
    // Releasing the foreign queue must leave this device's default as it was, which the next check
    // confirms.
    EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(foreign));
    EXPECT_EQ(module->GetCommandQueue(own).GetPtr(), device->GetDefaultDeviceQueue());

    contextModule->GetContextsMap().RemoveObject(
        reinterpret_cast<const _cl_context_int*>(otherContext->GetHandle()));
}

} // namespace
} // namespace ExecutionTests
