#pragma once

#include "IOCLFEBinaryResult.h"

#include <cstddef>

namespace Zemyx::OpenCL::Krestfe {

/// Compiles OpenCL C `source` to LLVM bitcode for spir64-unknown-unknown.
/// `headers`/`headerNames` are `headerCount` texts served to #include under
/// those names. `extraBuffer`/`extraBufferSize` are reserved (null and 0).
/// `options` are the application's options, `internalOptions` the driver's
/// (device description); `openclVersion` ("300") gives __OPENCL_VERSION__.
/// `includeDirectory`, when not null, is searched for #include after the
/// in-memory headers; it reaches Clang as an argument of its own, never
/// through an option text, so any character in it is taken literally.
/// Returns 0 on success and a non-zero code otherwise; `*result` receives a
/// result object in both cases (empty IR and the diagnostics on failure),
/// released by the caller. Never exits the process on bad input.
int Compile(const char* source, const char** headers, unsigned headerCount, const char** headerNames,
            const char* extraBuffer, size_t extraBufferSize, const char* options,
            const char* internalOptions, const char* openclVersion,
            ClangFE::IOCLFEBinaryResult** result, const char* includeDirectory = nullptr);

/// True when every option of `options` is an accepted compile option.
/// Otherwise false, with the first option that is not accepted (or the
/// unterminated quoted text) written NUL-terminated into `unknownOut`, cut
/// to `unknownOutSize` bytes. A null `options` counts as empty.
bool CheckCompileOptions(const char* options, char* unknownOut, size_t unknownOutSize);

} // namespace Zemyx::OpenCL::Krestfe
