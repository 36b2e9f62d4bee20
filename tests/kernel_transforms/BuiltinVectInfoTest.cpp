// The process-wide vector-variant table and the alias file. The table is
// loaded once per process, so each suite runs in a process of its own (the
// test variants of CMakeLists.txt): generated rows only, rows from a file,
// and a caller's table that wins over the file.

#include "IRFixtures.h"
#include "ReflectionBuilders.h"

#include "Utils/BuiltinVectInfo.h"
#include "Utils/CompilationUtils.h"
#include "builtin_names/NameMangleAPI.h"
#include "Utils/VFABIDemangle.h"
#include "KernelTransformsRegistry.h"
#include "VPORegistry.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace llvm;
using namespace reflection_builders;
using CompilationUtils::getExtendedVectInfos;
using CompilationUtils::initializeVectInfo;
using CompilationUtils::VectorVariantRow;

namespace {

using Row = std::tuple<std::string, std::string, std::string>;

constexpr size_t GeneratedRows = 963;

const char *const KeyOnlySort =
    "__devicelib_default_work_group_joint_sort_ascending_p1i32_u32_p1i8";
const char *const KeyValueSort =
    "__devicelib_default_work_group_joint_sort_descending_p1f64_p1f64_u32_p1i8";

std::string keyOnlySortName() {
  return NameMangleAPI::mangle(desc(KeyOnlySort, {ptr(prim(PRIMITIVE_INT), {ATTR_GLOBAL}),
                                                  prim(PRIMITIVE_UINT),
                                                  ptr(prim(PRIMITIVE_CHAR), {ATTR_GLOBAL})}));
}

std::string keyValueSortName() {
  return NameMangleAPI::mangle(
      desc(KeyValueSort, {ptr(prim(PRIMITIVE_DOUBLE), {ATTR_GLOBAL}),
                          ptr(prim(PRIMITIVE_DOUBLE), {ATTR_GLOBAL}), prim(PRIMITIVE_UINT),
                          ptr(prim(PRIMITIVE_CHAR), {ATTR_GLOBAL})}));
}

std::unique_ptr<Module> moduleDeclaring(LLVMContext &context, std::vector<std::string> names) {
  std::string text = X86Layout;
  for (const std::string &name : names)
    text += "declare void @\"" + name + "\"()\n";
  return parseIR(context, text);
}

/// The rows the table holds from `first` on.
std::vector<Row> rowsFrom(size_t first) {
  const auto &all = getExtendedVectInfos();
  return std::vector<Row>(all.begin() + first, all.end());
}

/// The generated part of the table, starting at `base`: ballot, block and
/// row-slice rows in that order.
void expectGeneratedRows(size_t base) {
  const auto &rows = getExtendedVectInfos();
  ASSERT_GE(rows.size(), base + GeneratedRows);
  for (size_t i = base; i < base + GeneratedRows; ++i) {
    SCOPED_TRACE(std::get<2>(rows[i]));
    EXPECT_EQ(std::get<1>(rows[i]), "kernel-call-once");
    std::optional<VFInfo> info = CompilationUtils::demangleForVFABI(std::get<2>(rows[i]));
    ASSERT_TRUE(info);
    // The ballot rows' variant strings carry the parameter code in the
    // scalar name ("zemyx_sub_group_balloti"); every other row names it.
    if (i >= base + 3) {
      EXPECT_EQ(info->ScalarName, std::get<0>(rows[i]));
    }
  }

  EXPECT_EQ(rows[base], Row("zemyx_sub_group_ballot", "kernel-call-once",
                            "_ZGVbM4v_zemyx_sub_group_balloti(zemyx_sub_group_ballot_vf4)"));
  EXPECT_EQ(std::get<2>(rows[base + 2]),
            "_ZGVbM16v_zemyx_sub_group_balloti(zemyx_sub_group_ballot_vf16)");

  // Length 1, VF 4: reads from a global and a local pointer, an image2d_ro
  // and an image2d_rw image, then the same four writes with scalar data.
  const char *const firstBlockRows[] = {
      "_ZGVbM4v__Z26zemyx_sub_group_block_readPU3AS1Kj"
      "(_Z29zemyx_sub_group_block_read1_4Dv4_PU3AS1KjDv4_j)",
      "_ZGVbM4v__Z26zemyx_sub_group_block_readPU3AS3Kj"
      "(_Z29zemyx_sub_group_block_read1_4Dv4_PU3AS3KjDv4_j)",
      "_ZGVbM4vv__Z26zemyx_sub_group_block_read14ocl_image2d_roDv2_i"
      "(_Z29zemyx_sub_group_block_read1_4Dv4_14ocl_image2d_roDv8_iDv4_j)",
      "_ZGVbM4vv__Z26zemyx_sub_group_block_read14ocl_image2d_rwDv2_i"
      "(_Z29zemyx_sub_group_block_read1_4Dv4_14ocl_image2d_rwDv8_iDv4_j)",
      "_ZGVbM4vv__Z27zemyx_sub_group_block_writePU3AS1jj"
      "(_Z30zemyx_sub_group_block_write1_4Dv4_PU3AS1jDv4_jS2_)",
      "_ZGVbM4vv__Z27zemyx_sub_group_block_writePU3AS3jj"
      "(_Z30zemyx_sub_group_block_write1_4Dv4_PU3AS3jDv4_jS2_)",
      "_ZGVbM4vvv__Z27zemyx_sub_group_block_write14ocl_image2d_woDv2_ij"
      "(_Z30zemyx_sub_group_block_write1_4Dv4_14ocl_image2d_woDv8_iDv4_jS2_)",
      "_ZGVbM4vvv__Z27zemyx_sub_group_block_write14ocl_image2d_rwDv2_ij"
      "(_Z30zemyx_sub_group_block_write1_4Dv4_14ocl_image2d_rwDv8_iDv4_jS2_)",
  };
  for (size_t i = 0; i < std::size(firstBlockRows); ++i)
    EXPECT_EQ(std::get<2>(rows[base + 3 + i]), firstBlockRows[i]) << "block row " << i;

  // Widening: a pointer at VF 8 becomes 8 pointers, uint4 and ushort2 data
  // 32 uints and 16 ushorts; the read of a length-2 block keeps the length
  // in its scalar name only.
  bool sawWidenedVector = false, sawWidenedData = false, sawLengthInReadName = false;
  for (size_t i = base + 3; i < base + 3 + 840; ++i) {
    const std::string &variant = std::get<2>(rows[i]);
    sawWidenedVector |= variant == "_ZGVbM8vv__Z28zemyx_sub_group_block_write4PU3AS1jDv4_j"
                                   "(_Z30zemyx_sub_group_block_write4_8Dv8_PU3AS1jDv32_jDv8_j)";
    sawWidenedData |=
        variant == "_ZGVbM8vv__Z31zemyx_sub_group_block_write_us2PU3AS1tDv2_t"
                   "(_Z33zemyx_sub_group_block_write_us2_8Dv8_PU3AS1tDv16_tDv8_j)";
    sawLengthInReadName |= variant == "_ZGVbM8v__Z30zemyx_sub_group_block_read_us2PU3AS3Kt"
                                      "(_Z32zemyx_sub_group_block_read_us2_8Dv8_PU3AS3KtDv8_j)";
  }
  EXPECT_TRUE(sawWidenedVector);
  EXPECT_TRUE(sawWidenedData);
  EXPECT_TRUE(sawLengthInReadName);

  // Row slices: six types by five VFs by four rows, no vector name.
  const size_t slices = base + 3 + 840;
  EXPECT_EQ(rows[slices], Row("sub_group_rowslice_extractelement.i8", "kernel-call-once",
                              "_ZGVbN4u_sub_group_rowslice_extractelement.i8"));
  EXPECT_EQ(std::get<2>(rows[slices + 3]), "_ZGVbM4uv_sub_group_rowslice_insertelement.i8");
  EXPECT_EQ(std::get<2>(rows[slices + 119]), "_ZGVbM64uv_sub_group_rowslice_insertelement.f16");
}

/// The rows of the two sort declarations, added after `base`.
void expectSortRows(size_t base) {
  std::vector<Row> rows = rowsFrom(base);
  ASSERT_EQ(rows.size(), 10u);
  const std::string keyOnly = keyOnlySortName(), keyValue = keyValueSortName();
  const unsigned vfs[] = {4, 8, 16, 32, 64};
  for (size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(std::get<2>(rows[i]));
    const std::string &name = i < 5 ? keyOnly : keyValue;
    EXPECT_EQ(std::get<0>(rows[i]), name);
    EXPECT_EQ(std::get<1>(rows[i]), "kernel-call-once");
    const std::string prefix = "_ZGVbM" + std::to_string(vfs[i % 5]) +
                               (i < 5 ? "vuu_" : "vvuu_") + name + "(";
    EXPECT_EQ(std::get<2>(rows[i]).rfind(prefix, 0), 0u);
  }
  EXPECT_EQ(std::get<2>(rows[0]),
            "_ZGVbM4vuu_" + keyOnly + "(_Z66" + KeyOnlySort + "Dv4_PU3AS1ijPU3AS1cDv4_j)");
}

// No table from the caller, no file: the generated rows alone.
TEST(VectInfoTableGenerated, HoldsTheGeneratedRowsAndEachSortDeclarationOnce) {
  LLVMContext context;
  std::unique_ptr<Module> empty = moduleDeclaring(context, {});
  initializeVectInfo({}, *empty);
  ASSERT_EQ(getExtendedVectInfos().size(), GeneratedRows);
  expectGeneratedRows(0);

  // A later call's table is ignored.
  static const VectorVariantRow late[] = {{"_Z3sinf", "", "_ZGVbN4v__Z3sinf(_Z3sinDv4_f)"}};
  initializeVectInfo(late, *empty);
  EXPECT_EQ(getExtendedVectInfos().size(), GeneratedRows);

  // Two sort declarations, a definition and names that give no rows: an
  // unmangled sort name, a mangled one with too few parameters, a function
  // that is no sort.
  std::unique_ptr<Module> sorts = parseIR(
      context, std::string(X86Layout) + "declare void @\"" + keyOnlySortName() +
                   "\"()\n"
                   "declare void @\"" +
                   keyValueSortName() +
                   "\"()\n"
                   "define void @__devicelib_default_work_group_joint_sort_ascending_p1i64_u32_p1i8() {\n"
                   "  ret void\n}\n"
                   "declare void @__devicelib_default_work_group_joint_sort_ascending_p1i16_u32_p1i8()\n"
                   "declare void @_Z73__devicelib_default_work_group_joint_sort_descending_p1f64_p1f64_u32_p1i8d()\n"
                   "declare void @_Z3sinf()\n");
  ASSERT_TRUE(sorts);
  initializeVectInfo({}, *sorts);
  expectSortRows(GeneratedRows);

  // The same module again, and another module with the same declarations:
  // the rows of a name are in the table once.
  initializeVectInfo({}, *sorts);
  LLVMContext other;
  std::unique_ptr<Module> again = moduleDeclaring(other, {keyValueSortName(), keyOnlySortName()});
  initializeVectInfo({}, *again);
  EXPECT_EQ(getExtendedVectInfos().size(), GeneratedRows + 10);
}

// Builds on several threads add the rows of their sort declarations while
// the others read the table: every thread finds its own rows, and each name
// has its rows once.
TEST(VectInfoTableGenerated, ThreadsAddSortRowsWhileOthersRead) {
  LLVMContext setup;
  initializeVectInfo({}, *moduleDeclaring(setup, {}));
  const size_t before = getExtendedVectInfos().size();
  const std::pair<const char *, TypePrimitiveEnum> keys[] = {
      {"i16", PRIMITIVE_SHORT}, {"u16", PRIMITIVE_USHORT}, {"i32", PRIMITIVE_INT},
      {"u32", PRIMITIVE_UINT},  {"i64", PRIMITIVE_LONG},   {"u64", PRIMITIVE_ULONG},
      {"f32", PRIMITIVE_FLOAT}, {"f64", PRIMITIVE_DOUBLE}};
  std::vector<std::string> names;
  for (const auto &[suffix, type] : keys)
    names.push_back(NameMangleAPI::mangle(
        desc(std::string("__devicelib_default_work_group_joint_sort_descending_p1") + suffix +
                 "_u32_p1i8",
             {ptr(prim(type), {ATTR_GLOBAL}), prim(PRIMITIVE_UINT),
              ptr(prim(PRIMITIVE_CHAR), {ATTR_GLOBAL})})));
  std::vector<int> found(names.size(), 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < names.size(); ++t)
    threads.emplace_back([&, t] {
      LLVMContext context;
      // Every module declares its own sort and its neighbour's.
      std::unique_ptr<Module> module =
          moduleDeclaring(context, {names[t], names[(t + 1) % names.size()]});
      for (int round = 0; round < 20; ++round) {
        initializeVectInfo({}, *module);
        const auto rows = getExtendedVectInfos();
        found[t] = std::count_if(rows.begin(), rows.end(),
                                 [&](const Row &row) { return std::get<0>(row) == names[t]; });
      }
    });
  for (std::thread &thread : threads)
    thread.join();
  for (size_t t = 0; t < names.size(); ++t)
    EXPECT_EQ(found[t], 5) << names[t];
  EXPECT_EQ(getExtendedVectInfos().size(), before + 5 * names.size());
}

// Readers share one snapshot until rows are added; a snapshot read before
// an addition keeps the rows it had.
TEST(VectInfoTableGenerated, ReadersShareASnapshotThatLaterRowsLeaveAlone) {
  LLVMContext context;
  initializeVectInfo({}, *moduleDeclaring(context, {}));
  const auto first = getExtendedVectInfos();
  const auto second = getExtendedVectInfos();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(&first[0], &second[0]);

  const std::string sort = NameMangleAPI::mangle(
      desc("__devicelib_default_work_group_joint_sort_ascending_p1u8_u32_p1i8",
           {ptr(prim(PRIMITIVE_UCHAR), {ATTR_GLOBAL}), prim(PRIMITIVE_UINT),
            ptr(prim(PRIMITIVE_CHAR), {ATTR_GLOBAL})}));
  initializeVectInfo({}, *moduleDeclaring(context, {sort}));
  const auto after = getExtendedVectInfos();
  EXPECT_EQ(after.size(), first.size() + 5);
  EXPECT_EQ(std::get<0>(after[after.size() - 1]), sort);
  EXPECT_EQ(std::count_if(first.begin(), first.end(),
                          [&](const Row &row) { return std::get<0>(row) == sort; }),
            0);
}

/// The "vector-variants" the kernel cloner gave the call of `sort` in the
/// vector clone of a kernel calling it in a module of its own, cloned at 8.
std::string cloneVariantsOfSortCall(LLVMContext &context, const std::string &sort) {
  std::unique_ptr<Module> M = parseIR(
      context, std::string(X86Layout) + "declare void @\"" + sort +
                   "\"(ptr addrspace(1), i32, ptr addrspace(1))\n"
                   "define void @k(ptr addrspace(1) %data, ptr addrspace(1) %scratch)"
                   " !recommended_vector_length !0 {\n"
                   "  call void @\"" + sort +
                   "\"(ptr addrspace(1) %data, i32 64, ptr addrspace(1) %scratch)\n"
                   "  ret void\n}\n"
                   "!sycl.kernels = !{!1}\n!0 = !{i32 8}\n!1 = !{ptr @k}\n");
  EXPECT_TRUE(M);
  if (!M)
    return "";
  Error failed = runKernelPassPipeline(*M, "sycl-kernel-vec-clone", {}, nullptr, false,
                                       [](PassBuilder &PB) { registerVPOPasses(PB, nullptr); });
  EXPECT_FALSE(failed) << toString(std::move(failed));
  SYCLKernelMetadataAPI::KernelInternalMetadataAPI kernel(M->getFunction("k"));
  Function *clone = kernel.VectorizedKernel.hasValue() ? kernel.VectorizedKernel.get() : nullptr;
  EXPECT_TRUE(clone);
  if (!clone)
    return "";
  for (Instruction &I : instructions(*clone))
    if (auto *call = dyn_cast<CallInst>(&I))
      if (call->getCalledFunction() && call->getCalledFunction()->getName() == sort)
        return call->getFnAttr("vector-variants").getValueAsString().str();
  ADD_FAILURE() << "no call of the sort in the clone";
  return "";
}

// Each build's clones list the rows its own module added to the table (the
// sorts it declares first), as they do the rows of earlier builds: what the
// cloner keeps of the table between builds follows the table.
TEST(VectInfoTableGenerated, ClonesListTheRowsTheirOwnBuildAddedAndEarlierOnes) {
  LLVMContext context;
  auto sortOf = [](const char *name, TypePrimitiveEnum element) {
    return NameMangleAPI::mangle(desc(name, {ptr(prim(element), {ATTR_GLOBAL}), prim(PRIMITIVE_UINT),
                                             ptr(prim(PRIMITIVE_CHAR), {ATTR_GLOBAL})}));
  };
  const std::string sorts[] = {
      sortOf("__devicelib_default_work_group_joint_sort_ascending_p1i16_u32_p1i8", PRIMITIVE_SHORT),
      sortOf("__devicelib_default_work_group_joint_sort_descending_p1u16_u32_p1i8", PRIMITIVE_USHORT),
      sortOf("__devicelib_default_work_group_joint_sort_ascending_p1i64_u32_p1i8", PRIMITIVE_LONG)};
  for (const std::string &sort : {sorts[0], sorts[1], sorts[0], sorts[2], sorts[1]}) {
    SCOPED_TRACE(sort);
    const std::string variants = cloneVariantsOfSortCall(context, sort);
    EXPECT_EQ(variants.rfind("_ZGVbM8vuu_" + sort + "(", 0), 0u) << variants;
  }
}

// "sycl-vect-info" names a file of braced, quoted triples and bare words;
// its last, incomplete triple is dropped.
TEST(VectInfoTableFromFile, FileRowsComeFirst) {
  LLVMContext context;
  std::unique_ptr<Module> empty = moduleDeclaring(context, {});
  initializeVectInfo({}, *empty);
  const auto &rows = getExtendedVectInfos();
  ASSERT_EQ(rows.size(), 2 + GeneratedRows);
  EXPECT_EQ(rows[0], Row("_Z3sinf", "", "_ZGVbN4v__Z3sinf(_Z3sinDv4_f)"));
  EXPECT_EQ(rows[1], Row("_Z3cosf", "kernel-call-once", "_ZGVbM4v__Z3cosf(_Z3cosDv4_fS_)"));
  expectGeneratedRows(2);
}

// The alias file of the same process: the first pair of a key wins, quotes
// come off, an odd last word is dropped, and a filled map is left alone.
TEST(VectInfoTableFromFile, AliasFileFillsOnlyAnEmptyMap) {
  StringMap<std::string> aliases;
  CompilationUtils::initializeBuiltinAliases(aliases);
  EXPECT_EQ(aliases.size(), 2u);
  EXPECT_EQ(aliases.lookup("first_key"), "first_value");
  EXPECT_EQ(aliases.lookup("quoted"), "replacement");

  StringMap<std::string> filled;
  filled["own"] = "kept";
  CompilationUtils::initializeBuiltinAliases(filled);
  EXPECT_EQ(filled.size(), 1u);
  EXPECT_EQ(filled.lookup("own"), "kept");
}

// A caller's table wins over the file, which is then not read.
TEST(VectInfoTableInputWins, InputRowsThenGeneratedRows) {
  LLVMContext context;
  std::unique_ptr<Module> empty = moduleDeclaring(context, {});
  static const VectorVariantRow input[] = {
      {"_Z3sinf", "", "_ZGVbN4v__Z3sinf(_Z3sinDv4_f)"},
      {"_Z3sinf", "", "_ZGVbN4v__Z3sinf(_Z3sinDv4_f)"},
      {"_Z13sub_group_alli", "kernel-call-once",
       "_ZGVbM4v__Z13sub_group_alli(_Z13sub_group_allDv4_iDv4_j)"}};
  initializeVectInfo(input, *empty);
  const auto &rows = getExtendedVectInfos();
  ASSERT_EQ(rows.size(), 3 + GeneratedRows);
  // Nothing removes duplicates.
  EXPECT_EQ(rows[0], rows[1]);
  EXPECT_EQ(std::get<0>(rows[2]), "_Z13sub_group_alli");
  expectGeneratedRows(3);
}

// The two file options are this library's: a second registration of either
// name in LLVM's registry would abort the process when the library loads.
TEST(VectInfoTableGenerated, FileOptionsAreRegisteredOnce) {
  const auto &options = cl::getRegisteredOptions();
  for (const auto &[name, description] :
       {std::pair<StringRef, StringRef>{"sycl-vect-info", "Builtin VectInfo list"},
        {"sycl-builtin-alias", "Builtin Alias map"}}) {
    auto found = options.find(name);
    ASSERT_NE(found, options.end()) << name.str();
    EXPECT_EQ(found->second->HelpStr, description);
    EXPECT_EQ(found->second->ValueStr, "filename");
    EXPECT_EQ(found->second->getOptionHiddenFlag(), cl::Hidden);
  }
}

TEST(VectInfoTableGenerated, PrimitiveKindsOfShortTypeStrings) {
  using CompilationUtils::getPrimitiveTypeOfString;
  const std::pair<const char *, reflection::TypePrimitiveEnum> cases[] = {
      {"i8", reflection::PRIMITIVE_CHAR},    {"u8", reflection::PRIMITIVE_UCHAR},
      {"i16", reflection::PRIMITIVE_SHORT},  {"u16", reflection::PRIMITIVE_USHORT},
      {"i32", reflection::PRIMITIVE_INT},    {"u32", reflection::PRIMITIVE_UINT},
      {"i64", reflection::PRIMITIVE_LONG},   {"u64", reflection::PRIMITIVE_ULONG},
      {"f16", reflection::PRIMITIVE_HALF},   {"f32", reflection::PRIMITIVE_FLOAT},
      {"f64", reflection::PRIMITIVE_DOUBLE}, {"I8", reflection::PRIMITIVE_NONE},
      {"i8x", reflection::PRIMITIVE_NONE},   {"", reflection::PRIMITIVE_NONE}};
  for (const auto &[text, kind] : cases)
    EXPECT_EQ(getPrimitiveTypeOfString(text), kind) << '"' << text << '"';
}

} // namespace
