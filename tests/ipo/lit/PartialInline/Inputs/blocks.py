"""A list-walking boolean function of exactly N blocks (padding blocks on
the early-exit path), and a caller."""
import sys

n = int(sys.argv[1])
pad = n - 3
print('target triple = "x86_64-unknown-linux-gnu"')
print("define internal i1 @walk(ptr %list) {")
print("entry:")
print("  %null = icmp eq ptr %list, null")
print("  br i1 %null, label %no, label %" + ("p0" if pad else "loop"))
for i in range(pad):
    print(f"p{i}:")
    print("  br label %" + (f"p{i + 1}" if i + 1 < pad else "loop"))
print("loop:")
print("  %node = phi ptr [ %list, %" + (f"p{pad - 1}" if pad else "entry") + " ], [ %next, %loop ]")
print("  %next = load ptr, ptr %node")
print("  %end = icmp eq ptr %next, null")
print("  br i1 %end, label %no, label %loop")
print("no:")
print("  ret i1 false")
print("}")
print("define void @user(ptr %p) {")
print("  %a = call i1 @walk(ptr %p)")
print("  ret void")
print("}")
