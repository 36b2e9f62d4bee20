#pragma once

#include <llvm/ADT/STLFunctionalExtras.h>

#include <string>

namespace Zemyx::OpenCL::Krestfe {

/// Runs `work` so that an LLVM fatal error (or LLVM's out-of-memory report)
/// inside it returns false with the reason instead of ending the process.
/// Objects that `work` created on its own frames are abandoned, not
/// destroyed: the request fails and leaks, the application goes on.
/// Threads outside such a call keep LLVM's behaviour (message, then exit).
bool RunWithFatalErrorRecovery(llvm::function_ref<void()> work, std::string& reason);

} // namespace Zemyx::OpenCL::Krestfe
