// The type metadata format: the writers on the worked example of the
// format, the reader's verdicts and decoding rows, metadata that does not
// fit its value, and hostile shapes that must end at "no type" or a false
// verdict.

#include "DTransTestSupport.h"
#include "SmallStack.h"

#include "DTransMetadataNames.h"
#include "DTransTypeManager.h"
#include "DTransTypeMetadataBuilder.h"
#include "DTransTypes.h"
#include "TypeMetadataReader.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/Support/CommandLine.h>


#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <map>

using namespace llvm;
using namespace llvm::dtransOP;
using DTransTest::Parse;
using DTransTest::Text;

namespace {

// The example's nodes, under a named node of their own so that they are
// uniqued in the module's context: what the writers make must be these very
// nodes.
const char* const kWorkedExample = R"(
%struct.Node = type { i32, ptr, [4 x ptr] }
@tab = global [8 x ptr] zeroinitializer
define ptr @find(ptr %a, i32 %n, ptr %b) {
  ret ptr null
}
!expected = !{!0, !1, !2, !3, !4, !5, !6, !7}
!0 = !{!"S", %struct.Node zeroinitializer, i32 3, !1, !2, !3}
!1 = !{i32 0, i32 0}
!2 = !{%struct.Node zeroinitializer, i32 1}
!3 = !{!"A", i32 4, !4}
!4 = !{i8 0, i32 1}
!5 = distinct !{!2, !4, !6}
!6 = !{%struct.Node zeroinitializer, i32 2}
!7 = !{!"A", i32 8, !2}
)";

// Two managers take part in the round trip. The first builds the types and writes the metadata,
// then goes out of scope; the second has to get the same types back from the module alone. What is
// written is compared by address: metadata nodes are uniqued per context, so an equal node is the
// same node, and one wrong operand would give another address.
TEST(DTransTypeMetadata, WritersGiveTheWorkedExampleAndTheReaderItsTypes) {
  LLVMContext ctx;
  auto module = Parse(ctx, kWorkedExample);
  ASSERT_TRUE(module);
  NamedMDNode* expected = module->getNamedMetadata("expected");
  // The named node lists !0 to !7 in order, so node(i) is the node written as !i in the text
  // above.
  auto node = [&](unsigned i) { return expected->getOperand(i); };

  Function* find = module->getFunction("find");
  GlobalVariable* tab = module->getNamedGlobal("tab");
  StructType* nodeTy = StructType::getTypeByName(ctx, "struct.Node");
  {
    DTransTypeManager tm(ctx);
    DTransTypeBuilder b(tm);
    // The struct is made first and gets its body afterwards, because its second field is a pointer
    // to the struct itself: pn must exist before setBody can name it. The descriptor is made after
    // the body, since it holds the field count, here 3, and one reference for each field.
    DTransStructType* n = b.getStructTy(nodeTy);
    DTransType* p8 = b.getPointerToTy(b.getIntNTy(8));
    DTransType* pn = b.getPointerToTy(n);
    n->setBody({b.getIntNTy(32), pn, tm.getOrCreateArrayType(p8, 4)});
    MDNode* descriptor = n->createMetadataStructureDescriptor();
    EXPECT_EQ(descriptor, node(0));
    // A reference is a pair of base and pointer level. Level 0 on i32 gives !{i32 0, i32 0}, while
    // the pointer to the struct gives the struct's null constant with level 1.
    EXPECT_EQ(b.getIntNTy(32)->createMetadataReference(0), node(1));
    EXPECT_EQ(pn->createMetadataReference(), node(2));
    EXPECT_EQ(p8->createMetadataReference(), node(4));
    // The reader finds struct descriptors through this named list. Without the list, initialize
    // gives a false verdict, as the first row of kReaderRows shows.
    module->getOrInsertNamedMetadata(DTransTypesMDName)->addOperand(descriptor);

    // Of the return type and the three parameters, three positions are pointers: the return value,
    // parameter 0 and parameter 2. The i32 gets no operand in the function's node and no index
    // attribute, so the node ends up with three operands instead of four.
    DTransFunctionType* signature =
        b.getFunctionType(pn, {p8, b.getIntNTy(32), b.getPointerToTy(pn)}, false);
    DTransTypeMetadataBuilder::setDTransFuncMetadata(find, signature);
    MDNode* written = TypeMetadataReader::getDTransMDNode(*find);
    ASSERT_TRUE(written);
    // A distinct node is not uniqued, so it cannot have the address of node(5), which is distinct
    // as well. The operands are uniqued and are compared one by one instead.
    EXPECT_TRUE(written->isDistinct());
    ASSERT_EQ(written->getNumOperands(), 3u);
    for (unsigned i = 0; i < 3; ++i)
      EXPECT_EQ(written->getOperand(i), node(5)->getOperand(i)) << "operand " << i;
    EXPECT_EQ(written->getOperand(2), node(6));
    const AttributeList attrs = find->getAttributes();
    // The attribute values count from 1: "1" stands for operand 0 of the function's node, "2" for
    // operand 1 and "3" for operand 2. Parameter 2 therefore leads to node(6), the struct with
    // pointer level 2.
    EXPECT_EQ(attrs.getRetAttrs().getAttribute(DTransFuncIndexAttr).getValueAsString(), "1");
    EXPECT_EQ(attrs.getParamAttrs(0).getAttribute(DTransFuncIndexAttr).getValueAsString(), "2");
    EXPECT_FALSE(attrs.getParamAttrs(1).hasAttribute(DTransFuncIndexAttr));
    EXPECT_EQ(attrs.getParamAttrs(2).getAttribute(DTransFuncIndexAttr).getValueAsString(), "3");

    MDNode* tabRef = tm.getOrCreateArrayType(pn, 8)->createMetadataReference();
    EXPECT_EQ(tabRef, node(7));
    DTransTypeMetadataBuilder::addDTransMDNode(*tab, tabRef);
  }

  // Read back by a manager of its own: the same uniqued types.
  DTransTypeManager tm(ctx);
  // This manager starts with none of the types built above, so whatever it knows after initialize
  // came from the module.
  TypeMetadataReader reader(tm);
  EXPECT_TRUE(reader.initialize(*module)) << reader.getVerdictReason();
  {
    DTransTypeBuilder b(tm);
    DTransStructType* n = tm.getStructType("struct.Node");
    ASSERT_TRUE(n);
    DTransType* pn = b.getPointerToTy(n);
    DTransType* p8 = b.getPointerToTy(b.getIntNTy(8));
    EXPECT_EQ(n->getFieldType(1), pn);
    EXPECT_EQ(n->getFieldType(2), tm.getOrCreateArrayType(p8, 4));
    // A manager gives one object for one type, so building the expected signature again and
    // comparing addresses checks the whole shape, parameters included.
    EXPECT_EQ(reader.getDTransTypeFromMD(find),
              b.getFunctionType(pn, {p8, b.getIntNTy(32), b.getPointerToTy(pn)}, false));
    EXPECT_EQ(reader.getDTransTypeFromMD(tab), tm.getOrCreateArrayType(pn, 8));
    EXPECT_EQ(Text(reader.getDTransTypeFromMD(find)),
              "%struct.Node* (i8*, i32, %struct.Node**)");
  }

  // No trace is left of a removed signature.
  DTransTypeMetadataBuilder::setDTransFuncMetadata(find, nullptr);
  // Removing the signature has to clear both halves of it, the node and the index attributes. In
  // an AttributeList, index 0 is the return value and 1 to arg_size() are the parameters, which is
  // why the loop below includes its upper bound: for three parameters it looks at 0, 1, 2 and 3.
  EXPECT_FALSE(TypeMetadataReader::getDTransMDNode(*find));
  const AttributeList attrs = find->getAttributes();
  for (unsigned index = 0; index <= find->arg_size(); ++index)
    EXPECT_FALSE(attrs.hasAttributeAtIndex(index, DTransFuncIndexAttr)) << index;
  // The writers of an opaque struct's descriptor and of a removed node.
  DTransTypeMetadataBuilder::addDTransMDNode(*tab, nullptr);
  EXPECT_FALSE(TypeMetadataReader::getDTransMDNode(*tab));
}

