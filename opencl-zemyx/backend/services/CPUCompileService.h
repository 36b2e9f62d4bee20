#pragma once

#include "builder/CPUProgramBuilder.h"
#include "services/CompileService.h"

#include <memory>
#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

class ICompilerConfig;

/// The compile service of the CPU device: its program builder and compiler,
/// the binary check and the JIT-code dumps. Building it builds the shared
/// library-kernels program.
class CPUCompileService : public CompileService {
public:
  /// `libraryDirectory` holds the library-kernel files; empty means the
  /// library's own directory. `road` says where builds from bitcode run.
  explicit CPUCompileService(std::unique_ptr<ICompilerConfig> config,
                             std::string libraryDirectory = std::string(),
                             BuildRoad road = BuildRoad::Worker);
  /// Deletes the library programs this service built.
  ~CPUCompileService() override;

  /// 0 when `CreateProgram` can load the binary and this processor can run
  /// it, else 0x80000012 (also for an ELF image whose checksum does not
  /// match). Bytes that are neither bitcode nor an ELF image are left to
  /// `CreateProgram`. Nothing is changed.
  cl_dev_err_code CheckProgramBinary(const void* binary, size_t size) override;
  /// Writes the cached executable's object code as it is (`binary`) or as a
  /// listing, to the options' file name or, without options, to the next
  /// numbered ".bin" or ".asm" dump file. 0x80000015 without a cached
  /// executable.
  cl_dev_err_code DumpJITCodeContainer(ICLDevBackendProgram_* program,
                                       const ICLDevBackendOptions* options,
                                       bool binary) const override;

  const ProgramBuilder* GetProgramBuilder() const override { return &m_programBuilder; }
  ProgramBuilder* GetProgramBuilder() override { return &m_programBuilder; }

private:
  CPUProgramBuilder m_programBuilder;
};

} // namespace Zemyx::OpenCL::DeviceBackend
