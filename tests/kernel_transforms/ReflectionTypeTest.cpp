//===- ReflectionTypeTest.cpp - Reflection types and descriptors ----------===//

#include "ReflectionBuilders.h"

#include "builtin_names/FunctionDescriptor.h"
#include "builtin_names/ParameterType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::reflection;
using namespace reflection_builders;

// Pins down how reflection types print, mangle, compare and share objects, and how function
// descriptors compare, copy and derive their width. Types are held through RefParamType handles,
// and a test that needs a setter of the concrete class keeps a raw pointer beside the handle,
// usable while a handle holds the object. Most tests run a table of inputs against exact strings
// or values, so a change in the printed form also shows up here.
TEST(ReflectionTypes, ToStringForms) {
  RefParamType block = new BlockType();
  auto *twoParams = new BlockType();
  twoParams->setParam(0, prim(PRIMITIVE_INT));
  twoParams->setParam(1, prim(PRIMITIVE_FLOAT));
  RefParamType blockWithParams = twoParams;
  // const is printed before the address space although the attribute list names it second. A
  // pointer without attributes prints no address space at all, unlike one marked private, and a
  // block without parameters prints an empty list.
  struct Case {
    RefParamType type;
    const char *text;
  } cases[] = {
      {ptr(prim(PRIMITIVE_FLOAT), {ATTR_GLOBAL, ATTR_CONST}),
       "const __global float *"},
      {ptr(prim(PRIMITIVE_FLOAT), {ATTR_PRIVATE}), "__private float *"},
      {new reflection::PointerType(prim(PRIMITIVE_FLOAT)), "float *"},
      {vec(prim(PRIMITIVE_FLOAT), 4), "float4"},
      {vec(prim(PRIMITIVE_UCHAR), 16), "uchar16"},
      {block, "void ()*"},
      {blockWithParams, "void (int, float)*"},
      {new reflection::AtomicType(prim(PRIMITIVE_INT)), "atomic_int"},
      {prim(PRIMITIVE_IMAGE2D_RO_T), "image2d_ro_t"},
      {prim(PRIMITIVE_ELLIPSIS), "..."},
      {new UserDefinedType("ndrange_t"), "ndrange_t"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.type->toString(), c.text);
}

TEST(ReflectionTypes, StringTables) {
  EXPECT_EQ(mangledPrimitiveString(PRIMITIVE_HALF), "Dh");
  EXPECT_EQ(mangledPrimitiveString(PRIMITIVE_IMAGE2D_DEPTH_T),
            "16ocl_image2ddepth");
  EXPECT_EQ(mangledPrimitiveString(PRIMITIVE_IMAGE2D_ARRAY_DEPTH_RW_T),
            "26ocl_image2d_array_depth_rw");
  EXPECT_EQ(mangledPrimitiveString(PRIMITIVE_CLK_EVENT_T), "12ocl_clkevent");
  EXPECT_EQ(mangledPrimitiveString(PRIMITIVE_MEMORY_SCOPE), "12memory_scope");
  EXPECT_EQ(llvmPrimitiveString(PRIMITIVE_SAMPLER_T), "opencl.sampler_t");
  EXPECT_EQ(llvmPrimitiveString(PRIMITIVE_IMAGE2D_RO_T),
            "opencl.image2d_ro_t");
  // A private pointer adds nothing to the mangled name. U3AS4 is a vendor qualifier in the Itanium
  // scheme: U, then the length 3, then the name AS4.
  EXPECT_EQ(getMangledAttribute(ATTR_PRIVATE), "");
  EXPECT_EQ(getMangledAttribute(ATTR_GENERIC), "U3AS4");
  EXPECT_EQ(getMangledAttribute(ATTR_CONST), "K");
  // Every named kind's code is its length followed by its name.
  for (int k = PRIMITIVE_FIRST_NAMED; k <= PRIMITIVE_LAST; ++k) {
    StringRef code = mangledPrimitiveString(static_cast<TypePrimitiveEnum>(k));
    size_t digits = code.find_first_not_of("0123456789");
    // This has to stop the test, since std::stoul throws when there are no digits to read. For
    // 12ocl_clkevent, digits is 2 and the remaining 14 - 2 characters match the 12 in front.
    ASSERT_NE(digits, 0u) << code.str();
    EXPECT_EQ(std::stoul(code.take_front(digits).str()), code.size() - digits)
        << code.str();
  }
}

// These are Itanium substitution names: index 0 has no digits, and any later index is written as
// index - 1 in base 36 with capital letters. So 11 becomes 10, which is A, 36 becomes 35, which is
// Z, and 37 becomes 36, which is 10.
TEST(ReflectionTypes, DuplicateStrings) {
  struct Case {
    int index;
    const char *text;
  } cases[] = {{0, "S_"},   {1, "S0_"},  {10, "S9_"},
               {11, "SA_"}, {36, "SZ_"}, {37, "S10_"}, {38, "S11_"}};
  for (const Case &c : cases)
    EXPECT_EQ(getDuplicateString(c.index), c.text) << c.index;
}

TEST(ReflectionTypes, Equality) {
  RefParamType unqualified = new reflection::PointerType(prim(PRIMITIVE_FLOAT));
  RefParamType privatePtr = ptr(prim(PRIMITIVE_FLOAT), {ATTR_PRIVATE});
  // A missing address space is not taken as private, so the two pointers differ even though they
  // point to the same type.
  EXPECT_FALSE(unqualified->equals(privatePtr.get()));
  // Separate objects with the same content are equal; identity does not matter, and a null
  // argument simply compares unequal.
  EXPECT_TRUE(privatePtr->equals(ptr(prim(PRIMITIVE_FLOAT), {ATTR_PRIVATE}).get()));
  EXPECT_FALSE(privatePtr->equals(nullptr));
  // Attributes are compared in list order, so the same two in another order make a different type.
  EXPECT_FALSE(ptr(prim(PRIMITIVE_FLOAT), {ATTR_GLOBAL, ATTR_CONST})
                   ->equals(ptr(prim(PRIMITIVE_FLOAT), {ATTR_CONST, ATTR_GLOBAL})
                                .get()));
  EXPECT_TRUE(RefParamType(new BlockType())
                  ->equals(RefParamType(new BlockType()).get()));
  EXPECT_FALSE(vec(prim(PRIMITIVE_FLOAT), 4)->equals(vec(prim(PRIMITIVE_FLOAT), 8).get()));
  EXPECT_FALSE(
      prim(PRIMITIVE_INT)->equals(RefParamType(new UserDefinedType("int")).get()));
  EXPECT_TRUE(RefParamType(new UserDefinedType("abc"))
                  ->equals(RefParamType(new UserDefinedType("abc")).get()));
}

// An index below the count replaces a parameter, an index equal to the count appends one, and a
// larger index is ignored. Here index 2 is dropped while there is one parameter, then index 1
// appends, and the last call replaces int with double.
TEST(ReflectionTypes, SetParamPastTheEndChangesNothing) {
  auto *block = new BlockType();
  RefParamType hold = block;
  block->setParam(0, prim(PRIMITIVE_INT));
  block->setParam(2, prim(PRIMITIVE_FLOAT));
  EXPECT_EQ(block->getNumParams(), 1u);
  block->setParam(1, prim(PRIMITIVE_FLOAT));
  EXPECT_EQ(block->getNumParams(), 2u);
  block->setParam(0, prim(PRIMITIVE_DOUBLE));
  EXPECT_EQ(block->toString(), "void (double, float)*");
}

// Vector and pointer types keep a handle to their element instead of a copy, so changing the
// element alters what both of them print.
TEST(ReflectionTypes, SharedObjectsSeeChanges) {
  auto *element = new PrimitiveType(PRIMITIVE_FLOAT);
  RefParamType shared = element;
  RefParamType v = vec(shared, 4);
  RefParamType p = ptr(shared, {ATTR_GLOBAL});
  element->setPrimitive(PRIMITIVE_INT);
  EXPECT_EQ(v->toString(), "int4");
  EXPECT_EQ(p->toString(), "__global int *");
}

TEST(FunctionDescriptor, NullDescriptor) {
  EXPECT_TRUE(FunctionDescriptor::null().isNull());
  EXPECT_EQ(FunctionDescriptor::nullString(), "<invalid>");
  // Width plays no part in being null: a name or a single parameter is enough to make a descriptor
  // valid, a width alone is not.
  FunctionDescriptor widthOnly;
  widthOnly.width = width::FOUR;
  EXPECT_TRUE(widthOnly.isNull());
  EXPECT_FALSE(desc("", {prim(PRIMITIVE_INT)}).isNull());
  EXPECT_FALSE(desc("f", {}).isNull());
}

// Names are compared first, so abs precedes abs_diff despite its longer parameter list. With equal
// names, a list that is a prefix of the other comes first, and then the printed types decide:
// float sorts before int.
TEST(FunctionDescriptor, EqualityAndOrdering) {
  struct Case {
    FunctionDescriptor less, more;
  } ordered[] = {
      {desc("abs", {prim(PRIMITIVE_INT), prim(PRIMITIVE_INT)}),
       desc("abs_diff", {prim(PRIMITIVE_INT)})},
      {desc("max", {prim(PRIMITIVE_INT)}),
       desc("max", {prim(PRIMITIVE_INT), prim(PRIMITIVE_INT)})},
      {desc("max", {prim(PRIMITIVE_FLOAT)}), desc("max", {prim(PRIMITIVE_INT)})},
  };
  for (const Case &c : ordered) {
    EXPECT_TRUE(c.less < c.more) << c.less.name;
    EXPECT_FALSE(c.more < c.less) << c.less.name;
    EXPECT_FALSE(c.less == c.more) << c.less.name;
  }

  // Width is left out of both equality and ordering, so a scalar and a 16-wide fabs count as the
  // same function.
  FunctionDescriptor scalar = desc("fabs", {prim(PRIMITIVE_FLOAT)});
  FunctionDescriptor wide = desc("fabs", {prim(PRIMITIVE_FLOAT)});
  scalar.width = width::SCALAR;
  wide.width = width::SIXTEEN;
  EXPECT_TRUE(scalar == wide);
  EXPECT_FALSE(scalar < wide);
  EXPECT_FALSE(wide < scalar);

  // A user-defined "int" prints like the primitive, so it orders alike, but
  // it is another type.
  FunctionDescriptor primitive = desc("f", {prim(PRIMITIVE_INT)});
  // Neither sorts before the other, yet they are unequal, so a std::set or std::map ordered by <
  // would treat them as one key.
  FunctionDescriptor user = desc("f", {new UserDefinedType("int")});
  EXPECT_FALSE(primitive < user);
  EXPECT_FALSE(user < primitive);
  EXPECT_FALSE(primitive == user);
  EXPECT_TRUE(primitive == primitive);
}

// Copying a descriptor copies the handles, not the types behind them. A change made through one
// descriptor's parameter is therefore visible in the other.
TEST(FunctionDescriptor, CopySharesParameters) {
  auto *element = new PrimitiveType(PRIMITIVE_FLOAT);
  FunctionDescriptor original = desc("f", {element});
  FunctionDescriptor copy = original;
  element->setPrimitive(PRIMITIVE_INT);
  EXPECT_EQ(copy.parameters[0]->toString(), "int");
  EXPECT_EQ(copy.parameters[0].get(), original.parameters[0].get());
}

// The width is that of the widest vector among the parameters, looking through pointers, even
// nested ones: 8 and 2 give 8. Scalars count as 1, and so does an empty parameter list.
TEST(FunctionDescriptor, AutomaticWidth) {
  struct Case {
    FunctionDescriptor fd;
    int width;
  } cases[] = {
      {desc("f", {prim(PRIMITIVE_FLOAT), prim(PRIMITIVE_INT)}), 1},
      {desc("f", {vec(prim(PRIMITIVE_FLOAT), 8), vec(prim(PRIMITIVE_FLOAT), 2)}),
       8},
      {desc("f", {ptr(vec(prim(PRIMITIVE_FLOAT), 4), {ATTR_GLOBAL})}), 4},
      {desc("f", {ptr(ptr(vec(prim(PRIMITIVE_FLOAT), 8), {}), {})}), 8},
      {desc("f", {vec(prim(PRIMITIVE_INT), 64)}), 64},
      {desc("f", {}), 1},
  };
  for (Case &c : cases) {
    c.fd.assignAutomaticWidth();
    EXPECT_EQ(static_cast<int>(c.fd.width), c.width);
  }
}
