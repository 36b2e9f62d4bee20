#include "LLVMFatalErrorRecovery.h"

#include <gtest/gtest.h>
#include <llvm/Support/ErrorHandling.h>

#include <mutex>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using Zemyx::OpenCL::Utils::RunWithFatalErrorRecovery;

namespace {

// LLVM's frames are built without exceptions: what they hold when the error
// unwinds them (report_fatal_error's own message) is abandoned by design.
struct AbandonedLLVMFramesLeak {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler disabler;
#endif
};

struct SetOnDestruction {
  bool& destroyed;
  ~SetOnDestruction() { destroyed = true; }
};

// A fatal error leaves through the frames between the handler and the call:
// their destructors run and their locks are released, so the thread and
// whatever it shares with others go on working.
TEST(LLVMFatalErrorRecovery, TheFailedWorkUnwindsItsFrames) {
  [[maybe_unused]] AbandonedLLVMFramesLeak expected;
  std::mutex shared;
  bool destroyed = false;
  std::string reason;
  EXPECT_FALSE(RunWithFatalErrorRecovery(
      [&] {
        std::lock_guard<std::mutex> held(shared);
        SetOnDestruction mark{destroyed};
        llvm::report_fatal_error("broken on purpose");
      },
      reason));
  EXPECT_EQ(reason, "broken on purpose");
  EXPECT_TRUE(destroyed);
  ASSERT_TRUE(shared.try_lock()) << "the lock of the failed work is still held";
  shared.unlock();

  reason.clear();
  EXPECT_FALSE(RunWithFatalErrorRecovery([] { llvm::report_bad_alloc_error("no memory on purpose"); },
                                         reason));
  EXPECT_EQ(reason, "no memory on purpose");
  bool ran = false;
  EXPECT_TRUE(RunWithFatalErrorRecovery([&] { ran = true; }, reason));
  EXPECT_TRUE(ran);
}

extern "C" void zemyx_test_call_without_unwind_tables(void (*callback)(void*), void* argument);

// A frame between the handler and the call that the unwinder cannot pass
// (code without unwind tables) would turn the unwind into the end of the
// process; the work still fails with its reason, and the thread goes on.
TEST(LLVMFatalErrorRecovery, FramesWithoutUnwindTablesFailTheWorkInsteadOfTheProcess) {
  [[maybe_unused]] AbandonedLLVMFramesLeak expected;
  std::string reason;
  EXPECT_FALSE(RunWithFatalErrorRecovery(
      [] {
        zemyx_test_call_without_unwind_tables(
            [](void*) { llvm::report_fatal_error("beyond a frame without tables"); }, nullptr);
      },
      reason));
  EXPECT_EQ(reason, "beyond a frame without tables");
  bool ran = false;
  EXPECT_TRUE(RunWithFatalErrorRecovery([&] { ran = true; }, reason));
  EXPECT_TRUE(ran);
  // Nested: the inner call's failure stays the inner call's.
  bool outerFinished = false;
  EXPECT_TRUE(RunWithFatalErrorRecovery(
      [&] {
        std::string inner;
        EXPECT_FALSE(RunWithFatalErrorRecovery(
            [] {
              zemyx_test_call_without_unwind_tables(
                  [](void*) { llvm::report_fatal_error("inner"); }, nullptr);
            },
            inner));
        EXPECT_EQ(inner, "inner");
        outerFinished = true;
      },
      reason));
  EXPECT_TRUE(outerFinished);
}

// Code between the handler and the call may catch everything: the work
// still fails with the fatal error's reason, whether that code returned
// normally or threw something else. Other exceptions pass through.
TEST(LLVMFatalErrorRecovery, ACatchAllInTheWorkDoesNotHideTheError) {
  [[maybe_unused]] AbandonedLLVMFramesLeak expected;
  struct Case {
    const char* name;
    void (*work)();
  };
  const Case cases[] = {
      {"swallowed", [] {
         try {
           llvm::report_fatal_error("swallowed");
         } catch (...) {
         }
       }},
      {"turned into another exception", [] {
         try {
           llvm::report_fatal_error("turned into another exception");
         } catch (...) {
           throw std::runtime_error("something else");
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_FALSE(RunWithFatalErrorRecovery(c.work, reason));
    EXPECT_EQ(reason, c.name);
  }
  std::string reason;
  EXPECT_THROW(RunWithFatalErrorRecovery([] { throw std::runtime_error("ours"); }, reason),
               std::runtime_error);
  EXPECT_TRUE(RunWithFatalErrorRecovery([] {}, reason));
}

// A failed inner request leaves the outer one running.
TEST(LLVMFatalErrorRecovery, NestedCallsFailOnlyTheInnerWork) {
  [[maybe_unused]] AbandonedLLVMFramesLeak expected;
  std::string inner, outer;
  bool innerFinished = true;
  EXPECT_TRUE(RunWithFatalErrorRecovery(
      [&] { innerFinished = RunWithFatalErrorRecovery([] { llvm::report_fatal_error("inner"); }, inner); },
      outer));
  EXPECT_FALSE(innerFinished);
  EXPECT_EQ(inner, "inner");
}

// Outside a call, LLVM's own behaviour: the message, then exit(1).
TEST(LLVMFatalErrorRecoveryDeathTest, AThreadWithoutRecoveryExits) {
  std::string reason;
  RunWithFatalErrorRecovery([] {}, reason); // the handlers are in place
  EXPECT_EXIT(llvm::report_fatal_error("no recovery here", /*gen_crash_diag=*/false),
              ::testing::ExitedWithCode(1), "LLVM ERROR: no recovery here");
}

} // namespace
