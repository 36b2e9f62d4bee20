; A vector kernel stays only when its cost per work-item is below 0.92 of
; the scalar kernel's (weights plus the weights of directly called
; functions at their blocks' probabilities); kernels with sub-groups or
; vector-length hints keep theirs, masked kernels are never examined.
; Costs saturate at 2^31 - 1 instead of wrapping. A <64 x i32> addition
; weighs 16 (four-lane registers without a target), a scalar one 1.
;
; RUN: split-file %s %t
; RUN: zemyx-opt -S -passes=sycl-kernel-vec-kernel-elim -pass-remarks=sycl-kernel-vec-kernel-elim %t/costs.ll -o %t/costs.out 2> %t/costs.err
; RUN: FileCheck %t/costs.ll --check-prefix=REMARK --implicit-check-not=remark: < %t/costs.err
; RUN: FileCheck %t/costs.ll < %t/costs.out
; RUN: zemyx-opt -disable-output -passes=sycl-kernel-vec-kernel-elim -pass-remarks=sycl-kernel-vec-kernel-elim %t/deep.ll 2>&1 | FileCheck %t/deep.ll

;--- costs.ll
; Scalar 100, vector 736 / 8 = 92: 92 >= 92 eliminates; 728 / 8 = 91 keeps.
; REMARK: remark: vectorized kernel __Vectorized_k_elim is eliminated. ScalarCost: 100, VectorCost: 92
; REMARK: remark: vectorized kernel __Vectorized_k_keep is kept.
; REMARK: remark: vectorized kernel __Vectorized_k_calls is eliminated. ScalarCost: 100, VectorCost: 92
; CHECK: define void @k_elim({{.*}}) {
; CHECK-NOT: define void @__Vectorized_k_elim(
; CHECK: define void @k_keep({{.*}}) !vectorized_kernel
; CHECK: define void @__Vectorized_k_keep(
; CHECK: define void @__Vectorized_k_hint(
; CHECK: define void @__Vectorized_k_reqd(
; CHECK: define void @__Vectorized_k_sg(
; CHECK: define void @__Vectorized_masked_k(
; CHECK: define void @__Vectorized_k_nowidth(
; CHECK: define void @__Vectorized_k_zerowidth(
; CHECK: define void @k_calls({{.*}}) {
; CHECK-NOT: define void @__Vectorized_k_calls(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i32 @_Z20sub_group_reduce_addi(i32)
define void @k_elim(i32 %x, <64 x i32> %vx) !vectorized_kernel !10 {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %v3 = add <64 x i32> %vx, splat (i32 4)
  %v4 = add <64 x i32> %vx, splat (i32 5)
  %v5 = add <64 x i32> %vx, splat (i32 6)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  ret void
}
define void @__Vectorized_k_elim(i32 %x, <64 x i32> %vx) "vector-variants"="x" !scalar_kernel !11 !vectorized_width !8 {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %v3 = add <64 x i32> %vx, splat (i32 4)
  %v4 = add <64 x i32> %vx, splat (i32 5)
  %v5 = add <64 x i32> %vx, splat (i32 6)
  %v6 = add <64 x i32> %vx, splat (i32 7)
  %v7 = add <64 x i32> %vx, splat (i32 8)
  %v8 = add <64 x i32> %vx, splat (i32 9)
  %v9 = add <64 x i32> %vx, splat (i32 10)
  %v10 = add <64 x i32> %vx, splat (i32 11)
  %v11 = add <64 x i32> %vx, splat (i32 12)
  %v12 = add <64 x i32> %vx, splat (i32 13)
  %v13 = add <64 x i32> %vx, splat (i32 14)
  %v14 = add <64 x i32> %vx, splat (i32 15)
  %v15 = add <64 x i32> %vx, splat (i32 16)
  %v16 = add <64 x i32> %vx, splat (i32 17)
  %v17 = add <64 x i32> %vx, splat (i32 18)
  %v18 = add <64 x i32> %vx, splat (i32 19)
  %v19 = add <64 x i32> %vx, splat (i32 20)
  %v20 = add <64 x i32> %vx, splat (i32 21)
  %v21 = add <64 x i32> %vx, splat (i32 22)
  %v22 = add <64 x i32> %vx, splat (i32 23)
  %v23 = add <64 x i32> %vx, splat (i32 24)
  %v24 = add <64 x i32> %vx, splat (i32 25)
  %v25 = add <64 x i32> %vx, splat (i32 26)
  %v26 = add <64 x i32> %vx, splat (i32 27)
  %v27 = add <64 x i32> %vx, splat (i32 28)
  %v28 = add <64 x i32> %vx, splat (i32 29)
  %v29 = add <64 x i32> %vx, splat (i32 30)
  %v30 = add <64 x i32> %vx, splat (i32 31)
  %v31 = add <64 x i32> %vx, splat (i32 32)
  %v32 = add <64 x i32> %vx, splat (i32 33)
  %v33 = add <64 x i32> %vx, splat (i32 34)
  %v34 = add <64 x i32> %vx, splat (i32 35)
  %v35 = add <64 x i32> %vx, splat (i32 36)
  %v36 = add <64 x i32> %vx, splat (i32 37)
  %v37 = add <64 x i32> %vx, splat (i32 38)
  %v38 = add <64 x i32> %vx, splat (i32 39)
  %v39 = add <64 x i32> %vx, splat (i32 40)
  %v40 = add <64 x i32> %vx, splat (i32 41)
  %v41 = add <64 x i32> %vx, splat (i32 42)
  %v42 = add <64 x i32> %vx, splat (i32 43)
  %v43 = add <64 x i32> %vx, splat (i32 44)
  %v44 = add <64 x i32> %vx, splat (i32 45)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  %a3 = add i32 %x, 4
  %a4 = add i32 %x, 5
  %a5 = add i32 %x, 6
  %a6 = add i32 %x, 7
  %a7 = add i32 %x, 8
  %a8 = add i32 %x, 9
  %a9 = add i32 %x, 10
  %a10 = add i32 %x, 11
  %a11 = add i32 %x, 12
  %a12 = add i32 %x, 13
  %a13 = add i32 %x, 14
  %a14 = add i32 %x, 15
  ret void
}
define void @k_keep(i32 %x, <64 x i32> %vx) !vectorized_kernel !12 {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %v3 = add <64 x i32> %vx, splat (i32 4)
  %v4 = add <64 x i32> %vx, splat (i32 5)
  %v5 = add <64 x i32> %vx, splat (i32 6)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  ret void
}
define void @__Vectorized_k_keep(i32 %x, <64 x i32> %vx) !scalar_kernel !13 !vectorized_width !8 {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %v3 = add <64 x i32> %vx, splat (i32 4)
  %v4 = add <64 x i32> %vx, splat (i32 5)
  %v5 = add <64 x i32> %vx, splat (i32 6)
  %v6 = add <64 x i32> %vx, splat (i32 7)
  %v7 = add <64 x i32> %vx, splat (i32 8)
  %v8 = add <64 x i32> %vx, splat (i32 9)
  %v9 = add <64 x i32> %vx, splat (i32 10)
  %v10 = add <64 x i32> %vx, splat (i32 11)
  %v11 = add <64 x i32> %vx, splat (i32 12)
  %v12 = add <64 x i32> %vx, splat (i32 13)
  %v13 = add <64 x i32> %vx, splat (i32 14)
  %v14 = add <64 x i32> %vx, splat (i32 15)
  %v15 = add <64 x i32> %vx, splat (i32 16)
  %v16 = add <64 x i32> %vx, splat (i32 17)
  %v17 = add <64 x i32> %vx, splat (i32 18)
  %v18 = add <64 x i32> %vx, splat (i32 19)
  %v19 = add <64 x i32> %vx, splat (i32 20)
  %v20 = add <64 x i32> %vx, splat (i32 21)
  %v21 = add <64 x i32> %vx, splat (i32 22)
  %v22 = add <64 x i32> %vx, splat (i32 23)
  %v23 = add <64 x i32> %vx, splat (i32 24)
  %v24 = add <64 x i32> %vx, splat (i32 25)
  %v25 = add <64 x i32> %vx, splat (i32 26)
  %v26 = add <64 x i32> %vx, splat (i32 27)
  %v27 = add <64 x i32> %vx, splat (i32 28)
  %v28 = add <64 x i32> %vx, splat (i32 29)
  %v29 = add <64 x i32> %vx, splat (i32 30)
  %v30 = add <64 x i32> %vx, splat (i32 31)
  %v31 = add <64 x i32> %vx, splat (i32 32)
  %v32 = add <64 x i32> %vx, splat (i32 33)
  %v33 = add <64 x i32> %vx, splat (i32 34)
  %v34 = add <64 x i32> %vx, splat (i32 35)
  %v35 = add <64 x i32> %vx, splat (i32 36)
  %v36 = add <64 x i32> %vx, splat (i32 37)
  %v37 = add <64 x i32> %vx, splat (i32 38)
  %v38 = add <64 x i32> %vx, splat (i32 39)
  %v39 = add <64 x i32> %vx, splat (i32 40)
  %v40 = add <64 x i32> %vx, splat (i32 41)
  %v41 = add <64 x i32> %vx, splat (i32 42)
  %v42 = add <64 x i32> %vx, splat (i32 43)
  %v43 = add <64 x i32> %vx, splat (i32 44)
  %v44 = add <64 x i32> %vx, splat (i32 45)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  %a3 = add i32 %x, 4
  %a4 = add i32 %x, 5
  %a5 = add i32 %x, 6
  %a6 = add i32 %x, 7
  ret void
}
define void @k_hint(i32 %x) !vectorized_kernel !14 !zemyx_vec_len_hint !8 {
  %a0 = add i32 %x, 1
  ret void
}
define void @__Vectorized_k_hint(i32 %x, <64 x i32> %vx) !vectorized_width !8 {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %v3 = add <64 x i32> %vx, splat (i32 4)
  %v4 = add <64 x i32> %vx, splat (i32 5)
  %v5 = add <64 x i32> %vx, splat (i32 6)
  %v6 = add <64 x i32> %vx, splat (i32 7)
  %v7 = add <64 x i32> %vx, splat (i32 8)
  %v8 = add <64 x i32> %vx, splat (i32 9)
  %v9 = add <64 x i32> %vx, splat (i32 10)
  %v10 = add <64 x i32> %vx, splat (i32 11)
  %v11 = add <64 x i32> %vx, splat (i32 12)
  %v12 = add <64 x i32> %vx, splat (i32 13)
  %v13 = add <64 x i32> %vx, splat (i32 14)
  %v14 = add <64 x i32> %vx, splat (i32 15)
  %v15 = add <64 x i32> %vx, splat (i32 16)
  %v16 = add <64 x i32> %vx, splat (i32 17)
  %v17 = add <64 x i32> %vx, splat (i32 18)
  %v18 = add <64 x i32> %vx, splat (i32 19)
  %v19 = add <64 x i32> %vx, splat (i32 20)
  %v20 = add <64 x i32> %vx, splat (i32 21)
  %v21 = add <64 x i32> %vx, splat (i32 22)
  %v22 = add <64 x i32> %vx, splat (i32 23)
  %v23 = add <64 x i32> %vx, splat (i32 24)
  %v24 = add <64 x i32> %vx, splat (i32 25)
  %v25 = add <64 x i32> %vx, splat (i32 26)
  %v26 = add <64 x i32> %vx, splat (i32 27)
  %v27 = add <64 x i32> %vx, splat (i32 28)
  %v28 = add <64 x i32> %vx, splat (i32 29)
  %v29 = add <64 x i32> %vx, splat (i32 30)
  %v30 = add <64 x i32> %vx, splat (i32 31)
  %v31 = add <64 x i32> %vx, splat (i32 32)
  %v32 = add <64 x i32> %vx, splat (i32 33)
  %v33 = add <64 x i32> %vx, splat (i32 34)
  %v34 = add <64 x i32> %vx, splat (i32 35)
  %v35 = add <64 x i32> %vx, splat (i32 36)
  %v36 = add <64 x i32> %vx, splat (i32 37)
  %v37 = add <64 x i32> %vx, splat (i32 38)
  %v38 = add <64 x i32> %vx, splat (i32 39)
  %v39 = add <64 x i32> %vx, splat (i32 40)
  %v40 = add <64 x i32> %vx, splat (i32 41)
  %v41 = add <64 x i32> %vx, splat (i32 42)
  %v42 = add <64 x i32> %vx, splat (i32 43)
  %v43 = add <64 x i32> %vx, splat (i32 44)
  %v44 = add <64 x i32> %vx, splat (i32 45)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  %a3 = add i32 %x, 4
  %a4 = add i32 %x, 5
  %a5 = add i32 %x, 6
  %a6 = add i32 %x, 7
  %a7 = add i32 %x, 8
  %a8 = add i32 %x, 9
  %a9 = add i32 %x, 10
  %a10 = add i32 %x, 11
  %a11 = add i32 %x, 12
  %a12 = add i32 %x, 13
  %a13 = add i32 %x, 14
  %a14 = add i32 %x, 15
  ret void
}
define void @k_reqd(i32 %x) !vectorized_kernel !15 !zemyx_reqd_sub_group_size !8 {
  %a0 = add i32 %x, 1
  ret void
}
define void @__Vectorized_k_reqd(i32 %x, <64 x i32> %vx) !vectorized_width !8 {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %v3 = add <64 x i32> %vx, splat (i32 4)
  %v4 = add <64 x i32> %vx, splat (i32 5)
  %v5 = add <64 x i32> %vx, splat (i32 6)
  %v6 = add <64 x i32> %vx, splat (i32 7)
  %v7 = add <64 x i32> %vx, splat (i32 8)
  %v8 = add <64 x i32> %vx, splat (i32 9)
  %v9 = add <64 x i32> %vx, splat (i32 10)
  %v10 = add <64 x i32> %vx, splat (i32 11)
  %v11 = add <64 x i32> %vx, splat (i32 12)
  %v12 = add <64 x i32> %vx, splat (i32 13)
  %v13 = add <64 x i32> %vx, splat (i32 14)
  %v14 = add <64 x i32> %vx, splat (i32 15)
  %v15 = add <64 x i32> %vx, splat (i32 16)
  %v16 = add <64 x i32> %vx, splat (i32 17)
  %v17 = add <64 x i32> %vx, splat (i32 18)
  %v18 = add <64 x i32> %vx, splat (i32 19)
  %v19 = add <64 x i32> %vx, splat (i32 20)
  %v20 = add <64 x i32> %vx, splat (i32 21)
  %v21 = add <64 x i32> %vx, splat (i32 22)
  %v22 = add <64 x i32> %vx, splat (i32 23)
  %v23 = add <64 x i32> %vx, splat (i32 24)
  %v24 = add <64 x i32> %vx, splat (i32 25)
  %v25 = add <64 x i32> %vx, splat (i32 26)
  %v26 = add <64 x i32> %vx, splat (i32 27)
  %v27 = add <64 x i32> %vx, splat (i32 28)
  %v28 = add <64 x i32> %vx, splat (i32 29)
  %v29 = add <64 x i32> %vx, splat (i32 30)
  %v30 = add <64 x i32> %vx, splat (i32 31)
  %v31 = add <64 x i32> %vx, splat (i32 32)
  %v32 = add <64 x i32> %vx, splat (i32 33)
  %v33 = add <64 x i32> %vx, splat (i32 34)
  %v34 = add <64 x i32> %vx, splat (i32 35)
  %v35 = add <64 x i32> %vx, splat (i32 36)
  %v36 = add <64 x i32> %vx, splat (i32 37)
  %v37 = add <64 x i32> %vx, splat (i32 38)
  %v38 = add <64 x i32> %vx, splat (i32 39)
  %v39 = add <64 x i32> %vx, splat (i32 40)
  %v40 = add <64 x i32> %vx, splat (i32 41)
  %v41 = add <64 x i32> %vx, splat (i32 42)
  %v42 = add <64 x i32> %vx, splat (i32 43)
  %v43 = add <64 x i32> %vx, splat (i32 44)
  %v44 = add <64 x i32> %vx, splat (i32 45)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  %a3 = add i32 %x, 4
  %a4 = add i32 %x, 5
  %a5 = add i32 %x, 6
  %a6 = add i32 %x, 7
  %a7 = add i32 %x, 8
  %a8 = add i32 %x, 9
  %a9 = add i32 %x, 10
  %a10 = add i32 %x, 11
  %a11 = add i32 %x, 12
  %a12 = add i32 %x, 13
  %a13 = add i32 %x, 14
  %a14 = add i32 %x, 15
  ret void
}
define void @k_sg(i32 %x) !vectorized_kernel !16 !kernel_has_sub_groups !9 {
  %a0 = add i32 %x, 1
  ret void
}
define void @__Vectorized_k_sg(i32 %x, <64 x i32> %vx) !vectorized_width !8 {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %v3 = add <64 x i32> %vx, splat (i32 4)
  %v4 = add <64 x i32> %vx, splat (i32 5)
  %v5 = add <64 x i32> %vx, splat (i32 6)
  %v6 = add <64 x i32> %vx, splat (i32 7)
  %v7 = add <64 x i32> %vx, splat (i32 8)
  %v8 = add <64 x i32> %vx, splat (i32 9)
  %v9 = add <64 x i32> %vx, splat (i32 10)
  %v10 = add <64 x i32> %vx, splat (i32 11)
  %v11 = add <64 x i32> %vx, splat (i32 12)
  %v12 = add <64 x i32> %vx, splat (i32 13)
  %v13 = add <64 x i32> %vx, splat (i32 14)
  %v14 = add <64 x i32> %vx, splat (i32 15)
  %v15 = add <64 x i32> %vx, splat (i32 16)
  %v16 = add <64 x i32> %vx, splat (i32 17)
  %v17 = add <64 x i32> %vx, splat (i32 18)
  %v18 = add <64 x i32> %vx, splat (i32 19)
  %v19 = add <64 x i32> %vx, splat (i32 20)
  %v20 = add <64 x i32> %vx, splat (i32 21)
  %v21 = add <64 x i32> %vx, splat (i32 22)
  %v22 = add <64 x i32> %vx, splat (i32 23)
  %v23 = add <64 x i32> %vx, splat (i32 24)
  %v24 = add <64 x i32> %vx, splat (i32 25)
  %v25 = add <64 x i32> %vx, splat (i32 26)
  %v26 = add <64 x i32> %vx, splat (i32 27)
  %v27 = add <64 x i32> %vx, splat (i32 28)
  %v28 = add <64 x i32> %vx, splat (i32 29)
  %v29 = add <64 x i32> %vx, splat (i32 30)
  %v30 = add <64 x i32> %vx, splat (i32 31)
  %v31 = add <64 x i32> %vx, splat (i32 32)
  %v32 = add <64 x i32> %vx, splat (i32 33)
  %v33 = add <64 x i32> %vx, splat (i32 34)
  %v34 = add <64 x i32> %vx, splat (i32 35)
  %v35 = add <64 x i32> %vx, splat (i32 36)
  %v36 = add <64 x i32> %vx, splat (i32 37)
  %v37 = add <64 x i32> %vx, splat (i32 38)
  %v38 = add <64 x i32> %vx, splat (i32 39)
  %v39 = add <64 x i32> %vx, splat (i32 40)
  %v40 = add <64 x i32> %vx, splat (i32 41)
  %v41 = add <64 x i32> %vx, splat (i32 42)
  %v42 = add <64 x i32> %vx, splat (i32 43)
  %v43 = add <64 x i32> %vx, splat (i32 44)
  %v44 = add <64 x i32> %vx, splat (i32 45)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  %a3 = add i32 %x, 4
  %a4 = add i32 %x, 5
  %a5 = add i32 %x, 6
  %a6 = add i32 %x, 7
  %a7 = add i32 %x, 8
  %a8 = add i32 %x, 9
  %a9 = add i32 %x, 10
  %a10 = add i32 %x, 11
  %a11 = add i32 %x, 12
  %a12 = add i32 %x, 13
  %a13 = add i32 %x, 14
  %a14 = add i32 %x, 15
  ret void
}
define void @k_none(i32 %x) {
  %a0 = add i32 %x, 1
  ret void
}
define void @k_masked(i32 %x) !vectorized_masked_kernel !17 {
  %a0 = add i32 %x, 1
  ret void
}
define void @__Vectorized_masked_k(i32 %x, <64 x i32> %vx) !vectorized_width !8 {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %v3 = add <64 x i32> %vx, splat (i32 4)
  %v4 = add <64 x i32> %vx, splat (i32 5)
  %v5 = add <64 x i32> %vx, splat (i32 6)
  %v6 = add <64 x i32> %vx, splat (i32 7)
  %v7 = add <64 x i32> %vx, splat (i32 8)
  %v8 = add <64 x i32> %vx, splat (i32 9)
  %v9 = add <64 x i32> %vx, splat (i32 10)
  %v10 = add <64 x i32> %vx, splat (i32 11)
  %v11 = add <64 x i32> %vx, splat (i32 12)
  %v12 = add <64 x i32> %vx, splat (i32 13)
  %v13 = add <64 x i32> %vx, splat (i32 14)
  %v14 = add <64 x i32> %vx, splat (i32 15)
  %v15 = add <64 x i32> %vx, splat (i32 16)
  %v16 = add <64 x i32> %vx, splat (i32 17)
  %v17 = add <64 x i32> %vx, splat (i32 18)
  %v18 = add <64 x i32> %vx, splat (i32 19)
  %v19 = add <64 x i32> %vx, splat (i32 20)
  %v20 = add <64 x i32> %vx, splat (i32 21)
  %v21 = add <64 x i32> %vx, splat (i32 22)
  %v22 = add <64 x i32> %vx, splat (i32 23)
  %v23 = add <64 x i32> %vx, splat (i32 24)
  %v24 = add <64 x i32> %vx, splat (i32 25)
  %v25 = add <64 x i32> %vx, splat (i32 26)
  %v26 = add <64 x i32> %vx, splat (i32 27)
  %v27 = add <64 x i32> %vx, splat (i32 28)
  %v28 = add <64 x i32> %vx, splat (i32 29)
  %v29 = add <64 x i32> %vx, splat (i32 30)
  %v30 = add <64 x i32> %vx, splat (i32 31)
  %v31 = add <64 x i32> %vx, splat (i32 32)
  %v32 = add <64 x i32> %vx, splat (i32 33)
  %v33 = add <64 x i32> %vx, splat (i32 34)
  %v34 = add <64 x i32> %vx, splat (i32 35)
  %v35 = add <64 x i32> %vx, splat (i32 36)
  %v36 = add <64 x i32> %vx, splat (i32 37)
  %v37 = add <64 x i32> %vx, splat (i32 38)
  %v38 = add <64 x i32> %vx, splat (i32 39)
  %v39 = add <64 x i32> %vx, splat (i32 40)
  %v40 = add <64 x i32> %vx, splat (i32 41)
  %v41 = add <64 x i32> %vx, splat (i32 42)
  %v42 = add <64 x i32> %vx, splat (i32 43)
  %v43 = add <64 x i32> %vx, splat (i32 44)
  %v44 = add <64 x i32> %vx, splat (i32 45)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  %a3 = add i32 %x, 4
  %a4 = add i32 %x, 5
  %a5 = add i32 %x, 6
  %a6 = add i32 %x, 7
  %a7 = add i32 %x, 8
  %a8 = add i32 %x, 9
  %a9 = add i32 %x, 10
  %a10 = add i32 %x, 11
  %a11 = add i32 %x, 12
  %a12 = add i32 %x, 13
  %a13 = add i32 %x, 14
  %a14 = add i32 %x, 15
  ret void
}
define void @k_nowidth(i32 %x) !vectorized_kernel !18 {
  %a0 = add i32 %x, 1
  ret void
}
define void @__Vectorized_k_nowidth(i32 %x, <64 x i32> %vx) {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %v3 = add <64 x i32> %vx, splat (i32 4)
  %v4 = add <64 x i32> %vx, splat (i32 5)
  %v5 = add <64 x i32> %vx, splat (i32 6)
  %v6 = add <64 x i32> %vx, splat (i32 7)
  %v7 = add <64 x i32> %vx, splat (i32 8)
  %v8 = add <64 x i32> %vx, splat (i32 9)
  %v9 = add <64 x i32> %vx, splat (i32 10)
  %v10 = add <64 x i32> %vx, splat (i32 11)
  %v11 = add <64 x i32> %vx, splat (i32 12)
  %v12 = add <64 x i32> %vx, splat (i32 13)
  %v13 = add <64 x i32> %vx, splat (i32 14)
  %v14 = add <64 x i32> %vx, splat (i32 15)
  %v15 = add <64 x i32> %vx, splat (i32 16)
  %v16 = add <64 x i32> %vx, splat (i32 17)
  %v17 = add <64 x i32> %vx, splat (i32 18)
  %v18 = add <64 x i32> %vx, splat (i32 19)
  %v19 = add <64 x i32> %vx, splat (i32 20)
  %v20 = add <64 x i32> %vx, splat (i32 21)
  %v21 = add <64 x i32> %vx, splat (i32 22)
  %v22 = add <64 x i32> %vx, splat (i32 23)
  %v23 = add <64 x i32> %vx, splat (i32 24)
  %v24 = add <64 x i32> %vx, splat (i32 25)
  %v25 = add <64 x i32> %vx, splat (i32 26)
  %v26 = add <64 x i32> %vx, splat (i32 27)
  %v27 = add <64 x i32> %vx, splat (i32 28)
  %v28 = add <64 x i32> %vx, splat (i32 29)
  %v29 = add <64 x i32> %vx, splat (i32 30)
  %v30 = add <64 x i32> %vx, splat (i32 31)
  %v31 = add <64 x i32> %vx, splat (i32 32)
  %v32 = add <64 x i32> %vx, splat (i32 33)
  %v33 = add <64 x i32> %vx, splat (i32 34)
  %v34 = add <64 x i32> %vx, splat (i32 35)
  %v35 = add <64 x i32> %vx, splat (i32 36)
  %v36 = add <64 x i32> %vx, splat (i32 37)
  %v37 = add <64 x i32> %vx, splat (i32 38)
  %v38 = add <64 x i32> %vx, splat (i32 39)
  %v39 = add <64 x i32> %vx, splat (i32 40)
  %v40 = add <64 x i32> %vx, splat (i32 41)
  %v41 = add <64 x i32> %vx, splat (i32 42)
  %v42 = add <64 x i32> %vx, splat (i32 43)
  %v43 = add <64 x i32> %vx, splat (i32 44)
  %v44 = add <64 x i32> %vx, splat (i32 45)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  %a3 = add i32 %x, 4
  %a4 = add i32 %x, 5
  %a5 = add i32 %x, 6
  %a6 = add i32 %x, 7
  %a7 = add i32 %x, 8
  %a8 = add i32 %x, 9
  %a9 = add i32 %x, 10
  %a10 = add i32 %x, 11
  %a11 = add i32 %x, 12
  %a12 = add i32 %x, 13
  %a13 = add i32 %x, 14
  %a14 = add i32 %x, 15
  ret void
}
define void @k_zerowidth(i32 %x) !vectorized_kernel !19 {
  %a0 = add i32 %x, 1
  ret void
}
define void @__Vectorized_k_zerowidth(i32 %x, <64 x i32> %vx) !vectorized_width !7 {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %v3 = add <64 x i32> %vx, splat (i32 4)
  %v4 = add <64 x i32> %vx, splat (i32 5)
  %v5 = add <64 x i32> %vx, splat (i32 6)
  %v6 = add <64 x i32> %vx, splat (i32 7)
  %v7 = add <64 x i32> %vx, splat (i32 8)
  %v8 = add <64 x i32> %vx, splat (i32 9)
  %v9 = add <64 x i32> %vx, splat (i32 10)
  %v10 = add <64 x i32> %vx, splat (i32 11)
  %v11 = add <64 x i32> %vx, splat (i32 12)
  %v12 = add <64 x i32> %vx, splat (i32 13)
  %v13 = add <64 x i32> %vx, splat (i32 14)
  %v14 = add <64 x i32> %vx, splat (i32 15)
  %v15 = add <64 x i32> %vx, splat (i32 16)
  %v16 = add <64 x i32> %vx, splat (i32 17)
  %v17 = add <64 x i32> %vx, splat (i32 18)
  %v18 = add <64 x i32> %vx, splat (i32 19)
  %v19 = add <64 x i32> %vx, splat (i32 20)
  %v20 = add <64 x i32> %vx, splat (i32 21)
  %v21 = add <64 x i32> %vx, splat (i32 22)
  %v22 = add <64 x i32> %vx, splat (i32 23)
  %v23 = add <64 x i32> %vx, splat (i32 24)
  %v24 = add <64 x i32> %vx, splat (i32 25)
  %v25 = add <64 x i32> %vx, splat (i32 26)
  %v26 = add <64 x i32> %vx, splat (i32 27)
  %v27 = add <64 x i32> %vx, splat (i32 28)
  %v28 = add <64 x i32> %vx, splat (i32 29)
  %v29 = add <64 x i32> %vx, splat (i32 30)
  %v30 = add <64 x i32> %vx, splat (i32 31)
  %v31 = add <64 x i32> %vx, splat (i32 32)
  %v32 = add <64 x i32> %vx, splat (i32 33)
  %v33 = add <64 x i32> %vx, splat (i32 34)
  %v34 = add <64 x i32> %vx, splat (i32 35)
  %v35 = add <64 x i32> %vx, splat (i32 36)
  %v36 = add <64 x i32> %vx, splat (i32 37)
  %v37 = add <64 x i32> %vx, splat (i32 38)
  %v38 = add <64 x i32> %vx, splat (i32 39)
  %v39 = add <64 x i32> %vx, splat (i32 40)
  %v40 = add <64 x i32> %vx, splat (i32 41)
  %v41 = add <64 x i32> %vx, splat (i32 42)
  %v42 = add <64 x i32> %vx, splat (i32 43)
  %v43 = add <64 x i32> %vx, splat (i32 44)
  %v44 = add <64 x i32> %vx, splat (i32 45)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  %a3 = add i32 %x, 4
  %a4 = add i32 %x, 5
  %a5 = add i32 %x, 6
  %a6 = add i32 %x, 7
  %a7 = add i32 %x, 8
  %a8 = add i32 %x, 9
  %a9 = add i32 %x, 10
  %a10 = add i32 %x, 11
  %a11 = add i32 %x, 12
  %a12 = add i32 %x, 13
  %a13 = add i32 %x, 14
  %a14 = add i32 %x, 15
  ret void
}
define void @helper50(i32 %x, <64 x i32> %vx) {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %a0 = add i32 %x, 1
  ret void
}
define void @helper158(i32 %x, <64 x i32> %vx) {
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %v1 = add <64 x i32> %vx, splat (i32 2)
  %v2 = add <64 x i32> %vx, splat (i32 3)
  %v3 = add <64 x i32> %vx, splat (i32 4)
  %v4 = add <64 x i32> %vx, splat (i32 5)
  %v5 = add <64 x i32> %vx, splat (i32 6)
  %v6 = add <64 x i32> %vx, splat (i32 7)
  %v7 = add <64 x i32> %vx, splat (i32 8)
  %v8 = add <64 x i32> %vx, splat (i32 9)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  %a3 = add i32 %x, 4
  %a4 = add i32 %x, 5
  %a5 = add i32 %x, 6
  %a6 = add i32 %x, 7
  %a7 = add i32 %x, 8
  %a8 = add i32 %x, 9
  %a9 = add i32 %x, 10
  %a10 = add i32 %x, 11
  %a11 = add i32 %x, 12
  %a12 = add i32 %x, 13
  ret void
}
define void @k_calls(i32 %x, <64 x i32> %vx) "vector-variants"="_ZGVbN8v_k_calls" !vectorized_kernel !20 {
  call void @helper50(i32 %x, <64 x i32> %vx)
  %v0 = add <64 x i32> %vx, splat (i32 1)
  %a0 = add i32 %x, 1
  %a1 = add i32 %x, 2
  %a2 = add i32 %x, 3
  %a3 = add i32 %x, 4
  %a4 = add i32 %x, 5
  %a5 = add i32 %x, 6
  %a6 = add i32 %x, 7
  %a7 = add i32 %x, 8
  ret void
}
define void @__Vectorized_k_calls(i32 %x) !scalar_kernel !21 !vectorized_width !5 {
  call void @helper158(i32 %x, <64 x i32> zeroinitializer)
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k_elim, ptr @k_keep, null, ptr @k_hint, ptr @k_reqd, ptr @k_sg, ptr @k_none, ptr @k_masked, ptr @k_nowidth, ptr @k_zerowidth, ptr @k_calls}
!5 = !{i32 2}
!7 = !{i32 0}
!8 = !{i32 8}
!9 = !{i1 true}
!10 = !{ptr @__Vectorized_k_elim}
!11 = !{ptr @k_elim}
!12 = !{ptr @__Vectorized_k_keep}
!13 = !{ptr @k_keep}
!14 = !{ptr @__Vectorized_k_hint}
!15 = !{ptr @__Vectorized_k_reqd}
!16 = !{ptr @__Vectorized_k_sg}
!17 = !{ptr @__Vectorized_masked_k}
!18 = !{ptr @__Vectorized_k_nowidth}
!19 = !{ptr @__Vectorized_k_zerowidth}
!20 = !{ptr @__Vectorized_k_calls}
!21 = !{ptr @k_calls}

;--- deep.ll
; Seven nested loops of unknown trip count weigh more than 2^31.
; CHECK: remark: vectorized kernel __Vectorized_deep is eliminated. ScalarCost: 2147483647, VectorCost: 2147483647
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
define void @deep(ptr %p) !vectorized_kernel !1 {
entry:
  br label %l0
l0:
  br label %l1
l1:
  br label %l2
l2:
  br label %l3
l3:
  br label %l4
l4:
  br label %l5
l5:
  br label %l6
l6:
  %s0 = add i32 1, 0
  %s1 = add i32 %s0, 1
  %s2 = add i32 %s1, 2
  %s3 = add i32 %s2, 3
  %s4 = add i32 %s3, 4
  %s5 = add i32 %s4, 5
  %s6 = add i32 %s5, 6
  %s7 = add i32 %s6, 7
  %s8 = add i32 %s7, 8
  %s9 = add i32 %s8, 9
  %s10 = add i32 %s9, 10
  %s11 = add i32 %s10, 11
  %s12 = add i32 %s11, 12
  %s13 = add i32 %s12, 13
  %s14 = add i32 %s13, 14
  %s15 = add i32 %s14, 15
  %s16 = add i32 %s15, 16
  %s17 = add i32 %s16, 17
  %s18 = add i32 %s17, 18
  %s19 = add i32 %s18, 19
  %s20 = add i32 %s19, 20
  %s21 = add i32 %s20, 21
  %s22 = add i32 %s21, 22
  %s23 = add i32 %s22, 23
  %s24 = add i32 %s23, 24
  %s25 = add i32 %s24, 25
  %s26 = add i32 %s25, 26
  %s27 = add i32 %s26, 27
  %s28 = add i32 %s27, 28
  %s29 = add i32 %s28, 29
  %s30 = add i32 %s29, 30
  %s31 = add i32 %s30, 31
  %s32 = add i32 %s31, 32
  %s33 = add i32 %s32, 33
  %s34 = add i32 %s33, 34
  %s35 = add i32 %s34, 35
  %s36 = add i32 %s35, 36
  %s37 = add i32 %s36, 37
  %s38 = add i32 %s37, 38
  %s39 = add i32 %s38, 39
  %s40 = add i32 %s39, 40
  %s41 = add i32 %s40, 41
  %s42 = add i32 %s41, 42
  %s43 = add i32 %s42, 43
  %s44 = add i32 %s43, 44
  %s45 = add i32 %s44, 45
  %s46 = add i32 %s45, 46
  %s47 = add i32 %s46, 47
  %s48 = add i32 %s47, 48
  %s49 = add i32 %s48, 49
  %s50 = add i32 %s49, 50
  %s51 = add i32 %s50, 51
  %s52 = add i32 %s51, 52
  %s53 = add i32 %s52, 53
  %s54 = add i32 %s53, 54
  %s55 = add i32 %s54, 55
  %s56 = add i32 %s55, 56
  %s57 = add i32 %s56, 57
  %s58 = add i32 %s57, 58
  %s59 = add i32 %s58, 59
  %s60 = add i32 %s59, 60
  %s61 = add i32 %s60, 61
  %s62 = add i32 %s61, 62
  %s63 = add i32 %s62, 63
  %v6 = load volatile i32, ptr %p
  %c6 = icmp eq i32 %v6, 0
  br i1 %c6, label %e6, label %l6
e6:
  %w6 = load volatile i32, ptr %p
  %k6 = icmp eq i32 %w6, 0
  br i1 %k6, label %e5, label %l5
e5:
  %w5 = load volatile i32, ptr %p
  %k5 = icmp eq i32 %w5, 0
  br i1 %k5, label %e4, label %l4
e4:
  %w4 = load volatile i32, ptr %p
  %k4 = icmp eq i32 %w4, 0
  br i1 %k4, label %e3, label %l3
e3:
  %w3 = load volatile i32, ptr %p
  %k3 = icmp eq i32 %w3, 0
  br i1 %k3, label %e2, label %l2
e2:
  %w2 = load volatile i32, ptr %p
  %k2 = icmp eq i32 %w2, 0
  br i1 %k2, label %e1, label %l1
e1:
  %w1 = load volatile i32, ptr %p
  %k1 = icmp eq i32 %w1, 0
  br i1 %k1, label %e0, label %l0
e0:
  ret void
}
define void @__Vectorized_deep(ptr %p) !vectorized_width !2 {
entry:
  br label %l0
l0:
  br label %l1
l1:
  br label %l2
l2:
  br label %l3
l3:
  br label %l4
l4:
  br label %l5
l5:
  br label %l6
l6:
  %s0 = add i32 1, 0
  %s1 = add i32 %s0, 1
  %s2 = add i32 %s1, 2
  %s3 = add i32 %s2, 3
  %s4 = add i32 %s3, 4
  %s5 = add i32 %s4, 5
  %s6 = add i32 %s5, 6
  %s7 = add i32 %s6, 7
  %s8 = add i32 %s7, 8
  %s9 = add i32 %s8, 9
  %s10 = add i32 %s9, 10
  %s11 = add i32 %s10, 11
  %s12 = add i32 %s11, 12
  %s13 = add i32 %s12, 13
  %s14 = add i32 %s13, 14
  %s15 = add i32 %s14, 15
  %s16 = add i32 %s15, 16
  %s17 = add i32 %s16, 17
  %s18 = add i32 %s17, 18
  %s19 = add i32 %s18, 19
  %s20 = add i32 %s19, 20
  %s21 = add i32 %s20, 21
  %s22 = add i32 %s21, 22
  %s23 = add i32 %s22, 23
  %s24 = add i32 %s23, 24
  %s25 = add i32 %s24, 25
  %s26 = add i32 %s25, 26
  %s27 = add i32 %s26, 27
  %s28 = add i32 %s27, 28
  %s29 = add i32 %s28, 29
  %s30 = add i32 %s29, 30
  %s31 = add i32 %s30, 31
  %s32 = add i32 %s31, 32
  %s33 = add i32 %s32, 33
  %s34 = add i32 %s33, 34
  %s35 = add i32 %s34, 35
  %s36 = add i32 %s35, 36
  %s37 = add i32 %s36, 37
  %s38 = add i32 %s37, 38
  %s39 = add i32 %s38, 39
  %s40 = add i32 %s39, 40
  %s41 = add i32 %s40, 41
  %s42 = add i32 %s41, 42
  %s43 = add i32 %s42, 43
  %s44 = add i32 %s43, 44
  %s45 = add i32 %s44, 45
  %s46 = add i32 %s45, 46
  %s47 = add i32 %s46, 47
  %s48 = add i32 %s47, 48
  %s49 = add i32 %s48, 49
  %s50 = add i32 %s49, 50
  %s51 = add i32 %s50, 51
  %s52 = add i32 %s51, 52
  %s53 = add i32 %s52, 53
  %s54 = add i32 %s53, 54
  %s55 = add i32 %s54, 55
  %s56 = add i32 %s55, 56
  %s57 = add i32 %s56, 57
  %s58 = add i32 %s57, 58
  %s59 = add i32 %s58, 59
  %s60 = add i32 %s59, 60
  %s61 = add i32 %s60, 61
  %s62 = add i32 %s61, 62
  %s63 = add i32 %s62, 63
  %v6 = load volatile i32, ptr %p
  %c6 = icmp eq i32 %v6, 0
  br i1 %c6, label %e6, label %l6
e6:
  %w6 = load volatile i32, ptr %p
  %k6 = icmp eq i32 %w6, 0
  br i1 %k6, label %e5, label %l5
e5:
  %w5 = load volatile i32, ptr %p
  %k5 = icmp eq i32 %w5, 0
  br i1 %k5, label %e4, label %l4
e4:
  %w4 = load volatile i32, ptr %p
  %k4 = icmp eq i32 %w4, 0
  br i1 %k4, label %e3, label %l3
e3:
  %w3 = load volatile i32, ptr %p
  %k3 = icmp eq i32 %w3, 0
  br i1 %k3, label %e2, label %l2
e2:
  %w2 = load volatile i32, ptr %p
  %k2 = icmp eq i32 %w2, 0
  br i1 %k2, label %e1, label %l1
e1:
  %w1 = load volatile i32, ptr %p
  %k1 = icmp eq i32 %w1, 0
  br i1 %k1, label %e0, label %l0
e0:
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @deep}
!1 = !{ptr @__Vectorized_deep}
!2 = !{i32 8}
