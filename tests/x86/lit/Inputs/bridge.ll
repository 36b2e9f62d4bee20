; The source of NameBridge/bridge.mir:
;   llc-22 -O2 -stop-after=machine-sink bridge.ll -o bridge.mir
target triple = "x86_64-unknown-linux-gnu"

define void @fma(ptr %a, ptr %b, ptr %c, i64 %i) #0 {
  %pa = getelementptr float, ptr %a, i64 %i
  %x = load <8 x float>, ptr %pa, align 4
  %y = load <8 x float>, ptr %b, align 4
  %z = load <8 x float>, ptr %c, align 4
  %r = call <8 x float> @llvm.fma.v8f32(<8 x float> %x, <8 x float> %y, <8 x float> %z)
  store <8 x float> %r, ptr %c, align 4
  ret void
}

define i64 @lea(i64 %x, i64 %y) #1 {
  %s = shl i64 %y, 3
  %t = add i64 %x, %s
  %u = add i64 %t, 12
  ret i64 %u
}

declare <8 x float> @llvm.fma.v8f32(<8 x float>, <8 x float>, <8 x float>)

attributes #0 = { "target-cpu"="x86-64-v3" "prefer-vector-width"="256" "min-legal-vector-width"="256" }
attributes #1 = { "target-cpu"="x86-64-v4" }
