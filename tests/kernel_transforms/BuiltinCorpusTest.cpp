//===- BuiltinCorpusTest.cpp - Every built-in of the OpenCL C header ------===//
//
// Runs the corpus tool over Clang's OpenCL C header (spir64, CL1.2 and CL3.0,
// every feature on) and checks that each name the grammar can spell survives
// demangling and mangling unchanged, and that each name it cannot spell gives
// the null descriptor.
//
//===----------------------------------------------------------------------===//

#include "BuiltinCorpus.h"

#include "builtin_names/NameMangleAPI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;

TEST(BuiltinCorpus, HeaderNamesRoundTrip) {
  const std::vector<CorpusName> &corpus = getBuiltinCorpus();
  ASSERT_GT(corpus.size(), 10000u) << "the corpus tool listed too few names";
  std::vector<std::string> failures;
  size_t grammarNames = 0;
  for (const CorpusName &entry : corpus) {
    reflection::FunctionDescriptor fd = NameMangleAPI::demangle(entry.name);
    if (entry.inGrammar) {
      ++grammarNames;
      std::string again = fd.isNull() ? "<null>" : NameMangleAPI::mangle(fd);
      if (again != entry.name)
        failures.push_back(entry.name + " -> " + again);
    } else if (!fd.isNull()) {
      failures.push_back(entry.name + " (outside the grammar) demangled");
    }
  }
  EXPECT_GT(grammarNames, 10000u);
  // Both versions are listed: CL1.2 has no generic address space, CL3.0
  // with every feature has it.
  for (const char *expected :
       {"_Z13get_global_idj", "_Z5fractfPU3AS1f", "_Z5fractfPU3AS4f",
        "_Z5fractfPf", "_Z16atomic_fetch_addPU3AS1VU7_Atomicii",
        "_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i"}) {
    bool found = false;
    for (const CorpusName &entry : corpus)
      found = found || entry.name == expected;
    EXPECT_TRUE(found) << expected;
  }
  std::string report;
  for (size_t i = 0; i < failures.size() && i < 40; ++i)
    report += failures[i] + "\n";
  EXPECT_TRUE(failures.empty())
      << failures.size() << " names failed, the first:\n" << report;
}

// Types the grammar cannot spell are listed apart and give the null
// descriptor; structs are user-defined types of the grammar and round-trip.
TEST(BuiltinCorpus, OutsideGrammarNamesAreListedApart) {
  std::vector<CorpusName> names = runCorpusTool(
      "--cl-std=CL3.0 --source=" ZEMYX_KT_FIXTURES_DIR "/outside-grammar.cl");
  ASSERT_EQ(names.size(), 9u);
  for (const CorpusName &entry : names) {
    bool outside = entry.name.find("outside_") != std::string::npos;
    EXPECT_EQ(entry.inGrammar, !outside) << entry.name;
    reflection::FunctionDescriptor fd = NameMangleAPI::demangle(entry.name);
    if (outside)
      EXPECT_TRUE(fd.isNull()) << entry.name;
    else
      EXPECT_EQ(fd.isNull() ? "<null>" : NameMangleAPI::mangle(fd), entry.name);
  }
}
