#pragma once

#include "IOCLFEBinaryResult.h"

#include <cstddef>
#include <cstdint>

namespace Zemyx::OpenCL::ClangFE {

/// Kernel names of a link: for each input module, each kernel name followed
/// by ",", then ";" after the module.
class OCLFELinkKernelNames {
public:
  virtual const char* GetAllKernelNames() const = 0;
  virtual void Release() = 0;

protected:
  virtual ~OCLFELinkKernelNames() = default;
};

/// The specialization constants of a SPIR-V module. Freed with delete.
class OCLFESpecConstInfo {
public:
  virtual uint32_t getSpecConstCount() const = 0;
  virtual uint32_t getSpecConstId(uint32_t index) const = 0;
  /// Bytes.
  virtual uint32_t getSpecConstSize(uint32_t index) const = 0;
  virtual ~OCLFESpecConstInfo() = default;
};

} // namespace Zemyx::OpenCL::ClangFE

namespace Zemyx::OpenCL::FECompilerAPI {

/// The device's description for the front end (the CPU device: its
/// extension and feature strings, true, true, true, false).
struct CLANG_DEV_INFO {
  const char* extensions;
  const char* openclCFeatures;
  bool imageSupport;
  bool halfSupport;
  bool doubleSupport;
  bool sourceProfiling;
};

// Request records: borrowed from the caller for the duration of one call.

struct FECompileProgramDescriptor {
  const char* programSource;
  uint32_t inputHeaderCount;
  const char** inputHeaders;
  const char** inputHeaderNames;
  const char* options;
};

struct FELinkProgramsDescriptor {
  const void** binaries;
  uint32_t binaryCount;
  const size_t* binarySizes;
  const char* options;
  ClangFE::OCLFELinkKernelNames** kernelNamesOut;
};

struct FESPIRVProgramDescriptor {
  const void* container;
  uint64_t containerSize;
  const char* options;
  uint64_t specConstCount;
  const uint32_t* specConstIds;
  const uint64_t* specConstValues;
};

struct FESPIRProgramDescriptor {
  const void* container;
  uint32_t containerSize;
};

/// The front-end compiler of one device.
class IOCLFECompiler {
public:
  virtual int CompileProgram(FECompileProgramDescriptor* descriptor, ClangFE::IOCLFEBinaryResult** out) = 0;
  virtual int LinkPrograms(FELinkProgramsDescriptor* descriptor, ClangFE::IOCLFEBinaryResult** out) = 0;
  virtual int ParseSPIRV(FESPIRVProgramDescriptor* descriptor, ClangFE::IOCLFEBinaryResult** out) = 0;
  virtual int MaterializeSPIR(FESPIRProgramDescriptor* descriptor, ClangFE::IOCLFEBinaryResult** out) = 0;
  virtual bool CheckCompileOptions(const char* options, char* unknownOut, size_t unknownOutSize) = 0;
  virtual bool CheckLinkOptions(const char* options, char* unknownOut, size_t unknownOutSize) = 0;
  /// Owned by the caller.
  virtual ClangFE::OCLFESpecConstInfo* GetSpecConstInfo(FESPIRVProgramDescriptor* descriptor) = 0;
  virtual void Release() = 0;

protected:
  virtual ~IOCLFECompiler() = default;
};

} // namespace Zemyx::OpenCL::FECompilerAPI