/// One row: a module, the verdict of initialize and what must hold after.
struct ReaderRow {
  const char* name;
  const char* ir;
  bool verdict;
  // Runs after initialize with the same manager and reader, also in rows where the verdict is
  // false, so that a row can show what remains usable then.
  std::function<void(Module&, DTransTypeManager&, TypeMetadataReader&)> check;
  // Handed to initialize as its second argument. Rows that leave it out get false.
  bool strict = false;
};

// The manager returns the same object for the same type, so the result can be compared by address
// with what a reader on that manager returns. With another manager the comparison would mean
// nothing.
DTransType* PointerToI8(DTransTypeManager& tm) {
  return tm.getOrCreatePointerType(tm.getOrCreateAtomicType(Type::getInt8Ty(tm.getContext())));
}

// The lambdas capture nothing and get all they need as arguments, because each row is parsed into
// a context that exists only while the row runs. Structs and functions are therefore looked up by
// name inside the checks.
const ReaderRow kReaderRows[] = {
    {"no zemyx.dtrans.types: false, and a non-simple function without metadata has no type",
     R"(
%struct.P = type { ptr }
define void @f(ptr %p) { ret void }
define i32 @g(i32 %x) { ret i32 %x }
)",
     false,
     [](Module& m, DTransTypeManager&, TypeMetadataReader& r) {
       EXPECT_EQ(r.getVerdictReason(), "no zemyx.dtrans.types");
       EXPECT_EQ(r.getDTransTypeFromMD(m.getFunction("f")), nullptr);
     }},
    {"count -1 for a struct with a body is ignored: the struct needs a descriptor",
     R"(
%struct.P = type { ptr }
@g = global %struct.P zeroinitializer
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.P zeroinitializer, i32 -1}
)",
     false,
     [](Module&, DTransTypeManager& tm, TypeMetadataReader& r) {
       // A count of -1 is the mark of an opaque struct and does not fit one with a body. The
       // descriptor is passed over as a whole, so the manager never makes the struct, and its
       // pointer field leaves the module incompletely described.
       EXPECT_EQ(r.getVerdictReason(), "struct %struct.P has pointer fields and no descriptor");
       EXPECT_EQ(tm.getStructType("struct.P"), nullptr);
     }},
    {"count 2 for a struct of 3 elements: a field conflict and a false verdict",
     R"(
%struct.T = type { ptr, i32, i32 }
@g = global %struct.T zeroinitializer
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.T zeroinitializer, i32 2, !1, !2}
!1 = !{i8 0, i32 1}
!2 = !{i32 0, i32 0}
)",
     false,
     [](Module&, DTransTypeManager& tm, TypeMetadataReader& r) {
       // The struct is still made, so that the conflict can be recorded on it. Field 0 has a
       // reference that would decode by itself, but getFieldType gives null for a struct in
       // conflict.
       DTransStructType* t = tm.getStructType("struct.T");
       ASSERT_TRUE(t);
       EXPECT_TRUE(t->hasFieldConflict());
       EXPECT_EQ(t->getFieldType(0), nullptr);
       EXPECT_EQ(r.getVerdictReason(), "struct %struct.T has a field conflict");
     }},
    {"pointer-free and rtti./eh. structs need no descriptor; the first is typed from the IR",
     R"(
%struct.Plain = type { i32, [2 x float], %struct.Inner }
%struct.Inner = type { i64 }
%rtti.TypeDescriptor = type { ptr, ptr }
%eh.ThrowInfo = type { i32, ptr }
@a = global %struct.Plain zeroinitializer
@b = global %rtti.TypeDescriptor zeroinitializer
@c = global %eh.ThrowInfo zeroinitializer
!zemyx.dtrans.types = !{}
)",
     true,
     [](Module&, DTransTypeManager& tm, TypeMetadataReader&) {
       // The descriptor list is present but empty, which differs from having no list: the verdict
       // can be true as long as each struct that needs a descriptor has one. Typing Plain from the
       // IR also brings in Inner, which it holds by value.
       DTransStructType* plain = tm.getStructType("struct.Plain");
       ASSERT_TRUE(plain);
       EXPECT_EQ(Text(plain->getFieldType(1)), "[2 x float]");
       EXPECT_EQ(plain->getFieldType(2), tm.getStructType("struct.Inner"));
       EXPECT_EQ(Text(tm.getStructType("struct.Inner")->getFieldType(0)), "i64");
     }},
    {"a reference naming a struct the descriptors never made has no type",
     R"(
%struct.A = type { ptr }
%struct.Unknown = type { ptr }
@g = global %struct.A zeroinitializer, !zemyx_dtrans_type !3
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.A zeroinitializer, i32 1, !1}
!1 = !{%struct.Unknown zeroinitializer, i32 1}
!3 = !{%struct.A zeroinitializer, i32 0}
)",
     false,
     [](Module& m, DTransTypeManager& tm, TypeMetadataReader& r) {
       // Decoding a reference does not create the struct it names. The field of A stays without a
       // type and puts A in conflict, yet A itself exists, so the global's level 0 reference to it
       // still decodes.
       EXPECT_TRUE(tm.getStructType("struct.A")->hasFieldConflict());
       EXPECT_EQ(tm.getStructType("struct.Unknown"), nullptr);
       EXPECT_EQ(r.getDTransTypeFromMD(m.getNamedGlobal("g")), tm.getStructType("struct.A"));
     }},
    {"an undecodable element is not remembered: the next call decodes it again",
     R"(
%struct.Later = type { i32 }
@l = global %struct.Later zeroinitializer
@g = global [4 x ptr] zeroinitializer, !zemyx_dtrans_type !1
!zemyx.dtrans.types = !{}
!1 = !{!"A", i32 4, !2}
!2 = !{%struct.Later zeroinitializer, i32 1}
)",
     true,
     [](Module& m, DTransTypeManager& tm, TypeMetadataReader& r) {
       // The reader made the pointer-free struct from the IR; a fresh
       // manager's reader has not.
       DTransTypeManager fresh(m.getContext());
       // This reader is used without initialize, so its manager knows no struct. The first decode
       // fails at the element. Once the struct is made, the same node must give a type, which it
       // could not do if the failure were kept from one call to the next.
       TypeMetadataReader second(fresh);
       GlobalVariable* g = m.getNamedGlobal("g");
       MDNode* ref = TypeMetadataReader::getDTransMDNode(*g);
       EXPECT_EQ(second.decodeMDNode(ref), nullptr);
       fresh.getOrCreateStructType(StructType::getTypeByName(m.getContext(), "struct.Later"));
       EXPECT_EQ(Text(second.decodeMDNode(ref)), "[4 x %struct.Later*]");
       EXPECT_EQ(Text(r.getDTransTypeFromMD(g)), "[4 x %struct.Later*]");
       (void)tm;
     }},
    {"a pointer parameter without an index attribute, or with a bad one, is a pointer to i8",
     R"(
%struct.S = type { ptr }
define ptr @f(ptr "zemyx_dtrans_func_index"="1" %good, ptr %none, ptr "zemyx_dtrans_func_index"="abc" %text, ptr "zemyx_dtrans_func_index"="-1" %negative, ptr "zemyx_dtrans_func_index"="1234567890123456789012345" %long, ptr "zemyx_dtrans_func_index"="9" %beyond, ptr "zemyx_dtrans_func_index"="0" %zero) !zemyx.dtrans.func.type !2 {
  ret ptr null
}
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.S zeroinitializer, i32 1, !1}
!1 = !{%struct.S zeroinitializer, i32 1}
!2 = distinct !{!1}
)",
     true,
     [](Module& m, DTransTypeManager& tm, TypeMetadataReader& r) {
       // The node has a single operand, so "1" is the only usable index. The others are absent,
       // not a number, negative, too long for an integer, past the end (9 of 1) or zero, where
       // counting starts at 1. Each falls back by itself: the good parameter keeps its type and
       // the function keeps its signature. The return value has no attribute and falls back too.
       auto* f = cast<DTransFunctionType>(r.getDTransTypeFromMD(m.getFunction("f")));
       ASSERT_EQ(f->getNumArgs(), 7u);
       EXPECT_EQ(Text(f->getArgType(0)), "%struct.S*");
       for (unsigned i = 1; i < 7; ++i)
         EXPECT_EQ(f->getArgType(i), PointerToI8(tm)) << "parameter " << i;
       EXPECT_EQ(f->getReturnType(), PointerToI8(tm));
     }},
    {"functions of one signature read their own nodes; other index attributes, other positions",
     R"(
%struct.A = type { ptr }
%struct.B = type { ptr }
%struct.V = type { i32 }
define ptr @f(ptr "zemyx_dtrans_func_index"="1" %p, %struct.V %v, ptr "zemyx_dtrans_func_index"="2" %q) !zemyx.dtrans.func.type !5 {
  ret ptr null
}
define ptr @g(ptr "zemyx_dtrans_func_index"="1" %p, %struct.V %v, ptr "zemyx_dtrans_func_index"="2" %q) !zemyx.dtrans.func.type !6 {
  ret ptr null
}
define ptr @h(ptr "zemyx_dtrans_func_index"="2" %p, %struct.V %v, ptr "zemyx_dtrans_func_index"="1" %q) !zemyx.dtrans.func.type !5 {
  ret ptr null
}
!zemyx.dtrans.types = !{!0, !1}
!0 = !{!"S", %struct.A zeroinitializer, i32 1, !3}
!1 = !{!"S", %struct.B zeroinitializer, i32 1, !3}
!3 = !{i8 0, i32 1}
!5 = distinct !{!7, !8}
!6 = distinct !{!8, !7}
!7 = !{%struct.A zeroinitializer, i32 1}
!8 = !{%struct.B zeroinitializer, i32 1}
)",
     true,
     [](Module& m, DTransTypeManager&, TypeMetadataReader& r) {
       // f and g agree in IR type and attributes and differ only in their nodes, so an answer kept
       // by signature and attributes alone would give g the type of f. h has f's node with the
       // indices swapped: its first parameter reads operand 1, struct B, and its last reads
       // operand 0, struct A. That makes it the signature of g, and the two types are one object.
       auto type = [&](const char* name) { return r.getDTransTypeFromMD(m.getFunction(name)); };
       EXPECT_EQ(Text(type("f")), "i8* (%struct.A*, %struct.V, %struct.B*)");
       EXPECT_EQ(Text(type("g")), "i8* (%struct.B*, %struct.V, %struct.A*)");
       EXPECT_EQ(type("g"), type("h"));
       // A by-value struct is asked for by its name at every decode.
       Function* f = m.getFunction("f");
       // f was decoded above while the struct was still named struct.V. Decoding it again after
       // the rename has to give the new name in the middle parameter, and the two pointer
       // parameters stay as they were.
       cast<StructType>(f->getArg(1)->getType())->setName("struct.W");
       EXPECT_EQ(Text(r.decodeDTransFuncType(*f, *f->getMetadata(DTransFuncTypeMDKind))),
                 "i8* (%struct.A*, %struct.W, %struct.B*)");
     }},
    {"a struct grown past its in-place fields by a later descriptor keeps the fields it had",
     R"(
%struct.W = type { ptr, ptr, ptr, ptr, ptr, ptr }
@g = global %struct.W zeroinitializer
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.W zeroinitializer, i32 6, !1, !1, !1, !1, !1, !2}
!1 = !{i8 0, i32 1}
!2 = !{%struct.W zeroinitializer, i32 1}
)",
     true,
     [](Module& m, DTransTypeManager& tm, TypeMetadataReader& r) {
       DTransStructType* w = tm.getStructType("struct.W");
       ASSERT_TRUE(w);
       ASSERT_EQ(w->getNumFields(), 6u);
       // A second descriptor of twelve fields: the struct grows to twelve
       // (a conflict), and its first six fields keep their types.
       LLVMContext& ctx = m.getContext();
       StructType* irW = StructType::getTypeByName(ctx, "struct.W");
       NamedMDNode* types = TypeMetadataReader::getDTransTypesMetadata(m);
       // Operands 0 to 2 of a descriptor are the tag, the struct's null constant and the count, so
       // operand 3 is the reference of the first field, here a pointer to i8.
       MDNode* field = cast<MDNode>(types->getOperand(0)->getOperand(3));
       std::vector<Metadata*> ops = {
           MDString::get(ctx, "S"), ConstantAsMetadata::get(Constant::getNullValue(irW)),
           ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(ctx), 12))};
       ops.insert(ops.end(), 12, field);
       types->addOperand(MDNode::get(ctx, ops));
       // The manager still holds the struct from the first initialize, and the list now has two
       // descriptors for it: six fields, which fits the IR, and twelve, which does not.
       EXPECT_FALSE(r.initialize(m));
       EXPECT_EQ(r.getVerdictReason(), "struct %struct.W has a field conflict");
       // Growing must happen inside the same object. Other types point to this struct, field 5 of
       // the struct itself among them, and a replacement would leave them with the old one.
       ASSERT_EQ(tm.getStructType("struct.W"), w);
       ASSERT_EQ(w->getNumFields(), 12u);
       // (getFieldType answers nothing for a struct in conflict.)
       for (unsigned i = 0; i != 5; ++i)
         EXPECT_EQ(Text(w->getField(i).getType()), "i8*") << "field " << i;
       // The second descriptor calls this field a pointer to i8 like the rest. The type from the
       // first descriptor stays, which shows that the fields were kept and not filled in again.
       EXPECT_EQ(Text(w->getField(5).getType()), "%struct.W*");
       for (unsigned i = 6; i != 12; ++i)
         EXPECT_EQ(w->getField(i).size(), 0u) << "field " << i;
     }},
    {"strict: a completely described module stays complete",
     R"(
%struct.S = type { ptr }
%struct.Plain = type { i32 }
@g = global %struct.S zeroinitializer
@h = global %struct.Plain zeroinitializer
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.S zeroinitializer, i32 1, !1}
!1 = !{%struct.Plain zeroinitializer, i32 1}
)",
     true, [](Module&, DTransTypeManager&, TypeMetadataReader&) {}, /*strict=*/true},
    {"descriptors of no struct constant or with no integer count are ignored",
     R"(
%struct.P = type { ptr }
@g = global %struct.P zeroinitializer
!zemyx.dtrans.types = !{!0, !1, !2, !3}
!0 = !{!"S", i32 0, i32 1, !4}
!1 = !{!"S", %struct.P zeroinitializer, !"one", !4}
!2 = !{!"X", %struct.P zeroinitializer, i32 1, !4}
!3 = !{!"S", %struct.P zeroinitializer}
!4 = !{i8 0, i32 1}
)",
     false,
     [](Module&, DTransTypeManager& tm, TypeMetadataReader&) {
       // Each of the four descriptors breaks one condition: an i32 where the struct constant
       // belongs, a string as the count, a tag other than "S", and no count at all. One of them
       // accepted by mistake would make the struct and this pointer non-null.
       EXPECT_EQ(tm.getStructType("struct.P"), nullptr);
     }},
    {"references of pointer, array or vector constants have no type",
     R"(
@a = global ptr null, !zemyx_dtrans_type !1
@b = global [2 x i32] zeroinitializer, !zemyx_dtrans_type !2
@c = global <2 x i32> zeroinitializer, !zemyx_dtrans_type !3
@d = global i32 0, !zemyx_dtrans_type !4
!zemyx.dtrans.types = !{}
!1 = !{ptr null, i32 0}
!2 = !{[2 x i32] zeroinitializer, i32 0}
!3 = !{<2 x i32> zeroinitializer, i32 0}
!4 = !{i32 0, i32 0}
)",
     true,
     [](Module& m, DTransTypeManager&, TypeMetadataReader& r) {
       // Arrays and vectors have tagged nodes of their own ("A" and "V"), and a pointer is written
       // as a base with a level, so constants of these types are no valid base. The verdict stays
       // true, since a global's undecodable reference does not count against the struct
       // descriptors.
       for (const char* name : {"a", "b", "c"})
         EXPECT_EQ(r.getDTransTypeFromMD(m.getNamedGlobal(name)), nullptr) << name;
       EXPECT_EQ(Text(r.getDTransTypeFromMD(m.getNamedGlobal("d"))), "i32");
     }},
    {"metadata that no longer fits its value gives no type, never a wrong one",
     R"(
%struct.S = type { ptr }
@g = global i64 0, !zemyx_dtrans_type !1
@h = global ptr null, !zemyx_dtrans_type !3
define void @f() {
  %slot = alloca [2 x ptr], !zemyx_dtrans_type !2
  %fits = alloca [4 x ptr], !zemyx_dtrans_type !2
  %call = call i32 @g2(i32 1), !zemyx_dtrans_type !4
  ret void
}
declare i32 @g2(i32)
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.S zeroinitializer, i32 1, !3}
!1 = !{%struct.S zeroinitializer, i32 0}
!2 = !{!"A", i32 4, !3}
!3 = !{%struct.S zeroinitializer, i32 1}
!4 = !{!"F", i1 false, i32 0, !5}
!5 = !{i32 0, i32 0}
)",
     true,
     [](Module& m, DTransTypeManager&, TypeMetadataReader& r) {
       // The node decodes to %struct.S, but the global is an i64. The reader compares the decoded
       // type with the type of the value and gives null when they disagree.
       EXPECT_EQ(r.getDTransTypeFromMD(m.getNamedGlobal("g")), nullptr);
       EXPECT_EQ(Text(r.getDTransTypeFromMD(m.getNamedGlobal("h"))), "%struct.S*");
       std::map<std::string, std::string> found;
       // The return instruction has no name and is skipped. Text turns a null type into "null", so
       // rows with and without a type can share one map.
       for (Instruction& i : instructions(*m.getFunction("f")))
         if (i.hasName())
           found[i.getName().str()] = Text(r.getDTransTypeFromMD(&i));
       // Both allocas carry the same node, an array of 4. It is refused for the alloca of 2
       // elements and accepted for the alloca of 4, so the outcome belongs to the pair of node and
       // value and must not be remembered for the node alone.
       EXPECT_EQ(found["slot"], "null");
       EXPECT_EQ(found["fits"], "[4 x %struct.S*]");
       EXPECT_EQ(found["call"], "null") << "no parameter where the call has one";
     }},
    {"an instruction's type is checked against the struct's name at every query: a rename in "
     "between changes the answer, a rename back restores it",
     R"(
%struct.S = type { ptr }
define void @f() {
  %whole = alloca %struct.S, !zemyx_dtrans_type !1
  %again = alloca %struct.S, !zemyx_dtrans_type !1
  %pointer = alloca ptr, !zemyx_dtrans_type !3
  ret void
}
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.S zeroinitializer, i32 1, !3}
!1 = !{%struct.S zeroinitializer, i32 0}
!3 = !{%struct.S zeroinitializer, i32 1}
)",
     true,
     [](Module& m, DTransTypeManager&, TypeMetadataReader& r) {
       // The instructions are collected once by name. Renaming the struct does not touch them, so
       // the same pointers serve before, between and after the renames.
       std::map<std::string, Instruction*> byName;
       for (Instruction& i : instructions(*m.getFunction("f")))
         if (i.hasName())
           byName[i.getName().str()] = &i;
       auto query = [&](const char* name) { return Text(r.getDTransTypeFromMD(byName[name])); };
       EXPECT_EQ(query("whole"), "%struct.S");
       EXPECT_EQ(query("pointer"), "%struct.S*");
       StructType* s = StructType::getTypeByName(m.getContext(), "struct.S");
       ASSERT_NE(s, nullptr);
       // The alloca's type and the constant inside the node are the same StructType, so both
       // change their name at once, while the manager knows the struct as struct.S. The first
       // answers for %whole and %pointer were given before the rename and must not simply be
       // repeated.
       s->setName("struct.R");
       EXPECT_EQ(query("whole"), "null") << "the node names a struct the value's type no longer is";
       EXPECT_EQ(query("again"), "null") << "the same node on another value";
       EXPECT_EQ(query("pointer"), "%struct.S*") << "a pointer fits whatever it points to";
       // The old name is free again at this point. Had another struct taken it meanwhile, LLVM
       // would add a suffix and the queries below would not find their struct.
       s->setName("struct.S");
       EXPECT_EQ(query("whole"), "%struct.S");
       EXPECT_EQ(query("again"), "%struct.S");
     }},
};

