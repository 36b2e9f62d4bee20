#pragma once

#include <llvm/ADT/SmallVector.h>

#include <cstddef>
#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

/// Settings that feed the process-wide LLVM command line; read once at
/// back-end start.
class IGlobalCompilerConfig {
public:
  virtual ~IGlobalCompilerConfig() = default;
  virtual bool EnableTiming() const = 0;
  virtual std::string InfoOutputFile() const = 0;
  virtual bool DisableStackDump() const = 0;
  virtual const llvm::SmallVector<std::string, 32>& LLVMOptions() const = 0;
};

/// What one compile or image service targets and how it vectorises,
/// optimises and dumps.
class ICompilerConfig {
public:
  virtual ~ICompilerConfig() = default;
  virtual std::string GetCpuArch() const = 0;
  virtual std::string GetCpuFeatures() const = 0;
  virtual size_t GetDeviceMaxWGSize() const = 0;
  virtual int GetTransposeSize() const = 0;
  virtual int GetRTLoopUnrollFactor() const = 0;
  virtual bool GetUseTesko() const = 0;
  virtual bool GetSerializeWorkGroups() const = 0;
  virtual bool GetLoadBuiltins() const = 0;
  virtual bool GetDumpHeuristicIRFlag() const = 0;
  virtual const std::string& GetDumpFilenamePrefix() const = 0;
  virtual bool GetStreamingAlways() const = 0;
  virtual int GetExpensiveMemOpts() const = 0;
  virtual int GetPassManagerType() const = 0;
  virtual int GetSubGroupConstructionMode() const = 0;
};

/// Vectoriser transpose sizes: -1 (automatic), 0, 1, 4, 8, 16, 32, 64.
/// Any other value becomes TRANSPOSE_SIZE_INVALID, which the compiler
/// rejects at build time.
constexpr int TRANSPOSE_SIZE_INVALID = -2;
int parseTransposeSize(int size);

} // namespace Zemyx::OpenCL::DeviceBackend
