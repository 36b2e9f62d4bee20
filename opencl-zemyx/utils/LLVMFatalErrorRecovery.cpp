#include "LLVMFatalErrorRecovery.h"

#include <llvm/Support/ErrorHandling.h>

#include <csetjmp>
#include <cstdint>
#include <unwind.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>

#include <unistd.h>

namespace Zemyx::OpenCL::Utils {

namespace {

// Thrown by the handlers through the frames of the failed work. It derives
// from nothing, so that a handler written for the library's own exceptions
// (or for std::exception) cannot take it for one of those.
struct FatalErrorUnwind {};

thread_local unsigned tRecoveryDepth = 0;
thread_local bool tFatalErrorPending = false;
thread_local char tReason[512];

/// Where the innermost recovering call on this thread began: its jump
/// buffer, and an address inside its frame.
struct RecoveryPoint {
  std::jmp_buf jump;
  std::uintptr_t frame = 0;
  RecoveryPoint* outer = nullptr;
};
thread_local RecoveryPoint* tPoint = nullptr;

/// Whether an exception thrown here can be unwound as far as the recovering
/// call: every frame on the way needs unwind information the unwinder can
/// follow, and code generated without it (or with tables it cannot read)
/// ends the search, which ends the process.
bool UnwindReaches(std::uintptr_t frame)
{
  struct Walk {
    std::uintptr_t frame;
    bool reached = false;
  } walk{frame};
  _Unwind_Backtrace(
      [](_Unwind_Context* context, void* argument) -> _Unwind_Reason_Code {
        auto* w = static_cast<Walk*>(argument);
        if (_Unwind_GetCFA(context) > w->frame) {
          w->reached = true;
          return _URC_NORMAL_STOP;
        }
        return _URC_NO_REASON;
      },
      &walk);
  return walk.reached;
}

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
  // Frames the unwinder cannot pass are left by a jump instead: whatever the
  // frames between hold is abandoned (locks of ours included), as LLVM's own
  // frames are abandoned on the unwinding road.
  if (!UnwindReaches(tPoint->frame))
    std::longjmp(tPoint->jump, 1);
  throw FatalErrorUnwind{};
}

void OnFatalError(void*, const char* reason, bool crashDiagnostic) { Recover(reason, crashDiagnostic); }

/// Set in a bounded child: its exit code for an allocation failure.
std::atomic<int> gAllocationFailureExit{-1};

void OnBadAlloc(void*, const char* reason, bool crashDiagnostic)
{
  const int exitCode = gAllocationFailureExit.load(std::memory_order_relaxed);
  if (exitCode >= 0)
    _exit(exitCode);
  Recover(reason, crashDiagnostic);
}

void InstallHandlers()
{
  static std::once_flag once;
  std::call_once(once, [] {
    llvm::install_fatal_error_handler(OnFatalError, nullptr);
    llvm::install_bad_alloc_error_handler(OnBadAlloc, nullptr);
  });
}

} // namespace

void EndProcessOnLLVMAllocationFailure(int exitCode)
{
  InstallHandlers();
  gAllocationFailureExit.store(exitCode, std::memory_order_relaxed);
}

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
  RecoveryPoint point;
  point.outer = tPoint;
  point.frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (setjmp(point.jump) != 0) {
    tPoint = point.outer;
    return !takeFatalError();
  }
  tPoint = &point;
  try {
    work();
  } catch (const FatalErrorUnwind&) {
  } catch (...) {
    tPoint = point.outer;
    if (!takeFatalError())
      throw;
    return false;
  }
  tPoint = point.outer;
  return !takeFatalError();
}

} // namespace Zemyx::OpenCL::Utils
