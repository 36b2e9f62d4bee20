// Allocation and free kinds of calls, their size, count and pointer
// arguments, and the header idiom on freshly allocated blocks.

#include "DTransTestSupport.h"

#include "DTransAllocation.h"

#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>

using namespace llvm;
using namespace llvm::dtrans;
using DTransTest::LibraryInfo;
using DTransTest::Parse;

namespace {

// Each call in @calls can be looked up by a unique key, either its value name or its !name string.
// The declarations cover library functions, functions known only by their allockind and allocsize
// attributes, and an indirect call through %fp. An invoke ends its basic block, so it stands last
// and needs the landing pad and the personality function.
const char* const kCalls = R"(
declare ptr @malloc(i64)
declare ptr @calloc(i64, i64)
declare ptr @realloc(ptr, i64)
declare void @free(ptr)
declare ptr @_Znwm(i64)
declare ptr @_Znam(i64) nobuiltin
declare void @_ZdlPv(ptr)
declare i32 @puts(ptr)
declare ptr @pair_alloc(i64, i64) allockind("alloc,uninitialized")
declare ptr @zeroed_alloc(i64) allockind("alloc,zeroed") allocsize(0)
declare ptr @grow(ptr allocptr, i64) allockind("realloc") allocsize(1)
declare i32 @__gxx_personality_v0(...)

define void @calls(i64 %n, i64 %s, ptr %p, ptr %fp) personality ptr @__gxx_personality_v0 {
  %malloc = call ptr @malloc(i64 %n)
  %calloc = call ptr @calloc(i64 %n, i64 %s)
  %realloc = call ptr @realloc(ptr %p, i64 %s)
  %new = call ptr @_Znwm(i64 %n)
  %new_expr = call ptr @_Znam(i64 %n) builtin
  %new_nobuiltin = call ptr @_Znam(i64 %n)
  %malloc_nobuiltin = call ptr @malloc(i64 %n) nobuiltin
  %pair = call ptr @pair_alloc(i64 %n, i64 %s)
  %zeroed = call ptr @zeroed_alloc(i64 %n)
  %grow = call ptr @grow(ptr %p, i64 %s)
  %puts = call i32 @puts(ptr %p)
  call void @free(ptr %p), !name !0
  call void @_ZdlPv(ptr %p), !name !1
  call void %fp(ptr %p, ptr %malloc), !name !2
  invoke void @_ZdlPv(ptr %p) to label %done unwind label %pad, !name !3
done:
  ret void
pad:
  %lp = landingpad { ptr, i32 } cleanup
  ret void
}
!0 = !{!"free"}
!1 = !{!"delete"}
!2 = !{!"indirect"}
!3 = !{!"invoked delete"}
)";

/// The calls of @calls by their value name, or by their !name for calls
/// without a value.
std::map<std::string, CallBase*> CallsByName(Module& m) {
  // CallBase covers both call and invoke instructions, so the invoked delete is found by the same
  // loop as the plain calls.
  std::map<std::string, CallBase*> calls;
  for (Instruction& i : instructions(*m.getFunction("calls")))
    if (auto* call = dyn_cast<CallBase>(&i)) {
      // A void call cannot carry a value name in LLVM IR, which is why free, delete and the
      // indirect call fall through to the metadata branch.
      if (call->hasName())
        calls[call->getName().str()] = call;
      else if (MDNode* name = call->getMetadata("name"))
        calls[cast<MDString>(name->getOperand(0))->getString().str()] = call;
    }
  return calls;
}

