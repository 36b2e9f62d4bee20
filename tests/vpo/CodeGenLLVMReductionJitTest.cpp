// SIMD loops with reduction and lastprivate clauses, run through
// "vplan-vec" for the host's processor and JIT-compiled, against the same
// loops left scalar. Each loop reads its start value from the result slot
// and writes the final value back; the start is never the identity.
// Integer results must be equal bit for bit; float sums and products
// within the rounding of a lane-wise sum, and the same bits on every run.

#include "HostJitModule.h"
#include "OptionOverride.h"

#include "Vectorizer/CodeGenLLVM.h"
#include "Vectorizer/VPlan/VPInstruction.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/TargetParser/Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace llvm;

namespace llvm::vpo {
extern cl::opt<bool> BlendMaskedPrivateStores;
} // namespace llvm::vpo

namespace {

enum class Elt { I32, F32 };

/// One reduction: the clause's operator, the update of the loop, and how
/// results are compared.
struct ReductionCase {
  const char *Name;
  Elt Type;
  /// The clause's operator and modifiers.
  const char *Clause;
  /// The update, with %s the running value and %v the element.
  const char *Update;
  enum Compare { Bits, Rounding, SameValue } Cmp;
  /// The value the exit block's PHI takes from the loop.
  const char *LiveOut = "%s.next";
};

const ReductionCase Reductions[] = {
    {"add", Elt::I32, "ADD:TYPED", "%s.next = add i32 %s, %v", ReductionCase::Bits},
    {"sub", Elt::I32, "SUB:TYPED", "%s.next = sub i32 %s, %v", ReductionCase::Bits},
    {"mul", Elt::I32, "MUL:TYPED", "%s.next = mul i32 %s, %v", ReductionCase::Bits},
    {"and", Elt::I32, "BAND:TYPED", "%s.next = and i32 %s, %v", ReductionCase::Bits},
    {"or", Elt::I32, "BOR:TYPED", "%s.next = or i32 %s, %v", ReductionCase::Bits},
    {"xor", Elt::I32, "BXOR:TYPED", "%s.next = xor i32 %s, %v", ReductionCase::Bits},
    {"smax", Elt::I32, "MAX:TYPED", "%s.next = call i32 @llvm.smax.i32(i32 %s, i32 %v)",
     ReductionCase::Bits},
    {"umin", Elt::I32, "MIN:TYPED.UNSIGNED", "%s.next = call i32 @llvm.umin.i32(i32 %s, i32 %v)",
     ReductionCase::Bits},
    {"fadd", Elt::F32, "ADD:TYPED", "%s.next = fadd float %s, %v", ReductionCase::Rounding},
    {"fadd_reassoc", Elt::F32, "ADD:TYPED", "%s.next = fadd reassoc float %s, %v",
     ReductionCase::Rounding},
    {"fsub", Elt::F32, "SUB:TYPED", "%s.next = fsub float %s, %v", ReductionCase::Rounding},
    {"fmul", Elt::F32, "MUL:TYPED", "%s.next = fmul float %s, %v", ReductionCase::Rounding},
    {"fmul_reassoc", Elt::F32, "MUL:TYPED", "%s.next = fmul reassoc float %s, %v",
     ReductionCase::Rounding},
    // Which of two equal zeros maxnum returns is not fixed.
    {"maxnum", Elt::F32, "MAX:TYPED", "%s.next = call float @llvm.maxnum.f32(float %s, float %v)",
     ReductionCase::SameValue},
    // A conditional update: the select keeps the running value on the
    // lanes whose element is not positive.
    {"cond_add", Elt::I32, "ADD:TYPED",
     "%pos = icmp sgt i32 %v, 0\n  %sum = add i32 %s, %v\n"
     "  %s.next = select i1 %pos, i32 %sum, i32 %s",
     ReductionCase::Bits},
    {"minimum", Elt::F32, "MIN:TYPED", "%s.next = call float @llvm.minimum.f32(float %s, float %v)",
     ReductionCase::Bits},
};

/// Loops whose lanes cannot be folded by the clause's operation (the
/// clause names another operation than the loop performs, or the running
/// value is scaled each iteration) must stay scalar. A running value
/// stored every iteration is the lane's private copy under the clause, so
/// only the final value must match there.
const ReductionCase Mismatched[] = {
    {"signed_min_clause_unsigned_update", Elt::I32, "MIN:TYPED",
     "%s.next = call i32 @llvm.umin.i32(i32 %s, i32 %v)", ReductionCase::Bits},
    {"element_minus_running", Elt::I32, "SUB:TYPED", "%s.next = sub i32 %v, %s",
     ReductionCase::Bits},
    {"sum_clause_product_update", Elt::I32, "ADD:TYPED", "%s.next = mul i32 %s, %v",
     ReductionCase::Bits},
    {"running_value_scaled", Elt::I32, "ADD:TYPED",
     "%s.twice = shl i32 %s, 1\n  %s.next = add i32 %s.twice, %v", ReductionCase::Bits},
    // A select that resets the running value: it would reset one lane's
    // partial sum only.
    {"running_value_reset", Elt::I32, "ADD:TYPED",
     "%neg = icmp slt i32 %v, 0\n  %sum = add i32 %s, %v\n"
     "  %s.next = select i1 %neg, i32 0, i32 %sum",
     ReductionCase::Bits},
    {"running_value_stored", Elt::I32, "ADD:TYPED",
     "%s.next = add i32 %s, %v\n  store i32 %s.next, ptr %p, align 4", ReductionCase::Bits},
    // The value before the last update: the lanes' fold has it nowhere.
    {"header_phi_live_out", Elt::I32, "ADD:TYPED", "%s.next = add i32 %s, %v", ReductionCase::Bits,
     "%s"},
    {"header_phi_live_out_max", Elt::I32, "MAX:TYPED",
     "%s.next = call i32 @llvm.smax.i32(i32 %s, i32 %v)", ReductionCase::Bits, "%s"},
};

const char *typeName(Elt T) { return T == Elt::I32 ? "i32" : "float"; }

/// A trip count `reductionLoop` reads at run time from `@rt.count`.
constexpr unsigned RuntimeTripCount = ~0u;

/// `void name(ptr a, ptr res)`: res[0] = reduce(res[0], a[0 .. TC)). A
/// count of 0 skips the loop from its preheader; `RuntimeTripCount` makes
/// "<name>_rt", which runs `@rt.count` iterations, skipping the region
/// when it holds 0 (the guard of a front end's canonical loop).
std::string reductionLoop(const ReductionCase &C, unsigned VF, unsigned TC) {
  const bool Runtime = TC == RuntimeTripCount;
  std::string Ty = typeName(C.Type);
  std::string Zero = C.Type == Elt::I32 ? "0" : "0.0";
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << C.Name << "_" << (Runtime ? std::string("rt") : std::to_string(TC))
     << "(ptr %a, ptr %res) {\n"
     << "entry:\n  %sp = alloca " << Ty << "\n  %s0 = load " << Ty << ", ptr %res\n"
     << "  store " << Ty << " %s0, ptr %sp\n"
     << (Runtime ? "  %n = load i64, ptr @rt.count\n  %none = icmp eq i64 %n, 0\n"
                   "  br i1 %none, label %done, label %region\n"
                 : "  br label %region\n")
     << "region:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), \"QUAL.OMP.REDUCTION." << C.Clause
     << "\"(ptr %sp, " << Ty << " " << Zero << ", i32 1) ]\n"
     << "  br label %ph\nph:\n  %st = load " << Ty << ", ptr %sp\n"
     << (TC ? "  br label %loop\n" : "  br i1 false, label %loop, label %exit\n")
     << "loop:\n  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]\n"
     << "  %s = phi " << Ty << " [ %st, %ph ], [ %s.next, %loop ]\n"
     << "  %p = getelementptr inbounds " << Ty << ", ptr %a, i64 %i\n"
     << "  %v = load " << Ty << ", ptr %p, align 4\n  " << C.Update << "\n"
     << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, "
     << (Runtime ? std::string("%n") : std::to_string(TC)) << "\n"
     << "  br i1 %c, label %loop, label %exit\nexit:\n"
     << "  %s.l = phi " << Ty << " [ " << C.LiveOut << ", %loop ]"
     << (TC ? "" : ", [ %st, %ph ]") << "\n  store " << Ty << " %s.l, ptr %sp\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << (Runtime ? "  br label %done\ndone:\n" : "")
     << "  %r = load " << Ty << ", ptr %sp\n  store " << Ty << " %r, ptr %res\n"
     << "  ret void\n}\n";
  return S;
}

/// The latch's loop ID `!Id`, none for 0.
std::string loopIdSuffix(unsigned Id) {
  return Id ? ", !llvm.loop !" + std::to_string(Id) : std::string();
}

/// The simdlen clause VF, then a comma; nothing for a loop with an ID,
/// whose pragmas give the factor (the clause would also add plans for
/// smaller factors, which a vector remainder pragma could then pick).
std::string simdlenClause(unsigned VF, unsigned LoopId) {
  return LoopId ? std::string() : "\"QUAL.OMP.SIMDLEN\"(i32 " + std::to_string(VF) + "), ";
}

/// A last private written every iteration, and the induction used after
/// the loop: res[0] = a[TC - 1] * 3, res[1] = TC. A loop ID, when given,
/// is `LoopId`.
std::string lastPrivateLoop(unsigned VF, unsigned TC, unsigned LoopId = 0) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @lastprivate_" << TC << "(ptr %a, ptr %res) {\n"
     << "entry:\n  %x = alloca i32\n  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << simdlenClause(VF, LoopId)
     << "\"QUAL.OMP.LASTPRIVATE:TYPED\"(ptr %x, i32 0, i32 1) ]\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]\n"
     << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n"
     << "  %v = load i32, ptr %p, align 4\n  %w = mul i32 %v, 3\n"
     << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, " << TC << "\n"
     << "  br i1 %c, label %loop, label %exit" << loopIdSuffix(LoopId) << "\nexit:\n"
     << "  %w.l = phi i32 [ %w, %loop ]\n  %n.l = phi i64 [ %i.next, %loop ]\n"
     << "  store i32 %w.l, ptr %x\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  %r = load i32, ptr %x\n  store i32 %r, ptr %res\n"
     << "  %n32 = trunc i64 %n.l to i32\n  %r1 = getelementptr inbounds i32, ptr %res, i64 1\n"
     << "  store i32 %n32, ptr %r1\n  ret void\n}\n";
  return S;
}

/// Last privates kept in memory: an array of three i32 (copied whole from
/// the last lane), a non-POD struct with a constructor, a copy assignment
/// and a destructor that count their calls, and an array of three such
/// structs: res = the private after the last iteration. Loop IDs, when
/// given, are `LoopId`, `LoopId` + 1 and `LoopId` + 2. With `RuntimeCount`
/// the loops, named "<kind>_rt", run the count `@rt.count` holds.
std::string memoryLastPrivateLoops(unsigned VF, unsigned TC, unsigned LoopId = 0,
                                   bool RuntimeCount = false) {
  std::string S;
  raw_string_ostream OS(S);
  unsigned NextId = LoopId;
  auto Loop = [&](const char *Name, const char *Ty, const char *Clause, const char *Body,
                  unsigned Bytes) {
    const std::string Id = loopIdSuffix(LoopId ? NextId++ : 0);
    OS << "define void @" << Name << "_" << (RuntimeCount ? "rt" : std::to_string(TC))
       << "(ptr %a, ptr %res) {\n"
       << "entry:\n  %x = alloca " << Ty << ", align 4\n"
       << (RuntimeCount ? "  %n = load i64, ptr @rt.count\n" : "") << "  br label %region\nregion:\n"
       << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
       << simdlenClause(VF, LoopId) << Clause << " ]\n  br label %loop\n"
       << "loop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]\n"
       << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n"
       << "  %v = load i32, ptr %p, align 4\n  store i32 %v, ptr %x, align 4\n"
       << "  %e1 = getelementptr inbounds i32, ptr %x, i64 1\n"
       << "  %it = trunc i64 %i to i32\n  store i32 %it, ptr %e1, align 4\n" << Body
       << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, "
       << (RuntimeCount ? "%n" : std::to_string(TC)) << "\n"
       << "  br i1 %c, label %loop, label %exit" << Id << "\nexit:\n"
       << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
       << "  call void @llvm.memcpy.p0.p0.i64(ptr %res, ptr %x, i64 " << Bytes
       << ", i1 false)\n  ret void\n}\n";
  };
  Loop("array_last", "[3 x i32]", "\"QUAL.OMP.LASTPRIVATE:TYPED\"(ptr %x, i32 0, i32 3)",
       "  %e2 = getelementptr inbounds [3 x i32], ptr %x, i64 0, i64 2\n"
       "  %w = mul i32 %v, 3\n  store i32 %w, ptr %e2, align 4\n",
       12);
  Loop("nonpod_last", "%pair",
       "\"QUAL.OMP.LASTPRIVATE:NONPOD.TYPED\"(ptr %x, %pair zeroinitializer, i32 1, "
       "ptr @pair_ctor, ptr @pair_assign, ptr @pair_dtor)",
       "", 8);
  // Every iteration writes the first field of each element.
  Loop("nonpod_array_last", "[3 x %pair]",
       "\"QUAL.OMP.LASTPRIVATE:NONPOD.TYPED\"(ptr %x, %pair zeroinitializer, i32 3, "
       "ptr @pair_ctor, ptr @pair_assign, ptr @pair_dtor)",
       "  %e2 = getelementptr inbounds i32, ptr %x, i64 2\n  %w = mul i32 %v, 3\n"
       "  store i32 %w, ptr %e2, align 4\n"
       "  %e4 = getelementptr inbounds i32, ptr %x, i64 4\n  store i32 %it, ptr %e4, align 4\n",
       24);
  return S;
}

/// Two reductions in one loop, the sum updated only on the lanes whose
/// element is positive (a branch, merged after the loop body), the signed
/// maximum on every lane: res[0] += a[i] if a[i] > 0, res[1] = max.
std::string twoReductionsLoop(unsigned VF, unsigned TC) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @two_reductions_" << TC << "(ptr %a, ptr %res) {\n"
     << "entry:\n  %sp = getelementptr inbounds i32, ptr %res, i64 0\n"
     << "  %mp = getelementptr inbounds i32, ptr %res, i64 1\n  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), "
     << "\"QUAL.OMP.REDUCTION.ADD:TYPED\"(ptr %sp, i32 0, i32 1), "
     << "\"QUAL.OMP.REDUCTION.MAX:TYPED\"(ptr %mp, i32 0, i32 1) ]\n  br label %ph\n"
     << "ph:\n  %s0 = load i32, ptr %sp\n  %m0 = load i32, ptr %mp\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]\n"
     << "  %s = phi i32 [ %s0, %ph ], [ %s.next, %latch ]\n"
     << "  %m = phi i32 [ %m0, %ph ], [ %m.next, %latch ]\n"
     << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n"
     << "  %v = load i32, ptr %p, align 4\n"
     << "  %m.next = call i32 @llvm.smax.i32(i32 %m, i32 %v)\n"
     << "  %pos = icmp sgt i32 %v, 0\n  br i1 %pos, label %then, label %latch\n"
     << "then:\n  %sum = add i32 %s, %v\n  br label %latch\n"
     << "latch:\n  %s.next = phi i32 [ %sum, %then ], [ %s, %loop ]\n"
     << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, " << TC << "\n"
     << "  br i1 %c, label %loop, label %exit\nexit:\n"
     << "  %s.l = phi i32 [ %s.next, %latch ]\n  %m.l = phi i32 [ %m.next, %latch ]\n"
     << "  store i32 %s.l, ptr %sp\n  store i32 %m.l, ptr %mp\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  ret void\n}\n";
  return S;
}

const char *const Declarations = R"(
%pair = type { i32, i32 }
@ctor.calls = global i32 0
@assign.calls = global i32 0
@dtor.calls = global i32 0
@rt.count = global i64 1
define void @pair_ctor(ptr %p) {
  store i32 -1, ptr %p
  %n = load i32, ptr @ctor.calls
  %n1 = add i32 %n, 1
  store i32 %n1, ptr @ctor.calls
  ret void
}
define void @pair_assign(ptr %d, ptr %s) {
  call void @llvm.memcpy.p0.p0.i64(ptr %d, ptr %s, i64 8, i1 false)
  %n = load i32, ptr @assign.calls
  %n1 = add i32 %n, 1
  store i32 %n1, ptr @assign.calls
  ret void
}
define void @pair_dtor(ptr %p) {
  %n = load i32, ptr @dtor.calls
  %n1 = add i32 %n, 1
  store i32 %n1, ptr @dtor.calls
  ret void
}
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @llvm.smax.i32(i32, i32)
declare i32 @llvm.umin.i32(i32, i32)
declare float @llvm.maxnum.f32(float, float)
declare float @llvm.minimum.f32(float, float)
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)
)";

/// Trip counts: the factor divides the first two; the last three leave a
/// remainder. 1 and VF - 1 never fill a vector: those loops run one masked
/// vector iteration. 2 VF + 3 runs the vector loop, then the source loop as
/// the remainder, resumed from the reductions' finals; a last private in
/// memory gets the vector loop's last lane, which the remainder then
/// overwrites with its own last iteration. 1000 is 125 VF at VF 8, and at
/// VF 16 a count with a remainder of half a vector.
std::vector<unsigned> tripCounts(unsigned VF) {
  std::vector<unsigned> Counts{VF, VF * 125, 1, VF - 1, 2 * VF + 3};
  if (VF * 125 != 1000)
    Counts.push_back(1000);
  return Counts;
}

std::string moduleFor(unsigned VF) {
  std::string M = Declarations;
  for (unsigned TC : tripCounts(VF)) {
    for (const ReductionCase &C : Reductions)
      M += reductionLoop(C, VF, TC);
    M += lastPrivateLoop(VF, TC);
    M += memoryLastPrivateLoops(VF, TC);
    M += twoReductionsLoop(VF, TC);
  }
  for (const ReductionCase &C : Mismatched)
    M += reductionLoop(C, VF, VF * 125);
  for (const ReductionCase &C : Reductions) {
    M += reductionLoop(C, VF, 0);
    M += reductionLoop(C, VF, RuntimeTripCount);
  }
  return M;
}

using LoopFn = void(void *, void *);

using Compiled = vpo_test::HostJitModule;

/// The module for `VF`, with "vplan-vec" run when `Vectorise`, in a JIT of
/// its own.
Compiled compile(unsigned VF, bool Vectorise) {
  return vpo_test::compileForHost(
      moduleFor(VF), Vectorise ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)"
                               : "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
}

LoopFn *lookup(Compiled &C, const std::string &Name) {
  Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Name);
  if (!Addr) {
    consumeError(Addr.takeError());
    return nullptr;
  }
  return Addr->toPtr<LoopFn *>();
}

float asFloat(uint32_t U) {
  float F;
  std::memcpy(&F, &U, 4);
  return F;
}
uint32_t asBits(float F) {
  uint32_t U;
  std::memcpy(&U, &F, 4);
  return U;
}

/// Inputs that exercise each reduction: integers with every bit pattern,
/// floats near 1 (products stay finite), and for min/max NaNs and zeros of
/// both signs among them.
/// For the integer min and max, lane 0's elements are negative as signed
/// values and the other lanes' positive: a fold of the lanes with the
/// wrong signedness picks the wrong lane.
std::vector<uint32_t> inputs(const ReductionCase &C, unsigned N, unsigned VF) {
  std::mt19937 Random(20261229u);
  std::vector<uint32_t> A(N);
  std::string Name = C.Name;
  for (unsigned I = 0; I < N; ++I) {
    if (C.Type == Elt::I32) {
      A[I] = Random();
      if (Name == "smax" || Name == "umin")
        A[I] = I % VF == 0 ? A[I] | 0x80000000u : A[I] & 0x7fffffffu;
      else if (Name == "and")
        A[I] |= Random() | Random();
      else if (Name == "or")
        A[I] &= Random() & Random();
      continue;
    }
    float F = 0.75f + float(Random() % 1024) / 2048.0f;
    if (Random() % 2)
      F = -F;
    if (Name == "maxnum" || Name == "minimum") {
      switch (Random() % 8) {
      case 0:
        F = std::nanf("");
        break;
      case 1:
        F = 0.0f;
        break;
      case 2:
        F = -0.0f;
        break;
      default:
        F *= 100.0f;
      }
    }
    A[I] = asBits(F);
  }
  return A;
}

/// A start value unlike any identity.
uint32_t startValue(const ReductionCase &C) {
  std::string Name = C.Name;
  if (Name == "smax" || Name == "umin")
    return 0xfffffff0u;
  return C.Type == Elt::I32 ? 0x5a5a1234u : asBits(1.5f);
}

/// Runs the scalar loop `S` and the vector loop `V` (twice) of `C` over
/// `A` from the start value and compares the results as `C` asks; the
/// vector loop's two runs must be bit-equal.
void expectScalarLoopsResult(const ReductionCase &C, LoopFn *S, LoopFn *V,
                             std::vector<uint32_t> &A, const std::string &Name) {
  uint32_t RS = startValue(C), RV = RS, RV2 = RS;
  S(A.data(), &RS);
  V(A.data(), &RV);
  V(A.data(), &RV2);
  EXPECT_EQ(RV, RV2) << Name << ": two runs differ";
  switch (C.Cmp) {
  case ReductionCase::Bits:
    EXPECT_EQ(RS, RV) << Name;
    break;
  case ReductionCase::SameValue:
    EXPECT_TRUE(asFloat(RS) == asFloat(RV) || (std::isnan(asFloat(RS)) && std::isnan(asFloat(RV))))
        << Name << ": " << asFloat(RS) << " against " << asFloat(RV);
    break;
  case ReductionCase::Rounding: {
    // Either order of a sum of TC terms is off the exact sum by at most
    // TC roundings of the magnitude summed; a product by TC relative
    // roundings.
    float X = asFloat(RS), Y = asFloat(RV);
    double Magnitude = std::fabs(asFloat(startValue(C)));
    for (uint32_t U : A)
      Magnitude += std::fabs(asFloat(U));
    bool Product = std::string(C.Name).find("mul") != std::string::npos;
    double Tol = 2.0 * (A.size() + 1) * 1.2e-7 * (Product ? std::fabs(X) : Magnitude);
    EXPECT_LE(std::fabs(X - Y), Tol) << Name << ": " << X << " against " << Y;
    break;
  }
  }
}

/// The factor, and whether the ScalVec-driven generator ("vplan-enable-sva-cg")
/// makes the vector code: every table runs with either generator.
struct JitParam {
  unsigned VF;
  bool ScalVec;
  operator unsigned() const { return VF; }
};

class CodeGenLLVMReductionJit : public ::testing::TestWithParam<JitParam> {
protected:
  static void SetUpTestSuite() {
    InitializeNativeTarget();
    InitializeNativeTargetAsmPrinter();
  }
  void SetUp() override {
    if (!GetParam().ScalVec)
      return;
    // Tables whose loops need a form outside that generator's table: its
    // pre-flight keeps them scalar.
    static const StringMap<const char *> OutsideTheTable = {
        {"AnyOfReductionsGiveTheAlternativeOnlyWhereAnIterationChoseIt", "floating compares"},
        {"ArrayReductionsCombineEveryElementOfEveryLane", "integer remainders"},
        {"UserDefinedArrayReductionsCombineEveryElementOfEveryLane", "integer remainders"},
        {"ComplexSumsAddEveryLanesPairToTheOriginal", "interleaved group loads"},
        {"ScansCarryTheRunningValueAcrossVectorIterations", "one lane of a blend, min/max"},
        {"ScansGoOnInTheirVectorAndMaskedRemainders", "one lane of a blend, min/max"},
        {"ScansBehindMaskedPeelsComputeWhatTheReferenceDoes", "one lane of a blend"},
        {"ScansOfEveryWidthAgreeWithBlockMovesOnAndOff", "one lane of a blend"}};
    StringRef Test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (const char *Why = OutsideTheTable.lookup(Test.split('/').first))
      GTEST_SKIP() << "the ScalVec-driven generator has no form for " << Why;
    FollowScalVec.emplace("vplan-enable-sva-cg", true);
    ASSERT_TRUE(FollowScalVec->found());
  }
  void TearDown() override { FollowScalVec.reset(); }

private:
  std::optional<vpo_test::OptionOverride<bool>> FollowScalVec;
};

