//===- KernelArgumentsTest.cpp - Kernels and argument records -------------===//

#include "IRFixtures.h"

#include "Utils/CompilationUtils.h"
#include "Utils/ImplicitArgsUtils.h"
#include "kernel_abi/TypeAlignment.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace {

// One expected record. Size and Alignment are compared with what TypeAlignment derives from the
// parsed record, not with the raw size field, because that field can be encoded: a vector of four
// 4-byte elements carries 4 | (4 << 16) there and yields 16.
struct ExpectedArg {
  uint32_t Kind;
  uint32_t Size; ///< TypeAlignment::getSize
  uint32_t Alignment; ///< TypeAlignment::getAlignment
  // Byte position in the argument buffer: the end of the preceding argument, rounded up to this
  // one's alignment. In char_struct_int the struct ends at 1 + 12 = 13, so the 4-aligned int lands
  // on 16.
  uint32_t Offset;
  bool IsMemoryObject;
};

struct KernelCase {
  const char *File;
  const char *Kernel;
  // With true, scalar_implicit reports six further 8-byte records behind its int, at offsets 8 to
  // 48; with false only the int is reported.
  bool UseTLSGlobals;
  std::vector<ExpectedArg> Args;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of KernelCase.
void PrintTo(const KernelCase &c, std::ostream *os) { *os << c.Kernel; }

// Runs the parser on one kernel and hands back its records. A missing kernel is a non-fatal
// failure and gives an empty list, since the ASSERT macros return without a value and cannot be
// used in a function that returns one.
std::vector<KernelArgument> parse(Module &M, StringRef kernelName,
                                  bool useTLSGlobals) {
  Function *kernel = M.getFunction(kernelName);
  EXPECT_NE(kernel, nullptr) << kernelName.str();
  SmallVector<KernelArgument, 8> args;
  if (kernel)
    CompilationUtils::parseKernelArguments(&M, kernel, useTLSGlobals, args);
  return {args.begin(), args.end()};
}

void expectArgs(const std::vector<KernelArgument> &actual,
                const std::vector<ExpectedArg> &expected) {
  // The loop indexes both lists by the expected size, so unequal lengths must stop here. ASSERT
  // leaves only this helper; the calling test carries on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("argument " + std::to_string(i));
    EXPECT_EQ(actual[i].Kind, expected[i].Kind);
    EXPECT_EQ(TypeAlignment::getSize(actual[i]), expected[i].Size);
    EXPECT_EQ(TypeAlignment::getAlignment(actual[i]), expected[i].Alignment);
    EXPECT_EQ(actual[i].Offset, expected[i].Offset);
    EXPECT_EQ(actual[i].IsMemoryObject, expected[i].IsMemoryObject);
  }
}

class ArgumentRecords : public testing::TestWithParam<KernelCase> {};

TEST_P(ArgumentRecords, KindsSizesAndOffsets) {
  const KernelCase &c = GetParam();
  LLVMContext context;
  std::unique_ptr<Module> M = loadFixture(context, c.File);
  ASSERT_TRUE(M);
  expectArgs(parse(*M, c.Kernel, c.UseTLSGlobals), c.Args);
}

// TypeAlignment::align leaves an offset as it is when the alignment is 0, so a struct may begin at
// an odd byte such as 1. The argument after it is still rounded by its own alignment.
constexpr uint32_t Packed = 0; // alignment of structs and block literals

