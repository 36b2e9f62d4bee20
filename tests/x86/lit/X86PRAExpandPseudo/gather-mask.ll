; The all-ones mask of a gather comes from a general register, not from
; KXNOR of k0 with itself, whose last writer the gather would otherwise wait
; for: also in a loop whose call clobbers every mask register, where the
; mask is reloaded instead.
;
; RUN: llc-22 --load=%plugin -O2 -mtriple=x86_64-- -mcpu=x86-64-v4 %s -o - | FileCheck %s
; RUN: llc-22 --load=%plugin -O0 -mtriple=x86_64-- -mcpu=x86-64-v4 %s -o - | FileCheck %s

declare <8 x ptr> @llvm.masked.gather.v8p0.v8p0(<8 x ptr>, i32, <8 x i1>, <8 x ptr>)
declare <16 x i32> @llvm.masked.gather.v16i32.v16p0(<16 x ptr>, i32, <16 x i1>, <16 x i32>)
declare void @use(<8 x ptr>)

; CHECK-LABEL: gather8:
; CHECK-NOT: kxnor
; CHECK: movl $255, %[[R:[a-z0-9]+]]
; CHECK-NEXT: kmovw %[[R]], %k1
; CHECK: vpgatherqq {{.*}} {%k1}
define <8 x ptr> @gather8(<8 x ptr> %p) {
  %r = call <8 x ptr> @llvm.masked.gather.v8p0.v8p0(<8 x ptr> %p, i32 8, <8 x i1> splat (i1 true), <8 x ptr> poison)
  ret <8 x ptr> %r
}

; Sixteen pointers take two 8-wide gathers.
; CHECK-LABEL: gather16:
; CHECK-NOT: kxnor
; CHECK: movl $255, %[[R:[a-z0-9]+]]
; CHECK-NEXT: kmovw %[[R]], %k{{[1-7]}}
; CHECK: vpgatherqd
; CHECK-NOT: kxnor
; CHECK: vpgatherqd
; CHECK-NOT: kxnor
; CHECK: ret
define <16 x i32> @gather16(<16 x ptr> %p) {
  %r = call <16 x i32> @llvm.masked.gather.v16i32.v16p0(<16 x ptr> %p, i32 4, <16 x i1> splat (i1 true), <16 x i32> poison)
  ret <16 x i32> %r
}

; CHECK-LABEL: gather_loop:
; CHECK-NOT: kxnor
; CHECK: vpgatherqq
; CHECK-NOT: kxnor
; CHECK: ret
define void @gather_loop(<8 x ptr> %p, i64 %n) {
entry:
  br label %loop

loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %g = call <8 x ptr> @llvm.masked.gather.v8p0.v8p0(<8 x ptr> %p, i32 8, <8 x i1> splat (i1 true), <8 x ptr> poison)
  call void @use(<8 x ptr> %g)
  %i.next = add i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop

exit:
  ret void
}
