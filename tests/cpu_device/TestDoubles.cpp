#include "TestDoubles.h"

#include <cstdlib>
#include <mutex>

namespace CPUDeviceTests
{

Zemyx::OpenCL::TaskExecutor::ITaskExecutor* TestTaskExecutor()
{
    static std::once_flag once;
    auto* executor = Zemyx::OpenCL::TaskExecutor::GetTaskExecutor();
    // The profiling variant's process hands the executor a profiler record,
    // which every device command then reads.
    std::call_once(once, [executor]
                   { executor->Init(0xFFFFFFFFu, std::getenv("ZEMYX_TEST_PROFILING") ? TestProfData() : nullptr, 0); });
    return executor;
}

bool ExecutorHasWorkers()
{
    return TestTaskExecutor()->GetMaxNumOfConcurrentThreads() >= 2;
}

ocl_prof_data* TestProfData()
{
    static __tvq_domain domain{1, "OpenCL.Device", {}};
    static __tvq_string_handle names[] = {{"NDRange", {}},        {"Read MemoryObject", {}},
                                          {"Write MemoryObject", {}}, {"Copy MemoryObject", {}},
                                          {"Fill MemoryObject", {}},  {"Map MemoryObject", {}},
                                          {"Size W/H/D", {}},         {"Number of Work Groups", {}},
                                          {"Work Group Range", {}},   {"Start W/H/D", {}},
                                          {"End W/H/D", {}}};
    static ocl_prof_data data = []
    {
        ocl_prof_data d;
        d.bUseTracingApi = true;
        d.pDeviceDomain = &domain;
        d.pNDRangeHandle = &names[0];
        d.pReadHandle = &names[1];
        d.pWriteHandle = &names[2];
        d.pCopyHandle = &names[3];
        d.pFillHandle = &names[4];
        d.pMapHandle = &names[5];
        d.pSizeHandle = &names[6];
        d.pNumWorkGroupsHandle = &names[7];
        d.pWorkGroupRangeHandle = &names[8];
        d.pStartHandle = &names[9];
        d.pEndHandle = &names[10];
        return d;
    }();
    return &data;
}

} // namespace CPUDeviceTests