// The offsets in a row form a chain, so changing one size shifts the records behind it. In images
// the 1-byte int at 56 ends at 57, the 16-aligned vector moves to 64 and the pipe follows at 64 +
// 16 = 80. The float3 rows differ in size only: 16 bytes by value, 12 by reference, with the
// alignment 16 in both.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentRecords,
    testing::Values(
        // The struct is packed behind the char; the int is aligned to 4.
        KernelCase{"kernel-arguments.ll", "char_struct_int", true,
                   {{KARG_INT, 1, 1, 0, false},
                    {KARG_STRUCT, 12, Packed, 1, false},
                    {KARG_INT, 4, 4, 16, false}}},
        KernelCase{"kernel-arguments.ll", "float3_by_value", true,
                   {{KARG_VECTOR, 16, 16, 0, false}}},
        KernelCase{"kernel-arguments.ll", "float3_byval", true,
                   {{KARG_VECTOR_BYREF, 12, 16, 0, false}}},
        KernelCase{"kernel-arguments.ll", "half_arg", true,
                   {{KARG_HALF, 2, 2, 0, false},
                    {KARG_FLOAT, 4, 4, 4, false},
                    {KARG_DOUBLE, 8, 8, 8, false}}},
        KernelCase{"kernel-arguments.ll", "struct_byval", true,
                   {{KARG_INT, 1, 1, 0, false},
                    {KARG_STRUCT, 12, Packed, 1, false},
                    {KARG_INT, 4, 4, 16, false}}},
        KernelCase{"kernel-arguments.ll", "pointers", true,
                   {{KARG_GLOBAL_PTR, 8, 8, 0, true},
                    {KARG_GLOBAL_PTR, 8, 8, 8, true},
                    {KARG_CONSTANT_PTR, 8, 8, 16, true},
                    {KARG_LOCAL_PTR, 8, 8, 24, false},
                    {KARG_LOCAL_PTR, 8, 8, 32, false}}},
        KernelCase{"kernel-arguments.ll", "sampler_int", true,
                   {{KARG_SAMPLER_INT, 4, 4, 0, false},
                    {KARG_INT, 4, 4, 4, false}}},
        // The vector after the 40-byte literal starts at 48.
        KernelCase{"kernel-arguments.ll", "block_literal", true,
                   {{KARG_BLOCK_LITERAL, 40, Packed, 0, false},
                    {KARG_VECTOR, 16, 16, 48, false}}},
        KernelCase{"kernel-arguments.ll", "target_ext_types", true,
                   {{KARG_IMAGE_2D_DEPTH, 8, 8, 0, true},
                    {KARG_INT, 8, 8, 8, false},
                    {KARG_QUEUE, 8, 8, 16, false},
                    {KARG_SAMPLER_OBJECT, 8, 8, 24, false},
                    {KARG_PIPE, 8, 8, 32, true},
                    {KARG_CLK_EVENT, 8, 8, 40, false}}},
        // The last argument has no list entry: classified by its own type.
        KernelCase{"kernel-arguments.ll", "lowered_target_ext", true,
                   {{KARG_IMAGE_2D, 8, 8, 0, true},
                    {KARG_GLOBAL_PTR, 8, 8, 8, true},
                    {KARG_GLOBAL_PTR, 8, 8, 16, true}}},
        KernelCase{"kernel-arguments.ll", "scalar_implicit", false,
                   {{KARG_INT, 4, 4, 0, false}}},
        KernelCase{"kernel-arguments.ll", "scalar_implicit", true,
                   {{KARG_INT, 4, 4, 0, false},
                    {KARG_GLOBAL_PTR, 8, 8, 8, true},
                    {KARG_GLOBAL_PTR, 8, 8, 16, true},
                    {KARG_GLOBAL_PTR, 8, 8, 24, true},
                    {KARG_INT, 8, 8, 32, false},
                    {KARG_GLOBAL_PTR, 8, 8, 40, true},
                    {KARG_GLOBAL_PTR, 8, 8, 48, true}}},
        KernelCase{"kernel-arguments-private-heap.ll", "heap_implicit", false,
                   {{KARG_INT, 4, 4, 0, false}}},
        KernelCase{"kernel-arguments-spirv.ll", "translated", true,
                   {{KARG_IMAGE_2D_ARRAY_DEPTH, 8, 8, 0, true},
                    {KARG_IMAGE_2D_ARRAY_DEPTH, 8, 8, 8, true},
                    {KARG_IMAGE_2D_DEPTH, 8, 8, 16, true},
                    {KARG_IMAGE_1D_BUFFER, 8, 8, 24, true},
                    {KARG_PIPE, 8, 8, 32, true},
                    {KARG_QUEUE, 8, 8, 40, false},
                    {KARG_IMAGE_2D, 8, 8, 48, true},
                    {KARG_GLOBAL_PTR, 8, 8, 56, true}}},
        // Real front-end output: images, samplers, pipes, queues and
        // events as target extension types.
        KernelCase{"clang22-kernel-arguments.ll", "images", true,
                   {{KARG_IMAGE_2D, 8, 8, 0, true},
                    {KARG_IMAGE_2D_DEPTH, 8, 8, 8, true},
                    {KARG_IMAGE_1D_BUFFER, 8, 8, 16, true},
                    {KARG_IMAGE_2D_ARRAY_DEPTH, 8, 8, 24, true},
                    {KARG_IMAGE_3D, 8, 8, 32, true},
                    {KARG_SAMPLER_OBJECT, 8, 8, 40, false},
                    {KARG_GLOBAL_PTR, 8, 8, 48, true},
                    {KARG_INT, 1, 1, 56, false},
                    {KARG_VECTOR, 16, 16, 64, false},
                    {KARG_PIPE, 8, 8, 80, true},
                    {KARG_QUEUE, 8, 8, 88, false},
                    {KARG_CLK_EVENT, 8, 8, 96, false}}},
        // Damaged metadata: missing entries read as empty, unreadable
        // values as absent, unreadable names as kind 0.
        KernelCase{"kernel-arguments-bad.ll", "no_base_types", true,
                   {{KARG_GLOBAL_PTR, 8, 8, 0, true},
                    {KARG_GLOBAL_PTR, 8, 8, 8, true}}},
        KernelCase{"kernel-arguments-bad.ll", "short_base_types", true,
                   {{KARG_GLOBAL_PTR, 8, 8, 0, true},
                    {KARG_GLOBAL_PTR, 8, 8, 8, true},
                    {KARG_GLOBAL_PTR, 8, 8, 16, true}}},
        KernelCase{"kernel-arguments-bad.ll", "text_block_size", true,
                   {{KARG_GLOBAL_PTR, 8, 8, 0, true}}},
        KernelCase{"kernel-arguments-bad.ll", "bad_target_ext_names", true,
                   {{KARG_INT, 8, 8, 0, false},
                    {KARG_INT, 8, 8, 8, false},
                    {KARG_PIPE, 8, 8, 16, true},
                    {KARG_GLOBAL_PTR, 8, 8, 24, true},
                    {KARG_GLOBAL_PTR, 8, 8, 32, true}}},
        // The array keeps its alloc size; its 12-byte alignment still
        // yields a multiple of 12.
        KernelCase{"kernel-arguments-bad.ll", "outside_model", true,
                   {{KARG_INT, 1, 1, 0, false},
                    {KARG_INT, 12, 12, 12, false},
                    {KARG_INT, 0, 0, 24, false},
                    {KARG_INT, 4, 4, 24, false}}},
        KernelCase{"kernel-arguments-bad.ll", "too_few_params", false, {}}));