// Each row gets a context of its own. Struct names are unique within a context, and several rows
// define %struct.P or %struct.S: in a shared context the later ones would be given a suffix, and
// the lookups by name would miss them.
TEST(DTransTypeMetadata, ReaderVerdictsAndDecoding) {
  for (const ReaderRow& row : kReaderRows) {
    SCOPED_TRACE(row.name);
    LLVMContext ctx;
    auto module = Parse(ctx, row.ir);
    ASSERT_TRUE(module);
    DTransTypeManager tm(ctx);
    TypeMetadataReader reader(tm);
    EXPECT_EQ(reader.initialize(*module, row.strict), row.verdict) << reader.getVerdictReason();
    // The verdict is compared before this call because a check may run initialize again and change
    // the reason. A failed ASSERT inside a check leaves only that lambda, so the following rows
    // still run.
    row.check(*module, tm, reader);
  }
}

TEST(DTransTypeMetadata, StrictCheckOptionIsHiddenAndOnByDefault) {
  auto& options = cl::getRegisteredOptions();
  // Indexing the option map with an unknown name adds an empty entry and gives null, hence the
  // ASSERT before the first use. The cast relies on the option being a cl::opt<bool>; the map
  // holds only the base class.
  auto* strict = static_cast<cl::opt<bool>*>(options["dtrans-typemetadatareader-strict-check"]);
  ASSERT_TRUE(strict);
  EXPECT_TRUE(*strict);
  EXPECT_EQ(strict->getOptionHiddenFlag(), cl::Hidden);
  EXPECT_EQ(strict->HelpStr, "verify that DTrans metadata was collected for all structures");
}

