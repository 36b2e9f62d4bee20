//===- CoerceTypesJitTest.cpp - Structures by value across the JIT boundary ===//
//
// After "sycl-kernel-coerce-types" a function taking a structure `byval`
// follows the C calling convention of x86-64 Linux for the structures that
// travel in registers: host code calls the JIT'd function through a C
// function pointer, and JIT'd code calls a host function, with the
// structure by value, and every field arrives intact. Each case runs with
// the passes alone and again with O2 after them (the helper stays
// out of line).
//
//===----------------------------------------------------------------------===//

#include "IRFixtures.h"
#include "KernelPassHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace llvm;

namespace {

struct FF {
  float A, B;
};
struct FFF {
  float A, B, C;
};
struct DI {
  double D;
  int32_t I;
};
struct IF {
  int32_t I;
  float F;
};
struct CCC {
  int8_t A, B, C;
};
struct PL {
  void *P;
  int64_t L;
};
struct LL {
  int64_t A, B;
};
struct IAF {
  int32_t I;
  float F[2];
};
struct CFF {
  int8_t C;
  float A, B;
};
struct SC {
  int16_t S;
  int8_t C;
};
struct FD {
  float F;
  double D;
};
struct A3F {
  float F[3];
};
struct DD {
  double A, B;
};
struct NestedFI {
  struct {
    float F;
  } Inner;
  int32_t I;
};

// Bytes that belong to fields (not padding), per structure.
template <class S> bool sameFields(const S &a, const S &b);
#define SAME_BYTES(S)                                                          \
  template <> bool sameFields(const S &a, const S &b) {                       \
    return std::memcmp(&a, &b, sizeof(S)) == 0;                                \
  }
SAME_BYTES(FF)
SAME_BYTES(FFF)
SAME_BYTES(IF)
SAME_BYTES(CCC)
SAME_BYTES(PL)
SAME_BYTES(LL)
SAME_BYTES(IAF)
SAME_BYTES(A3F)
SAME_BYTES(DD)
SAME_BYTES(NestedFI)
#undef SAME_BYTES
template <> bool sameFields(const DI &a, const DI &b) { return a.D == b.D && a.I == b.I; }
template <> bool sameFields(const CFF &a, const CFF &b) {
  return a.C == b.C && a.A == b.A && a.B == b.B;
}
template <> bool sameFields(const SC &a, const SC &b) { return a.S == b.S && a.C == b.C; }
template <> bool sameFields(const FD &a, const FD &b) { return a.F == b.F && a.D == b.D; }

template <class S> S received;

template <class S> void hostTake(S s) { received<S> = s; }

struct Case {
  const char *Name;
  const char *IRType;
  unsigned Size;
  unsigned Align;
  /// The host function the JIT'd code calls with the structure by value.
  const void *HostTake;
  /// Runs the round trips against `jit`; gtest failures name the case.
  void (*Check)(harness::KernelJit &jit);
};

template <class S> S sample() {
  S s;
  std::memset(&s, 0, sizeof s);
  auto *bytes = reinterpret_cast<unsigned char *>(&s);
  for (unsigned i = 0; i < sizeof s; ++i)
    bytes[i] = static_cast<unsigned char>(0x11 + 7 * i);
  return s;
}
template <> FF sample() { return {1.5f, -2.25f}; }
template <> FFF sample() { return {1.5f, -2.25f, 3.125f}; }
template <> DI sample() { return {-6.5, 0x12345678}; }
template <> IF sample() { return {-77, 0.375f}; }
template <> CFF sample() { return {-3, 4.5f, -5.75f}; }
template <> SC sample() { return {-1234, 99}; }
template <> FD sample() { return {8.25f, -1e300}; }
template <> DD sample() { return {1e-300, -7.0}; }
template <> PL sample() { return {reinterpret_cast<void *>(0x0123456789abcdefull), -42}; }

template <class S> void roundTrips(harness::KernelJit &jit) {
  const S value = sample<S>();

  // Host to JIT: the coerced helper copies what it got.
  auto *copy = jit.lookupFunction<void(S *, S)>("copy");
  ASSERT_NE(copy, nullptr);
  S out;
  std::memset(&out, 0xcd, sizeof out);
  copy(&out, value);
  EXPECT_TRUE(sameFields(out, value)) << "host -> JIT";

  // JIT to host: the coerced declaration reaches a C function.
  auto *pass = jit.lookupFunction<void(const S *)>("pass_to_host");
  ASSERT_NE(pass, nullptr);
  std::memset(&received<S>, 0xcd, sizeof(S));
  pass(&value);
  EXPECT_TRUE(sameFields(received<S>, value)) << "JIT -> host";
}

#define CASE(S, IR)                                                            \
  Case {                                                                       \
    #S, IR, sizeof(S), alignof(S), reinterpret_cast<const void *>(&hostTake<S>), \
        &roundTrips<S>                                                         \
  }

const Case Cases[] = {
    CASE(FF, "{ float, float }"),
    CASE(FFF, "{ float, float, float }"),
    CASE(DI, "{ double, i32 }"),
    CASE(IF, "{ i32, float }"),
    CASE(CCC, "{ i8, i8, i8 }"),
    CASE(PL, "{ ptr, i64 }"),
    CASE(LL, "{ i64, i64 }"),
    CASE(IAF, "{ i32, [2 x float] }"),
    CASE(CFF, "{ i8, float, float }"),
    CASE(SC, "{ i16, i8 }"),
    CASE(FD, "{ float, double }"),
    CASE(A3F, "{ [3 x float] }"),
    CASE(DD, "{ double, double }"),
    CASE(NestedFI, "{ { float }, i32 }"),
};
#undef CASE

std::string moduleFor(const Case &c) {
  const std::string size = std::to_string(c.Size), align = std::to_string(c.Align);
  return std::string(X86Layout) + "%S = type " + c.IRType + R"(
declare void @host_take(ptr byval(%S) align )" + align + R"()
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)

define void @copy(ptr %out, ptr byval(%S) align )" + align + R"( %s) noinline {
  call void @llvm.memcpy.p0.p0.i64(ptr %out, ptr %s, i64 )" + size + R"(, i1 false)
  ret void
}

define void @pass_to_host(ptr %in) {
  call void @host_take(ptr byval(%S) align )" + align + R"( %in)
  ret void
}
)";
}

TEST(CoerceTypesJit, StructuresByValueCrossTheBoundaryIntact) {
  for (const char *pipeline : {"sycl-kernel-coerce-types", "sycl-kernel-coerce-types,default<O2>"})
    for (const Case &c : Cases) {
      SCOPED_TRACE(std::string(c.Name) + " " + c.IRType + ", " + pipeline);
      auto context = std::make_unique<LLVMContext>();
      std::unique_ptr<Module> M = parseIR(*context, moduleFor(c));
      ASSERT_TRUE(M);
      harness::PassRun run = harness::runPasses(*M, pipeline);
      ASSERT_EQ(run.PipelineError, "");
      ASSERT_FALSE(run.SawError);
      // The helper no longer takes its structure through memory.
      for (const Argument &arg : M->getFunction("copy")->args())
        EXPECT_FALSE(arg.hasByValAttr());
      harness::KernelJit jit;
      ASSERT_EQ(jit.error(), "");
      ASSERT_EQ(jit.defineSymbol("host_take", c.HostTake), "");
      ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
      c.Check(jit);
    }
}

} // namespace