TEST_P(CodeGenLLVMReductionJit, ReductionsAndLastValuesEqualTheScalarLoops) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  Compiled Scalar = compile(VF, false), Vector = compile(VF, true);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  std::vector<int64_t *> RuntimeCounts;
  for (unsigned TC : tripCounts(VF)) {
    std::vector<std::string> Names;
    for (const ReductionCase &C : Reductions)
      Names.push_back(std::string(C.Name) + "_" + std::to_string(TC));
    Names.push_back("lastprivate_" + std::to_string(TC));
    Names.push_back("array_last_" + std::to_string(TC));
    Names.push_back("nonpod_last_" + std::to_string(TC));
    Names.push_back("nonpod_array_last_" + std::to_string(TC));
    Names.push_back("two_reductions_" + std::to_string(TC));
    // Counts below the factor run in one masked loop, which takes the last
    // privates from the highest lane its mask kept; the others run the
    // vector loop and, for a count it does not divide, the scalar
    // remainder.
    for (const std::string &Name : Names)
      EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";
  }

  for (const ReductionCase &C : Mismatched) {
    std::string Name = std::string(C.Name) + "_" + std::to_string(VF * 125);
    bool PrivateCopyStored = std::string(C.Name) == "running_value_stored";
    if (!PrivateCopyStored) {
      EXPECT_FALSE(is_contained(Vector.Vectorised, Name)) << Name << " was vectorised";
    }
    LoopFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    std::vector<uint32_t> AS = inputs(C, VF * 125, VF), AV = AS;
    uint32_t RS = startValue(C), RV = RS;
    S(AS.data(), &RS);
    V(AV.data(), &RV);
    EXPECT_EQ(RS, RV) << Name;
    if (!PrivateCopyStored) {
      EXPECT_EQ(AS, AV) << Name;
    }
  }

  // A count known only at run time, through the vector loop: none (the
  // start, bit for bit), less than a vector, one vector, and a vector
  // loop followed by a remainder.
  for (Compiled *J : {&Scalar, &Vector}) {
    Expected<orc::ExecutorAddr> Addr = J->Jit->lookup("rt.count");
    ASSERT_TRUE(!!Addr);
    RuntimeCounts.push_back(Addr->toPtr<int64_t *>());
  }
  for (const ReductionCase &C : Reductions) {
    std::string Name = std::string(C.Name) + "_rt";
    EXPECT_TRUE(is_contained(Vector.Vectorised, Name)) << Name << " stayed scalar";
    LoopFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    for (unsigned N : {0u, 1u, VF - 1, VF, 3 * VF + 1}) {
      *RuntimeCounts[0] = *RuntimeCounts[1] = N;
      std::vector<uint32_t> A = inputs(C, N, VF);
      expectScalarLoopsResult(C, S, V, A, Name + " n " + std::to_string(N));
      if (!N) {
        uint32_t RV = startValue(C);
        V(nullptr, &RV);
        EXPECT_EQ(RV, startValue(C)) << Name << " n 0";
      }
    }
  }

  // No iteration: the start, bit for bit.
  for (const ReductionCase &C : Reductions) {
    std::string Name = std::string(C.Name) + "_0";
    LoopFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    uint32_t RS = startValue(C), RV = RS;
    S(nullptr, &RS);
    V(nullptr, &RV);
    EXPECT_EQ(RS, startValue(C)) << Name;
    EXPECT_EQ(RV, startValue(C)) << Name;
  }

  for (unsigned TC : tripCounts(VF)) {
    for (const ReductionCase &C : Reductions) {
      std::string Name = std::string(C.Name) + "_" + std::to_string(TC);
      LoopFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
      ASSERT_TRUE(S && V) << Name;
      std::vector<uint32_t> A = inputs(C, TC, VF);
      expectScalarLoopsResult(C, S, V, A, Name);
    }
    std::string Name = "lastprivate_" + std::to_string(TC);
    LoopFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    std::vector<uint32_t> A(TC);
    for (unsigned I = 0; I < TC; ++I)
      A[I] = I * 7919u + 13u;
    uint32_t RS[2] = {1, 1}, RV[2] = {2, 2};
    S(A.data(), RS);
    V(A.data(), RV);
    EXPECT_EQ(RS[0], RV[0]) << Name;
    EXPECT_EQ(RS[1], RV[1]) << Name;
    EXPECT_EQ(RS[1], TC) << Name;

    // Memory last privates: the last iteration's object. The scalar loop
    // writes the variable itself; the vector loop constructs a copy per
    // lane, assigns the last lane's to the variable once, and destroys
    // every copy.
    Name = "two_reductions_" + std::to_string(TC);
    S = lookup(Scalar, Name);
    V = lookup(Vector, Name);
    ASSERT_TRUE(S && V) << Name;
    {
      std::mt19937 Random(TC);
      for (uint32_t &X : A)
        X = Random();
      uint32_t TS[2] = {17, 0x80000005u}, TV[2] = {17, 0x80000005u};
      S(A.data(), TS);
      V(A.data(), TV);
      EXPECT_EQ(TS[0], TV[0]) << Name;
      EXPECT_EQ(TS[1], TV[1]) << Name;
    }

    struct MemoryCase {
      const char *Kind;
      /// The words the last iteration writes; the others are never set.
      std::vector<unsigned> Written;
      /// Objects per lane with helper functions, 0 for plain data.
      unsigned Objects;
    };
    const MemoryCase MemoryCases[] = {
        {"array_last_", {0, 1, 2}, 0},
        {"nonpod_last_", {0, 1}, 1},
        {"nonpod_array_last_", {0, 1, 2, 4}, 3},
    };
    for (const MemoryCase &MC : MemoryCases) {
      Name = MC.Kind + std::to_string(TC);
      S = lookup(Scalar, Name);
      V = lookup(Vector, Name);
      ASSERT_TRUE(S && V) << Name;
      uint32_t MS[6] = {5, 5, 5, 5, 5, 5}, MV[6] = {5, 5, 5, 5, 5, 5};
      auto Counter = [&](const char *Global) {
        Expected<orc::ExecutorAddr> Addr = Vector.Jit->lookup(Global);
        EXPECT_TRUE(bool(Addr)) << Global;
        return Addr ? Addr->toPtr<uint32_t *>() : nullptr;
      };
      uint32_t *Ctors = Counter("ctor.calls"), *Assigns = Counter("assign.calls"),
               *Dtors = Counter("dtor.calls");
      ASSERT_TRUE(Ctors && Assigns && Dtors);
      *Ctors = *Assigns = *Dtors = 0;
      S(A.data(), MS);
      V(A.data(), MV);
      for (unsigned W : MC.Written)
        EXPECT_EQ(MS[W], MV[W]) << Name << " word " << W;
      if (MC.Objects && TC % VF == 0) {
        EXPECT_EQ(VF * MC.Objects, *Ctors) << Name;
        EXPECT_EQ(MC.Objects, *Assigns) << Name;
        EXPECT_EQ(VF * MC.Objects, *Dtors) << Name;
      }
    }
  }
}

/// Conditional last privates: x takes a[i] on the iterations whose element
/// is positive and keeps its value on the others, so after the loop it
/// holds the latest positive element, or its value from before the loop
/// when there was none. res[0] is x before and after the loop.
///  - "cond_select": x kept in registers, assigned through a select, under
///    a plain lastprivate clause (the recurrence makes it conditional);
///  - "cond_branch": the conditional clause, through a branch and a merge
///    PHI;
///  - "cond_two_branches": assigned in both arms of a branch, -a[i] on the
///    elements below -1000, and kept on the others;
///  - "cond_memory": the clause's variable stored to under the branch;
///  - "cond_counter32", "cond_from_minus3": the branch form with a 32-bit
///    counter, from 0 and from -3.
/// Loop IDs, when given, are `LoopId` to `LoopId` + 5, in this order.
std::string conditionalLastPrivateLoops(unsigned VF, unsigned TC, unsigned LoopId = 0) {
  std::string S;
  raw_string_ostream OS(S);
  unsigned NextId = LoopId;
  // The counter: i64 from 0, or i32 from `Start`; the element is a[i - Start].
  auto Loop = [&](const char *Name, const char *Clause, const char *Body, const char *LiveOut,
                  bool Counter32 = false, int Start = 0) {
    bool Register = LiveOut != nullptr;
    const char *Iv = Counter32 ? "i32" : "i64";
    OS << "define void @" << Name << "_" << TC << "(ptr %a, ptr %res) {\n"
       << "entry:\n  %x = alloca i32, align 4\n  %x0 = load i32, ptr %res\n"
       << "  store i32 %x0, ptr %x\n  br label %region\nregion:\n"
       << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
       << (LoopId ? "" : "\"QUAL.OMP.SIMDLEN\"(i32 " + std::to_string(VF) + ")")
       << (LoopId ? Clause + 2 : Clause) << " ]\n"
       << "  br label %ph\nph:\n  %x.st = load i32, ptr %x\n";
    // No iteration: the loop is behind a test of the count.
    if (TC == 0)
      OS << "  br i1 false, label %loop, label %exit\n";
    else
      OS << "  br label %loop\n";
    OS << "loop:\n  %i = phi " << Iv << " [ " << Start << ", %ph ], [ %i.next, %latch ]\n";
    if (Register)
      OS << "  %xv = phi i32 [ %x.st, %ph ], [ %x.next, %latch ]\n";
    OS << "  %e = sub " << Iv << " %i, " << Start << "\n"
       << "  %p = getelementptr inbounds i32, ptr %a, " << Iv << " %e\n"
       << "  %v = load i32, ptr %p, align 4\n  %pos = icmp sgt i32 %v, 0\n" << Body
       << "  %i.next = add nsw " << Iv << " %i, 1\n  %c = icmp slt " << Iv << " %i.next, "
       << int(TC) + Start << "\n  br i1 %c, label %loop, label %exit"
       << loopIdSuffix(LoopId ? NextId++ : 0) << "\nexit:\n";
    if (Register) {
      OS << "  %x.l = phi i32 [ " << LiveOut << ", %latch ]";
      if (TC == 0)
        OS << ", [ %x.st, %ph ]";
      OS << "\n  store i32 %x.l, ptr %x\n";
    }
    OS << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
       << "  %r = load i32, ptr %x\n  store i32 %r, ptr %res\n  ret void\n}\n";
  };
  const char *Conditional = ", \"QUAL.OMP.LASTPRIVATE:CONDITIONAL.TYPED\"(ptr %x, i32 0, i32 1)";
  Loop("cond_select", ", \"QUAL.OMP.LASTPRIVATE:TYPED\"(ptr %x, i32 0, i32 1)",
       "  %x.next = select i1 %pos, i32 %v, i32 %xv\n  br label %latch\nlatch:\n", "%x.next");
  Loop("cond_branch", Conditional,
       "  br i1 %pos, label %then, label %latch\nthen:\n  br label %latch\nlatch:\n"
       "  %x.next = phi i32 [ %v, %then ], [ %xv, %loop ]\n",
       "%x.next");
  Loop("cond_two_branches", Conditional,
       "  br i1 %pos, label %then, label %else\nthen:\n  br label %latch\n"
       "else:\n  %low = icmp slt i32 %v, -1000\n  %neg = sub i32 0, %v\n"
       "  %x.else = select i1 %low, i32 %neg, i32 %xv\n  br label %latch\nlatch:\n"
       "  %x.next = phi i32 [ %v, %then ], [ %x.else, %else ]\n",
       "%x.next");
  Loop("cond_memory", Conditional,
       "  br i1 %pos, label %then, label %latch\nthen:\n  store i32 %v, ptr %x, align 4\n"
       "  br label %latch\nlatch:\n",
       nullptr);
  // A 32-bit counter, and one from -3: -1 would then be an iteration, so
  // the loop stays scalar.
  const char *BranchBody = "  br i1 %pos, label %then, label %latch\nthen:\n  br label %latch\n"
                           "latch:\n  %x.next = phi i32 [ %v, %then ], [ %xv, %loop ]\n";
  Loop("cond_counter32", Conditional, BranchBody, "%x.next", true);
  Loop("cond_from_minus3", Conditional, BranchBody, "%x.next", true, -3);
  return S;
}

const char *const ConditionalLastPrivates[] = {"cond_select",      "cond_branch",
                                               "cond_two_branches", "cond_memory",
                                               "cond_counter32",   "cond_from_minus3"};

/// Every count from 0 to 3 VF + 3; the factor's multiples and the counts
/// below it are vectorised.
std::vector<unsigned> conditionalTripCounts(unsigned VF) {
  std::vector<unsigned> Counts;
  for (unsigned TC = 0; TC <= 3 * VF + 3; ++TC)
    Counts.push_back(TC);
  return Counts;
}

Compiled compileConditionalLastPrivates(unsigned VF, bool Vectorise) {
  std::string M = Declarations;
  for (unsigned TC : conditionalTripCounts(VF))
    M += conditionalLastPrivateLoops(VF, TC);
  return vpo_test::compileForHost(
      M, Vectorise ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)"
                   : "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
}

/// Which iterations assign the private (a positive element, or for the
/// two-branch loop one below -1000); the others have elements in
/// [-1000, 0].
enum class Assigned { None, First, Last, LanesZeroAndTwoOfLastVector, EveryThird, Random, All };

std::vector<uint32_t> conditionalInputs(Assigned Kind, unsigned TC, unsigned VF, unsigned Seed) {
  std::mt19937 Random(Seed);
  std::vector<uint32_t> A(TC);
  for (unsigned I = 0; I < TC; ++I) {
    bool Assign = false;
    switch (Kind) {
    case Assigned::None:
      break;
    case Assigned::First:
      Assign = I == 0;
      break;
    case Assigned::Last:
      Assign = I + 1 == TC;
      break;
    case Assigned::LanesZeroAndTwoOfLastVector:
      Assign = TC >= VF && I >= TC - VF && (I - (TC - VF) == 0 || I - (TC - VF) == 2);
      break;
    case Assigned::EveryThird:
      Assign = I % 3 == 1;
      break;
    case Assigned::Random:
      Assign = Random() % 4 == 0;
      break;
    case Assigned::All:
      Assign = true;
      break;
    }
    int32_t V;
    if (!Assign)
      V = -int32_t(Random() % 1001);
    else if (Random() % 2)
      V = 1 + int32_t(Random() % 100000);
    else
      V = -1001 - int32_t(Random() % 100000);
    std::memcpy(&A[I], &V, 4);
  }
  return A;
}

TEST_P(CodeGenLLVMReductionJit, ConditionalLastPrivatesTakeTheLatestAssignment) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  Compiled Scalar = compileConditionalLastPrivates(VF, false),
           Vector = compileConditionalLastPrivates(VF, true);
  // The stores into the private memories as masked stores, not blends.
  vpo::BlendMaskedPrivateStores = false;
  Compiled Masked = compileConditionalLastPrivates(VF, true);
  vpo::BlendMaskedPrivateStores = true;
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  ASSERT_TRUE(Masked.Error.empty()) << Masked.Error;
  const Assigned Kinds[] = {Assigned::None,       Assigned::First,
                            Assigned::Last,       Assigned::LanesZeroAndTwoOfLastVector,
                            Assigned::EveryThird, Assigned::Random,
                            Assigned::All};
  for (unsigned TC : conditionalTripCounts(VF))
    for (const char *Kind : ConditionalLastPrivates) {
      std::string Name = std::string(Kind) + "_" + std::to_string(TC);
      // The factor's multiples run vector iterations only; a count below
      // it runs one masked vector iteration; the others leave the rest to
      // the scalar remainder, which starts the private at the vector
      // loop's final (in registers) or finds it in memory.
      bool Vectorised = TC != 0 && std::string(Kind) != "cond_from_minus3";
      EXPECT_EQ(Vectorised, is_contained(Vector.Vectorised, Name))
          << Name << (Vectorised ? " stayed scalar" : " was vectorised");
      LoopFn *S = lookup(Scalar, Name), *V = lookup(Vector, Name), *MV = lookup(Masked, Name);
      ASSERT_TRUE(S && V && MV) << Name;
      for (Assigned K : Kinds) {
        std::vector<uint32_t> A = conditionalInputs(K, TC, VF, TC * 31 + unsigned(K));
        uint32_t RS[2] = {0x5a5a1234u, 0x77u}, RV[2] = {0x5a5a1234u, 0x77u},
                 RM[2] = {0x5a5a1234u, 0x77u};
        S(A.data(), RS);
        V(A.data(), RV);
        MV(A.data(), RM);
        for (unsigned W = 0; W < 2; ++W) {
          EXPECT_EQ(RS[W], RV[W]) << Name << " inputs " << unsigned(K) << " word " << W;
          EXPECT_EQ(RS[W], RM[W]) << Name << " masked stores, inputs " << unsigned(K) << " word "
                                  << W;
        }
      }
    }
}

/// Any-of reductions found in the loop (no clause names them): r starts at
/// res[0] and becomes res[1] in every iteration whose element passes the
/// compare; res[0] = r after the loop. `PhiFirst` puts the running value in
/// the select's true operand (the alternative is then chosen on a failed
/// compare).
struct AnyOfCase {
  const char *Name;
  const char *Type;
  const char *Compare;
  bool PhiFirst;
  /// An element that makes the iteration choose the alternative, and one
  /// that does not.
  int32_t Hit, Miss;
};

const AnyOfCase AnyOfs[] = {
    {"anyof_sgt", "i32", "icmp sgt i32 %v, 1000", false, 2000, 500},
    {"anyof_eq", "i32", "icmp eq i32 %v, 77", false, 77, 76},
    {"anyof_phi_first", "i32", "icmp ult i32 %v, 4000000000", true, -1, 5},
    {"anyof_i64", "i64", "icmp slt i32 %v, -1000", false, -2000, 500},
    // Float compares (%vf is the element's bits as a float): 2000.0 and
    // 500.0; a NaN, which only an unordered compare takes; -0.0, equal
    // to 0.0.
    {"anyof_fcmp_ogt", "i32", "fcmp ogt float %vf, 1.0e3", false, 0x44FA0000, 0x43FA0000},
    {"anyof_fcmp_uno", "i32", "fcmp uno float %vf, 0.0", false, 0x7FC00000, 0x3F800000},
    // The running value when the compare holds: a NaN (never greater)
    // chooses the alternative.
    {"anyof_fcmp_ogt_nan", "i64", "fcmp ogt float %vf, 1.0e3", true, 0x7FC00000, 0x44FA0000},
    {"anyof_fcmp_oeq_zero", "i32", "fcmp oeq float %vf, 0.0", false, int32_t(0x80000000u),
     0x3F800000},
};

/// `LoopID`, when not 0, names the loop's ID instead of the SIMD length:
/// the function is then name + "_rem_" + TC.
std::string anyOfLoop(const AnyOfCase &C, unsigned VF, unsigned TC, unsigned LoopID = 0) {
  std::string Ty = C.Type;
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << C.Name << (LoopID ? "_rem_" : "_") << TC << "(ptr %a, ptr %res) {\n"
     << "entry:\n  %s = load " << Ty << ", ptr %res\n"
     << "  %alt.p = getelementptr inbounds " << Ty << ", ptr %res, i64 1\n"
     << "  %alt = load " << Ty << ", ptr %alt.p\n  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"()";
  if (!LoopID)
    OS << ", \"QUAL.OMP.SIMDLEN\"(i32 " << VF << ")";
  OS << " ]\n";
  if (TC == 0)
    OS << "  br i1 false, label %loop, label %exit\n";
  else
    OS << "  br label %loop\n";
  OS << "loop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]\n"
     << "  %r = phi " << Ty << " [ %s, %region ], [ %r.next, %loop ]\n"
     << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n"
     << "  %v = load i32, ptr %p, align 4\n  %vf = bitcast i32 %v to float\n"
     << "  %c = " << C.Compare << "\n"
     << "  %r.next = select i1 %c, " << Ty << (C.PhiFirst ? " %r, " : " %alt, ") << Ty
     << (C.PhiFirst ? " %alt" : " %r") << "\n"
     << "  %i.next = add nuw nsw i64 %i, 1\n  %cc = icmp ult i64 %i.next, " << TC << "\n"
     << "  br i1 %cc, label %loop, label %exit";
  if (LoopID)
    OS << ", !llvm.loop !" << LoopID;
  OS << "\nexit:\n"
     << "  %r.l = phi " << Ty << " [ %r.next, %loop ]" << (TC == 0 ? ", [ %s, %region ]" : "")
     << "\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  store " << Ty << " %r.l, ptr %res\n  ret void\n}\n";
  return S;
}

/// Any-of reductions vectorise and give the scalar loop's result: the
/// start value where no iteration chose the alternative, the alternative
/// where one did (the first, the last, a lane in the middle or all), and
/// the start where it equals the alternative.
TEST_P(CodeGenLLVMReductionJit, AnyOfReductionsGiveTheAlternativeOnlyWhereAnIterationChoseIt) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const unsigned Counts[] = {0, 1, VF - 1, VF, 8 * VF, 1000};
  // Counts past a vector step, the rest in the masked remainder that the
  // vector-length and vector-remainder pragmas ask for.
  const unsigned RemainderCounts[] = {VF + 1, 2 * VF + 3};
  std::string M = Declarations;
  for (unsigned TC : Counts)
    for (const AnyOfCase &C : AnyOfs)
      M += anyOfLoop(C, VF, TC);
  {
    raw_string_ostream OS(M);
    unsigned LoopID = 2000;
    for (unsigned TC : RemainderCounts)
      for (const AnyOfCase &C : AnyOfs) {
        OS << anyOfLoop(C, VF, TC, ++LoopID);
        OS << "!" << LoopID << " = distinct !{!" << LoopID << ", !91, !92}\n";
      }
    OS << "!91 = !{!\"llvm.loop.zemyx.vector.vectorlength\", i32 " << VF << "}\n"
       << "!92 = !{!\"llvm.loop.zemyx.vector.vecremainder\"}\n";
  }
  const char *Vectorise = "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)";
  const char *Scalar = "function(vpo-cfg-restructuring,vpo-directive-cleanup)";
  Compiled S = vpo_test::compileForHost(M, Scalar), V = vpo_test::compileForHost(M, Vectorise);
  ASSERT_TRUE(S.Error.empty()) << S.Error;
  ASSERT_TRUE(V.Error.empty()) << V.Error;
  struct Row {
    const AnyOfCase *C;
    unsigned TC;
    std::string Name;
  };
  std::vector<Row> Rows;
  for (unsigned TC : Counts)
    for (const AnyOfCase &C : AnyOfs)
      Rows.push_back({&C, TC, std::string(C.Name) + "_" + std::to_string(TC)});
  for (unsigned TC : RemainderCounts)
    for (const AnyOfCase &C : AnyOfs)
      Rows.push_back({&C, TC, std::string(C.Name) + "_rem_" + std::to_string(TC)});
  // Iteration `Hit` chooses the alternative (-1: none, TC: every one).
  auto Inputs = [](const AnyOfCase &C, unsigned TC, int Hit) {
    std::vector<int32_t> A(TC, C.Miss);
    for (unsigned I = 0; I < TC; ++I)
      if (Hit == int(TC) || int(I) == Hit)
        A[I] = C.Hit;
    return A;
  };
  for (const Row &R : Rows) {
    const AnyOfCase &C = *R.C;
    const unsigned TC = R.TC;
    const std::string &Name = R.Name;
    LoopFn *SF = lookup(S, Name), *VFn = lookup(V, Name);
    ASSERT_TRUE(SF && VFn) << Name;
    // Multiples of the factor run vector iterations only, counts below
    // it one masked main loop, and the pragmas' loops a masked
    // remainder: the final folds the lanes the mask kept.
    if (TC != 0 && (TC % VF == 0 || TC < VF || Name.find("_rem_") != std::string::npos)) {
      EXPECT_TRUE(is_contained(V.Vectorised, Name)) << Name << " stayed scalar";
    }
    std::vector<int> Hits{-1, 0, int(TC) - 1, int(TC) / 2, int(TC)};
    for (int Hit : Hits)
      for (bool SameAsStart : {false, true}) {
        std::vector<int32_t> A = Inputs(C, TC, Hit);
        // res[0] (the start) and res[1] (the alternative) of the type.
        bool Wide = std::string(C.Type) == "i64";
        int64_t Start = 0x1234567, Alt = SameAsStart ? Start : -9;
        int64_t RS64[2] = {Start, Alt}, RV64[2] = {Start, Alt};
        int32_t RS32[2] = {int32_t(Start), int32_t(Alt)}, RV32[2] = {RS32[0], RS32[1]};
        SF(A.data(), Wide ? static_cast<void *>(RS64) : RS32);
        VFn(A.data(), Wide ? static_cast<void *>(RV64) : RV32);
        EXPECT_EQ(RS64[0], RV64[0]) << Name << " hit " << Hit << (SameAsStart ? " same" : "");
        EXPECT_EQ(RS32[0], RV32[0]) << Name << " hit " << Hit << (SameAsStart ? " same" : "");
        // The inputs choose the alternative exactly where a hit is.
        int64_t Want = Hit < 0 || TC == 0 ? Start : Alt;
        EXPECT_EQ(Want, Wide ? RV64[0] : int64_t(RV32[0])) << Name << " hit " << Hit;
      }
  }
}

