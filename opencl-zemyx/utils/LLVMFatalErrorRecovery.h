#pragma once

#include <llvm/ADT/STLFunctionalExtras.h>

#include <string>

namespace Zemyx::OpenCL::Utils {

/// Runs `work` so that an LLVM fatal error (or LLVM's out-of-memory report)
/// inside it returns false with the reason instead of ending the process.
/// Objects that `work` created on its own frames are abandoned, not
/// destroyed: the request fails and leaks, the application goes on.
/// Threads outside such a call keep LLVM's behaviour (message, then exit).
/// The handlers are the process's only LLVM fatal-error handlers: every
/// user of LLVM in the library recovers through this function.
bool RunWithFatalErrorRecovery(llvm::function_ref<void()> work, std::string& reason);

} // namespace Zemyx::OpenCL::Utils
