; The second file of the round trip: its function is inlined only after
; the two files are linked.
source_filename = "second.c"

declare void @ext2()

define void @later() {
  call void @ext2()
  ret void
}