/// One scan: the clause's operator, the input phase's update and the scan
/// kind. The start value (the carry into the first vector iteration) is
/// never the identity.
struct ScanCase {
  const char *Name;
  Elt Type;
  /// The clause's operator and modifiers.
  const char *Clause;
  /// The update, with %rv the running value and %v the element.
  const char *Update;
  bool Inclusive;
  uint32_t Start;
};

const ScanCase Scans[] = {
    {"scan_add_incl", Elt::I32, "ADD:INSCAN.TYPED", "%rn = add i32 %rv, %v", true, 0x5a5a1234u},
    {"scan_add_excl", Elt::I32, "ADD:INSCAN.TYPED", "%rn = add i32 %rv, %v", false, 0x5a5a1234u},
    {"scan_mul_incl", Elt::I32, "MUL:INSCAN.TYPED", "%rn = mul i32 %rv, %v", true, 3u},
    {"scan_xor_excl", Elt::I32, "BXOR:INSCAN.TYPED", "%rn = xor i32 %v, %rv", false, 0x0f0f0f0fu},
    // The identity of a maximum is its start: the header resets the
    // lanes to it.
    {"scan_smax_incl", Elt::I32, "MAX:INSCAN.TYPED", "%rn = call i32 @llvm.smax.i32(i32 %rv, i32 %v)", true,
     0xfffffff0u},
    {"scan_umin_excl", Elt::I32, "MIN:INSCAN.TYPED.UNSIGNED", "%rn = call i32 @llvm.umin.i32(i32 %rv, i32 %v)", false,
     0xfffffff0u},
    {"scan_fadd_incl", Elt::F32, "ADD:INSCAN.TYPED", "%rn = fadd reassoc float %rv, %v", true, 0x3fc00000u},
    {"scan_fadd_excl", Elt::F32, "ADD:INSCAN.TYPED", "%rn = fadd reassoc float %rv, %v", false, 0x3fc00000u},
};

/// Scans that must stay scalar: an ordered float sum (a scan combines the
/// lanes in a tree), clauses unlike the update (a product under a sum, an
/// unsigned minimum under a signed one), and a scan phase that writes the
/// variable.
const ScanCase ScalarScans[] = {
    {"scan_fadd_ordered", Elt::F32, "ADD:INSCAN.TYPED", "%rn = fadd float %rv, %v", true, 0x3fc00000u},
    {"scan_clause_mismatch", Elt::I32, "ADD:INSCAN.TYPED", "%rn = mul i32 %rv, %v", true, 3u},
    {"scan_signed_clause_umin", Elt::I32, "MIN:INSCAN.TYPED",
     "%rn = call i32 @llvm.umin.i32(i32 %rv, i32 %v)", false, 0xfffffff0u},
    {"scan_phase_writes", Elt::I32, "ADD:INSCAN.TYPED",
     "%rn = add i32 %rv, %v\n  store i32 %rn, ptr %r\n  br label %scan\nscan:\n"
     "  %s = call token @llvm.directive.region.entry() [ \"DIR.OMP.SCAN\"(), "
     "\"QUAL.OMP.INCLUSIVE\"(ptr %r, i64 1) ]\n  br label %scan.end\nscan.end:\n"
     "  call void @llvm.directive.region.exit(token %s) [ \"DIR.OMP.END.SCAN\"() ]\n"
     "  store i32 %v, ptr %r",
     true, 7u},
};

/// `void name(ptr a, ptr b, ptr res)` over `TC` elements: r starts at
/// res[0]; each iteration combines a[i] into r (the input phase), then
/// b[i] = r (the scan phase); res[0] = r after the loop. Under the clause
/// the scan phase reads the running value with the iteration's element
/// (inclusive) or without it (exclusive). With `Reference`, an exclusive
/// scan's phases run in the order that reads it so without the directive:
/// b[i] = r before the update, the loop the vectorised one must match.
std::string scanLoop(const ScanCase &C, unsigned VF, unsigned TC, bool Reference) {
  std::string Ty = typeName(C.Type);
  std::string Zero = C.Type == Elt::I32 ? "0" : "0.0";
  bool Custom = std::string(C.Name) == "scan_phase_writes";
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << C.Name << "_" << TC << "(ptr %a, ptr %b, ptr %res) {\n"
     << "entry:\n  %r = alloca " << Ty << "\n  %r0 = load " << Ty << ", ptr %res\n"
     << "  store " << Ty << " %r0, ptr %r\n  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), \"QUAL.OMP.REDUCTION." << C.Clause
     << "\"(ptr %r, " << Ty << " " << Zero << ", i32 1, i64 1) ]\n";
  if (TC == 0)
    OS << "  br i1 false, label %loop, label %exit\n";
  else
    OS << "  br label %loop\n";
  OS << "loop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]\n"
     << "  %p = getelementptr inbounds " << Ty << ", ptr %a, i64 %i\n"
     << "  %v = load " << Ty << ", ptr %p, align 4\n"
     << "  %q = getelementptr inbounds " << Ty << ", ptr %b, i64 %i\n";
  auto Input = [&] {
    OS << "  %rv = load " << Ty << ", ptr %r\n  " << C.Update << "\n";
    if (!Custom)
      OS << "  store " << Ty << " %rn, ptr %r\n";
  };
  auto ScanPhase = [&] { OS << "  %o = load " << Ty << ", ptr %r\n  store " << Ty << " %o, ptr %q\n"; };
  if (Reference && !C.Inclusive) {
    ScanPhase();
    Input();
    OS << "  br label %latch\n";
  } else {
    Input();
    if (!Custom)
      OS << "  br label %scan\nscan:\n"
         << "  %s = call token @llvm.directive.region.entry() [ \"DIR.OMP.SCAN\"(), \"QUAL.OMP."
         << (C.Inclusive ? "INCLUSIVE" : "EXCLUSIVE") << "\"(ptr %r, i64 1) ]\n"
         << "  br label %scan.end\nscan.end:\n"
         << "  call void @llvm.directive.region.exit(token %s) [ \"DIR.OMP.END.SCAN\"() ]\n";
    ScanPhase();
    OS << "  br label %latch\n";
  }
  OS << "latch:\n  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, " << TC << "\n"
     << "  br i1 %c, label %loop, label %exit\nexit:\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  %rf = load " << Ty << ", ptr %r\n  store " << Ty << " %rf, ptr %res\n"
     << "  ret void\n}\n";
  return S;
}

/// Two in-scan reductions at one separator, a sum and a signed maximum:
/// b[i] = (sum of a[0 .. i]) ^ (max of a[0 .. i]); res[0], res[1] = the
/// totals.
std::string twoScansLoop(unsigned VF, unsigned TC) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @scan_two_" << TC << "(ptr %a, ptr %b, ptr %res) {\n"
     << "entry:\n  %r = alloca i32\n  %m = alloca i32\n  %r0 = load i32, ptr %res\n"
     << "  store i32 %r0, ptr %r\n  %m.p = getelementptr inbounds i32, ptr %res, i64 1\n"
     << "  %m0 = load i32, ptr %m.p\n  store i32 %m0, ptr %m\n  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), "
     << "\"QUAL.OMP.REDUCTION.ADD:INSCAN.TYPED\"(ptr %r, i32 0, i32 1, i64 1), "
     << "\"QUAL.OMP.REDUCTION.MAX:INSCAN.TYPED\"(ptr %m, i32 0, i32 1, i64 2) ]\n"
     << "  br label %loop\nloop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]\n"
     << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n  %v = load i32, ptr %p, align 4\n"
     << "  %rv = load i32, ptr %r\n  %rn = add i32 %rv, %v\n  store i32 %rn, ptr %r\n"
     << "  %mv = load i32, ptr %m\n  %mn = call i32 @llvm.smax.i32(i32 %mv, i32 %v)\n"
     << "  store i32 %mn, ptr %m\n  br label %scan\nscan:\n"
     << "  %s = call token @llvm.directive.region.entry() [ \"DIR.OMP.SCAN\"(), "
     << "\"QUAL.OMP.INCLUSIVE\"(ptr %r, i64 1), \"QUAL.OMP.INCLUSIVE\"(ptr %m, i64 2) ]\n"
     << "  br label %scan.end\nscan.end:\n"
     << "  call void @llvm.directive.region.exit(token %s) [ \"DIR.OMP.END.SCAN\"() ]\n"
     << "  %q = getelementptr inbounds i32, ptr %b, i64 %i\n  %o = load i32, ptr %r\n"
     << "  %om = load i32, ptr %m\n  %x = xor i32 %o, %om\n  store i32 %x, ptr %q\n"
     << "  br label %latch\nlatch:\n  %i.next = add nuw nsw i64 %i, 1\n"
     << "  %c = icmp ult i64 %i.next, " << TC << "\n  br i1 %c, label %loop, label %exit\nexit:\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  %rf = load i32, ptr %r\n  store i32 %rf, ptr %res\n  %mf = load i32, ptr %m\n"
     << "  store i32 %mf, ptr %m.p\n  ret void\n}\n";
  return S;
}

/// Counts around the factor's multiples and 1000; from one vector step
/// on they are vectorised (the vector loop's final writes the running
/// value into the variable's memory, where the scalar remainder goes on
/// from it); below it a masked main loop runs them: its lanes past the
/// bound keep the identity the header stores, and the carry is the last
/// active lane's.
std::vector<unsigned> scanTripCounts(unsigned VF) {
  std::vector<unsigned> Counts{0, 1, VF - 1, VF, VF + 1, 8 * VF, 1000};
  if (125 * VF != 1000)
    Counts.push_back(125 * VF);
  return Counts;
}

/// Whether `F` has a loop other than "vector.body" that runs under a lane
/// mask to the end of its count: its latch tests the mask for no lane left.
bool hasMaskedLoopBesidesMain(const Function &F) {
  DominatorTree DT(const_cast<Function &>(F));
  LoopInfo LI(DT);
  return any_of(LI.getLoopsInPreorder(), [](const Loop *L) {
    const BasicBlock *Latch = L->getLoopLatch();
    auto *Br = Latch ? dyn_cast<BranchInst>(Latch->getTerminator()) : nullptr;
    auto *Cmp = Br && Br->isConditional() ? dyn_cast<ICmpInst>(Br->getCondition()) : nullptr;
    auto *Cast = Cmp ? dyn_cast<BitCastInst>(Cmp->getOperand(0)) : nullptr;
    return Cast && Cast->getSrcTy()->isVectorTy() && L->getHeader()->getName() != "vector.body";
  });
}

/// What the loops of a vectorised build hold besides the main vector loop.
struct ScanLoopShapes {
  /// The functions with a second loop of vector code: a peel or remainder.
  std::vector<std::string> VectorLoops;
  /// The functions with a loop other than "vector.body" that runs under a
  /// lane mask to the end of its count (its latch tests the mask for no
  /// lane left): a masked peel or remainder.
  std::vector<std::string> MaskedLoops;
};

/// The loops as the vectoriser reads them (`Reference` false), with or
/// without it in the pipeline, or the reference loops. `Shapes`, when
/// given, gets the shapes of the loops after the pipeline.
Compiled compileScans(unsigned VF, bool Vectorise, bool Reference,
                      ArrayRef<unsigned> Counts, ScanLoopShapes *Shapes = nullptr) {
  std::string M = Declarations;
  for (unsigned TC : Counts) {
    for (const ScanCase &C : Scans)
      M += scanLoop(C, VF, TC, Reference);
    for (const ScanCase &C : ScalarScans)
      M += scanLoop(C, VF, TC, Reference);
    if (TC)
      M += twoScansLoop(VF, TC);
  }
  auto FindShapes = [&](const Module &Mod) {
    for (const Function &F : Mod) {
      if (F.isDeclaration())
        continue;
      DominatorTree DT(const_cast<Function &>(F));
      LoopInfo LI(DT);
      unsigned VectorLoops = count_if(LI, [](const Loop *L) {
        return any_of(L->blocks(), [](const BasicBlock *BB) {
          return any_of(*BB, [](const Instruction &I) { return I.getType()->isVectorTy(); });
        });
      });
      if (VectorLoops >= 2)
        Shapes->VectorLoops.push_back(F.getName().str());
      if (hasMaskedLoopBesidesMain(F))
        Shapes->MaskedLoops.push_back(F.getName().str());
    }
  };
  return vpo_test::compileForHost(
      M,
      Vectorise ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)"
                : "function(vpo-cfg-restructuring,vpo-directive-cleanup)",
      {}, Shapes ? function_ref<void(const Module &)>(FindShapes) : nullptr);
}

/// Every scan of `Vector`, one loop per count of `Counts`, writes what the
/// reference loops of `Scalar` write
/// (integers bit for bit, float sums within the roundings of their terms),
/// twice alike, and `Unvectorised` (the loops the vectoriser reads, without
/// it) the reference's bits. With `CheckVectorised`, the loops of the
/// vectorisable scans are vectorised whenever they run, the others never.
void expectScansAgree(unsigned VF, ArrayRef<unsigned> Counts, Compiled &Scalar,
                      Compiled &Vector, Compiled &Unvectorised, bool CheckVectorised,
                      const std::string &At) {
  auto Run = [&](const ScanCase &C, unsigned TC, bool Vectorisable) {
    std::string Name = std::string(C.Name) + "_" + std::to_string(TC);
    bool WantVector = Vectorisable && TC != 0;
    if (CheckVectorised) {
      EXPECT_EQ(WantVector, is_contained(Vector.Vectorised, Name))
          << Name << (WantVector ? " stayed scalar" : " was vectorised") << At;
    } else if (!Vectorisable) {
      EXPECT_FALSE(is_contained(Vector.Vectorised, Name)) << Name << " was vectorised" << At;
    }
    using ScanFn = void(void *, void *, void *);
    Expected<orc::ExecutorAddr> SA = Scalar.Jit->lookup(Name), VA = Vector.Jit->lookup(Name),
                                UA = Unvectorised.Jit->lookup(Name);
    ASSERT_TRUE(SA && VA && UA) << Name;
    auto *S = SA->toPtr<ScanFn *>(), *V = VA->toPtr<ScanFn *>();
    ReductionCase AsReduction{C.Name, C.Type, "", "", ReductionCase::Bits};
    std::vector<uint32_t> A = inputs(AsReduction, TC, VF);
    if (std::string(C.Name).find("mul") != std::string::npos)
      for (uint32_t &X : A)
        X |= 1;
    std::vector<uint32_t> BS(TC, 0xdeadbeefu), BV = BS, BV2 = BS;
    uint32_t RS = C.Start, RV = C.Start, RV2 = C.Start;
    S(A.data(), BS.data(), &RS);
    V(A.data(), BV.data(), &RV);
    V(A.data(), BV2.data(), &RV2);
    EXPECT_EQ(BV, BV2) << Name << ": two runs differ" << At;
    EXPECT_EQ(RV, RV2) << Name << ": two runs differ" << At;
    // Without the vectoriser the scan's phases run in the reference's
    // order of operations: the same bits, also for float sums.
    std::vector<uint32_t> BU(TC, 0xdeadbeefu);
    uint32_t RU = C.Start;
    UA->toPtr<ScanFn *>()(A.data(), BU.data(), &RU);
    EXPECT_EQ(BS, BU) << Name << " without the vectoriser";
    EXPECT_EQ(RS, RU) << Name << " without the vectoriser";
    if (C.Type == Elt::I32) {
      EXPECT_EQ(RS, RV) << Name << At;
      for (unsigned I = 0; I < TC; ++I)
        EXPECT_EQ(BS[I], BV[I]) << Name << " element " << I << At;
      return;
    }
    // A running sum of I + 1 terms in another order: within that many
    // roundings of the magnitude summed.
    double Magnitude = std::fabs(asFloat(C.Start));
    auto Near = [&](uint32_t X, uint32_t Y, unsigned Terms) {
      return std::fabs(double(asFloat(X)) - asFloat(Y)) <= 2.0 * (Terms + 1) * 1.2e-7 * Magnitude;
    };
    for (unsigned I = 0; I < TC; ++I) {
      Magnitude += std::fabs(asFloat(A[I]));
      EXPECT_TRUE(Near(BS[I], BV[I], I + 1)) << Name << " element " << I << ": "
                                             << asFloat(BS[I]) << " against " << asFloat(BV[I])
                                             << At;
    }
    EXPECT_TRUE(Near(RS, RV, TC)) << Name << ": " << asFloat(RS) << " against " << asFloat(RV)
                                  << At;
  };
  for (unsigned TC : Counts) {
    for (const ScanCase &C : Scans)
      Run(C, TC, true);
    for (const ScanCase &C : ScalarScans)
      Run(C, TC, false);
    if (!TC)
      continue;
    std::string Name = "scan_two_" + std::to_string(TC);
    bool WantVector = true;
    if (CheckVectorised) {
      EXPECT_EQ(WantVector, is_contained(Vector.Vectorised, Name))
          << Name << (WantVector ? " stayed scalar" : " was vectorised");
    }
    using ScanFn = void(void *, void *, void *);
    Expected<orc::ExecutorAddr> SA = Scalar.Jit->lookup(Name), VA = Vector.Jit->lookup(Name);
    ASSERT_TRUE(SA && VA) << Name;
    std::mt19937 Random(TC);
    std::vector<uint32_t> A(TC), BS(TC), BV(TC);
    for (uint32_t &X : A)
      X = Random() % 2001 - 1000;
    uint32_t RS[2] = {0x5a5a1234u, 0xfffff000u}, RV[2] = {RS[0], RS[1]};
    SA->toPtr<ScanFn *>()(A.data(), BS.data(), RS);
    VA->toPtr<ScanFn *>()(A.data(), BV.data(), RV);
    EXPECT_EQ(BS, BV) << Name << At;
    EXPECT_EQ(RS[0], RV[0]) << Name << At;
    EXPECT_EQ(RS[1], RV[1]) << Name << At;
  }
}

TEST_P(CodeGenLLVMReductionJit, ScansCarryTheRunningValueAcrossVectorIterations) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const std::vector<unsigned> Counts = scanTripCounts(VF);
  Compiled Scalar = compileScans(VF, false, true, Counts),
           Vector = compileScans(VF, true, false, Counts),
           Unvectorised = compileScans(VF, false, false, Counts);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
  ASSERT_TRUE(Unvectorised.Error.empty()) << Unvectorised.Error;
  expectScansAgree(VF, Counts, Scalar, Vector, Unvectorised, true, "");
}

// A scan's loop leaves what its vector steps do not cover to a remainder
// of a vector factor as selection takes them, unrolled twice and three
// times (a step that is no power of two, and a masked remainder that runs
// up to three masked iterations, carrying the value from one to the next):
// a vector remainder of a smaller factor, or a masked remainder of the
// main factor (taken at any gain, no threshold check). The main loop's final writes
// the running value into the variable's memory, the remainder starts from
// it and writes its own final there, and a scalar remainder goes on from
// that; the masked loop's lanes past the bound keep the identity. Each
// build against the reference loops; counts around the multiples of the
// unrolled step and those above.
TEST_P(CodeGenLLVMReductionJit, ScansGoOnInTheirVectorAndMaskedRemainders) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  std::vector<unsigned> Counts = scanTripCounts(VF);
  for (unsigned TC : {2 * VF + 1, 3 * VF - 1, 3 * VF, 3 * VF + 1, 4 * VF - 1, 5 * VF - 1,
                      6 * VF - 1, 6 * VF, 6 * VF + 1, 7 * VF + VF / 2, 1003u})
    if (!is_contained(Counts, TC))
      Counts.push_back(TC);
  Compiled Scalar = compileScans(VF, false, true, Counts),
           Unvectorised = compileScans(VF, false, false, Counts);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(Unvectorised.Error.empty()) << Unvectorised.Error;
  struct Build {
    const char *Name;
    bool VectorRemainder, MaskedRemainder;
  };
  const Build Builds[] = {{"vector remainder", true, false},
                          {"no vector remainder", false, false},
                          {"masked remainder", false, true}};
  for (unsigned ForcedUF : {2u, 3u}) {
    for (const Build &B : Builds) {
      ScanLoopShapes Shapes;
      Compiled Vector = [&] {
        vpo_test::OptionOverride<unsigned, true> UF("vplan-force-uf", ForcedUF);
        vpo_test::OptionOverride<bool, true> Rem("vplan-enable-non-masked-vectorized-remainder",
                                                 B.VectorRemainder);
        vpo_test::OptionOverride<bool> Masked("vplan-enable-masked-variant", B.MaskedRemainder);
        vpo_test::OptionOverride<int> Gain("vplan-masked-remainder-gain-threshold", 0);
        vpo_test::OptionOverride<int> GainHigh("vplan-masked-remainder-gain-threshold-high-vf-uf",
                                               0);
        vpo_test::OptionOverride<bool> Check("vplan-enable-masked-rem-tc-runtime-check", false);
        EXPECT_TRUE(UF.found() && Rem.found() && Masked.found() && Gain.found() &&
                    GainHigh.found() && Check.found());
        return compileScans(VF, true, false, Counts, &Shapes);
      }();
      ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
      const std::string At = std::string(", UF ") + std::to_string(ForcedUF) + ", " + B.Name;
      EXPECT_EQ(B.VectorRemainder || B.MaskedRemainder, !Shapes.VectorLoops.empty()) << At;
      EXPECT_EQ(B.MaskedRemainder, !Shapes.MaskedLoops.empty()) << At;
      expectScansAgree(VF, Counts, Scalar, Vector, Unvectorised, false, At);
    }
  }
}

