// Queries on DTrans and LLVM types and values: pointers inside types, field
// ranges of byte ranges, the "dtrans-type" annotation, constant sizes and
// multiples, unused loads, throwing stubs and sizes traced to callers.

#include "DTransTestSupport.h"
#include "SmallStack.h"

#include "DTransAnnotator.h"
#include "DTransCommon.h"
#include "DTransTypeManager.h"
#include "DTransTypeUtils.h"
#include "DTransTypes.h"
#include "DTransUtils.h"

#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>



using namespace llvm;
using namespace llvm::dtransOP;
using DTransTest::LibraryInfo;
using DTransTest::Parse;

namespace {

/// The instruction named `name` in function `function`.
Instruction* Named(Module& m, const char* function, const char* name) {
  // `function` must name a function of the module, since the result of getFunction is dereferenced
  // unchecked. The search goes through the blocks in order, and unnamed instructions such as
  // stores have an empty name, so they can only be reached from a named neighbour.
  for (Instruction& i : instructions(*m.getFunction(function)))
    if (i.getName() == name)
      return &i;
  // ASSERT_TRUE cannot be used in a function that returns a value, so the miss is recorded as a
  // non-fatal failure and null is returned. A caller that passes the result to cast<Instruction>
  // needs a name that exists.
  ADD_FAILURE() << "no %" << name << " in @" << function;
  return nullptr;
}

// The two hasPointerType functions are checked side by side: the one in dtransOP works on DTrans
// types, the one in dtrans on LLVM types. Both look through arrays, vectors, literal structs and
// function types, and both answer false for an identified struct even when its body holds a
// pointer. hasOpaquePointerFields is the query that does look into identified structs.
TEST(DTransTypeUtils, PointersInsideTypes) {
  LLVMContext ctx;
  DTransTypeManager tm(ctx);
  Type* ptr = PointerType::get(ctx, 0);
  Type* i32 = Type::getInt32Ty(ctx);
  Type* i64 = Type::getInt64Ty(ctx);
  StructType* withPointer = StructType::create(ctx, {i32, ptr}, "struct.withPointer");
  // This struct has no pointer among its own elements, so a true answer for it can only come from
  // descending into withPointer.
  StructType* holder = StructType::create(ctx, {i32, withPointer}, "struct.holder");
  StructType* plain = StructType::create(ctx, {i32, ArrayType::get(i64, 2)}, "struct.plain");

  // The DTrans pointer type keeps its pointee, i8 here, although the LLVM type of each pointer is
  // the same opaque ptr.
  DTransType* p8 = tm.getOrCreatePointerType(tm.getOrCreateAtomicType(Type::getInt8Ty(ctx)));
  DTransType* dWith = tm.getOrCreateStructType(withPointer);
  struct DRow {
    const char* name;
    DTransType* type;
    bool hasPointer;
  } dRows[] = {
      {"[4 x i8*]", tm.getOrCreateArrayType(p8, 4), true},
      {"{ i32, i64 }", tm.getOrCreateSimpleType(StructType::get(ctx, {i32, i64})), false},
      {"identified struct with pointer fields", dWith, false},
      {"void (i8*)",
       tm.getOrCreateFunctionType(tm.getOrCreateAtomicType(Type::getVoidTy(ctx)), {p8}, false),
       true},
      {"{ i32, i8* }", tm.getOrCreateLiteralStructType(ctx, {tm.getOrCreateAtomicType(i32), p8}),
       true},
      {"<2 x [2 x i8*]>", tm.getOrCreateVectorType(tm.getOrCreateArrayType(p8, 2), 2), true},
      {"null", nullptr, false},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed name tells which row
  // failed.
  for (const DRow& row : dRows)
    EXPECT_EQ(dtransOP::hasPointerType(row.type), row.hasPointer) << row.name;

  struct Row {
    const char* name;
    Type* type;
    bool hasPointer;
  } rows[] = {
      {"identified struct with a pointer", withPointer, false},
      {"{ i64, ptr }", StructType::get(ctx, {i64, ptr}), true},
      {"[4 x ptr]", ArrayType::get(ptr, 4), true},
      {"<2 x ptr>", FixedVectorType::get(ptr, 2), true},
      {"ptr (i32)", FunctionType::get(ptr, {i32}, false), true},
      {"void (i32, { i32, [2 x ptr] })",
       FunctionType::get(Type::getVoidTy(ctx), {i32, StructType::get(ctx, {i32, ArrayType::get(ptr, 2)})}, false),
       true},
      {"i64", i64, false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(dtrans::hasPointerType(row.type), row.hasPointer) << row.name;

  // The same struct for which hasPointerType is false in the table above is true here.
  EXPECT_TRUE(dtrans::hasOpaquePointerFields(withPointer));
  EXPECT_TRUE(dtrans::hasOpaquePointerFields(holder)) << "through a nested identified struct";
  EXPECT_FALSE(dtrans::hasOpaquePointerFields(plain));
  // A struct without a body has no elements to inspect; the expected answer is false.
  EXPECT_FALSE(dtrans::hasOpaquePointerFields(StructType::create(ctx, "struct.opaque")));
}

// The rows of the next test assume that i64 is aligned to 8 bytes. Tail then has fields at 0 and 8
// and 4 bytes of tail padding, 16 in all; Four has fields at 0, 4, 8 and 16 and 24 bytes; Outer
// has Inner at 8 to 24, its last field at 24 and 32 bytes. Changing a struct here changes the
// expected numbers there.
const char* const kLayouts = R"(
%struct.Tail = type { i64, i32 }
%struct.Four = type { i32, i32, i64, i64 }
%struct.Inner = type { i64, i64 }
%struct.Outer = type { i32, %struct.Inner, i32 }
define void @sizes(i64 %n) {
  ret void
}
)";

// A byte range is given as a first field, the padding bytes ahead of that field, and a length. The
// test checks which fields the range covers, and that it is refused when it leaves the struct or
// ends inside a field that cannot be split.
TEST(DTransTypeUtils, FieldRangesOfByteRanges) {
  LLVMContext ctx;
  auto module = Parse(ctx, kLayouts);
  ASSERT_TRUE(module);
  const DataLayout& dl = module->getDataLayout();
  DTransTypeManager tm(ctx);
  // The name must be one from kLayouts, because the struct found is used without a null test. Each
  // field of the DTrans struct is given its type by hand, derived from the LLVM element.
  auto structNamed = [&](const char* name) {
    StructType* s = StructType::getTypeByName(ctx, name);
    DTransStructType* d = tm.getOrCreateStructType(s);
    for (unsigned i = 0; i < s->getNumElements(); ++i)
      d->getField(i).addType(tm.getOrCreateSimpleType(s->getElementType(i)));
    return d;
  };
  DTransStructType* tail = structNamed("struct.Tail");
  DTransStructType* four = structNamed("struct.Four");
  DTransStructType* inner = structNamed("struct.Inner");
  DTransStructType* outer = structNamed("struct.Outer");
  // Types are shared per manager: the type made for Outer's element 1 must be the same object as
  // `inner`. The nested row below compares record types by address and depends on this.
  ASSERT_EQ(outer->getFieldType(1), inner);

  // `regions` lists the expected records in the order in which they are appended, with a nested
  // struct ahead of the struct that holds it. It stays empty for a refused range.
  struct Row {
    const char* name;
    DTransStructType* type;
    uint64_t first, prePad, size;
    bool allowNested;
    bool result;
    std::vector<std::tuple<DTransStructType*, bool, uint32_t, uint32_t, uint32_t, uint32_t>>
        regions;  // type, complete, pre, first, last, post
  } rows[] = {
      {"the whole struct: complete, the tail padding after", tail, 0, 0, 16, false, true,
       {{tail, true, 0, 0, 1, 4}}},
      {"fields 1 and 2 of four", four, 1, 0, 12, false, true, {{four, false, 0, 1, 2, 0}}},
      {"padding ahead of the first field", four, 1, 4, 16, false, true,
       {{four, false, 4, 1, 2, 0}}},
      {"ends inside a nested struct, not allowed", outer, 0, 0, 16, false, false, {}},
      {"ends inside a nested struct, allowed: the nested record first", outer, 0, 0, 16, true,
       true, {{inner, false, 0, 0, 0, 0}, {outer, false, 0, 0, 1, uint32_t(-8)}}},
      {"longer than the struct", tail, 0, 0, 17, false, false, {}},
      {"runs past the end from a later field", four, 2, 0, 24, false, false, {}},
      {"ends inside a scalar field", four, 0, 0, 6, true, false, {}},
      {"more padding than the field's offset", four, 1, 8, 8, false, false, {}},
      {"no such field", four, 4, 0, 8, false, false, {}},
  };
  // For fields 1 and 2 of Four the range starts at 4 and runs 12 bytes to 16, the end of field 2.
  // With 4 bytes of padding ahead, it starts at 0 and 16 bytes reach the same end. For Outer, 16
  // bytes end 8 bytes into Inner, whose own end is at 24, so the outer record has 16 - 24 = -8 as
  // its trailing padding, held in an unsigned field.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new list for each row, so that records of one row cannot count for the next.
    MemfuncRegionList regions;
    EXPECT_EQ(analyzeStructFieldAccess(dl, row.type, row.first, row.prePad, row.size,
                                       row.allowNested, regions),
              row.result);
    // This must stop the test on a mismatch, because the loop below indexes both lists by the same
    // number. For refused ranges it also checks that nothing was added.
    ASSERT_EQ(regions.size(), row.regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
      auto [type, complete, pre, first, last, post] = row.regions[i];
      EXPECT_EQ(regions[i].first, type) << i;
      EXPECT_EQ(regions[i].second.IsCompleteAggregate, complete) << i;
      EXPECT_EQ(regions[i].second.PrePadBytes, pre) << i;
      EXPECT_EQ(regions[i].second.FirstField, first) << i;
      EXPECT_EQ(regions[i].second.LastField, last) << i;
      EXPECT_EQ(regions[i].second.PostPadBytes, post) << i;
    }
  }

  // analyzePartialStructUse takes the length as an LLVM value. An argument has no known value and
  // is refused, as is a null struct; the constant 24 is the full size of Four and gives a complete
  // record.
  MemfuncRegionList regions;
  Argument* n = module->getFunction("sizes")->getArg(0);
  EXPECT_FALSE(analyzePartialStructUse(dl, four, 0, 0, n, false, regions));
  EXPECT_FALSE(analyzePartialStructUse(dl, nullptr, 0, 0, ConstantInt::get(n->getType(), 8),
                                       false, regions));
  EXPECT_TRUE(analyzePartialStructUse(dl, four, 0, 0, ConstantInt::get(n->getType(), 24), false,
                                      regions));
  // The emptiness test comes first, so an empty list fails the expectation without element 0 being
  // read.
  EXPECT_TRUE(regions.empty() == false && regions[0].second.IsCompleteAggregate);
}

// A byte range ending in the innermost of 3,000 structs nested by value is
// worked out level by level on a 256 KiB stack: the walk keeps no frame per
// level, and a range that fails at the bottom leaves the list as it was.
TEST(DTransTypeUtils, FieldRangesThroughDeepNestingNeedNoDeepStack) {
  // Depth counts the wrapping levels, so with N0 there are 3,001 structs and as many expected
  // records.
  constexpr unsigned Depth = 3000;
  LLVMContext ctx;
  Module module("nest", ctx);
  // Sets i64 to 8-byte alignment. N0 is then 16 bytes, with its pointer at 8, and each further
  // level adds one 8-byte pointer, which makes N1 24 bytes.
  module.setDataLayout("e-m:e-i64:64-n8:16:32:64-S128");
  const DataLayout& dl = module.getDataLayout();
  DTransTypeManager tm(ctx);
  Type* ptr = PointerType::get(ctx, 0);
  DTransType* p8 = tm.getOrCreatePointerType(tm.getOrCreateAtomicType(Type::getInt8Ty(ctx)));
  // N0 = { i64, ptr }, Ni = { Ni-1, ptr }. Sizes and layouts are found
  // innermost first so that LLVM itself never recurses through the nesting.
  std::vector<DTransStructType*> levels;
  StructType* inner = StructType::create(ctx, {Type::getInt64Ty(ctx), ptr}, "struct.N0");
  levels.push_back(tm.getOrCreateStructType(inner));
  levels.back()->getField(0).addType(tm.getOrCreateAtomicType(Type::getInt64Ty(ctx)));
  levels.back()->getField(1).addType(p8);
  ASSERT_TRUE(inner->isSized());
  // LLVM keeps both the sized answer and the layout of a struct once found. Asking at each level
  // before the next one is built means that the outer struct finds its element already worked out.
  dl.getStructLayout(inner);
  for (unsigned i = 1; i <= Depth; ++i) {
    StructType* outer = StructType::create(ctx, {inner, ptr}, "struct.N" + std::to_string(i));
    DTransStructType* d = tm.getOrCreateStructType(outer);
    // levels.back() is still the previous level here; the new one is pushed only after its fields
    // are typed.
    d->getField(0).addType(levels.back());
    d->getField(1).addType(p8);
    ASSERT_TRUE(outer->isSized());
    dl.getStructLayout(outer);
    levels.push_back(d);
    inner = outer;
  }

  MemfuncRegionList regions;
  // Both start with the opposite of the expected answer, so a callback that did not run would fail
  // the expectations.
  bool whole = false, intoPointer = true;
  size_t afterFailure = 0;
  // Only the two calls under test run on the small stack. Their results leave through captured
  // references and are checked after it returns.
  ZemyxTest::runOnStackOf(256 * 1024, [&] {
    // The first 8 bytes: the i64 of N0, reached through every level.
    whole = analyzeStructFieldAccess(dl, levels.back(), 0, 0, 8, true, regions);
    // The first 12 end inside N0's pointer, which holds no fields.
    intoPointer = analyzeStructFieldAccess(dl, levels.back(), 0, 0, 12, true, regions);
    // The second call gets the list already filled by the first. A count still at 3,001 shows that
    // the failed walk, which ends 4 bytes into the pointer at 8 to 16, left no records behind.
    afterFailure = regions.size();
  });

  EXPECT_TRUE(whole);
  EXPECT_FALSE(intoPointer);
  EXPECT_EQ(afterFailure, size_t(Depth) + 1);
  ASSERT_EQ(regions.size(), size_t(Depth) + 1);
  // Innermost first, each level covering its field 0 only.
  for (unsigned i = 0; i <= Depth; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(regions[i].first, levels[i]);
    EXPECT_FALSE(regions[i].second.IsCompleteAggregate);
    EXPECT_EQ(regions[i].second.FirstField, 0u);
    EXPECT_EQ(regions[i].second.LastField, 0u);
    // Only in N0 does the range end exactly at the end of field 0, at byte 8. Further out it stops
    // inside field 0, which is at least 16 bytes long.
    if (i == 0) {
      EXPECT_EQ(regions[i].second.PostPadBytes, 0u);
    }
  }
}

// The first block holds integers and annotated loads, the second holds loads and stack slots with
// different uses. The order matters in one place: the test reaches the unnamed llvm.assume call as
// the instruction after %assume. In !0 and !1 the second operand is the number of pointer levels,
// 2 and 65.
const char* const kValues = R"(
%struct.A = type { i32 }
declare void @use(i32)
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1)
declare void @llvm.assume(i1)
declare i1 @llvm.type.test(ptr, metadata)
define void @values(i64 %x, i32 %y, ptr %p, ptr %q, i1 %c) {
entry:
  %times24 = mul i64 %x, 24
  %shl3 = shl i64 %x, 3
  %shl4 = shl i64 %x, 4
  %shl70 = shl i64 %x, 70
  %three16 = mul i32 3, 16
  %wide = zext i32 %three16 to i64
  %signed = sext i32 %y to i64
  %annotated = load ptr, ptr %p, !dtrans-type !0
  %deep = load ptr, ptr %p, !dtrans-type !1
  %assume = call i1 @llvm.type.test(ptr %p, metadata !"t")
  call void @llvm.assume(i1 %assume)
  br label %next
next:
  %phi = phi i64 [ 24, %entry ]
  %loaded = load i32, ptr %p
  %inc = add i32 %loaded, 1
  store i32 %inc, ptr %p
  %passed = load i32, ptr %q
  call void @use(i32 %passed)
  %moved = load i32, ptr %q
  store i32 %moved, ptr %p
  %volatile = load i32, ptr %q
  store volatile i32 %volatile, ptr %q
  %cleared = alloca [4 x i32]
  call void @llvm.memset.p0.i64(ptr %cleared, i8 0, i64 16, i1 false)
  %read = alloca [4 x i32]
  call void @llvm.memset.p0.i64(ptr %read, i8 0, i64 16, i1 false)
  %r = load i32, ptr %read
  %unused = alloca i32
  ret void
}
!0 = !{%struct.A zeroinitializer, i32 2}
!1 = !{i32 0, i32 65}
)";

