#pragma once

#include "cl_dev_backend_api.h"
#include "exceptions/Exceptions.h"

#include <map>

namespace Zemyx::OpenCL::DeviceBackend {

class ICLDevBackendProgram_;

/// Maps the entry address of each block kernel of a program (the invoke
/// function of a device-side enqueue block) to that kernel. Compiled kernels
/// reach it through slot 17 of their uniform arguments.
class CPUBlockToKernelMapper {
public:
  /// The block kernels of `program`, by the address of their code.
  explicit CPUBlockToKernelMapper(const ICLDevBackendProgram_* program);
  /// The kernel whose code starts at `entry`; throws for any other address.
  virtual const ICLDevBackendKernel_* Map(const void* entry) const {
    auto found = m_map.find(entry);
    if (found == m_map.end())
      throw Exceptions::DeviceBackendExceptionBase(
          "CPUBlockToKernelMapper not found key in map. Key must be in map");
    return found->second;
  }
  virtual ~CPUBlockToKernelMapper() = default;

protected:
  /// An empty map, for mappers that map another way.
  CPUBlockToKernelMapper() = default;

private:
  std::map<const void*, const ICLDevBackendKernel_*> m_map;
};

} // namespace Zemyx::OpenCL::DeviceBackend