/// `void name(ptr a, ptr b, ptr res, i64 n)`: the sum scan of `scanLoop`
/// over a run-time count n, inclusive or exclusive (`Reference`: the
/// exclusive loop's phases in the order that reads it so without the
/// directive).
std::string runtimeScanLoop(const char *Name, unsigned VF, bool Inclusive, bool Reference) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << Name << "(ptr %a, ptr %b, ptr %res, i64 %n) {\n"
     << "entry:\n  %r = alloca i32\n  %r0 = load i32, ptr %res\n  store i32 %r0, ptr %r\n"
     << "  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), "
     << "\"QUAL.OMP.REDUCTION.ADD:INSCAN.TYPED\"(ptr %r, i32 0, i32 1, i64 1) ]\n"
     << "  %any = icmp sgt i64 %n, 0\n  br i1 %any, label %ph, label %exit\n"
     << "ph:\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]\n"
     << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n  %v = load i32, ptr %p, align 4\n"
     << "  %q = getelementptr inbounds i32, ptr %b, i64 %i\n";
  auto Input = [&] { OS << "  %rv = load i32, ptr %r\n  %rn = add i32 %rv, %v\n  store i32 %rn, ptr %r\n"; };
  auto ScanPhase = [&] { OS << "  %o = load i32, ptr %r\n  store i32 %o, ptr %q\n"; };
  if (Reference && !Inclusive) {
    ScanPhase();
    Input();
  } else {
    Input();
    OS << "  br label %scan\nscan:\n"
       << "  %s = call token @llvm.directive.region.entry() [ \"DIR.OMP.SCAN\"(), \"QUAL.OMP."
       << (Inclusive ? "INCLUSIVE" : "EXCLUSIVE") << "\"(ptr %r, i64 1) ]\n"
       << "  br label %scan.end\nscan.end:\n"
       << "  call void @llvm.directive.region.exit(token %s) [ \"DIR.OMP.END.SCAN\"() ]\n";
    ScanPhase();
  }
  OS << "  br label %latch\nlatch:\n  %i.next = add nuw nsw i64 %i, 1\n"
     << "  %c = icmp slt i64 %i.next, %n\n  br i1 %c, label %loop, label %done\n"
     << "done:\n  br label %exit\nexit:\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  %rf = load i32, ptr %r\n  store i32 %rf, ptr %res\n  ret void\n}\n";
  return S;
}

// A sum scan over a run-time count behind a masked peel (dynamic alignment
// of the arrays, peeling forced), with a masked remainder taken at any
// gain: the peel runs the lanes below the peel count, its lanes past it
// keeping the identity, and hands the running value on in the variable's
// memory to the vector loop, which hands it to the remainder. Arrays from
// every element offset of a 64-byte line, counts 0 to 4 VF UF + VF - 1 and
// 1003, UF 1 and 2: the reference loop's bits.
TEST_P(CodeGenLLVMReductionJit, ScansBehindMaskedPeelsComputeWhatTheReferenceDoes) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  auto Source = [&](bool Reference) {
    return std::string(Declarations) + runtimeScanLoop("scan_rt_incl", VF, true, Reference) +
           runtimeScanLoop("scan_rt_excl", VF, false, Reference);
  };
  Compiled Scalar = vpo_test::compileForHost(
      Source(true), "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  for (unsigned UF : {1u, 2u}) {
    std::vector<std::string> Peeled, Masked;
    Compiled Vector = [&] {
      vpo_test::OptionOverride<unsigned, true> ForcedUF("vplan-force-uf", UF);
      vpo_test::OptionOverride<bool> MaskedVariant("vplan-enable-masked-variant", true);
      vpo_test::OptionOverride<bool, true> Rem("vplan-enable-non-masked-vectorized-remainder",
                                               false);
      vpo_test::OptionOverride<int> Gain("vplan-masked-remainder-gain-threshold", 0);
      vpo_test::OptionOverride<int> GainHigh("vplan-masked-remainder-gain-threshold-high-vf-uf",
                                             0);
      vpo_test::OptionOverride<bool, true> Peeling("vplan-enable-peeling", true);
      vpo_test::OptionOverride<bool> Dynamic("vplan-force-dyn-alignment", true);
      vpo_test::OptionOverride<bool> VectorPeel("vplan-enable-vectorized-peel", true);
      EXPECT_TRUE(ForcedUF.found() && MaskedVariant.found() && Rem.found() && Gain.found() &&
                  GainHigh.found() && Peeling.found() && Dynamic.found() && VectorPeel.found());
      return vpo_test::compileForHost(
          Source(false), "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)", {},
          [&](const Module &M) {
            for (const Function &F : M) {
              if (any_of(F, [](const BasicBlock &BB) {
                    return BB.getName().starts_with("peel.checkz");
                  }))
                Peeled.push_back(F.getName().str());
              if (!F.isDeclaration() && hasMaskedLoopBesidesMain(F))
                Masked.push_back(F.getName().str());
            }
          });
    }();
    ASSERT_TRUE(Vector.Error.empty()) << Vector.Error;
    const std::string At = ", UF " + std::to_string(UF);
    for (const char *Name : {"scan_rt_incl", "scan_rt_excl"}) {
      EXPECT_TRUE(is_contained(Peeled, Name)) << Name << " has no peel" << At;
      EXPECT_TRUE(is_contained(Masked, Name)) << Name << " has no masked loop" << At;
      using ScanFn = void(void *, void *, void *, int64_t);
      Expected<orc::ExecutorAddr> SA = Scalar.Jit->lookup(Name), VA = Vector.Jit->lookup(Name);
      ASSERT_TRUE(SA && VA) << Name;
      auto *S = SA->toPtr<ScanFn *>(), *V = VA->toPtr<ScanFn *>();
      constexpr size_t Words = 1024 + 16;
      alignas(64) static uint32_t A[Words], BS[Words], BV[Words];
      std::mt19937 Random(VF * 7 + UF);
      for (uint32_t &X : A)
        X = Random();
      std::vector<int64_t> Counts;
      for (int64_t N = 0; N < int64_t(4 * VF * UF + VF); ++N)
        Counts.push_back(N);
      Counts.push_back(1003);
      for (unsigned Offset = 0; Offset < 16; ++Offset)
        for (int64_t N : Counts) {
          std::fill(std::begin(BS), std::end(BS), 0xdeadbeefu);
          std::fill(std::begin(BV), std::end(BV), 0xdeadbeefu);
          uint32_t RS = 0x5a5a1234u, RV = RS;
          S(A + Offset, BS + Offset, &RS, N);
          V(A + Offset, BV + Offset, &RV, N);
          ASSERT_EQ(RS, RV) << Name << At << ", offset " << Offset << ", n " << N;
          ASSERT_TRUE(std::equal(std::begin(BS), std::end(BS), std::begin(BV)))
              << Name << At << ", offset " << Offset << ", n " << N;
        }
    }
  }
}

/// A scan of another element width: 8-, 16- and 64-bit lanes fill a
/// 128-bit block with 16, 8 and 2 lanes, so the prefix within the vector
/// takes moves within blocks only, within and across them, or mostly
/// across them. The product's identity (1) shows a fill of the wrong lanes.
struct WidthScanCase {
  const char *Name;
  unsigned Bits;
  const char *Clause;
  /// The update, `%rn` from `%rv` and `%v`, in the type `T`.
  const char *Update;
  bool Inclusive;
};

const WidthScanCase WidthScans[] = {
    {"add_incl", 0, "ADD:INSCAN.TYPED", "%rn = add T %rv, %v", true},
    {"xor_excl", 0, "BXOR:INSCAN.TYPED", "%rn = xor T %v, %rv", false},
    {"mul_incl", 0, "MUL:INSCAN.TYPED", "%rn = mul T %rv, %v", true},
    {"add_excl", 0, "ADD:INSCAN.TYPED", "%rn = add T %rv, %v", false},
};

/// `void name(ptr a, ptr b, ptr res)` as `scanLoop` builds it, for
/// elements of `Bits` bits.
std::string widthScanLoop(const WidthScanCase &C, unsigned Bits, unsigned VF, unsigned TC,
                          bool Reference) {
  std::string Ty = "i" + std::to_string(Bits);
  std::string Update = C.Update;
  for (size_t At; (At = Update.find(" T ")) != std::string::npos;)
    Update.replace(At, 3, " " + Ty + " ");
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << C.Name << "_" << Ty << "_" << TC << "(ptr %a, ptr %b, ptr %res) {\n"
     << "entry:\n  %r = alloca " << Ty << "\n  %r0 = load " << Ty << ", ptr %res\n"
     << "  store " << Ty << " %r0, ptr %r\n  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), \"QUAL.OMP.REDUCTION." << C.Clause
     << "\"(ptr %r, " << Ty << " 0, i32 1, i64 1) ]\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]\n"
     << "  %p = getelementptr inbounds " << Ty << ", ptr %a, i64 %i\n"
     << "  %v = load " << Ty << ", ptr %p\n"
     << "  %q = getelementptr inbounds " << Ty << ", ptr %b, i64 %i\n";
  auto Input = [&] {
    OS << "  %rv = load " << Ty << ", ptr %r\n  " << Update << "\n  store " << Ty
       << " %rn, ptr %r\n";
  };
  auto ScanPhase = [&] { OS << "  %o = load " << Ty << ", ptr %r\n  store " << Ty << " %o, ptr %q\n"; };
  if (Reference && !C.Inclusive) {
    ScanPhase();
    Input();
  } else {
    Input();
    OS << "  br label %scan\nscan:\n"
       << "  %s = call token @llvm.directive.region.entry() [ \"DIR.OMP.SCAN\"(), \"QUAL.OMP."
       << (C.Inclusive ? "INCLUSIVE" : "EXCLUSIVE") << "\"(ptr %r, i64 1) ]\n"
       << "  br label %scan.end\nscan.end:\n"
       << "  call void @llvm.directive.region.exit(token %s) [ \"DIR.OMP.END.SCAN\"() ]\n";
    ScanPhase();
  }
  OS << "  br label %latch\nlatch:\n  %i.next = add nuw nsw i64 %i, 1\n"
     << "  %c = icmp ult i64 %i.next, " << TC << "\n  br i1 %c, label %loop, label %exit\n"
     << "exit:\n  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  %rf = load " << Ty << ", ptr %r\n  store " << Ty << " %rf, ptr %res\n"
     << "  ret void\n}\n";
  return S;
}

// Scans of 8-, 16-, 32- and 64-bit integers, with the prefix built from
// moves within 128-bit blocks (the default) and with the shifts over the
// whole vector: both vectorised, bit for bit what the scalar loop gives,
// elements and total, at one vector step, with a remainder and over many.
TEST_P(CodeGenLLVMReductionJit, ScansOfEveryWidthAgreeWithBlockMovesOnAndOff) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const unsigned Counts[] = {VF, 4 * VF + 3, 1000};
  const unsigned Widths[] = {8, 16, 32, 64};
  auto Build = [&](bool Vectorise, bool Reference, bool Blockwise) {
    vpo_test::OptionOverride<bool> Moves("vplan-blockwise-running-prefix", Blockwise);
    EXPECT_TRUE(Moves.found());
    std::string M = Declarations;
    for (unsigned Bits : Widths)
      for (unsigned TC : Counts)
        for (const WidthScanCase &C : WidthScans)
          M += widthScanLoop(C, Bits, VF, TC, Reference);
    return vpo_test::compileForHost(
        M, Vectorise ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)"
                     : "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
  };
  Compiled Scalar = Build(false, true, true), On = Build(true, false, true),
           Off = Build(true, false, false);
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  ASSERT_TRUE(On.Error.empty()) << On.Error;
  ASSERT_TRUE(Off.Error.empty()) << Off.Error;
  std::mt19937 Random(20261231u);
  for (unsigned Bits : Widths)
    for (unsigned TC : Counts)
      for (const WidthScanCase &C : WidthScans) {
        std::string Name =
            std::string(C.Name) + "_i" + std::to_string(Bits) + "_" + std::to_string(TC);
        const unsigned Bytes = Bits / 8;
        std::vector<uint8_t> A(TC * Bytes);
        for (uint8_t &X : A)
          X = uint8_t(Random());
        // Odd factors keep a product from running to zero.
        if (std::string(C.Name) == "mul_incl")
          for (unsigned I = 0; I < TC; ++I)
            A[I * Bytes] |= 1;
        using ScanFn = void(void *, void *, void *);
        auto RunOn = [&](Compiled &J, std::vector<uint8_t> &B, uint64_t &R) {
          Expected<orc::ExecutorAddr> F = J.Jit->lookup(Name);
          ASSERT_TRUE(!!F) << Name;
          B.assign(TC * Bytes, 0xa5);
          R = 0x0123456789abcdefull;
          F->toPtr<ScanFn *>()(A.data(), B.data(), &R);
        };
        std::vector<uint8_t> BS, BOn, BOff;
        uint64_t RS, ROn, ROff;
        RunOn(Scalar, BS, RS);
        RunOn(On, BOn, ROn);
        RunOn(Off, BOff, ROff);
        EXPECT_TRUE(is_contained(On.Vectorised, Name)) << Name << " stayed scalar";
        EXPECT_TRUE(is_contained(Off.Vectorised, Name)) << Name << " stayed scalar, moves off";
        EXPECT_EQ(BS, BOn) << Name;
        EXPECT_EQ(RS, ROn) << Name;
        EXPECT_EQ(BS, BOff) << Name << ", moves off";
        EXPECT_EQ(RS, ROff) << Name << ", moves off";
      }
}

/// How a build of the private-final module is made: the masked variants
/// on or off, and with masked remainders forced (the non-masked vector
/// remainder off, any gain enough, no run-time test of the count).
enum class MaskedBuild { Off, On, Remainders };

/// The last-private loops (registers, an array, non-POD objects, and the
/// conditional forms) at counts below the factor, one vector step and
/// between two and three steps. Functions holding a last-active-lane
/// sequence (a masked final) are noted.
struct PrivateFinalBuild {
  Compiled C;
  std::vector<std::string> MaskedFinals;
};

/// Also no iteration (the conditional forms only: the other loops test
/// their count at the latch) and a large count no factor divides.
std::vector<unsigned> privateFinalCounts(unsigned VF) {
  std::vector<unsigned> Counts = {0,      1,          VF / 2 + 1,  VF - 1, VF,
                                  VF + 1, 2 * VF + 3, 3 * VF - 1, 1003};
  Counts.erase(std::unique(Counts.begin(), Counts.end()), Counts.end());
  return Counts;
}

/// A value of the last iteration read after the loop, under no clause (an
/// implicit last private kept in registers): res[0] = a[TC - 1] * 3,
/// res[1] = TC. The loop asks for the factor VF and a vector remainder by
/// pragmas (loop ID !(1000 + TC); `loopPragmas` defines the rest).
std::string registerLiveOutLoop(unsigned TC) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @liveout_" << TC << "(ptr %a, ptr %res) {\n"
     << "entry:\n  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"() ]\n"
     << "  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]\n"
     << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n"
     << "  %v = load i32, ptr %p, align 4\n  %w = mul i32 %v, 3\n"
     << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, " << TC << "\n"
     << "  br i1 %c, label %loop, label %exit, !llvm.loop !" << 1000 + TC << "\nexit:\n"
     << "  %w.l = phi i32 [ %w, %loop ]\n  %n.l = phi i64 [ %i.next, %loop ]\n"
     << "  store i32 %w.l, ptr %res\n  %n32 = trunc i64 %n.l to i32\n"
     << "  %r1 = getelementptr inbounds i32, ptr %res, i64 1\n  store i32 %n32, ptr %r1\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  ret void\n}\n";
  return S;
}

/// The loop IDs `Ids`: the vector length VF and the vector-remainder
/// pragma.
std::string loopPragmas(unsigned VF, ArrayRef<unsigned> Ids) {
  std::string S;
  raw_string_ostream OS(S);
  for (unsigned Id : Ids)
    OS << "!" << Id << " = distinct !{!" << Id << ", !91, !92}\n";
  OS << "!91 = !{!\"llvm.loop.zemyx.vector.vectorlength\", i32 " << VF << "}\n"
     << "!92 = !{!\"llvm.loop.zemyx.vector.vecremainder\"}\n";
  return S;
}

/// `M` built as `Kind` asks, through "vplan-vec" when `Vectorise`.
/// `Inspect`, when given, also sees the module.
PrivateFinalBuild compileMaskedBuild(const std::string &M, bool Vectorise, MaskedBuild Kind,
                                     function_ref<void(const Module &)> Inspect = {}) {
  vpo_test::OptionOverride<bool> Masked("vplan-enable-masked-variant", Kind != MaskedBuild::Off);
  const bool Force = Kind == MaskedBuild::Remainders;
  vpo_test::OptionOverride<bool, true> NonMasked("vplan-enable-non-masked-vectorized-remainder",
                                                 !Force);
  vpo_test::OptionOverride<int> Gain("vplan-masked-remainder-gain-threshold", Force ? 0 : 50);
  vpo_test::OptionOverride<int> GainHigh("vplan-masked-remainder-gain-threshold-high-vf-uf",
                                         Force ? 0 : 50);
  vpo_test::OptionOverride<bool> Check("vplan-enable-masked-rem-tc-runtime-check", !Force);
  EXPECT_TRUE(Masked.found() && NonMasked.found() && Gain.found() && GainHigh.found() &&
              Check.found());
  PrivateFinalBuild B;
  B.C = vpo_test::compileForHost(
      M,
      Vectorise ? "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)"
                : "function(vpo-cfg-restructuring,vpo-directive-cleanup)",
      {}, [&](const Module &Mod) {
        for (const Function &F : Mod) {
          auto Holds = [&](StringRef Name) {
            return any_of(instructions(F),
                          [&](const Instruction &I) { return I.getName() == Name; });
          };
          if (Holds("ctlz"))
            B.MaskedFinals.push_back(F.getName().str());
        }
        if (Inspect)
          Inspect(Mod);
      });
  return B;
}

PrivateFinalBuild compilePrivateFinals(unsigned VF, bool Vectorise, MaskedBuild Kind) {
  // Every loop asks for the factor and a vector remainder: loop IDs
  // 1000 + TC, and 20000 + 10 TC + k for the k-th of the others.
  std::string M = Declarations;
  std::vector<unsigned> Ids;
  for (unsigned TC : privateFinalCounts(VF)) {
    const unsigned Base = 20000 + 10 * TC;
    if (TC) {
      M += registerLiveOutLoop(TC);
      M += lastPrivateLoop(VF, TC, Base);
      M += memoryLastPrivateLoops(VF, TC, Base + 1);
      Ids.push_back(1000 + TC);
      for (unsigned K = 0; K < 4; ++K)
        Ids.push_back(Base + K);
    }
    M += conditionalLastPrivateLoops(VF, TC, Base + 4);
    for (unsigned K = 4; K < 10; ++K)
      Ids.push_back(Base + K);
  }
  M += memoryLastPrivateLoops(VF, 0, 30000, true);
  for (unsigned K = 0; K < 3; ++K)
    Ids.push_back(30000 + K);
  M += loopPragmas(VF, Ids);
  return compileMaskedBuild(M, Vectorise, Kind);
}

// Masked loops take a private's last value from the highest lane the last
// iteration's mask kept, never from the final lane. A count below the
// factor runs one masked main loop; with masked remainders forced, a count
// past a vector step runs the rest in a masked remainder, whose finals
// start from the main loop's: in registers, in memory (arrays, non-POD
// objects) and conditional. Every loop, with the masked variants
// off, on, and with masked remainders forced, must give the scalar loop's
// result bit for bit; a non-POD private in a masked loop is constructed
// and destroyed once per lane and assigned back exactly once per loop.
TEST_P(CodeGenLLVMReductionJit, MaskedLoopsTakeLastPrivatesFromTheLastActiveLane) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  PrivateFinalBuild Scalar = compilePrivateFinals(VF, false, MaskedBuild::On);
  PrivateFinalBuild Builds[] = {compilePrivateFinals(VF, true, MaskedBuild::Off),
                                compilePrivateFinals(VF, true, MaskedBuild::On),
                                compilePrivateFinals(VF, true, MaskedBuild::Remainders)};
  const char *const BuildNames[] = {"masked off", "masked on", "masked remainders"};
  ASSERT_TRUE(Scalar.C.Error.empty()) << Scalar.C.Error;
  for (const PrivateFinalBuild &B : Builds)
    ASSERT_TRUE(B.C.Error.empty()) << B.C.Error;
  EXPECT_TRUE(Builds[0].MaskedFinals.empty());

  std::vector<std::string> Kinds = {"liveout", "lastprivate", "array_last", "nonpod_last",
                                    "nonpod_array_last"};
  for (const char *Kind : ConditionalLastPrivates)
    Kinds.push_back(Kind);
  for (unsigned TC : privateFinalCounts(VF))
    for (const std::string &Kind : Kinds) {
      const std::string Name = Kind + "_" + std::to_string(TC);
      const bool Conditional = Kind.rfind("cond_", 0) == 0;
      if (!TC && !Conditional)
        continue;
      // Below the factor: one masked main loop, its final under the mask;
      // a conditional one's lanes carry the iteration of their latest
      // assignment as in the unmasked loop.
      if (TC && TC < VF && Kind != "cond_from_minus3") {
        for (unsigned K = 1; K < 3; ++K) {
          const auto &Found = Conditional ? Builds[K].C.Vectorised : Builds[K].MaskedFinals;
          EXPECT_TRUE(is_contained(Found, Name)) << Name << ", " << BuildNames[K];
        }
        EXPECT_FALSE(is_contained(Builds[0].C.Vectorised, Name)) << Name << ", masked off";
      }
      // A register private's final in the masked remainder the pragmas
      // ask for.
      if (Kind == "liveout" && TC > VF && TC % VF != 0) {
        for (unsigned K = 1; K < 3; ++K)
          EXPECT_TRUE(is_contained(Builds[K].MaskedFinals, Name)) << Name << ", " << BuildNames[K];
      }
      // Forced masked remainders run every kind's rest, with nothing after
      // them: privates in memory are finalised by the vector loop, then by
      // the masked remainder from its last active lane.
      if (TC > VF && TC % VF != 0 && Kind != "cond_from_minus3") {
        const auto &Found = Conditional ? Builds[2].C.Vectorised : Builds[2].MaskedFinals;
        EXPECT_TRUE(is_contained(Found, Name)) << Name << ", masked remainders";
      }
      LoopFn *S = lookup(Scalar.C, Name);
      ASSERT_TRUE(S) << Name;
      // The words the last iteration writes; the others are never set.
      const std::vector<unsigned> Written = Kind == "array_last"          ? std::vector<unsigned>{0, 1, 2}
                                            : Kind == "nonpod_array_last" ? std::vector<unsigned>{0, 1, 2, 4}
                                                                          : std::vector<unsigned>{0, 1};
      const unsigned Inputs = Conditional ? 7 : 1;
      for (unsigned K = 0; K < Inputs; ++K) {
        std::vector<uint32_t> A =
            Conditional ? conditionalInputs(Assigned(K), TC, VF, TC * 131 + K)
                        : std::vector<uint32_t>(TC);
        if (!Conditional)
          for (unsigned I = 0; I < TC; ++I)
            A[I] = I * 7919u + 13u;
        uint32_t RS[6] = {0x5a5a1234u, 0x77u, 5, 5, 5, 5};
        S(A.data(), RS);
        for (unsigned B = 0; B < 3; ++B) {
          LoopFn *V = lookup(Builds[B].C, Name);
          ASSERT_TRUE(V) << Name;
          auto Counter = [&](const char *Global) {
            Expected<orc::ExecutorAddr> Addr = Builds[B].C.Jit->lookup(Global);
            EXPECT_TRUE(bool(Addr)) << Global;
            return Addr ? Addr->toPtr<uint32_t *>() : nullptr;
          };
          uint32_t *Ctors = Counter("ctor.calls"), *Assigns = Counter("assign.calls"),
                   *Dtors = Counter("dtor.calls");
          ASSERT_TRUE(Ctors && Assigns && Dtors);
          *Ctors = *Assigns = *Dtors = 0;
          uint32_t RV[6] = {0x5a5a1234u, 0x77u, 5, 5, 5, 5};
          V(A.data(), RV);
          for (unsigned W : Written)
            EXPECT_EQ(RS[W], RV[W]) << Name << ", " << BuildNames[B] << ", inputs " << K
                                    << ", word " << W;
          const unsigned Objects =
              Kind == "nonpod_last" ? 1 : Kind == "nonpod_array_last" ? 3 : 0;
          // One masked main loop, or the vector loop and a masked
          // remainder, each finalising its own lanes.
          const unsigned Loops = TC < VF ? 1 : 2;
          if (Objects && is_contained(Builds[B].MaskedFinals, Name)) {
            EXPECT_EQ(Loops * VF * Objects, *Ctors) << Name << ", " << BuildNames[B];
            EXPECT_EQ(Loops * Objects, *Assigns) << Name << ", " << BuildNames[B];
            EXPECT_EQ(Loops * VF * Objects, *Dtors) << Name << ", " << BuildNames[B];
          }
        }
      }
    }

  // The same privates in memory with the count known only at run time:
  // counts below the factor skip the vector loop for the masked remainder
  // alone, which then finalises from the values before the loop.
  auto SetCount = [&](Compiled &C, uint64_t N) {
    Expected<orc::ExecutorAddr> Addr = C.Jit->lookup("rt.count");
    ASSERT_TRUE(bool(Addr));
    *Addr->toPtr<uint64_t *>() = N;
  };
  for (const char *Kind : {"array_last", "nonpod_last", "nonpod_array_last"}) {
    const std::string Name = std::string(Kind) + "_rt";
    const std::vector<unsigned> Written = Name == "array_last_rt"   ? std::vector<unsigned>{0, 1, 2}
                                          : Name == "nonpod_last_rt" ? std::vector<unsigned>{0, 1}
                                                                     : std::vector<unsigned>{0, 1, 2, 4};
    EXPECT_TRUE(is_contained(Builds[2].MaskedFinals, Name)) << Name << ", masked remainders";
    for (uint64_t N : {uint64_t(1), uint64_t(VF - 1), uint64_t(VF), uint64_t(VF + 1),
                       uint64_t(2 * VF + 3), uint64_t(1003)}) {
      std::vector<uint32_t> A(N);
      for (unsigned I = 0; I < N; ++I)
        A[I] = I * 7919u + 13u;
      LoopFn *S = lookup(Scalar.C, Name);
      ASSERT_TRUE(S) << Name;
      SetCount(Scalar.C, N);
      uint32_t RS[6] = {0x5a5a1234u, 0x77u, 5, 5, 5, 5};
      S(A.data(), RS);
      for (unsigned B = 0; B < 3; ++B) {
        LoopFn *V = lookup(Builds[B].C, Name);
        ASSERT_TRUE(V) << Name;
        SetCount(Builds[B].C, N);
        uint32_t RV[6] = {0x5a5a1234u, 0x77u, 5, 5, 5, 5};
        V(A.data(), RV);
        for (unsigned W : Written)
          EXPECT_EQ(RS[W], RV[W]) << Name << ", " << BuildNames[B] << ", count " << N
                                  << ", word " << W;
      }
    }
  }
}

