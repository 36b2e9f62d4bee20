; First built-in library: bodies in SPIR conventions, as the library build
; makes them.
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "spir64"

%struct.free.12 = type { i32, i32 }
%struct.keep.abc = type { i64 }

@table = internal addrspace(2) constant [2 x ptr] [ptr @tab0, ptr @tab1]
@unused_table = internal addrspace(2) constant [1 x ptr] [ptr @never]

define spir_func i32 @_Z3fooi(i32 %x) #0 {
  %y = call spir_func i32 @_Z3bari(i32 %x)
  ret i32 %y
}

define spir_func i32 @_Z3bari(i32 %x) #1 {
  %y = add i32 %x, 1
  ret i32 %y
}

define spir_func i32 @_Z3dupi(i32 %x) {
  ret i32 1
}

define spir_func ptr @_Z9use_tablei(i32 %i) {
  %slot = getelementptr [2 x ptr], ptr addrspace(2) @table, i32 0, i32 %i
  %fn = load ptr, ptr addrspace(2) %slot
  ret ptr %fn
}

define spir_func i32 @tab0() {
  ret i32 0
}

define spir_func i32 @tab1() {
  %z = call spir_func i32 @_Z3bazi(i32 1)
  ret i32 %z
}

define spir_func i32 @never() {
  ret i32 7
}

declare spir_func <4 x float> @__ocl_kvlm_shared_sinf4(<4 x float>)

define spir_func <4 x float> @_Z3sinDv4_f(<4 x float> %x) {
  %y = call spir_func <4 x float> @__ocl_kvlm_shared_sinf4(<4 x float> %x)
  ret <4 x float> %y
}

define spir_func void @_Z8use_freeP4free(ptr %p) {
  %f = getelementptr %struct.free.12, ptr %p, i32 0, i32 1
  store i32 0, ptr %f
  %k = alloca %struct.keep.abc
  ret void
}

declare spir_func i32 @_Z9undefinedi(i32)
declare spir_func i32 @_Z3bazi(i32)

define spir_func i32 @_Z8forwardsi(i32 %x) {
  %y = call spir_func i32 @_Z9undefinedi(i32 %x)
  ret i32 %y
}

attributes #0 = { "min-legal-vector-width"="256" "target-cpu"="x86-64-v3" }
attributes #1 = { "min-legal-vector-width"="512" }
