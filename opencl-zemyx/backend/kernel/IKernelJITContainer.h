/*
 * Lets a kernel own and query its entry points, and stream them, without depending on the concrete
 * container type.
 */
#pragma once

#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

class IOutputStream;
class IInputStream;
class SerializationStatus;
class KernelJITProperties;

/// One JIT entry point of a kernel.
class IKernelJITContainer {
public:
  virtual ~IKernelJITContainer() = default;
  virtual const void* GetJITCode() const = 0;
  // Returns -1 for an address without a known line; Kernel::GetLineNumber then tries its next
  // container.
  virtual int GetLineNumber(void* address) const = 0;
  virtual const std::string& GetFunctionName() const = 0;
  virtual const KernelJITProperties* GetProps() const = 0;
  virtual void Serialize(IOutputStream& stream, SerializationStatus* status) const = 0;
  virtual void Deserialize(IInputStream& stream, SerializationStatus* status) = 0;
};

} // namespace Zemyx::OpenCL::DeviceBackend
