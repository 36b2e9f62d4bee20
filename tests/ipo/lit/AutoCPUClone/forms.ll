; The two dispatcher forms. A weak function dispatches through a pointer,
; filled by constructors: one per run-time entry-point set ("_x" for
; "llvm.auto.arch" requests), each at priority 500, with the feature
; initialisation at priority 0. A variadic function that would need the
; pointer form is skipped. An ifunc keeps the function's name, linkage and
; visibility.
; RUN: zemyx-opt -S -passes=auto-cpu-clone -acd-enable-all %s | FileCheck %s
; The JIT's form: every dispatcher is a pointer.
; RUN: zemyx-opt -S -passes='auto-cpu-clone<dispatch-pointer>' -acd-enable-all %s \
; RUN:   | FileCheck %s --check-prefix=POINTER
; Weak functions refused by option.
; RUN: zemyx-opt -S -passes=auto-cpu-clone -acd-enable-all -acd-enable-weak=false %s \
; RUN:   | FileCheck %s --check-prefix=NOWEAK

target triple = "x86_64-unknown-linux-gnu"

; CHECK: @store.ptr = internal global ptr @store.A, !llvm.acd.dispatcher
; CHECK: @arch.ptr = internal global ptr @arch.A, !llvm.acd.dispatcher
; The ifunc resolvers declared the initialisation of their set, and call it
; themselves: it is not registered again.
; CHECK: @llvm.global_ctors = appending global [3 x { i32, ptr, ptr }] [{ i32, ptr, ptr } { i32 500, ptr @__zemyx.acd.resolver, ptr null }, { i32, ptr, ptr } { i32 0, ptr @__zemyx_cpu_features_init_x, ptr null }, { i32, ptr, ptr } { i32 500, ptr @__zemyx.acd.resolver.1, ptr null }]
; CHECK: @kept = hidden ifunc i32 (i32), ptr @kept.resolver
; CHECK: @inner = internal ifunc i32 (i32), ptr @inner.resolver

; The dispatcher body: the load, the call and a return without value.
; CHECK-LABEL: define weak fastcc void @store(ptr %p) {{.*}}!llvm.acd.dispatcher
; CHECK-NEXT: %1 = load ptr, ptr @store.ptr, align 8
; CHECK-NEXT: call fastcc void %1(ptr %p)
; CHECK-NEXT: ret void
; CHECK-NEXT: }
define weak fastcc void @store(ptr %p) !llvm.auto.cpu.dispatch !0 {
  store i32 1, ptr %p
  ret void
}

; CHECK-LABEL: define weak i32 @varargs(i32 %x, ...)
; CHECK-NOT: !llvm.acd
; CHECK-SAME: {
define weak i32 @varargs(i32 %x, ...) !llvm.auto.cpu.dispatch !0 {
  ret i32 %x
}

; CHECK-LABEL: define linkonce_odr i32 @arch(i32 %x)
; CHECK-NEXT: load ptr, ptr @arch.ptr
define linkonce_odr i32 @arch(i32 %x) !llvm.auto.arch !0 {
  ret i32 %x
}

define hidden i32 @kept(i32 %x) !llvm.auto.cpu.dispatch !0 {
  ret i32 %x
}

define internal i32 @inner(i32 %x) !llvm.auto.cpu.dispatch !0 {
  ret i32 %x
}

define i32 @use(i32 %x) {
  %a = call i32 @inner(i32 %x)
  ret i32 %a
}

; CHECK-LABEL: define hidden ptr @kept.resolver()
; CHECK-LABEL: define internal ptr @inner.resolver()

; The "_x" set first, then the other.
; CHECK-LABEL: define internal void @__zemyx.acd.resolver()
; CHECK: load atomic i64, ptr @__zemyx_cpu_feature_indicator_x monotonic, align 8
; CHECK: tarvo3:
; CHECK-NEXT: store ptr @arch.E, ptr @arch.ptr, align 8
; CHECK-NEXT: ret void
; CHECK: generic:
; CHECK-NEXT: store ptr @arch.A, ptr @arch.ptr, align 8
; CHECK-NEXT: ret void
; CHECK-LABEL: define internal void @__zemyx.acd.resolver.1()
; CHECK: load atomic i64, ptr @__zemyx_cpu_feature_indicator monotonic, align 8
; CHECK: tarvo3:
; CHECK-NEXT: store ptr @store.E, ptr @store.ptr, align 8
; CHECK-NEXT: ret void
; CHECK: generic:
; CHECK-NEXT: store ptr @store.A, ptr @store.ptr, align 8
; CHECK-NEXT: ret void

; POINTER-NOT: ifunc
; POINTER: @kept.ptr = internal global ptr @kept.A
; POINTER: @inner.ptr = internal global ptr @inner.A
; POINTER: @llvm.global_ctors = appending global [4 x { i32, ptr, ptr }] [{ i32, ptr, ptr } { i32 500, ptr @__zemyx.acd.resolver, ptr null }, { i32, ptr, ptr } { i32 0, ptr @__zemyx_cpu_features_init_x, ptr null }, { i32, ptr, ptr } { i32 500, ptr @__zemyx.acd.resolver.1, ptr null }, { i32, ptr, ptr } { i32 0, ptr @__zemyx_cpu_features_init, ptr null }]
; POINTER-NOT: ifunc
; POINTER-LABEL: define hidden i32 @kept(i32 %x)
; POINTER-NEXT: load ptr, ptr @kept.ptr
; POINTER-LABEL: define internal void @__zemyx.acd.resolver.1()
; POINTER: store ptr @inner.E, ptr @inner.ptr, align 8
; POINTER-NEXT: store ptr @kept.E, ptr @kept.ptr, align 8
; POINTER-NEXT: store ptr @store.E, ptr @store.ptr, align 8
; POINTER-NEXT: ret void

; NOWEAK-NOT: @store.ptr
; NOWEAK-NOT: @arch.ptr
; NOWEAK: @kept = hidden ifunc

!0 = !{!"tarvo3"}
