// Narrowing of generic pointer globals to the one address space stored into
// them, and the globals that must be left alone.

#include "Zemyx_InferAddressSpacesUtils.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <memory>
#include <string>

using namespace llvm;

namespace {

// Exercises the narrowing of globals that hold generic pointers, with address space 4 passed as
// the generic one. Each test parses textual IR, runs InferAddrSpacesForGlobals on the module and
// inspects the result. The accepted case walks the users of the rewritten global, while the
// refused cases compare the printed module before and after. The parsing helper records a test
// failure and returns null on bad IR, so callers must check the pointer before they use it.
std::unique_ptr<Module> Parse(LLVMContext& ctx, const std::string& ir) {
  SMDiagnostic error;
  auto module = parseAssemblyString(ir, error, ctx);
  if (!module) {
    std::string text;
    raw_string_ostream stream(text);
    error.print("infer-as test", stream);
    ADD_FAILURE() << text;
  }
  return module;
}

// Works on the text of the whole module, so comparing two results catches a change anywhere in it,
// not just at @gp.
std::string Print(const Module& module) {
  std::string text;
  raw_string_ostream stream(text);
  module.print(stream, nullptr);
  return text;
}

// Two address spaces are in play and must not be confused: @gp itself lives in space 1, while the
// pointers stored into it come from space 3. Only the type of the held value may change, from ptr
// addrspace(4) to ptr addrspace(3).
TEST(InferAddrSpacesForGlobals, LocalPointersNarrowTheGlobal) {
  LLVMContext ctx;
  auto module = Parse(ctx, R"(
@gp = internal addrspace(1) global ptr addrspace(4) null, align 8
define void @k(ptr addrspace(3) %l, ptr addrspace(1) %out) {
  %flat = addrspacecast ptr addrspace(3) %l to ptr addrspace(4)
  store ptr addrspace(4) %flat, ptr addrspace(1) @gp, align 8
  %p = load ptr addrspace(4), ptr addrspace(1) @gp, align 8
  %v = load i32, ptr addrspace(4) %p
  %q = load volatile ptr addrspace(4), ptr addrspace(1) @gp, align 8
  %w = load i32, ptr addrspace(4) %q
  %s = add i32 %v, %w
  store i32 %s, ptr addrspace(1) %out
  ret void
}
)");
  ASSERT_TRUE(module);
  EXPECT_TRUE(InferAddrSpacesForGlobals(4, *module));
  // verifyModule returns true for a broken module, hence the inverted check. It is fatal because
  // the walk below relies on well-formed uses.
  ASSERT_FALSE(verifyModule(*module, &errs()));
  // The lookup by name comes after the run, so it finds whichever global now bears the name. The
  // second argument admits internal linkage; without it the result would be null here.
  GlobalVariable* gp = module->getGlobalVariable("gp", true);
  ASSERT_NE(gp, nullptr);
  EXPECT_EQ(gp->getValueType(), PointerType::get(ctx, 3));
  EXPECT_EQ(gp->getAddressSpace(), 1u);
  EXPECT_TRUE(gp->hasInternalLinkage());
  EXPECT_EQ(gp->getAlign(), MaybeAlign(8));
  // The null initializer has to be a null of the new pointer type, since an initializer must match
  // the value type of its global.
  EXPECT_TRUE(isa<ConstantPointerNull>(gp->getInitializer()));
  int loads = 0;
  // Direct loads and stores are the only users expected. The cast to LoadInst below asserts on any
  // other kind.
  for (User* user : gp->users()) {
    if (auto* store = dyn_cast<StoreInst>(user)) {
      EXPECT_EQ(store->getValueOperand()->getType(), PointerType::get(ctx, 3));
      continue;
    }
    auto* load = cast<LoadInst>(user);
    ++loads;
    EXPECT_EQ(load->getType(), PointerType::get(ctx, 3));
    // The sole use of a narrowed load must be a cast back to space 4, so that the code reading
    // through the pointer still gets the type it had. The check is fatal because the next line
    // dereferences the first user.
    ASSERT_TRUE(load->hasOneUse());
    auto* back = dyn_cast<AddrSpaceCastInst>(*load->user_begin());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getType(), PointerType::get(ctx, 4));
  }
  // Counts the plain and the volatile load, and so also fails if the walk met no loads at all.
  EXPECT_EQ(loads, 2);
  const std::string text = Print(*module);
  EXPECT_NE(text.find("load volatile ptr addrspace(3)"), std::string::npos) << text;
  // This text matches a load of the generic type from @gp. A store would not match, as its operand
  // name stands between the two types, so stores rely on the type check in the walk.
  EXPECT_EQ(text.find("ptr addrspace(4), ptr addrspace(1) @gp"), std::string::npos) << text;
}

