// The metadata hooks of IR rewrites on hand-made inputs: slices of a stack
// slot, promoted parameters and rebuilt appending arrays.

#include "DTransTestSupport.h"

#include "DTransMetadataNames.h"
#include "DTransTypeMDArgPromoPropagator.h"
#include "DTransTypeMetadataPropagator.h"
#include "TypeMetadataReader.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>

using namespace llvm;
using namespace llvm::dtransOP;
using DTransTest::Parse;

namespace {

// Checks what metadata ends up on a value that an IR rewrite has created. Each test parses a small
// module, stands in for the rewrite by supplying the new stack slot, function, global or call
// itself, then runs the propagation hook and reads the node back. Field descriptors and expected
// nodes are uniqued by the context, so equal contents mean the same pointer and EXPECT_EQ on nodes
// compares whole descriptors. Where a module has an "expected" list, it holds nodes that the hook
// has to reproduce exactly.
const char* const kSlots = R"(
%struct.T = type { i32, ptr, ptr }
%struct.In = type { ptr, i64 }
%struct.Out = type { i64, %struct.In }
define void @f() {
  %t = alloca %struct.T
  %o = alloca %struct.Out
  ret void
}
!zemyx.dtrans.types = !{!0, !1, !2}
!0 = !{!"S", %struct.T zeroinitializer, i32 3, !3, !4, !5}
!1 = !{!"S", %struct.In zeroinitializer, i32 2, !6, !7}
!2 = !{!"S", %struct.Out zeroinitializer, i32 2, !7, !8}
!3 = !{i32 0, i32 0}
!4 = !{%struct.T zeroinitializer, i32 1}
!5 = !{i8 0, i32 1}
!6 = !{i16 0, i32 2}
!7 = !{i64 0, i32 0}
!8 = !{%struct.In zeroinitializer, i32 0}
!expected = !{!9}
!9 = !{!"L", i32 2, !4, !5}
)";

// Runs one slice per row against the same two original slots. A slice gets a descriptor when its
// byte range matches whole pointer-bearing fields; in the rows that cut through a field, hit
// padding, run past the end or hold no pointer, it must stay bare.
TEST(DTransPropagation, SlicesOfAStackSlotGetTheFieldsTheyCover) {
  LLVMContext ctx;
  auto module = Parse(ctx, kSlots);
  ASSERT_TRUE(module);
  Function* f = module->getFunction("f");
  AllocaInst* t = nullptr;
  AllocaInst* o = nullptr;
  // Relies on @f having just two allocas: whatever is not named "t" lands in o.
  for (Instruction& i : instructions(*f))
    if (auto* a = dyn_cast<AllocaInst>(&i))
      (a->getName() == "t" ? t : o) = a;
  NamedMDNode* types = module->getNamedMetadata(DTransTypesMDName);
  // Follows the order of the module's type list: operand 0 describes %struct.T, operand 1
  // %struct.In.
  MDNode* descriptorT = types->getOperand(0);
  MDNode* descriptorIn = types->getOperand(1);
  // A struct descriptor starts with its tag, type and field count, so field k sits at operand 3 +
  // k: operand 4 of T's descriptor is field 1, and operand 3 of In's is field 0. The cast asserts
  // that the operand is a node.
  auto operand = [](MDNode* d, unsigned i) { return cast<MDNode>(d->getOperand(i)); };

  Type* ptr = PointerType::get(ctx, 0);
  Type* i64 = Type::getInt64Ty(ctx);
  // The range is [offset, offset + size) in bytes of the old slot. With 8-byte pointers T has its
  // i32 at [0, 4), padding to 8, and pointers at [8, 16) and [16, 24); in Out the nested struct
  // begins at 8. A null expected means no metadata, except for the whole nested struct, which is
  // checked by its shape below.
  struct Row {
    const char* name;
    AllocaInst* old;
    Type* slice;
    uint64_t offset, size;
    MDNode* expected;
  } rows[] = {
      {"field 1 of { i32, ptr, ptr } at [8, 16)", t, ptr, 8, 16 - 8, operand(descriptorT, 4)},
      {"fields 1 and 2 at [8, 24)", t, StructType::get(ctx, {ptr, ptr}), 8, 16,
       module->getNamedMetadata("expected")->getOperand(0)},
      {"straddling a field boundary at [4, 12)", t, ptr, 4, 8, nullptr},
      {"inside the padding at [4, 8)", t, ptr, 4, 4, nullptr},
      {"past the end", t, ptr, 16, 16, nullptr},
      {"the nested struct's field 0", o, ptr, 8, 8, operand(descriptorIn, 3)},
      {"the whole nested struct", o, StructType::get(ctx, {ptr, i64}), 8, 16, nullptr},
      {"a slice without pointers", t, Type::getInt32Ty(ctx), 0, 4, nullptr},
  };
  DTransTypeMetadataPropagator propagator;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A next instruction always exists, because each block of allocas ends in the ret. The new
    // slot goes in before it and starts without metadata, so whatever is read back came from the
    // hook.
    IRBuilder<> builder(row.old->getNextNode());
    AllocaInst* slice = builder.CreateAlloca(row.slice);
    propagator.updateDTransMetadata(slice, *row.old, row.offset, row.size);
    MDNode* written = TypeMetadataReader::getDTransMDNode(*slice);
    if (row.expected) {
      EXPECT_EQ(written, row.expected);
    } else if (StringRef(row.name) == "the whole nested struct") {
      // Must be an ASSERT: the lines below dereference the node.
      ASSERT_TRUE(written);
      // The four operands are the tag, the field count of 2 and one descriptor for each of the two
      // fields, so field 0 is at operand 2 here, not 3 as in a named struct's descriptor.
      EXPECT_EQ(written->getNumOperands(), 4u) << "the literal struct of In's two fields";
      EXPECT_EQ(written->getOperand(2), descriptorIn->getOperand(3));
    } else {
      EXPECT_EQ(written, nullptr);
    }
  }
}

