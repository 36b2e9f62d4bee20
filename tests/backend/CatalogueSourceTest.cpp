// The catalogue generator on small row tables: a row it cannot take fails
// naming the row's line; marks hold exactly what the library lacks; the
// variants follow the widening rule and decode into themselves.

#include "Catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace BuiltinCatalogue;

namespace {

/// The line and message of the SourceError `run` throws; line -1 when it
/// throws none.
std::pair<int, std::string> errorOf(const std::function<void()> &run) {
  try {
    run();
  } catch (const SourceError &error) {
    return {error.line(), error.what()};
  }
  return {-1, ""};
}

Source keeperOnly(llvm::ArrayRef<KeeperRow> rows, llvm::ArrayRef<FamilyCount> counts = {}) {
  Source source;
  source.keeperRows = rows;
  source.familyCounts = counts;
  return source;
}

TEST(CatalogueSource, RowsItCannotTakeFailNamingTheirLine) {
  const struct {
    const char *what;
    std::vector<KeeperRow> rows;
    std::vector<FamilyCount> counts;
    int line;
    const char *message;
  } cases[] = {
      {"an unknown type word",
       {{101, "Images", "read_imagef", "v4:f", "@image9d_ro_t i", "f", "1", ""}},
       {},
       101,
       "unknown type word 'image9d_ro_t'"},
      {"an unknown type code",
       {{102, "Math", "sin", "G", "G", "f q", "1", ""}},
       {},
       102,
       "unknown type code 'q'"},
      {"an unknown parameter code",
       {{103, "Math", "sin", "G", "G Z", "f", "1", ""}},
       {},
       103,
       "unknown parameter code 'Z'"},
      {"a signature listed twice",
       {{110, "Math", "sin cos", "G", "G", "f", "1", ""}, {112, "Math", "sin", "G", "S", "f", "1", ""}},
       {},
       112,
       "'_Z3sinf' is listed twice (first on line 110)"},
      {"a family count off",
       {{120, "Math", "sin cos", "G", "G", "f d", "1", ""}},
       {{118, "Math", 3}},
       118,
       "family Math has 4 entries, not 3"},
      {"a vector form at a VL the vectoriser has not",
       {{130, "SubGroups", "sub_group_broadcast", "G", "G j #j", "i", "12:6", ""}},
       {},
       130,
       "at VL 6"},
      {"a vector form that widens no OpenCL width",
       {{131, "SubGroups", "sub_group_broadcast", "G", "G j #j", "i", "20:4", ""}},
       {},
       131,
       "20 elements at VL 4 widens no OpenCL width"},
      {"a row without lengths",
       {{140, "Math", "sin", "G", "G", "f", "", ""}},
       {},
       140,
       "a row needs names, types and lengths"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Source source = keeperOnly(c.rows, c.counts);
    const auto [line, message] = errorOf([&] { buildNameTable(source); });
    EXPECT_EQ(line, c.line);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST(CatalogueSource, NameTableKeepsConversionsFirstAndCacheLinesWhole) {
  const KeeperRow rows[] = {{10, "Math", "sin", "G", "G", "f d", "1 4", ""},
                            {11, "SubGroups", "sub_group_broadcast", "G", "G j #j", "i", "4:4 8:4", ""},
                            {12, "Math", "acos", "G", "G", "f", "1", ""}};
  const FamilyCount counts[] = {{9, "Math", 5}, {9, "SubGroups", 2}};
  const NameTable table = buildNameTable(keeperOnly(rows, counts));
  ASSERT_EQ(table.entries.size(), table.conversions + 7);
  EXPECT_EQ(table.conversions, 9680u);
  // After the conversions, by function name; a row's entries in row order.
  std::vector<std::string> rest;
  for (size_t i = table.conversions; i < table.entries.size(); ++i)
    rest.push_back(table.entries[i].mangled);
  EXPECT_EQ(rest, (std::vector<std::string>{"_Z4acosf", "_Z3sinf", "_Z3sinDv4_f", "_Z3sind",
                                            "_Z3sinDv4_d", "_Z19sub_group_broadcastDv4_ijDv4_j",
                                            "_Z19sub_group_broadcastDv8_ijDv4_j"}));
  for (size_t i = 1; i < table.lines.size(); ++i)
    EXPECT_LT(table.lines[i - 1].key, table.lines[i].key);
  EXPECT_EQ(table.functions, 880u + 3);
  // The 27,556 of the keeper's table bind only the real list.
  EXPECT_EQ(errorOf([&] { checkNameTableFigures(table); }).first, 0);
}

TEST(CatalogueSource, MarksHoldExactlyWhatTheLibraryLacks) {
  const KeeperRow rows[] = {{10, "Math", "sin cos", "G", "G", "f", "1 32", ""},
                            {11, "SubGroups", "get_sub_group_size", "i", "v", "f", "1", ""}};
  const Mark marks[] = {{20, "vectoriser", "Math", "*Dv32_*"},
                        {21, "passes", "SubGroups", "_Z18get_sub_group_sizev"}};
  Source source = keeperOnly(rows);
  source.keeperMarks = marks;
  const NameTable table = buildNameTable(source);
  Definitions defined;
  for (const Entry &entry : table.entries)
    defined.insert(entry.mangled);
  defined.erase("_Z3sinDv32_f");
  defined.erase("_Z3cosDv32_f");
  defined.erase("_Z18get_sub_group_sizev");
  std::string out, errors;
  llvm::raw_string_ostream outStream(out), errorStream(errors);
  EXPECT_EQ(checkNameTable(source, table, defined, {}, outStream, errorStream), 0u);
  EXPECT_NE(out.find("marked vectoriser (Math): 2 entries"), std::string::npos) << out;

  // An entry that resolves nowhere and carries no mark is named with its row.
  Definitions withoutSin = defined;
  withoutSin.erase("_Z3sinf");
  errors.clear();
  EXPECT_EQ(checkNameTable(source, table, withoutSin, {}, outStream, errorStream), 1u);
  EXPECT_NE(errors.find("BuiltinFamilies.def:10: error: '_Z3sinf' (Math) is neither defined"),
            std::string::npos)
      << errors;

  // Marks only shrink: a marked entry the library defines fails on the mark,
  // and so does a pattern that marks nothing.
  Definitions withWide = defined;
  withWide.insert("_Z3cosDv32_f");
  auto [line, message] = errorOf([&] { checkNameTable(source, table, withWide, {}, outStream, errorStream); });
  EXPECT_EQ(line, 20);
  EXPECT_NE(message.find("'_Z3cosDv32_f' is marked vectoriser but the library defines it"),
            std::string::npos);
  const Mark stale[] = {{30, "vectoriser", "Math", "*Dv32_* *Dv64_*"}};
  source.keeperMarks = stale;
  std::tie(line, message) = errorOf([&] { checkNameTable(source, table, defined, {}, outStream, errorStream); });
  EXPECT_EQ(line, 30);
  EXPECT_NE(message.find("the pattern '*Dv64_*' of the mark vectoriser matches nothing"),
            std::string::npos);
}

TEST(CatalogueSource, DefinitionsReturnWhatTheRowsSayAndKeepTheirFamilysPromise) {
  const KeeperRow rows[] = {{10, "Math", "sin", "G", "G", "f", "1 4", ""},
                            {11, "Math", "frexp", "G", "G P1:I", "f", "1", ""},
                            {12, "Atomics", "atom_inc", "S", "V1:S", "i", "1", ""},
                            {13, "Integer", "abs", "U", "G", "c", "2", ""},
                            {14, "Math", "nan", "?", "U", "f", "1", ""}};
  const FamilyCount counts[] = {{5, "Math", 4, "pure frexp:any"}, {6, "Atomics", 1, "memory"},
                                {7, "Integer", 1, "pure"}};
  const Mark marks[] = {{20, "vectoriser", "Math", "_Z3nanj"}};
  const char *const tierFunctions[] = {"sin"};
  Source source = keeperOnly(rows, counts);
  source.keeperMarks = marks;
  source.tierFunctions = tierFunctions;
  const NameTable table = buildNameTable(source);
  Definitions defined;
  ReturnTypes definitions;
  for (const Entry &entry : table.entries) {
    defined.insert(entry.mangled);
    Definition d;
    d.returns = entry.returns ? llvmTypeText(entry.returns) : "";
    d.readsNoMemory = d.argumentMemoryOnly = d.noUnwind = true;
    // sin's bodies depend on the tier; the others' do not.
    const bool tier = entry.function == "sin";
    d.inShared = !tier;
    d.inEveryTier = d.inSomeTier = tier;
    definitions[entry.mangled] = d;
  }
  defined.erase("_Z3nanj");
  definitions.erase("_Z3nanj");
  EXPECT_EQ(definitions["_Z3absDv2_c"].returns, "<2 x i8>");
  EXPECT_EQ(definitions["_Z8atom_incPU3AS1Vi"].returns, "i32");
  definitions["_Z8atom_incPU3AS1Vi"].readsNoMemory = false;
  std::string out, errors;
  llvm::raw_string_ostream outStream(out), errorStream(errors);
  ASSERT_EQ(checkNameTable(source, table, defined, definitions, outStream, errorStream), 0u) << errors;

  const struct {
    const char *what;
    const char *name;
    std::function<void(Definition &)> change;
    const char *message;
  } cases[] = {
      {"another return type", "_Z3sinDv4_f", [](Definition &d) { d.returns = "<4 x double>"; },
       "BuiltinFamilies.def:10: error: '_Z3sinDv4_f' (pure) returns <4 x double> in the library, not <4 x float>"},
      {"a pure function that reads memory", "_Z3sinf", [](Definition &d) { d.readsNoMemory = false; },
       "'_Z3sinf' (pure) accesses memory"},
      {"a pure function that may unwind", "_Z3sinf", [](Definition &d) { d.noUnwind = false; },
       "'_Z3sinf' (pure) may unwind"},
      {"a convergent pure function", "_Z3sinf", [](Definition &d) { d.convergent = true; },
       "'_Z3sinf' (pure) is convergent"},
      {"an atomic that claims to touch no memory", "_Z8atom_incPU3AS1Vi",
       [](Definition &d) { d.readsNoMemory = true; }, "'_Z8atom_incPU3AS1Vi' (memory) claims to access no memory"},
      {"a tier function in the shared file too", "_Z3sinf", [](Definition &d) { d.inShared = true; },
       "'_Z3sinf' (pure) is a tier function: every tier file, and no other, must define it"},
      {"a tier function some tier file lacks", "_Z3sinf", [](Definition &d) { d.inEveryTier = false; },
       "'_Z3sinf' (pure) is a tier function"},
      {"a shared function in a tier file too", "_Z3absDv2_c", [](Definition &d) { d.inSomeTier = true; },
       "'_Z3absDv2_c' (pure) belongs in the shared file alone"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ReturnTypes changed = definitions;
    c.change(changed[c.name]);
    errors.clear();
    EXPECT_EQ(checkNameTable(source, table, defined, changed, outStream, errorStream), 1u);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
  // A shared function may have tier forms, marked as such.
  ReturnTypes tierForm = definitions;
  tierForm["_Z3absDv2_c"].inSomeTier = tierForm["_Z3absDv2_c"].tierForm = true;
  EXPECT_EQ(checkNameTable(source, table, defined, tierForm, outStream, errorStream), 0u) << errors;

  // A function a family lets differ: frexp writes through its pointer and
  // promises nothing.
  ReturnTypes frexp = definitions;
  frexp["_Z5frexpfPU3AS1i"].argumentMemoryOnly = false;
  EXPECT_EQ(checkNameTable(source, table, defined, frexp, outStream, errorStream), 0u);

  // An undescribed return type is for marked entries only.
  source.keeperMarks = {};
  const auto [line, message] =
      errorOf([&] { checkNameTable(source, table, defined, definitions, outStream, errorStream); });
  EXPECT_EQ(line, 14);
  EXPECT_NE(message.find("'_Z3nanj' has no return type, but no mark holds it"), std::string::npos);
}

TEST(CatalogueSource, DeclarationsSpellTheProvidedSignaturesInOpenCLC) {
  const KeeperRow rows[] = {
      {10, "Atomics", "atomic_fetch_add", "S", "V1:a:S S", "i", "1", ""},
      {11, "Images", "read_imagef", "v4:f", "@image2d_ro_t @sampler_t v2:f", "f", "1", ""},
      {12, "VectorLoadStore", "vload2", "v2:S", "m K2:S", "Dh", "1", ""},
      {13, "Relational", "isnan", "R", "G", "d", "1 4", ""},
      {14, "SubGroups", "sub_group_broadcast", "G", "G j #j", "i", "4:4", ""},
      {15, "SubGroups", "get_sub_group_size", "j", "v", "f", "1", ""},
      {16, "Math", "sin", "G", "G", "f", "32", ""}};
  const Mark marks[] = {{20, "passes", "SubGroups", "_Z18get_sub_group_sizev"}};
  Source source = keeperOnly(rows);
  source.keeperMarks = marks;
  std::string text;
  llvm::raw_string_ostream out(text);
  // Left out: the marked query, and what OpenCL C cannot spell (vectors of
  // 32 and 64: sin's row, and a quarter of the conversions).
  const size_t conversions = 9680 / 8 * 6;
  EXPECT_EQ(writeDeclarations(source, buildNameTable(source), out), conversions + 6);
  for (const char *line :
       {"__attribute__((overloadable)) int atomic_fetch_add(__global volatile atomic_int *, int);",
        "__attribute__((overloadable)) float4 read_imagef(read_only image2d_t, sampler_t, float2);",
        "__attribute__((overloadable)) half2 vload2(ulong, __constant const half *);",
        "__attribute__((overloadable)) int isnan(double);",
        "__attribute__((overloadable)) long4 isnan(double4);",
        "__attribute__((overloadable)) int4 sub_group_broadcast(int4, uint, uint4);",
        "__attribute__((overloadable)) char2 convert_char2_sat_rtz(float2);"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("get_sub_group_size"), std::string::npos);
  EXPECT_EQ(text.find("sin("), std::string::npos);
}

TEST(CatalogueSource, VariantsFollowTheWideningRuleAndDecodeIntoThemselves) {
  const VariantRow rows[] = {
      {10, "Math", "sin", "G", "f", "1", "v", "NM", "4", ""},
      {11, "SubGroups", "sub_group_broadcast", "G j", "i", "1 2", "vu", "G", "8", "kernel-call-once"},
      {12, "SubGroups", "zemyx_sub_group_block_read2=zemyx_sub_group_block_read2_%", "K1:S", "j",
       "1", "v", "G", "16", "kernel-call-once"},
      {13, "WorkGroups", "work_group_broadcast=__work_group_broadcast", "G m", "c", "1", "vu", "G",
       "4", "kernel-call-once"}};
  Source source;
  source.variantRows = rows;
  std::vector<std::string> descriptors;
  for (const Variant &variant : variantCandidates(source))
    descriptors.push_back(variant.descriptor);
  EXPECT_EQ(descriptors,
            (std::vector<std::string>{
                "_ZGVbN4v__Z3sinf(_Z3sinDv4_f)", "_ZGVbM4v__Z3sinf(_Z3sinDv4_fS_)",
                "_ZGVbM8vu__Z19sub_group_broadcastij(_Z19sub_group_broadcastDv8_ijDv8_j)",
                "_ZGVbM8vu__Z19sub_group_broadcastDv2_ij(_Z19sub_group_broadcastDv16_ijDv8_j)",
                "_ZGVbM16v__Z27zemyx_sub_group_block_read2PU3AS1Kj("
                "_Z30zemyx_sub_group_block_read2_16Dv16_PU3AS1KjDv16_j)",
                "_ZGVbM4vu__Z20work_group_broadcastcm(_Z22__work_group_broadcastDv4_cmDv4_j)"}));
  // (The family list masks the work-group forms with their data type; the
  // row above shows the rule for a vector of uints.)

  const struct {
    const char *what;
    VariantRow row;
    const char *message;
  } bad[] = {
      {"a masked vector name of its own",
       {20, "WorkGroups", "work_group_broadcast=wg_broadcast", "G m", "c", "1", "vu", "G", "4", ""},
       "the masked vector name 'wg_broadcast' of 'work_group_broadcast' is neither"},
      {"a block form without its length",
       {21, "SubGroups", "zemyx_sub_group_block_read2=zemyx_sub_group_block_read_%", "K1:S", "j",
        "1", "v", "G", "4", ""},
       "nor 'zemyx_sub_group_block_read2_%'"},
      {"a VL the vectoriser has not", {22, "Math", "sin", "G", "f", "1", "v", "N", "6", ""}, "bad VL '6'"},
      {"a coding for the wrong number of parameters",
       {23, "Math", "sin", "G", "f", "1", "vv", "N", "4", ""},
       "a coding of 2 parameters for 1"},
      {"a same-typed mask without a varying parameter",
       {24, "Math", "sin", "G", "f", "1", "u", "M", "4", ""},
       "a same-typed mask needs a varying parameter"},
  };
  for (const auto &c : bad) {
    SCOPED_TRACE(c.what);
    Source one;
    one.variantRows = llvm::ArrayRef(c.row);
    const auto [line, message] = errorOf([&] { variantCandidates(one); });
    EXPECT_EQ(line, c.row.line);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }

  const VariantRow twice[] = {{30, "Math", "sin", "G", "f", "1", "v", "N", "4", ""},
                              {31, "Math", "sin cos", "G", "f", "1", "v", "N", "4", ""}};
  Source repeated;
  repeated.variantRows = twice;
  const auto [line, message] = errorOf([&] { variantCandidates(repeated); });
  EXPECT_EQ(line, 31);
  EXPECT_NE(message.find("is listed twice (first on line 30)"), std::string::npos) << message;
}

TEST(CatalogueSource, FamiliesOfTheVariantsAreTheListedOnesWithTheirKinds) {
  const VariantRow rows[] = {{10, "Math", "sin", "G", "f", "1", "v", "NM", "4", ""},
                             {11, "Conversions", "convert_int", "G", "f", "1", "v", "N", "4", ""}};
  Source source;
  source.variantRows = rows;
  const std::vector<Variant> candidates = variantCandidates(source);
  const struct {
    const char *what;
    std::vector<VariantFamilies> families;
    int line;
    const char *message;
  } cases[] = {
      {"a family listed unmasked only with masked variants",
       {{40, "N", "", "sin convert_int"}},
       10,
       "'sin' has MN variants, its family N"},
      {"variants of no listed family", {{41, "MN", "", "sin"}}, 11, "'convert_int' has variants but is no listed family"},
      {"a listed family without variants",
       {{42, "MN", "", "sin"}, {43, "N", "", "convert_int cos"}},
       43,
       "the family 'cos' has no variants"},
      {"a call kind off",
       {{44, "MN", "kernel-call-once", "sin"}, {45, "N", "", "convert_int"}},
       10,
       "'sin' is called as '', its family as 'kernel-call-once'"},
      // Right kinds, but not the figures of the full list.
      {"a list short of the 435 families",
       {{46, "MN", "", "sin"}, {47, "N", "", "convert_int"}},
       46,
       "not 435 (189, 129, 117, 157)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    source.variantFamilies = c.families;
    const auto [line, message] = errorOf([&] { checkVariantFamilies(source, candidates); });
    EXPECT_EQ(line, c.line);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST(CatalogueSource, GeneratedRowsResolveOrCarryAMark) {
  const VariantRow rows[] = {{10, "Math", "sin", "G", "f", "1", "v", "NM", "4", ""}};
  const Mark marks[] = {{20, "vectoriser", "Math", "_ZGVbM*"},
                        {21, "matrix", "Generated", "*rowslice*"}};
  Source source;
  source.variantRows = rows;
  source.variantMarks = marks;
  const std::vector<Variant> candidates = variantCandidates(source);
  const std::vector<std::pair<std::string, std::string>> generated = {
      {"_Z26zemyx_sub_group_block_readPU3AS1Kj",
       "_ZGVbM4v__Z26zemyx_sub_group_block_readPU3AS1Kj("
       "_Z29zemyx_sub_group_block_read1_4Dv4_PU3AS1KjDv4_j)"},
      {"sub_group_rowslice_extractelement.i8", "_ZGVbN4u_sub_group_rowslice_extractelement.i8"}};
  Definitions defined = {"_Z3sinDv4_f", "_Z29zemyx_sub_group_block_read1_4Dv4_PU3AS1KjDv4_j"};
  std::string out, errors;
  llvm::raw_string_ostream outStream(out), errorStream(errors);
  size_t unresolved = 0;
  VariantTables tables =
      checkVariants(source, candidates, generated, defined, outStream, errorStream, unresolved);
  EXPECT_EQ(unresolved, 0u) << errors;
  ASSERT_EQ(tables.rows.size(), 1u);
  EXPECT_EQ(tables.rows[0].descriptor, "_ZGVbN4v__Z3sinf(_Z3sinDv4_f)");
  EXPECT_TRUE(tables.masked.empty()) << "the masked row is marked";

  // A generated row whose vector function the library lacks and no mark
  // names is an error; the row slices, marked, are not.
  defined.erase("_Z29zemyx_sub_group_block_read1_4Dv4_PU3AS1KjDv4_j");
  errors.clear();
  checkVariants(source, candidates, generated, defined, outStream, errorStream, unresolved);
  EXPECT_EQ(unresolved, 1u);
  EXPECT_NE(errors.find("zemyx_sub_group_block_read1_4"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("rowslice"), std::string::npos) << errors;
}

// The family list itself: the figures the keeper's table binds, and the
// rows of the vector-variant table that describe its format, verbatim,
// among the variants it lists (whether the library defines them yet or not).
TEST(CatalogueSource, FamilyListHoldsTheTablesFiguresAndTheTellingRows) {
  const NameTable table = buildNameTable(familyList());
  checkNameTableFigures(table);
  const std::vector<Variant> candidates = variantCandidates(familyList());
  checkVariantFamilies(familyList(), candidates);
  auto has = [&](const char *scalar, const char *call, const char *descriptor) {
    return std::any_of(candidates.begin(), candidates.end(), [&](const Variant &v) {
      return v.scalar == scalar && v.call == call && v.descriptor == descriptor;
    });
  };
  const char *const callOnce = "kernel-call-once";
  EXPECT_TRUE(has("_Z3sinf", "", "_ZGVbN4v__Z3sinf(_Z3sinDv4_f)"));
  EXPECT_TRUE(has("_Z3sinf", "", "_ZGVbM4v__Z3sinf(_Z3sinDv4_fS_)"));
  EXPECT_TRUE(has("_Z5mad24iii", "", "_ZGVbN8vvv__Z5mad24iii(_Z5mad24Dv8_iS_S_)"));
  EXPECT_TRUE(has("_Z9sincos_rmfPf", "", "_ZGVbN4vu__Z9sincos_rmfPf(_Z9sincos_rmDv4_fPS_)"));
  EXPECT_TRUE(has("_Z13sub_group_alli", callOnce,
                  "_ZGVbM4v__Z13sub_group_alli(_Z13sub_group_allDv4_iDv4_j)"));
  EXPECT_TRUE(has("_Z20work_group_broadcastcm", callOnce,
                  "_ZGVbM4vu__Z20work_group_broadcastcm(_Z22__work_group_broadcastDv4_cmS_)"));
  EXPECT_TRUE(has("_Z20work_group_broadcastcm", callOnce,
                  "_ZGVbN4vv__Z20work_group_broadcastcm(_Z20work_group_broadcastDv4_cDv4_m)"));
  // mad24 has three widths, sin ten rows.
  size_t mad24 = 0, sin = 0;
  for (const Variant &v : candidates) {
    mad24 += v.scalar == "_Z5mad24iii";
    sin += v.scalar == "_Z3sinf";
  }
  EXPECT_EQ(mad24, 3u);
  EXPECT_EQ(sin, 10u);
}

} // namespace