TEST(DTransAllocation, KindsAndArgumentsOfLibraryCalls) {
  LLVMContext ctx;
  auto module = Parse(ctx, kCalls);
  ASSERT_TRUE(module);
  LibraryInfo tli(*module);
  auto calls = CallsByName(*module);
  // size, count and special hold argument indexes, not values. For calloc(%n, %s) the size is
  // argument 1 and the count argument 0, while zeroed_alloc has the same kind with its size in
  // argument 0 and no count.
  struct Row {
    const char* call;
    AllocKind kind;
    unsigned size;
    unsigned count;
    std::vector<unsigned> special;
  } rows[] = {
      {"malloc", Malloc, 0, NoArgument, {0}},
      {"calloc", Calloc, 1, 0, {0, 1}},
      {"realloc", Realloc, 1, NoArgument, {0, 1}},
      {"new", NewLike, 0, NoArgument, {0}},
      // A new expression calls a nobuiltin operator new through a builtin
      // call site; a call marked nobuiltin is not the library function.
      {"new_expr", NewLike, 0, NoArgument, {0}},
      {"new_nobuiltin", NotAllocation, NoArgument, NoArgument, {}},
      {"malloc_nobuiltin", NotAllocation, NoArgument, NoArgument, {}},
      {"pair", NewLike, 0, NoArgument, {0}},
      {"zeroed", Calloc, 0, NoArgument, {0}},
      {"grow", Realloc, 1, NoArgument, {0, 1}},
      {"puts", NotAllocation, NoArgument, NoArgument, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    CallBase* call = calls.at(row.call);
    const AllocKind kind = getAllocFnKind(call, tli.info);
    EXPECT_EQ(kind, row.kind) << getAllocKindName(kind);
    // Rows of this kind give no size, count or special arguments to compare, so only the kind is
    // checked for them.
    if (kind == NotAllocation)
      continue;
    // No row expects index 7, so an output that is left unwritten shows up as a mismatch.
    unsigned size = 7, count = 7;
    getAllocSizeArgs(kind, call, size, count, tli.info);
    EXPECT_EQ(size, row.size);
    EXPECT_EQ(count, row.count);
    // The set holds the argument values themselves. It can be compared by size because the
    // arguments listed in a row are different values; a call passing one value twice would give a
    // single entry.
    SmallPtrSet<const Value*, 3> special;
    collectSpecialAllocArgs(kind, call, special, tli.info);
    // Equal size together with the containment checks below means that nothing beyond the listed
    // arguments was collected. For pair, this shows that %s stays out although it is also an i64
    // argument.
    EXPECT_EQ(special.size(), row.special.size());
    for (unsigned arg : row.special)
      EXPECT_TRUE(special.contains(call->getArgOperand(arg))) << "argument " << arg;
  }
}

TEST(DTransAllocation, FreeKindsAndFreedPointers) {
  LLVMContext ctx;
  auto module = Parse(ctx, kCalls);
  ASSERT_TRUE(module);
  LibraryInfo tli(*module);
  auto calls = CallsByName(*module);
  // The caller's rule: freed and operator delete called is Delete, freed
  // alone is Free.
  auto kindOf = [&](CallBase* call) {
    // Being a deallocation is asked first, so malloc ends here as NotFree and isDeleteFn merely
    // separates the two remaining kinds.
    if (!isFreeFn(call, tli.info))
      return NotFree;
    return isDeleteFn(call, tli.info) ? Delete : Free;
  };
  EXPECT_EQ(kindOf(calls.at("free")), Free);
  EXPECT_EQ(kindOf(calls.at("delete")), Delete);
  // The same operator delete counts as Delete when called but as Free when invoked: isFreeFn
  // accepts the invoke and isDeleteFn does not.
  EXPECT_EQ(kindOf(calls.at("invoked delete")), Free);
  EXPECT_EQ(kindOf(calls.at("malloc")), NotFree);

  // Starts at a value that differs from the expected index 0, so the first check fails if nothing
  // is written.
  unsigned ptr = 9;
  getFreePtrArg(Delete, calls.at("delete"), ptr, tli.info);
  EXPECT_EQ(ptr, 0u);
  // The index follows from the kind and not from the call's argument list: free has a single
  // argument, yet the answer is 1. collectSpecialFreeArgs is what checks the range, as the end of
  // this test shows.
  getFreePtrArg(UserFreeThisPtr, calls.at("free"), ptr, tli.info);
  EXPECT_EQ(ptr, 1u);
  // A program deallocator reached through a pointer frees its argument 1.
  CallBase* indirect = calls.at("indirect");
  getFreePtrArg(UserFree, indirect, ptr, tli.info);
  EXPECT_EQ(ptr, 1u);
  SmallPtrSet<const Value*, 2> freed;
  // Argument 1 of the indirect call is %malloc. Argument 0, %p, must stay out of the set, hence
  // the size of one.
  collectSpecialFreeArgs(UserFree, indirect, freed, tli.info);
  EXPECT_EQ(freed.size(), 1u);
  EXPECT_TRUE(freed.contains(indirect->getArgOperand(1)));
  // An index beyond the call's arguments is skipped.
  freed.clear();
  collectSpecialFreeArgs(UserFreeThisPtr, calls.at("free"), freed, tli.info);
  EXPECT_TRUE(freed.empty());
}

// A block allocated with a header, moved forward past it and stepped back.
const char* const kHeaders = R"(
declare ptr @malloc(i64)
declare ptr @calloc(i64, i64)
define ptr @two_byte_steps(i64 %n) {
  %size = add i64 %n, 16
  %p = call ptr @malloc(i64 %size)
  %q1 = getelementptr i8, ptr %p, i64 8
  %q2 = getelementptr i8, ptr %q1, i64 8
  %r = getelementptr i8, ptr %q2, i64 -16
  ret ptr %r
}
define ptr @int_steps(i64 %n) {
  %size = add i64 %n, 16
  %p = call ptr @malloc(i64 %size)
  %q1 = getelementptr i32, ptr %p, i64 2
  %q2 = getelementptr i32, ptr %q1, i64 2
  %r = getelementptr i8, ptr %q2, i64 -16
  ret ptr %r
}
define ptr @mask(i64 %n) {
  %size = add i64 16, %n
  %p = call ptr @malloc(i64 %size)
  %q = getelementptr i8, ptr %p, i64 16
  %i = ptrtoint ptr %q to i64
  %m = and i64 15, %i
  %neg = sub i64 0, %m
  %r = getelementptr i8, ptr %q, i64 %neg
  ret ptr %r
}
define ptr @too_far(i64 %n) {
  %size = add i64 %n, 16
  %p = call ptr @malloc(i64 %size)
  %q = getelementptr i8, ptr %p, i64 16
  %r = getelementptr i8, ptr %q, i64 -24
  ret ptr %r
}
define ptr @sign_extended(i32 %n) {
  %s = add i32 %n, 8
  %wide = sext i32 %s to i64
  %size = add i64 %wide, 8
  %p = call ptr @malloc(i64 %size)
  %q = getelementptr i8, ptr %p, i64 16
  %r = getelementptr i8, ptr %q, i64 -8
  ret ptr %r
}
define ptr @not_a_mask(i64 %n) {
  %size = add i64 %n, 16
  %p = call ptr @malloc(i64 %size)
  %q = getelementptr i8, ptr %p, i64 16
  %i = ptrtoint ptr %q to i64
  %m = and i64 %i, 12
  %neg = sub i64 0, %m
  %r = getelementptr i8, ptr %q, i64 %neg
  ret ptr %r
}
define ptr @forward(i64 %n) {
  %size = add i64 %n, 16
  %p = call ptr @malloc(i64 %size)
  %q = getelementptr i8, ptr %p, i64 16
  %r = getelementptr i8, ptr %q, i64 4
  ret ptr %r
}
define ptr @calloc_block(i64 %n) {
  %size = add i64 %n, 16
  %p = call ptr @calloc(i64 %size, i64 1)
  %q = getelementptr i8, ptr %p, i64 16
  %r = getelementptr i8, ptr %q, i64 -8
  ret ptr %r
}
define ptr @computed_header(i64 %n, i64 %h) {
  %size = add i64 %n, %h
  %p = call ptr @malloc(i64 %size)
  %q = getelementptr i8, ptr %p, i64 16
  %r = getelementptr i8, ptr %q, i64 -8
  ret ptr %r
}
)";

