// Maps and unmaps of buffers on the CPU device: what the application sees
// through a mapping, what reaches the buffer after the unmap, when data is
// synchronised, and that no mapping outlives a failed call.

#include "TransferTestSupport.h"

#include <cstdlib>

namespace ExecutionTests
{
namespace
{

/// A buffer over application memory that the buffer keeps in its own
/// storage (read-only for kernels, large and not suitably aligned), so maps
/// and unmaps copy.
class CopiedHostMemoryTest : public TransferFixture
{
protected:
    static constexpr size_t kBytes = 16384;

    void SetUp() override
    {
        TransferFixture::SetUp();
        m_block.assign(kBytes + 1, 0);
        hostMemory = m_block.data() + 1;
        std::fill(hostMemory, hostMemory + kBytes, 0x11);
        buffer = NewBuffer(kBytes, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, hostMemory);
        ASSERT_NE(nullptr, buffer);
        ASSERT_NE(static_cast<void*>(hostMemory), Object(buffer)->GetBackingStoreData(nullptr));
    }

    void* Map(cl_map_flags flags, size_t offset, size_t size, cl_int expected = CL_SUCCESS)
    {
        cl_int error = 1;
        void* mapped = module->EnqueueMapBuffer(queue, buffer, CL_TRUE, flags, offset, size, 0,
                                                nullptr, nullptr, &error, nullptr);
        EXPECT_EQ(expected, error);
        return mapped;
    }
    void Unmap(void* mapped)
    {
        cl_event unmapped = nullptr;
        ASSERT_EQ(CL_SUCCESS, module->EnqueueUnmapMemObject(queue, buffer, mapped, 0, nullptr,
                                                            &unmapped, nullptr));
        EXPECT_EQ(CL_COMMAND_UNMAP_MEM_OBJECT, CommandType(unmapped));
        EXPECT_TRUE(WaitAndRelease(unmapped));
    }
    void WriteThroughQueue(unsigned char value)
    {
        std::vector<unsigned char> bytes(kBytes, value);
        ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, kBytes,
                                                         bytes.data(), 0, nullptr, nullptr,
                                                         nullptr));
        ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    }

    unsigned char* hostMemory = nullptr;
    cl_mem buffer = nullptr;

private:
    std::vector<unsigned char> m_block;
};

TEST_F(CopiedHostMemoryTest, ABlockingMapShowsCurrentDataAndTheUnmapWritesItBack)
{
    WriteThroughQueue(0x22);
    auto* mapped = static_cast<unsigned char*>(Map(CL_MAP_READ | CL_MAP_WRITE, 100, 200));
    ASSERT_EQ(hostMemory + 100, mapped);
    EXPECT_EQ(1u, Object(buffer)->GetMapCount());
    for (size_t i = 0; i < 200; ++i)
        ASSERT_EQ(0x22, mapped[i]);
    std::fill(mapped, mapped + 200, 0x33);
    Unmap(mapped);
    EXPECT_EQ(0u, Object(buffer)->GetMapCount());

    std::vector<unsigned char> contents = Contents(buffer);
    for (size_t i = 0; i < kBytes; ++i)
        ASSERT_EQ(i >= 100 && i < 300 ? 0x33 : 0x22, contents[i]) << "byte " << i;
}

TEST_F(CopiedHostMemoryTest, WriteInvalidateCopiesNothingInAndReadOnlyNothingBack)
{
    WriteThroughQueue(0x22);
    std::fill(hostMemory, hostMemory + kBytes, 0x44);
    // No postfix: the host memory keeps what it had.
    auto* invalidated = static_cast<unsigned char*>(Map(CL_MAP_WRITE_INVALIDATE_REGION, 0, 64));
    ASSERT_EQ(hostMemory, invalidated);
    EXPECT_EQ(0x44, invalidated[0]);
    std::fill(invalidated, invalidated + 64, 0x55);
    Unmap(invalidated);
    EXPECT_EQ(0x55, Contents(buffer)[0]);
    EXPECT_EQ(0x22, Contents(buffer)[64]);

    // No prefix: writes through a read-only mapping stay on the host.
    auto* readOnly = static_cast<unsigned char*>(Map(CL_MAP_READ, 128, 64));
    ASSERT_EQ(hostMemory + 128, readOnly);
    EXPECT_EQ(0x22, readOnly[0]);
    readOnly[0] = 0x66;
    Unmap(readOnly);
    EXPECT_EQ(0x22, Contents(buffer)[128]);
}

