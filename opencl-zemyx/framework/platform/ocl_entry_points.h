#pragma once

#include <CL/cl_icd.h>

/// The two dispatch-table pointers every API handle starts with: the ICD
/// loader reads the first one.
struct ocl_entry_points
{
    cl_icd_dispatch* icdDispatch;
    void** crtDispatch;
};

/// The API handle record of the platform: the handle given to applications is
/// the address of this record.
struct _cl_platform_id_int
{
    ocl_entry_points entryPoints;
    void* object;
};

/// The API handle record of a device (root or sub-device).
struct _cl_device_id_int
{
    ocl_entry_points entryPoints;
    void* object;
};

static_assert(offsetof(_cl_platform_id_int, entryPoints) == 0);
static_assert(offsetof(_cl_device_id_int, entryPoints) == 0);
