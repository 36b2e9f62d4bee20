#pragma once

#include <cstddef>
#include <cstdint>

/// Result code of the device and the back end: 0 is success, every failure has
/// bit 31 set.
using cl_dev_err_code = int32_t;

#ifndef CL_DEV_SUCCESS
#define CL_DEV_SUCCESS ((cl_dev_err_code)0)
#define CL_DEV_ERROR_FAIL ((cl_dev_err_code)0x80000000u)
#define CL_DEV_INVALID_VALUE ((cl_dev_err_code)0x80000001u)
#define CL_DEV_OUT_OF_MEMORY ((cl_dev_err_code)0x80000003u)
#endif

namespace Zemyx::OpenCL::DeviceBackend {

/// Option ids the back end asks the device for. Every implementation answers
/// the default for an id it does not know.
enum BackendOptionId : int {
  CL_DEV_BACKEND_OPTION_CPU_ARCH = 0,
  CL_DEV_BACKEND_OPTION_CPU_FEATURES = 1,
  CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE = 2,
  CL_DEV_BACKEND_OPTION_RT_LOOP_UNROLL_FACTOR = 3,
  CL_DEV_BACKEND_OPTION_USE_TESKO = 4,
  CL_DEV_BACKEND_OPTION_TIME_PASSES = 8,
  CL_DEV_BACKEND_OPTION_LLVM_OPTIONS = 9,
  CL_DEV_BACKEND_OPTION_DUMP_HEURISTIC_IR = 11,
  CL_DEV_BACKEND_OPTION_DUMPFILE = 13,
  CL_DEV_BACKEND_OPTION_SUBGROUP_EMULATION = 17,
  CL_DEV_BACKEND_OPTION_SERIALIZE_WORK_GROUPS = 18,
  CL_DEV_BACKEND_OPTION_DEVICE_MAX_WG_SIZE = 19,
  CL_DEV_BACKEND_OPTION_STREAMING_ALWAYS = 20,
  CL_DEV_BACKEND_OPTION_EXPENSIVE_MEM_OPTS = 21,
  CL_DEV_BACKEND_OPTION_PASS_MANAGER_TYPE = 22,
  CL_DEV_BACKEND_OPTION_SUB_GROUP_CONSTRUCTION = 23,
};

/// The options object the CPU device hands to the back end. Queries by option
/// id; the virtual slot order is part of the device interface.
class ICLDevBackendOptions {
public:
  virtual ~ICLDevBackendOptions() = default;
  virtual bool GetBooleanValue(int id, bool defaultValue) const = 0;
  virtual int GetIntValue(int id, int defaultValue) const = 0;
  virtual const char* GetStringValue(int id, const char* defaultValue) const = 0;
  virtual bool GetValue(int id, void* value, size_t* size) const = 0;
};

} // namespace Zemyx::OpenCL::DeviceBackend
