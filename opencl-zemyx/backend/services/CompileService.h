#pragma once

#include "cl_dev_backend_api.h"
#include "plugin_manager.h"

#include <mutex>

namespace Zemyx::OpenCL::DeviceBackend {

class IAbstractBackendFactory;
class ProgramBuilder;

/// The part of the compile service that does not depend on the processor:
/// creating, building, finalising and releasing programs, the library
/// program and the IR dump. Builds and releases are serialised per service.
/// The plug-ins hear of every program created and released.
class CompileService : public ICLDevBackendCompilationService {
public:
  CompileService();
  ~CompileService() override;

  /// A program over framework-container IR, bitcode or a cached executable:
  /// 0x80000001 for null or empty input, 0x80000012 ("Unknown binary type")
  /// for other bytes or a corrupt container.
  cl_dev_err_code CreateProgram(const void* binary, size_t size,
                                ICLDevBackendProgram_** program) override;
  /// Tells the plug-ins, then deletes the program unless it is null or a
  /// library program.
  void ReleaseProgram(ICLDevBackendProgram_* program) const override;
  cl_dev_err_code BuildProgram(ICLDevBackendProgram_* program, const ICLDevBackendOptions* options,
                               const char* buildOptions) override;
  cl_dev_err_code FinalizeProgram(ICLDevBackendProgram_* program) override;
  /// The shared library-kernels program and its kernel names; 0x80000003
  /// when none is held. Callers never release it.
  cl_dev_err_code GetLibraryProgram(ICLDevBackendProgram_** program, const char** names) override;
  /// Prints the IR container's module as LLVM assembly into the options'
  /// dump file (string 13), or to standard output when that is empty.
  cl_dev_err_code DumpCodeContainer(const ICLDevBackendCodeContainer* container,
                                    const ICLDevBackendOptions* options) const override;
  /// Stops holding the library program and deletes the service.
  void Release() override;
  /// 0x8000001e: the processor's service dumps JIT code.
  cl_dev_err_code DumpJITCodeContainer(ICLDevBackendProgram_* program,
                                       const ICLDevBackendOptions* options,
                                       bool binary) const override;

  virtual const ProgramBuilder* GetProgramBuilder() const = 0;
  virtual ProgramBuilder* GetProgramBuilder() = 0;

protected:
  IAbstractBackendFactory* m_pBackendFactory = nullptr;

private:
  mutable std::recursive_mutex m_serviceLock;
  mutable PluginManager m_pluginManager;
};

} // namespace Zemyx::OpenCL::DeviceBackend
