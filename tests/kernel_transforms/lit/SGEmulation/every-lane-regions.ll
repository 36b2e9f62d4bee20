; Regions whose code every lane of the emulated size may run, the lanes past
; a short sub-group's end included: straight-line code that cannot trap,
; reads only stack objects and writes only each lane's own place in them.
;
; @vector: such a region over consecutive lane slots becomes vector code,
; lane l in element l, and leaves for its barrier without a lane loop; the
; value shared by all lanes stays scalar. The slots now reached by whole
; loads and stores only become values, and the blocks that only led from one
; region to the next are joined: the function is one block. The region before it reads one
; global place for all lanes: vector code too, the load made once (see
; masked-regions.ll for global memory the lanes reach apart).
;
; @strided, @bits, @debug: regions every lane may run that stay loops, with
; the emulated size as their trip count: a slot of two values per lane, a
; slot of i1 (whose vector would pack bits), a function with debug
; information.
;
; The others keep the sub-group's size: a value used past the barrier (the
; last lane's value is seen there), a division, a store to a place all lanes
; share, a call, a branch, a slot too small for the emulated size, a
; volatile store.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-loop-construct %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare void @_Z17sub_group_barrierj(i32)
declare void @dummy_sg_barrier()
declare i32 @_Z22get_sub_group_local_idv()
declare float @_Z3sinf(float) nounwind willreturn memory(none)