// An opaque struct's descriptor (count -1) can only be made in memory:
// textual IR has no constant of an opaque type.
TEST(DTransTypeMetadata, OpaqueDescriptorGivesAnOpaqueStruct) {
  LLVMContext ctx;
  // The global is external because a value of an opaque type cannot have an initializer.
  auto module = Parse(ctx, "%struct.O = type opaque\n@g = external global %struct.O\n");
  StructType* o = StructType::getTypeByName(ctx, "struct.O");
  {
    DTransTypeManager tm(ctx);
    MDNode* descriptor = tm.getOrCreateStructType(o)->createMetadataStructureDescriptor();
    ASSERT_TRUE(descriptor);
    // Operand 2 is the count. It is read with its sign, since -1 is the value that marks the
    // struct as opaque.
    EXPECT_EQ(mdconst::extract<ConstantInt>(descriptor->getOperand(2))->getSExtValue(), -1);
    module->getOrInsertNamedMetadata(DTransTypesMDName)->addOperand(descriptor);
  }
  // As in the worked example, a new manager makes sure that the opaque struct comes from the
  // descriptor and not from the manager that wrote it.
  DTransTypeManager tm(ctx);
  TypeMetadataReader reader(tm);
  EXPECT_TRUE(reader.initialize(*module)) << reader.getVerdictReason();
  ASSERT_TRUE(tm.getStructType("struct.O"));
  EXPECT_TRUE(tm.getStructType("struct.O")->isOpaque());
}

