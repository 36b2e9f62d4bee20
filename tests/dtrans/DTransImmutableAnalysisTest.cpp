// The immutable-field holder: empty until the safety analysis fills it, the
// array entries sorted by index, and entry maps that change nothing.

#include "DTransTestSupport.h"

#include "DTransImmutableAnalysis.h"
#include "DTransRegistry.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/Passes/PassBuilder.h>

using namespace llvm;

namespace {

// Member order matters: `ctx` is declared first because the initializer of `st` already uses it.
// `struct.T` has two fields, so 0 and 1 are its valid indices.
struct Fixture {
  LLVMContext ctx;
  StructType* st = StructType::create(ctx, {Type::getInt32Ty(ctx), ArrayType::get(Type::getInt64Ty(ctx), 8)}, "struct.T");
  // The value is taken as signed, so -2 becomes an i64 that reads back as -2.
  Constant* i64(int64_t v) { return ConstantInt::get(Type::getInt64Ty(ctx), v, true); }
  Constant* i32(int32_t v) { return ConstantInt::get(Type::getInt32Ty(ctx), v, true); }
};

// Keeps the order of the entries and drops their values, so a test can compare the order directly.
// Every index must be a `ConstantInt`, or the cast asserts.
std::vector<int64_t> Indices(ArrayRef<DTransImmutableInfo::ArrayEntry> entries) {
  std::vector<int64_t> out;
  for (const auto& entry : entries)
    out.push_back(cast<ConstantInt>(entry.first)->getSExtValue());
  return out;
}

TEST(DTransImmutableAnalysis, WithoutTheSafetyAnalysisNothingIsKnown) {
  Fixture f;
  Module module("m", f.ctx);
  PassBuilder builder;
  // Has to come before `registerModuleAnalyses`, which runs the callbacks that put plugged-in
  // analyses into `mam`; without it `getResult` below would find no such analysis.
  registerDTransPasses(builder);
  LoopAnalysisManager lam;
  FunctionAnalysisManager fam;
  CGSCCAnalysisManager cgam;
  ModuleAnalysisManager mam;
  builder.registerModuleAnalyses(mam);
  builder.registerFunctionAnalyses(fam);
  builder.registerCGSCCAnalyses(cgam);
  builder.registerLoopAnalyses(lam);
  builder.crossRegisterProxies(lam, fam, cgam, mam);
  DTransImmutableInfo& info = mam.getResult<DTransImmutableAnalysis>(module);
  // Fields 0 and 1 both exist in the structure, so the empty answers come from nothing having been
  // recorded, not from a bad index.
  EXPECT_FALSE(info.getLikelyIndirectArrayConstantValues(f.st, 0));
  EXPECT_FALSE(info.getConstantEntriesFromArray(f.st, 1));
  // The pipeline names reach the same holder.
  ModulePassManager mpm;
  // Converting the `Error` to bool also marks a success as checked, which LLVM requires before it
  // is destroyed.
  ASSERT_FALSE(static_cast<bool>(
      builder.parsePassPipeline(mpm, "require<dtrans-immutable-analysis>,print<dtrans-immutable>")));
  mpm.run(module, mam);
}

TEST(DTransImmutableAnalysis, EntriesComeBackSortedByIndex) {
  Fixture f;
  DTransImmutableInfo info;
  // The entries go in as 5, 1, -2, 3, so neither insertion order nor its reverse passes for
  // sorted.
  info.addStructFieldInfo(f.st, 1, {f.i32(7)}, {f.i64(9), f.i64(4)},
                          {{f.i64(5), f.i64(50)}, {f.i64(1), f.i64(10)}, {f.i64(-2), f.i64(0)},
                           {f.i64(3), f.i64(30)}});
  auto entries = info.getConstantEntriesFromArray(f.st, 1);
  ASSERT_TRUE(entries);
  // The order is signed: compared as unsigned, -2 would come last.
  EXPECT_EQ(Indices(*entries), (std::vector<int64_t>{-2, 1, 3, 5}));
  // Comparing pointers is enough, since LLVM keeps one object per integer constant in a context.
  EXPECT_EQ((*entries)[1].second, f.i64(10));
  auto indirect = info.getLikelyIndirectArrayConstantValues(f.st, 1);
  ASSERT_TRUE(indirect);
  ASSERT_EQ(indirect->size(), 2u);
  EXPECT_EQ((*indirect)[0], f.i64(9));  // insertion order
  // The other field of a known structure exists, empty.
  auto other = info.getConstantEntriesFromArray(f.st, 0);
  // Present but empty differs from absent: field 0 was never named, yet recording field 1 made it
  // known, while index 2 is past the end.
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->empty());
  EXPECT_FALSE(info.getConstantEntriesFromArray(f.st, 2));
  std::string text;
  raw_string_ostream stream(text);
  info.print(stream);
  EXPECT_NE(text.find("field 1: values [i32 7] indirect [i64 9, i64 4] entries [-2: i64 0, 1: i64 10, 3: i64 30, 5: i64 50]"),
            std::string::npos)
      << text;
}

TEST(DTransImmutableAnalysis, NullOrEmptyEntryMapsKeepTheEntries) {
  Fixture f;
  DTransImmutableInfo info;
  info.addStructFieldInfo(f.st, 1, {}, {}, {{f.i64(2), f.i64(20)}, {f.i64(4), f.i64(40)}});
  // Every index stored with conflicting values: no value, nothing replaced.
  info.addStructFieldInfo(f.st, 1, {f.i32(1)}, {}, {{f.i64(0), nullptr}, {f.i64(6), nullptr}});
  EXPECT_EQ(Indices(*info.getConstantEntriesFromArray(f.st, 1)), (std::vector<int64_t>{2, 4}));
  info.addStructFieldInfo(f.st, 1, {}, {}, {});
  EXPECT_EQ(Indices(*info.getConstantEntriesFromArray(f.st, 1)), (std::vector<int64_t>{2, 4}));
  // One entry with a value among null ones: exactly that pair.
  info.addStructFieldInfo(f.st, 1, {}, {}, {{f.i64(0), nullptr}, {f.i64(7), f.i64(70)}});
  auto entries = *info.getConstantEntriesFromArray(f.st, 1);
  // The new map replaces the old one instead of merging: 2 and 4 are gone, and index 0 is dropped
  // for its null value.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, f.i64(7));
  EXPECT_EQ(entries[0].second, f.i64(70));
  // A field past the structure's end is not added.
  info.addStructFieldInfo(f.st, 5, {f.i32(1)}, {}, {});
  EXPECT_FALSE(info.getConstantEntriesFromArray(f.st, 5));
}

} // namespace