// One module serves several small queries, each looking at the named values of @values. The helper
// `v` returns null after recording a failure if a name is missing.
TEST(DTransValueUtils, SizesMultiplesAndUses) {
  LLVMContext ctx;
  auto module = Parse(ctx, kValues);
  ASSERT_TRUE(module);
  auto v = [&](const char* name) -> Value* { return Named(*module, "values", name); };
  Type* i64 = Type::getInt64Ty(ctx);
  struct Row {
    const char* name;
    Value* value;
    uint64_t size;
    bool multiple;
  } rows[] = {
      {"x * 24, size 8", v("times24"), 8, true},
      {"x << 3, size 16", v("shl3"), 16, false},
      {"x << 4, size 16", v("shl4"), 16, true},
      {"x << 70", v("shl70"), 8, false},
      {"zext(3 * 16), size 8", v("wide"), 8, true},
      {"sext of an argument", v("signed"), 4, false},
      {"a phi", v("phi"), 8, false},
      {"24, size 8", ConstantInt::get(i64, 24), 8, true},
      {"-16, size 8", ConstantInt::getSigned(i64, -16), 8, true},
      {"-24, size 16", ConstantInt::getSigned(i64, -24), 16, false},
      {"size 0", ConstantInt::get(i64, 24), 0, false},
      // Constants at the edges of a word, and wider ones.
      {"INT64_MIN, size 2^63", ConstantInt::getSigned(i64, INT64_MIN), uint64_t(1) << 63, true},
      {"INT64_MIN, size 3", ConstantInt::getSigned(i64, INT64_MIN), 3, false},
      {"INT64_MAX, size 2^63 - 1", ConstantInt::getSigned(i64, INT64_MAX), uint64_t(INT64_MAX),
       true},
      {"-1, size 2^64 - 1", ConstantInt::getSigned(i64, -1), UINT64_MAX, false},
      {"0, size 2^64 - 1", ConstantInt::get(i64, 0), UINT64_MAX, true},
      {"i8 -128, size 64", ConstantInt::getSigned(Type::getInt8Ty(ctx), -128), 64, true},
      {"i128 2^64 * 3, size 2^64 - 1 (no)",
       ConstantInt::get(ctx, APInt(128, 3).shl(64)), UINT64_MAX, false},
      {"i128 (2^64 - 1) * 2, size 2^64 - 1",
       ConstantInt::get(ctx, APInt(128, UINT64_MAX) * APInt(128, 2)), UINT64_MAX, true},
      {"no value", nullptr, 8, false},
  };
  // A shift counts as a multiplication by a power of two: x << 3 is a multiple of 8 but not of 16.
  // Constants are read as signed: -1 has magnitude 1 and is no multiple of 2^64 - 1, though its
  // bits are that number. For the wide constant, 2^64 leaves 1 when divided by 2^64 - 1, so 3 *
  // 2^64 leaves 3 and the answer is false. Size 0 divides nothing.
  for (const Row& row : rows)
    EXPECT_EQ(dtrans::isValueMultipleOfSize(row.value, row.size), row.multiple) << row.name;

  uint64_t out = 0;
  EXPECT_TRUE(dtrans::isValueConstant(ConstantInt::get(i64, 40), &out));
  EXPECT_EQ(out, 40u);
  // The value has 128 set bits and does not fit the 64-bit result, which is then the largest
  // uint64_t while the answer stays true.
  EXPECT_TRUE(dtrans::isValueConstant(
      ConstantInt::get(Type::getInt128Ty(ctx), APInt::getAllOnes(128)), &out));
  EXPECT_EQ(out, UINT64_MAX) << "saturated";
  // The output pointer may be left out. A phi is not a constant even though its single incoming
  // value is 24.
  EXPECT_FALSE(dtrans::isValueConstant(v("phi")));
  EXPECT_TRUE(dtrans::isValueEqualToSize(ConstantInt::get(i64, 16), 16));
  // Equality is meant, not divisibility: 16 is a multiple of 8 but not equal to it.
  EXPECT_FALSE(dtrans::isValueEqualToSize(ConstantInt::get(i64, 16), 8));

  // Arguments 2 and 3 are %p and %q, the addresses the loads read from. The query needs the
  // address, because a value stored back to the place it came from counts as unused.
  Value* p = module->getFunction("values")->getArg(2);
  Value* q = module->getFunction("values")->getArg(3);
  EXPECT_TRUE(dtrans::isLoadedValueUnused(v("loaded"), p)) << "incremented and stored back";
  EXPECT_FALSE(dtrans::isLoadedValueUnused(v("passed"), q)) << "passed to a call";
  EXPECT_FALSE(dtrans::isLoadedValueUnused(v("moved"), q)) << "stored elsewhere";
  EXPECT_FALSE(dtrans::isLoadedValueUnused(v("volatile"), q)) << "a volatile store";

  EXPECT_TRUE(dtrans::valueOnlyUsedForMemset(v("cleared")));
  EXPECT_FALSE(dtrans::valueOnlyUsedForMemset(v("read")));
  // A slot with no use at all is not one used only for memset: at least one memset is required.
  EXPECT_FALSE(dtrans::valueOnlyUsedForMemset(v("unused")));

  EXPECT_TRUE(dtrans::isTypeTestRelatedIntrinsic(cast<Instruction>(v("assume"))));
  // The next instruction is the llvm.assume call that takes the type test's result; it belongs to
  // the pair and must be recognised too.
  EXPECT_TRUE(dtrans::isTypeTestRelatedIntrinsic(cast<Instruction>(v("assume"))->getNextNode()));
  EXPECT_FALSE(dtrans::isTypeTestRelatedIntrinsic(cast<Instruction>(v("loaded"))));

  auto annotation = dtrans::DTransAnnotator::lookupDTransTypeAnnotation(*cast<Instruction>(v("annotated")));
  // Stops here when no annotation is found, since the next lines dereference the result.
  ASSERT_TRUE(annotation);
  EXPECT_EQ(annotation->first, StructType::getTypeByName(ctx, "struct.A"));
  EXPECT_EQ(annotation->second, 2u);
  EXPECT_FALSE(dtrans::DTransAnnotator::lookupDTransTypeAnnotation(*cast<Instruction>(v("deep"))))
      << "more than 64 levels";
  EXPECT_FALSE(dtrans::DTransAnnotator::lookupDTransTypeAnnotation(*cast<Instruction>(v("loaded"))));
}

