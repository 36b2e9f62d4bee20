#pragma once

#include "ITaskExecutor.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Zemyx::OpenCL::CPUDevice
{

/// One sub-device of the CPU device; its address is the sub-device handle the
/// framework holds. The device never frees one.
struct SubdeviceDesc
{
    uint32_t uiNumComputeUnits = 0;
    /// Set when the sub-device has an explicit compute-unit list (by names or
    /// by NUMA node); such a sub-device cannot be partitioned further.
    uint8_t bNamed = 0;
    /// Set for a sub-device made from one NUMA node.
    uint8_t bNuma = 0;
    /// Compute-unit indices (not processor ids); null unless named.
    uint32_t* pComputeUnits = nullptr;
    /// Live command lists on the sub-device; changed under readyMutex.
    std::atomic<int64_t> userCount{0};
    /// Set while the compute units are reserved for the live lists.
    std::atomic<uint8_t> ready{0};
    /// Held by the first user while it reserves the compute units, so
    /// latecomers block instead of spinning and see a failed reservation as a
    /// count of 0 (they then try the reservation themselves).
    std::mutex readyMutex;
    Utils::SharedPtr<TaskExecutor::ITEDevice> teDevice;

    ~SubdeviceDesc() { delete[] pComputeUnits; }
};

/// How worker threads get pinned to compute units; the CPU device implements it.
class IAffinityChangeObserver
{
public:
    /// Pins the calling thread `threadId` to the processor of compute unit
    /// `computeUnit`; `relocate` moves it between units, `lock` takes the
    /// device mutex around the table update.
    virtual void NotifyAffinity(int threadId, uint32_t computeUnit, bool relocate, bool lock) = 0;
    /// Whether application (master) threads may be pinned as well.
    virtual bool IsPinMasterAllowed() const = 0;
    virtual ~IAffinityChangeObserver() = default;
};

} // namespace Zemyx::OpenCL::CPUDevice