// Accepted functions step back to a place inside the header: two_byte_steps ends at 8 + 8 - 16 =
// 0, and sign_extended at 16 - 8 = 8 with a header of 8 + 8 bytes added on both sides of the sext.
// too_far ends at 16 - 24 = -8, before the block. mask steps back by the low four bits (15),
// whereas 12 is no mask of low bits.
TEST(DTransAllocation, HeaderIdiomOnAllocatedBlocks) {
  LLVMContext ctx;
  auto module = Parse(ctx, kHeaders);
  ASSERT_TRUE(module);
  LibraryInfo tli(*module);
  // kind is checked for refused rows too. too_far is refused but still reports Malloc, while
  // int_steps, which advances by i32 elements, leaves the kind at NotAllocation.
  struct Row {
    const char* function;
    bool recognised;
    AllocKind kind;
  } rows[] = {
      {"two_byte_steps", true, Malloc},   {"int_steps", false, NotAllocation},
      {"mask", true, Malloc},             {"too_far", false, Malloc},
      {"sign_extended", true, Malloc},    {"not_a_mask", false, Malloc},
      {"forward", false, Malloc},         {"calloc_block", false, Calloc},
      {"computed_header", false, Malloc},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    // Every function in kHeaders is one block ending in ret, and the returned value is the pointer
    // step under test. The casts assert if a new function breaks that form.
    auto* ret = cast<ReturnInst>(module->getFunction(row.function)->back().getTerminator());
    auto* gep = cast<GetElementPtrInst>(ret->getReturnValue());
    CallBase* call = nullptr;
    AllocKind kind = NotAllocation;
    EXPECT_EQ(analyzeGEPAsAllocationResult(gep, tli.info, &call, &kind), row.recognised);
    EXPECT_EQ(kind, row.kind) << getAllocKindName(kind);
    if (row.recognised) {
      // The null check comes first so that a missing call is reported as a failed expectation and
      // not dereferenced.
      EXPECT_TRUE(call && call->getCalledFunction()->getName() == "malloc");
    }
  }
}

} // namespace
