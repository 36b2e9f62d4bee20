; Calls the lowering makes again: through a pointer chosen in the loop,
; with variable arguments, and musttail calls ending function-level
; regions. Every callee is defined here, but @va.sum, which the tests that
; run these functions provide.
target triple = "x86_64-pc-linux"

define void @indirect(ptr noalias %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %odd = trunc i64 %i to i1
  %fp = select i1 %odd, ptr @twice, ptr @plus
  %r = call fastcc i32 %fp(i32 %v, i64 %i) #0, !callinfo !0
  store i32 %r, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  ret void
}

define void @varargs(ptr noalias %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %r = tail call i32 (i32, ...) @va.sum(i32 3, i32 %v, i64 %i, double 1.5)
  store i32 %r, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  ret void
}

define i32 @musttail(ptr noalias %a, i64 %n) "prefer-function-level-region" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %t = trunc i64 %i to i32
  store i32 %t, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %r = musttail call i32 @callee(ptr %a, i64 %n)
  ret i32 %r
}

define void @musttail.void(ptr noalias %a, i64 %n) "prefer-function-level-region" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 7, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  musttail call void @vcallee(ptr %a, i64 %n)
  ret void
}

define fastcc i32 @twice(i32 %v, i64 %i) {
  %r = shl i32 %v, 1
  ret i32 %r
}

define fastcc i32 @plus(i32 %v, i64 %i) {
  %t = trunc i64 %i to i32
  %r = add i32 %v, %t
  ret i32 %r
}

define i32 @callee(ptr %a, i64 %n) {
  %p = getelementptr inbounds i32, ptr %a, i64 1
  %v = load i32, ptr %p, align 4
  %t = trunc i64 %n to i32
  %r = mul i32 %v, %t
  ret i32 %r
}

define void @vcallee(ptr %a, i64 %n) {
  %t = trunc i64 %n to i32
  store i32 %t, ptr %a, align 4
  ret void
}

declare i32 @va.sum(i32, ...)

attributes #0 = { nounwind }
!0 = !{!"kept"}
