/*
 * Turns service requests into new service objects and failures into error codes. Each request
 * reads the shared BackendConfiguration, derives a configuration from the options and builds a
 * service on it; the factory keeps no pointer to the result. Init must have created the
 * configuration, or the request fails with an error code.
 */
#include "entry/ServiceFactory.h"

#include "config/BackendConfiguration.h"
#include "entry/DebuggingServiceWrapper.h"
#include "exceptions/Exceptions.h"
#include "services/CPUCompileService.h"
#include "services/ImageCallbackService.h"

#include <new>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::DeviceBackendExceptionBase;

namespace {

// Throws instead of returning null; the getters' handlers turn that into CL_DEV_ERROR_FAIL, the
// exception's default code.
BackendConfiguration& configuration() {
  BackendConfiguration* instance = BackendConfiguration::GetInstance();
  if (!instance)
    throw DeviceBackendExceptionBase("The back end is not initialised");
  return *instance;
}

} // namespace

ServiceFactory* ServiceFactory::s_pInstance = nullptr;

void ServiceFactory::Init() {
  if (!s_pInstance)
    s_pInstance = new ServiceFactory();
}

void ServiceFactory::Terminate() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

ServiceFactory* ServiceFactory::GetInstance() { return s_pInstance; }

cl_dev_err_code ServiceFactory::GetCompilationService(const ICLDevBackendOptions* options,
                                                      ICLDevBackendCompilationService** service) {
  if (!service)
    return CL_DEV_INVALID_VALUE;
  // `*service` is assigned only after construction succeeds, so a failure leaves the caller's
  // pointer unchanged.
  try {
    *service = new CPUCompileService(configuration().GetCPUCompilerConfig(options, false));
    return CL_DEV_SUCCESS;
  } catch (const DeviceBackendExceptionBase& error) {
    // This handler must come before the std::runtime_error one: the exception derives from it, and
    // its specific code would otherwise be lost as CL_DEV_ERROR_FAIL.
    return error.GetErrorCode();
  } catch (const std::bad_alloc&) {
    return CL_DEV_OUT_OF_MEMORY;
  } catch (const std::runtime_error&) {
    return CL_DEV_ERROR_FAIL;
  }
}

cl_dev_err_code ServiceFactory::GetSerializationService(const ICLDevBackendOptions*,
                                                        ICLDevBackendSerializationService** service) {
  if (!service)
    return CL_DEV_INVALID_VALUE;
  return CL_DEV_SERVICE_NOT_OFFERED;
}

cl_dev_err_code ServiceFactory::GetImageService(const ICLDevBackendOptions* options,
                                                ICLDevBackendImageService** service) {
  if (!service)
    return CL_DEV_INVALID_VALUE;
  try {
    std::unique_ptr<ICompilerConfig> config = configuration().GetCPUCompilerConfig(options, true);
    *service = new ImageCallbackService(*config, true);
    return CL_DEV_SUCCESS;
  } catch (const DeviceBackendExceptionBase& error) {
    return error.GetErrorCode();
  } catch (const std::bad_alloc&) {
    return CL_DEV_OUT_OF_MEMORY;
  }
}

cl_dev_err_code ServiceFactory::GetDebuggingService(ICLDebuggingService** service) {
  // The lookup comes before the null check, so a caller may pass null just to learn whether a
  // service exists; otherwise null is stored when there is none.
  ICLDebuggingService* installed = DebuggingServiceWrapper::instance.GetDebuggingService();
  if (service)
    *service = installed;
  return installed ? CL_DEV_SUCCESS : CL_DEV_ERROR_FAIL;
}

} // namespace Zemyx::OpenCL::DeviceBackend
