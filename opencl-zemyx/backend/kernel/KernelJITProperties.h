#pragma once

#include <cstdint>

namespace Zemyx::OpenCL::DeviceBackend {

class IOutputStream;
class IInputStream;
class SerializationStatus;

/// How one JIT entry point was compiled.
class KernelJITProperties {
public:
  KernelJITProperties() = default;
  virtual ~KernelJITProperties() = default;

  /// Whether JIT-compiled code is reported to the profiler.
  void SetUseTesko(bool value) { m_useTesko = value; }
  bool GetUseTesko() const { return m_useTesko; }
  void SetVectorSize(unsigned int value) { m_vectorSize = value; }
  unsigned int GetVectorSize() const { return m_vectorSize; }

  virtual void Serialize(IOutputStream& stream, SerializationStatus* status) const;
  virtual void Deserialize(IInputStream& stream, SerializationStatus* status);

private:
  bool m_useTesko = false;
  unsigned int m_vectorSize = 1;
};

} // namespace Zemyx::OpenCL::DeviceBackend
