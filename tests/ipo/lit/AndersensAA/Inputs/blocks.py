# Writes a module whose function @big has the given number of basic blocks
# and two private objects for aa-eval to compare.
import sys

blocks = int(sys.argv[1])
print('target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"')
print("define void @big() {")
print("entry:")
print("  %a = alloca i32")
print("  %b = alloca i32")
print("  store i32 1, ptr %a")
print("  store i32 2, ptr %b")
print("  br label %b1" if blocks > 1 else "  ret void")
for i in range(1, blocks):
    print(f"b{i}:")
    print(f"  br label %b{i + 1}" if i + 1 < blocks else "  ret void")
print("}")
