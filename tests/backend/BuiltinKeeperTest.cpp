// The built-in keeper: its answers, its cache lines, the generated name
// table it reads, the exception-map key and the version strategies.

#include "reflection/BuiltinKeeper.h"
#include "reflection/BuiltinMap.h"
#include "reflection/VersionStrategy.h"

#include "builtin_names/NameMangleAPI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Reflection;
using namespace llvm::reflection;

namespace {

TEST(BuiltinKeeper, AnswersByExactSignature) {
  const BuiltinKeeper* keeper = BuiltinKeeper::instance();
  ASSERT_EQ(keeper, BuiltinKeeper::instance());
  // 40 substitutions of an unknown function: parses, and is no built-in.
  std::string manySubstitutions = "_Z3fooPU3AS1i";
  for (int i = 0; i < 40; ++i)
    manySubstitutions += "S0_";
  const struct {
    std::string name;
    bool builtin;
  } cases[] = {
      {"", false},
      // Work-item functions and fences: the exception map, not the table.
      {"_Z13get_global_idj", true},
      {"_Z9mem_fencej", true},
      {"_Z13get_global_idi", false},
      // get_work_dim with and without its void code.
      {"_Z12get_work_dim", true},
      {"_Z12get_work_dimv", true},
      // A pattern of the exception map; the unmangled pipe names.
      {"_Z5fractDv4_fPU3AS1S_", true},
      {"__work_group_reserve_write_pipe", true},
      {"__work_group_reserve_write", false},
      // A vector-with-scalar form, found at width 2.
      {"_Z4fminDv4_ff", true},
      // any has no table entry: its signed forms come from the return-type map.
      {"_Z3anyDv2_c", true},
      {"_Z3anyh", false},
      // The table, cache line by cache line.
      {"_Z3sinf", true},
      {"_Z3sinDv16_d", true},
      {"_Z3sinc", false},
      {"_Z3maxii", true},
      {"_Z17convert_char4_satDv4_i", true},
      {"_Z17convert_char4_satDv8_i", false},
      {"_Z10__ocl_sortPU3AS4cS0_jb", true},
      {"_Z26zemyx_sub_group_block_readPU3AS1Kj", true},
      // Signatures as kernels call them: volatile atomics, the ballot
      // word before the bit index, two values and a delta for the
      // relative shuffles.
      {"_Z8atom_addPU3AS1Vii", true},
      {"_Z16atomic_fetch_addPU3AS3VU7_Atomicml", true},
      {"_Z28sub_group_ballot_bit_extractDv4_jj", true},
      {"_Z28sub_group_ballot_bit_extractjDv4_j", false},
      {"_Z28zemyx_sub_group_shuffle_downiij", true},
      {"_Z11dot_acc_satDv4_hDv4_ci", true},
      // Demangles, but no built-in has the name.
      {"_Z3fooi", false},
      // Malformed and hostile names.
      {"_Z", false},
      {"_Z99ab", false},
      {"_Z3\xff\xfe\x80i", false},
      {"\xff\xff", false},
      {manySubstitutions, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keeper->isBuiltin(c.name), c.builtin) << '"' << c.name << '"';
}

TEST(BuiltinKeeper, LoadsWholeCacheLines) {
  const BuiltinKeeper* keeper = BuiltinKeeper::instance();
  // A signature the line does not hold still loads the whole line.
  EXPECT_FALSE(keeper->isBuiltin("_Z4acosc"));
  EXPECT_EQ(keeper->cachedSignatureCount("acos"), 34u);
  EXPECT_TRUE(keeper->isBuiltin("_Z4acosDv3_Dh"));
  EXPECT_EQ(keeper->cachedSignatureCount("acos"), 34u);

  // Every length of one conversion core name is one line of 88.
  EXPECT_TRUE(keeper->isBuiltin("_Z17convert_char4_satDv4_f"));
  EXPECT_EQ(keeper->cachedSignatureCount("convert_char4_sat"), 88u);
  EXPECT_EQ(keeper->cachedSignatureCount("convert_char16_sat"), 88u);
  EXPECT_EQ(keeper->cachedSignatureCount("convert_char_sat_rte"), 0u);

  // A name with no line caches nothing.
  EXPECT_FALSE(keeper->isBuiltin("_Z11no_such_onei"));
  EXPECT_EQ(keeper->cachedSignatureCount("no_such_one"), 0u);
}

// The rules the keeper's lookup relies on, checked over the generated table.
TEST(BuiltinKeeper, NameTableHoldsItsFamiliesInContiguousCacheLines) {
  ASSERT_EQ(mangledNamesCount, 27568u);
  ASSERT_EQ(cacheLineCount, 926u);
  std::set<std::string> functions;
  std::vector<std::string> lineOfEntry(mangledNamesCount);
  for (size_t l = 0; l < cacheLineCount; ++l) {
    ASSERT_LT(cacheLines[l].begin, cacheLines[l].end);
    ASSERT_LE(cacheLines[l].end, mangledNamesCount);
    if (l) {
      ASSERT_LT(std::strcmp(cacheLines[l - 1].key, cacheLines[l].key), 0);
    }
    for (unsigned i = cacheLines[l].begin; i < cacheLines[l].end; ++i) {
      ASSERT_TRUE(lineOfEntry[i].empty()) << "entry " << i << " in two lines";
      lineOfEntry[i] = cacheLines[l].key;
    }
  }
  std::string previous;
  for (size_t i = 0; i < mangledNamesCount; ++i) {
    const std::string name = mangledNames[i];
    SCOPED_TRACE(name);
    const std::string function = llvm::NameMangleAPI::stripName(name).str();
    functions.insert(function);
    EXPECT_EQ(cacheLineKey(function), lineOfEntry[i]);
    const FunctionDescriptor fd = llvm::NameMangleAPI::demangle(name, false);
    ASSERT_FALSE(fd.isNull());
    EXPECT_EQ(llvm::NameMangleAPI::mangle(fd), name);
    // The conversion block comes first; after it, names ascend.
    const bool conversion = i < 9680;
    EXPECT_EQ(conversion, function.rfind("convert_", 0) == 0);
    if (!conversion && !previous.empty()) {
      EXPECT_LE(previous, function);
    }
    if (!conversion)
      previous = function;
  }
  EXPECT_EQ(functions.size(), 1696u);
  for (size_t l = 0; l < cacheLineCount; ++l)
    if (std::strncmp(cacheLines[l].key, "convert_", 8) == 0) {
      EXPECT_EQ(cacheLines[l].end - cacheLines[l].begin, 88u) << cacheLines[l].key;
    }
}

// First queries of different cache lines from eight threads at once.
TEST(BuiltinKeeperFirstUseVariant, EightThreadsQueryNewCacheLines) {
  const char* const names[] = {"_Z3sinf",          "_Z4acosDv4_d",     "_Z3maxDv8_iS_",
                               "_Z3absc",          "_Z13convert_half4Dv4_f",
                               "_Z6selectiii",     "_Z5clampfff",      "_Z7vload16mPKf"};
  std::vector<std::thread> threads;
  std::vector<int> answers(8 * 50, -1);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round)
        answers[t * 50 + round] =
            BuiltinKeeper::instance()->isBuiltin(names[(t + round) % 8]) ? 1 : 0;
    });
  for (std::thread& thread : threads)
    thread.join();
  for (int answer : answers)
    EXPECT_EQ(answer, 1);
}

