; Sampler-less 2D image reads and 2D image writes call their vector
; variants: the image once for all the lanes, the lanes' coordinates and
; colours one after the other. In a block every lane runs they call the
; unmasked variant; under a lane condition the masked one, whose last
; argument is the block's mask as VF uints (all bits set on a lane that is
; on), and no one-item call is left in the vector code.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-force-vf=8 %s | FileCheck %s --check-prefixes=CHECK,VF8
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-force-vf=4 %s | FileCheck %s --check-prefixes=CHECK,VF4
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-force-vf=16 %s | FileCheck %s --check-prefixes=CHECK,VF16

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare <4 x float> @_Z11read_imagef14ocl_image2d_roDv2_i(ptr addrspace(1), <2 x i32>) #0
declare void @_Z12write_imagef14ocl_image2d_woDv2_iDv4_f(ptr addrspace(1), <2 x i32>, <4 x float>) #1

; CHECK-LABEL: define void @copy(
; CHECK:       vector.body:
; VF4:           call <16 x float> @_Z11read_imagef14ocl_image2d_roDv8_i(ptr addrspace(1) %src, <8 x i32>
; VF4:           call void @_Z12write_imagef14ocl_image2d_woDv8_iDv16_f(ptr addrspace(1) %dst, <8 x i32>
; VF8:           call <32 x float> @_Z11read_imagef14ocl_image2d_roDv16_i(ptr addrspace(1) %src, <16 x i32>
; VF8:           call void @_Z12write_imagef14ocl_image2d_woDv16_iDv32_f(ptr addrspace(1) %dst, <16 x i32>
; VF16:          call <64 x float> @_Z11read_imagef14ocl_image2d_roDv32_i(ptr addrspace(1) %src, <32 x i32>
; VF16:          call void @_Z12write_imagef14ocl_image2d_woDv32_iDv64_f(ptr addrspace(1) %dst, <32 x i32>
; CHECK:       final.merge:
define void @copy(ptr addrspace(1) %src, ptr addrspace(1) %dst, i32 %y) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %c0 = insertelement <2 x i32> poison, i32 %i, i64 0
  %c = insertelement <2 x i32> %c0, i32 %y, i64 1
  %p = call <4 x float> @_Z11read_imagef14ocl_image2d_roDv2_i(ptr addrspace(1) %src, <2 x i32> %c) #2
  call void @_Z12write_imagef14ocl_image2d_woDv2_iDv4_f(ptr addrspace(1) %dst, <2 x i32> %c, <4 x float> %p) #3
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 16
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @guarded_copy(
; CHECK:       vector.body:
; VF4:           %[[ON:.*]] = icmp ne <4 x i32> %{{.*}}, zeroinitializer
; VF4:           %[[M:.*]] = sext <4 x i1> %[[ON]] to <4 x i32>
; VF4:           call <16 x float> @_Z11read_imagef14ocl_image2d_roDv8_iDv4_j(ptr addrspace(1) %src, <8 x i32> %{{.*}}, <4 x i32> %[[M]])
; VF4:           %[[W:.*]] = sext <4 x i1> %[[ON]] to <4 x i32>
; VF4:           call void @_Z12write_imagef14ocl_image2d_woDv8_iDv16_fDv4_j(ptr addrspace(1) %dst, <8 x i32> %{{.*}}, <16 x float> %{{.*}}, <4 x i32> %[[W]])
; VF8:           %[[ON:.*]] = icmp ne <8 x i32> %{{.*}}, zeroinitializer
; VF8:           %[[M:.*]] = sext <8 x i1> %[[ON]] to <8 x i32>
; VF8:           call <32 x float> @_Z11read_imagef14ocl_image2d_roDv16_iDv8_j(ptr addrspace(1) %src, <16 x i32> %{{.*}}, <8 x i32> %[[M]])
; VF8:           %[[W:.*]] = sext <8 x i1> %[[ON]] to <8 x i32>
; VF8:           call void @_Z12write_imagef14ocl_image2d_woDv16_iDv32_fDv8_j(ptr addrspace(1) %dst, <16 x i32> %{{.*}}, <32 x float> %{{.*}}, <8 x i32> %[[W]])
; VF16:          %[[ON:.*]] = icmp ne <16 x i32> %{{.*}}, zeroinitializer
; VF16:          %[[M:.*]] = sext <16 x i1> %[[ON]] to <16 x i32>
; VF16:          call <64 x float> @_Z11read_imagef14ocl_image2d_roDv32_iDv16_j(ptr addrspace(1) %src, <32 x i32> %{{.*}}, <16 x i32> %[[M]])
; VF16:          %[[W:.*]] = sext <16 x i1> %[[ON]] to <16 x i32>
; VF16:          call void @_Z12write_imagef14ocl_image2d_woDv32_iDv64_fDv16_j(ptr addrspace(1) %dst, <32 x i32> %{{.*}}, <64 x float> %{{.*}}, <16 x i32> %[[W]])
; CHECK-NOT:     call {{.*}} @_Z11read_imagef14ocl_image2d_roDv2_i(
; CHECK-NOT:     call {{.*}} @_Z12write_imagef14ocl_image2d_woDv2_iDv4_f(
; CHECK:       final.merge:
define void @guarded_copy(ptr addrspace(1) %src, ptr addrspace(1) %dst, i32 %y, ptr %flags) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %pf = getelementptr inbounds i32, ptr %flags, i64 %ie
  %f = load i32, ptr %pf, align 4
  %on = icmp ne i32 %f, 0
  br i1 %on, label %then, label %join
then:
  %c0 = insertelement <2 x i32> poison, i32 %i, i64 0
  %c = insertelement <2 x i32> %c0, i32 %y, i64 1
  %p = call <4 x float> @_Z11read_imagef14ocl_image2d_roDv2_i(ptr addrspace(1) %src, <2 x i32> %c) #2
  call void @_Z12write_imagef14ocl_image2d_woDv2_iDv4_f(ptr addrspace(1) %dst, <2 x i32> %c, <4 x float> %p) #3
  br label %join
join:
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 16
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { nounwind willreturn memory(read) }
attributes #1 = { nounwind willreturn }
attributes #2 = { nounwind willreturn memory(read) "vector-variants"="_ZGVbM16uv__Z11read_imagef14ocl_image2d_roDv2_i(_Z11read_imagef14ocl_image2d_roDv32_iDv16_j),_ZGVbM4uv__Z11read_imagef14ocl_image2d_roDv2_i(_Z11read_imagef14ocl_image2d_roDv8_iDv4_j),_ZGVbM8uv__Z11read_imagef14ocl_image2d_roDv2_i(_Z11read_imagef14ocl_image2d_roDv16_iDv8_j),_ZGVbN16uv__Z11read_imagef14ocl_image2d_roDv2_i(_Z11read_imagef14ocl_image2d_roDv32_i),_ZGVbN4uv__Z11read_imagef14ocl_image2d_roDv2_i(_Z11read_imagef14ocl_image2d_roDv8_i),_ZGVbN8uv__Z11read_imagef14ocl_image2d_roDv2_i(_Z11read_imagef14ocl_image2d_roDv16_i)" }
attributes #3 = { nounwind willreturn "vector-variants"="_ZGVbM16uvv__Z12write_imagef14ocl_image2d_woDv2_iDv4_f(_Z12write_imagef14ocl_image2d_woDv32_iDv64_fDv16_j),_ZGVbM4uvv__Z12write_imagef14ocl_image2d_woDv2_iDv4_f(_Z12write_imagef14ocl_image2d_woDv8_iDv16_fDv4_j),_ZGVbM8uvv__Z12write_imagef14ocl_image2d_woDv2_iDv4_f(_Z12write_imagef14ocl_image2d_woDv16_iDv32_fDv8_j),_ZGVbN16uvv__Z12write_imagef14ocl_image2d_woDv2_iDv4_f(_Z12write_imagef14ocl_image2d_woDv32_iDv64_f),_ZGVbN4uvv__Z12write_imagef14ocl_image2d_woDv2_iDv4_f(_Z12write_imagef14ocl_image2d_woDv8_iDv16_f),_ZGVbN8uvv__Z12write_imagef14ocl_image2d_woDv2_iDv4_f(_Z12write_imagef14ocl_image2d_woDv16_iDv32_f)" }
