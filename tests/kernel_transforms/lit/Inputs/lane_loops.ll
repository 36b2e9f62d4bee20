; Kernels in the form the kernel cloner takes them, at width @VF@ (the
; test writes it): an id dump, a guarded vector add, an id dump whose
; addresses are consecutive along dimension 1 (so that its lanes follow that
; dimension), and a kernel with sub-groups that records its sub-group
; queries (the cloner makes its masked variant too, which runs the partial
; sub-groups). Each work-item writes the cells of its linear global index.
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
declare i64 @_Z12get_group_idj(i32)
declare i64 @_Z15get_global_sizej(i32)
declare i64 @_Z17get_global_offsetj(i32)
declare i32 @_Z22get_sub_group_local_idv()
declare i32 @_Z18get_sub_group_sizev()
declare i32 @_Z16get_sub_group_idv()
declare i64 @_Z12get_local_sizej(i32)

; The linear global index of the work-item, offsets removed.
define internal i64 @linear() alwaysinline {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %z = call i64 @_Z13get_global_idj(i32 2)
  %ox = call i64 @_Z17get_global_offsetj(i32 0)
  %oy = call i64 @_Z17get_global_offsetj(i32 1)
  %oz = call i64 @_Z17get_global_offsetj(i32 2)
  %sx = call i64 @_Z15get_global_sizej(i32 0)
  %sy = call i64 @_Z15get_global_sizej(i32 1)
  %lx = sub i64 %x, %ox
  %ly = sub i64 %y, %oy
  %lz = sub i64 %z, %oz
  %zy = mul i64 %lz, %sy
  %zyy = add i64 %zy, %ly
  %row = mul i64 %zyy, %sx
  %i = add i64 %row, %lx
  ret i64 %i
}

; Eight cells per work-item: global, local and group id of dimensions 0
; and 1, then the global size of dimension 0 and the global id of dimension 2.
define void @ids(ptr addrspace(1) %out) !no_barrier_path !1 !recommended_vector_length !2 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  %i = call i64 @linear()
  %base = mul i64 %i, 8
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %l0 = call i64 @_Z12get_local_idj(i32 0)
  %w0 = call i64 @_Z12get_group_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %l1 = call i64 @_Z12get_local_idj(i32 1)
  %w1 = call i64 @_Z12get_group_idj(i32 1)
  %s0 = call i64 @_Z15get_global_sizej(i32 0)
  %g2 = call i64 @_Z13get_global_idj(i32 2)
  %p0 = getelementptr i64, ptr addrspace(1) %out, i64 %base
  store i64 %g0, ptr addrspace(1) %p0
  %p1 = getelementptr i64, ptr addrspace(1) %p0, i64 1
  store i64 %l0, ptr addrspace(1) %p1
  %p2 = getelementptr i64, ptr addrspace(1) %p0, i64 2
  store i64 %w0, ptr addrspace(1) %p2
  %p3 = getelementptr i64, ptr addrspace(1) %p0, i64 3
  store i64 %g1, ptr addrspace(1) %p3
  %p4 = getelementptr i64, ptr addrspace(1) %p0, i64 4
  store i64 %l1, ptr addrspace(1) %p4
  %p5 = getelementptr i64, ptr addrspace(1) %p0, i64 5
  store i64 %w1, ptr addrspace(1) %p5
  %p6 = getelementptr i64, ptr addrspace(1) %p0, i64 6
  store i64 %s0, ptr addrspace(1) %p6
  %p7 = getelementptr i64, ptr addrspace(1) %p0, i64 7
  store i64 %g2, ptr addrspace(1) %p7
  ret void
}

; out[i] = a[i] + b[i] for the linear index i below n.
define void @vadd(ptr addrspace(1) %a, ptr addrspace(1) %b, ptr addrspace(1) %out, i64 %n) !no_barrier_path !1 !recommended_vector_length !2 !kernel_arg_addr_space !30 !kernel_arg_access_qual !31 !kernel_arg_type !32 !kernel_arg_base_type !32 !kernel_arg_type_qual !33 !kernel_arg_name !34 {
entry:
  %i = call i64 @linear()
  %in = icmp ult i64 %i, %n
  br i1 %in, label %body, label %done
body:
  %pa = getelementptr i32, ptr addrspace(1) %a, i64 %i
  %pb = getelementptr i32, ptr addrspace(1) %b, i64 %i
  %va = load i32, ptr addrspace(1) %pa
  %vb = load i32, ptr addrspace(1) %pb
  %s = add i32 %va, %vb
  %po = getelementptr i32, ptr addrspace(1) %out, i64 %i
  store i32 %s, ptr addrspace(1) %po
  br label %done
done:
  ret void
}

