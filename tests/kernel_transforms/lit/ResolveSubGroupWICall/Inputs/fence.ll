target triple = "x86_64-pc-linux"

define void @_Z22atomic_work_item_fencej12memory_order12memory_scope(i32 %flags, i32 %order, i32 %scope) {
  ret void
}
