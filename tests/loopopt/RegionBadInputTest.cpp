// Input region identification must refuse without crashing or hanging:
// control flow HIR cannot represent, malformed intrinsic calls, and a chain
// of a hundred thousand blocks walked on a small stack.

#include "LoopOptTestSupport.h"

#include <llvm/IR/InstIterator.h>

#include <pthread.h>

#include <functional>
#include <string>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// One function per shape to refuse, looked up by name in the first test. The loops share one
// counted form, a phi from 0, a nuw nsw step of 1 and an unsigned compare with %n, so the odd
// terminator, type, call or edge is what sets each apart. In the first, left and right form a
// cycle that the header enters at both blocks, so neither dominates the other.
const char *const Fixture = R"(
declare void @may.throw()
declare i32 @__gxx_personality_v0(...)
declare ptr @llvm.zemyx.subscript.p0(i8, i64, i64, ptr, i64)
declare ptr @llvm.zemyx.subscript.short.p0(i8, i64)

; A jump into the middle of a cycle that bypasses the loop header.
define void @irreducible.in.loop(ptr %a, i1 %c, i64 %n) {
entry:
  br label %header
header:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  br i1 %c, label %left, label %right
left:
  br label %right
right:
  %v = load i1, ptr %a
  br i1 %v, label %left, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ult i64 %i.next, %n
  br i1 %d, label %header, label %exit
exit:
  ret void
}

define void @invoke.in.loop(ptr %a, i64 %n) personality ptr @__gxx_personality_v0 {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %cont ]
  invoke void @may.throw() to label %cont unwind label %pad
cont:
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ult i64 %i.next, %n
  br i1 %d, label %loop, label %exit
pad:
  %lp = landingpad { ptr, i32 } cleanup
  resume { ptr, i32 } %lp
exit:
  ret void
}

define void @indirect.in.loop(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %cont ]
  indirectbr ptr blockaddress(@indirect.in.loop, %cont), [label %cont]
cont:
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ult i64 %i.next, %n
  br i1 %d, label %loop, label %exit
exit:
  ret void
}

define void @callbr.in.loop(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %cont ]
  callbr void asm "", "!i"() to label %cont [label %cont]
cont:
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ult i64 %i.next, %n
  br i1 %d, label %loop, label %exit
exit:
  ret void
}

define void @amx.in.loop(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %t = load x86_amx, ptr %a
  store x86_amx %t, ptr %a
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ult i64 %i.next, %n
  br i1 %d, label %loop, label %exit
exit:
  ret void
}

define void @short.subscript.in.loop(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = call ptr @llvm.zemyx.subscript.short.p0(i8 0, i64 %i)
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ult i64 %i.next, %n
  br i1 %d, label %loop, label %exit
exit:
  ret void
}

; A loop whose latch cannot be reached from the entry.
define void @unreachable.latch(ptr %a, i64 %n) {
entry:
  ret void
header:
  %i = phi i64 [ %i.next, %latch ]
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ult i64 %i.next, %n
  br i1 %d, label %header, label %exit
exit:
  ret void
}
)";

TEST(RegionBadInput, UnrepresentableControlFlowGetsNoRegion) {
  zemyx_test::AnalysedModule AM(Fixture);
  ASSERT_TRUE(AM.ok());
  // These must match the names defined in the fixture, and a new shape there is tested only once
  // it is listed here.
  for (const char *Name : {"irreducible.in.loop", "invoke.in.loop", "indirect.in.loop",
                           "callbr.in.loop", "amx.in.loop", "short.subscript.in.loop",
                           "unreachable.latch"}) {
    SCOPED_TRACE(Name);
    for (unsigned Level : {2u, 3u})
      EXPECT_EQ(AM.identify(Name, Level)->getNumRegions(), 0u);
    // The whole function is refused too.
    EXPECT_EQ(AM.print(Name, 2).find("IsFunctionLevel: true"), std::string::npos);
  }
}

/// Runs `Work` on a thread with a 512 KB stack.
void onSmallStack(const std::function<void()> &Work) {
  // A failed assertion in here leaves only this helper, and the caller carries on with whatever
  // its variables held before.
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  ASSERT_EQ(pthread_attr_setstacksize(&Attr, 512 * 1024), 0);
  pthread_t Thread;
  // The lambda captures nothing, so it converts to the plain function pointer pthread_create
  // takes; the callable travels through the void pointer.
  auto Trampoline = [](void *Arg) -> void * {
    (*static_cast<const std::function<void()> *>(Arg))();
    return nullptr;
  };
  // The thread borrows Work instead of copying it. The const_cast only fits the parameter type, as
  // the trampoline casts back to const before calling.
  ASSERT_EQ(pthread_create(&Thread, &Attr, Trampoline, const_cast<std::function<void()> *>(&Work)),
            0);
  // Joining before returning keeps Work and the locals it captures by reference alive while the
  // thread runs, and lets the caller read the results without further locking.
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attr);
}

