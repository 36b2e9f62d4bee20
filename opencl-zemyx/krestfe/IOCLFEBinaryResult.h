#pragma once

#include <cstddef>

namespace Zemyx::OpenCL::ClangFE {

/// The result of every front-end request: IR bytes (LLVM bitcode or SPIR-V),
/// a log, and the kind of IR. The receiver frees it with Release().
class IOCLFEBinaryResult {
public:
  virtual size_t GetIRSize() const = 0;
  /// Null when the size is 0.
  virtual const char* GetIR() const = 0;
  /// Never null.
  virtual const char* GetIRName() const = 0;
  /// 0 no IR, 1 linked program, 2 library, 3 compiled object.
  virtual int GetIRType() const = 0;
  /// Never null.
  virtual const char* GetErrorLog() const = 0;
  /// Deletes the object.
  virtual void Release() = 0;

protected:
  virtual ~IOCLFEBinaryResult() = default;
};

} // namespace Zemyx::OpenCL::ClangFE
