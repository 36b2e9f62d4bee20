# Writes a tree-recursive function of exactly N instructions (argv[1]).
import sys

n = int(sys.argv[1])
fixed = 7  # icmp, br, ret, the two self-calls, add, ret
print('target triple = "x86_64-unknown-linux-gnu"')
print("define i32 @sized(i32 %n) {")
print("entry:")
print("  %c = icmp slt i32 %n, 2")
print("  br i1 %c, label %base, label %rec")
print("base:")
print("  ret i32 %n")
print("rec:")
prev = "%n"
for i in range(n - fixed):
    print(f"  %v{i} = add i32 {prev}, 0")
    prev = f"%v{i}"
print(f"  %fa = call i32 @sized(i32 {prev})")
print("  %fb = call i32 @sized(i32 %n)")
print("  %s = add i32 %fa, %fb")
print("  ret i32 %s")
print("}")
