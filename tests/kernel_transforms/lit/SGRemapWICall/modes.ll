; Mode 0 leaves the module alone. Mode 2 exchanges dimensions 0 and 2 of the
; id queries and gives the size queries their "user." names; linear mode
; builds global ids from group ids, enqueued sizes, local ids and the offset,
; then recovers local and group ids from the linear ids in dimension 0.
; Every kernel of a changed module records the mode.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-remap-wi-call %s | FileCheck %s --check-prefix=ZERO
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-remap-wi-call -sycl-sg-construction-mode=2 %s | FileCheck %s --check-prefix=SWAP
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-remap-wi-call -sycl-sg-construction-mode=linear %s | FileCheck %s --check-prefix=LINEAR

target triple = "x86_64-pc-linux"

declare i64 @_Z12get_local_idj(i32)
declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z14get_local_sizej(i32)

; ZERO: define void @k(ptr %out) {
; ZERO: %a = call i64 @_Z12get_local_idj(i32 0)
; ZERO: call i64 @_Z14get_local_sizej(i32 0)
; ZERO-NOT: sg_construction_mode

; SWAP: define void @k(ptr %out) !sg_construction_mode ![[TWO:[0-9]+]]
; SWAP: %swapped.a = call i64 @_Z12get_local_idj(i32 2)
; SWAP: %b = call i64 @_Z12get_local_idj(i32 1)
; SWAP: %swapped.c = call i64 @_Z12get_local_idj(i32 0)
; SWAP: call i64 @user._Z14get_local_sizej(i32 0)
; SWAP: ![[TWO]] = !{i32 2}

; LINEAR: define void @k(ptr %out) !sg_construction_mode ![[LIN:[0-9]+]]
; LINEAR: %linearized.b = call i64 @_Z12get_local_idj(i32 0)
; LINEAR: %size.b = call i64 @user._Z14get_local_sizej(i32 0)
; LINEAR: %current.dim.size.b = call i64 @user._Z14get_local_sizej(i32 1)
; LINEAR: %recovered.b = urem i64
; LINEAR: %lsize.g = call i64 @user._Z23get_enqueued_local_sizej(i32 1)
; LINEAR: %offset.g = call i64 @_Z17get_global_offsetj(i32 1)
; LINEAR: %groupoffset.g = mul nuw i64 {{.*}}, %lsize.g
; LINEAR: %withoffset.g = add nuw i64 %translated.g, %offset.g
; LINEAR: ![[LIN]] = !{i32 -1}
define void @k(ptr %out) {
  %a = call i64 @_Z12get_local_idj(i32 0)
  %b = call i64 @_Z12get_local_idj(i32 1)
  %c = call i64 @_Z12get_local_idj(i32 2)
  %g = call i64 @_Z13get_global_idj(i32 1)
  %s = call i64 @_Z14get_local_sizej(i32 0)
  %ab = add i64 %a, %b
  %abc = add i64 %ab, %c
  %abcg = add i64 %abc, %g
  %all = add i64 %abcg, %s
  store i64 %all, ptr %out
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
