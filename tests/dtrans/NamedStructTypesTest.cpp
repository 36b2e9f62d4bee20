// The struct walk of the type metadata reader against LLVM's own list of a
// module's identified structs: the same structs in the same order, on a
// module that reaches a struct through every place a type can hide, on
// every IR fixture (plain and annotated) and on generated programs; and a
// metadata chain deeper than a native stack would take.

#include "DTransTestSupport.h"
#include "DTransTypeManager.h"
#include "DebugTypeAnnotator.h"
#include "NamedStructTypes.h"
#include "PointerProgramGenerator.h"
#include "TypeMetadataReader.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/Metadata.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/Path.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

std::string Names(const std::vector<StructType*>& structs) {
  std::vector<std::string> names;
  for (StructType* s : structs)
    names.push_back(s->getName().str());
  return join(names, " ");
}

/// Every use of a constant other than constant data as an instruction
/// operand, found by a scan of its own, and where each function's begin.
OperandConstantList ScannedOperandConstants(const Module& module) {
  OperandConstantList list;
  for (const Function& f : module) {
    list.FunctionBegin.push_back(list.Constants.size());
    for (const BasicBlock& block : f)
      for (const Instruction& inst : block)
        for (const Value* operand : inst.operands())
          if (isa<Constant>(operand) && !isa<ConstantData>(operand))
            list.Constants.push_back(cast<Constant>(operand));
  }
  list.FunctionBegin.push_back(list.Constants.size());
  return list;
}

/// The functions with a block of two or more pointer phis, in order, found
/// by a scan of their own.
std::vector<const Function*> ScannedPointerPhiPairs(const Module& module) {
  std::vector<const Function*> found;
  for (const Function& f : module)
    for (const BasicBlock& block : f)
      if (count_if(block.phis(), [](const PHINode& p) { return p.getType()->isPointerTy(); }) >= 2) {
        found.push_back(&f);
        break;
      }
  return found;
}

/// The walk gives LLVM's list, visits every function once, in order, and
/// hands over the constants among the operands, and the functions with a
/// pair of pointer phis in a block, as a scan finds them.
void ExpectSameAsLLVM(const Module& module, const std::string& what) {
  std::vector<const Function*> visited;
  OperandConstantList operands;
  std::vector<const Function*> phiPairs;
  const std::vector<StructType*> ours = findNamedStructTypes(
      module, [&](const Function& f) { visited.push_back(&f); }, nullptr, &operands, &phiPairs);
  EXPECT_EQ(phiPairs, ScannedPointerPhiPairs(module)) << what;
  EXPECT_EQ(Names(ours), Names(module.getIdentifiedStructTypes())) << what;
  std::vector<const Function*> functions;
  for (const Function& f : module)
    functions.push_back(&f);
  EXPECT_EQ(visited, functions) << what;
  const OperandConstantList scanned = ScannedOperandConstants(module);
  EXPECT_EQ(operands.Constants, scanned.Constants) << what;
  EXPECT_EQ(operands.FunctionBegin, scanned.FunctionBegin) << what;
}

// One struct behind each place a type can hide, each reached first there;
// the order of the names is the order of the walk.
const char* const kEveryPlace = R"(
%s.global = type { i32 }
%s.nested = type { %s.first, [2 x %s.second], { %s.inliteral, ptr } }
%s.first = type { %s.deep }
%s.deep = type { i8 }
%s.second = type { i16 }
%s.inliteral = type { i64 }
%s.init = type { i32, i32 }
%s.gepsource = type { [4 x i32] }
%s.alias = type { double }
%s.ifunc = type { float }
%s.param = type { i32 }
%s.byval = type { ptr, i32 }
%s.prefix = type { i8 }
%s.result = type { i32 }
%s.stored = type { i16 }
%s.gep = type { i32, i32 }
%s.alloca = type { i64 }
%s.empty = type {}
%s.sret = type { i64, i64 }
%s.attached = type { float }
%s.wrapped = type { i8 }
%s.located = type { i32 }
%s.arglist = type { i16 }
%s.assigned = type { i32, i8 }
%s.named = type { i8, i8 }
%s.cycle = type { ptr, %s.cycle.inner }
%s.cycle.inner = type { ptr }
%s.extparam = type { i8 }
%s.unused = type { i32 }
%0 = type { i32 }

