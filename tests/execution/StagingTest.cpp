// Which blocking writes stage their data and return while the device still
// holds the command, and which wait; and the descriptor types each buffer
// operation hands the device. The device here holds every descriptor until
// the test releases it.

#include "TransferTestSupport.h"

#include <future>

namespace ExecutionTests
{
namespace
{

/// Runs `call` on a thread; Returned() says whether it came back.
class Caller
{
public:
    // The thread starts inside the initializer list and may run the call before the constructor's
    // body is reached, so whatever the call captures by reference must outlive this object.
    explicit Caller(std::function<void()> call)
        : m_thread([this, call = std::move(call)] {
              call();
              m_returned = true;
          })
    {
    }
    // Destroying a std::thread that is still joinable ends the process, so a test left early by a
    // failed assertion gets its thread joined here. After Join() there is nothing left to join.
    ~Caller()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Returned() const { return m_returned.load(); }
    void Join() { m_thread.join(); }

private:
    // Must stay declared before m_thread: members are initialized in declaration order, and the
    // new thread writes this flag, perhaps at once.
    std::atomic<bool> m_returned{false};
    std::thread m_thread;
};

/// Completes the user event `gate` that a write waits for, lets the command
/// the device then holds through, and waits for the queue.
void OpenGateAndFinish(ExecutionModule& module, cl_command_queue queue, HoldingAgent& agent,
                       cl_event gate)
{
    // A failed ASSERT here leaves only this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_EQ(CL_SUCCESS, module.SetUserEventStatus(gate, CL_COMPLETE));
    ASSERT_TRUE(agent.WaitForHeld(1));
    // Cleared before the release, so that a command reaching the device afterwards is not held
    // with nobody left to let it through, which would hang Finish.
    agent.holding = false;
    agent.Release();
    ASSERT_EQ(CL_SUCCESS, module.Finish(queue));
}

// The write is issued on the test's own thread, the one that later releases the device, so a call
// that waited for the device would never come back.
TEST_F(HoldingTransferFixture, ABlockingWriteUpTo1MiBIsStagedAndReturnsWhilePending)
{
    // 1024 * 1024 bytes, the largest size expected to be staged without a wait list; the next test
    // uses one byte more.
    constexpr size_t kSize = 1048576;
    cl_mem buffer = NewBuffer(kSize + 64);
    Fill(buffer, [](size_t) { return 0; });
    std::vector<unsigned char> host(kSize, 0xA1);
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 64, kSize,
                                                     host.data(), 0, nullptr, nullptr, nullptr));
    // Still held after the call returned, so the return did not depend on the device having run
    // the command.
    EXPECT_EQ(1u, Agent().HeldCount());
    // Changed after the call returned: must not reach the buffer.
    std::fill(host.begin(), host.end(), 0xB2);
    Agent().Release();
    Agent().holding = false;
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    std::vector<unsigned char> contents = Contents(buffer);
    // The write starts at offset 64, so byte 63 is the last one that must keep its zero; a copy
    // that ignored or rounded down the offset would change it.
    EXPECT_EQ(0, contents[63]);
    EXPECT_TRUE(std::all_of(contents.begin() + 64, contents.end(),
                            [](unsigned char b) { return b == 0xA1; }));
}

TEST_F(HoldingTransferFixture, ALargerBlockingWriteWaitsForTheDevice)
{
    // One byte past 1 MiB, the smallest size expected to wait.
    constexpr size_t kSize = 1048577;
    cl_mem buffer = NewBuffer(kSize + 64);
    std::vector<unsigned char> host(kSize, 0xC3);
    // The call blocks until the device is released, and the test thread has to do that release, so
    // the write needs a thread of its own.
    Caller writer([&] {
        EXPECT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 64, kSize,
                                                         host.data(), 0, nullptr, nullptr,
                                                         nullptr));
    });
    // Without this wait the check below could pass merely because the writer had not started.
    ASSERT_TRUE(Agent().WaitForHeld(1));
    EXPECT_FALSE(writer.Returned());
    Agent().holding = false;
    Agent().Release();
    // The flag is set before the thread function ends, so once the join is done Returned() must be
    // true.
    writer.Join();
    EXPECT_TRUE(writer.Returned());
    // Index 64 + 1048577 - 1 = 1048640 is the buffer's last byte, which is also the byte that
    // takes the size over the limit.
    EXPECT_EQ(0xC3, Contents(buffer)[64 + kSize - 1]);
}

