#pragma once

#include "cl_dev_backend_api.h"

namespace Zemyx::OpenCL::DeviceBackend {

/// Where a source-level debugging service would be installed. Nothing in this
/// system installs one: the wrapper stays disabled and hands out none.
class DebuggingServiceWrapper {
public:
  static DebuggingServiceWrapper instance;

  /// 0; enables nothing.
  int Init();
  /// Releases the service and clears the wrapper when it is enabled.
  void Terminate();
  /// The installed service, null while disabled.
  ICLDebuggingService* GetDebuggingService() const;

private:
  bool m_enabled = false;
  void* m_state = nullptr;
  void (*m_release)(void* state) = nullptr;
  ICLDebuggingService* (*m_getService)(void* state) = nullptr;
};

} // namespace Zemyx::OpenCL::DeviceBackend
