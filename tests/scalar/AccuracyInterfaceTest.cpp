//===- AccuracyInterfaceTest.cpp - Entry points chosen by accuracy --------===//
//
// get_library_function over the hand-written catalogue (the telling rows of
// each kind), the request it builds from the attributes, and the program's
// generated catalogue: its form and its index of base names.
//
//===----------------------------------------------------------------------===//

#include "mathlib/KvlmNaming.h"
#include "mathlib/MathLibraryCatalogue.h"
#include "mathlib/uvk_accuracy_interface.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace libuvk_attr;
using llvm::Triple;

namespace {

/// An attribute list that owns its nodes. Moves keep the nodes in place;
/// copies would not, so there are none.
class Attributes {
public:
  Attributes(const Attributes &) = delete;
  Attributes(Attributes &&) = default;
  // Two passes: the strings and nodes are stored first, then each node is linked to the next, in
  // list order. Nodes hold c_str pointers into m_Strings, which stay valid because a deque does
  // not move its elements on emplace_back; a growing vector could move short strings, whose
  // characters often lie inside the object. The order matters to the lookups, since a later
  // attribute can override an earlier one.
  Attributes(std::initializer_list<std::pair<std::string, std::string>> List) {
    for (const auto &[Name, Value] : List) {
      m_Strings.emplace_back(Name, Value);
      m_Nodes.push_back({m_Strings.back().first.c_str(), m_Strings.back().second.c_str(), nullptr});
    }
    for (size_t I = 1; I < m_Nodes.size(); ++I)
      m_Nodes[I - 1].next = &m_Nodes[I];
  }
  const ZorAttr *head() const { return m_Nodes.empty() ? nullptr : &m_Nodes.front(); }

private:
  std::deque<std::pair<std::string, std::string>> m_Strings;
  std::deque<ZorAttr> m_Nodes;
};

// Attributes can only be moved, so a case can only be moved too; the vector of cases is therefore
// filled by push_back and not from a braced list, which copies.
struct LookupCase {
  const char *What;
  std::string Name;
  Attributes Attrs;
  Triple::ArchType Arch;
  Triple::OSType OS;
  const char *Expected; ///< null: no result
  // Compared with is_generic. It does not simply follow from the name: __kvlm_acos1_ha under sse42
  // expects false, while __kvlm_acos8_ha, reached by fallback from avx2, expects true.
  bool Generic;
};

constexpr Triple::ArchType X64 = Triple::x86_64;
constexpr Triple::OSType Linux = Triple::Linux;

std::vector<LookupCase> lookupCases() {
  std::vector<LookupCase> Cases;
  auto add = [&](const char *What, std::string Name, Attributes Attrs, const char *Expected,
                 bool Generic, Triple::ArchType Arch = X64, Triple::OSType OS = Linux) {
    Cases.push_back({What, std::move(Name), std::move(Attrs), Arch, OS, Expected, Generic});
  };
  add("high with avx2 takes the high row's avx2 column", "__kvlm_sin4",
      {{"precision", "high"}, {"isa-set", "avx2"}}, "__kvlm_sin4_ha_a3", false);
  // Without an accuracy attribute the request's maximum error stays negative and no row qualifies.
  // The row with the unknown precision further down returns nothing for the same reason: the
  // ignored value leaves the request unset.
  add("no attributes: no maximum error, no row", "__kvlm_sin4", {}, nullptr, false);
  add("no attributes on a scalar name of the table", "sin", {}, nullptr, false);
  // The same name and attribute give different results by platform: the reference row on 64-bit
  // Linux, the high row on 32-bit x86 and on Windows.
  add("reference on Linux", "__kvlm_sin4", {{"precision", "reference"}}, "__kvlm_sin4_rf_a2",
      true);
  add("reference on 32-bit x86 is high", "__kvlm_sin4", {{"precision", "reference"}},
      "__kvlm_sin4_ha", true, Triple::x86);
  add("reference on Windows is high", "__kvlm_sin4", {{"precision", "reference"}},
      "__kvlm_sin4_ha", true, X64, Triple::Win32);
  add("32-bit x86 has its own codes", "__kvlm_sin4", {{"precision", "high"}, {"isa-set", "avx2"}},
      "__kvlm_sin4_ha_d3", false, Triple::x86);
  // force-dynamic outranks an isa-set that comes after it, as avx2 no longer picks its column. In
  // the next row a later false cancels it and avx2 counts again.
  add("force-dynamic then avx2 keeps column 0", "__kvlm_sin4",
      {{"precision", "high"}, {"force-dynamic", "true"}, {"isa-set", "avx2"}}, "__kvlm_sin4_ha",
      true);
  add("force-dynamic undone by false", "__kvlm_sin4",
      {{"precision", "high"}, {"force-dynamic", "true"}, {"force-dynamic", "false"},
       {"isa-set", "avx2"}},
      "__kvlm_sin4_ha_a3", false);
  add("sse42 gives column 0 although column 7 has a variant", "__kvlm_acos1",
      {{"precision", "high"}, {"isa-set", "sse42"}}, "__kvlm_acos1_ha", false);
  add("avx gives column 8", "__kvlm_acos1", {{"precision", "high"}, {"isa-set", "avx"}},
      "__kvlm_acos1_ha_a2", false);
  // The rows of __kvlm_acos1 go from loose to tight, and the first that meets the request wins.
  // Low accepts the _ep row, medium has to pass over it and high goes on to the _ha row.
  add("low takes the first row", "__kvlm_acos1", {{"precision", "low"}}, "__kvlm_acos1_ep", true);
  add("medium takes the medium row, not the low one", "__kvlm_acos1",
      {{"precision", "medium"}, {"isa-set", "avx2"}}, "__kvlm_acos1_a3", false);
  add("arch-consistency takes the arch-consistent row", "__kvlm_acos1",
      {{"precision", "high"}, {"arch-consistency", "true"}}, "__kvlm_acos1_br", true);
  // use-kvlm turns the scalar name into a vector-math name with lane count 1: sin becomes
  // __kvlm_sin1 and sinf becomes __kvlm_sinf1. If there is no such entry point, as for cos, the
  // lookup gives nothing and does not go back to the scalar name.
  add("a libm name with use-kvlm becomes a 1-lane entry point", "sin",
      {{"precision", "high"}, {"use-kvlm", "true"}, {"isa-set", "avx2"}}, "__kvlm_sin1_ha_a3",
      false);
  add("float: sinf with use-kvlm", "sinf", {{"precision", "high"}, {"use-kvlm", "true"}},
      "__kvlm_sinf1_ha", true);
  add("use-kvlm without a 1-lane entry point gives nothing", "cos",
      {{"precision", "high"}, {"use-kvlm", "true"}}, nullptr, false);
  add("arch-consistency of a scalar name: the bitwise-reproducible form", "sin",
      {{"precision", "high"}, {"arch-consistency", "true"}}, "__bwr_sin", true);
  // The description table is a second source for scalar names. It refuses reference accuracy, and
  // fusa on a row not marked capable; the requests it accepts here get the plain name back.
  add("a scalar name found in the description table only", "acos", {{"precision", "high"}},
      "acos", true);
  add("the description table refuses fusa for a row that is not capable", "tgamma",
      {{"precision", "high"}, {"fusa", "true"}}, nullptr, false);
  add("fusa on a capable description row", "acos", {{"precision", "medium"}, {"fusa", "true"}},
      "acos", true);
  add("fusa with arch-consistency in the description table takes the medium name", "acos",
      {{"precision", "high"}, {"arch-consistency", "true"}, {"fusa", "true"}}, "acos", true);
  add("reference is beyond the description table", "acos", {{"precision", "reference"}},
      nullptr, false);
  add("isa-set on a libm table name takes its column", "sin",
      {{"precision", "high"}, {"isa-set", "avx2"}}, "__libm_sin_a3", false);
  // With fusa the avx2 column is skipped in both tables, but what follows differs: the libm name
  // falls back to a lower column and gives __libm_sin_c0, while the vector-math name further down
  // gives nothing. The mainavx512 column is kept in both.
  add("fusa skips the avx2 column and falls back below it", "sin",
      {{"precision", "high"}, {"isa-set", "avx2"}, {"fusa", "true"}}, "__libm_sin_c0", true);
  add("fusa keeps the mainavx512 column", "sin",
      {{"precision", "high"}, {"isa-set", "mainavx512"}, {"fusa", "true"}}, "__libm_sin_a4",
      false);
  add("fusa on a vector-math name: no fallback below the skipped column", "__kvlm_acos1",
      {{"precision", "high"}, {"isa-set", "avx2"}, {"fusa", "true"}}, nullptr, false);
  add("fusa on a vector-math name with a kept column", "__kvlm_acos1",
      {{"precision", "high"}, {"isa-set", "mainavx512"}, {"fusa", "true"}}, "__kvlm_acos1_ha_a4",
      false);
  add("fusa is cleared on 32-bit x86", "__kvlm_sin4",
      {{"precision", "high"}, {"fusa", "true"}}, "__kvlm_sin4_ha", true, Triple::x86);
  add("fusa keeps the mainavx512 column of a vector-math row", "__kvlm_sin4",
      {{"precision", "high"}, {"isa-set", "mainavx512"}, {"fusa", "true"}}, "__kvlm_sin4_ha_a4",
      false);
  add("fusa on rows without it matches nothing", "__kvlm_cabsf4",
      {{"precision", "medium"}, {"fusa", "true"}}, nullptr, false);
  add("mainavx512 with zmm-low takes column 12", "__kvlm_acos8",
      {{"precision", "high"}, {"isa-set", "mainavx512"}, {"zmm-low", "true"}},
      "__kvlm_acos8_ha_c6", false);
  add("mainavx512 without zmm-low takes column 11", "__kvlm_acos8",
      {{"precision", "high"}, {"isa-set", "mainavx512"}}, "__kvlm_acos8_ha_a4", false);
  add("a 512-bit row at avx2 falls back to column 0", "__kvlm_acos8",
      {{"precision", "high"}, {"isa-set", "avx2"}}, "__kvlm_acos8_ha", true);
  add("the correctly rounded row comes first", "__kvlm_ceil2", {{"precision", "medium"}},
      "__kvlm_ceil2", true);
  add("reference matches only the reference row", "__kvlm_ceil2", {{"precision", "reference"}},
      "__kvlm_ceil2_rf_c0", true);
  add("integer division is exact whatever the attributes", "__kvlm_idiv4",
      {{"precision", "low"}, {"isa-set", "avx2"}}, "__kvlm_idiv4_a2", false);
  // A null column is not the same as a skipped one: it stops the lookup, with no fallback to a
  // lower column as in the fusa case of the same name.
  add("a column with a null pointer ends the lookup", "sin",
      {{"precision", "high"}, {"isa-set", "mainavx512plus"}}, nullptr, false);
  // Bad input.
  add("unknown and empty attribute names are ignored", "__kvlm_sin4",
      {{"bogus", "1"}, {"", "x"}, {"precision", "high"}, {"isa-set", "avx2"}},
      "__kvlm_sin4_ha_a3", false);
  add("a value that does not parse is ignored", "__kvlm_sin4",
      {{"precision", "high"}, {"max-error", "abc"}, {"isa-set", "avx2"}}, "__kvlm_sin4_ha_a3",
      false);
  add("an unknown precision is ignored", "__kvlm_sin4",
      {{"precision", "exact"}, {"isa-set", "avx2"}}, nullptr, false);
  add("an unknown ISA set means all", "__kvlm_sin4", {{"precision", "high"}, {"isa-set", "avx9"}},
      "__kvlm_sin4_ha", true);
  add("a vector-math name not in the table", "__kvlm_nosuch8", {{"precision", "high"}}, nullptr,
      false);
  add("a name no table has", "nosuch", {{"precision", "high"}}, nullptr, false);
  add("a long name with use-kvlm", std::string(150, 'x'),
      {{"precision", "high"}, {"use-kvlm", "true"}}, nullptr, false);
  return Cases;
}

TEST(AccuracyInterface, SelectsTheEntryPointOfTheFixtureCatalogue) {
  const MathLibraryCatalogue &Catalogue = MathLibraryCatalogue::fixture();
  for (const LookupCase &C : lookupCases()) {
    std::optional<ZorFuncSelectionResult> Result =
        get_library_function(C.Name.c_str(), C.Attrs.head(), C.Arch, C.OS, &Catalogue);
    if (!C.Expected) {
      EXPECT_FALSE(Result) << C.What << ": got " << Result->name;
      continue;
    }
    ASSERT_TRUE(Result) << C.What;
    EXPECT_STREQ(Result->name, C.Expected) << C.What;
    EXPECT_EQ(Result->is_generic, C.Generic) << C.What;
  }
  EXPECT_FALSE(get_library_function(nullptr, nullptr, X64, Linux, &Catalogue));
}

// Each limit belongs to the looser class: 0.5 lies under 0.6 and asks for correct rounding, 0.6 to
// 3.9 is high, 4 is already medium. A negative number and NaN end in the strictest class, so
// neither loosens the request.
TEST(AccuracyInterface, FloatMaximumErrorsChooseTheClass) {
  const struct {
    const char *MaxError;
    int Class;
  } Cases[] = {{"0.5", ClassCorrectlyRounded}, {"0.6", ClassHigh}, {"3.9", ClassHigh},
               {"4", ClassMedium},             {"4096", ClassLow}, {"-1", ClassCorrectlyRounded},
               {"nan", ClassCorrectlyRounded}};
  for (const auto &C : Cases) {
    Attributes Attrs{{"max-error", C.MaxError}};
    FunctionDescriptionType Request = buildRequest(PrecisionSingle, Attrs.head(), X64, Linux);
    EXPECT_EQ(Request.accuracy_class, C.Class) << C.MaxError;
  }
}

TEST(AccuracyInterface, RequestRules) {
  {
    // "accuracy-bits-32" applies to single precision only.
    Attributes Attrs{{"accuracy-bits-32", "10"}};
    // A negative maximum error is the unset state, so the attribute has left no trace in the
    // double request. For single, 10 accurate bits out of 23 leave 2^(23-10) = 8192 ulps, which is
    // in the low class.
    FunctionDescriptionType Double = buildRequest(PrecisionDouble, Attrs.head(), X64, Linux);
    EXPECT_LT(Double.max_error, 0) << "ignored for double";
    FunctionDescriptionType Single = buildRequest(PrecisionSingle, Attrs.head(), X64, Linux);
    EXPECT_FLOAT_EQ(Single.max_error, 8192.0f);
    EXPECT_EQ(Single.accuracy_class, ClassLow);
  }
  {
    // Arch-consistency masks later maximum errors.
    Attributes Attrs{{"precision", "high"}, {"arch-consistency", "true"}, {"max-error", "4096"}};
    // 4096 would loosen the request by itself. After arch-consistency both the class and the 0.6
    // set by precision high stay.
    FunctionDescriptionType Request = buildRequest(PrecisionDouble, Attrs.head(), X64, Linux);
    EXPECT_EQ(Request.accuracy_class, ClassArchConsistent);
    EXPECT_FLOAT_EQ(Request.max_error, 0.6f);
  }
  {
    // A reference request takes a maximum error without changing class.
    Attributes Attrs{{"precision", "reference"}, {"max-error", "4"}};
    FunctionDescriptionType Request = buildRequest(PrecisionDouble, Attrs.head(), X64, Linux);
    EXPECT_EQ(Request.accuracy_class, ClassReference);
    EXPECT_FLOAT_EQ(Request.max_error, 4.0f);
  }
  {
    // Absolute error only sets its own field.
    Attributes Attrs{{"precision", "high"}, {"absolute-error", "1e-6"}};
    FunctionDescriptionType Request = buildRequest(PrecisionDouble, Attrs.head(), X64, Linux);
    EXPECT_FLOAT_EQ(Request.absolute_error, 1e-6f);
    EXPECT_EQ(Request.use_kvlm, 0);
  }
  {
    // Low thresholds by kind: 2^26 for double.
    Attributes Attrs{{"precision", "low"}};
    EXPECT_FLOAT_EQ(buildRequest(PrecisionDouble, Attrs.head(), X64, Linux).max_error, 67108864.0f);
    EXPECT_FLOAT_EQ(buildRequest(PrecisionHalf, Attrs.head(), X64, Linux).max_error, 32.0f);
  }
  {
    // A domain-exclusion mask that does not parse keeps every bit.
    Attributes Attrs{{"domain-exclusion", "12abc"}};
    // ~0 has every bit set. A leading number is not enough, so 12abc does not become 12, and a
    // number out of range is treated the same way as text.
    EXPECT_EQ(buildRequest(PrecisionDouble, Attrs.head(), X64, Linux).domain_exclusion, ~0);
    Attributes Overflow{{"domain-exclusion", "99999999999999999999"}};
    EXPECT_EQ(buildRequest(PrecisionDouble, Overflow.head(), X64, Linux).domain_exclusion, ~0);
  }
  // The result is 2 to the power of fraction bits minus accurate bits: 2^(23-21) = 4 for single
  // and 2^(52-26) = 67108864 for double. The integer kind gives 0.
  EXPECT_FLOAT_EQ(attrBits2Ulps(21, PrecisionSingle), 4.0f);
  EXPECT_FLOAT_EQ(attrBits2Ulps(26, PrecisionDouble), 67108864.0f);
  EXPECT_EQ(attrBits2Ulps(10, PrecisionInt32), 0.0f);
  EXPECT_EQ(attrMapPrecisionStr2Enum('z'), PrecisionComplexDouble);
  EXPECT_EQ(attrMapPrecisionStr2Enum('?'), PrecisionUnknown);
  EXPECT_TRUE(isValidZORAttributeName("zmm-low"));
  EXPECT_FALSE(isValidZORAttributeName("zor-precision"));
  EXPECT_FALSE(isValidZORAttributeName(""));
}

TEST(GeneratedCatalogue, RowsHaveTheCataloguesForm) {
  const MathLibraryCatalogue &Catalogue = MathLibraryCatalogue::generated();
  llvm::ArrayRef<FunctionDescriptionType> Rows = Catalogue.table(CatalogueTable::Kvlm64);
  ASSERT_GT(Rows.size(), 100u);
  // Class order within a base name: correctly rounded first, then low,
  // medium, high, arch-consistent, reference.
  const int Rank[] = {2, 1, 4, 3, 5, 0};
  // Rank is indexed by the numeric value of accuracy_class and gives that class's place in the
  // order, for example Rank[5] = 0 for correctly rounded. Renumbering the enumerators means
  // rewriting the array.
  for (size_t I = 0; I < Rows.size(); ++I) {
    const FunctionDescriptionType &Row = Rows[I];
    SCOPED_TRACE(Row.base_name);
    // The pointer is tested before it is read. Column 0 must have a name, since the variant names
    // are checked against it as their prefix.
    ASSERT_TRUE(Row.variants[0] && *Row.variants[0]);
    EXPECT_EQ(Row.use_kvlm, 1);
    EXPECT_EQ(Row.arch_consistency, Row.accuracy_class == ClassCorrectlyRounded);
    // The claim fits the class.
    const float Limit = Row.accuracy_class == ClassCorrectlyRounded ? 0.5f
                        : Row.accuracy_class == ClassHigh           ? 0.6f
                                                                    : 4.0f;
    EXPECT_LE(Row.max_error, Limit);
    // Only neighbours with the same base name are compared. The strict < also rules out two
    // adjacent rows of one class.
    if (I > 0 && std::string(Rows[I - 1].base_name) == Row.base_name) {
      EXPECT_LT(Rank[Rows[I - 1].accuracy_class], Rank[Row.accuracy_class]);
    }
    // Variant columns carry the column-0 name plus the column's code.
    for (int C = 1; C < NumIsaSets; ++C) {
      // An absent variant is an empty string in this catalogue. Building a std::string from a null
      // pointer is undefined, so the loop also depends on no column being null.
      std::string Variant = Row.variants[C];
      if (Variant.empty())
        continue;
      EXPECT_EQ(Variant.rfind(Row.variants[0], 0), 0u) << "column " << C;
    }
  }
  // The index finds the same first run as a scan from the top.
  for (size_t I = 0; I < Rows.size(); ++I) {
    llvm::ArrayRef<FunctionDescriptionType> Found =
        Catalogue.rowsOf(CatalogueTable::Kvlm64, Rows[I].base_name);
    size_t First = 0;
    while (std::string(Rows[First].base_name) != Rows[I].base_name)
      ++First;
    ASSERT_EQ(Found.data(), &Rows[First]) << Rows[I].base_name;
  }
  // Description table: sorted, and every stem's C name.
  llvm::ArrayRef<LibmDescriptionType> Descriptions = Catalogue.descriptions();
  for (size_t I = 1; I < Descriptions.size(); ++I)
    EXPECT_LT(std::string(Descriptions[I - 1].name), Descriptions[I].name);
  EXPECT_TRUE(is_libm_function("sinf"));
  EXPECT_TRUE(is_libm_function("pow"));
  EXPECT_FALSE(is_libm_function("sinpif")) << "the C library lacks it";
}

// High asks for an error of at most 0.6. __kvlm_sinf8 has no answer at that accuracy, while for
// __kvlm_expf8 the later max-error of 3 relaxes high and finds a row. __kvlm_hypot4_mask is looked
// up as a base name of its own. On mainavx512zmmlow the 8-lane sinf takes the same _a3 variant as
// on avx2.
TEST(GeneratedCatalogue, SelectsSleefEntriesByAccuracy) {
  struct {
    const char *Name;
    Attributes Attrs;
    const char *Expected;
  } Cases[] = {
      {"__kvlm_sinf8", {{"precision", "medium"}, {"isa-set", "avx2"}}, "__kvlm_sinf8_a3"},
      {"__kvlm_sinf16", {{"precision", "medium"}, {"isa-set", "mainavx512"}}, "__kvlm_sinf16_a4"},
      {"__kvlm_sinf8", {{"precision", "medium"}, {"isa-set", "mainavx512zmmlow"}},
       "__kvlm_sinf8_a3"},
      {"__kvlm_sinf4", {{"precision", "medium"}, {"isa-set", "sse42"}}, "__kvlm_sinf4"},
      {"__kvlm_sinf8", {{"precision", "high"}, {"isa-set", "avx2"}}, nullptr},
      {"__kvlm_expf8", {{"precision", "high"}, {"max-error", "3"}, {"isa-set", "avx2"}},
       "__kvlm_expf8_a3"},
      {"__kvlm_hypot4", {{"precision", "high"}, {"isa-set", "avx2"}}, nullptr},
      {"__kvlm_hypot4_mask", {{"precision", "medium"}, {"isa-set", "avx"}},
       "__kvlm_hypot4_mask_a2"},
      {"__kvlm_sqrtf16", {{"precision", "high"}, {"isa-set", "mainavx512"}}, "__kvlm_sqrtf16_a4"},
      {"sinf", {{"precision", "high"}}, "sinf"},
      {"sinf", {{"precision", "medium"}, {"use-kvlm", "true"}, {"isa-set", "avx2"}},
       "__kvlm_sinf1_a3"},
  };
  for (const auto &C : Cases) {
    std::optional<ZorFuncSelectionResult> Result =
        get_library_function(C.Name, C.Attrs.head(), X64, Linux);
    if (!C.Expected) {
      EXPECT_FALSE(Result) << C.Name;
      continue;
    }
    ASSERT_TRUE(Result) << C.Name;
    EXPECT_STREQ(Result->name, C.Expected) << C.Name;
  }
}

// The arguments are a tier's code, a column and a vector width in bits. Column 0 depends on the
// width: a1 takes 128 but not 256, a3 takes 256 but not 512. ISA columns follow what a lookup on
// the tier requests, so a3 does not export column 8, which a2 does. b1 is refused even where a1
// passes, at column 0 and 128 bits.
TEST(GeneratedCatalogue, TierExportRule) {
  namespace N = kvlm_naming;
  // Generic names wherever the registers are wide enough.
  EXPECT_TRUE(N::tierExportsColumn("a1", 0, 128));
  EXPECT_FALSE(N::tierExportsColumn("a1", 0, 256));
  EXPECT_TRUE(N::tierExportsColumn("a3", 0, 256));
  EXPECT_FALSE(N::tierExportsColumn("a3", 0, 512));
  // The ISA columns a lookup at the tier can ask for.
  EXPECT_TRUE(N::tierExportsColumn("a2", 8, 256));
  EXPECT_FALSE(N::tierExportsColumn("a3", 8, 256));
  EXPECT_TRUE(N::tierExportsColumn("a4", 9, 256)) << "calls that prefer AVX2";
  EXPECT_FALSE(N::tierExportsColumn("a4", 9, 512));
  EXPECT_TRUE(N::tierExportsColumn("a5", 11, 512));
  EXPECT_FALSE(N::tierExportsColumn("a3", 11, 256));
  EXPECT_FALSE(N::tierExportsColumn("b1", 0, 128));
  EXPECT_FALSE(N::tierExportsColumn("a4", 10, 512));
}

// Arbitrary attribute text, names and values of every length (empty, over
// 100 characters, without terminators of their own kind): lookups answer or
// decline, and read nothing out of bounds (the sanitizer runs see to that).
TEST(AccuracyInterface, SurvivesArbitraryAttributeText) {
  std::mt19937 rng(93);
  const char *const Names[] = {"precision",  "max-error", "isa-set", "accuracy-bits-32",
                               "force-dynamic", "use-kvlm", "fusa",   "domain-exclusion",
                               "zmm-low",    "",          "bogus",   "absolute-error"};
  const char *const Callees[] = {"__kvlm_sin4", "__kvlm_acos1", "sin", "sinf", "acos", "tgamma",
                                 "__kvlm_idiv4", "__kvlm_sinf16_mask", ""};
  auto text = [&] {
    std::string T(rng() % 140, 'x');
    // Bytes run from 1 to 255, so no zero cuts the text short and c_str shows its full length, 0
    // to 139 bytes.
    for (char &C : T)
      C = static_cast<char>(1 + rng() % 255);
    return T;
  };
  int Found = 0;
  for (int I = 0; I < 2000; ++I) {
    // Deques again, because Name is taken before the value is pushed and has to outlive that push,
    // as do the earlier nodes' addresses.
    std::deque<std::string> Strings;
    std::deque<ZorAttr> Nodes;
    const int Count = static_cast<int>(rng() % 6);
    for (int K = 0; K < Count; ++K) {
      Strings.push_back(rng() % 3 ? Names[rng() % std::size(Names)] : text());
      const char *Name = Strings.back().c_str();
      Strings.push_back(rng() % 2 ? text() : std::to_string(static_cast<int>(rng() % 9000) - 10));
      Nodes.push_back({Name, Strings.back().c_str(), nullptr});
      // The link to the new node can only be set once it is stored; the size check keeps the index
      // from wrapping below zero for the first node.
      if (Nodes.size() > 1)
        Nodes[Nodes.size() - 2].next = &Nodes.back();
    }
    // About three callees in four come from the list, since random text alone would hardly get
    // past the search by name.
    const std::string Callee = rng() % 4 ? Callees[rng() % std::size(Callees)] : text();
    for (const MathLibraryCatalogue *Catalogue :
         {&MathLibraryCatalogue::fixture(), &MathLibraryCatalogue::generated()})
      for (Triple::ArchType Arch : {Triple::x86_64, Triple::x86}) {
        std::optional<ZorFuncSelectionResult> Result = get_library_function(
            Callee.c_str(), Nodes.empty() ? nullptr : &Nodes.front(), Arch, Linux, Catalogue);
        if (Result) {
          ASSERT_NE(Result->name, nullptr);
          Found += *Result->name != 0;
        }
      }
  }
  // Guards against a run in which every lookup declined and the checks on a result were not
  // reached.
  EXPECT_GT(Found, 0);
}

} // namespace
