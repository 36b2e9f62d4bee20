// The DTrans type model: uniquing, element counts, the struct forms, function
// types with vararg and unknown entries, simple types of LLVM types and
// field candidates. The manager frees every type once (the sanitizer builds
// check that nothing leaks or is freed twice).

#include "DTransTestSupport.h"

#include "DTransTypeManager.h"
#include "DTransTypes.h"

#include <llvm/IR/DerivedTypes.h>

#include <functional>

using namespace llvm;
using namespace llvm::dtransOP;
using DTransTest::Text;

namespace {

// Each case of the table runs on a Model of its own, with its own context, manager and builder, so
// struct names and uniqued types made by one case are not seen by the next. Most checks compare
// addresses: asking the manager twice for one shape has to give the same object. The members are
// declared in the order they need each other, and they are destroyed in reverse, so the context
// outlives the manager and its types. A second test builds several managers, one after another, on
// a single context.
struct Model {
  LLVMContext ctx;
  DTransTypeManager tm{ctx};
  DTransTypeBuilder builder{tm};
  Type* i32 = Type::getInt32Ty(ctx);
  Type* f32 = Type::getFloatTy(ctx);
  DTransType* I32() { return tm.getOrCreateAtomicType(i32); }
  DTransType* I8() { return tm.getOrCreateAtomicType(Type::getInt8Ty(ctx)); }
};

// The name is also the trace text, so a failed expectation inside the lambda is reported together
// with the case it belongs to.
struct Case {
  const char* name;
  std::function<void(Model&)> check;
};

const Case kCases[] = {
    {"pointer, array and vector types are uniqued; an array and a vector of one shape differ",
     [](Model& m) {
       EXPECT_EQ(m.tm.getOrCreatePointerType(m.I32()), m.tm.getOrCreatePointerType(m.I32()));
       EXPECT_EQ(m.tm.getOrCreateArrayType(m.I32(), 4), m.tm.getOrCreateArrayType(m.I32(), 4));
       // Both sides are cast to the common base class, so the comparison is between two pointers
       // of one type.
       EXPECT_NE(static_cast<DTransType*>(m.tm.getOrCreateArrayType(m.I32(), 4)),
                 static_cast<DTransType*>(m.tm.getOrCreateVectorType(m.I32(), 4)));
       EXPECT_NE(m.tm.getOrCreateArrayType(m.I32(), 4), m.tm.getOrCreateArrayType(m.I32(), 5));
       EXPECT_EQ(m.tm.getOrCreateAtomicType(m.i32), m.tm.getOrCreateAtomicType(m.i32));
       // LLVM pointers carry no pointee, so i32* becomes plain ptr in address space 0. What it
       // points to is known only to the DTrans type.
       EXPECT_EQ(m.tm.getOrCreatePointerType(m.I32())->getLLVMType(), PointerType::get(m.ctx, 0));
     }},
    {"contained elements: arrays their count, structs their fields, vectors and others 0",
     [](Model& m) {
       EXPECT_EQ(m.tm.getOrCreateArrayType(m.I32(), 7)->getNumContainedElements(), 7u);
       // The count is not a lane count: a vector of 8 answers 0 where an array of 7 answers 7.
       // Code that walks contained elements therefore sees nothing inside a vector.
       EXPECT_EQ(m.tm.getOrCreateVectorType(m.I32(), 8)->getNumContainedElements(), 0u);
       StructType* s = StructType::create(m.ctx, {m.i32, m.i32, m.f32}, "struct.three");
       EXPECT_EQ(m.tm.getOrCreateStructType(s)->getNumContainedElements(), 3u);
       EXPECT_EQ(m.tm.getOrCreatePointerType(m.I32())->getNumContainedElements(), 0u);
       EXPECT_EQ(m.I32()->getNumContainedElements(), 0u);
     }},
    {"an identified struct without body is opaque with no fields; index 0 is not valid",
     [](Model& m) {
       StructType* s = StructType::create(m.ctx, "struct.later");
       DTransStructType* d = m.tm.getOrCreateStructType(s);
       EXPECT_TRUE(d->isOpaque());
       EXPECT_EQ(d->getNumFields(), 0u);
       EXPECT_FALSE(d->indexValid(0));
       // An array does not check the index against its length: 9 is accepted for an array of 2.
       // Only the struct above refuses an index it has no field for.
       EXPECT_TRUE(m.tm.getOrCreateArrayType(m.I32(), 2)->indexValid(9));
       EXPECT_EQ(m.tm.getStructType("struct.later"), d);
       // Lookup by name never creates a type. An unknown name gives null, so callers have to test
       // the result.
       EXPECT_EQ(m.tm.getStructType("struct.never"), nullptr);
     }},
    {"identity is by name; every unnamed identified struct is the one under the empty name",
     [](Model& m) {
       // The bodies differ, one i32 against two floats, so the equality below can come only from
       // neither struct having a name.
       StructType* a = StructType::create(m.ctx, {m.i32});
       StructType* b = StructType::create(m.ctx, {m.f32, m.f32});
       // This ASSERT leaves only the lambda, so the remaining cases of the table still run.
       ASSERT_FALSE(a->hasName());
       EXPECT_EQ(m.tm.getOrCreateStructType(a), m.tm.getOrCreateStructType(b));
       EXPECT_EQ(m.tm.getStructType(""), m.tm.getOrCreateStructType(a));
       EXPECT_EQ(m.tm.getIdentifiedStructTypes().size(), 1u);
     }},
    {"equal literal field lists are one struct, also when one stands for a packed LLVM struct",
     [](Model& m) {
       // LLVM keeps the plain and the packed struct as two types, since the packed flag is part of
       // a literal struct's identity. The DTrans type is chosen by the field list alone, so both
       // end at one object. The cast also fails on null, so it requires both structs to be simple.
       DTransStructType* plain = cast<DTransStructType>(
           m.tm.getOrCreateSimpleType(StructType::get(m.ctx, {m.i32, m.f32}, false)));
       DTransStructType* packed = cast<DTransStructType>(
           m.tm.getOrCreateSimpleType(StructType::get(m.ctx, {m.i32, m.f32}, true)));
       EXPECT_EQ(plain, packed);
       EXPECT_TRUE(plain->isLiteralStruct());
       // The shared type reports unpacked although the packed struct maps to it as well. Whether
       // the layout was packed cannot be learned from the DTrans type here.
       EXPECT_FALSE(plain->isPacked());
       DTransType* p32 = m.tm.getOrCreatePointerType(m.I32());
       DTransType* withPointer[] = {m.I32(), p32};
       EXPECT_EQ(m.tm.getOrCreateLiteralStructType(m.ctx, withPointer),
                 m.tm.getOrCreateLiteralStructType(m.ctx, withPointer));
       EXPECT_NE(m.tm.getOrCreateLiteralStructType(m.ctx, withPointer), plain);
       // LLVM uniques literal structs within a context, so comparing addresses is enough. The same
       // holds for the function type compared in the next case.
       EXPECT_EQ(plain->getLLVMType(), StructType::get(m.ctx, {m.i32, m.f32}));
     }},
    {"vararg and unknown entries make different function types; unknown is ptr in LLVM",
     [](Model& m) {
       DTransType* ret = m.I32();
       DTransFunctionType* varArg = m.tm.getOrCreateFunctionType(ret, {}, true);
       DTransFunctionType* fixed = m.tm.getOrCreateFunctionType(ret, {}, false);
       EXPECT_NE(varArg, fixed);
       EXPECT_EQ(varArg, m.tm.getOrCreateFunctionType(ret, {}, true));
       // A null entry stands for a parameter whose type is not known. It is part of the identity
       // of the function type, so {null} and {i32} give two types, while {null} asked for twice
       // gives one.
       DTransType* unknown[] = {nullptr};
       DTransType* known[] = {m.I32()};
       DTransFunctionType* withNull = m.tm.getOrCreateFunctionType(ret, unknown, false);
       EXPECT_NE(withNull, m.tm.getOrCreateFunctionType(ret, known, false));
       EXPECT_EQ(withNull, m.tm.getOrCreateFunctionType(ret, unknown, false));
       EXPECT_EQ(withNull->getLLVMType(),
                 FunctionType::get(m.i32, {PointerType::get(m.ctx, 0)}, false));
       // Structural comparison does not treat an unknown entry as a wildcard: it differs from i32.
       EXPECT_FALSE(withNull->compare(*m.tm.getOrCreateFunctionType(ret, known, false)));
       // With no fixed parameter the dots stand alone. After a fixed one they follow a comma, as
       // in "i32 (float, ...)" further down.
       EXPECT_EQ(Text(varArg), "i32 (...)");
       EXPECT_EQ(Text(withNull), "i32 (<unknown>)");
     }},
    {"simple types: nested arrays, vectors and atomic types; a pointer anywhere gives null",
     [](Model& m) {
       // The type is built from the inside out: 3 elements of i32 first, then 2 of those arrays,
       // which prints as [2 x [3 x i32]].
       DTransType* nested = m.tm.getOrCreateSimpleType(ArrayType::get(ArrayType::get(m.i32, 3), 2));
       EXPECT_EQ(nested, m.tm.getOrCreateArrayType(m.tm.getOrCreateArrayType(m.I32(), 3), 2));
       EXPECT_EQ(Text(nested), "[2 x [3 x i32]]");
       // Null is the answer for a type that cannot be described from the LLVM type alone: ptr does
       // not say what it points to, and one such element spoils the whole array. isSimpleType
       // gives the same verdict without building anything from it.
       EXPECT_EQ(m.tm.getOrCreateSimpleType(ArrayType::get(PointerType::get(m.ctx, 0), 4)),
                 nullptr);
       EXPECT_FALSE(m.tm.isSimpleType(ArrayType::get(PointerType::get(m.ctx, 0), 4)));
       DTransType* vector = m.tm.getOrCreateSimpleType(FixedVectorType::get(m.f32, 4));
       EXPECT_EQ(vector, m.tm.getOrCreateVectorType(m.tm.getOrCreateAtomicType(m.f32), 4));
       EXPECT_TRUE(vector->getVectorElementType()->isFloatingPointTy());
       EXPECT_EQ(m.tm.getOrCreateSimpleType(PointerType::get(m.ctx, 0)), nullptr);
       // A scalable vector has a lane count that is a multiple fixed only at run time, while a
       // DTrans vector is made with one fixed count.
       EXPECT_EQ(m.tm.getOrCreateSimpleType(ScalableVectorType::get(m.f32, 4)), nullptr);
       EXPECT_FALSE(m.tm.isSimpleType(ScalableVectorType::get(m.f32, 4)));
       // One pointer parameter is enough to refuse the whole function type, although the return
       // type and the other parameter are simple.
       EXPECT_EQ(m.tm.getOrCreateSimpleType(
                     FunctionType::get(m.i32, {m.i32, PointerType::get(m.ctx, 0)}, false)),
                 nullptr);
       EXPECT_EQ(Text(m.tm.getOrCreateSimpleType(FunctionType::get(m.i32, {m.f32}, true))),
                 "i32 (float, ...)");
       EXPECT_EQ(Text(m.tm.getOrCreateSimpleType(StructType::get(m.ctx))), "{}");
     }},
    {"an identified struct is simple once known, whatever its fields",
     [](Model& m) {
       StructType* s = StructType::create(m.ctx, {PointerType::get(m.ctx, 0)}, "struct.p");
       Type* pointer = PointerType::get(m.ctx, 0);
       EXPECT_FALSE(m.tm.isSimpleType(StructType::get(m.ctx, ArrayRef<Type*>{pointer})));
       // This check has to come before getOrCreateStructType: the same LLVM type changes its
       // answer once the manager knows the struct.
       EXPECT_FALSE(m.tm.isSimpleType(s)) << "unknown: its elements decide";
       m.tm.getOrCreateStructType(s);
       EXPECT_TRUE(m.tm.isSimpleType(s));
       // The search stops at a known identified struct, so the pointer inside struct.p does not
       // make the literal struct around it fail.
       EXPECT_EQ(m.tm.getOrCreateSimpleType(StructType::get(m.ctx, {s, m.i32})),
                 m.tm.getOrCreateLiteralStructType(
                     m.ctx, {m.tm.getStructType("struct.p"), m.I32()}));
     }},
    {"a field with no candidate or two candidates has no type; a conflict hides every field",
     [](Model& m) {
       StructType* s = StructType::create(m.ctx, {m.i32, m.i32}, "struct.two");
       DTransStructType* d = m.builder.getStructTy(s);
       // The LLVM body says i32, but that is not taken over as a candidate. A field has no type
       // until one is added.
       EXPECT_EQ(d->getField(0).getType(), nullptr);
       m.builder.populateDTransStructType(d, {m.I32(), m.I32()});
       EXPECT_EQ(d->getFieldType(0), m.I32());
       // Field 1 already holds i32 from populateDTransStructType. Adding i8 makes two candidates,
       // and getType answers null instead of choosing one.
       d->getField(1).addType(m.I8());
       EXPECT_EQ(d->getField(1).size(), 2u);
       EXPECT_EQ(d->getField(1).getType(), nullptr);
       EXPECT_EQ(d->getFieldType(1), nullptr);
       // Field 0 still has its single candidate i32, and getFieldType(0) gave it a moment ago. The
       // conflict mark on the struct now makes the same call answer null.
       d->setFieldConflict();
       EXPECT_EQ(d->getFieldType(0), nullptr);
       // setBody replaces the field list: two fields become one, even though the LLVM struct still
       // has two elements.
       d->setBody({m.I8()});
       EXPECT_EQ(d->getNumFields(), 1u);
       EXPECT_FALSE(d->isOpaque());
     }},
    {"aggregate-based: a struct or array once pointers, then vectors, are stripped",
     [](Model& m) {
       DTransTypeManager& tm = m.tm;
       DTransType* s = tm.getOrCreateStructType(StructType::create(m.ctx, {m.i32}, "struct.agg"));
       DTransType* array = tm.getOrCreateArrayType(m.I8(), 16);
       struct Row {
         const char* name;
         DTransType* type;
         bool based;
       } rows[] = {
           {"struct", s, true},
           {"array", array, true},
           {"pointer to pointer to struct", tm.getOrCreatePointerType(tm.getOrCreatePointerType(s)),
            true},
           {"pointer to vector of arrays",
            tm.getOrCreatePointerType(tm.getOrCreateVectorType(array, 2)), true},
           {"vector of vectors of structs",
            tm.getOrCreateVectorType(tm.getOrCreateVectorType(s, 2), 2), true},
           {"vector of pointers to struct",
            tm.getOrCreateVectorType(tm.getOrCreatePointerType(s), 4), false},
           {"pointer to vector of pointers to struct",
            tm.getOrCreatePointerType(
                tm.getOrCreateVectorType(tm.getOrCreatePointerType(s), 4)),
            false},
           {"array of pointers", tm.getOrCreateArrayType(tm.getOrCreatePointerType(s), 2), true},
           {"pointer to i32", tm.getOrCreatePointerType(m.I32()), false},
           {"i32", m.I32(), false},
           {"pointer to a function returning a struct pointer",
            tm.getOrCreatePointerType(
                tm.getOrCreateFunctionType(tm.getOrCreatePointerType(s), {}, false)),
            false},
       };
       // The order of stripping decides the results. A pointer to a vector of arrays loses the
       // pointer, then the vector, and ends at an array: true. A vector of pointers to a struct
       // loses the vector and then stops at a pointer, since pointers are not stripped again:
       // false. An array counts by itself, so what its elements are does not matter.
       for (const Row& row : rows)
         EXPECT_EQ(row.type->isAggregateBased(), row.based) << row.name;
     }},
    {"structural comparison: identified structs by name, literal ones field by field",
     [](Model& m) {
       LLVMContext& ctx = m.ctx;
       // Both managers use one context, so they share the LLVM types but each makes its own DTrans
       // types. Across managers, equal types have different addresses and only compare can match
       // them.
       DTransTypeManager other(ctx);
       StructType* s = StructType::create(ctx, {m.i32}, "struct.same");
       EXPECT_TRUE(m.tm.getOrCreateStructType(s)->compare(*other.getOrCreateStructType(s)));
       DTransType* a = m.tm.getOrCreatePointerType(m.tm.getOrCreateArrayType(m.I32(), 2));
       DTransType* b = other.getOrCreatePointerType(
           other.getOrCreateArrayType(other.getOrCreateAtomicType(m.i32), 2));
       EXPECT_NE(a, b);
       EXPECT_TRUE(a->compare(*b));
       // The pointers differ only in the array length below them, 2 against 3, so this fails only
       // if the comparison follows the pointee.
       EXPECT_FALSE(a->compare(*other.getOrCreatePointerType(
           other.getOrCreateArrayType(other.getOrCreateAtomicType(m.i32), 3))));
     }},
};

TEST(DTransTypeModel, EdgeCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Model model;
    c.check(model);
  }
}