TEST(BuiltinMapTest, ConversionsShareOneLinePerCoreName) {
  const std::pair<const char*, const char*> cores[] = {
      {"convert_float4_rte", "convert_float_rte"},
      {"convert_char16_sat_rtn", "convert_char_sat_rtn"},
      {"convert_half2", "convert_half"},
      {"convert_uchar", "convert_uchar"},
      {"a1b_c22d33", "a1b_cd33"},
      {"nounderscore12", "nounderscore12"},
      {"", ""}};
  for (const auto& [name, core] : cores)
    EXPECT_EQ(getConversionCoreName(name), core) << name;

  BuiltinMap map;
  EXPECT_TRUE(map.isInSameCacheLine("convert_float4", "convert_float8"));
  EXPECT_FALSE(map.isInSameCacheLine("convert_float4", "convert_float4_sat"));
  EXPECT_FALSE(map.isInSameCacheLine("convert_float4", "float4"));
  EXPECT_TRUE(map.isInSameCacheLine("sin", "sin"));
  // Shorter than "convert_": its own key even as a prefix of it.
  EXPECT_FALSE(map.isInSameCacheLine("convert", "convert_2"));
  EXPECT_FALSE(map.isInSameCacheLine("Convert_int4", "Convert_int8"));

  EXPECT_EQ(map.equalRange("convert_int16_sat").first, map.equalRange("convert_int16_sat").second);
  FunctionDescriptor fd;
  fd.name = "convert_int4_sat";
  fd.parameters.push_back(new PrimitiveType(PRIMITIVE_FLOAT));
  map.insert(fd);
  map.insert(fd);
  const BuiltinMap::Range range = map.equalRange("convert_int16_sat");
  ASSERT_EQ(range.second - range.first, 2);
  EXPECT_EQ(range.first->name, "convert_int4_sat");
}

