; Boolean functions that test a pointer argument at their entry to leave
; early and walk a list from it in a loop whose value decides the return.
; RUN: zemyx-opt %s -disable-output -passes='print<partial-inline-candidates>' 2>&1 \
; RUN:   | FileCheck %s
; The block limit: 20 blocks are too many, 19 are examined.
; RUN: %python %S/Inputs/blocks.py 19 > %t19.ll
; RUN: %python %S/Inputs/blocks.py 20 > %t20.ll
; RUN: zemyx-opt %t19.ll -disable-output -passes='print<partial-inline-candidates>' 2>&1 \
; RUN:   | FileCheck %s --check-prefix=B19
; RUN: zemyx-opt %t20.ll -disable-output -passes='print<partial-inline-candidates>' 2>&1 \
; RUN:   | FileCheck %s --check-prefix=B20
; B19: walk: yes, with the entry successor: yes
; B20: walk: no, with the entry successor: no

target triple = "x86_64-unknown-linux-gnu"

; CHECK: walk: yes, with the entry successor: yes
define internal i1 @walk(ptr %list, i32 %key) {
entry:
  %null = icmp eq ptr %list, null
  br i1 %null, label %no, label %loop
loop:
  %node = phi ptr [ %list, %entry ], [ %next, %step ]
  %kp = getelementptr inbounds i8, ptr %node, i64 8
  %k = load i32, ptr %kp
  %hit = icmp eq i32 %k, %key
  br i1 %hit, label %yes, label %step
step:
  %next = load ptr, ptr %node
  %end = icmp eq ptr %next, null
  br i1 %end, label %no, label %loop
yes:
  ret i1 true
no:
  ret i1 false
}

; The null test in the entry block's only successor.
; CHECK: late: no, with the entry successor: yes
define internal i1 @late(ptr %list, i32 %key) {
entry:
  br label %test
test:
  %null = icmp eq ptr %list, null
  br i1 %null, label %no, label %loop
loop:
  %node = phi ptr [ %list, %test ], [ %next, %step ]
  %kp = getelementptr inbounds i8, ptr %node, i64 8
  %k = load i32, ptr %kp
  %hit = icmp eq i32 %k, %key
  br i1 %hit, label %yes, label %step
step:
  %next = load ptr, ptr %node
  %end = icmp eq ptr %next, null
  br i1 %end, label %no, label %loop
yes:
  ret i1 true
no:
  ret i1 false
}

; The argument reaches the loop through a PHI outside any loop.
; CHECK: through_phi: yes, with the entry successor: yes
define internal i1 @through_phi(ptr %list, i32 %key, i1 %c) {
entry:
  %null = icmp eq ptr %list, null
  br i1 %null, label %no, label %pre
pre:
  br i1 %c, label %a, label %b
a:
  br label %join
b:
  br label %join
join:
  %start = phi ptr [ %list, %a ], [ %list, %b ]
  br label %loop
loop:
  %node = phi ptr [ %start, %join ], [ %next, %step ]
  %kp = getelementptr inbounds i8, ptr %node, i64 8
  %k = load i32, ptr %kp
  %hit = icmp eq i32 %k, %key
  br i1 %hit, label %yes, label %step
step:
  %next = load ptr, ptr %node
  %end = icmp eq ptr %next, null
  br i1 %end, label %no, label %loop
yes:
  ret i1 true
no:
  ret i1 false
}

; No loop.
; CHECK: flat: no, with the entry successor: no
define internal i1 @flat(ptr %p) {
entry:
  %null = icmp eq ptr %p, null
  br i1 %null, label %no, label %yes
yes:
  ret i1 true
no:
  ret i1 false
}

; The same shape returning i32, marked noreturn, called with noinline,
; unused, and with its address passed to a call.
; CHECK: wide: no, with the entry successor: no
define internal i32 @wide(ptr %list) {
entry:
  %null = icmp eq ptr %list, null
  br i1 %null, label %no, label %loop
loop:
  %node = phi ptr [ %list, %entry ], [ %next, %loop ]
  %next = load ptr, ptr %node
  %end = icmp eq ptr %next, null
  br i1 %end, label %no, label %loop
no:
  ret i32 0
}
; CHECK: never: no, with the entry successor: no
define internal i1 @never(ptr %list) noreturn {
entry:
  %null = icmp eq ptr %list, null
  br i1 %null, label %no, label %loop
loop:
  %node = phi ptr [ %list, %entry ], [ %next, %loop ]
  %next = load ptr, ptr %node
  %end = icmp eq ptr %next, null
  br i1 %end, label %no, label %loop
no:
  ret i1 false
}
; CHECK: kept: no, with the entry successor: no
define internal i1 @kept(ptr %list) {
entry:
  %null = icmp eq ptr %list, null
  br i1 %null, label %no, label %loop
loop:
  %node = phi ptr [ %list, %entry ], [ %next, %loop ]
  %next = load ptr, ptr %node
  %end = icmp eq ptr %next, null
  br i1 %end, label %no, label %loop
no:
  ret i1 false
}
; CHECK: unused: no, with the entry successor: no
define internal i1 @unused(ptr %list) {
entry:
  %null = icmp eq ptr %list, null
  br i1 %null, label %no, label %loop
loop:
  %node = phi ptr [ %list, %entry ], [ %next, %loop ]
  %next = load ptr, ptr %node
  %end = icmp eq ptr %next, null
  br i1 %end, label %no, label %loop
no:
  ret i1 false
}
; CHECK: escaped: no, with the entry successor: no
define internal i1 @escaped(ptr %list) {
entry:
  %null = icmp eq ptr %list, null
  br i1 %null, label %no, label %loop
loop:
  %node = phi ptr [ %list, %entry ], [ %next, %loop ]
  %next = load ptr, ptr %node
  %end = icmp eq ptr %next, null
  br i1 %end, label %no, label %loop
no:
  ret i1 false
}
; The shortest loop form: the loop's own exit test decides the return.
; CHECK: short: yes, with the entry successor: yes
define internal i1 @short(ptr %list) {
entry:
  %null = icmp eq ptr %list, null
  br i1 %null, label %no, label %loop
loop:
  %node = phi ptr [ %list, %entry ], [ %next, %loop ]
  %next = load ptr, ptr %node
  %end = icmp eq ptr %next, null
  br i1 %end, label %no, label %loop
no:
  ret i1 false
}

declare void @take(ptr)
define void @user(ptr %p) {
  %a = call i1 @walk(ptr %p, i32 1)
  %b = call i1 @late(ptr %p, i32 1)
  %c = call i1 @through_phi(ptr %p, i32 1, i1 true)
  %d = call i1 @flat(ptr %p)
  %e = call i32 @wide(ptr %p)
  %f = call i1 @never(ptr %p)
  %g = call i1 @kept(ptr %p) noinline
  call void @take(ptr @escaped)
  %h = call i1 @short(ptr %p)
  ret void
}
