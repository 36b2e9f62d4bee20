#pragma once

#include "IsolatedProcess.h"

#include <llvm/ADT/StringRef.h>

#include <string>

namespace Zemyx::OpenCL::ClangFE {

/// LLVM's bitcode reader is not hardened against malformed input. Bitcode
/// that this platform did not write (SPIR 1.2 modules, binaries of other
/// producers) is first parsed and verified, and its types checked against
/// OpenCL C's, in a bounded child process; only when that succeeded may the
/// application's process parse it. Returns true then; false with a message
/// saying why the bitcode was refused. `unjudged`, when given, is set when
/// no child could read the bitcode for causes outside it (the host gave it
/// no process, no descriptor or no time to run): the bitcode is not known
/// to be bad then, only not known to be sound.
bool CheckForeignBitcode(llvm::StringRef bitcode, const Utils::IsolationLimits& limits, std::string& error,
                         bool* unjudged = nullptr);

/// The work of that check, in the calling process: true when `bitcode`
/// parses, the module verifies and, with `openCLTypes`, uses no type wider
/// or longer than OpenCL C allows; else false with the reason. Only a
/// bounded child calls it on untrusted bitcode.
bool ParseAndVerifyBitcode(llvm::StringRef bitcode, bool openCLTypes, std::string& error);

} // namespace Zemyx::OpenCL::ClangFE