; CHECK-LABEL: define void @vector(
; CHECK-NEXT: entry:
; CHECK-NOT: get_sub_group_size
; CHECK: %v = load i32, ptr addrspace(1) %out, align 4
; CHECK: %m = mul i32 7, 3
; CHECK: %sum = add <8 x i32> %{{.*}}, %{{.*}}
; CHECK-NEXT: %sum2 = add <8 x i32> %sum, <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT: %c = icmp sgt <8 x i32> %sum2, splat (i32 10)
; CHECK-NEXT: %f = sitofp <8 x i32> %sum2 to <8 x float>
; CHECK-NEXT: %g = select <8 x i1> %c, <8 x float> %f, <8 x float> splat (float 1.000000e+00)
; CHECK-NEXT: store <8 x float> %g, ptr addrspace(1) %out, align 32
; CHECK-NEXT: ret void
define void @vector(ptr addrspace(1) %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.a = alloca <8 x i32>, align 32
  %w.b = alloca <8 x float>, align 32
  %u.k = alloca i32, align 4
  store i32 7, ptr %u.k, align 4
  br label %body
body:
  call void @dummy_sg_barrier()
  %v = load i32, ptr addrspace(1) %out, align 4
  %l0 = call i32 @_Z22get_sub_group_local_idv()
  %s0 = getelementptr <8 x i32>, ptr %w.a, i32 0, i32 %l0
  store i32 %v, ptr %s0, align 4
  br label %first
first:
  call void @_Z17sub_group_barrierj(i32 1)
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %pa = getelementptr <8 x i32>, ptr %w.a, i32 0, i32 %lid
  %a = load i32, ptr %pa, align 4
  %k = load i32, ptr %u.k, align 4
  %m = mul i32 %k, 3
  %sum = add i32 %a, %m
  %sum2 = add i32 %sum, %lid
  %c = icmp sgt i32 %sum2, 10
  %f = sitofp i32 %sum2 to float
  %g = select i1 %c, float %f, float 1.0
  %pb = getelementptr <8 x float>, ptr %w.b, i32 0, i32 %lid
  store float %g, ptr %pb, align 4
  br label %second
second:
  call void @_Z17sub_group_barrierj(i32 1)
  %all = load <8 x float>, ptr %w.b, align 32
  store <8 x float> %all, ptr addrspace(1) %out, align 32
  ret void
}

; CHECK-LABEL: define void @strided(
; CHECK: icmp ne i32 %sg.lid.inc.{{[0-9]*}}, 8
; CHECK-NOT: get_sub_group_size
; CHECK-LABEL: ret void
define void @strided() !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.p = alloca [8 x [2 x i32]], align 32
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %p0 = getelementptr [8 x [2 x i32]], ptr %w.p, i32 0, i32 %lid, i32 0
  %p1 = getelementptr [8 x [2 x i32]], ptr %w.p, i32 0, i32 %lid, i32 1
  %x = load i32, ptr %p0, align 4
  %y = add i32 %x, 1
  store i32 %y, ptr %p1, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @outside(
; CHECK: call i32 @_Z18get_sub_group_sizev()
define void @outside(ptr addrspace(1) %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.a = alloca <8 x i32>, align 32
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %pa = getelementptr <8 x i32>, ptr %w.a, i32 0, i32 %lid
  %a = load i32, ptr %pa, align 4
  %b = add i32 %a, 1
  store i32 %b, ptr %pa, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  store i32 %b, ptr addrspace(1) %out, align 4
  ret void
}

; CHECK-LABEL: define void @bits(
; CHECK: icmp ne i32 %sg.lid.inc.{{[0-9]*}}, 8
; CHECK-NOT: get_sub_group_size
; CHECK-LABEL: ret void
define void @bits() !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.b = alloca [8 x i8], align 8
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %pb = getelementptr [8 x i8], ptr %w.b, i32 0, i32 %lid
  %b = load i1, ptr %pb, align 1
  %n = xor i1 %b, true
  store i1 %n, ptr %pb, align 1
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @debug(
; CHECK: icmp ne i32 %sg.lid.inc.{{[0-9]*}}, 8
; CHECK-LABEL: ret void
define void @debug() !kernel_has_sub_groups !1 !sg_emu_size !2 !dbg !10 {
entry:
  %w.a = alloca <8 x i32>, align 32
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %pa = getelementptr <8 x i32>, ptr %w.a, i32 0, i32 %lid
  %a = load i32, ptr %pa, align 4
  %b = add i32 %a, 1
  store i32 %b, ptr %pa, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @division(
; CHECK: call i32 @_Z18get_sub_group_sizev()
; CHECK-LABEL: define void @shared_store(
; CHECK: call i32 @_Z18get_sub_group_sizev()
; CHECK-LABEL: define void @call(
; CHECK: call i32 @_Z18get_sub_group_sizev()
; CHECK-LABEL: define void @branch(
; CHECK: call i32 @_Z18get_sub_group_sizev()
; CHECK-LABEL: define void @small_slot(
; CHECK: call i32 @_Z18get_sub_group_sizev()
; CHECK-LABEL: define void @volatile(
; CHECK: call i32 @_Z18get_sub_group_sizev()
define void @division() !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.a = alloca <8 x i32>, align 32
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %pa = getelementptr <8 x i32>, ptr %w.a, i32 0, i32 %lid
  %a = load i32, ptr %pa, align 4
  %q = sdiv i32 100, %a
  store i32 %q, ptr %pa, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @shared_store() !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.a = alloca <8 x i32>, align 32
  %u.k = alloca i32, align 4
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %pa = getelementptr <8 x i32>, ptr %w.a, i32 0, i32 %lid
  %a = load i32, ptr %pa, align 4
  store i32 %a, ptr %u.k, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @call() !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.a = alloca <8 x float>, align 32
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %pa = getelementptr <8 x float>, ptr %w.a, i32 0, i32 %lid
  %a = load float, ptr %pa, align 4
  %s = call float @_Z3sinf(float %a)
  store float %s, ptr %pa, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @branch(i1 %c) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.a = alloca <8 x i32>, align 32
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %pa = getelementptr <8 x i32>, ptr %w.a, i32 0, i32 %lid
  br i1 %c, label %set, label %end
set:
  store i32 1, ptr %pa, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @small_slot() !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.a = alloca <4 x i32>, align 16
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %pa = getelementptr <4 x i32>, ptr %w.a, i32 0, i32 %lid
  store i32 1, ptr %pa, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @volatile() !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.a = alloca <8 x i32>, align 32
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %pa = getelementptr <8 x i32>, ptr %w.a, i32 0, i32 %lid
  store volatile i32 1, ptr %pa, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @vector, ptr @strided, ptr @bits, ptr @outside, ptr @debug, ptr @division, ptr @shared_store, ptr @call, ptr @branch, ptr @small_slot, ptr @volatile}
!1 = !{i1 true}
!2 = !{i32 8}
!llvm.dbg.cu = !{!20}
!llvm.module.flags = !{!21}
!20 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !22, emissionKind: FullDebug)
!21 = !{i32 2, !"Debug Info Version", i32 3}
!22 = !DIFile(filename: "k.cl", directory: "/")
!10 = distinct !DISubprogram(name: "debug", scope: !22, file: !22, line: 1, type: !23, unit: !20, spFlags: DISPFlagDefinition)
!23 = !DISubroutineType(types: !{})
