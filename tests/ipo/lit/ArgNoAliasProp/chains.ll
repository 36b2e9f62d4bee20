; Callers are visited before callees: an argument made noalias in this run
; is an identified local object for the callee it passes on to. A recursive
; component is revisited until nothing changes; above level 2 the capture
; budget is 80 uses, so a local with more uses before the call stays
; possibly captured there, while level 2 follows LLVM's default budget.
; RUN: zemyx-opt -S -passes=arg-noalias-prop %s | FileCheck %s --check-prefixes=CHECK,L2
; RUN: zemyx-opt -S -passes=arg-noalias-prop -kelto-opt-level=3 %s | FileCheck %s --check-prefixes=CHECK,L3

target triple = "x86_64-unknown-linux-gnu"

; CHECK: define internal void @outer(ptr noalias %a)
define internal void @outer(ptr %a) {
  call void @inner(ptr %a)
  ret void
}
; CHECK: define internal void @inner(ptr noalias %a)
define internal void @inner(ptr %a) {
  store i32 1, ptr %a
  ret void
}

; Mutually recursive: ping passes pong its own local memory, pong passes
; ping its argument, which is noalias only once pong's is; the component is
; visited again until both hold.
; CHECK: define internal void @ping(ptr noalias %a, i32 %n)
define internal void @ping(ptr %a, i32 %n) {
  %t = alloca i32
  store i32 %n, ptr %a
  %c = icmp eq i32 %n, 0
  br i1 %c, label %done, label %more
more:
  %m = sub i32 %n, 1
  call void @pong(ptr %t, i32 %m)
  br label %done
done:
  ret void
}
; CHECK: define internal void @pong(ptr noalias %a, i32 %n)
define internal void @pong(ptr %a, i32 %n) {
  store i32 %n, ptr %a
  call void @ping(ptr %a, i32 %n)
  ret void
}
; Passing its own argument back to itself keeps a candidate unproven.
; CHECK: define internal void @self(ptr %a, i32 %n)
define internal void @self(ptr %a, i32 %n) {
  %c = icmp eq i32 %n, 0
  br i1 %c, label %done, label %more
more:
  %m = sub i32 %n, 1
  call void @self(ptr %a, i32 %m)
  br label %done
done:
  ret void
}

; L2: define internal void @budget(ptr noalias %a)
; L3: define internal void @budget(ptr %a)
define internal void @budget(ptr %a) {
  store i32 1, ptr %a
  ret void
}

define void @top() {
  %x = alloca i32
  %y = alloca i32
  %z = alloca [100 x i32]
  call void @outer(ptr %x)
  call void @ping(ptr %y, i32 3)
  %s = alloca i32
  call void @self(ptr %s, i32 3)
  %p = getelementptr i32, ptr %z, i64 1
  store i32 0, ptr %p
  %v0 = load i32, ptr %z
  %v1 = load i32, ptr %z
  %v2 = load i32, ptr %z
  %v3 = load i32, ptr %z
  %v4 = load i32, ptr %z
  %v5 = load i32, ptr %z
  %v6 = load i32, ptr %z
  %v7 = load i32, ptr %z
  %v8 = load i32, ptr %z
  %v9 = load i32, ptr %z
  %v10 = load i32, ptr %z
  %v11 = load i32, ptr %z
  %v12 = load i32, ptr %z
  %v13 = load i32, ptr %z
  %v14 = load i32, ptr %z
  %v15 = load i32, ptr %z
  %v16 = load i32, ptr %z
  %v17 = load i32, ptr %z
  %v18 = load i32, ptr %z
  %v19 = load i32, ptr %z
  %v20 = load i32, ptr %z
  %v21 = load i32, ptr %z
  %v22 = load i32, ptr %z
  %v23 = load i32, ptr %z
  %v24 = load i32, ptr %z
  %v25 = load i32, ptr %z
  %v26 = load i32, ptr %z
  %v27 = load i32, ptr %z
  %v28 = load i32, ptr %z
  %v29 = load i32, ptr %z
  %v30 = load i32, ptr %z
  %v31 = load i32, ptr %z
  %v32 = load i32, ptr %z
  %v33 = load i32, ptr %z
  %v34 = load i32, ptr %z
  %v35 = load i32, ptr %z
  %v36 = load i32, ptr %z
  %v37 = load i32, ptr %z
  %v38 = load i32, ptr %z
  %v39 = load i32, ptr %z
  %v40 = load i32, ptr %z
  %v41 = load i32, ptr %z
  %v42 = load i32, ptr %z
  %v43 = load i32, ptr %z
  %v44 = load i32, ptr %z
  %v45 = load i32, ptr %z
  %v46 = load i32, ptr %z
  %v47 = load i32, ptr %z
  %v48 = load i32, ptr %z
  %v49 = load i32, ptr %z
  %v50 = load i32, ptr %z
  %v51 = load i32, ptr %z
  %v52 = load i32, ptr %z
  %v53 = load i32, ptr %z
  %v54 = load i32, ptr %z
  %v55 = load i32, ptr %z
  %v56 = load i32, ptr %z
  %v57 = load i32, ptr %z
  %v58 = load i32, ptr %z
  %v59 = load i32, ptr %z
  %v60 = load i32, ptr %z
  %v61 = load i32, ptr %z
  %v62 = load i32, ptr %z
  %v63 = load i32, ptr %z
  %v64 = load i32, ptr %z
  %v65 = load i32, ptr %z
  %v66 = load i32, ptr %z
  %v67 = load i32, ptr %z
  %v68 = load i32, ptr %z
  %v69 = load i32, ptr %z
  %v70 = load i32, ptr %z
  %v71 = load i32, ptr %z
  %v72 = load i32, ptr %z
  %v73 = load i32, ptr %z
  %v74 = load i32, ptr %z
  %v75 = load i32, ptr %z
  %v76 = load i32, ptr %z
  %v77 = load i32, ptr %z
  %v78 = load i32, ptr %z
  %v79 = load i32, ptr %z
  %v80 = load i32, ptr %z
  %v81 = load i32, ptr %z
  %v82 = load i32, ptr %z
  %v83 = load i32, ptr %z
  %v84 = load i32, ptr %z
  %v85 = load i32, ptr %z
  %v86 = load i32, ptr %z
  %v87 = load i32, ptr %z
  %v88 = load i32, ptr %z
  %v89 = load i32, ptr %z
  call void @budget(ptr %z)
  ret void
}
