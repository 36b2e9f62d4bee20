"""Writes a module whose @mid inlines @tiny N times (N from argv) and whose
@top then inlines @mid."""
import sys

n = int(sys.argv[1])
print('source_filename = "t.c"')
print('target triple = "x86_64-unknown-linux-gnu"')
print("define internal void @tiny(ptr %p) {\n  store volatile i32 1, ptr %p\n  ret void\n}")
print("define internal void @mid(ptr %p) {")
for _ in range(n):
    print("  call void @tiny(ptr %p)")
print("  ret void\n}")
print("define void @top(ptr %p) {\n  call void @mid(ptr %p)\n  ret void\n}")
