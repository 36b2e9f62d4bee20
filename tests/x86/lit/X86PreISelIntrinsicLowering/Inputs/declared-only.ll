target triple = "x86_64-unknown-linux-gnu"

declare i8 @llvm.x86.zemyx.fast.cpuid.coretype()

define void @f() {
  ret void
}
