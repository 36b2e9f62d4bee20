; Loops around a helper with restrict parameters that was inlined into
; them: each iteration declares the helper's scopes anew, and its accesses
; carry them.

target triple = "x86_64-pc-linux"

; A counted loop: out[i] = 3 * in[i] + i through the helper's two scopes.
define void @scoped_counted(ptr %out, ptr %in, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  call void @llvm.experimental.noalias.scope.decl(metadata !2)
  call void @llvm.experimental.noalias.scope.decl(metadata !4)
  %pi = getelementptr inbounds i32, ptr %in, i64 %i
  %v = load i32, ptr %pi, align 4, !alias.scope !4, !noalias !2
  %w = mul i32 %v, 3
  %t = trunc i64 %i to i32
  %x = add i32 %w, %t
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %x, ptr %po, align 4, !alias.scope !2, !noalias !4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, %n
  br i1 %c, label %exit, label %loop
exit:
  ret void
}

; A do-while loop whose exit depends on what it read: it adds odd words
; and writes the running sum back through the helper's scope until the
; sum passes 60.
define i32 @scoped_do_while(ptr %a) {
entry:
  br label %loop
loop:
  %s = phi i32 [ 0, %entry ], [ %s.next, %loop ]
  %k = phi i64 [ 0, %entry ], [ %k.next, %loop ]
  call void @llvm.experimental.noalias.scope.decl(metadata !2)
  %p = getelementptr inbounds i32, ptr %a, i64 %k
  %x = load i32, ptr %p, align 4, !alias.scope !2
  %odd = or i32 %x, 1
  %s.next = add nuw nsw i32 %s, %odd
  store i32 %s.next, ptr %p, align 4, !alias.scope !2
  %k.next = add nuw nsw i64 %k, 1
  %more = icmp ult i32 %s.next, 60
  br i1 %more, label %loop, label %exit
exit:
  ret i32 %s.next
}

declare void @llvm.experimental.noalias.scope.decl(metadata)

!0 = distinct !{!0, !"helper"}
!1 = distinct !{!1, !0, !"helper: out"}
!2 = !{!1}
!3 = distinct !{!3, !0, !"helper: in"}
!4 = !{!3}
