; The quicksort helpers by their exact shapes: comparison callback ("is-qsort-compare",
; first compare signed-greater or signed-less, second key through one level
; or two), median of three ("is-qsort-med3", its calls through the
; comparison argument "must-be-qsort-compare") and block swap
; ("is-qsort-swapfunc"). One changed instruction drops each mark; a
; comparison argument that is also stored leaves the helper and its calls
; unmarked; a third store or a writing call in a swap loop does too.
; "funcrec-qsort=false" turns them all off.
; RUN: zemyx-opt -S -passes=functionrecognizer %s | FileCheck %s
; RUN: zemyx-opt -S -passes=functionrecognizer -funcrec-qsort=false %s | FileCheck %s --check-prefix=OFF
; OFF-NOT: is-qsort
; OFF-NOT: must-be-qsort

%arc = type { ptr, i64 }
%node = type { i64 }
@saved_cmp = global ptr null

; CHECK: define i32 @compare_gt(ptr %p0, ptr %p1) #[[COMPARE:[0-9]+]]
; CHECK: define i32 @compare_lt(ptr %p0, ptr %p1) #[[COMPARE]]
; CHECK: define i32 @compare_one_level(ptr %p0, ptr %p1) #[[COMPARE]]
; CHECK: define i32 @compare_wrong_constant(ptr %p0, ptr %p1) {
; CHECK: define i32 @compare_swapped_operands(ptr %p0, ptr %p1) {
; CHECK: define i32 @compare_lt_with_gt_values(ptr %p0, ptr %p1) {
define i32 @compare_gt(ptr %p0, ptr %p1) {
entry:
  %a = load ptr, ptr %p0
  %ak = getelementptr inbounds %arc, ptr %a, i64 0, i32 1
  %akv = load i64, ptr %ak
  %b = load ptr, ptr %p1
  %bk = getelementptr inbounds %arc, ptr %b, i64 0, i32 1
  %bkv = load i64, ptr %bk
  %c1 = icmp sgt i64 %akv, %bkv
  br i1 %c1, label %t1, label %f1
t1:
  br label %ret
f1:
  %c2 = icmp slt i64 %akv, %bkv
  br i1 %c2, label %t2, label %f2
t2:
  br label %ret
f2:
  %a0 = getelementptr inbounds %arc, ptr %a, i64 0, i32 0
  %a0v = load ptr, ptr %a0
  %b0 = getelementptr inbounds %arc, ptr %b, i64 0, i32 0
  %b0v = load ptr, ptr %b0
  %a00 = getelementptr inbounds %node, ptr %a0v, i64 0, i32 0
  %a00v = load i64, ptr %a00
  %b00 = getelementptr inbounds %node, ptr %b0v, i64 0, i32 0
  %b00v = load i64, ptr %b00
  %c3 = icmp slt i64 %a00v, %b00v
  br i1 %c3, label %t3, label %f3
t3:
  br label %ret
f3:
  br label %ret
ret:
  %r = phi i32 [ 1, %t1 ], [ -1, %t2 ], [ -1, %t3 ], [ 1, %f3 ]
  ret i32 %r
}
define i32 @compare_lt(ptr %p0, ptr %p1) {
entry:
  %a = load ptr, ptr %p0
  %ak = getelementptr inbounds %arc, ptr %a, i64 0, i32 1
  %akv = load i64, ptr %ak
  %b = load ptr, ptr %p1
  %bk = getelementptr inbounds %arc, ptr %b, i64 0, i32 1
  %bkv = load i64, ptr %bk
  %c1 = icmp slt i64 %akv, %bkv
  br i1 %c1, label %t1, label %f1
t1:
  br label %ret
f1:
  %c2 = icmp sgt i64 %akv, %bkv
  br i1 %c2, label %t2, label %f2
t2:
  br label %ret
f2:
  %a0 = getelementptr inbounds %arc, ptr %a, i64 0, i32 0
  %a0v = load ptr, ptr %a0
  %b0 = getelementptr inbounds %arc, ptr %b, i64 0, i32 0
  %b0v = load ptr, ptr %b0
  %a00 = getelementptr inbounds %node, ptr %a0v, i64 0, i32 0
  %a00v = load i64, ptr %a00
  %b00 = getelementptr inbounds %node, ptr %b0v, i64 0, i32 0
  %b00v = load i64, ptr %b00
  %c3 = icmp sgt i64 %a00v, %b00v
  br i1 %c3, label %t3, label %f3
t3:
  br label %ret
f3:
  br label %ret
ret:
  %r = phi i32 [ 1, %t1 ], [ -1, %t2 ], [ 1, %t3 ], [ -1, %f3 ]
  ret i32 %r
}
define i32 @compare_one_level(ptr %p0, ptr %p1) {
entry:
  %a = load ptr, ptr %p0
  %ak = getelementptr inbounds %arc, ptr %a, i64 0, i32 1
  %akv = load i64, ptr %ak
  %b = load ptr, ptr %p1
  %bk = getelementptr inbounds %arc, ptr %b, i64 0, i32 1
  %bkv = load i64, ptr %bk
  %c1 = icmp sgt i64 %akv, %bkv
  br i1 %c1, label %t1, label %f1
t1:
  br label %ret
f1:
  %c2 = icmp slt i64 %akv, %bkv
  br i1 %c2, label %t2, label %f2
t2:
  br label %ret
f2:
  %a0 = getelementptr inbounds %arc, ptr %a, i64 0, i32 0
  %a0v = load ptr, ptr %a0
  %b0 = getelementptr inbounds %arc, ptr %b, i64 0, i32 0
  %b0v = load ptr, ptr %b0
  %c3 = icmp slt ptr %a0v, %b0v
  br i1 %c3, label %t3, label %f3
t3:
  br label %ret
f3:
  br label %ret
ret:
  %r = phi i32 [ 1, %t1 ], [ -1, %t2 ], [ -1, %t3 ], [ 1, %f3 ]
  ret i32 %r
}
define i32 @compare_wrong_constant(ptr %p0, ptr %p1) {
entry:
  %a = load ptr, ptr %p0
  %ak = getelementptr inbounds %arc, ptr %a, i64 0, i32 1
  %akv = load i64, ptr %ak
  %b = load ptr, ptr %p1
  %bk = getelementptr inbounds %arc, ptr %b, i64 0, i32 1
  %bkv = load i64, ptr %bk
  %c1 = icmp sgt i64 %akv, %bkv
  br i1 %c1, label %t1, label %f1
t1:
  br label %ret
f1:
  %c2 = icmp slt i64 %akv, %bkv
  br i1 %c2, label %t2, label %f2
t2:
  br label %ret
f2:
  %a0 = getelementptr inbounds %arc, ptr %a, i64 0, i32 0
  %a0v = load ptr, ptr %a0
  %b0 = getelementptr inbounds %arc, ptr %b, i64 0, i32 0
  %b0v = load ptr, ptr %b0
  %a00 = getelementptr inbounds %node, ptr %a0v, i64 0, i32 0
  %a00v = load i64, ptr %a00
  %b00 = getelementptr inbounds %node, ptr %b0v, i64 0, i32 0
  %b00v = load i64, ptr %b00
  %c3 = icmp slt i64 %a00v, %b00v
  br i1 %c3, label %t3, label %f3
t3:
  br label %ret
f3:
  br label %ret
ret:
  %r = phi i32 [ 1, %t1 ], [ -1, %t2 ], [ -1, %t3 ], [ 2, %f3 ]
  ret i32 %r
}
define i32 @compare_swapped_operands(ptr %p0, ptr %p1) {
entry:
  %a = load ptr, ptr %p0
  %ak = getelementptr inbounds %arc, ptr %a, i64 0, i32 1
  %akv = load i64, ptr %ak
  %b = load ptr, ptr %p1
  %bk = getelementptr inbounds %arc, ptr %b, i64 0, i32 1
  %bkv = load i64, ptr %bk
  %c1 = icmp sgt i64 %bkv, %akv
  br i1 %c1, label %t1, label %f1
t1:
  br label %ret
f1:
  %c2 = icmp slt i64 %akv, %bkv
  br i1 %c2, label %t2, label %f2
t2:
  br label %ret
f2:
  %a0 = getelementptr inbounds %arc, ptr %a, i64 0, i32 0
  %a0v = load ptr, ptr %a0
  %b0 = getelementptr inbounds %arc, ptr %b, i64 0, i32 0
  %b0v = load ptr, ptr %b0
  %a00 = getelementptr inbounds %node, ptr %a0v, i64 0, i32 0
  %a00v = load i64, ptr %a00
  %b00 = getelementptr inbounds %node, ptr %b0v, i64 0, i32 0
  %b00v = load i64, ptr %b00
  %c3 = icmp slt i64 %a00v, %b00v
  br i1 %c3, label %t3, label %f3
t3:
  br label %ret
f3:
  br label %ret
ret:
  %r = phi i32 [ 1, %t1 ], [ -1, %t2 ], [ -1, %t3 ], [ 1, %f3 ]
  ret i32 %r
}
define i32 @compare_lt_with_gt_values(ptr %p0, ptr %p1) {
entry:
  %a = load ptr, ptr %p0
  %ak = getelementptr inbounds %arc, ptr %a, i64 0, i32 1
  %akv = load i64, ptr %ak
  %b = load ptr, ptr %p1
  %bk = getelementptr inbounds %arc, ptr %b, i64 0, i32 1
  %bkv = load i64, ptr %bk
  %c1 = icmp slt i64 %akv, %bkv
  br i1 %c1, label %t1, label %f1
t1:
  br label %ret
f1:
  %c2 = icmp sgt i64 %akv, %bkv
  br i1 %c2, label %t2, label %f2
t2:
  br label %ret
f2:
  %a0 = getelementptr inbounds %arc, ptr %a, i64 0, i32 0
  %a0v = load ptr, ptr %a0
  %b0 = getelementptr inbounds %arc, ptr %b, i64 0, i32 0
  %b0v = load ptr, ptr %b0
  %a00 = getelementptr inbounds %node, ptr %a0v, i64 0, i32 0
  %a00v = load i64, ptr %a00
  %b00 = getelementptr inbounds %node, ptr %b0v, i64 0, i32 0
  %b00v = load i64, ptr %b00
  %c3 = icmp sgt i64 %a00v, %b00v
  br i1 %c3, label %t3, label %f3
t3:
  br label %ret
f3:
  br label %ret
ret:
  %r = phi i32 [ 1, %t1 ], [ -1, %t2 ], [ -1, %t3 ], [ 1, %f3 ]
  ret i32 %r
}

; CHECK: define ptr @med3(ptr %a, ptr %b, ptr %c, ptr %cmp) #[[MED3:[0-9]+]]
; CHECK-COUNT-5: call i32 %cmp({{.*}}) #[[CALL:[0-9]+]]
; CHECK: define ptr @med3_stored_compare(ptr %a, ptr %b, ptr %c, ptr %cmp) {
; CHECK-NOT: #[[CALL]]
; CHECK: define ptr @med3_swapped_select(ptr %a, ptr %b, ptr %c, ptr %cmp) {
; CHECK-NOT: #[[CALL]]
; CHECK: ret ptr
define ptr @med3(ptr %a, ptr %b, ptr %c, ptr %cmp) {
entry:
  %ab = call i32 %cmp(ptr %a, ptr %b)
  %ablt = icmp slt i32 %ab, 0
  br i1 %ablt, label %t0, label %f0
t0:
  %bc = call i32 %cmp(ptr %b, ptr %c)
  %bclt = icmp slt i32 %bc, 0
  br i1 %bclt, label %t1, label %f1
t1:
  br label %j
f1:
  %ac = call i32 %cmp(ptr %a, ptr %c)
  %aclt = icmp slt i32 %ac, 0
  %s1 = select i1 %aclt, ptr %c, ptr %a
  br label %j
f0:
  %bc2 = call i32 %cmp(ptr %b, ptr %c)
  %bcgt = icmp sgt i32 %bc2, 0
  br i1 %bcgt, label %t2, label %f2
t2:
  br label %j
f2:
  %ac2 = call i32 %cmp(ptr %a, ptr %c)
  %aclt2 = icmp slt i32 %ac2, 0
  %s2 = select i1 %aclt2, ptr %a, ptr %c
  br label %j
j:
  %r = phi ptr [ %b, %t1 ], [ %s1, %f1 ], [ %b, %t2 ], [ %s2, %f2 ]
  ret ptr %r
}
define ptr @med3_stored_compare(ptr %a, ptr %b, ptr %c, ptr %cmp) {
entry:
  store ptr %cmp, ptr @saved_cmp
  %ab = call i32 %cmp(ptr %a, ptr %b)
  %ablt = icmp slt i32 %ab, 0
  br i1 %ablt, label %t0, label %f0
t0:
  %bc = call i32 %cmp(ptr %b, ptr %c)
  %bclt = icmp slt i32 %bc, 0
  br i1 %bclt, label %t1, label %f1
t1:
  br label %j
f1:
  %ac = call i32 %cmp(ptr %a, ptr %c)
  %aclt = icmp slt i32 %ac, 0
  %s1 = select i1 %aclt, ptr %c, ptr %a
  br label %j
f0:
  %bc2 = call i32 %cmp(ptr %b, ptr %c)
  %bcgt = icmp sgt i32 %bc2, 0
  br i1 %bcgt, label %t2, label %f2
t2:
  br label %j
f2:
  %ac2 = call i32 %cmp(ptr %a, ptr %c)
  %aclt2 = icmp slt i32 %ac2, 0
  %s2 = select i1 %aclt2, ptr %a, ptr %c
  br label %j
j:
  %r = phi ptr [ %b, %t1 ], [ %s1, %f1 ], [ %b, %t2 ], [ %s2, %f2 ]
  ret ptr %r
}
define ptr @med3_swapped_select(ptr %a, ptr %b, ptr %c, ptr %cmp) {
entry:
  %ab = call i32 %cmp(ptr %a, ptr %b)
  %ablt = icmp slt i32 %ab, 0
  br i1 %ablt, label %t0, label %f0
t0:
  %bc = call i32 %cmp(ptr %b, ptr %c)
  %bclt = icmp slt i32 %bc, 0
  br i1 %bclt, label %t1, label %f1
t1:
  br label %j
f1:
  %ac = call i32 %cmp(ptr %a, ptr %c)
  %aclt = icmp slt i32 %ac, 0
  %s1 = select i1 %aclt, ptr %c, ptr %a
  br label %j
f0:
  %bc2 = call i32 %cmp(ptr %b, ptr %c)
  %bcgt = icmp sgt i32 %bc2, 0
  br i1 %bcgt, label %t2, label %f2
t2:
  br label %j
f2:
  %ac2 = call i32 %cmp(ptr %a, ptr %c)
  %aclt2 = icmp slt i32 %ac2, 0
  %s2 = select i1 %aclt2, ptr %c, ptr %a
  br label %j
j:
  %r = phi ptr [ %b, %t1 ], [ %s1, %f1 ], [ %b, %t2 ], [ %s2, %f2 ]
  ret ptr %r
}

; CHECK: define void @swapfunc(ptr %a, ptr %b, i32 %n, i32 %swaptype_long, i32 %swaptype_int) #[[SWAP:[0-9]+]]
; CHECK: define void @swap_third_store({{.*}}) {
; CHECK: define void @swap_writing_call({{.*}}) {
; CHECK: define void @swap_wrong_divisor({{.*}}) {
define void @swapfunc(ptr %a, ptr %b, i32 %n, i32 %swaptype_long, i32 %swaptype_int) {
entry:
  %c0 = icmp sle i32 %swaptype_long, 1
  br i1 %c0, label %p8, label %e1
e1:
  %c1 = icmp sle i32 %swaptype_int, 1
  br i1 %c1, label %p4, label %p1
p8:
  %n8.s = sext i32 %n to i64
  %n8 = udiv i64 %n8.s, 8
  br label %l8
l8:
  %i8 = phi i64 [ %n8, %p8 ], [ %i8.next, %l8 ]
  %pi8 = phi ptr [ %a, %p8 ], [ %pi8.next, %l8 ]
  %pj8 = phi ptr [ %b, %p8 ], [ %pj8.next, %l8 ]
  %t8 = load i64, ptr %pi8
  %u8 = load i64, ptr %pj8
  store i64 %u8, ptr %pi8
  store i64 %t8, ptr %pj8
  %pi8.next = getelementptr inbounds i64, ptr %pi8, i64 1
  %pj8.next = getelementptr inbounds i64, ptr %pj8, i64 1
  %i8.next = add nsw i64 %i8, -1
  %more8 = icmp sgt i64 %i8.next, 0
  br i1 %more8, label %l8, label %x8
x8:
  br label %done
p4:
  %n4.s = sext i32 %n to i64
  %n4 = udiv i64 %n4.s, 4
  br label %l4
l4:
  %i4 = phi i64 [ %n4, %p4 ], [ %i4.next, %l4 ]
  %pi4 = phi ptr [ %a, %p4 ], [ %pi4.next, %l4 ]
  %pj4 = phi ptr [ %b, %p4 ], [ %pj4.next, %l4 ]
  %t4 = load i32, ptr %pi4
  %u4 = load i32, ptr %pj4
  store i32 %u4, ptr %pi4
  store i32 %t4, ptr %pj4
  %pi4.next = getelementptr inbounds i32, ptr %pi4, i64 1
  %pj4.next = getelementptr inbounds i32, ptr %pj4, i64 1
  %i4.next = add nsw i64 %i4, -1
  %more4 = icmp sgt i64 %i4.next, 0
  br i1 %more4, label %l4, label %x4
x4:
  br label %done
p1:
  %n1.s = sext i32 %n to i64
  %n1 = udiv i64 %n1.s, 1
  br label %l1
l1:
  %i1 = phi i64 [ %n1, %p1 ], [ %i1.next, %l1 ]
  %pi1 = phi ptr [ %a, %p1 ], [ %pi1.next, %l1 ]
  %pj1 = phi ptr [ %b, %p1 ], [ %pj1.next, %l1 ]
  %t1 = load i8, ptr %pi1
  %u1 = load i8, ptr %pj1
  store i8 %u1, ptr %pi1
  store i8 %t1, ptr %pj1
  %pi1.next = getelementptr inbounds i8, ptr %pi1, i64 1
  %pj1.next = getelementptr inbounds i8, ptr %pj1, i64 1
  %i1.next = add nsw i64 %i1, -1
  %more1 = icmp sgt i64 %i1.next, 0
  br i1 %more1, label %l1, label %x1
x1:
  br label %done
done:
  ret void
}
define void @swap_third_store(ptr %a, ptr %b, i32 %n, i32 %swaptype_long, i32 %swaptype_int) {
entry:
  %c0 = icmp sle i32 %swaptype_long, 1
  br i1 %c0, label %p8, label %e1
e1:
  %c1 = icmp sle i32 %swaptype_int, 1
  br i1 %c1, label %p4, label %p1
p8:
  %n8.s = sext i32 %n to i64
  %n8 = udiv i64 %n8.s, 8
  br label %l8
l8:
  %i8 = phi i64 [ %n8, %p8 ], [ %i8.next, %l8 ]
  %pi8 = phi ptr [ %a, %p8 ], [ %pi8.next, %l8 ]
  %pj8 = phi ptr [ %b, %p8 ], [ %pj8.next, %l8 ]
  %t8 = load i64, ptr %pi8
  %u8 = load i64, ptr %pj8
  store i64 %u8, ptr %pi8
  store i64 %t8, ptr %pj8
  %pi8.next = getelementptr inbounds i64, ptr %pi8, i64 1
  %pj8.next = getelementptr inbounds i64, ptr %pj8, i64 1
  %i8.next = add nsw i64 %i8, -1
  %more8 = icmp sgt i64 %i8.next, 0
  br i1 %more8, label %l8, label %x8
x8:
  br label %done
p4:
  %n4.s = sext i32 %n to i64
  %n4 = udiv i64 %n4.s, 4
  br label %l4
l4:
  %i4 = phi i64 [ %n4, %p4 ], [ %i4.next, %l4 ]
  %pi4 = phi ptr [ %a, %p4 ], [ %pi4.next, %l4 ]
  %pj4 = phi ptr [ %b, %p4 ], [ %pj4.next, %l4 ]
  %t4 = load i32, ptr %pi4
  %u4 = load i32, ptr %pj4
  store i32 %u4, ptr %pi4
  store i32 %t4, ptr %pj4
  %pi4.next = getelementptr inbounds i32, ptr %pi4, i64 1
  %pj4.next = getelementptr inbounds i32, ptr %pj4, i64 1
  %i4.next = add nsw i64 %i4, -1
  %more4 = icmp sgt i64 %i4.next, 0
  br i1 %more4, label %l4, label %x4
x4:
  br label %done
p1:
  %n1.s = sext i32 %n to i64
  %n1 = udiv i64 %n1.s, 1
  br label %l1
l1:
  %i1 = phi i64 [ %n1, %p1 ], [ %i1.next, %l1 ]
  %pi1 = phi ptr [ %a, %p1 ], [ %pi1.next, %l1 ]
  %pj1 = phi ptr [ %b, %p1 ], [ %pj1.next, %l1 ]
  %t1 = load i8, ptr %pi1
  %u1 = load i8, ptr %pj1
  store i8 %u1, ptr %pi1
  store i8 %t1, ptr %pj1
  store i8 %t1, ptr %a
  %pi1.next = getelementptr inbounds i8, ptr %pi1, i64 1
  %pj1.next = getelementptr inbounds i8, ptr %pj1, i64 1
  %i1.next = add nsw i64 %i1, -1
  %more1 = icmp sgt i64 %i1.next, 0
  br i1 %more1, label %l1, label %x1
x1:
  br label %done
done:
  ret void
}
define void @swap_writing_call(ptr %a, ptr %b, i32 %n, i32 %swaptype_long, i32 %swaptype_int) {
entry:
  %c0 = icmp sle i32 %swaptype_long, 1
  br i1 %c0, label %p8, label %e1
e1:
  %c1 = icmp sle i32 %swaptype_int, 1
  br i1 %c1, label %p4, label %p1
p8:
  %n8.s = sext i32 %n to i64
  %n8 = udiv i64 %n8.s, 8
  br label %l8
l8:
  %i8 = phi i64 [ %n8, %p8 ], [ %i8.next, %l8 ]
  %pi8 = phi ptr [ %a, %p8 ], [ %pi8.next, %l8 ]
  %pj8 = phi ptr [ %b, %p8 ], [ %pj8.next, %l8 ]
  %t8 = load i64, ptr %pi8
  %u8 = load i64, ptr %pj8
  store i64 %u8, ptr %pi8
  store i64 %t8, ptr %pj8
  %pi8.next = getelementptr inbounds i64, ptr %pi8, i64 1
  %pj8.next = getelementptr inbounds i64, ptr %pj8, i64 1
  %i8.next = add nsw i64 %i8, -1
  %more8 = icmp sgt i64 %i8.next, 0
  br i1 %more8, label %l8, label %x8
x8:
  br label %done
p4:
  %n4.s = sext i32 %n to i64
  %n4 = udiv i64 %n4.s, 4
  br label %l4
l4:
  %i4 = phi i64 [ %n4, %p4 ], [ %i4.next, %l4 ]
  %pi4 = phi ptr [ %a, %p4 ], [ %pi4.next, %l4 ]
  %pj4 = phi ptr [ %b, %p4 ], [ %pj4.next, %l4 ]
  %t4 = load i32, ptr %pi4
  %u4 = load i32, ptr %pj4
  store i32 %u4, ptr %pi4
  store i32 %t4, ptr %pj4
  call void @opaque()
  %pi4.next = getelementptr inbounds i32, ptr %pi4, i64 1
  %pj4.next = getelementptr inbounds i32, ptr %pj4, i64 1
  %i4.next = add nsw i64 %i4, -1
  %more4 = icmp sgt i64 %i4.next, 0
  br i1 %more4, label %l4, label %x4
x4:
  br label %done
p1:
  %n1.s = sext i32 %n to i64
  %n1 = udiv i64 %n1.s, 1
  br label %l1
l1:
  %i1 = phi i64 [ %n1, %p1 ], [ %i1.next, %l1 ]
  %pi1 = phi ptr [ %a, %p1 ], [ %pi1.next, %l1 ]
  %pj1 = phi ptr [ %b, %p1 ], [ %pj1.next, %l1 ]
  %t1 = load i8, ptr %pi1
  %u1 = load i8, ptr %pj1
  store i8 %u1, ptr %pi1
  store i8 %t1, ptr %pj1
  %pi1.next = getelementptr inbounds i8, ptr %pi1, i64 1
  %pj1.next = getelementptr inbounds i8, ptr %pj1, i64 1
  %i1.next = add nsw i64 %i1, -1
  %more1 = icmp sgt i64 %i1.next, 0
  br i1 %more1, label %l1, label %x1
x1:
  br label %done
done:
  ret void
}
define void @swap_wrong_divisor(ptr %a, ptr %b, i32 %n, i32 %swaptype_long, i32 %swaptype_int) {
entry:
  %c0 = icmp sle i32 %swaptype_long, 1
  br i1 %c0, label %p8, label %e1
e1:
  %c1 = icmp sle i32 %swaptype_int, 1
  br i1 %c1, label %p4, label %p1
p8:
  %n8.s = sext i32 %n to i64
  %n8 = udiv i64 %n8.s, 8
  br label %l8
l8:
  %i8 = phi i64 [ %n8, %p8 ], [ %i8.next, %l8 ]
  %pi8 = phi ptr [ %a, %p8 ], [ %pi8.next, %l8 ]
  %pj8 = phi ptr [ %b, %p8 ], [ %pj8.next, %l8 ]
  %t8 = load i64, ptr %pi8
  %u8 = load i64, ptr %pj8
  store i64 %u8, ptr %pi8
  store i64 %t8, ptr %pj8
  %pi8.next = getelementptr inbounds i64, ptr %pi8, i64 1
  %pj8.next = getelementptr inbounds i64, ptr %pj8, i64 1
  %i8.next = add nsw i64 %i8, -1
  %more8 = icmp sgt i64 %i8.next, 0
  br i1 %more8, label %l8, label %x8
x8:
  br label %done
p4:
  %n4.s = sext i32 %n to i64
  %n4 = udiv i64 %n4.s, 8
  br label %l4
l4:
  %i4 = phi i64 [ %n4, %p4 ], [ %i4.next, %l4 ]
  %pi4 = phi ptr [ %a, %p4 ], [ %pi4.next, %l4 ]
  %pj4 = phi ptr [ %b, %p4 ], [ %pj4.next, %l4 ]
  %t4 = load i32, ptr %pi4
  %u4 = load i32, ptr %pj4
  store i32 %u4, ptr %pi4
  store i32 %t4, ptr %pj4
  %pi4.next = getelementptr inbounds i32, ptr %pi4, i64 1
  %pj4.next = getelementptr inbounds i32, ptr %pj4, i64 1
  %i4.next = add nsw i64 %i4, -1
  %more4 = icmp sgt i64 %i4.next, 0
  br i1 %more4, label %l4, label %x4
x4:
  br label %done
p1:
  %n1.s = sext i32 %n to i64
  %n1 = udiv i64 %n1.s, 1
  br label %l1
l1:
  %i1 = phi i64 [ %n1, %p1 ], [ %i1.next, %l1 ]
  %pi1 = phi ptr [ %a, %p1 ], [ %pi1.next, %l1 ]
  %pj1 = phi ptr [ %b, %p1 ], [ %pj1.next, %l1 ]
  %t1 = load i8, ptr %pi1
  %u1 = load i8, ptr %pj1
  store i8 %u1, ptr %pi1
  store i8 %t1, ptr %pj1
  %pi1.next = getelementptr inbounds i8, ptr %pi1, i64 1
  %pj1.next = getelementptr inbounds i8, ptr %pj1, i64 1
  %i1.next = add nsw i64 %i1, -1
  %more1 = icmp sgt i64 %i1.next, 0
  br i1 %more1, label %l1, label %x1
x1:
  br label %done
done:
  ret void
}
declare void @opaque()

; CHECK-DAG: attributes #[[COMPARE]] = { "is-qsort-compare" }
; CHECK-DAG: attributes #[[MED3]] = { "is-qsort-med3" }
; CHECK-DAG: attributes #[[CALL]] = { "must-be-qsort-compare" }
; CHECK-DAG: attributes #[[SWAP]] = { "is-qsort-swapfunc" }
