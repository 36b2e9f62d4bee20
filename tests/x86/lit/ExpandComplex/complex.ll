; Complex multiply and divide: the formula where flags or attributes allow
; it (every instruction carrying the call's flags), else the run-time
; routine with x86-64 Linux's return convention: float pairs as a vector,
; double and x86_fp80 pairs as a structure, fp128 pairs through an sret
; slot at the start of the entry block. Lane reads take the scalars.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=expand-complex -S %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare <2 x float> @llvm.zemyx.complex.fmul.v2f32(<2 x float>, <2 x float>)
declare <2 x double> @llvm.zemyx.complex.fmul.v2f64(<2 x double>, <2 x double>)
declare <2 x double> @llvm.zemyx.complex.fdiv.v2f64(<2 x double>, <2 x double>)
declare <2 x x86_fp80> @llvm.zemyx.complex.fmul.v2f80(<2 x x86_fp80>, <2 x x86_fp80>)
declare <2 x fp128> @llvm.zemyx.complex.fdiv.v2f128(<2 x fp128>, <2 x fp128>)

; CHECK-LABEL: define <2 x float> @mul_nnan(
; CHECK:         [[A:%.*]] = extractelement <2 x float> %x, i64 0
; CHECK-NEXT:    [[B:%.*]] = extractelement <2 x float> %x, i64 1
; CHECK-NEXT:    [[C:%.*]] = extractelement <2 x float> %y, i64 0
; CHECK-NEXT:    [[D:%.*]] = extractelement <2 x float> %y, i64 1
; CHECK-NEXT:    [[AC:%.*]] = fmul nnan float [[A]], [[C]]
; CHECK-NEXT:    [[BD:%.*]] = fmul nnan float [[B]], [[D]]
; CHECK-NEXT:    [[RE:%.*]] = fsub nnan float [[AC]], [[BD]]
; CHECK-NEXT:    [[BC:%.*]] = fmul nnan float [[B]], [[C]]
; CHECK-NEXT:    [[AD:%.*]] = fmul nnan float [[A]], [[D]]
; CHECK-NEXT:    [[IM:%.*]] = fadd nnan float [[BC]], [[AD]]
; CHECK-NEXT:    [[V:%.*]] = insertelement <2 x float> undef, float [[RE]], i64 0
; CHECK-NEXT:    [[W:%.*]] = insertelement <2 x float> [[V]], float [[IM]], i64 1
; CHECK-NEXT:    ret <2 x float> [[W]]
define <2 x float> @mul_nnan(<2 x float> %x, <2 x float> %y) {
  %r = call nnan <2 x float> @llvm.zemyx.complex.fmul.v2f32(<2 x float> %x, <2 x float> %y)
  ret <2 x float> %r
}

; CHECK-LABEL: define <2 x float> @mul_plain(
; CHECK:         [[R:%.*]] = call <2 x float> @__mulsc3(float {{.*}}, float {{.*}}, float {{.*}}, float {{.*}})
; CHECK-NEXT:    ret <2 x float> [[R]]
define <2 x float> @mul_plain(<2 x float> %x, <2 x float> %y) {
  %r = call <2 x float> @llvm.zemyx.complex.fmul.v2f32(<2 x float> %x, <2 x float> %y)
  ret <2 x float> %r
}

; Only lane reads: the scalars replace them, no vector is rebuilt.
; CHECK-LABEL: define double @mul_double_lanes(
; CHECK:         [[P:%.*]] = call { double, double } @__muldc3(double
; CHECK-NEXT:    [[RE:%.*]] = extractvalue { double, double } [[P]], 0
; CHECK-NEXT:    [[IM:%.*]] = extractvalue { double, double } [[P]], 1
; CHECK-NOT:     insertelement
; CHECK:         fadd double [[RE]], [[IM]]
define double @mul_double_lanes(<2 x double> %x, <2 x double> %y) {
  %r = call <2 x double> @llvm.zemyx.complex.fmul.v2f64(<2 x double> %x, <2 x double> %y)
  %re = extractelement <2 x double> %r, i32 0
  %im = extractelement <2 x double> %r, i32 1
  %s = fadd double %re, %im
  ret double %s
}

; CHECK-LABEL: define <2 x x86_fp80> @mul_fp80(
; CHECK:         call { x86_fp80, x86_fp80 } @__mulxc3(x86_fp80
define <2 x x86_fp80> @mul_fp80(<2 x x86_fp80> %x, <2 x x86_fp80> %y) {
  %r = call <2 x x86_fp80> @llvm.zemyx.complex.fmul.v2f80(<2 x x86_fp80> %x, <2 x x86_fp80> %y)
  ret <2 x x86_fp80> %r
}

; CHECK-LABEL: define <2 x double> @div_limited_range(
; CHECK-NOT:     call
; CHECK:         [[CC:%.*]] = fmul double [[C:%.*]], [[C]]
; CHECK-NEXT:    [[DD:%.*]] = fmul double [[D:%.*]], [[D]]
; CHECK-NEXT:    [[DEN:%.*]] = fadd double [[CC]], [[DD]]
; CHECK-NEXT:    [[AC:%.*]] = fmul double [[A:%.*]], [[C]]
; CHECK-NEXT:    [[BD:%.*]] = fmul double [[B:%.*]], [[D]]
; CHECK-NEXT:    [[N1:%.*]] = fadd double [[AC]], [[BD]]
; CHECK-NEXT:    fdiv double [[N1]], [[DEN]]
; CHECK-NEXT:    [[BC:%.*]] = fmul double [[B]], [[C]]
; CHECK-NEXT:    [[AD:%.*]] = fmul double [[A]], [[D]]
; CHECK-NEXT:    [[N2:%.*]] = fsub double [[BC]], [[AD]]
; CHECK-NEXT:    fdiv double [[N2]], [[DEN]]
define <2 x double> @div_limited_range(<2 x double> %x, <2 x double> %y) {
  %r = call <2 x double> @llvm.zemyx.complex.fdiv.v2f64(<2 x double> %x, <2 x double> %y) #0
  ret <2 x double> %r
}

; CHECK-LABEL: define <2 x double> @div_ninf_no_scale(
; CHECK-NOT:     call
; CHECK:         fdiv ninf double
define <2 x double> @div_ninf_no_scale(<2 x double> %x, <2 x double> %y) {
  %r = call ninf <2 x double> @llvm.zemyx.complex.fdiv.v2f64(<2 x double> %x, <2 x double> %y) #1
  ret <2 x double> %r
}

; The flags alone, or the attribute alone, keep the scaling routine.
; CHECK-LABEL: define <2 x double> @div_no_scale_only(
; CHECK:         call { double, double } @__divdc3(double
; CHECK-LABEL: define <2 x double> @div_ninf_only(
; CHECK:         call ninf { double, double } @__divdc3(double
define <2 x double> @div_no_scale_only(<2 x double> %x, <2 x double> %y) {
  %r = call <2 x double> @llvm.zemyx.complex.fdiv.v2f64(<2 x double> %x, <2 x double> %y) #1
  ret <2 x double> %r
}
define <2 x double> @div_ninf_only(<2 x double> %x, <2 x double> %y) {
  %r = call ninf <2 x double> @llvm.zemyx.complex.fdiv.v2f64(<2 x double> %x, <2 x double> %y)
  ret <2 x double> %r
}

; fp128 pairs come back through memory: the slot opens the entry block.
; CHECK-LABEL: define <2 x fp128> @div_fp128(
; CHECK-NEXT:    [[SLOT:%.*]] = alloca { fp128, fp128 }
; CHECK-NEXT:    br label %body
; CHECK:         call void @__divtc3(ptr sret({ fp128, fp128 }) [[SLOT]], fp128
; CHECK-NEXT:    [[REP:%.*]] = getelementptr inbounds nuw { fp128, fp128 }, ptr [[SLOT]], i32 0, i32 0
; CHECK-NEXT:    load fp128, ptr [[REP]]
; CHECK-NEXT:    [[IMP:%.*]] = getelementptr inbounds nuw { fp128, fp128 }, ptr [[SLOT]], i32 0, i32 1
; CHECK-NEXT:    load fp128, ptr [[IMP]]
define <2 x fp128> @div_fp128(<2 x fp128> %x, <2 x fp128> %y) {
  br label %body
body:
  %r = call <2 x fp128> @llvm.zemyx.complex.fdiv.v2f128(<2 x fp128> %x, <2 x fp128> %y)
  ret <2 x fp128> %r
}

; CHECK: declare void @__divtc3(ptr sret({ fp128, fp128 }), fp128, fp128, fp128, fp128)

attributes #0 = { "complex-limited-range" }
attributes #1 = { "complex-no-scale" }
