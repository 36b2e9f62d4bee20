// The built-in tables the optimiser serves to the vectorisation and
// sub-group passes: every row in the form the passes read, in the order
// they search.

#include "compiler/Optimizer.h"

#include "builtin_names/NameMangleAPI.h"
#include "Utils/VFABIDemangle.h"

#include <gtest/gtest.h>
#include <llvm/ADT/StringRef.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/MemoryBuffer.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include <thread>

using namespace Zemyx::OpenCL::DeviceBackend;
using llvm::StringRef;

namespace {

// An equal neighbour fails as well as a misplaced one, because the comparison with the row before
// is strict. The first row has nothing to compare with, and an empty table passes.
TEST(VectorVariantTables, RowsDecodeAndAreSortedWithoutDuplicates) {
  const llvm::ArrayRef<VectorVariantRow> rows = Optimizer::getVectInfos();
  const VectorVariantRow* previous = nullptr;
  for (const VectorVariantRow& row : rows) {
    SCOPED_TRACE(row.Descriptor);
    const StringRef kind = row.Kind;
    EXPECT_TRUE(kind.empty() || kind == "kernel-call-once");
    // The stored ISA letter is always SSE's; the passes get the target's.
    ASSERT_TRUE(StringRef(row.Descriptor).starts_with("_ZGVb"));
    // Fatal on failure, since the checks below dereference the result; the first row that does not
    // decode ends the test.
    std::optional<llvm::VFInfo> info = llvm::CompilationUtils::demangleForVFABI(row.Descriptor);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ScalarName, row.ScalarName);
    EXPECT_NE(info->VectorName, row.Descriptor) << "a row names its vector built-in";
    // getFixedValue() takes a fixed lane count only, so a descriptor with a scalable width has no
    // place in the table.
    const unsigned lanes = info->Shape.VF.getFixedValue();
    EXPECT_TRUE(lanes == 4 || lanes == 8 || lanes == 16 || lanes == 32 || lanes == 64);
    if (previous) {
      const int byName = std::strcmp(previous->ScalarName, row.ScalarName);
      EXPECT_TRUE(byName < 0 || (byName == 0 && std::strcmp(previous->Descriptor,
                                                            row.Descriptor) < 0))
          << "after " << previous->Descriptor;
    }
    previous = &row;
  }
}

TEST(VectorVariantTables, MaskedBuiltinsAreMaskedRowsAndOneSetForTheProcess) {
  const llvm::StringSet<>* masked = Optimizer::getVPlanMaskedFuncs();
  ASSERT_TRUE(masked);
  const llvm::StringSet<>* fromAnotherThread = nullptr;
  // join() returns after the other thread has written the pointer, so the comparison below reads a
  // finished value. A set kept per thread would show a different address here.
  std::thread([&] { fromAnotherThread = Optimizer::getVPlanMaskedFuncs(); }).join();
  EXPECT_EQ(fromAnotherThread, masked);

  // The check runs one way: each listed function needs a masked row, while a masked row that is
  // not in the set passes. Rows that do not decode are skipped here.
  llvm::StringSet<> maskedRows;
  for (const VectorVariantRow& row : Optimizer::getVectInfos())
    if (auto info = llvm::CompilationUtils::demangleForVFABI(row.Descriptor))
      if (info->isMasked())
        maskedRows.insert(info->VectorName);
  for (const auto& entry : *masked)
    EXPECT_TRUE(maskedRows.contains(entry.getKey())) << entry.getKey().str();
}

TEST(VectorVariantTables, AliasesNameTwoDifferentBuiltins) {
  for (const auto& [alias, canonical] : Optimizer::getBuiltinAliases()) {
    ASSERT_TRUE(alias && canonical);
    EXPECT_FALSE(StringRef(alias).empty());
    EXPECT_FALSE(StringRef(canonical).empty());
    // Compares the characters, not the pointers: two separate literals with the same text would
    // still fail.
    EXPECT_STRNE(alias, canonical);
  }
}