/// A module whose descriptor list is `descriptors` and one global carrying
/// reference `ref` (a metadata node name of `nodes`).
struct HostileRow {
  const char* name;
  // A string of its own and not a pointer to a literal, because Chain and FailingDag build their
  // text at run time. The module must define @g, whose type the test asks for.
  std::string ir;
};

// Chain(3) gives !1 = !{!2, i32 1}, !2 = !{!3, i32 1} and !3 = !{i8 0, i32 1}: two wrappers around
// a pointer to i8. Each node is well formed by itself.
std::string Chain(unsigned depth) {
  // !1 wraps !2 wraps ... : deeper than any front end nests.
  std::string ir = "@g = global ptr null, !zemyx_dtrans_type !1\n!zemyx.dtrans.types = !{}\n";
  for (unsigned i = 1; i < depth; ++i)
    ir += (Twine("!") + Twine(i) + " = !{!" + Twine(i + 1) + ", i32 1}\n").str();
  ir += (Twine("!") + Twine(depth) + " = !{i8 0, i32 1}\n").str();
  return ir;
}

// FailingDag(3) makes !1 with !2 twice, !2 with !3 twice, and !3 with an unknown tag. Without a
// memory the walk visits 1 + 2 + 4 = 7 nodes, and at 64 levels it would not end in practice. Both
// operands are the same node, so a failure remembered per node within one decode leaves 64 visits.
std::string FailingDag(unsigned levels) {
  // Every node references the next twice; the last does not decode. With
  // no memory of failures this takes 2^levels steps.
  std::string ir = "@g = global ptr null, !zemyx_dtrans_type !1\n!zemyx.dtrans.types = !{}\n";
  for (unsigned i = 1; i < levels; ++i)
    ir += (Twine("!") + Twine(i) + " = !{!\"L\", i32 2, !" + Twine(i + 1) + ", !" + Twine(i + 1) +
           "}\n")
              .str();
  ir += (Twine("!") + Twine(levels) + " = !{!\"nothing\", i32 0}\n").str();
  return ir;
}