// Two forms of throwing function appear: one allocates an exception object and calls __cxa_throw,
// the other builds it on the stack and calls _CxxThrowException. A function counts as a stub if it
// does no more than that. One further call, a second store, a stored argument or a load is enough
// for a false answer; an argument that is not used, as in @throws, is not.
const char* const kStubs = R"(
%struct.Exception = type { i32 }
declare ptr @__cxa_allocate_exception(i64)
declare void @__cxa_throw(ptr, ptr, ptr)
declare void @_CxxThrowException(ptr, ptr)
declare void @other()
@typeinfo = external global ptr
define void @throws(i32 %unused) {
  %e = call ptr @__cxa_allocate_exception(i64 4)
  store i32 1, ptr %e
  call void @__cxa_throw(ptr %e, ptr @typeinfo, ptr null)
  unreachable
}
define void @throws_and_calls() {
  %e = call ptr @__cxa_allocate_exception(i64 4)
  store i32 1, ptr %e
  call void @other()
  call void @__cxa_throw(ptr %e, ptr @typeinfo, ptr null)
  unreachable
}
define void @stores_twice() {
  %e = call ptr @__cxa_allocate_exception(i64 4)
  store i32 1, ptr %e
  store i32 2, ptr %e
  call void @__cxa_throw(ptr %e, ptr @typeinfo, ptr null)
  unreachable
}
define void @uses_its_argument(i32 %x) {
  %e = call ptr @__cxa_allocate_exception(i64 4)
  store i32 %x, ptr %e
  call void @__cxa_throw(ptr %e, ptr @typeinfo, ptr null)
  unreachable
}
define void @stack_object() {
  %object = alloca %struct.Exception
  %field = getelementptr %struct.Exception, ptr %object, i32 0, i32 0
  store i32 7, ptr %field
  call void @_CxxThrowException(ptr %object, ptr @typeinfo)
  unreachable
}
define void @stack_object_loads() {
  %object = alloca %struct.Exception
  %v = load ptr, ptr @typeinfo
  call void @_CxxThrowException(ptr %object, ptr %v)
  unreachable
}
define void @returns() {
  ret void
}
define void @caller() {
  call void @throws(i32 1)
  call void @throws_and_calls()
  call void @stores_twice()
  call void @uses_its_argument(i32 1)
  call void @stack_object()
  call void @stack_object_loads()
  call void @returns()
  call void @other()
  ret void
}
)";