// The rows of the Part's examples whose vector functions the library
// defines, in the table's order (plain string order of the descriptors).
TEST(VectorVariantTables, RowsOfOneScalarBuiltinInDescriptorOrder) {
  // Collects in table order without sorting, so comparing the result with a list checks the order
  // as well as the contents.
  auto rowsOf = [](StringRef scalar) {
    std::vector<std::string> descriptors;
    for (const VectorVariantRow& row : Optimizer::getVectInfos())
      if (scalar == row.ScalarName)
        descriptors.push_back(row.Descriptor);
    return descriptors;
  };
  // String order puts 16 lanes before 4 and 8, because after the common "_ZGVbN" the character '1'
  // sorts below '4' and '8'.
  EXPECT_EQ(rowsOf("_Z3sinf"),
            (std::vector<std::string>{"_ZGVbN16v__Z3sinf(_Z3sinDv16_f)",
                                      "_ZGVbN4v__Z3sinf(_Z3sinDv4_f)",
                                      "_ZGVbN8v__Z3sinf(_Z3sinDv8_f)"}));
  EXPECT_EQ(rowsOf("_Z5mad24iii"),
            (std::vector<std::string>{"_ZGVbN16vvv__Z5mad24iii(_Z5mad24Dv16_iS_S_)",
                                      "_ZGVbN4vvv__Z5mad24iii(_Z5mad24Dv4_iS_S_)",
                                      "_ZGVbN8vvv__Z5mad24iii(_Z5mad24Dv8_iS_S_)"}));
  // In "vu" the float is a vector argument and the pointer a uniform one: four lanes share a
  // single pointer to a whole float4. Only this row's presence is checked, not the full list.
  const std::vector<std::string> sincos = rowsOf("_Z9sincos_rmfPf");
  EXPECT_NE(std::find(sincos.begin(), sincos.end(),
                      "_ZGVbN4vu__Z9sincos_rmfPf(_Z9sincos_rmDv4_fPS_)"),
            sincos.end());
  const std::vector<std::string> all = rowsOf("_Z13sub_group_alli");
  // 'M' marks a masked variant. The descriptor has one "v" for the scalar's one argument, yet the
  // vector function takes a second, trailing Dv4_j, which is the mask.
  EXPECT_NE(std::find(all.begin(), all.end(),
                      "_ZGVbM4v__Z13sub_group_alli(_Z13sub_group_allDv4_iDv4_j)"),
            all.end());
  EXPECT_EQ(all.size(), 5u);
}

// A call names a built-in without parameters with the void code
// ("_Z15sub_group_electv"): a row under the bare name matches no call.
TEST(VectorVariantTables, ScalarNamesAreTheNamesCallsUse) {
  size_t electRows = 0;
  for (const VectorVariantRow& row : Optimizer::getVectInfos()) {
    // Names without the Itanium prefix carry no encoded parameter list to check.
    if (!StringRef(row.ScalarName).starts_with("_Z"))
      continue;
    const llvm::reflection::FunctionDescriptor fd =
        llvm::NameMangleAPI::demangle(row.ScalarName, false);
    ASSERT_FALSE(fd.isNull()) << row.ScalarName;
    // The void code counts as a parameter, so "_Z15sub_group_electv" passes, while the same name
    // without its final "v" would give an empty list.
    EXPECT_FALSE(fd.parameters.empty()) << row.Descriptor;
    electRows += StringRef(row.ScalarName) == "_Z15sub_group_electv";
  }
  EXPECT_EQ(electRows, 5u);
}

// Group built-ins, and only they, are called once for the whole kernel
// invocation; the stored ISA letter is always SSE's.
TEST(VectorVariantTables, CallOnceMarksTheGroupBuiltins) {
  for (const VectorVariantRow& row : Optimizer::getVectInfos()) {
    const StringRef base = llvm::NameMangleAPI::stripName(row.ScalarName);
    const bool group = base.starts_with("sub_group_") || base.starts_with("work_group_") ||
                       base.starts_with("get_sub_group_") ||
                       base.starts_with("zemyx_sub_group_") ||
                       base.starts_with("__devicelib_default_sub_group_private_sort_");
    // Comparing two booleans tests both directions: a group built-in without the mark fails, and
    // so does any other built-in with it.
    EXPECT_EQ(StringRef(row.Kind) == "kernel-call-once", group) << row.Descriptor;
    EXPECT_TRUE(StringRef(row.Descriptor).starts_with("_ZGVb")) << row.Descriptor;
  }
}