/// Last-private arrays with the count an argument, behind the front end's
/// guard (no iteration leaves res untouched): x starts as res's array and
/// is copied back to res after the loop. Every iteration writes every
/// element, each lane its own values.
///  - "soa_last_i32": [3 x i32] written at constant indexes and one element
///    read back in the loop;
///  - "soa_last_inner": [5 x i32] filled by an inner loop over its
///    elements (no masked loop is made of a loop holding another: its rest
///    runs in the scalar remainder);
///  - "soa_last_f64": [4 x double].
struct ArrayLastCase {
  const char *Name;
  const char *Type;
  unsigned Words;
  const char *Body;
  bool MaskedRemainder = true;
};

const ArrayLastCase ArrayLastCases[] = {
    {"soa_last_i32", "[3 x i32]", 3,
     "  store i32 %v, ptr %x, align 4\n"
     "  %e1 = getelementptr inbounds [3 x i32], ptr %x, i64 0, i64 1\n"
     "  %it = trunc i64 %i to i32\n  store i32 %it, ptr %e1, align 4\n"
     "  %e2 = getelementptr inbounds [3 x i32], ptr %x, i64 0, i64 2\n"
     "  %r0 = load i32, ptr %x, align 4\n  %w = mul i32 %r0, 3\n"
     "  store i32 %w, ptr %e2, align 4\n  br label %latch\nlatch:\n"},
    {"soa_last_inner", "[5 x i32]", 5,
     "  br label %fill\nfill:\n  %j = phi i64 [ 0, %loop ], [ %j.next, %fill ]\n"
     "  %j32 = trunc i64 %j to i32\n  %vj = xor i32 %v, %j32\n  %it = trunc i64 %i to i32\n"
     "  %w = add i32 %vj, %it\n"
     "  %e = getelementptr inbounds [5 x i32], ptr %x, i64 0, i64 %j\n"
     "  store i32 %w, ptr %e, align 4\n  %j.next = add nuw nsw i64 %j, 1\n"
     "  %jc = icmp ult i64 %j.next, 5\n  br i1 %jc, label %fill, label %latch\nlatch:\n",
     false},
    {"soa_last_f64", "[4 x double]", 8,
     "  %d = sitofp i32 %v to double\n  store double %d, ptr %x, align 8\n"
     "  %f1 = getelementptr inbounds [4 x double], ptr %x, i64 0, i64 1\n"
     "  %d1 = fmul double %d, 0.5\n  store double %d1, ptr %f1, align 8\n"
     "  %f2 = getelementptr inbounds [4 x double], ptr %x, i64 0, i64 2\n"
     "  %di = sitofp i64 %i to double\n  store double %di, ptr %f2, align 8\n"
     "  %f3 = getelementptr inbounds [4 x double], ptr %x, i64 0, i64 3\n"
     "  %d3 = fsub double %d, %di\n  store double %d3, ptr %f3, align 8\n"
     "  br label %latch\nlatch:\n"},
};

/// `void name(ptr a, ptr res, i64 n)` for `C`, whose factor and vector
/// remainder the pragmas of loop ID `LoopId` ask for (`loopPragmas`).
std::string arrayLastLoop(const ArrayLastCase &C, unsigned LoopId) {
  const unsigned Bytes = C.Words * 4;
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << C.Name << "(ptr %a, ptr %res, i64 %n) {\n"
     << "entry:\n  %x = alloca " << C.Type << ", align 8\n"
     << "  call void @llvm.memcpy.p0.p0.i64(ptr %x, ptr %res, i64 " << Bytes << ", i1 false)\n"
     << "  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.LASTPRIVATE:TYPED\"(ptr %x, "
     << (StringRef(C.Type).contains("double") ? "double 0.0" : "i32 0") << ", i32 "
     << StringRef(C.Type).drop_front().split(' ').first.str() << ") ]\n"
     << "  %any = icmp sgt i64 %n, 0\n  br i1 %any, label %ph, label %exit\n"
     << "ph:\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]\n"
     << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n"
     << "  %v = load i32, ptr %p, align 4\n"
     << C.Body << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp slt i64 %i.next, %n\n"
     << "  br i1 %c, label %loop, label %done" << loopIdSuffix(LoopId)
     << "\ndone:\n  br label %exit\nexit:\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  call void @llvm.memcpy.p0.p0.i64(ptr %res, ptr %x, i64 " << Bytes << ", i1 false)\n"
     << "  ret void\n}\n";
  return S;
}

// The last value of a private array laid out as rows of the lanes'
// elements is gathered from the rows element by element
// ("array.last.private.loop"); with the layout off the last lane's array
// is copied whole. Both layouts, with the masked variants off, on, and
// with masked remainders forced (the masked loops take the highest lane
// their mask kept), give the scalar loop's array bit for bit at counts of
// none, one, below the factor, one vector, a remainder and 1000.
TEST_P(CodeGenLLVMReductionJit, ArrayLastPrivatesCopyTheLastLaneFromEitherLayout) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  std::string M = Declarations;
  std::vector<unsigned> Ids;
  for (const ArrayLastCase &C : ArrayLastCases) {
    Ids.push_back(40000 + Ids.size());
    M += arrayLastLoop(C, Ids.back());
  }
  M += loopPragmas(VF, Ids);
  PrivateFinalBuild Scalar = compileMaskedBuild(M, false, MaskedBuild::Off);
  ASSERT_TRUE(Scalar.C.Error.empty()) << Scalar.C.Error;
  struct Build {
    bool SOA;
    MaskedBuild Kind;
    const char *Name;
    PrivateFinalBuild B;
    /// The functions holding the rows' copy loop.
    std::vector<std::string> RowLoops;
  };
  Build Builds[] = {{true, MaskedBuild::Off, "rows, masked off", {}, {}},
                    {true, MaskedBuild::On, "rows, masked on", {}, {}},
                    {true, MaskedBuild::Remainders, "rows, masked remainders", {}, {}},
                    {false, MaskedBuild::Off, "per lane, masked off", {}, {}},
                    {false, MaskedBuild::Remainders, "per lane, masked remainders", {}, {}}};
  for (Build &B : Builds) {
    vpo_test::OptionOverride<bool> Layout("vplan-enable-soa", B.SOA);
    ASSERT_TRUE(Layout.found());
    B.B = compileMaskedBuild(M, true, B.Kind, [&](const Module &Mod) {
      for (const Function &F : Mod)
        if (any_of(F, [](const BasicBlock &BB) {
              return BB.getName().starts_with("array.last.private.loop");
            }))
          B.RowLoops.push_back(F.getName().str());
    });
    ASSERT_TRUE(B.B.C.Error.empty()) << B.Name << ": " << B.B.C.Error;
  }
  using ArrayLastFn = void(void *, void *, int64_t);
  auto Lookup = [](Compiled &C, const char *Name) -> ArrayLastFn * {
    Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Name);
    if (!Addr) {
      consumeError(Addr.takeError());
      return nullptr;
    }
    return Addr->toPtr<ArrayLastFn *>();
  };
  for (const ArrayLastCase &C : ArrayLastCases) {
    for (const Build &B : Builds) {
      EXPECT_TRUE(is_contained(B.B.C.Vectorised, C.Name)) << C.Name << ", " << B.Name;
      EXPECT_EQ(B.SOA, is_contained(B.RowLoops, C.Name)) << C.Name << ", " << B.Name;
      // Forced masked remainders finalise from the last active lane.
      if (B.Kind == MaskedBuild::Remainders && C.MaskedRemainder) {
        EXPECT_TRUE(is_contained(B.B.MaskedFinals, C.Name)) << C.Name << ", " << B.Name;
      }
    }
    ArrayLastFn *S = Lookup(Scalar.C, C.Name);
    ASSERT_TRUE(S) << C.Name;
    for (uint64_t N : {uint64_t(0), uint64_t(1), uint64_t(VF - 1), uint64_t(VF),
                       uint64_t(2 * VF + 3), uint64_t(1000)}) {
      std::vector<uint32_t> A(N);
      for (unsigned I = 0; I < N; ++I)
        A[I] = I * 7919u + 13u - (I % 3 ? 0 : 40000u);
      std::vector<uint32_t> RS(C.Words);
      for (unsigned W = 0; W < C.Words; ++W)
        RS[W] = 0xa5a50000u + W;
      const std::vector<uint32_t> Start = RS;
      S(A.data(), RS.data(), N);
      if (!N) {
        EXPECT_EQ(Start, RS) << C.Name;
      }
      for (Build &B : Builds) {
        ArrayLastFn *V = Lookup(B.B.C, C.Name);
        ASSERT_TRUE(V) << C.Name << ", " << B.Name;
        std::vector<uint32_t> RV = Start;
        V(A.data(), RV.data(), N);
        EXPECT_EQ(RS, RV) << C.Name << ", " << B.Name << ", count " << N;
      }
    }
  }
}

/// Dope vectors of the form { data, element size, element count }, and
/// the run-time's call that copies one into a lane's copy: it answers the
/// size of the data, 0 when there is none. A zero-length dope vector keeps
/// a data address (a sentinel the test checks): nothing may be written
/// through it.
const char *const DopeVectorDeclarations = R"(
%dv = type { ptr, i64, i64 }
define i64 @_f90_dope_vector_init2(ptr %dst, ptr %src) {
  %s = load %dv, ptr %src
  store %dv %s, ptr %dst
  %len = extractvalue %dv %s, 1
  %cnt = extractvalue %dv %s, 2
  %bytes = mul i64 %len, %cnt
  ret i64 %bytes
}
)";

/// A dope-vector reduction: element i mod K (K a power of two) of the data
/// combines a[i] by the clause's operation (`Update`, %v the element, %x
/// a[i] of `Type`).
/// A last private: every iteration writes all three elements of the lane's
/// data (i, a[i], 3 i). Both leave the data alone when K is 0.
struct DopeVectorCase {
  const char *Name;
  /// The clause, without its modifiers.
  const char *Clause;
  const char *Type;
  /// Null for the last private.
  const char *Update;
  /// The loop updates the data by another operation than the clause's:
  /// it must stay scalar.
  bool Refused = false;
};

const DopeVectorCase DopeVectorCases[] = {
    {"dv_add", "REDUCTION.ADD", "i32", "%r = add i32 %v, %x"},
    {"dv_smax", "REDUCTION.MAX", "i32", "%r = call i32 @llvm.smax.i32(i32 %v, i32 %x)"},
    {"dv_fadd", "REDUCTION.ADD", "float", "%r = fadd float %v, %x"},
    {"dv_last", "LASTPRIVATE", "i32", nullptr},
    {"dv_mul_under_add", "REDUCTION.ADD", "i32", "%r = mul i32 %v, %x", true},
};

/// `void name(ptr a, ptr dv, i64 n)` for `C`; the region is skipped when
/// n is not positive (the front end's guard). Loop ID `LoopId`.
std::string dopeVectorLoop(const DopeVectorCase &C, unsigned LoopId) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << C.Name << "(ptr %a, ptr %dvp, i64 %n) {\n"
     << "entry:\n  %d = alloca %dv, align 8\n"
     << "  call void @llvm.memcpy.p0.p0.i64(ptr %d, ptr %dvp, i64 24, i1 false)\n"
     << "  br label %region\nregion:\n"
     << "  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), \"QUAL.OMP."
     << C.Clause << ":F90_DV.TYPED\"(ptr %d, %dv zeroinitializer, " << C.Type
     << (StringRef(C.Type) == "float" ? " 0.0) ]\n" : " 0) ]\n")
     << "  %any = icmp sgt i64 %n, 0\n  br i1 %any, label %ph, label %exit\n"
     << "ph:\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]\n"
     << "  %dp = load ptr, ptr %d, align 8\n"
     << "  %kp = getelementptr inbounds %dv, ptr %d, i64 0, i32 2\n"
     << "  %k = load i64, ptr %kp, align 8\n"
     << "  %has = icmp ne i64 %k, 0\n  br i1 %has, label %upd, label %latch\nupd:\n"
     << "  %ap = getelementptr inbounds i32, ptr %a, i64 %i\n"
     << "  %ai = load i32, ptr %ap, align 4\n";
  if (C.Update) {
    OS << "  %km = add i64 %k, -1\n  %j = and i64 %i, %km\n"
       << "  %e = getelementptr inbounds " << C.Type << ", ptr %dp, i64 %j\n"
       << "  %v = load " << C.Type << ", ptr %e, align 4\n";
    if (StringRef(C.Type) == "float")
      OS << "  %x = sitofp i32 %ai to float\n";
    else
      OS << "  %x = add i32 %ai, 0\n";
    OS << "  " << C.Update << "\n  store " << C.Type << " %r, ptr %e, align 4\n";
  } else {
    OS << "  %it = trunc i64 %i to i32\n  store i32 %it, ptr %dp, align 4\n"
       << "  %e1 = getelementptr inbounds i32, ptr %dp, i64 1\n"
       << "  store i32 %ai, ptr %e1, align 4\n"
       << "  %e2 = getelementptr inbounds i32, ptr %dp, i64 2\n"
       << "  %i3 = mul i32 %it, 3\n  store i32 %i3, ptr %e2, align 4\n";
  }
  OS << "  br label %latch\nlatch:\n"
     << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp slt i64 %i.next, %n\n"
     << "  br i1 %c, label %loop, label %done" << loopIdSuffix(LoopId)
     << "\ndone:\n  br label %exit\nexit:\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  ret void\n}\n";
  return S;
}

// Dope-vector reductions and last privates, from their clauses: each lane
// gets a dope vector of its own with a data buffer of the original's size
// (none for a zero-length one), a reduction's lanes start from the
// identity and are combined element by element into the original data,
// and a last private's last (active) lane's data is copied to the
// original's. Every loop, with the masked variants off, on and with masked
// remainders forced, gives the scalar loop's data bit for bit (the float
// sums add small integers, exactly) at counts of none, one, below the
// factor, one vector, a remainder and 1000, over data of 0, 1, 4 and 32
// elements (3 for the last private); zero-length data is never written, and
// its sentinel keeps its value.
TEST_P(CodeGenLLVMReductionJit, DopeVectorEntitiesEqualTheScalarLoops) {
  const unsigned VF = GetParam();
  std::string M = std::string(Declarations) + DopeVectorDeclarations;
  std::vector<unsigned> Ids;
  for (const DopeVectorCase &C : DopeVectorCases) {
    Ids.push_back(41000 + Ids.size());
    M += dopeVectorLoop(C, Ids.back());
  }
  M += loopPragmas(VF, Ids);
  PrivateFinalBuild Scalar = compileMaskedBuild(M, false, MaskedBuild::Off);
  ASSERT_TRUE(Scalar.C.Error.empty()) << Scalar.C.Error;
  struct Build {
    MaskedBuild Kind;
    const char *Name;
    PrivateFinalBuild B;
  };
  Build Builds[] = {{MaskedBuild::Off, "masked off", {}},
                    {MaskedBuild::On, "masked on", {}},
                    {MaskedBuild::Remainders, "masked remainders", {}}};
  for (Build &B : Builds) {
    B.B = compileMaskedBuild(M, true, B.Kind);
    ASSERT_TRUE(B.B.C.Error.empty()) << B.Name << ": " << B.B.C.Error;
  }
  using DopeVectorFn = void(void *, void *, int64_t);
  auto Lookup = [](Compiled &C, const char *Name) -> DopeVectorFn * {
    Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Name);
    if (!Addr) {
      consumeError(Addr.takeError());
      return nullptr;
    }
    return Addr->toPtr<DopeVectorFn *>();
  };
  struct DopeVector {
    void *Data;
    int64_t ElementSize;
    int64_t Count;
  };
  constexpr uint32_t Sentinel = 0x5e5e5e5eu;
  for (const DopeVectorCase &C : DopeVectorCases) {
    const bool Float = StringRef(C.Type) == "float";
    for (const Build &B : Builds) {
      EXPECT_EQ(!C.Refused, is_contained(B.B.C.Vectorised, C.Name)) << C.Name << ", " << B.Name;
      if (B.Kind == MaskedBuild::Remainders && !C.Update) {
        EXPECT_TRUE(is_contained(B.B.MaskedFinals, C.Name)) << C.Name << ", " << B.Name;
      }
    }
    DopeVectorFn *S = Lookup(Scalar.C, C.Name);
    ASSERT_TRUE(S) << C.Name;
    for (uint64_t K : {0u, 1u, 3u, 4u, 32u}) {
      // The reductions' element counts are powers of two; the last
      // private writes three elements.
      if (C.Update ? K == 3 : K && K != 3)
        continue;
      for (uint64_t N : {uint64_t(0), uint64_t(1), uint64_t(VF - 1), uint64_t(VF),
                         uint64_t(2 * VF + 3), uint64_t(1000)}) {
        std::vector<int32_t> A(N);
        for (unsigned I = 0; I < N; ++I)
          A[I] = int32_t((I * 7919u + 13u) % 1000u) - 500;
        // The data, or for K = 0 one sentinel word the dope vector still
        // points at.
        std::vector<uint32_t> Start(std::max<uint64_t>(K, 1));
        for (unsigned W = 0; W < Start.size(); ++W)
          Start[W] = K ? (Float ? asBits(float(100 + W)) : 100u + W) : Sentinel;
        auto Run = [&](DopeVectorFn *Fn) {
          std::vector<uint32_t> Data = Start;
          DopeVector D{Data.data(), 4, int64_t(K)};
          Fn(A.data(), &D, N);
          EXPECT_EQ(D.Data, Data.data()) << C.Name;
          return Data;
        };
        const std::vector<uint32_t> RS = Run(S);
        if (!N || !K) {
          EXPECT_EQ(Start, RS) << C.Name;
        }
        for (Build &B : Builds) {
          DopeVectorFn *V = Lookup(B.B.C, C.Name);
          ASSERT_TRUE(V) << C.Name << ", " << B.Name;
          EXPECT_EQ(RS, Run(V)) << C.Name << ", " << B.Name << ", " << K << " elements, count "
                                << N;
        }
      }
    }
  }
}

/// `M` through "vplan-vec" with every loop unrolled twice and masked
/// loops allowed: the lanes' copies then take the updates of two bodies
/// per vector iteration.
Compiled compileUnrolledTwice(const std::string &M) {
  vpo_test::OptionOverride<unsigned, true> UF("vplan-force-uf", 2);
  vpo_test::OptionOverride<bool> Masked("vplan-enable-masked-variant", true);
  EXPECT_TRUE(UF.found() && Masked.found());
  return vpo_test::compileForHost(
      M, "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)");
}

/// The reduction table's loops at a count `VF * K + R` whose vector
/// remainder the loop's pragma asks for: a remainder of R (2 or 3)
/// iterations is run by a remainder of VF 2, to which the reduction
/// optimizer narrows the main loop's accumulator by halving steps (a
/// partial final), so the lanes cross into the remainder as a vector.
std::string partialFinalModule(unsigned VF, ArrayRef<unsigned> Counts) {
  std::string M = Declarations;
  for (unsigned TC : Counts)
    for (const ReductionCase &C : Reductions) {
      std::string L = reductionLoop(C, VF, TC);
      const std::string Latch = "label %loop, label %exit\n";
      size_t At = L.find(Latch);
      L.insert(At + Latch.size() - 1, ", !llvm.loop !91");
      M += L;
    }
  M += "!91 = distinct !{!91, !92}\n!92 = !{!\"llvm.loop.zemyx.vector.vecremainder\"}\n";
  return M;
}

/// Every result equals the scalar loop's as the table compares them, with
/// the reduction optimizer on and off. Off, the integer and reassociable
/// reductions fold the lanes of each loop; on, only once after the
/// remainder, whose lanes the main loop's accumulator became.
TEST_P(CodeGenLLVMReductionJit, PartialFinalsHandTheMainLoopsLanesToATwoLaneRemainder) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const std::vector<unsigned> Counts = {VF + 2, 3 * VF + 3, 125 * VF + 2};
  const std::string M = partialFinalModule(VF, Counts);
  Compiled Scalar = vpo_test::compileForHost(
      M, "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
  ASSERT_TRUE(Scalar.Error.empty()) << Scalar.Error;
  // Per function: the number of folds of lanes by a reduction intrinsic.
  struct Folds {
    unsigned Count = 0;
  };
  std::optional<Compiled> Vector[2];
  StringMap<Folds> Seen[2];
  for (bool On : {false, true}) {
    vpo_test::OptionOverride<bool> Opt("vplan-enable-reduction-optimization", On);
    vpo_test::OptionOverride<bool> Masked("vplan-enable-masked-vectorized-remainder", false);
    ASSERT_TRUE(Opt.found() && Masked.found());
    Vector[On].emplace(vpo_test::compileForHost(
        M, "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)", {},
        [&](const Module &Mod) {
          for (const Function &F : Mod)
            for (const Instruction &I : instructions(F))
              if (const auto *II = dyn_cast<IntrinsicInst>(&I);
                  II && II->getCalledFunction()->getName().starts_with("llvm.vector.reduce.")) {
                ++Seen[On][F.getName()].Count;
              }
        }));
    ASSERT_TRUE(Vector[On]->Error.empty()) << Vector[On]->Error;
  }
  for (unsigned TC : Counts)
    for (const ReductionCase &C : Reductions) {
      const std::string Name = std::string(C.Name) + "_" + std::to_string(TC);
      const std::string Kind = C.Name;
      const bool Narrowed = C.Type == Elt::I32 ? Kind != "cond_add" && Kind != "smax" &&
                                                     Kind != "umin"
                                               : Kind.find("reassoc") != std::string::npos;
      for (bool On : {false, true}) {
        const std::string What = Name + (On ? "" : ", optimizer off");
        EXPECT_TRUE(is_contained(Vector[On]->Vectorised, Name)) << What << " stayed scalar";
        // Off, the main loop and the vector remainder each fold their
        // lanes; on, only the remainder does, over the lanes the main
        // loop handed it.
        if (Narrowed) {
          const Folds F = Seen[On].lookup(Name);
          EXPECT_EQ(F.Count, On ? 1u : 2u) << What << ": folds of lanes";
        }
        LoopFn *S = lookup(Scalar, Name), *V = lookup(*Vector[On], Name);
        ASSERT_TRUE(S && V) << What;
        std::vector<uint32_t> A = inputs(C, TC, VF);
        expectScalarLoopsResult(C, S, V, A, What);
      }
    }
}