TEST(DTransValueUtils, ThrowingStubs) {
  LLVMContext ctx;
  auto module = Parse(ctx, kStubs);
  ASSERT_TRUE(module);
  LibraryInfo tli(*module);
  // Holds one entry for each function called in @caller. `other` is only a declaration, so there
  // is no body to judge and the answer is false.
  const std::map<std::string, bool> expected = {
      {"throws", true},          {"throws_and_calls", false}, {"stores_twice", false},
      {"uses_its_argument", false}, {"stack_object", true},   {"stack_object_loads", false},
      {"returns", false},        {"other", false},
  };
  for (Instruction& i : instructions(*module->getFunction("caller")))
    if (auto* call = dyn_cast<CallInst>(&i)) {
      // Each call in @caller is direct, so getCalledFunction is not null. expected.at throws for a
      // name without an entry, so a call added there needs a row in the table.
      const std::string callee = call->getCalledFunction()->getName().str();
      EXPECT_EQ(dtrans::isDummyFuncWithUnreachable(call, tli.info), expected.at(callee)) << callee;
    }
}

// Each function computes 8n + 16, with the multiplication written as mul or shl and the operands
// in either order. @size is called with constants only, while @variable_caller also gets %v, which
// is unknown.
const char* const kTraced = R"(
define i64 @size(i64 %n) {
  %scaled = mul i64 %n, 8
  %total = add i64 %scaled, 16
  ret i64 %total
}
define i64 @shifted(i64 %n) {
  %scaled = shl i64 %n, 3
  %total = add i64 16, %scaled
  ret i64 %total
}
define i64 @variable_caller(i64 %n) {
  %scaled = mul i64 8, %n
  %total = add i64 %scaled, 16
  ret i64 %total
}
define void @callers(i64 %v) {
  %a = call i64 @size(i64 1)
  %b = call i64 @size(i64 3)
  %c = call i64 @shifted(i64 2)
  %d = call i64 @variable_caller(i64 1)
  %e = call i64 @variable_caller(i64 %v)
  ret void
}
)";

