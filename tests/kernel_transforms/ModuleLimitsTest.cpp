// What a module from outside must keep to before any pass sees it: each
// limit holds exactly at its value and refuses one past it, with a message
// that says what and where.

#include "IRFixtures.h"

#include "ModuleLimits.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <string>

using namespace llvm;

namespace {

struct Case {
  const char *name;
  std::string ir;
  const char *error; // empty: accepted
};

void expectTable(const Case *cases, size_t count,
                 bool (*check)(const Module &, std::string &)) {
  for (size_t i = 0; i < count; ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.name);
    LLVMContext context;
    std::unique_ptr<Module> M = parseIR(context, std::string(X86Layout) + c.ir);
    ASSERT_TRUE(M);
    std::string error;
    const bool accepted = check(*M, error);
    if (*c.error == '\0') {
      EXPECT_TRUE(accepted) << error;
    } else {
      EXPECT_FALSE(accepted);
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
  }
}

bool moduleLimits(const Module &M, std::string &error) {
  return ModuleLimits::checkModuleLimits(M, /*MaxConstantBytes=*/64, error);
}

} // namespace

TEST(ModuleLimits, NamesUnrollCountsAndConstantData) {
  const Case cases[] = {
      {"a plain kernel", "define spir_kernel void @k() { ret void }", ""},
      {"a kernel named byte 1", "define spir_kernel void @\"\\01\"() { ret void }",
       "the function \"\\01\" has a name that starts with byte 1"},
      {"a helper named byte 1 and more",
       "define void @\"\\01helper\"() { ret void }",
       "the function \"\\01helper\" has a name that starts with byte 1"},
      {"a variable named byte 1", "@\"\\01v\" = global i32 0",
       "the variable \"\\01v\" has a name"},
      {"a kernel without a name", "define spir_kernel void @0() { ret void }",
       "a kernel of the program has no name"},
      {"a helper without a name", "define void @0() { ret void }", ""},
      {"control bytes in a name", "define spir_kernel void @\"k\\02\\7F\"() { ret void }", ""},
      {"an unroll count of 4096", "define spir_kernel void @k(i32 %n) {\nentry:\n  br label %l\n"
                                   "l:\n  br label %l, !llvm.loop !0\n}\n"
                                   "!0 = distinct !{!0, !1}\n!1 = !{!\"llvm.loop.unroll.count\", i32 4096}\n",
       ""},
      {"an unroll count of 4097", "define spir_kernel void @k(i32 %n) {\nentry:\n  br label %l\n"
                                   "l:\n  br label %l, !llvm.loop !0\n}\n"
                                   "!0 = distinct !{!0, !1}\n!1 = !{!\"llvm.loop.unroll.count\", i32 4097}\n",
       "a loop of \"k\" asks to be unrolled 4097 times, more than the limit of 4096"},
      {"a pragma of a hundred million",
       "define spir_kernel void @k(i32 %n) {\nentry:\n  br label %l\n"
       "l:\n  br label %l, !llvm.loop !0\n}\n"
       "!0 = distinct !{!0, !1}\n!1 = !{!\"llvm.loop.unroll.count\", i32 100000000}\n",
       "asks to be unrolled 100000000 times"},
      {"an unroll-and-jam count past the limit",
       "define spir_kernel void @k(i32 %n) {\nentry:\n  br label %l\n"
       "l:\n  br label %l, !llvm.loop !0\n}\n"
       "!0 = distinct !{!0, !1}\n!1 = !{!\"llvm.loop.unroll_and_jam.count\", i64 1099511627776}\n",
       "asks to be unrolled 1099511627776 times"},
      {"constant data at the limit", "@c = addrspace(2) constant [16 x i32] zeroinitializer", ""},
      {"constant data one byte past it",
       "@c = addrspace(2) constant [16 x i32] zeroinitializer\n@d = addrspace(2) constant i8 0",
       "the program's constant data takes 65 bytes, more than CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE (64 bytes)"},
      {"a gibibyte of constant data", "@c = addrspace(2) constant [268435456 x i32] zeroinitializer",
       "takes 1073741824 bytes"},
      {"global data is not constant data", "@g = addrspace(1) global [1024 x i32] zeroinitializer", ""},
      {"a declared constant takes no space", "@c = external addrspace(2) constant [1024 x i32]", ""},
  };
  expectTable(cases, std::size(cases), moduleLimits);
}

TEST(ModuleLimits, IntegerWidthsAndVectorLengths) {
  const Case cases[] = {
      {"OpenCL C's types", "define spir_kernel void @k(<16 x float> %v, i64 %l, <3 x i8> %c) { ret void }", ""},
      {"128 bits", "define void @f(i128 %x) { ret void }", ""},
      {"129 bits in a parameter", "define void @f(i129 %x) { ret void }",
       "the program uses a 129-bit integer, wider than the 128 bits OpenCL C allows"},
      {"8388608 bits in an instruction",
       "define void @f(i32 %x) {\n  %w = zext i32 %x to i8388608\n  ret void\n}",
       "uses a 8388608-bit integer"},
      {"17 components in a return type", "define <17 x i32> @f() { ret <17 x i32> zeroinitializer }",
       "the program uses a vector of 17 components, more than the 16 OpenCL C allows"},
      {"a million components behind a pointer",
       "define void @f(ptr %p) {\n  %v = load <1048576 x i32>, ptr %p\n  ret void\n}",
       "a vector of 1048576 components"},
      {"inside a global's struct", "@g = global { i32, [2 x <32 x i8>] } zeroinitializer",
       "a vector of 32 components"},
      {"as an alloca's type", "define void @f() {\n  %a = alloca [4 x i256]\n  ret void\n}",
       "a 256-bit integer"},
      {"as a GEP's source type",
       "define ptr @f(ptr %p) {\n  %q = getelementptr <64 x i1>, ptr %p, i64 1\n  ret ptr %q\n}",
       "a vector of 64 components"},
  };
  expectTable(cases, std::size(cases), ModuleLimits::checkTypeLimits);
}
