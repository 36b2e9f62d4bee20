target triple = "x86_64-pc-linux"

define void @k() {
  ret void
}

define void @k2() {
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k, ptr @k2}
