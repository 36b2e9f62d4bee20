; Each call of the core-type query becomes the readiness test (B), the table
; read at the processor's index (R), the detection call (S) and a phi in the
; tail (T); two calls of one block are each split. The table, the detection
; routine and the constructor come only with a rewritten call.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=x86-pre-isel-intrinsic-lowering -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=x86-pre-isel-intrinsic-lowering -S %S/Inputs/declared-only.ll \
; RUN:   | FileCheck %s --check-prefix=UNCALLED

target triple = "x86_64-unknown-linux-gnu"

declare i8 @llvm.x86.zemyx.fast.cpuid.coretype()

; CHECK: @llvm.global_ctors = appending global [1 x { i32, ptr, ptr }] [{ i32, ptr, ptr } { i32 65535, ptr @__init_cpu_core_type, ptr null }]
; CHECK: @__cpu_core_type = external local_unnamed_addr global [1025 x i8]

; CHECK-LABEL: define i8 @one(
; CHECK-NEXT:    [[READY:%.*]] = load i8, ptr getelementptr inbounds {{.*}}([1025 x i8], ptr @__cpu_core_type, i64 0, i64 1024)
; CHECK-NEXT:    [[IS_READY:%.*]] = icmp eq i8 [[READY]], -1
; CHECK-NEXT:    br i1 [[IS_READY]], label %[[R:[0-9]+]], label %[[T:[0-9]+]]
; CHECK:       {{^}}[[R]]:
; CHECK-NEXT:    [[ID:%.*]] = call i32 asm sideeffect "rdpid ${0:q}", "=r"()
; CHECK-NEXT:    [[LOW:%.*]] = and i32 [[ID]], 1023
; CHECK-NEXT:    [[AT:%.*]] = getelementptr inbounds [1025 x i8], ptr @__cpu_core_type, i64 0, i32 [[LOW]]
; CHECK-NEXT:    [[ENTRY:%.*]] = load i8, ptr [[AT]]
; CHECK-NEXT:    [[HIT:%.*]] = icmp ne i8 [[ENTRY]], 0
; CHECK-NEXT:    br i1 [[HIT]], label %[[T]], label %[[S:[0-9]+]], !prof [[WEIGHTS:![0-9]+]]
; CHECK:       {{^}}[[T]]:
; CHECK-NEXT:    [[TYPE:%.*]] = phi i8 [ 0, %{{.*}} ], [ [[ENTRY]], %[[R]] ], [ [[DETECTED:%.*]], %[[S]] ]
; CHECK-NEXT:    ret i8 [[TYPE]]
; CHECK:       {{^}}[[S]]:
; CHECK-NEXT:    [[DETECTED]] = call i8 @__detect_cpu_core_type()
; CHECK-NEXT:    br label %[[T]]
define i8 @one() {
  %t = call i8 @llvm.x86.zemyx.fast.cpuid.coretype()
  ret i8 %t
}

; CHECK-LABEL: define i8 @two(
; CHECK-NOT:     @llvm.x86.zemyx.fast.cpuid.coretype
; CHECK:         [[A:%.*]] = phi i8 [ 0,
; CHECK:         [[B:%.*]] = phi i8 [ 0,
; CHECK-NEXT:    add i8 [[A]], [[B]]
; CHECK-COUNT-2: call i8 @__detect_cpu_core_type()
define i8 @two(i8 %x) {
  %a = call i8 @llvm.x86.zemyx.fast.cpuid.coretype()
  %b = call i8 @llvm.x86.zemyx.fast.cpuid.coretype()
  %s = add i8 %a, %b
  ret i8 %s
}

; CHECK: [[WEIGHTS]] = !{!"branch_weights", i32 2000, i32 1}

; UNCALLED-NOT: __init_cpu_core_type
; UNCALLED-NOT: __cpu_core_type
; UNCALLED-NOT: __detect_cpu_core_type
