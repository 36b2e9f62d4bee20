#pragma once

#include <llvm/ADT/STLFunctionalExtras.h>

#include <string>

namespace Zemyx::OpenCL::Utils {

/// Runs `work` so that an LLVM fatal error (or LLVM's out-of-memory report)
/// inside it returns false with the reason instead of ending the process.
/// The handler leaves LLVM by unwinding (an exception of the handler's own,
/// caught here): frames of the library and of the standard library run
/// their destructors, so their locks are released and their objects freed.
/// LLVM itself is built without exceptions: what its own frames hold at that
/// moment (objects, and the lock of the module's context) is abandoned, so
/// callers drop the LLVM context the work used and never use it again.
/// Where the unwinder cannot pass a frame between the handler and this call
/// (one without unwind tables it can use: a kernel whose arguments the x86
/// code generator cannot lower reaches the handler through such a frame), the
/// handler jumps back here instead: then no frame between runs its
/// destructors, ours included, and what they hold is abandoned the same way.
/// Threads outside such a call keep LLVM's behaviour (message, then exit).
/// The handlers are the process's only LLVM fatal-error handlers: every
/// user of LLVM in the library recovers through this function.
bool RunWithFatalErrorRecovery(llvm::function_ref<void()> work, std::string& reason);

/// From now on LLVM's out-of-memory report ends the process with
/// `exitCode`, recovering or not: a bounded child calls it, whose memory
/// runs out only at its limit.
void EndProcessOnLLVMAllocationFailure(int exitCode);

} // namespace Zemyx::OpenCL::Utils
