target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

declare ptr @llvm.zemyx.std.container.ptr.p0(ptr)

; 251 marked loads of distinct fields, each stored through.
define void @many(ptr %objects) {
  %f0 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 0
  %l0 = load ptr, ptr %f0, align 8
  %d0 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l0)
  store i32 0, ptr %d0, align 4
  %f1 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 1
  %l1 = load ptr, ptr %f1, align 8
  %d1 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l1)
  store i32 1, ptr %d1, align 4
  %f2 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 2
  %l2 = load ptr, ptr %f2, align 8
  %d2 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l2)
  store i32 2, ptr %d2, align 4
  %f3 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 3
  %l3 = load ptr, ptr %f3, align 8
  %d3 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l3)
  store i32 3, ptr %d3, align 4
  %f4 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 4
  %l4 = load ptr, ptr %f4, align 8
  %d4 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l4)
  store i32 4, ptr %d4, align 4
  %f5 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 5
  %l5 = load ptr, ptr %f5, align 8
  %d5 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l5)
  store i32 5, ptr %d5, align 4
  %f6 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 6
  %l6 = load ptr, ptr %f6, align 8
  %d6 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l6)
  store i32 6, ptr %d6, align 4
  %f7 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 7
  %l7 = load ptr, ptr %f7, align 8
  %d7 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l7)
  store i32 7, ptr %d7, align 4
  %f8 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 8
  %l8 = load ptr, ptr %f8, align 8
  %d8 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l8)
  store i32 8, ptr %d8, align 4
  %f9 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 9
  %l9 = load ptr, ptr %f9, align 8
  %d9 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l9)
  store i32 9, ptr %d9, align 4
  %f10 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 10
  %l10 = load ptr, ptr %f10, align 8
  %d10 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l10)
  store i32 10, ptr %d10, align 4
  %f11 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 11
  %l11 = load ptr, ptr %f11, align 8
  %d11 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l11)
  store i32 11, ptr %d11, align 4
  %f12 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 12
  %l12 = load ptr, ptr %f12, align 8
  %d12 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l12)
  store i32 12, ptr %d12, align 4
  %f13 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 13
  %l13 = load ptr, ptr %f13, align 8
  %d13 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l13)
  store i32 13, ptr %d13, align 4
  %f14 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 14
  %l14 = load ptr, ptr %f14, align 8
  %d14 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l14)
  store i32 14, ptr %d14, align 4
  %f15 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 15
  %l15 = load ptr, ptr %f15, align 8
  %d15 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l15)
  store i32 15, ptr %d15, align 4
  %f16 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 16
  %l16 = load ptr, ptr %f16, align 8
  %d16 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l16)
  store i32 16, ptr %d16, align 4
  %f17 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 17
  %l17 = load ptr, ptr %f17, align 8
  %d17 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l17)
  store i32 17, ptr %d17, align 4
  %f18 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 18
  %l18 = load ptr, ptr %f18, align 8
  %d18 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l18)
  store i32 18, ptr %d18, align 4
  %f19 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 19
  %l19 = load ptr, ptr %f19, align 8
  %d19 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l19)
  store i32 19, ptr %d19, align 4
  %f20 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 20
  %l20 = load ptr, ptr %f20, align 8
  %d20 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l20)
  store i32 20, ptr %d20, align 4
  %f21 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 21
  %l21 = load ptr, ptr %f21, align 8
  %d21 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l21)
  store i32 21, ptr %d21, align 4
  %f22 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 22
  %l22 = load ptr, ptr %f22, align 8
  %d22 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l22)
  store i32 22, ptr %d22, align 4
  %f23 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 23
  %l23 = load ptr, ptr %f23, align 8
  %d23 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l23)
  store i32 23, ptr %d23, align 4
  %f24 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 24
  %l24 = load ptr, ptr %f24, align 8
  %d24 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l24)
  store i32 24, ptr %d24, align 4
  %f25 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 25
  %l25 = load ptr, ptr %f25, align 8
  %d25 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l25)
  store i32 25, ptr %d25, align 4
  %f26 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 26
  %l26 = load ptr, ptr %f26, align 8
  %d26 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l26)
  store i32 26, ptr %d26, align 4
  %f27 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 27
  %l27 = load ptr, ptr %f27, align 8
  %d27 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l27)
  store i32 27, ptr %d27, align 4
  %f28 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 28
  %l28 = load ptr, ptr %f28, align 8
  %d28 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l28)
  store i32 28, ptr %d28, align 4
  %f29 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 29
  %l29 = load ptr, ptr %f29, align 8
  %d29 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l29)
  store i32 29, ptr %d29, align 4
  %f30 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 30
  %l30 = load ptr, ptr %f30, align 8
  %d30 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l30)
  store i32 30, ptr %d30, align 4
  %f31 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 31
  %l31 = load ptr, ptr %f31, align 8
  %d31 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l31)
  store i32 31, ptr %d31, align 4
  %f32 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 32
  %l32 = load ptr, ptr %f32, align 8
  %d32 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l32)
  store i32 32, ptr %d32, align 4
  %f33 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 33
  %l33 = load ptr, ptr %f33, align 8
  %d33 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l33)
  store i32 33, ptr %d33, align 4
  %f34 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 34
  %l34 = load ptr, ptr %f34, align 8
  %d34 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l34)
  store i32 34, ptr %d34, align 4
  %f35 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 35
  %l35 = load ptr, ptr %f35, align 8
  %d35 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l35)
  store i32 35, ptr %d35, align 4
  %f36 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 36
  %l36 = load ptr, ptr %f36, align 8
  %d36 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l36)
  store i32 36, ptr %d36, align 4
  %f37 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 37
  %l37 = load ptr, ptr %f37, align 8
  %d37 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l37)
  store i32 37, ptr %d37, align 4
  %f38 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 38
  %l38 = load ptr, ptr %f38, align 8
  %d38 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l38)
  store i32 38, ptr %d38, align 4
  %f39 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 39
  %l39 = load ptr, ptr %f39, align 8
  %d39 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l39)
  store i32 39, ptr %d39, align 4
  %f40 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 40
  %l40 = load ptr, ptr %f40, align 8
  %d40 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l40)
  store i32 40, ptr %d40, align 4
  %f41 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 41
  %l41 = load ptr, ptr %f41, align 8
  %d41 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l41)
  store i32 41, ptr %d41, align 4
  %f42 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 42
  %l42 = load ptr, ptr %f42, align 8
  %d42 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l42)
  store i32 42, ptr %d42, align 4
  %f43 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 43
  %l43 = load ptr, ptr %f43, align 8
  %d43 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l43)
  store i32 43, ptr %d43, align 4
  %f44 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 44
  %l44 = load ptr, ptr %f44, align 8
  %d44 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l44)
  store i32 44, ptr %d44, align 4
  %f45 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 45
  %l45 = load ptr, ptr %f45, align 8
  %d45 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l45)
  store i32 45, ptr %d45, align 4
  %f46 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 46
  %l46 = load ptr, ptr %f46, align 8
  %d46 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l46)
  store i32 46, ptr %d46, align 4
  %f47 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 47
  %l47 = load ptr, ptr %f47, align 8
  %d47 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l47)
  store i32 47, ptr %d47, align 4
  %f48 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 48
  %l48 = load ptr, ptr %f48, align 8
  %d48 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l48)
  store i32 48, ptr %d48, align 4
  %f49 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 49
  %l49 = load ptr, ptr %f49, align 8
  %d49 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l49)
  store i32 49, ptr %d49, align 4
  %f50 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 50
  %l50 = load ptr, ptr %f50, align 8
  %d50 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l50)
  store i32 50, ptr %d50, align 4
  %f51 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 51
  %l51 = load ptr, ptr %f51, align 8
  %d51 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l51)
  store i32 51, ptr %d51, align 4
  %f52 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 52
  %l52 = load ptr, ptr %f52, align 8
  %d52 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l52)
  store i32 52, ptr %d52, align 4
  %f53 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 53
  %l53 = load ptr, ptr %f53, align 8
  %d53 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l53)
  store i32 53, ptr %d53, align 4
  %f54 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 54
  %l54 = load ptr, ptr %f54, align 8
  %d54 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l54)
  store i32 54, ptr %d54, align 4
  %f55 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 55
  %l55 = load ptr, ptr %f55, align 8
  %d55 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l55)
  store i32 55, ptr %d55, align 4
  %f56 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 56
  %l56 = load ptr, ptr %f56, align 8
  %d56 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l56)
  store i32 56, ptr %d56, align 4
  %f57 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 57
  %l57 = load ptr, ptr %f57, align 8
  %d57 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l57)
  store i32 57, ptr %d57, align 4
  %f58 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 58
  %l58 = load ptr, ptr %f58, align 8
  %d58 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l58)
  store i32 58, ptr %d58, align 4
  %f59 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 59
  %l59 = load ptr, ptr %f59, align 8
  %d59 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l59)
  store i32 59, ptr %d59, align 4
  %f60 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 60
  %l60 = load ptr, ptr %f60, align 8
  %d60 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l60)
  store i32 60, ptr %d60, align 4
  %f61 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 61
  %l61 = load ptr, ptr %f61, align 8
  %d61 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l61)
  store i32 61, ptr %d61, align 4
  %f62 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 62
  %l62 = load ptr, ptr %f62, align 8
  %d62 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l62)
  store i32 62, ptr %d62, align 4
  %f63 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 63
  %l63 = load ptr, ptr %f63, align 8
  %d63 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l63)
  store i32 63, ptr %d63, align 4
  %f64 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 64
  %l64 = load ptr, ptr %f64, align 8
  %d64 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l64)
  store i32 64, ptr %d64, align 4
  %f65 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 65
  %l65 = load ptr, ptr %f65, align 8
  %d65 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l65)
  store i32 65, ptr %d65, align 4
  %f66 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 66
  %l66 = load ptr, ptr %f66, align 8
  %d66 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l66)
  store i32 66, ptr %d66, align 4
  %f67 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 67
  %l67 = load ptr, ptr %f67, align 8
  %d67 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l67)
  store i32 67, ptr %d67, align 4
  %f68 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 68
  %l68 = load ptr, ptr %f68, align 8
  %d68 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l68)
  store i32 68, ptr %d68, align 4
  %f69 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 69
  %l69 = load ptr, ptr %f69, align 8
  %d69 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l69)
  store i32 69, ptr %d69, align 4
  %f70 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 70
  %l70 = load ptr, ptr %f70, align 8
  %d70 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l70)
  store i32 70, ptr %d70, align 4
  %f71 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 71
  %l71 = load ptr, ptr %f71, align 8
  %d71 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l71)
  store i32 71, ptr %d71, align 4
  %f72 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 72
  %l72 = load ptr, ptr %f72, align 8
  %d72 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l72)
  store i32 72, ptr %d72, align 4
  %f73 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 73
  %l73 = load ptr, ptr %f73, align 8
  %d73 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l73)
  store i32 73, ptr %d73, align 4
  %f74 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 74
  %l74 = load ptr, ptr %f74, align 8
  %d74 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l74)
  store i32 74, ptr %d74, align 4
  %f75 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 75
  %l75 = load ptr, ptr %f75, align 8
  %d75 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l75)
  store i32 75, ptr %d75, align 4
  %f76 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 76
  %l76 = load ptr, ptr %f76, align 8
  %d76 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l76)
  store i32 76, ptr %d76, align 4
  %f77 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 77
  %l77 = load ptr, ptr %f77, align 8
  %d77 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l77)
  store i32 77, ptr %d77, align 4
  %f78 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 78
  %l78 = load ptr, ptr %f78, align 8
  %d78 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l78)
  store i32 78, ptr %d78, align 4
  %f79 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 79
  %l79 = load ptr, ptr %f79, align 8
  %d79 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l79)
  store i32 79, ptr %d79, align 4
  %f80 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 80
  %l80 = load ptr, ptr %f80, align 8
  %d80 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l80)
  store i32 80, ptr %d80, align 4
  %f81 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 81
  %l81 = load ptr, ptr %f81, align 8
  %d81 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l81)
  store i32 81, ptr %d81, align 4
  %f82 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 82
  %l82 = load ptr, ptr %f82, align 8
  %d82 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l82)
  store i32 82, ptr %d82, align 4
  %f83 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 83
  %l83 = load ptr, ptr %f83, align 8
  %d83 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l83)
  store i32 83, ptr %d83, align 4
  %f84 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 84
  %l84 = load ptr, ptr %f84, align 8
  %d84 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l84)
  store i32 84, ptr %d84, align 4
  %f85 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 85
  %l85 = load ptr, ptr %f85, align 8
  %d85 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l85)
  store i32 85, ptr %d85, align 4
  %f86 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 86
  %l86 = load ptr, ptr %f86, align 8
  %d86 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l86)
  store i32 86, ptr %d86, align 4
  %f87 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 87
  %l87 = load ptr, ptr %f87, align 8
  %d87 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l87)
  store i32 87, ptr %d87, align 4
  %f88 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 88
  %l88 = load ptr, ptr %f88, align 8
  %d88 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l88)
  store i32 88, ptr %d88, align 4
  %f89 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 89
  %l89 = load ptr, ptr %f89, align 8
  %d89 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l89)
  store i32 89, ptr %d89, align 4
  %f90 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 90
  %l90 = load ptr, ptr %f90, align 8
  %d90 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l90)
  store i32 90, ptr %d90, align 4
  %f91 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 91
  %l91 = load ptr, ptr %f91, align 8
  %d91 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l91)
  store i32 91, ptr %d91, align 4
  %f92 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 92
  %l92 = load ptr, ptr %f92, align 8
  %d92 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l92)
  store i32 92, ptr %d92, align 4
  %f93 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 93
  %l93 = load ptr, ptr %f93, align 8
  %d93 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l93)
  store i32 93, ptr %d93, align 4
  %f94 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 94
  %l94 = load ptr, ptr %f94, align 8
  %d94 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l94)
  store i32 94, ptr %d94, align 4
  %f95 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 95
  %l95 = load ptr, ptr %f95, align 8
  %d95 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l95)
  store i32 95, ptr %d95, align 4
  %f96 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 96
  %l96 = load ptr, ptr %f96, align 8
  %d96 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l96)
  store i32 96, ptr %d96, align 4
  %f97 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 97
  %l97 = load ptr, ptr %f97, align 8
  %d97 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l97)
  store i32 97, ptr %d97, align 4
  %f98 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 98
  %l98 = load ptr, ptr %f98, align 8
  %d98 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l98)
  store i32 98, ptr %d98, align 4
  %f99 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 99
  %l99 = load ptr, ptr %f99, align 8
  %d99 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l99)
  store i32 99, ptr %d99, align 4
  %f100 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 100
  %l100 = load ptr, ptr %f100, align 8
  %d100 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l100)
  store i32 100, ptr %d100, align 4
  %f101 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 101
  %l101 = load ptr, ptr %f101, align 8
  %d101 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l101)
  store i32 101, ptr %d101, align 4
  %f102 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 102
  %l102 = load ptr, ptr %f102, align 8
  %d102 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l102)
  store i32 102, ptr %d102, align 4
  %f103 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 103
  %l103 = load ptr, ptr %f103, align 8
  %d103 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l103)
  store i32 103, ptr %d103, align 4
  %f104 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 104
  %l104 = load ptr, ptr %f104, align 8
  %d104 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l104)
  store i32 104, ptr %d104, align 4
  %f105 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 105
  %l105 = load ptr, ptr %f105, align 8
  %d105 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l105)
  store i32 105, ptr %d105, align 4
  %f106 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 106
  %l106 = load ptr, ptr %f106, align 8
  %d106 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l106)
  store i32 106, ptr %d106, align 4
  %f107 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 107
  %l107 = load ptr, ptr %f107, align 8
  %d107 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l107)
  store i32 107, ptr %d107, align 4
  %f108 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 108
  %l108 = load ptr, ptr %f108, align 8
  %d108 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l108)
  store i32 108, ptr %d108, align 4
  %f109 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 109
  %l109 = load ptr, ptr %f109, align 8
  %d109 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l109)
  store i32 109, ptr %d109, align 4
  %f110 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 110
  %l110 = load ptr, ptr %f110, align 8
  %d110 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l110)
  store i32 110, ptr %d110, align 4
  %f111 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 111
  %l111 = load ptr, ptr %f111, align 8
  %d111 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l111)
  store i32 111, ptr %d111, align 4
  %f112 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 112
  %l112 = load ptr, ptr %f112, align 8
  %d112 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l112)
  store i32 112, ptr %d112, align 4
  %f113 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 113
  %l113 = load ptr, ptr %f113, align 8
  %d113 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l113)
  store i32 113, ptr %d113, align 4
  %f114 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 114
  %l114 = load ptr, ptr %f114, align 8
  %d114 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l114)
  store i32 114, ptr %d114, align 4
  %f115 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 115
  %l115 = load ptr, ptr %f115, align 8
  %d115 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l115)
  store i32 115, ptr %d115, align 4
  %f116 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 116
  %l116 = load ptr, ptr %f116, align 8
  %d116 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l116)
  store i32 116, ptr %d116, align 4
  %f117 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 117
  %l117 = load ptr, ptr %f117, align 8
  %d117 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l117)
  store i32 117, ptr %d117, align 4
  %f118 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 118
  %l118 = load ptr, ptr %f118, align 8
  %d118 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l118)
  store i32 118, ptr %d118, align 4
  %f119 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 119
  %l119 = load ptr, ptr %f119, align 8
  %d119 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l119)
  store i32 119, ptr %d119, align 4
  %f120 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 120
  %l120 = load ptr, ptr %f120, align 8
  %d120 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l120)
  store i32 120, ptr %d120, align 4
  %f121 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 121
  %l121 = load ptr, ptr %f121, align 8
  %d121 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l121)
  store i32 121, ptr %d121, align 4
  %f122 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 122
  %l122 = load ptr, ptr %f122, align 8
  %d122 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l122)
  store i32 122, ptr %d122, align 4
  %f123 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 123
  %l123 = load ptr, ptr %f123, align 8
  %d123 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l123)
  store i32 123, ptr %d123, align 4
  %f124 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 124
  %l124 = load ptr, ptr %f124, align 8
  %d124 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l124)
  store i32 124, ptr %d124, align 4
  %f125 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 125
  %l125 = load ptr, ptr %f125, align 8
  %d125 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l125)
  store i32 125, ptr %d125, align 4
  %f126 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 126
  %l126 = load ptr, ptr %f126, align 8
  %d126 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l126)
  store i32 126, ptr %d126, align 4
  %f127 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 127
  %l127 = load ptr, ptr %f127, align 8
  %d127 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l127)
  store i32 127, ptr %d127, align 4
  %f128 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 128
  %l128 = load ptr, ptr %f128, align 8
  %d128 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l128)
  store i32 128, ptr %d128, align 4
  %f129 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 129
  %l129 = load ptr, ptr %f129, align 8
  %d129 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l129)
  store i32 129, ptr %d129, align 4
  %f130 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 130
  %l130 = load ptr, ptr %f130, align 8
  %d130 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l130)
  store i32 130, ptr %d130, align 4
  %f131 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 131
  %l131 = load ptr, ptr %f131, align 8
  %d131 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l131)
  store i32 131, ptr %d131, align 4
  %f132 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 132
  %l132 = load ptr, ptr %f132, align 8
  %d132 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l132)
  store i32 132, ptr %d132, align 4
  %f133 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 133
  %l133 = load ptr, ptr %f133, align 8
  %d133 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l133)
  store i32 133, ptr %d133, align 4
  %f134 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 134
  %l134 = load ptr, ptr %f134, align 8
  %d134 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l134)
  store i32 134, ptr %d134, align 4
  %f135 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 135
  %l135 = load ptr, ptr %f135, align 8
  %d135 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l135)
  store i32 135, ptr %d135, align 4
  %f136 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 136
  %l136 = load ptr, ptr %f136, align 8
  %d136 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l136)
  store i32 136, ptr %d136, align 4
  %f137 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 137
  %l137 = load ptr, ptr %f137, align 8
  %d137 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l137)
  store i32 137, ptr %d137, align 4
  %f138 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 138
  %l138 = load ptr, ptr %f138, align 8
  %d138 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l138)
  store i32 138, ptr %d138, align 4
  %f139 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 139
  %l139 = load ptr, ptr %f139, align 8
  %d139 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l139)
  store i32 139, ptr %d139, align 4
  %f140 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 140
  %l140 = load ptr, ptr %f140, align 8
  %d140 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l140)
  store i32 140, ptr %d140, align 4
  %f141 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 141
  %l141 = load ptr, ptr %f141, align 8
  %d141 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l141)
  store i32 141, ptr %d141, align 4
  %f142 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 142
  %l142 = load ptr, ptr %f142, align 8
  %d142 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l142)
  store i32 142, ptr %d142, align 4
  %f143 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 143
  %l143 = load ptr, ptr %f143, align 8
  %d143 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l143)
  store i32 143, ptr %d143, align 4
  %f144 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 144
  %l144 = load ptr, ptr %f144, align 8
  %d144 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l144)
  store i32 144, ptr %d144, align 4
  %f145 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 145
  %l145 = load ptr, ptr %f145, align 8
  %d145 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l145)
  store i32 145, ptr %d145, align 4
  %f146 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 146
  %l146 = load ptr, ptr %f146, align 8
  %d146 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l146)
  store i32 146, ptr %d146, align 4
  %f147 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 147
  %l147 = load ptr, ptr %f147, align 8
  %d147 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l147)
  store i32 147, ptr %d147, align 4
  %f148 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 148
  %l148 = load ptr, ptr %f148, align 8
  %d148 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l148)
  store i32 148, ptr %d148, align 4
  %f149 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 149
  %l149 = load ptr, ptr %f149, align 8
  %d149 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l149)
  store i32 149, ptr %d149, align 4
  %f150 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 150
  %l150 = load ptr, ptr %f150, align 8
  %d150 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l150)
  store i32 150, ptr %d150, align 4
  %f151 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 151
  %l151 = load ptr, ptr %f151, align 8
  %d151 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l151)
  store i32 151, ptr %d151, align 4
  %f152 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 152
  %l152 = load ptr, ptr %f152, align 8
  %d152 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l152)
  store i32 152, ptr %d152, align 4
  %f153 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 153
  %l153 = load ptr, ptr %f153, align 8
  %d153 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l153)
  store i32 153, ptr %d153, align 4
  %f154 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 154
  %l154 = load ptr, ptr %f154, align 8
  %d154 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l154)
  store i32 154, ptr %d154, align 4
  %f155 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 155
  %l155 = load ptr, ptr %f155, align 8
  %d155 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l155)
  store i32 155, ptr %d155, align 4
  %f156 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 156
  %l156 = load ptr, ptr %f156, align 8
  %d156 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l156)
  store i32 156, ptr %d156, align 4
  %f157 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 157
  %l157 = load ptr, ptr %f157, align 8
  %d157 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l157)
  store i32 157, ptr %d157, align 4
  %f158 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 158
  %l158 = load ptr, ptr %f158, align 8
  %d158 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l158)
  store i32 158, ptr %d158, align 4
  %f159 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 159
  %l159 = load ptr, ptr %f159, align 8
  %d159 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l159)
  store i32 159, ptr %d159, align 4
  %f160 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 160
  %l160 = load ptr, ptr %f160, align 8
  %d160 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l160)
  store i32 160, ptr %d160, align 4
  %f161 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 161
  %l161 = load ptr, ptr %f161, align 8
  %d161 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l161)
  store i32 161, ptr %d161, align 4
  %f162 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 162
  %l162 = load ptr, ptr %f162, align 8
  %d162 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l162)
  store i32 162, ptr %d162, align 4
  %f163 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 163
  %l163 = load ptr, ptr %f163, align 8
  %d163 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l163)
  store i32 163, ptr %d163, align 4
  %f164 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 164
  %l164 = load ptr, ptr %f164, align 8
  %d164 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l164)
  store i32 164, ptr %d164, align 4
  %f165 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 165
  %l165 = load ptr, ptr %f165, align 8
  %d165 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l165)
  store i32 165, ptr %d165, align 4
  %f166 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 166
  %l166 = load ptr, ptr %f166, align 8
  %d166 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l166)
  store i32 166, ptr %d166, align 4
  %f167 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 167
  %l167 = load ptr, ptr %f167, align 8
  %d167 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l167)
  store i32 167, ptr %d167, align 4
  %f168 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 168
  %l168 = load ptr, ptr %f168, align 8
  %d168 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l168)
  store i32 168, ptr %d168, align 4
  %f169 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 169
  %l169 = load ptr, ptr %f169, align 8
  %d169 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l169)
  store i32 169, ptr %d169, align 4
  %f170 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 170
  %l170 = load ptr, ptr %f170, align 8
  %d170 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l170)
  store i32 170, ptr %d170, align 4
  %f171 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 171
  %l171 = load ptr, ptr %f171, align 8
  %d171 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l171)
  store i32 171, ptr %d171, align 4
  %f172 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 172
  %l172 = load ptr, ptr %f172, align 8
  %d172 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l172)
  store i32 172, ptr %d172, align 4
  %f173 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 173
  %l173 = load ptr, ptr %f173, align 8
  %d173 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l173)
  store i32 173, ptr %d173, align 4
  %f174 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 174
  %l174 = load ptr, ptr %f174, align 8
  %d174 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l174)
  store i32 174, ptr %d174, align 4
  %f175 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 175
  %l175 = load ptr, ptr %f175, align 8
  %d175 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l175)
  store i32 175, ptr %d175, align 4
  %f176 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 176
  %l176 = load ptr, ptr %f176, align 8
  %d176 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l176)
  store i32 176, ptr %d176, align 4
  %f177 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 177
  %l177 = load ptr, ptr %f177, align 8
  %d177 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l177)
  store i32 177, ptr %d177, align 4
  %f178 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 178
  %l178 = load ptr, ptr %f178, align 8
  %d178 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l178)
  store i32 178, ptr %d178, align 4
  %f179 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 179
  %l179 = load ptr, ptr %f179, align 8
  %d179 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l179)
  store i32 179, ptr %d179, align 4
  %f180 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 180
  %l180 = load ptr, ptr %f180, align 8
  %d180 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l180)
  store i32 180, ptr %d180, align 4
  %f181 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 181
  %l181 = load ptr, ptr %f181, align 8
  %d181 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l181)
  store i32 181, ptr %d181, align 4
  %f182 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 182
  %l182 = load ptr, ptr %f182, align 8
  %d182 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l182)
  store i32 182, ptr %d182, align 4
  %f183 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 183
  %l183 = load ptr, ptr %f183, align 8
  %d183 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l183)
  store i32 183, ptr %d183, align 4
  %f184 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 184
  %l184 = load ptr, ptr %f184, align 8
  %d184 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l184)
  store i32 184, ptr %d184, align 4
  %f185 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 185
  %l185 = load ptr, ptr %f185, align 8
  %d185 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l185)
  store i32 185, ptr %d185, align 4
  %f186 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 186
  %l186 = load ptr, ptr %f186, align 8
  %d186 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l186)
  store i32 186, ptr %d186, align 4
  %f187 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 187
  %l187 = load ptr, ptr %f187, align 8
  %d187 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l187)
  store i32 187, ptr %d187, align 4
  %f188 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 188
  %l188 = load ptr, ptr %f188, align 8
  %d188 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l188)
  store i32 188, ptr %d188, align 4
  %f189 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 189
  %l189 = load ptr, ptr %f189, align 8
  %d189 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l189)
  store i32 189, ptr %d189, align 4
  %f190 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 190
  %l190 = load ptr, ptr %f190, align 8
  %d190 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l190)
  store i32 190, ptr %d190, align 4
  %f191 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 191
  %l191 = load ptr, ptr %f191, align 8
  %d191 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l191)
  store i32 191, ptr %d191, align 4
  %f192 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 192
  %l192 = load ptr, ptr %f192, align 8
  %d192 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l192)
  store i32 192, ptr %d192, align 4
  %f193 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 193
  %l193 = load ptr, ptr %f193, align 8
  %d193 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l193)
  store i32 193, ptr %d193, align 4
  %f194 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 194
  %l194 = load ptr, ptr %f194, align 8
  %d194 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l194)
  store i32 194, ptr %d194, align 4
  %f195 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 195
  %l195 = load ptr, ptr %f195, align 8
  %d195 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l195)
  store i32 195, ptr %d195, align 4
  %f196 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 196
  %l196 = load ptr, ptr %f196, align 8
  %d196 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l196)
  store i32 196, ptr %d196, align 4
  %f197 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 197
  %l197 = load ptr, ptr %f197, align 8
  %d197 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l197)
  store i32 197, ptr %d197, align 4
  %f198 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 198
  %l198 = load ptr, ptr %f198, align 8
  %d198 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l198)
  store i32 198, ptr %d198, align 4
  %f199 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 199
  %l199 = load ptr, ptr %f199, align 8
  %d199 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l199)
  store i32 199, ptr %d199, align 4
  %f200 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 200
  %l200 = load ptr, ptr %f200, align 8
  %d200 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l200)
  store i32 200, ptr %d200, align 4
  %f201 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 201
  %l201 = load ptr, ptr %f201, align 8
  %d201 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l201)
  store i32 201, ptr %d201, align 4
  %f202 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 202
  %l202 = load ptr, ptr %f202, align 8
  %d202 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l202)
  store i32 202, ptr %d202, align 4
  %f203 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 203
  %l203 = load ptr, ptr %f203, align 8
  %d203 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l203)
  store i32 203, ptr %d203, align 4
  %f204 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 204
  %l204 = load ptr, ptr %f204, align 8
  %d204 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l204)
  store i32 204, ptr %d204, align 4
  %f205 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 205
  %l205 = load ptr, ptr %f205, align 8
  %d205 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l205)
  store i32 205, ptr %d205, align 4
  %f206 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 206
  %l206 = load ptr, ptr %f206, align 8
  %d206 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l206)
  store i32 206, ptr %d206, align 4
  %f207 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 207
  %l207 = load ptr, ptr %f207, align 8
  %d207 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l207)
  store i32 207, ptr %d207, align 4
  %f208 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 208
  %l208 = load ptr, ptr %f208, align 8
  %d208 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l208)
  store i32 208, ptr %d208, align 4
  %f209 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 209
  %l209 = load ptr, ptr %f209, align 8
  %d209 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l209)
  store i32 209, ptr %d209, align 4
  %f210 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 210
  %l210 = load ptr, ptr %f210, align 8
  %d210 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l210)
  store i32 210, ptr %d210, align 4
  %f211 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 211
  %l211 = load ptr, ptr %f211, align 8
  %d211 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l211)
  store i32 211, ptr %d211, align 4
  %f212 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 212
  %l212 = load ptr, ptr %f212, align 8
  %d212 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l212)
  store i32 212, ptr %d212, align 4
  %f213 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 213
  %l213 = load ptr, ptr %f213, align 8
  %d213 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l213)
  store i32 213, ptr %d213, align 4
  %f214 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 214
  %l214 = load ptr, ptr %f214, align 8
  %d214 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l214)
  store i32 214, ptr %d214, align 4
  %f215 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 215
  %l215 = load ptr, ptr %f215, align 8
  %d215 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l215)
  store i32 215, ptr %d215, align 4
  %f216 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 216
  %l216 = load ptr, ptr %f216, align 8
  %d216 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l216)
  store i32 216, ptr %d216, align 4
  %f217 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 217
  %l217 = load ptr, ptr %f217, align 8
  %d217 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l217)
  store i32 217, ptr %d217, align 4
  %f218 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 218
  %l218 = load ptr, ptr %f218, align 8
  %d218 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l218)
  store i32 218, ptr %d218, align 4
  %f219 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 219
  %l219 = load ptr, ptr %f219, align 8
  %d219 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l219)
  store i32 219, ptr %d219, align 4
  %f220 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 220
  %l220 = load ptr, ptr %f220, align 8
  %d220 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l220)
  store i32 220, ptr %d220, align 4
  %f221 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 221
  %l221 = load ptr, ptr %f221, align 8
  %d221 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l221)
  store i32 221, ptr %d221, align 4
  %f222 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 222
  %l222 = load ptr, ptr %f222, align 8
  %d222 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l222)
  store i32 222, ptr %d222, align 4
  %f223 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 223
  %l223 = load ptr, ptr %f223, align 8
  %d223 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l223)
  store i32 223, ptr %d223, align 4
  %f224 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 224
  %l224 = load ptr, ptr %f224, align 8
  %d224 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l224)
  store i32 224, ptr %d224, align 4
  %f225 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 225
  %l225 = load ptr, ptr %f225, align 8
  %d225 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l225)
  store i32 225, ptr %d225, align 4
  %f226 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 226
  %l226 = load ptr, ptr %f226, align 8
  %d226 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l226)
  store i32 226, ptr %d226, align 4
  %f227 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 227
  %l227 = load ptr, ptr %f227, align 8
  %d227 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l227)
  store i32 227, ptr %d227, align 4
  %f228 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 228
  %l228 = load ptr, ptr %f228, align 8
  %d228 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l228)
  store i32 228, ptr %d228, align 4
  %f229 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 229
  %l229 = load ptr, ptr %f229, align 8
  %d229 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l229)
  store i32 229, ptr %d229, align 4
  %f230 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 230
  %l230 = load ptr, ptr %f230, align 8
  %d230 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l230)
  store i32 230, ptr %d230, align 4
  %f231 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 231
  %l231 = load ptr, ptr %f231, align 8
  %d231 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l231)
  store i32 231, ptr %d231, align 4
  %f232 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 232
  %l232 = load ptr, ptr %f232, align 8
  %d232 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l232)
  store i32 232, ptr %d232, align 4
  %f233 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 233
  %l233 = load ptr, ptr %f233, align 8
  %d233 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l233)
  store i32 233, ptr %d233, align 4
  %f234 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 234
  %l234 = load ptr, ptr %f234, align 8
  %d234 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l234)
  store i32 234, ptr %d234, align 4
  %f235 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 235
  %l235 = load ptr, ptr %f235, align 8
  %d235 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l235)
  store i32 235, ptr %d235, align 4
  %f236 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 236
  %l236 = load ptr, ptr %f236, align 8
  %d236 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l236)
  store i32 236, ptr %d236, align 4
  %f237 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 237
  %l237 = load ptr, ptr %f237, align 8
  %d237 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l237)
  store i32 237, ptr %d237, align 4
  %f238 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 238
  %l238 = load ptr, ptr %f238, align 8
  %d238 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l238)
  store i32 238, ptr %d238, align 4
  %f239 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 239
  %l239 = load ptr, ptr %f239, align 8
  %d239 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l239)
  store i32 239, ptr %d239, align 4
  %f240 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 240
  %l240 = load ptr, ptr %f240, align 8
  %d240 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l240)
  store i32 240, ptr %d240, align 4
  %f241 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 241
  %l241 = load ptr, ptr %f241, align 8
  %d241 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l241)
  store i32 241, ptr %d241, align 4
  %f242 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 242
  %l242 = load ptr, ptr %f242, align 8
  %d242 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l242)
  store i32 242, ptr %d242, align 4
  %f243 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 243
  %l243 = load ptr, ptr %f243, align 8
  %d243 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l243)
  store i32 243, ptr %d243, align 4
  %f244 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 244
  %l244 = load ptr, ptr %f244, align 8
  %d244 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l244)
  store i32 244, ptr %d244, align 4
  %f245 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 245
  %l245 = load ptr, ptr %f245, align 8
  %d245 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l245)
  store i32 245, ptr %d245, align 4
  %f246 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 246
  %l246 = load ptr, ptr %f246, align 8
  %d246 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l246)
  store i32 246, ptr %d246, align 4
  %f247 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 247
  %l247 = load ptr, ptr %f247, align 8
  %d247 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l247)
  store i32 247, ptr %d247, align 4
  %f248 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 248
  %l248 = load ptr, ptr %f248, align 8
  %d248 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l248)
  store i32 248, ptr %d248, align 4
  %f249 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 249
  %l249 = load ptr, ptr %f249, align 8
  %d249 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l249)
  store i32 249, ptr %d249, align 4
  %f250 = getelementptr inbounds [251 x ptr], ptr %objects, i64 0, i64 250
  %l250 = load ptr, ptr %f250, align 8
  %d250 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l250)
  store i32 250, ptr %d250, align 4
  ret void
}