// Many types of every kind, with cycles through identified structs: the
// manager frees each of them exactly once.
TEST(DTransTypeModel, ManyTypesAreFreedOnce) {
  // The context outlives the managers of all three rounds, so from the second round on a new
  // manager meets LLVM structs that already exist.
  LLVMContext ctx;
  for (int round = 0; round < 3; ++round) {
    DTransTypeManager tm(ctx);
    DTransType* i8 = tm.getOrCreateAtomicType(Type::getInt8Ty(ctx));
    for (int i = 0; i < 200; ++i) {
      // Creating a struct under a name already taken in the context gives it a changed name, so
      // later rounds have to look up the first round's struct.
      StructType* s = StructType::getTypeByName(ctx, "struct.cycle" + std::to_string(i));
      if (!s)
        s = StructType::create(ctx, {PointerType::get(ctx, 0)}, "struct.cycle" + std::to_string(i));
      DTransStructType* d = tm.getOrCreateStructType(s);
      DTransType* p = tm.getOrCreatePointerType(d);
      // This closes the cycle: the struct holds p, and p points back to the struct. The pointer
      // has to exist first, so the body is set afterwards.
      d->setBody({p});
      DTransType* fields[] = {p, tm.getOrCreateArrayType(p, i), i8};
      tm.getOrCreateLiteralStructType(ctx, fields);
      // i + 1 keeps the count above zero, since an LLVM vector needs at least one lane. The array
      // above may have length 0.
      tm.getOrCreateVectorType(i8, i + 1);
      DTransType* params[] = {p, i8};
      tm.getOrCreateFunctionType(p, params, i % 2 == 0);
    }
    // Only identified structs are listed, one for each i. The literal structs made in the same
    // loop do not add to the 200.
    EXPECT_EQ(tm.getIdentifiedStructTypes().size(), 200u);
  }
}

} // namespace