@g.global = global %s.global zeroinitializer
@g.nested = global %s.nested zeroinitializer
@g.init = global ptr getelementptr (i8, ptr @g.global, i64 ptrtoint (ptr getelementptr (%s.gepsource, ptr null, i64 1) to i64))
@g.literal = global { i32, ptr } { i32 1, ptr @g.global }
@g.unnamed = global %0 zeroinitializer
@g.initializer = global [1 x %s.init] zeroinitializer
@a = alias %s.alias, ptr @g.global
@i = ifunc void (%s.ifunc), ptr @resolver

define ptr @resolver() {
  ret ptr null
}

define void @byvalue(%s.param %x, ptr byval(%s.byval) %p) prefix %s.prefix zeroinitializer {
  ret void
}

declare void @callee(ptr)
declare i1 @llvm.type.test(ptr, metadata)

define void @body(ptr %p, target("zemyx.test", %s.extparam) %t) !dbg !20 {
  %v = load %s.result, ptr %p
  store %s.stored zeroinitializer, ptr %p
  %q = getelementptr %s.gep, ptr %p, i64 0, i32 1
  %a = alloca %s.alloca, !attached !5
  %e = alloca %s.empty
  call void @callee(ptr sret(%s.sret) %p), !dbg !25
  %tested = call i1 @llvm.type.test(ptr %p, metadata !6)
    #dbg_value(%s.located zeroinitializer, !23, !DIExpression(), !25)
    #dbg_value(!DIArgList(%s.arglist zeroinitializer, ptr %p), !23, !DIExpression(DW_OP_LLVM_arg, 0, DW_OP_LLVM_arg, 1, DW_OP_plus), !25)
    #dbg_assign(i32 0, !23, !DIExpression(), !26, ptr getelementptr (%s.assigned, ptr null, i64 1), !DIExpression(), !25)
  ret void
}

!named = !{!8, !9}
!llvm.dbg.cu = !{!21}
!llvm.module.flags = !{!27}

!5 = !{%s.attached zeroinitializer}
!6 = !{!7}
!7 = distinct !{!7, %s.wrapped zeroinitializer}
!8 = !{%s.named zeroinitializer, !8, null}
!9 = distinct !{!9, %s.cycle zeroinitializer}
!20 = distinct !DISubprogram(name: "body", scope: !22, file: !22, line: 1, type: !24, unit: !21, spFlags: DISPFlagDefinition)
!21 = distinct !DICompileUnit(language: DW_LANG_C99, file: !22, emissionKind: FullDebug)
!22 = !DIFile(filename: "every.c", directory: "/")
!23 = !DILocalVariable(name: "x", scope: !20, file: !22, line: 1, type: !28)
!24 = !DISubroutineType(types: !{null})
!25 = !DILocation(line: 1, scope: !20)
!26 = distinct !DIAssignID()
!27 = !{i32 2, !"Debug Info Version", i32 3}
!28 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
)";

TEST(NamedStructTypes, EveryPlaceATypeHidesInLLVMsOrder) {
  LLVMContext ctx;
  auto module = DTransTest::Parse(ctx, kEveryPlace);
  ASSERT_TRUE(module);
  ExpectSameAsLLVM(*module, "every place");
  // Each place was reached (a place neither walk sees would pass the
  // comparison unseen); unnamed and unused structs are not listed.
  EXPECT_EQ(Names(findNamedStructTypes(*module)),
            "s.global s.nested s.first s.deep s.second s.inliteral s.gepsource s.init "
            "s.alias s.ifunc s.param s.byval s.prefix s.extparam s.result s.stored s.gep "
            "s.alloca s.attached s.empty s.sret s.wrapped s.located s.arglist s.assigned s.named "
            "s.cycle s.cycle.inner");
}