TEST_F(HoldingTransferFixture, BlockingWritesThatWaitForEventsOrAreRectanglesAreStaged)
{
    // 2097152 bytes, twice the size up to which a plain blocking write is staged, so here it is
    // the wait list that makes the difference.
    constexpr size_t kSize = 2 << 20;
    cl_mem buffer = NewBuffer(kSize);
    std::vector<unsigned char> host(kSize, 0xD4);
    // Behind an unset user event, a large blocking write still returns.
    cl_event gate = module->CreateUserEvent(context->GetHandle(), nullptr);
    // The gate is set only further down on this same thread; a call that waited for it would
    // deadlock.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, kSize,
                                                     host.data(), 1, &gate, nullptr, nullptr));
    // So does a blocking rectangular write.
    const size_t origin[3] = {0, 0, 0};
    // 64 bytes by 64 rows by 2 slices is 8192 bytes. With pitches of 0 the rows are packed (row
    // pitch 64, slice pitch 4096), so the rectangle rewrites the buffer's first 8192 bytes with
    // the same 0xD4.
    const size_t region[3] = {64, 64, 2};
    ASSERT_EQ(CL_SUCCESS,
              module->EnqueueWriteBufferRect(queue, buffer, CL_TRUE, origin, origin, region, 0, 0,
                                             0, 0, host.data(), 0, nullptr, nullptr, nullptr));
    // Both writes are still pending, so any 0xE5 found in the buffer would mean that host memory
    // was read after its call returned.
    std::fill(host.begin(), host.end(), 0xE5);
    ASSERT_NO_FATAL_FAILURE(OpenGateAndFinish(*module, queue, Agent(), gate));
    std::vector<unsigned char> contents = Contents(buffer);
    EXPECT_TRUE(std::all_of(contents.begin(), contents.end(),
                            [](unsigned char b) { return b == 0xD4; }));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(gate));
}

TEST_F(HoldingTransferFixture, LargeStagedWritesOfEveryLengthCarryTheirBytes)
{
    // Staging copies from 4 MiB on live in mappings of their own, trimmed to
    // huge-page alignment: lengths at, just past and between the page sizes.
    for (const size_t size : {size_t(4) << 20, (size_t(4) << 20) + 4097, (size_t(6) << 20) + 1})
    {
        SCOPED_TRACE(size);
        cl_mem buffer = NewBuffer(size);
        std::vector<unsigned char> host(size);
        // Since 7 is odd, any 256 consecutive bytes are all different (1, 8, 15, ..., 253, 4,
        // ...), so data shifted by a few bytes is noticed, which a constant fill would hide.
        for (size_t i = 0; i < size; ++i)
            host[i] = static_cast<unsigned char>(i * 7 + 1);
        cl_event gate = module->CreateUserEvent(context->GetHandle(), nullptr);
        ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, size,
                                                         host.data(), 1, &gate, nullptr, nullptr));
        std::fill(host.begin(), host.end(), 0);
        ASSERT_NO_FATAL_FAILURE(OpenGateAndFinish(*module, queue, Agent(), gate));
        std::vector<unsigned char> contents = Contents(buffer);
        // OpenGateAndFinish turned holding off; the next length needs it on again, because its
        // WaitForHeld(1) expects a held command.
        Agent().holding = true;
        // Mismatches are counted and checked once, since an expectation per byte could print
        // millions of failures.
        size_t wrong = 0;
        for (size_t i = 0; i < size; ++i)
            wrong += contents[i] != static_cast<unsigned char>(i * 7 + 1);
        EXPECT_EQ(0u, wrong);
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(gate));
    }
}

TEST_F(HoldingTransferFixture, ABlockingImageWriteIsStagedAndItsHostBlockReusable)
{
    const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
    cl_image_desc desc = {};
    desc.image_type = CL_MEM_OBJECT_IMAGE2D_ARRAY;
    desc.image_width = 5;
    desc.image_height = 3;
    desc.image_array_size = 2;
    cl_int error = 1;
    cl_mem image = contextModule->CreateImage(context->GetHandle(), CL_MEM_READ_WRITE, &format, &desc,
                                              nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    buffers.push_back(image);
    // The region at (1, 1, 1) from rows of 4 pixels with a gap of one.
    const size_t origin[3] = {1, 1, 1}, region[3] = {4, 2, 1};
    // Host rows are 20 bytes apart while the region uses 16 of them (4 pixels of 4 bytes). The
    // region ends at 1 + 4 = 5, 1 + 2 = 3 and layer 1 + 1 = 2, exactly the image's far corner.
    const size_t hostRow = 5 * 4;
    std::vector<unsigned char> host(hostRow * 2, 0x6A);
    // On a thread of its own, so that a write that waited for the device
    // would fail the test, not hang it.
    std::promise<cl_int> written;
    std::future<cl_int> returned = written.get_future();
    // The lambda refers to locals of this test, so no fatal assertion may leave the function
    // before writer.join().
    std::thread writer([&] {
        written.set_value(module->EnqueueWriteImage(queue, image, CL_TRUE, origin, region, hostRow, 0,
                                                    host.data(), 0, nullptr, nullptr, nullptr));
    });
    const bool cameBack = returned.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(cameBack) << "the blocking write waited for the device";
    // If the call has not returned, it may still be reading host, so changing the block would be a
    // data race, and get() would block.
    if (cameBack)
    {
        EXPECT_EQ(CL_SUCCESS, returned.get());
        EXPECT_EQ(1u, Agent().HeldCount());
        std::fill(host.begin(), host.end(), 0x7B);
    }
    // Done whether or not the write came back, so that the join below can finish.
    Agent().holding = false;
    Agent().Release();
    writer.join();
    // 4 pixels by 2 rows by 4 bytes. The read passes pitches of 0, so its rows are packed and the
    // host block's gaps do not appear in the result.
    std::vector<unsigned char> back(4 * 2 * 4, 0);
    ASSERT_EQ(CL_SUCCESS, module->EnqueueReadImage(queue, image, CL_TRUE, origin, region, 0, 0, back.data(),
                                                   0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](unsigned char b) { return b == 0x6A; }));
}