// The table row for this kernel expects images, a pipe and a queue. Once the spirv.Generator node
// is gone the same arguments come out as plain global pointers, so that node is what makes the
// parser use the base type names.
TEST(ArgumentRecords, BaseTypesAreReadOnlyInTranslatedModules) {
  LLVMContext context;
  std::unique_ptr<Module> M = loadFixture(context, "kernel-arguments-spirv.ll");
  ASSERT_TRUE(M);
  M->eraseNamedMetadata(M->getNamedMetadata("spirv.Generator"));
  for (const KernelArgument &arg : parse(*M, "translated", true)) {
    EXPECT_EQ(arg.Kind, KARG_GLOBAL_PTR);
    EXPECT_TRUE(arg.IsMemoryObject);
  }
}

// The parser adds to the caller's vector and leaves what is already there. One default record plus
// the three of half_arg make four, and the first still equals a default-constructed one.
TEST(ArgumentRecords, AppendsWithoutClearing) {
  LLVMContext context;
  std::unique_ptr<Module> M = loadFixture(context, "kernel-arguments.ll");
  ASSERT_TRUE(M);
  SmallVector<KernelArgument, 8> args(1);
  CompilationUtils::parseKernelArguments(M.get(), M->getFunction("half_arg"),
                                         true, args);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], KernelArgument());
  EXPECT_EQ(args[1].Kind, KARG_HALF);
}

