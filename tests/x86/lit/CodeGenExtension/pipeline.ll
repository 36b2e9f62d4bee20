; In llc with our plug-in every machine gets our passes, after the anchors
; of the code-generation layer; GNU sincos only above level 1, the gather
; passes and the masked runs chosen at run time only above level 0, the
; pre-allocation pseudo expansion at every level. The mapping
; runs inside llc's real X86 pipeline.
;
; RUN: llc-22 --load=%plugin -O2 -debug-pass=Arguments %s -o /dev/null 2>&1 | FileCheck %s --check-prefix=O2
; RUN: llc-22 --load=%plugin -O0 -debug-pass=Arguments %s -o /dev/null 2>&1 | FileCheck %s --check-prefix=O0
; RUN: llc-22 --load=%plugin -O2 -stop-after=uvk-trans %s -o - | FileCheck %s --check-prefix=MAPPED
; RUN: llc-22 --load=%plugin -O2 %s -o - | FileCheck %s --check-prefix=ASM

; O2: -atomic-expand -fold-loads-to-gather -x86-gather-to-load-permute -transform-to-libm-sincos-call -x86-lower-matrix-intrinsics -x86-lower-amx-intrinsics
; O2: -shadow-stack-gc-lowering -x86-inst-combine -loops -x86-masked-run-specialization
; O2: -expand-reductions -expand-complex -uvk-trans
; O2: -indirectbr-expand -fpbuiltin-fn-selection -x86-pre-isel-intrinsic-lowering
; O2: -stack-protector -unlowered-math-call-check -unknown-intrinsic-call-check
; O2: -machine-sink -global-fma -x86-cfma -peephole-opt -x86-mi-peephole-opt
; O2: -x86-fixup-setcc -x86-generate-lea-opt -lazy-machine-block-freq -x86-optimize-leas
; O2: -x86-dyn-alloca-expander -x86-pra-pseudo -machinedomtree
; O0-NOT: -fold-loads-to-gather
; O0-NOT: -x86-gather-to-load-permute
; O0-NOT: -transform-to-libm-sincos-call
; O0: -atomic-expand -x86-lower-matrix-intrinsics -x86-lower-amx-intrinsics
; O0: -shadow-stack-gc-lowering -domtree -x86-inst-combine
; O0-NOT: -x86-masked-run-specialization
; O0: -expand-reductions -expand-complex -uvk-trans
; O0: -indirectbr-expand -fpbuiltin-fn-selection -x86-pre-isel-intrinsic-lowering
; O0: -stack-protector -unlowered-math-call-check -unknown-intrinsic-call-check
; O0: -x86-dyn-alloca-expander -x86-pra-pseudo -x86-fast-pre-tile-config
; O0-NOT: -global-fma
; O0-NOT: -x86-cfma
; O0-NOT: -x86-generate-lea-opt
; O0-NOT: -x86-mi-peephole-opt

target triple = "x86_64-unknown-linux-gnu"

declare <16 x float> @__kvlm_sinf16(<16 x float>)

; MAPPED: call cc216 <8 x float> @__kvlm_sinf8_a3(
; MAPPED: call cc216 <8 x float> @__kvlm_sinf8_a3(
; ASM-COUNT-2: {{call|jmp}}{{.*}}__kvlm_sinf8_a3
define <16 x float> @f(<16 x float> %x) "target-cpu"="x86-64-v3" {
  %r = call <16 x float> @__kvlm_sinf16(<16 x float> %x) #0
  ret <16 x float> %r
}

attributes #0 = { "zor-max-error"="4" "zor-use-kvlm"="true" }