TEST(NamedStructTypes, FixturesAndGeneratedProgramsGiveLLVMsOrder) {
  std::vector<std::string> paths;
  for (const char* folder : {ZEMYX_KT_INPUTS, ZEMYX_DTRANS_FIXTURES, ZEMYX_DTRANS_LIT}) {
    std::error_code ec;
    for (sys::fs::directory_iterator it(folder, ec), end; it != end && !ec; it.increment(ec))
      if (StringRef(it->path()).ends_with(".ll"))
        paths.push_back(it->path());
  }
  ASSERT_GT(paths.size(), 20u);
  for (const std::string& path : paths)
    for (bool annotate : {false, true}) {
      LLVMContext ctx;
      auto module = DTransTest::Load(ctx, path);
      ASSERT_TRUE(module) << path;
      if (annotate)
        DTransTest::AnnotateFromDebugTypes(*module);
      ExpectSameAsLLVM(*module, sys::path::filename(path).str() + (annotate ? " annotated" : ""));
    }
  for (uint64_t seed : {1, 2, 3, 5, 8, 13}) {
    LLVMContext ctx;
    DTransTest::GeneratedProgram program = DTransTest::GeneratePointerProgram(ctx, seed);
    ExpectSameAsLLVM(*program.module, "generated " + std::to_string(seed));
  }
}

// The constants handed over are those of the operands alone, every use, in
// order, whatever they are made of: a size computed from a null pointer and
// a cast integer hold no global and no data of a use list, and must be
// listed all the same. Constant data, initialisers, debug records and
// declarations add nothing.
TEST(NamedStructTypes, ConstantsAmongTheOperandsAreHandedOverInOrder) {
  LLVMContext ctx;
  auto module = DTransTest::Parse(ctx, R"(
%s.a = type { i32, ptr }
@g = global ptr getelementptr (%s.a, ptr null, i64 1)
declare void @ext(ptr, i64)
define void @first(ptr %p) {
entry:
  store i64 ptrtoint (ptr getelementptr (%s.a, ptr null, i64 1) to i64), ptr %p
  call void @ext(ptr inttoptr (i64 16 to ptr), i64 0)
  store %s.a { i32 1, ptr @g }, ptr %p
  store %s.a zeroinitializer, ptr %p
  store ptr null, ptr %p
  store ptr blockaddress(@first, %next), ptr @g
  br label %next
next:
    #dbg_value(ptr @g, !3, !DIExpression(), !4)
  call void @ext(ptr @g, i64 undef)
  ret void
}
define void @second() {
  ret void
}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!5}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "c.c", directory: "/")
!2 = distinct !DISubprogram(name: "first", scope: !1, file: !1, line: 1, unit: !0, spFlags: DISPFlagDefinition)
!3 = !DILocalVariable(name: "x", scope: !2, file: !1, line: 1)
!4 = !DILocation(line: 1, scope: !2)
!5 = !{i32 2, !"Debug Info Version", i32 3}
)");
  ASSERT_TRUE(module);
  OperandConstantList operands;
  findNamedStructTypes(*module, nullptr, nullptr, &operands);
  std::vector<std::string> texts;
  for (const Constant* c : operands.Constants) {
    std::string text;
    raw_string_ostream stream(text);
    c->printAsOperand(stream, false, module.get());
    texts.push_back(text);
  }
  EXPECT_EQ(join(texts, " | "),
            "ptrtoint (ptr getelementptr (%s.a, ptr null, i64 1) to i64) | "
            "inttoptr (i64 16 to ptr) | @ext | { i32 1, ptr @g } | blockaddress(@first, %next) | "
            "@g | @g | @ext");
  // @ext (a declaration), @first, @second.
  EXPECT_EQ(operands.FunctionBegin, (std::vector<uint32_t>{0, 0, 8, 8}));
  ExpectSameAsLLVM(*module, "operand constants");
}

