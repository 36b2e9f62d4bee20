; Inductions of the initial plan: pointer linear values used in the body
; (a constant step scaled by the element size into the pointer-sized
; integer, a variable step with the element size as multiplier), an
; increment read by a compare besides the latch's (close form), and linear
; steps that do not fit their type once scaled (import error 2).
;
; RUN: zemyx-opt -passes='print<vplan-initial>' -disable-output %s 2>&1 | FileCheck %s

target datalayout = "e-p:64:64-i64:64"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @consume(ptr)

; CHECK-LABEL: Initial VPlan of function 'pointer_linear':
; CHECK:      Entities of loop at
; CHECK-NEXT:   induction kind 1 start i64 0 step i64 1
; CHECK-NEXT:   induction kind 2 start %vp.pp step i64 16 multiplier 1 start-const none end-const none update none opcode 34 close-form memory-only linked [] memory %vp.pp{{$}}
; CHECK-NEXT:   induction kind 2 start %vp.pq step %vp.s multiplier 8 start-const none end-const none update none opcode 34 close-form memory-only linked [] memory %vp.pq{{$}}
; CHECK-NEXT:   loop induction %vp.i
; CHECK-NEXT:   import error 0
define void @pointer_linear(i64 %n, i32 %s) {
entry:
  %pp = alloca ptr
  %pq = alloca ptr
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %pp, double 0.0, i32 1, i32 2), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %pq, i64 0, i32 1, i32 %s) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %v = load ptr, ptr %pp
  call void @consume(ptr %v)
  %w = load ptr, ptr %pq
  call void @consume(ptr %w)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Initial VPlan of function 'close_form':
; CHECK:      Entities of loop at
; CHECK-NEXT:   induction kind 1 start i64 0 step i64 1 multiplier 1 start-const i64 0 end-const none update %vp.i.next opcode 0 close-form linked [%vp.i, %vp.i.next]{{$}}
define void @close_form(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %i.next = add nuw nsw i64 %i, 1
  %five = icmp eq i64 %i.next, 5
  %z = zext i1 %five to i32
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 %z, ptr %p
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The full product of step and element size, checked: an i64 step of
; 2^32 + 1 stays whole; 2^61 pointer elements of 8 bytes and an i32 linear
; value stepping by 2^32 + 1 do not fit and fail the import.
; CHECK-LABEL: Initial VPlan of function 'wide_steps':
; CHECK:      Entities of loop at
; CHECK-NEXT:   induction kind 1 start i64 0 step i64 1
; CHECK-NEXT:   induction kind 1 start i64 undef step i64 4294967297 multiplier 1
; CHECK-NEXT:   loop induction %vp.i
; CHECK-NEXT:   import error 2
; CHECK-NEXT: Import check: loop refused, remark 15436 level 3
define void @wide_steps(i64 %n) {
entry:
  %l = alloca i64
  %q = alloca ptr
  %m = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LINEAR:TYPED"(ptr %l, i64 0, i32 1, i64 4294967297), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %q, i64 0, i32 1, i64 2305843009213693952), "QUAL.OMP.LINEAR:TYPED"(ptr %m, i32 0, i32 1, i64 4294967297) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %lv = load i64, ptr %l
  %qv = load ptr, ptr %q
  %mv = load i32, ptr %m
  call void @consume(ptr %qv)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A float linear value with a constant step steps by that value as a float
; (an FAdd induction kept in memory); a linear value of a type that has no
; step of its own (a vector) fails the import rather than being dropped,
; which would give every lane the start.
; CHECK-LABEL: Initial VPlan of function 'float_linear':
; CHECK:      Entities of loop at
; CHECK-NEXT:   induction kind 1 start i64 0 step i64 1
; CHECK-NEXT:   induction kind 3 start float undef step float 2.000000e+00 multiplier 1 start-const none end-const none update none opcode 14 close-form memory-only linked [] memory %vp.f{{$}}
; CHECK-NEXT:   loop induction %vp.i
; CHECK-NEXT:   import error 0
; CHECK-LABEL: Initial VPlan of function 'vector_linear':
; CHECK:      Entities of loop at
; CHECK-NEXT:   induction kind 1 start i64 0 step i64 1
; CHECK-NEXT:   loop induction %vp.i
; CHECK-NEXT:   import error 2
; CHECK-NEXT: Import check: loop refused, remark 15436 level 3
define void @float_linear(ptr %a, i64 %n) {
entry:
  %f = alloca float
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LINEAR:TYPED"(ptr %f, float 0.0, i32 1, i32 2) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %fv = load float, ptr %f
  %p = getelementptr float, ptr %a, i64 %i
  store float %fv, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @vector_linear(ptr %a, i64 %n) {
entry:
  %v = alloca <2 x i32>
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LINEAR:TYPED"(ptr %v, <2 x i32> zeroinitializer, i32 1, i32 2) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %vv = load <2 x i32>, ptr %v
  %p = getelementptr <2 x i32>, ptr %a, i64 %i
  store <2 x i32> %vv, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
