//===- SimdSaxpy.h - The saxpy SIMD loop of the remainder runs --*- C++ -*-===//
//
// The saxpy loop the remainder benchmark times and the JIT tests check:
// an explicit SIMD region of 8 lanes, y[i] = a * x[i] + y[i] for i < n.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_TESTS_VPO_SUPPORT_SIMDSAXPY_H
#define ZEMYX_TESTS_VPO_SUPPORT_SIMDSAXPY_H

#include <cstdint>

namespace vpo_test {

/// `void saxpy(ptr noalias x, ptr noalias y, float a, i32 n)`.
inline const char *const SimdSaxpyIR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @saxpy(ptr noalias %x, ptr noalias %y, float %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %px = getelementptr inbounds float, ptr %x, i64 %ie
  %vx = load float, ptr %px, align 4
  %py = getelementptr inbounds float, ptr %y, i64 %ie
  %vy = load float, ptr %py, align 4
  %m = fmul float %a, %vx
  %s = fadd float %m, %vy
  store float %s, ptr %py, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";

using SaxpyFn = void(float *, float *, float, int32_t);

} // namespace vpo_test

#endif
