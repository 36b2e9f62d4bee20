#pragma once

#include "cl_dev_backend_api.h"

namespace Zemyx::OpenCL::DeviceBackend {

/// Hands out the back end's services: compilation and images. Serialization
/// is not offered, and no debugging service exists. A process-wide object
/// between Init and Terminate; the getters may run on any thread.
class ServiceFactory : public ICLDevBackendServiceFactory {
public:
  static void Init();
  static void Terminate();
  /// Null before Init and after Terminate.
  static ServiceFactory* GetInstance();

  /// A CPUCompileService over the options' configuration; 0x80000001 for a
  /// null `service`.
  cl_dev_err_code GetCompilationService(const ICLDevBackendOptions* options,
                                        ICLDevBackendCompilationService** service) override;
  /// 0x80000001 for a null `service`, else 0x8000001b ("Serialization Service
  /// Not Implemented for CPU Device") with `*service` untouched.
  cl_dev_err_code GetSerializationService(const ICLDevBackendOptions* options,
                                          ICLDevBackendSerializationService** service) override;
  /// An ImageCallbackService over the options' configuration without
  /// built-in loading.
  cl_dev_err_code GetImageService(const ICLDevBackendOptions* options,
                                  ICLDevBackendImageService** service) override;
  /// 0x80000000 and null: no debugging service is ever installed.
  cl_dev_err_code GetDebuggingService(ICLDebuggingService** service) override;

private:
  static ServiceFactory* s_pInstance;
};

} // namespace Zemyx::OpenCL::DeviceBackend
