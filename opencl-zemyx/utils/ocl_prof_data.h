#pragma once

#include <cstdint>

/// Tracing switches, status-marker bits and tracing handles. Owned by the
/// framework proxy, read by everything that emits tracing tasks or markers.
/// Handles are opaque values of the tracing API and are never freed.
struct ocl_prof_data
{
    bool bUseTracingApi = false;
    bool bEnableApiTracing = false;
    bool bEnableContextTracing = true;
    /// Bits: 1 queued, 2 submitted, 4 running, 8 completed.
    uint8_t cStatusMarkerFlags = 0;
    void* pDeviceDomain = nullptr;
    void* pReserved0 = nullptr;
    void* pApiDomain = nullptr;
    void* pNDRangeHandle = nullptr;
    void* pReadHandle = nullptr;
    void* pWriteHandle = nullptr;
    void* pCopyHandle = nullptr;
    void* pFillHandle = nullptr;
    void* pMapHandle = nullptr;
    void* pUnmapHandle = nullptr;
    void* pSyncDataHandle = nullptr;
    void* pSizeHandle = nullptr;
    void* pReserved1[3] = {};
    void* pWorkGroupSizeHandle = nullptr;
    void* pNumWorkGroupsHandle = nullptr;
    void* pWorkGroupRangeHandle = nullptr;
    void* pMarkerHandle = nullptr;
    void* pWorkDimensionHandle = nullptr;
    void* pGlobalWorkSizeHandle = nullptr;
    void* pLocalWorkSizeHandle = nullptr;
    void* pGlobalWorkOffsetHandle = nullptr;
    void* pStartHandle = nullptr;
    void* pEndHandle = nullptr;
    void* pBlockingHandle = nullptr;
    void* pNumEventsHandle = nullptr;
};

inline constexpr uint8_t PROF_MARKER_QUEUED = 1;
inline constexpr uint8_t PROF_MARKER_SUBMITTED = 2;
inline constexpr uint8_t PROF_MARKER_RUNNING = 4;
inline constexpr uint8_t PROF_MARKER_COMPLETED = 8;
