#include "LLVMFatalErrorRecovery.h"

#include <llvm/Support/ErrorHandling.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace Zemyx::OpenCL::Utils {

namespace {

thread_local std::jmp_buf* tRecoveryPoint = nullptr;
thread_local char tReason[512];

[[noreturn]] void Recover(const char* reason, bool crashDiagnostic)
{
  if (!tRecoveryPoint) {
    // LLVM's own behaviour for threads that asked for no recovery.
    std::fprintf(stderr, "LLVM ERROR: %s\n", reason ? reason : "");
    if (crashDiagnostic)
      std::abort();
    std::exit(1);
  }
  std::snprintf(tReason, sizeof(tReason), "%s", reason ? reason : "LLVM fatal error");
  std::longjmp(*tRecoveryPoint, 1);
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
  std::jmp_buf recoveryPoint;
  std::jmp_buf* previous = tRecoveryPoint;
  if (setjmp(recoveryPoint) != 0) {
    tRecoveryPoint = previous;
    reason = tReason;
    return false;
  }
  tRecoveryPoint = &recoveryPoint;
  try {
    work();
  } catch (...) {
    // The recovery point dies with this frame.
    tRecoveryPoint = previous;
    throw;
  }
  tRecoveryPoint = previous;
  return true;
}

} // namespace Zemyx::OpenCL::Utils
