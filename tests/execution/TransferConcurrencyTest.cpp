// Application threads moving data through queues of the CPU device while
// others map and unmap: every thread sees its own bytes.

#include "TransferTestSupport.h"

#include <algorithm>
#include <cstring>

namespace ExecutionTests
{
namespace
{

TEST_F(TransferFixture, ThreadsWritingReadingCopyingAndMappingOnOneQueueSeeTheirOwnData)
{
    // The buffer holds two slices per worker, 2 * 4 * 16384 = 131072 bytes, followed by 8192 bytes
    // for the mapper, 139264 in all. No two threads share a byte.
    constexpr size_t kSlice = 16384;
    constexpr int kWorkers = 4;
    constexpr int kRounds = 50;
    constexpr size_t kMapped = 8192;
    // Application memory the buffer keeps in its own storage (read-only for
    // kernels and not suitably aligned), so maps and unmaps copy through the
    // framework's task list.
    std::vector<unsigned char> block(2 * kWorkers * kSlice + kMapped + 1, 0);
    // One byte into the block gives the misaligned address; the block is one byte longer to make
    // up for it.
    unsigned char* hostMemory = block.data() + 1;
    const size_t total = 2 * kWorkers * kSlice + kMapped;
    cl_mem buffer = NewBuffer(total, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, hostMemory);
    ASSERT_NE(nullptr, buffer);

    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        // Worker 1, for example, writes at 32768 and copies to 49152; worker 2 starts at 65536.
        const size_t first = 2 * id * kSlice;
        const size_t second = first + kSlice;
        std::vector<unsigned char> data(kSlice);
        std::vector<unsigned char> back(kSlice);
        for (int round = 0; round < kRounds; ++round)
        {
            // Rounds stay below 50, so worker 0 uses 0 to 49 and worker 3 uses 150 to 199. Each
            // value belongs to one worker and one round, and stale or foreign bytes cannot match.
            std::fill(data.begin(), data.end(), static_cast<unsigned char>(id * 50 + round));
            cl_event written = nullptr;
            // Odd rounds block and even ones do not. The copy waits for the write's event, but the
            // read names no event and relies on the queue's order. As the read blocks, data is not
            // refilled while an even round's write still needs it.
            if (module->EnqueueWriteBuffer(queue, buffer, round % 2, first, kSlice, data.data(),
                                           0, nullptr, &written, nullptr) != CL_SUCCESS ||
                module->EnqueueCopyBuffer(queue, buffer, buffer, first, second, kSlice, 1,
                                          &written, nullptr, nullptr) != CL_SUCCESS ||
                module->EnqueueReadBuffer(queue, buffer, CL_TRUE, second, kSlice, back.data(), 0,
                                          nullptr, nullptr, nullptr) != CL_SUCCESS)
                ++failures;
            module->ReleaseEvent(written);
            if (back != data)
                ++failures;
        }
    };
    auto mapper = [&] {
        // Offset 131072, directly behind the last worker's second slice.
        const size_t offset = total - kMapped;
        for (int round = 0; round < kRounds; ++round)
        {
            // OpenCL status codes are zero or negative, so a call that never stored its result
            // would leave 1 and count as a failure.
            cl_int error = 1;
            auto* mapped = static_cast<unsigned char*>(
                module->EnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_WRITE, offset, kMapped, 0,
                                         nullptr, nullptr, &error, nullptr));
            if (error != CL_SUCCESS || mapped == nullptr)
            {
                ++failures;
                continue;
            }
            std::fill(mapped, mapped + kMapped, static_cast<unsigned char>(round));
            if (module->EnqueueUnmapMemObject(queue, buffer, mapped, 0, nullptr, nullptr,
                                              nullptr) != CL_SUCCESS)
                ++failures;
            // The second map must bring back what the unmap stored; its last byte is also the last
            // byte of the buffer.
            auto* check = static_cast<unsigned char*>(
                module->EnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ, offset, kMapped, 0,
                                         nullptr, nullptr, &error, nullptr));
            if (error != CL_SUCCESS || check == nullptr ||
                check[kMapped - 1] != static_cast<unsigned char>(round))
                ++failures;
            // Unmapped even when the contents were wrong, otherwise the map count checked at the
            // end would not return to zero.
            if (check != nullptr)
                module->EnqueueUnmapMemObject(queue, buffer, check, 0, nullptr, nullptr, nullptr);
        }
    };

    // Ids 0 to 3 run the workers and id 4 the single mapper.
    RunOnThreads(kWorkers + 1, [&](int id) { id < kWorkers ? worker(id) : mapper(); });
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(0, failures.load());
    // Read only after Finish, because the unmaps do not block and may still be pending when the
    // threads end.
    EXPECT_EQ(0u, Object(buffer)->GetMapCount());
}

