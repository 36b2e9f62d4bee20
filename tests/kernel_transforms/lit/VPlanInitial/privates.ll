; Privates of the initial plan: a last private whose value leaves in a
; register (tag 0, its update linked); none when that value is a reduction;
; a cast of a private's address made before the loop and used in it is a
; detached alias copy, one used only after the loop is none. Lifetime
; markers are no real use of a linear value's memory.
;
; RUN: zemyx-opt -passes='print<vplan-initial>' -disable-output %s 2>&1 | FileCheck %s

; CHECK-LABEL: Initial VPlan of function 'register_last':
; CHECK:      Entities of loop at
; CHECK-NEXT:   induction kind 1
; CHECK-NEXT:   private kind 1 tag 0 exit %vp.v explicit type i32 linked [%vp.v, %vp.x] memory %vp.x{{$}}
; CHECK-NEXT:   loop induction %vp.i

; CHECK-LABEL: Initial VPlan of function 'casts':
; CHECK:      Entities of loop at
; CHECK-NEXT:   induction kind 1
; CHECK-NEXT:   private kind 0 tag 2 explicit type i32 memory-only linked [%vp.x] memory %vp.x aliases [%vp.x.c -> addrspacecast detached]{{$}}
; CHECK-NEXT:   private kind 0 tag 2 explicit type i32 memory-only linked [%vp.y] memory %vp.y{{$}}

; CHECK-LABEL: Initial VPlan of function 'markers':
; CHECK:      Entities of loop at
; CHECK-NEXT:   induction kind 1
; CHECK-NEXT:   loop induction %vp.i

; CHECK-LABEL: Initial VPlan of function 'reduction_value':
; CHECK:      Entities of loop at
; CHECK-NEXT:   reduction red kind 1
; CHECK-NEXT:   induction kind 1
; CHECK-NEXT:   loop induction %vp.i
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @consume(ptr)
declare void @consume4(ptr addrspace(4))
declare void @llvm.lifetime.start.p0(ptr)
declare void @llvm.lifetime.end.p0(ptr)

define void @register_last(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %v.l = phi i32 [%v, %loop]
  store i32 %v.l, ptr %x
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @casts(i64 %n) {
entry:
  %x = alloca i32
  %y = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, i32 0, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %y, i32 0, i32 1) ]
  %x.c = addrspacecast ptr %x to ptr addrspace(4)
  %y.c = addrspacecast ptr %y to ptr addrspace(4)
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  call void @consume4(ptr addrspace(4) %x.c)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @consume4(ptr addrspace(4) %y.c)
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @markers(i64 %n) {
entry:
  %l = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LINEAR:TYPED"(ptr %l, i32 0, i32 1, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  call void @llvm.lifetime.start.p0(ptr %l)
  call void @llvm.lifetime.end.p0(ptr %l)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @reduction_value(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [0, %region], [%s.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [%s.next, %loop]
  store i32 %s.l, ptr %x
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