// A size that depends on an argument is worked out for each call of its function. With the last
// argument false, each result must be a multiple of the given size; with it true, each must be
// greater.
TEST(DTransValueUtils, SizesTracedToConstantCallers) {
  LLVMContext ctx;
  auto module = Parse(ctx, kTraced);
  ASSERT_TRUE(module);
  auto total = [&](const char* f) { return Named(*module, f, "total"); };
  // 8n + 16 for n = 1, 3: 24 and 40.
  EXPECT_TRUE(dtrans::traceNonConstantValue(total("size"), 8, false));
  // Both 24 and 40 leave 8 when divided by 16.
  EXPECT_FALSE(dtrans::traceNonConstantValue(total("size"), 16, false));
  EXPECT_TRUE(dtrans::traceNonConstantValue(total("size"), 23, true));
  // The comparison is strict: the result 24 is not greater than 24, though 40 is. Against 23
  // above, both pass.
  EXPECT_FALSE(dtrans::traceNonConstantValue(total("size"), 24, true));
  // For n = 2 the result is (2 << 3) + 16 = 32.
  EXPECT_TRUE(dtrans::traceNonConstantValue(total("shifted"), 32, false));
  // The call with 1 gives 24, a multiple of 8, but one caller with an unknown argument is enough
  // to refuse.
  EXPECT_FALSE(dtrans::traceNonConstantValue(total("variable_caller"), 8, false));
  // The product alone would be 8 and 24, yet it is refused: the traced value here is a plain
  // multiplication without the added constant.
  EXPECT_FALSE(dtrans::traceNonConstantValue(Named(*module, "size", "scaled"), 8, false));
}

} // namespace