// %struct.S has its pointer at byte 8 and the nested struct at 16, whose first field is a pointer
// too. Those two fields have different descriptors (!4 and !6), so picking the wrong one shows.
// All three functions share the distinct node !10, which lists the return, %s and %keep in that
// order.
const char* const kPromoted = R"(
%struct.S = type { i32, ptr, %struct.In }
%struct.In = type { ptr, i64 }
define ptr @old(ptr %s, ptr %keep) !zemyx.dtrans.func.type !10 {
  ret ptr null
}
define ptr @new(ptr %s.val, ptr %keep) !zemyx.dtrans.func.type !10 {
  ret ptr null
}
define ptr @new_nested(ptr %s.val, ptr %keep) !zemyx.dtrans.func.type !10 {
  ret ptr null
}
!zemyx.dtrans.types = !{!0, !1}
!0 = !{!"S", %struct.S zeroinitializer, i32 3, !3, !4, !5}
!1 = !{!"S", %struct.In zeroinitializer, i32 2, !6, !7}
!3 = !{i32 0, i32 0}
!4 = !{i16 0, i32 1}
!5 = !{%struct.In zeroinitializer, i32 0}
!6 = !{float 0.0, i32 3}
!7 = !{i64 0, i32 0}
!8 = !{i8 0, i32 1}
!9 = !{%struct.S zeroinitializer, i32 1}
!11 = !{i32 0, i32 1}
!10 = distinct !{!8, !9, !11}
)";

// Attribute index 0 is the return value and index n + 1 is parameter n.
std::string IndexOf(Function* f, unsigned attrIndex) {
  return f->getAttributes().getAttributeAtIndex(attrIndex, DTransFuncIndexAttr).getValueAsString().str();
}

