//===- BenchCorpus.cpp - Inputs shared by the benchmarks ------------------===//

#include "BenchCorpus.h"
#include "BuiltinCorpus.h"

// Builds the name list once, on the first call, and gives every caller the same vector by const
// reference. The corpus names come first, followed by three sort names, the last of which has a
// value pointer besides its key.
const std::vector<std::string> &getBenchNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> result;
    for (const CorpusName &entry : getBuiltinCorpus())
      result.push_back(entry.name);
    for (const char *sort :
         {"__devicelib_default_work_group_joint_sort_ascending_p1i32_u32_p1i8",
          "__devicelib_default_work_group_private_sort_close_descending_p1f32_u32_p1i8",
          "__devicelib_default_work_group_private_sort_spread_ascending_p1u64_p1i32_u32_p1i8"})
      result.push_back(sort);
    return result;
  }();
  return names;
}
