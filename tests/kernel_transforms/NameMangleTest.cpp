//===- NameMangleTest.cpp - Built-in name mangler and demangler -----------===//

#include "BuiltinCorpus.h"
#include "ReflectionBuilders.h"

#include "builtin_names/NameMangleAPI.h"

#include "llvm/Support/Casting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::reflection;
using namespace reflection_builders;

namespace {

std::string roundTrip(StringRef name, bool spir12 = false) {
  FunctionDescriptor fd = NameMangleAPI::demangle(name, spir12);
  return fd.isNull() ? "<null>" : NameMangleAPI::mangle(fd);
}

} // namespace

TEST(NameMangle, WorkedExamples) {
  RefParamType privateFloatPtr = ptr(prim(PRIMITIVE_FLOAT), {ATTR_PRIVATE});
  RefParamType privateFloat4Ptr =
      ptr(vec(prim(PRIMITIVE_FLOAT), 4), {ATTR_PRIVATE});
  struct Case {
    FunctionDescriptor fd;
    const char *mangled;
  } cases[] = {
      {desc("get_global_id", {prim(PRIMITIVE_UINT)}), "_Z13get_global_idj"},
      {desc("vstore4", {vec(prim(PRIMITIVE_FLOAT), 4), prim(PRIMITIVE_ULONG),
                        ptr(prim(PRIMITIVE_FLOAT), {ATTR_GLOBAL})}),
       "_Z7vstore4Dv4_fmPU3AS1f"},
      {desc("clamp", {vec(prim(PRIMITIVE_FLOAT), 4), vec(prim(PRIMITIVE_FLOAT), 4),
                      vec(prim(PRIMITIVE_FLOAT), 4)}),
       "_Z5clampDv4_fS_S_"},
      {desc("fract_ret2ptr",
            {prim(PRIMITIVE_FLOAT), privateFloatPtr, privateFloatPtr}),
       "_Z13fract_ret2ptrfPfS0_"},
      {desc("fract_ret2ptr", {vec(prim(PRIMITIVE_FLOAT), 4), privateFloat4Ptr,
                              privateFloat4Ptr}),
       "_Z13fract_ret2ptrDv4_fPS_S1_"},
      {desc("atomic_compare_exchange_strong_explicit",
            {ptr(new reflection::AtomicType(prim(PRIMITIVE_INT)),
                 {ATTR_GLOBAL, ATTR_VOLATILE}),
             ptr(prim(PRIMITIVE_INT), {ATTR_GLOBAL}), prim(PRIMITIVE_INT),
             prim(PRIMITIVE_MEMORY_ORDER), prim(PRIMITIVE_MEMORY_ORDER)}),
       "_Z39atomic_compare_exchange_strong_explicitPU3AS1VU7_AtomiciPU3AS1ii12"
       "memory_orderS4_"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NameMangleAPI::mangle(c.fd), c.mangled);
    FunctionDescriptor back = NameMangleAPI::demangle(c.mangled);
    ASSERT_FALSE(back.isNull()) << c.mangled;
    EXPECT_TRUE(back == c.fd) << c.mangled;
    EXPECT_EQ(back.width, width::NONE);
    EXPECT_EQ(NameMangleAPI::mangle(back), c.mangled);
  }
}

