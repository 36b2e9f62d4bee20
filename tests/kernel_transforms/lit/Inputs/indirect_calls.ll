; An indirect call that may reach a function with a barrier and one without
; (OpenCL C has no function pointers: written by hand, in the form Clang
; gives kernels). The kernel argument picks the callee for the whole range.
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; The value of the next work-item of the group, in linear order.
define dso_local spir_func i32 @neighbour(i32 noundef %v, ptr addrspace(3) noundef %l) #0 {
entry:
  %lid = call spir_func i64 @_Z19get_local_linear_idv() #2
  %n0 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #3
  %n1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #3
  %n2 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #3
  %n01 = mul i64 %n0, %n1
  %n = mul i64 %n01, %n2
  %slot = getelementptr inbounds i32, ptr addrspace(3) %l, i64 %lid
  store i32 %v, ptr addrspace(3) %slot, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #2
  %next = add i64 %lid, 1
  %wrapped = urem i64 %next, %n
  %other = getelementptr inbounds i32, ptr addrspace(3) %l, i64 %wrapped
  %r = load i32, ptr addrspace(3) %other, align 4
  ret i32 %r
}

define dso_local spir_func i32 @plus_one(i32 noundef %v, ptr addrspace(3) noundef %l) #0 {
entry:
  %r = add i32 %v, 1
  ret i32 %r
}

define dso_local spir_kernel void @indirect(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l, i32 noundef %which) #1 !kernel_arg_addr_space !1 !kernel_arg_access_qual !2 !kernel_arg_type !3 !kernel_arg_base_type !3 !kernel_arg_type_qual !4 !kernel_arg_name !5 {
entry:
  %gid = call spir_func i64 @_Z20get_global_linear_idv() #2
  %in = getelementptr inbounds i32, ptr addrspace(1) %a, i64 %gid
  %x = load i32, ptr addrspace(1) %in, align 4
  %first = icmp eq i32 %which, 0
  %fn = select i1 %first, ptr @neighbour, ptr @plus_one
  %r = call spir_func i32 %fn(i32 noundef %x, ptr addrspace(3) noundef %l) #2
  %twice = mul i32 %r, 2
  %dst = getelementptr inbounds i32, ptr addrspace(1) %out, i64 %gid
  store i32 %twice, ptr addrspace(1) %dst, align 4
  ret void
}

declare spir_func i64 @_Z19get_local_linear_idv() #3
declare spir_func i64 @_Z20get_global_linear_idv() #3
declare spir_func i64 @_Z14get_local_sizej(i32 noundef) #3
declare spir_func void @_Z7barrierj(i32 noundef) #2

attributes #0 = { convergent noinline norecurse nounwind }
attributes #1 = { convergent norecurse nounwind "uniform-work-group-size"="false" }
attributes #2 = { convergent nounwind }
attributes #3 = { convergent nounwind willreturn memory(none) }

!opencl.ocl.version = !{!0}
!0 = !{i32 3, i32 0}
!1 = !{i32 1, i32 1, i32 3, i32 0}
!2 = !{!"none", !"none", !"none", !"none"}
!3 = !{!"int*", !"int*", !"int*", !"int"}
!4 = !{!"", !"", !"", !""}
!5 = !{!"a", !"out", !"l", !"which"}
