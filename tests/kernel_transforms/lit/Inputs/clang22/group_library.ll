; ModuleID = 'group_library.cl'
source_filename = "group_library.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z21work_group_reduce_addiPi(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  %2 = load i32, ptr %x.addr, align 4, !tbaa !3
  %add = add nsw i32 %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %add, ptr %3, align 4, !tbaa !3
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  ret i32 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_inclusive_addiPi(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  %2 = load i32, ptr %x.addr, align 4, !tbaa !3
  %add = add nsw i32 %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %add, ptr %3, align 4, !tbaa !3
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  ret i32 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_exclusive_addiPi(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  %old = alloca i32, align 4
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  store i32 %1, ptr %old, align 4, !tbaa !3
  %2 = load i32, ptr %old, align 4, !tbaa !3
  %3 = load i32, ptr %x.addr, align 4, !tbaa !3
  %add = add nsw i32 %2, %3
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %add, ptr %4, align 4, !tbaa !3
  %5 = load i32, ptr %old, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i32 %5
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #1

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #1

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z21work_group_reduce_miniPi(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load i32, ptr %x.addr, align 4, !tbaa !3
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %2 = load i32, ptr %1, align 4, !tbaa !3
  %cmp = icmp slt i32 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %8 = load i32, ptr %7, align 4, !tbaa !3
  ret i32 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_inclusive_miniPi(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load i32, ptr %x.addr, align 4, !tbaa !3
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %2 = load i32, ptr %1, align 4, !tbaa !3
  %cmp = icmp slt i32 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %8 = load i32, ptr %7, align 4, !tbaa !3
  ret i32 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_exclusive_miniPi(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  %old = alloca i32, align 4
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  store i32 %1, ptr %old, align 4, !tbaa !3
  %2 = load i32, ptr %x.addr, align 4, !tbaa !3
  %3 = load i32, ptr %old, align 4, !tbaa !3
  %cmp = icmp slt i32 %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load i32, ptr %old, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load i32, ptr %old, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i32 %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z21work_group_reduce_maxiPi(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load i32, ptr %x.addr, align 4, !tbaa !3
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %2 = load i32, ptr %1, align 4, !tbaa !3
  %cmp = icmp sgt i32 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %8 = load i32, ptr %7, align 4, !tbaa !3
  ret i32 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_inclusive_maxiPi(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load i32, ptr %x.addr, align 4, !tbaa !3
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %2 = load i32, ptr %1, align 4, !tbaa !3
  %cmp = icmp sgt i32 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %8 = load i32, ptr %7, align 4, !tbaa !3
  ret i32 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_exclusive_maxiPi(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  %old = alloca i32, align 4
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  store i32 %1, ptr %old, align 4, !tbaa !3
  %2 = load i32, ptr %x.addr, align 4, !tbaa !3
  %3 = load i32, ptr %old, align 4, !tbaa !3
  %cmp = icmp sgt i32 %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load i32, ptr %old, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load i32, ptr %old, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i32 %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z20work_group_broadcastimmPi(i32 noundef %v, i64 noundef %source, i64 noundef %own, ptr noundef %acc) #0 {
entry:
  %v.addr = alloca i32, align 4
  %source.addr = alloca i64, align 8
  %own.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i32 %v, ptr %v.addr, align 4, !tbaa !3
  store i64 %source, ptr %source.addr, align 8, !tbaa !10
  store i64 %own, ptr %own.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load i64, ptr %source.addr, align 8, !tbaa !10
  %1 = load i64, ptr %own.addr, align 8, !tbaa !10
  %cmp = icmp eq i64 %0, %1
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %2 = load i32, ptr %v.addr, align 4, !tbaa !3
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %2, ptr %3, align 4, !tbaa !3
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  ret i32 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z30__finalize_work_group_identityi(i32 noundef %x) #0 {
entry:
  %x.addr = alloca i32, align 4
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  %0 = load i32, ptr %x.addr, align 4, !tbaa !3
  ret i32 %0
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z21work_group_reduce_addjPj(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  %2 = load i32, ptr %x.addr, align 4, !tbaa !3
  %add = add i32 %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %add, ptr %3, align 4, !tbaa !3
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  ret i32 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_inclusive_addjPj(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  %2 = load i32, ptr %x.addr, align 4, !tbaa !3
  %add = add i32 %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %add, ptr %3, align 4, !tbaa !3
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  ret i32 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_exclusive_addjPj(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  %old = alloca i32, align 4
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  store i32 %1, ptr %old, align 4, !tbaa !3
  %2 = load i32, ptr %old, align 4, !tbaa !3
  %3 = load i32, ptr %x.addr, align 4, !tbaa !3
  %add = add i32 %2, %3
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %add, ptr %4, align 4, !tbaa !3
  %5 = load i32, ptr %old, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i32 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z21work_group_reduce_minjPj(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load i32, ptr %x.addr, align 4, !tbaa !3
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %2 = load i32, ptr %1, align 4, !tbaa !3
  %cmp = icmp ult i32 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %8 = load i32, ptr %7, align 4, !tbaa !3
  ret i32 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_inclusive_minjPj(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load i32, ptr %x.addr, align 4, !tbaa !3
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %2 = load i32, ptr %1, align 4, !tbaa !3
  %cmp = icmp ult i32 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %8 = load i32, ptr %7, align 4, !tbaa !3
  ret i32 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_exclusive_minjPj(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  %old = alloca i32, align 4
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  store i32 %1, ptr %old, align 4, !tbaa !3
  %2 = load i32, ptr %x.addr, align 4, !tbaa !3
  %3 = load i32, ptr %old, align 4, !tbaa !3
  %cmp = icmp ult i32 %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load i32, ptr %old, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load i32, ptr %old, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i32 %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z21work_group_reduce_maxjPj(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load i32, ptr %x.addr, align 4, !tbaa !3
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %2 = load i32, ptr %1, align 4, !tbaa !3
  %cmp = icmp ugt i32 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %8 = load i32, ptr %7, align 4, !tbaa !3
  ret i32 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_inclusive_maxjPj(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load i32, ptr %x.addr, align 4, !tbaa !3
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %2 = load i32, ptr %1, align 4, !tbaa !3
  %cmp = icmp ugt i32 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %8 = load i32, ptr %7, align 4, !tbaa !3
  ret i32 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z29work_group_scan_exclusive_maxjPj(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  %old = alloca i32, align 4
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  store i32 %1, ptr %old, align 4, !tbaa !3
  %2 = load i32, ptr %x.addr, align 4, !tbaa !3
  %3 = load i32, ptr %old, align 4, !tbaa !3
  %cmp = icmp ugt i32 %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load i32, ptr %x.addr, align 4, !tbaa !3
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load i32, ptr %old, align 4, !tbaa !3
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %cond, ptr %6, align 4, !tbaa !3
  %7 = load i32, ptr %old, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i32 %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z20work_group_broadcastjmmPj(i32 noundef %v, i64 noundef %source, i64 noundef %own, ptr noundef %acc) #0 {
entry:
  %v.addr = alloca i32, align 4
  %source.addr = alloca i64, align 8
  %own.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i32 %v, ptr %v.addr, align 4, !tbaa !3
  store i64 %source, ptr %source.addr, align 8, !tbaa !10
  store i64 %own, ptr %own.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load i64, ptr %source.addr, align 8, !tbaa !10
  %1 = load i64, ptr %own.addr, align 8, !tbaa !10
  %cmp = icmp eq i64 %0, %1
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %2 = load i32, ptr %v.addr, align 4, !tbaa !3
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %2, ptr %3, align 4, !tbaa !3
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %5 = load i32, ptr %4, align 4, !tbaa !3
  ret i32 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z30__finalize_work_group_identityj(i32 noundef %x) #0 {
entry:
  %x.addr = alloca i32, align 4
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  %0 = load i32, ptr %x.addr, align 4, !tbaa !3
  ret i32 %0
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z21work_group_reduce_addlPl(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %1 = load i64, ptr %0, align 8, !tbaa !10
  %2 = load i64, ptr %x.addr, align 8, !tbaa !10
  %add = add nsw i64 %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %add, ptr %3, align 8, !tbaa !10
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  ret i64 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_inclusive_addlPl(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %1 = load i64, ptr %0, align 8, !tbaa !10
  %2 = load i64, ptr %x.addr, align 8, !tbaa !10
  %add = add nsw i64 %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %add, ptr %3, align 8, !tbaa !10
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  ret i64 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_exclusive_addlPl(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  %old = alloca i64, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %1 = load i64, ptr %0, align 8, !tbaa !10
  store i64 %1, ptr %old, align 8, !tbaa !10
  %2 = load i64, ptr %old, align 8, !tbaa !10
  %3 = load i64, ptr %x.addr, align 8, !tbaa !10
  %add = add nsw i64 %2, %3
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %add, ptr %4, align 8, !tbaa !10
  %5 = load i64, ptr %old, align 8, !tbaa !10
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i64 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z21work_group_reduce_minlPl(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load i64, ptr %x.addr, align 8, !tbaa !10
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %2 = load i64, ptr %1, align 8, !tbaa !10
  %cmp = icmp slt i64 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %8 = load i64, ptr %7, align 8, !tbaa !10
  ret i64 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_inclusive_minlPl(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load i64, ptr %x.addr, align 8, !tbaa !10
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %2 = load i64, ptr %1, align 8, !tbaa !10
  %cmp = icmp slt i64 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %8 = load i64, ptr %7, align 8, !tbaa !10
  ret i64 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_exclusive_minlPl(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  %old = alloca i64, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %1 = load i64, ptr %0, align 8, !tbaa !10
  store i64 %1, ptr %old, align 8, !tbaa !10
  %2 = load i64, ptr %x.addr, align 8, !tbaa !10
  %3 = load i64, ptr %old, align 8, !tbaa !10
  %cmp = icmp slt i64 %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load i64, ptr %old, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load i64, ptr %old, align 8, !tbaa !10
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i64 %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z21work_group_reduce_maxlPl(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load i64, ptr %x.addr, align 8, !tbaa !10
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %2 = load i64, ptr %1, align 8, !tbaa !10
  %cmp = icmp sgt i64 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %8 = load i64, ptr %7, align 8, !tbaa !10
  ret i64 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_inclusive_maxlPl(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load i64, ptr %x.addr, align 8, !tbaa !10
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %2 = load i64, ptr %1, align 8, !tbaa !10
  %cmp = icmp sgt i64 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %8 = load i64, ptr %7, align 8, !tbaa !10
  ret i64 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_exclusive_maxlPl(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  %old = alloca i64, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %1 = load i64, ptr %0, align 8, !tbaa !10
  store i64 %1, ptr %old, align 8, !tbaa !10
  %2 = load i64, ptr %x.addr, align 8, !tbaa !10
  %3 = load i64, ptr %old, align 8, !tbaa !10
  %cmp = icmp sgt i64 %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load i64, ptr %old, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load i64, ptr %old, align 8, !tbaa !10
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i64 %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z20work_group_broadcastlmmPl(i64 noundef %v, i64 noundef %source, i64 noundef %own, ptr noundef %acc) #0 {
entry:
  %v.addr = alloca i64, align 8
  %source.addr = alloca i64, align 8
  %own.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %v, ptr %v.addr, align 8, !tbaa !10
  store i64 %source, ptr %source.addr, align 8, !tbaa !10
  store i64 %own, ptr %own.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load i64, ptr %source.addr, align 8, !tbaa !10
  %1 = load i64, ptr %own.addr, align 8, !tbaa !10
  %cmp = icmp eq i64 %0, %1
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %2 = load i64, ptr %v.addr, align 8, !tbaa !10
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %2, ptr %3, align 8, !tbaa !10
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  ret i64 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z30__finalize_work_group_identityl(i64 noundef %x) #0 {
entry:
  %x.addr = alloca i64, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  %0 = load i64, ptr %x.addr, align 8, !tbaa !10
  ret i64 %0
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z21work_group_reduce_addmPm(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %1 = load i64, ptr %0, align 8, !tbaa !10
  %2 = load i64, ptr %x.addr, align 8, !tbaa !10
  %add = add i64 %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %add, ptr %3, align 8, !tbaa !10
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  ret i64 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_inclusive_addmPm(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %1 = load i64, ptr %0, align 8, !tbaa !10
  %2 = load i64, ptr %x.addr, align 8, !tbaa !10
  %add = add i64 %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %add, ptr %3, align 8, !tbaa !10
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  ret i64 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_exclusive_addmPm(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  %old = alloca i64, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %1 = load i64, ptr %0, align 8, !tbaa !10
  store i64 %1, ptr %old, align 8, !tbaa !10
  %2 = load i64, ptr %old, align 8, !tbaa !10
  %3 = load i64, ptr %x.addr, align 8, !tbaa !10
  %add = add i64 %2, %3
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %add, ptr %4, align 8, !tbaa !10
  %5 = load i64, ptr %old, align 8, !tbaa !10
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i64 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z21work_group_reduce_minmPm(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load i64, ptr %x.addr, align 8, !tbaa !10
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %2 = load i64, ptr %1, align 8, !tbaa !10
  %cmp = icmp ult i64 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %8 = load i64, ptr %7, align 8, !tbaa !10
  ret i64 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_inclusive_minmPm(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load i64, ptr %x.addr, align 8, !tbaa !10
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %2 = load i64, ptr %1, align 8, !tbaa !10
  %cmp = icmp ult i64 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %8 = load i64, ptr %7, align 8, !tbaa !10
  ret i64 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_exclusive_minmPm(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  %old = alloca i64, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %1 = load i64, ptr %0, align 8, !tbaa !10
  store i64 %1, ptr %old, align 8, !tbaa !10
  %2 = load i64, ptr %x.addr, align 8, !tbaa !10
  %3 = load i64, ptr %old, align 8, !tbaa !10
  %cmp = icmp ult i64 %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load i64, ptr %old, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load i64, ptr %old, align 8, !tbaa !10
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i64 %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z21work_group_reduce_maxmPm(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load i64, ptr %x.addr, align 8, !tbaa !10
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %2 = load i64, ptr %1, align 8, !tbaa !10
  %cmp = icmp ugt i64 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %8 = load i64, ptr %7, align 8, !tbaa !10
  ret i64 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_inclusive_maxmPm(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load i64, ptr %x.addr, align 8, !tbaa !10
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %2 = load i64, ptr %1, align 8, !tbaa !10
  %cmp = icmp ugt i64 %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %8 = load i64, ptr %7, align 8, !tbaa !10
  ret i64 %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z29work_group_scan_exclusive_maxmPm(i64 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  %old = alloca i64, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %1 = load i64, ptr %0, align 8, !tbaa !10
  store i64 %1, ptr %old, align 8, !tbaa !10
  %2 = load i64, ptr %x.addr, align 8, !tbaa !10
  %3 = load i64, ptr %old, align 8, !tbaa !10
  %cmp = icmp ugt i64 %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load i64, ptr %x.addr, align 8, !tbaa !10
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load i64, ptr %old, align 8, !tbaa !10
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %cond, ptr %6, align 8, !tbaa !10
  %7 = load i64, ptr %old, align 8, !tbaa !10
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret i64 %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z20work_group_broadcastmmmPm(i64 noundef %v, i64 noundef %source, i64 noundef %own, ptr noundef %acc) #0 {
entry:
  %v.addr = alloca i64, align 8
  %source.addr = alloca i64, align 8
  %own.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store i64 %v, ptr %v.addr, align 8, !tbaa !10
  store i64 %source, ptr %source.addr, align 8, !tbaa !10
  store i64 %own, ptr %own.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !12
  %0 = load i64, ptr %source.addr, align 8, !tbaa !10
  %1 = load i64, ptr %own.addr, align 8, !tbaa !10
  %cmp = icmp eq i64 %0, %1
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %2 = load i64, ptr %v.addr, align 8, !tbaa !10
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  store i64 %2, ptr %3, align 8, !tbaa !10
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !12
  %5 = load i64, ptr %4, align 8, !tbaa !10
  ret i64 %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @_Z30__finalize_work_group_identitym(i64 noundef %x) #0 {
entry:
  %x.addr = alloca i64, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !10
  %0 = load i64, ptr %x.addr, align 8, !tbaa !10
  ret i64 %0
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func float @_Z21work_group_reduce_addfPf(float noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca float, align 4
  %acc.addr = alloca ptr, align 8
  store float %x, ptr %x.addr, align 4, !tbaa !14
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !16
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %1 = load float, ptr %0, align 4, !tbaa !14
  %2 = load float, ptr %x.addr, align 4, !tbaa !14
  %add = fadd float %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  store float %add, ptr %3, align 4, !tbaa !14
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %5 = load float, ptr %4, align 4, !tbaa !14
  ret float %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func float @_Z29work_group_scan_inclusive_addfPf(float noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca float, align 4
  %acc.addr = alloca ptr, align 8
  store float %x, ptr %x.addr, align 4, !tbaa !14
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !16
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %1 = load float, ptr %0, align 4, !tbaa !14
  %2 = load float, ptr %x.addr, align 4, !tbaa !14
  %add = fadd float %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  store float %add, ptr %3, align 4, !tbaa !14
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %5 = load float, ptr %4, align 4, !tbaa !14
  ret float %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func float @_Z29work_group_scan_exclusive_addfPf(float noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca float, align 4
  %acc.addr = alloca ptr, align 8
  %old = alloca float, align 4
  store float %x, ptr %x.addr, align 4, !tbaa !14
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !16
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %1 = load float, ptr %0, align 4, !tbaa !14
  store float %1, ptr %old, align 4, !tbaa !14
  %2 = load float, ptr %old, align 4, !tbaa !14
  %3 = load float, ptr %x.addr, align 4, !tbaa !14
  %add = fadd float %2, %3
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  store float %add, ptr %4, align 4, !tbaa !14
  %5 = load float, ptr %old, align 4, !tbaa !14
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret float %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func float @_Z21work_group_reduce_minfPf(float noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca float, align 4
  %acc.addr = alloca ptr, align 8
  store float %x, ptr %x.addr, align 4, !tbaa !14
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !16
  %0 = load float, ptr %x.addr, align 4, !tbaa !14
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %2 = load float, ptr %1, align 4, !tbaa !14
  %cmp = fcmp olt float %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load float, ptr %x.addr, align 4, !tbaa !14
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %5 = load float, ptr %4, align 4, !tbaa !14
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi float [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  store float %cond, ptr %6, align 4, !tbaa !14
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %8 = load float, ptr %7, align 4, !tbaa !14
  ret float %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func float @_Z29work_group_scan_inclusive_minfPf(float noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca float, align 4
  %acc.addr = alloca ptr, align 8
  store float %x, ptr %x.addr, align 4, !tbaa !14
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !16
  %0 = load float, ptr %x.addr, align 4, !tbaa !14
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %2 = load float, ptr %1, align 4, !tbaa !14
  %cmp = fcmp olt float %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load float, ptr %x.addr, align 4, !tbaa !14
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %5 = load float, ptr %4, align 4, !tbaa !14
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi float [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  store float %cond, ptr %6, align 4, !tbaa !14
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %8 = load float, ptr %7, align 4, !tbaa !14
  ret float %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func float @_Z29work_group_scan_exclusive_minfPf(float noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca float, align 4
  %acc.addr = alloca ptr, align 8
  %old = alloca float, align 4
  store float %x, ptr %x.addr, align 4, !tbaa !14
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !16
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %1 = load float, ptr %0, align 4, !tbaa !14
  store float %1, ptr %old, align 4, !tbaa !14
  %2 = load float, ptr %x.addr, align 4, !tbaa !14
  %3 = load float, ptr %old, align 4, !tbaa !14
  %cmp = fcmp olt float %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load float, ptr %x.addr, align 4, !tbaa !14
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load float, ptr %old, align 4, !tbaa !14
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi float [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  store float %cond, ptr %6, align 4, !tbaa !14
  %7 = load float, ptr %old, align 4, !tbaa !14
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret float %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func float @_Z21work_group_reduce_maxfPf(float noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca float, align 4
  %acc.addr = alloca ptr, align 8
  store float %x, ptr %x.addr, align 4, !tbaa !14
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !16
  %0 = load float, ptr %x.addr, align 4, !tbaa !14
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %2 = load float, ptr %1, align 4, !tbaa !14
  %cmp = fcmp ogt float %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load float, ptr %x.addr, align 4, !tbaa !14
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %5 = load float, ptr %4, align 4, !tbaa !14
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi float [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  store float %cond, ptr %6, align 4, !tbaa !14
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %8 = load float, ptr %7, align 4, !tbaa !14
  ret float %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func float @_Z29work_group_scan_inclusive_maxfPf(float noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca float, align 4
  %acc.addr = alloca ptr, align 8
  store float %x, ptr %x.addr, align 4, !tbaa !14
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !16
  %0 = load float, ptr %x.addr, align 4, !tbaa !14
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %2 = load float, ptr %1, align 4, !tbaa !14
  %cmp = fcmp ogt float %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load float, ptr %x.addr, align 4, !tbaa !14
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %5 = load float, ptr %4, align 4, !tbaa !14
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi float [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  store float %cond, ptr %6, align 4, !tbaa !14
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %8 = load float, ptr %7, align 4, !tbaa !14
  ret float %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func float @_Z29work_group_scan_exclusive_maxfPf(float noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca float, align 4
  %acc.addr = alloca ptr, align 8
  %old = alloca float, align 4
  store float %x, ptr %x.addr, align 4, !tbaa !14
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !16
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %1 = load float, ptr %0, align 4, !tbaa !14
  store float %1, ptr %old, align 4, !tbaa !14
  %2 = load float, ptr %x.addr, align 4, !tbaa !14
  %3 = load float, ptr %old, align 4, !tbaa !14
  %cmp = fcmp ogt float %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load float, ptr %x.addr, align 4, !tbaa !14
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load float, ptr %old, align 4, !tbaa !14
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi float [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  store float %cond, ptr %6, align 4, !tbaa !14
  %7 = load float, ptr %old, align 4, !tbaa !14
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret float %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func float @_Z20work_group_broadcastfmmPf(float noundef %v, i64 noundef %source, i64 noundef %own, ptr noundef %acc) #0 {
entry:
  %v.addr = alloca float, align 4
  %source.addr = alloca i64, align 8
  %own.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store float %v, ptr %v.addr, align 4, !tbaa !14
  store i64 %source, ptr %source.addr, align 8, !tbaa !10
  store i64 %own, ptr %own.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !16
  %0 = load i64, ptr %source.addr, align 8, !tbaa !10
  %1 = load i64, ptr %own.addr, align 8, !tbaa !10
  %cmp = icmp eq i64 %0, %1
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %2 = load float, ptr %v.addr, align 4, !tbaa !14
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  store float %2, ptr %3, align 4, !tbaa !14
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !16
  %5 = load float, ptr %4, align 4, !tbaa !14
  ret float %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func float @_Z30__finalize_work_group_identityf(float noundef %x) #0 {
entry:
  %x.addr = alloca float, align 4
  store float %x, ptr %x.addr, align 4, !tbaa !14
  %0 = load float, ptr %x.addr, align 4, !tbaa !14
  ret float %0
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func double @_Z21work_group_reduce_adddPd(double noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca double, align 8
  %acc.addr = alloca ptr, align 8
  store double %x, ptr %x.addr, align 8, !tbaa !18
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !20
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %1 = load double, ptr %0, align 8, !tbaa !18
  %2 = load double, ptr %x.addr, align 8, !tbaa !18
  %add = fadd double %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  store double %add, ptr %3, align 8, !tbaa !18
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %5 = load double, ptr %4, align 8, !tbaa !18
  ret double %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func double @_Z29work_group_scan_inclusive_adddPd(double noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca double, align 8
  %acc.addr = alloca ptr, align 8
  store double %x, ptr %x.addr, align 8, !tbaa !18
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !20
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %1 = load double, ptr %0, align 8, !tbaa !18
  %2 = load double, ptr %x.addr, align 8, !tbaa !18
  %add = fadd double %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  store double %add, ptr %3, align 8, !tbaa !18
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %5 = load double, ptr %4, align 8, !tbaa !18
  ret double %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func double @_Z29work_group_scan_exclusive_adddPd(double noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca double, align 8
  %acc.addr = alloca ptr, align 8
  %old = alloca double, align 8
  store double %x, ptr %x.addr, align 8, !tbaa !18
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !20
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %1 = load double, ptr %0, align 8, !tbaa !18
  store double %1, ptr %old, align 8, !tbaa !18
  %2 = load double, ptr %old, align 8, !tbaa !18
  %3 = load double, ptr %x.addr, align 8, !tbaa !18
  %add = fadd double %2, %3
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  store double %add, ptr %4, align 8, !tbaa !18
  %5 = load double, ptr %old, align 8, !tbaa !18
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret double %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func double @_Z21work_group_reduce_mindPd(double noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca double, align 8
  %acc.addr = alloca ptr, align 8
  store double %x, ptr %x.addr, align 8, !tbaa !18
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !20
  %0 = load double, ptr %x.addr, align 8, !tbaa !18
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %2 = load double, ptr %1, align 8, !tbaa !18
  %cmp = fcmp olt double %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load double, ptr %x.addr, align 8, !tbaa !18
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %5 = load double, ptr %4, align 8, !tbaa !18
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi double [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  store double %cond, ptr %6, align 8, !tbaa !18
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %8 = load double, ptr %7, align 8, !tbaa !18
  ret double %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func double @_Z29work_group_scan_inclusive_mindPd(double noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca double, align 8
  %acc.addr = alloca ptr, align 8
  store double %x, ptr %x.addr, align 8, !tbaa !18
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !20
  %0 = load double, ptr %x.addr, align 8, !tbaa !18
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %2 = load double, ptr %1, align 8, !tbaa !18
  %cmp = fcmp olt double %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load double, ptr %x.addr, align 8, !tbaa !18
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %5 = load double, ptr %4, align 8, !tbaa !18
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi double [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  store double %cond, ptr %6, align 8, !tbaa !18
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %8 = load double, ptr %7, align 8, !tbaa !18
  ret double %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func double @_Z29work_group_scan_exclusive_mindPd(double noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca double, align 8
  %acc.addr = alloca ptr, align 8
  %old = alloca double, align 8
  store double %x, ptr %x.addr, align 8, !tbaa !18
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !20
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %1 = load double, ptr %0, align 8, !tbaa !18
  store double %1, ptr %old, align 8, !tbaa !18
  %2 = load double, ptr %x.addr, align 8, !tbaa !18
  %3 = load double, ptr %old, align 8, !tbaa !18
  %cmp = fcmp olt double %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load double, ptr %x.addr, align 8, !tbaa !18
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load double, ptr %old, align 8, !tbaa !18
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi double [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  store double %cond, ptr %6, align 8, !tbaa !18
  %7 = load double, ptr %old, align 8, !tbaa !18
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret double %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func double @_Z21work_group_reduce_maxdPd(double noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca double, align 8
  %acc.addr = alloca ptr, align 8
  store double %x, ptr %x.addr, align 8, !tbaa !18
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !20
  %0 = load double, ptr %x.addr, align 8, !tbaa !18
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %2 = load double, ptr %1, align 8, !tbaa !18
  %cmp = fcmp ogt double %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load double, ptr %x.addr, align 8, !tbaa !18
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %5 = load double, ptr %4, align 8, !tbaa !18
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi double [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  store double %cond, ptr %6, align 8, !tbaa !18
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %8 = load double, ptr %7, align 8, !tbaa !18
  ret double %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func double @_Z29work_group_scan_inclusive_maxdPd(double noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca double, align 8
  %acc.addr = alloca ptr, align 8
  store double %x, ptr %x.addr, align 8, !tbaa !18
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !20
  %0 = load double, ptr %x.addr, align 8, !tbaa !18
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %2 = load double, ptr %1, align 8, !tbaa !18
  %cmp = fcmp ogt double %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load double, ptr %x.addr, align 8, !tbaa !18
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %5 = load double, ptr %4, align 8, !tbaa !18
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi double [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  store double %cond, ptr %6, align 8, !tbaa !18
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %8 = load double, ptr %7, align 8, !tbaa !18
  ret double %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func double @_Z29work_group_scan_exclusive_maxdPd(double noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca double, align 8
  %acc.addr = alloca ptr, align 8
  %old = alloca double, align 8
  store double %x, ptr %x.addr, align 8, !tbaa !18
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !20
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %1 = load double, ptr %0, align 8, !tbaa !18
  store double %1, ptr %old, align 8, !tbaa !18
  %2 = load double, ptr %x.addr, align 8, !tbaa !18
  %3 = load double, ptr %old, align 8, !tbaa !18
  %cmp = fcmp ogt double %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load double, ptr %x.addr, align 8, !tbaa !18
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load double, ptr %old, align 8, !tbaa !18
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi double [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  store double %cond, ptr %6, align 8, !tbaa !18
  %7 = load double, ptr %old, align 8, !tbaa !18
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret double %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func double @_Z20work_group_broadcastdmmPd(double noundef %v, i64 noundef %source, i64 noundef %own, ptr noundef %acc) #0 {
entry:
  %v.addr = alloca double, align 8
  %source.addr = alloca i64, align 8
  %own.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store double %v, ptr %v.addr, align 8, !tbaa !18
  store i64 %source, ptr %source.addr, align 8, !tbaa !10
  store i64 %own, ptr %own.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !20
  %0 = load i64, ptr %source.addr, align 8, !tbaa !10
  %1 = load i64, ptr %own.addr, align 8, !tbaa !10
  %cmp = icmp eq i64 %0, %1
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %2 = load double, ptr %v.addr, align 8, !tbaa !18
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  store double %2, ptr %3, align 8, !tbaa !18
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !20
  %5 = load double, ptr %4, align 8, !tbaa !18
  ret double %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func double @_Z30__finalize_work_group_identityd(double noundef %x) #0 {
entry:
  %x.addr = alloca double, align 8
  store double %x, ptr %x.addr, align 8, !tbaa !18
  %0 = load double, ptr %x.addr, align 8, !tbaa !18
  ret double %0
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func half @_Z21work_group_reduce_addDhPDh(half noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca half, align 2
  %acc.addr = alloca ptr, align 8
  store half %x, ptr %x.addr, align 2, !tbaa !22
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !24
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %1 = load half, ptr %0, align 2, !tbaa !22
  %2 = load half, ptr %x.addr, align 2, !tbaa !22
  %add = fadd half %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  store half %add, ptr %3, align 2, !tbaa !22
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %5 = load half, ptr %4, align 2, !tbaa !22
  ret half %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func half @_Z29work_group_scan_inclusive_addDhPDh(half noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca half, align 2
  %acc.addr = alloca ptr, align 8
  store half %x, ptr %x.addr, align 2, !tbaa !22
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !24
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %1 = load half, ptr %0, align 2, !tbaa !22
  %2 = load half, ptr %x.addr, align 2, !tbaa !22
  %add = fadd half %1, %2
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  store half %add, ptr %3, align 2, !tbaa !22
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %5 = load half, ptr %4, align 2, !tbaa !22
  ret half %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func half @_Z29work_group_scan_exclusive_addDhPDh(half noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca half, align 2
  %acc.addr = alloca ptr, align 8
  %old = alloca half, align 2
  store half %x, ptr %x.addr, align 2, !tbaa !22
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !24
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %1 = load half, ptr %0, align 2, !tbaa !22
  store half %1, ptr %old, align 2, !tbaa !22
  %2 = load half, ptr %old, align 2, !tbaa !22
  %3 = load half, ptr %x.addr, align 2, !tbaa !22
  %add = fadd half %2, %3
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  store half %add, ptr %4, align 2, !tbaa !22
  %5 = load half, ptr %old, align 2, !tbaa !22
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret half %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func half @_Z21work_group_reduce_minDhPDh(half noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca half, align 2
  %acc.addr = alloca ptr, align 8
  store half %x, ptr %x.addr, align 2, !tbaa !22
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !24
  %0 = load half, ptr %x.addr, align 2, !tbaa !22
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %2 = load half, ptr %1, align 2, !tbaa !22
  %cmp = fcmp olt half %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load half, ptr %x.addr, align 2, !tbaa !22
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %5 = load half, ptr %4, align 2, !tbaa !22
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi half [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  store half %cond, ptr %6, align 2, !tbaa !22
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %8 = load half, ptr %7, align 2, !tbaa !22
  ret half %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func half @_Z29work_group_scan_inclusive_minDhPDh(half noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca half, align 2
  %acc.addr = alloca ptr, align 8
  store half %x, ptr %x.addr, align 2, !tbaa !22
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !24
  %0 = load half, ptr %x.addr, align 2, !tbaa !22
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %2 = load half, ptr %1, align 2, !tbaa !22
  %cmp = fcmp olt half %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load half, ptr %x.addr, align 2, !tbaa !22
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %5 = load half, ptr %4, align 2, !tbaa !22
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi half [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  store half %cond, ptr %6, align 2, !tbaa !22
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %8 = load half, ptr %7, align 2, !tbaa !22
  ret half %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func half @_Z29work_group_scan_exclusive_minDhPDh(half noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca half, align 2
  %acc.addr = alloca ptr, align 8
  %old = alloca half, align 2
  store half %x, ptr %x.addr, align 2, !tbaa !22
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !24
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %1 = load half, ptr %0, align 2, !tbaa !22
  store half %1, ptr %old, align 2, !tbaa !22
  %2 = load half, ptr %x.addr, align 2, !tbaa !22
  %3 = load half, ptr %old, align 2, !tbaa !22
  %cmp = fcmp olt half %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load half, ptr %x.addr, align 2, !tbaa !22
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load half, ptr %old, align 2, !tbaa !22
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi half [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  store half %cond, ptr %6, align 2, !tbaa !22
  %7 = load half, ptr %old, align 2, !tbaa !22
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret half %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func half @_Z21work_group_reduce_maxDhPDh(half noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca half, align 2
  %acc.addr = alloca ptr, align 8
  store half %x, ptr %x.addr, align 2, !tbaa !22
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !24
  %0 = load half, ptr %x.addr, align 2, !tbaa !22
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %2 = load half, ptr %1, align 2, !tbaa !22
  %cmp = fcmp ogt half %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load half, ptr %x.addr, align 2, !tbaa !22
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %5 = load half, ptr %4, align 2, !tbaa !22
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi half [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  store half %cond, ptr %6, align 2, !tbaa !22
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %8 = load half, ptr %7, align 2, !tbaa !22
  ret half %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func half @_Z29work_group_scan_inclusive_maxDhPDh(half noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca half, align 2
  %acc.addr = alloca ptr, align 8
  store half %x, ptr %x.addr, align 2, !tbaa !22
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !24
  %0 = load half, ptr %x.addr, align 2, !tbaa !22
  %1 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %2 = load half, ptr %1, align 2, !tbaa !22
  %cmp = fcmp ogt half %0, %2
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %3 = load half, ptr %x.addr, align 2, !tbaa !22
  br label %cond.end

cond.false:                                       ; preds = %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %5 = load half, ptr %4, align 2, !tbaa !22
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi half [ %3, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  store half %cond, ptr %6, align 2, !tbaa !22
  %7 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %8 = load half, ptr %7, align 2, !tbaa !22
  ret half %8
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func half @_Z29work_group_scan_exclusive_maxDhPDh(half noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca half, align 2
  %acc.addr = alloca ptr, align 8
  %old = alloca half, align 2
  store half %x, ptr %x.addr, align 2, !tbaa !22
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !24
  call void @llvm.lifetime.start.p0(ptr %old) #2
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %1 = load half, ptr %0, align 2, !tbaa !22
  store half %1, ptr %old, align 2, !tbaa !22
  %2 = load half, ptr %x.addr, align 2, !tbaa !22
  %3 = load half, ptr %old, align 2, !tbaa !22
  %cmp = fcmp ogt half %2, %3
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %4 = load half, ptr %x.addr, align 2, !tbaa !22
  br label %cond.end

cond.false:                                       ; preds = %entry
  %5 = load half, ptr %old, align 2, !tbaa !22
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi half [ %4, %cond.true ], [ %5, %cond.false ]
  %6 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  store half %cond, ptr %6, align 2, !tbaa !22
  %7 = load half, ptr %old, align 2, !tbaa !22
  call void @llvm.lifetime.end.p0(ptr %old) #2
  ret half %7
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func half @_Z20work_group_broadcastDhmmPDh(half noundef %v, i64 noundef %source, i64 noundef %own, ptr noundef %acc) #0 {
entry:
  %v.addr = alloca half, align 2
  %source.addr = alloca i64, align 8
  %own.addr = alloca i64, align 8
  %acc.addr = alloca ptr, align 8
  store half %v, ptr %v.addr, align 2, !tbaa !22
  store i64 %source, ptr %source.addr, align 8, !tbaa !10
  store i64 %own, ptr %own.addr, align 8, !tbaa !10
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !24
  %0 = load i64, ptr %source.addr, align 8, !tbaa !10
  %1 = load i64, ptr %own.addr, align 8, !tbaa !10
  %cmp = icmp eq i64 %0, %1
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %2 = load half, ptr %v.addr, align 2, !tbaa !22
  %3 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  store half %2, ptr %3, align 2, !tbaa !22
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !24
  %5 = load half, ptr %4, align 2, !tbaa !22
  ret half %5
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func half @_Z30__finalize_work_group_identityDh(half noundef %x) #0 {
entry:
  %x.addr = alloca half, align 2
  store half %x, ptr %x.addr, align 2, !tbaa !22
  %0 = load half, ptr %x.addr, align 2, !tbaa !22
  ret half %0
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z14work_group_alliPi(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  %cmp = icmp ne i32 %1, 0
  br i1 %cmp, label %land.rhs, label %land.end

land.rhs:                                         ; preds = %entry
  %2 = load i32, ptr %x.addr, align 4, !tbaa !3
  %cmp1 = icmp ne i32 %2, 0
  br label %land.end

land.end:                                         ; preds = %land.rhs, %entry
  %3 = phi i1 [ false, %entry ], [ %cmp1, %land.rhs ]
  %land.ext = zext i1 %3 to i32
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %land.ext, ptr %4, align 4, !tbaa !3
  %5 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %6 = load i32, ptr %5, align 4, !tbaa !3
  ret i32 %6
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i32 @_Z14work_group_anyiPi(i32 noundef %x, ptr noundef %acc) #0 {
entry:
  %x.addr = alloca i32, align 4
  %acc.addr = alloca ptr, align 8
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  store ptr %acc, ptr %acc.addr, align 8, !tbaa !7
  %0 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %1 = load i32, ptr %0, align 4, !tbaa !3
  %cmp = icmp ne i32 %1, 0
  br i1 %cmp, label %lor.end, label %lor.rhs

lor.rhs:                                          ; preds = %entry
  %2 = load i32, ptr %x.addr, align 4, !tbaa !3
  %cmp1 = icmp ne i32 %2, 0
  br label %lor.end

lor.end:                                          ; preds = %lor.rhs, %entry
  %3 = phi i1 [ true, %entry ], [ %cmp1, %lor.rhs ]
  %lor.ext = zext i1 %3 to i32
  %4 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  store i32 %lor.ext, ptr %4, align 4, !tbaa !3
  %5 = load ptr, ptr %acc.addr, align 8, !tbaa !7
  %6 = load i32, ptr %5, align 4, !tbaa !3
  ret i32 %6
}

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #1 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #2 = { nounwind }

!llvm.module.flags = !{!0}
!opencl.ocl.version = !{!1}
!opencl.spir.version = !{!1}
!llvm.ident = !{!2}
!llvm.errno.tbaa = !{!3}

!0 = !{i32 1, !"wchar_size", i32 4}
!1 = !{i32 3, i32 0}
!2 = !{!"Debian clang version 22.1.8 (1~deb12u1)"}
!3 = !{!4, !4, i64 0}
!4 = !{!"int", !5, i64 0}
!5 = !{!"omnipotent char", !6, i64 0}
!6 = !{!"Simple C/C++ TBAA"}
!7 = !{!8, !8, i64 0}
!8 = !{!"p1 int", !9, i64 0}
!9 = !{!"any pointer", !5, i64 0}
!10 = !{!11, !11, i64 0}
!11 = !{!"long", !5, i64 0}
!12 = !{!13, !13, i64 0}
!13 = !{!"p1 long", !9, i64 0}
!14 = !{!15, !15, i64 0}
!15 = !{!"float", !5, i64 0}
!16 = !{!17, !17, i64 0}
!17 = !{!"p1 float", !9, i64 0}
!18 = !{!19, !19, i64 0}
!19 = !{!"double", !5, i64 0}
!20 = !{!21, !21, i64 0}
!21 = !{!"p1 double", !9, i64 0}
!22 = !{!23, !23, i64 0}
!23 = !{!"half", !5, i64 0}
!24 = !{!25, !25, i64 0}
!25 = !{!"p1 half", !9, i64 0}