// Replaces %s by a value loaded from it. The function node must lose the entry of %s, keep those
// of the return and %keep, and gain one for the promoted field, while the index attributes follow
// the entries to their new places.
TEST(DTransPropagation, PromotedParametersGetTheirFieldAndIndicesAreRenumbered) {
  LLVMContext ctx;
  auto module = Parse(ctx, kPromoted);
  ASSERT_TRUE(module);
  Function* old = module->getFunction("old");
  // The index is a decimal string counting from 1 into the function node's operands, so "3" names
  // operand 2.
  auto setIndex = [](Function* f, unsigned attrIndex, const char* k) {
    f->addAttributeAtIndex(attrIndex, Attribute::get(f->getContext(), DTransFuncIndexAttr, k));
  };
  // Return "1", %s "2", %keep "3" on the old function; argument promotion
  // carries the return's and the kept parameter's attributes over.
  setIndex(old, 0, "1");
  setIndex(old, 1, "2");
  setIndex(old, 2, "3");
  NamedMDNode* types = module->getNamedMetadata(DTransTypesMDName);
  MDNode* oldNode = old->getMetadata(DTransFuncTypeMDKind);

  struct Row {
    const char* function;
    unsigned offset;
    Metadata* promoted;
  } rows[] = {
      {"new", 8, types->getOperand(0)->getOperand(4)},
      {"new_nested", 16, types->getOperand(1)->getOperand(3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    Function* promoted = module->getFunction(row.function);
    // Puts the new function in the state promotion leaves it in: %keep still says "3", its place
    // in the old node, and the promoted parameter has no index yet.
    setIndex(promoted, 0, "1");
    setIndex(promoted, 2, "3");
    // A fresh propagator per row keeps the pieces recorded for one function out of the next.
    DTransTypeMDArgPromoPropagator propagator;
    propagator.initialize(old);
    // Of the three pieces only this one adds an entry. The i32 at 0 is no pointer, and offset 9
    // lies inside the pointer field at [8, 16) instead of at its start, which is why the node ends
    // with three operands and not five.
    propagator.addArg(PointerType::get(ctx, 0), 0, 0, row.offset);
    propagator.addArg(Type::getInt32Ty(ctx), 0, 0, 0);
    propagator.addArg(PointerType::get(ctx, 0), 0, 0, 9);
    propagator.setMDAttributes(promoted);
    MDNode* node = promoted->getMetadata(DTransFuncTypeMDKind);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->isDistinct());
    // The promoted function already carried the shared node, so finding a node is not enough: it
    // has to be a new one, with the old function's left as it was.
    EXPECT_NE(node, oldNode);
    ASSERT_EQ(node->getNumOperands(), 3u);
    EXPECT_EQ(node->getOperand(0), oldNode->getOperand(0)) << "the return value";
    EXPECT_EQ(node->getOperand(1), oldNode->getOperand(2)) << "the kept parameter";
    EXPECT_EQ(node->getOperand(2), row.promoted) << "the promoted field";
    EXPECT_EQ(IndexOf(promoted, 0), "1");
    // Dropping the entry of %s moves %keep from third to second; the promoted field is appended
    // after it as "3".
    EXPECT_EQ(IndexOf(promoted, 2), "2");
    EXPECT_EQ(IndexOf(promoted, 1), "3");
  }

  // Without a function node on the old function nothing is written.
  Function* plain = Function::Create(old->getFunctionType(), GlobalValue::ExternalLinkage,
                                     "plain", *module);
  Function* target = Function::Create(old->getFunctionType(), GlobalValue::ExternalLinkage,
                                      "target", *module);
  DTransTypeMDArgPromoPropagator propagator;
  propagator.initialize(plain);
  // Uses the offset that found a field above, so a missing node on the target comes from the old
  // function having none.
  propagator.addArg(PointerType::get(ctx, 0), 0, 0, 8);
  propagator.setMDAttributes(target);
  EXPECT_FALSE(target->getMetadata(DTransFuncTypeMDKind));
}

// Covers arrays that are merged, created or rebuilt at another length, then metadata copied
// between calls. The steps share one module and build on each other, so their order matters.
TEST(DTransPropagation, AppendingArraysAndCopiedCalls) {
  LLVMContext ctx;
  auto module = Parse(ctx, R"(
@a = appending global [3 x ptr] zeroinitializer, !zemyx_dtrans_type !1
@b = appending global [4 x ptr] zeroinitializer, !zemyx_dtrans_type !3
@plain = appending global [2 x ptr] zeroinitializer
@merged = appending global [7 x ptr] zeroinitializer
@unmerged = appending global [6 x ptr] zeroinitializer
@used = appending global [5 x ptr] zeroinitializer
@rebuilt = appending global [2 x ptr] zeroinitializer
declare void @g()
define void @f() {
  call void @g(), !zemyx_dtrans_type !5
  call void @g()
  ret void
}
!zemyx.dtrans.types = !{}
!1 = !{!"A", i32 3, !2}
!2 = !{i8 0, i32 1}
!3 = !{!"A", i32 4, !4}
!4 = !{i32 0, i32 1}
!5 = !{!"F", i1 false, i32 0, !6}
!6 = !{!"void", i32 0}
!expected = !{!7, !8}
!7 = !{!"A", i32 7, !2}
!8 = !{!"A", i32 5, !2}
)");
  ASSERT_TRUE(module);
  auto global = [&](const char* name) { return module->getNamedGlobal(name); };
  NamedMDNode* expected = module->getNamedMetadata("expected");
  // The new length is 3 + 4 = 7. The inputs disagree on the element type, and the expected node
  // keeps that of @a, the first one.
  DTransTypeMetadataPropagator::setGlobAppendingVarDTransMetadata(global("a"), global("b"),
                                                                  global("merged"), 7);
  EXPECT_EQ(TypeMetadataReader::getDTransMDNode(*global("merged")), expected->getOperand(0));
  // One input without a descriptor is enough to leave the result without one.
  DTransTypeMetadataPropagator::setGlobAppendingVarDTransMetadata(global("a"), global("plain"),
                                                                  global("unmerged"), 6);
  EXPECT_FALSE(TypeMetadataReader::getDTransMDNode(*global("unmerged")));
  // No count is passed: the 5 in the expected node matches the global's own array type, and its
  // elements are described as i8 pointers. The module's type list is empty at this point, yet its
  // presence suffices.
  DTransTypeMetadataPropagator::setNewGlobVarArrayDTransMetadata(global("used"));
  EXPECT_EQ(TypeMetadataReader::getDTransMDNode(*global("used")), expected->getOperand(1));
  // Has to run before the call with @a, which leaves a node on the same global.
  DTransTypeMetadataPropagator::setGlobUsedVarDTransMetadata(global("plain"), global("rebuilt"), 2);
  EXPECT_FALSE(TypeMetadataReader::getDTransMDNode(*global("rebuilt")));
  DTransTypeMetadataPropagator::setGlobUsedVarDTransMetadata(global("a"), global("rebuilt"), 2);
  ASSERT_TRUE(TypeMetadataReader::getDTransMDNode(*global("rebuilt")));

  // A module without DTrans types gets no used-list metadata.
  module->eraseNamedMetadata(module->getNamedMetadata(DTransTypesMDName));
  // Clears the node written earlier, which would otherwise still be there for the check below.
  global("used")->setMetadata(DTransTypeMDKind, nullptr);
  DTransTypeMetadataPropagator::setNewGlobVarArrayDTransMetadata(global("used"));
  EXPECT_FALSE(TypeMetadataReader::getDTransMDNode(*global("used")));

  CallInst* first = nullptr;
  CallInst* second = nullptr;
  // The first call found, the one carrying !5, fills first; the next, without metadata, fills
  // second.
  for (Instruction& i : instructions(*module->getFunction("f")))
    if (auto* call = dyn_cast<CallInst>(&i))
      (first ? second : first) = call;
  DTransTypeMetadataPropagator::copyDTransMetadata(second, first);
  EXPECT_EQ(TypeMetadataReader::getDTransMDNode(*second), TypeMetadataReader::getDTransMDNode(*first));
}

} // namespace