// Only two pointer phis of one block make a pair: an integer phi beside a
// pointer phi does not, nor do pointer phis of two blocks; a function with
// several pairs is listed once, and one whose pair follows an integer phi is
// listed too. The reader answers from the walk for a module it walked, and
// "maybe" for any other.
TEST(NamedStructTypes, FunctionsWithAPairOfPointerPhisAreListed) {
  LLVMContext ctx;
  auto module = DTransTest::Parse(ctx, R"(
define void @pair(ptr %a, ptr %b, i1 %c) {
entry:
  br label %loop
loop:
  %p = phi ptr [ %a, %entry ], [ %q, %loop ]
  %q = phi ptr [ %b, %entry ], [ %p, %loop ]
  br i1 %c, label %loop, label %done
done:
  ret void
}
define void @mixed(ptr %a, i64 %n, i1 %c) {
entry:
  br label %loop
loop:
  %p = phi ptr [ %a, %entry ], [ %p, %loop ]
  %k = phi i64 [ %n, %entry ], [ %k, %loop ]
  br i1 %c, label %loop, label %done
done:
  ret void
}
define void @apart(ptr %a, ptr %b, i1 %c) {
entry:
  br i1 %c, label %one, label %two
one:
  %p = phi ptr [ %a, %entry ], [ %p, %one ]
  br i1 %c, label %one, label %two
two:
  %q = phi ptr [ %b, %entry ], [ %b, %one ]
  ret void
}
define void @twice(ptr %a, i64 %n, i1 %c) {
entry:
  br label %first
first:
  %k = phi i64 [ %n, %entry ], [ %k, %first ]
  %p = phi ptr [ %a, %entry ], [ %q, %first ]
  %q = phi ptr [ %a, %entry ], [ %p, %first ]
  br i1 %c, label %first, label %second
second:
  %r = phi ptr [ %a, %first ], [ %s, %second ]
  %s = phi ptr [ %a, %first ], [ %r, %second ]
  br i1 %c, label %second, label %done
done:
  ret void
}
declare void @ext(ptr)
!zemyx.dtrans.types = !{}
)");
  ASSERT_TRUE(module);
  std::vector<const Function*> phiPairs;
  findNamedStructTypes(*module, nullptr, nullptr, nullptr, &phiPairs);
  std::vector<std::string> names;
  for (const Function* f : phiPairs)
    names.push_back(f->getName().str());
  EXPECT_EQ(join(names, " "), "pair twice");
  ExpectSameAsLLVM(*module, "phi pairs");

  DTransTypeManager manager(ctx);
  TypeMetadataReader reader(manager);
  Module other("other", ctx);
  Function* elsewhere = Function::Create(FunctionType::get(Type::getVoidTy(ctx), false),
                                         GlobalValue::ExternalLinkage, "elsewhere", other);
  // Not walked yet: any function may have a pair.
  EXPECT_TRUE(reader.mayHavePointerPhiPair(*module->getFunction("mixed")));
  reader.initialize(*module);
  for (const auto& [name, pair] : std::vector<std::pair<const char*, bool>>{
           {"pair", true}, {"mixed", false}, {"apart", false}, {"twice", true}, {"ext", false}})
    EXPECT_EQ(reader.mayHavePointerPhiPair(*module->getFunction(name)), pair) << name;
  EXPECT_TRUE(reader.mayHavePointerPhiPair(*elsewhere));
  // A module without type metadata is not walked.
  reader.initialize(other);
  EXPECT_TRUE(reader.mayHavePointerPhiPair(*module->getFunction("mixed")));
}

// A chain of 200,000 metadata nodes ending at a struct constant: LLVM's own
// finder recurses once per node; the walk keeps its stack on the heap.
TEST(NamedStructTypes, MetadataChainDeeperThanTheStackIsWalked) {
  LLVMContext ctx;
  Module module("chain", ctx);
  StructType* end = StructType::create({Type::getInt32Ty(ctx)}, "s.end");
  Metadata* next = ConstantAsMetadata::get(Constant::getNullValue(end));
  for (int i = 0; i != 200000; ++i)
    next = MDNode::get(ctx, {next});
  module.getOrInsertNamedMetadata("chain")->addOperand(cast<MDNode>(next));
  EXPECT_EQ(Names(findNamedStructTypes(module)), "s.end");
}

} // namespace
