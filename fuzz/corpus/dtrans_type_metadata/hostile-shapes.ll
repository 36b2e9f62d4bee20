%struct.A = type { ptr, i32 }
%struct.B = type { ptr }

@deep = global ptr null, !zemyx_dtrans_type !3
@self = global ptr null, !zemyx_dtrans_type !4
@neg = global ptr null, !zemyx_dtrans_type !6

define ptr @f(ptr "zemyx_dtrans_func_index"="abc" %a, ptr "zemyx_dtrans_func_index"="99999999999999999999999" %b) !zemyx.dtrans.func.type !5 {
  %x = alloca ptr, !zemyx_dtrans_type !4, !dtrans-type !7
  ret ptr %a
}

!zemyx.dtrans.types = !{!0, !1}
!0 = !{!"S", %struct.A zeroinitializer, i32 2147483647, !3, !2}
!1 = !{!"S", %struct.B zeroinitializer, i32 -1, !4}
!2 = !{i32 0, i32 0}
!3 = !{%struct.A zeroinitializer, i32 2147483647}
!4 = distinct !{!"A", i32 4, !4}
!5 = distinct !{!4, !3}
!6 = !{%struct.B zeroinitializer, i32 -5}
!7 = !{ptr null, i32 100}