/// User-defined reductions: the clause names a combiner (folds its second
/// argument into its first) and an initializer (makes a lane's copy the
/// identity); a constructor and a destructor, when named, bracket each
/// copy. The loop updates the variable through the combiner, or by its own
/// loads and stores.
const char *const UserDefinedDeclarations = R"(
%maxloc = type { i32, i32 }
@udr.ctor.calls = global i32 0
@udr.dtor.calls = global i32 0
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @sum_comb(ptr %x, ptr %y) {
  %a = load i32, ptr %x
  %b = load i32, ptr %y
  %s = add i32 %a, %b
  store i32 %s, ptr %x
  ret void
}
define void @sum_init(ptr %p, ptr %o) {
  store i32 0, ptr %p
  ret void
}
define void @fsum_comb(ptr %x, ptr %y) {
  %a = load float, ptr %x
  %b = load float, ptr %y
  %s = fadd float %a, %b
  store float %s, ptr %x
  ret void
}
define void @fsum_init(ptr %p, ptr %o) {
  store float -0.0, ptr %p
  ret void
}
; The larger value; of equal values, the lower index.
define void @maxloc_comb(ptr %x, ptr %y) {
  %xv = load i32, ptr %x
  %yv = load i32, ptr %y
  %xip = getelementptr inbounds %maxloc, ptr %x, i32 0, i32 1
  %yip = getelementptr inbounds %maxloc, ptr %y, i32 0, i32 1
  %xi = load i32, ptr %xip
  %yi = load i32, ptr %yip
  %gt = icmp sgt i32 %yv, %xv
  %eq = icmp eq i32 %yv, %xv
  %lo = icmp slt i32 %yi, %xi
  %tie = and i1 %eq, %lo
  %take = or i1 %gt, %tie
  %v = select i1 %take, i32 %yv, i32 %xv
  %i = select i1 %take, i32 %yi, i32 %xi
  store i32 %v, ptr %x
  store i32 %i, ptr %xip
  ret void
}
define void @maxloc_init(ptr %p, ptr %o) {
  store i32 -2147483648, ptr %p
  %ip = getelementptr inbounds %maxloc, ptr %p, i32 0, i32 1
  store i32 2147483647, ptr %ip
  ret void
}
; Leaves a value the initializer must replace.
define void @maxloc_ctor(ptr %p) {
  store i32 2147483647, ptr %p
  %ip = getelementptr inbounds %maxloc, ptr %p, i32 0, i32 1
  store i32 -7, ptr %ip
  %n = load i32, ptr @udr.ctor.calls
  %n1 = add i32 %n, 1
  store i32 %n1, ptr @udr.ctor.calls
  ret void
}
define void @maxloc_dtor(ptr %p) {
  %n = load i32, ptr @udr.dtor.calls
  %n1 = add i32 %n, 1
  store i32 %n1, ptr @udr.dtor.calls
  ret void
}
)";

struct UserDefinedCase {
  const char *Name;
  /// The variable's type and the clause's functions after the type and
  /// count: constructor, destructor, combiner, initializer.
  const char *Type, *Functions;
  /// The loop's update of the variable `%r` with the element pointer `%p`
  /// and the iteration `%i`.
  const char *Update;
  bool Float = false;
};

const UserDefinedCase UserDefineds[] = {
    {"udr_sum_call", "i32", "ptr null, ptr null, ptr @sum_comb, ptr @sum_init",
     "call void @sum_comb(ptr %r, ptr %p)"},
    {"udr_sum_inline", "i32", "ptr null, ptr null, ptr @sum_comb, ptr @sum_init",
     "%v = load i32, ptr %p\n  %rv = load i32, ptr %r\n  %rn = add i32 %rv, %v\n"
     "  store i32 %rn, ptr %r"},
    {"udr_fsum", "float", "ptr null, ptr null, ptr @fsum_comb, ptr @fsum_init",
     "%v = load float, ptr %p\n  %rv = load float, ptr %r\n  %rn = fadd float %rv, %v\n"
     "  store float %rn, ptr %r",
     true},
    // The first iteration of the largest element: lanes keep their own
    // first, and the combiner picks the lowest of equal maxima.
    {"udr_maxloc", "%maxloc zeroinitializer", "ptr @maxloc_ctor, ptr @maxloc_dtor, "
     "ptr @maxloc_comb, ptr @maxloc_init",
     "%v = load i32, ptr %p\n  %rv = load i32, ptr %r\n"
     "  %rip = getelementptr inbounds %maxloc, ptr %r, i32 0, i32 1\n"
     "  %ri = load i32, ptr %rip\n  %i32 = trunc i64 %i to i32\n"
     "  %gt = icmp sgt i32 %v, %rv\n  %nv = select i1 %gt, i32 %v, i32 %rv\n"
     "  %ni = select i1 %gt, i32 %i32, i32 %ri\n  store i32 %nv, ptr %r\n"
     "  store i32 %ni, ptr %rip"},
};

/// `void name_TC(ptr a, ptr res, i64 n)`: the variable starts as res's
/// object, runs TC iterations (`n` for TC 0, none when n is 0) and is
/// copied back to res.
std::string userDefinedLoop(const UserDefinedCase &C, unsigned VF, unsigned TC) {
  StringRef TyAndZero(C.Type);
  StringRef Ty = TyAndZero.split(' ').first;
  std::string Elem = C.Float ? "float" : "i32";
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << C.Name << "_" << (TC ? std::to_string(TC) : "rt")
     << "(ptr %a, ptr %res, i64 %n) {\n"
     << "entry:\n  %r = alloca " << Ty << ", align 4\n"
     << "  call void @llvm.memcpy.p0.p0.i64(ptr %r, ptr %res, i64 " << (Ty == "%maxloc" ? 8 : 4)
     << ", i1 false)\n"
     << "  %none = icmp eq i64 %n, 0\n  br i1 %none, label %done, label %region\n"
     << "region:\n  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), \"QUAL.OMP.REDUCTION.UDR:TYPED\"(ptr %r, "
     << (Ty == "%maxloc" ? "%maxloc zeroinitializer" : Ty == "float" ? "float 0.0" : "i32 0")
     << ", i32 1, " << C.Functions << ") ]\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]\n"
     << "  %p = getelementptr inbounds " << Elem << ", ptr %a, i64 %i\n  " << C.Update << "\n"
     << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, "
     << (TC ? std::to_string(TC) : std::string("%n")) << "\n"
     << "  br i1 %c, label %loop, label %exit\nexit:\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  br label %done\ndone:\n"
     << "  call void @llvm.memcpy.p0.p0.i64(ptr %res, ptr %r, i64 " << (Ty == "%maxloc" ? 8 : 4)
     << ", i1 false)\n  ret void\n}\n";
  return S;
}

using UserDefinedFn = void(void *, void *, int64_t);

/// Each lane's copy is made by the constructor and the initializer and
/// folded in lane order by the combiner after the loop: the results equal
/// the scalar loop's at every count (integers bit for bit, the float sum
/// within the rounding of a lane-wise sum, its signed zero and NaN kept),
/// and every copy made is destroyed.
TEST_P(CodeGenLLVMReductionJit, UserDefinedReductionsCombineEveryLanesCopy) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  const unsigned Counts[] = {1, VF - 1, VF, VF + 1, 2 * VF + 3, 1000};
  std::string M = UserDefinedDeclarations;
  M += "declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)\n";
  for (const UserDefinedCase &C : UserDefineds) {
    for (unsigned TC : Counts)
      M += userDefinedLoop(C, VF, TC);
    M += userDefinedLoop(C, VF, 0);
  }
  Compiled S = vpo_test::compileForHost(M, "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
  Compiled V1 = vpo_test::compileForHost(
      M, "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)");
  Compiled V2 = compileUnrolledTwice(M);
  ASSERT_TRUE(S.Error.empty()) << S.Error;
  ASSERT_TRUE(V1.Error.empty()) << V1.Error;
  ASSERT_TRUE(V2.Error.empty()) << V2.Error;
  auto Lookup = [](Compiled &C, const std::string &Name) -> UserDefinedFn * {
    Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Name);
    if (!Addr) {
      consumeError(Addr.takeError());
      return nullptr;
    }
    return Addr->toPtr<UserDefinedFn *>();
  };
  auto Calls = [](Compiled &C, const char *Global) {
    Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Global);
    if (!Addr) {
      consumeError(Addr.takeError());
      return static_cast<int32_t *>(nullptr);
    }
    return Addr->toPtr<int32_t *>();
  };
  struct Run {
    std::string Name;
    unsigned N;
  };
  for (int Build = 0; Build < 2; ++Build)
    for (const UserDefinedCase &C : UserDefineds) {
      Compiled &V = Build ? V2 : V1;
      const std::string At = Build ? " unrolled twice" : "";
      int32_t *Ctors = Calls(V, "udr.ctor.calls"), *Dtors = Calls(V, "udr.dtor.calls");
      ASSERT_TRUE(Ctors && Dtors);
      std::vector<Run> Runs;
      for (unsigned TC : Counts)
        Runs.push_back({std::string(C.Name) + "_" + std::to_string(TC), TC});
      for (unsigned N : {0u, 1u, VF - 1, VF, VF + 1, 1000u})
        Runs.push_back({std::string(C.Name) + "_rt", N});
      for (const Run &R : Runs) {
        UserDefinedFn *SF = Lookup(S, R.Name), *VFn = Lookup(V, R.Name);
        ASSERT_TRUE(SF && VFn) << R.Name;
        if (R.N >= VF) {
          EXPECT_TRUE(is_contained(V.Vectorised, R.Name)) << R.Name << " stayed scalar" << At;
        }
        std::mt19937 Random(R.N * 31 + VF);
        for (unsigned Pattern = 0; Pattern < 3; ++Pattern) {
          std::string What = R.Name + At + " n " + std::to_string(R.N) + " pattern " +
                             std::to_string(Pattern);
          std::vector<uint32_t> A(R.N);
          if (!C.Float) {
            // Few distinct values: equal maxima on many lanes.
            for (uint32_t &X : A)
              X = Pattern == 0 ? Random() : Random() % 5;
            uint32_t Start[2] = {Pattern == 2 ? 4u : 0x5a5a1234u, 0xffffffffu};
            uint32_t RS[2] = {Start[0], Start[1]}, RV[2] = {Start[0], Start[1]};
            *Ctors = *Dtors = 0;
            SF(A.data(), RS, R.N);
            VFn(A.data(), RV, R.N);
            EXPECT_EQ(RS[0], RV[0]) << What;
            EXPECT_EQ(RS[1], RV[1]) << What;
            EXPECT_EQ(*Ctors, *Dtors) << What << ": a copy made is not destroyed";
            // One copy per lane where the vector loop ran, none where the
            // count left it all to the scalar loop.
            if (std::string(C.Functions).find("ctor") != std::string::npos) {
              EXPECT_TRUE(*Ctors == 0 || *Ctors == int32_t(VF)) << What << ": " << *Ctors;
              if (!Build && R.N >= VF) {
                EXPECT_EQ(*Ctors, int32_t(VF)) << What << ": one copy per lane";
              }
            }
            continue;
          }
          // Pattern 0: sums near 1; 1: negative zeros only, from a negative
          // zero (the initializer's identity keeps its sign); 2: a NaN.
          for (uint32_t &X : A)
            X = asBits(Pattern == 1 ? -0.0f : 0.75f + float(Random() % 1024) / 2048.0f);
          if (Pattern == 2 && R.N)
            A[R.N / 2] = asBits(std::nanf(""));
          float Start = Pattern == 1 ? -0.0f : 1.5f;
          float RS = Start, RV = Start, RV2 = Start;
          SF(A.data(), &RS, R.N);
          VFn(A.data(), &RV, R.N);
          VFn(A.data(), &RV2, R.N);
          EXPECT_EQ(asBits(RV), asBits(RV2)) << What << ": two runs differ";
          if (Pattern == 1) {
            EXPECT_EQ(asBits(RS), asBits(RV)) << What;
          } else if (Pattern == 2 && R.N) {
            EXPECT_TRUE(std::isnan(RS) && std::isnan(RV)) << What;
          } else {
            double Magnitude = std::fabs(Start);
            for (uint32_t U : A)
              Magnitude += std::fabs(asFloat(U));
            EXPECT_LE(std::fabs(RS - RV), 2.0 * (R.N + 1) * 1.2e-7 * Magnitude)
                << What << ": " << RS << " against " << RV;
          }
        }
      }
    }
}

/// User-defined reductions of arrays (an array section with a declared
/// reduction): each element of each lane's array is built by the
/// constructor and set by the initializer, and after the loop every
/// element is combined, lane by lane, into the original element and then
/// destroyed. The loop updates the element `i mod N`.
struct UserDefinedArrayCase {
  const char *Name;
  /// The element type, the element count, the clause's functions
  /// (constructor, destructor, combiner, initializer).
  const char *Elt;
  unsigned N;
  const char *Functions;
  /// The update of the element `%q` with the element pointer `%p` and the
  /// iteration `%i`.
  const char *Update;
  bool Objects;
};

const UserDefinedArrayCase UserDefinedArrays[] = {
    // Plain elements with a declared combiner: the init is the user's,
    // not the identity fill of a plain array.
    {"udra_sum", "i32", 4, "ptr null, ptr null, ptr @sum_comb, ptr @sum_init",
     "call void @sum_comb(ptr %q, ptr %p)", false},
    {"udra_sum_inline", "i32", 5, "ptr null, ptr null, ptr @sum_comb, ptr @sum_init",
     "%v = load i32, ptr %p\n  %ev = load i32, ptr %q\n  %en = add i32 %ev, %v\n"
     "  store i32 %en, ptr %q",
     false},
    // Objects with a constructor and a destructor counted per call.
    {"udra_maxloc", "%maxloc", 3,
     "ptr @maxloc_ctor, ptr @maxloc_dtor, ptr @maxloc_comb, ptr @maxloc_init",
     "%v = load i32, ptr %p\n  %rv = load i32, ptr %q\n"
     "  %rip = getelementptr inbounds %maxloc, ptr %q, i32 0, i32 1\n"
     "  %ri = load i32, ptr %rip\n  %i32 = trunc i64 %i to i32\n"
     "  %gt = icmp sgt i32 %v, %rv\n  %nv = select i1 %gt, i32 %v, i32 %rv\n"
     "  %ni = select i1 %gt, i32 %i32, i32 %ri\n  store i32 %nv, ptr %q\n"
     "  store i32 %ni, ptr %rip",
     true},
};

/// `void name(ptr a, ptr res, i64 n)`: the array starts as res's, runs n
/// iterations (none when n is 0) and is copied back to res.
std::string userDefinedArrayLoop(const UserDefinedArrayCase &C, unsigned VF) {
  std::string N = std::to_string(C.N), Arr = "[" + N + " x " + C.Elt + "]";
  unsigned Bytes = C.N * (C.Objects ? 8 : 4);
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << C.Name << "(ptr %a, ptr %res, i64 %n) {\n"
     << "entry:\n  %r = alloca " << Arr << ", align 8\n"
     << "  call void @llvm.memcpy.p0.p0.i64(ptr %r, ptr %res, i64 " << Bytes << ", i1 false)\n"
     << "  %none = icmp eq i64 %n, 0\n  br i1 %none, label %done, label %region\n"
     << "region:\n  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), \"QUAL.OMP.REDUCTION.UDR:TYPED\"(ptr %r, "
     << C.Elt << " zeroinitializer, i64 " << N << ", " << C.Functions << ") ]\n"
     << "  br label %loop\nloop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]\n"
     << "  %k = urem i64 %i, " << N << "\n"
     << "  %q = getelementptr inbounds " << Arr << ", ptr %r, i64 0, i64 %k\n"
     << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n  " << C.Update << "\n"
     << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, %n\n"
     << "  br i1 %c, label %loop, label %exit\nexit:\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  br label %done\ndone:\n"
     << "  call void @llvm.memcpy.p0.p0.i64(ptr %res, ptr %r, i64 " << Bytes
     << ", i1 false)\n  ret void\n}\n";
  return S;
}

/// Every element equals the scalar loop's, bit for bit, at every count,
/// with ties and distinct values; a vectorised loop builds N objects per
/// lane and destroys each one it built.
TEST_P(CodeGenLLVMReductionJit, UserDefinedArrayReductionsCombineEveryElementOfEveryLane) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  std::string M = UserDefinedDeclarations;
  M += "declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)\n";
  for (const UserDefinedArrayCase &C : UserDefinedArrays)
    M += userDefinedArrayLoop(C, VF);
  Compiled S = vpo_test::compileForHost(M, "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
  Compiled V = vpo_test::compileForHost(
      M, "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)");
  ASSERT_TRUE(S.Error.empty()) << S.Error;
  ASSERT_TRUE(V.Error.empty()) << V.Error;
  auto Lookup = [](Compiled &C, const std::string &Name) -> void * {
    Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Name);
    if (!Addr) {
      consumeError(Addr.takeError());
      return nullptr;
    }
    return Addr->toPtr<void *>();
  };
  auto *Ctors = static_cast<int32_t *>(Lookup(V, "udr.ctor.calls"));
  auto *Dtors = static_cast<int32_t *>(Lookup(V, "udr.dtor.calls"));
  ASSERT_TRUE(Ctors && Dtors);
  for (const UserDefinedArrayCase &C : UserDefinedArrays) {
    EXPECT_TRUE(is_contained(V.Vectorised, C.Name)) << C.Name << " stayed scalar";
    auto *SF = reinterpret_cast<UserDefinedFn *>(Lookup(S, C.Name));
    auto *VFn = reinterpret_cast<UserDefinedFn *>(Lookup(V, C.Name));
    ASSERT_TRUE(SF && VFn) << C.Name;
    const unsigned Words = C.N * (C.Objects ? 2 : 1);
    for (unsigned TC : {0u, 1u, VF - 1, VF, 3 * VF + 1, 1000u}) {
      std::mt19937 Random(TC * 17 + VF);
      for (unsigned Pattern = 0; Pattern < 2; ++Pattern) {
        std::string What = std::string(C.Name) + " n " + std::to_string(TC) + " pattern " +
                           std::to_string(Pattern);
        std::vector<uint32_t> A(TC);
        // Pattern 1: few distinct values, so equal maxima on many lanes.
        for (uint32_t &X : A)
          X = Pattern ? Random() % 4 : Random();
        std::vector<uint32_t> RS(Words), RV(Words);
        for (unsigned W = 0; W < Words; ++W)
          RS[W] = RV[W] = C.Objects && W % 2 ? 0x7fffffffu : 3u * W + 1u;
        SF(A.data(), RS.data(), TC);
        *Ctors = *Dtors = 0;
        VFn(A.data(), RV.data(), TC);
        EXPECT_EQ(RS, RV) << What;
        EXPECT_EQ(*Ctors, *Dtors) << What << ": an object built is not destroyed";
        if (C.Objects && TC >= VF) {
          EXPECT_EQ(*Ctors, int32_t(VF * C.N)) << What << ": one object per element and lane";
        }
      }
    }
  }
}

/// User-defined scans: the clause names the user's combiner and
/// initializer with an inscan modifier. Each iteration's input phase
/// starts from a copy the initializer (after the constructor, when named)
/// makes; the scan phase reads the running value. The combiner folds the
/// lanes in iteration order, so even a float sum is the scalar loop's bit
/// for bit.
struct UserDefinedScanCase {
  const char *Name;
  /// The variable's type and the clause's functions: constructor,
  /// destructor, combiner, initializer.
  const char *Type, *Functions;
  /// The input phase's update of `%r` from the element pointer `%p` and
  /// the iteration `%i`; the scan phase's copy of `%r` to `%q`.
  const char *Update, *Read;
  bool Inclusive;
};

const char *const SumRead = "%o = load i32, ptr %r\n  store i32 %o, ptr %q";
const char *const MaxlocRead =
    "%o = load i32, ptr %r\n  store i32 %o, ptr %q\n"
    "  %oip = getelementptr inbounds %maxloc, ptr %r, i32 0, i32 1\n"
    "  %oi = load i32, ptr %oip\n  %q1 = getelementptr inbounds i32, ptr %q, i64 1\n"
    "  store i32 %oi, ptr %q1";
const char *const MaxlocUpdate =
    "%v = load i32, ptr %p\n  %rv = load i32, ptr %r\n"
    "  %rip = getelementptr inbounds %maxloc, ptr %r, i32 0, i32 1\n"
    "  %ri = load i32, ptr %rip\n  %i32 = trunc i64 %i to i32\n"
    "  %gt = icmp sgt i32 %v, %rv\n  %nv = select i1 %gt, i32 %v, i32 %rv\n"
    "  %ni = select i1 %gt, i32 %i32, i32 %ri\n  store i32 %nv, ptr %r\n"
    "  store i32 %ni, ptr %rip";

const UserDefinedScanCase UserDefinedScans[] = {
    {"uds_sum_incl", "i32", "ptr null, ptr null, ptr @sum_comb, ptr @sum_init",
     "call void @sum_comb(ptr %r, ptr %p)", SumRead, true},
    {"uds_sum_excl", "i32", "ptr null, ptr null, ptr @sum_comb, ptr @sum_init",
     "call void @sum_comb(ptr %r, ptr %p)", SumRead, false},
    {"uds_fsum_incl", "float", "ptr null, ptr null, ptr @fsum_comb, ptr @fsum_init",
     "%v = load float, ptr %p\n  %rv = load float, ptr %r\n  %rn = fadd float %rv, %v\n"
     "  store float %rn, ptr %r",
     "%o = load float, ptr %r\n  store float %o, ptr %q", true},
    {"uds_maxloc_incl", "%maxloc", "ptr @maxloc_ctor, ptr @maxloc_dtor, ptr @maxloc_comb, "
     "ptr @maxloc_init", MaxlocUpdate, MaxlocRead, true},
    {"uds_maxloc_excl", "%maxloc", "ptr @maxloc_ctor, ptr @maxloc_dtor, ptr @maxloc_comb, "
     "ptr @maxloc_init", MaxlocUpdate, MaxlocRead, false},
};

/// `void name(ptr a, ptr b, ptr res, i64 n)`: the variable starts as res's
/// object; iteration i writes the scan's value to b (two words an
/// iteration); the variable goes back to res. The reference form of an
/// exclusive scan reads before it updates, as the scalar loop must.
std::string userDefinedScanLoop(const UserDefinedScanCase &C, unsigned VF, bool Reference) {
  std::string Ty = C.Type;
  unsigned Bytes = Ty == "%maxloc" ? 8 : 4;
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << C.Name << "(ptr %a, ptr %b, ptr %res, i64 %n) {\n"
     << "entry:\n  %r = alloca " << Ty << ", align 8\n"
     << "  call void @llvm.memcpy.p0.p0.i64(ptr %r, ptr %res, i64 " << Bytes << ", i1 false)\n"
     << "  %none = icmp eq i64 %n, 0\n  br i1 %none, label %done, label %region\n"
     << "region:\n  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), \"QUAL.OMP.REDUCTION.UDR:INSCAN.TYPED\"(ptr %r, "
     << Ty << " zeroinitializer, i32 1, " << C.Functions << ", i64 1) ]\n"
     << "  br label %loop\nloop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]\n"
     << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n"
     << "  %q = getelementptr inbounds [2 x i32], ptr %b, i64 %i\n";
  if (Reference && !C.Inclusive) {
    OS << "  " << C.Read << "\n  " << C.Update << "\n";
  } else {
    OS << "  " << C.Update << "\n  br label %scan\nscan:\n"
       << "  %s = call token @llvm.directive.region.entry() [ \"DIR.OMP.SCAN\"(), \"QUAL.OMP."
       << (C.Inclusive ? "INCLUSIVE" : "EXCLUSIVE") << "\"(ptr %r, i64 1) ]\n"
       << "  br label %scan.end\nscan.end:\n"
       << "  call void @llvm.directive.region.exit(token %s) [ \"DIR.OMP.END.SCAN\"() ]\n"
       << "  " << C.Read << "\n";
  }
  OS << "  br label %latch\nlatch:\n  %i.next = add nuw nsw i64 %i, 1\n"
     << "  %c = icmp ult i64 %i.next, %n\n  br i1 %c, label %loop, label %exit\nexit:\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  br label %done\ndone:\n"
     << "  call void @llvm.memcpy.p0.p0.i64(ptr %res, ptr %r, i64 " << Bytes
     << ", i1 false)\n  ret void\n}\n";
  return S;
}