TEST(VersionStrategyTest, KeysOrderByWidthThenNameWithPatterns) {
  const PairSW probe({"", width::NONE});
  const struct {
    const char* pattern;
    const char* text;
    bool match;
  } wild[] = {{"_Z5fract*", "_Z5fract", true},
              {"_Z5fract*", "_Z5fractDv4_fPU3AS1S_", true},
              {"_Z5fract*", "_Z5fracx", false},
              {"_Z5fract*", "_Z5frac", false},
              {"a*bc", "abxbc", false},
              {"a*bc", "axxbc", true},
              {"", "", true},
              {"", "a", false},
              {"abc", "abc", true},
              {"abc", "abcd", false}};
  for (const auto& c : wild)
    EXPECT_EQ(probe.compareWild(c.pattern, c.text), c.match) << c.pattern << " " << c.text;

  auto less = [](const char* a, int wa, const char* b, int wb) {
    return PairSW({a, static_cast<width::V>(wa)}) < PairSW({b, static_cast<width::V>(wb)});
  };
  EXPECT_TRUE(less("zzz", 1, "aaa", 2));
  EXPECT_FALSE(less("_Z5fract*", 4, "_Z5fractf", 4));
  EXPECT_FALSE(less("_Z5fractf", 4, "_Z5fract*", 4));
  EXPECT_TRUE(less("_Z5fract*", 4, "_Z5fractf", 8));
  EXPECT_TRUE(less("ab", 1, "abc", 1));
  EXPECT_TRUE(less("a\x7f", 1, "a\x80", 1));
  EXPECT_FALSE(less("same", 3, "same", 3));
}

TEST(VersionStrategyTest, StructureOfArraysForms) {
  auto vec = [](TypePrimitiveEnum t, int n) -> RefParamType {
    RefParamType element = new PrimitiveType(t);
    return n == 1 ? element : RefParamType(new VectorType(element, n));
  };
  auto fd = [](const char* name, std::vector<RefParamType> parameters) {
    FunctionDescriptor d;
    d.name = name;
    d.parameters = std::move(parameters);
    return d;
  };
  ReturnTypeMap returnTypes;
  RefParamType float4 = vec(PRIMITIVE_FLOAT, 4), float2 = vec(PRIMITIVE_FLOAT, 2);
  RefParamType dbl = vec(PRIMITIVE_DOUBLE, 1);
  returnTypes.emplace(fd("dot", {float4, float4}), vec(PRIMITIVE_FLOAT, 1));
  returnTypes.emplace(fd("cross", {float4, float4}), float4);
  returnTypes.emplace(fd("normalize", {float2}), float2);
  returnTypes.emplace(fd("normalize", {dbl}), dbl);
  SoaDescriptorStrategy soa;
  soa.setTypeMap(&returnTypes);

  const struct {
    const char* name;
    int width;
    const char* version;
    int versionWidth;
  } cases[] = {
      {"_Z3dotDv4_fS_", 8, "_Z8soa_dot4Dv8_fS_S_S_S_S_S_S_", 8},
      {"_Z5crossDv4_fS_", 16, "_Z10soa_cross4Dv16_fS_S_S_S_S_S_S_PS_S1_S1_S1_", 16},
      {"_Z9normalizeDv2_f", 8, "_Z14soa_normalize2Dv8_fS_PS_S1_", 8},
      {"_Z9normalized", 8, "_Z14soa_normalize1Dv8_d", 8},
      // Width 1: the built-in itself, none for a structure-of-arrays name.
      {"_Z3dotDv4_fS_", 1, "_Z3dotDv4_fS_", 1},
      {"soa_dot4", 1, "<invalid>", 0},
      {"_Z", 1, "<invalid>", 1},
      // Outside the return-type map: no version.
      {"_Z3sinf", 4, "<invalid>", 0},
  };
  for (const auto& c : cases) {
    const PairSW version = soa(PairSW({c.name, static_cast<width::V>(c.width)}));
    EXPECT_EQ(version.first, c.version) << c.name << " at " << c.width;
    EXPECT_EQ(version.second, c.versionWidth) << c.name << " at " << c.width;
  }

  const PairSW key({"_Z3sinf", width::FOUR});
  EXPECT_EQ(IdentityStrategy()(key).first, "_Z3sinf");
  EXPECT_EQ(IdentityStrategy()(key).second, width::FOUR);
  EXPECT_EQ(NullDescriptorStrategy()(key).first, "<invalid>");
  EXPECT_EQ(NullDescriptorStrategy()(key).second, width::NONE);
}

} // namespace
