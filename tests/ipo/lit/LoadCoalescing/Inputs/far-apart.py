# Two consecutive <4 x float> loads N + 2 instructions apart (N additions
# and an address between them).
import sys

n = int(sys.argv[1])
print('target triple = "x86_64-unknown-linux-gnu"')
print("define <4 x float> @far(ptr %p, <4 x float> %x) {")
print("  %a = load <4 x float>, ptr %p, align 16")
previous = "%x"
for i in range(n):
    print(f"  %v{i} = fadd <4 x float> {previous}, %x")
    previous = f"%v{i}"
print("  %q = getelementptr inbounds i8, ptr %p, i64 16")
print("  %b = load <4 x float>, ptr %q, align 16")
print(f"  %s = fadd <4 x float> %a, {previous}")
print("  %t = fadd <4 x float> %s, %b")
print("  ret <4 x float> %t")
print("}")