// Checks the size and alignment rules on hand-made records, without a module. A vector's size
// field holds the element count in its low 16 bits and the element size in bytes above them: 3 |
// (8 << 16) is three 8-byte elements, 24 bytes, aligned as four of them, 32. The integer sampler
// gives 4 although its size field says 123. The record of size 6 is aligned to 6, so alignments
// need not be powers of two.
TEST(TypeAlignment, LayoutRules) {
  struct Row {
    KernelArgument Arg;
    size_t Size;
    size_t Alignment;
  };
  const Row rows[] = {
      {{KARG_INT, 8, 0, false}, 8, 8},
      {{1, 6, 0, false}, 6, 6},
      {{KARG_VECTOR, 4 | (4 << 16), 0, false}, 16, 16},
      {{KARG_VECTOR_BYREF, 3 | (8 << 16), 0, false}, 24, 32},
      {{KARG_VECTOR_BYREF, 2 | (2 << 16), 0, false}, 4, 4},
      {{KARG_SAMPLER_INT, 123, 0, false}, 4, 4},
      {{KARG_STRUCT, 12, 0, false}, 12, 0},
      {{KARG_BLOCK_LITERAL, 40, 0, false}, 40, 0},
      {{KARG_IMAGE_3D, 8, 0, true}, 8, 8},
      {{KARG_HALF, 2, 0, false}, 2, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE("kind " + std::to_string(row.Arg.Kind));
    EXPECT_EQ(TypeAlignment::getSize(row.Arg), row.Size);
    EXPECT_EQ(TypeAlignment::getAlignment(row.Arg), row.Alignment);
  }
  // The alignment comes first, the offset second. The result for 12 rules out the usual bit mask,
  // which works for powers of two only: (13 + 11) & ~11 is 16, while the next multiple of 12 is
  // 24.
  EXPECT_EQ(TypeAlignment::align(0, 13), 13u);
  EXPECT_EQ(TypeAlignment::align(4, 13), 16u);
  EXPECT_EQ(TypeAlignment::align(16, 32), 32u);
  EXPECT_EQ(TypeAlignment::align(1, 7), 7u);
  EXPECT_EQ(TypeAlignment::align(12, 13), 24u);
}

// The order is part of the contract: first the functions of sycl.kernels as listed, then the
// variants their metadata names, kernel by kernel. b_vec is both listed and a variant of b, and
// keeps its earlier place instead of appearing twice.
TEST(Kernels, ListedKernelsThenVariantsOnce) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, R"(
define void @a() !vectorized_kernel !10 !vectorized_masked_kernel !11 { ret void }
define void @b() !vectorized_kernel !12 { ret void }
define void @a_vec() { ret void }
define void @a_masked() { ret void }
define void @b_vec() { ret void }
!sycl.kernels = !{!0}
!0 = !{ptr @a, ptr @b_vec, ptr @b}
!10 = !{ptr @a_vec}
!11 = !{ptr @a_masked}
!12 = !{ptr @b_vec}
)");
  ASSERT_TRUE(M);
  SetVector<Function *> kernels = CompilationUtils::getAllKernels(*M);
  std::vector<std::string> names;
  for (Function *F : kernels)
    names.push_back(F->getName().str());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b_vec", "b", "a_vec",
                                             "a_masked"}));

  // The variant metadata is still on the functions, yet nothing is found: variants are reached
  // only through listed kernels.
  M->eraseNamedMetadata(M->getNamedMetadata("sycl.kernels"));
  EXPECT_TRUE(CompilationUtils::getAllKernels(*M).empty());
}

// A function attribute can name another function of the module as text. Null is the answer both
// when that name has no function, as for lost, and when the attribute itself is missing, as for
// target.
TEST(Kernels, FunctionNamedByAttribute) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, R"(
define void @k() #0 { ret void }
define void @target() { ret void }
define void @lost() #1 { ret void }
attributes #0 = { "vector-variant"="target" }
attributes #1 = { "vector-variant"="absent" }
)");
  ASSERT_TRUE(M);
  EXPECT_EQ(CompilationUtils::getFnAttributeFunction(
                *M, *M->getFunction("k"), "vector-variant"),
            M->getFunction("target"));
  EXPECT_EQ(CompilationUtils::getFnAttributeFunction(
                *M, *M->getFunction("lost"), "vector-variant"),
            nullptr);
  EXPECT_EQ(CompilationUtils::getFnAttributeFunction(
                *M, *M->getFunction("target"), "vector-variant"),
            nullptr);
}

