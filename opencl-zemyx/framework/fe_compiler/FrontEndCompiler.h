#pragma once

#include "FECompilerAPI.h"
#include "../context/OCLObject.h"

#include <cstdint>
#include <utility>
#include <vector>

struct _cl_context_int;

namespace Zemyx::OpenCL::Framework {

/// The framework's handle on a device's front-end compiler. Copies IR and
/// logs out of the front end's result objects into arrays the caller frees
/// with delete[].
class FrontEndCompiler : public OCLObject<_cl_object, _cl_context_int> {
public:
  FrontEndCompiler() : OCLObject(nullptr, "FrontEndCompiler") {}
  ~FrontEndCompiler() override;

  /// Replaces the instance: the return code of CreateFrontEndInstance, or
  /// -6 on memory exhaustion.
  int Initialize(const void* description, size_t size);

  int CompileProgram(const char* programSource, uint32_t inputHeaderCount, const char** inputHeaders,
                     const char** inputHeaderNames, const char* options, char** outBinary,
                     size_t* outBinarySize, char** outLog) const;
  int ParseSpirv(const char* container, uint32_t containerSize, const char* options, uint64_t specConstCount,
                 const uint32_t* specConstIds, const uint64_t* specConstValues, char** outBinary,
                 size_t* outBinarySize, char** outLog) const;
  int MaterializeSPIR(const char* container, uint32_t containerSize, char** outBinary, size_t* outBinarySize,
                      char** outLog) const;
  int LinkProgram(const void** binaries, uint32_t binaryCount, const size_t* binarySizes, const char* options,
                  char** outBinary, size_t* outBinarySize, std::vector<char>& outLog, bool* outIsLibrary,
                  char** outKernelNames) const;
  bool CheckCompileOptions(const char* options, char* unknownOut, size_t size) const;
  bool CheckLinkOptions(const char* options, char* unknownOut, size_t size) const;
  /// Appends (id, size) of each specialization constant; keeps what `out`
  /// held.
  void GetSpecConstInfo(const char* container, size_t containerSize,
                        std::vector<std::pair<uint32_t, uint32_t>>& out) const;

  /// Always CL_INVALID_OPERATION (-59).
  int GetInfo(int paramName, size_t valueSize, void* value, size_t* valueSizeReturned) const override;

  /// The result copier: -6 when the code is -6 or copying runs out of
  /// memory, else the front end's code (0, or the failure after its log
  /// and IR are copied); the result is released in every case.
  static int ProcessResults(int code, ClangFE::IOCLFEBinaryResult* result, char** outBinary,
                            size_t* outBinarySize, char** outLog);

private:
  void DropInstance();

  FECompilerAPI::IOCLFECompiler* frontEndInstance = nullptr;
};

} // namespace Zemyx::OpenCL::Framework
