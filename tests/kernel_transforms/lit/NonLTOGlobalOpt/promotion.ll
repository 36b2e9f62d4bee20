; A static counter written before every read becomes a stack slot of its
; one function (holding the initializer, unless undefined). Read before
; write, a partial write, a volatile access, another accessing function,
; a fence or an atomic access, a call that may re-enter the function
; (definition, indirect call, invoke of a definition) or a barrier keep the
; global. Without the points-to result nothing is promoted.
; RUN: zemyx-opt -S -passes='require<anders-aa>,function(nonltoglobalopt)' %s | FileCheck %s
; RUN: zemyx-opt -S -passes='require<anders-aa>,function(nonltoglobalopt,mem2reg,adce)' %s | FileCheck %s --check-prefix=REG
; RUN: zemyx-opt -S -passes='function(nonltoglobalopt)' %s | FileCheck %s --check-prefix=IDLE
; RUN: zemyx-opt -passes='require<anders-aa>,function(nonltoglobalopt)' %s | llc-22 -o /dev/null

; CHECK-NOT: @counter =
; CHECK-NOT: @uninit =
; CHECK: @read_first = internal global i32 7
; CHECK: @partial = internal global i32 0
; CHECK: @vol = internal global i32 0
; CHECK: @shared = internal global i32 0
; CHECK: @fenced = internal global i32 0
; CHECK: @atomic = internal global i32 0
; CHECK: @depth = internal global i32 0
; CHECK: @calls_definition = internal global i32 0
; CHECK: @invoked = internal global i32 0
; CHECK: @barrier = internal global i32 0
; CHECK: @external_caller = internal global i32 0
; CHECK-NOT: @declaration_only =
; IDLE: @counter = internal global i32 5
; IDLE: @uninit = internal global i32 undef
@counter = internal global i32 5
@uninit = internal global i32 undef
@read_first = internal global i32 7
@partial = internal global i32 0
@vol = internal global i32 0
@shared = internal global i32 0
@fenced = internal global i32 0
@atomic = internal global i32 0
@depth = internal global i32 0
@calls_definition = internal global i32 0
@invoked = internal global i32 0
@barrier = internal global i32 0
@external_caller = internal global i32 0
@declaration_only = internal global i32 0
@visitor = internal global ptr @visit

; CHECK-LABEL: define i32 @count(i32 %x)
; CHECK-NEXT: entry:
; CHECK-NEXT: %counter = alloca i32
; CHECK-NEXT: store i32 5, ptr %counter
; CHECK: store i32 %x, ptr %counter
; CHECK: load i32, ptr %counter
; REG-LABEL: define i32 @count(i32 %x)
; REG-NOT: alloca
; REG: ret i32
; IDLE-LABEL: define i32 @count(i32 %x)
; IDLE: store i32 %x, ptr @counter
define i32 @count(i32 %x) norecurse {
entry:
  store i32 %x, ptr @counter
  %c = icmp sgt i32 %x, 0
  br i1 %c, label %then, label %done
then:
  %v = load i32, ptr @counter
  %w = add i32 %v, 1
  store i32 %w, ptr @counter
  br label %done
done:
  %r = load i32, ptr @counter
  ret i32 %r
}

; CHECK-LABEL: define i32 @uninitialised(i32 %x)
; CHECK-NEXT: entry:
; CHECK-NEXT: %uninit = alloca i32
; CHECK-NEXT: store i32 %x, ptr %uninit
define i32 @uninitialised(i32 %x) norecurse {
entry:
  store i32 %x, ptr @uninit
  %v = load i32, ptr @uninit
  ret i32 %v
}

; The first read sees the previous call's value.
; CHECK-LABEL: define i32 @read_before_write(i32 %x)
; CHECK-NOT: alloca
; CHECK: ret i32
define i32 @read_before_write(i32 %x) norecurse {
entry:
  %old = load i32, ptr @read_first
  store i32 %x, ptr @read_first
  ret i32 %old
}

; The upper bytes would be the slot's, not the previous call's.
; CHECK-LABEL: define i32 @partial_write(i8 %x)
; CHECK-NOT: alloca
; CHECK: ret i32
define i32 @partial_write(i8 %x) norecurse {
entry:
  store i8 %x, ptr @partial
  %v = load i32, ptr @partial
  ret i32 %v
}

; CHECK-LABEL: define i32 @volatile_access(i32 %x)
; CHECK-NOT: alloca
; CHECK: ret i32
define i32 @volatile_access(i32 %x) norecurse {
entry:
  store volatile i32 %x, ptr @vol
  %v = load i32, ptr @vol
  ret i32 %v
}