// No clock is read. A decoder that follows a cycle or repeats the failing references shows itself
// by not finishing.
TEST(DTransTypeMetadata, HostileShapesEndAtNoTypeInBoundedTime) {
  // The numbers sit next to a limit or just past an integer width. Level 65 is one more than the
  // 64 accepted further down. The level 36893488147419103232 is 2^65, which becomes 0 when cut to
  // 64 bits. The count 4294967300 becomes 4 when cut to 32 bits and would then fit the array of 4,
  // so a reader that narrows before it compares would return a type here.
  const HostileRow rows[] = {
      {"a level of 2^31-1", "@g = global ptr null, !zemyx_dtrans_type !1\n"
                            "!zemyx.dtrans.types = !{}\n!1 = !{i8 0, i32 2147483647}\n"},
      {"a level of 65", "@g = global ptr null, !zemyx_dtrans_type !1\n"
                        "!zemyx.dtrans.types = !{}\n!1 = !{i8 0, i32 65}\n"},
      {"a negative level", "@g = global ptr null, !zemyx_dtrans_type !1\n"
                           "!zemyx.dtrans.types = !{}\n!1 = !{!\"void\", i32 -1}\n"},
      {"a level beyond 64 bits", "@g = global ptr null, !zemyx_dtrans_type !1\n"
                                 "!zemyx.dtrans.types = !{}\n!1 = !{i8 0, i128 36893488147419103232}\n"},
      {"a wrapper of 65 levels around a node",
       "@g = global ptr null, !zemyx_dtrans_type !1\n!zemyx.dtrans.types = !{}\n"
       "!1 = !{!2, i32 65}\n!2 = !{i8 0, i32 1}\n"},
      {"a distinct node naming itself", "@g = global ptr null, !zemyx_dtrans_type !1\n"
                                        "!zemyx.dtrans.types = !{}\n!1 = distinct !{!1, i32 1}\n"},
      {"two nodes naming each other",
       "@g = global ptr null, !zemyx_dtrans_type !1\n!zemyx.dtrans.types = !{}\n"
       "!1 = distinct !{!\"A\", i32 2, !2}\n!2 = distinct !{!1, i32 1}\n"},
      {"a DAG of repeated failing references", FailingDag(64)},
      {"a chain deeper than the decoder goes", Chain(20000)},
      {"a literal struct claiming 2^31-1 fields", "@g = global ptr null, !zemyx_dtrans_type !1\n"
                                                  "!zemyx.dtrans.types = !{}\n"
                                                  "!1 = !{!\"L\", i32 2147483647, !2}\n!2 = !{i8 0, i32 0}\n"},
      {"a function claiming 2^32-1 parameters", "@g = global ptr null, !zemyx_dtrans_type !1\n"
                                                "!zemyx.dtrans.types = !{}\n"
                                                "!1 = !{!\"F\", i1 0, i32 -1, !2}\n!2 = !{i8 0, i32 0}\n"},
      // Counts wider than 32 bits whose low bits are the global's own count.
      {"an array count of 2^32+4 on an array of 4",
       "@g = global [4 x i32] zeroinitializer, !zemyx_dtrans_type !1\n!zemyx.dtrans.types = !{}\n"
       "!1 = !{!\"A\", i64 4294967300, !2}\n!2 = !{i32 0, i32 0}\n"},
      {"an array count of 2^64-1 on an array of 2^32-1",
       "@g = global [4294967295 x i8] zeroinitializer, !zemyx_dtrans_type !1\n"
       "!zemyx.dtrans.types = !{}\n!1 = !{!\"A\", i64 -1, !2}\n!2 = !{i8 0, i32 0}\n"},
      {"an array count of 2^63 on an array of none",
       "@g = global [0 x i32] zeroinitializer, !zemyx_dtrans_type !1\n!zemyx.dtrans.types = !{}\n"
       "!1 = !{!\"A\", i64 -9223372036854775808, !2}\n!2 = !{i32 0, i32 0}\n"},
      {"a vector count of 2^32+2 on a vector of 2",
       "@g = global <2 x i32> zeroinitializer, !zemyx_dtrans_type !1\n!zemyx.dtrans.types = !{}\n"
       "!1 = !{!\"V\", i128 4294967298, !2}\n!2 = !{i32 0, i32 0}\n"},
      {"a descriptor counting 2^32+1 fields of a struct of one",
       "%struct.S = type { ptr }\n@g = global %struct.S zeroinitializer, !zemyx_dtrans_type !1\n"
       "!zemyx.dtrans.types = !{!0}\n!0 = !{!\"S\", %struct.S zeroinitializer, i64 4294967297, !2}\n"
       "!1 = !{%struct.S zeroinitializer, i32 0}\n!2 = !{i8 0, i32 1}\n"},
      {"a function node counting 2^32+1 parameters of one",
       "@g = global ptr null, !zemyx_dtrans_type !1\n!zemyx.dtrans.types = !{}\n"
       "!1 = !{!3, i32 1}\n!3 = !{!\"F\", i1 0, i64 4294967297, !2, !2}\n!2 = !{i8 0, i32 0}\n"},
  };
  for (const HostileRow& row : rows) {
    SCOPED_TRACE(row.name);
    LLVMContext ctx;
    auto module = Parse(ctx, row.ir);
    ASSERT_TRUE(module);
    DTransTypeManager tm(ctx);
    TypeMetadataReader reader(tm);
    // The verdict is left unchecked in this loop; what each row must show is that @g gets no type.
    reader.initialize(*module);
    EXPECT_EQ(reader.getDTransTypeFromMD(module->getNamedGlobal("g")), nullptr);
  }

  // A descriptor claiming 2^31-1 fields with none: the struct grows to the
  // operands it has, and the verdict is false.
  LLVMContext ctx;
  auto module = Parse(ctx, "%struct.S = type { ptr }\n@g = global %struct.S zeroinitializer\n"
                           "!zemyx.dtrans.types = !{!0}\n"
                           "!0 = !{!\"S\", %struct.S zeroinitializer, i32 2147483647}\n");
  ASSERT_TRUE(module);
  DTransTypeManager tm(ctx);
  TypeMetadataReader reader(tm);
  EXPECT_FALSE(reader.initialize(*module));
  // This count still fits in 32 bits, and the struct is made and marked as conflicting. The row
  // above with 2^32+1 fields differs: there the reference to the struct has no type.
  ASSERT_TRUE(tm.getStructType("struct.S"));
  // One field, as many as the IR struct has elements. The claimed count must not decide how much
  // is allocated.
  EXPECT_EQ(tm.getStructType("struct.S")->getNumFields(), 1u);
  EXPECT_TRUE(tm.getStructType("struct.S")->hasFieldConflict());
}

