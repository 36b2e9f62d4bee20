// The three C functions through which the device agent reaches the back end.

#include "cl_dev_backend_api.h"

#include "compiler/BuiltinLibrary.h"
#include "compiler/Compiler.h"
#include "config/BackendConfiguration.h"
#include "entry/CPUDeviceBackendFactory.h"
#include "entry/DebuggingServiceWrapper.h"
#include "entry/LibraryProgramManager.h"
#include "entry/ServiceFactory.h"
#include "services/ImageCallbackService.h"

#include <mutex>
#include <stdexcept>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

// Guards the three variables below and makes starts and stops run one at a time.
std::mutex g_initLock;
bool g_compilerInitialized = false;
/// InitDeviceBackend calls not yet matched by TerminateDeviceBackend; below 0
/// after unmatched terminations.
int32_t g_initCount = 0;
/// The last first-time initialisation failed.
bool g_initFailed = false;

} // namespace

// Only the call that finds the count at 0 or below does the start-up work; later calls repeat its
// result.
extern "C" cl_dev_err_code InitDeviceBackend(const ICLDevBackendOptions* options) {
  std::lock_guard<std::mutex> lock(g_initLock);
  // Runs once per process: TerminateDeviceBackend leaves the flag set, so a restart repeats only
  // the steps below.
  if (!g_compilerInitialized) {
    Compiler::Init();
    g_compilerInitialized = true;
  }
  // The count rises before the outcome is known, so a failed start is counted too. Further calls
  // then return the failure until a termination brings the count back to 0.
  if (g_initCount++ > 0)
    return g_initFailed ? CL_DEV_ERROR_FAIL : CL_DEV_SUCCESS;
  try {
    BackendConfiguration::Init();
    // Needs the configuration instance that the line above creates.
    Compiler::InitGlobalState(BackendConfiguration::GetInstance()->GetGlobalCompilerConfig(options));
    ServiceFactory::Init();
    CPUDeviceBackendFactory::Init();
    BuiltinModuleManager::Init();
    LibraryProgramManager::Init();
    ImageCallbackManager::Init();
    if (DebuggingServiceWrapper::instance.Init() < 0) {
      g_initFailed = true;
      return CL_DEV_ERROR_FAIL;
    }
  } catch (const std::runtime_error&) {
    g_initFailed = true;
    return CL_DEV_ERROR_FAIL;
  }
  g_initFailed = false;
  return CL_DEV_SUCCESS;
}

extern "C" ICLDevBackendServiceFactory* GetDeviceBackendFactory() {
  return ServiceFactory::GetInstance();
}

extern "C" void TerminateDeviceBackend() {
  std::lock_guard<std::mutex> lock(g_initLock);
  // After two starts the count is 2: the first termination leaves 1 and returns, the second finds
  // 1 and tears everything down.
  if (g_initCount-- > 1)
    return;
  BuiltinModuleManager::Terminate();
  ImageCallbackManager::Terminate();
  LibraryProgramManager::Terminate();
  CPUDeviceBackendFactory::Terminate();
  DebuggingServiceWrapper::instance.Terminate();
  ServiceFactory::Terminate();
  BackendConfiguration::Terminate();
}