// The major number 2 becomes 200 and 3 becomes 300. A version node that is too short, or holds a
// string where the integer belongs, is not an error; it reads as 120.
TEST(Kernels, OpenCLVersionFromMetadata) {
  struct Row {
    const char *Metadata;
    unsigned Version;
  };
  const Row rows[] = {
      {"!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}", 200},
      {"!opencl.ocl.version = !{!0}\n!0 = !{i32 3, i32 0}", 300},
      {"!opencl.ocl.version = !{!0}\n!0 = !{i32 2}", 120},
      {"!opencl.ocl.version = !{!0}\n!0 = !{!\"2\", i32 0}", 120},
      {"", 120},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Metadata);
    LLVMContext context;
    std::unique_ptr<Module> M = parseIR(context, row.Metadata);
    ASSERT_TRUE(M);
    EXPECT_EQ(CompilationUtils::fetchCLVersionFromMetadata(*M), row.Version);
  }
}

// Underscores separate the type name from its integer parameters. The second name shows the
// accepted bases: 0x1F is 31, 0b101 is 5, and both 0o17 and the C-style 017 are 15. The empty
// piece after Pipe adds no integer, so five remain.
TEST(TargetExtNames, RebuiltFromEncodedNames) {
  LLVMContext context;
  auto *image = dyn_cast_or_null<TargetExtType>(
      CompilationUtils::parseTargetExtTyFromName(context,
                                                 "spirv.Image_1_1_0_0_0_0_0"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getName(), "spirv.Image");
  EXPECT_EQ(image->int_params(), ArrayRef<unsigned>({1, 1, 0, 0, 0, 0, 0}));

  auto *bases = dyn_cast_or_null<TargetExtType>(
      CompilationUtils::parseTargetExtTyFromName(context,
                                                 "spirv.Pipe__0x1F_0b101_0o17_017_9"));
  ASSERT_NE(bases, nullptr);
  EXPECT_EQ(bases->int_params(), ArrayRef<unsigned>({31, 5, 15, 15, 9}));

  // A number must be complete and fit an unsigned 32-bit value: 1x has a trailing letter,
  // 4294967296 is one past the maximum, -1 has a sign and 0x has no digits. Each of them makes the
  // whole result null.
  for (const char *bad : {"spirv.Image_1x", "spirv.Image_4294967296",
                          "spirv.Image_-1", "spirv.Image_0x", "", "___"})
    EXPECT_EQ(CompilationUtils::parseTargetExtTyFromName(context, bad), nullptr)
        << bad;
}

// Implicit arguments are addressed by index. 6 is the private heap, reported for the heap fixture
// but not for the plain one, and 7 is past the end and gives an empty name instead of failing.
TEST(ImplicitArgs, NamesAndPrivateHeap) {
  EXPECT_EQ(ImplicitArgsUtils::getArgNameWithPrefix(0), "__pLocalMemBase");
  EXPECT_EQ(ImplicitArgsUtils::getArgNameWithPrefix(5), "__RuntimeHandle");
  EXPECT_EQ(ImplicitArgsUtils::getArgNameWithPrefix(6), "__pPrivateHeapMem");
  EXPECT_EQ(ImplicitArgsUtils::getArgNameWithPrefix(7), "");

  LLVMContext context;
  std::unique_ptr<Module> plain = loadFixture(context, "kernel-arguments.ll");
  std::unique_ptr<Module> heap =
      loadFixture(context, "kernel-arguments-private-heap.ll");
  ASSERT_TRUE(plain && heap);
  SmallSetVector<unsigned, 8> used;
  ImplicitArgsUtils::getImplicitArgEnums(used, plain.get());
  // takeVector moves the elements out and leaves the set empty, so the second query starts afresh
  // and cannot inherit indices from the first.
  EXPECT_EQ(used.takeVector(), (SmallVector<unsigned, 8>{0, 1, 2, 3, 4, 5}));
  ImplicitArgsUtils::getImplicitArgEnums(used, heap.get());
  EXPECT_EQ(used.takeVector(),
            (SmallVector<unsigned, 8>{0, 1, 2, 3, 4, 5, 6}));
}

} // namespace
