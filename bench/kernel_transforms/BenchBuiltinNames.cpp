//===- BenchBuiltinNames.cpp - Sort predicates and name round trips -------===//
//
// The sort predicates use patterns compiled once; the reference compiles the
// same patterns on every call. Demangle-plus-mangle throughput is tracked
// over the same names.
//
//===----------------------------------------------------------------------===//

#include "BenchCorpus.h"

#include "Utils/CompilationUtils.h"
#include "builtin_names/NameMangleAPI.h"

#include "llvm/Support/Regex.h"

#include <benchmark/benchmark.h>

using namespace llvm;

namespace {

// Measures string work on built-in names. Three benchmarks walk the list from getBenchNames and
// report items per second, so their rates can be set side by side: the library's sort predicate,
// the same predicate rebuilt here with fresh patterns, and a demangle and mangle round trip. Each
// sums its results and passes the total to DoNotOptimize, which keeps the calls from being
// dropped. The last benchmark ignores the list and builds its own deeply shared descriptor and
// names before its timed loop.
constexpr StringLiteral SortPrefixes[] = {
    "__devicelib_default_work_group_joint_sort_ascending_",
    "__devicelib_default_work_group_joint_sort_descending_",
    "__devicelib_default_work_group_private_sort_close_ascending_",
    "__devicelib_default_work_group_private_sort_close_descending_",
    "__devicelib_default_work_group_private_sort_spread_ascending_",
    "__devicelib_default_work_group_private_sort_spread_descending_"};

// With keyValue false the tail is one typed pointer, so "..._p1i32_u32_p1i8" matches; with true a
// second one is required, as in "..._p1u64_p1i32_u32_p1i8". The anchors at both ends make either
// form match the whole name only.
std::string sortPattern(StringRef prefix, bool keyValue) {
  const char *types = "(i8|i16|i32|i64|u8|u16|u32|u64|f16|f32|f64)";
  std::string pattern = ("^" + prefix + "p[13]" + types).str();
  if (keyValue)
    pattern += std::string("_p[13]") + types;
  return pattern + "_u32_p[13]i8$";
}

/// isWorkGroupSort with every pattern compiled at each call.
bool isWorkGroupSortPerCallRegex(StringRef name) {
  // A name that does not demangle is tested as it stands. The subject may point into fd.name, so
  // fd has to outlive the loop; a name that matches nothing costs twelve compiled patterns, six
  // prefixes in two forms.
  reflection::FunctionDescriptor fd = NameMangleAPI::demangle(name);
  StringRef subject = fd.isNull() ? name : StringRef(fd.name);
  for (StringRef prefix : SortPrefixes)
    for (bool keyValue : {false, true})
      if (Regex(sortPattern(prefix, keyValue)).match(subject))
        return true;
  return false;
}

void BM_SortPredicates(benchmark::State &state) {
  const std::vector<std::string> &names = getBenchNames();
  size_t matches = 0;
  for (auto _ : state)
    for (const std::string &name : names)
      matches += CompilationUtils::isWorkGroupSort(name);
  benchmark::DoNotOptimize(matches);
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_SortPredicates)->Unit(benchmark::kMillisecond);

void BM_SortPredicatesPerCallRegex(benchmark::State &state) {
  const std::vector<std::string> &names = getBenchNames();
  size_t matches = 0;
  for (auto _ : state)
    for (const std::string &name : names)
      matches += isWorkGroupSortPerCallRegex(name);
  benchmark::DoNotOptimize(matches);
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_SortPredicatesPerCallRegex)->Unit(benchmark::kMillisecond);

void BM_DemangleMangle(benchmark::State &state) {
  const std::vector<std::string> &names = getBenchNames();
  size_t bytes = 0;
  for (auto _ : state)
    for (const std::string &name : names)
      bytes += NameMangleAPI::mangle(NameMangleAPI::demangle(name)).size();
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_DemangleMangle)->Unit(benchmark::kMillisecond);

// Names crafted so that substitutions share parts: thirty levels of blocks
// that each take the level before twice, and a 64 KiB chain of pointers each
// pointing at the one before. Mangling the shared descriptor and refusing the
// names must stay far below a second.
std::string craftedBlockChain(unsigned levels) {
  std::string name = "_Z1fU13block_pointerFviE";
  for (unsigned k = 1; k <= levels; ++k) {
    // Both parameters refer back to the previous level, so the text grows by one short piece per
    // level while the type it spells doubles: thirty levels stand for 2^30 copies of the innermost
    // block.
    std::string previous = reflection::getDuplicateString(static_cast<int>(k - 1));
    name += "U13block_pointerFv" + previous + previous + "E";
  }
  return name;
}

std::string craftedPointerChain(size_t bytes) {
  std::string name = "_Z1fPf";
  // The reference index goes 1, 3, 5 and so on, two per added parameter. The size is tested before
  // each append, so the name ends at or just past the requested bytes.
  for (unsigned k = 1; name.size() < bytes; ++k)
    name.append("P").append(reflection::getDuplicateString(static_cast<int>(2 * k - 1)));
  return name;
}

void BM_CraftedSharedNames(benchmark::State &state) {
  reflection::FunctionDescriptor chain;
  chain.name = "f";
  IntrusiveRefCntPtr<reflection::BlockType> block = new reflection::BlockType();
  block->setParam(0, new reflection::PrimitiveType(reflection::PRIMITIVE_INT));
  chain.parameters.push_back(block);
  for (unsigned k = 1; k <= 30; ++k) {
    IntrusiveRefCntPtr<reflection::BlockType> next = new reflection::BlockType();
    // Both slots hold the same object, so the descriptor stays at 31 blocks however large its
    // expansion; code that visits shared parts once per use would take exponential time here.
    next->setParam(0, block);
    next->setParam(1, block);
    chain.parameters.push_back(next);
    block = next;
  }
  const std::string blocks = craftedBlockChain(30);
  const std::string pointers = craftedPointerChain(65536);
  for (auto _ : state) {
    benchmark::DoNotOptimize(NameMangleAPI::mangle(chain));
    // Comparing the descriptor with itself offers no difference at which the comparison could stop
    // early.
    benchmark::DoNotOptimize(chain == chain);
    benchmark::DoNotOptimize(NameMangleAPI::demangle(blocks).isNull());
    benchmark::DoNotOptimize(NameMangleAPI::demangle(pointers).isNull());
  }
}
BENCHMARK(BM_CraftedSharedNames)->Unit(benchmark::kMillisecond);

} // namespace
