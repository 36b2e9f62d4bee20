#include "LLVMFatalErrorRecovery.h"

#include <llvm/Support/ErrorHandling.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Zemyx::OpenCL::Utils {

namespace {

// Thrown by the handlers through the frames of the failed work. It derives
// from nothing, so that a handler written for the library's own exceptions
// (or for std::exception) cannot take it for one of those.
struct FatalErrorUnwind {};

thread_local unsigned tRecoveryDepth = 0;
thread_local bool tFatalErrorPending = false;
thread_local char tReason[512];

[[noreturn]] void Recover(const char* reason, bool crashDiagnostic)
{
  if (tRecoveryDepth == 0) {
    // LLVM's own behaviour for threads that asked for no recovery.
    std::fprintf(stderr, "LLVM ERROR: %s\n", reason ? reason : "");
    if (crashDiagnostic)
      std::abort();
    std::exit(1);
  }
  std::snprintf(tReason, sizeof(tReason), "%s", reason ? reason : "LLVM fatal error");
  tFatalErrorPending = true;
  throw FatalErrorUnwind{};
}

void OnFatalError(void*, const char* reason, bool crashDiagnostic) { Recover(reason, crashDiagnostic); }

void OnBadAlloc(void*, const char* reason, bool crashDiagnostic) { Recover(reason, crashDiagnostic); }

void InstallHandlers()
{
  static std::once_flag once;
  std::call_once(once, [] {
    llvm::install_fatal_error_handler(OnFatalError, nullptr);
    llvm::install_bad_alloc_error_handler(OnBadAlloc, nullptr);
  });
}

} // namespace

bool RunWithFatalErrorRecovery(llvm::function_ref<void()> work, std::string& reason)
{
  InstallHandlers();
  struct Depth {
    bool outerPending = tFatalErrorPending;
    Depth() { ++tRecoveryDepth, tFatalErrorPending = false; }
    ~Depth() { --tRecoveryDepth; }
  } depth;
  // A fatal error counts even when code between here and the handler took
  // the unwind for its own failure (a catch-all that returned normally or
  // threw something else): the state it left is not trusted.
  auto takeFatalError = [&] {
    if (!tFatalErrorPending)
      return false;
    tFatalErrorPending = depth.outerPending;
    reason = tReason;
    return true;
  };
  try {
    work();
  } catch (const FatalErrorUnwind&) {
  } catch (...) {
    if (!takeFatalError())
      throw;
    return false;
  }
  return !takeFatalError();
}

} // namespace Zemyx::OpenCL::Utils
