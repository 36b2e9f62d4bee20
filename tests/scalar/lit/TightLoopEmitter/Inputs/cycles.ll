; Accumulator loops over <4 x double> and their near misses.
target triple = "x86_64-pc-linux-gnu"

declare <4 x double> @llvm.fma.v4f64(<4 x double>, <4 x double>, <4 x double>)

; acc = fma(a[i], b[i], acc)
define <4 x double> @fma_acc(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %acc = phi <4 x double> [ zeroinitializer, %entry ], [ %acc.next, %loop ]
  %pa = getelementptr <4 x double>, ptr %a, i64 %i
  %pb = getelementptr <4 x double>, ptr %b, i64 %i
  %va = load <4 x double>, ptr %pa
  %vb = load <4 x double>, ptr %pb
  %acc.next = call <4 x double> @llvm.fma.v4f64(<4 x double> %va, <4 x double> %vb, <4 x double> %acc)
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret <4 x double> %acc.next
}

; acc = acc + a[i] * b[i], as fmul and fadd
define <4 x double> @fmul_fadd_acc(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %acc = phi <4 x double> [ zeroinitializer, %entry ], [ %acc.next, %loop ]
  %pa = getelementptr <4 x double>, ptr %a, i64 %i
  %pb = getelementptr <4 x double>, ptr %b, i64 %i
  %va = load <4 x double>, ptr %pa
  %vb = load <4 x double>, ptr %pb
  %m = fmul <4 x double> %va, %vb
  %acc.next = fadd <4 x double> %acc, %m
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret <4 x double> %acc.next
}

; acc = acc + a[i]: no multiply
define <4 x double> @fadd_acc(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %acc = phi <4 x double> [ zeroinitializer, %entry ], [ %acc.next, %loop ]
  %pa = getelementptr <4 x double>, ptr %a, i64 %i
  %va = load <4 x double>, ptr %pa
  %acc.next = fadd <4 x double> %acc, %va
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret <4 x double> %acc.next
}

; An integer vector accumulator with a multiply.
define <4 x i32> @int_acc(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %acc = phi <4 x i32> [ zeroinitializer, %entry ], [ %acc.next, %loop ]
  %pa = getelementptr <4 x i32>, ptr %a, i64 %i
  %va = load <4 x i32>, ptr %pa
  %m = mul <4 x i32> %va, %va
  %acc.next = add <4 x i32> %acc, %m
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret <4 x i32> %acc.next
}

; The fma's result goes through ten more fadds before it comes back: a
; cycle of twelve.
define <4 x double> @long_cycle(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %acc = phi <4 x double> [ zeroinitializer, %entry ], [ %s10, %loop ]
  %pa = getelementptr <4 x double>, ptr %a, i64 %i
  %pb = getelementptr <4 x double>, ptr %b, i64 %i
  %va = load <4 x double>, ptr %pa
  %vb = load <4 x double>, ptr %pb
  %f = call <4 x double> @llvm.fma.v4f64(<4 x double> %va, <4 x double> %vb, <4 x double> %acc)
  %s1 = fadd <4 x double> %f, %va
  %s2 = fadd <4 x double> %s1, %va
  %s3 = fadd <4 x double> %s2, %va
  %s4 = fadd <4 x double> %s3, %va
  %s5 = fadd <4 x double> %s4, %va
  %s6 = fadd <4 x double> %s5, %va
  %s7 = fadd <4 x double> %s6, %va
  %s8 = fadd <4 x double> %s7, %va
  %s9 = fadd <4 x double> %s8, %va
  %s10 = fadd <4 x double> %s9, %va
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret <4 x double> %s10
}

; Two ways back from the fma to the PHI: one cycle reported, the first.
define <4 x double> @two_paths(ptr %a, ptr %b, i64 %n, i1 %p) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %acc = phi <4 x double> [ zeroinitializer, %entry ], [ %next, %loop ]
  %pa = getelementptr <4 x double>, ptr %a, i64 %i
  %pb = getelementptr <4 x double>, ptr %b, i64 %i
  %va = load <4 x double>, ptr %pa
  %vb = load <4 x double>, ptr %pb
  %f = call <4 x double> @llvm.fma.v4f64(<4 x double> %va, <4 x double> %vb, <4 x double> %acc)
  %neg = fneg <4 x double> %f
  %next = select i1 %p, <4 x double> %f, <4 x double> %neg
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret <4 x double> %next
}

; An outer loop: only the innermost loop is searched.
define <4 x double> @nest(ptr %a, ptr %b, i64 %n) {
entry:
  br label %outer
outer:
  %j = phi i64 [ 0, %entry ], [ %j.next, %outer.latch ]
  %oacc = phi <4 x double> [ zeroinitializer, %entry ], [ %acc.next, %outer.latch ]
  br label %inner
inner:
  %i = phi i64 [ 0, %outer ], [ %i.next, %inner ]
  %acc = phi <4 x double> [ %oacc, %outer ], [ %acc.next, %inner ]
  %pa = getelementptr <4 x double>, ptr %a, i64 %i
  %va = load <4 x double>, ptr %pa
  %acc.next = call <4 x double> @llvm.fma.v4f64(<4 x double> %va, <4 x double> %va, <4 x double> %acc)
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %inner, label %outer.latch
outer.latch:
  %j.next = add i64 %j, 1
  %cj = icmp ult i64 %j.next, %n
  br i1 %cj, label %outer, label %exit
exit:
  ret <4 x double> %acc.next
}
