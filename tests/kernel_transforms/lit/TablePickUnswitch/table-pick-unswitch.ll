; A loop holding a marked table pick whose condition the loop does not
; change is versioned on it: the condition is tested once before the loop,
; each copy takes its own side straight through, and values leaving the
; loop merge from both copies. A condition that may be poison is frozen
; first. Branches without the mark, conditions the loop computes, loops
; with a convergent call or above the size bound are left as they are, and
; a loop is versioned once even with two picks on different conditions.
;
; RUN: zemyx-opt -S -passes='function(vplan-table-pick-unswitch)' %s | FileCheck %s
; RUN: zemyx-opt -S -passes='function(vplan-table-pick-unswitch)' -vplan-indirect-call-pick-unswitch-size=4 %s | FileCheck %s --check-prefix=SMALL
; RUN: zemyx-opt -S -passes='function(vplan-table-pick-unswitch)' -vplan-indirect-call-pick-unswitch=false %s | FileCheck %s --check-prefix=OFF

declare i32 @f0(i32)
declare i32 @f1(i32)
declare void @sync() convergent

; CHECK-LABEL: define i32 @invariant(
; CHECK:       entry:
; CHECK-NEXT:    %c = icmp ne i64 %k, 0
; CHECK-NEXT:    %c.fr = freeze i1 %c
; CHECK-NEXT:    br i1 %c.fr, label %loop.ph, label %loop.ph.pick.false
; CHECK:       loop.pick.false:
; CHECK-NOT:     zemyx.table.pick
; CHECK-NOT:     @f1
; CHECK:         call i32 @f0(
; CHECK:         br i1 %{{.*}}, label %loop.pick.false, label %exit
; CHECK:       loop:
; CHECK-NOT:     @f0
; CHECK:         call i32 @f1(
; CHECK:         br i1 %{{.*}}, label %loop, label %exit
; CHECK:       exit:
; CHECK-NEXT:    phi i32 [ %{{.*}}, %join ], [ %{{.*}}, %join.pick.false ]
; SMALL-LABEL: define i32 @invariant(
; SMALL-NOT:   pick.false
; SMALL:       ret i32
; OFF-LABEL:   define i32 @invariant(
; OFF-NOT:     pick.false
; OFF:         ret i32
define i32 @invariant(ptr %a, i64 %k, i64 %n) {
entry:
  %c = icmp ne i64 %k, 0
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %join ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %pa, align 4
  br i1 %c, label %call1, label %call0, !zemyx.table.pick !0
call1:
  %r1 = call i32 @f1(i32 %x)
  br label %join
call0:
  %r0 = call i32 @f0(i32 %x)
  br label %join
join:
  %r = phi i32 [ %r1, %call1 ], [ %r0, %call0 ]
  store i32 %r, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret i32 %r
}

; The loop may end before it reaches the pick: the condition is frozen
; before it is branched on outside, unless it cannot be poison.
; CHECK-LABEL: define void @maybe_poison(
; CHECK:       entry:
; CHECK-NEXT:    %c.fr = freeze i1 %c
; CHECK-NEXT:    br i1 %c.fr, label %loop.ph, label %loop.ph.pick.false
; CHECK-LABEL: define void @not_poison(
; CHECK:       entry:
; CHECK-NEXT:    br i1 %c, label %loop.ph, label %loop.ph.pick.false
define void @maybe_poison(ptr %a, i1 %c, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %join ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %pa, align 4
  %stop = icmp eq i32 %x, 0
  br i1 %stop, label %exit, label %pick
pick:
  br i1 %c, label %call1, label %call0, !zemyx.table.pick !0
call1:
  %r1 = call i32 @f1(i32 %x)
  br label %join
call0:
  %r0 = call i32 @f0(i32 %x)
  br label %join
join:
  %r = phi i32 [ %r1, %call1 ], [ %r0, %call0 ]
  store i32 %r, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

define void @not_poison(ptr %a, i1 noundef %c, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %join ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %pa, align 4
  br i1 %c, label %call1, label %call0, !zemyx.table.pick !0
call1:
  %r1 = call i32 @f1(i32 %x)
  br label %join
call0:
  %r0 = call i32 @f0(i32 %x)
  br label %join
join:
  %r = phi i32 [ %r1, %call1 ], [ %r0, %call0 ]
  store i32 %r, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; Left as they are: a condition the loop computes, a branch without the
; mark, a loop with a convergent call.
; CHECK-LABEL: define void @varying(
; CHECK-NOT:   pick.false
; CHECK:         br i1 %c, label %call1, label %call0, !zemyx.table.pick
; CHECK-LABEL: define void @unmarked(
; CHECK-NOT:   pick.false
; CHECK-LABEL: define void @convergent(
; CHECK-NOT:   pick.false
; CHECK:       ret void
define void @varying(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %join ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %pa, align 4
  %c = icmp ne i32 %x, 0
  br i1 %c, label %call1, label %call0, !zemyx.table.pick !0
call1:
  %r1 = call i32 @f1(i32 %x)
  br label %join
call0:
  %r0 = call i32 @f0(i32 %x)
  br label %join
join:
  %r = phi i32 [ %r1, %call1 ], [ %r0, %call0 ]
  store i32 %r, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

define void @unmarked(ptr %a, i64 %k, i64 %n) {
entry:
  %c = icmp ne i64 %k, 0
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %join ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %pa, align 4
  br i1 %c, label %call1, label %call0
call1:
  %r1 = call i32 @f1(i32 %x)
  br label %join
call0:
  %r0 = call i32 @f0(i32 %x)
  br label %join
join:
  %r = phi i32 [ %r1, %call1 ], [ %r0, %call0 ]
  store i32 %r, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

define void @convergent(ptr %a, i64 %k, i64 %n) {
entry:
  %c = icmp ne i64 %k, 0
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %join ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %pa, align 4
  call void @sync()
  br i1 %c, label %call1, label %call0, !zemyx.table.pick !0
call1:
  %r1 = call i32 @f1(i32 %x)
  br label %join
call0:
  %r0 = call i32 @f0(i32 %x)
  br label %join
join:
  %r = phi i32 [ %r1, %call1 ], [ %r0, %call0 ]
  store i32 %r, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; Two picks on different conditions: versioned on the first only, the
; second stays a branch in both copies.
; CHECK-LABEL: define void @two_picks(
; CHECK:       entry:
; CHECK-NEXT:    %c = icmp ne i64 %k, 0
; CHECK-NEXT:    %d = icmp ne i64 %m, 0
; CHECK-NEXT:    %c.fr = freeze i1 %c
; CHECK-NEXT:    br i1 %c.fr, label %loop.ph, label %loop.ph.pick.false
; CHECK:         br i1 %d, label %second1.pick.false, label %second0.pick.false, !zemyx.table.pick
; CHECK-NOT:     pick.false.pick
; CHECK:         br i1 %d, label %second1, label %second0, !zemyx.table.pick
; CHECK:       ret void
define void @two_picks(ptr %a, i64 %k, i64 %m, i64 %n) {
entry:
  %c = icmp ne i64 %k, 0
  %d = icmp ne i64 %m, 0
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %join2 ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %pa, align 4
  br i1 %c, label %call1, label %call0, !zemyx.table.pick !0
call1:
  %r1 = call i32 @f1(i32 %x)
  br label %join
call0:
  %r0 = call i32 @f0(i32 %x)
  br label %join
join:
  %r = phi i32 [ %r1, %call1 ], [ %r0, %call0 ]
  br i1 %d, label %second1, label %second0, !zemyx.table.pick !0
second1:
  %s1 = call i32 @f1(i32 %r)
  br label %join2
second0:
  %s0 = call i32 @f0(i32 %r)
  br label %join2
join2:
  %s = phi i32 [ %s1, %second1 ], [ %s0, %second0 ]
  store i32 %s, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

!0 = !{}
