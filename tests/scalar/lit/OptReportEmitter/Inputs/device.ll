define void @kernel() {
  ret void
}

!llvm.module.flags = !{!0}
!0 = !{i32 1, !"DEVICE_FLAG", i32 1}