; CHECK-LABEL: define i32 @shared_one(i32 %x)
; CHECK-NOT: alloca
; CHECK: ret i32
define i32 @shared_one(i32 %x) norecurse {
entry:
  store i32 %x, ptr @shared
  %v = load i32, ptr @shared
  ret i32 %v
}

define i32 @shared_two() norecurse {
entry:
  %v = load i32, ptr @shared
  ret i32 %v
}

; CHECK-LABEL: define i32 @with_fence(i32 %x)
; CHECK-NOT: alloca
; CHECK: ret i32
define i32 @with_fence(i32 %x) norecurse {
entry:
  store i32 %x, ptr @fenced
  fence seq_cst
  %v = load i32, ptr @fenced
  ret i32 %v
}

; CHECK-LABEL: define i32 @with_atomic(i32 %x, ptr %flag)
; CHECK-NOT: alloca
; CHECK: ret i32
define i32 @with_atomic(i32 %x, ptr %flag) norecurse {
entry:
  store i32 %x, ptr @atomic
  %f = atomicrmw add ptr %flag, i32 1 seq_cst
  %v = load i32, ptr @atomic
  ret i32 %v
}

; walk stores its depth and calls visit indirectly, which re-enters walk:
; each activation must see the depth the inner one left.
; CHECK-LABEL: define internal i32 @walk(i32 %d)
; CHECK-NOT: alloca
; CHECK: ret i32
define internal i32 @walk(i32 %d) {
entry:
  store i32 %d, ptr @depth
  %c = icmp sgt i32 %d, 0
  br i1 %c, label %recurse, label %done
recurse:
  %fn = load ptr, ptr @visitor
  call void %fn(i32 %d)
  br label %done
done:
  %v = load i32, ptr @depth
  ret i32 %v
}

define internal void @visit(i32 %d) {
  %n = sub i32 %d, 1
  %r = call i32 @walk(i32 %n)
  ret void
}

define i32 @walk_root() {
  %r = call i32 @walk(i32 3)
  ret i32 %r
}

; CHECK-LABEL: define internal i32 @calls_def(i32 %x)
; CHECK-NOT: alloca
; CHECK: ret i32
define internal i32 @calls_def(i32 %x) {
entry:
  store i32 %x, ptr @calls_definition
  call void @defined()
  %v = load i32, ptr @calls_definition
  ret i32 %v
}

; CHECK-LABEL: define internal i32 @invokes_def(i32 %x)
; CHECK-NOT: alloca
; CHECK: ret i32
define internal i32 @invokes_def(i32 %x) personality ptr @personality {
entry:
  store i32 %x, ptr @invoked
  invoke void @defined() to label %cont unwind label %pad
cont:
  %v = load i32, ptr @invoked
  ret i32 %v
pad:
  %lp = landingpad { ptr, i32 } cleanup
  resume { ptr, i32 } %lp
}

; A barrier lets the other work-items write the global in between.
; CHECK-LABEL: define i32 @with_barrier(i32 %x)
; CHECK-NOT: alloca
; CHECK: ret i32
define i32 @with_barrier(i32 %x) norecurse {
entry:
  store i32 %x, ptr @barrier
  call void @sync_work_items(i32 1)
  %v = load i32, ptr @barrier
  ret i32 %v
}

; A declaration may call back into an externally visible function, dso_local
; or not.
; CHECK-LABEL: define dso_local i32 @external_calls_declaration(i32 %x)
; CHECK-NOT: alloca
; CHECK: ret i32
define dso_local i32 @external_calls_declaration(i32 %x) {
entry:
  store i32 %x, ptr @external_caller
  call void @declared()
  %v = load i32, ptr @external_caller
  ret i32 %v
}

; An internal function entered only through calls is not reached by one.
; CHECK-LABEL: define internal i32 @internal_calls_declaration(i32 %x)
; CHECK-NEXT: entry:
; CHECK-NEXT: %declaration_only = alloca i32
define internal i32 @internal_calls_declaration(i32 %x) {
entry:
  store i32 %x, ptr @declaration_only
  call void @declared()
  %v = load i32, ptr @declaration_only
  ret i32 %v
}

define i32 @roots(i32 %x) {
  %a = call i32 @calls_def(i32 %x)
  %b = call i32 @invokes_def(i32 %x)
  %c = call i32 @internal_calls_declaration(i32 %x)
  %s = add i32 %a, %b
  %t = add i32 %s, %c
  ret i32 %t
}

define void @defined() {
  ret void
}

declare void @declared()
declare void @sync_work_items(i32) convergent
declare i32 @personality(...)