// References nested as deep as the decoder goes (512 nodes: arrays, literal
// structs and pointers around a pointer to i8) decode on a 128 KiB stack, and
// one more node gives no type: the decoder keeps no frame per node.
TEST(DTransTypeMetadata, DeepestReferencesDecodeOnASmallStack) {
  // The two depths lie on either side of the limit, so the test fails if the limit moves in either
  // direction.
  for (unsigned depth : {512u, 513u}) {
    SCOPED_TRACE(depth);
    LLVMContext ctx;
    Module module("deep", ctx);
    Type* ptr = PointerType::get(ctx, 0);
    auto* g = new GlobalVariable(module, ptr, false, GlobalValue::ExternalLinkage,
                                 ConstantPointerNull::get(cast<PointerType>(ptr)), "g");
    // The list may stay empty, since the module has no named struct to describe, but it has to
    // exist for initialize to find it.
    module.getOrInsertNamedMetadata(DTransTypesMDName);
    auto i32 = [&](int64_t v) {
      return ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(ctx), v));
    };
    // Innermost first, so that every node is complete when it is made.
    MDNode* node =
        MDNode::get(ctx, {ConstantAsMetadata::get(ConstantInt::get(Type::getInt8Ty(ctx), 0)), i32(1)});
    // The innermost node and the one put on the global are made outside the loop, so the loop adds
    // depth - 2 nodes. For 512 that is 1 + 510 + 1.
    for (unsigned i = 1; i + 1 < depth; ++i) {
      // The kinds alternate so that no pointer node directly wraps another. Pointer levels
      // therefore do not pile up towards their own limit of 64, and the nesting depth alone
      // decides the outcome.
      switch (i % 3) {
      case 0:
        node = MDNode::get(ctx, {MDString::get(ctx, "A"), i32(2), node});
        break;
      case 1:
        node = MDNode::get(ctx, {MDString::get(ctx, "L"), i32(1), node});
        break;
      default:
        node = MDNode::get(ctx, {node, i32(1)});
      }
    }
    // The global is a ptr, so the outermost node has to be a pointer level for the reference to
    // fit its value.
    g->setMetadata(DTransTypeMDKind, MDNode::get(ctx, {node, i32(1)}));

    DTransTypeManager tm(ctx);
    TypeMetadataReader reader(tm);
    DTransType* type = nullptr;
    // Both the initialize and the query run on the small stack, and the result comes out through
    // the captured variable. Printing and the assertions are left for afterwards, on the ordinary
    // stack.
    ZemyxTest::runOnStackOf(128 * 1024, [&] {
      reader.initialize(module);
      type = reader.getDTransTypeFromMD(g);
    });
    // For 512 the last node of the loop has i = 510, an array; 509 is a pointer, 508 a struct and
    // 507 an array again. The stars of pointers are printed behind their base, so the text begins
    // with array, struct, array.
    if (depth == 512) {
      ASSERT_TRUE(type);
      // The outermost levels, as made from the outermost nodes.
      EXPECT_EQ(Text(type).substr(0, 12), "[2 x { [2 x ");
    } else {
      EXPECT_EQ(type, nullptr);
    }
  }
}

// A level of exactly 64 is still a type.
TEST(DTransTypeMetadata, SixtyFourPointerLevelsDecode) {
  LLVMContext ctx;
  auto module = Parse(ctx, "@g = global ptr null, !zemyx_dtrans_type !1\n!zemyx.dtrans.types = !{}\n"
                           "!1 = !{i8 0, i32 64}\n");
  DTransTypeManager tm(ctx);
  TypeMetadataReader reader(tm);
  reader.initialize(*module);
  // All 64 stars must be there: the level is taken as it is and not cut down to something smaller.
  EXPECT_EQ(Text(reader.getDTransTypeFromMD(module->getNamedGlobal("g"))),
            "i8" + std::string(64, '*'));
}

} // namespace