TEST_F(CopiedHostMemoryTest, AMapThatFailsAfterItsCommandWasQueuedLeavesNoMapping)
{
    // The wait list's failure fails the map and the postfix that would have
    // brought its data: the application gets no pointer, and the mapping goes.
    cl_event failed = module->CreateUserEvent(context->GetHandle(), nullptr);
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(failed, -1));
    cl_int error = 1;
    cl_event event = nullptr;
    void* mapped = module->EnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ, 0, 64, 1,
                                            &failed, &event, &error, nullptr);
    EXPECT_EQ(nullptr, mapped);
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, error);
    if (event != nullptr)
    {
        EXPECT_TRUE(WaitAndRelease(event, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    }
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(0u, Object(buffer)->GetMapCount());
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(failed));
}

bool RefuseTask(const SharedPtr<TaskExecutor::ITaskBase>&) { return false; }

TEST_F(CopiedHostMemoryTest, AMapWhosePostfixCannotRunHandsOutNothing)
{
    // The framework's task list refuses the postfix: the data never reaches
    // the host, so the blocking map fails and its mapping goes.
    auto* original = PrePostFixRuntimeCommand::s_submitTask;
    PrePostFixRuntimeCommand::s_submitTask = &RefuseTask;
    cl_int error = 1;
    void* mapped = module->EnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ, 0, 64, 0,
                                            nullptr, nullptr, &error, nullptr);
    PrePostFixRuntimeCommand::s_submitTask = original;
    EXPECT_EQ(nullptr, mapped);
    EXPECT_EQ(CL_OUT_OF_RESOURCES, error);
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(0u, Object(buffer)->GetMapCount());
    EXPECT_FALSE(contextModule->IsMappedMemoryObjectRegistered(Object(buffer).GetPtr()));
}

TEST_F(CopiedHostMemoryTest, TheObjectIsARegisteredMappedObjectWhileAMappingLives)
{
    SharedPtr<MemoryObject> object = Object(buffer);
    void* first = Map(CL_MAP_READ, 0, 64);
    void* second = Map(CL_MAP_WRITE, 64, 64);
    EXPECT_TRUE(contextModule->IsMappedMemoryObjectRegistered(object.GetPtr()));
    Unmap(first);
    EXPECT_TRUE(contextModule->IsMappedMemoryObjectRegistered(object.GetPtr()));
    Unmap(second);
    EXPECT_FALSE(contextModule->IsMappedMemoryObjectRegistered(object.GetPtr()));
    void* again = Map(CL_MAP_READ, 0, 64);
    EXPECT_TRUE(contextModule->IsMappedMemoryObjectRegistered(object.GetPtr()));
    Unmap(again);
    EXPECT_FALSE(contextModule->IsMappedMemoryObjectRegistered(object.GetPtr()));
}