/// Two user-defined scans of one separator, an inclusive sum `r` and an
/// exclusive sum `s`: `void two_uds(ptr a, ptr b, ptr res, i64 n)` stores
/// r + 3 s for each iteration and both sums after the loop. The reference
/// form reads `s` before its update.
std::string twoUserDefinedScansLoop(unsigned VF, bool Reference) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @two_uds(ptr %a, ptr %b, ptr %res, i64 %n) {\n"
     << "entry:\n  %r = alloca i32\n  %s = alloca i32\n  %r0 = load i32, ptr %res\n"
     << "  store i32 %r0, ptr %r\n  %res1 = getelementptr inbounds i32, ptr %res, i64 1\n"
     << "  %s0 = load i32, ptr %res1\n  store i32 %s0, ptr %s\n"
     << "  %none = icmp eq i64 %n, 0\n  br i1 %none, label %done, label %region\n"
     << "region:\n  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), "
     << "\"QUAL.OMP.REDUCTION.UDR:INSCAN.TYPED\"(ptr %r, i32 0, i32 1, ptr null, ptr null, "
     << "ptr @sum_comb, ptr @sum_init, i64 1), "
     << "\"QUAL.OMP.REDUCTION.UDR:INSCAN.TYPED\"(ptr %s, i32 0, i32 1, ptr null, ptr null, "
     << "ptr @sum_comb, ptr @sum_init, i64 2) ]\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]\n"
     << "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n"
     << "  %q = getelementptr inbounds i32, ptr %b, i64 %i\n";
  const char *Read = "  %o = load i32, ptr %r\n  %o2 = load i32, ptr %s\n"
                     "  %o3 = mul i32 %o2, 3\n  %x = add i32 %o, %o3\n  store i32 %x, ptr %q\n";
  if (Reference) {
    OS << "  call void @sum_comb(ptr %r, ptr %p)\n  %o2 = load i32, ptr %s\n"
       << "  call void @sum_comb(ptr %s, ptr %p)\n  %o = load i32, ptr %r\n"
       << "  %o3 = mul i32 %o2, 3\n  %x = add i32 %o, %o3\n  store i32 %x, ptr %q\n";
  } else {
    OS << "  call void @sum_comb(ptr %r, ptr %p)\n  call void @sum_comb(ptr %s, ptr %p)\n"
       << "  br label %scan\nscan:\n"
       << "  %sc = call token @llvm.directive.region.entry() [ \"DIR.OMP.SCAN\"(), "
       << "\"QUAL.OMP.INCLUSIVE\"(ptr %r, i64 1), \"QUAL.OMP.EXCLUSIVE\"(ptr %s, i64 2) ]\n"
       << "  br label %scan.end\nscan.end:\n"
       << "  call void @llvm.directive.region.exit(token %sc) [ \"DIR.OMP.END.SCAN\"() ]\n"
       << Read;
  }
  OS << "  br label %latch\nlatch:\n  %i.next = add nuw nsw i64 %i, 1\n"
     << "  %c = icmp ult i64 %i.next, %n\n  br i1 %c, label %loop, label %exit\nexit:\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  br label %done\ndone:\n  %rf = load i32, ptr %r\n  store i32 %rf, ptr %res\n"
     << "  %sf = load i32, ptr %s\n  store i32 %sf, ptr %res1\n  ret void\n}\n";
  return S;
}

/// Every scanned value and the variable after the loop equal the scalar
/// loop's bit for bit, at every count, with the running value carried
/// across vector iterations; every object built is destroyed. Two scans
/// of one separator, of either kind, each carry their own.
TEST_P(CodeGenLLVMReductionJit, UserDefinedScansCarryTheRunningObjectAcrossVectorIterations) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  auto Module = [&](bool Reference) {
    std::string M = UserDefinedDeclarations;
    M += "declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)\n";
    for (const UserDefinedScanCase &C : UserDefinedScans)
      M += userDefinedScanLoop(C, VF, Reference);
    M += twoUserDefinedScansLoop(VF, Reference);
    return M;
  };
  Compiled S = vpo_test::compileForHost(Module(true),
                                        "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
  Compiled V = vpo_test::compileForHost(
      Module(false), "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)");
  ASSERT_TRUE(S.Error.empty()) << S.Error;
  ASSERT_TRUE(V.Error.empty()) << V.Error;
  auto Lookup = [](Compiled &C, const std::string &Name) -> void * {
    Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Name);
    if (!Addr) {
      consumeError(Addr.takeError());
      return nullptr;
    }
    return Addr->toPtr<void *>();
  };
  auto *Ctors = static_cast<int32_t *>(Lookup(V, "udr.ctor.calls"));
  auto *Dtors = static_cast<int32_t *>(Lookup(V, "udr.dtor.calls"));
  ASSERT_TRUE(Ctors && Dtors);
  using ScanFn = void(void *, void *, void *, int64_t);
  for (const UserDefinedScanCase &C : UserDefinedScans) {
    EXPECT_TRUE(is_contained(V.Vectorised, C.Name)) << C.Name << " stayed scalar";
    auto *SF = reinterpret_cast<ScanFn *>(Lookup(S, C.Name));
    auto *VFn = reinterpret_cast<ScanFn *>(Lookup(V, C.Name));
    ASSERT_TRUE(SF && VFn) << C.Name;
    const bool Float = std::string(C.Type) == "float";
    const bool Objects = std::string(C.Type) == "%maxloc";
    for (unsigned TC : {0u, 1u, VF - 1, VF, 3 * VF + 1, 1000u}) {
      std::mt19937 Random(TC * 13 + VF);
      for (unsigned Pattern = 0; Pattern < 2; ++Pattern) {
        std::string What = std::string(C.Name) + " n " + std::to_string(TC) + " pattern " +
                           std::to_string(Pattern);
        std::vector<uint32_t> A(TC);
        for (uint32_t &X : A)
          X = Float ? asBits(0.75f + float(Random() % 1024) / 2048.0f)
                    : Pattern ? Random() % 4 : Random();
        // Pattern 1 of the float sum starts from a negative zero.
        uint32_t Start[2] = {Float ? asBits(Pattern ? -0.0f : 1.5f) : 5u, 0x7fffffffu};
        std::vector<uint32_t> BS(2 * TC, 0xa5a5a5a5u), BV(2 * TC, 0xa5a5a5a5u);
        uint32_t RS[2] = {Start[0], Start[1]}, RV[2] = {Start[0], Start[1]};
        SF(A.data(), BS.data(), RS, TC);
        *Ctors = *Dtors = 0;
        VFn(A.data(), BV.data(), RV, TC);
        EXPECT_EQ(BS, BV) << What;
        EXPECT_EQ(RS[0], RV[0]) << What;
        if (Objects) {
          EXPECT_EQ(RS[1], RV[1]) << What;
        }
        EXPECT_EQ(*Ctors, *Dtors) << What << ": an object built is not destroyed";
        if (Objects && TC >= VF) {
          EXPECT_GE(*Ctors, int32_t(VF)) << What << ": no copy per lane";
        }
      }
    }
  }
  EXPECT_TRUE(is_contained(V.Vectorised, "two_uds")) << "two_uds stayed scalar";
  auto *SF = reinterpret_cast<ScanFn *>(Lookup(S, "two_uds"));
  auto *VFn = reinterpret_cast<ScanFn *>(Lookup(V, "two_uds"));
  ASSERT_TRUE(SF && VFn);
  for (unsigned TC : {0u, 1u, VF - 1, VF, 3 * VF + 1, 1000u}) {
    std::mt19937 Random(TC * 7 + VF);
    std::vector<uint32_t> A(TC), BS(TC, 0xa5a5a5a5u), BV(TC, 0xa5a5a5a5u);
    for (uint32_t &X : A)
      X = Random();
    uint32_t RS[2] = {11, 0x80000001u}, RV[2] = {11, 0x80000001u};
    SF(A.data(), BS.data(), RS, TC);
    VFn(A.data(), BV.data(), RV, TC);
    EXPECT_EQ(BS, BV) << "two_uds n " << TC;
    EXPECT_EQ(RS[0], RV[0]) << "two_uds n " << TC;
    EXPECT_EQ(RS[1], RV[1]) << "two_uds n " << TC;
  }
}

// User-defined scans go on in the loops after the main one: a vector
// remainder of a smaller factor (UF 2 forced), a masked remainder of the
// main factor (any gain, with and without the run-time threshold), a
// masked peel (dynamic alignment) before a masked remainder, and a masked
// main loop (an exact count below the factor). Each loop combines its
// lanes into the variable, the original, which the next loop goes on
// from; a masked loop combines only the lanes its mask keeps, whose
// copies its header built. Counts 0 to 4 VF UF + VF - 1 and 1003: every
// scanned value and the variable after the loop equal the reference
// loop's bit for bit, and every object built is destroyed.
TEST_P(CodeGenLLVMReductionJit, UserDefinedScansGoOnInTheirVectorAndMaskedRemainders) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  auto Module = [&](bool Reference, std::optional<unsigned> Count, bool Pragma) {
    std::string M = UserDefinedDeclarations;
    M += "declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)\n";
    for (const UserDefinedScanCase &C : UserDefinedScans)
      M += userDefinedScanLoop(C, VF, Reference);
    M += twoUserDefinedScansLoop(VF, Reference);
    if (Count)
      for (size_t At; (At = M.find("icmp ult i64 %i.next, %n")) != std::string::npos;)
        M.replace(At, 24, "icmp ult i64 %i.next, " + std::to_string(*Count));
    // The remainder pragma: selection prices lane-by-lane work in a vector
    // remainder above the scalar loop's.
    if (!Pragma)
      return M;
    const std::string Latch = "br i1 %c, label %loop, label %exit\n";
    for (size_t At = 0; (At = M.find(Latch, At)) != std::string::npos; At += Latch.size())
      M.replace(At, Latch.size(), "br i1 %c, label %loop, label %exit, !llvm.loop !90\n");
    return M + "!90 = distinct !{!90, !91}\n!91 = !{!\"llvm.loop.zemyx.vector.vecremainder\"}\n";
  };
  std::vector<std::string> Names;
  for (const UserDefinedScanCase &C : UserDefinedScans)
    Names.push_back(C.Name);
  Names.push_back("two_uds");
  struct Build {
    const char *Name;
    unsigned UF;
    bool VectorRemainder, MaskedRemainder, Threshold, Peel;
    std::optional<unsigned> Count;
  };
  const Build Builds[] = {
      {"vector remainder", 2, true, false, false, false, std::nullopt},
      {"masked remainder", 2, false, true, false, false, std::nullopt},
      {"masked remainder, threshold", 1, false, true, true, false, std::nullopt},
      {"masked peel", 1, false, true, false, true, std::nullopt},
      {"masked main, count 1", 1, false, false, false, false, 1u},
      {"masked main, count VF - 1", 1, false, false, false, false, VF - 1},
  };
  using ScanFn = void(void *, void *, void *, int64_t);
  for (const Build &B : Builds) {
    if (B.Count && *B.Count == 0)
      continue;
    const std::string At = std::string(", ") + B.Name;
    Compiled S = vpo_test::compileForHost(Module(true, B.Count, false),
                                          "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
    ASSERT_TRUE(S.Error.empty()) << S.Error << At;
    std::vector<std::string> Others, MaskedMains, Peeled;
    Compiled V = [&] {
      vpo_test::OptionOverride<unsigned, true> UF("vplan-force-uf", B.UF);
      vpo_test::OptionOverride<bool, true> Rem("vplan-enable-non-masked-vectorized-remainder",
                                               B.VectorRemainder);
      vpo_test::OptionOverride<bool> Masked("vplan-enable-masked-variant",
                                            B.MaskedRemainder || B.Count);
      vpo_test::OptionOverride<int> Gain("vplan-masked-remainder-gain-threshold", 0);
      vpo_test::OptionOverride<int> GainHigh("vplan-masked-remainder-gain-threshold-high-vf-uf",
                                             0);
      vpo_test::OptionOverride<bool> Check("vplan-enable-masked-rem-tc-runtime-check",
                                           B.Threshold);
      vpo_test::OptionOverride<bool, true> Peeling("vplan-enable-peeling", B.Peel);
      vpo_test::OptionOverride<bool> Dynamic("vplan-force-dyn-alignment", B.Peel);
      vpo_test::OptionOverride<bool> VectorPeel("vplan-enable-vectorized-peel", B.Peel);
      EXPECT_TRUE(UF.found() && Rem.found() && Masked.found() && Gain.found() &&
                  GainHigh.found() && Check.found() && Peeling.found() && Dynamic.found() &&
                  VectorPeel.found());
      return vpo_test::compileForHost(
          Module(false, B.Count, B.VectorRemainder),
          "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)", {},
          [&](const llvm::Module &M) {
            for (const Function &F : M) {
              if (F.isDeclaration())
                continue;
              DominatorTree DT(const_cast<Function &>(F));
              LoopInfo LI(DT);
              unsigned VectorLoops = count_if(LI.getLoopsInPreorder(), [](const Loop *L) {
                return any_of(L->blocks(), [](const BasicBlock *BB) {
                  return any_of(*BB, [](const Instruction &I) {
                    return I.getType()->isVectorTy();
                  });
                });
              });
              if (VectorLoops >= 2)
                Others.push_back(F.getName().str());
              if (hasMaskedLoopBesidesMain(F))
                Others.push_back(F.getName().str() + " masked");
              if (any_of(F, [](const BasicBlock &BB) {
                    return BB.getName().starts_with("peel.checkz");
                  }))
                Peeled.push_back(F.getName().str());
              for (const Loop *L : LI.getLoopsInPreorder()) {
                const BasicBlock *Latch = L->getLoopLatch();
                auto *Br = Latch ? dyn_cast<BranchInst>(Latch->getTerminator()) : nullptr;
                auto *Cmp =
                    Br && Br->isConditional() ? dyn_cast<ICmpInst>(Br->getCondition()) : nullptr;
                auto *Cast = Cmp ? dyn_cast<BitCastInst>(Cmp->getOperand(0)) : nullptr;
                if (Cast && Cast->getSrcTy()->isVectorTy() &&
                    L->getHeader()->getName() == "vector.body")
                  MaskedMains.push_back(F.getName().str());
              }
            }
          });
    }();
    ASSERT_TRUE(V.Error.empty()) << V.Error << At;
    Expected<orc::ExecutorAddr> CtorsAt = V.Jit->lookup("udr.ctor.calls"),
                                DtorsAt = V.Jit->lookup("udr.dtor.calls");
    ASSERT_TRUE(CtorsAt && DtorsAt);
    auto *Ctors = CtorsAt->toPtr<int32_t *>(), *Dtors = DtorsAt->toPtr<int32_t *>();
    for (const std::string &Name : Names) {
      // Selection takes masked loops for the sums; what the user's
      // functions cost the other scans, lane by lane, is its to price.
      const bool Sum = Name.find("sum") != std::string::npos && Name != "two_uds";
      if (B.Count) {
        if (Sum) {
          EXPECT_TRUE(is_contained(MaskedMains, Name)) << Name << " has no masked main" << At;
        }
      } else {
        EXPECT_TRUE(is_contained(V.Vectorised, Name)) << Name << " stayed scalar" << At;
        if (B.VectorRemainder || Sum) {
          EXPECT_TRUE(is_contained(Others, Name)) << Name << " has one vector loop" << At;
        }
        if (B.MaskedRemainder && Sum) {
          EXPECT_TRUE(is_contained(Others, Name + " masked")) << Name << " no masked loop" << At;
        }
      }
      Expected<orc::ExecutorAddr> SA = S.Jit->lookup(Name), VA = V.Jit->lookup(Name);
      ASSERT_TRUE(SA && VA) << Name;
      auto *SF = SA->toPtr<ScanFn *>(), *VFn = VA->toPtr<ScanFn *>();
      std::vector<int64_t> Counts;
      if (B.Count) {
        Counts.push_back(*B.Count);
      } else {
        for (int64_t N = 0; N < int64_t(4 * VF * B.UF + VF); ++N)
          Counts.push_back(N);
        Counts.push_back(1003);
      }
      const bool Float = Name == "uds_fsum_incl";
      for (int64_t TC : Counts) {
        std::mt19937 Random(unsigned(TC) * 29 + VF);
        const std::string What = Name + At + ", n " + std::to_string(TC);
        // Aligned, so that a dynamic peel has lanes to leave off. Maxima
        // tie among the elements, never with the start (5), whose index
        // the update and the combiner would order differently.
        constexpr size_t Words = 2048 + 16;
        alignas(64) static uint32_t A[Words], BS[Words], BV[Words];
        for (uint32_t &X : A)
          X = Float ? asBits(0.75f + float(Random() % 1024) / 2048.0f) : Random() % 64 + 6;
        std::fill(std::begin(BS), std::end(BS), 0xa5a5a5a5u);
        std::fill(std::begin(BV), std::end(BV), 0xa5a5a5a5u);
        uint32_t RS[2] = {Float ? asBits(1.5f) : 5u, Name == "two_uds" ? 0x80000001u : 0x7fffffffu};
        uint32_t RV[2] = {RS[0], RS[1]};
        const unsigned Offset = unsigned(TC % 7);
        SF(A + Offset, BS, RS, TC);
        *Ctors = *Dtors = 0;
        VFn(A + Offset, BV, RV, TC);
        ASSERT_TRUE(std::equal(std::begin(BS), std::end(BS), std::begin(BV))) << What;
        ASSERT_EQ(RS[0], RV[0]) << What;
        ASSERT_EQ(RS[1], RV[1]) << What;
        ASSERT_EQ(*Ctors, *Dtors) << What << ": an object built is not destroyed";
      }
    }
    if (B.Peel) {
      EXPECT_FALSE(Peeled.empty()) << "no loop has a peel" << At;
    }
  }
}

/// Array reductions (a fixed-size array section in the clause): every
/// lane's copy starts as the identity, and each element of the copies is
/// combined into the original after the loop. An element the lanes pick by
/// their own index keeps one array per lane (a gather and a scatter); an
/// element all lanes pick alike, by an inner loop, lays the copies out as
/// rows of lanes.
struct ArrayCase {
  const char *Name;
  /// Element type, count, the clause's operator.
  const char *Elt;
  unsigned N;
  const char *Clause;
  /// The update of the element `%e` at `%q` with the value `%v`.
  const char *Update;
  /// Which element: "lane" (i mod N) or "rows" (an inner loop over all).
  bool Rows;
  enum Compare { Bits, Rounding, SameValue } Cmp;
};

const ArrayCase Arrays[] = {
    {"arr_add_i32", "i32", 4, "ADD:TYPED", "%e.next = add i32 %e, %v", false, ArrayCase::Bits},
    {"arr_sub_i32", "i32", 4, "SUB:TYPED", "%e.next = sub i32 %e, %v", false, ArrayCase::Bits},
    {"arr_xor_i32", "i32", 3, "BXOR:TYPED", "%e.next = xor i32 %e, %v", false, ArrayCase::Bits},
    {"arr_smax_i32", "i32", 4, "MAX:TYPED", "%e.next = call i32 @llvm.smax.i32(i32 %e, i32 %v)",
     false, ArrayCase::Bits},
    {"arr_umin_i32", "i32", 4, "MIN:TYPED.UNSIGNED",
     "%e.next = call i32 @llvm.umin.i32(i32 %e, i32 %v)", false, ArrayCase::Bits},
    // 10 floats: at 256 bits 8 at a time, then 2.
    {"arr_fadd_rows", "float", 10, "ADD:TYPED", "%e.next = fadd float %e, %v", true,
     ArrayCase::Rounding},
    {"arr_fadd_lane", "float", 10, "ADD:TYPED", "%e.next = fadd float %e, %v", false,
     ArrayCase::Rounding},
    // 4 doubles: 4 at a time, no remainder.
    {"arr_fadd_f64", "double", 4, "ADD:TYPED", "%e.next = fadd double %e, %v", false,
     ArrayCase::Rounding},
    {"arr_maxnum", "float", 4, "MAX:TYPED",
     "%e.next = call float @llvm.maxnum.f32(float %e, float %v)", false, ArrayCase::SameValue},
    {"arr_minimum_rows", "float", 5, "MIN:TYPED",
     "%e.next = call float @llvm.minimum.f32(float %e, float %v)", true, ArrayCase::Bits},
    // No NaNs promised: a NaN identity would break that promise; the
    // starts exceed every input, so each element keeps its start.
    {"arr_maxnum_fast", "float", 10, "MAX:TYPED",
     "%e.next = call fast float @llvm.maxnum.f32(float %e, float %v)", false,
     ArrayCase::Rounding},
    {"arr_minnum_fast_rows", "float", 4, "MIN:TYPED",
     "%e.next = call nnan float @llvm.minnum.f32(float %e, float %v)", true,
     ArrayCase::Rounding},
};

/// `void name(ptr a, ptr res, i64 n)`: res's array is the start; n
/// iterations; the result goes back to res. `a` holds n * N elements.
std::string arrayLoop(const ArrayCase &C, unsigned VF) {
  std::string E = C.Elt, N = std::to_string(C.N);
  std::string Arr = "[" + N + " x " + E + "]";
  std::string Zero = E == "i32" ? "0" : "0.0";
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << C.Name << "(ptr %a, ptr %res, i64 %n) {\n"
     << "entry:\n  %r = alloca " << Arr << ", align 8\n"
     << "  call void @llvm.memcpy.p0.p0.i64(ptr %r, ptr %res, i64 " << C.N * (E == "double" ? 8 : 4)
     << ", i1 false)\n  %none = icmp eq i64 %n, 0\n  br i1 %none, label %done, label %region\n"
     << "region:\n  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), "
     << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), \"QUAL.OMP.REDUCTION." << C.Clause
     << "\"(ptr %r, " << E << " " << Zero << ", i64 " << N << ") ]\n  br label %loop\n"
     << "loop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]\n";
  if (C.Rows) {
    OS << "  %row = mul i64 %i, " << N << "\n  br label %inner\n"
       << "inner:\n  %j = phi i64 [ 0, %loop ], [ %j.next, %inner ]\n"
       << "  %ai = add i64 %row, %j\n  %p = getelementptr inbounds " << E << ", ptr %a, i64 %ai\n"
       << "  %v = load " << E << ", ptr %p\n"
       << "  %q = getelementptr inbounds " << Arr << ", ptr %r, i64 0, i64 %j\n"
       << "  %e = load " << E << ", ptr %q\n  " << C.Update << "\n"
       << "  store " << E << " %e.next, ptr %q\n  %j.next = add nuw nsw i64 %j, 1\n"
       << "  %jc = icmp ult i64 %j.next, " << N << "\n"
       << "  br i1 %jc, label %inner, label %latch\n";
  } else {
    OS << "  %p = getelementptr inbounds " << E << ", ptr %a, i64 %i\n"
       << "  %v = load " << E << ", ptr %p\n  %k = urem i64 %i, " << N << "\n"
       << "  %q = getelementptr inbounds " << Arr << ", ptr %r, i64 0, i64 %k\n"
       << "  %e = load " << E << ", ptr %q\n  " << C.Update << "\n"
       << "  store " << E << " %e.next, ptr %q\n  br label %latch\n";
  }
  OS << "latch:\n  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, %n\n"
     << "  br i1 %c, label %loop, label %exit\nexit:\n"
     << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
     << "  br label %done\ndone:\n"
     << "  call void @llvm.memcpy.p0.p0.i64(ptr %res, ptr %r, i64 " << C.N * (E == "double" ? 8 : 4)
     << ", i1 false)\n  ret void\n}\n";
  return S;
}

