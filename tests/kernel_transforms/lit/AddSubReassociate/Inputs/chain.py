#!/usr/bin/env python3
"""Prints a function of N chained i64 additions and subtractions of loads
(an unrolled kernel's block): chain.py N."""

import sys

n = int(sys.argv[1])
print('target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"')
print('target triple = "x86_64-pc-linux-gnu"')
print("define i64 @chain(ptr %p) {")
print("entry:")
print("  %v0 = load i64, ptr %p")
print("  %s0 = add i64 %v0, 1")
for i in range(1, n):
    print(f"  %g{i} = getelementptr i64, ptr %p, i64 {i % 64}")
    print(f"  %v{i} = load i64, ptr %g{i}")
    print(f"  %s{i} = {'sub' if i % 3 == 0 else 'add'} i64 %s{i - 1}, %v{i}")
print(f"  ret i64 %s{n - 1}")
print("}")
