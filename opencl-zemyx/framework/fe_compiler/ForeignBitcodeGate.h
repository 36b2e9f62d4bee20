#pragma once

#include "IsolatedProcess.h"

#include <llvm/ADT/StringRef.h>

#include <string>

namespace Zemyx::OpenCL::ClangFE {

/// LLVM's bitcode reader is not hardened against malformed input. Bitcode
/// that this platform did not write (SPIR 1.2 modules, binaries of other
/// producers) is first parsed and verified in a bounded child process; only
/// when that succeeded may the application's process parse it. Returns true
/// then; false with a message saying why the bitcode was refused.
bool CheckForeignBitcode(llvm::StringRef bitcode, const Utils::IsolationLimits& limits, std::string& error);

} // namespace Zemyx::OpenCL::ClangFE