/// Every element of the result equals the scalar loop's, with the rows
/// layout on and off: integers bit for bit, sums within the rounding of a
/// lane-wise sum, maxnum's NaNs ignored and minimum's kept.
TEST_P(CodeGenLLVMReductionJit, ArrayReductionsCombineEveryElementOfEveryLane) {
  const unsigned VF = GetParam();
  if (!sys::getHostCPUFeatures().lookup("avx2"))
    GTEST_SKIP() << "the table is written for 256-bit registers";
  std::string M = Declarations;
  M += "declare double @llvm.maxnum.f64(double, double)\n";
  for (const ArrayCase &C : Arrays)
    M += arrayLoop(C, VF);
  const char *Vectorise = "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)";
  Compiled S = vpo_test::compileForHost(M, "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
  Compiled V = vpo_test::compileForHost(M, Vectorise);
  Compiled AOS = [&] {
    vpo_test::OptionOverride<bool> Off("vplan-enable-soa", false);
    EXPECT_TRUE(Off.found());
    return vpo_test::compileForHost(M, Vectorise);
  }();
  Compiled V2 = compileUnrolledTwice(M);
  for (Compiled *C : {&S, &V, &AOS, &V2})
    ASSERT_TRUE(C->Error.empty()) << C->Error;
  using ArrayFn = void(void *, void *, int64_t);
  auto Lookup = [](Compiled &C, const std::string &Name) -> ArrayFn * {
    Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Name);
    if (!Addr) {
      consumeError(Addr.takeError());
      return nullptr;
    }
    return Addr->toPtr<ArrayFn *>();
  };
  for (const ArrayCase &C : Arrays) {
    const bool Double = std::string(C.Elt) == "double", Int = std::string(C.Elt) == "i32";
    const unsigned Bytes = Double ? 8 : 4;
    ArrayFn *SF = Lookup(S, C.Name),
            *VFns[3] = {Lookup(V, C.Name), Lookup(AOS, C.Name), Lookup(V2, C.Name)};
    ASSERT_TRUE(SF && VFns[0] && VFns[1] && VFns[2]) << C.Name;
    EXPECT_TRUE(is_contained(V.Vectorised, C.Name)) << C.Name << " stayed scalar";
    EXPECT_TRUE(is_contained(AOS.Vectorised, C.Name)) << C.Name << " stayed scalar, rows off";
    for (unsigned Count : {0u, 1u, VF - 1, VF, VF + 1, 2 * VF + 3, 1000u}) {
      std::mt19937 Random(Count * 7 + C.N);
      const unsigned Elements = Count * (C.Rows ? C.N : 1);
      std::vector<uint64_t> A(Elements);
      for (uint64_t &X : A) {
        if (Int) {
          X = Random();
          continue;
        }
        double D = 0.75 + double(Random() % 1024) / 2048.0;
        if (Random() % 2)
          D = -D;
        if (C.Cmp != ArrayCase::Rounding) {
          switch (Random() % 6) {
          case 0:
            D = std::nan("");
            break;
          case 1:
            D = 0.0;
            break;
          case 2:
            D = -0.0;
            break;
          default:
            D *= 100.0;
          }
        }
        float F = float(D);
        X = Double ? 0 : asBits(F);
        if (Double)
          std::memcpy(&X, &D, 8);
      }
      // The elements' starts: never the identity; for maxnum one a NaN.
      std::vector<uint8_t> Start(C.N * Bytes);
      for (unsigned K = 0; K < C.N; ++K) {
        uint64_t B = Int ? 0x5a5a0000u + K * 0x1001u : 0;
        if (!Int) {
          double D = K == 1 && C.Cmp == ArrayCase::SameValue ? std::nan("") : 1.5 + K;
          float F = float(D);
          if (Double)
            std::memcpy(&B, &D, 8);
          else
            B = asBits(F);
        }
        std::memcpy(&Start[K * Bytes], &B, Bytes);
      }
      // The inputs packed in the element type.
      std::vector<uint8_t> In(Elements * Bytes);
      for (unsigned K = 0; K < Elements; ++K)
        std::memcpy(&In[K * Bytes], &A[K], Bytes);
      std::vector<uint8_t> RS = Start;
      SF(In.data(), RS.data(), Count);
      for (unsigned B = 0; B < 3; ++B) {
        std::vector<uint8_t> RV = Start;
        VFns[B](In.data(), RV.data(), Count);
        for (unsigned K = 0; K < C.N; ++K) {
          const char *Build[] = {"", " rows off", " unrolled twice"};
          std::string What = std::string(C.Name) + Build[B] + " count " +
                             std::to_string(Count) + " element " + std::to_string(K);
          double X, Y;
          if (Double) {
            std::memcpy(&X, &RS[K * 8], 8);
            std::memcpy(&Y, &RV[K * 8], 8);
          } else {
            float FX, FY;
            std::memcpy(&FX, &RS[K * 4], 4);
            std::memcpy(&FY, &RV[K * 4], 4);
            X = FX;
            Y = FY;
          }
          if (C.Cmp == ArrayCase::Bits) {
            EXPECT_EQ(0, std::memcmp(&RS[K * Bytes], &RV[K * Bytes], Bytes)) << What;
          } else if (C.Cmp == ArrayCase::SameValue) {
            EXPECT_TRUE(X == Y || (std::isnan(X) && std::isnan(Y))) << What << ": " << X
                                                                      << " against " << Y;
          } else {
            double Magnitude = std::fabs(1.5 + K);
            for (unsigned L = 0; L < Elements; ++L) {
              double D;
              if (Double) {
                std::memcpy(&D, &In[L * 8], 8);
              } else {
                float F;
                std::memcpy(&F, &In[L * 4], 4);
                D = F;
              }
              Magnitude += std::fabs(D);
            }
            double Eps = Double ? 2.3e-16 : 1.2e-7;
            EXPECT_LE(std::fabs(X - Y), 2.0 * (Count + 1) * Eps * Magnitude)
                << What << ": " << X << " against " << Y;
          }
        }
      }
    }
  }
}

/// `void name(ptr a, ptr res, i64 n)`: a complex sum (or difference, the
/// running value on the left) of n pairs of `E` into res's pair, at factor
/// `VF`: a simdlen, or for a factor that is not a power of two (which a
/// simdlen cannot be) the loop's vector-length pragma, loop ID `!MD`.
std::string complexLoop(const char* Name, const char* E, const char* Op, unsigned VF, unsigned MD)
{
    const bool Pragma = !isPowerOf2_32(VF);
    std::string Ty = std::string("{ ") + E + ", " + E + " }";
    unsigned Bytes = std::string(E) == "double" ? 16 : 8;
    std::string S;
    raw_string_ostream OS(S);
    OS << "define void @" << Name << "(ptr %a, ptr %res, i64 %n) {\n"
       << "entry:\n  %r = alloca " << Ty << ", align 8\n"
       << "  call void @llvm.memcpy.p0.p0.i64(ptr %r, ptr %res, i64 " << Bytes << ", i1 false)\n"
       << "  %none = icmp eq i64 %n, 0\n  br i1 %none, label %done, label %region\n"
       << "region:\n  %t = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"(), ";
    if (!Pragma)
        OS << "\"QUAL.OMP.SIMDLEN\"(i32 " << VF << "), ";
    OS << "\"QUAL.OMP.REDUCTION." << (std::string(Op) == "fsub" ? "SUB" : "ADD")
       << ":CMPLX.TYPED\"(ptr %r, " << Ty << " zeroinitializer, i32 1) ]\n  br label %loop\n"
       << "loop:\n  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]\n"
       << "  %p = getelementptr inbounds " << Ty << ", ptr %a, i64 %i\n"
       << "  %pi = getelementptr inbounds " << Ty << ", ptr %a, i64 %i, i32 1\n"
       << "  %vr = load " << E << ", ptr %p\n  %vi = load " << E << ", ptr %pi\n"
       << "  %ri.p = getelementptr inbounds " << Ty << ", ptr %r, i32 0, i32 1\n"
       << "  %rr = load " << E << ", ptr %r\n  %ri = load " << E << ", ptr %ri.p\n"
       << "  %nr = " << Op << " " << E << " %rr, %vr\n  %ni = " << Op << " " << E << " %ri, %vi\n"
       << "  store " << E << " %nr, ptr %r\n  store " << E << " %ni, ptr %ri.p\n"
       << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, %n\n"
       << "  br i1 %c, label %loop, label %exit"
       << (Pragma ? ", !llvm.loop !" + std::to_string(MD) : std::string()) << "\nexit:\n"
       << "  call void @llvm.directive.region.exit(token %t) [ \"DIR.OMP.END.SIMD\"() ]\n"
       << "  br label %done\ndone:\n"
       << "  call void @llvm.memcpy.p0.p0.i64(ptr %res, ptr %r, i64 " << Bytes
       << ", i1 false)\n  ret void\n}\n";
    if (Pragma)
        OS << "!" << MD << " = distinct !{!" << MD << ", !" << MD + 1 << "}\n!" << MD + 1
           << " = !{!\"llvm.loop.zemyx.vector.vectorlength\", i32 " << VF << "}\n";
    return S;
}

/// Complex sums: each lane's pair starts at negative zeros, and the pairs
/// are folded in halves and added to the original. Results equal the
/// scalar loop's within the rounding of a lane-wise sum; zeros keep the
/// scalar loop's sign (a sum of negative zeros stays one); a NaN in
/// either part reaches that part only. Each factor runs with one less too
/// (3, 7, 15, through the vector-length pragma): an odd count of pairs
/// carries its middle pair over whole.
TEST_P(CodeGenLLVMReductionJit, ComplexSumsAddEveryLanesPairToTheOriginal)
{
    if (!sys::getHostCPUFeatures().lookup("avx2"))
        GTEST_SKIP() << "the table is written for 256-bit registers";
    for (const unsigned VF : {unsigned(GetParam()), GetParam() - 1})
    {
        struct Case
        {
            const char *Name, *Elt, *Op;
        } Cases[] = {{"cmplx_add_f32", "float", "fadd"},
                     {"cmplx_sub_f32", "float", "fsub"},
                     {"cmplx_add_f64", "double", "fadd"}};
        std::string M = "declare token @llvm.directive.region.entry()\n"
                        "declare void @llvm.directive.region.exit(token)\n"
                        "declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)\n";
        unsigned MD = 0;
        for (const Case& C : Cases)
        {
            M += complexLoop(C.Name, C.Elt, C.Op, VF, MD);
            MD += 2;
        }
        Compiled S =
            vpo_test::compileForHost(M, "function(vpo-cfg-restructuring,vpo-directive-cleanup)");
        Compiled V1 = vpo_test::compileForHost(
            M, "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)");
        Compiled V2 = compileUnrolledTwice(M);
        ASSERT_TRUE(S.Error.empty()) << S.Error;
        ASSERT_TRUE(V1.Error.empty()) << V1.Error;
        ASSERT_TRUE(V2.Error.empty()) << V2.Error;
        using ComplexFn = void(void*, void*, int64_t);
        auto Lookup = [](Compiled& C, const std::string& Name) -> ComplexFn*
        {
            Expected<orc::ExecutorAddr> Addr = C.Jit->lookup(Name);
            if (!Addr)
            {
                consumeError(Addr.takeError());
                return nullptr;
            }
            return Addr->toPtr<ComplexFn*>();
        };
        for (int Build = 0; Build < 2; ++Build)
            for (const Case& C : Cases)
            {
                Compiled& V = Build ? V2 : V1;
                const std::string At = Build ? " unrolled twice" : "";
                const bool Double = std::string(C.Elt) == "double";
                ComplexFn *SF = Lookup(S, C.Name), *VFn = Lookup(V, C.Name);
                ASSERT_TRUE(SF && VFn) << C.Name;
                EXPECT_TRUE(is_contained(V.Vectorised, C.Name)) << C.Name << " stayed scalar";
                for (unsigned N : {0u, 1u, VF - 1, VF, VF + 1, 2 * VF + 3, 1000u})
                    for (unsigned Pattern = 0; Pattern < 3; ++Pattern)
                    {
                        std::mt19937 Random(N * 3 + Pattern);
                        // Pattern 0: values near 1; 1: negative zeros from a negative
                        // zero; 2: a NaN in one real part.
                        std::vector<double> A(2 * N);
                        for (double& X : A)
                        {
                            if (Pattern == 1)
                            {
                                X = -0.0;
                                continue;
                            }
                            // The sign first, in a statement of its own: the
                            // operands of `*` come in no fixed order.
                            const double Sign = Random() % 2 ? -1.0 : 1.0;
                            X = Sign * (0.75 + (Random() % 1024) / 2048.0);
                        }
                        if (Pattern == 2 && N)
                            A[2 * (N / 2)] = std::nan("");
                        double Start[2] = {Pattern == 1 ? -0.0 : 1.5, Pattern == 1 ? -0.0 : -2.5};
                        std::string What = std::string(C.Name) + At + " VF " + std::to_string(VF) +
                                           " n " + std::to_string(N) + " pattern " +
                                           std::to_string(Pattern);
                        double RS[2], RV[2], RV2[2];
                        if (Double)
                        {
                            std::memcpy(RS, Start, 16);
                            std::memcpy(RV, Start, 16);
                            std::memcpy(RV2, Start, 16);
                            SF(A.data(), RS, N);
                            VFn(A.data(), RV, N);
                            VFn(A.data(), RV2, N);
                        }
                        else
                        {
                            std::vector<float> AF(A.begin(), A.end());
                            float FS[2] = {float(Start[0]), float(Start[1])},
                                  FV[2] = {FS[0], FS[1]}, FV2[2] = {FS[0], FS[1]};
                            SF(AF.data(), FS, N);
                            VFn(AF.data(), FV, N);
                            VFn(AF.data(), FV2, N);
                            for (unsigned K = 0; K < 2; ++K)
                            {
                                RS[K] = FS[K];
                                RV[K] = FV[K];
                                RV2[K] = FV2[K];
                            }
                        }
                        for (unsigned K = 0; K < 2; ++K)
                        {
                            EXPECT_EQ(0, std::memcmp(&RV[K], &RV2[K], 8))
                                << What << ": two runs differ";
                            if (Pattern == 1)
                            {
                                // Zeros of the scalar loop's sign: negative for sums, positive
                                // for differences (-0 - -0).
                                EXPECT_EQ(std::signbit(RS[K]), std::signbit(RV[K])) << What;
                                EXPECT_EQ(RV[K], 0.0) << What;
                                if (N && std::string(C.Op) == "fadd")
                                {
                                    EXPECT_TRUE(std::signbit(RV[K])) << What;
                                }
                            }
                            else if (Pattern == 2 && N)
                            {
                                EXPECT_EQ(std::isnan(RS[K]), std::isnan(RV[K]))
                                    << What << " part " << K;
                                EXPECT_EQ(K == 0, std::isnan(RV[K])) << What << " part " << K;
                            }
                            else
                            {
                                double Magnitude = std::fabs(Start[K]);
                                for (unsigned L = 0; L < N; ++L)
                                    Magnitude += std::fabs(A[2 * L + K]);
                                double Eps = Double ? 2.3e-16 : 1.2e-7;
                                EXPECT_LE(std::fabs(RS[K] - RV[K]), 2.0 * (N + 1) * Eps * Magnitude)
                                    << What << " part " << K << ": " << RS[K] << " against "
                                    << RV[K];
                            }
                        }
                    }
            }
    }
}

/// A min/max reduction with index reductions, `if (a[i] OP m) { m = a[i];
/// k = b[i]; }`, over a counter c = Base + i: the lanes as the vector loop
/// leaves them (lane j runs the iterations i = j mod VF, each from m0, the
/// linear index at its bound and k0) against the scalar loop.
struct IndexFinalCase {
  const char *Name;
  bool FloatParent;
  bool Max;       // a maximum (OP is > or >=), else a minimum (< or <=)
  bool Last;      // the last position (>= or <=), else the first
  bool Unsigned;  // the counter's order
  int64_t Base;
};

const IndexFinalCase IndexFinals[] = {
    {"min_first_signed", false, false, false, false, 0},
    {"min_last_signed", false, false, true, false, 0},
    {"max_first_signed", false, true, false, false, 0},
    {"max_last_signed", false, true, true, false, 0},
    // Counters below zero: an unsigned bound would lose to none of them.
    {"min_first_negative_counter", false, false, false, false, -500},
    {"max_last_negative_counter", false, true, true, false, -500},
    // Unsigned counters past the largest signed value, or below the
    // smallest signed value taken as unsigned: a signed bound would win.
    {"min_first_unsigned", false, false, false, true, 0xfffff000},
    {"max_first_unsigned", false, true, false, true, 0xfffff000},
    {"min_last_unsigned", false, false, true, true, 0},
    {"max_last_unsigned", false, true, true, true, 0},
    {"fmin_first", true, false, false, false, 0},
    {"fmax_last", true, true, true, false, 0},
};

TEST_P(CodeGenLLVMReductionJit, IndexFinalsTakeThePositionTheScalarLoopFinds) {
  const unsigned VF = GetParam();
  using vpo::VPInstruction;
  // One function per case: (m lanes, linear index lanes, k lanes, m0, k0,
  // out) -> out = {linear index final, k final}.
  LLVMContext Ctx;
  Module M("index_finals", Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  auto *LaneTy = FixedVectorType::get(I32, VF);
  for (const IndexFinalCase &C : IndexFinals) {
    Type *ParentTy = C.FloatParent ? Type::getFloatTy(Ctx) : I32;
    auto *ParentLaneTy = FixedVectorType::get(ParentTy, VF);
    PointerType *Ptr = PointerType::getUnqual(Ctx);
    auto *F = Function::Create(
        FunctionType::get(Type::getVoidTy(Ctx), {Ptr, Ptr, Ptr, I32, Ptr}, false),
        Function::ExternalLinkage, C.Name, M);
    IRBuilder<> B(BasicBlock::Create(Ctx, "entry", F));
    // The test's arrays are aligned for their elements only.
    Value *MLanes = B.CreateAlignedLoad(ParentLaneTy, F->getArg(0), Align(4));
    Value *LinLanes = B.CreateAlignedLoad(LaneTy, F->getArg(1), Align(4));
    Value *KLanes = B.CreateAlignedLoad(LaneTy, F->getArg(2), Align(4));
    // The parent's own final, as the generator folds a min/max reduction.
    Value *MFinal = C.FloatParent ? (C.Max ? B.CreateFPMaxReduce(MLanes) : B.CreateFPMinReduce(MLanes))
                                  : (C.Max ? B.CreateIntMaxReduce(MLanes, true)
                                           : B.CreateIntMinReduce(MLanes, true));
    const unsigned IndexOp = C.Last ? (C.Unsigned ? VPInstruction::UMax : VPInstruction::SMax)
                                   : (C.Unsigned ? VPInstruction::UMin : VPInstruction::SMin);
    APInt Bound = C.Last ? (C.Unsigned ? APInt::getMinValue(32) : APInt::getSignedMinValue(32))
                         : (C.Unsigned ? APInt::getMaxValue(32) : APInt::getSignedMaxValue(32));
    Value *LinFinal = vpo::CodeGenLLVM::createIndexReductionFinal(
        B, LinLanes, B.getInt(Bound), MLanes, MFinal, IndexOp, /*Linear=*/true);
    Value *KFinal = vpo::CodeGenLLVM::createIndexReductionFinal(
        B, KLanes, F->getArg(3), LinLanes, LinFinal, IndexOp, /*Linear=*/false);
    B.CreateStore(LinFinal, F->getArg(4));
    B.CreateStore(KFinal, B.CreateConstInBoundsGEP1_32(I32, F->getArg(4), 1));
    B.CreateRetVoid();
  }
  std::string IR;
  raw_string_ostream OS(IR);
  M.print(OS, nullptr);
  Compiled J = vpo_test::compileForHost(IR, "function(verify)");
  ASSERT_TRUE(J.Jit) << J.Error;

  std::mt19937 Random(20261231u);
  for (const IndexFinalCase &C : IndexFinals) {
    using FinalFn = void(const void *, const int32_t *, const int32_t *, int32_t, int32_t *);
    Expected<orc::ExecutorAddr> Addr = J.Jit->lookup(C.Name);
    ASSERT_TRUE(bool(Addr)) << C.Name << ": " << toString(Addr.takeError());
    auto *Fn = Addr->toPtr<FinalFn *>();
    const uint32_t Bound = C.Last ? (C.Unsigned ? 0u : 0x80000000u)
                                  : (C.Unsigned ? 0xffffffffu : 0x7fffffffu);
    // Inputs: few distinct values (ties inside and across lanes), one
    // value everywhere, the extreme a zero of either sign (one minimum for
    // the loop's compare); from a start above, equal to or below them.
    enum class Fill { Ties, AllEqual, Zeros };
    for (Fill Kind : {Fill::Ties, Fill::AllEqual, Fill::Zeros})
      for (int Start : {-2, 0, 5, 9})
        for (unsigned N : {1u, VF - 1, VF, 3 * VF + 1, 1000u}) {
          std::vector<float> A(N);
          std::vector<int32_t> Bv(N);
          for (unsigned I = 0; I < N; ++I) {
            A[I] = Kind == Fill::AllEqual ? 5.0f : float(int(Random() % 7) - 3);
            if (Kind == Fill::Zeros)
              A[I] = Random() % 3 ? float(1 + Random() % 3) * (C.Max ? -1.0f : 1.0f) : 0.0f;
            if (C.FloatParent && A[I] == 0.0f && Random() % 2)
              A[I] = -0.0f;
            Bv[I] = int32_t(Random());
          }
          auto Moves = [&](float V, float Cur) {
            return C.Max ? (C.Last ? V >= Cur : V > Cur) : (C.Last ? V <= Cur : V < Cur);
          };
          const int32_t K0 = -77;
          // The scalar loop.
          float SM = float(Start);
          uint32_t SLin = Bound;
          int32_t SK = K0;
          for (unsigned I = 0; I < N; ++I)
            if (Moves(A[I], SM)) {
              SM = A[I];
              SLin = uint32_t(C.Base + int64_t(I));
              SK = Bv[I];
            }
          // The lanes.
          std::vector<float> LM(VF, float(Start));
          std::vector<int32_t> LMi(VF), LLin(VF, int32_t(Bound)), LK(VF, K0);
          for (unsigned I = 0; I < N; ++I) {
            unsigned J = I % VF;
            if (Moves(A[I], LM[J])) {
              LM[J] = A[I];
              LLin[J] = int32_t(uint32_t(C.Base + int64_t(I)));
              LK[J] = Bv[I];
            }
          }
          for (unsigned J = 0; J < VF; ++J)
            LMi[J] = int32_t(LM[J]);
          int32_t Out[2] = {0, 0};
          Fn(C.FloatParent ? static_cast<const void *>(LM.data()) : LMi.data(), LLin.data(),
             LK.data(), K0, Out);
          const std::string What = std::string(C.Name) + (Kind == Fill::Ties       ? " ties"
                                                           : Kind == Fill::AllEqual ? " equal"
                                                                                    : " zeros") +
                                   " start " + std::to_string(Start) + " n " + std::to_string(N);
          EXPECT_EQ(uint32_t(Out[0]), SLin) << What;
          EXPECT_EQ(Out[1], SK) << What;
        }
  }
}

INSTANTIATE_TEST_SUITE_P(Factors, CodeGenLLVMReductionJit,
                         ::testing::Values(JitParam{4, false}, JitParam{8, false},
                                           JitParam{16, false}, JitParam{4, true},
                                           JitParam{8, true}, JitParam{16, true}),
                         [](const ::testing::TestParamInfo<JitParam> &I) {
                           return std::string(I.param.ScalVec ? "ScalVec_" : "") + "VF" +
                                  std::to_string(I.param.VF);
                         });

} // namespace