TEST_F(TransferFixture, MapOfAPlainBufferIsItsStorageAndFailuresKeepNoMapping)
{
    cl_mem buffer = NewBuffer(256);
    Fill(buffer, [](size_t i) { return static_cast<unsigned char>(i); });
    SharedPtr<MemoryObject> object = Object(buffer);
    cl_int error = 1;
    cl_event event = nullptr;
    auto* mapped = static_cast<unsigned char*>(module->EnqueueMapBuffer(
        queue, buffer, CL_FALSE, CL_MAP_READ, 16, 32, 0, nullptr, &event, &error, nullptr));
    ASSERT_EQ(CL_SUCCESS, error);
    EXPECT_EQ(static_cast<unsigned char*>(object->GetBackingStoreData(nullptr)) + 16, mapped);
    EXPECT_EQ(CL_COMMAND_MAP_BUFFER, CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));
    EXPECT_EQ(16, mapped[0]);

    // One byte past the end, with and without an error out.
    EXPECT_EQ(nullptr, module->EnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ, 200, 57, 0,
                                                nullptr, nullptr, &error, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, error);
    EXPECT_EQ(nullptr, module->EnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ, 200, 57, 0,
                                                nullptr, nullptr, nullptr, nullptr));
    // A wait list that the queue refuses after the mapping was made.
    cl_event unknown[1] = {reinterpret_cast<cl_event>(&error)};
    EXPECT_EQ(nullptr, module->EnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ, 0, 8, 1,
                                                unknown, nullptr, &error, nullptr));
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, error);
    // A blocking map behind a failed event.
    cl_event failed = module->CreateUserEvent(context->GetHandle(), nullptr);
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(failed, -1));
    EXPECT_EQ(nullptr, module->EnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ, 0, 8, 1,
                                                &failed, nullptr, &error, nullptr));
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, error);
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(1u, object->GetMapCount());

    // A refused unmap leaves the mapping usable.
    cl_event marker = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarker(queue, &marker, nullptr));
    cl_event waitList[1] = {marker};
    EXPECT_EQ(CL_INVALID_EVENT, module->EnqueueUnmapMemObject(queue, buffer, mapped, 1, waitList,
                                                              &waitList[0], nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueUnmapMemObject(queue, buffer, mapped + 1, 0,
                                                              nullptr, nullptr, nullptr));
    EXPECT_EQ(1u, object->GetMapCount());
    EXPECT_EQ(CL_SUCCESS, module->EnqueueUnmapMemObject(queue, buffer, mapped, 1, waitList,
                                                        nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(0u, object->GetMapCount());
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueUnmapMemObject(queue, buffer, mapped, 0, nullptr,
                                                              nullptr, nullptr));
    EXPECT_TRUE(WaitAndRelease(marker));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(failed));
}

TEST_F(CopiedHostMemoryTest, AnUnmapWaitsForItsPrefixAndIsOrderedWithOtherCommands)
{
    // Map, write through the map, unmap and read back, all without blocking:
    // the read sees the unmapped data.
    cl_int error = 1;
    cl_event mapEvent = nullptr;
    auto* mapped = static_cast<unsigned char*>(module->EnqueueMapBuffer(
        queue, buffer, CL_FALSE, CL_MAP_WRITE, 0, kBytes, 0, nullptr, &mapEvent, &error,
        nullptr));
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_TRUE(WaitAndRelease(mapEvent));
    std::fill(mapped, mapped + kBytes, 0x77);
    ASSERT_EQ(CL_SUCCESS, module->EnqueueUnmapMemObject(queue, buffer, mapped, 0, nullptr,
                                                        nullptr, nullptr));
    std::vector<unsigned char> back(kBytes, 0);
    ASSERT_EQ(CL_SUCCESS, module->EnqueueReadBuffer(queue, buffer, CL_TRUE, 0, kBytes,
                                                    back.data(), 0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](unsigned char b) { return b == 0x77; }));
}

TEST_F(CopiedHostMemoryTest, AnUnmapWhosePrefixFailsReportsTheFailure)
{
    // The prefix that would bring the mapped bytes into the buffer fails with
    // the wait list, before or after the unmap is enqueued: the unmap behind
    // it on the same queue fails too, and the bytes never arrive.
    for (const bool failFirst : {true, false})
    {
        SCOPED_TRACE(failFirst ? "failed before the enqueue" : "failed after the enqueue");
        auto* mapped = static_cast<unsigned char*>(Map(CL_MAP_WRITE, 0, 64));
        ASSERT_NE(nullptr, mapped);
        std::fill(mapped, mapped + 64, 0x77);
        cl_event gate = module->CreateUserEvent(context->GetHandle(), nullptr);
        if (failFirst)
        {
            ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(gate, -1));
        }
        cl_event unmapped = nullptr;
        ASSERT_EQ(CL_SUCCESS, module->EnqueueUnmapMemObject(queue, buffer, mapped, 1, &gate,
                                                            &unmapped, nullptr));
        if (!failFirst)
        {
            ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(gate, -1));
        }
        // The unmap did not run: it tells of a failed wait list.
        EXPECT_TRUE(WaitAndRelease(unmapped, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
        ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
        const std::vector<unsigned char> stored = Contents(buffer);
        EXPECT_TRUE(std::all_of(stored.begin(), stored.begin() + 64,
                                [](unsigned char b) { return b == 0x11; }));
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(gate));
    }
}

} // namespace
} // namespace ExecutionTests