// Every vector function the table names is defined by the built library:
// in the shared file or in every tier's file.
TEST(VectorVariantTables, RowsNameFunctionsOfTheLibrary) {
  // Answers the names as copied strings, because the module and its context are gone when the
  // lambda returns. An unreadable file records a failure and gives an empty set; ASSERT cannot be
  // used in a lambda that returns a value.
  auto defined = [](const std::string& file) {
    std::set<std::string> names;
    auto buffer = llvm::MemoryBuffer::getFile(std::string(ZEMYX_BUILTIN_LIBRARY_DIR) + "/" + file);
    EXPECT_TRUE(buffer) << file;
    if (!buffer)
      return names;
    llvm::LLVMContext context;
    // Lazy loading leaves the function bodies unread, which is enough here: a function whose body
    // is still to be read does not count as a declaration.
    auto module = llvm::getOwningLazyBitcodeModule(std::move(*buffer), context);
    EXPECT_TRUE(!!module) << file;
    if (!module) {
      // An llvm::Error has to be consumed even after it was tested, or its destructor aborts in
      // builds with assertions.
      llvm::consumeError(module.takeError());
      return names;
    }
    for (const llvm::Function& function : **module)
      if (!function.isDeclaration())
        names.insert(function.getName().str());
    return names;
  };
  const std::set<std::string> shared = defined("vexabifshared.rtl");
  std::vector<std::set<std::string>> tiers;
  for (const char* tier : {"a1", "a2", "a3", "a4", "a5"})
    tiers.push_back(defined(std::string("vexabif") + tier + ".rtl"));
  for (const VectorVariantRow& row : Optimizer::getVectInfos()) {
    std::optional<llvm::VFInfo> info = llvm::CompilationUtils::demangleForVFABI(row.Descriptor);
    ASSERT_TRUE(info) << row.Descriptor;
    // One tier without the function clears the flag, so a function found in a1 to a4 but not in a5
    // passes only if the shared file defines it.
    bool everyTier = true;
    for (const std::set<std::string>& tier : tiers)
      everyTier &= tier.count(info->VectorName) != 0;
    EXPECT_TRUE(shared.count(info->VectorName) || everyTier) << row.Descriptor;
  }
}

TEST(VectorVariantTables, AliasTableMapsLocalSortsAndOtherSpellings) {
  const auto aliases = Optimizer::getBuiltinAliases();
  // Together with the count of sorts below, this leaves 2433 - 2376 = 57 aliases of other kinds.
  ASSERT_EQ(aliases.size(), 2433u);
  size_t sorts = 0;
  std::set<std::string> keys;
  for (const auto& [alias, canonical] : aliases) {
    // Aliases have to be unique: a search that stops at the first match, like the one below, would
    // never reach a second entry.
    EXPECT_TRUE(keys.insert(alias).second) << alias;
    if (!StringRef(alias).starts_with("__devicelib_default_work_group_"))
      continue;
    ++sorts;
    std::string expected = alias;
    // Searching again from the same position is enough to move on, because the "p3" found there
    // has just become "p1".
    for (size_t at = expected.find("p3"); at != std::string::npos; at = expected.find("p3", at))
      expected[at + 1] = '1';
    EXPECT_EQ(canonical, expected);
  }
  EXPECT_EQ(sorts, 2376u);
  // An unknown alias gives an empty string, so the comparisons below fail with a readable message.
  auto find = [&](StringRef alias) -> std::string {
    for (const auto& [a, canonical] : aliases)
      if (alias == a)
        return canonical;
    return "";
  };
  EXPECT_EQ(find("sub_group_non_uniform_all"), "sub_group_all");
  // This alias gains "non_uniform" where the one above loses it, so no single rewriting rule
  // covers both, unlike the sorts.
  EXPECT_EQ(find("sub_group_scan_inclusive_bitwise_xor"), "sub_group_non_uniform_scan_inclusive_xor");
  EXPECT_EQ(find("__devicelib_default_work_group_joint_sort_descending_p3f16_p3i8_u32_p3i8"),
            "__devicelib_default_work_group_joint_sort_descending_p1f16_p1i8_u32_p1i8");
}

} // namespace