// Each row is a module whose global @gp must be left as it is.
TEST(InferAddrSpacesForGlobals, LeavesOtherGlobalsAlone) {
  struct Case {
    const char* what;
    const char* ir;
  };
  // The rows cover different reasons for refusal: no single specific source space, uses other than
  // a direct load or store, linkage or initialization open to the outside, a non-zero initializer,
  // and accesses that reinterpret the bits. A zero-offset GEP already counts as another use. In
  // the row that stores the local pointer without a cast, narrowing would turn a reinterpretation
  // of bits into a conversion. The last row holds pointers of space 1, which is not the generic
  // space given.
  const Case cases[] = {
      {"two source spaces", R"(
@gp = internal global ptr addrspace(4) null
define void @k(ptr addrspace(3) %l, ptr addrspace(1) %g, i1 %c) {
  %a = addrspacecast ptr addrspace(3) %l to ptr addrspace(4)
  %b = addrspacecast ptr addrspace(1) %g to ptr addrspace(4)
  store ptr addrspace(4) %a, ptr @gp
  store ptr addrspace(4) %b, ptr @gp
  %p = load ptr addrspace(4), ptr @gp
  ret void
})"},
      {"a generic source", R"(
@gp = internal global ptr addrspace(4) null
define void @k(ptr addrspace(4) %f) {
  store ptr addrspace(4) %f, ptr @gp
  ret void
})"},
      {"a use in a call", R"(
@gp = internal global ptr addrspace(4) null
declare void @use(ptr)
define void @k(ptr addrspace(3) %l) {
  %a = addrspacecast ptr addrspace(3) %l to ptr addrspace(4)
  store ptr addrspace(4) %a, ptr @gp
  call void @use(ptr @gp)
  ret void
})"},
      {"a use in a GEP", R"(
@gp = internal global ptr addrspace(4) null
define void @k(ptr addrspace(3) %l) {
  %a = addrspacecast ptr addrspace(3) %l to ptr addrspace(4)
  store ptr addrspace(4) %a, ptr @gp
  %e = getelementptr i8, ptr @gp, i64 0
  %p = load ptr addrspace(4), ptr %e
  ret void
})"},
      {"the global stored as a value", R"(
@gp = internal addrspace(1) global ptr addrspace(4) null
@other = internal global ptr addrspace(1) null
define void @k(ptr addrspace(3) %l) {
  %a = addrspacecast ptr addrspace(3) %l to ptr addrspace(4)
  store ptr addrspace(4) %a, ptr addrspace(1) @gp
  store ptr addrspace(1) @gp, ptr @other
  ret void
})"},
      {"external linkage", R"(
@gp = global ptr addrspace(4) null
define void @k(ptr addrspace(3) %l) {
  %a = addrspacecast ptr addrspace(3) %l to ptr addrspace(4)
  store ptr addrspace(4) %a, ptr @gp
  ret void
})"},
      {"externally initialized", R"(
@gp = internal externally_initialized global ptr addrspace(4) null
define void @k(ptr addrspace(3) %l) {
  %a = addrspacecast ptr addrspace(3) %l to ptr addrspace(4)
  store ptr addrspace(4) %a, ptr @gp
  ret void
})"},
      {"a non-zero initializer", R"(
@x = internal addrspace(3) global i32 0
@gp = internal global ptr addrspace(4) addrspacecast (ptr addrspace(3) @x to ptr addrspace(4))
define void @k(ptr addrspace(3) %l) {
  %a = addrspacecast ptr addrspace(3) %l to ptr addrspace(4)
  store ptr addrspace(4) %a, ptr @gp
  ret void
})"},
      {"no stores", R"(
@gp = internal global ptr addrspace(4) null
define ptr addrspace(4) @k() {
  %p = load ptr addrspace(4), ptr @gp
  ret ptr addrspace(4) %p
})"},
      {"an i64 load", R"(
@gp = internal global ptr addrspace(4) null
define i64 @k(ptr addrspace(3) %l) {
  %a = addrspacecast ptr addrspace(3) %l to ptr addrspace(4)
  store ptr addrspace(4) %a, ptr @gp
  %bits = load i64, ptr @gp
  ret i64 %bits
})"},
      {"an i64 store", R"(
@gp = internal global ptr addrspace(4) null
define ptr addrspace(4) @k(i64 %bits) {
  store i64 %bits, ptr @gp
  %p = load ptr addrspace(4), ptr @gp
  ret ptr addrspace(4) %p
})"},
      {"a local pointer stored as its own bits", R"(
@gp = internal global ptr addrspace(4) null
define ptr addrspace(4) @k(ptr addrspace(3) %l) {
  store ptr addrspace(3) %l, ptr @gp
  %p = load ptr addrspace(4), ptr @gp
  ret ptr addrspace(4) %p
})"},
      {"a value type in another space", R"(
@gp = internal global ptr addrspace(1) null
define void @k(ptr addrspace(3) %l) {
  %a = addrspacecast ptr addrspace(3) %l to ptr addrspace(1)
  store ptr addrspace(1) %a, ptr @gp
  ret void
})"},
  };
  for (const Case& c : cases) {
    // Each row gets its own context, declared before the module so that the module is destroyed
    // first.
    LLVMContext ctx;
    auto module = Parse(ctx, c.ir);
    ASSERT_TRUE(module) << c.what;
    // The snapshot is printed from the parsed module rather than taken from the row, so
    // differences of formatting between the source text and the printer cannot matter.
    const std::string before = Print(*module);
    EXPECT_FALSE(InferAddrSpacesForGlobals(4, *module)) << c.what;
    // The return value alone would not reveal a pass that altered the module and still reported no
    // change.
    EXPECT_EQ(Print(*module), before) << c.what;
  }
}

} // namespace
