; A loop nest, then a loop in an OpenMP SIMD region, then a loop after the
; region; a second function whose loop sits in a region entered from an
; unreachable block; a Fortran function with a worksharing loop region.
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @f(i64 %n) {
entry:
  br label %outer

outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %inner

inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %j.next = add i64 %j, 1
  %c.inner = icmp ult i64 %j.next, %n
  br i1 %c.inner, label %inner, label %outer.latch

outer.latch:
  %i.next = add i64 %i, 1
  %c.outer = icmp ult i64 %i.next, %n
  br i1 %c.outer, label %outer, label %region

region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %second

second:
  %k = phi i64 [ 0, %region ], [ %k.next, %second ]
  %k.next = add i64 %k, 1
  %c.second = icmp ult i64 %k.next, %n
  br i1 %c.second, label %second, label %region.end

region.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %third

third:
  %m = phi i64 [ 0, %region.end ], [ %m.next, %third ]
  %m.next = add i64 %m, 1
  %c.third = icmp ult i64 %m.next, %n
  br i1 %c.third, label %third, label %done

done:
  ret void
}

define void @unreachable_region() {
entry:
  ret void

dead:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @fortran(i64 %n) "zemyx-lang"="fortran" {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.LOOP"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.LOOP"() ]
  ret void
}

define void @c_loop(i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.LOOP"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.LOOP"() ]
  ret void
}

declare void @declared()