// The function table answers every function the same whatever the order
// of the queries: in module order (read in turn), backwards, by strides,
// the same function twice, between queries of other values, after a second
// initialize, and for a function made after initialize (from its metadata).
TEST(DTransTypeMetadata, FunctionTableAnswersInAnyOrder) {
  // A multiple of the four shapes, so each shape occurs six times, and a number without a common
  // factor with 7, which the strided order below depends on.
  constexpr unsigned kFunctions = 24;
  std::string ir = R"(
%struct.T = type { ptr, i64 }
@g = global ptr null, !zemyx_dtrans_type !1
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.T zeroinitializer, i32 2, !1, !4}
!1 = !{%struct.T zeroinitializer, i32 1}
!2 = !{%struct.T zeroinitializer, i32 2}
!3 = !{i8 0, i32 1}
!4 = !{i64 0, i32 0}
)";
  // Four shapes in turn: pointer levels 1 and 2; 2 and i8*; no metadata
  // and no pointer; an entry that does not fit its pointer position.
  for (unsigned k = 0; k != kFunctions; ++k) {
    const std::string name = "@f" + std::to_string(k);
    // The function nodes are numbered from 10 to 33 and so stay clear of !0 to !4 in the header.
    const std::string node = "!" + std::to_string(10 + k);
    switch (k % 4) {
    case 0:
      // Index 1 on the return value picks !1, level 1, and index 2 on the parameter picks !2,
      // level 2: %struct.T* (%struct.T**, i64).
      ir += "define \"zemyx_dtrans_func_index\"=\"1\" ptr " + name +
            "(ptr \"zemyx_dtrans_func_index\"=\"2\" %p, i64 %n) !zemyx.dtrans.func.type " + node +
            " { ret ptr %p }\n" + node + " = distinct !{!1, !2}\n";
      break;
    case 1:
      ir += "define \"zemyx_dtrans_func_index\"=\"1\" ptr " + name +
            "(ptr \"zemyx_dtrans_func_index\"=\"2\" %p) !zemyx.dtrans.func.type " + node +
            " { ret ptr %p }\n" + node + " = distinct !{!2, !3}\n";
      break;
    case 2:
      ir += "define i64 " + name + "(i64 %n) { ret i64 %n }\n";
      break;
    default:
      // The only entry is !4, an i64 with level 0. It decodes, but the return value is a pointer,
      // so the entry is dropped and the position becomes i8*, as does the parameter without an
      // index.
      ir += "define \"zemyx_dtrans_func_index\"=\"1\" ptr " + name +
            "(ptr %p) !zemyx.dtrans.func.type " + node + " { ret ptr %p }\n" + node +
            " = distinct !{!4}\n";
    }
  }
  LLVMContext ctx;
  auto module = Parse(ctx, ir);
  ASSERT_TRUE(module);
  std::vector<Function*> functions;
  for (Function& function : *module)
    functions.push_back(&function);
  // There are no declarations in the text, so module order is the order of writing and
  // functions[k] is @f followed by k.
  ASSERT_EQ(functions.size(), kFunctions);

  DTransTypeManager tm(ctx);
  TypeMetadataReader reader(tm);
  ASSERT_TRUE(reader.initialize(*module)) << reader.getVerdictReason();
  // These first answers, taken in module order, are what all later orders are compared with. The
  // texts below tie one function of each shape to a fixed result, so that the comparison does not
  // merely repeat a wrong answer; number 20 has shape 0 again, far from the start.
  std::vector<DTransType*> expected;
  for (Function* function : functions)
    expected.push_back(reader.getDTransTypeFromMD(function));
  EXPECT_EQ(Text(expected[0]), "%struct.T* (%struct.T**, i64)");
  EXPECT_EQ(Text(expected[1]), "%struct.T** (i8*)");
  EXPECT_EQ(Text(expected[2]), "i64 (i64)");
  EXPECT_EQ(Text(expected[3]), "i8* (i8*)");
  EXPECT_EQ(Text(expected[20]), "%struct.T* (%struct.T**, i64)");

  auto check = [&](const std::string& order, const std::vector<unsigned>& indices) {
    SCOPED_TRACE(order);
    for (unsigned index : indices)
      EXPECT_EQ(reader.getDTransTypeFromMD(functions[index]), expected[index]) << "f" << index;
  };
  std::vector<unsigned> backwards, strided, twice, between;
  // Tests before it decrements, so the unsigned counter gives 23 down to 0 and the loop ends
  // without using a wrapped value.
  for (unsigned k = kFunctions; k-- != 0;)
    backwards.push_back(k);
  // Since 7 and 24 have no common factor, k * 7 % 24 reaches each function once: 0, 7, 14, 21, 4,
  // 11 and so on.
  for (unsigned k = 0; k != kFunctions; ++k)
    strided.push_back(k * 7 % kFunctions);
  for (unsigned k = 0; k != kFunctions; ++k)
    twice.insert(twice.end(), {k, k});
  check("backwards", backwards);
  check("strided", strided);
  check("twice", twice);
  // Asks for the global before each single function. The list is cleared every time so that check
  // makes exactly one function query between two global queries.
  for (unsigned k = 0; k != kFunctions; ++k) {
    EXPECT_EQ(Text(reader.getDTransTypeFromMD(module->getNamedGlobal("g"))), "%struct.T*");
    between.push_back(k);
    check("between", between);
    between.clear();
  }
  check("the last, then from the start", {kFunctions - 1, 0, 1, 2});

  // A function made after initialize is not in the table: its metadata
  // answers.
  Function* late = Function::Create(functions[0]->getFunctionType(), GlobalValue::ExternalLinkage,
                                    "late", *module);
  // Both halves are copied, because the node alone does not say which position uses which operand.
  // Without the index attributes the pointer positions would come out as i8*.
  late->setAttributes(functions[0]->getAttributes());
  late->setMetadata("zemyx.dtrans.func.type", functions[0]->getMetadata("zemyx.dtrans.func.type"));
  EXPECT_EQ(reader.getDTransTypeFromMD(late), expected[0]);
  check("after the late function", {0, 1, 2, 3});

  // The same reader and manager are used again, so the types recorded in expected are still the
  // objects to compare with.
  ASSERT_TRUE(reader.initialize(*module)) << reader.getVerdictReason();
  // Function::Create put the new function at the end of the module, so appending it here keeps the
  // vector in module order.
  functions.push_back(late);
  expected.push_back(expected[0]);
  std::vector<unsigned> all;
  for (unsigned k = 0; k != functions.size(); ++k)
    all.push_back(k);
  check("again, in module order", all);
  check("again, strided", strided);

  // The module changed after initialize: a function moved to the end and
  // one erased. A walk in the new order, and one after initialize again,
  // answer every function as before.
  std::map<const Function*, DTransType*> byFunction;
  // From here on a position in the vector no longer tells the place in the module, so the expected
  // types are keyed by the function itself.
  for (unsigned k = 0; k != functions.size(); ++k)
    byFunction[functions[k]] = expected[k];
  auto walk = [&](const char* what) {
    SCOPED_TRACE(what);
    for (Function& function : *module)
      EXPECT_EQ(reader.getDTransTypeFromMD(&function), byFunction.at(&function))
          << function.getName().str();
  };
  // removeFromParent only unlinks the function, and the next line hands it back to the module.
  // eraseFromParent destroys function 9: its pointer stays in the vector and as a key in the map
  // but must not be used any more. That is why the checks below walk the module's own list and no
  // longer the vector.
  functions[5]->removeFromParent();
  module->getFunctionList().push_back(functions[5]);
  functions[9]->eraseFromParent();
  walk("one moved, one erased");
  walk("the same walk again");
  ASSERT_TRUE(reader.initialize(*module)) << reader.getVerdictReason();
  walk("initialized again");
}

// Each compiling thread has its own context, manager and reader; nothing of
// the library is shared between them (run under ThreadSanitizer).
TEST(DTransTypeMetadata, ReadersOnManyThreadsShareNothing) {
  const char* const ir = R"(
%struct.L = type { ptr, i64, [2 x ptr] }
@head = global ptr null, !zemyx_dtrans_type !2
define "zemyx_dtrans_func_index"="1" ptr @next(ptr "zemyx_dtrans_func_index"="1" %l) !zemyx.dtrans.func.type !4 {
  %slot = alloca ptr, !zemyx_dtrans_type !2
  ret ptr %l
}
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.L zeroinitializer, i32 3, !2, !1, !3}
!1 = !{i64 0, i32 0}
!2 = !{%struct.L zeroinitializer, i32 1}
!3 = !{!"A", i32 2, !5}
!4 = distinct !{!2}
!5 = !{i8 0, i32 1}
)";
  constexpr int kThreads = 8;
  // Sized before the threads start and not resized afterwards. Each thread writes only its own
  // element, so no lock is needed.
  std::vector<std::string> seen(kThreads);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop variable changes while the threads run; the
  // rest is shared by reference and outlives the threads, which are joined below.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        LLVMContext ctx;
        auto module = Parse(ctx, ir);
        // Leaves without an assertion in the thread. If the first parse fails, the thread's string
        // stays empty and the comparison after the join reports it.
        if (!module)
          return;
        DTransTypeManager tm(ctx);
        TypeMetadataReader reader(tm);
        std::string out = reader.initialize(*module) ? "true " : "false ";
        out += Text(reader.getDTransTypeFromMD(module->getFunction("next"))) + " ";
        out += Text(reader.getDTransTypeFromMD(module->getNamedGlobal("head"))) + " ";
        out += Text(tm.getStructType("struct.L")->getFieldType(2));
        seen[t] = out;
      }
    });
  // All threads must be joined before the strings are read; the join is also what makes their
  // writes visible here.
  for (std::thread& thread : threads)
    thread.join();
  for (const std::string& out : seen)
    EXPECT_EQ(out, "true %struct.L* (%struct.L*) %struct.L* [2 x i8*]");
}