/// A loop whose body is a chain of `N` blocks, then `N` straight-line blocks
/// each storing one value twice to adjacent elements.
std::string chainFunction(unsigned N, bool PreferFunctionLevel) {
  std::string S = "define void @chain(ptr %a, ptr %b, i64 %n, i32 %x) ";
  if (PreferFunctionLevel)
    S += "\"prefer-function-level-region\" ";
  // N must be at least 1, because the header branches to c0 and the latch to s0 whatever N is, and
  // the text would not parse without those labels.
  S += "{\nentry:\n  br label %header\nheader:\n  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]\n"
       "  br label %c0\n";
  // With N = 2 this gives header, c0, c1, latch. The loop therefore has N + 2 blocks, counting its
  // header and latch.
  for (unsigned K = 0; K != N; ++K) {
    S += "c";
    S += std::to_string(K);
    S += ":\n  br label %";
    if (K + 1 == N) {
      S += "latch\n";
    } else {
      S += "c";
      S += std::to_string(K + 1);
      S += "\n";
    }
  }
  S += "latch:\n  %i.next = add nuw nsw i64 %i, 1\n  %d = icmp ult i64 %i.next, %n\n"
       "  br i1 %d, label %header, label %s0\n";
  // Block K computes its own %bK, since a value name may be defined only once in a function. The
  // address lies one i32, 4 bytes, past %b, so the two stores are adjacent.
  for (unsigned K = 0; K != N; ++K) {
    S += "s";
    S += std::to_string(K);
    S += ":\n  %b";
    S += std::to_string(K);
    S += " = getelementptr inbounds i32, ptr %b, i64 1\n  store i32 %x, ptr %b\n  store i32 %x, ptr %b";
    S += std::to_string(K);
    S += "\n  br label %";
    if (K + 1 == N) {
      S += "exit\n";
    } else {
      S += "s";
      S += std::to_string(K + 1);
      S += "\n";
    }
  }
  // exit has to stay the last block written: the reachability queries below take the function's
  // back block as the end of the chain.
  S += "exit:\n  ret void\n}\n";
  return S;
}

TEST(RegionBadInput, HundredThousandBlockChainsOnASmallStack) {
  // The function has 2N + 4 = 200004 blocks. 512 KB spread over a chain of 100000 leaves about 5
  // bytes a block, so a walk that recursed once per block could not finish.
  constexpr unsigned N = 100000;
  for (bool FunctionLevel : {false, true}) {
    SCOPED_TRACE(FunctionLevel ? "function level" : "loop regions");
    zemyx_test::AnalysedModule AM(chainFunction(N, FunctionLevel));
    ASSERT_TRUE(AM.ok());
    Function &F = AM.fn("chain");
    // LLVM's own analyses first, on this thread; our walks on the small one.
    (void)AM.get<LoopAnalysis>("chain");
    (void)AM.get<PostDominatorTreeAnalysis>("chain");
    (void)AM.get<ScalarEvolutionAnalysis>("chain");
    // Each start value differs from what is expected below, so the checks fail if the thread never
    // ran the work.
    unsigned Regions = ~0u;
    bool Reachable = false, Backwards = true;
    onSmallStack([&] {
      // Both the identification and the reachability queries run inside the thread, so each has to
      // manage with the small stack.
      auto RI = AM.identify("chain", 3);
      Regions = RI->getNumRegions();
      SmallPtrSet<const BasicBlock *, 1> None, From;
      From.insert(&F.getEntryBlock());
      Reachable = RI->isReachableFrom(&F.back(), None, From);
      // The same query turned round: exit ends in a return and has no successors, so the entry
      // block must not be reachable from it.
      From.clear();
      From.insert(&F.back());
      Backwards = RI->isReachableFrom(&F.getEntryBlock(), None, From);
    });
    // The loop is far over every limit; the function-level attempt takes it.
    EXPECT_EQ(Regions, FunctionLevel ? 1u : 0u);
    EXPECT_TRUE(Reachable);
    EXPECT_FALSE(Backwards);
  }
}

TEST(RegionBadInput, MaterialisationPlacementOverALongChain) {
  // Each straight-line block is a candidate; placement walks the chain back.
  constexpr unsigned N = 300;
  zemyx_test::AnalysedModule AM(chainFunction(N, false));
  ASSERT_TRUE(AM.ok());
  // The first element stands for the program name, which the parser does not treat as an option.
  const char *Argv[] = {"test", "-hir-allow-loop-materialization-regions"};
  // Command-line options are global to the process, so the setting outlives this call and has to
  // be undone for tests that run later.
  ASSERT_TRUE(cl::ParseCommandLineOptions(2, Argv, "", &errs()));
  unsigned Regions = 0;
  // If the thread cannot be started, Regions stays 0 and the final comparison fails, but the
  // option is still reset.
  onSmallStack([&] { Regions = AM.identify("chain", 2)->getNumRegions(); });
  const char *Reset[] = {"test", "-hir-allow-loop-materialization-regions=false"};
  ASSERT_TRUE(cl::ParseCommandLineOptions(2, Reset, "", &errs()));
  // The expected 300 equals the number of s blocks, so one region more, such as one for the loop,
  // would fail the test.
  EXPECT_EQ(Regions, N);
}

} // namespace