TEST_F(HoldingTransferFixture, DescriptorTypesOfTheBufferOperations)
{
    // The blocking calls and every Finish below need the device to run commands without being
    // released by hand.
    Agent().holding = false;
    cl_mem buffer = NewBuffer(4096);
    std::vector<unsigned char> host(4096);
    const unsigned pattern = 5;
    struct Case
    {
        const char* name;
        std::function<cl_int()> enqueue;
        cl_dev_cmd_type type;
    } cases[] = {
        {"read of 512 at 0",
         [&] {
             return module->EnqueueReadBuffer(queue, buffer, CL_TRUE, 0, 512, host.data(), 0,
                                              nullptr, nullptr, nullptr);
         },
         CL_DEV_CMD_READ},
        {"read of 511 at 0",
         [&] {
             return module->EnqueueReadBuffer(queue, buffer, CL_TRUE, 0, 511, host.data(), 0,
                                              nullptr, nullptr, nullptr);
         },
         CL_DEV_CMD_READ},
        {"write of 512 at 0",
         [&] {
             return module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, 512, host.data(), 0,
                                               nullptr, nullptr, nullptr);
         },
         CL_DEV_CMD_WRITE},
        {"copy of 1024 at 0",
         [&] {
             // Source bytes 0 to 1023 and destination bytes 2048 to 3071 lie in one buffer but do
             // not overlap; OpenCL rejects overlapping copies.
             return module->EnqueueCopyBuffer(queue, buffer, buffer, 0, 2048, 1024, 0, nullptr,
                                              nullptr, nullptr);
         },
         CL_DEV_CMD_COPY},
        {"fill", [&] {
             // A buffer fill is expected to arrive under the image fill type, not as a kernel.
             return module->EnqueueFillBuffer(queue, buffer, &pattern, 4, 0, 4096, 0, nullptr,
                                              nullptr, nullptr);
         },
         CL_DEV_CMD_FILL_IMAGE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Agent().ResetTypeCounts();
        ASSERT_EQ(CL_SUCCESS, c.enqueue());
        // The copy and the fill do not block, so their descriptors are counted only after the
        // queue has finished.
        ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
        EXPECT_EQ(1, Agent().TypeCount(c.type));
        EXPECT_EQ(0, Agent().TypeCount(CL_DEV_CMD_EXEC_KERNEL));
    }

    Agent().ResetTypeCounts();
    cl_int error = 1;
    // Kept out of the table because the unmap needs the pointer that this map returns.
    void* mapped = module->EnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ, 0, 16, 0,
                                            nullptr, nullptr, &error, nullptr);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_EQ(CL_SUCCESS, module->EnqueueUnmapMemObject(queue, buffer, mapped, 0, nullptr,
                                                        nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(1, Agent().TypeCount(CL_DEV_CMD_MAP));
    EXPECT_EQ(1, Agent().TypeCount(CL_DEV_CMD_UNMAP));
}

TEST_F(HoldingTransferFixture, CommandsTheDeviceRefusesFailWithOutOfResources)
{
    // A refused staged write frees its staging buffer once (the address
    // sanitizer sees a second free) and fails its event.
    cl_mem buffer = NewBuffer(256);
    std::vector<unsigned char> host(256, 1);
    const unsigned pattern = 3;
    Agent().holding = false;
    Agent().refuse = true;
    cl_event events[3] = {};
    // Even a blocking write reports success from the call itself; the refusal shows only in the
    // event's status.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, 256, host.data(),
                                                     0, nullptr, &events[0], nullptr));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueFillBuffer(queue, buffer, &pattern, 4, 0, 256, 0,
                                                    nullptr, &events[1], nullptr));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCopyBuffer(queue, buffer, buffer, 0, 128, 64, 0,
                                                    nullptr, &events[2], nullptr));
    for (cl_event event : events)
        EXPECT_TRUE(WaitAndRelease(event, CL_OUT_OF_RESOURCES));
    // Cleared only after all three events have settled, as a command still on its way could
    // otherwise be accepted.
    Agent().refuse = false;
}

} // namespace
} // namespace ExecutionTests
