// The built-in tables the optimiser serves to the vectorisation and
// sub-group passes: every row in the form the passes read, in the order
// they search.

#include "compiler/Optimizer.h"

#include "Utils/VFABIDemangle.h"

#include <gtest/gtest.h>
#include <llvm/ADT/StringRef.h>

#include <cstring>
#include <thread>

using namespace Zemyx::OpenCL::DeviceBackend;
using llvm::StringRef;

namespace {

TEST(VectorVariantTables, RowsDecodeAndAreSortedWithoutDuplicates) {
  const llvm::ArrayRef<VectorVariantRow> rows = Optimizer::getVectInfos();
  const VectorVariantRow* previous = nullptr;
  for (const VectorVariantRow& row : rows) {
    SCOPED_TRACE(row.Descriptor);
    const StringRef kind = row.Kind;
    EXPECT_TRUE(kind.empty() || kind == "kernel-call-once");
    // The stored ISA letter is always SSE's; the passes get the target's.
    ASSERT_TRUE(StringRef(row.Descriptor).starts_with("_ZGVb"));
    std::optional<llvm::VFInfo> info = llvm::CompilationUtils::demangleForVFABI(row.Descriptor);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ScalarName, row.ScalarName);
    EXPECT_NE(info->VectorName, row.Descriptor) << "a row names its vector built-in";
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
  std::thread([&] { fromAnotherThread = Optimizer::getVPlanMaskedFuncs(); }).join();
  EXPECT_EQ(fromAnotherThread, masked);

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
    EXPECT_STRNE(alias, canonical);
  }
}

} // namespace