TEST_F(TransferFixture, ThreadsMappingRegionsOfOneBufferOnTheirOwnQueuesKeepTheirBytes)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    constexpr size_t kRegion = 4096;
    // Copied storage, as above: every map and unmap moves bytes.
    std::vector<unsigned char> block(kThreads * kRegion + 1, 0);
    cl_mem buffer = NewBuffer(kThreads * kRegion, CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR,
                              block.data() + 1);
    ASSERT_NE(nullptr, buffer);
    // Filled before any thread starts; the workers only read it, so it needs no lock.
    std::vector<cl_command_queue> queues;
    for (int id = 0; id < kThreads; ++id)
        queues.push_back(NewQueue(0));

    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        const size_t offset = id * kRegion;
        cl_command_queue own = queues[id];
        // Thread 3 wraps round to queue 0, so each queue is used by two threads.
        cl_command_queue next = queues[(id + 1) % kThreads];
        std::vector<unsigned char> back(kRegion);
        for (int round = 0; round < kRounds; ++round)
        {
            // At most 3 * 60 + 39 = 219, so values fit in a byte and no thread or round repeats
            // another's.
            const auto value = static_cast<unsigned char>(id * 60 + round);
            cl_int error = 1;
            // Overlapping write maps of one region on two queues, so two
            // mappings of the buffer are live at once from several threads.
            auto* mapped = static_cast<unsigned char*>(
                module->EnqueueMapBuffer(own, buffer, CL_TRUE, CL_MAP_WRITE_INVALIDATE_REGION,
                                         offset, kRegion, 0, nullptr, nullptr, &error, nullptr));
            auto* second = static_cast<unsigned char*>(
                module->EnqueueMapBuffer(next, buffer, CL_TRUE, CL_MAP_READ, offset, kRegion / 2,
                                         0, nullptr, nullptr, &error, nullptr));
            if (mapped == nullptr || second == nullptr)
            {
                ++failures;
                return;
            }
            std::memset(mapped, value, kRegion);
            cl_event unmapped = nullptr;
            // The read runs on a different queue from the unmap that stores the bytes, and queues
            // have no order between them, so it must wait for the unmapped event.
            if (module->EnqueueUnmapMemObject(next, buffer, second, 0, nullptr, nullptr,
                                              nullptr) != CL_SUCCESS ||
                module->EnqueueUnmapMemObject(own, buffer, mapped, 0, nullptr, &unmapped,
                                              nullptr) != CL_SUCCESS ||
                module->EnqueueReadBuffer(next, buffer, CL_TRUE, offset, kRegion, back.data(), 1,
                                          &unmapped, nullptr, nullptr) != CL_SUCCESS)
                ++failures;
            module->ReleaseEvent(unmapped);
            // All 4096 bytes must carry this round's value, including the 2048 that were also
            // mapped for reading.
            if (std::count(back.begin(), back.end(), value) != static_cast<long>(kRegion))
                ++failures;
        }
    };
    RunOnThreads(kThreads, worker);
    // Each queue may still hold unmaps, so all of them finish before the map count is checked.
    for (cl_command_queue each : queues)
        EXPECT_EQ(CL_SUCCESS, module->Finish(each));
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0u, Object(buffer)->GetMapCount());
}

} // namespace
} // namespace ExecutionTests