TEST(NameMangle, RoundTripsAndNormalisedForms) {
  struct Case {
    const char *input;
    const char *remangled;
  } cases[] = {
      {"_Z3foov", "_Z3foov"},
      {"_Z1fPKU3AS1f", "_Z1fPU3AS1Kf"},
      {"_Z1fPU3AS1Kf", "_Z1fPU3AS1Kf"},
      {"_Z1fPU3AS1rVKf", "_Z1fPU3AS1rVKf"},
      {"_Z1fPU5AS0x1f", "_Z1fPU3AS1f"}, // radix taken from the digits
      {"_Z1f8ocl_pipe", "_Z1f8ocl_pipe"},
      {"_Z1f11ocl_pipe_ro", "_Z1f11ocl_pipe_ro"},
      {"_Z1fU7_Atomici", "_Z1fU7_Atomici"},
      {"_Z1fDv4_fDv4_f", "_Z1fDv4_fS_"},
      {"_Z1f9ndrange_tS_", "_Z1f9ndrange_tS_"},
      {"_Z1fU13block_pointerFvvE", "_Z1fU13block_pointerFvvE"},
      {"_Z1fU13block_pointerFvPU3AS3vEiS1_",
       "_Z1fU13block_pointerFvPU3AS3vEiS1_"},
      // Private pointers to atomics and blocks start their pointee with "U".
      {"_Z1fPU7_Atomici", "_Z1fPU7_Atomici"},
      {"_Z1fPVU7_Atomicj", "_Z1fPVU7_Atomicj"},
      {"_Z1fPU13block_pointerFvvE", "_Z1fPU13block_pointerFvvE"},
      {"_Z1fDhDv2_Dh", "_Z1fDhDv2_Dh"},
      {"_Z6printfPU3AS2cz", "_Z6printfPU3AS2cz"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(roundTrip(c.input), c.remangled) << c.input;
}

TEST(NameMangle, DemangledTypes) {
  FunctionDescriptor fract = NameMangleAPI::demangle("_Z13fract_ret2ptrfPfS0_");
  ASSERT_EQ(fract.parameters.size(), 3u);
  EXPECT_EQ(fract.name, "fract_ret2ptr");
  EXPECT_TRUE(fract.parameters[1]->equals(fract.parameters[2].get()));
  EXPECT_NE(fract.parameters[1].get(), fract.parameters[2].get());
  const auto *pointer =
      dyn_cast<reflection::PointerType>(fract.parameters[1].get());
  ASSERT_TRUE(pointer);
  EXPECT_EQ(pointer->getAttributes(),
            std::vector<TypeAttributeEnum>{ATTR_PRIVATE});

  FunctionDescriptor global = NameMangleAPI::demangle("_Z1fPKU3AS1f");
  ASSERT_EQ(global.parameters.size(), 1u);
  EXPECT_EQ(global.parameters[0]->toString(), "const __global float *");

  FunctionDescriptor pipe = NameMangleAPI::demangle("_Z1f8ocl_pipe");
  ASSERT_EQ(pipe.parameters.size(), 1u);
  EXPECT_TRUE(isa<UserDefinedType>(pipe.parameters[0].get()));
  FunctionDescriptor pipeRO = NameMangleAPI::demangle("_Z1f11ocl_pipe_ro");
  ASSERT_EQ(pipeRO.parameters.size(), 1u);
  const auto *kind = dyn_cast<PrimitiveType>(pipeRO.parameters[0].get());
  ASSERT_TRUE(kind);
  EXPECT_EQ(kind->getPrimitive(), PRIMITIVE_PIPE_RO_T);

  FunctionDescriptor atomic = NameMangleAPI::demangle("_Z1fU7_Atomici");
  ASSERT_EQ(atomic.parameters.size(), 1u);
  EXPECT_EQ(atomic.parameters[0]->toString(), "atomic_int");
}

TEST(NameMangle, NullAndEmptyDescriptors) {
  EXPECT_EQ(NameMangleAPI::mangle(FunctionDescriptor::null()), "<invalid>");
  EXPECT_TRUE(NameMangleAPI::demangle("<invalid>").isNull());
  EXPECT_EQ(NameMangleAPI::mangle(desc("foo", {})), "_Z3foo");
  EXPECT_TRUE(NameMangleAPI::demangle("_Z3foo").isNull());
}

TEST(NameMangle, SubstitutionNumbers) {
  // Vectors of float of lengths 1 to n: n candidates.
  auto vectors = [](int n) {
    std::string name = "_Z1f";
    for (int i = 1; i <= n; ++i)
      name += "Dv" + std::to_string(i) + "_f";
    return name;
  };
  std::string name = vectors(12);
  EXPECT_EQ(roundTrip(name + "SA_"), name + "SA_");
  FunctionDescriptor fd = NameMangleAPI::demangle(name + "SA_");
  ASSERT_EQ(fd.parameters.size(), 13u);
  EXPECT_EQ(fd.parameters[12]->toString(), "float12");
  EXPECT_TRUE(NameMangleAPI::demangle(name + "S10_").isNull());
  EXPECT_TRUE(NameMangleAPI::demangle("_Z1fDv2_fS0_").isNull());

  // Past 37 candidates the sequence takes two characters and still reads.
  std::string many = vectors(40);
  EXPECT_EQ(roundTrip(many + "S10_S11_S12_"), many + "S10_S11_S12_");
  FunctionDescriptor manyFd = NameMangleAPI::demangle(many + "S10_");
  ASSERT_EQ(manyFd.parameters.size(), 41u);
  EXPECT_EQ(manyFd.parameters[40]->toString(), "float38");
  EXPECT_TRUE(NameMangleAPI::demangle(many + "S13_").isNull());
}

TEST(NameMangle, Spir12Names) {
  EXPECT_EQ(roundTrip("_Z3foo11ocl_image2d11ocl_image2d", true),
            "_Z3foo11ocl_image2dS_");
  EXPECT_EQ(roundTrip("_Z3foo11ocl_image2d11ocl_image2d", false),
            "_Z3foo11ocl_image2dS_");
  EXPECT_TRUE(NameMangleAPI::demangle("_Z3foo11ocl_image2dS_", true).isNull());
  EXPECT_EQ(roundTrip("_Z3foo11ocl_image2dS_", false), "_Z3foo11ocl_image2dS_");
}

TEST(NameMangle, IsMangledNameAndStripName) {
  struct Case {
    const char *name;
    bool mangled;
    const char *stripped;
  } cases[] = {
      {"_Z3fooi", true, "foo"},
      {"_Z13get_global_idj", true, "get_global_id"},
      {"_Z99ab", true, "ab"},
      {"_Z", false, ""},
      {"_ZN3fooEv", false, ""},
      {"main", false, ""},
      {"_Z99999999999f", true, ""},
      {"_Z0x", true, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NameMangleAPI::isMangledName(c.name), c.mangled) << c.name;
    EXPECT_EQ(NameMangleAPI::stripName(c.name), c.stripped) << c.name;
  }
}

// Names from application bitcode: each gives the null descriptor without
// reading past the end of the name.
TEST(NameMangle, BadNamesGiveTheNullDescriptor) {
  std::vector<std::string> names = {
      "",
      "_Z",
      "_Z3foo",
      "_ZN3fooEv",
      "main",
      "_Z99ab",
      "_Zi",
      "_Z0i",
      "_Z99999999999f",
      "_Z4294967297f",
      "_Z4294967297fi",
      "_Z1fDv0_f",
      "_Z1fDv4294967297_f",
      "_Z1fDv99999999999999999999_f",
      "_Z1fDv4_",
      "_Z1fDv4f",
      "_Z1fDv_f",
      "_Z1fPU3AS5f",
      "_Z1fPU9AS1f",
      "_Z1fPU3AS",
      "_Z1fPU3A",
      "_Z1fPU",
      "_Z1fPU2ASf",
      "_Z1fPU3ASxf",
      "_Z1fPU12AS4294967297f",
      "_Z1fP",
      "_Z1fPK",
      "_Z1fU7_AtomicDv4_i",
      "_Z1fU7_Atomic",
      "_Z1fU13block_pointerFvi",
      "_Z1fU13block_pointeri",
      "_Z1fU13block_pointer",
      "_Z1fU3AS1f",
      "_Z1fiS_",
      "_Z1fiS0_",
      "_Z1fPfS_",       // names the placeholder
      "_Z1fPfS_i",      // ... at the top level, with text after it
      "_Z1fPfDv2_S_",    // ... inside a vector
      "_Z1fS",
      "_Z1fS0",
      "_Z1fSa_",
      "_Z1fDv2_fSZZZZZZZZZZZZZZZZZZZZZZZZZZZZ_",
      "_Z1f3ab",
      "_Z1f99999999999999999999ab",
      "_Z1fx",
      "_Z1fe",
      "_Z1fn",
      "_Z1fa",
      "_Z1fDn",
      "_Z1fDF16b",
      "_Z1fDF16_",
      "_Z1fD",
      "_Z1f\x80",
      "_Z1f\xff\xfe",
      "_Z1fi\x01",
      "_Z1fE",
      "<invalid>",
      std::string("_Z1f\0i", 6),
  };
  // 64 KiB names: deep nesting and plain garbage.
  names.push_back("_Z1f" + std::string(65536, 'P') + "f");
  std::string vectors = "_Z1f";
  while (vectors.size() < 65536)
    vectors += "Dv4_";
  names.push_back(vectors + "f");
  names.push_back("_Z1f" + std::string(65536, '\x80'));
  names.push_back("_Z1fU13block_pointerFv" + std::string(65536, 'i'));

  for (const std::string &name : names)
    EXPECT_TRUE(NameMangleAPI::demangle(name).isNull())
        << "'" << name.substr(0, 60) << "'";
  EXPECT_EQ(NameMangleAPI::stripName("_Z99ab"), "ab");
}

TEST(NameMangle, LongValidNameRoundTrips) {
  std::string name = "_Z1f" + std::string(65536, 'i');
  EXPECT_EQ(roundTrip(name), name);
}

// A fixed-seed mutation run over the corpus: whatever a mutated name gives,
// it does not crash, and a name that demangles is stable through another
// mangle and demangle.
TEST(NameMangle, MutatedCorpusNames) {
  const std::vector<CorpusName> &corpus = getBuiltinCorpus();
  ASSERT_FALSE(corpus.empty());
  std::mt19937 random(20241217);
  const std::string alphabet =
      "0123456789_SPDvUKVrEFzjifdhmlcbtsAS\x80\xff";
  constexpr int Mutations = 40000;
  int demangled = 0;
  for (int i = 0; i < Mutations; ++i) {
    std::string name = corpus[random() % corpus.size()].name;
    switch (random() % 5) {
    case 0: // truncate
      name.resize(random() % (name.size() + 1));
      break;
    case 1: // replace one byte
      name[random() % name.size()] = alphabet[random() % alphabet.size()];
      break;
    case 2: { // insert one byte
      // The byte is drawn before its place, in a statement of its own: a
      // call's arguments come in no fixed order.
      const char byte = alphabet[random() % alphabet.size()];
      name.insert(name.begin() + random() % (name.size() + 1), byte);
      break;
    }
    case 3: // delete one byte
      name.erase(random() % name.size(), 1);
      break;
    default: { // duplicate a slice
      size_t from = random() % name.size();
      size_t length = random() % (name.size() - from + 1);
      name.insert(random() % (name.size() + 1), name.substr(from, length));
      break;
    }
    }
    FunctionDescriptor fd = NameMangleAPI::demangle(name);
    if (fd.isNull())
      continue;
    ++demangled;
    std::string again = NameMangleAPI::mangle(fd);
    FunctionDescriptor back = NameMangleAPI::demangle(again);
    ASSERT_FALSE(back.isNull()) << name << " -> " << again;
    EXPECT_TRUE(back == fd) << name << " -> " << again;
    EXPECT_EQ(NameMangleAPI::mangle(back), again) << name;
  }
  EXPECT_GT(demangled, 0);
}

namespace {

/// "_Z1f" and `levels` + 1 blocks, each block taking the one before twice;
/// the first takes an int.
std::string blockChainName(unsigned levels) {
  std::string name = "_Z1fU13block_pointerFviE";
  for (unsigned k = 1; k <= levels; ++k) {
    const std::string previous = getDuplicateString(static_cast<int>(k - 1));
    name += "U13block_pointerFv" + previous + previous + "E";
  }
  return name;
}

/// The same function built in code, its blocks shared as substitutions
/// share them.
FunctionDescriptor blockChainDescriptor(unsigned levels) {
  FunctionDescriptor fd;
  fd.name = "f";
  IntrusiveRefCntPtr<BlockType> block = new BlockType();
  block->setParam(0, new PrimitiveType(PRIMITIVE_INT));
  fd.parameters.push_back(block);
  for (unsigned k = 1; k <= levels; ++k) {
    IntrusiveRefCntPtr<BlockType> next = new BlockType();
    next->setParam(0, block);
    next->setParam(1, block);
    fd.parameters.push_back(next);
    block = next;
  }
  return fd;
}

/// "_Z1f" and `count` float pointers, each pointing at the one before.
std::string pointerChainName(unsigned count) {
  std::string name = "_Z1fPf";
  for (unsigned k = 1; k < count; ++k)
    name.append("P").append(getDuplicateString(static_cast<int>(2 * k - 1)));
  return name;
}

} // namespace

// Substitutions let a short name stand for an enormous type. Types built from
// shared parts mangle and compare in time linear in their distinct parts, and
// a name whose expansion passes the bound is no built-in.
TEST(NameMangle, SharedSubstitutionsStayLinear) {
  // Thirty levels of blocks that take the level before twice expand to
  // 2^30 blocks.
  const FunctionDescriptor deep = blockChainDescriptor(30);
  EXPECT_EQ(NameMangleAPI::mangle(deep), blockChainName(30));
  EXPECT_TRUE(deep == blockChainDescriptor(30));
  FunctionDescriptor differentAtTheBottom = blockChainDescriptor(30);
  cast<PrimitiveType>(
      cast<BlockType>(differentAtTheBottom.parameters[0].get())->getParam(0).get())
      ->setPrimitive(PRIMITIVE_UINT);
  EXPECT_FALSE(deep == differentAtTheBottom);
  EXPECT_TRUE(NameMangleAPI::demangle(blockChainName(30)).isNull());

  // A short chain stays a name like any other.
  EXPECT_EQ(roundTrip(blockChainName(6)), blockChainName(6));

  // Pointer chains: short ones round-trip, one of 64 KiB is refused.
  EXPECT_EQ(roundTrip(pointerChainName(200)), pointerChainName(200));
  std::string longChain = pointerChainName(12000);
  ASSERT_GE(longChain.size(), 65536u);
  EXPECT_TRUE(NameMangleAPI::demangle(longChain).isNull());
}

// The expansion bound is exact: a name that expands to 64 KiB is read, one
// character more is refused.
TEST(NameMangle, ExpansionBoundIsExact) {
  // "_Z1f" then a user type of n characters, written out and then once more
  // through a substitution: the parameters expand to twice their text.
  auto name = [](size_t userLength) {
    std::string user(userLength, 'u');
    return "_Z1f" + std::to_string(userLength) + user + "S_";
  };
  // The expansion counts the parameter text: digits, name, and the name's
  // text again for "S_".
  auto expansion = [](size_t userLength) {
    return 2 * (std::to_string(userLength).size() + userLength);
  };
  size_t largest = 0;
  for (size_t n = 32700; n < 32800; ++n)
    if (expansion(n) <= 65536)
      largest = n;
  EXPECT_FALSE(NameMangleAPI::demangle(name(largest)).isNull());
  EXPECT_TRUE(NameMangleAPI::demangle(name(largest + 1)).isNull());
}