TEST(DTransValueUtils, CommonOptionsKeepTheirDefaultsAndAreHidden) {
  struct Row {
    const char *Name;
    const char *Default;
  } Rows[] = {
      {"dtrans-usecrulecompat", "0"},          {"dtransop-allow-typed-pointers", "0"},
      {"dtrans-merge-padded-structs", "1"},    {"dtrans-mem-layout-level", "2"},
      {"enable-dtrans-soatoaos-prepare", "1"}, {"enable-dtrans-soatoaos", "1"},
      {"enable-dtrans-transpose", "1"},        {"enable-dtrans-deletefield", "1"},
      {"enable-dtrans-reusefield", "1"},
  };
  // Runs parallel to Rows, entry by entry. The null marks the one option that is not a bool, the
  // memory layout level, which is read separately below. A new row needs an entry at the same
  // position.
  const cl::opt<bool> *Bools[] = {&dtrans::DTransUseCRuleCompat,
                                  &dtrans::DTransOPAllowTypedPointers,
                                  &dtrans::DTransMergePaddedStructs,
                                  nullptr,
                                  &dtrans::EnableDTransSOAToAOSPrepare,
                                  &dtrans::EnableDTransSOAToAOS,
                                  &dtrans::EnableDTransTranspose,
                                  &dtrans::EnableDTransDeleteField,
                                  &dtrans::EnableDTransReuseField};
  const auto &Options = cl::getRegisteredOptions();
  for (unsigned I = 0; I != std::size(Rows); ++I) {
    auto It = Options.find(Rows[I].Name);
    // Must stop the test on a missing name, because the iterator is dereferenced on the next line.
    ASSERT_NE(It, Options.end()) << Rows[I].Name;
    EXPECT_EQ(It->second->getOptionHiddenFlag(), cl::Hidden) << Rows[I].Name;
    // std::to_string turns a bool into "0" or "1". The current value is compared, so it matches
    // the default as long as nothing in the process has set the option.
    const std::string Value = Bools[I] ? std::to_string(static_cast<bool>(*Bools[I]))
                                       : std::to_string(static_cast<unsigned>(dtrans::DTransMemLayoutLevel));
    EXPECT_EQ(Value, Rows[I].Default) << Rows[I].Name;
  }
}