; Three planes of as many cells as there are work-items: the global ids of
; the item whose index, offsets removed, is (z * sx + x) * sy + y:
; consecutive along dimension 1, strided along 0. (A query of the group's
; ids or sizes would keep the lanes on dimension 0.)
define void @columns(ptr addrspace(1) %out) !no_barrier_path !1 !recommended_vector_length !2 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %z = call i64 @_Z13get_global_idj(i32 2)
  %ox = call i64 @_Z17get_global_offsetj(i32 0)
  %oy = call i64 @_Z17get_global_offsetj(i32 1)
  %oz = call i64 @_Z17get_global_offsetj(i32 2)
  %sx = call i64 @_Z15get_global_sizej(i32 0)
  %sy = call i64 @_Z15get_global_sizej(i32 1)
  %sz = call i64 @_Z15get_global_sizej(i32 2)
  %lx = sub i64 %x, %ox
  %ly = sub i64 %y, %oy
  %lz = sub i64 %z, %oz
  %zx = mul i64 %lz, %sx
  %zxx = add i64 %zx, %lx
  %row = mul i64 %zxx, %sy
  %i = add i64 %row, %ly
  %sxy = mul i64 %sx, %sy
  %n = mul i64 %sxy, %sz
  %p0 = getelementptr i64, ptr addrspace(1) %out, i64 %i
  store i64 %x, ptr addrspace(1) %p0
  %p1 = getelementptr i64, ptr addrspace(1) %p0, i64 %n
  store i64 %y, ptr addrspace(1) %p1
  %p2 = getelementptr i64, ptr addrspace(1) %p1, i64 %n
  store i64 %z, ptr addrspace(1) %p2
  ret void
}

; Four cells per work-item: sub-group local id, sub-group size, sub-group
; id, and the global id of dimension 0 (the lanes' own work-items).
define void @sub_groups(ptr addrspace(1) %out) !no_barrier_path !1 !kernel_has_sub_groups !1 !recommended_vector_length !2 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  %i = call i64 @linear()
  %base = mul i64 %i, 4
  %lane = call i32 @_Z22get_sub_group_local_idv()
  %size = call i32 @_Z18get_sub_group_sizev()
  %sg = call i32 @_Z16get_sub_group_idv()
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %lane64 = zext i32 %lane to i64
  %size64 = zext i32 %size to i64
  %sg64 = zext i32 %sg to i64
  %p0 = getelementptr i64, ptr addrspace(1) %out, i64 %base
  store i64 %lane64, ptr addrspace(1) %p0
  %p1 = getelementptr i64, ptr addrspace(1) %p0, i64 1
  store i64 %size64, ptr addrspace(1) %p1
  %p2 = getelementptr i64, ptr addrspace(1) %p0, i64 2
  store i64 %sg64, ptr addrspace(1) %p2
  %p3 = getelementptr i64, ptr addrspace(1) %p0, i64 3
  store i64 %g0, ptr addrspace(1) %p3
  ret void
}

!sycl.kernels = !{!0}
!opencl.ocl.version = !{!3}
!3 = !{i32 3, i32 0}
!0 = !{ptr @ids, ptr @vadd, ptr @columns, ptr @sub_groups}
!1 = !{i1 true}
!2 = !{i32 @VF@}
!20 = !{i32 1}
!21 = !{!"none"}
!22 = !{!"long*"}
!23 = !{!""}
!24 = !{!"out"}
!30 = !{i32 1, i32 1, i32 1, i32 0}
!31 = !{!"none", !"none", !"none", !"none"}
!32 = !{!"int*", !"int*", !"int*", !"long"}
!33 = !{!"", !"", !"", !""}
!34 = !{!"a", !"b", !"out", !"n"}
