; The per-item and finalize forms the collective tests need, to the
; rewrite's contract.
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

define i32 @_Z21work_group_reduce_addiPi(i32 %x, ptr %acc) nounwind {
  %a = load i32, ptr %acc
  %s = add i32 %a, %x
  store i32 %s, ptr %acc
  ret i32 %s
}

define i32 @_Z30__finalize_work_group_identityi(i32 %x) nounwind {
  ret i32 %x
}

define i32 @_Z29work_group_scan_inclusive_minjPj(i32 %x, ptr %acc) nounwind {
  %a = load i32, ptr %acc
  %m = call i32 @llvm.umin.i32(i32 %a, i32 %x)
  store i32 %m, ptr %acc
  ret i32 %m
}

define i64 @_Z21work_group_reduce_maxlPl(i64 %x, ptr %acc) nounwind {
  %a = load i64, ptr %acc
  %m = call i64 @llvm.smax.i64(i64 %a, i64 %x)
  store i64 %m, ptr %acc
  ret i64 %m
}

define i64 @_Z30__finalize_work_group_identityl(i64 %x) nounwind {
  ret i64 %x
}

define <8 x float> @_Z21work_group_reduce_maxDv8_fPS_(<8 x float> %x, ptr %acc) nounwind {
  %a = load <8 x float>, ptr %acc
  %m = call <8 x float> @llvm.maxnum.v8f32(<8 x float> %a, <8 x float> %x)
  store <8 x float> %m, ptr %acc
  ret <8 x float> %m
}

define <8 x float> @_Z32__finalize_work_group_reduce_maxDv8_f(<8 x float> %x) nounwind {
  ret <8 x float> %x
}

define i32 @_Z20work_group_broadcastimmPi(i32 %v, i64 %source, i64 %own, ptr %acc) nounwind {
  %mine = icmp eq i64 %source, %own
  br i1 %mine, label %store, label %done
store:
  store i32 %v, ptr %acc
  br label %done
done:
  %r = load i32, ptr %acc
  ret i32 %r
}

define i32 @_Z14work_group_alliPi(i32 %x, ptr %acc) nounwind {
  %a = load i32, ptr %acc
  %an = icmp ne i32 %a, 0
  %xn = icmp ne i32 %x, 0
  %both = and i1 %an, %xn
  %r = zext i1 %both to i32
  store i32 %r, ptr %acc
  ret i32 %r
}

declare i32 @llvm.umin.i32(i32, i32)
declare i64 @llvm.smax.i64(i64, i64)
declare <8 x float> @llvm.maxnum.v8f32(<8 x float>, <8 x float>)
